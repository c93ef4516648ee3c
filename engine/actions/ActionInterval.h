#pragma once
// Timed actions: motion, scale, rotation, opacity and colour over a duration, and the
// composites that arrange other actions in time (Sequence, Spawn, Repeat, RepeatForever,
// Speed).
//
// Every class follows the engine's two-step construction: static create(...) answers an
// autoreleased action (null when the arguments are unusable, with a log line); clone() a fresh,
// unstarted copy; reverse() the opposite action, or null for the absolute ("To") actions, which
// have no meaningful opposite.
//
// Movement is additive: MoveBy/MoveTo, JumpBy/JumpTo and BezierBy/BezierTo add, at each update,
// the change they make since their previous update to the node's current position. So a move
// and a jump running at the same time on one node combine instead of fighting. The "To"
// variants compute their change (target − current) when they start.
//
// Writing a custom timed action: derive from ActionInterval and
//   - in create(), call initWithDuration(d) (plus your own fields) and autorelease;
//   - override startWithTarget(Node*): call ActionInterval::startWithTarget first, then read
//     the starting state from the target (getTarget());
//   - override update(float t): set the target's state for progress t (0 at the start, 1 at the
//     end; eased wrappers may pass values slightly outside [0, 1]);
//   - override clone() (a fresh, unstarted, autoreleased copy) and, where it makes sense,
//     reverse(); override stop() only to release per-run state (call the base).
// The base class does the timing: step(dt) accumulates elapsed time and calls update with the
// clamped progress; isDone() is true once the elapsed time reaches the duration.

#include <initializer_list>
#include <vector>

#include "engine/base/Types.h"
#include "engine/nodes/Action.h"

namespace ze {

class Array;

// ---------------------------------------------------------------- movement

class MoveBy : public ActionInterval {
  public:
    static MoveBy* create(float duration, const Vec2& delta);
    bool initWithDuration(float duration, const Vec2& delta);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    MoveBy* clone() const override;
    MoveBy* reverse() const override;

  protected:
    Vec2 m_delta;
    Vec2 m_startPos;     // where this run started
    Vec2 m_endPos;       // m_startPos + m_delta
    Vec2 m_previousPos;  // what this action set last
    Vec2 m_drift;        // moves made by others since the start
};

class MoveTo : public MoveBy {
  public:
    static MoveTo* create(float duration, const Vec2& position);
    bool initWithDuration(float duration, const Vec2& position);

    void startWithTarget(Node* target) override;
    MoveTo* clone() const override;
    MoveBy* reverse() const override;  // null

  protected:
    Vec2 m_toPos;
};

// Hops along a straight line: `jumps` parabolic arcs of `height` points each, ending `delta`
// away from the start.
class JumpBy : public ActionInterval {
  public:
    static JumpBy* create(float duration, const Vec2& delta, float height, int jumps);
    bool initWithDuration(float duration, const Vec2& delta, float height, int jumps);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    JumpBy* clone() const override;
    JumpBy* reverse() const override;

  protected:
    Vec2 m_delta;
    float m_height = 0;
    int m_jumps = 1;
    Vec2 m_startPos, m_endPos, m_previousPos, m_drift;  // as in MoveBy
};

class JumpTo : public JumpBy {
  public:
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);
    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

    void startWithTarget(Node* target) override;
    JumpTo* clone() const override;
    JumpBy* reverse() const override;  // null

  protected:
    Vec2 m_toPos;
};

// Cubic Bézier path. For BezierBy the three points are relative to the start position; for
// BezierTo they are absolute (made relative when the action starts).
struct BezierConfig {
    Vec2 controlPoint_1;
    Vec2 controlPoint_2;
    Vec2 endPosition;
};

class BezierBy : public ActionInterval {
  public:
    static BezierBy* create(float duration, const BezierConfig& config);
    bool initWithDuration(float duration, const BezierConfig& config);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    BezierBy* clone() const override;
    BezierBy* reverse() const override;

  protected:
    BezierConfig m_config;                              // relative to the start
    Vec2 m_startPos, m_endPos, m_previousPos, m_drift;  // as in MoveBy
};

class BezierTo : public BezierBy {
  public:
    static BezierTo* create(float duration, const BezierConfig& config);
    bool initWithDuration(float duration, const BezierConfig& config);

    void startWithTarget(Node* target) override;
    BezierTo* clone() const override;
    BezierBy* reverse() const override;  // null

  protected:
    BezierConfig m_toConfig;  // absolute
};

// ---------------------------------------------------------------- scale and rotation

class ScaleTo : public ActionInterval {
  public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    bool initWithDuration(float duration, float scaleX, float scaleY);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    ScaleTo* clone() const override;
    ScaleTo* reverse() const override;  // null

  protected:
    float m_endScaleX = 1, m_endScaleY = 1;  // for ScaleBy: the factors
    float m_startScaleX = 1, m_startScaleY = 1;
    float m_toScaleX = 1, m_toScaleY = 1;  // where this run ends
};

// Multiplies the scale the node has when the action starts.
class ScaleBy : public ScaleTo {
  public:
    static ScaleBy* create(float duration, float scale);
    static ScaleBy* create(float duration, float scaleX, float scaleY);

    void startWithTarget(Node* target) override;
    ScaleBy* clone() const override;
    ScaleBy* reverse() const override;
};

// Degrees, clockwise positive (as Node::setRotation). Takes the shorter way round and ends at
// exactly `angle`.
class RotateTo : public ActionInterval {
  public:
    static RotateTo* create(float duration, float angle);
    bool initWithDuration(float duration, float angle);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateTo* clone() const override;
    RotateTo* reverse() const override;  // null

