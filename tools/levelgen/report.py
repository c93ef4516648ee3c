#!/usr/bin/env python3
"""Writes the tuning report (markdown) from a zestoria-sim sweep's levels.csv and the level files.

usage: tools/levelgen/report.py SWEEP_DIR LEVEL_DIR > docs/levels-report.md

The targets are those the levels are tuned to (greedy player, 20 runs a level): levels 1-10 win
at least 95 %, 11-60 at least 70 %, later levels 25-95 %; none below 20 %; no crash, no stall.
"""
import csv
import json
import os
import re
import sys


def band(n):
    if n <= 10:
        return 0.95, 1.0
    if n <= 60:
        return 0.70, 1.0
    return 0.25, 0.95


def main():
    sweep, level_dir = sys.argv[1], sys.argv[2]
    rows = list(csv.DictReader(open(os.path.join(sweep, "levels.csv"))))
    modes = {1: "moves", 2: "timed", 3: "ice", 4: "timed ice", 5: "dirt"}
    out, misses, crashes, stalls = [], [], 0, 0
    for r in rows:
        n = int(r["level"])
        text = open(os.path.join(level_dir, "level%03d.txt" % n)).read()
        limit = int(re.search(r'"Limit": (\d+)', text).group(1))
        mode = int(r["mode"])
        win = float(r["win_rate"])
        lo, hi = band(n)
        c, s = int(r["crashes"]), int(r["stalls"])
        crashes += c
        stalls += s
        ok = lo <= win <= hi and c == 0 and s == 0
        if not ok:
            misses.append(n)
        unit = " s" if mode in (2, 4) else ""
        out.append("| %d | %s | %d%s | %d / %s | %.0f %% | %d–%d %% | %s | %s | %s | %s | %d | %d |" % (
            n, modes.get(mode, str(mode)), limit, unit, int(r["wins"]), r["runs"], 100 * win,
            100 * lo, 100 * hi, "yes" if ok else "**no**", r["stars"], r["moves_median"],
            r["left"], c, s))
    runs = sum(int(r["runs"]) for r in rows)
    print("# Level tuning report\n")
    print("Greedy player, %d runs a level (%d runs), seeds as `zestoria-sim` numbers them "
          "(run r of level L: 1 + (L − 1) × 100000 + r). Targets: levels 1–10 win at least "
          "95 %%, 11–60 at least 70 %%, later levels 25–95 %%; none below 20 %%; no crash, no "
          "stall.\n" % (runs // max(1, len(rows)), runs))
    print("- Levels on target: %d of %d." % (len(rows) - len(misses), len(rows)))
    print("- Off target: %s." % (", ".join(map(str, misses)) if misses else "none"))
    print("- Crashes: %d; stalls: %d.\n" % (crashes, stalls))
    print("Plots: `sim/tuned-250/winrate.png` (win rate by level; band 25–95 % behind) and "
          "`sim/tuned-250/moves.png` (moves used: median bar, best-5 % mark); the SVGs, "
          "`levels.csv` and `levels.json` beside them are the sweep's own output.\n")
    print("![win rate by level](sim/tuned-250/winrate.png)\n")
    print("![moves used by level](sim/tuned-250/moves.png)\n")
    print("Columns: limit (moves, or seconds on timed levels), wins of runs, win rate, target "
          "band, met, mean stars, median moves used, mean moves (or seconds) left when the goals "
          "were met, crashes, stalls.\n")
    print("| Level | Mode | Limit | Wins | Win rate | Target | Met | Stars | Moves used | Left | Crashes | Stalls |")
    print("|---:|---|---:|---:|---:|---|---|---:|---:|---:|---:|---:|")
    print("\n".join(out))


if __name__ == "__main__":
    main()
