#pragma once
// A replay: what a level needs to be played again exactly, in a small JSON file. It holds the
// build that recorded it, the level (its number and a hash of its file's bytes), the whole state
// of the game's random source and the inventory at the level's start, every input that reached
// the play scene with the step it arrived before, and how the level ended.
//
//   {"zestoriaReplay": 1, "build": "<commit>", "level": 3, "levelHash": "fnv1a64:<16 hex>",
//    "random": ["<16 hex>", "<16 hex>"], "start": {"coins": 120, "boosters": {"<item id>": 2}},
//    "inputs": [[12, "down", 320.5, 410], [15, "move", 400, 410], [18, "up", 400, 410],
//               [90, "back"], [200, "background"], [201, "foreground"],
//               [240, "command", "coins 500"]],
//    "end": {"step": 1200, "result": "complete", "score": 5400, "stars": 2, "coins": 150,
//            "board": "<cells as the driver's player view gives them>"}}
//
// A file is read whole or refused: a file cut short (no end, broken JSON), inputs whose steps
// go backwards or past the end, touches out of order (a move or up with no finger down, a
// second down; a cancel ends a touch as an up does) are errors, so that a replay is never
// half-played.
//
// A "command" is a driver command that changed the game's state while the level played (the
// coins, the lives, the clock, a scripted host answer, ...): its words, given again at its step.
// Only the commands isRecordedCommand() names are kept, and a file holding any other is
// refused, so that a replay never runs a command that writes files or starts another level.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace replay {

enum class InputKind { Down, Move, Up, Cancel, Back, Background, Foreground, Command };

const char* inputKindName(InputKind kind);

// Whether a driver command (its name) changes the game's state in a level and is kept in a
// replay: "coins", "lives", "clock", "host", "dialog", ...
bool isRecordedCommand(const std::string& name);
// The longest command line a replay holds.
constexpr size_t kMaxCommandLength = 1024;
// Empty when `line` is a command a replay may hold and give: 1 to kMaxCommandLength printable
// characters, the first word a recorded command's name; else what is wrong with it.
std::string checkCommand(const std::string& line);

struct Input {
    uint64_t step = 0;  // the input reached the scene before this step ran (0 = before the first)
    InputKind kind = InputKind::Down;
    float x = 0, y = 0;     // design points; touches only
    std::string command{};  // Command only: the driver command's words, separated by spaces
};

struct End {
    uint64_t step = 0;   // steps the level ran
    std::string result;  // "complete", "failed" or "quit"
    long long score = 0;
    int stars = 0;
    long long coins = 0;
    std::string board;
};

struct Replay {
    std::string build;
    int level = 0;
    std::string levelHash;
    uint64_t random[2] = {0, 0};
    long long coins = 0;
    std::map<std::string, long long> boosters;  // good's item id → balance at the start
    std::vector<Input> inputs;
    End end;
};

// "fnv1a64:" and 16 hex digits: the hash of a level file's bytes.
std::string hashBytes(const std::string& bytes);

std::string toJson(const Replay& replay);
// Reads a replay; false with a message naming what is wrong.
bool parse(const std::string& text, Replay* out, std::string* error);
bool readFile(const std::string& path, Replay* out, std::string* error);

// Whether a replay can be played into this build on this level file. Empty when it can; else
// the message naming what differs. A different build is allowed with `force` (and *forced is
// set); a different level file never is.
std::string checkMatch(const Replay& replay, const std::string& build, const std::string& levelHash,
                       bool force, bool* forced);

// "level-<N>-<YYYYmmdd-HHMMSS>-<result>.json" for a level ended at `epochSeconds` (UTC).
std::string fileName(int level, int64_t epochSeconds, const std::string& result);

// Keeps the `keep` newest replay files (by name's date, then name) in `dir`; removes the rest.
// Returns how many were removed.
int prune(const std::string& dir, size_t keep);

}  // namespace replay
