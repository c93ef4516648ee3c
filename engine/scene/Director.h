#pragma once
// The director: one running scene, the frame step, the design resolution and the view.
//
// Frame step (mainLoop(dt)): apply a pending scene change, run the scheduler (which runs the
// action manager first), draw the running scene when drawing is on, then drain the
// autorelease pool. The runtime calls mainLoop once per frame; there is no loop inside.
//
// Design resolution with the no-border policy: the design area (852 × 1136) is scaled
// uniformly by max(frameW / designW, frameH / designH) to cover the frame; the visible size is
// frameSize / scale and the visible origin is ((designW - visibleW) / 2, (designH - visibleH) / 2).

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/nodes/Stage.h"

namespace ze {

class Scene;
class Scheduler;
class ActionManager;
class Renderer;
class TouchDispatcher;

// NoBorder covers the frame and cuts off what overflows; ShowAll shows the whole design with
// borders; ExactFit stretches. FullWidth is NoBorder on a frame of the design's aspect or wider;
// on a taller frame it scales so that the whole design width shows, and the frame shows more
// height than the design (the visible rectangle reaches above and below it).
enum class ResolutionPolicy { NoBorder, ShowAll, ExactFit, FullWidth };

class Director : public Stage {
  public:
    static Director* getInstance();

    // --- scenes ---
    // Starts the first scene at once (onEnter now); with a scene already running it is a
    // replaceScene.
    void runWithScene(Scene* scene);
    // Takes effect at the start of the next frame; the old scene exits, the new one enters.
    void replaceScene(Scene* scene);
    // Replaces through a fade to `color` and back over `duration` seconds in total.
    void replaceSceneWithFade(Scene* scene, float duration, Color3B color = Color3B::BLACK);
    Scene* getRunningScene() const { return m_runningScene; }
    bool isSceneChangePending() const { return m_nextScene != nullptr; }
    // Ends the running scene (at the start of the next mainLoop, so calling it from a handler
    // is safe) and stops the loop; isEnded() is true at once (the runtime then exits).
    void end();
    bool isEnded() const { return m_ended; }

    // --- frame loop ---
    void mainLoop(float dt);
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_animating; }
    void setAnimationInterval(double seconds) { m_interval = seconds; }
    double getAnimationInterval() const { return m_interval; }
    unsigned getTotalFrames() const { return m_totalFrames; }
    // Fast-forward: the next frame first runs `steps` more steps of the animation interval
    // (scene change, scheduler, pool) without drawing them, then its own step, which draws.
    // A request made during those steps is for the frame after. With drawing off (headless)
    // every step is undrawn and already runs as fast as it can: the request is dropped.
    void runStepsBeforeNextDraw(unsigned steps);
    // Drops a pending request and stops the undrawn steps of the current frame after the one
    // running (the rest of the frame then runs as usual).
    void cancelStepsBeforeDraw();
    // Steps a window runs for each step real time asks for (default 1): 0 holds the game's time
    // still (paused), more runs it faster, still one full step after another (every step
    // counts in getTotalFrames() and runs the after-frame hook). Headless runs ignore it.
    void setStepsPerFrame(unsigned steps) { m_stepsPerFrame = steps; }
    unsigned getStepsPerFrame() const { return m_stepsPerFrame; }
    // The most steps a window frame may run, whatever real time and the steps per frame ask
    // (default: no cap). A replay that plays to a given step sets it before each frame to the
    // steps left, so that a window catching up does not run past it.
    static constexpr unsigned kNoStepCap = ~0u;
    void setFrameStepCap(unsigned steps) { m_frameStepCap = steps; }
    unsigned getFrameStepCap() const { return m_frameStepCap; }
    // The steps a window frame runs when real time asks for `asked`: scaled by the steps per
    // frame, then capped.
    unsigned stepsForFrame(unsigned asked) const {
        uint64_t n = static_cast<uint64_t>(asked) * m_stepsPerFrame;
        return static_cast<unsigned>(n < m_frameStepCap ? n : m_frameStepCap);
    }
    unsigned getStepsBeforeNextDraw() const { return m_stepsBeforeDraw; }
    // Undrawn steps run so far (not counted in getTotalFrames()).
    unsigned getUndrawnSteps() const { return m_undrawnSteps; }
    // Drawing on/off (headless runs with it off and draws only for screenshots).
    void setDrawingEnabled(bool on) { m_drawing = on; }
    bool isDrawingEnabled() const { return m_drawing; }
    // Draws the running scene with the given renderer now: sets its view transform, clears
    // to black and visits the scene. It does not present (mainLoop presents after drawing);
    // call readPixels right after for a screenshot.
    void drawScene(Renderer* renderer);
    void setDisplayStats(bool on) { m_displayStats = on; }
    // With it on, mainLoop draws and presents only when something asked for a redraw since the
    // last drawn frame (engine/base/Redraw.h); the window runs so, so that a still screen costs
    // nothing. Off (the default) every frame is drawn.
    void setDrawOnlyOnChange(bool on) { m_drawOnlyOnChange = on; }
    bool isDrawOnlyOnChange() const { return m_drawOnlyOnChange; }
    bool wasLastFrameDrawn() const { return m_lastFrameDrawn; }
    unsigned getDrawnFrames() const { return m_drawnFrames; }  // frames drawn and presented
    // True while the next frame has something to run: a scene change or end, an action on a
    // running target, a per-frame update, a timer or a hand-over from another thread. With
    // none, a window may sleep until the next input event.
    bool hasPendingWork() const;

