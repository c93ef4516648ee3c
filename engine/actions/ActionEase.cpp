/*
 * Reshapes the timing of an interval action without changing what the action does. A wrapper takes
 * over the inner action's duration, and its update passes t through a curve and on to the inner
 * action's update; the inner action's own step is not used, so the wrapper's clock is the one that
 * counts. The curves are stateless functions, while rates and periods are checked once at init.
 * clone wraps a copy of the inner action, and reverse wraps the inner action's reverse in a
 * matching curve, or gives null when there is no reverse.
 */
#include "engine/actions/ActionEase.h"

#include <cmath>

#include "engine/base/Log.h"

namespace ze {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Sets how far the back curves swing outside 0 to 1; a larger value swings further.
constexpr double kBack = 1.70158;

float checkedRate(float rate) {
    // Rejects NaN, infinity, zero and negative rates. Zero must not get through, because rateOut
    // and the reverse methods divide by the rate. The fallback of 1 makes the rate curves linear.
    if (std::isfinite(rate) && rate > 0) return rate;
    ZLOGW("Ease: bad rate %f, using 1", static_cast<double>(rate));
    return 1;
}

float checkedPeriod(float period) {
    // The period is a divisor in the elastic curves, so zero or NaN would spoil every value they
    // give.
    if (std::isfinite(period) && period > 0) return period;
    ZLOGW("Ease: bad elastic period %f, using %f", static_cast<double>(period),
          static_cast<double>(EaseElastic::DEFAULT_PERIOD));
    return EaseElastic::DEFAULT_PERIOD;
}

// The inner action's reverse, or null with a log line.
ActionInterval* innerReverse(const ActionInterval* inner) {
    ActionInterval* r = inner->reverse();
    if (!r) ZLOGW("Ease: the inner action has no reverse");
    return r;
}

double bounce(double t) {
    // Four parabolas of equal steepness that meet at height 1. Since 7.5625 = 2.75², the first one
    // reaches exactly 1 at t = 1/2.75.
    if (t < 1 / 2.75) return 7.5625 * t * t;
    if (t < 2 / 2.75) {
        // Moves the origin to the middle of the second arc, whose lowest point is 0.75. At its
        // edges t is ±0.5/2.75, giving 0.25 + 0.75 = 1, so it joins its neighbours without a jump.
        // The next two arcs work alike, with half-widths 0.25/2.75 and 0.125/2.75 and low points
        // 0.9375 and 0.984375.
        t -= 1.5 / 2.75;
        return 7.5625 * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return 7.5625 * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return 7.5625 * t * t + 0.984375;
}

}  // namespace

// ---------------------------------------------------------------- curves
// Every curve answers exactly 0 at t = 0 and 1 at t = 1.

namespace easing {

float rateIn(float t, float rate) {
    if (t == 0 || t == 1) return t;
    // A rate above 1 starts slowly: with rate 2, t = 0.5 gives 0.25. A rate below 1 starts fast.
    return static_cast<float>(std::pow(static_cast<double>(t), static_cast<double>(rate)));
}

float rateOut(float t, float rate) {
    if (t == 0 || t == 1) return t;
    // The inverse of rateIn at the same rate: with rate 2, t = 0.5 gives about 0.707.
    return static_cast<float>(std::pow(static_cast<double>(t), 1.0 / static_cast<double>(rate)));
}

float rateInOut(float t, float rate) {
    if (t == 0 || t == 1) return t;
    double u = 2.0 * t, r = rate;
    // The second half is the first one turned about the point (0.5, 0.5). With rate 2, t = 0.25
    // gives 0.5 × 0.5² = 0.125 and t = 0.75 gives 1 − 0.125 = 0.875.
    return static_cast<float>(u < 1 ? 0.5 * std::pow(u, r) : 1.0 - 0.5 * std::pow(2.0 - u, r));
}

float sineIn(float t) {
    if (t == 0 || t == 1) return t;
    // The first quarter of a cosine wave, flipped: t = 0.5 gives 1 − cos 45°, about 0.293.
    return static_cast<float>(1.0 - std::cos(t * kPi / 2));
}

float sineOut(float t) {
    if (t == 0 || t == 1) return t;
    return static_cast<float>(std::sin(t * kPi / 2));
}

float sineInOut(float t) {
    if (t == 0 || t == 1) return t;
    // Half a cosine wave scaled to 0 to 1, so the speed is zero at both ends: t = 0.25 gives about
    // 0.146.
    return static_cast<float>(-0.5 * (std::cos(kPi * t) - 1));
}

float exponentialIn(float t) {
    if (t == 0 || t == 1) return t;
    // The power alone is 2^−10, about 0.00098, at the start, and the subtraction brings that close
    // to 0. Near the end the formula tends to 0.999, so the early return is needed for an exact 1.
    return static_cast<float>(std::pow(2.0, 10.0 * (t - 1.0)) - 0.001);
}

float exponentialOut(float t) {
    if (t == 0 || t == 1) return t;
    // Most of the way is covered early: t = 0.5 gives 1 − 2^−5 = 0.96875. Near the end the formula
    // tends to about 0.999, and the early return supplies the exact 1.
    return static_cast<float>(1.0 - std::pow(2.0, -10.0 * t));
}

float exponentialInOut(float t) {
    if (t == 0 || t == 1) return t;
    double u = 2.0 * t;
    // Each half covers half of the output: t = 0.25 gives 0.5 × 2^−5, about 0.016, and t = 0.75
    // gives about 0.984.
    return static_cast<float>(u < 1 ? 0.5 * std::pow(2.0, 10.0 * (u - 1))
                                    : 0.5 * (2.0 - std::pow(2.0, -10.0 * (u - 1))));
}

float backIn(float t) {
    if (t == 0 || t == 1) return t;
    double u = t;
    // Negative while u is below kBack / (kBack + 1), about 0.63; the lowest value is about −0.1,
    // near t = 0.42.
    return static_cast<float>(u * u * ((kBack + 1) * u - kBack));
}

float backOut(float t) {
    if (t == 0 || t == 1) return t;
    double u = t - 1.0;
    // With u running from −1 to 0 this is backIn mirrored, so it rises to about 1.1 near t = 0.58
    // and then settles back to 1.
    return static_cast<float>(u * u * ((kBack + 1) * u + kBack) + 1);
}

float backInOut(float t) {
    if (t == 0 || t == 1) return t;
    // Each half is scaled by 0.5, which would also shrink the swing; the larger constant keeps it
    // at about 0.1 beyond either end.
    const double s = kBack * 1.525;
    double u = 2.0 * t;
    if (u < 1) return static_cast<float>(0.5 * u * u * ((s + 1) * u - s));
    u -= 2;
    return static_cast<float>(0.5 * u * u * ((s + 1) * u + s) + 1);
}

float elasticIn(float t, float period) {
    if (t == 0 || t == 1) return t;
    // q is a quarter period, which puts the sine at −1 when u = 0, so the curve arrives at 1 as t
    // reaches 1. The power makes the swings grow from about 0.001 to full size.
    double p = period, q = p / 4, u = t - 1.0;
    return static_cast<float>(-std::pow(2.0, 10 * u) * std::sin((u - q) * 2 * kPi / p));
}

float elasticOut(float t, float period) {
    if (t == 0 || t == 1) return t;
    double p = period, q = p / 4, u = t;
    // Swings start at full size and die away around 1. With period 0.3, t = 0.15 gives 2^−1.5 × 1
    // + 1, about 1.354.
    return static_cast<float>(std::pow(2.0, -10 * u) * std::sin((u - q) * 2 * kPi / p) + 1);
}

float elasticInOut(float t, float period) {
    if (t == 0 || t == 1) return t;
    // u runs from −1 to 1, with growing swings before 0 and fading ones after it. Both branches
    // give 0.5 at u = 0, so they join at the midpoint.
    double p = period, q = p / 4, u = 2.0 * t - 1;
    if (u < 0)
        return static_cast<float>(-0.5 * std::pow(2.0, 10 * u) * std::sin((u - q) * 2 * kPi / p));
    return static_cast<float>(0.5 * std::pow(2.0, -10 * u) * std::sin((u - q) * 2 * kPi / p) + 1);
}

float bounceOut(float t) {
    if (t == 0 || t == 1) return t;
    return static_cast<float>(bounce(t));
}

float bounceIn(float t) {
    if (t == 0 || t == 1) return t;
    // bounceOut reversed in both time and value, so the small bounces come first.
    return static_cast<float>(1 - bounce(1.0 - t));
}

float bounceInOut(float t) {
    if (t == 0 || t == 1) return t;
    double u = t;
    // At t = 0.25 this is 0.5 × (1 − bounce(0.5)) = 0.5 × (1 − 0.765625), about 0.117. Both halves
    // meet at 0.5.
    return static_cast<float>(u < 0.5 ? 0.5 * (1 - bounce(1 - 2 * u))
                                      : 0.5 * bounce(2 * u - 1) + 0.5);
}

}  // namespace easing

// ---------------------------------------------------------------- wrappers

bool ActionEase::initWithAction(ActionInterval* action) {
    if (!action) {
        ZLOGE("Ease: null action");
        return false;
    }
    // The duration is read once here; a later setDuration on the inner action does not change the
    // wrapper.
    if (!ActionInterval::initWithDuration(action->getDuration())) return false;
    setRetained(m_inner, action);
    return true;
}

ActionEase::~ActionEase() {
    if (m_inner) m_inner->release();
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The inner action is not handed to the manager here, so the wrapper has to start it on the
    // same target. This needs a successful init, as m_inner is used without a test.
    m_inner->startWithTarget(target);
}

void ActionEase::stop() {
    // The inner action stops first, while the wrapper still has its target.
    m_inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    m_inner->update(t);
}

bool EaseRateAction::initWithAction(ActionInterval* action, float rate) {
    if (!ActionEase::initWithAction(action)) return false;
    m_rate = checkedRate(rate);
    return true;
}

bool EaseElastic::initWithAction(ActionInterval* action, float period) {
    if (!ActionEase::initWithAction(action)) return false;
    m_period = checkedPeriod(period);
    return true;
}

EaseIn* EaseIn::create(ActionInterval* action, float rate) {
    auto* a = new EaseIn();
    return autoreleased(a, a->initWithAction(action, rate));
}
void EaseIn::update(float t) {
    m_inner->update(easing::rateIn(t, m_rate));
}
EaseIn* EaseIn::clone() const {
    // The copy comes autoreleased, and the new wrapper takes its own reference to it. The rate has
    // already been checked, so it passes through unchanged.
    return EaseIn::create(m_inner->clone(), m_rate);
}
ActionEase* EaseIn::reverse() const {
    ActionInterval* r = innerReverse(m_inner);
    // Inverts the exponent instead of switching to EaseOut: rate 2 becomes 0.5, turning a slow
    // start into a fast one.
    return r ? EaseIn::create(r, 1 / m_rate) : nullptr;
}

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    auto* a = new EaseOut();
    return autoreleased(a, a->initWithAction(action, rate));
}
void EaseOut::update(float t) {
    m_inner->update(easing::rateOut(t, m_rate));
}
EaseOut* EaseOut::clone() const {
    return EaseOut::create(m_inner->clone(), m_rate);
}
ActionEase* EaseOut::reverse() const {
    ActionInterval* r = innerReverse(m_inner);
    return r ? EaseOut::create(r, 1 / m_rate) : nullptr;
}

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    auto* a = new EaseInOut();
    return autoreleased(a, a->initWithAction(action, rate));
}
void EaseInOut::update(float t) {
    m_inner->update(easing::rateInOut(t, m_rate));
}
EaseInOut* EaseInOut::clone() const {
    return EaseInOut::create(m_inner->clone(), m_rate);
}
ActionEase* EaseInOut::reverse() const {
    ActionInterval* r = innerReverse(m_inner);
    // The curve is symmetric about its midpoint, so the same rate fits both directions.
    return r ? EaseInOut::create(r, m_rate) : nullptr;
}

