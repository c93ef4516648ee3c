/*
 * Shows a panel that slides in over a darkening layer and sells a refill of lives or a higher
 * limit. The dialog phase goes from In to Open to Out, and the button handlers refuse work only in
 * Out, so a tap during the slide-in already counts. A purchase tells the delegate first and then
 * closes the dialog. Each way of closing goes through slideOut, whose end calls onAfterClose to
 * notify the delegate and remove the layer.
 */
#include "Classes/dialogs/BuyLife.h"

#include "Classes/data/DataManager.h"
#include "Classes/dialogs/BuyLifeDelegate.h"
#include "Classes/dialogs/DialogParts.h"
#include "Classes/dialogs/GameText.h"
#include "Classes/ui/UIUtils.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "services/host/MessageBox.h"

namespace {

// Lives up to the current limit (none when already there).
void fillLivesToLimit(DataManager* data) {
    unsigned count = data->getLifeCount(), limit = data->getLifeLimit();
    // The test also guards the unsigned subtraction, which would wrap to a huge number if the
    // count were above the limit. With 3 lives and a limit of 5 it gives 2.
    if (limit > count) data->giveLife(limit - count);
}

}  // namespace

BuyLife* BuyLife::create() {
    return ze::createWithInit<BuyLife>();
}

bool BuyLife::init() {
    if (!ze::LayerColor::initWithColor(ze::Color4B{0, 0, 0, 0})) return false;
    // Both settings are reset here, so the delegate and the play-on flag must be set after
    // create().
    m_pDelegate = nullptr;
    m_bShouldPlayOn = false;
    setTouchEnabled(true);
    setTouchMode(0);
    setTouchPriority(-128);
    setKeypadEnabled(true);
    m_winSize = ze::Director::getInstance()->getWinSize();

    m_pBg = ze::Sprite::createWithSpriteFrameName("common_bg.png");
    // An empty sprite stands in for a missing frame, since the code below and the later handlers
    // use m_pBg without a check.
    if (!m_pBg) m_pBg = ze::Sprite::create();
    // The panel starts centred half a screen left of the left edge: on a screen 640 wide it moves
    // from x = -320 to 320.
    m_pBg->setPosition(-m_winSize.width * 0.5f, m_winSize.height * 0.5f);
    addChild(m_pBg, 0, 1);
    ze::Size s = m_pBg->getContentSize();
    if (ze::Sprite* title = ze::Sprite::createWithSpriteFrameName("buy_life_title.png")) {
        title->setPosition(s.width * 0.5f, s.height * 0.9f);
        m_pBg->addChild(title);
    }
    if (ze::Sprite* words = ze::Sprite::createWithSpriteFrameName("buy_life_words.png")) {
        words->setPosition(s.width * 0.5f, s.height * 0.5f);
        m_pBg->addChild(words);
    }

    ze::Menu* menu = ze::Menu::create();
    menu->setPosition(0, 0);
    m_pBg->addChild(menu, 1, 3);
    if (auto* upgrade = UIUtils::createMenuItemSpriteWithAnim(
            "get_live_upgrade.png", ze::menuCallback(this, &BuyLife::onAddLimitLife))) {
        upgrade->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
        upgrade->setPosition(s.width * 0.5f, s.height * 0.35f);
        menu->addChild(upgrade, 0, 1);
    }
    if (auto* fill = UIUtils::createMenuItemSpriteWithAnim(
            "get_live_fill.png", ze::menuCallback(this, &BuyLife::onFillLife))) {
        fill->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
        fill->setPosition(s.width * 0.5f, s.height * 0.115f);
        menu->addChild(fill, 0, 2);
    }
    if (auto* close = UIUtils::createMenuItemSpriteWithAnim(
            "button_close.png", ze::menuCallback(this, &BuyLife::onClose))) {
        close->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
        ze::Size cs = close->getContentSize();
        close->setPosition(s.width - cs.width * 0.4f, s.height - cs.height * 1.7f);
        menu->addChild(close, 0, 3);
    }

    DataManager::getInstance()->playEffect("remind_down.mp3");
    setDialogPhase(Phase::In);
    m_pBg->runAction(
        ze::Sequence::create({ze::EaseBackOut::create(ze::MoveTo::create(
                                  0.4f, ze::Vec2(m_winSize.width * 0.5f, m_winSize.height * 0.5f))),
                              ze::CallFunc::create([this] { setDialogPhase(Phase::Open); })}));
    // The layer starts fully transparent and darkens in the same 0.4 seconds as the panel's slide.
    runAction(ze::FadeTo::create(0.4f, 125));
    return true;
}

