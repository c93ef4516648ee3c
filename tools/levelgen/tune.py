#!/usr/bin/env python3
"""Tunes the levels' limits by play: sweeps, moves every level's limit toward its targets,
rewrites the level files and the plan, and sweeps again.

usage: tools/levelgen/tune.py [--range 1-250] [--runs 40] [--seed 1] [--jobs 6] [--rounds 4]
                              [--work DIR] [--sim PATH] [--levels DIR] [--plan FILE]
                              [--quotas] [--start SWEEP_DIR] [--dry-run]

Each round plays the range with `zestoria-sim` (greedy player; run r of level L has seed
S + (L - 1) * 100000 + r, as the sweep numbers them) into WORK/round-N, then sets each level's
limit from its runs:

- a level within its targets keeps its limit (so that the rounds settle);
- a level that wins more than it should, or uses too little of its limit, gets the smallest
  limit at which the runs of the sweep would still have won as often as the level's aim: a won
  run that used u moves (seconds) wins at any limit of u or more;
- a level that wins too seldom gets a larger limit, in proportion to what it lacks (a lost
  run does not tell how much it would have needed).

Targets (the win rate of each level; the median share of the limit used over the band's
levels, a lost run counting 100 %): 1-10 win 95 % or more and use 50 %, 11-60 win 70 % and use
60 %, 61-250 win 25-95 % and use 70 %. A level aims a little inside its band (see AIM) so that
another set of seeds keeps it there. Limits stay within the level checker's 10-60 moves and
30-300 seconds, and never below what levels 1-10 need for their lesson (LESSON_FLOOR).

With --quotas, a level of 1-10 whose limit is at its floor and still uses too little of it has
its fruit quotas raised in proportion (in the level file and as fK=N in the plan): a limit
alone cannot give it tension. The level files are the source of truth: the limit is written
into "Limit" of each file, and as limit=N into the plan line, so that `levelgen build` writes
the same file. The sweep at the final limits is WORK/final (or the last WORK/round-N, when it changed nothing),
ready for tools/levelgen/report.py.
"""
import argparse
import csv
import math
import os
import re
import subprocess
import sys

BANDS = [  # first, last, win low, win high, share of the limit used (band median)
    (1, 10, 0.95, 1.00, 0.50),
    (11, 60, 0.70, 1.00, 0.60),
    (61, 250, 0.25, 0.95, 0.70),
]
# What each band's levels aim for: (lowest win rate kept, highest, win rate a new limit aims
# at, share kept). 40 runs know a win rate to about 8 %; the aims sit inside the bands by that.
AIM = {
    0: (0.975, 1.00, 0.975, 0.52),
    1: (0.80, 1.00, 0.88, 0.62),
    2: (0.40, 0.85, 0.68, 0.72),
}
# Levels 1-10 teach one thing each: the moves their lesson needs at least (a special to make,
# then to use; two specials for a combination).
LESSON_FLOOR = {1: 10, 2: 10, 3: 12, 4: 12, 5: 15, 6: 15, 7: 15, 8: 15, 9: 18, 10: 15}
MIN_MOVES, MAX_MOVES, MIN_SECONDS, MAX_SECONDS = 10, 60, 30, 300


def band_index(level):
    for i, b in enumerate(BANDS):
        if b[0] <= level <= b[1]:
            return i
    return None


def timed(mode):
    return mode in (2, 4)


def level_path(level_dir, n):
    return os.path.join(level_dir, "level%03d.txt" % n)


def read_limit(level_dir, n):
    text = open(level_path(level_dir, n)).read()
    return int(re.search(r'"Limit": (\d+)', text).group(1))


def write_limit(level_dir, plan_lines, n, limit):
    path = level_path(level_dir, n)
    text = open(path).read()
    text = re.sub(r'"Limit": \d+', '"Limit": %d' % limit, text, count=1)
    open(path, "w").write(text)
    i = plan_index(plan_lines, n)
    if i is not None:
        head, bar, note = plan_lines[i].partition("|")
        if re.search(r"\blimit=\d+", head):
            head = re.sub(r"\blimit=\d+", "limit=%d" % limit, head)
        else:
            head = head.rstrip() + " limit=%d " % limit
        plan_lines[i] = head + bar + note


def scale_quotas(level_dir, plan_lines, n, factor):
    """Multiplies the fruit quotas (kinds 0-6) of level n by factor; returns the new quotas."""
    path = level_path(level_dir, n)
    text = open(path).read()
    quotas = {}

    def repl(m):
        kind, num = int(m.group(1)), int(m.group(2))
        if kind <= 6:
            num = max(num + 1, int(round(num * factor)))
            quotas[kind] = num
        return '{"candyType": %d, "candyNum": %d}' % (kind, num)

    text = re.sub(r'\{"candyType": (\d+), "candyNum": (\d+)\}', repl, text)
    open(path, "w").write(text)
    i = plan_index(plan_lines, n)
    if i is not None and quotas:
        fields = plan_lines[i].split()
        goals = fields[5].split(",")
        for j, g in enumerate(goals):
            m = re.match(r"f(\d)(=\d+)?$", g)
            if m and int(m.group(1)) in quotas:
                goals[j] = "f%s=%d" % (m.group(1), quotas[int(m.group(1))])
        old = fields[5]
        plan_lines[i] = plan_lines[i].replace(" " + old + " ", " " + ",".join(goals) + " ", 1)
    return quotas


