// Obstructions and covers in play on the real board, through the swap finger: stones and ice
// blocks next to matches, the fruit machines and the ice machine, the flower, dirt within a
// match, the monster spreading, animals leaving at exits and dropping in.

#include <algorithm>
#include <string>

#include "Classes/board/Obstruct.h"
#include "Classes/data/DataManager.h"
#include "engine/nodes/Sprite.h"
#include "tests/play/MovesTestSupport.h"

using namespace mt;

namespace {

constexpr int K = 6;  // a kind the refill of a five-kind level never drops in

pt::Level obstructLevel(const CellValues& locks, const CellValues& items = {}) {
    pt::Level l;
    l.width = 7;
    l.height = 7;
    l.colours = 5;
    l.limit = 30;
    l.bg = grid(7, 7, 1);
    l.bg[0] = std::vector<int>(7, TileEntrance);
    l.lock = grid(7, 7, 0, locks);
    CellValues candy = items;
    for (auto [cell, v] : locks)
        if (!candy.count(cell)) candy[cell] = v == ObstructCage ? 1 : 0;
    l.candy = grid(7, 7, 1, candy);
    return l;
}

// paint() that leaves animals where they are.
void paintFruits(const CellValues& kinds) {
    Box* b = box();
    for (int y = 0; y < b->getBoxHeight(); ++y)
        for (int x = 0; x < b->getBoxWidth(); ++x) {
            MyTile* t = b->getTile(x, y);
            if (t->getTileType() == TileNone || t->getObstructType() != ObstructNone ||
                t->getItemType() != ItemFruit)
                continue;
            auto it = kinds.find({x, y});
            set(x, y, it != kinds.end() ? it->second : backgroundKind(x, y));
        }
}

// A horizontal run of three in row r, columns c-1..c+1, made by swapping (c, r+1) down into
// (c, r); the cells below the run are its neighbours. Waits until the board rests again.
void matchInRow(int c, int r, int kind = K) {
    paintFruits({{{c - 1, r}, kind}, {{c + 1, r}, kind}, {{c, r + 1}, kind}});
    ASSERT_TRUE(started(swap(c, r + 1, c, r)));
    pt::Json j = pt::Game::get().ask("wait idle 30");
    ASSERT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(j.get(), "until")), "idle");
}

ObstructType obstructAt(int c, int r) {
    return box()->getTile(c, r)->getObstructType();
}

int countObstructs(ObstructType type) {
    int n = 0;
    for (const auto& o : *box()->getContent())
        if (static_cast<MyTile*>(o.get())->getObstructType() == type) ++n;
    return n;
}

int countItems(ItemType type) {
    int n = 0;
    for (const auto& o : *box()->getContent())
        if (auto* t = static_cast<MyTile*>(o.get());
            t->getTileType() != TileNone && t->getItemType() == type)
            ++n;
    return n;
}

int collected(int type) {
    return DataManager::getInstance()->getCandyGatherNum(type);
}

int logCount(const std::vector<std::string>& log, const std::string& text) {
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& l) {
        return l.find(text) != std::string::npos;
    }));
}

}  // namespace

TEST(Obstructs, StonesAndIceBlocksBreakNextToMatches) {
    // Below the run at row 2, columns 2-4: a double stone at (3,1), an ice block at (2,1) and
    // a stone at (4,1); a cage next to the run, at (5,2), is not damaged from beside.
    start(60, obstructLevel({{{3, 1}, ObstructDoubleStone},
                             {{2, 1}, ObstructIce},
                             {{4, 1}, ObstructStone},
                             {{5, 2}, ObstructCage}}));
    // The caged fruit takes a kind no run here uses, so no cascade clears it.
    box()->getTile(5, 2)->getCandy()->changeToOtherCandy(Fruit5);
    matchInRow(3, 2);
    EXPECT_EQ(obstructAt(3, 1), ObstructStone);
    EXPECT_EQ(obstructAt(2, 1), ObstructNone);
    EXPECT_EQ(obstructAt(4, 1), ObstructNone);
    EXPECT_EQ(obstructAt(5, 2), ObstructCage);
    ASSERT_NE(box()->getTile(3, 1)->getObstruct(), nullptr);
    EXPECT_EQ(box()->getTile(3, 1)->getObstruct()->getDisplayFrameName(), "obstruct_stone_0.png");
    matchInRow(3, 2);
    EXPECT_EQ(obstructAt(3, 1), ObstructNone);
    EXPECT_EQ(obstructAt(5, 2), ObstructCage);
}

