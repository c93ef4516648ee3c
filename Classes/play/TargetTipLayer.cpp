/*
 * Runs the tip as a chain of timed steps. init builds the picture above the screen and calls
 * moveToCenter, which drops it and sets a timer; the timer or a tap calls moveAway, and the end of
 * that flight calls onMoveAway, which runs the handler and removes the layer. m_bMovingAway lets
 * the flight start only once, whichever comes first.
 */
#include "Classes/play/TargetTipLayer.h"

#include "Classes/data/DataManager.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"

namespace {
const char* const kMoveAway = "moveAway";
}

TargetTipLayer* TargetTipLayer::create(GoalType goalType, ze::Ref* target, Handler handler) {
    return ze::createWithInit<TargetTipLayer>(goalType, target, std::move(handler));
}

bool TargetTipLayer::init(GoalType goalType, ze::Ref* target, Handler handler) {
    if (!ze::LayerColor::initWithColor(ze::Color4B(0, 0, 0, 125))) return false;
    setTouchEnabled(true);
    setTouchMode(1);
    setTouchPriority(-128);
    setSwallowsTouches(true);

    m_eGoalType = goalType;
    m_pTarget = target;
    m_pfnHandler = std::move(handler);
    m_bMovingAway = false;
    m_winSize = ze::Director::getInstance()->getWinSize();

    // Another goal type gets no picture, yet the darkened layer still keeps the same timing and
    // calls its handler.
    const char* frame = goalType == GoalCollect ? "goalTip_collect.png"
                        : goalType == GoalMud   ? "goalTip_mud.png"
                                                : nullptr;
    if (frame) m_pTipSprite = ze::Sprite::createWithSpriteFrameName(frame);
    if (m_pTipSprite) {
        addChild(m_pTipSprite);
        // Centred half a screen above the top edge: in a window 960 high, at 1440.
        m_pTipSprite->setPosition(m_winSize.width * 0.5f, m_winSize.height * 1.5f);
    }
    moveToCenter();
    return true;
}

void TargetTipLayer::moveToCenter() {
    DataManager::getInstance()->playEffect("remind_down.mp3");
    auto* director = ze::Director::getInstance();
    ze::Size vs = director->getVisibleSize();
    ze::Vec2 o = director->getVisibleOrigin();
    if (m_pTipSprite) {
        m_pTipSprite->runAction(ze::Sequence::create(
            {ze::DelayTime::create(0.5f),
             ze::EaseBackOut::create(ze::MoveTo::create(
                 0.5f, ze::Vec2(o.x + vs.width * 0.5f, o.y + vs.height * 0.5f)))}));
    }
    // The three seconds include the 0.5 s wait and the 0.5 s drop, so the picture rests for about
    // two.
    schedule([this](float dt) { moveAway(dt); }, 3.0f, kMoveAway);
}

void TargetTipLayer::moveAway(float) {
    if (m_bMovingAway) return;
    m_bMovingAway = true;
    // The timer repeats, so it is stopped at its first call.
    unschedule(kMoveAway);
    DataManager::getInstance()->playEffect("remind_up.mp3");
    auto* director = ze::Director::getInstance();
    ze::Size vs = director->getVisibleSize();
    ze::Vec2 o = director->getVisibleOrigin();
    ze::FiniteTimeAction* leave = ze::Sequence::create(
        {ze::EaseBackIn::create(
             ze::MoveTo::create(0.5f, ze::Vec2(o.x + vs.width * 0.5f, o.y + vs.height * 1.5f))),
         ze::DelayTime::create(0.1f), ze::CallFunc::create([this] { onMoveAway(); })});
    // Without a picture the same timing runs on the layer itself.
    if (m_pTipSprite)
        m_pTipSprite->runAction(leave);
    else
        runAction(leave);
}

void TargetTipLayer::onMoveAway() {
    retain();  // the handler may replace the scene; stay alive to the end of this call
    // The handler runs before the removal, because leaving the scene goes through onExit, which
    // clears it.
    if (m_pTarget && m_pfnHandler) m_pfnHandler();
    removeFromParentAndCleanup(true);
    release();
}

bool TargetTipLayer::ccTouchBegan(ze::Touch*, ze::Event*) {
    // Still claimed while the tip flies off, so the tap does not reach what lies below.
    if (m_bMovingAway) return true;
    unschedule(kMoveAway);
    stopAllActions();
    moveAway(0);
    return true;
}

void TargetTipLayer::onExit() {
    m_pTarget = nullptr;
    m_pfnHandler = nullptr;
    ze::LayerColor::onExit();
}