EaseSineIn* EaseSineIn::create(ActionInterval* action) {
    auto* a = new EaseSineIn();
    return autoreleased(a, a->initWithAction(action));
}
void EaseSineIn::update(float t) {
    m_inner->update(easing::sineIn(t));
}
EaseSineIn* EaseSineIn::clone() const {
    return EaseSineIn::create(m_inner->clone());
}
ActionEase* EaseSineIn::reverse() const {
    ActionInterval* r = innerReverse(m_inner);
    // Playing f backwards takes the curve 1 − f(1 − t). For sineIn that is exactly sineOut, which
    // is why In and Out swap here.
    return r ? EaseSineOut::create(r) : nullptr;
}

EaseSineOut* EaseSineOut::create(ActionInterval* action) {
    auto* a = new EaseSineOut();
    return autoreleased(a, a->initWithAction(action));
}
void EaseSineOut::update(float t) {
    m_inner->update(easing::sineOut(t));
}
EaseSineOut* EaseSineOut::clone() const {
    return EaseSineOut::create(m_inner->clone());
}
ActionEase* EaseSineOut::reverse() const {
    ActionInterval* r = innerReverse(m_inner);
    return r ? EaseSineIn::create(r) : nullptr;
}

EaseSineInOut* EaseSineInOut::create(ActionInterval* action) {
    auto* a = new EaseSineInOut();
    return autoreleased(a, a->initWithAction(action));
}
void EaseSineInOut::update(float t) {
    m_inner->update(easing::sineInOut(t));
}
EaseSineInOut* EaseSineInOut::clone() const {
    return EaseSineInOut::create(m_inner->clone());
}
ActionEase* EaseSineInOut::reverse() const {
    ActionInterval* r = innerReverse(m_inner);
    return r ? EaseSineInOut::create(r) : nullptr;
}

