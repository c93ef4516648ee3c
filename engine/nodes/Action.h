#pragma once
// Action base classes and the action manager.
//
// An action is started on a target node (startWithTarget), stepped every frame with the
// frame's dt (step), and removed when isDone(). Interval actions map elapsed/duration to
// t in [0,1] and call update(t); instant actions do their work in update(1) on the first step.
// clone() gives a fresh, unstarted copy (copy() is the same, autoreleased); reverse() gives
// the opposite action where one exists (null otherwise).
//
// Custom interval actions derive from ActionInterval and override startWithTarget, update and
// clone.
//
// Timing: every step adds its dt, the first one included (an action added during frame N sees
// its first dt in frame N+1), so a 1 s action at 60 frames per second is done on its 60th
// step, in step with scheduler timers. A zero duration is stored as FLT_EPSILON.

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"

namespace ze {

class Node;

class Action : public Ref {
  public:
    static constexpr int INVALID_TAG = -1;

    virtual Action* clone() const = 0;  // autoreleased
    Action* copy() const { return clone(); }
    virtual Action* reverse() const { return nullptr; }  // autoreleased or null
    virtual bool isDone() const { return true; }
    virtual void startWithTarget(Node* target);
    virtual void stop();
    virtual void step(float dt) { (void)dt; }
    virtual void update(float t) { (void)t; }

    Node* getTarget() const { return m_target; }
    void setTarget(Node* t) { m_target = t; }
    Node* getOriginalTarget() const { return m_originalTarget; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

  protected:
    Action() = default;
    Node* m_target = nullptr;  // not retained (the manager keeps the target alive)
    Node* m_originalTarget = nullptr;
    int m_tag = INVALID_TAG;

  private:
    friend class ActionManager;
    // How many targets the action manager runs this action on (it is meant to be one).
    size_t m_managerHolds = 0;
};

class FiniteTimeAction : public Action {
  public:
    float getDuration() const { return m_duration; }
    void setDuration(float d) { m_duration = d; }
    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override { return nullptr; }
    // True for the actions that do their work at once (ActionInstant and its kinds).
    virtual bool isInstantAction() const { return false; }

  protected:
    float m_duration = 0;
};

class ActionInterval : public FiniteTimeAction {
  public:
    bool initWithDuration(float d);
    float getElapsed() const { return m_elapsed; }
    bool isDone() const override { return m_elapsed >= m_duration; }
    void step(float dt) override;
    void startWithTarget(Node* target) override;
    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override { return nullptr; }

  protected:
    float m_elapsed = 0;
};

class ActionInstant : public FiniteTimeAction {
  public:
    bool isDone() const override { return m_done; }
    void step(float dt) override;
    void startWithTarget(Node* target) override;
    bool isInstantAction() const final { return true; }
    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override { return nullptr; }

  protected:
    bool m_done = false;
};

// Runs every node's actions. One instance, owned by the director, updated first each frame.
// Actions run in the order they were added to a target; targets in the order they first got
// an action. Adding or removing actions during update is safe.
class ActionManager {
  public:
    ActionManager();
    ~ActionManager();
    void addAction(Action* action, Node* target, bool paused);  // retains both
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    size_t numberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    void update(float dt);
    // True when some target that is not paused has an action to step.
    bool hasRunningActions() const;

  private:
    struct Entry;
    std::vector<Entry*> m_entries;                       // in the order targets arrived
    std::unordered_map<const Node*, Entry*> m_byTarget;  // the same entries, by target
    Entry* find(const Node* target) const;
    bool m_updating = false;
    bool m_detached = false;                 // an action was detached since the last purge
    std::vector<Action*> m_deferredRelease;  // removed while updating
    void purge();
    void detach(Entry* e, size_t index);
};

}  // namespace ze
