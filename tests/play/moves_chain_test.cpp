// The chain after a swap on the real board: the cascade scans, the special fruits a cascade
// leaves (three passes, substitutes around cages), drop paths around holes, obstructions and
// exits, new fruits at the entrances, the chain's delays, and the combo and praise sounds.

#include <algorithm>

#include "Classes/board/CoverItem.h"
#include "engine/base/Value.h"
#include "engine/nodes/ClipNode.h"
#include "tests/play/MovesTestSupport.h"

using namespace mt;

namespace {

constexpr int K = 6;
constexpr int J = 5;
constexpr double kFrame = 1.0 / 60;

pt::Level plainLevel(int w = 7, int h = 7) {
    pt::Level l;
    l.width = w;
    l.height = h;
    l.colours = 5;
    return l;
}

std::vector<Cell> marked() {
    std::vector<Cell> out;
    for (const auto& o : *box()->getReadyToRemoveTiles()) {
        auto* t = static_cast<MyTile*>(o.get());
        out.push_back({t->getX(), t->getY()});
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Cell> cells(std::vector<Cell> c) {
    std::sort(c.begin(), c.end());
    return c;
}

// The first half of a cascade analysis: the scans and the special creation.
void scanBoard(bool makeSpecials) {
    box()->setReadyToRemoveTiles(ze::Set::create());
    box()->resetMatchCount();
    box()->checkRowMatchCount();
    box()->checkColMatchCount();
    if (makeSpecials) box()->checkAndGenBomb();
}

// Changes the kind of a fruit the driver cannot reach (under a cage).
void setCaged(int c, int r, int kind) {
    MyTile* t = box()->getTile(c, r);
    ASSERT_EQ(t->getObstructType(), ObstructCage);
    t->getCandy()->changeToOtherCandy(static_cast<CandyType>(kind));
}

}  // namespace

TEST(CascadeScan, RunsBordersColourBombsCagesAnimalsAndEmptyCells) {
    pt::Level l = plainLevel(8, 7);
    l.lock = grid(8, 7, 0, {{{3, 4}, 1}});
    l.bg = grid(8, 7, 1, {{{2, 3}, 0}});
    l.candy = grid(8, 7, 1, {{{6, 5}, 0}});  // the hole keeps "tile_candy" 1
    start(30, l);
    paint({// row 0: X X X Y Y Y -> two runs
           {{0, 0}, K},
           {{1, 0}, K},
           {{2, 0}, K},
           {{3, 0}, J},
           {{4, 0}, J},
           {{5, 0}, J},
           // row 2: a run of four ending at the right border
           {{4, 2}, K},
           {{5, 2}, K},
           {{6, 2}, K},
           {{7, 2}, K},
           // row 4: a caged fruit in the middle of a run
           {{2, 4}, J},
           {{4, 4}, J},
           // row 3: a hole (itemType 1 from the file) breaks a run: K K hole K
           {{0, 3}, K},
           {{1, 3}, K},
           {{3, 3}, K},
           // row 5: an empty cell breaks a run (5,5 K, 6,5 empty, 7,5 K)
           {{4, 5}, K},
           {{5, 5}, K},
           {{7, 5}, K}});
    setCaged(3, 4, J);
    set(0, 6, 1, 4);  // three colour bombs side by side
    set(1, 6, 2, 4);
    set(2, 6, 3, 4);
    set(4, 6, J);  // an animal between two pairs of a kind
    set(5, 6, J);
    set(6, 6, 8);
    set(7, 6, J);
    scanBoard(false);
    EXPECT_EQ(marked(), cells({{0, 0},
                               {1, 0},
                               {2, 0},
                               {3, 0},
                               {4, 0},
                               {5, 0},
                               {4, 2},
                               {5, 2},
                               {6, 2},
                               {7, 2},
                               {2, 4},
                               {3, 4},
                               {4, 4}}));
    EXPECT_EQ(box()->getTile(1, 0)->getYMatch(), 3);
    EXPECT_EQ(box()->getTile(4, 0)->getYMatch(), 3);
    EXPECT_EQ(box()->getTile(7, 2)->getYMatch(), 4);
    EXPECT_EQ(box()->getTile(3, 4)->getYMatch(), 3);
    EXPECT_EQ(box()->getTile(0, 6)->getYMatch(), 0);
    EXPECT_EQ(box()->getTile(4, 0)->getXMatch(), 0);
    EXPECT_EQ(box()->getTile(2, 3)->getItemType(), ItemFruit);  // as the file says
    // The cascade scan adds no neighbours for a caged run cell.
    EXPECT_FALSE(box()->getSurroundingTiles()->containsObject(box()->getTile(3, 5)));
    EXPECT_TRUE(box()->getSurroundingTiles()->containsObject(box()->getTile(2, 5)));
}

// A fruit that does not change on its cover (kind 6 on dust) does not make the scan wait the
// longer settle time; a clean fruit of kind 0 on dust does.
TEST(CascadeScan, SettleDelayOnlyForRealChanges) {
    pt::Level l = plainLevel();
    l.jelly = grid(7, 7, 0, {{{3, 3}, 4}});
    start(37, l);
    paint({{{3, 3}, 6}});
    EXPECT_FLOAT_EQ(box()->resetMatchCount(), 0.125f);
    set(3, 3, 0);
    EXPECT_FLOAT_EQ(box()->resetMatchCount(), 0.5f);
    EXPECT_TRUE(box()->getTile(3, 3)->getCandy()->getIsDirty());
}

// The swap analysis adds the neighbours of every run cell, caged cells included.
TEST(SwapNeighbours, CagedRunCellsBringTheirNeighbours) {
    pt::Level l = plainLevel();
    l.lock = grid(7, 7, 0, {{{0, 3}, 1}});
    start(38, l);
    paint({{{1, 3}, K}, {{3, 3}, K}});
    setCaged(0, 3, K);
    ASSERT_TRUE(started(swap(3, 3, 2, 3)));
    frames(20);  // past the decision
    ze::Set* around = box()->getSurroundingTiles();
    EXPECT_TRUE(around->containsObject(box()->getTile(0, 4)));  // above the caged run cell
    EXPECT_TRUE(around->containsObject(box()->getTile(0, 2)));
    pt::Game::get().ask("wait idle 10");
}

TEST(CascadeSpecials, ThreePassesAndSubstitutes) {
    struct Case {
        const char* name;
        CellValues kinds;
        std::vector<Cell> caged;  // cells with a cage, given kind K
        std::map<Cell, int> specials;
        std::vector<Cell> stillMarked;  // special cells that stay marked
    };
    const Case cases[] = {
        {"a horizontal five: colour bomb on the middle cell",
         {{{1, 3}, K}, {{2, 3}, K}, {{3, 3}, K}, {{4, 3}, K}, {{5, 3}, K}},
         {},
         {{{3, 3}, BombColor}},
         {}},
        {"a vertical six: colour bomb on the fourth cell from the bottom",
         {{{2, 0}, K}, {{2, 1}, K}, {{2, 2}, K}, {{2, 3}, K}, {{2, 4}, K}, {{2, 5}, K}},
         {},
         {{{2, 3}, BombColor}},
         {}},
        {"a horizontal four: column bomb on the third cell",
         {{{1, 1}, K}, {{2, 1}, K}, {{3, 1}, K}, {{4, 1}, K}},
         {},
         {{{3, 1}, BombVert}},
         {}},
        {"a horizontal four whose third cell is caged: on the second",
         {{{1, 1}, K}, {{2, 1}, K}, {{4, 1}, K}},
         {{3, 1}},
         {{{2, 1}, BombVert}},
         {}},
        {"a vertical four whose third cell is caged: row bomb on the second",
         {{{5, 1}, K}, {{5, 2}, K}, {{5, 4}, K}},
         {{5, 3}},
         {{{5, 2}, BombHorn}},
         {}},
        {"an L: area bomb on the corner",
         {{{2, 1}, K}, {{2, 2}, K}, {{2, 3}, K}, {{3, 3}, K}, {{4, 3}, K}},
         {},
         {{{2, 3}, BombRect}},
         {}},
        {"a caged corner: the search goes left first, past another kind",
         {{{0, 3}, K}, {{2, 1}, K}, {{2, 2}, K}, {{3, 3}, K}, {{4, 3}, K}},
         {{2, 3}},
         {{{0, 3}, BombRect}},
         {}},
        {"a caged corner with nothing left: down",
         {{{2, 1}, K}, {{2, 2}, K}, {{3, 3}, K}, {{4, 3}, K}},
         {{2, 3}},
         {{{2, 2}, BombRect}},
         {}},
        {"a caged corner with no substitute keeps the bomb and stays marked",
         {},
         {{2, 3}, {2, 4}, {2, 5}, {3, 3}, {4, 3}},
         {{{2, 3}, BombRect}},
         {{2, 3}}},
        {"a caged crossing of a four: the substitute takes the bomb, no line bomb follows",
         {{{0, 3}, K}, {{2, 1}, K}, {{2, 2}, K}, {{3, 3}, K}, {{4, 3}, K}, {{5, 3}, K}},
         {{2, 3}},
         {{{0, 3}, BombRect}},
         {}},
        {"a four with every tried cell caged: the bomb on the first cell, taken out",
         {{{4, 1}, K}},
         {{1, 1}, {2, 1}, {3, 1}},
         {{{1, 1}, BombVert}},
         {}},
        {"a four crossing a three gives only the area bomb",
         {{{1, 3}, K}, {{2, 3}, K}, {{3, 3}, K}, {{4, 3}, K}, {{2, 1}, K}, {{2, 2}, K}},
         {},
         {{{2, 3}, BombRect}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pt::Level l = plainLevel();
        CellValues locks;
        for (Cell cell : c.caged) locks[cell] = 1;
        l.lock = grid(7, 7, 0, locks);
        start(31, l);
        paint(c.kinds);
        for (Cell cell : c.caged) setCaged(cell.first, cell.second, K);
        scanBoard(true);
        std::map<Cell, int> specials;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                MyTile* t = box()->getTile(x, y);
                if (t->getCandy() && t->getCandy()->getBombType() != BombNone)
                    specials[{x, y}] = t->getCandy()->getBombType();
            }
        EXPECT_EQ(specials, c.specials);
        for (auto [cell, bomb] : c.specials) {
            const bool stays =
                std::find(c.stillMarked.begin(), c.stillMarked.end(), cell) != c.stillMarked.end();
            EXPECT_EQ(box()->getReadyToRemoveTiles()->containsObject(
                          box()->getTile(cell.first, cell.second)),
                      stays)
                << cell.first << "," << cell.second;
        }
        box()->setReadyToRemoveTiles(ze::Set::create());
    }
}

namespace {

struct PathCase {
    const char* name;
    std::vector<std::vector<int>> bg, candy, lock;  // 5 x 4, top row first
    Cell from;
    std::vector<Cell> path, waypoints;
};

std::vector<Cell> asCells(ze::Array* a) {
    std::vector<Cell> out;
    if (!a) return out;
    for (const auto& o : *a) {
        auto* t = static_cast<MyTile*>(o.get());
        out.push_back({t->getX(), t->getY()});
    }
    return out;
}

}  // namespace

// Drop paths and their waypoints on small boards of 5 columns and 4 rows (no entrances).
TEST(DropPaths, HolesObstructionsExitsAndWaypoints) {
    const PathCase cases[] = {
        {"straight down two rows",
         {},
         {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 0, 1, 1}, {1, 1, 0, 1, 1}},
         {},
         {2, 2},
         {{2, 2}, {2, 1}, {2, 1}, {2, 0}},
         {{2, 0}}},
        {"above a hole: lower left, then down",
         {{1, 1, 1, 1, 1}, {1, 0, 1, 1, 1}, {1, 1, 0, 1, 1}, {1, 1, 1, 1, 1}},
         {{1, 1, 1, 1, 1}, {1, 0, 1, 1, 1}, {1, 0, 0, 1, 1}, {1, 0, 1, 1, 1}},
         {},
         {2, 2},
         {{2, 2}, {1, 1}, {1, 1}, {1, 0}},
         {{2, 2}, {1, 1}, {1, 0}}},
        {"the left cell is filled from above: lower right",
         {{1, 1, 1, 1, 1}, {1, 1, 1, 0, 1}, {1, 1, 0, 1, 1}, {1, 1, 1, 1, 1}},
         {{1, 1, 1, 1, 1}, {1, 1, 1, 0, 1}, {1, 0, 0, 0, 1}, {1, 1, 1, 1, 1}},
         {},
         {2, 2},
         {{2, 2}, {3, 1}},
         {{2, 2}, {3, 1}}},
        {"under an obstruction nothing falls straight; one diagonal step",
         {{1, 1, 1, 1, 1}, {1, 0, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}},
         {{1, 1, 1, 1, 1}, {1, 0, 1, 0, 1}, {1, 0, 1, 0, 1}, {1, 1, 1, 1, 1}},
         {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 4, 0, 0}, {0, 0, 0, 0, 0}},
         {2, 2},
         {{2, 2}, {1, 1}},
         {{2, 2}, {1, 1}}},
        {"an exit stops a fall with free cells below",
         {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {3, 1, 1, 1, 1}, {1, 1, 1, 1, 1}},
         {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {0, 1, 1, 1, 1}, {0, 1, 1, 1, 1}},
         {},
         {0, 2},
         {{0, 2}, {0, 1}},
         {{0, 1}}},
        {"a piece resting on an exit falls on when the cell below is free",
         {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {3, 1, 1, 1, 1}, {1, 1, 1, 1, 1}},
         {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {0, 1, 1, 1, 1}},
         {},
         {0, 1},
         {{0, 1}, {0, 0}},
         {{0, 0}}},
        {"in the bottom row nothing moves", {}, {}, {}, {3, 0}, {}, {}},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        pt::Level l = plainLevel(5, 4);
        l.bg = c.bg;
        l.candy = c.candy;
        l.lock = c.lock;
        start(32, l);
        MyTile* t = box()->getTile(c.from.first, c.from.second);
        ze::RefPtr<ze::Array> path = box()->dropPathForTile(t);
        EXPECT_EQ(asCells(path.get()), c.path);
        ze::RefPtr<ze::Array> wp = box()->cutPathByCol(path.get(), c.from.first);
        EXPECT_EQ(asCells(wp.get()), c.waypoints);
    }
}

// A piece that steps sideways at once first moves to its own cell in the shortest move.
TEST(DropPaths, RowTimesWithTheOwnCellWaypoint) {
    pt::Level l = plainLevel(5, 4);
    l.bg = {{1, 1, 1, 1, 1}, {0, 0, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}};
    l.candy = {{1, 1, 1, 1, 1}, {0, 0, 1, 0, 1}, {1, 0, 1, 0, 0}, {1, 1, 1, 1, 1}};
    l.lock = {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 4, 0, 0}, {0, 0, 0, 0, 0}};
    start(33, l);
    // Row 2: (2,2) cannot fall straight (stone below) and steps to (1,1): 0.0625 to its own
    // centre, 0.125 for the row, 0.0625 landing; (4,2) falls one row: 0.1875.
    Candy* diagonal = box()->getTile(2, 2)->getCandy();
    Candy* straight = box()->getTile(4, 2)->getCandy();
    EXPECT_FLOAT_EQ(box()->repairSingleRow(2, 0.f), 0.25f);
    EXPECT_EQ(box()->getTile(1, 1)->getCandy(), diagonal);
    EXPECT_EQ(box()->getTile(4, 1)->getCandy(), straight);
    EXPECT_EQ(box()->getTile(2, 2)->getItemType(), ItemNone);
    const ze::Vec2 own = box()->convertToPosition(2, 2);
    frames(3);  // the first 0.05 s: still on its way to its own centre (no visible move)
    EXPECT_NEAR(diagonal->getPositionX(), own.x, 0.01);
    frames(30);
    EXPECT_EQ(diagonal->getPosition(), box()->convertToPosition(1, 1));
    EXPECT_EQ(straight->getPosition(), box()->convertToPosition(4, 1));
    pt::Game::get().ask("wait idle 5");
}

