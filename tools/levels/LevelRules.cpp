/*
 * Reads a level file into a plain Level, checks it against the structural rules and writes one
 * back as text. A file's text passes through stages: size and JSON syntax, the keys and their
 * types, conversion through the game's own JSON reader, and last the rules on values, cells and
 * targets. A stage that finds problems ends the check, because the next one builds on what it
 * established. Within the key stage and the rule stage problems are collected, so an author sees
 * many at once. The reader and the writer share one list of grid keys and depend on its order.
 */
#include "tools/levels/LevelRules.h"

#include <cJSON.h>

#include <cmath>
#include <queue>
#include <set>
#include <sstream>

#include "Classes/JSON/JsonConverter.h"
#include "engine/base/Value.h"

namespace levels {

// The reachability search treats these cells as walls, the flower rule counts them as closed
// neighbours, and the board check leaves them out of the cells that can empty. A new obstruction
// that stays in place has to be added here for all three.
bool isHard(int lock) {
    return lock == LockMachine7 || lock == LockMachine4 || lock == LockMachine5 ||
           lock == LockMachine6 || lock == LockIceMachine || lock == LockFlower;
}

// Kinds count from 0, so LockMachine7 gives 6 and LockMachine4 gives 3. LockIceMachine is hard too
// but gives -1, so it adds no fruit kind that a target could ask for.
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

// The order must match the arrays of grid pointers in levelFromConfig and toText, which are
// indexed in step with this one.
const char* const kGridKeys[] = {"tile_bg", "tile_jelly", "tile_candy", "tile_lock"};

// Indices count from 0 inside the code and from 1 in messages: at(0, 2) gives "row 1, column 3: ".
std::string at(int row, int col) {
    return "row " + std::to_string(row + 1) + ", column " + std::to_string(col + 1) + ": ";
}

// Too few rows or values, or a value that is not a number, is an error and stops the reading.
// Surplus rows or values are noted in `extra` and skipped, since the declared part can still be
// read; checkLevel reports them later.
bool readGrid(ze::Dictionary* config, const char* key, int width, int height,
              std::vector<std::vector<int>>* grid, std::vector<std::string>* extra,
              std::string* error) {
    ze::Array* rows = config->get<ze::Array>(key);
    if (!rows || rows->count() < static_cast<size_t>(height)) {
        *error = std::string("grid \"") + key + "\" has fewer rows than \"boxHeight\"";
        return false;
    }
    if (rows->count() > static_cast<size_t>(height))
        extra->push_back(std::string("grid \"") + key + "\" has " + std::to_string(rows->count()) +
                         " rows, not " + std::to_string(height));
    grid->assign(height, std::vector<int>(width, 0));
    for (int r = 0; r < height; ++r) {
        ze::Array* row = rows->at<ze::Array>(static_cast<size_t>(r));
        if (!row || row->count() < static_cast<size_t>(width)) {
            *error = std::string("grid \"") + key + "\" row " + std::to_string(r + 1) +
                     " has fewer values than \"boxWidth\"";
            return false;
        }
        if (row->count() > static_cast<size_t>(width))
            extra->push_back(std::string("grid \"") + key + "\" row " + std::to_string(r + 1) +
                             " has " + std::to_string(row->count()) + " values, not " +
                             std::to_string(width));
        for (int c = 0; c < width; ++c) {
            ze::Number* n = row->at<ze::Number>(static_cast<size_t>(c));
            if (!n) {
                *error = std::string("grid \"") + key + "\" " + at(r, c) + "not a number";
                return false;
            }
            (*grid)[r][c] = n->intValue();
        }
    }
    return true;
}

}  // namespace

