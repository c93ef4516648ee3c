#pragma once
// The rules every shipped level must keep that can be checked from the file alone, without
// setting up a board: the rules of a playable level file (Classes/data/LevelFile.h, which the
// game itself holds every file to) and the content rules on top of them (what holes, cages,
// entrances, flowers and animals need, targets that can be met). Used by
// `zestoria-levels check` (with the board checks of BoardChecks.h), by `levelgen` (to refuse
// what it would write) and by the level tests.
//
// Positions in messages are counted as a level author reads the file: "row 1" is the first
// grid row (the board's top row), "column 1" the leftmost column.

#include <string>
#include <vector>

#include "Classes/data/LevelFile.h"

namespace levels {

// Hard obstructions never leave their cell.
bool isHard(int lock);
// The fruit kind a fruit machine throws, or -1.
int machineKind(int lock);

// Every rule the level breaks, one message each ("row R, column C: ..." where a cell is at
// fault): checkRanges, then the content rules. `number` is the level's number (1-250; some
// rules hold for one level only).
std::vector<std::string> checkLevel(const Level& level, int number);

// Every rule a level file's text breaks, from the text alone: checkFileText, then the content
// rules of checkLevel. Empty when the file is sound (the board checks of BoardChecks.h are
// left to the caller).
std::vector<std::string> checkText(const std::string& text, int number);

// The level file text: one grid row a line, targets on one line.
std::string toText(const Level& level);

}  // namespace levels
