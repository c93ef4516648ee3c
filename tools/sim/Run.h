#pragma once
// One run of one level by one player: the game started with the run's seed, played to its
// result through the driver, and what came of it.

#include <cJSON.h>

#include <random>
#include <string>
#include <vector>

namespace sim {

struct RunSpec {
    int level = 1;
    int run = 0;
    unsigned long long seed = 1;
    std::string player = "greedy";  // greedy | random
    std::string binary;             // the game
    std::string levelDir;           // "" = the game's own level files
    double think = 1.0;             // virtual seconds between moves on timed levels
    // "" = no replays; else the folder that keeps the replay of every lost, stalled or crashed
    // run as level-<L>-run-<R>-<outcome>.json.
    std::string replayDir;
};

struct RunResult {
    int level = 0, run = 0;
    unsigned long long seed = 0;
    std::string player;
    int mode = 0;
    // "win", "fail", "crash" or "stall"; cause: "" (win), "limit", "shuffle", what crashed, or
    // which wait stalled ("move" or "end").
    std::string outcome, cause;
    int stars = 0;
    int left = 0;       // moves (or seconds, timed modes) left when the goals were met
    int movesUsed = 0;  // swaps played
    int bonus = 0;      // score gained after the goals were met
    int score = 0;
    int limit = 0;          // the level's limit (moves, or seconds on timed levels) at the start
    double endSeconds = 0;  // virtual seconds from the goals met to the result (wins)
    double duration = 0;    // virtual seconds from the start of the level to the result
    double realSeconds = 0;
    std::string replay;  // the run's replay file (lost, stalled or crashed runs); "" when none

    bool ended() const { return outcome == "win" || outcome == "fail"; }
};

class GameProcess;

struct Swap {
    int fx, fy, tx, ty;
};

// The swaps of the driver's `moves` answer, best first for the player, given the `state` answer
// the moves were listed on. greedy: the best special made first (colour bomb, then area, then
// line), then the most goal pieces cleared (fruits of an unfinished fruit goal, ice of an
// unfinished ice goal), then the most cells cleared; random: any order. Ties fall at random.
std::vector<Swap> rankMoves(const cJSON* moves, const cJSON* state, const std::string& player,
                            std::mt19937_64& rng);

// Plays the run in `game`, starting it (with its data in `dataDir`) when it is not running;
// the game is reseeded with the run's seed before the level starts. A game that crashed or
// stalled is ended, so the next run starts a fresh one. A failure of the game is in the result.
// With a replay folder the game records the level (into `dataDir`'s "sim-replay/"); the file
// is moved into the folder when the run is lost, stalled or crashed, and removed when it is won.
// A game that crashed before the level's file was written leaves no replay.
RunResult playRun(const RunSpec& spec, GameProcess& game, const std::string& dataDir);

}  // namespace sim
