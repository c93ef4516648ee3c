/*
 * Judges a level's content without a board and writes levels back out as text. checkText() parses
 * first and hands over to checkLevel() only when the parse found nothing wrong. checkLevel()
 * gathers messages instead of stopping at the first problem: one pass over the cells counts what
 * the later target, animal and ice rules need, so those rules must stay after it. Rows and columns
 * are counted from 0 inside and turned into the author's counting from 1 when a message is built.
 */
#include "tools/levels/LevelRules.h"

#include <queue>
#include <set>
#include <sstream>

namespace levels {

bool isHard(int lock) {
    return lock == LockMachine7 || lock == LockMachine4 || lock == LockMachine5 ||
           lock == LockMachine6 || lock == LockIceMachine || lock == LockFlower;
}

// The result is on the same scale as a fruit target's type, so the two can be compared directly.
// An ice machine is hard too, but gives -1 here.
int machineKind(int lock) {
    switch (lock) {
        case LockMachine7:
            return 6;
        case LockMachine4:
            return 3;
        case LockMachine5:
            return 4;
        case LockMachine6:
            return 5;
        default:
            return -1;
    }
}

namespace {

// toText() pairs these with its grids by index, so both lists must keep the same order.
const char* const kGridKeys[] = {"tile_bg", "tile_jelly", "tile_candy", "tile_lock"};

// Takes indexes counted from 0: (0, 2) gives "row 1, column 3: ".
std::string at(int row, int col) {
    return "row " + std::to_string(row + 1) + ", column " + std::to_string(col + 1) + ": ";
}

// Cells an animal can travel to from (r, c): falls (straight or diagonal) and swaps with an
// orthogonal neighbour, through cells that exist and hold no hard obstruction.
bool reachesExit(const Level& l, int r0, int c0) {
    // exists() has to be asked first, since a step from an edge cell can point outside the grids.
    auto passable = [&](int r, int c) { return l.exists(r, c) && !isHard(l.lock[r][c]); };
    std::set<std::pair<int, int>> seen{{r0, c0}};
    std::queue<std::pair<int, int>> todo;
    todo.push({r0, c0});
    // Rows grow downwards, so the diagonals lead down only, as falls do. The single upward step
    // stands for a swap with the cell above.
    const int steps[][2] = {{1, 0}, {1, -1}, {1, 1}, {0, -1}, {0, 1}, {-1, 0}};
    while (!todo.empty()) {
        auto [r, c] = todo.front();
        todo.pop();
        if (l.bg[r][c] == TileExit) return true;
        for (auto& s : steps) {
            int nr = r + s[0], nc = c + s[1];
            // A cell is marked when it is queued, not when it is visited, so none is queued twice
            // and the search ends even though swaps can go back and forth.
            if (passable(nr, nc) && seen.insert({nr, nc}).second) todo.push({nr, nc});
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> checkLevel(const Level& l, int number) {
    std::vector<std::string> out = checkRanges(l);
    // The loops below index the grids by width and height, so a size out of range must end the
    // check here with the range messages alone.
    if (l.width < 1 || l.width > kMaxWidth || l.height < 1 || l.height > kMaxHeight) return out;
    auto add = [&](const std::string& m) { out.push_back(m); };
    // The bands of a shipped level, beyond what the game can play.
    if (l.width < kMinSide || l.height < kMinSide) {
        add(boardSizeMessage(l));
        return out;
    }
    // A limit below 1 already breaks the game's own range rule, so the band is tested from 1
    // upwards and such a level does not get a second message.
    if (l.limit >= 1 && (l.timed() ? (l.limit < kMinSeconds || l.limit > kMaxSeconds)
                                   : (l.limit < kMinMoves || l.limit > kMaxMoves)))
        add("\"Limit\" is " + std::to_string(l.limit) + (l.timed() ? " seconds" : " moves") +
            ", outside " +
            (l.timed() ? std::to_string(kMinSeconds) + " to " + std::to_string(kMaxSeconds)
                       : std::to_string(kMinMoves) + " to " + std::to_string(kMaxMoves)));

    int cells = 0, ice = 0, animals = 0, exits = 0, flowers = 0, fruits = 0;
    std::set<int> produced;
    for (int r = 0; r < l.height; ++r)
        for (int c = 0; c < l.width; ++c) {
            int bg = l.bg[r][c], jelly = l.jelly[r][c], candy = l.candy[r][c], lock = l.lock[r][c];
            if (bg == TileHole) {
                if (candy != 0 || jelly != 0 || lock != 0)
                    add(at(r, c) + "a hole must hold 0 in every grid");
                // Holes stay out of the cell count, which the minimum size and the share of fruits
                // are measured against.
                continue;
            }
            ++cells;
            if (jelly == CoverIce || jelly == CoverTwiceIce) ++ice;
            if (bg == TileExit) ++exits;
            if (candy == ItemFruit) ++fruits;
            if (candy == ItemAnimal) {
                ++animals;
                if (lock != LockNone) add(at(r, c) + "an animal under an obstruction");
                if (bg == TileExit) add(at(r, c) + "an animal that starts on an exit");
            }
            if (lock == LockCage && candy != ItemFruit)
                add(at(r, c) + "a cage must hold a fruit (\"tile_candy\" 1)");
            // This depends on numeric order: lock values above LockCage are the ones that fill
            // their cell. A new lock value has to be placed with that in mind.
            if (lock > LockCage && candy != ItemNone)
                add(at(r, c) + "this obstruction fills its cell (\"tile_candy\" must be 0)");
            if (lock == LockNone && candy == ItemNone)
                add(at(r, c) + "an empty cell with nothing on it (\"tile_candy\" 0)");
            if (bg == TileEntrance && lock != LockNone)
                add(at(r, c) + "an obstruction on an entrance blocks its column's refill");
            // Collected over the whole board first, because a fruit target further down may depend
            // on a machine in any cell.
            if (machineKind(lock) >= 0) produced.insert(machineKind(lock));
            if (lock == LockFlower) {
                ++flowers;
                int open = 0;
                // Holes, board edges and hard obstructions do not count as open. A flower in a
                // corner has just two neighbours, so both must be open.
                for (auto [dr, dc] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                    if (l.exists(r + dr, c + dc) && !isHard(l.lock[r + dr][c + dc])) ++open;
                if (open < 2) add(at(r, c) + "a flower needs two open neighbours to grow");
            }
        }
    if (cells < 20)
        add("the board has " + std::to_string(cells) + " cells; at least 20 are needed");
    // Integer division rounds the half down: a board of 45 cells passes with 22 fruits.
    if (fruits < cells / 2) add("fewer than half of the cells start with a fruit");

    int animalGoal = 0;
    for (const Target& t : l.targets) {
        std::string name = "target " + std::to_string(t.type) + ": ";
        if (t.type >= 0 && t.type <= 6) {
            // The kinds in play are 0 to colours - 1. With 5 colours, targets 0 to 4 pass, while
            // target 5 needs a LockMachine6 on the board.
            if (t.type >= l.colours && !produced.count(t.type))
                add(name + "fruit kind " + std::to_string(t.type) + " is not in play (" +
                    std::to_string(l.colours) + " kinds) and no machine makes it");
        } else if (t.type == kAnimalGoal) {
            animalGoal = t.num;
        } else if (t.type == kFlowerGoal) {
            if (flowers < t.num)
                add(name + std::to_string(t.num) + " flowers asked, " + std::to_string(flowers) +
                    " on the board");
        }
    }
    if (animalGoal > 0) {
        if (exits == 0) add("an animal target without an exit cell");
        if (animals > animalGoal)
            add(std::to_string(animals) + " animals placed for a target of " +
                std::to_string(animalGoal));
        // With fewer animals placed than asked, the rest must come in from above, so at least one
        // entrance needs a way to an exit.
        if (animals < animalGoal) {
            bool fromEntrance = false;
            for (int c = 0; c < l.width && !fromEntrance; ++c)
                for (int r = 0; r < l.height; ++r)
                    if (l.exists(r, c) && l.bg[r][c] == TileEntrance) {
                        // The topmost entrance of a column decides for that column, and one column
                        // that works is enough. The lock is tested here because reachesExit() does
                        // not test its starting cell.
                        fromEntrance = l.lock[r][c] == LockNone && reachesExit(l, r, c);
                        break;
                    }
            if (!fromEntrance) add("animals dropped in at the entrances cannot reach an exit");
        }
    } else if (animals > 0) {
        add("animals on a level without an animal target");
    }
    // Runs whether or not there is an animal target, so an animal on a board without exits is
    // reported for its own cell as well.
    for (int r = 0; r < l.height; ++r)
        for (int c = 0; c < l.width; ++c)
            if (l.exists(r, c) && l.candy[r][c] == ItemAnimal && !reachesExit(l, r, c))
                add(at(r, c) + "this animal cannot reach an exit");

    if (l.iceGoal() && ice == 0)
        add("mode " + std::to_string(l.mode) + " has an ice goal but no ice");

    if (number == 4) {
        // The board turns these two fruits into specials at set-up (column 3, rows 4 and 5
        // from the bottom).
        for (int fromBottom : {4, 5}) {
            // Turns a row counted from the bottom into a grid row: on 9 rows, 4 and 5 become rows
            // 4 and 3. On 5 rows the second becomes -1, which is why the message clamps it to 0.
            int r = l.height - 1 - fromBottom, c = 3;
            if (!l.exists(r, c) || l.candy[r][c] != ItemFruit || l.lock[r][c] != LockNone)
                add(at(r < 0 ? 0 : r, c) + "level 4 needs a plain fruit here (column 3, row " +
                    std::to_string(fromBottom) + " from the bottom, counted from 0)");
        }
    }
    return out;
}

std::string toText(const Level& l) {
    std::ostringstream o;
    o << "{\n";
    o << "  \"gameModeName\": " << l.mode << ",\n";
    o << "  \"boxWidth\": " << l.width << ",\n";
    o << "  \"boxHeight\": " << l.height << ",\n";
    const std::vector<std::vector<int>>* grids[] = {&l.bg, &l.jelly, &l.candy, &l.lock};
    for (int g = 0; g < 4; ++g) {
        o << "  \"" << kGridKeys[g] << "\": [\n";
        for (int r = 0; r < l.height; ++r) {
            o << "    [";
            for (int c = 0; c < l.width; ++c) o << (c ? ", " : "") << (*grids[g])[r][c];
            // Strict JSON allows no comma after the last element, so the last row goes without
            // one. The grids themselves can all end in a comma because more keys follow.
            o << "]" << (r + 1 < l.height ? "," : "") << "\n";
        }
        o << "  ],\n";
    }
    o << "  \"numberOfColours\": " << l.colours << ",\n";
    o << "  \"Limit\": " << l.limit << ",\n";
    o << "  \"randomSeed\": " << l.seed << ",\n";
    o << "  \"candyTarget\": [";
    for (size_t i = 0; i < l.targets.size(); ++i)
        o << (i ? ", " : "") << "{\"candyType\": " << l.targets[i].type
          << ", \"candyNum\": " << l.targets[i].num << "}";
    o << "]\n}\n";
    return o.str();
}

std::vector<std::string> checkText(const std::string& text, int number) {
    Level level;
    std::vector<std::string> out = checkFileText(text, &level);
    // After a failed parse the level may not be filled in, so the content rules must not look at
    // it.
    if (!out.empty()) return out;
    return checkLevel(level, number);
}

}  // namespace levels