def plan_index(plan_lines, n):
    for i, line in enumerate(plan_lines):
        fields = line.split()
        if fields and not line.startswith("#") and fields[0] == str(n):
            return i
    return None


def read_runs(out):
    runs = {}
    for r in csv.DictReader(open(os.path.join(out, "runs.csv"))):
        runs.setdefault(int(r["level"]), []).append(r)
    return runs


def sweep(args, out):
    cmd = [args.sim, "--range", args.range, "--runs", str(args.runs), "--seed", str(args.seed),
           "--jobs", str(args.jobs), "--level-dir", args.levels, "--out", out, "--quiet"]
    print("tune: " + " ".join(cmd), flush=True)
    subprocess.run(cmd, check=False)
    return read_runs(out)


def figures(rows, limit):
    """(win rate, share used, the used moves or seconds of the wins) of a level's runs."""
    ended = [r for r in rows if r["outcome"] in ("win", "fail")]
    if not ended:
        return 0.0, 1.0, []
    used = []
    shares = []
    for r in ended:
        if r["outcome"] == "win":
            u = limit - int(r["left"]) if timed(int(r["mode"])) else int(r["moves_used"])
            used.append(u)
            shares.append(min(1.0, u / limit))
        else:
            shares.append(1.0)
    return len(used) / len(ended), sum(shares) / len(shares), used


def predicted(used, runs, limit):
    wins = [u for u in used if u <= limit]
    share = (sum(u / limit for u in wins) + (runs - len(wins))) / runs
    return len(wins) / runs, share


def new_limit(n, mode, limit, rows):
    b = band_index(n)
    if b is None:
        return limit, "no band"
    keep_low, keep_high, aim_win, aim_share = AIM[b]
    win, share, used = figures(rows, limit)
    runs = len([r for r in rows if r["outcome"] in ("win", "fail")])
    is_timed = timed(mode)
    step = 5 if is_timed else 1
    lo = MIN_SECONDS if is_timed else max(MIN_MOVES, LESSON_FLOOR.get(n, MIN_MOVES))
    hi = MAX_SECONDS if is_timed else MAX_MOVES
    if keep_low <= win <= keep_high and share >= aim_share:
        return limit, "kept"
    if win < keep_low:
        grow = max(step, limit * min(0.5, (aim_win - win) * 1.2))
        new = int(math.ceil((limit + grow) / step)) * step
        return min(hi, new), "win %.0f %%: longer" % (100 * win)
    # Too easy: the smallest limit that still wins as often as the aim.
    best = limit
    for cand in range(limit, step - 1, -step):
        w, _ = predicted(used, runs, cand)
        if w + 1e-9 >= min(aim_win, win):
            best = cand
        else:
            break
    return max(lo, best), "win %.0f %%, share %.0f %%: shorter (needs %d)" % (
        100 * win, 100 * share, best)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--range", default="1-250")
    ap.add_argument("--runs", type=int, default=40)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--rounds", type=int, default=4)
    ap.add_argument("--work", default="/tmp/zestoria-tune")
    ap.add_argument("--sim", default="build/tools/zestoria-sim")
    ap.add_argument("--levels", default="levels")
    ap.add_argument("--plan", default="tools/levelgen/plan.txt")
    ap.add_argument("--quotas", action="store_true",
                    help="raise the quotas of levels 1-10 held at their lesson's floor")
    ap.add_argument("--start", help="a sweep of the current levels to take as the first round's")
    ap.add_argument("--dry-run", action="store_true", help="sweep once and print the changes")
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    plan_lines = open(args.plan).read().split("\n")
    for rnd in range(1, args.rounds + 1):
        out = os.path.join(args.work, "round-%d" % rnd)
        runs = read_runs(args.start) if rnd == 1 and args.start else sweep(args, out)
        changed = 0
        for n in sorted(runs):
            rows = runs[n]
            mode = int(rows[0]["mode"] or 1)
            limit = read_limit(args.levels, n)
            new, why = new_limit(n, mode, limit, rows)
            b = band_index(n)
            win, share, used = figures(rows, limit)
            if (args.quotas and b == 0 and new == LESSON_FLOOR.get(n) and used and
                    predicted(used, len(rows), new)[1] < AIM[0][3]):
                # The floor holds the limit: more fruits to collect, and a limit that grows
                # with them from what the level needs now (the moves needed grow about as the
                # quotas, their spread less, so the share used rises).
                _, s = predicted(used, len(rows), new)
                factor = min(2.5, max(1.3, (AIM[0][3] + 0.12) / max(0.05, s)))
                need = int(re.search(r"needs (\d+)", why).group(1)) if "needs" in why else new
                new = min(MAX_MOVES, max(new, int(math.ceil(need * factor))))
                why = "quotas x%.2f" % factor
                if not args.dry_run:
                    q = scale_quotas(args.levels, plan_lines, n, factor)
                    print("tune: level %d quotas x%.2f -> %s" % (n, factor, q))
                changed += 1
            if new != limit:
                changed += 1
                print("tune: level %d: %d -> %d (%s)" % (n, limit, new, why))
                if not args.dry_run:
                    write_limit(args.levels, plan_lines, n, new)
        if not args.dry_run:
            open(args.plan, "w").write("\n".join(plan_lines))
        print("tune: round %d: %d levels changed" % (rnd, changed), flush=True)
        if args.dry_run or changed == 0:
            break
    else:
        # The last round changed limits: a sweep at the limits as they now are.
        sweep(args, os.path.join(args.work, "final"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
