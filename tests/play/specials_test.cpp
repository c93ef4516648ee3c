// Specials on the real board through the touch path: each blast shape in the middle, at an
// edge and in a corner, chains, the same-kind exceptions, every combination of two specials
// and the colour bomb.

#include <gtest/gtest.h>

#include "tests/play/BoardScenario.h"

using namespace mt;

namespace {
constexpr int W = 7, H = 7;
constexpr int K = 5;  // the kind of the runs the tests make (the background uses 0-4)

struct BlastCase {
    const char* name;
    int x, y, bomb;
    Cells (*area)(int x, int y);
};

const BlastCase kBlasts[] = {
    {"row, middle", 3, 3, BombHorn, [](int, int y) { return row(y, W); }},
    {"row, top edge", 2, 6, BombHorn, [](int, int y) { return row(y, W); }},
    {"row, corner", 0, 0, BombHorn, [](int, int y) { return row(y, W); }},
    {"column, middle", 3, 3, BombVert, [](int x, int) { return column(x, H); }},
    {"column, right edge", 6, 3, BombVert, [](int x, int) { return column(x, H); }},
    {"column, corner", 6, 6, BombVert, [](int x, int) { return column(x, H); }},
    {"area, middle", 3, 3, BombRect, [](int x, int y) { return square(x, y, 1, W, H); }},
    {"area, left edge", 0, 3, BombRect, [](int x, int y) { return square(x, y, 1, W, H); }},
    {"area, corner", 6, 0, BombRect, [](int x, int y) { return square(x, y, 1, W, H); }},
};

}  // namespace

TEST(Specials, EachBlastShapeClearsItsAreaOnTheBoard) {
    int level = 60;
    for (const BlastCase& c : kBlasts) {
        SCOPED_TRACE(c.name);
        PlayScene* s = start(level++, closedLevel(W, H), Until::TipGone);
        Box* box = s->getBox();
        Trigger t = placeToFire(box, c.x, c.y, K, c.bomb);
        ASSERT_TRUE(started(swap(t.x1, t.y1, t.x2, t.y2)));
        Clears cleared = recordUntilFall(box);
        // The swapped fruit lands in the run; the cell it left keeps the fruit it got.
        Cells expected = c.area(c.x, c.y) + t.run;
        expected.insert({c.x, c.y});
        EXPECT_EQ(cleared.cells(), expected) << show(cleared.cells()) << " vs " << show(expected);
        if (c.bomb == BombRect) {
            // The area's cells go 0.1 s after the bomb's own cell (0.4 s against 0.6 × 0.5 s).
            const Cell beside{c.x == 0 ? 1 : c.x - 1, c.y};
            EXPECT_NEAR(cleared.when(beside) - cleared.when(c.x, c.y), 0.1, 0.035);
        } else {
            const Cell far{c.bomb == BombHorn ? (c.x < 3 ? 6 : 0) : c.x,
                           c.bomb == BombVert ? (c.y < 3 ? 6 : 0) : c.y};
            EXPECT_NEAR(cleared.when(far) - cleared.when(c.x, c.y), 0.05, 0.035);
        }
    }
}

TEST(Specials, ChainsAndSameKindExceptions) {
    pt::Game& g = pt::Game::get();
    // A row bomb's row holds another row bomb (cleared, not set off) and a column bomb (set off
    // in its own turn); the column holds an area bomb, set off in its turn too.
    PlayScene* s = start(80, closedLevel(W, H), Until::TipGone);
    Box* box = s->getBox();
    Trigger t = placeToFire(box, 1, 3, K, BombHorn);
    set(4, 3, 1, BombHorn);
    set(5, 3, 2, BombVert);
    set(5, 0, 3, BombRect);
    g.takeLog();
    ASSERT_TRUE(started(swap(t.x1, t.y1, t.x2, t.y2)));
    Clears cleared = recordUntilFall(box);
    Cells expected = row(3, W) + column(5, H) + square(5, 0, 1, W, H) + t.run;
    EXPECT_EQ(cleared.cells(), expected) << show(cleared.cells());
    auto log = g.takeLog();
    EXPECT_EQ(countLines(log, "Box::clearBomb 1 at 1,3"), 1);
    EXPECT_EQ(countLines(log, "Box::clearBomb 1 at 4,3"), 0);
    EXPECT_EQ(countLines(log, "Box::clearBomb 2 at 5,3"), 1);
    EXPECT_EQ(countLines(log, "Box::clearBomb 3 at 5,0"), 1);
    EXPECT_EQ(std::string(cJSON_GetObjectItem(g.ask("wait idle").get(), "until")->valuestring),
              "idle");
}