// New fruits: a column with an entrance and three free cells (the entrance counted) gets three,
// from one, two and three cells above the entrance, 0.075 s apart; the last one lands in the
// entrance itself without the landing allowance. A caged entrance gets none.
TEST(NewFruits, NumberPlacesAndTimes) {
    pt::Level l = plainLevel(3, 4);
    l.bg = {{2, 2, 2}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    l.candy = {{0, 1, 1}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}};
    l.lock = {{0, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    // The board may have no move (it then shuffles 2.5 s after play starts): only the set-up
    // is awaited.
    pt::Game::get().writeLevel(34, l);
    pt::Game::get().play(34);
    pt::Game::get().ask("advance 3.7");
    // Column 1's entrance holds a fruit; column 2's is caged, with a free cell below it.
    const size_t before = box()->getFruitLayer()->getChildrenCount();
    const float end = box()->addNewCandy(0.f);
    EXPECT_FLOAT_EQ(end, 0.15f + 3 * 0.125f);
    EXPECT_EQ(box()->getFruitLayer()->getChildrenCount(), before + 3);
    std::vector<Candy*> added;
    for (int r : {1, 2, 3}) {
        MyTile* t = box()->getTile(0, r);
        EXPECT_EQ(t->getItemType(), ItemFruit) << r;
        added.push_back(t->getCandy());
    }
    EXPECT_EQ(box()->getTile(2, 2)->getItemType(), ItemNone);
    const float entranceY = box()->convertToPosition(0, 3).y;
    // added[0] went to row 1 (first), [1] to row 2 (second), [2] to the entrance (third).
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(added[i]->isVisible()) << i;
        EXPECT_FLOAT_EQ(added[i]->getPositionY(), entranceY + (i + 1) * 69.f) << i;
    }
    const double t0 = now();
    double shown[3] = {-1, -1, -1};
    while (now() - t0 < 0.6) {
        frames();
        for (int i = 0; i < 3; ++i)
            if (shown[i] < 0 && added[i]->isVisible()) shown[i] = now() - t0;
    }
    EXPECT_NEAR(shown[0], 0.0, 1.5 * kFrame);
    EXPECT_NEAR(shown[1] - shown[0], 0.075, 1.5 * kFrame);
    EXPECT_NEAR(shown[2] - shown[0], 0.15, 1.5 * kFrame);
    frames(40);
    for (int r : {1, 2, 3})
        EXPECT_EQ(box()->getTile(0, r)->getCandy()->getPosition(), box()->convertToPosition(0, r));
    // While they fell in they were drawn only inside the board's cells (the fruit layer clips
    // to them); landed, they lie on the image with the other pieces, at the fruits' z.
    ze::ClipNode* layer = box()->getFruitLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getParent(), box()->getBoxBgImage());
    EXPECT_EQ(layer->getClipRect(),
              ze::Rect(6, 6, box()->getBoxWidth() * 69.f, box()->getBoxHeight() * 69.f));
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    for (Candy* c : added) {
        EXPECT_EQ(c->getParent(), box()->getBoxBgImage());
        EXPECT_EQ(c->getZOrder(), board::kZCandy);
    }
}

