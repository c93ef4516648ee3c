// The least behaviour of the specials, the obstructions and the level end that lets a move's
// chain run to rest and the board unlock, until those rules are built. Each stand-in says so
// in the log. Dirt spreading within a match, animals leaving at exits, the goal check, the
// end-of-level sweep and the result dialogs are complete here.

#include "Classes/board/Box.h"
#include "Classes/board/BoxGrid.h"
#include "Classes/board/Candy.h"
#include "Classes/board/MyTile.h"
#include "Classes/data/DataManager.h"
#include "Classes/dialogs/LevelCompleteLayer.h"
#include "Classes/dialogs/LevelFailedLayer.h"
#include "Classes/dialogs/LevelProgressLayer.h"
#include "Classes/play/PlayScene.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"

using ze::RefPtr;

namespace {
constexpr float kUnknownBombTime = 0.25f;
constexpr float kDirtSpreadTime = 0.5f;
}  // namespace

// Colour bombs and pairs of specials: both cells are marked (a colour bomb also marks every
// fruit of the other kind) and the ordinary chain clears them.
float Box::checkColorBomb(MyTile* first, MyTile* second, bool& handled) {
    handled = false;
    if (!first || !second) return 0;
    BoxGrid grid{*this};
    if (boxrules::markSpecialPair(grid, first->getX(), first->getY(), second->getX(),
                                  second->getY()))
        ZLOGI("Box::checkColorBomb (stand-in): the pair and the struck fruits are cleared");
    return 0;
}

// A special goes off by clearing its own cell.
float Box::clearBomb(MyTile* tile) {
    if (!tile) return 0;
    ZLOGI("Box::clearBomb (stand-in): the special at %d,%d clears its own cell", tile->getX(),
          tile->getY());
    m_readyToRemoveTiles->removeObject(tile);
    clearTileWithDelay(tile, 0.6f * kUnknownBombTime);
    return kUnknownBombTime;
}

void Box::clearBombInBox(float) {
    stopTipsTimer();
    emptySet(m_readyToRemoveTiles);
    m_gameState = StateClearingBombs;
    for (const auto& o : *m_content) {
        auto* t = static_cast<MyTile*>(o.get());
        if (isFruitTile(t) && t->getCandy()->getBombType() != BombNone)
            m_readyToRemoveTiles->addObject(t);
    }
    clearBombs();
}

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

bool Box::checkCompleteLevel() {
    return DataManager::getInstance()->isCompleteGather();
}

int Box::remainingLimit() const {
    if (!m_layer) return 0;
    const int mode = DataManager::getInstance()->getGameMode();
    return mode == 2 || mode == 4 ? m_layer->getTimeLimit() : m_layer->getMoveLimit();
}

// The bonus banner is not shown yet.
void Box::showBonusBanner() {
    ZLOGI("Box::showBonusBanner (stand-in): no banner");
}

// The bonus phase ends at once.
void Box::crazyMode(float) {
    ZLOGI("Box::crazyMode (stand-in): the bonus phase ends at once");
    m_gameState = StateCompleting;
    completeLevel();
}

void Box::completeLevel() {
    ZLOG("completeLevel");
    if (!m_layer) return;
    DataManager* data = DataManager::getInstance();
    if (checkCompleteLevel()) {
        if (m_layer->getChildByTag(LevelCompleteLayer::kTag)) return;
        moveToOutside();
        data->playEffect("last_fling_start.mp3");
        if (LevelCompleteLayer* dialog = LevelCompleteLayer::create())
            m_layer->addChild(dialog, LevelCompleteLayer::kZOrder, LevelCompleteLayer::kTag);
        return;
    }
    data->playEffect("fail.mp3");
    const int mode = data->getGameMode();
    if (mode != 2 && mode != 4 && m_shuffleTries <= 1000) {
        if (LevelProgressLayer* dialog = LevelProgressLayer::create()) {
            dialog->setPosition(0, 0);
            m_layer->addChild(dialog, LevelProgressLayer::kZOrder, LevelProgressLayer::kTag);
        }
        return;
    }
    moveToOutside();
    if (LevelFailedLayer* dialog = LevelFailedLayer::create()) {
        dialog->setPosition(0, 0);
        m_layer->addChild(dialog, LevelFailedLayer::kZOrder, LevelFailedLayer::kTag);
    }
}
