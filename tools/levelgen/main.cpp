// levelgen: writes the level files from the level plan and draws them as text for review
// (zestoria-levels checks them). The written files are the source of truth; the plan is how they
// were made.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/JSON/JsonConverter.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"
#include "tools/levels/LevelRules.h"

namespace fs = std::filesystem;
using levels::Level;

namespace {

// Goes to stdout with status 0 when asked for, and to stderr with status 2 after a wrong or absent
// command.
const char* const kHelp =
    "usage: levelgen build --plan FILE --out DIR [--docs FILE] [--only A-B] [--force]\n"
    "       levelgen show FILE...\n"
    "\n"
    "build   writes level001.txt ... from the plan (one level a line, see the plan's header)\n"
    "        into DIR, refusing any level that breaks the structural rules; --docs also\n"
    "        writes the progression table (markdown) of every level in the plan. A level\n"
    "        file already in DIR whose bytes differ from what its plan line generates (edited\n"
    "        by hand or in the level editor) is kept and named, and the exit status is 1;\n"
    "        --force overwrites such files.\n"
    "show    draws each level as text, one character a cell, top row first.\n"
    "--help  this text.\n";

// One plan line after parsing. Goals and features stay as text in the order written, and that
// order matters: within one pass of buildLevel, a later cover replaces an earlier one and an
// earlier obstruction keeps its cell.
struct PlanLine {
    int number = 0;
    int mode = 1;
    std::string shape;
    int width = 7, height = 7;
    int colours = 5;
    int difficulty = 1;
    std::vector<std::string> goals;
    std::vector<std::pair<std::string, std::string>> features;
    std::string note;
    int limit = 0;   // a tuned limit (moves or seconds) in place of the computed one; 0: none
    int layout = 0;  // the first random layout tried (another layout of the same features)
};

// Empty pieces are dropped, so "f1,,f2" gives two entries, and code that looks at g[0] always has
// a character to read.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep))
        if (!cur.empty()) out.push_back(cur);
    return out;
}

// Reads seven fields separated by blanks, then any limit= or layout= extras, then the note after
// the first '|'. On failure *p may be partly filled; cmdBuild still prints its number in the
// message.
bool parsePlanLine(const std::string& text, PlanLine* p, std::string* error) {
    std::string head = text, note;
    size_t bar = text.find('|');
    if (bar != std::string::npos) {
        head = text.substr(0, bar);
        note = text.substr(bar + 1);
        while (!note.empty() && note.front() == ' ') note.erase(0, 1);
        while (!note.empty() && (note.back() == ' ' || note.back() == '\r')) note.pop_back();
    }
    std::istringstream in(head);
    std::string shape, goals, features;
    if (!(in >> p->number >> p->mode >> shape >> p->colours >> p->difficulty >> goals >>
          features)) {
        *error = "expected: number mode shapeWxH colours difficulty goals features | note";
        return false;
    }
    // A word without '=' gets the value -1 and so fails both tests. limit=0 is refused because 0
    // already means "no tuned limit", while layout=0 is accepted as the normal first layout.
    for (std::string extra; in >> extra;) {
        size_t eq = extra.find('=');
        std::string key = extra.substr(0, eq);
        int value = eq == std::string::npos ? -1 : std::atoi(extra.c_str() + eq + 1);
        if (key == "limit" && value > 0)
            p->limit = value;
        else if (key == "layout" && value >= 0)
            p->layout = value;
        else {
            *error = "\"" + extra + "\" is not limit=N or layout=N";
            return false;
        }
    }
    // The name ends at the first digit and the height starts after the last 'x': "rect7x9" gives
    // rect, 7 and 9. A name without digits, or without an 'x' after them, is refused.
    size_t x = shape.find_last_of('x');
    size_t digit = shape.find_first_of("0123456789");
    if (x == std::string::npos || digit == std::string::npos || digit > x) {
        *error = "shape \"" + shape + "\" is not NAME<W>x<H>";
        return false;
    }
    p->shape = shape.substr(0, digit);
    p->width = std::atoi(shape.substr(digit, x - digit).c_str());
    p->height = std::atoi(shape.substr(x + 1).c_str());
    p->goals = split(goals, ',');
    if (features != "-")
        for (const std::string& f : split(features, ',')) {
            // Splits at the first colon, so "ice:bottom3" becomes key "ice" and pattern "bottom3".
            // Neither half is checked until applyFeature uses it.
            size_t colon = f.find(':');
            if (colon == std::string::npos) {
                *error = "feature \"" + f + "\" is not KEY:PATTERN";
                return false;
            }
            p->features.push_back({f.substr(0, colon), f.substr(colon + 1)});
        }
    p->note = note;
    return true;
}

// --- shapes -------------------------------------------------------------------------------