// The chain of a plain match in virtual time: decision (combo_1) -> clear 0.125 s later ->
// fall 0.2 s later; the fall makes a second run (combo_2) 0.0625 s before its last landing
// ends; the turn ends without praise (two waves).
TEST(Chain, DelaysAndComboSounds) {
    pt::Level l = plainLevel();
    l.bg = grid(7, 7, 1,
                {{{0, 6}, 2},
                 {{1, 6}, 2},
                 {{2, 6}, 2},
                 {{3, 6}, 2},
                 {{4, 6}, 2},
                 {{5, 6}, 2},
                 {{6, 6}, 2}});
    start(35, l);
    // Column 2 rows 1-3 clear; the J that falls from row 4 to row 1 meets J J in row 1.
    paint({{{2, 1}, K}, {{2, 2}, K}, {{3, 3}, K}, {{0, 1}, J}, {{1, 1}, J}, {{2, 4}, J}});
    const unsigned seq = effectCount();
    ASSERT_TRUE(started(swap(3, 3, 2, 3)));
    double cleared = -1, fell = -1;
    const double t0 = now();
    while (now() - t0 < 5) {
        frames();
        if (cleared < 0 && box()->getTile(2, 1)->getItemType() == ItemNone) cleared = now();
        if (fell < 0 && box()->hasMovingPiece()) fell = now();
        if (fell > 0 && !box()->getIsLocked() && !box()->hasPendingStep()) break;
    }
    auto fx = effectsSince(seq);
    std::vector<std::string> names;
    double combo1 = -1, combo2 = -1;
    for (auto& [name, t] : fx) {
        if (name.rfind("combo_", 0) == 0 || name.rfind("praise_", 0) == 0) names.push_back(name);
        if (name == "combo_1.mp3" && combo1 < 0) combo1 = t;
        if (name == "combo_2.mp3" && combo2 < 0) combo2 = t;
    }
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "combo_1.mp3");
    EXPECT_EQ(names[1], "combo_2.mp3");
    if (names.size() == 2) {
        EXPECT_EQ(std::count(names.begin(), names.end(), "praise_1.mp3"), 0);
    }
    EXPECT_NEAR(combo1 - t0, 0.28, 2 * kFrame);
    EXPECT_NEAR(cleared - combo1, 0.125, 2 * kFrame);
    EXPECT_NEAR(fell - cleared, 0.2, 2 * kFrame);
    // Rows 4, 5, 6 of column 2 fall three rows each, 0.075 s apart (the new fruits start at
    // 0.225 s); the third new fruit drops three rows into the entrance from 0.225 + 0.15 s,
    // landing at 0.75 s; the check starts 0.0625 s before.
    EXPECT_NEAR(combo2 - fell, 0.6875, 2 * kFrame);
    pt::Game::get().ask("wait idle 20");
}

