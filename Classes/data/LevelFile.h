#pragma once
// A level file as its text states it, and the rules a level file must keep to be played at
// all: how it is read (a regular file of at most 1 MiB, refused before it is read), its JSON
// (strict, to the end of the text), its keys with their types, grids of exactly the declared
// size, and the range of every value (mode, board size, fruit kinds, limit, cell values, the
// targets and their quotas). The game refuses a level that breaks one of them before anything
// is charged, with these messages; `zestoria-levels check` applies the same rules and adds the
// content rules (tools/levels/LevelRules.h) and the checks on a board set up headless.
//
// Positions in messages are counted as a level author reads the file: "row 1" is the first
// grid row (the board's top row), "column 1" the leftmost column.

#include <cstddef>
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

// Limits of a level: the play screen shows a board of 9 columns and 10 rows whole, and its
// goal bar has room for 4 targets. The smallest side and the limit bands are those a shipped
// level keeps (content rules, tools/levels/LevelRules.h).
constexpr int kMinSide = 3;
constexpr int kMaxWidth = 9;
constexpr int kMaxHeight = 10;
constexpr int kMinColours = 3, kMaxColours = 7;
constexpr int kMinMoves = 10, kMaxMoves = 60;
constexpr int kMinSeconds = 30, kMaxSeconds = 300;
constexpr int kMaxTargets = 4;
constexpr size_t kMaxFileBytes = 1 << 20;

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
    // Cells of the board ("tile_bg" not 0).
    int cells() const;
};

// Reads a level file whole: only a regular file (a link is followed to one), whose size is
// checked before anything is read (a device, a FIFO or a folder is never read). False with the
// reason, worded to follow the file's name ("is not a regular file", "is larger than 1 MiB",
// "cannot be read: ...").
bool readFile(const std::string& path, std::string* bytes, std::string* error);

// Reads a parsed level file. False, with the reason, when a key is missing or a grid is smaller
// than the declared size.
bool levelFromConfig(ze::Dictionary* config, Level* level, std::string* error);

// The most pieces a target may ask for: no run of the limit can bring more pieces of one kind
// than the board has cells for each move (or each second of a timed level), so the bound is the
// board's cells times the limit (0 for a limit below 1; 64-bit, as any limit in a file may be
// asked about).
long long quotaBound(const Level& level);

// Every range rule the read level breaks, one message each ("row R, column C: ..." where a
// cell is at fault): grids of exactly the declared size, mode 1-5, at most 9 columns and 10
// rows, 3-7 fruit kinds, a limit of at least 1, every cell value in its enumeration, 1 to 4
// targets of a target type, each listed once, with a "candyNum" from 1 to quotaBound. (The
// bands a shipped level keeps on top, at least 3 columns and 3 rows, 10-60 moves or 30-300
// seconds, are content rules: the game plays a smaller board or a shorter or longer limit.)
std::vector<std::string> checkRanges(const Level& level);

// "the board is W x H; it must be 3 to 9 columns and 3 to 10 rows".
std::string boardSizeMessage(const Level& level);

// Every rule of this file the text breaks: size, a leading byte-order mark allowed, strict JSON
// ("line L, column C: not valid JSON ..."), one object, the keys with their types and whole
// numbers, then levelFromConfig and checkRanges. Empty when the text is a playable level file;
// then `level` (when given) gets the level and `config` (when given) the parsed tree
// (autoreleased), as the game keeps it.
std::vector<std::string> checkFileText(const std::string& text, Level* level = nullptr,
                                       ze::Dictionary** config = nullptr);

}  // namespace levels
