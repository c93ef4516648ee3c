/*
 * Runs the game's scenes: it holds the running scene and the one waiting to replace it, advances
 * the scheduler, draws, and maps design coordinates to frame pixels. mainLoop is the heart of it:
 * a pending end is handled first, then extra undrawn steps, the scene switch, the update, the
 * drawing and the autorelease drain. Scene changes and end() are only noted when asked for and
 * carried out by mainLoop, so game code can request them in the middle of an update. Sizes and
 * policy feed updateScale, whose scales serve both drawing and touch conversion.
 */
#include "engine/scene/Director.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Redraw.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Touch.h"
#include "engine/nodes/Action.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transition.h"

namespace ze {

namespace {

// A scene that was waiting to run and will not (replaced before its frame came, or dropped at
// the end): it never entered, so nothing else cleans it up, and the actions its nodes were
// given while it was being built would keep those nodes (and all they hold) in the action
// manager for good. They are stopped here; a fade's own scene goes the same way.
void dropPendingScene(Scene* scene, const Scene* running, const Scene* next) {
    // The running scene and the new waiting one are spared, because cleaning them would stop
    // actions that are still wanted.
    auto unused = [&](Scene* s) { return s && s != running && s != next && !s->isRunning(); };
    if (!unused(scene)) return;
    scene->cleanup();
    if (auto* fade = dynamic_cast<TransitionFade*>(scene); fade && unused(fade->getInScene()))
        fade->getInScene()->cleanup();
}

}  // namespace

Stage* Stage::get() {
    return Director::getInstance();
}

Director* Director::getInstance() {
    // Allocated on first use and never deleted, so no destructor runs at program exit.
    static Director* d = new Director();
    return d;
}

Director::Director() {
    m_scheduler = new Scheduler();
    m_actionManager = new ActionManager();
    ActionManager* am = m_actionManager;
    // Actions have no loop of their own: the scheduler drives them through this entry, which
    // reset() relies on surviving unscheduleAll.
    m_scheduler->scheduleUpdate([am](float dt) { am->update(dt); }, am, Scheduler::PRIORITY_SYSTEM,
                                false);
    updateScale();
}

TouchDispatcher* Director::getTouchDispatcher() const {
    return TouchDispatcher::getInstance();
}

// --- scenes ---

void Director::runWithScene(Scene* scene) {
    ZASSERT(scene != nullptr, "runWithScene: scene is null");
    if (!scene) return;
    // Only a first scene enters at once; with one already running, the new scene waits for the
    // next step.
    if (m_runningScene) {
        replaceScene(scene);
        return;
    }
    // An end() left over from before would otherwise make the next mainLoop purge this scene.
    m_ended = false;
    m_endPending = false;
    scene->retain();
    m_runningScene = scene;
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
    startAnimation();
}

void Director::replaceScene(Scene* scene) {
    ZASSERT(scene != nullptr, "replaceScene: scene is null");
    if (!scene) return;
    // Holds the old waiting scene across setRetained, so dropPendingScene can still examine it.
    // Asking for the same scene twice leaves it untouched, since it is then also the next one.
    RefPtr<Scene> dropped(m_nextScene);
    setRetained(m_nextScene, scene);
    dropPendingScene(dropped.get(), m_runningScene, m_nextScene);
}

void Director::replaceSceneWithFade(Scene* scene, float duration, Color3B color) {
    if (!scene) return;
    if (auto* t = TransitionFade::create(duration, scene, color)) replaceScene(t);
}

void Director::exitScene(Scene* scene) {
    if (!scene) return;
    // A scene that is not running gets no exit callbacks, just the cleanup.
    if (scene->isRunning()) {
        scene->onExitTransitionDidStart();
        scene->onExit();
    }
    scene->cleanup();
}

void Director::setNextScene() {
    requestRedraw();
    Scene* next = m_nextScene;  // we take over this reference
    m_nextScene = nullptr;
    Scene* old = m_runningScene;  // and this one
    auto* oldT = dynamic_cast<TransitionFade*>(old);
    auto* newT = dynamic_cast<TransitionFade*>(next);
    // The running scene was asked for again: the waiting reference is given back and the running
    // one stays.
    if (next == old) {
        if (next) next->release();
        return;
    }

    if (newT) {
        Scene* out = old;
        if (oldT) {
            // A transition interrupted by another: end it at once; its in scene goes out.
            out = oldT->getInScene();
            // Retained before the fade is released, which may drop the fade's own hold on it. This
            // reference then takes the place of old's and is released below.
            if (out) out->retain();
            oldT->setInSceneContinues(true);
            exitScene(oldT);
            oldT->release();
            old = out;
        }
        // Handed over before our reference is released, so the outgoing scene is alive during the
        // call.
        newT->setOutScene(old);
        if (old) old->release();
        m_runningScene = newT;
        newT->onEnter();
        newT->onEnterTransitionDidFinish();
        return;
    }

    bool alreadyEntered = false;
    if (oldT) {
        // When a fade from A to B gives way to B, B has already entered and must not enter twice.
        // If C comes instead, B does not continue and C enters normally.
        bool continues = oldT->getInScene() == next;
        oldT->setInSceneContinues(continues);
        alreadyEntered = continues;
        exitScene(oldT);
        oldT->release();
    } else if (old) {
        exitScene(old);
        old->release();
    }
    m_runningScene = next;
    if (next && !alreadyEntered) {
        next->onEnter();
        next->onEnterTransitionDidFinish();
    }
}

void Director::purgeRunningScene() {
    // The waiting scene goes first, while m_runningScene still tells dropPendingScene which scene
    // to leave alone.
    if (m_nextScene) {
        RefPtr<Scene> dropped(m_nextScene);
        m_nextScene->release();
        m_nextScene = nullptr;
        dropPendingScene(dropped.get(), m_runningScene, m_nextScene);
    }
    Scene* old = m_runningScene;
    m_runningScene = nullptr;
    if (!old) return;
    if (auto* t = dynamic_cast<TransitionFade*>(old)) t->setInSceneContinues(false);
    exitScene(old);
    old->release();
}

void Director::end() {
    // Only marks the end. The scene is torn down at the start of the next mainLoop, not under the
    // feet of the code calling this.
    m_ended = true;
    m_endPending = true;
}

// --- frame loop ---

void Director::startAnimation() {
    m_animating = true;
}
void Director::stopAnimation() {
    m_animating = false;
}

void Director::runStepsBeforeNextDraw(unsigned steps) {
    // A request made during a step that will not be drawn is ignored, as in all but the last step
    // of window::runSteps.
    if (!m_drawing) return;
    m_stepsBeforeDraw = steps;
}

void Director::cancelStepsBeforeDraw() {
    // Drops a request not yet started and also stops a run in progress after its current step.
    m_stepsBeforeDraw = 0;
    m_cancelSteps = true;
}

void Director::mainLoop(float dt) {
    if (m_endPending) {
        m_endPending = false;
        purgeRunningScene();
        m_animating = false;
    }
    if (!m_animating) {
        AutoreleasePool::getInstance()->clear();
        return;
    }
    if (unsigned steps = m_stepsBeforeDraw; steps > 0) {
        // Taken and zeroed before the run, so a request made by one of these steps waits for the
        // next mainLoop instead of lengthening this run.
        m_stepsBeforeDraw = 0;
        m_cancelSteps = false;
        for (unsigned i = 0; i < steps && !m_cancelSteps && !m_endPending && m_animating; ++i) {
            if (m_nextScene) setNextScene();
            // Extra steps last m_interval, not dt. With 30 requested, 30 such updates run and then
            // the normal one with dt; they count in m_undrawnSteps, not in m_totalFrames.
            m_scheduler->update(static_cast<float>(m_interval));
            AutoreleasePool::getInstance()->clear();
            ++m_undrawnSteps;
        }
        m_cancelSteps = false;
    }
    if (m_nextScene) setNextScene();
    m_scheduler->update(dt);
    m_lastFrameDrawn = false;
    // takeRedrawRequest is tested last on purpose: a step with drawing off does not consume the
    // request, so a later drawn step still sees it.
    if (m_drawing && m_renderer && (!m_drawOnlyOnChange || takeRedrawRequest())) {
        drawScene(m_renderer);
        m_renderer->present();
        m_lastFrameDrawn = true;
        ++m_drawnFrames;
    }
    // Drained after drawing, so objects autoreleased during the update last until the picture is
    // done.
    AutoreleasePool::getInstance()->clear();
    ++m_totalFrames;
    if (m_afterFrame) m_afterFrame();
}

void Director::drawScene(Renderer* renderer) {
    if (!renderer) return;
    renderer->setViewTransform(getViewTransform());
    renderer->beginFrame();
    // Whatever no node covers, such as the borders of ShowAll, comes out black.
    renderer->clear(Color4B(0, 0, 0, 255));
    if (m_runningScene) m_runningScene->visit(renderer, AffineTransform::identity());
    renderer->endFrame();
}

bool Director::hasPendingWork() const {
    // A waiting scene or end counts as work because mainLoop has to carry it out; otherwise the
    // window loop could sleep first.
    return m_endPending || m_nextScene || m_scheduler->hasPendingWork() ||
           m_actionManager->hasRunningActions();
}

// --- view ---

void Director::updateScale() {
    // The design is at least 1 by 1 to keep the divisions valid. For an 852x1136 design in a
    // 1704x1136 frame, sx is 2 and sy is 1: NoBorder and FullWidth give 2, ShowAll gives 1.
    float dw = std::max(m_designSize.width, 1.f), dh = std::max(m_designSize.height, 1.f);
    float sx = m_frameSize.width / dw, sy = m_frameSize.height / dh;
    switch (m_policy) {
        case ResolutionPolicy::NoBorder:
            m_scaleX = m_scaleY = std::max(sx, sy);
            break;
        case ResolutionPolicy::ShowAll:
            m_scaleX = m_scaleY = std::min(sx, sy);
            break;
        case ResolutionPolicy::ExactFit:
            m_scaleX = sx;
            m_scaleY = sy;
            break;
        case ResolutionPolicy::FullWidth:
            // Taller than the design the width fits; as wide or wider, NoBorder's cover is the
            // width's scale too.
            m_scaleX = m_scaleY = sx;
            break;
    }
    // An empty frame would give scale 0, which getVisibleSize divides by.
    if (m_scaleX <= 0) m_scaleX = 1;
    if (m_scaleY <= 0) m_scaleY = 1;
}

void Director::setFrameSize(float widthPx, float heightPx) {
    m_frameSize = Size(widthPx, heightPx);
    updateScale();
    requestRedraw();
}

void Director::setDesignResolutionSize(float w, float h, ResolutionPolicy policy) {
    m_designSize = Size(w, h);
    m_policy = policy;
    updateScale();
    requestRedraw();
}

Size Director::getVisibleSize() const {
    if (m_policy == ResolutionPolicy::NoBorder || m_policy == ResolutionPolicy::FullWidth)
        return Size(m_frameSize.width / m_scaleX, m_frameSize.height / m_scaleY);
    return m_designSize;
}

Vec2 Director::getVisibleOrigin() const {
    if (m_policy == ResolutionPolicy::NoBorder || m_policy == ResolutionPolicy::FullWidth) {
        Size v = getVisibleSize();
        // The visible part is centred in the design: 568 of 1136 units high gives y = 284. A
        // visible area larger than the design gives a negative origin.
        return Vec2((m_designSize.width - v.width) / 2, (m_designSize.height - v.height) / 2);
    }
    return Vec2(0, 0);
}

AffineTransform Director::getViewTransform() const {
    if (m_policy == ResolutionPolicy::FullWidth && m_runningScene) {
        // The frame changed shape after the running scene was laid out (a window resized, a
        // phone turned): its laid-out rectangle shows whole and centred, with borders, until
        // the next scene is laid out for the new shape.
        Vec2 o = m_runningScene->getLaidOutOrigin();
        Size v = m_runningScene->getLaidOutSize();
        Size now = getVisibleSize();
        // A scene without a laid-out size takes the normal path, and differences up to half a unit
        // are ignored as rounding.
        if (v.width > 0 && v.height > 0 &&
            (std::fabs(v.width - now.width) > 0.5f || std::fabs(v.height - now.height) > 0.5f)) {
            float s = std::min(m_frameSize.width / v.width, m_frameSize.height / v.height);
            AffineTransform t;
            t.a = s;
            t.b = 0;
            t.c = 0;
            t.d = -s;
            // Puts the rectangle's centre on the frame's centre. Laid out at (0, 284) with size
            // 852x568 and shown in 852x1136, s is 1, tx 0 and ty 1136, so it fills pixel rows 284
            // to 852.
            t.tx = m_frameSize.width / 2 - (o.x + v.width / 2) * s;
            t.ty = m_frameSize.height / 2 + (o.y + v.height / 2) * s;
            return t;
        }
    }
    // The design area is scaled and centred in the frame, then y is flipped.
    float offX = (m_frameSize.width - m_designSize.width * m_scaleX) / 2;
    float offY = (m_frameSize.height - m_designSize.height * m_scaleY) / 2;
    AffineTransform t;
    t.a = m_scaleX;
    t.b = 0;
    t.c = 0;
    t.d = -m_scaleY;
    t.tx = offX;
    // With scale 2 in a 1704x1136 frame, offY is -568 and ty is 1704: design y 284 lands on row
    // 1136, the bottom edge, and y 852 on row 0.
    t.ty = m_frameSize.height - offY;
    return t;
}

Vec2 Director::convertToGL(Vec2 framePixel) const {
    // Inverts the very transform used for drawing, so a touch matches what is seen even when an
    // old layout is shown with borders.
    return getViewTransform().inverse().apply(framePixel);
}

// --- services ---

Renderer* Director::getRenderer() {
    // Without a renderer set, an offscreen one is made at the frame's size, rounded to whole
    // pixels and at least 1x1.
    if (!m_renderer) {
        int w = std::max(1, static_cast<int>(m_frameSize.width + 0.5f));
        int h = std::max(1, static_cast<int>(m_frameSize.height + 0.5f));
        m_renderer = Renderer::createOffscreen(w, h);
    }
    return m_renderer;
}

void Director::setRenderer(Renderer* r) {
    // The director owns its renderer and deletes the one it replaces, so setting the same one
    // again must return early.
    if (r == m_renderer) return;
    delete m_renderer;
    m_renderer = r;
}

void Director::reset() {
    // Comes first, so scenes exit while the scheduler, actions and touch delegates are still in
    // place.
    purgeRunningScene();
    m_endPending = false;
    m_scheduler->unscheduleAll();  // keeps the action manager's update
    m_scheduler->setTimeScale(1.f);
    m_actionManager->removeAllActions();
    TouchDispatcher::getInstance()->removeAllDelegates();
    TouchDispatcher::getInstance()->removeAllKeypadDelegates();
    TouchDispatcher::getInstance()->setDispatchEvents(true);
    // Draining may release objects whose destructors autorelease nothing new; loop for safety.
    for (int i = 0; i < 8 && AutoreleasePool::getInstance()->size() > 0; ++i)
        AutoreleasePool::getInstance()->clear();
    // Draining can run destructors, so actions are cleared once more afterwards.
    m_actionManager->removeAllActions();
    m_ended = false;
    m_animating = true;
    m_drawing = true;
    m_displayStats = false;
    m_interval = 1.0 / 60.0;
    m_totalFrames = 0;
    m_stepsBeforeDraw = 0;
    m_stepsPerFrame = 1;
    m_frameStepCap = kNoStepCap;
    m_undrawnSteps = 0;
    m_cancelSteps = false;
    m_frameSize = Size(852, 1136);
    m_designSize = Size(852, 1136);
    m_policy = ResolutionPolicy::NoBorder;
    m_contentScale = 1;
    // Has to follow the sizes and the policy, from which the scales are derived.
    updateScale();
    m_afterFrame = nullptr;
    m_drawOnlyOnChange = false;
    m_lastFrameDrawn = false;
    m_drawnFrames = 0;
    // Deletes the current renderer; the next getRenderer makes an offscreen one at the size set
    // above.
    setRenderer(nullptr);
}

}  // namespace ze
