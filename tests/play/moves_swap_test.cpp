// Swaps through the real touch path: the run table of the swap analysis, refused swaps, the
// selection rules, the edge fallback of the cell look-up, the rejected swap's timeline and the
// move count.

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "Classes/data/DataManager.h"
#include "Classes/data/LevelSession.h"
#include "Classes/ui/NumberLabelAtlas.h"
#include "engine/nodes/Sprite.h"
#include "engine/text/LabelAtlas.h"
#include "tests/play/MovesTestSupport.h"

using namespace mt;

namespace {

constexpr int K = 6;  // kinds the background never uses
constexpr int J = 5;

// A 7 x 7 board without entrances: nothing new falls in, so what a step leaves is exact.
pt::Level plainLevel() {
    pt::Level l;
    l.width = l.height = 7;
    l.colours = 5;
    return l;
}

struct RunCase {
    const char* name;
    CellValues kinds;
    CellValues bombs;  // specials painted before the swap
    int c1, r1, c2, r2;
    std::vector<Cell> cleared;
    std::map<Cell, int> specials;
};

}  // namespace

// Each line of the table through a real swap; the model is read just before the fall.
TEST(SwapRuns, TheTableOfRunsAndSpecials) {
    const RunCase cases[] = {
        {"three vertical by a horizontal swap",
         {{{2, 1}, K}, {{2, 2}, K}, {{3, 3}, K}},
         {},
         3,
         3,
         2,
         3,
         {{2, 1}, {2, 2}, {2, 3}},
         {}},
        {"vertical four gives a row bomb on the moved cell",
         {{{2, 1}, K}, {{2, 2}, K}, {{2, 4}, K}, {{3, 3}, K}},
         {},
         3,
         3,
         2,
         3,
         {{2, 1}, {2, 2}, {2, 4}},
         {{{2, 3}, BombHorn}}},
        {"horizontal four by a vertical swap gives a column bomb",
         {{{1, 3}, K}, {{2, 3}, K}, {{4, 3}, K}, {{3, 4}, K}},
         {},
         3,
         4,
         3,
         3,
         {{1, 3}, {2, 3}, {4, 3}},
         {{{3, 3}, BombVert}}},
        {"five in a line gives a colour bomb",
         {{{1, 3}, K}, {{2, 3}, K}, {{4, 3}, K}, {{5, 3}, K}, {{3, 4}, K}},
         {},
         3,
         4,
         3,
         3,
         {{1, 3}, {2, 3}, {4, 3}, {5, 3}},
         {{{3, 3}, BombColor}}},
        {"an L through the moved cell gives an area bomb",
         {{{2, 1}, K}, {{2, 2}, K}, {{0, 3}, K}, {{1, 3}, K}, {{3, 3}, K}},
         {},
         3,
         3,
         2,
         3,
         {{0, 3}, {1, 3}, {2, 1}, {2, 2}},
         {{{2, 3}, BombRect}}},
        {"a T (three across, two below) by a vertical swap gives an area bomb",
         {{{2, 3}, K}, {{4, 3}, K}, {{3, 2}, K}, {{3, 1}, K}, {{3, 4}, K}},
         {},
         3,
         4,
         3,
         3,
         {{2, 3}, {4, 3}, {3, 2}, {3, 1}},
         {{{3, 3}, BombRect}}},
        {"both swapped fruits make runs of three",
         {{{2, 3}, K}, {{3, 3}, J}, {{3, 1}, K}, {{3, 2}, K}, {{2, 4}, J}, {{2, 5}, J}},
         {},
         2,
         3,
         3,
         3,
         {{3, 1}, {3, 2}, {3, 3}, {2, 3}, {2, 4}, {2, 5}},
         {}},
        {"both swapped fruits make fours and both keep specials",
         {{{2, 3}, K},
          {{3, 3}, J},
          {{3, 0}, K},
          {{3, 1}, K},
          {{3, 2}, K},
          {{2, 4}, J},
          {{2, 5}, J},
          {{2, 6}, J}},
         {},
         2,
         3,
         3,
         3,
         {{3, 0}, {3, 1}, {3, 2}, {2, 4}, {2, 5}, {2, 6}},
         {{{3, 3}, BombHorn}, {{2, 3}, BombHorn}}},
        {"an animal moved between two of a kind lines up nothing",
         {{{2, 1}, K}, {{2, 2}, K}, {{2, 4}, K}, {{3, 3}, 8}},
         {},
         3,
         3,
         2,
         3,
         {},
         {}},
        {"a moved special where a special would be made goes off instead",
         {{{2, 1}, K}, {{2, 2}, K}, {{2, 4}, K}, {{3, 3}, K}},
         {{{3, 3}, BombVert}},
         3,
         3,
         2,
         3,
         // The column bomb's blast takes its whole column.
         {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}},
         {}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        start(20, plainLevel());
        paint(c.kinds);
        for (auto [cell, bomb] : c.bombs) set(cell.first, cell.second, c.kinds.at(cell), bomb);
        ASSERT_TRUE(started(swap(c.c1, c.r1, c.c2, c.r2)));
        Snapshot s = untilFall();
        std::vector<Cell> cleared = s.empty;
        std::vector<Cell> expected = c.cleared;
        std::sort(cleared.begin(), cleared.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(cleared, expected);
        EXPECT_EQ(s.bombs, c.specials);
        pt::Game::get().ask("wait idle 20");
    }
}

namespace {

// A board with a hole at (1,5), an empty cell at (5,5) and a cage at (5,2).
pt::Level shapedLevel() {
    pt::Level l = plainLevel();
    l.bg = grid(7, 7, 1, {{{1, 5}, 0}});
    l.candy = grid(7, 7, 1, {{{1, 5}, 0}, {{5, 5}, 0}});
    l.lock = grid(7, 7, 0, {{{5, 2}, 1}});
    return l;
}

void touch(const char* what, ze::Vec2 p) {
    char line[80];
    std::snprintf(line, sizeof line, "%s %f %f", what, p.x, p.y);
    pt::Game::get().ask(line);
}

}  // namespace

// Swaps that must not start, and leave the fruits where they are.
TEST(SwapRefused, DiagonalFarEmptyHoleObstructionAndLocked) {
    struct Case {
        const char* name;
        int c1, r1, c2, r2;
        bool lockFirst;
    };
    const Case cases[] = {
        {"diagonal", 2, 2, 3, 3, false},
        {"two cells away", 2, 2, 4, 2, false},
        {"into an empty cell", 4, 5, 5, 5, false},
        {"into a hole", 2, 5, 1, 5, false},
        {"into a cage", 4, 2, 5, 2, false},
        {"from a cage", 5, 2, 4, 2, false},
        {"while the board is locked", 2, 2, 3, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(21, shapedLevel());
        paint();
        Snapshot before = snapshot();
        if (c.lockFirst) box()->lock();
        EXPECT_FALSE(started(swap(c.c1, c.r1, c.c2, c.r2)));
        frames(30);
        EXPECT_EQ(snapshot().kinds, before.kinds);
        EXPECT_EQ(pt::Game::get().scene()->getSecondTile(), nullptr);
        if (c.lockFirst) box()->setIsLocked(false);
    }
}

// Presses: a diagonal press moves the selection, a second press on the selection drops it and a
// third selects again; a slide swaps on entering the neighbour, before the finger is lifted.
TEST(SwapTouches, SelectionRulesAndSlide) {
    start(22, plainLevel());
    paint();
    // The painted board has no move of its own: a colour bomb away from the swap gives it one,
    // so that the move search after the rejected swap frees the board instead of shuffling.
    set(6, 6, 0, BombColor);
    PlayScene* s = pt::Game::get().scene();
    touch("tap", cellCentre(2, 2));
    ASSERT_NE(s->getFirstTile(), nullptr);
    EXPECT_EQ(s->getFirstTile(), box()->getTile(2, 2));
    EXPECT_NE(box()->getTile(2, 2)->getCandy()->getActionByTag(250), nullptr);  // pulsing
    touch("tap", cellCentre(3, 3));
    EXPECT_EQ(s->getFirstTile(), box()->getTile(3, 3));
    EXPECT_FALSE(s->getIsSwapping());
    touch("tap", cellCentre(3, 3));
    EXPECT_EQ(s->getFirstTile(), nullptr);
    touch("tap", cellCentre(3, 3));
    EXPECT_EQ(s->getFirstTile(), box()->getTile(3, 3));
    EXPECT_NE(box()->getTile(3, 3)->getCandy()->getActionByTag(250), nullptr);

    // A slide from another fruit: the old selection is dropped by the new press.
    touch("down", cellCentre(1, 1));
    EXPECT_EQ(s->getFirstTile(), box()->getTile(1, 1));
    touch("move", cellCentre(2, 1) - ze::Vec2(40, 0));  // still inside (1,1)
    EXPECT_FALSE(s->getIsSwapping());
    touch("move", cellCentre(2, 1));
    EXPECT_TRUE(s->getIsSwapping());  // before the finger is lifted
    touch("move", cellCentre(3, 1));  // further movement changes nothing
    EXPECT_EQ(s->getSecondTile(), box()->getTile(2, 1));
    touch("up", cellCentre(3, 1));
    pt::Game::get().ask("wait idle 5");
    EXPECT_EQ(s->getFirstTile(), nullptr);

    // Sliding off the board drops a selection.
    touch("down", cellCentre(0, 3));
    touch("move", cellCentre(0, 3) - ze::Vec2(120, 0));
    EXPECT_EQ(s->getFirstTile(), nullptr);
    touch("up", cellCentre(0, 3) - ze::Vec2(120, 0));
}

// The look-up of the cell under a point: holes are cells; up to 34 points outside an edge the
// cell beside it is found.
TEST(SwapTouches, TileFromLocationFallback) {
    start(21, shapedLevel());
    PlayScene* s = pt::Game::get().scene();
    ze::Vec2 c = cellCentre(0, 2);
    EXPECT_EQ(s->tileFromLocation(c), box()->getTile(0, 2));
    EXPECT_EQ(s->tileFromLocation(cellCentre(1, 5)), box()->getTile(1, 5));  // a hole
    const float left = box()->getRect().origin.x;
    EXPECT_EQ(s->tileFromLocation({left - 30, c.y}), box()->getTile(0, 2));
    EXPECT_EQ(s->tileFromLocation({left - 40, c.y}), nullptr);
    const float bottom = box()->getRect().origin.y;
    EXPECT_EQ(s->tileFromLocation({cellCentre(4, 0).x, bottom - 20}), box()->getTile(4, 0));
    // A press 30 points outside the left edge selects the fruit in column 0.
    touch("tap", {left - 30, c.y});
    EXPECT_EQ(s->getFirstTile(), box()->getTile(0, 2));
    touch("tap", {left - 40, cellCentre(0, 4).y});
    EXPECT_EQ(s->getFirstTile(), box()->getTile(0, 2));
}

// A swap that makes nothing: 0.125 s the pictures arrive, 0.28 s they start back, 0.405 s
// they are home, 0.6225 s the selection is gone and the board takes touches again; no move is
// spent and nothing changed.
TEST(SwapRejected, TimelineAndMoveCount) {
    start(22, plainLevel());
    paint();
    // The painted board has no move of its own: a colour bomb away from the swap gives it one,
    // so that the move search after the rejected swap frees the board instead of shuffling.
    set(6, 6, 0, BombColor);
    PlayScene* s = pt::Game::get().scene();
    const int moves = s->getMoveLimit();
    Snapshot before = snapshot();
    MyTile* a = box()->getTile(2, 2);
    MyTile* b = box()->getTile(3, 2);
    Candy* fa = a->getCandy();
    Candy* fb = b->getCandy();
    const ze::Vec2 pa = box()->convertToPosition(2, 2), pb = box()->convertToPosition(3, 2);
    const int z = fa->getZOrder();
    touch("down", cellCentre(2, 2));
    frames();
    touch("move", cellCentre(3, 2));
    const double t0 = now();  // the swap began with this move
    ASSERT_TRUE(s->getIsSwapping());
    touch("up", cellCentre(3, 2));
    EXPECT_EQ(fa->getZOrder(), z + 1);
    double arrived = -1, startedBack = -1, home = -1, free = -1;
    while (now() - t0 < 1.0) {
        frames();
        const double t = now() - t0;
        if (arrived < 0 && fa->getPosition().distance(pb) < 0.01f) arrived = t;
        if (arrived >= 0 && startedBack < 0 && fa->getPosition().distance(pb) > 0.01f)
            startedBack = t;
        if (startedBack >= 0 && home < 0 && fa->getPosition().distance(pa) < 0.01f) home = t;
        if (free < 0 && !s->getIsSwapping() && !box()->getIsLocked()) free = t;
    }
    const double frame = 1.0 / 60;
    EXPECT_NEAR(arrived, 0.125, 2 * frame);
    EXPECT_NEAR(startedBack, 0.28 + frame, 2 * frame);
    EXPECT_NEAR(home, 0.405, 3 * frame);
    EXPECT_NEAR(free, 0.6225, 3 * frame);
    EXPECT_EQ(fb->getPosition(), pb);
    EXPECT_EQ(a->getCandy(), fa);
    EXPECT_EQ(b->getCandy(), fb);
    EXPECT_EQ(fa->getZOrder(), z);
    EXPECT_EQ(s->getFirstTile(), nullptr);
    EXPECT_EQ(s->getMoveLimit(), moves);
    EXPECT_EQ(snapshot().kinds, before.kinds);
}

// An accepted swap costs one move, shown on the limit panel, and locks the board until rest.
TEST(SwapAccepted, CostsOneMoveAndCountsTheGoalFruits) {
    pt::Level l = plainLevel();
    l.targets = R"([{"candyType":6,"candyNum":10}])";
    start(23, l);
    paint({{{2, 1}, K}, {{2, 2}, K}, {{3, 3}, K}});
    PlayScene* s = pt::Game::get().scene();
    const int moves = s->getMoveLimit();
    ASSERT_TRUE(started(swap(3, 3, 2, 3)));
    frames(20);  // past the decision
    EXPECT_TRUE(box()->getIsLocked());
    EXPECT_EQ(s->getMoveLimit(), moves - 1);
    pt::Json st = pt::Game::get().ask("state");
    EXPECT_EQ(pt::num(st.get(), "play.moveLimit"), moves - 1);
    pt::Json w = pt::Game::get().ask("wait idle 10");
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(w.get(), "until")), "idle");
    EXPECT_FALSE(box()->getIsLocked());
    // Each cleared goal fruit was reported ("CandySumChanged") and counted.
    pt::Json after = pt::Game::get().ask("state");
    EXPECT_EQ(pt::num(after.get(), "play.goals.0.collected"), 3);
}

