/*
 * Shows the current level's targets before play, then starts the level or offers a life. init()
 * builds the panel beyond the left edge and moveToCenter() slides it in; on the way addTargets()
 * also stores the goals in DataManager. With a life left, onStart() hands over to PlayScene.
 * Without one it slides the panel away and opens BuyLife with this layer as delegate, so the layer
 * stays under its parent, out of view, until onBuyLifeClosed() replaces it with a fresh one.
 */
#include "Classes/map/LevelGoalLayer.h"

#include <cstdio>
#include <string>

#include "Classes/data/DataManager.h"
#include "Classes/dialogs/BuyLife.h"
#include "Classes/dialogs/DialogParts.h"
#include "Classes/map/MapScene.h"
#include "Classes/play/PlayScene.h"
#include "Classes/ui/GTAnimSprite.h"
#include "Classes/ui/NumberLabelAtlas.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/ReportOnce.h"
#include "engine/base/Value.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "services/host/MessageBox.h"

LevelGoalLayer* LevelGoalLayer::create() {
    return ze::createWithInit<LevelGoalLayer>();
}

bool LevelGoalLayer::init() {
    if (!ze::LayerColor::initWithColor(ze::Color4B{0, 0, 0, 0})) return false;
    setTouchEnabled(true);
    setTouchMode(0);
    setTouchPriority(-128);
    setKeypadEnabled(true);
    // Because init() clears the handler, it has to be set on a finished layer, as
    // onBuyLifeClosed() does.
    m_closeHandler = nullptr;
    m_winSize = ze::Director::getInstance()->getWinSize();
    DataManager* data = DataManager::getInstance();
    const int level = data->getCurLevel();

    m_pBg = ze::Sprite::createWithSpriteFrameName("common_bg.png");
    if (!m_pBg) m_pBg = ze::Sprite::create();
    // In a window 640 wide the panel starts at x = -320 and slides to 320.
    m_pBg->setPosition(-m_winSize.width * 0.5f, m_winSize.height * 0.5f);
    addChild(m_pBg, 0, 1);
    const ze::Size s = m_pBg->getContentSize();

    // Title and level number.
    if (ze::Sprite* title = ze::Sprite::createWithSpriteFrameName("level_goal_title.png")) {
        ze::Size ts = title->getContentSize();
        // Numbers above 100 shift the title left to make room; 100 itself does not. With a title
        // 200 wide on a panel 600 wide, level 101 gives a = 24, so the title moves from 240 to
        // 216. The number, a child of the title, moves from 280 to 308.8 inside it, a net 4.8 to
        // the right.
        float a = level > 100 ? ts.width * 0.12f : 0.f;
        title->setPosition(s.width * 0.4f - a, s.height * 0.915f);
        m_pBg->addChild(title, 1, 1);
        float cs = ze::Director::getInstance()->getContentScaleFactor();
        // The digit cell is divided by the content scale factor and cut to whole units: a factor
        // of 2 gives 37 by 43, and 1.5 gives 49 by 57.
        if (NumberLabelAtlas* number = NumberLabelAtlas::create(
                std::to_string(level), "number_level.png", static_cast<unsigned>(74 / cs),
                static_cast<unsigned>(86 / cs), '0')) {
            number->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
            number->setPosition(a * 1.2f + ts.width * 1.4f, ts.height * 0.5f);
            title->addChild(number, 1, 1);
        }
    }

    // Stars: grey ones, with the coloured ones earned before.
    const float u = s.height * 0.75f;
    const int state = data->getCurLevelState();
    const char* grayAsserts[3] = {"pStarLeftGray != NULL", "pStarCenterGray != NULL",
                                  "pStarRightGray != NULL"};
    const char* litAsserts[3] = {"pStarLeft != NULL", "pStarCenter != NULL", "pStarRight != NULL"};
    for (int i = 0; i < 3; ++i) {
        ze::Sprite* gray = ze::Sprite::createWithSpriteFrameName("complete_star_gray.png");
        ZASSERT(gray, grayAsserts[i]);
        if (!gray) continue;
        ze::Size gs = gray->getContentSize();
        // The outer stars tilt away from the middle one and sit a tenth of a star height lower.
        if (i == 0) {
            gray->setRotation(-15);
            gray->setPosition(s.width * 0.5f - gs.width, u - gs.height * 0.5f);
        } else if (i == 1) {
            gray->setPosition(s.width * 0.5f, u - gs.height * 0.4f);
        } else {
            gray->setRotation(15);
            gray->setPosition(s.width * 0.5f + gs.width, u - gs.height * 0.5f);
        }
        m_pBg->addChild(gray, 1, 10 + i);
        ze::Sprite* lit = ze::Sprite::createWithSpriteFrameName("complete_star_center.png");
        ZASSERT(lit, litAsserts[i]);
        if (!lit) continue;
        lit->setPosition(gs.width * 0.5f, gs.height * 0.5f);
        // State 2 lights one star, 3 lights two and 4 lights all three. Values outside 2 to 4
        // light none.
        lit->setVisible(state >= 2 + i && state <= 4);
        // As a child of the grey star, the coloured one takes over its place and tilt.
        gray->addChild(lit, 1, 1);
    }

    // Inner panel with the targets.
    ze::Sprite* inner = ze::Sprite::createWithSpriteFrameName("common_inner_bg.png");
    // addTargets() uses the inner panel without a check, so it must not be null.
    if (!inner) inner = ze::Sprite::create();
    inner->setPosition(s.width * 0.5f, s.height * 0.4f);
    m_pBg->addChild(inner, 1, 2);
    ze::Size is = inner->getContentSize();
    if (ze::Sprite* words = ze::Sprite::createWithSpriteFrameName("level_goal_words.png")) {
        words->setPosition(is.width * 0.5f, is.height - words->getContentSize().height * 1.1f);
        inner->addChild(words);
    }
    addTargets(inner);

    // Play and close.
    ze::Menu* menu = ze::Menu::create();
    menu->setPosition(0, 0);
    m_pBg->addChild(menu, 2, 3);
    GTAnimSprite* play = GTAnimSprite::createGTAnimSprite("button_play.png", false);
    GTAnimSprite* playPressed = GTAnimSprite::createGTAnimSprite("button_play.png", false);
    if (play && playPressed) {
        playPressed->setScale(1.05f);
        auto* item = ze::MenuItemSprite::create(play, playPressed, nullptr,
                                                ze::menuCallback(this, &LevelGoalLayer::onStart));
        item->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
        item->setPosition(s.width * 0.5f, s.height * 0.125f);
        menu->addChild(item, 0, 1);
    }
    ze::Sprite* close = ze::Sprite::createWithSpriteFrameName("button_close.png");
    ze::Sprite* closePressed = ze::Sprite::createWithSpriteFrameName("button_close.png");
    if (close && closePressed) {
        ze::Size cs = close->getContentSize();
        closePressed->setScale(1.05f);
        // The pressed picture is 5% larger, so moving it back by 2.5% keeps it centred: at 100
        // wide it spans -2.5 to 102.5.
        closePressed->setPosition(-cs.width * 0.025f, -cs.height * 0.025f);
        auto* item = ze::MenuItemSprite::create(close, closePressed, nullptr,
                                                ze::menuCallback(this, &LevelGoalLayer::onClose));
        item->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
        item->setPosition(s.width - cs.width * 0.45f, s.height - cs.height * 1.7f);
        menu->addChild(item, 0, 2);
    }

    moveToCenter();
    return true;
}

