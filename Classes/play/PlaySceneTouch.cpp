// The play scene's touch handling: choosing a fruit, swapping it with a neighbour by a second
// press or a slide, deciding the swap, and sliding it back when it made nothing.

#include <cmath>

#include "Classes/board/Box.h"
#include "Classes/board/Candy.h"
#include "Classes/board/MyTile.h"
#include "Classes/data/DataManager.h"
#include "Classes/play/PlayScene.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/Touch.h"

namespace {
// How far beside a touch tileFromLocation looks when the touch itself lies on no cell.
constexpr float kFallbackReach = 34.f;
constexpr float kSwapTime = 0.125f;
// Growing and settling take two of these, 0.125 s together, so a fruit is back at full size just
// as its kSwapTime move ends.
constexpr float kSwapPulse = 0.0625f;
// Longer than kSwapTime, so both fruits are at rest before the swap is judged.
constexpr float kDecisionDelay = 0.28f;
constexpr float kRenewDelay = 0.3425f;
constexpr int kFruitZ = 3;

// Takes null, so the result of tileFromLocation can be passed straight in.
bool canBeChosen(MyTile* t) {
    return t && t->getTileType() != TileNone && t->getItemType() != ItemNone &&
           t->getObstructType() == ObstructNone;
}
}  // namespace

// Tries the cell under the point first, then four points around it, so a touch in a hole or just
// off the board still finds a nearby cell. Null means that none of the five hit a cell, or that
// there is no board.
MyTile* PlayScene::tileFromLocation(const ze::Vec2& point) {
    if (!m_pBox) return nullptr;
    const ze::Rect rect = m_pBox->getRect();
    auto lookup = [&](float x, float y) {
        // Floor, not a plain cast: a point slightly left of the board gives -0.2, which floors to
        // column -1 but would be cut to 0 and taken for the first column.
        int column = static_cast<int>(std::floor((x - rect.origin.x) / board::kCellSize));
        int row = static_cast<int>(std::floor((y - rect.origin.y) / board::kCellSize));
        return m_pBox->getTile(column, row);
    };
    if (MyTile* t = lookup(point.x, point.y)) return t;
    const ze::Vec2 around[] = {{point.x - kFallbackReach, point.y},
                               {point.x, point.y - kFallbackReach},
                               {point.x, point.y + kFallbackReach},
                               {point.x + kFallbackReach, point.y}};
    // The first hit wins, so the order of the points settles which cell is taken when several are
    // in reach.
    for (const auto& p : around)
        if (MyTile* t = lookup(p.x, p.y)) return t;
    return nullptr;
}

void PlayScene::stopFruitAnimation(MyTile* tile) {
    if (tile && tile->getCandy()) tile->getCandy()->stopAnimation();
}

bool PlayScene::ccTouchBegan(ze::Touch* touch, ze::Event*) {
    // At the level's end a tap anywhere but on the pause button skips to the result.
    if (canSkipLevelEnd()) {
        if (!isOnPauseButton(touch->getLocation())) skipLevelEnd();
        return false;
    }
    // Both tiles stay set from the start of a swap until clearTile or renewBox empties them, and a
    // press in between must not change them.
    if (m_bIsSwapping || (m_pFirstTile && m_pSecondTile) || !m_pBox || m_pBox->getIsLocked())
        return false;
    // Under a result dialog the board takes no touch (the play-on dialog claims none itself; a
    // booster fired under it ran on while its play-on button restarted the board).
    if (hasResultDialog()) return false;
    MyTile* tile = tileFromLocation(touch->getLocation());
    if (!canBeChosen(tile)) return false;
    if (m_bItemUsedMode) return boosterTouchBegan(tile);
    // The first press only marks the fruit; the swap waits for a second press or a slide.
    if (!m_pFirstTile) {
        m_pFirstTile = tile;
        stopFruitAnimation(tile);
        tile->getCandy()->shine(2);
        return true;
    }
    // Pressing the chosen fruit again lets go of it.
    if (tile->getX() == m_pFirstTile->getX() && tile->getY() == m_pFirstTile->getY()) {
        stopFruitAnimation(tile);
        m_pFirstTile = nullptr;
        return true;
    }
    // A press on a neighbour completes the pair and starts the swap.
    if (tile->getItemType() != ItemNone && tile->getObstructType() == ObstructNone &&
        m_pFirstTile->isNearTile(tile)) {
        m_pSecondTile = tile;
        stopFruitAnimation(m_pFirstTile);
        changeTileWithAnimation();
        return true;
    }
    // The pressed fruit is no neighbour, so it takes over as the chosen one instead of being
    // swapped.
    stopFruitAnimation(m_pFirstTile);
    m_pFirstTile = tile;
    tile->getCandy()->shine(2);
    return true;
}

