// Boosters: the booster bar, booster mode with its tip, aiming and re-aiming by sliding, and
// applying a booster on the lift: the price is taken there, once, and only when the booster is
// applied; the effect plays and the aimed cells go through the board's clearing step.

#include <cstdint>
#include <cstdio>

#include "Classes/board/Box.h"
#include "Classes/board/Candy.h"
#include "Classes/board/MyTile.h"
#include "Classes/data/DataManager.h"
#include "Classes/host/MobClickCpp.h"
#include "Classes/play/PlayScene.h"
#include "Classes/ui/GuardedMenu.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/Touch.h"
#include "engine/base/Value.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"

using ze::RefPtr;

namespace {
// Indexed by booster kind, like kItemNames below. Keep both at five entries, because
// boosterPrice() accepts kinds 0 to 4.
constexpr unsigned kPrices[] = {300, 150, 250, 250, 300};
constexpr const char* kItemNames[] = {"", "RemoveOne", "RemoveRow", "RemoveCol", "RemoveColor"};
constexpr int kRemoveOne = 1, kRemoveRow = 2, kRemoveCol = 3, kRemoveColor = 4;
constexpr float kTipMoveTime = 0.3f;
constexpr float kDimTime = 0.5f;
constexpr uint8_t kDimOn = 200, kDimOff = 50;
// Marks the slide of a tip piece, so that moveTo() can stop that one action and leave the node's
// other actions running.
constexpr int kTipMoveTag = 270;
// Seconds before the first cell of a row or column is cleared. It equals the 0.4 s the arrow
// spends backing off in toolEffect(), and kSweepSpan equals the 0.4 s of its flight, so cells
// vanish as the arrow passes. Change these together with the arrow's times.
constexpr float kSweepStart = 0.4f;
constexpr float kSweepSpan = 0.4f;
constexpr float kSweepTail = 0.15f;
// Stretches the delay that toolEffect() gives, so the clearing step starts a little after the
// effect's own time: 0.5 s becomes 0.6 s.
constexpr float kClearDelayFactor = 1.2f;

// A frame missing from the cache gives an empty sprite instead of a failed lookup, so the menu
// item still gets its picture node.
ze::Sprite* tinted(const char* frame) {
    ze::Sprite* s = ze::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame)
                        ? ze::Sprite::createWithSpriteFrameName(frame)
                        : ze::Sprite::create();
    if (s) s->setColor(ze::Color3B(100, 100, 100));
    return s;
}

// Accepts null. A true result also means getCandy() is not null, which is what lets callers use
// the candy without another check.
bool holdsFruit(MyTile* t) {
    return t && t->getTileType() != TileNone && t->getItemType() == ItemFruit && t->getCandy();
}

// The earlier slide is stopped first. Otherwise a show and a hide in quick succession would run
// two moves on one node, each pulling it to its own place.
void moveTo(ze::Node* node, const ze::Vec2& to) {
    if (!node) return;
    node->stopActionByTag(kTipMoveTag);
    ze::Action* move = ze::MoveTo::create(kTipMoveTime, to);
    move->setTag(kTipMoveTag);
    node->runAction(move);
}
}  // namespace

unsigned PlayScene::boosterPrice(int kind) {
    return kind >= 0 && kind <= 4 ? kPrices[kind] : 0u;
}

// A cost of 0 in a test play passes every coin check and also skips the charge and the usage
// report in boosterTouchEnded().
unsigned PlayScene::boosterCost(int kind) {
    return isTestPlay() ? 0u : boosterPrice(kind);
}