// Stores the level's targets and goal in DataManager as well as drawing them, so it matters even
// when nothing is shown. Each target gets an equal share of the panel's width, and the Jerry goal,
// if there is one, takes the last share.
void LevelGoalLayer::addTargets(ze::Sprite* inner) {
    DataManager* data = DataManager::getInstance();
    ze::Dictionary* config = data->getCurLevelConfig();
    ze::Array* targets = config ? config->get<ze::Array>("candyTarget") : nullptr;
    data->setCandyTarget(targets);
    const int mode = data->getGameMode();
    size_t count = targets ? targets->count() : 0;
    size_t slots = count;
    unsigned jerryGoal = 0;
    if (mode == 3 || mode == 4) {
        jerryGoal = static_cast<unsigned>(DataManager::getJerryGoal());
        data->setCurJerryGoal(jerryGoal);
        data->setCurJerryClear(0);
        ++slots;
    } else {
        // Resets both counters, so values from an earlier level do not carry over.
        data->setCurJerryGoal(0);
        data->setCurJerryClear(0);
    }
    // Protects the division below. The stored data has already been updated by now.
    if (slots == 0) return;
    const ze::Size is = inner->getContentSize();
    const float m = is.width * 0.05f;
    // With a width of 500 and three slots, m is 25 and step is 150, which puts the centres at 100,
    // 250 and 400.
    const float step = (is.width - 2 * m) / static_cast<float>(slots);
    auto addSlot = [&](ze::Sprite* icon, float x, int num) {
        icon->setPosition(x, is.height * 0.45f);
        inner->addChild(icon, 1);
        if (ze::LabelTTF* label = ze::LabelTTF::create(std::to_string(num), "DR_Agu.ttf", 35)) {
            label->setColor(ze::Color3B::BLACK);
            // Anchored by its top edge at the icon's bottom, so the number hangs below the
            // picture.
            label->setAnchorPoint(ze::Vec2(0.5f, 1.0f));
            label->setPosition(icon->getContentSize().width * 0.5f, 0);
            icon->addChild(label, 1, 1);
        }
    };
    for (size_t i = 0; i < count; ++i) {
        auto* target = targets->at<ze::Dictionary>(i);
        ze::Ref* type = target ? target->objectForKey("candyType") : nullptr;
        ze::Ref* num = target ? target->objectForKey("candyNum") : nullptr;
        ZASSERT(type, "candyType cannot be NULL");
        ZASSERT(num, "candyNum cannot be NULL");
        // A skipped entry leaves its place empty, since positions follow the index i; the others
        // do not move.
        if (!type || !num) continue;
        int candyType = target->intForKey("candyType");
        char frame[32];
        // Type 11 has a picture of its own; the rest follow the pattern, so type 3 uses
        // fruit_3_0.png.
        if (candyType == 11)
            std::snprintf(frame, sizeof frame, "flw12.png");
        else
            std::snprintf(frame, sizeof frame, "fruit_%d_0.png", candyType);
        ze::Sprite* icon = ze::Sprite::createWithSpriteFrameName(frame);
        if (!icon) {
            // Logged once for each picture name, however often the dialog opens. The empty sprite
            // still carries the number.
            if (ze::firstReport(std::string("target picture:") + frame))
                ZLOGE("target picture %s missing", frame);
            icon = ze::Sprite::create();
        }
        addSlot(icon, m + step * (static_cast<float>(i) + 0.5f), target->intForKey("candyNum"));
    }
    if (jerryGoal > 0) {
        ze::Sprite* ice = ze::Sprite::createWithSpriteFrameName("cover_ice.png");
        if (!ice) ice = ze::Sprite::create();
        // The centre of the last slot: with three slots and the numbers above, 25 + 150 * 2.5 =
        // 400.
        addSlot(ice, m + step * (static_cast<float>(slots) - 0.5f), static_cast<int>(jerryGoal));
    }
}