void PlayScene::ccTouchMoved(ze::Touch* touch, ze::Event*) {
    MyTile* tile = tileFromLocation(touch->getLocation());
    if (m_bItemUsedMode) {
        boosterTouchMoved(tile);
        return;
    }
    const bool free = !m_bIsSwapping && m_pBox && !m_pBox->getIsLocked();
    // Sliding off the board gives the selection up. Points within kFallbackReach of a cell still
    // count as on it.
    if (!tile && free) {
        if (m_pFirstTile && m_pFirstTile->getItemType() == ItemFruit)
            stopFruitAnimation(m_pFirstTile);
        m_pFirstTile = nullptr;
        return;
    }
    // Reaching a neighbour starts the swap without the finger being lifted.
    // changeTileWithAnimation raises m_bIsSwapping, so the moves that follow in the same slide
    // find the board not free and start nothing more.
    if (m_pFirstTile && free) {
        MyTile* under = tileFromLocation(touch->getLocation());
        if (under && under != m_pFirstTile && under->getItemType() != ItemNone &&
            under->getObstructType() == ObstructNone && under->isNearTile(m_pFirstTile)) {
            m_pSecondTile = under;
            changeTileWithAnimation();
        }
        return;
    }
    // With nothing chosen, a sliding finger picks up the fruit it passes over, and the next
    // neighbour it reaches is swapped with it. This is narrower than canBeChosen: the item must be
    // an ItemFruit.
    if (!m_pFirstTile && free) {
        MyTile* under = tileFromLocation(touch->getLocation());
        if (under && under->getTileType() != TileNone && under->getItemType() == ItemFruit &&
            under->getObstructType() == ObstructNone)
            m_pFirstTile = under;
    }
}

// A selection made by pressing stays after the finger is lifted; in booster mode the lift
// applies the booster.
void PlayScene::ccTouchEnded(ze::Touch* touch, ze::Event*) {
    if (m_bItemUsedMode) boosterTouchEnded(tileFromLocation(touch->getLocation()));
}

// Serves both the swap and its undoing. Either fruit may be null and is then left out. The moving
// one swells to 1.05 and the other shrinks to 0.95, which makes one seem to pass over the other.
void PlayScene::runSwapMoves(Candy* moving, const ze::Vec2& to, Candy* other,
                             const ze::Vec2& back) {
    auto swapMove = [](const ze::Vec2& target, float pulse) {
        return ze::Spawn::create({ze::MoveTo::create(kSwapTime, target),
                                  ze::Sequence::create({ze::ScaleTo::create(kSwapPulse, pulse),
                                                        ze::ScaleTo::create(kSwapPulse, 1.0f)})});
    };
    if (moving) moving->runAction(swapMove(to, 1.05f));
    if (other) other->runAction(swapMove(back, 0.95f));
}