  protected:
    float m_dstAngle = 0;
    float m_startAngle = 0;
    float m_diffAngle = 0;
};

class RotateBy : public ActionInterval {
  public:
    static RotateBy* create(float duration, float deltaAngle);
    bool initWithDuration(float duration, float deltaAngle);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateBy* clone() const override;
    RotateBy* reverse() const override;

  protected:
    float m_deltaAngle = 0;
    float m_startAngle = 0;
};

// ---------------------------------------------------------------- opacity and colour

// Opacity from the node's current value to `opacity` (values rounded, clamped to 0..255).
class FadeTo : public ActionInterval {
  public:
    static FadeTo* create(float duration, uint8_t opacity);
    bool initWithDuration(float duration, uint8_t opacity);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    FadeTo* clone() const override;
    FadeTo* reverse() const override;  // null

  protected:
    uint8_t m_toOpacity = 255;
    uint8_t m_fromOpacity = 255;
};

class FadeIn : public FadeTo {
  public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;
    FadeTo* reverse() const override;  // a FadeOut
};

class FadeOut : public FadeTo {
  public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;
    FadeTo* reverse() const override;  // a FadeIn
};

class TintTo : public ActionInterval {
  public:
    static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);
    static TintTo* create(float duration, const Color3B& color);
    bool initWithDuration(float duration, const Color3B& color);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    TintTo* clone() const override;
    TintTo* reverse() const override;  // null

  protected:
    Color3B m_to;
    Color3B m_from;
};

// Adds (dr, dg, db) to the colour the node has when the action starts (clamped per channel).
class TintBy : public ActionInterval {
  public:
    static TintBy* create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);
    bool initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    TintBy* clone() const override;
    TintBy* reverse() const override;

  protected:
    int16_t m_deltaR = 0, m_deltaG = 0, m_deltaB = 0;
    int16_t m_fromR = 0, m_fromG = 0, m_fromB = 0;
};

// ---------------------------------------------------------------- time arrangement

class DelayTime : public ActionInterval {
  public:
    static DelayTime* create(float duration);
    void update(float t) override;
    DelayTime* clone() const override;
    DelayTime* reverse() const override;
};

// Runs actions one after another. Built of pairs: the first action owns the time
// [0, d1/(d1+d2)) of the sequence, the second the rest. When progress jumps past the first
// action it is finished (update(1) and stop) before the second starts, so every action of a
// sequence completes, and instant actions fire exactly once, however large the frame's dt.
// Within a run a sequence only moves forward (an oscillating ease wrapped around it does not
// restart finished actions).
// Sequences of more actions are nested pairs. Null entries are skipped (with a log line); an
// empty list gives a sequence that does nothing.
class Sequence : public ActionInterval {
  public:
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    // The FiniteTimeAction objects of the array, in order (other objects are skipped).
    static Sequence* create(Array* actions);
    static Sequence* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    ~Sequence() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Sequence* clone() const override;
    Sequence* reverse() const override;

  protected:
    FiniteTimeAction* m_actions[2] = {nullptr, nullptr};  // retained
    float m_split = 0;
    int m_last = -1;
};

// Runs actions at the same time; lasts as long as the longest (the shorter ones are padded
// with a delay). Same construction forms as Sequence.
class Spawn : public ActionInterval {
  public:
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    static Spawn* create(Array* actions);
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    ~Spawn() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Spawn* clone() const override;
    Spawn* reverse() const override;

  protected:
    FiniteTimeAction* m_one = nullptr;  // retained
    FiniteTimeAction* m_two = nullptr;  // retained
    bool m_oneInstant = false, m_twoInstant = false;
};

// Runs an action `times` times. Each run is finished (update(1), stop) before the next one
// starts, also when one frame crosses several runs. Runs of an instant (zero-length) action
// all happen on the first update.
class Repeat : public ActionInterval {
  public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    bool initWithAction(FiniteTimeAction* action, unsigned times);
    ~Repeat() override;

    FiniteTimeAction* getInnerAction() const { return m_inner; }
    unsigned getTimes() const { return m_times; }

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Repeat* clone() const override;
    Repeat* reverse() const override;

  protected:
    FiniteTimeAction* m_inner = nullptr;  // retained
    unsigned m_times = 1;
    unsigned m_total = 0;  // runs completed in this run of the repeat
    bool m_innerInstant = false;
};

// Runs an action again and again, never done. When the inner run ends inside a frame, the rest
// of that frame's time goes to the next run (every crossed run is completed, up to a cap per
// frame, after which whole runs are skipped). A zero-length inner action runs once per frame.
class RepeatForever : public ActionInterval {
  public:
    static RepeatForever* create(ActionInterval* action);
    bool initWithAction(ActionInterval* action);
    ~RepeatForever() override;

    ActionInterval* getInnerAction() const { return m_inner; }

    bool isDone() const override { return false; }
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;

  protected:
    ActionInterval* m_inner = nullptr;  // retained
};

// Runs an action faster (speed > 1) or slower. Cannot be part of a sequence (it has no
// duration of its own); run it directly on a node.
class Speed : public Action {
  public:
    static Speed* create(ActionInterval* action, float speed);
    bool initWithAction(ActionInterval* action, float speed);
    ~Speed() override;

    float getSpeed() const { return m_speed; }
    void setSpeed(float s) { m_speed = s; }
    ActionInterval* getInnerAction() const { return m_inner; }

    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    Speed* clone() const override;
    Speed* reverse() const override;

  protected:
    ActionInterval* m_inner = nullptr;  // retained
    float m_speed = 1;
};

}  // namespace ze