bool inShape(const std::string& s, int W, int H, int r, int c) {
    int mc = std::min(c, W - 1 - c);  // distance from the side edge
    int mr = std::min(r, H - 1 - r);  // distance from the top or bottom edge
    // The centre falls between two columns when the width is even: 3 for a width of 7, 3.5 for 8.
    // A test such as "< 0.6" therefore picks one middle column on odd widths and two on even ones,
    // which keeps the shapes symmetric.
    double cx = (W - 1) / 2.0, cy = (H - 1) / 2.0;
    if (s == "rect") return true;
    if (s == "corners") return mc + mr >= 1;
    // Removes three cells at each corner, where "corners" removes one.
    if (s == "bevel") return mc + mr >= 2;
    if (s == "diamond") {
        // On a 7x7 board the top row scores 0.857 for its height alone. Column 2 adds 0.286 and
        // stays at 1.143; column 1 adds 0.571 and drops out at 1.43, so the row keeps columns 2 to
        // 4.
        double d = std::abs(c - cx) / (W / 2.0) + std::abs(r - cy) / (H / 2.0);
        return d <= 1.2;
    }
    if (s == "holes")  // four single holes, one in from each corner
        return !((r == 2 || r == H - 3) && (c == 1 || c == W - 2));
    if (s == "columns")  // two pillars of holes in the middle rows
        return !((c == 2 || c == W - 3) && r >= 2 && r <= H - 3);
    if (s == "split") return !(std::abs(c - cx) < 0.6);  // a hole column down the middle
    if (s == "twin")                                     // two boards joined by their bottom rows
        return !(std::abs(c - cx) < 0.6 && r < H - 2);
    // Integer division sets the size of the missing corner blocks: 3x3 on a 9x9 board, 2x2 on a
    // 7x7 one.
    if (s == "cross") return !(mc < W / 3 && mr < H / 3);
    // The hole is three cells across on an odd side and two on an even one.
    if (s == "ring") return !(std::abs(c - cx) < 1.1 && std::abs(r - cy) < 1.1);
    if (s == "hourglass") {
        // The cap keeps the waist from closing. With 9 rows the inset runs 0 1 2 3 3 3 2 1 0, and
        // each side loses one cell less than that, so at most two.
        int inset = std::min(mr, H / 2 - 1);
        return mc >= inset - 1;
    }
    // Only the last three rows narrow, losing one, two and then three cells on each side.
    if (s == "funnel") return mc >= (r - (H - 4)) && mc >= 0;
    // The gap in the last three rows is three columns wide on odd widths and four on even ones.
    if (s == "arch") return !(r >= H - 3 && std::abs(c - cx) < 1.6);
    if (s == "tee") return r < 3 || std::abs(c - cx) < 2.6;
    if (s == "heart") {
        if (r == 0) return !(mc == 0 || std::abs(c - cx) < 0.6);
        // Narrowing starts four rows from the bottom, and the last row loses four cells on each
        // side: a width of 9 ends in a single cell.
        return mc >= r - (H - 5);
    }
    if (s == "stairs") return !(c + r < 2 || (W - 1 - c) + (H - 1 - r) < 2);
    return false;
}

// Must name the same shapes as inShape: buildLevel refuses a name absent here, and a name listed
// here without a branch there would give a board with no cells.
const std::set<std::string> kShapes = {
    "rect",  "corners", "bevel",     "diamond", "holes", "columns", "split", "twin",
    "cross", "ring",    "hourglass", "funnel",  "arch",  "tee",     "heart", "stairs"};

// --- patterns -----------------------------------------------------------------------------

struct Builder {
    Level l;
    // Seeded by buildLevel for each attempt, so a plan line draws the same layout again with the
    // same standard library. Any extra draw shifts the ones after it and changes the generated
    // files.
    std::mt19937 rng;
    std::vector<int> top, bottom;            // top-most and bottom-most existing row of each column
    // Checked through freeForLock, so it keeps animals and obstructions away; covers may still lie
    // on these cells.
    std::set<std::pair<int, int>> reserved;  // cells that must keep a plain fruit

    bool ok(int r, int c) const { return l.exists(r, c); }
    // Indexes the grid directly, so the cell must lie on the board.
    bool isEntrance(int r, int c) const { return l.bg[r][c] == levels::TileEntrance; }

