/*
 * Asks the player to confirm leaving the level and carries out the answer. init() builds the panel
 * at scale 0 and starts its growth itself. onClose() and onSure() both go through shrink(), whose
 * phase Out blocks later presses, and then wait on the layer until the panel has shrunk. Closing
 * runs the handler and removes the layer; confirming removes it and calls PlayScene::leaveLevel().
 */
#include "Classes/dialogs/QuitLayer.h"

#include "Classes/dialogs/DialogParts.h"
#include "Classes/host/AdUtilsAndroid.h"
#include "Classes/play/PlayScene.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"

QuitLayer* QuitLayer::create() {
    auto* layer = new QuitLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool QuitLayer::init() {
    if (!ze::Layer::init()) return false;
    setTouchEnabled(true);
    setTouchMode(0);
    setTouchPriority(-128);
    setKeypadEnabled(true);

    ze::Size win = ze::Director::getInstance()->getWinSize();
    m_pBg = ze::Sprite::createWithSpriteFrameName("common_bg.png");
    // An empty sprite stands in for a missing picture, so m_pBg is never null in the code that
    // uses it unchecked.
    if (!m_pBg) {
        ZLOGE("QuitLayer: the panel \"common_bg.png\" is missing");
        m_pBg = ze::Sprite::create();
    }
    m_pBg->setPosition({win.width * 0.5f, win.height * 0.5f});
    m_pBg->setScale(0);
    addChild(m_pBg, 0, DialogParts::kTagPanel);
    // The content size ignores the scale, so the layout comes out right although the panel is at
    // scale 0. On a panel 800 high, sure sits at 208 and cancel at 96.
    ze::Size p = m_pBg->getContentSize();
    if (ze::Sprite* title = ze::Sprite::createWithSpriteFrameName("pause_title.png")) {
        title->setPosition({p.width * 0.5f, p.height * 0.9f});
        m_pBg->addChild(title, 1);
    }
    if (ze::Sprite* words = ze::Sprite::createWithSpriteFrameName("quit_words.png")) {
        words->setPosition({p.width * 0.5f, p.height * 0.75f});
        m_pBg->addChild(words, 1);
    }
    if (ze::Sprite* inner = ze::Sprite::createWithSpriteFrameName("common_inner_bg.png")) {
        inner->setPosition({p.width * 0.5f, p.height * 0.52f});
        m_pBg->addChild(inner, 0, DialogParts::kTagInner);
        if (ze::Sprite* words = ze::Sprite::createWithSpriteFrameName("pause_words.png")) {
            // These words are a child of the inner panel, so they are centred by its size and not
            // by the outer panel's.
            ze::Size in = inner->getContentSize();
            words->setPosition({in.width * 0.5f, in.height * 0.5f});
            inner->addChild(words);
        }
    }

    auto* menu = ze::Menu::create();
    menu->setPosition({0, 0});
    m_pBg->addChild(menu, 2, DialogParts::kTagMenu);
    if (auto* close = DialogParts::button("button_close.png", true,
                                          ze::menuCallback(this, &QuitLayer::onClose))) {
        ze::Size c = close->getContentSize();
        close->setPosition({p.width - c.width / 3, p.height - c.height * 1.7f});
        menu->addChild(close, 0, kTagClose);
    }
    if (auto* sure = DialogParts::button("quit_sure.png", true,
                                         ze::menuCallback(this, &QuitLayer::onSure))) {
        sure->setPosition({p.width * 0.5f, p.height * 0.26f});
        menu->addChild(sure, 0, kTagSure);
    }
    if (auto* cancel = DialogParts::button("quit_cancel.png", true,
                                           ze::menuCallback(this, &QuitLayer::onClose))) {
        cancel->setPosition({p.width * 0.5f, p.height * 0.12f});
        menu->addChild(cancel, 0, kTagCancel);
    }

    setDialogPhase(Phase::In);
    m_pBg->runAction(
        ze::Sequence::create({ze::EaseBackOut::create(ze::ScaleTo::create(0.6f, 1.f)),
                              ze::CallFunc::create([this] { setDialogPhase(Phase::Open); })}));
    return true;
}

// Stopping the panel's actions also drops the pending callback that would set the phase to Open.
// The new scaling starts from the current size, so a panel caught half grown shrinks from there.
// The phase must be tested before the call, as both callers do.
void QuitLayer::shrink() {
    setDialogPhase(Phase::Out);
    m_pBg->stopAllActions();
    m_pBg->runAction(ze::EaseBackIn::create(ze::ScaleTo::create(0.6f, 0.f)));
}

void QuitLayer::onClose(ze::Ref*) {
    if (getDialogPhase() == Phase::Out) return;
    shrink();
    // The wait equals the 0.6 s shrink. It runs on the layer, because shrink() clears and reuses
    // the panel's actions.
    runAction(ze::Sequence::create({ze::DelayTime::create(0.6f), ze::CallFunc::create([this] {
                                        retain();
                                        // Called before the removal, with the extra reference
                                        // keeping m_onClose and the layer alive.
                                        if (m_onClose) m_onClose();
                                        removeFromParent();
                                        autorelease();
                                    })}));
}

void QuitLayer::onSure(ze::Ref*) {
    if (getDialogPhase() == Phase::Out) return;
    shrink();
    runAction(ze::Sequence::create({ze::DelayTime::create(0.7f), ze::CallFunc::create([this] {
                                        // A test play skips the advertisement but still leaves the
                                        // level below.
                                        if (!PlayScene::isTestPlay()) AdUtilsAndroid::showAdmob();
                                        retain();
                                        removeFromParent();
                                        // The level is left after the dialog is out of the tree;
                                        // the reference taken above keeps the layer valid until
                                        // this callback ends.
                                        PlayScene::leaveLevel();
                                        autorelease();
                                    })}));
}

bool QuitLayer::ccTouchBegan(ze::Touch*, ze::Event*) {
    return true;
}

// The back key means no: it takes the cancel path and so runs the close handler.
void QuitLayer::keyBackClicked() {
    onClose(nullptr);
}

void QuitLayer::onExit() {
    setTouchEnabled(false);
    ze::Layer::onExit();
}
