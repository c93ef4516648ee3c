// Obstructions and covers in play: the damage next to a match, the machines and the flower,
// dirt spreading within a match, the monster spreading at rest, and the animals' exits and
// drop-ins.

#include <algorithm>
#include <vector>

#include "Classes/board/Box.h"
#include "Classes/board/Candy.h"
#include "Classes/board/GoalReport.h"
#include "Classes/board/MyTile.h"
#include "Classes/board/Obstruct.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/platform/Random.h"

using ze::RefPtr;

namespace {
// Carries a move from its marked cells to the clearing step as a chain of stages, each working out
// a wait and scheduling the next with runStepAfter. clearAllSurroundings or
// clearAllSurroundingWithDelay breaks the neighbours, genAllObstructWithDelay charges machines and
// flowers, checkIsDirtyFruit spreads dirt, and then clearBombs runs. The stages share
// m_surroundingTiles and m_readyToRemoveTiles, so these must not be emptied between them. Apart
// from the chain, dealWithMonsterGen grows a monster into a neighbouring cell and
// isShouldGenAnimal decides whether a new animal is due.
constexpr float kSurroundingHitTime = 0.15f;
constexpr float kFlowerStageTime = 0.15f;
constexpr float kFlowerLastStageTime = 0.5f;
// Kept longer than kShotJumpTime so that the next stage starts after the shots land: 1.15 against
// 1.0 leaves 0.15 to spare.
constexpr float kMachineFireTime = 1.15f;
constexpr float kShotJumpTime = 1.0f;
constexpr float kShotJumpHeight = 200.f;
constexpr int kShotsPerFiring = 3;
constexpr int kShotTries = 1001;
constexpr int kMachineCharge = 3;
constexpr float kDirtSpreadTime = 0.5f;
constexpr float kMonsterHalfTime = 0.5f;
// Has to match two steps of kMonsterHalfTime, since the growth runs as two halves of 0.5.
constexpr float kMonsterGrowTime = 1.0f;
constexpr int kFlowerGoalType = 11;

bool isMachine(ObstructType type) {
    return type == ObstructMachine7 || type == ObstructMachine4 || type == ObstructMachine5 ||
           type == ObstructMachine6 || type == ObstructIceMachine;
}
}  // namespace

void Box::clearAllSurroundings(float delay) {
    float longest = 0;
    // The copy holds a reference to each tile, so changes to the set during the hits cannot upset
    // the loop.
    std::vector<RefPtr<MyTile>> around;
    for (const auto& o : *m_surroundingTiles) around.emplace_back(static_cast<MyTile*>(o.get()));
    for (const auto& t : around) {
        // Noted before affectTile, which can change the type. The flag then stops
        // dealWithMonsterGen from growing a monster.
        if (t->getObstructType() == ObstructMonster) m_monsterHit = true;
        longest = std::max(longest, affectTile(t.get()));
    }
    // The hits play side by side, so the longest counts and not the sum: a delay of 0.5 and three
    // broken stones give 0.65.
    runStepAfter("genAllObstructWithDelay", delay + longest,
                 [this] { genAllObstructWithDelay(0); });
}

// Hits and schedules as clearAllSurroundings does, but leaves m_monsterHit as it was.
void Box::clearAllSurroundingWithDelay(float delay) {
    float longest = 0;
    std::vector<RefPtr<MyTile>> around;
    for (const auto& o : *m_surroundingTiles) around.emplace_back(static_cast<MyTile*>(o.get()));
    for (const auto& t : around) longest = std::max(longest, affectTile(t.get()));
    runStepAfter("genAllObstructWithDelay", delay + longest,
                 [this] { genAllObstructWithDelay(0); });
}

float Box::affectTile(MyTile* tile) {
    if (!tile) return 0;
    const ObstructType type = tile->getObstructType();
    const bool breaks = type == ObstructIce || type == ObstructStone ||
                        type == ObstructDoubleStone || type == ObstructMonster;
    if (!breaks) return 0;
    Obstruct* obstruct = tile->getObstruct();
    if (!obstruct) {
        ZASSERT(false, "Box::affectTile: obstruction type without a piece");
        tile->setObstructType(ObstructNone);
        return 0;
    }
    obstruct->disappear();
    // Read after disappear(), so the tile follows the stage the piece now reports and may stay
    // obstructed under another type.
    tile->setObstructType(obstruct->getBlockType());
    return kSurroundingHitTime;
}

