#pragma once
// The checks of a level that need its board: set up through the game's own board code in a
// headless game started once per process. Positions are {grid row, column} as in the file
// (grid row 0 is the board's top row).

#include <string>
#include <utility>
#include <vector>

namespace levels {

class BoardLab {
  public:
    // Starts the headless game (pictures and sounds from `resources`) with a private data
    // and level folder, removed at exit. False with the reason.
    static bool start(const std::string& resources, std::string* error);
    // Makes the level text the game's current level, numbered `number` (1-250; level 4 has
    // its scripted specials). False with the game's reason when it refuses the file.
    static bool load(const std::string& text, int number, std::string* error);
    // Cells that can empty (every cell but holes and cells under a machine, an ice machine or
    // a flower) that no entrance refills: every piece and every breakable obstruction is taken
    // off, and the board's own refill waves run until the board stops changing.
    static std::vector<std::pair<int, int>> unreachableCells();
    // The seeds 1..seeds whose first fill leaves the player no move (the board's move search,
    // without its shuffle).
    static std::vector<int> seedsWithoutMove(int seeds);
};

}  // namespace levels