    // Cells a pattern names (before any free-cell filtering), or false when it is unknown.
    bool pattern(const std::string& p, std::vector<std::pair<int, int>>* cells) {
        int W = l.width, H = l.height;
        // Reads the number after the pattern's name. A missing number reads as 0, so a bare
        // "bottom" is a known pattern that names no cells.
        auto num = [&](size_t from) { return std::atoi(p.substr(from).c_str()); };
        auto all = [&](auto pred) {
            for (int r = 0; r < H; ++r)
                for (int c = 0; c < W; ++c)
                    if (ok(r, c) && pred(r, c)) cells->push_back({r, c});
        };
        double cx = (W - 1) / 2.0, cy = (H - 1) / 2.0;
        if (p == "all")
            all([](int, int) { return true; });
        else if (p.rfind("bottom", 0) == 0) {
            int n = num(6);
            all([&](int r, int) { return r >= H - n; });
        } else if (p.rfind("top", 0) == 0) {
            int n = num(3);
            all([&](int r, int) { return r < n; });
        } else if (p.rfind("middle", 0) == 0) {
            int n = num(6);
            // An odd remainder goes below the band: 4 rows of 9 start at index 2, leaving two rows
            // above and three below.
            int first = (H - n) / 2;
            all([&](int r, int) { return r >= first && r < first + n; });
        } else if (p.rfind("row", 0) == 0) {
            // Rows are counted from 1 in the plan and from 0 in the grid, so "row1" is the top
            // row.
            int n = num(3) - 1;
            all([&](int r, int) { return r == n; });
        } else if (p == "inner")
            all([&](int r, int c) { return r > 0 && c > 0 && r < H - 1 && c < W - 1; });
        else if (p == "core")
            all([&](int r, int c) { return std::abs(r - cy) < 1.6 && std::abs(c - cx) < 1.6; });
        else if (p == "border")
            all([&](int r, int c) {
                // One absent neighbour out of four is enough, so cells around a hole inside the
                // board count as border too.
                return !(ok(r - 1, c) && ok(r + 1, c) && ok(r, c - 1) && ok(r, c + 1));
            });
        else if (p == "checker")
            all([](int r, int c) { return (r + c) % 2 == 0; });
        else if (p.rfind("cols", 0) == 0) {
            int n = num(4);
            // Stays symmetric at the cost of the exact count: on a width of 9, "cols3" gives
            // columns 3 to 5, and "cols4" gives the same three.
            all([&](int, int c) { return std::abs(c - cx) < n / 2.0; });
        } else if (p.rfind("sides", 0) == 0) {
            int n = num(5);
            all([&](int, int c) { return std::min(c, W - 1 - c) < n; });
        } else if (p == "x")
            all([&](int r, int c) {
                // The row distance is scaled to the board's width so that both diagonals reach the
                // corners of a board that is not square. On 7x9 the factor is 0.75, and the top
                // row's distance of 4 becomes 3, the corner column.
                return std::abs(std::abs(c - cx) - std::abs(r - cy) * (W - 1.0) / (H - 1.0)) < 0.6;
            });
        else if (p == "plus")
            all([&](int r, int c) { return std::abs(c - cx) < 0.6 || std::abs(r - cy) < 0.6; });
        else if (p.rfind("band", 0) == 0) {  // two rows N from the top and the bottom
            int n = num(4) - 1;
            all([&](int r, int) { return r == n || r == H - 1 - n; });
        } else if (p[0] == '@') {  // @row.col (1-based, from the top left)
            // Unlike the other patterns this one does not look at whether the cell exists;
            // applyFeature leaves out those that don't. "@3.4" becomes row 2, column 3.
            size_t dot = p.find('.');
            if (dot == std::string::npos) return false;
            cells->push_back({std::atoi(p.substr(1, dot - 1).c_str()) - 1, num(dot + 1) - 1});
        } else
            return false;
        return true;
    }

    // N cells drawn at random (mirrored left to right) among those the filter accepts.
    std::vector<std::pair<int, int>> randomCells(int n, auto accept) {
        // The pool holds cells of the left half, with the middle column, and only where the
        // mirrored cell passes the filter too. Each entry stands for a pair, or for a single cell
        // in the middle column.
        std::vector<std::pair<int, int>> pool, out;
        for (int r = 0; r < l.height; ++r)
            for (int c = 0; c <= (l.width - 1) / 2; ++c)
                if (ok(r, c) && accept(r, c) && ok(r, l.width - 1 - c) &&
                    accept(r, l.width - 1 - c))
                    pool.push_back({r, c});
        std::shuffle(pool.begin(), pool.end(), rng);
        for (auto [r, c] : pool) {
            if (static_cast<int>(out.size()) >= n) break;
            out.push_back({r, c});
            int m = l.width - 1 - c;
            // The count wins over symmetry: when only one cell is still wanted, the pair's right
            // half is left out. With too small a pool the result is shorter than n, which the
            // caller must check.
            if (m != c && static_cast<int>(out.size()) < n) out.push_back({r, m});
        }
        return out;
    }
};