// Praise at rest by the number of refill waves of the turn: none for two, "praise_1" for
// three, "praise_4" for eight; the combo counter starts again at 1.
TEST(Chain, PraiseByRefillWaves) {
    for (auto [waves, expected] :
         {std::pair{2, ""}, {3, "praise_1.mp3"}, {6, "praise_4.mp3"}, {8, "praise_4.mp3"}}) {
        SCOPED_TRACE(waves);
        start(36, plainLevel());
        const unsigned seq = effectCount();
        box()->lock();
        for (int i = 0; i < waves; ++i) box()->repair();
        pt::Json j = pt::Game::get().ask("wait idle 5");
        EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(j.get(), "until")), "idle");
        std::vector<std::string> praise;
        for (auto& [name, t] : effectsSince(seq))
            if (name.rfind("praise_", 0) == 0) praise.push_back(name);
        if (*expected) {
            EXPECT_EQ(praise, std::vector<std::string>{expected});
        } else {
            EXPECT_TRUE(praise.empty());
        }
        EXPECT_EQ(box()->getPraiseCount(), 0);
        EXPECT_EQ(box()->getComboCount(), 1);
    }
}

// One dirty fruit in a match makes the whole match dirty; the clear then waits 0.5 s more.
TEST(Chain, DirtSpreadsWithinTheMatchAndDelaysTheClear) {
    pt::Level l = plainLevel();
    l.targets = R"([{"candyType":5,"candyNum":10}])";
    start(39, l);
    paint({{{2, 1}, J}, {{2, 2}, J}, {{3, 3}, J}});
    set(2, 1, J, 0, 1);
    ASSERT_TRUE(started(swap(3, 3, 2, 3)));
    const double t0 = now();
    double decided = -1, cleared = -1;
    while (now() - t0 < 3 && cleared < 0) {
        frames();
        if (decided < 0 && box()->getIsLocked()) {
            decided = now();
            EXPECT_TRUE(box()->getTile(2, 2)->getCandy()->getIsDirty());
            EXPECT_TRUE(box()->getTile(2, 3)->getCandy()->getIsDirty());
        }
        if (box()->getTile(2, 2)->getItemType() == ItemNone) cleared = now();
    }
    EXPECT_NEAR(cleared - decided, 0.5 + 0.125, 2 * kFrame);
    pt::Game::get().ask("wait idle 20");
    // Dirty fruits count for nothing.
    pt::Json st = pt::Game::get().ask("state");
    EXPECT_EQ(pt::num(st.get(), "play.goals.0.collected"), 0);
}
