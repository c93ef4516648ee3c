// The driver's move commands as the bot uses them: `moves` against the board's own list,
// `wait idle` answering idle, timeout and result, and a few rules of the cascade check that a
// scenario reaches only by chance (the combo cap, the grass bonus time, the animal drop rule).

#include <algorithm>

#include "Classes/data/DataManager.h"
#include "engine/base/Value.h"
#include "engine/platform/Random.h"
#include "tests/play/MovesTestSupport.h"

using namespace mt;

namespace {

constexpr int K = 6;

pt::Level plainLevel() {
    pt::Level l;
    l.width = l.height = 7;
    l.colours = 5;
    return l;
}

const char* until(const pt::Json& j) {
    return cJSON_GetStringValue(cJSON_GetObjectItem(j.get(), "until"));
}

}  // namespace

TEST(MovesDriver, MovesListsTheBoardsMovesInPairOrder) {
    start(50, plainLevel());
    paint({{{2, 1}, K}, {{2, 2}, K}, {{3, 3}, K}, {{1, 5}, K}, {{2, 6}, K}, {{3, 6}, K}});
    pt::Json j = pt::Game::get().ask("moves");
    const cJSON* list = cJSON_GetObjectItem(j.get(), "moves");
    ASSERT_TRUE(cJSON_IsArray(list));
    std::vector<Box::MoveInfo> own = box()->listMoves();
    ASSERT_EQ(cJSON_GetArraySize(list), static_cast<int>(own.size()));
    ASSERT_EQ(own.size(), 2u);
    // Horizontal pairs first: (2,3)-(3,3); then vertical: (1,5)-(1,6).
    EXPECT_EQ(pt::num(list, "0.from.0"), 2);
    EXPECT_EQ(pt::num(list, "0.from.1"), 3);
    EXPECT_EQ(pt::num(list, "0.to.0"), 3);
    EXPECT_EQ(cJSON_GetArraySize(pt::at(list, "0.clears")), 3);
    EXPECT_EQ(pt::num(list, "1.from.0"), 1);
    EXPECT_EQ(pt::num(list, "1.from.1"), 5);
    EXPECT_EQ(pt::num(list, "1.to.1"), 6);
    // Nothing changed and nothing played.
    const unsigned seq = effectCount();
    Snapshot before = snapshot();
    pt::Game::get().ask("moves");
    EXPECT_EQ(snapshot().kinds, before.kinds);
    EXPECT_EQ(effectCount(), seq);
}

TEST(MovesDriver, WaitIdleAnswersIdleTimeoutAndResult) {
    pt::Game& g = pt::Game::get();
    pt::Level l = plainLevel();
    l.limit = 1;
    start(51, l);
    box()->lock();
    pt::Json t = g.ask("wait idle 0.5");
    EXPECT_STREQ(until(t), "timeout");
    EXPECT_NEAR(pt::num(t.get(), "waited"), 0.5, 1.0 / 60);
    box()->setIsLocked(false);
    EXPECT_STREQ(until(g.ask("wait idle")), "idle");
    EXPECT_NEAR(pt::num(g.ask("wait idle").get(), "waited"), 0, 1e-9);
    // The last move: the board goes on to the level end and shows a result.
    paint({{{2, 1}, K}, {{2, 2}, K}, {{3, 3}, K}});
    ASSERT_TRUE(started(swap(3, 3, 2, 3)));
    pt::Json r = g.ask("wait idle 30");
    EXPECT_STREQ(until(r), "result");
    // Out of moves in a move-limited level: the play-on offer.
    EXPECT_NE(g.scene()->getChildByTag(PlayScene::kPlayOnTag), nullptr);
    EXPECT_EQ(box()->getGameState(), StateCompleted);
    EXPECT_FALSE(cJSON_IsTrue(cJSON_GetObjectItem(g.ask("swap 0 0 1 0").get(), "started")));
    EXPECT_TRUE(cJSON_GetObjectItem(g.ask("swap 0 0 9 0").get(), "error"));
}

// From the fifth cascade of a turn on, the combo sound is "combo_6".
TEST(CascadeCheck, ComboSoundStopsAtSix) {
    start(52, plainLevel());
    paint({{{1, 1}, K}, {{2, 1}, K}, {{3, 1}, K}});
    box()->lock();
    const unsigned seq = effectCount();
    for (int i = 0; i < 7; ++i) box()->haveMore(0);  // the run is still there each time
    std::vector<std::string> combos;
    for (auto& [name, t] : effectsSince(seq))
        if (name.rfind("combo_", 0) == 0) combos.push_back(name);
    EXPECT_EQ(combos,
              (std::vector<std::string>{"combo_2.mp3", "combo_3.mp3", "combo_4.mp3", "combo_5.mp3",
                                        "combo_6.mp3", "combo_6.mp3", "combo_6.mp3"}));
    pt::Game::get().ask("wait idle 20");
}

