/*
 * Timed actions that drive a node's position, scale, rotation, opacity or colour from a progress
 * value t. Init stores the parameters, startWithTarget captures the node's state at that moment,
 * and update(t) computes the value from the captured start and t, not by adding steps, so uneven
 * frames build up no error. startWithTarget must therefore run before update, and running it again
 * begins afresh from the node's current state. The "By" actions hold relative amounts and reverse
 * by negating or inverting them; the "To" actions hold absolute targets, learn their path only at
 * the start, and return null from reverse, except that FadeIn and FadeOut swap.
 */
#include "engine/actions/ActionInterval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/nodes/Node.h"

namespace ze {

namespace {

// Hands out a freshly made action after its init: autoreleased, or deleted and null.
// Durations from callers: negative or not-a-number becomes 0 (with a log line).
float checkedDuration(float d, const char* who) {
    // NaN and both infinities fail isfinite, so an endless duration also ends up as 0.
    if (std::isfinite(d) && d >= 0) return d;
    ZLOGW("%s: bad duration %f, using 0", who, static_cast<double>(d));
    return 0;
}

// a + (b − a)·t, exactly b at t = 1 (so "To" actions end exactly on their target).
float lerp(float a, float b, float t) {
    // Without the special case rounding could miss b: for a = 100000000 and b = 1, b − a rounds to
    // −100000000 in float and the sum gives 0. A t outside [0, 1] extrapolates, which is how
    // overshooting curves get past the target.
    return t == 1.f ? b : a + (b - a) * t;
}

// Rounds to nearest and saturates. Overshooting easing can leave the byte range: fading 0 to 255
// at t = 1.2 gives 306, which becomes 255 here, where a bare cast would wrap it to 50.
uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// The movers add their own path to whatever else moves the node meanwhile: `drift`
// collects the changes made by others since the mover's previous update.
void placeStacked(Node* target, Vec2& previous, Vec2& drift, const Vec2& own) {
    // `own` is where this action alone would put the node, and `previous` is what it wrote last.
    // Example in x: it wrote 50, another action moved the node to 60, and own is now 55; drift
    // grows by 10 and the node goes to 65. The other action sees this change in the same way, so
    // two movers add up instead of overwriting each other.
    drift += target->getPosition() - previous;
    Vec2 p = own + drift;
    target->setPosition(p);
    previous = p;
}

}  // namespace

// ---------------------------------------------------------------- MoveBy / MoveTo

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* a = new MoveBy();
    return autoreleased(a, a->initWithDuration(duration, delta));
}

bool MoveBy::initWithDuration(float duration, const Vec2& delta) {
    if (!ActionInterval::initWithDuration(checkedDuration(duration, "MoveBy"))) return false;
    m_delta = delta;
    return true;
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // m_previousPos must match the node's real position here, or the first update would take the
    // difference for drift.
    m_startPos = m_previousPos = target->getPosition();
    m_endPos = m_startPos + m_delta;
    // Cleared so that a second run does not inherit shifts collected during the first.
    m_drift = Vec2();
}

void MoveBy::update(float t) {
    if (!m_target) return;
    // m_endPos is used as it stands at t = 1, so rounding in the product cannot move the end
    // point.
    Vec2 own = t == 1.f ? m_endPos : m_startPos + m_delta * t;
    placeStacked(m_target, m_previousPos, m_drift, own);
}

MoveBy* MoveBy::clone() const {
    return MoveBy::create(m_duration, m_delta);
}
MoveBy* MoveBy::reverse() const {
    return MoveBy::create(m_duration, -m_delta);
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* a = new MoveTo();
    return autoreleased(a, a->initWithDuration(duration, position));
}

bool MoveTo::initWithDuration(float duration, const Vec2& position) {
    // The delta is a placeholder, since the distance is unknown until the start position is.
    if (!MoveBy::initWithDuration(duration, Vec2())) return false;
    m_toPos = position;
    return true;
}

void MoveTo::startWithTarget(Node* target) {
    // The base call comes first because it captures m_startPos. The end position it derives from
    // the old m_delta is replaced below. Drift is still added in update, so another mover running
    // alongside shifts the final position away from m_toPos.
    MoveBy::startWithTarget(target);
    m_delta = m_toPos - m_startPos;
    m_endPos = m_toPos;
}