struct ComboCase {
    const char* name;
    int firstBomb, secondBomb;
    int madeBomb;  // what the second cell's special becomes
    Cells (*area)(int x, int y);
    int x = 3, y = 3;  // the neighbour's cell; the touched one lies below it (above in row 0)
};

TEST(Specials, TwoSpecialsSwappedTogetherMerge) {
    const ComboCase cases[] = {
        {"row + row", BombHorn, BombHorn, BombCross,
         [](int x, int y) { return row(y, W) + column(x, H); }},
        {"column + row", BombVert, BombHorn, BombCross,
         [](int x, int y) { return row(y, W) + column(x, H); }},
        {"row + area", BombHorn, BombRect, BombBigCross,
         [](int x, int y) {
             Cells c;
             for (int d = -1; d <= 1; ++d) c = c + row(y + d, W) + column(x + d, H);
             return c;
         }},
        {"area + column", BombRect, BombVert, BombBigCross,
         [](int x, int y) {
             Cells c;
             for (int d = -1; d <= 1; ++d) c = c + row(y + d, W) + column(x + d, H);
             return c;
         }},
        {"area + area", BombRect, BombRect, BombBigRect,
         [](int x, int y) { return square(x, y, 2, W, H); }},
        {"area + area, corner", BombRect, BombRect, BombBigRect,
         [](int x, int y) { return square(x, y, 2, W, H); }, 0, 0},
        {"row + area, edge", BombHorn, BombRect, BombBigCross,
         [](int x, int y) {
             Cells c;
             for (int d = -1; d <= 1; ++d)
                 c = c + (y + d >= 0 && y + d < H ? row(y + d, W) : Cells{}) +
                     (x + d >= 0 && x + d < W ? column(x + d, H) : Cells{});
             return c;
         },
         6, 4},
        {"row + column, top corner", BombHorn, BombVert, BombCross,
         [](int x, int y) { return row(y, W) + column(x, H); }, 6, 6},
    };
    pt::Game& g = pt::Game::get();
    int level = 90;
    for (const ComboCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlayScene* s = start(level++, closedLevel(W, H), Until::TipGone);
        Box* box = s->getBox();
        const int fy = c.y > 0 ? c.y - 1 : c.y + 1;
        set(c.x, fy, 1, c.firstBomb);
        set(c.x, c.y, 2, c.secondBomb);
        g.takeLog();
        ASSERT_TRUE(
            started(swap(c.x, fy, c.x, c.y)));  // the touched special and the other trade places
        Clears cleared = recordUntilFall(box);
        // The merged special is made in the neighbour's cell.
        EXPECT_EQ(cleared.cells(), c.area(c.x, c.y)) << show(cleared.cells());
        auto log = g.takeLog();
        EXPECT_EQ(countLines(log, "Box::clearBomb " + std::to_string(c.madeBomb) + " at " +
                                      std::to_string(c.x) + "," + std::to_string(c.y)),
                  1);
        // The touched cell's special lost its blast: it is cleared, never set off.
        EXPECT_EQ(countLines(log, "Box::clearBomb"), 1);
    }
}

TEST(Specials, ColourBombWithAPlainFruitStrikesItsKind) {
    PlayScene* s = start(100, closedLevel(W, H), Until::TipGone);
    Box* box = s->getBox();
    Cells kind2;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (backgroundKind(x, y) == 2) kind2.insert({x, y});
    set(3, 3, 0, BombColor);
    ASSERT_EQ(backgroundKind(3, 2), 2);
    ASSERT_TRUE(started(swap(3, 3, 3, 2)));  // the kind-2 fruit goes up to (3, 3)
    Clears cleared = recordUntilFall(box);
    // The bomb's cell (now (3, 2)) goes at once; every kind-2 fruit, the swapped one
    // included, 0.925 s after the strike.
    Cells expected = kind2;
    expected.insert({3, 3});
    EXPECT_EQ(cleared.cells(), expected) << show(cleared.cells());
    const double strike = cleared.when(3, 2);
    for (const Cell& c : expected) {
        if (c == Cell{3, 2}) continue;
        EXPECT_NEAR(cleared.when(c) - strike, 0.925, 0.035);
    }
}

