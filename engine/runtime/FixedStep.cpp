#include "engine/runtime/FixedStep.h"

#include <cmath>

namespace ze {

namespace {
// Real time measured a hair short of a whole step still counts as the step (clock jitter).
constexpr double kEpsilon = 1e-7;

double validStep(double step) {
    return (std::isfinite(step) && step > 0 && step <= 1) ? step : 1.0 / 60.0;
}
}  // namespace

FixedStep::FixedStep(double step, int maxSteps)
    : m_step(validStep(step)), m_maxSteps(maxSteps > 0 ? maxSteps : 1) {}

void FixedStep::setStep(double step) {
    m_step = validStep(step);
}

int FixedStep::advance(double realSeconds) {
    if (std::isfinite(realSeconds) && realSeconds > 0) m_owed += realSeconds;
    if (!std::isfinite(m_owed)) m_owed = 0;
    double whole = std::floor((m_owed + kEpsilon) / m_step);
    if (whole <= 0) return 0;
    if (whole > m_maxSteps) {
        m_dropped += static_cast<long long>(whole) - m_maxSteps;
        m_owed = 0;  // the stall is not caught up
        return m_maxSteps;
    }
    m_owed -= whole * m_step;
    if (m_owed < 0) m_owed = 0;
    return static_cast<int>(whole);
}

double FixedStep::untilNextStep() const {
    double left = m_step - m_owed;
    return left > 0 ? left : 0;
}

}  // namespace ze
