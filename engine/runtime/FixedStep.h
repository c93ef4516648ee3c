#pragma once
// Step accounting of the window's frame loop. The game's time advances in fixed steps (the
// director's frame interval, 1/60 s); each displayed frame runs as many steps as the real time
// since the last frame asks for. A display faster than the step rate runs none on some frames;
// one that falls behind runs several, at most `maxSteps` a frame, and the time beyond that is
// dropped (the game slows down rather than spiralling into ever longer frames after a stall).
// After the loop slept on a still screen the count starts again from zero: waiting is not time
// the game owes. The frame that wakes runs one step at once (the one that shows what woke it),
// and the count runs on from there.

namespace ze {

class FixedStep {
  public:
    static constexpr int kDefaultMaxSteps = 4;

    explicit FixedStep(double step = 1.0 / 60.0, int maxSteps = kDefaultMaxSteps);

    // Real time passed since the last call (negative or non-finite counts as none); the number
    // of steps to run now.
    int advance(double realSeconds);
    // Forgets the time owed (after an idle sleep, or the return from the background): the next
    // frame runs one step at once, and the count runs on from there.
    void restart() { m_owed = m_step; }
    // Seconds of real time until the next step is due.
    double untilNextStep() const;

    double step() const { return m_step; }
    // Time owed but not yet stepped, below one step.
    double owed() const { return m_owed; }
    // Steps dropped so far because a frame would have needed more than maxSteps.
    long long droppedSteps() const { return m_dropped; }
    // A new step length (the director's interval changed); the owed time is kept.
    void setStep(double step);

  private:
    double m_step;
    int m_maxSteps;
    double m_owed = 0;
    long long m_dropped = 0;
};

}  // namespace ze