// Puts one KEY:PATTERN feature on the builder's board. It relies on the entrances being set
// already, and on exits being placed before animals and obstructions. A failure may leave the
// board partly changed, so the caller has to give that board up.
bool applyFeature(Builder& b, const std::string& key, const std::string& pat, std::string* error) {
    Level& l = b.l;
    static const std::map<std::string, int> covers = {{"ice", levels::CoverIce},
                                                      {"ice2", levels::CoverTwiceIce},
                                                      {"grass", levels::CoverGrass},
                                                      {"dust", levels::CoverDust}};
    static const std::map<std::string, int> locks = {
        {"cage", levels::LockCage},          {"block", levels::LockIceBlock},
        {"m7", levels::LockMachine7},        {"stone", levels::LockStone},
        {"stone2", levels::LockDoubleStone}, {"m4", levels::LockMachine4},
        {"m5", levels::LockMachine5},        {"m6", levels::LockMachine6},
        {"icem", levels::LockIceMachine},    {"monster", levels::LockMonster},
        {"flower", levels::LockFlower}};
    std::vector<std::pair<int, int>> cells;
    bool hard = locks.count(key) && levels::isHard(locks.at(key));
    // Shared by animals and obstructions, so neither can take a cell the other already holds;
    // whichever the plan line names first gets it.
    auto freeForLock = [&](int r, int c) {
        if (b.isEntrance(r, c) || l.bg[r][c] == levels::TileExit) return false;
        if (l.lock[r][c] != levels::LockNone || l.candy[r][c] == levels::ItemAnimal) return false;
        if (b.reserved.count({r, c})) return false;
        // Hard obstructions also keep off the top two rows, the lowest cell of each column and
        // both side columns.
        if (hard && (r < 2 || r == b.bottom[c] || c == 0 || c == l.width - 1)) return false;
        return true;
    };
    if (key == "exit") {
        std::vector<std::pair<int, int>> picked;
        if (!b.pattern(pat, &picked)) return *error = "unknown pattern " + pat, false;
        // Only the columns of the pattern count: each picked cell drops to the lowest cell of its
        // column. "row1" on a full board therefore makes every bottom cell an exit.
        for (auto [r, c] : picked) (void)r, cells.push_back({b.bottom[c], c});
        for (auto [r, c] : cells) l.bg[r][c] = levels::TileExit;
        return true;
    }
    if (pat.rfind("rand", 0) == 0) {
        int n = std::atoi(pat.substr(4).c_str());
        if (key == "animal")
            cells = b.randomCells(n, [&](int r, int c) {
                // Animals start within the first three rows of their own column and never in the
                // board's last three rows, which leaves them a way to fall.
                return r <= b.top[c] + 2 && r < l.height - 3 && freeForLock(r, c);
            });
        else if (covers.count(key))
            cells = b.randomCells(n, [&](int r, int c) { return l.jelly[r][c] == 0; });
        else
            cells = b.randomCells(n, freeForLock);
        // A random feature must place its full count, whereas a named pattern quietly skips cells
        // that are absent or taken.
        if (static_cast<int>(cells.size()) < n)
            return *error = "no room for " + std::to_string(n) + " " + key, false;
    } else if (!b.pattern(pat, &cells)) {
        return *error = "unknown pattern " + pat, false;
    }
    for (auto [r, c] : cells) {
        if (!b.ok(r, c)) continue;
        if (covers.count(key)) {
            // Replaces any earlier cover: "ice:all,ice2:core" leaves double ice in the core, and
            // the reverse order leaves single ice everywhere.
            l.jelly[r][c] = covers.at(key);
        } else if (key == "animal") {
            if (freeForLock(r, c)) l.candy[r][c] = levels::ItemAnimal;
        } else if (locks.count(key)) {
            if (!freeForLock(r, c)) continue;
            l.lock[r][c] = locks.at(key);
            // Ice under a machine, an ice machine or a flower could never be cleared.
            if (levels::isHard(locks.at(key)) &&
                (l.jelly[r][c] == levels::CoverIce || l.jelly[r][c] == levels::CoverTwiceIce))
                l.jelly[r][c] = levels::CoverNone;
            // A cage keeps the fruit inside it; the other obstructions fill the cell, so its fruit
            // goes.
            l.candy[r][c] =
                locks.at(key) == levels::LockCage ? levels::ItemFruit : levels::ItemNone;
        } else {
            return *error = "unknown feature " + key, false;
        }
    }
    return true;
}

// --- limits and targets --------------------------------------------------------------------

int roundNice(double v) {
    // Large quotas go to the nearest multiple of 5 (22 gives 20, 23 gives 25); below 20 they only
    // become whole numbers.
    if (v >= 20) return static_cast<int>(std::lround(v / 5.0)) * 5;
    return static_cast<int>(std::lround(v));
}