EaseExponentialIn* EaseExponentialIn::create(ActionInterval* action) {
    auto* a = new EaseExponentialIn();
    return autoreleased(a, a->initWithAction(action));
}
void EaseExponentialIn::update(float t) {
    m_inner->update(easing::exponentialIn(t));
}
EaseExponentialIn* EaseExponentialIn::clone() const {
    return EaseExponentialIn::create(m_inner->clone());
}
ActionEase* EaseExponentialIn::reverse() const {
    ActionInterval* r = innerReverse(m_inner);
    // The two curves mirror each other except for the 0.001 shift in exponentialIn.
    return r ? EaseExponentialOut::create(r) : nullptr;
}

EaseExponentialOut* EaseExponentialOut::create(ActionInterval* action) {
    auto* a = new EaseExponentialOut();
    return autoreleased(a, a->initWithAction(action));
}
void EaseExponentialOut::update(float t) {
    m_inner->update(easing::exponentialOut(t));
}
EaseExponentialOut* EaseExponentialOut::clone() const {
    return EaseExponentialOut::create(m_inner->clone());
}
ActionEase* EaseExponentialOut::reverse() const {
    ActionInterval* r = innerReverse(m_inner);
    return r ? EaseExponentialIn::create(r) : nullptr;
}

EaseExponentialInOut* EaseExponentialInOut::create(ActionInterval* action) {
    auto* a = new EaseExponentialInOut();
    return autoreleased(a, a->initWithAction(action));
}
void EaseExponentialInOut::update(float t) {
    m_inner->update(easing::exponentialInOut(t));
}
EaseExponentialInOut* EaseExponentialInOut::clone() const {
    return EaseExponentialInOut::create(m_inner->clone());
}
ActionEase* EaseExponentialInOut::reverse() const {
    ActionInterval* r = innerReverse(m_inner);
    return r ? EaseExponentialInOut::create(r) : nullptr;
}

