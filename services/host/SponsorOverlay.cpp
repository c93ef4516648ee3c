/*
 * Runs one timed full-screen break at a time and calls a completion when it ends. show fills the
 * shared state and schedules finish with the director's scheduler; the layer in the scene is only
 * the picture of the break, so the timer runs on even if the layer could not be made or its scene
 * is gone. finish, reached from the timer or from finishNow, clears the state, removes the layer
 * and then runs the completion.
 */
#include "services/host/SponsorOverlay.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/text/LabelTTF.h"

namespace zs {

namespace {

// node holds its own reference, so finish can still ask the layer for its parent after the scene
// has dropped it.
struct OverlayState {
    bool showing = false;
    std::string kind;
    std::function<void()> done;
    ze::RefPtr<SponsorOverlay> node;
};

// Never destroyed: an overlay still showing at exit must not be released after the director.
OverlayState& state() {
    static OverlayState* s = new OverlayState();
    return *s;
}

// The timer is identified by this key together with the address of the state; scheduling and
// unscheduling must use the same pair.
const char* const kTimerKey = "zs.SponsorOverlay.finish";

}  // namespace

bool SponsorOverlay::show(const std::string& kind, const std::string& text, float seconds,
                          std::function<void()> done) {
    OverlayState& s = state();
    if (s.showing) {
        ZLOGW("host: a %s overlay is still showing; %s refused", s.kind.c_str(), kind.c_str());
        return false;
    }
    // Written as a negation so that NaN is caught along with zero and negative times. A positive
    // value is also needed by update, which divides by it.
    if (!(seconds > 0)) seconds = 0.1f;
    s.showing = true;
    s.kind = kind;
    s.done = std::move(done);
    s.node = nullptr;

    ze::Director* director = ze::Director::getInstance();
    if (ze::Scene* scene = director->getRunningScene()) {
        auto* overlay = new SponsorOverlay();
        if (overlay->initWithText(text, seconds)) {
            // Gives back the reference that came with new; the scene and s.node keep the layer
            // from here on. In the failing branch nothing else holds the layer yet, so it is
            // deleted directly.
            overlay->autorelease();
            scene->addChild(overlay, kZOrder, kTag);
            s.node = overlay;
        } else {
            delete overlay;
        }
    } else {
        ZLOGW("host: no running scene for the %s overlay; it runs unseen", kind.c_str());
    }
    director->getScheduler()->scheduleOnce([](float) { finish(); }, &state(), seconds, kTimerKey);
    ZLOGI("host: %s overlay for %.1f s", kind.c_str(), seconds);
    return true;
}

bool SponsorOverlay::isShowing() {
    return state().showing;
}

std::string SponsorOverlay::currentKind() {
    return state().showing ? state().kind : "";
}

void SponsorOverlay::finishNow() {
    if (!state().showing) return;
    // The pending timer must go first: the completion may start another overlay, which the old
    // timer would then end too early.
    ze::Director::getInstance()->getScheduler()->unschedule(kTimerKey, &state());
    finish();
}

void SponsorOverlay::finish() {
    OverlayState& s = state();
    if (!s.showing) return;
    // Everything is moved out and cleared before the completion runs, because it may call show
    // again. With the flag still set that call would be refused, and clearing afterwards would
    // wipe the new overlay's state.
    ze::RefPtr<SponsorOverlay> node = std::move(s.node);
    std::function<void()> done = std::move(s.done);
    s.showing = false;
    s.kind.clear();
    s.node = nullptr;
    s.done = nullptr;
    if (node && node->getParent()) node->removeFromParent();
    if (done) done();
}

bool SponsorOverlay::initWithText(const std::string& text, float seconds) {
    ze::Director* director = ze::Director::getInstance();
    ze::Size visible = director->getVisibleSize();
    ze::Vec2 origin = director->getVisibleOrigin();
    if (!initWithColor(ze::Color4B(0, 0, 0, 215), visible.width, visible.height)) return false;
    setPosition(origin);
    m_seconds = seconds;

    // At most 640 wide, or 85 percent of a narrow view: 1000 gives 640, 600 gives 510.
    float panelW = std::min(640.f, visible.width * 0.85f);
    float panelH = 260.f;
    ze::LayerColor* panel = ze::LayerColor::create(ze::Color4B(44, 36, 78, 255), panelW, panelH);
    panel->setPosition(ze::Vec2((visible.width - panelW) * 0.5f, (visible.height - panelH) * 0.5f));
    addChild(panel);

    if (ze::LabelTTF* label = ze::LabelTTF::create(text, "DR_Agu.ttf", 40)) {
        label->setPosition(ze::Vec2(panelW * 0.5f, panelH * 0.66f));
        panel->addChild(label);
    }

    // Leaves 40 on each side of the panel: a width of 640 gives a bar of 560.
    m_barWidth = panelW - 80.f;
    ze::LayerColor* track = ze::LayerColor::create(ze::Color4B(20, 16, 36, 255), m_barWidth, 24.f);
    track->setPosition(ze::Vec2(40.f, panelH * 0.22f));
    panel->addChild(track);
    m_bar = ze::LayerColor::create(ze::Color4B(255, 196, 64, 255), 0.f, 24.f);
    track->addChild(m_bar);

    setTouchEnabled(true);
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    scheduleUpdate();
    return true;
}

bool SponsorOverlay::ccTouchBegan(ze::Touch*, ze::Event*) {
    return true;
}

// Held while shown: the back key must not close what lies under a running break.
void SponsorOverlay::keyBackClicked() {
    ZLOG("host: the back key waits for the %s overlay to end", currentKind().c_str());
}

void SponsorOverlay::onEnter() {
    ze::LayerColor::onEnter();
    ze::TouchDispatcher::getInstance()->setKeypadHolder(this);
}

void SponsorOverlay::onExit() {
    ze::TouchDispatcher* td = ze::TouchDispatcher::getInstance();
    // Gives the back key up only if this layer still holds it, so that a later holder is not
    // dropped.
    if (td->getKeypadHolder() == this) td->setKeypadHolder(nullptr);
    ze::LayerColor::onExit();
}

// Only draws; the timer ends the overlay. After 1.5 of 3 seconds t is 0.5 and a 560 bar is 280
// wide. The clamp keeps the bar inside its track when a frame runs past the end.
void SponsorOverlay::update(float dt) {
    m_elapsed += dt;
    float t = std::clamp(m_elapsed / m_seconds, 0.f, 1.f);
    if (m_bar) m_bar->changeWidth(m_barWidth * t);
}

}  // namespace zs