    // --- view ---
    void setFrameSize(float widthPx, float heightPx);
    Size getFrameSize() const { return m_frameSize; }
    void setDesignResolutionSize(float w, float h, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return m_designSize; }
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    Size getWinSize() const override { return m_designSize; }
    float getScaleX() const { return m_scaleX; }  // design point → frame pixel
    float getScaleY() const { return m_scaleY; }
    // World (design points, y up) → frame pixels (y down).
    AffineTransform getViewTransform() const;
    // Frame pixels (y down) → design points (y up).
    Vec2 convertToGL(Vec2 framePixel) const;
    void setContentScaleFactor(float f) { m_contentScale = f; }
    float getContentScaleFactor() const { return m_contentScale; }

    // --- services ---
    Scheduler* getScheduler() const override { return m_scheduler; }
    ActionManager* getActionManager() const override { return m_actionManager; }
    TouchDispatcher* getTouchDispatcher() const;
    // The renderer used for drawing and render textures; created on first need (headless:
    // an off-screen software renderer of the frame size).
    Renderer* getRenderer();
    void setRenderer(Renderer* r);  // owned by the director

    // Hooks for the runtime (called at the end of each frame after the pool is drained).
    void setAfterFrameHook(std::function<void()> hook) { m_afterFrame = std::move(hook); }

    // Tears everything down (tests): removes scenes, clears timers, actions and the pool.
    void reset();

  private:
    Director();
    void setNextScene();
    void exitScene(Scene* scene);  // onExitTransitionDidStart, onExit, cleanup
    void purgeRunningScene();
    void updateScale();
    bool m_endPending = false;

    Scene* m_runningScene = nullptr;  // retained
    Scene* m_nextScene = nullptr;     // retained
    Scheduler* m_scheduler = nullptr;
    ActionManager* m_actionManager = nullptr;
    Renderer* m_renderer = nullptr;
    bool m_animating = true;
    bool m_ended = false;
    bool m_drawing = true;
    bool m_displayStats = false;
    bool m_drawOnlyOnChange = false;
    bool m_lastFrameDrawn = false;
    unsigned m_drawnFrames = 0;
    double m_interval = 1.0 / 60.0;
    unsigned m_totalFrames = 0;
    unsigned m_stepsBeforeDraw = 0;
    unsigned m_stepsPerFrame = 1;
    unsigned m_frameStepCap = kNoStepCap;
    unsigned m_undrawnSteps = 0;
    bool m_cancelSteps = false;
    Size m_frameSize{852, 1136};
    Size m_designSize{852, 1136};
    ResolutionPolicy m_policy = ResolutionPolicy::NoBorder;
    float m_scaleX = 1, m_scaleY = 1;
    float m_contentScale = 1;
    std::function<void()> m_afterFrame;
};

}  // namespace ze
