#!/usr/bin/env bash
# levelgen build keeps a level file that differs from what its plan line generates (a hand or
# editor edit), names it and fails; --force overwrites it. A file equal to the plan's is left
# as it is.
# usage: levelgen_force.sh LEVELGEN
set -euo pipefail
levelgen=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\n' '# one level' \
  '1   1 rect7x7      4 1 f0                 - limit=10 | Swap two fruits to line up three' \
  > "$work/plan.txt"
fail() { echo "levelgen_force: $*" >&2; exit 1; }

# A fresh folder: written.
"$levelgen" build --plan "$work/plan.txt" --out "$work/levels" > "$work/out" 2> "$work/err" ||
  fail "a fresh build failed: $(cat "$work/err")"
grep -q '1 levels written' "$work/out" || fail "not written: $(cat "$work/out")"
cp "$work/levels/level001.txt" "$work/generated.txt"

# Built again over the same bytes: unchanged, no complaint.
"$levelgen" build --plan "$work/plan.txt" --out "$work/levels" > "$work/out" 2> "$work/err" ||
  fail "a build over the same files failed: $(cat "$work/err")"
grep -q '1 unchanged' "$work/out" || fail "not unchanged: $(cat "$work/out")"

# Edited: kept, named, exit status 1.
sed -i 's/"Limit": 10,/"Limit": 11,/' "$work/levels/level001.txt"
cmp -s "$work/levels/level001.txt" "$work/generated.txt" && fail "the edit did not change the file"
cp "$work/levels/level001.txt" "$work/edited.txt"
if "$levelgen" build --plan "$work/plan.txt" --out "$work/levels" > "$work/out" 2> "$work/err"; then
  fail "an edited file was overwritten without --force"
fi
grep -q "$work/levels/level001.txt differs from what its plan line generates; not overwritten" \
  "$work/err" || fail "the edited file is not named: $(cat "$work/err")"
cmp -s "$work/levels/level001.txt" "$work/edited.txt" || fail "the edited file was changed"

# --force: overwritten with the plan's bytes.
"$levelgen" build --plan "$work/plan.txt" --out "$work/levels" --force > "$work/out" 2> "$work/err" ||
  fail "--force failed: $(cat "$work/err")"
cmp -s "$work/levels/level001.txt" "$work/generated.txt" || fail "--force did not restore the file"
echo "levelgen_force: ok"
