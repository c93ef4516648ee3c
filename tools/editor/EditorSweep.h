#pragma once
// The bot over the level being edited: zestoria-sim started as a child process on a scratch
// copy of the level's text (greedy player), polled every frame without ever blocking, its
// figures read from its report when it ends.

#include <cstdint>
#include <string>
#include <vector>

namespace editor {

struct SweepOptions {
    std::string levelText;  // the edited level's whole text
    int level = 0;          // its number (for the band; 0: none)
    int runs = 40;
    int jobs = 0;            // 0: every core
    std::uint64_t seed = 1;  // same meaning as zestoria-sim --seed
    std::string simBinary;   // empty: zestoria-sim beside the running binary
};

struct SweepResult {
    int runs = 0, wins = 0;
    double winRate = 0;          // 0..1
    double movesMedian = 0;      // swaps played, as zestoria-sim counts them, over the runs
    double movesBest5 = 0;       // the best 5 % of runs
    double bonusSeconds = 0;     // the bonus phase as zestoria-sim reports it: the median
                                 // virtual seconds from the goals met to the result, of the wins
    std::vector<int> movesUsed;  // one entry per run, in run order
    int limit = 0;               // the level's limit
    // The band the level's number asks for (docs/levels.md): win rate and the least share of
    // the limit used; all 0 when the level has no number.
    double winLow = 0, winHigh = 0, minShare = 0;
    // Beside those: the level's mode, and the share of the limit each run used (moves, or
    // seconds on timed levels, over the limit; 1 for a lost run, -1 for a crashed or stalled
    // one) with its mean, as zestoria-sim's `share_used`.
    int mode = 0;
    std::vector<double> shareUsed;
    double shareMean = 0;
    int crashes = 0, stalls = 0;
};

class EditorSweep {
  public:
    EditorSweep();
    ~EditorSweep();  // cancels a running sweep
    // Starts a sweep (a running one is cancelled first). False with the reason, also kept in
    // error() with finished() true, when the level is one the game refuses or the bot cannot
    // be started.
    bool start(const SweepOptions& options, std::string* error);
    void poll();  // never blocks; call every frame
    // Kills a running bot and every game it started; nothing is reported (a finished sweep
    // keeps its result).
    void cancel();
    bool running() const;
    bool finished() const;  // a result (or an error) is there
    int done() const;       // runs finished so far
    int total() const;
    // Empty when the sweep succeeded. A sweep some of whose runs crashed or stalled says so
    // here and still has its result.
    const std::string& error() const;
    const SweepResult& result() const;

  private:
    struct Impl;
    Impl* m_impl;
};

}  // namespace editor