// Sets "Limit" and the target counts from the difficulty (1 easy .. 10 hardest) and what the
// board holds: moves fall and fruit quotas rise with the difficulty; ice, animals and flowers
// ask for the moves they need. These are reasoned first values, to be tuned by play.
bool setLimitAndTargets(const PlanLine& p, Level& l, std::string* error) {
    int cells = 0, iceWeight = 0, blockers = 0, flowers = 0, animalsPlaced = 0;
    bool grass = false;
    std::set<int> produced;
    for (int r = 0; r < l.height; ++r)
        for (int c = 0; c < l.width; ++c) {
            if (!l.exists(r, c)) continue;
            ++cells;
            // Ice is weighed by its layers, so a cell of double ice asks for twice the moves.
            if (l.jelly[r][c] == levels::CoverIce) iceWeight += 1;
            if (l.jelly[r][c] == levels::CoverTwiceIce) iceWeight += 2;
            if (l.jelly[r][c] == levels::CoverGrass) grass = true;
            // Double stone counts as two blockers, and other obstructions that are not hard as
            // one. Flowers are counted apart, and the remaining hard ones add no moves.
            int lock = l.lock[r][c];
            if (lock == levels::LockFlower)
                ++flowers;
            else if (lock == levels::LockDoubleStone)
                blockers += 2;
            else if (lock != 0 && !levels::isHard(lock))
                blockers += 1;
            // The kinds recorded here get a fruit quota 15 percent higher further down.
            if (levels::machineKind(lock) >= 0) produced.insert(levels::machineKind(lock));
            if (l.candy[r][c] == levels::ItemAnimal) ++animalsPlaced;
        }
    double d = p.difficulty;
    // The starting budget runs from 29 moves at difficulty 1 to 20 at difficulty 10.
    double moves = 30 - d;
    int animalGoal = 0, flowerGoal = 0;
    for (const std::string& g : p.goals) {
        if (g[0] == 'a') animalGoal = std::atoi(g.c_str() + 1);
        if (g[0] == 'w') flowerGoal = std::atoi(g.c_str() + 1);
    }
    // Each goal can only raise the budget to its own need; needs are not added up, since one move
    // may serve several goals. At difficulty 5 an ice weight of 40 asks for 8 + 40 * 0.6 = 32
    // moves, which replaces the starting 25.
    if (l.iceGoal()) moves = std::max(moves, 8 + iceWeight * (0.75 - 0.03 * d));
    // Animals are costed by the height they fall: three on a board 9 high at difficulty 5 ask for
    // 8 + 3 * 11 * 0.9 = 37.7 moves.
    if (animalGoal) moves = std::max(moves, 8 + animalGoal * (l.height + 2) * (1.1 - 0.04 * d));
    if (flowerGoal) moves = std::max(moves, 8 + 5 * flowerGoal * (1.1 - 0.04 * d));
    moves += blockers * 0.15;
    // Up to this bound the value still ends at 50. A greater need is refused, because clamping it
    // would give a level too short for its goals.
    if (moves > 50.5)
        return *error = "the goals need about " + std::to_string(std::lround(moves)) +
                        " moves, more than the 50 a level allows",
               false;
    int limitMoves = std::clamp(static_cast<int>(std::lround(moves)), 15, 50);
    // Timed levels get 3.2 seconds for each move, rounded to 5 seconds: 30 moves make 96, which
    // becomes 95.
    l.limit = l.timed()
                  ? std::clamp(static_cast<int>(std::lround(limitMoves * 3.2 / 5)) * 5, 45, 240)
                  : limitMoves;
    // Taken as written, without the clamps above. The refusal over 50 moves has already run by
    // now, so a tuned limit does not get a line past it.
    if (p.limit > 0) l.limit = p.limit;  // tuned by play; the quotas stay those of the plan

    // Average fruits cleared by a move for each number of colours; fewer colours match more often.
    // The plan's colours must be one of these keys, 3 to 7.
    static const std::map<int, double> clearedPerMove = {
        {3, 10}, {4, 8}, {5, 6.5}, {6, 5.5}, {7, 5}};
    // The averages hold for a board of 60 cells and are scaled by size, but never below 0.7 (42
    // cells) or above 1.2 (72 cells).
    double perMove = clearedPerMove.at(l.colours) * std::clamp(cells / 60.0, 0.7, 1.2);
    // The share of the expected clears that a quota asks for. It rises with difficulty and eases
    // with each further goal: two goals at difficulty 5 give 0.30 + 0.25 - 0.03 = 0.52.
    double pressure = 0.30 + 0.05 * d - 0.03 * (static_cast<double>(p.goals.size()) - 1);
    if (l.iceGoal() || animalGoal || flowerGoal) pressure -= 0.12;
    if (l.mode == 5) pressure *= 0.8;
    l.targets.clear();
    for (const std::string& g : p.goals) {
        levels::Target t;
        size_t eq = g.find('=');
        // "f3=20" fixes the quota of fruit 3 at 20, while a plain "f3" has it computed.
        if (g[0] == 'f') {
            t.type = std::atoi(g.c_str() + 1);
            if (eq != std::string::npos) {
                t.num = std::atoi(g.c_str() + eq + 1);
            } else {
                double mult = (produced.count(t.type) ? 1.15 : 1.0) * (grass ? 1.1 : 1.0);
                // With 25 moves, 5 colours, 60 cells, difficulty 5 and one goal: 25 * 6.5 / 5 *
                // 0.55 = 17.9, so 18. If the board also produces that fruit, 20.6 rounds to 20.
                t.num = std::max(5, roundNice(limitMoves * perMove / l.colours * pressure * mult));
            }
        } else if (g[0] == 'a') {
            t.type = levels::kAnimalGoal;
            t.num = animalGoal;
        } else if (g[0] == 'w') {
            t.type = levels::kFlowerGoal;
            t.num = flowerGoal;
        } else if (g == "ice") {
            continue;  // the ice goal comes from the mode
        } else {
            return *error = "unknown goal " + g, false;
        }
        l.targets.push_back(t);
    }
    (void)animalsPlaced;
    return true;
}