// The argument is unused. Types are read afresh here because the hits of the stage before may have
// changed them.
void Box::genAllObstructWithDelay(float) {
    float longest = 0;
    std::vector<RefPtr<MyTile>> around;
    for (const auto& o : *m_surroundingTiles) around.emplace_back(static_cast<MyTile*>(o.get()));
    for (const auto& t : around) {
        const ObstructType type = t->getObstructType();
        if (isMachine(type) || type == ObstructFlower)
            longest = std::max(longest, machineChanged(type, t.get()));
    }
    runStepAfter("checkIsDirtyFruit", longest, [this] { checkIsDirtyFruit(0); });
}

// boardPosition is in the space of m_boxBgImage, while the report gets a world position. Without
// the image it is passed on unchanged.
void Box::updateCandySum(int candyType, int sum, const ze::Vec2& boardPosition) {
    const ze::Vec2 world =
        m_boxBgImage ? m_boxBgImage->convertToWorldSpace(boardPosition) : boardPosition;
    GoalReport::post(candyType, sum, world);
}

float Box::machineChanged(ObstructType type, MyTile* tile) {
    Obstruct* obstruct = tile ? tile->getObstruct() : nullptr;
    if (!obstruct) {
        ZASSERT(false, "Box::machineChanged: obstruction type without a piece");
        return 0;
    }
    if (type == ObstructFlower) {
        // The hit that fills the flower to 3 only returns the longer wait; a later hit collects
        // it. The goal is reported before disappear() because the position comes from the piece.
        if (obstruct->getInfluencedCount() >= kMachineCharge) {
            RefPtr<MyTile> keep(tile);
            updateCandySum(kFlowerGoalType, 1, obstruct->getPosition());
            obstruct->disappear();
            tile->setObstructType(ObstructNone);
            return 0;
        }
        obstruct->influencedBySurrounding();
        return obstruct->getInfluencedCount() >= kMachineCharge ? kFlowerLastStageTime
                                                                : kFlowerStageTime;
    }
    if (!isMachine(type)) return 0;

    // A stored 1 becomes 2 and ends at the return below; a stored 2 becomes 3, is set back to 0
    // and fires.
    obstruct->setInfluencedCount(obstruct->getInfluencedCount() + 1);
    if (obstruct->getInfluencedCount() < kMachineCharge) {
        obstruct->influencedBySurrounding();
        return 0;
    }
    obstruct->setInfluencedCount(0);
    obstruct->influencedBySurrounding();

    auto* random = ze::Random::getInstance();
    const int cells = m_boxWidth * m_boxHeight;
    const int produced = Obstruct::machineCandyType(type);
    bool fired = false;
    for (int shot = 0; shot < kShotsPerFiring && cells > 0; ++shot) {
        MyTile* target = nullptr;
        // The cap ends the search on a board with no fitting cell; only this shot is then dropped.
        // Cell numbers run row by row: with a width of 9, 20 means x=2, y=2.
        for (int attempt = 0; attempt < kShotTries; ++attempt) {
            const int i = static_cast<int>(random->nextMod(static_cast<uint32_t>(cells)));
            MyTile* c = getTile(i % m_boxWidth, i / m_boxWidth);
            // Hits on a target are stored at once, ahead of the animation, which keeps the shots
            // of one firing on different cells: an iced cell fails this obstruction test, a
            // converted fruit fails the kind test below.
            if (!isFruitTile(c) || c->getObstructType() != ObstructNone ||
                m_readyToRemoveTiles->containsObject(c) || c->getCandy()->getBombType() != BombNone)
                continue;
            if (type != ObstructIceMachine &&
                static_cast<int>(c->getCandy()->getCandyType()) == produced)
                continue;
            target = c;
            break;
        }
        if (!target) {
            ZLOG("Box::machineChanged: no cell for shot %d of the machine at %d,%d", shot,
                 tile->getX(), tile->getY());
            continue;
        }
        fired = true;
        const ze::Vec2 from = convertToPosition(tile->getX(), tile->getY());
        const ze::Vec2 to = convertToPosition(target->getX(), target->getY());
        if (type == ObstructIceMachine) {
            Obstruct* ice = Obstruct::create(ObstructIce);
            // The reference keeps the fruit alive until the ice lands and onObstructJumpAnimEndV1
            // takes it off the screen. For the rules the cell is ice from now on.
            RefPtr<Candy> eaten(target->getCandy());
            target->setObstruct(ice);
            target->setObstructType(ObstructIce);
            target->setItemType(ItemNone);
            if (!ice) continue;
            ice->setPosition(from);
            m_boxBgImage->addChild(ice, board::kZObstruct);
            ice->runAction(ze::Sequence::create(
                {ze::JumpTo::create(kShotJumpTime, to, kShotJumpHeight, 1),
                 ze::CallFunc::create([this, eaten] { onObstructJumpAnimEndV1(eaten.get()); })}));
        } else {
            RefPtr<Candy> changed(target->getCandy());
            // Only the stored kind changes now; changeToOtherCandy follows when the flying candy
            // lands, or at once if none could be made.
            changed->setCandyType(static_cast<CandyType>(produced));
            Candy* flying = Candy::create(static_cast<CandyType>(produced), BombNone, false);
            if (!flying) {
                changed->changeToOtherCandy(static_cast<CandyType>(produced));
                continue;
            }
            flying->setPosition(from);
            m_boxBgImage->addChild(flying, board::kZEffect);
            RefPtr<Candy> fly(flying);
            flying->runAction(
                ze::Sequence::create({ze::JumpTo::create(kShotJumpTime, to, kShotJumpHeight, 1),
                                      ze::CallFunc::create([this, fly, changed] {
                                          onObstructJumpAnimEndV2(fly.get(), changed.get());
                                      })}));
        }
    }
    return fired ? kMachineFireTime : 0.f;
}

