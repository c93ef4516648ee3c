#pragma once
// Instant actions: they do their work once, on their first update, and are then done. Inside a
// Sequence, Spawn or Repeat they fire exactly once per run of the composite.
//
// A custom instant action derives from ActionInstant, does its work in update(float) and sets
// m_done = true there (so that a composite that calls update directly sees it as done), and
// overrides clone().

#include <functional>

#include "engine/base/Types.h"
#include "engine/nodes/Action.h"

namespace ze {

class Show : public ActionInstant {
  public:
    static Show* create();
    void update(float t) override;
    Show* clone() const override;
    ActionInstant* reverse() const override;  // a Hide
};

class Hide : public ActionInstant {
  public:
    static Hide* create();
    void update(float t) override;
    Hide* clone() const override;
    ActionInstant* reverse() const override;  // a Show
};

class ToggleVisibility : public ActionInstant {
  public:
    static ToggleVisibility* create();
    void update(float t) override;
    ToggleVisibility* clone() const override;
    ToggleVisibility* reverse() const override;
};

// Removes the target from its parent (with cleanup by default: the target's actions and
// timers stop, including the sequence this action is part of).
class RemoveSelf : public ActionInstant {
  public:
    static RemoveSelf* create(bool cleanup = true);
    bool init(bool cleanup);
    void update(float t) override;
    RemoveSelf* clone() const override;
    RemoveSelf* reverse() const override;  // null

  protected:
    bool m_cleanup = true;
};

// Sets the target's position.
class Place : public ActionInstant {
  public:
    static Place* create(const Vec2& position);
    bool initWithPosition(const Vec2& position);
    void update(float t) override;
    Place* clone() const override;
    Place* reverse() const override;  // null

  protected:
    Vec2 m_position;
};

// Calls a function. reverse() is a copy (a callback has no opposite), so reversed sequences
// still call it.
class CallFunc : public ActionInstant {
  public:
    static CallFunc* create(std::function<void()> func);
    bool initWithFunction(std::function<void()> func);
    void update(float t) override;
    CallFunc* clone() const override;
    CallFunc* reverse() const override;

  protected:
    std::function<void()> m_func;
};

// Calls a function with the target node.
class CallFuncN : public ActionInstant {
  public:
    static CallFuncN* create(std::function<void(Node*)> func);
    bool initWithFunction(std::function<void(Node*)> func);
    void update(float t) override;
    CallFuncN* clone() const override;
    CallFuncN* reverse() const override;

  protected:
    std::function<void(Node*)> m_func;
};

// Calls a function with an object that the action keeps (retained) until it is destroyed.
class CallFuncO : public ActionInstant {
  public:
    static CallFuncO* create(std::function<void(Ref*)> func, Ref* object);
    bool initWithFunction(std::function<void(Ref*)> func, Ref* object);
    ~CallFuncO() override;
    Ref* getObject() const { return m_object; }
    void update(float t) override;
    CallFuncO* clone() const override;
    CallFuncO* reverse() const override;

  protected:
    std::function<void(Ref*)> m_func;
    Ref* m_object = nullptr;  // retained
};

}  // namespace ze
