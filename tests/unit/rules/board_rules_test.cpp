// The board's rules on model boards alone: no scene, no pictures, no timers. The binary links
// nothing of the game; the same rules run on the real board through BoxGrid.h.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Classes/board/BoardModel.h"
#include "Classes/board/BoxRules.h"

namespace {

using Cells = boxrules::Cells;

// A model board from rows of tokens, the top row first, one token a cell:
//   #   a hole              .   an empty cell
//   0-6 a fruit of that kind, followed by h, v, r (line across, line up, area) for a special;
//   c   a colour bomb       A   an animal
// A cell token may start with ^ (an entrance) or _ (an exit) and end with @ (a cage).
BoardModel board(const std::vector<std::string>& topRowFirst) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : topRowFirst) {
        std::istringstream in(line);
        std::vector<std::string> tokens;
        for (std::string t; in >> t;) tokens.push_back(t);
        rows.push_back(tokens);
    }
    const int h = static_cast<int>(rows.size());
    const int w = h ? static_cast<int>(rows[0].size()) : 0;
    BoardModel m(w, h);
    for (int r = 0; r < h; ++r) {
        EXPECT_EQ(static_cast<int>(rows[r].size()), w) << "row " << r;
        for (int x = 0; x < w && x < static_cast<int>(rows[r].size()); ++x) {
            const int y = h - 1 - r;
            std::string t = rows[r][x];
            ModelCell& c = *m.at(x, y);
            if (t[0] == '^' || t[0] == '_') {
                c.tileType = t[0] == '^' ? TileEntrance : TileExit;
                t = t.substr(1);
            }
            if (!t.empty() && t.back() == '@') {
                c.obstruct = ObstructCage;
                t.pop_back();
            }
            if (t == "#") {
                c.tileType = TileNone;
            } else if (t == "c") {
                m.put(x, y, ColorBombCandy, BombColor);
            } else if (t == "A") {
                m.put(x, y, AnimalCandy);
            } else if (t != ".") {
                int bomb = BombNone;
                if (t.size() > 1) bomb = t[1] == 'h' ? BombHorn : t[1] == 'v' ? BombVert : BombRect;
                m.put(x, y, t[0] - '0', bomb);
            }
        }
    }
    return m;
}

Cells cells(std::initializer_list<std::pair<int, int>> list) {
    return Cells(list);
}

Cells marked(const BoardModel& m) {
    return Cells(m.marked().begin(), m.marked().end());
}

// --- runs ---

struct RunCase {
    const char* name;
    std::vector<std::string> rows;
    bool scanRows;
    std::vector<std::tuple<int, int, int>> expected;  // x, y, run length
};

