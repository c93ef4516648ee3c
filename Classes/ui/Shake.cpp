/*
 * Overwrites the target's two scale factors from the action's progress on each update, whatever
 * they were before.
 */
#include "Classes/ui/Shake.h"

#include <cmath>
#include <numbers>

#include "engine/nodes/Node.h"

Shake* Shake::create(float duration, float strength) {
    Shake* action = new Shake();
    return ze::autoreleased(action, action->initWithDuration(duration, strength));
}

bool Shake::initWithDuration(float duration, float strength) {
    if (!ze::ActionInterval::initWithDuration(duration)) return false;
    m_strength = strength;
    return true;
}

void Shake::update(float t) {
    ze::Node* target = getTarget();
    if (!target) return;
    const double angle = 2.0 * std::numbers::pi * t;
    target->setScaleX(static_cast<float>(1.0 + 0.5 * m_strength * std::sin(angle)));
    // With strength 0.2 this peaks at 1.2 for t = 0.5, while the horizontal scale swings between
    // 0.9 and 1.1.
    target->setScaleY(static_cast<float>(1.0 + 0.5 * m_strength * (1.0 - std::cos(angle))));
}

Shake* Shake::clone() const {
    return Shake::create(m_duration, m_strength);
}
