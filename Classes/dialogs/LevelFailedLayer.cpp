/*
 * Shows a lost level and offers a retry or the way out. The init step builds the panel from the
 * current level's data and the reason given to create, slides it in, and outside a test play
 * reports the failure and asks for an advertisement. A retry costs a life and replaces the scene;
 * without a life it opens the lives dialog as a child, whose tag then marks it as open for the
 * other handlers. m_bClosing is set once the player is leaving, so that a second press cannot
 * leave or pay again.
 */
#include "Classes/dialogs/LevelFailedLayer.h"

#include <cstdio>

#include "Classes/data/DataManager.h"
#include "Classes/dialogs/BuyLife.h"
#include "Classes/dialogs/DialogParts.h"
#include "Classes/host/AdUtilsAndroid.h"
#include "Classes/host/MobClickCpp.h"
#include "Classes/play/PlayScene.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"

LevelFailedLayer* LevelFailedLayer::create(LevelEndReason reason) {
    auto* layer = new LevelFailedLayer();
    // Set before init, which writes the reason line on the panel.
    layer->m_reason = reason;
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool LevelFailedLayer::init() {
    DataManager* data = DataManager::getInstance();
    if (!initWithColor({0, 0, 0, 0})) return false;
    setTouchEnabled(true);
    setTouchMode(0);
    setTouchPriority(-128);
    setKeypadEnabled(true);

    m_pBg = DialogParts::addPanel(this, "LevelFailedLayer");
    ze::Size p = m_pBg->getContentSize();

    ze::Sprite* words = ze::Sprite::createWithSpriteFrameName("level_fail_words.png");
    if (words) {
        words->setPosition({p.width * 0.5f, p.height * 0.75f});
        m_pBg->addChild(words, 1);
    }
    DialogParts::addLevelTitle(m_pBg, data->getCurLevel());
    ze::Sprite* inner = ze::Sprite::createWithSpriteFrameName("common_inner_bg.png");
    if (inner) {
        inner->setPosition({p.width * 0.5f, p.height * 0.43f});
        m_pBg->addChild(inner, 0, DialogParts::kTagInner);
        DialogParts::addTargets(inner, 0.58f, true);
    }
    // Why the level ended, between the words and the targets: in the lower part of the gap
    // from the words' middle (their picture has room around the letters) to the inner panel.
    {
        // Both heights are in panel coordinates, with fixed fallbacks for missing pictures. With
        // both missing, the line lands at 0.6 + (0.75 - 0.6) * 0.4 = 0.66 of the panel height.
        const float bottom = inner ? inner->getBoundingBox().getMaxY() : p.height * 0.6f;
        const float top = words ? words->getPositionY() : p.height * 0.75f;
        DialogParts::addReasonLine(m_pBg, levelEndReasonText(m_reason),
                                   bottom + (top - bottom) * 0.4f);
    }

    auto* menu = ze::Menu::create();
    menu->setPosition({0, 0});
    m_pBg->addChild(menu, 2, DialogParts::kTagMenu);
    if (auto* close = DialogParts::button("button_close.png", false,
                                          ze::menuCallback(this, &LevelFailedLayer::onClose))) {
        ze::Size c = close->getContentSize();
        // The close button sits below the corner by 1.7 of its width (its height elsewhere).
        close->setPosition({p.width - c.width * 0.4f, p.height - c.width * 1.7f});
        menu->addChild(close, 0, kTagClose);
    }
    if (auto* retry = DialogParts::button("button_retry.png", true,
                                          ze::menuCallback(this, &LevelFailedLayer::playAgain))) {
        retry->setPosition({p.width * 0.5f, p.height * 0.2f});
        menu->addChild(retry, 0, kTagRetry);
    }

    const bool test = PlayScene::isTestPlay();
    if (!test && DataManager::getIsShowAd()) data->resetLastPlayTime();
    DialogParts::slideIn(this, m_pBg, 0.4f, DialogParts::Ease::BackInOut,
                         [this] { setDialogPhase(Phase::Open); });
    // A test play reports no level and shows no advertisement.
    if (test) return true;
    // The level number goes to the analytics as text; sixteen characters are enough for any 32-bit
    // int.
    char level[16];
    std::snprintf(level, sizeof level, "%d", data->getCurLevel());
    umeng::MobClickCpp::failLevel(level);
    AdUtilsAndroid::showAdmob();
    return true;
}

void LevelFailedLayer::playAgain(ze::Ref*) {
    // Ignores the press when the layer is already leaving or the lives dialog is open, so neither
    // a second life is taken nor a second dialog stacked.
    if (m_bClosing || getChildByTag(kTagBuyLife)) return;
    DataManager* data = DataManager::getInstance();
    // A test play starts again for free.
    if (PlayScene::isTestPlay()) {
        m_bClosing = true;
        setDialogPhase(Phase::Out);
        retain();
        removeFromParent();
        PlayScene::restartTestPlay();
        autorelease();
        return;
    }
    if (data->getLifeCount() >= 1) {
        m_bClosing = true;
        setDialogPhase(Phase::Out);
        // The life is paid before the new play scene is created, and m_bClosing above makes sure
        // this happens once per dialog.
        data->takeLife(1);
        // Keeps the layer alive through its own removal and the scene change that follows;
        // autorelease returns the reference afterwards.
        retain();
        removeFromParent();
        ze::Director::getInstance()->replaceScene(PlayScene::createScene());
        autorelease();
        return;
    }
    // No life: the lives dialog opens on top; the player retries once lives are bought.
    BuyLife* buy = BuyLife::create();
    // m_bClosing is still false on this path, so retry and close work again once the lives dialog
    // has gone.
    if (!buy) return;
    buy->setShouldPlayOn(true);
    buy->setPosition({0, 0});
    // The tag is what playAgain and keyBackClicked look up to tell that the lives dialog is open.
    addChild(buy, 10, kTagBuyLife);
}

// Blocks further presses first, then slides the panel out, and leaves the level when the slide has
// ended. The callback retains the layer because leaveLevel is called after the layer has been
// removed from its parent.
void LevelFailedLayer::onClose(ze::Ref*) {
    if (m_bClosing) return;
    m_bClosing = true;
    setDialogPhase(Phase::Out);
    DataManager::getInstance()->playEffect("remind_up.mp3");
    DialogParts::slideOut(this, m_pBg, 0.4f, 0.5f, DialogParts::Ease::BackIn, [this] {
        retain();
        removeFromParent();
        PlayScene::leaveLevel();
        autorelease();
    });
}

// Claims the touch wherever it lands, on the panel or beside it.
bool LevelFailedLayer::ccTouchBegan(ze::Touch*, ze::Event*) {
    return true;
}

void LevelFailedLayer::keyBackClicked() {
    // The lives dialog on top answers the key itself.
    if (getChildByTag(kTagBuyLife)) return;
    // Null will do as the sender, since onClose does not use it. Repeated key presses are stopped
    // by m_bClosing there.
    onClose(nullptr);
}

void LevelFailedLayer::onExit() {
    setTouchEnabled(false);
    ze::LayerColor::onExit();
}
