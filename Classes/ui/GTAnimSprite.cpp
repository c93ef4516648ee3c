/*
 * Ties the pulse to the scene: entering zeroes the clock and subscribes to frame updates, leaving
 * unsubscribes.
 */
#include "Classes/ui/GTAnimSprite.h"

#include <cmath>
#include <numbers>

GTAnimSprite* GTAnimSprite::createGTAnimSprite(const std::string& name, bool fromFile) {
    GTAnimSprite* sprite = new GTAnimSprite();
    return ze::autoreleased(
        sprite, fromFile ? sprite->initWithFile(name) : sprite->initWithSpriteFrameName(name));
}

void GTAnimSprite::onEnter() {
    ze::Sprite::onEnter();
    // Entering switches the pulse back on, even after an earlier setEnabled(false).
    m_enabled = true;
    m_elapsed = 0;
    scheduleUpdate();
}

void GTAnimSprite::onExit() {
    unscheduleUpdate();
    ze::Sprite::onExit();
}

void GTAnimSprite::update(float dt) {
    if (!m_enabled) return;
    m_elapsed += dt;
    setScaleX(static_cast<float>(1.0 + 0.1 * (std::sin(5.0 * m_elapsed) + 1.0) / 2.0));
    setScaleY(static_cast<float>(1.0 + 0.1 * (std::cos(5.0 * m_elapsed) + 1.0) / 2.0));
    // 10π s is 25 whole periods of 2π/5, so the reset falls almost in phase.
    if (m_elapsed > 10.0 * std::numbers::pi) m_elapsed = 0;
}