// Builds the level from nothing for each layout and returns the first one checkLevel has no
// complaint about. *out is written only on success.
bool buildLevel(const PlanLine& p, Level* out, std::string* error) {
    if (!kShapes.count(p.shape)) return *error = "unknown shape " + p.shape, false;
    std::string lastError;
    // layout=N moves the start of the search and not its length: layout=3 tries 3 to 62. If layout
    // N breaks the rules, a later one is used.
    for (int attempt = p.layout; attempt < p.layout + 60; ++attempt) {
        Builder b;
        // Gives each attempt its own seed: level 12 starts at 95028 and its next attempt uses
        // 95029. Changing this formula changes every level that has a random feature.
        b.rng.seed(static_cast<unsigned>(p.number * 7919 + attempt));
        Level& l = b.l;
        l.mode = p.mode;
        l.width = p.width;
        l.height = p.height;
        l.colours = p.colours;
        l.seed = p.number;
        auto grid = [&] {
            return std::vector<std::vector<int>>(l.height, std::vector<int>(l.width, 0));
        };
        l.bg = grid(), l.jelly = grid(), l.candy = grid(), l.lock = grid();
        // -1 marks a column in which no cell has been found yet.
        b.top.assign(l.width, -1);
        b.bottom.assign(l.width, -1);
        for (int r = 0; r < l.height; ++r)
            for (int c = 0; c < l.width; ++c)
                if (inShape(p.shape, l.width, l.height, r, c)) {
                    l.bg[r][c] = levels::TileNormal;
                    l.candy[r][c] = levels::ItemFruit;
                    // Rows are visited from the top, so the first cell found is the column's top,
                    // and the last one to overwrite bottom is its lowest.
                    if (b.top[c] < 0) b.top[c] = r;
                    b.bottom[c] = r;
                }
        // Set before any feature, because freeForLock keeps animals and obstructions off the
        // entrances.
        for (int c = 0; c < l.width; ++c)
            if (b.top[c] >= 0) l.bg[b.top[c]][c] = levels::TileEntrance;
        // Level 4 keeps the fifth and sixth cells from the bottom of its fourth column as plain
        // fruit: rows 4 and 3 on a board 9 high.
        if (p.number == 4)
            for (int fromBottom : {4, 5}) b.reserved.insert({l.height - 1 - fromBottom, 3});
        bool applied = true;
        // Exits first (animals and obstructions keep off them), then covers, then the rest.
        for (int pass = 0; pass < 3 && applied; ++pass)
            for (auto& [key, pat] : p.features) {
                // An unknown key falls into the last pass, where applyFeature can name it in its
                // error. Covers go before obstructions so that a hard one can clear the ice under
                // it.
                int want = key == "exit"                                                        ? 0
                           : (key == "ice" || key == "ice2" || key == "grass" || key == "dust") ? 1
                                                                                                : 2;
                if (want == pass && !applyFeature(b, key, pat, error)) {
                    applied = false;
                    break;
                }
            }
        // A feature that cannot be applied ends the search at once; only problems found by
        // checkLevel lead to another layout.
        if (!applied) return false;
        // Flower goals without placed flowers get their flowers here.
        for (const std::string& g : p.goals)
            if (g[0] == 'w') {
                int have = 0;
                for (auto& row : l.lock)
                    have +=
                        static_cast<int>(std::count(row.begin(), row.end(), levels::LockFlower));
                // Only the shortfall is drawn: goal "w5" with three flowers placed by features
                // adds two at random.
                int need = std::atoi(g.c_str() + 1) - have;
                if (need > 0 && !applyFeature(b, "flower", "rand" + std::to_string(need), error))
                    return false;
            }
        // Runs once the board is complete, since it counts the ice, obstructions and flowers on
        // it.
        if (!setLimitAndTargets(p, l, error)) return false;
        std::vector<std::string> problems = levels::checkLevel(l, p.number);
        if (problems.empty()) {
            *out = l;
            return true;
        }
        // Overwritten by each attempt, so the final message gives the first problem of the last
        // layout only.
        lastError = problems.front();
    }
    *error = "no layout keeps the rules: " + lastError;
    return false;
}

std::string difficultyWord(int d) {
    // The empty first entry lets the difficulty serve directly as the index.
    static const char* const words[] = {"",      "tutorial",  "very easy", "easy",
                                        "easy+", "medium",    "medium+",   "hard",
                                        "hard+", "very hard", "hardest"};
    return d >= 1 && d <= 10 ? words[d] : "?";
}