void PlayScene::initBoosters(ze::Node*) {
    // Created before the data is looked at, so the menu exists even when there are no boosters to
    // put in it.
    m_pItemMenu = GuardedMenu::create(hudRefusal());
    m_pItemMenu->setPosition(0, 0);
    addChild(m_pItemMenu, kBoosterZ);
    ze::Array* boosters = DataManager::getInstance()->getBoosters();
    if (!boosters) {
        ZLOGE("Booster Array cannot be NULL!");
        return;
    }
    const float vw = m_visibleSize.width, ox = m_visibleOrigin.x, oy = m_visibleOrigin.y;
    const unsigned n = boosters->count();
    if (n == 0) return;
    // A tenth of the width stays free on each side and each button is centred in an equal slot.
    // With a width of 640 and 4 boosters the slot is 512 / 4 = 128, and the centres lie at 128,
    // 256, 384 and 512 from the left edge. A skipped entry leaves its slot empty, because the
    // position follows the index.
    const float spacing = (vw - 2 * 0.1f * vw) / static_cast<float>(n);
    for (unsigned i = 0; i < n; ++i) {
        auto* entry = dynamic_cast<ze::Dictionary*>(boosters->objectAtIndex(i));
        if (!entry) continue;
        const std::string name = entry->stringForKey("boosterName");
        const int kind = entry->intForKey("boosterKind");
        ze::Sprite* normal = ze::SpriteFrameCache::getInstance()->getSpriteFrameByName(name)
                                 ? ze::Sprite::createWithSpriteFrameName(name)
                                 : ze::Sprite::create();
        ze::MenuItemSprite* item =
            ze::MenuItemSprite::create(normal, tinted(name.c_str()), tinted(name.c_str()),
                                       [this](ze::Ref* sender) { useItem(sender); });
        if (!item) continue;
        // The tag carries the booster kind: useItem() reads it from the sender, and
        // enterItemUsedMode() compares it with the selected tool.
        item->setTag(kind);
        const float h = item->getContentSize().height;
        item->setPosition(ox + 0.1f * vw + spacing * (static_cast<float>(i) + 0.5f),
                          oy + m_fBannerHeight + h * 0.5f);
        m_pItemMenu->addChild(item);
    }
}

// Toggles booster mode from a button of the bar. Nothing is charged here; the coins are only
// compared with the cost, and boosterTouchEnded() takes them on the lift.
void PlayScene::useItem(ze::Ref* sender) {
    auto* item = dynamic_cast<ze::Node*>(sender);
    if (!item) return;
    // Under a result dialog the level is over: no booster is taken up.
    if (hasResultDialog()) return;
    const int kind = item->getTag();
    DataManager* data = DataManager::getInstance();
    if (m_bItemUsedMode) {
        // Only the active booster's button does something here: it leaves booster mode.
        if (kind != m_nActiveTool) return;
        m_nSelectedTool = kind;
        data->playEffect("click.mp3");
        exitItemUsedMode();
        hideBoosterTips();
        return;
    }
    // Set before the coin check, so it changes even when the booster is refused. m_nActiveTool
    // changes only when the booster is really taken up.
    m_nSelectedTool = kind;
    data->playEffect("click.mp3");
    if (data->getCurCoins() < boosterCost(kind)) {
        ZLOG("PlayScene::useItem: %u coins do not buy booster %d", data->getCurCoins(), kind);
        return;
    }
    m_nActiveTool = kind;
    enterItemUsedMode();
    showBoosterTips();
}

// Expects m_nSelectedTool to be set already, since the one button left enabled is found by it. The
// swap selection is dropped and the hint timer stopped, so that neither runs alongside aiming;
// exitItemUsedMode() starts the timer again.
void PlayScene::enterItemUsedMode() {
    m_bItemUsedMode = true;
    dropSelection();
    if (m_pBox) m_pBox->stopTipsTimer();
    if (m_pGreyLayer) m_pGreyLayer->runAction(ze::FadeTo::create(kDimTime, kDimOn));
    if (!m_pItemMenu) return;
    for (ze::Node* n : m_pItemMenu->getChildren())
        if (auto* item = dynamic_cast<ze::MenuItem*>(n))
            item->setEnabled(item->getTag() == m_nSelectedTool);
}

// Enables the buttons, restarts the hint timer and lightens the grey layer, but leaves the tip
// pieces in place. Callers follow it with hideBoosterTips().
void PlayScene::exitItemUsedMode() {
    if (m_pItemMenu)
        for (ze::Node* n : m_pItemMenu->getChildren())
            if (auto* item = dynamic_cast<ze::MenuItem*>(n)) item->setEnabled(true);
    m_bItemUsedMode = false;
    if (m_pBox) m_pBox->addTipsTimer();
    if (m_pGreyLayer) m_pGreyLayer->runAction(ze::FadeTo::create(kDimTime, kDimOff));
}