MoveTo* MoveTo::clone() const {
    return MoveTo::create(m_duration, m_toPos);
}
MoveBy* MoveTo::reverse() const {
    ZLOGW("MoveTo has no reverse");
    return nullptr;
}

// ---------------------------------------------------------------- JumpBy / JumpTo

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps) {
    auto* a = new JumpBy();
    return autoreleased(a, a->initWithDuration(duration, delta, height, jumps));
}

bool JumpBy::initWithDuration(float duration, const Vec2& delta, float height, int jumps) {
    if (!ActionInterval::initWithDuration(checkedDuration(duration, "JumpBy"))) return false;
    // A count of 0 is valid: the hop term in update vanishes and the node moves in a straight
    // line.
    if (jumps < 0) {
        ZLOGW("JumpBy: negative jump count %d, using 0", jumps);
        jumps = 0;
    }
    m_delta = delta;
    m_height = height;
    m_jumps = jumps;
    return true;
}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_startPos = m_previousPos = target->getPosition();
    m_endPos = m_startPos + m_delta;
    m_drift = Vec2();
}

void JumpBy::update(float t) {
    if (!m_target) return;
    Vec2 own = m_endPos;
    if (t != 1.f) {
        // frac is the progress within the current hop, and 4·frac·(1 − frac) is a parabola that is
        // 0 at both ends and 1 in the middle. With 2 jumps, t = 0.25 gives frac 0.5 and the full
        // height, and t = 0.5 gives frac 0, a landing between hops. The steady climb m_delta.y·t
        // is added on top.
        float frac = std::fmod(t * static_cast<float>(m_jumps), 1.f);
        float y = m_height * 4 * frac * (1 - frac) + m_delta.y * t;
        own = m_startPos + Vec2(m_delta.x * t, y);
    }
    placeStacked(m_target, m_previousPos, m_drift, own);
}

JumpBy* JumpBy::clone() const {
    return JumpBy::create(m_duration, m_delta, m_height, m_jumps);
}
// Only the travel is negated; the height keeps its sign, so the way back hops to the same side.
JumpBy* JumpBy::reverse() const {
    return JumpBy::create(m_duration, -m_delta, m_height, m_jumps);
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    auto* a = new JumpTo();
    return autoreleased(a, a->initWithDuration(duration, position, height, jumps));
}

bool JumpTo::initWithDuration(float duration, const Vec2& position, float height, int jumps) {
    if (!JumpBy::initWithDuration(duration, Vec2(), height, jumps)) return false;
    m_toPos = position;
    return true;
}

void JumpTo::startWithTarget(Node* target) {
    // As in MoveTo, the base must capture m_startPos before the delta can be worked out, and the
    // exact target then replaces the computed end.
    JumpBy::startWithTarget(target);
    m_delta = m_toPos - m_startPos;
    m_endPos = m_toPos;
}

JumpTo* JumpTo::clone() const {
    return JumpTo::create(m_duration, m_toPos, m_height, m_jumps);
}
JumpBy* JumpTo::reverse() const {
    ZLOGW("JumpTo has no reverse");
    return nullptr;
}

// ---------------------------------------------------------------- BezierBy / BezierTo

namespace {
// Cubic Bézier for one axis: a and d are the end points, b and c the control points. The weights
// add up to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
float bezierAt(float a, float b, float c, float d, float t) {
    float u = 1 - t;
    return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
}
}  // namespace

BezierBy* BezierBy::create(float duration, const BezierConfig& config) {
    auto* a = new BezierBy();
    return autoreleased(a, a->initWithDuration(duration, config));
}

bool BezierBy::initWithDuration(float duration, const BezierConfig& config) {
    if (!ActionInterval::initWithDuration(checkedDuration(duration, "Bezier"))) return false;
    m_config = config;
    return true;
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_startPos = m_previousPos = target->getPosition();
    // The config is relative to the start position, which is why update passes 0 as the curve's
    // first point and adds m_startPos afterwards.
    m_endPos = m_startPos + m_config.endPosition;
    m_drift = Vec2();
}