std::string describeGoals(const Level& l) {
    std::string s;
    for (const levels::Target& t : l.targets) {
        if (!s.empty()) s += ", ";
        if (t.type == levels::kAnimalGoal)
            s += std::to_string(t.num) + (t.num == 1 ? " animal" : " animals");
        else if (t.type == levels::kFlowerGoal)
            s += std::to_string(t.num) + (t.num == 1 ? " flower" : " flowers");
        else
            s += std::to_string(t.num) + " × fruit " + std::to_string(t.type);
    }
    if (l.iceGoal()) {
        // Counts cells and not layers, so double ice adds one here although it weighs two in the
        // move budget.
        int ice = 0;
        for (int r = 0; r < l.height; ++r)
            for (int c = 0; c < l.width; ++c)
                if (l.exists(r, c) && (l.jelly[r][c] == 1 || l.jelly[r][c] == 2)) ++ice;
        s += (s.empty() ? "" : ", ") + std::to_string(ice) + " ice";
    }
    return s;
}

// Handles each plan line on its own: a refused line is reported and counted, and the rest are
// still built. Status 2 means wrong arguments; 1 means something was refused, kept or could not be
// read or written.
int cmdBuild(int argc, char** argv) {
    std::string plan, out, docs;
    int from = 1, to = 1000;
    bool force = false;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves the loop past it. At the end of the line it gives an
        // empty string, which the check for --plan and --out then catches.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--plan")
            plan = value();
        else if (a == "--out")
            out = value();
        else if (a == "--docs")
            docs = value();
        else if (a == "--force")
            force = true;
        else if (a == "--only") {
            std::string v = value();
            from = std::atoi(v.c_str());
            size_t dash = v.find('-');
            // "--only 5" means 5 to 5; in "--only 5-9" the first number stops being read at the
            // dash.
            to = dash == std::string::npos ? from : std::atoi(v.c_str() + dash + 1);
        } else {
            std::fprintf(stderr, "levelgen: unknown argument %s\n%s", a.c_str(), kHelp);
            return 2;
        }
    }
    if (plan.empty() || out.empty()) {
        std::fprintf(stderr, "levelgen build needs --plan and --out\n");
        return 2;
    }
    std::ifstream in(plan);
    if (!in) {
        std::fprintf(stderr, "levelgen: cannot read %s\n", plan.c_str());
        return 1;
    }
    fs::create_directories(out);
    std::string line, table;
    int lineNo = 0, failures = 0, written = 0, unchanged = 0;
    std::vector<std::string> kept;
    std::set<int> numbers;
    while (std::getline(in, line)) {
        ++lineNo;
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        PlanLine p;
        std::string error;
        Level l;
        // Building is skipped when parsing fails. The message then shows the number read so far,
        // or 0 if the line has none.
        if (!parsePlanLine(line, &p, &error) || !buildLevel(p, &l, &error)) {
            std::fprintf(stderr, "%s:%d: level %d: %s\n", plan.c_str(), lineNo, p.number,
                         error.c_str());
            ++failures;
            continue;
        }
        if (!numbers.insert(p.number).second) {
            std::fprintf(stderr, "%s:%d: level %d is planned twice\n", plan.c_str(), lineNo,
                         p.number);
            ++failures;
        }
        char shape[64];
        std::snprintf(shape, sizeof shape, "%s %d×%d", p.shape.c_str(), p.width, p.height);
        static const char* const modes[] = {"", "moves", "timed", "ice", "timed ice", "dirt"};
        table += "| " + std::to_string(p.number) + " | " + modes[std::clamp(p.mode, 1, 5)] + " | " +
                 shape + " | " + std::to_string(p.colours) + " | " + p.note + " | " +
                 describeGoals(l) + " | " + std::to_string(l.limit) + (l.timed() ? " s" : "") +
                 " | " + std::to_string(p.difficulty) + " " + difficultyWord(p.difficulty) + " |\n";
        // Comes after the table row is added, so --only narrows the files written but not the
        // --docs table.
        if (p.number < from || p.number > to) continue;
        char name[32];
        std::snprintf(name, sizeof name, "level%03d.txt", p.number);
        const fs::path path = fs::path(out) / name;
        const std::string text = levels::toText(l);
        // The files are the source of truth: one that differs from its plan line was edited
        // after it was generated, and is only replaced when that is asked for.
        std::error_code ec;
        // The error_code form does not throw. If the check itself fails, the file is treated as
        // absent and the write below is tried.
        if (fs::exists(path, ec)) {
            std::ifstream old(path, std::ios::binary);
            std::stringstream bytes;
            bytes << old.rdbuf();
            // Compares exact bytes, so even a changed line ending counts as an edit. A file that
            // cannot be opened also counts as different and is kept unless --force is given.
            if (old && bytes.str() == text) {
                ++unchanged;
                continue;
            }
            if (!force) {
                kept.push_back(path.string());
                continue;
            }
        }
        // Binary mode keeps newlines as toText made them; translated ones would make the next
        // build see its own output as edited.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file) {
            std::fprintf(stderr, "levelgen: cannot write %s\n", path.string().c_str());
            ++failures;
            continue;
        }
        ++written;
    }
    // Written even when some lines failed; those refused have no row.
    if (!docs.empty()) {
        std::ofstream d(docs, std::ios::binary);
        d << "| Level | Mode | Shape | Kinds | Introduces or mixes | Goals | Limit | Difficulty |\n"
             "|---:|---|---|---:|---|---|---:|---|\n"
          << table;
    }
    for (const std::string& k : kept)
        std::fprintf(stderr,
                     "levelgen: %s differs from what its plan line generates; not overwritten "
                     "(--force overwrites it)\n",
                     k.c_str());
    std::printf("levelgen: %d levels written to %s, %d unchanged, %d refused, %zu kept\n", written,
                out.c_str(), unchanged, failures, kept.size());
    return failures || !kept.empty() ? 1 : 0;
}