TEST(Specials, ColourBombWithASpecialTurnsItsKindIntoThatSpecial) {
    for (int bomb : {BombHorn, BombRect}) {
        SCOPED_TRACE(bomb);
        PlayScene* s = start(bomb == BombHorn ? 101 : 102, closedLevel(W, H), Until::TipGone);
        Box* box = s->getBox();
        set(3, 3, 0, BombColor);
        set(4, 3, 2, bomb);
        Cells struck;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (backgroundKind(x, y) == 2 || Cell{x, y} == Cell{4, 3}) struck.insert({x, y});
        ASSERT_TRUE(started(swap(4, 3, 3, 3)));  // the special moves onto the bomb's cell
        // The struck cells now hold (3, 3)'s special; the bomb went to (4, 3).
        struck.erase({4, 3});
        struck.insert({3, 3});
        pt::Game::get().ask("advance 1.0");  // made at 0.28 + 0.64 s, set off from 1.08 s
        int specials = 0;
        for (const Cell& c : struck) {
            Candy* fruit = box->getTile(c.first, c.second)->getCandy();
            const int b = fruit ? fruit->getBombType() : -1;
            if (bomb == BombHorn)
                EXPECT_TRUE(b == BombHorn || b == BombVert) << c.first << "," << c.second;
            else
                EXPECT_EQ(b, BombRect) << c.first << "," << c.second;
            specials += b > 0;
        }
        EXPECT_EQ(specials, static_cast<int>(struck.size()));
        Clears cleared = recordUntilFall(box, 20);
        for (const Cell& c : struck) {
            if (bomb == BombRect) {
                for (const Cell& a : square(c.first, c.second, 1, W, H))
                    EXPECT_TRUE(cleared.at.count(a)) << a.first << "," << a.second;
            } else {
                Cells line = row(c.second, W), col = column(c.first, H);
                bool rowGone = true, colGone = true;
                for (const Cell& a : line) rowGone = rowGone && cleared.at.count(a);
                for (const Cell& a : col) colGone = colGone && cleared.at.count(a);
                EXPECT_TRUE(rowGone || colGone) << c.first << "," << c.second;
            }
        }
    }
}

TEST(Specials, TwoColourBombsClearTheBoardKindByKind) {
    pt::Game& g = pt::Game::get();
    PlayScene* s = start(103, closedLevel(W, H), Until::TipGone);
    Box* box = s->getBox();
    set(3, 3, 0, BombColor);
    set(3, 4, 0, BombColor);
    g.ask("state");
    ASSERT_TRUE(started(swap(3, 3, 3, 4)));
    Clears cleared = recordUntilFall(box);
    // Every cell goes; the five kinds in content order of first appearance are struck at 0,
    // 0.6, 1.2, 1.8, 2.4 s and cleared 0.64 s later; both bombs at 3.1 s.
    EXPECT_EQ(cleared.cells(), square(3, 3, 7, W, H));
    const double first = cleared.when(0, 0) - 0.64;  // kind 0 is the first kind met
    std::vector<int> order;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (Cell{x, y} == Cell{3, 3} || Cell{x, y} == Cell{3, 4}) continue;
            int k = backgroundKind(x, y);
            if (std::find(order.begin(), order.end(), k) == order.end()) order.push_back(k);
        }
    ASSERT_EQ(order.size(), 5u);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (Cell{x, y} == Cell{3, 3} || Cell{x, y} == Cell{3, 4}) {
                EXPECT_NEAR(cleared.when(x, y) - first, 3.1, 0.035);
                continue;
            }
            const int k = static_cast<int>(
                std::find(order.begin(), order.end(), backgroundKind(x, y)) - order.begin());
            EXPECT_NEAR(cleared.when(x, y) - first, k * 0.6 + 0.64, 0.035) << x << "," << y;
        }
}

