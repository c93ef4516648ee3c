#!/usr/bin/env bash
# The replay keys in the window under Xvfb, with real frame times and keys sent by xdotool: a
# headless recording of three swaps plays in the window; Space holds its step count (the game
# logs the step each key came at), Right plays on to the step after the next recorded touch-up
# and pauses there, F fast-forwards to the end, which is the recorded one ("same end", exit 0).
# usage: window_replay_keys.sh ZESTORIA RESOURCES
set -euo pipefail
. "$(dirname "$0")/window-common.sh" "$@"

# Three swaps two seconds apart on level 1, recorded headless: about 10 s of steps.
printf '%s\n' "advance 3" "wait idle 60" "swap 2 0 3 0" "advance 2" "swap 0 2 1 2" "advance 2" \
  "swap 5 2 6 2" "advance 2" "quit" >"$work/record.txt"
"$game" --headless --script "$work/record.txt" --data-dir "$work/record-data" \
  --levels "$work/levels" --play 1 --seed 1 --record "$work/replays" >/dev/null 2>&1
files=("$work"/replays/level-1-*.json)
replay=${files[0]}
test -f "$replay" || { echo "no replay recorded"; exit 1; }

cat >"$work/session.sh" <<SH
#!/usr/bin/env bash
set -eu
unset SDL_VIDEODRIVER
log="$work/stderr.txt"
"$game" --data-dir "$work/data" --levels "$work/levels" --replay "$replay" --size 426x568 \
  >"$work/summary.txt" 2>"\$log" &
pid=\$!
window=\$(xdotool search --sync --name Zestoria | head -1)
# Keys go to the window under the pointer (no window manager gives the focus).
xdotool mousemove --window \$window 200 20
# Waits up to 10 s for a line of the log; prints its step.
step_of() {
  for _ in \$(seq 100); do
    line=\$(grep -m1 "replay: \$1 at step" "\$log" || true)
    if [ -n "\$line" ]; then echo "\${line##* }"; return 0; fi
    sleep 0.1
  done
  echo "no \"\$1\" in the log" >&2; return 1
}
sleep 1
xdotool key space
paused=\$(step_of paused)
sleep 1
xdotool key space
resumed=\$(step_of playing)
echo "paused \$paused resumed \$resumed" >"$work/steps.txt"
xdotool key Right
for _ in \$(seq 100); do
  [ "\$(grep -c "replay: paused at step" "\$log" || true)" -ge 2 ] && break
  sleep 0.1
done
grep "replay: paused at step" "\$log" | sed -n 2p | sed 's/.* //' >"$work/stop.txt"
xdotool key f
for _ in \$(seq 200); do kill -0 \$pid 2>/dev/null || break; sleep 0.1; done
kill -0 \$pid 2>/dev/null && { echo "the replay did not end"; kill -TERM \$pid; }
wait \$pid
SH
chmod +x "$work/session.sh"
status=0
timeout 120 xvfb-run -a "$work/session.sh" || status=$?
cat "$work/summary.txt"
if [ "$status" != 0 ]; then
  echo "the window replay exited $status"; cat "$work/stderr.txt"; exit 1
fi
read -r _ paused _ resumed <"$work/steps.txt"
test "$paused" = "$resumed" ||
  { echo "the steps ran on while paused: paused at $paused, resumed at $resumed"; exit 1; }
# The stop after Right is the step after a recorded touch-up that came after the pause.
stop=$(cat "$work/stop.txt")
test -n "$stop" || { echo "Right did not pause after a move"; cat "$work/stderr.txt"; exit 1; }
grep -q "\[$((stop - 1)),\"up\"" "$replay" ||
  { echo "Right paused at step $stop, not the step after a touch-up:"; cat "$replay"; exit 1; }
test "$stop" -gt "$resumed" || { echo "Right paused at $stop, before $resumed"; exit 1; }
grep -q ": same end$" "$work/summary.txt" || exit 1
echo "paused at step $paused and held; Right stopped at step $stop; F played to the same end"
