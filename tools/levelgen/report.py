#!/usr/bin/env python3
"""Writes the tuning report (markdown) from zestoria-sim sweeps and the level files.

usage: tools/levelgen/report.py SWEEP_DIR LEVEL_DIR [--check SWEEP_DIR] [--check-seed S]
                                [--before SWEEP_DIR] [--notes FILE] [--plots DIR]
                                > docs/levels-report.md

SWEEP_DIR is the sweep of the tuning seeds at the shipped limits; --check a sweep of the same
levels with other seeds (not used for tuning); --before a sweep of the tuning seeds at the
limits before the tuning, for the before/after figures; --notes a markdown file printed after
the summary (how the levels were tuned); --plots the folder of the plots, relative to docs/
(default sim/tuned-250).

The targets (greedy player, 40 runs a level): every level of 1-10 wins 95 % or more, of 11-60
70 % or more, of 61-250 25-95 %; the median share of the limit used over a band's levels (moves
used, or seconds on timed levels, over the limit; a lost run counts 100 %) is at least 50 %,
60 % and 70 %. With the other seeds at most 15 levels may fall outside their band, none below
15 %. No crash, no stall.
"""
import argparse
import csv
import os
import re
import statistics

BANDS = [(1, 10, 0.95, 1.00, 0.50), (11, 60, 0.70, 1.00, 0.60), (61, 250, 0.25, 0.95, 0.70)]
MODES = {1: "moves", 2: "timed", 3: "ice", 4: "timed ice", 5: "dirt"}


def band(n):
    for b in BANDS:
        if b[0] <= n <= b[1]:
            return b
    return (n, n, 0.0, 1.0, 0.0)


def read(sweep):
    if not sweep:
        return {}
    return {int(r["level"]): r for r in csv.DictReader(open(os.path.join(sweep, "levels.csv")))}


def in_band(n, r):
    b = band(n)
    return b[2] <= float(r["win_rate"]) <= b[3]


def bad(r):
    return int(r["crashes"]) + int(r["stalls"])


