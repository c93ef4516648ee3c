#pragma once
// Counts the number shown by a label (any engine label: the target must offer LabelProtocol)
// towards a target value. On start it reads the label's leading integer (0 when the text does
// not start with a number); at progress t it shows start + trunc((target - start) * t), and the
// target exactly at the end. On a node that is not a label it does nothing.

#include "engine/actions/ActionInterval.h"

class NumberChangeTo : public ze::ActionInterval {
  public:
    // Null when the engine refuses the duration.
    static NumberChangeTo* create(float duration, int target);
    bool initWithDuration(float duration, int target);

    void startWithTarget(ze::Node* target) override;
    void update(float t) override;
    NumberChangeTo* clone() const override;

    int getTargetValue() const { return m_target; }
    int getStartValue() const { return m_start; }
    int getDifference() const { return m_difference; }

  protected:
    int m_target = 0;
    int m_start = 0;
    int m_difference = 0;
};
