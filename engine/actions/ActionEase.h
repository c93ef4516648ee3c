#pragma once
// Easing: wrappers that run a timed action with its progress reshaped by a curve f, so the
// inner action sees update(f(t)). f(0) = 0 and f(1) = 1 for every curve; back and elastic
// curves go outside [0, 1] on the way (overshoot).
//
// Families (t in [0, 1]):
//   rate (EaseIn/Out/InOut, rate r)  in t^r; out t^(1/r); in-out 0.5·(2t)^r, mirrored after half
//   sine                             quarter cosine / sine waves
//   exponential                      2^(10(t−1)) and its mirror
//   back                             pulls back (in) or overshoots (out) by the factor 1.70158
//   elastic (period, default 0.3)    decaying oscillation
//   bounce                           four decreasing bounces
// reverse() eases the reversed inner action with the time-mirrored curve: In ↔ Out, InOut stays
// InOut. EaseIn/EaseOut reverse to the same class with rate 1/r (t^(1/r): it starts fast where
// the forward curve ended fast).

#include "engine/actions/ActionInterval.h"

namespace ze {

// The bare curves, for code that eases values itself.
namespace easing {
float rateIn(float t, float rate);
float rateOut(float t, float rate);
float rateInOut(float t, float rate);
float sineIn(float t);
float sineOut(float t);
float sineInOut(float t);
float exponentialIn(float t);
float exponentialOut(float t);
float exponentialInOut(float t);
float backIn(float t);
float backOut(float t);
float backInOut(float t);
float elasticIn(float t, float period);
float elasticOut(float t, float period);
float elasticInOut(float t, float period);
float bounceOut(float t);
float bounceIn(float t);
float bounceInOut(float t);
}  // namespace easing

// Base of the wrappers: starts, stops and updates the inner action. A custom curve derives
// from it and overrides update (call m_inner->update(f(t))), clone and reverse.
class ActionEase : public ActionInterval {
  public:
    bool initWithAction(ActionInterval* action);
    ~ActionEase() override;
    ActionInterval* getInnerAction() const { return m_inner; }

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;  // linear
    ActionEase* clone() const override = 0;
    ActionEase* reverse() const override = 0;

  protected:
    ActionInterval* m_inner = nullptr;  // retained
};

class EaseRateAction : public ActionEase {
  public:
    bool initWithAction(ActionInterval* action, float rate);
    float getRate() const { return m_rate; }
    void setRate(float r) { m_rate = r; }

  protected:
    float m_rate = 2;
};

class EaseElastic : public ActionEase {
  public:
    static constexpr float DEFAULT_PERIOD = 0.3f;
    bool initWithAction(ActionInterval* action, float period = DEFAULT_PERIOD);
    float getPeriod() const { return m_period; }
    void setPeriod(float p) { m_period = p; }

  protected:
    float m_period = DEFAULT_PERIOD;
};

class EaseIn : public EaseRateAction {
  public:
    static EaseIn* create(ActionInterval* action, float rate);
    void update(float t) override;
    EaseIn* clone() const override;
    ActionEase* reverse() const override;
};

class EaseOut : public EaseRateAction {
  public:
    static EaseOut* create(ActionInterval* action, float rate);
    void update(float t) override;
    EaseOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseInOut : public EaseRateAction {
  public:
    static EaseInOut* create(ActionInterval* action, float rate);
    void update(float t) override;
    EaseInOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseSineIn : public ActionEase {
  public:
    static EaseSineIn* create(ActionInterval* action);
    void update(float t) override;
    EaseSineIn* clone() const override;
    ActionEase* reverse() const override;
};

class EaseSineOut : public ActionEase {
  public:
    static EaseSineOut* create(ActionInterval* action);
    void update(float t) override;
    EaseSineOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseSineInOut : public ActionEase {
  public:
    static EaseSineInOut* create(ActionInterval* action);
    void update(float t) override;
    EaseSineInOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseExponentialIn : public ActionEase {
  public:
    static EaseExponentialIn* create(ActionInterval* action);
    void update(float t) override;
    EaseExponentialIn* clone() const override;
    ActionEase* reverse() const override;
};

class EaseExponentialOut : public ActionEase {
  public:
    static EaseExponentialOut* create(ActionInterval* action);
    void update(float t) override;
    EaseExponentialOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseExponentialInOut : public ActionEase {
  public:
    static EaseExponentialInOut* create(ActionInterval* action);
    void update(float t) override;
    EaseExponentialInOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseBackIn : public ActionEase {
  public:
    static EaseBackIn* create(ActionInterval* action);
    void update(float t) override;
    EaseBackIn* clone() const override;
    ActionEase* reverse() const override;
};

class EaseBackOut : public ActionEase {
  public:
    static EaseBackOut* create(ActionInterval* action);
    void update(float t) override;
    EaseBackOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseBackInOut : public ActionEase {
  public:
    static EaseBackInOut* create(ActionInterval* action);
    void update(float t) override;
    EaseBackInOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseElasticIn : public EaseElastic {
  public:
    static EaseElasticIn* create(ActionInterval* action, float period = DEFAULT_PERIOD);
    void update(float t) override;
    EaseElasticIn* clone() const override;
    ActionEase* reverse() const override;
};

class EaseElasticOut : public EaseElastic {
  public:
    static EaseElasticOut* create(ActionInterval* action, float period = DEFAULT_PERIOD);
    void update(float t) override;
    EaseElasticOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseElasticInOut : public EaseElastic {
  public:
    static EaseElasticInOut* create(ActionInterval* action, float period = DEFAULT_PERIOD);
    void update(float t) override;
    EaseElasticInOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseBounceIn : public ActionEase {
  public:
    static EaseBounceIn* create(ActionInterval* action);
    void update(float t) override;
    EaseBounceIn* clone() const override;
    ActionEase* reverse() const override;
};

class EaseBounceOut : public ActionEase {
  public:
    static EaseBounceOut* create(ActionInterval* action);
    void update(float t) override;
    EaseBounceOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseBounceInOut : public ActionEase {
  public:
    static EaseBounceInOut* create(ActionInterval* action);
    void update(float t) override;
    EaseBounceInOut* clone() const override;
    ActionEase* reverse() const override;
};

}  // namespace ze