// Starts the swap of the two chosen cells. The pictures begin to move and the cells trade contents
// at once; whether the swap counts is decided by afterChangeTile, kDecisionDelay later.
void PlayScene::changeTileWithAnimation() {
    ZASSERT(m_pFirstTile, "pFirstTile cannot be NULL!");
    ZASSERT(m_pSecondTile, "pSecondTile cannot be NULL!");
    if (!m_pFirstTile || !m_pSecondTile) return;
    // Holds off touches and dropSelection until clearTile or renewBox lowers it.
    m_bIsSwapping = true;
    ++m_nSwapsStarted;
    Candy* first = m_pFirstTile->getCandy();
    Candy* second = m_pSecondTile->getCandy();
    for (Candy* c : {first, second}) {
        if (!c) continue;
        c->stopAnimation();
        c->stopActionByTag(Box::kDropActionTag);  // a landing shake must not fight the swap
    }
    // Draws the chosen fruit above its neighbour on the way. clearTile puts the order back to
    // kFruitZ, renewBox takes this one step off again.
    if (first) first->setZOrder(first->getZOrder() + 1);
    const ze::Vec2 p1 = m_pBox->convertToPosition(m_pFirstTile->getX(), m_pFirstTile->getY());
    const ze::Vec2 p2 = m_pBox->convertToPosition(m_pSecondTile->getX(), m_pSecondTile->getY());
    runSwapMoves(first, p2, second, p1);
    DataManager::getInstance()->playEffect("fruit_change.mp3");
    // The fruits were fetched before this line, since afterwards each cell gives the other one's
    // fruit.
    m_pFirstTile->trade(m_pSecondTile);
    scheduleOnce([this](float dt) { afterChangeTile(dt); }, kDecisionDelay, "afterChangeTile");
}

// Judges the swap on the traded cells. With no match the fruits slide back and no move is spent;
// otherwise the move is counted and shown, and the selection is released.
void PlayScene::afterChangeTile(float) {
    if (!m_pBox || !m_pFirstTile || !m_pSecondTile) return;
    m_pBox->stopTipsTimer();
    if (m_pBox->analyzeMatched(m_pFirstTile, m_pSecondTile) == 0) {
        tileGoback();
        return;
    }
    m_nFlyIndex = 0;
    session().useMove();
    updateMoveStep();
    clearTile();
}

void PlayScene::clearTile() {
    // Goes through the addresses of the two members, so that the members themselves become null
    // and not copies of them.
    for (MyTile** slot : {&m_pFirstTile, &m_pSecondTile}) {
        if (!*slot) continue;
        if (Candy* c = (*slot)->getCandy()) {
            c->stopAnimation();
            c->setZOrder(kFruitZ);
        }
        *slot = nullptr;
    }
    m_bIsSwapping = false;
}

// Undoes a swap that matched nothing: each fruit moves back to the cell it came from, and the
// cells trade again.
void PlayScene::tileGoback() {
    const ze::Vec2 p1 = m_pBox->convertToPosition(m_pFirstTile->getX(), m_pFirstTile->getY());
    const ze::Vec2 p2 = m_pBox->convertToPosition(m_pSecondTile->getX(), m_pSecondTile->getY());
    // The selected cell now holds the neighbour's fruit and the other way round.
    runSwapMoves(m_pFirstTile->getCandy(), p2, m_pSecondTile->getCandy(), p1);
    // Comes after the moves are given out, because they rely on the traded contents. From here
    // each cell holds its own fruit again.
    m_pFirstTile->trade(m_pSecondTile);
    DataManager::getInstance()->playEffect("fruit_change.mp3");
    scheduleOnce([this](float dt) { renewBox(dt); }, kRenewDelay, "renewBox");
}

void PlayScene::renewBox(float) {
    // After the second trade the first cell holds the fruit that changeTileWithAnimation raised,
    // so this lowers the same one.
    if (m_pFirstTile && m_pFirstTile->getCandy()) {
        Candy* c = m_pFirstTile->getCandy();
        c->setZOrder(c->getZOrder() - 1);
    }
    stopFruitAnimation(m_pFirstTile);
    stopFruitAnimation(m_pSecondTile);
    m_pFirstTile = nullptr;
    m_pSecondTile = nullptr;
    m_bIsSwapping = false;
    if (m_pBox) m_pBox->isHaveAnyMatched(0);
}

// Leaves a swap under way alone, since the scheduled afterChangeTile and renewBox still need both
// tiles.
void PlayScene::dropSelection() {
    if (m_bIsSwapping || m_pSecondTile) return;
    stopFruitAnimation(m_pFirstTile);
    m_pFirstTile = nullptr;
}