bool loadFile(const std::string& path, Level* l, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return *error = "cannot be read", false;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // Drops a UTF-8 byte order mark, which some editors add, so the parser starts at the JSON
    // itself.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::string where;
    ze::Dictionary* config = JsonConverter::dictionaryFrom(text, &where);
    if (!config) return *error = "is not a JSON object (" + where + ")", false;
    return levels::levelFromConfig(config, l, error);
}

// Replaces each directory with the level*.txt files directly inside it and passes other paths
// through unchecked, leaving loadFile to report one that is absent.
std::vector<std::string> expandFiles(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
        fs::path p = argv[i];
        if (fs::is_directory(p)) {
            std::vector<std::string> found;
            for (auto& e : fs::directory_iterator(p)) {
                std::string n = e.path().filename().string();
                if (n.rfind("level", 0) == 0 && e.path().extension() == ".txt")
                    found.push_back(e.path().string());
            }
            // Directory order is unspecified. Names padded to three digits sort in level order as
            // plain text.
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(p.string());
        }
    }
    return files;
}

// Draws each file in turn; one that cannot be loaded is reported on stderr and the rest are still
// drawn.
int cmdShow(int argc, char** argv) {
    // '#' hole, 'v' entrance, 'E' exit; covers i I g d; obstructions by letter; 'A' animal.
    static const char lockChar[] = ".CBM$SMMMIXF";
    for (const std::string& f : expandFiles(argc, argv)) {
        Level l;
        std::string error;
        if (!loadFile(f, &l, &error)) {
            std::fprintf(stderr, "%s: %s\n", f.c_str(), error.c_str());
            continue;
        }
        std::printf("%s  mode %d  %dx%d  kinds %d  limit %d\n", f.c_str(), l.mode, l.width,
                    l.height, l.colours, l.limit);
        for (int r = 0; r < l.height; ++r) {
            std::string row;
            for (int c = 0; c < l.width; ++c) {
                // One character shows only the uppermost thing: an animal hides an obstruction,
                // which hides a cover. The bounds 12 and 5 are the lengths of the two letter
                // tables, so a new obstruction or cover needs a letter and a higher bound.
                char cell = ' ';
                if (!l.exists(r, c))
                    cell = '#';
                else if (l.candy[r][c] == levels::ItemAnimal)
                    cell = 'A';
                else if (l.lock[r][c] > 0 && l.lock[r][c] < 12)
                    cell = lockChar[l.lock[r][c]];
                else if (l.jelly[r][c] > 0 && l.jelly[r][c] < 5)
                    cell = " iIgd"[l.jelly[r][c]];
                else
                    cell = '.';
                // A second character marks entrances and exits, so a cell is always two wide and
                // the columns stay aligned.
                char kind = !l.exists(r, c)   ? ' '
                            : l.bg[r][c] == 2 ? 'v'
                            : l.bg[r][c] == 3 ? 'E'
                                              : ' ';
                row += cell;
                row += kind;
            }
            std::printf("  %s\n", row.c_str());
        }
        std::printf("  targets: %s\n\n", describeGoals(l).c_str());
        // Empties the pool after each file drawn, so that objects left there by loading do not
        // pile up over a long list.
        ze::AutoreleasePool::getInstance()->clear();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // With no command the name is empty, matches nothing below and ends in the help text with
    // status 2.
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (cmd == "build") return cmdBuild(argc, argv);
    // Does no checking; it only points to the tool that does and fails, so a script cannot take it
    // for a passed check.
    if (cmd == "check") {
        std::fputs("levelgen: level files are checked by zestoria-levels check\n", stderr);
        return 2;
    }
    if (cmd == "show") return cmdShow(argc, argv);
    std::fputs(kHelp, stderr);
    return 2;
}
