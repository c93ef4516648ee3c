/*
 * Runs a dialog from entry to exit. init() places the panel off screen, lets the subclass fill it
 * and then starts the slide-in; onClose() sends the panel out and leaves the last step to
 * onCloseAnimEnd(). The phase moves from In to Open to Out, and Out is what stops a second close
 * from starting the exit again.
 */
#include "Classes/dialogs/CommonLayer.h"

#include "Classes/data/DataManager.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"

bool CommonLayer::init() {
    if (!ze::LayerColor::initWithColor(ze::Color4B{0, 0, 0, 0})) return false;
    setTouchEnabled(true);
    setTouchMode(0);
    setTouchPriority(-128);
    setKeypadEnabled(true);
    m_winSize = ze::Director::getInstance()->getWinSize();
    initLayerBG();
    bool inner = initInner();
    moveToCenter();
    return inner;
}

void CommonLayer::initLayerBG() {
    const char* frame = getLayerBGSpriteFrameName();
    if (!frame) {
        ZASSERT(false, "Sprite frame name of BG cannot be NULL!");
        return;
    }
    m_pLayerBG = ze::Sprite::createWithSpriteFrameName(frame);
    // An empty sprite stands in for a missing frame, so the content and the slides still have a
    // node to work on.
    if (!m_pLayerBG) m_pLayerBG = ze::Sprite::create();
    m_pLayerBG->setPosition(-m_winSize.width * 0.5f, m_winSize.height * 0.5f);
    addChild(m_pLayerBG, 0, 1);
}

void CommonLayer::moveToCenter() {
    DataManager::getInstance()->playEffect("remind_down.mp3");
    setDialogPhase(Phase::In);
    if (m_pLayerBG)
        m_pLayerBG->runAction(ze::Sequence::create(
            {ze::EaseBackOut::create(ze::MoveTo::create(
                 0.4f, ze::Vec2(m_winSize.width * 0.5f, m_winSize.height * 0.5f))),
             ze::CallFunc::create([this] {
                 setDialogPhase(Phase::Open);
                 onAfterMoveToCenter();
             })}));
    runAction(ze::FadeTo::create(0.4f, 125));
}

void CommonLayer::onAfterMoveToCenter() {
    ZLOG("onAfterMoveToCenter");
}

void CommonLayer::onClose(ze::Ref* sender) {
    (void)sender;
    if (getDialogPhase() == Phase::Out) return;
    setDialogPhase(Phase::Out);
    DataManager::getInstance()->playEffect("remind_up.mp3");
    if (m_pLayerBG) {
        // A close during the slide-in must drop the opening sequence: its callback would set the
        // phase back to Open.
        m_pLayerBG->stopAllActions();
        // Half the panel's width takes its left edge past the window: with a window of 640 and a
        // panel of 500, the centre ends at 890.
        float w = m_pLayerBG->getContentSize().width;
        m_pLayerBG->runAction(ze::EaseBackIn::create(ze::MoveTo::create(
            0.4f, ze::Vec2(m_winSize.width + w * 0.5f, m_winSize.height * 0.5f))));
    }
    stopAllActions();
    runAction(ze::Sequence::create(
        {ze::FadeTo::create(0.4f, 0), ze::CallFunc::create([this] { onCloseAnimEnd(); })}));
}

bool CommonLayer::ccTouchBegan(ze::Touch* touch, ze::Event* event) {
    (void)touch;
    (void)event;
    return true;
}

void CommonLayer::keyBackClicked() {
    onClose(nullptr);
}

void CommonLayer::onExit() {
    ZLOG("onExit");
    setTouchEnabled(false);
    ze::LayerColor::onExit();
}