void BezierBy::update(float t) {
    if (!m_target) return;
    Vec2 own = m_endPos;
    if (t != 1.f) {
        const BezierConfig& c = m_config;
        own = m_startPos +
              Vec2(bezierAt(0, c.controlPoint_1.x, c.controlPoint_2.x, c.endPosition.x, t),
                   bezierAt(0, c.controlPoint_1.y, c.controlPoint_2.y, c.endPosition.y, t));
    }
    placeStacked(m_target, m_previousPos, m_drift, own);
}

BezierBy* BezierBy::clone() const {
    return BezierBy::create(m_duration, m_config);
}

// The same curve walked backwards, relative to where the forward path ends.
BezierBy* BezierBy::reverse() const {
    // Control points swap roles and are measured from the old end. With end (100, 0) and controls
    // (20, 50) and (80, 50), the result is end (−100, 0) with controls (−20, 50) and (−80, 50).
    BezierConfig r;
    r.endPosition = -m_config.endPosition;
    r.controlPoint_1 = m_config.controlPoint_2 - m_config.endPosition;
    r.controlPoint_2 = m_config.controlPoint_1 - m_config.endPosition;
    return BezierBy::create(m_duration, r);
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    auto* a = new BezierTo();
    return autoreleased(a, a->initWithDuration(duration, config));
}

bool BezierTo::initWithDuration(float duration, const BezierConfig& config) {
    if (!BezierBy::initWithDuration(duration, config)) return false;
    // The absolute points are kept apart because startWithTarget overwrites m_config with relative
    // ones. Each run can then convert them again from a new start position.
    m_toConfig = config;
    return true;
}

void BezierTo::startWithTarget(Node* target) {
    Vec2 start = target->getPosition();
    // The conversion has to come before the base call, which computes m_endPos from m_config. The
    // absolute end is then stored directly to avoid the rounding of subtracting and re-adding the
    // start.
    m_config.controlPoint_1 = m_toConfig.controlPoint_1 - start;
    m_config.controlPoint_2 = m_toConfig.controlPoint_2 - start;
    m_config.endPosition = m_toConfig.endPosition - start;
    BezierBy::startWithTarget(target);
    m_endPos = m_toConfig.endPosition;
}

BezierTo* BezierTo::clone() const {
    // m_toConfig is passed, not m_config, which holds relative points once the action has started.
    return BezierTo::create(m_duration, m_toConfig);
}
BezierBy* BezierTo::reverse() const {
    ZLOGW("BezierTo has no reverse");
    return nullptr;
}

// ---------------------------------------------------------------- ScaleTo / ScaleBy

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* a = new ScaleTo();
    return autoreleased(a, a->initWithDuration(duration, scaleX, scaleY));
}

bool ScaleTo::initWithDuration(float duration, float scaleX, float scaleY) {
    if (!ActionInterval::initWithDuration(checkedDuration(duration, "Scale"))) return false;
    m_endScaleX = scaleX;
    m_endScaleY = scaleY;
    return true;
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_startScaleX = target->getScaleX();
    m_startScaleY = target->getScaleY();
    // m_endScale keeps the caller's parameter and m_toScale the goal of the current run. They are
    // equal here but differ in ScaleBy, so clone and reverse must read m_endScale.
    m_toScaleX = m_endScaleX;
    m_toScaleY = m_endScaleY;
}

void ScaleTo::update(float t) {
    if (!m_target) return;
    m_target->setScaleX(lerp(m_startScaleX, m_toScaleX, t));
    m_target->setScaleY(lerp(m_startScaleY, m_toScaleY, t));
}

ScaleTo* ScaleTo::clone() const {
    return ScaleTo::create(m_duration, m_endScaleX, m_endScaleY);
}
ScaleTo* ScaleTo::reverse() const {
    ZLOGW("ScaleTo has no reverse");
    return nullptr;
}

ScaleBy* ScaleBy::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
    auto* a = new ScaleBy();
    return autoreleased(a, a->initWithDuration(duration, scaleX, scaleY));
}