// The tip, the close button and the coin panel rest just above the visible area; shown, they
// move down by the distances below. Moves go to fixed places, so a quick show and hide never
// leave a piece out of place.
void PlayScene::showBoosterTips() {
    // The longest name, with an 11-character int, takes 10 + 11 + 4 characters and the terminator,
    // 26 in all, so 32 is enough.
    char frame[32];
    std::snprintf(frame, sizeof frame, "tool_tips_%d.png", m_nSelectedTool);
    const bool known = ze::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame) != nullptr;
    // The tip is made on first use and then kept. Later calls only exchange its picture, and an
    // uncached frame leaves the picture as it was.
    if (!m_pBoosterTip) {
        m_pBoosterTip = known ? ze::Sprite::createWithSpriteFrameName(frame) : ze::Sprite::create();
        if (!m_pBoosterTip) return;
        addChild(m_pBoosterTip, kBoosterZ);
        m_pBoosterTip->setPosition(m_visibleOrigin.x + m_visibleSize.width * 0.5f,
                                   m_visibleOrigin.y + m_visibleSize.height +
                                       m_pBoosterTip->getContentSize().height * 0.6f);
    } else if (known) {
        m_pBoosterTip->setSpriteFrame(frame);
    }
    const float tipH = m_pBoosterTip->getContentSize().height;
    const float top = m_visibleOrigin.y + m_visibleSize.height;
    // The target is the rest height minus the travel. A tip 100 high goes from 60 above the
    // visible top to 50 below it.
    moveTo(m_pBoosterTip, ze::Vec2(m_pBoosterTip->getPositionX(), top + tipH * 0.6f - 1.1f * tipH));
    if (m_pBoosterTipClose) {
        const float h = m_pBoosterTipClose->getContentSize().height;
        moveTo(m_pBoosterTipClose,
               ze::Vec2(m_pBoosterTipClose->getPositionX(), top + h * 0.6f - 2.1f * h));
        m_pBoosterTipClose->setEnabled(true);
    }
    if (m_pCoinBg) {
        const float h = m_pCoinBg->getContentSize().height;
        // The coin panel travels by the tip's distance, not by one based on its own height, so
        // both come down together.
        moveTo(m_pCoinBg, ze::Vec2(m_pCoinBg->getPositionX(), top + h * 1.1f - 1.1f * tipH));
    }
    // Pausing is held off while the tip is out; hideBoosterTips() gives the button back, so each
    // show needs a hide.
    if (m_pPauseItem) m_pPauseItem->setEnabled(false);
}

// The factors 0.6, 0.6 and 1.1 must match the rest places used in showBoosterTips(), or the pieces
// would come to rest somewhere else after the first use.
void PlayScene::hideBoosterTips() {
    const float top = m_visibleOrigin.y + m_visibleSize.height;
    if (m_pBoosterTip) {
        const float tipH = m_pBoosterTip->getContentSize().height;
        moveTo(m_pBoosterTip, ze::Vec2(m_pBoosterTip->getPositionX(), top + tipH * 0.6f));
    }
    if (m_pBoosterTipClose) {
        const float h = m_pBoosterTipClose->getContentSize().height;
        moveTo(m_pBoosterTipClose, ze::Vec2(m_pBoosterTipClose->getPositionX(), top + h * 0.6f));
        m_pBoosterTipClose->setEnabled(false);
    }
    if (m_pCoinBg) {
        const float h = m_pCoinBg->getContentSize().height;
        moveTo(m_pCoinBg, ze::Vec2(m_pCoinBg->getPositionX(), top + h * 1.1f));
    }
    if (m_pPauseItem) m_pPauseItem->setEnabled(true);
}

// Leaves booster mode without applying or charging anything. The mode check makes a repeated call
// harmless, as it would otherwise restart the hint timer and the fade.
void PlayScene::onBoosterTips(ze::Ref*) {
    if (!m_bItemUsedMode) return;
    exitItemUsedMode();
    hideBoosterTips();
}

void PlayScene::addEffectChild(ze::Node* node) {
    if (node) addChild(node, kBoosterZ);
}

// Shifts a position in board coordinates to this layer's. It adds to the current position, so set
// the board position first and call this once per node.
void PlayScene::setEffectPos(ze::Node* node) {
    if (node)
        node->setPosition(node->getPositionX() + m_fBoxX + 6, node->getPositionY() + m_fBoxY + 6);
}

void PlayScene::onRemove(ze::Node* node) {
    if (node) node->removeFromParentAndCleanup(true);
}

void PlayScene::onClearTile(MyTile* tile) {
    if (tile) tile->clear();
}

// --- aiming ---

