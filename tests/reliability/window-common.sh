# Shared start of the window tests under Xvfb: the game and its resources from the arguments,
# skipped (exit 77) without xvfb-run or xdotool, and a scratch folder with level 1 in levels/.
# Sourced; sets game, resources and work.
game=$1
resources=$2
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  echo "xvfb-run or xdotool missing (scripts/setup installs them): skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/levels"
cp "$resources/level/level001.txt" "$work/levels/"