TEST(Obstructs, FruitMachineCountsToThreeAndThrowsItsKindOntoOtherPlainFruits) {
    start(61, obstructLevel({{{3, 1}, ObstructMachine4}}));
    pt::Game::get().takeLog();
    Obstruct* machine = box()->getTile(3, 1)->getObstruct();
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->getDisplayFrameName(), "obstruct_4_0.png");
    matchInRow(3, 2);
    EXPECT_EQ(machine->getDisplayFrameName(), "obstruct_4_1.png");
    matchInRow(3, 2);
    EXPECT_EQ(machine->getDisplayFrameName(), "obstruct_4_2.png");
    EXPECT_EQ(logCount(pt::Game::get().takeLog(), "sprayCandyTYpe"), 0);

    // The third move: catch the three shots in the air and look at their targets.
    paintFruits({{{2, 2}, K}, {{4, 2}, K}, {{3, 3}, K}});
    Snapshot before = snapshot();
    std::swap(before.kinds[{3, 3}], before.kinds[{3, 2}]);
    ASSERT_TRUE(started(swap(3, 3, 3, 2)));
    std::vector<Candy*> flying;
    for (int i = 0; i < 120 && flying.empty(); ++i) {
        frames();
        for (ze::Node* n : box()->getBoxBg()->getChildren())
            if (auto* c = dynamic_cast<Candy*>(n); c && c->getZOrder() == board::kZEffect)
                flying.push_back(c);
    }
    ASSERT_EQ(flying.size(), 3u);
    EXPECT_EQ(machine->getDisplayFrameName(), "obstruct_4_0.png");
    EXPECT_EQ(machine->getInfluencedCount(), 0);
    int turned = 0;
    for (auto [cell, kind] : before.kinds) {
        MyTile* t = box()->getTile(cell.first, cell.second);
        if (t->getItemType() != ItemFruit || t->getCandy()->getCandyType() == kind) continue;
        ++turned;
        EXPECT_EQ(t->getCandy()->getCandyType(), Fruit3) << cell.first << "," << cell.second;
        EXPECT_NE(kind, Fruit3);
        EXPECT_FALSE(before.bombs.count(cell));
    }
    EXPECT_EQ(turned, 3);
    for (Candy* c : flying) EXPECT_EQ(c->getCandyType(), Fruit3);
    pt::Json j = pt::Game::get().ask("wait idle 30");
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(j.get(), "until")), "idle");
    EXPECT_EQ(logCount(pt::Game::get().takeLog(), "onObstructJumpAnimEndV2:sprayCandyTYpe=3"), 3);
}

TEST(Obstructs, IceMachineCoversThreePlainFruitsWithIceBlocks) {
    start(62, obstructLevel({{{3, 1}, ObstructIceMachine}}));
    matchInRow(3, 2);
    matchInRow(3, 2);
    EXPECT_EQ(countObstructs(ObstructIce), 0);
    matchInRow(3, 2);
    ASSERT_EQ(countObstructs(ObstructIce), 3);
    for (const auto& o : *box()->getContent()) {
        auto* t = static_cast<MyTile*>(o.get());
        if (t->getObstructType() != ObstructIce) continue;
        EXPECT_EQ(t->getItemType(), ItemNone);
        ASSERT_NE(t->getObstruct(), nullptr);
        EXPECT_EQ(t->getObstruct()->getParent(), box()->getBoxBg());
    }
    EXPECT_EQ(box()->getTile(3, 1)->getObstruct()->getDisplayFrameName(),
              "obstruct_icemachine_0.png");
}

