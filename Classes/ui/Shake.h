#pragma once
// One full wobble of a node: at progress t (angle 2πt) the node's scale is
//   x: 1 + 0.5 × strength × sin(angle),  y: 1 + 0.5 × strength × (1 − cos(angle)),
// so it starts and ends at scale 1, is widest a quarter of the way and tallest halfway.
// Strength is a fraction of the node's size.

#include "engine/actions/ActionInterval.h"

class Shake : public ze::ActionInterval {
  public:
    static Shake* create(float duration, float strength);
    bool initWithDuration(float duration, float strength);

    void update(float t) override;
    Shake* clone() const override;

    float getStrength() const { return m_strength; }

  protected:
    float m_strength = 0;
};