void PlayScene::unmarkBoosterCells() {
    if (!m_pMarkedTiles) return;
    for (const auto& o : *m_pMarkedTiles) {
        auto* t = static_cast<MyTile*>(o.get());
        if (holdsFruit(t)) t->getCandy()->stopAnimation();
    }
    m_pMarkedTiles->removeAllObjects();
}

// Replaces the whole aim: old marks go, the new target is stored, and the cells the selected
// booster covers are collected and made to shine. m_pMarkedTiles must already exist. For
// kRemoveColor the target must hold a fruit, which both callers check beforehand.
void PlayScene::markBoosterCells(MyTile* target) {
    unmarkBoosterCells();
    m_pTargetTile = target;
    if (!m_pBox || !target) return;
    auto mark = [this](MyTile* t) {
        // Cells without a fruit are collected too but do not shine, so the count for a row can be
        // larger than the number of shining candies.
        m_pMarkedTiles->addObject(t);
        if (holdsFruit(t)) t->getCandy()->shine(2);
    };
    switch (m_nSelectedTool) {
        case kRemoveOne:
            mark(target);
            break;
        case kRemoveRow:
            for (int x = 0; x < m_nBoxWidth; ++x)
                if (MyTile* t = m_pBox->getTile(x, target->getY());
                    t && t->getTileType() != TileNone)
                    mark(t);
            break;
        case kRemoveCol:
            for (int y = 0; y < m_nBoxHeight; ++y)
                if (MyTile* t = m_pBox->getTile(target->getX(), y);
                    t && t->getTileType() != TileNone)
                    mark(t);
            break;
        case kRemoveColor: {
            const CandyType kind = target->getCandy()->getCandyType();
            for (const auto& o : *m_pBox->getContent())
                if (auto* t = static_cast<MyTile*>(o.get());
                    holdsFruit(t) && t->getCandy()->getCandyType() == kind)
                    mark(t);
            break;
        }
        default:
            break;
    }
}

bool PlayScene::boosterTouchBegan(MyTile* tile) {
    if (!holdsFruit(tile)) return false;
    markBoosterCells(tile);
    return true;
}

// Follows the sliding finger and marks again only when the set of covered cells would change.
// Leaving the fruits drops the aim.
void PlayScene::boosterTouchMoved(MyTile* tile) {
    if (!holdsFruit(tile)) {
        m_pTargetTile = nullptr;
        unmarkBoosterCells();
        return;
    }
    // Once the aim is lost, sliding back onto a fruit does not restore it; a new touch has to
    // begin through boosterTouchBegan().
    if (!m_pTargetTile) return;
    bool reaim = false;
    switch (m_nSelectedTool) {
        case kRemoveOne:
            reaim = tile != m_pTargetTile;
            break;
        case kRemoveRow:
            // Within the same row the first target stays. Touching (2,5) and sliding to (6,5)
            // keeps (2,5) as the target, and the booster is applied from there.
            reaim = tile->getY() != m_pTargetTile->getY();
            break;
        case kRemoveCol:
            reaim = tile->getX() != m_pTargetTile->getX();
            break;
        case kRemoveColor:
            // The old target may no longer hold a fruit, so it is tested before its candy type is
            // read.
            reaim = !holdsFruit(m_pTargetTile) ||
                    tile->getCandy()->getCandyType() != m_pTargetTile->getCandy()->getCandyType();
            break;
        default:
            break;
    }
    if (reaim) markBoosterCells(tile);
}