def band_lines(rows, label, check=False):
    """One table line a band. With check, a band is met when its median share is reached and
    none of its levels wins less than 15 % (the levels outside their band are counted over the
    whole check, at most 15)."""
    out = []
    for first, last, lo, hi, share in BANDS:
        levels = [n for n in rows if first <= n <= last]
        if not levels:
            continue
        met = sum(1 for n in levels if in_band(n, rows[n]))
        shares = [float(rows[n]["share_used"]) for n in levels]
        ends = [float(rows[n]["end_seconds"]) for n in levels]
        med = statistics.median(shares)
        out.append("| %s | %d–%d | %d of %d | %.0f–%.0f %% | %.0f %% | %.0f %% | %s | %.1f |" % (
            label, first, last, met, len(levels), 100 * lo, 100 * hi, 100 * med, 100 * share,
            "yes" if med >= share and (
                min(float(rows[n]["win_rate"]) for n in levels) >= 0.15 if check
                else met == len(levels)) else "**no**",
            statistics.median(ends)))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("sweep")
    ap.add_argument("level_dir")
    ap.add_argument("--check")
    ap.add_argument("--before")
    ap.add_argument("--notes")
    ap.add_argument("--plots", default="sim/tuned-250")
    ap.add_argument("--check-seed", help="the --seed of the check sweep, for the text")
    args = ap.parse_args()
    rows, check, before = read(args.sweep), read(args.check), read(args.before)
    runs = sum(int(r["runs"]) for r in rows.values())
    misses = [n for n in sorted(rows) if not in_band(n, rows[n]) or bad(rows[n])]
    print("# Level tuning report\n")
    print("Greedy player, %d runs a level (%d runs); run r of level L has seed S + (L − 1) × "
          "100000 + r; tuning seeds S = 1 (`--seed 1`)%s.\n" % (
              runs // max(1, len(rows)), runs,
              ", check seeds S = %s" % args.check_seed if args.check_seed else ""))
    print("Targets: every level of 1–10 wins at least 95 %, of 11–60 at least 70 %, of 61–250 "
          "25–95 %; the median over a band's levels of the share of the limit used (moves "
          "used, or seconds on timed levels, over the limit, over all runs: a lost run counts "
          "100 %) at least 50 %, 60 % and 70 %. With seeds not used for tuning, at most 15 "
          "levels outside their band and none below 15 %. No crash, no stall.\n")
    print("| Seeds | Levels | Win rate in band | Band | Median share used | Target | Met | "
          "Median end (s) |")
    print("|---|---|---|---|---:|---:|---|---:|")
    print("\n".join(band_lines(rows, "tuning")))
    if check:
        print("\n".join(band_lines(check, "check", check=True)))
    if before:
        print("\n".join(band_lines(before, "before (tuning seeds)")))
    print()
    if check:
        print("A band of the check seeds is met when its median share is reached and none of "
              "its levels wins less than 15 %; at most 15 levels of all may fall outside their "
              "band (counted below).\n")
    print("\"Median end\" is the median over the band's levels of each level's median virtual "
          "seconds from the goals being met to the result dialog (the end sweep and the bonus "
          "phase).\n")
    print("- Tuning seeds: %d of %d levels within their band%s; crashes %d, stalls %d." % (
        len(rows) - len(misses), len(rows),
        " (off: %s)" % ", ".join(map(str, misses)) if misses else "",
        sum(int(r["crashes"]) for r in rows.values()),
        sum(int(r["stalls"]) for r in rows.values())))
    if check:
        off = [n for n in sorted(check) if not in_band(n, check[n]) or bad(check[n])]
        low = min(float(r["win_rate"]) for r in check.values())
        print("- Check seeds: %d levels outside their band%s; lowest win rate %.0f %%; "
              "crashes %d, stalls %d." % (
                  len(off), " (%s)" % ", ".join(
                      "%d %.0f %%" % (n, 100 * float(check[n]["win_rate"])) for n in off)
                  if off else "", 100 * low,
                  sum(int(r["crashes"]) for r in check.values()),
                  sum(int(r["stalls"]) for r in check.values())))
    if before:
        def end_median(src):
            return statistics.median(float(src[n]["end_seconds"]) for n in src if n <= 60)
        print("- Median seconds from the goals met to the result on levels 1–60 (the median of "
              "the levels' medians, tuning seeds): %.1f before, %.1f after." % (
                  end_median(before), end_median(rows)))
    print()
    if args.notes:
        print(open(args.notes).read().rstrip() + "\n")
    p = args.plots
    print("Plots (the sweep's own SVGs, `levels.csv` and `levels.json` beside them in `%s/`): "
          "win rate with the bands, share of the limit used with the bands' floors and "
          "medians, seconds from the goals to the result, moves used.\n" % p)
    for name, title in (("winrate", "win rate by level"), ("share", "share of the limit used"),
                        ("end", "seconds from the goals met to the result"),
                        ("moves", "moves used by level")):
        print("![%s](%s/%s.png)\n" % (title, p, name))
    print("Columns: limit (moves, or seconds on timed levels), wins of runs, win rate, target "
          "band, met, share of the limit used, median seconds from the goals met to the "
          "result (wins), median moves used%s%s.\n" % (
              "; the same level with the check seeds: win rate, share" if check else "",
              "; before the tuning (tuning seeds): limit, win rate, share" if before else ""))
    head = "| Level | Mode | Limit | Wins | Win rate | Target | Met | Share | End (s) | Moves used |"
    rule = "|---:|---|---:|---:|---:|---|---|---:|---:|---:|"
    if check:
        head += " Check win | Check share |"
        rule += "---:|---:|"
    if before:
        head += " Before limit | Before win | Before share |"
        rule += "---:|---:|---:|"
    print(head)
    print(rule)
    for n in sorted(rows):
        r = rows[n]
        text = open(os.path.join(args.level_dir, "level%03d.txt" % n)).read()
        limit = int(re.search(r'"Limit": (\d+)', text).group(1))
        mode = int(r["mode"])
        unit = " s" if mode in (2, 4) else ""
        lo, hi = band(n)[2:4]
        ok = in_band(n, r) and not bad(r)
        line = "| %d | %s | %d%s | %d / %s | %.0f %% | %.0f–%.0f %% | %s | %.0f %% | %.1f | %s |" % (
            n, MODES.get(mode, str(mode)), limit, unit, int(r["wins"]), r["runs"],
            100 * float(r["win_rate"]), 100 * lo, 100 * hi, "yes" if ok else "**no**",
            100 * float(r["share_used"]), float(r["end_seconds"]), r["moves_median"])
        if check:
            c = check.get(n)
            line += " %s | %s |" % (("%.0f %%" % (100 * float(c["win_rate"])),
                                     "%.0f %%" % (100 * float(c["share_used"]))) if c else
                                    ("", ""))
        if before:
            b = before.get(n)
            line += " %s | %s | %s |" % ((b["limit"] + unit,
                                          "%.0f %%" % (100 * float(b["win_rate"])),
                                          "%.0f %%" % (100 * float(b["share_used"]))) if b else
                                         ("", "", ""))
        print(line)


if __name__ == "__main__":
    main()
