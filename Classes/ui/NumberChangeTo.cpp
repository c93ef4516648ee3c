/*
 * Reads the label's number once at the start, then derives every shown value from that start and
 * the fixed difference, so rounding does not build up between updates.
 */
#include "Classes/ui/NumberChangeTo.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/nodes/Node.h"
#include "engine/text/LabelProtocol.h"

NumberChangeTo* NumberChangeTo::create(float duration, int target) {
    NumberChangeTo* action = new NumberChangeTo();
    return ze::autoreleased(action, action->initWithDuration(duration, target));
}

bool NumberChangeTo::initWithDuration(float duration, int target) {
    if (!ze::ActionInterval::initWithDuration(duration)) return false;
    m_target = target;
    return true;
}

void NumberChangeTo::startWithTarget(ze::Node* target) {
    ze::ActionInterval::startWithTarget(target);
    m_start = 0;
    if (auto* label = dynamic_cast<ze::LabelProtocol*>(target)) {
        // The leading integer of the text (atoi semantics: 0 when there is none).
        m_start = std::atoi(label->getString().c_str());
    }
    m_difference = m_target - m_start;
}

void NumberChangeTo::update(float t) {
    auto* label = dynamic_cast<ze::LabelProtocol*>(getTarget());
    if (!label) return;
    // The cast truncates towards zero: from 10 to 15 at t = 0.5, 2.5 becomes 2 and 12 is shown.
    const int value = t >= 1.f ? m_target : m_start + static_cast<int>(m_difference * t);
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    label->setString(text);
}

// Copies only duration and target; the start is read afresh when the clone starts.
NumberChangeTo* NumberChangeTo::clone() const {
    return NumberChangeTo::create(m_duration, m_target);
}