void LevelGoalLayer::moveToCenter() {
    DataManager::getInstance()->playEffect("remind_down.mp3");
    // The phase turns to Open when the panel arrives. The dimming runs on the layer itself for the
    // same 0.4 s.
    setDialogPhase(Phase::In);
    m_pBg->runAction(
        ze::Sequence::create({ze::EaseBackOut::create(ze::MoveTo::create(
                                  0.4f, ze::Vec2(m_winSize.width * 0.5f, m_winSize.height * 0.5f))),
                              ze::CallFunc::create([this] { setDialogPhase(Phase::Open); })}));
    runAction(ze::FadeTo::create(0.4f, 125));
}

void LevelGoalLayer::onStart(ze::Ref* sender) {
    (void)sender;
    if (getDialogPhase() == Phase::Out) return;
    DataManager* data = DataManager::getInstance();
    // Tested before the phase changes, so after the message the dialog is still open and can be
    // closed or tried again.
    if (!data->isCurLevelAvailable()) {
        // Refused by the data layer since the dialog opened: nothing is charged.
        std::string message = DataManager::levelUnavailableText(data->getCurLevel());
        if (!data->getLevelLoadError().empty()) message += "\n" + data->getLevelLoadError();
        zs::showMessageBox(message, "");
        return;
    }
    data->setLastPlayTime();
    setDialogPhase(Phase::Out);
    float w = m_pBg->getContentSize().width;
    // Also drops the slide-in's callback, which could otherwise set the phase back to Open.
    m_pBg->stopAllActions();
    m_pBg->runAction(ze::EaseBackInOut::create(
        ze::MoveTo::create(0.4f, ze::Vec2(m_winSize.width + w * 0.5f, m_winSize.height * 0.5f))));
    if (data->getLifeCount() > 0) {
        // The dialog leaves the tree before the level starts, and the extra reference keeps it
        // valid until release(). A failed start is only logged, and the dialog does not come back.
        retain();
        removeFromParent();
        std::string error;
        if (!PlayScene::startLevel(data->getCurLevel(), &error))
            ZLOGE("level did not start: %s", error.c_str());
        release();
    } else {
        // Waits until the 0.4 s slide is over, so the lives dialog does not overlap the departing
        // panel.
        runAction(ze::Sequence::create(
            {ze::DelayTime::create(0.45f), ze::CallFunc::create([this] { onShowBuyLife(); })}));
    }
}