bool levelFromConfig(ze::Dictionary* config, Level* level, std::string* error) {
    if (!config) {
        *error = "no level";
        return false;
    }
    // Testing for presence first lets the message name the key that is lacking.
    for (const char* key :
         {"gameModeName", "boxWidth", "boxHeight", "numberOfColours", "Limit", "randomSeed"})
        if (!config->get<ze::Number>(key)) {
            *error = std::string("it lacks the number \"") + key + "\"";
            return false;
        }
    // Filled locally and moved to the caller at the very end, so a failed read leaves the caller's
    // level as it was.
    Level l;
    l.mode = config->intForKey("gameModeName");
    l.width = config->intForKey("boxWidth");
    l.height = config->intForKey("boxHeight");
    l.colours = config->intForKey("numberOfColours");
    l.limit = config->intForKey("Limit");
    l.seed = config->intForKey("randomSeed");
    // A loose bound that keeps the grid allocations small and rejects zero or negative sizes. The
    // playable size is a rule of checkLevel: a board 12 columns wide passes here and is reported
    // there.
    if (l.width < 1 || l.height < 1 || l.width > 64 || l.height > 64) {
        *error = "its board size is out of range";
        return false;
    }
    std::vector<std::vector<int>>* grids[] = {&l.bg, &l.jelly, &l.candy, &l.lock};
    for (int i = 0; i < 4; ++i)
        if (!readGrid(config, kGridKeys[i], l.width, l.height, grids[i], &l.shapeProblems, error))
            return false;
    ze::Array* targets = config->get<ze::Array>("candyTarget");
    if (!targets) {
        *error = "it lacks the list \"candyTarget\"";
        return false;
    }
    for (size_t i = 0; i < targets->count(); ++i) {
        ze::Dictionary* t = targets->at<ze::Dictionary>(i);
        if (!t || !t->get<ze::Number>("candyType") || !t->get<ze::Number>("candyNum")) {
            *error = "entry " + std::to_string(i + 1) + " of \"candyTarget\" is incomplete";
            return false;
        }
        l.targets.push_back({t->intForKey("candyType"), t->intForKey("candyNum")});
    }
    *level = std::move(l);
    return true;
}