void ScaleBy::startWithTarget(Node* target) {
    // The base captures the start scale first; the goal is then the start times the factor, so a
    // node at 2 with factor 1.5 goes to 3. The factor itself stays unchanged, so a repeated run
    // multiplies again from the scale it finds.
    ScaleTo::startWithTarget(target);
    m_toScaleX = m_startScaleX * m_endScaleX;
    m_toScaleY = m_startScaleY * m_endScaleY;
}

ScaleBy* ScaleBy::clone() const {
    return ScaleBy::create(m_duration, m_endScaleX, m_endScaleY);
}

ScaleBy* ScaleBy::reverse() const {
    // The reverse uses the reciprocal factors, and a zero on either axis has none, so the whole
    // reverse is refused. Callers must handle null.
    if (m_endScaleX == 0 || m_endScaleY == 0) {
        ZLOGW("ScaleBy by 0 has no reverse");
        return nullptr;
    }
    return ScaleBy::create(m_duration, 1 / m_endScaleX, 1 / m_endScaleY);
}

// ---------------------------------------------------------------- RotateTo / RotateBy

RotateTo* RotateTo::create(float duration, float angle) {
    auto* a = new RotateTo();
    return autoreleased(a, a->initWithDuration(duration, angle));
}

bool RotateTo::initWithDuration(float duration, float angle) {
    if (!ActionInterval::initWithDuration(checkedDuration(duration, "RotateTo"))) return false;
    m_dstAngle = angle;
    return true;
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // fmod keeps the sign and drops whole turns, leaving a value between −360 and 360; the two
    // corrections bring it within half a turn, so the node takes the shorter way. From 350 to 10
    // the difference is −340, which becomes 20, and the run goes from −10 to 10. An exact half
    // turn keeps its direction.
    float diff = std::fmod(m_dstAngle - target->getRotation(), 360.f);
    if (diff > 180) diff -= 360;
    if (diff < -180) diff += 360;
    m_diffAngle = diff;
    // The same orientation as the node's rotation, within half a turn of the target.
    m_startAngle = m_dstAngle - diff;
}

void RotateTo::update(float t) {
    if (m_target) m_target->setRotation(lerp(m_startAngle, m_dstAngle, t));
}

RotateTo* RotateTo::clone() const {
    return RotateTo::create(m_duration, m_dstAngle);
}
RotateTo* RotateTo::reverse() const {
    ZLOGW("RotateTo has no reverse");
    return nullptr;
}

RotateBy* RotateBy::create(float duration, float deltaAngle) {
    auto* a = new RotateBy();
    return autoreleased(a, a->initWithDuration(duration, deltaAngle));
}

bool RotateBy::initWithDuration(float duration, float deltaAngle) {
    if (!ActionInterval::initWithDuration(checkedDuration(duration, "RotateBy"))) return false;
    m_deltaAngle = deltaAngle;
    return true;
}

// Unlike RotateTo, the angle is not reduced, so a delta of 720 really makes two full turns.
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_startAngle = target->getRotation();
}

void RotateBy::update(float t) {
    if (m_target) m_target->setRotation(lerp(m_startAngle, m_startAngle + m_deltaAngle, t));
}

RotateBy* RotateBy::clone() const {
    return RotateBy::create(m_duration, m_deltaAngle);
}
RotateBy* RotateBy::reverse() const {
    return RotateBy::create(m_duration, -m_deltaAngle);
}

// ---------------------------------------------------------------- FadeTo / FadeIn / FadeOut

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* a = new FadeTo();
    return autoreleased(a, a->initWithDuration(duration, opacity));
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity) {
    if (!ActionInterval::initWithDuration(checkedDuration(duration, "Fade"))) return false;
    m_toOpacity = opacity;
    return true;
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The fade begins at the node's current opacity. This also holds for FadeIn and FadeOut, so a
    // FadeIn on a fully opaque node changes nothing visible; set the opacity to 0 first to see it
    // appear.
    m_fromOpacity = target->getOpacity();
}

void FadeTo::update(float t) {
    if (m_target) m_target->setOpacity(toByte(lerp(m_fromOpacity, m_toOpacity, t)));
}

FadeTo* FadeTo::clone() const {
    return FadeTo::create(m_duration, m_toOpacity);
}
FadeTo* FadeTo::reverse() const {
    ZLOGW("FadeTo has no reverse");
    return nullptr;
}

