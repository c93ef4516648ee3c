#pragma once
// The sweep's outputs: every run (runs.csv), the figures per level (levels.csv, levels.json)
// and the plots (winrate.svg, moves.svg).

#include <string>
#include <vector>

#include "tools/sim/Run.h"

namespace sim {

struct LevelSummary {
    int level = 0, mode = 0, runs = 0, wins = 0;
    double winRate = 0, stars = 0, left = 0;
    double movesMedian = 0, movesBest5 = 0;
    double bonus = 0, duration = 0;
    int failLimit = 0, failShuffle = 0, crashes = 0, stalls = 0;
};

std::vector<LevelSummary> summarise(const std::vector<RunResult>& runs);

// Writes runs.csv; false with the reason.
bool writeRuns(const std::string& path, const std::vector<RunResult>& runs, std::string* error);
// Reads a runs.csv written by writeRuns, appending to `runs`.
bool readRuns(const std::string& path, std::vector<RunResult>* runs, std::string* error);
// Writes levels.csv, levels.json, winrate.svg and moves.svg into `dir`. The band is the win
// rate a level should land in (drawn on the plot).
bool writeReport(const std::string& dir, const std::vector<RunResult>& runs, double bandLow,
                 double bandHigh, std::string* error);

}  // namespace sim
