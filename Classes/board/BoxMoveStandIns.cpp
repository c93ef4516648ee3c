// The least behaviour of the specials and the level end that lets a move's chain run to rest
// and the board unlock, until those rules are built. Each stand-in says so in the log. The
// goal check is complete here.

#include "Classes/board/Box.h"
#include "Classes/board/BoxGrid.h"
#include "Classes/board/Candy.h"
#include "Classes/board/MyTile.h"
#include "Classes/data/DataManager.h"
#include "Classes/play/PlayScene.h"
#include "Classes/play/StandInDialog.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"

using ze::RefPtr;

namespace {
constexpr float kUnknownBombTime = 0.25f;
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

// The struck fruit only flashes.
void Box::genLightning(MyTile* from, MyTile* to) {
    if (!from || !to) return;
    ZLOG("Box::genLightning (stand-in): %d,%d to %d,%d", from->getX(), from->getY(), to->getX(),
         to->getY());
    if (isFruitTile(to)) to->getCandy()->light();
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

// A plain panel with the result, at the result dialogs' tags.
void Box::completeLevel() {
    ZLOGI("Box::completeLevel (stand-in): a plain result panel");
    if (!m_layer) return;
    const bool won = checkCompleteLevel();
    const int tag = won ? PlayScene::kCompleteTag : PlayScene::kFailedTag;
    if (m_layer->getChildByTag(tag)) return;
    if (won) moveToOutside();
    StandInDialog* panel = StandInDialog::create(won ? "Level complete" : "Level failed", nullptr);
    if (panel) m_layer->addChild(panel, 50, tag);
}