// The cell under the finger only decides whether the lift counts; the booster acts on
// m_pTargetTile and the marked cells. All refusals come before the charge, and everything that
// changes the board comes after it.
void PlayScene::boosterTouchEnded(MyTile* tile) {
    if (!m_pBox || m_pBox->getIsLocked()) return;
    if (!holdsFruit(tile)) {
        m_pTargetTile = nullptr;
        unmarkBoosterCells();
        return;
    }
    DataManager* data = DataManager::getInstance();
    const int kind = m_nSelectedTool;
    const unsigned price = boosterCost(kind);
    const unsigned before = data->getCurCoins();
    if (before < price) return;
    // Checked before the coins are taken, so a lift without an aim costs nothing and booster mode
    // stays on.
    if (m_pMarkedTiles->count() == 0 || !m_pTargetTile) {
        ZLOG("nothing marked");
        return;
    }
    if (price > 0) {
        data->takeCurCoins(price);
        updateCoinUI();
        // The balance is read back to learn whether the charge went through. With 500 coins and a
        // price of 150, success leaves 350 and 350 + 150 = 500; an unchanged balance gives 650 and
        // stops here.
        if (data->getCurCoins() + price != before) {
            // The inventory refused the change: nothing is applied and booster mode stays on.
            ZLOGE("PlayScene: the price of booster %d could not be taken", kind);
            return;
        }
    }

    Box* box = m_pBox;
    ze::Set* ready = box->getReadyToRemoveTiles();
    while (ready->count() > 0) ready->removeObject(ready->anyObject());
    for (const auto& o : *m_pMarkedTiles) {
        auto* t = static_cast<MyTile*>(o.get());
        if (holdsFruit(t)) t->getCandy()->stopAnimation();
    }
    if (price > 0 && kind >= 1 && kind <= 4) umeng::MobClickCpp::use(kItemNames[kind], 1, price);

    // Holds the target through the effect and the clearing below, independently of the plain
    // pointer in m_pTargetTile.
    RefPtr<MyTile> target(m_pTargetTile);
    // Must run while m_pTargetTile and m_nSelectedTool still describe this aim. It also locks the
    // board and may itself add cells to the ready set.
    float d = toolEffect();
    if (kind == kRemoveColor) {
        // The target, turned into a colour bomb by toolEffect(), is cleared directly and stays out
        // of the ready set. Each other marked fruit gets a lightning bolt from it and is left to
        // the clearing step.
        target->clear();
        for (const auto& o : *m_pMarkedTiles) {
            auto* t = static_cast<MyTile*>(o.get());
            if (t == target.get() || !holdsFruit(t)) continue;
            box->genLightning(target.get(), t);
            ready->addObject(t);
        }
        // Replaces the 0.25 s from toolEffect(), so the clearing step follows after 0.2 * 1.2 =
        // 0.24 s.
        d = 0.2f;
    } else {
        ready->addObject(target.get());
    }
    // Emptied only now, because the colour branch above still reads the marks.
    m_pMarkedTiles->removeAllObjects();
    exitItemUsedMode();
    hideBoosterTips();
    m_pTargetTile = nullptr;
    // The wait lets the effect play out first: 0.6 s for a single cell, and about 1.08 s for a
    // full row of 8, where toolEffect() returns 0.9.
    scheduleOnce([this](float dt) { clearBox(dt); }, d * kClearDelayFactor, "clearBox");
}

