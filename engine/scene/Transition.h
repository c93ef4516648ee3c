#pragma once
// TransitionFade: the scene the director runs while one scene is replaced by another through
// a fade. The first half fades a colour in over the old scene, the second half fades it out
// over the new one; then the director switches to the new scene (next frame).
//
// Life cycle (as in the classic engine): when the transition starts, the old scene gets
// onExitTransitionDidStart and keeps running (timers and actions go on) until the end; the new
// scene gets onEnter at the start (hidden until the midpoint) and onEnterTransitionDidFinish at
// the end, when the old one gets onExit and cleanup. Touches are dropped while it runs.
// Created by Director::replaceSceneWithFade; the director hands it the outgoing scene.

#include "engine/nodes/Layer.h"
#include "engine/scene/Scene.h"

namespace ze {

class TransitionFade : public Scene {
  public:
    static TransitionFade* create(float duration, Scene* scene,
                                  const Color3B& color = Color3B::BLACK);
    ~TransitionFade() override;
    const char* getClassName() const override { return "TransitionFade"; }

    Scene* getInScene() const { return m_inScene; }
    Scene* getOutScene() const { return m_outScene; }
    float getDuration() const { return m_duration; }
    // 0 → 1 over the whole transition.
    float getProgress() const;
    bool isShowingInScene() const { return m_switched; }

    // Called by the director before onEnter.
    void setOutScene(Scene* s) { setRetained(m_outScene, s); }
    // Called by the director when the transition is ended by something other than its own
    // finish (another scene replaces it): onExit then also exits and cleans up the in scene.
    void setInSceneContinues(bool on) { m_inContinues = on; }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void visit(Renderer* renderer, const AffineTransform& parentToWorld) override;

  protected:
    TransitionFade() = default;
    bool initWithDuration(float duration, Scene* scene, const Color3B& color);

    Scene* m_inScene = nullptr;       // retained
    Scene* m_outScene = nullptr;      // retained
    LayerColor* m_overlay = nullptr;  // child
    float m_duration = 0;
    float m_elapsed = 0;
    Color3B m_color;
    bool m_switched = false;
    bool m_finished = false;
    bool m_inContinues = true;
};

}  // namespace ze