void BuyLife::onFillLife(ze::Ref* sender) {
    (void)sender;
    if (getDialogPhase() == Phase::Out) return;
    DataManager* data = DataManager::getInstance();
    // Full lives are checked before coins, so a player with neither need nor money is told about
    // the lives. Both refusals return early and leave the dialog open.
    if (data->getLifeCount() >= data->getLifeLimit()) {
        zs::showMessageBox("You life is full!", "");
        return;
    }
    if (data->getCurCoins() < kFillPrice) {
        showNotEnoughCoins();
        return;
    }
    // The price and the lives are saved together: a crash between them loses neither.
    data->saveTogether([data] {
        if (data->buyGood("life_count", "BuyLife::onFillLife")) {
            fillLivesToLimit(data);
        }
    });
    afterPurchase();
}

void BuyLife::onAddLimitLife(ze::Ref* sender) {
    (void)sender;
    if (getDialogPhase() == Phase::Out) return;
    DataManager* data = DataManager::getInstance();
    if (data->getCurCoins() < kLimitPrice) {
        showNotEnoughCoins();
        return;
    }
    data->saveTogether([data] {
        if (data->buyGood("life_limit", "BuyLife::onAddLimitLife")) {
            // The limit goes up before the refill, because fillLivesToLimit reads the limit afresh
            // and fills up to the new one.
            data->giveLifeLimit(2);
            fillLivesToLimit(data);
        }
    });
    afterPurchase();
}

void BuyLife::afterPurchase() {
    if (m_pDelegate) {
        m_pDelegate->updateLife();
        m_pDelegate->updateCoin();
    }
    checkShouldPlayOn();
}

void BuyLife::showNotEnoughCoins() {
    // A friendly word instead of silence, between the two buttons; it fades after a moment.
    removeChildByTag(kMessageTag);
    ze::Node* text = dialogs::gameText("Not enough coins", 36, 200, 50, 30);
    if (!text) return;
    ze::Vec2 panel = m_pBg->getPosition();
    ze::Size s = m_pBg->getContentSize();
    // The label belongs to the layer, not the panel, so its place is worked out from the panel's
    // centre: down half the height to the bottom edge, then up 0.232 of it, about midway between
    // the buttons at 0.35 and 0.115.
    text->setPosition(panel.x, panel.y - s.height * 0.5f + s.height * 0.232f);
    addChild(text, 10, kMessageTag);
    text->runAction(ze::Sequence::create(
        {ze::DelayTime::create(1.2f), ze::FadeOut::create(0.5f), ze::RemoveSelf::create()}));
}

void BuyLife::slideOut() {
    setDialogPhase(Phase::Out);
    // Closing can begin during the slide-in. Its last step would set the phase back to Open and
    // let the buttons work again, so the running actions are stopped first.
    m_pBg->stopAllActions();
    stopAllActions();
    DialogParts::slideOut(this, m_pBg, 0.4f, 0.4f, DialogParts::Ease::BackIn,
                          [this] { onAfterClose(); });
}

// The flag does not decide whether the dialog closes while it is in a scene: it adds the closing
// sound, and skips everything if the layer has already been removed from its parent.
void BuyLife::checkShouldPlayOn() {
    if (m_bShouldPlayOn) {
        if (!getParent()) return;
        DataManager::getInstance()->playEffect("remind_up.mp3");
    }
    slideOut();
}

void BuyLife::onClose(ze::Ref* sender) {
    (void)sender;
    // A second tap or back key during the slide-out is ignored, so the closing steps are not
    // started twice.
    if (getDialogPhase() == Phase::Out) return;
    DataManager::getInstance()->playEffect("remind_up.mp3");
    slideOut();
}

void BuyLife::onAfterClose() {
    ZLOG("BuyLife::onAfterClose");
    retain();  // the delegate may rebuild the scene's dialogs
    if (m_pDelegate) {
        ZLOG("BuyLife::onAfterClose->>onBuyLifeClosed");
        m_pDelegate->onBuyLifeClosed();
    }
    removeFromParent();
    // Must stay the last step: it gives up the reference taken above, and the dialog may be freed
    // here.
    release();
}

bool BuyLife::ccTouchBegan(ze::Touch* touch, ze::Event* event) {
    (void)touch;
    (void)event;
    // Accepts every touch it is offered, wherever it lands, including those outside the panel.
    return true;
}

void BuyLife::keyBackClicked() {
    ZLOG("keyBackClick");
    // The back key closes like the button; onClose does not use its sender, so null is fine.
    onClose(nullptr);
}

void BuyLife::onExit() {
    setTouchEnabled(false);
    ze::LayerColor::onExit();
}
