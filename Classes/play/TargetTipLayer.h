#pragma once
// The opening goal tip: a picture of the kind of goal drops over a darkened screen, stays
// three seconds (or until tapped), flies back up and then calls the handler it was given,
// once, and removes itself. It swallows every touch while it is up (priority -128). Leaving
// the scene before the end clears the handler, so it is never called on a scene that went.

#include <functional>

#include "engine/base/Types.h"
#include "engine/nodes/Layer.h"

namespace ze {
class Sprite;
}

// The kind of goal a tip announces.
enum GoalType : int {
    GoalCollect = 0,
    GoalMud = 1,
};

class TargetTipLayer : public ze::LayerColor {
  public:
    // A member operation of the receiver, without arguments.
    using Handler = std::function<void()>;

    static TargetTipLayer* create(GoalType goalType, ze::Ref* target, Handler handler);
    template <class T>
    static TargetTipLayer* create(GoalType goalType, T* target, void (T::*handler)()) {
        return create(goalType, target, [target, handler] { (target->*handler)(); });
    }
    const char* getClassName() const override { return "TargetTipLayer"; }

    virtual void moveAway(float dt);
    virtual bool init(GoalType goalType, ze::Ref* target, Handler handler);
    virtual void moveToCenter();
    virtual void onMoveAway();

    void onExit() override;
    bool ccTouchBegan(ze::Touch* touch, ze::Event* event) override;

    ze::Sprite* getTipSprite() const { return m_pTipSprite; }
    GoalType getGoalType() const { return m_eGoalType; }
    bool isMovingAway() const { return m_bMovingAway; }

  private:
    ze::Size m_winSize;
    ze::Sprite* m_pTipSprite = nullptr;
    GoalType m_eGoalType = GoalCollect;
    ze::Ref* m_pTarget = nullptr;
    Handler m_pfnHandler;
    bool m_bMovingAway = false;
};