// Starts the picture, sound and timed clearing of the selected booster and returns the seconds the
// caller should wait, before its stretch factor. Without a board or target it returns early and
// leaves the board unlocked.
float PlayScene::toolEffect() {
    if (!m_pBox || !m_pTargetTile) return 0.1f;
    Box* box = m_pBox;
    box->stopTipsTimer();
    // While the board is locked, boosterTouchEnded() turns down further lifts, so a second booster
    // cannot be charged during the effect.
    box->lock();
    MyTile* target = m_pTargetTile;
    const int tx = target->getX(), ty = target->getY();
    DataManager* data = DataManager::getInstance();
    auto frameSprite = [](const char* name) {
        return ze::SpriteFrameCache::getInstance()->getSpriteFrameByName(name)
                   ? ze::Sprite::createWithSpriteFrameName(name)
                   : ze::Sprite::create();
    };
    auto removeSelf = [this] {
        return ze::CallFuncN::create([this](ze::Node* n) { onRemove(n); });
    };

    switch (m_nSelectedTool) {
        case kRemoveOne: {
            if (ze::Sprite* s = frameSprite("tools_one_effect.png")) {
                addEffectChild(s);
                const ze::Size size = s->getContentSize();
                ze::Vec2 p = box->convertToPosition(tx, ty);
                // The offset goes with the anchor of 0.8 set below, which makes the upper right
                // part the pivot. For a picture 100 wide the pivot lies 36 right of the cell's
                // point, and the unturned picture's centre 36 - 30 = 6 right of it.
                s->setPosition(p.x + 0.36f * size.width, p.y + 0.36f * size.height);
                setEffectPos(s);
                s->setAnchorPoint(ze::Vec2(0.8f, 0.8f));
                s->setRotation(45);
                // Swings from 45 to 75 degrees and back to -15 in 0.4 s, then removes itself,
                // ahead of the clearing step at 0.6 s.
                s->runAction(ze::Sequence::create({ze::RotateBy::create(0.2f, 30),
                                                   ze::RotateBy::create(0.2f, -90), removeSelf()}));
            }
            box->getReadyToRemoveTiles()->addObject(target);
            return 0.5f;
        }
        case kRemoveRow:
        case kRemoveCol: {
            const bool row = m_nSelectedTool == kRemoveRow;
            ze::Sprite* s = frameSprite(row ? "tools_row_effect.png" : "tools_col_effect.png");
            if (s) {
                addEffectChild(s);
                const ze::Size size = s->getContentSize();
                // The arrow starts outside the board, at index -1 and a further 0.8 of its size
                // back, so it enters from beyond the first cell.
                ze::Vec2 p = row ? box->convertToPosition(-1, ty) : box->convertToPosition(tx, -1);
                if (row)
                    p.x -= 0.8f * size.width;
                else
                    p.y -= 0.8f * size.height;
                s->setPosition(p);
                setEffectPos(s);
                if (ze::ParticleSystemQuad* trail =
                        ze::ParticleSystemQuad::create("jiantou.plist")) {
                    trail->setPosition(row ? ze::Vec2(0, size.height * 0.5f)
                                           : ze::Vec2(size.width * 0.5f, 0));
                    s->addChild(trail, -1);
                }
                s->setAnchorPoint(row ? ze::Vec2(0, 0.5f) : ze::Vec2(0.5f, 0));
                // The end point, past the far edge, goes from the board background to world space
                // and then to this layer's space in the MoveTo, because the sprite is a child of
                // this layer.
                const ze::Vec2 end = box->getBoxBg()->convertToWorldSpace(
                    row ? box->convertToPosition(m_nBoxWidth + 1, ty)
                        : box->convertToPosition(tx, m_nBoxHeight + 1));
                const ze::Vec2 back =
                    row ? ze::Vec2(-size.width / 6, 0) : ze::Vec2(0, -size.width / 6);
                // Two sequences run side by side. The scaling lasts 0.3 + 0.1 s, just as long as
                // the 0.4 s back-off; then the arrow flies for 0.4 s and removes itself at 0.8 s.
                s->runAction(ze::Spawn::create(
                    {ze::Sequence::create(
                         {ze::ScaleTo::create(0.3f, row ? 0.8f : 1.2f, row ? 1.2f : 0.8f),
                          ze::ScaleTo::create(0.1f, row ? 1.2f : 0.8f, row ? 0.8f : 1.2f)}),
                     ze::Sequence::create({ze::MoveBy::create(0.4f, back),
                                           ze::MoveTo::create(0.4f, convertToNodeSpace(end)),
                                           removeSelf()})}));
            }
            const int count = row ? m_nBoxWidth : m_nBoxHeight;
            float last = 0;
            for (int i = 0; i < count; ++i) {
                MyTile* t = row ? box->getTile(i, ty) : box->getTile(tx, i);
                // Holes and animal cells are passed over, so they are neither cleared nor counted
                // in the returned time.
                if (!t || t->getTileType() == TileNone || t->getItemType() == ItemAnimal) continue;
                // Times rise evenly along the line. With 8 cells the step is 0.05 s, so the first
                // goes at 0.4 s and the last at 0.75 s, and the function returns 0.75 + 0.15 =
                // 0.9.
                const float ti = kSweepStart + kSweepSpan / static_cast<float>(count) * i;
                last = ti;
                // A bomb with no obstruction on it is not cleared by the sweep. It joins the ready
                // set and waits for the clearing step.
                if (holdsFruit(t) && t->getCandy()->getBombType() != BombNone &&
                    t->getObstructType() == ObstructNone) {
                    box->getReadyToRemoveTiles()->addObject(t);
                    continue;
                }
                // The delayed callback owns a reference, so the cell object still exists when its
                // turn comes.
                RefPtr<MyTile> keep(t);
                runAction(ze::Sequence::create(
                    {ze::DelayTime::create(ti),
                     ze::CallFunc::create([this, keep] { onClearTile(keep.get()); })}));
            }
            return last + kSweepTail;
        }
        case kRemoveColor:
            data->playEffect("color_bomb_effect.mp3");
            // Has to happen before the caller clears the target, while the cell still holds its
            // candy.
            if (holdsFruit(target)) target->getCandy()->changeToBomb(BombColor, true);
            return 0.25f;
        default:
            return 0.1f;
    }
}
