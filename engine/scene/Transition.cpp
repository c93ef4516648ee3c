/*
 * Runs a timed colour overlay above two scenes while it is itself the director's running scene.
 * onEnter starts the incoming scene and schedules update, which moves the overlay's opacity and
 * flips m_switched; visit reads that flag to choose the scene to draw. At full progress update
 * queues the incoming scene with the director, and onExit then shuts down the old one.
 */
#include "engine/scene/Transition.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/Touch.h"
#include "engine/scene/Director.h"

namespace ze {

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    auto* t = new TransitionFade();
    if (t->initWithDuration(duration, scene, color)) {
        t->autorelease();
        return t;
    }
    delete t;
    return nullptr;
}

bool TransitionFade::initWithDuration(float duration, Scene* scene, const Color3B& color) {
    ZASSERT(scene != nullptr, "TransitionFade: scene is null");
    if (!scene || !Scene::init()) return false;
    m_duration = std::max(duration, 0.f);
    m_color = color;
    setRetained(m_inScene, scene);
    m_overlay = LayerColor::create(Color4B(color.r, color.g, color.b, 0));
    addChild(m_overlay, 1000);
    return true;
}

TransitionFade::~TransitionFade() {
    if (m_inScene) m_inScene->release();
    if (m_outScene) m_outScene->release();
}

float TransitionFade::getProgress() const {
    if (m_duration <= 0) return 1.f;
    return std::min(1.f, m_elapsed / m_duration);
}

void TransitionFade::onEnter() {
    Scene::onEnter();
    TouchDispatcher::getInstance()->setDispatchEvents(false);
    if (m_outScene) m_outScene->onExitTransitionDidStart();
    if (m_inScene && !m_inScene->isRunning()) m_inScene->onEnter();
    m_elapsed = 0;
    m_switched = m_outScene == nullptr;
    m_finished = false;
    m_overlay->setOpacity(m_outScene ? 0 : 255);
    scheduleUpdate();
}

void TransitionFade::update(float dt) {
    if (m_finished) return;
    m_elapsed += dt;
    float half = m_duration * 0.5f;
    float p = getProgress();
    // The small tolerance lets a sum of float steps that lands just short of the duration finish
    // on this step; a zero duration finishes on the first.
    if (half <= 0 || m_elapsed + 1e-6f >= m_duration) p = 1.f;
    // In a 2-second fade, 0.5 s gives p = 0.25 and opacity 127.5 + 0.5 = 128; 1.5 s gives 128
    // again on the way down.
    if (p < 0.5f) {
        m_overlay->setOpacity(static_cast<uint8_t>(255.f * p * 2.f + 0.5f));
    } else {
        m_switched = true;
        m_overlay->setOpacity(static_cast<uint8_t>(std::max(0.f, 255.f * (1.f - p) * 2.f) + 0.5f));
    }
    if (p >= 1.f) {
        m_finished = true;
        unscheduleUpdate();
        Director::getInstance()->replaceScene(m_inScene);
    }
}

// Neither scene is a child, so the chosen one is drawn by hand first and Scene::visit then puts
// the overlay on top.
void TransitionFade::visit(Renderer* renderer, const AffineTransform& parentToWorld) {
    if (!m_visible) return;
    Scene* shown = m_switched ? m_inScene : m_outScene;
    if (shown) shown->visit(renderer, parentToWorld);
    Scene::visit(renderer, parentToWorld);
}

void TransitionFade::onExit() {
    Scene::onExit();
    TouchDispatcher::getInstance()->setDispatchEvents(true);
    if (m_outScene) {
        // Holds the old scene until this block ends, so it outlives its own exit calls and the
        // release of m_outScene.
        RefPtr<Scene> out(m_outScene);
        if (out->isRunning()) out->onExit();
        out->cleanup();
        setRetained(m_outScene, static_cast<Scene*>(nullptr));
    }
    if (m_inScene) {
        if (m_inContinues) {
            m_inScene->onEnterTransitionDidFinish();
        } else if (m_inScene->isRunning()) {
            m_inScene->onExitTransitionDidStart();
            m_inScene->onExit();
            m_inScene->cleanup();
        }
    }
}

}  // namespace ze