class RunScan : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunScan, FindsEveryRunOfThreeOrMoreAndNothingElse) {
    const RunCase& c = GetParam();
    const BoardModel m = board(c.rows);
    std::vector<std::tuple<int, int, int>> found;
    boxrules::scanRuns(m, c.scanRows,
                       [&](int x, int y, int length) { found.emplace_back(x, y, length); });
    EXPECT_EQ(found, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Model, RunScan,
    ::testing::Values(
        RunCase{"three", {"1 1 1 2"}, true, {{0, 0, 3}, {1, 0, 3}, {2, 0, 3}}},
        RunCase{"two is no run", {"1 1 2 2"}, true, {}},
        RunCase{
            "five", {"3 3 3 3 3"}, true, {{0, 0, 5}, {1, 0, 5}, {2, 0, 5}, {3, 0, 5}, {4, 0, 5}}},
        RunCase{"a hole breaks it", {"1 1 # 1 1"}, true, {}},
        RunCase{"an animal breaks it", {"1 1 A 1 1"}, true, {}},
        RunCase{"a special keeps its kind", {"2 2h 2"}, true, {{0, 0, 3}, {1, 0, 3}, {2, 0, 3}}},
        RunCase{"colour bombs never line up", {"c c c"}, true, {}},
        RunCase{
            "columns, bottom up", {"4 1", "4 2", "4 1"}, false, {{0, 0, 3}, {0, 1, 3}, {0, 2, 3}}},
        RunCase{"rows ignore columns", {"4 1", "4 2", "4 1"}, true, {}}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(RunAlongLines, ARunAnywhereOnTheCellsRowCounts) {
    // The run of 5s does not pass through (0, 0), but it lies on its row.
    BoardModel m = board({"5 2 5 5 5"});
    std::vector<std::pair<int, int>> hit;
    EXPECT_TRUE(boxrules::runAlongLinesOf(m, 0, 0, [&](int x, int y) { hit.emplace_back(x, y); }));
    EXPECT_EQ(hit, cells({{2, 0}, {3, 0}, {4, 0}}));
    // No run of 2s anywhere on its row or column.
    EXPECT_FALSE(boxrules::runAlongLinesOf(m, 1, 0, [](int, int) {}));
    // An empty cell has no kind.
    BoardModel e = board({". 5 5 5"});
    EXPECT_FALSE(boxrules::runAlongLinesOf(e, 0, 0, [](int, int) {}));
}

// --- the swap analysis and the specials it makes ---

struct SwapCase {
    const char* name;
    std::vector<std::string> rows;
    int fx, fy, sx, sy;
    Cells clears;
    std::vector<std::tuple<int, int, int>> specials;  // x, y, bomb
};

class SwapAnalysis : public ::testing::TestWithParam<SwapCase> {};

TEST_P(SwapAnalysis, ClearsAndMakesWhatTheRunsSay) {
    const SwapCase& c = GetParam();
    BoardModel m = board(c.rows);
    m.swapPieces(c.fx, c.fy, c.sx, c.sy);
    boxrules::analyzeSwap(m, c.fx, c.fy, c.sx, c.sy);
    EXPECT_EQ(marked(m), c.clears);
    std::vector<std::tuple<int, int, int>> made;
    for (const ModelSpecial& s : m.specials()) made.emplace_back(s.x, s.y, s.bombType);
    EXPECT_EQ(made, c.specials);
}

INSTANTIATE_TEST_SUITE_P(
    Model, SwapAnalysis,
    ::testing::Values(
        // The 1 at (2, 1) comes down into the bottom row's gap.
        SwapCase{"three across",
                 {"3 4 1 5", "1 1 2 5"},
                 2,
                 1,
                 2,
                 0,
                 cells({{0, 0}, {1, 0}, {2, 0}}),
                 {}},
        SwapCase{"four across makes a line up",
                 {"3 4 1 5 6", "1 1 2 1 4"},
                 2,
                 1,
                 2,
                 0,
                 cells({{0, 0}, {1, 0}, {3, 0}}),
                 {{2, 0, BombVert}}},
        SwapCase{"four up makes a line across",
                 {"1 3", "1 4", "2 1", "1 5"},
                 1,
                 1,
                 0,
                 1,
                 cells({{0, 0}, {0, 2}, {0, 3}}),
                 {{0, 1, BombHorn}}},
        SwapCase{"five makes a colour bomb",
                 {"3 4 1 5 6", "1 1 2 1 1"},
                 2,
                 1,
                 2,
                 0,
                 cells({{0, 0}, {1, 0}, {3, 0}, {4, 0}}),
                 {{2, 0, BombColor}}},
        SwapCase{"an L makes an area special",
                 {"5 6 1", "4 3 1", "1 1 2", "6 4 1"},
                 2,
                 0,
                 2,
                 1,
                 cells({{0, 1}, {1, 1}, {2, 2}, {2, 3}}),
                 {{2, 1, BombRect}}},
        SwapCase{"a swap that lines nothing up", {"1 2 3", "4 5 6"}, 0, 0, 1, 0, {}, {}}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(Specials, TwoSpecialsMergeIntoOne) {
    using boxrules::mergedSpecial;
    const int H = BombHorn, V = BombVert, R = BombRect;
    EXPECT_EQ(mergedSpecial(H, V), BombCross);
    EXPECT_EQ(mergedSpecial(V, V), BombCross);
    EXPECT_EQ(mergedSpecial(H, R), BombBigCross);
    EXPECT_EQ(mergedSpecial(R, V), BombBigCross);
    EXPECT_EQ(mergedSpecial(R, R), BombBigRect);
    EXPECT_EQ(mergedSpecial(H, BombNone), BombNone);
    EXPECT_EQ(mergedSpecial(BombColor, H), BombNone);  // colour bombs go their own way
}

TEST(Specials, BlastCellsOfEachKind) {
    int row = -1;
    EXPECT_EQ(boxrules::blastCells(BombHorn, 1, 2, 3, 4, &row), cells({{0, 2}, {1, 2}, {2, 2}}));
    EXPECT_EQ(row, 3);
    EXPECT_EQ(boxrules::blastCells(BombVert, 1, 2, 3, 3, &row), cells({{1, 0}, {1, 1}, {1, 2}}));
    EXPECT_EQ(row, 0);
    const Cells cross = boxrules::blastCells(BombCross, 0, 0, 2, 2, &row);
    EXPECT_EQ(cross, cells({{0, 0}, {1, 0}, {0, 0}, {0, 1}}));
    EXPECT_EQ(row, 2);  // the row part first, then the column part
    // An area special reaches its square, off-board cells included (the board skips them).
    const Cells area = boxrules::blastCells(BombRect, 0, 0, 5, 5, &row);
    EXPECT_EQ(area.size(), 9u);
    EXPECT_EQ(area.front(), std::make_pair(-1, -1));
    EXPECT_EQ(boxrules::blastCells(BombBigRect, 2, 2, 5, 5).size(), 25u);
    // Three rows and three columns, clipped at the edge: two rows and two columns here.
    EXPECT_EQ(boxrules::blastCells(BombBigCross, 0, 0, 4, 3).size(), 2u * 4u + 2u * 3u);
    EXPECT_TRUE(boxrules::blastCells(BombColor, 0, 0, 4, 4).empty());
}

TEST(Specials, AColourBombSwappedWithAFruitTakesEveryFruitOfItsKind) {
    BoardModel m = board({"2 1 2", "c 2 3"});
    EXPECT_TRUE(boxrules::markSpecialPair(m, 0, 0, 1, 0));
    EXPECT_EQ(marked(m), cells({{0, 0}, {0, 1}, {1, 0}, {2, 1}}));
    // Two colour bombs: every fruit.
    BoardModel two = board({"1 2", "c c"});
    EXPECT_TRUE(boxrules::markSpecialPair(two, 0, 0, 1, 0));
    EXPECT_EQ(two.marked().size(), 4u);
    // A special and a plain fruit are no pair.
    BoardModel plain = board({"1h 2"});
    EXPECT_FALSE(boxrules::markSpecialPair(plain, 0, 0, 1, 0));
}

// --- drop paths ---

TEST(DropPaths, StraightDownRepeatingEachCellBetween) {
    const BoardModel m = board({"^1", ".", "."});
    EXPECT_EQ(boxrules::dropPath(m, 0, 2), cells({{0, 2}, {0, 1}, {0, 1}, {0, 0}}));
    EXPECT_EQ(boxrules::pathWaypoints(boxrules::dropPath(m, 0, 2), 0), cells({{0, 0}}));
    // Resting on the bottom row, or on a piece: no path.
    EXPECT_TRUE(boxrules::dropPath(board({"1", "2"}), 0, 1).empty());
    EXPECT_TRUE(boxrules::dropPath(m, 0, 0).empty());
}

TEST(DropPaths, SlidesAroundAnObstructionIntoACellNothingFallsInto) {
    // Column 1 is shut by a cage: its bottom cell is filled from the side, from the left first.
    const BoardModel m = board({"^2 ^1 ^3", "4 5@ 6", "7 . 8"});
    EXPECT_EQ(boxrules::dropPath(m, 0, 1), cells({{0, 1}, {1, 0}}));
    EXPECT_FALSE(boxrules::isFedFromAbove(m, 1, 0));
    const BoardModel open = board({"^2 ^1", ". ."});
    EXPECT_TRUE(boxrules::isFedFromAbove(open, 1, 0));
    EXPECT_EQ(boxrules::dropPath(open, 1, 1), cells({{1, 1}, {1, 0}}));
    // A cell its own column fills takes no piece from the side.
    const BoardModel fed = board({"^2 ^1", "3 ."});
    EXPECT_TRUE(boxrules::dropPath(fed, 0, 1).empty());
}

TEST(DropPaths, StopsOnAnExitAndHolesAreNotCrossed) {
    const BoardModel exit = board({"^A", "_.", "."});
    EXPECT_EQ(boxrules::dropPath(exit, 0, 2), cells({{0, 2}, {0, 1}}));
    const BoardModel hole = board({"^1", "#", "."});
    EXPECT_TRUE(boxrules::dropPath(hole, 0, 2).empty());
}

TEST(DropPaths, WaypointsAreWhereThePieceChangesColumn) {
    // The 1 cannot fall through the cage below it; it slides right (nothing falls into (1, 1)
    // from the hole above) and goes on down.
    const BoardModel m = board({"^1 #", "2@ .", "3 ."});
    const Cells path = boxrules::dropPath(m, 0, 2);
    EXPECT_EQ(path, cells({{0, 2}, {1, 1}, {1, 1}, {1, 0}}));
    EXPECT_EQ(boxrules::pathWaypoints(path, 0), cells({{0, 2}, {1, 1}, {1, 0}}));
    // A straight fall has only its end.
    EXPECT_EQ(boxrules::pathWaypoints(cells({{1, 2}, {1, 1}, {1, 1}, {1, 0}}), 1), cells({{1, 0}}));
}

// --- the move search and the move list ---

TEST(MoveSearch, HintsTheCellThePieceComesFrom) {
    BoardModel m = board({"3 4 1 5", "1 1 2 6"});
    ASSERT_TRUE(m.findMove());
    // The 1 at (2, 1) comes down to (2, 0): the hint is the run's two and the moving piece.
    EXPECT_EQ(marked(m), cells({{0, 0}, {1, 0}, {2, 1}}));
    // The search leaves the pieces where they were.
    EXPECT_EQ(m.kind(2, 1), 1);
    EXPECT_EQ(m.kind(2, 0), 2);
}

TEST(MoveSearch, TwoSpecialsSideBySideComeFirst) {
    BoardModel m = board({"3 4 1 5", "1 1 2 1h", "2 3 6 2v"});
    ASSERT_TRUE(m.findMove());
    EXPECT_EQ(marked(m), cells({{3, 0}, {3, 1}}));
}

TEST(MoveSearch, NoMoveAndCagedPiecesDoNotMove) {
    BoardModel none = board({"1 2 3", "4 5 6", "1 2 3"});
    EXPECT_FALSE(none.findMove());
    EXPECT_TRUE(none.marked().empty());
    // The only move would take the caged 1.
    BoardModel caged = board({"3 4 1@ 5", "1 1 2 6"});
    EXPECT_FALSE(caged.findMove());
}

TEST(MoveSearch, ABoardThatAlreadyHoldsARun) {
    EXPECT_TRUE(board({"1 1 1", "2 3 4"}).holdsMatchAsItLies());
    EXPECT_TRUE(board({"c 2", "3 4"}).holdsMatchAsItLies());
    EXPECT_FALSE(board({"1 2 3", "4 5 6"}).holdsMatchAsItLies());
}

TEST(MoveList, EverySwapWithWhatItClearsAndLeaves) {
    const BoardModel m = board({"3 4 1 5 6", "1 1 2 1 4"});
    const std::vector<ModelMove> moves = m.listMoves();
    ASSERT_EQ(moves.size(), 2u);
    // Across first: the 2 and the 1 beside it change places; the run crosses the 1 above.
    EXPECT_EQ(std::make_tuple(moves[0].fromX, moves[0].fromY, moves[0].toX, moves[0].toY),
              std::make_tuple(2, 0, 3, 0));
    EXPECT_EQ(moves[0].clears, cells({{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_TRUE(moves[0].specials.empty());
    // Then up: four in the row, and the swapped cell keeps a line special.
    EXPECT_EQ(std::make_tuple(moves[1].fromX, moves[1].fromY, moves[1].toX, moves[1].toY),
              std::make_tuple(2, 0, 2, 1));
    EXPECT_EQ(moves[1].clears, cells({{0, 0}, {1, 0}, {3, 0}}));
    ASSERT_EQ(moves[1].specials.size(), 1u);
    EXPECT_EQ(moves[1].specials[0].x, 2);
    EXPECT_EQ(moves[1].specials[0].y, 0);
    EXPECT_EQ(moves[1].specials[0].bombType, BombVert);
}

TEST(MoveList, AnAnimalBroughtOntoAnExitAndAColourBomb) {
    const std::vector<ModelMove> animal = board({"A 1", "_2 3"}).listMoves();
    ASSERT_EQ(animal.size(), 1u);
    EXPECT_EQ(animal[0].clears, cells({{0, 0}}));
    const std::vector<ModelMove> colour = board({"c 2 2", "3 4 5"}).listMoves();
    ASSERT_FALSE(colour.empty());
    EXPECT_EQ(colour[0].clears, cells({{0, 1}, {1, 1}, {2, 1}}));
}

}  // namespace