// The mark on the selected fruit: shown while a fruit is selected (by a press or the start of a
// slide), on that fruit's cell, moving with the selection; gone when the selection ends or a
// swap takes the fruits.
TEST(SelectionMark, FollowsTheSelectionAndGoesWithIt) {
    start(22, plainLevel());
    paint();
    set(6, 6, 0, BombColor);  // a move of its own, so that the board frees after a swap
    PlayScene* s = pt::Game::get().scene();
    auto markAt = [&](int c, int r) -> ::testing::AssertionResult {
        frames();
        ze::Sprite* mark = s->getSelectionMark();
        if (!mark) return ::testing::AssertionFailure() << "no mark";
        if (!mark->isVisible()) return ::testing::AssertionFailure() << "the mark is hidden";
        if (mark->getParent() != box()->getBoxBgImage())
            return ::testing::AssertionFailure() << "the mark is not on the board";
        if (mark->getPosition() != box()->convertToPosition(c, r))
            return ::testing::AssertionFailure()
                   << "the mark is at " << mark->getPositionX() << "," << mark->getPositionY();
        return ::testing::AssertionSuccess();
    };
    auto noMark = [&] {
        frames();
        return !s->getSelectionMark() || !s->getSelectionMark()->isVisible();
    };
    EXPECT_TRUE(noMark());
    touch("tap", cellCentre(2, 2));
    EXPECT_TRUE(markAt(2, 2));
    frames(120);  // long after the pulse has ended, the mark stays
    EXPECT_TRUE(markAt(2, 2));
    touch("tap", cellCentre(4, 4));  // a press away moves the selection
    EXPECT_TRUE(markAt(4, 4));
    touch("tap", cellCentre(4, 4));  // a press on it ends it
    EXPECT_TRUE(noMark());
    // The start of a slide selects silently; the mark shows all the same, and goes with the swap.
    touch("down", cellCentre(1, 1));
    EXPECT_TRUE(markAt(1, 1));
    touch("move", cellCentre(2, 1));
    EXPECT_TRUE(s->getIsSwapping());
    EXPECT_TRUE(noMark());
    touch("up", cellCentre(2, 1));
    pt::Game::get().ask("wait idle 5");
    EXPECT_TRUE(noMark());
    // Sliding off the board ends a selection, and the mark with it.
    touch("down", cellCentre(0, 3));
    EXPECT_TRUE(markAt(0, 3));
    touch("move", cellCentre(0, 3) - ze::Vec2(120, 0));
    EXPECT_TRUE(noMark());
    touch("up", cellCentre(0, 3) - ze::Vec2(120, 0));
}