// A goal fruit landing on grass waits 0.3 s more and gains one extra count; another does not.
TEST(CascadeCheck, GoalFruitLandingOnGrass) {
    pt::Level l = plainLevel();
    l.jelly = grid(7, 7, 0, {{{2, 0}, 3}, {{4, 0}, 3}});
    l.candy = grid(7, 7, 1, {{{2, 0}, 0}, {{4, 0}, 0}});
    l.targets = R"([{"candyType":0,"candyNum":10}])";
    start(53, l);
    set(2, 1, 0);  // a goal kind
    set(4, 1, 1);  // not a goal kind
    EXPECT_FLOAT_EQ(box()->repairSingleRow(1, 0.f), 0.125f + 0.0625f + 0.3f);
    frames(40);
    EXPECT_EQ(box()->getTile(2, 0)->getCandy()->getCandyAdd(), 1);
    EXPECT_EQ(box()->getTile(4, 0)->getCandy()->getCandyAdd(), 0);
}

// An animal is dropped in only while none is on the board, unless the interval of matching
// swaps has passed since the last one; at most one a move.
TEST(CascadeCheck, AnimalDropRule) {
    pt::Level l = plainLevel();
    l.limit = 20;
    l.targets = R"([{"candyType":8,"candyNum":2}])";
    start(54, l);
    ASSERT_EQ(box()->getAnimalsToGenerate(), 2);
    ASSERT_EQ(box()->getAnimalInterval(), 10);
    EXPECT_FALSE(box()->isShouldGenAnimal());  // one generated since the last matching swap
    // A matching swap clears the flag.
    paint({{{2, 1}, K}, {{2, 2}, K}, {{3, 3}, K}});
    ASSERT_TRUE(started(swap(3, 3, 2, 3)));
    frames(20);
    EXPECT_EQ(box()->getMovesSinceAnimal(), 1);
    EXPECT_FALSE(box()->getAnimalGenerated());
    EXPECT_TRUE(box()->isShouldGenAnimal());  // none on the board
    pt::Game::get().ask("wait idle 20");
    set(5, 5, 8);  // an animal on the board
    EXPECT_FALSE(box()->isShouldGenAnimal());
}

// A level whose goals the move meets: the board rests, sets off what is left, and shows the
// level complete result.
TEST(MovesDriver, GoalsMetEndInTheCompleteResult) {
    pt::Game& g = pt::Game::get();
    pt::Level l = plainLevel();
    l.targets = R"([{"candyType":6,"candyNum":3}])";
    start(55, l);
    paint({{{2, 1}, K}, {{2, 2}, K}, {{3, 3}, K}});
    ASSERT_TRUE(started(swap(3, 3, 2, 3)));
    pt::Json r = g.ask("wait idle 30");
    EXPECT_STREQ(until(r), "result");
    EXPECT_NE(g.scene()->getChildByTag(PlayScene::kCompleteTag), nullptr);
}

// The swap analysis compares kinds only: a colour bomb moved onto two colour bombs lines up
// with them there (the cascade scan never would).
TEST(MovesDriver, SwapAnalysisComparesKindsOnly) {
    start(56, plainLevel());
    paint();
    set(2, 1, 0, 4);
    set(2, 2, 0, 4);
    set(3, 3, 0, 4);
    bool found = false;
    for (const Box::MoveInfo& m : box()->listMoves()) {
        if (!(m.fromX == 2 && m.fromY == 3 && m.toX == 3 && m.toY == 3)) continue;
        found = true;
        for (Cell c : std::vector<Cell>{{2, 1}, {2, 2}, {2, 3}, {3, 3}})
            EXPECT_NE(std::find(m.clears.begin(), m.clears.end(), c), m.clears.end())
                << c.first << "," << c.second;
    }
    EXPECT_TRUE(found);
    // The cascade scan finds no run in the column of three colour bombs ...
    box()->setReadyToRemoveTiles(ze::Set::create());
    set(2, 3, 0, 4);
    box()->resetMatchCount();
    box()->checkColMatchCount();
    EXPECT_EQ(box()->getReadyToRemoveTiles()->count(), 0u);
}