FadeIn* FadeIn::create(float duration) {
    auto* a = new FadeIn();
    return autoreleased(a, a->initWithDuration(duration, 255));
}
FadeIn* FadeIn::clone() const {
    return FadeIn::create(m_duration);
}
// Reverses to a fade towards 0, not back to the opacity the node had before.
FadeTo* FadeIn::reverse() const {
    return FadeOut::create(m_duration);
}

FadeOut* FadeOut::create(float duration) {
    auto* a = new FadeOut();
    return autoreleased(a, a->initWithDuration(duration, 0));
}
FadeOut* FadeOut::clone() const {
    return FadeOut::create(m_duration);
}
FadeTo* FadeOut::reverse() const {
    return FadeIn::create(m_duration);
}

// ---------------------------------------------------------------- TintTo / TintBy

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    return create(duration, Color3B(red, green, blue));
}

TintTo* TintTo::create(float duration, const Color3B& color) {
    auto* a = new TintTo();
    return autoreleased(a, a->initWithDuration(duration, color));
}

bool TintTo::initWithDuration(float duration, const Color3B& color) {
    if (!ActionInterval::initWithDuration(checkedDuration(duration, "TintTo"))) return false;
    m_to = color;
    return true;
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_from = target->getColor();
}

void TintTo::update(float t) {
    if (!m_target) return;
    // Each channel is interpolated, rounded and clamped on its own, so an overshoot in one does
    // not affect the others.
    m_target->setColor(Color3B(toByte(lerp(m_from.r, m_to.r, t)), toByte(lerp(m_from.g, m_to.g, t)),
                               toByte(lerp(m_from.b, m_to.b, t))));
}

TintTo* TintTo::clone() const {
    return TintTo::create(m_duration, m_to);
}
TintTo* TintTo::reverse() const {
    ZLOGW("TintTo has no reverse");
    return nullptr;
}

TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue) {
    auto* a = new TintBy();
    return autoreleased(a, a->initWithDuration(duration, deltaRed, deltaGreen, deltaBlue));
}

bool TintBy::initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen,
                              int16_t deltaBlue) {
    if (!ActionInterval::initWithDuration(checkedDuration(duration, "TintBy"))) return false;
    // Deltas are signed and wider than a byte, so a channel can be lowered as well as raised
    // across its whole range.
    m_deltaR = deltaRed;
    m_deltaG = deltaGreen;
    m_deltaB = deltaBlue;
    return true;
}

void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    const Color3B& c = target->getColor();
    m_fromR = c.r;
    m_fromG = c.g;
    m_fromB = c.b;
}

void TintBy::update(float t) {
    if (!m_target) return;
    // The sum is clamped only when written. A channel at 200 with delta 100 shows 250 at t = 0.5
    // and stays at 255 from t = 0.55 onwards. A reverse started from there subtracts from 255 and
    // ends at 155, not 200.
    m_target->setColor(Color3B(toByte(m_fromR + m_deltaR * t), toByte(m_fromG + m_deltaG * t),
                               toByte(m_fromB + m_deltaB * t)));
}

TintBy* TintBy::clone() const {
    return TintBy::create(m_duration, m_deltaR, m_deltaG, m_deltaB);
}
TintBy* TintBy::reverse() const {
    // Negation promotes int16_t to int, so the casts bring the values back to the parameter type.
    return TintBy::create(m_duration, static_cast<int16_t>(-m_deltaR),
                          static_cast<int16_t>(-m_deltaG), static_cast<int16_t>(-m_deltaB));
}

// ---------------------------------------------------------------- DelayTime

DelayTime* DelayTime::create(float duration) {
    auto* a = new DelayTime();
    // The duration is checked before it is handed to init.
    return autoreleased(a, a->initWithDuration(checkedDuration(duration, "DelayTime")));
}

// Nothing to change on the node: the wait is just the duration passing.
void DelayTime::update(float) {}
DelayTime* DelayTime::clone() const {
    return DelayTime::create(m_duration);
}
// Waiting has no direction, so a reversed sequence keeps the same pause.
DelayTime* DelayTime::reverse() const {
    return DelayTime::create(m_duration);
}

}  // namespace ze