// The score under the gauge rolls up to the session's score; each gain floats up where it was
// made, showing its amount.
TEST(ScoreFeedback, TheLabelFollowsTheSessionsScoreAndGainsFloat) {
    pt::Level l = plainLevel();
    l.targets = R"([{"candyType":6,"candyNum":10}])";
    start(23, l);
    paint({{{2, 1}, K}, {{2, 2}, K}, {{3, 3}, K}});
    PlayScene* s = pt::Game::get().scene();
    NumberLabelAtlas* label = s->getScoreLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "0");
    ASSERT_TRUE(started(swap(3, 3, 2, 3)));
    std::set<ze::Node*> gains;
    bool sawMore = false;
    for (int i = 0; i < 90; ++i) {
        frames();
        for (ze::Node* n : s->getChildren())
            if (n->getTag() == PlayScene::kScoreGainTag) {
                gains.insert(n);
                auto* g = dynamic_cast<ze::LabelAtlas*>(n);
                ASSERT_NE(g, nullptr);
                EXPECT_EQ(g->getString(), "1");  // one goal fruit each
                // It rises above the board's cell where the fruit went.
                EXPECT_GT(n->getPositionY(), box()->getRect().origin.y + 69.f);
            }
        const int score =
            static_cast<int>(DataManager::getInstance()->getLevelSession().getScore());
        if (label->getNumber() < score) sawMore = true;  // rolling up, not jumping
    }
    EXPECT_EQ(gains.size(), 3u);
    EXPECT_TRUE(sawMore);
    pt::Game::get().ask("wait idle 10");
    frames(30);
    const unsigned score = DataManager::getInstance()->getLevelSession().getScore();
    EXPECT_EQ(score, 3u);
    EXPECT_EQ(label->getString(), std::to_string(score));
    // Floating gains go away.
    for (ze::Node* n : s->getChildren()) EXPECT_NE(n->getTag(), PlayScene::kScoreGainTag);
}