// Two colour bombs under a row of cages: the cages are struck at 3 s and break at 3.64 s, after
// the fall of 3.1 s has been checked. Their fruits fall into the emptied rows below and the
// entrances fill the board again before it rests.
TEST(CascadeCheck, CagesBrokenAfterTheFallLetTheirFruitsFallBeforeTheBoardRests) {
    pt::Game& g = pt::Game::get();
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        pt::Level l;
        l.width = 3;
        l.height = 4;
        l.colours = 3;
        l.limit = 30;
        l.targets = R"([{"candyType":0,"candyNum":99}])";
        l.bg = {{2, 2, 2}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
        l.lock = {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}};
        ze::Random::getInstance()->seed(seed);
        start(150 + static_cast<int>(seed), l);
        for (auto [cell, kind] : CellValues{{{0, 3}, 1},
                                            {{1, 3}, 2},
                                            {{2, 3}, 0},
                                            {{0, 1}, 1},
                                            {{1, 1}, 2},
                                            {{2, 1}, 0},
                                            {{2, 0}, 1}})
            set(cell.first, cell.second, kind);
        set(0, 0, 0, BombColor);
        set(1, 0, 0, BombColor);
        ASSERT_TRUE(started(swap(0, 0, 1, 0)));
        pt::Json w = g.ask("wait idle 60");
        ASSERT_STREQ(until(w), "idle");
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(box()->getTile(x, 2)->getObstructType(), ObstructNone);
        EXPECT_TRUE(snapshot().empty.empty()) << "an empty cell left at rest";
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(box()->dropPathForTile(box()->getTile(x, y))->count(), 0u)
                    << x << "," << y;
        EXPECT_EQ(g.scene()->getMoveLimit(), 29);
    }
}

// A colour bomb swapped with an animal does nothing, so it is no move: on a board where that
// pair is the only candidate, the move search finds nothing and the board is shuffled.
TEST(MoveSearch, AColourBombBesideAnAnimalIsNoMove) {
    pt::Game& g = pt::Game::get();
    pt::Level l = plainLevel();
    l.bg = grid(7, 7, 1, {{{0, 1}, TileNone}});
    start(154, l);
    paint();
    set(0, 0, 0, BombColor);
    set(1, 0, AnimalCandy);
    ASSERT_TRUE(box()->listMoves().empty());
    // The move search finds nothing (and keeps the board locked) ...
    EXPECT_FALSE(box()->simulateHaveAnyMatched());
    EXPECT_TRUE(box()->getIsLocked());
    // ... and shuffles the board into one with a move.
    box()->isHaveAnyMatched(0);
    ASSERT_STREQ(until(g.ask("wait idle 30")), "idle");
    EXPECT_FALSE(box()->listMoves().empty());
}

// A swap that brings an animal onto an exit is a move the board accepts, and `moves` lists it;
// the move search (hint and shuffle) does not count it.
TEST(MovesDriver, MovesListsTheSwapThatBringsAnAnimalOntoAnExit) {
    pt::Game& g = pt::Game::get();
    pt::Level l;
    l.width = 3;
    l.height = 4;
    l.colours = 5;
    l.limit = 30;
    l.targets = R"([{"candyType":8,"candyNum":2}])";
    l.bg = {{2, 2, 2}, {1, 1, 1}, {1, 1, 1}, {1, 3, 1}};
    l.candy = {{1, 1, 1}, {1, 1, 1}, {1, 2, 1}, {1, 1, 1}};
    start(155, l);
    ASSERT_EQ(box()->getTile(1, 1)->getItemType(), ItemAnimal);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            if (box()->getTile(x, y)->getItemType() == ItemFruit) set(x, y, backgroundKind(x, y));
    std::vector<Box::MoveInfo> moves = box()->listMoves();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(Cell(moves[0].fromX, moves[0].fromY), Cell(1, 0));
    EXPECT_EQ(Cell(moves[0].toX, moves[0].toY), Cell(1, 1));
    EXPECT_EQ(moves[0].clears, (std::vector<Cell>{{1, 0}}));
    EXPECT_FALSE(box()->simulateHaveAnyMatched());  // no hint, and a shuffle would follow
    box()->setIsLocked(false);
    ASSERT_TRUE(started(swap(1, 1, 1, 0)));
    g.ask("wait idle 30");
    EXPECT_EQ(g.scene()->getMoveLimit(), 29);
    EXPECT_EQ(DataManager::getInstance()->getCandyGatherNum(AnimalCandy), 1);
}