TEST(Obstructs, FlowerGrowsThreeTimesAndIsCollectedAtTheFourthMatch) {
    pt::Level l = obstructLevel({{{3, 1}, ObstructFlower}});
    l.targets = R"([{"candyType":11,"candyNum":2},{"candyType":0,"candyNum":90}])";
    start(63, l);
    Obstruct* flower = box()->getTile(3, 1)->getObstruct();
    ASSERT_NE(flower, nullptr);
    for (int stage = 1; stage <= 3; ++stage) {
        matchInRow(3, 2);
        EXPECT_EQ(flower->getInfluencedCount(), stage);
        EXPECT_EQ(obstructAt(3, 1), ObstructFlower);
        EXPECT_EQ(collected(11), 0);
    }
    matchInRow(3, 2);
    EXPECT_EQ(obstructAt(3, 1), ObstructNone);
    EXPECT_EQ(collected(11), 1);
}

TEST(Obstructs, OneDirtyFruitSpoilsItsWholeMatchAndItsGoalCount) {
    // Kind 5 is the goal and never drops in; the run is 2,2 4,2 and the swapped 3,3.
    for (bool dirty : {false, true}) {
        SCOPED_TRACE(dirty ? "one dirty fruit" : "clean run");
        pt::Level l = obstructLevel({});
        l.mode = 5;
        l.targets = R"([{"candyType":5,"candyNum":9}])";
        start(64, l);
        paintFruits({{{2, 2}, 5}, {{4, 2}, 5}, {{3, 3}, 5}});
        set(2, 2, 5, 0, dirty ? 1 : 0);
        ASSERT_TRUE(started(swap(3, 3, 3, 2)));
        // Before the final clear the whole run has turned dirty, or none of it.
        bool wholeRunDirty = false, anyCleanDirtied = false;
        for (int i = 0; i < 120 && box()->getTile(4, 2)->getItemType() == ItemFruit; ++i) {
            const bool a = box()->getTile(3, 2)->getCandy()->getIsDirty();
            const bool b = box()->getTile(4, 2)->getCandy()->getIsDirty();
            wholeRunDirty = wholeRunDirty || (a && b);
            anyCleanDirtied = anyCleanDirtied || a || b;
            frames();
        }
        EXPECT_EQ(wholeRunDirty, dirty);
        EXPECT_EQ(anyCleanDirtied, dirty);
        pt::Game::get().ask("wait idle 30");
        EXPECT_EQ(collected(5), dirty ? 0 : 3);
    }
}