namespace {

// Cells an animal can travel to from (r, c): falls (straight or diagonal) and swaps with an
// orthogonal neighbour, through cells that exist and hold no hard obstruction.
bool reachesExit(const Level& l, int r0, int c0) {
    // The existence test has to come first, because it also checks the bounds that the lock lookup
    // relies on.
    auto passable = [&](int r, int c) { return l.exists(r, c) && !isHard(l.lock[r][c]); };
    // Cells are marked when they are queued, not when they are taken out, so each enters the queue
    // once and the search ends.
    std::set<std::pair<int, int>> seen{{r0, c0}};
    std::queue<std::pair<int, int>> todo;
    todo.push({r0, c0});
    // Steps are {row, column} and rows grow downwards: {1, 0} is a straight fall, {1, -1} and {1,
    // 1} are diagonal falls, and the other three are swaps sideways or up.
    const int steps[][2] = {{1, 0}, {1, -1}, {1, 1}, {0, -1}, {0, 1}, {-1, 0}};
    while (!todo.empty()) {
        auto [r, c] = todo.front();
        todo.pop();
        // The start cell is tested as well, but its own obstruction is not looked at; a caller
        // that cares about it must test it first.
        if (l.bg[r][c] == TileExit) return true;
        for (auto& s : steps) {
            int nr = r + s[0], nc = c + s[1];
            if (passable(nr, nc) && seen.insert({nr, nc}).second) todo.push({nr, nc});
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> checkLevel(const Level& l, int number) {
    // The surplus rows and values noted while reading come first in the list.
    std::vector<std::string> out = l.shapeProblems;
    auto add = [&](const std::string& m) { out.push_back(m); };
    if (l.mode < 1 || l.mode > 5)
        add("\"gameModeName\" is " + std::to_string(l.mode) + ", not 1 to 5");
    if (l.width < 3 || l.width > kMaxWidth || l.height < 3 || l.height > kMaxHeight) {
        add("the board is " + std::to_string(l.width) + " x " + std::to_string(l.height) +
            "; it must be 3 to " + std::to_string(kMaxWidth) + " columns and 3 to " +
            std::to_string(kMaxHeight) + " rows");
        // A board of the wrong size ends the check, so the rules below can count on at least 3 and
        // at most kMaxWidth columns and kMaxHeight rows.
        return out;
    }
    if (l.colours < 3 || l.colours > 7)
        add("\"numberOfColours\" is " + std::to_string(l.colours) + ", not 3 to 7");
    // The limit means seconds in modes 2 and 4 and moves in the others: 75 is accepted in mode 2
    // but reported in mode 1.
    if (l.timed() ? (l.limit < kMinSeconds || l.limit > kMaxSeconds)
                  : (l.limit < kMinMoves || l.limit > kMaxMoves))
        add("\"Limit\" is " + std::to_string(l.limit) + (l.timed() ? " seconds" : " moves") +
            ", outside " +
            (l.timed() ? std::to_string(kMinSeconds) + " to " + std::to_string(kMaxSeconds)
                       : std::to_string(kMinMoves) + " to " + std::to_string(kMaxMoves)));

    int cells = 0, ice = 0, animals = 0, exits = 0, flowers = 0, fruits = 0;
    std::set<int> produced;
    for (int r = 0; r < l.height; ++r)
        for (int c = 0; c < l.width; ++c) {
            int bg = l.bg[r][c], jelly = l.jelly[r][c], candy = l.candy[r][c], lock = l.lock[r][c];
            if (bg < 0 || bg > 3)
                add(at(r, c) + "\"tile_bg\" " + std::to_string(bg) + " is not 0 to 3");
            if (jelly < 0 || jelly > 4)
                add(at(r, c) + "\"tile_jelly\" " + std::to_string(jelly) + " is not 0 to 4");
            if (candy < 0 || candy > 2)
                add(at(r, c) + "\"tile_candy\" " + std::to_string(candy) + " is not 0 to 2");
            if (lock < 0 || lock > 11)
                add(at(r, c) + "\"tile_lock\" " + std::to_string(lock) + " is not 0 to 11");
            // Holes leave the loop before any total is raised, so the cell, ice, exit and fruit
            // counts below are about real cells.
            if (bg == TileHole) {
                if (candy != 0 || jelly != 0 || lock != 0)
                    add(at(r, c) + "a hole must hold 0 in every grid");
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
            // This leans on the order of the Lock values: the cage is 1 and is the one obstruction
            // that holds a fruit, while all the values above it take up the whole cell.
            if (lock > LockCage && candy != ItemNone)
                add(at(r, c) + "this obstruction fills its cell (\"tile_candy\" must be 0)");
            // An obstruction with no item is fine, and so is an item with no obstruction; a cell
            // with neither is reported.
            if (lock == LockNone && candy == ItemNone)
                add(at(r, c) + "an empty cell with nothing on it (\"tile_candy\" 0)");
            if (bg == TileEntrance && lock != LockNone)
                add(at(r, c) + "an obstruction on an entrance blocks its column's refill");
            // Remembered for the target rules: a machine can supply a fruit kind that the level's
            // colours do not include.
            if (machineKind(lock) >= 0) produced.insert(machineKind(lock));
            if (lock == LockFlower) {
                ++flowers;
                int open = 0;
                // Neighbours off the board or in a hole count as closed. A flower in a corner has
                // just two neighbours, so both must be open.
                for (auto [dr, dc] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                    if (l.exists(r + dr, c + dc) && !isHard(l.lock[r + dr][c + dc])) ++open;
                if (open < 2) add(at(r, c) + "a flower needs two open neighbours to grow");
            }
        }
    if (cells < 20)
        add("the board has " + std::to_string(cells) + " cells; at least 20 are needed");
    // The division rounds down: a board of 41 cells needs 20 fruits.
    if (fruits < cells / 2) add("fewer than half of the cells start with a fruit");

    if (l.targets.empty())
        add("\"candyTarget\" is empty; every level needs at least one target (the star gauge "
            "is scaled by the targets)");
    if (static_cast<int>(l.targets.size()) > kMaxTargets)
        add("more than " + std::to_string(kMaxTargets) + " targets");
    std::set<int> types;
    int animalGoal = 0;
    for (const Target& t : l.targets) {
        std::string name = "target " + std::to_string(t.type) + ": ";
        // insert reports false for a type that is already in the set, which is how a repeated
        // target shows.
        if (!types.insert(t.type).second) add(name + "listed twice");
        if (t.num < 1) add(name + "\"candyNum\" must be at least 1");
        if (t.type >= 0 && t.type <= 6) {
            // With 5 colours, kinds 0 to 4 are in play; a target for kind 5 is then accepted only
            // if a LockMachine6 stands on the board.
            if (t.type >= l.colours && !produced.count(t.type))
                add(name + "fruit kind " + std::to_string(t.type) + " is not in play (" +
                    std::to_string(l.colours) + " kinds) and no machine makes it");
        } else if (t.type == kAnimalGoal) {
            animalGoal = t.num;
        } else if (t.type == kFlowerGoal) {
            if (flowers < t.num)
                add(name + std::to_string(t.num) + " flowers asked, " + std::to_string(flowers) +
                    " on the board");
        } else {
            add(name + "not a target type (0 to 6, 8 or 11)");
        }
    }
    if (animalGoal > 0) {
        if (exits == 0) add("an animal target without an exit cell");
        if (animals > animalGoal)
            add(std::to_string(animals) + " animals placed for a target of " +
                std::to_string(animalGoal));
        // When fewer animals are placed than the target asks for, the rest have to come in from
        // above, so at least one entrance needs a way to an exit. The topmost entrance of each
        // column is tried, and the search stops at the first column that works.
        if (animals < animalGoal) {
            bool fromEntrance = false;
            for (int c = 0; c < l.width && !fromEntrance; ++c)
                for (int r = 0; r < l.height; ++r)
                    if (l.exists(r, c) && l.bg[r][c] == TileEntrance) {
                        // The obstruction on the entrance is tested here because reachesExit does
                        // not look at its start cell's.
                        fromEntrance = l.lock[r][c] == LockNone && reachesExit(l, r, c);
                        break;
                    }
            if (!fromEntrance) add("animals dropped in at the entrances cannot reach an exit");
        }
    } else if (animals > 0) {
        add("animals on a level without an animal target");
    }
    // This holds for each placed animal, whatever the target says, so one that is walled in is
    // reported even when another can get out.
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
            // With a height of 9 these are grid rows 4 and 3. On a board of 3 or 4 rows the row
            // comes out negative; exists() then answers false before any grid is indexed, and the
            // message names the first row instead.
            int r = l.height - 1 - fromBottom, c = 3;
            if (!l.exists(r, c) || l.candy[r][c] != ItemFruit || l.lock[r][c] != LockNone)
                add(at(r < 0 ? 0 : r, c) + "level 4 needs a plain fruit here (column 3, row " +
                    std::to_string(fromBottom) + " from the bottom, counted from 0)");
        }
    }
    return out;
}

// Writes all the keys that levelFromConfig asks for. The four grids must hold at least height x
// width values, as they are indexed without a check; anything beyond that size is left out of the
// text, and so are the notes in shapeProblems.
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
            // JSON allows no comma after the last element, so the last row goes without one.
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

namespace {

// This is 1,048,576 bytes; a text of exactly this size is still accepted.
constexpr size_t kMaxFileBytes = 1 << 20;

// Line and column (from 1) of byte `offset` of `text`.
std::string lineColumn(const std::string& text, size_t offset) {
    int line = 1, col = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// A JSON number without a fraction (the range is checked later, on the read level; a cast to an
// integer type would be undefined for 1e300).
bool isWhole(const cJSON* v) {
    if (!cJSON_IsNumber(v)) return false;
    double d = v->valuedouble;
    // The finite test is needed because an infinite value equals its own truncation. 5.0 counts as
    // whole, 5.5 does not.
    return std::isfinite(d) && std::trunc(d) == d;
}

// The keys a level file must have, with their JSON types, and the objects of "candyTarget".
void checkSchema(cJSON* root, std::vector<std::string>* out) {
    const char* numbers[] = {"gameModeName",    "boxWidth", "boxHeight",
                             "numberOfColours", "Limit",    "randomSeed"};
    // The tests run from missing to wrong type to fraction, so a key gets at most one message.
    for (const char* key : numbers) {
        cJSON* v = cJSON_GetObjectItemCaseSensitive(root, key);
        if (!v)
            out->push_back(std::string("the key \"") + key + "\" is missing");
        else if (!cJSON_IsNumber(v))
            out->push_back(std::string("\"") + key + "\" must be a number");
        else if (!isWhole(v))
            out->push_back(std::string("\"") + key + "\" must be a whole number");
    }
    for (const char* key : {"tile_bg", "tile_jelly", "tile_candy", "tile_lock"}) {
        cJSON* g = cJSON_GetObjectItemCaseSensitive(root, key);
        if (!g) {
            out->push_back(std::string("the grid \"") + key + "\" is missing");
            continue;
        }
        if (!cJSON_IsArray(g)) {
            out->push_back(std::string("\"") + key + "\" must be an array of rows");
            continue;
        }
        int r = 0;
        // Following the linked list directly avoids cJSON's lookup by index, which walks from the
        // head each time. Row and value counts are not compared with the declared size here;
        // readGrid does that.
        for (cJSON* row = g->child; row; row = row->next, ++r) {
            if (!cJSON_IsArray(row)) {
                out->push_back(std::string("grid \"") + key + "\" row " + std::to_string(r + 1) +
                               " is not an array");
                continue;
            }
            int c = 0;
            for (cJSON* v = row->child; v; v = v->next, ++c)
                if (!isWhole(v))
                    out->push_back("row " + std::to_string(r + 1) + ", column " +
                                   std::to_string(c + 1) + ": grid \"" + key +
                                   "\" holds something other than a whole number");
        }
    }
    cJSON* targets = cJSON_GetObjectItemCaseSensitive(root, "candyTarget");
    if (!targets) {
        out->push_back("the list \"candyTarget\" is missing");
    } else if (!cJSON_IsArray(targets)) {
        out->push_back("\"candyTarget\" must be an array");
    } else {
        int i = 0;
        for (cJSON* t = targets->child; t; t = t->next, ++i) {
            std::string name = "entry " + std::to_string(i + 1) + " of \"candyTarget\"";
            if (!cJSON_IsObject(t)) {
                out->push_back(name + " must be an object");
                continue;
            }
            for (const char* key : {"candyType", "candyNum"})
                if (!cJSON_IsNumber(cJSON_GetObjectItemCaseSensitive(t, key)))
                    out->push_back(name + " needs the number \"" + key + "\"");
        }
    }
}

}  // namespace

// Runs the stages in order and returns at the first one that reports something. An empty result
// means that checkLevel was reached and found nothing.
std::vector<std::string> checkText(const std::string& text, int number) {
    if (text.size() > kMaxFileBytes) return {"is larger than 1 MiB"};
    // rfind with position 0 can match only at the start, so this is a prefix test that does not
    // search the whole text.
    size_t skip = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    const char* end = nullptr;
    // On failure `end` is set to the place where parsing stopped, from which the line and column
    // of the message are worked out.
    cJSON* root = cJSON_ParseWithLengthOpts(text.c_str() + skip, text.size() - skip, &end, false);
    if (!root) {
        size_t at = end ? static_cast<size_t>(end - text.c_str()) : skip;
        return {lineColumn(text, at) + ": not valid JSON"};
    }
    if (!cJSON_IsObject(root)) {
        cJSON_Delete(root);
        return {"the text is not one JSON object"};
    }
    std::vector<std::string> out;
    checkSchema(root, &out);
    // The messages are strings of their own, so the tree can go before either way out.
    cJSON_Delete(root);
    if (!out.empty()) return out;

    // The text is parsed a second time, through the game's converter, so that the level is read
    // the way the game reads it.
    ze::Dictionary* config = JsonConverter::dictionaryFrom(text.substr(skip));
    Level level;
    std::string error;
    if (!levelFromConfig(config, &level, &error)) return {error};
    return checkLevel(level, number);
}

}  // namespace levels
