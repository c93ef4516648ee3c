#pragma once
// A level as its file states it, and the structural rules every shipped level must keep:
// the rules that can be checked from the file alone, without setting up a board. Used by
// `zestoria-levels check` (with the board checks of BoardChecks.h), by `levelgen` (to refuse
// what it would write) and by the level tests.
//
// Positions in messages are counted as a level author reads the file: "row 1" is the first
// grid row (the board's top row), "column 1" the leftmost column.

#include <string>
#include <vector>

namespace ze {
class Dictionary;
}

namespace levels {

// Cell values, as stored in the four grids.
enum Tile { TileHole = 0, TileNormal = 1, TileEntrance = 2, TileExit = 3 };
enum Cover { CoverNone = 0, CoverIce = 1, CoverTwiceIce = 2, CoverGrass = 3, CoverDust = 4 };
enum Item { ItemNone = 0, ItemFruit = 1, ItemAnimal = 2 };
enum Lock {
    LockNone = 0,
    LockCage = 1,
    LockIceBlock = 2,
    LockMachine7 = 3,
    LockStone = 4,
    LockDoubleStone = 5,
    LockMachine4 = 6,
    LockMachine5 = 7,
    LockMachine6 = 8,
    LockIceMachine = 9,
    LockMonster = 10,
    LockFlower = 11,
};
constexpr int kAnimalGoal = 8;
constexpr int kFlowerGoal = 11;

// Limits of a shipped level (the play screen fits 9 columns and 10 rows).
constexpr int kMaxWidth = 9;
constexpr int kMaxHeight = 10;
constexpr int kMinMoves = 10, kMaxMoves = 60;
constexpr int kMinSeconds = 30, kMaxSeconds = 300;
constexpr int kMaxTargets = 4;

struct Target {
    int type = 0;
    int num = 0;
};

struct Level {
    int mode = 1;
    int width = 0;
    int height = 0;
    int colours = 5;
    int limit = 0;
    int seed = 0;
    // [grid row][column]; grid row 0 is the board's top row.
    std::vector<std::vector<int>> bg, jelly, candy, lock;
    std::vector<Target> targets;
    // Grid rows or values beyond the declared size, as read (they make the file inconsistent).
    std::vector<std::string> shapeProblems;

    bool timed() const { return mode == 2 || mode == 4; }
    bool iceGoal() const { return mode == 3 || mode == 4; }
    bool exists(int row, int col) const {
        return row >= 0 && col >= 0 && row < height && col < width && bg[row][col] != TileHole;
    }
};

// Hard obstructions never leave their cell.
bool isHard(int lock);
// The fruit kind a fruit machine throws, or -1.
int machineKind(int lock);

// Reads a parsed level file (as the game's level reading answers it). False, with the reason,
// when a key is missing or a grid is smaller than the declared size.
bool levelFromConfig(ze::Dictionary* config, Level* level, std::string* error);

// Every rule the level breaks, one message each ("row R, column C: ..." where a cell is at
// fault). `number` is the level's number (1-250; some rules hold for one level only).
std::vector<std::string> checkLevel(const Level& level, int number);

// Every rule a level file's text breaks, from the text alone: size (1 MiB at most), a leading
// byte-order mark allowed, JSON ("line L, column C: not valid JSON"), the keys with their
// types, then levelFromConfig and checkLevel. Empty when the file is sound (the board checks
// of BoardChecks.h are left to the caller).
std::vector<std::string> checkText(const std::string& text, int number);

// The level file text: one grid row a line, targets on one line.
std::string toText(const Level& level);

}  // namespace levels