TEST(Specials, TheShockWavePushesNeighboursAndPulsesFarFruits) {
    PlayScene* s = start(104, closedLevel(W, H), Until::TipGone);
    Box* box = s->getBox();
    Trigger t = placeToFire(box, 1, 3, K, BombRect);
    Candy* beside = box->getTile(1, 4)->getCandy();  // straight above the bomb
    Candy* edge = box->getTile(5, 3)->getCandy();    // four cells away: the wave's edge
    Candy* far = box->getTile(6, 3)->getCandy();     // five: outside the 9 × 9 wave
    const ze::Vec2 besideHome = box->convertToPosition(1, 4);
    const ze::Vec2 farHome = box->convertToPosition(6, 3);
    const ze::Vec2 edgeHome = box->convertToPosition(5, 3);
    float edgeScale = 1, edgeMove = 0;
    ASSERT_TRUE(started(swap(t.x1, t.y1, t.x2, t.y2)));
    float besideScale = 1, farScale = 1, besideLift = 0, farMove = 0;
    ze::Runtime* rt = ze::Runtime::getInstance();
    for (int frame = 0; frame < 60; ++frame) {
        rt->step();
        if (box->getTile(1, 4)->getItemType() == ItemFruit) {
            besideScale = std::max(besideScale, beside->getScale());
            besideLift = std::max(besideLift, beside->getPositionY() - besideHome.y);
        }
        farScale = std::max(farScale, far->getScale());
        edgeScale = std::max(edgeScale, edge->getScale());
        edgeMove = std::max(edgeMove, edge->getPositionX() - edgeHome.x);
        farMove = std::max(farMove, far->getPosition().distance(farHome));
    }
    // Pushed up by 55.2 × 0.55 ≈ 30.4 points and grown towards 1.5 (peaking at 0.285 s).
    EXPECT_NEAR(besideLift, 30.36f, 1.5f);
    EXPECT_NEAR(besideScale, 1.5f, 0.05f);
    EXPECT_NEAR(edgeScale, 1.1f, 0.01f);
    EXPECT_NEAR(edgeMove, 55.2f * 0.1f, 0.5f);  // sampled once a frame
    EXPECT_FLOAT_EQ(farScale, 1.f);
    EXPECT_LT(farMove, 0.01f);
}

TEST(Specials, AColourBombSetOffByABlastStrikesTheFirstKind) {
    PlayScene* s = start(105, closedLevel(W, H), Until::TipGone);
    Box* box = s->getBox();
    Trigger t = placeToFire(box, 3, 3, K, BombRect);
    set(2, 4, 1, BombColor);  // inside the area bomb's square
    ASSERT_TRUE(started(swap(t.x1, t.y1, t.x2, t.y2)));
    Clears cleared = recordUntilFall(box);
    Cells expected = square(3, 3, 1, W, H) + t.run;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (backgroundKind(x, y) == 0 && box->getTile(x, y)) expected.insert({x, y});
    // The kind-0 fruits outside the square prove the colour bomb went off.
    EXPECT_EQ(cleared.cells(), expected) << show(cleared.cells()) << " vs " << show(expected);
}

TEST(Specials, TwoColourBombsBreakCagesAtThreeSecondsAndLeaveTheirFruit) {
    pt::Grid lock(H, std::vector<int>(W, 0));
    lock[0][0] = ObstructCage;  // cell (0, 6)
    PlayScene* s = start(106, closedLevel(W, H, 50, 1, R"([{"candyType":0,"candyNum":999}])", lock),
                         Until::TipGone);
    Box* box = s->getBox();
    ASSERT_EQ(box->getTile(0, 6)->getObstructType(), ObstructCage);
    Candy* caged = box->getTile(0, 6)->getCandy();
    set(3, 3, 0, BombColor);
    set(3, 4, 0, BombColor);
    ASSERT_TRUE(started(swap(3, 3, 3, 4)));
    ze::Runtime* rt = ze::Runtime::getInstance();
    const double t0 = rt->getElapsedSeconds();
    double broken = -1, firstClear = -1;
    while (rt->getElapsedSeconds() - t0 < 6 && !box->hasMovingPiece()) {
        rt->step();
        const double t = rt->getElapsedSeconds() - t0;
        if (firstClear < 0 && box->getTile(0, 0)->getItemType() == ItemNone) firstClear = t;
        if (broken < 0 && box->getTile(0, 6)->getObstructType() == ObstructNone) broken = t;
    }
    // Struck with the obstructions at 3 s, hit 0.64 s later, like the fruits of the first kind
    // (cleared 0.64 s after their strike at 0 s).
    ASSERT_GT(broken, 0);
    EXPECT_NEAR(broken - firstClear, 3.0, 1.5 / 60);
    // The fruit stays on the board. Everything below it was cleared before the fall of 3.1 s
    // (this board has no entrances), so it falls as soon as its cage is gone.
    EXPECT_TRUE(box->hasMovingPiece());
    EXPECT_NEAR(rt->getElapsedSeconds() - t0, broken, 1.5 / 60);
    EXPECT_EQ(box->getTile(0, 0)->getItemType(), ItemFruit);
    EXPECT_EQ(box->getTile(0, 0)->getCandy(), caged);
}