void LevelGoalLayer::onShowBuyLife() {
    ze::Node* parent = getParent();
    if (!parent) return;
    if (BuyLife* dialog = BuyLife::create()) {
        dialog->setPosition(0, 0);
        dialog->setBuyLifeDelegate(this);
        // One z-order above this layer, under the tag that keyBackClicked() looks for.
        parent->addChild(dialog, getZOrder() + 1, kLivesDialogTag);
    }
}

void LevelGoalLayer::onClose(ze::Ref* sender) {
    (void)sender;
    if (getDialogPhase() == Phase::Out) return;
    setDialogPhase(Phase::Out);
    // Stops the panel's slide and the layer's fade, either of which may still be running if the
    // player closes early.
    m_pBg->stopAllActions();
    stopAllActions();
    DialogParts::slideOut(this, m_pBg, 0.4f, 0.5f, DialogParts::Ease::BackIn,
                          [this] { onAfterClose(); });
}

void LevelGoalLayer::onAfterClose() {
    ZLOG("onAfterClose");
    // A handler takes over completely: the layer then does not remove itself, so the handler has
    // to see to that.
    if (m_closeHandler) {
        ZLOG("执行关闭函数");
        m_closeHandler();
        return;
    }
    removeFromParent();
}

void LevelGoalLayer::keyBackClicked() {
    // The lives dialog in front takes the back key itself.
    if (getParent() && getParent()->getChildByTag(kLivesDialogTag)) return;
    ZLOG("keyBackClick");
    onClose(nullptr);
}

bool LevelGoalLayer::ccTouchBegan(ze::Touch* touch, ze::Event* event) {
    (void)touch;
    (void)event;
    return true;
}

// This layer is off screen in phase Out and its buttons no longer respond, so a new dialog takes
// its parent, tag and z-order and slides in afresh.
void LevelGoalLayer::onBuyLifeClosed() {
    ZLOG("LevelGoalLayer::onBuyLifeClosed");
    ze::Node* parent = getParent();
    if (!parent) return;
    // Keeps the layer alive after the removal, because m_closeHandler is still read below.
    retain();
    int tag = getTag(), z = getZOrder();
    removeFromParent();
    if (LevelGoalLayer* fresh = LevelGoalLayer::create()) {
        fresh->setPosition(0, 0);
        fresh->m_closeHandler = m_closeHandler;
        parent->addChild(fresh, z, tag);
    }
    release();
}

void LevelGoalLayer::updateCoin() {
    ZLOG("LevelGoalLayer::updateCoin");
    // The dialog can sit on the map or on the play scene. The map refreshes lives as well as
    // coins, the play scene only coins, and with another parent nothing happens.
    if (auto* map = dynamic_cast<MapScene*>(getParent())) {
        map->updateLifeUI(0);
        map->updateCoinUI();
    } else if (auto* play = dynamic_cast<PlayScene*>(getParent())) {
        play->updateCoinUI();
    }
}

void LevelGoalLayer::updateLife() {
    ZLOG("LevelGoalLayer::updateLife");
    // Unlike updateCoin(), this does nothing on the play scene.
    if (auto* map = dynamic_cast<MapScene*>(getParent())) map->updateLifeUI(0);
}

void LevelGoalLayer::onExit() {
    // Ends touch handling before the base class takes the layer out of the scene.
    setTouchEnabled(false);
    ze::LayerColor::onExit();
}
