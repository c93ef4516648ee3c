#!/usr/bin/env bash
# The monkey on damaged resources: a copy of the resources with a sound, a font, a picture and
# a particle picture removed, a particle list cut short and three frames taken out of their
# sprite lists. The game must run on (every invariant of the monkey holds) and log each
# missing name at most once per message.
# usage: damaged_resources.sh MONKEY RESOURCES
set -euo pipefail
monkey=$1
resources=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp -r "$resources" "$work/res"
rm -f "$work/res/sound/click.wav" "$work/res/sound/combo_1.wav" "$work/res/font/cooprblk.ttf" \
  "$work/res/xhdpi/game_bg_2.jpg" "$work/res/effect/fx_star.png"
head -c 100 "$resources/effect/explode.plist" > "$work/res/effect/explode.plist"
python3 - "$work/res/xhdpi" <<'PY'
import re, sys
def drop(path, names):
    s = open(path).read()
    for n in names:
        t = re.sub(r'<key>' + re.escape(n) + r'</key>\s*<dict>.*?</dict>', '', s, count=1, flags=re.S)
        if t == s:
            sys.exit('frame %s not found in %s' % (n, path))
        s = t
    open(path, 'w').write(s)
drop(sys.argv[1] + '/UI.plist', ['button_next.png', 'button_gift.png'])
drop(sys.argv[1] + '/fruit.plist', ['fruit_2_0.png'])
PY

ZESTORIA_RESOURCES="$work/res" "$monkey" --events 600 --seed 3 --data-dir "$work/data"
repeated=$(grep -E '^\[[WE]\]' "$work/data/monkey-game.log" | sort | uniq -d || true)
if [ -n "$repeated" ]; then
  echo "damaged resources: log lines repeated:"
  echo "$repeated"
  exit 1
fi
grep -q "unknown sprite frame 'fruit_2_0.png'" "$work/data/monkey-game.log" ||
  { echo "damaged resources: the missing fruit frame was never reported"; exit 1; }
echo "damaged resources: the game ran on, each missing name logged once"