TEST(Obstructs, MonsterGrowsAfterAnUntouchedMoveAndNotAfterAHit) {
    // The board's first rest, at the start of play, already lets it grow once.
    start(65, obstructLevel({{{3, 3}, ObstructMonster}}));
    std::vector<Cell> monsters;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            if (obstructAt(x, y) == ObstructMonster) monsters.push_back({x, y});
    // A match far from the monsters: one grows into one neighbouring plain fruit.
    matchInRow(3, 0);
    std::vector<Cell> grown;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            if (obstructAt(x, y) == ObstructMonster &&
                std::find(monsters.begin(), monsters.end(), Cell{x, y}) == monsters.end())
                grown.push_back({x, y});
    ASSERT_EQ(grown.size(), 1u);
    ASSERT_EQ(countObstructs(ObstructMonster), static_cast<int>(monsters.size()) + 1);
    MyTile* eaten = box()->getTile(grown[0].first, grown[0].second);
    EXPECT_EQ(eaten->getItemType(), ItemNone);
    EXPECT_EQ(eaten->getObstruct()->getPosition(),
              box()->convertToPosition(grown[0].first, grown[0].second));
    EXPECT_FLOAT_EQ(eaten->getObstruct()->getScaleX(), 1.f);
    EXPECT_FLOAT_EQ(eaten->getObstruct()->getScaleY(), 1.f);
    bool besideOne = false;
    for (Cell m : monsters)
        besideOne = besideOne ||
                    std::abs(m.first - grown[0].first) + std::abs(m.second - grown[0].second) == 1;
    EXPECT_TRUE(besideOne);
    // A match next to a monster hits it and nothing grows.
    const int before = countObstructs(ObstructMonster);
    int hitColumn = -1;
    int hitRow = -1;
    auto monsterAt = [](int c, int r) {
        return c >= 0 && c < 7 && r >= 0 && obstructAt(c, r) == ObstructMonster;
    };
    for (int r = 0; r <= 5 && hitColumn < 0; ++r)
        for (int c = 1; c <= 5 && hitColumn < 0; ++c)
            if ((monsterAt(c, r - 1) || monsterAt(c - 2, r) || monsterAt(c + 2, r)) &&
                obstructAt(c - 1, r) == ObstructNone && obstructAt(c + 1, r) == ObstructNone &&
                obstructAt(c, r) == ObstructNone && obstructAt(c, r + 1) == ObstructNone) {
                hitColumn = c;
                hitRow = r;
            }
    ASSERT_GE(hitColumn, 0);
    matchInRow(hitColumn, hitRow);
    EXPECT_LE(countObstructs(ObstructMonster), before - 1);
    EXPECT_FALSE(box()->getMonsterHit());  // cleared for the next move
}

TEST(Obstructs, WalledInMonsterDoesNotGrow) {
    // In the corner, with a stone above, a hole to its right.
    pt::Level l = obstructLevel({{{0, 0}, ObstructMonster}, {{0, 1}, ObstructStone}});
    l.bg[6][1] = TileNone;
    start(66, l);
    matchInRow(3, 5);
    matchInRow(3, 4);
    EXPECT_EQ(countObstructs(ObstructMonster), 1);
    EXPECT_EQ(obstructAt(0, 1), ObstructStone);
}

TEST(Obstructs, AnimalFallingOntoAnExitIsCountedAtTheNextAnalysis) {
    pt::Level l = obstructLevel({}, {{{3, 1}, ItemAnimal}});
    l.bg[6][3] = TileExit;
    l.targets = R"([{"candyType":8,"candyNum":1},{"candyType":0,"candyNum":90}])";
    start(67, l);
    EXPECT_EQ(countItems(ItemAnimal), 1);
    // The run in row 0 takes the exit's fruit; the animal falls onto the exit.
    paintFruits({{{2, 0}, K}, {{3, 0}, K}, {{4, 1}, K}});
    ASSERT_TRUE(started(swap(4, 1, 4, 0)));
    pt::Game::get().ask("wait idle 30");
    EXPECT_EQ(collected(8), 1);
    EXPECT_EQ(countItems(ItemAnimal), 0);
}

TEST(Obstructs, AnimalsDropInByTheIntervalRule) {
    // Three animals to bring down, none placed, 30 moves: one every ten matching swaps, or
    // whenever none is on the board.
    pt::Level l = obstructLevel({});
    l.targets = R"([{"candyType":8,"candyNum":3},{"candyType":0,"candyNum":90}])";
    start(68, l);
    EXPECT_EQ(box()->getAnimalsToGenerate(), 3);
    EXPECT_EQ(box()->getAnimalInterval(), 10);
    EXPECT_TRUE(box()->getAnimalGenerated());
    EXPECT_FALSE(box()->isShouldGenAnimal());  // nothing before the first matching swap
    matchInRow(3, 3);
    EXPECT_EQ(countItems(ItemAnimal), 1);
    EXPECT_EQ(box()->getAnimalsToGenerate(), 2);
    matchInRow(3, 3);  // one is on the board and the interval has not passed
    EXPECT_EQ(countItems(ItemAnimal), 1);
    EXPECT_EQ(box()->getAnimalsToGenerate(), 2);
}