void Box::onObstructJumpAnimEndV1(Candy* candy) {
    if (candy) candy->removeFromParent();
}

void Box::onObstructJumpAnimEndV2(Candy* flying, Candy* target) {
    if (!flying) return;
    const CandyType kind = flying->getCandyType();
    ZLOG("onObstructJumpAnimEndV2:sprayCandyTYpe=%d", static_cast<int>(kind));
    flying->removeFromParent();
    if (target) target->changeToOtherCandy(kind);
}

void Box::checkIsDirtyFruit(float) {
    // Sources are gathered before any fruit is dirtied, so fruits reached in this pass do not
    // spread dirt further themselves.
    std::vector<RefPtr<MyTile>> dirtySources;
    for (const auto& o : *m_readyToRemoveTiles) {
        auto* t = static_cast<MyTile*>(o.get());
        if (isFruitTile(t) && t->getCandy()->getIsDirty()) dirtySources.emplace_back(t);
    }
    bool spread = false;
    for (const auto& source : dirtySources) {
        RefPtr<ze::Set> run = getMatchedTileByTile(source.get());
        for (const auto& o : *run) {
            auto* t = static_cast<MyTile*>(o.get());
            if (!isFruitTile(t)) continue;
            Candy* c = t->getCandy();
            if (c->getIsDirty()) continue;
            c->dirtyFruit();
            spread = spread || c->getIsDirty();
        }
    }
    runStepAfter("clearBombs", spread ? kDirtSpreadTime : 0.f, [this] { clearBombs(); });
}

