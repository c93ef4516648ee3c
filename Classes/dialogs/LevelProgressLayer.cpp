/*
 * Lets the player pay to go on or give up once a level has ended. create() stores the reason
 * before init() builds the panel, because the reason line is drawn there. Both answers share
 * m_bClosing, so the first accepted one locks out the other, and both look up the play scene with
 * getParent(). Playing on removes the layer at once and then resumes the game, while giving up
 * slides the panel out and puts the failed dialog in its place with the same reason.
 */
#include "Classes/dialogs/LevelProgressLayer.h"

#include "Classes/data/DataManager.h"
#include "Classes/dialogs/DialogParts.h"
#include "Classes/dialogs/GameText.h"
#include "Classes/dialogs/LevelFailedLayer.h"
#include "Classes/host/MobClickCpp.h"
#include "Classes/play/PlayScene.h"
#include "engine/actions/Actions.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"

LevelProgressLayer* LevelProgressLayer::create(LevelEndReason reason) {
    auto* layer = new LevelProgressLayer();
    layer->m_reason = reason;
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool LevelProgressLayer::init() {
    DataManager* data = DataManager::getInstance();
    if (!initWithColor({0, 0, 0, 125})) return false;
    setKeypadEnabled(true);

    m_pBg = DialogParts::addPanel(this, "LevelProgressLayer");
    ze::Size p = m_pBg->getContentSize();

    if (ze::Sprite* words = ze::Sprite::createWithSpriteFrameName("level_progress_words.png")) {
        words->setPosition({p.width * 0.5f, p.height * 0.75f});
        m_pBg->addChild(words, 1);
    }
    DialogParts::addLevelTitle(m_pBg, data->getCurLevel());
    // Kept outside the if, because the reason line below is placed from its lower edge.
    ze::Sprite* inner = ze::Sprite::createWithSpriteFrameName("common_inner_bg.png");
    if (inner) {
        inner->setPosition({p.width * 0.5f, p.height * 0.48f});
        m_pBg->addChild(inner, 0, DialogParts::kTagInner);
        DialogParts::addTargets(inner, 0.58f, true);
    }

    auto* menu = ze::Menu::create();
    menu->setPosition({0, 0});
    m_pBg->addChild(menu, 2, DialogParts::kTagMenu);
    auto* playOn = DialogParts::button("button_playon.png", true,
                                       ze::menuCallback(this, &LevelProgressLayer::onPlayOn));
    if (playOn) {
        playOn->setPosition({p.width * 0.5f, p.height * 0.15f});
        menu->addChild(playOn, 0, kTagPlayOn);
    }
    // Why the level ended, between the targets and the play-on button (the two lines of the
    // words leave no room above the targets).
    {
        // The menu sits at (0,0), so the button's box can be compared with the inner panel's. With
        // both pictures missing and a panel 600 high, top is 180, bottom is 120 and the line lands
        // at 150.
        const float top = inner ? inner->getBoundingBox().getMinY() : p.height * 0.3f;
        const float bottom = playOn ? playOn->getBoundingBox().getMaxY() : p.height * 0.2f;
        DialogParts::addReasonLine(m_pBg, levelEndReasonText(m_reason), (top + bottom) / 2);
    }
    if (auto* close = DialogParts::button("button_close.png", false,
                                          ze::menuCallback(this, &LevelProgressLayer::onGiveUp))) {
        ze::Size c = close->getContentSize();
        close->setPosition({p.width - c.width * 0.4f, p.height - c.height * 1.7f});
        menu->addChild(close, 0, kTagClose);
    }

    // The button handlers test m_bClosing and not the phase, so an answer given during the slide
    // counts.
    DialogParts::slideIn(this, m_pBg, 0.4f, DialogParts::Ease::BackOut,
                         [this] { setDialogPhase(Phase::Open); });
    return true;
}

void LevelProgressLayer::onPlayOn(ze::Ref*) {
    if (m_bClosing) return;
    DataManager* data = DataManager::getInstance();
    // Playing on is free in a test play.
    const bool free = PlayScene::isTestPlay();
    // Exactly 300 coins is enough; 299 is refused. The refusal returns before m_bClosing is set,
    // so the buttons keep working.
    if (!free && data->getCurCoins() < kPlayOnPrice) {
        showNotEnoughCoins();
        return;
    }
    // Set before the coins are taken, so a second press cannot charge twice.
    m_bClosing = true;
    setDialogPhase(Phase::Out);
    if (!free) {
        data->takeCurCoins(kPlayOnPrice);
        umeng::MobClickCpp::use("AddMove", 1, kPlayOnPrice);
    }
    // Looked up before the removal, after which getParent() no longer leads to the scene.
    auto* play = dynamic_cast<PlayScene*>(getParent());
    if (play) play->updateCoinUI();
    // The extra reference keeps the layer alive while its own button callback is still running;
    // autorelease() gives it back later.
    retain();
    removeFromParent();
    if (play) play->playOnGame();
    autorelease();
}

void LevelProgressLayer::showNotEnoughCoins() {
    // The lives dialog's words: a label over the panel that fades after a moment.
    removeChildByTag(kTagMessage);
    ze::Node* text = dialogs::gameText("Not enough coins", 40, 255, 255, 255);
    if (!text) return;
    ze::Size win = ze::Director::getInstance()->getWinSize();
    text->setPosition({win.width * 0.5f, win.height * 0.5f + 20});
    addChild(text, 10, kTagMessage);
    text->runAction(ze::Sequence::create(
        {ze::DelayTime::create(1.2f), ze::FadeOut::create(0.5f), ze::RemoveSelf::create()}));
}

void LevelProgressLayer::onGiveUp(ze::Ref*) {
    if (m_bClosing) return;
    m_bClosing = true;
    setDialogPhase(Phase::Out);
    auto* play = dynamic_cast<PlayScene*>(getParent());
    if (play) play->candyMoveAway();
    DataManager::getInstance()->playEffect("remind_up.mp3");
    m_pBg->runAction(
        ze::EaseBackIn::create(ze::MoveTo::create(0.4f, DialogParts::offRight(m_pBg))));
    // The panel needs 0.4 s to leave, so the swap comes 0.1 s after it has gone.
    runAction(ze::Sequence::create(
        {ze::DelayTime::create(0.5f), ze::CallFunc::create([this] {
             ze::Node* parent = getParent();
             // The failed dialog is added before this layer goes. If it cannot be created, this
             // layer is still removed.
             if (LevelFailedLayer* failed = LevelFailedLayer::create(m_reason); failed && parent) {
                 failed->setPosition({0, 0});
                 parent->addChild(failed, LevelFailedLayer::kZOrder, LevelFailedLayer::kTag);
             }
             retain();
             removeFromParent();
             autorelease();
         })}));
}

// The back key counts as giving up, so it never spends coins.
void LevelProgressLayer::keyBackClicked() {
    onGiveUp(nullptr);
}
