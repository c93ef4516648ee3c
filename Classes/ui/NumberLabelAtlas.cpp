#include "Classes/ui/NumberLabelAtlas.h"

#include <cstdio>
#include <cstdlib>

#include "engine/scene/Director.h"

namespace {
const char* const kTickKey = "NumberLabelAtlas::tick";
}

NumberLabelAtlas* NumberLabelAtlas::create(const std::string& text, const std::string& charMapFile,
                                           unsigned itemWidth, unsigned itemHeight,
                                           unsigned startChar) {
    NumberLabelAtlas* label = new NumberLabelAtlas();
    return ze::autoreleased(
        label, label->initWithString(text, charMapFile, itemWidth, itemHeight, startChar));
}

bool NumberLabelAtlas::initWithString(const std::string& text, const std::string& charMapFile,
                                      unsigned itemWidth, unsigned itemHeight, unsigned startChar) {
    if (!ze::LabelAtlas::initWithString(text, charMapFile, itemWidth, itemHeight, startChar))
        return false;
    // Both start equal, so no roll is pending; text without a leading integer counts as 0.
    m_number = m_targetNumber = std::atoi(text.c_str());
    m_ready = true;
    m_interval = kTickInterval;
    if (ze::Director::getInstance()->getContentScaleFactor() == 1.f) setScale(0.5f);
    return true;
}

void NumberLabelAtlas::setNumber(int n) {
    // During a roll the target always moves, even to the number shown at that moment: the
    // roll then ends there, at the latest number asked for, not at the one asked for before.
    if (m_ready && n == m_number) return;
    m_targetNumber = n;
    if (!m_ready) return;
    m_ready = false;
    schedule([this](float dt) { tick(dt); }, m_interval, kTickKey);
}

void NumberLabelAtlas::tick(float /*dt*/) {
    // From 3 to 5 the ticks show 4, then 5, and a third one stops the timer, so isReady turns true
    // one tick after the last change.
    if (m_number == m_targetNumber) {
        unschedule(kTickKey);
        m_ready = true;
        return;
    }
    m_number += m_number < m_targetNumber ? 1 : -1;
    char text[16];
    std::snprintf(text, sizeof text, "%d", m_number);
    setString(text);
}