// Returns the growth time, or 0 when no monster is left, one was hit, or none has prey beside it.
// m_monsterHit is only read here, so it has to be reset elsewhere.
float Box::dealWithMonsterGen() {
    std::vector<MyTile*> monsters;
    if (m_monsterAlive) {
        for (const auto& o : *m_content) {
            auto* t = static_cast<MyTile*>(o.get());
            if (t->getObstructType() == ObstructMonster) monsters.push_back(t);
        }
        if (monsters.empty()) m_monsterAlive = false;
    }
    if (!m_monsterAlive || m_monsterHit) return 0;

    auto isPrey = [this](MyTile* t) {
        return isFruitTile(t) && t->getObstructType() == ObstructNone &&
               t->getCandy()->getBombType() == BombNone;
    };
    struct Edge {
        MyTile* monster;
        std::vector<MyTile*> prey;
    };
    std::vector<Edge> edges;
    for (MyTile* m : monsters) {
        Edge edge{m, {}};
        RefPtr<ze::Array> around = getSurroundings(m);
        for (const auto& o : *around)
            if (auto* t = static_cast<MyTile*>(o.get()); isPrey(t)) edge.prey.push_back(t);
        if (!edge.prey.empty()) edges.push_back(std::move(edge));
    }
    if (edges.empty()) return 0;

    auto* random = ze::Random::getInstance();
    // A monster is drawn first and then one of its cells, so cells are not equally likely: with
    // one monster beside 1 fruit and another beside 3, the single fruit has a chance of 1/2 and
    // the others 1/6 each.
    const Edge& edge = edges[random->nextMod(static_cast<uint32_t>(edges.size()))];
    MyTile* target = edge.prey[random->nextMod(static_cast<uint32_t>(edge.prey.size()))];

    Obstruct* monster = Obstruct::create(ObstructMonster);
    // The target has not been touched yet, so a failure here leaves the board as it was.
    if (!monster) return 0;
    const ze::Vec2 from = convertToPosition(edge.monster->getX(), edge.monster->getY());
    const ze::Vec2 to = convertToPosition(target->getX(), target->getY());
    monster->setPosition(from);
    m_boxBgImage->addChild(monster, board::kZObstruct);
    target->setObstruct(monster);
    target->setObstructType(ObstructMonster);

    // The new piece starts on the old monster and covers the distance in two halves, doubling in
    // length along the way and then scaling by 1/2 back to its own size.
    const ze::Vec2 half((to.x - from.x) * 0.5f, (to.y - from.y) * 0.5f);
    const bool alongX = target->getY() == edge.monster->getY();
    const float stretchX = alongX ? 2.f : 1.f, stretchY = alongX ? 1.f : 2.f;
    monster->runAction(ze::Sequence::create(
        {ze::Spawn::create({ze::MoveBy::create(kMonsterHalfTime, half),
                            ze::ScaleBy::create(kMonsterHalfTime, stretchX, stretchY)}),
         ze::Spawn::create(
             {ze::MoveBy::create(kMonsterHalfTime, half),
              ze::ScaleBy::create(kMonsterHalfTime, 1.f / stretchX, 1.f / stretchY)})}));

    target->setItemType(ItemNone);
    // The cell is already ItemNone, so isFruitTile refuses it while the fruit disappears; the
    // reference keeps the fruit alive through the call.
    RefPtr<Candy> eaten(target->getCandy());
    eaten->disappear();
    return kMonsterGrowTime;
}

// Only adds to the set, so any emptying must come before the call, as in analyzeMatched.
void Box::checkAnimalReachedExit() {
    for (const auto& o : *m_content) {
        auto* t = static_cast<MyTile*>(o.get());
        if (t->getTileType() != TileExit || t->getItemType() != ItemAnimal || !t->getCandy())
            continue;
        ZASSERT(t->getReferenceCount() > 0, "Tile's reference count should greater than 0!");
        m_readyToRemoveTiles->addObject(t);
    }
}

// Not a pure query: reaching the interval restarts the move count, so it should be asked once per
// decision.
bool Box::isShouldGenAnimal() {
    if (m_animalGenerated) return false;
    if (m_animalsToGenerate < 1) return false;
    ZLOG("移动步数%d，间隔%d", m_movesSinceAnimal, m_animalInterval);
    // With an interval of 5, a count of 5 gives true and restarts at 0 even if an animal is on the
    // board. A count of 2 gives true only when no animal is there, and stays 2.
    if (m_movesSinceAnimal >= m_animalInterval) {
        m_movesSinceAnimal = 0;
        return true;
    }
    for (const auto& o : *m_content)
        if (static_cast<MyTile*>(o.get())->getItemType() == ItemAnimal) return false;
    return true;
}