EaseBackIn* EaseBackIn::create(ActionInterval* action) {
    auto* a = new EaseBackIn();
    return autoreleased(a, a->initWithAction(action));
}
void EaseBackIn::update(float t) {
    // Passes values below 0 early in the move, so the inner action's update has to cope with t
    // outside 0 to 1; the other back and elastic wrappers ask the same of it.
    m_inner->update(easing::backIn(t));
}
EaseBackIn* EaseBackIn::clone() const {
    return EaseBackIn::create(m_inner->clone());
}
ActionEase* EaseBackIn::reverse() const {
    ActionInterval* r = innerReverse(m_inner);
    return r ? EaseBackOut::create(r) : nullptr;
}

EaseBackOut* EaseBackOut::create(ActionInterval* action) {
    auto* a = new EaseBackOut();
    return autoreleased(a, a->initWithAction(action));
}
void EaseBackOut::update(float t) {
    m_inner->update(easing::backOut(t));
}
EaseBackOut* EaseBackOut::clone() const {
    return EaseBackOut::create(m_inner->clone());
}
ActionEase* EaseBackOut::reverse() const {
    ActionInterval* r = innerReverse(m_inner);
    return r ? EaseBackIn::create(r) : nullptr;
}

EaseBackInOut* EaseBackInOut::create(ActionInterval* action) {
    auto* a = new EaseBackInOut();
    return autoreleased(a, a->initWithAction(action));
}
void EaseBackInOut::update(float t) {
    m_inner->update(easing::backInOut(t));
}
EaseBackInOut* EaseBackInOut::clone() const {
    return EaseBackInOut::create(m_inner->clone());
}
ActionEase* EaseBackInOut::reverse() const {
    ActionInterval* r = innerReverse(m_inner);
    // f(t) + f(1 − t) = 1 for this curve, so it is its own mirror.
    return r ? EaseBackInOut::create(r) : nullptr;
}

