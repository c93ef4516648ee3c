// The least behaviour of the obstructions that lets a move's chain run to rest, until those
// rules are built. Each stand-in says so in the log. Dirt spreading within a match and animals
// leaving at exits are complete here.

#include "Classes/board/Box.h"
#include "Classes/board/BoxGrid.h"
#include "Classes/board/Candy.h"
#include "Classes/board/MyTile.h"
#include "Classes/data/DataManager.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"

using ze::RefPtr;

namespace {
constexpr float kDirtSpreadTime = 0.5f;
}  // namespace

void Box::clearAllSurroundings(float delay) {
    float longest = 0;
    for (const auto& o : *m_surroundingTiles) {
        auto* t = static_cast<MyTile*>(o.get());
        if (t->getObstructType() == ObstructMonster) m_monsterHit = true;
        longest = std::max(longest, affectTile(t));
    }
    runStepAfter("genAllObstructWithDelay", delay + longest,
                 [this] { genAllObstructWithDelay(0); });
}

void Box::clearAllSurroundingWithDelay(float delay) {
    float longest = 0;
    for (const auto& o : *m_surroundingTiles)
        longest = std::max(longest, affectTile(static_cast<MyTile*>(o.get())));
    runStepAfter("genAllObstructWithDelay", delay + longest,
                 [this] { genAllObstructWithDelay(0); });
}

// Neighbouring ice, stones and monsters are not damaged yet.
float Box::affectTile(MyTile* tile) {
    if (tile && tile->getObstructType() != ObstructNone)
        ZLOG("Box::affectTile (stand-in): the obstruction at %d,%d does not react", tile->getX(),
             tile->getY());
    return 0;
}

void Box::genAllObstructWithDelay(float) {
    float longest = 0;
    for (const auto& o : *m_surroundingTiles) {
        auto* t = static_cast<MyTile*>(o.get());
        ObstructType type = t->getObstructType();
        bool reacts = type == ObstructMachine7 || type == ObstructMachine4 ||
                      type == ObstructMachine5 || type == ObstructMachine6 ||
                      type == ObstructIceMachine || type == ObstructFlower;
        if (reacts) longest = std::max(longest, machineChanged(type, t));
    }
    runStepAfter("checkIsDirtyFruit", longest, [this] { checkIsDirtyFruit(0); });
}

// Machines and flowers do not react yet.
float Box::machineChanged(ObstructType type, MyTile* tile) {
    ZLOG("Box::machineChanged (stand-in): obstruction %d at %d,%d does not react",
         static_cast<int>(type), tile->getX(), tile->getY());
    return 0;
}

void Box::checkIsDirtyFruit(float) {
    std::vector<RefPtr<MyTile>> dirtySources;
    for (const auto& o : *m_readyToRemoveTiles) {
        auto* t = static_cast<MyTile*>(o.get());
        if (isFruitTile(t) && t->getCandy()->getIsDirty()) dirtySources.emplace_back(t);
    }
    bool spread = false;
    for (const auto& source : dirtySources) {
        RefPtr<ze::Set> run = getMatchedTileByTile(source.get());
        for (const auto& o : *run) {
            Candy* c = static_cast<MyTile*>(o.get())->getCandy();
            if (!c || c->getIsDirty()) continue;
            c->dirtyFruit();
            spread = spread || c->getIsDirty();
        }
    }
    runStepAfter("clearBombs", spread ? kDirtSpreadTime : 0.f, [this] { clearBombs(); });
}

// Monsters do not spread yet.
float Box::dealWithMonsterGen() {
    ZLOG("Box::dealWithMonsterGen (stand-in): monsters do not spread");
    return 0;
}

void Box::checkAnimalReachedExit() {
    for (const auto& o : *m_content) {
        auto* t = static_cast<MyTile*>(o.get());
        if (t->getTileType() == TileExit && t->getItemType() == ItemAnimal && t->getCandy())
            m_readyToRemoveTiles->addObject(t);
    }
}
