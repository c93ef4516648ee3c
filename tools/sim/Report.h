#pragma once
// The sweep's outputs: every run (runs.csv), the figures per level (levels.csv, levels.json)
// and the plots (winrate.svg, moves.svg, share.svg, end.svg).

#include <string>
#include <vector>

#include "tools/sim/Run.h"

namespace sim {

struct LevelSummary {
    int level = 0, mode = 0, runs = 0, wins = 0;
    double winRate = 0, stars = 0, left = 0;
    double movesMedian = 0, movesBest5 = 0;
    double bonus = 0, duration = 0;
    int limit = 0;          // the level's limit (moves, or seconds on timed levels)
    double share = 0;       // mean share of the limit used; a lost run counts 1
    double endSeconds = 0;  // median virtual seconds from the goals met to the result (wins)
    int failLimit = 0, failShuffle = 0, crashes = 0, stalls = 0;
    std::vector<std::string> lostReplays;  // the replay files of the lost runs, by run
};

// A run's share of its limit: the moves used (seconds on timed levels) over the limit; 1 for a
// lost run; -1 when it has none (crash, stall, or a limit the run did not record).
double shareUsed(const RunResult& r);

std::vector<LevelSummary> summarise(const std::vector<RunResult>& runs);

// The targets of a range of levels: the win rate of each level within [winLow, winHigh], the
// median share used over the range's levels at least shareLow.
struct Band {
    int first = 1, last = 250;
    double winLow = 0, winHigh = 1, shareLow = 0;
};

// The levels' targets: 1-10 win 95 % or more and use half their limit, 11-60 win 70 % and use
// 60 %, 61-250 win 25-95 % and use 70 %.
std::vector<Band> targetBands();
// The band of `level`; a band without targets when none holds it.
Band bandOf(const std::vector<Band>& bands, int level);

// One band's figures over the summaries of its levels.
struct BandResult {
    Band band;
    int levels = 0;
    int winInBand = 0;  // levels whose win rate lies within the band
    double shareMedian = 0, endMedian = 0;
};
std::vector<BandResult> bandResults(const std::vector<LevelSummary>& levels,
                                    const std::vector<Band>& bands);

// Writes runs.csv; false with the reason.
bool writeRuns(const std::string& path, const std::vector<RunResult>& runs, std::string* error);
// Reads a runs.csv written by writeRuns, appending to `runs`.
bool readRuns(const std::string& path, std::vector<RunResult>* runs, std::string* error);
// Writes levels.csv, levels.json (with each level's `replays`: the lost runs' replay files),
// winrate.svg, moves.svg, share.svg and end.svg into `dir`. The bands are the targets drawn on the
// plots.
bool writeReport(const std::string& dir, const std::vector<RunResult>& runs,
                 const std::vector<Band>& bands, std::string* error);

}  // namespace sim