EaseBounceIn* EaseBounceIn::create(ActionInterval* action) {
    auto* a = new EaseBounceIn();
    return autoreleased(a, a->initWithAction(action));
}
void EaseBounceIn::update(float t) {
    m_inner->update(easing::bounceIn(t));
}
EaseBounceIn* EaseBounceIn::clone() const {
    return EaseBounceIn::create(m_inner->clone());
}
ActionEase* EaseBounceIn::reverse() const {
    ActionInterval* r = innerReverse(m_inner);
    // An exact mirror, as bounceIn is computed from the same arcs as bounceOut.
    return r ? EaseBounceOut::create(r) : nullptr;
}

EaseBounceOut* EaseBounceOut::create(ActionInterval* action) {
    auto* a = new EaseBounceOut();
    return autoreleased(a, a->initWithAction(action));
}
void EaseBounceOut::update(float t) {
    m_inner->update(easing::bounceOut(t));
}
EaseBounceOut* EaseBounceOut::clone() const {
    return EaseBounceOut::create(m_inner->clone());
}
ActionEase* EaseBounceOut::reverse() const {
    ActionInterval* r = innerReverse(m_inner);
    return r ? EaseBounceIn::create(r) : nullptr;
}

EaseBounceInOut* EaseBounceInOut::create(ActionInterval* action) {
    auto* a = new EaseBounceInOut();
    return autoreleased(a, a->initWithAction(action));
}
void EaseBounceInOut::update(float t) {
    m_inner->update(easing::bounceInOut(t));
}
EaseBounceInOut* EaseBounceInOut::clone() const {
    return EaseBounceInOut::create(m_inner->clone());
}
ActionEase* EaseBounceInOut::reverse() const {
    ActionInterval* r = innerReverse(m_inner);
    return r ? EaseBounceInOut::create(r) : nullptr;
}

EaseElasticIn* EaseElasticIn::create(ActionInterval* action, float period) {
    auto* a = new EaseElasticIn();
    return autoreleased(a, a->initWithAction(action, period));
}
void EaseElasticIn::update(float t) {
    m_inner->update(easing::elasticIn(t, m_period));
}
EaseElasticIn* EaseElasticIn::clone() const {
    return EaseElasticIn::create(m_inner->clone(), m_period);
}
ActionEase* EaseElasticIn::reverse() const {
    ActionInterval* r = innerReverse(m_inner);
    // The period is carried over so that the reversed move swings at the same pace.
    return r ? EaseElasticOut::create(r, m_period) : nullptr;
}

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
    auto* a = new EaseElasticOut();
    return autoreleased(a, a->initWithAction(action, period));
}
void EaseElasticOut::update(float t) {
    m_inner->update(easing::elasticOut(t, m_period));
}
EaseElasticOut* EaseElasticOut::clone() const {
    return EaseElasticOut::create(m_inner->clone(), m_period);
}
ActionEase* EaseElasticOut::reverse() const {
    ActionInterval* r = innerReverse(m_inner);
    return r ? EaseElasticIn::create(r, m_period) : nullptr;
}

EaseElasticInOut* EaseElasticInOut::create(ActionInterval* action, float period) {
    auto* a = new EaseElasticInOut();
    return autoreleased(a, a->initWithAction(action, period));
}
void EaseElasticInOut::update(float t) {
    // The period is measured in u, which covers 2 units over the action, so swings are twice as
    // quick as in EaseElasticIn: period 0.3 means one swing per 0.15 of the duration.
    m_inner->update(easing::elasticInOut(t, m_period));
}
EaseElasticInOut* EaseElasticInOut::clone() const {
    return EaseElasticInOut::create(m_inner->clone(), m_period);
}
ActionEase* EaseElasticInOut::reverse() const {
    ActionInterval* r = innerReverse(m_inner);
    return r ? EaseElasticInOut::create(r, m_period) : nullptr;
}

}  // namespace ze
