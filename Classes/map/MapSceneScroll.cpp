// The map's scrolling: the finger drags the content layer within 20 points past either end, a
// quick release coasts, a layer left past an end springs back, and off-screen buttons are
// hidden. Motion is counted in frames: one step of coasting and spring-back per frame.

#include <algorithm>
#include <cmath>

#include "Classes/data/TimeUtils.h"
#include "Classes/map/MapScene.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"

namespace {
constexpr float kPressSlop = 8;  // points a finger may wander before a press becomes a drag
}

// The map's top reaches the visible top at the lowest position, its bottom sits on the banner at
// the visible bottom at the highest (a frame taller than the design shows more of the map).
float MapScene::getLowestY() const {
    return m_origin.y + m_visibleSize.height - m_fMapHeight;
}

float MapScene::getHighestY() const {
    return m_origin.y + m_fBannerHeight;
}

void MapScene::registerWithTouchDispatcher() {
    // Just before the menus (−128) and without swallowing: a drag that starts on a level
    // button still scrolls the map, and a press that turns into a drag is no press.
    ze::TouchDispatcher::getInstance()->addTargetedDelegate(this, -129, false);
}

bool MapScene::ccTouchBegan(ze::Touch* touch, ze::Event* event) {
    (void)event;
    if (isCovered()) return false;
    // The HUD over the map keeps its touches: a drag that starts there scrolls nothing.
    if (isOnHud(touch->getLocation())) return false;
    m_lastPoint = touch->getLocation();
    m_curPoint = m_lastPoint;
    m_startPoint = m_lastPoint;
    m_nLastMoveTime = getCurrentTimeMills();
    m_bPressesCancelled = false;
    // A new touch starts from rest: the speed of an earlier drag is gone (a coast under way
    // stops), so a press that never moves cannot send the map gliding.
    m_fVelocity = 0;
    return true;
}

void MapScene::cancelPresses(ze::Touch* touch) {
    if (m_bPressesCancelled) return;
    m_bPressesCancelled = true;
    if (m_pLevelMenu) m_pLevelMenu->ccTouchCancelled(touch, nullptr);
    if (m_pHudMenu) m_pHudMenu->ccTouchCancelled(touch, nullptr);
}

void MapScene::ccTouchMoved(ze::Touch* touch, ze::Event* event) {
    (void)event;
    m_curPoint = touch->getLocation();
    if ((m_curPoint - m_startPoint).length() > kPressSlop) cancelPresses(touch);
    float dy = m_curPoint.y - m_lastPoint.y;
    float newY = m_pContentLayer->getPositionY() + dy;
    if (!(getLowestY() - m_fEdgeMargin < newY && newY < getHighestY() + m_fEdgeMargin)) return;
    m_pContentLayer->setPosition(m_pContentLayer->getPositionX(), newY);
    m_lastPoint = m_curPoint;
    m_bDragging = true;
    m_fVelocity = dy * 0.5f;
    m_nLastMoveTime = getCurrentTimeMills();
}

void MapScene::ccTouchEnded(ze::Touch* touch, ze::Event* event) {
    (void)touch;
    (void)event;
    uint32_t now = getCurrentTimeMills();
    // Only a drag released quickly coasts.
    m_bCoasting = m_bDragging && static_cast<float>(now - m_nLastMoveTime) / 1000.0f <= 0.02f;
    m_nLastMoveTime = 0;
    m_bDragging = false;
}

void MapScene::ccTouchCancelled(ze::Touch* touch, ze::Event* event) {
    (void)touch;
    (void)event;
    m_bCoasting = false;
    m_nLastMoveTime = 0;
    m_bDragging = false;
}

bool MapScene::isVisibleInWorld(ze::Node* button) const {
    ze::Node* parent = button->getParent();
    ze::Vec2 world =
        parent ? parent->convertToWorldSpace(button->getPosition()) : button->getPosition();
    float h = button->getContentSize().height;
    if (world.y - h > m_origin.y + m_visibleSize.height) return false;
    if (world.y + h < m_origin.y) return false;
    return true;
}

// Shows exactly the buttons that are on screen. The buttons share one parent (the level
// menu), so its world transform is worked out once, not once a button.
void MapScene::updateCulling() {
    const ze::Node* parent = nullptr;
    ze::AffineTransform toWorld = ze::AffineTransform::identity();
    const float top = m_origin.y + m_visibleSize.height, bottom = m_origin.y;
    for (ze::MenuItemSprite* button : m_buttons) {
        if (!button) continue;
        if (button->getParent() != parent) {
            parent = button->getParent();
            toWorld = parent ? parent->nodeToWorldTransform() : ze::AffineTransform::identity();
        }
        float y = toWorld.apply(button->getPosition()).y;
        float h = button->getContentSize().height;
        button->setVisible(!(y - h > top) && !(y + h < bottom));
    }
    m_buttonsCulledAt = m_pContentLayer->getPosition();
    m_bButtonsCulled = true;
}

void MapScene::updateCloudCulling() {
    if (!m_pContentLayer) return;
    const float top = m_origin.y + m_visibleSize.height, bottom = m_origin.y;
    const ze::AffineTransform toWorld = m_pContentLayer->nodeToWorldTransform();
    auto onScreen = [&](const ze::Vec2& at, float half) {
        float a = toWorld.apply(ze::Vec2(at.x, at.y - half)).y;
        float b = toWorld.apply(ze::Vec2(at.x, at.y + half)).y;
        return std::max(a, b) >= bottom && std::min(a, b) <= top;
    };
    ze::Vec2 at = m_pContentLayer->getPosition();
    if (!m_bCloudsCulled || at.x != m_cloudsCulledAt.x || at.y != m_cloudsCulledAt.y) {
        m_shownClouds.clear();
        for (size_t i = 0; i < m_clouds.size(); ++i) {
            const Cloud& c = m_clouds[i];
            bool show = onScreen(c.place, c.halfHeight);
            c.sprite->setVisible(show);
            if (show) m_shownClouds.push_back(i);
        }
        m_cloudsCulledAt = at;
        m_bCloudsCulled = true;
        swayClouds();
    }
    // The pin moves and pulses by itself: it is looked at every time. Hidden off screen, its
    // pulse changes nothing on screen and so asks for no redraw.
    if (m_pIndicator && m_pIndicator->getParent() == m_pContentLayer) {
        ze::Rect box = m_pIndicator->getBoundingBox();
        ze::Vec2 mid(box.getMidX(), box.getMidY());
        m_pIndicator->setVisible(onScreen(mid, box.size.height * 0.5f));
    }
}

// The per-frame step: culling (when the content has moved), then (while not dragging)
// spring-back or coasting; last the clouds on screen where the content now stands sway.
void MapScene::update(float dt) {
    {
        ze::Vec2 at = m_pContentLayer->getPosition();
        if (!m_bButtonsCulled || at.x != m_buttonsCulledAt.x || at.y != m_buttonsCulledAt.y)
            updateCulling();
    }
    m_fSwayTime += dt;
    step();
    updateCloudCulling();
    swayClouds();
}

void MapScene::step() {
    if (m_bDragging) return;

    ze::Vec2 pos = m_pContentLayer->getPosition();
    ze::Vec2 d(0, 0);
    const float lowestX = m_winSize.width - m_fMapWidth;
    bool corrected = true;
    if (pos.y > getHighestY())
        d = ze::Vec2(0, getHighestY() - pos.y);
    else if (pos.y < getLowestY())
        d = ze::Vec2(0, getLowestY() - pos.y);
    else if (pos.x < lowestX)
        d = ze::Vec2(lowestX - pos.x, 0);
    else if (pos.x > 0)
        d = ze::Vec2(-pos.x, 0);
    else
        corrected = false;
    if (corrected) {
        m_bCoasting = false;
        m_bSpringing = true;
    }

    if (m_bSpringing) {
        if (std::fabs(d.y) >= 0.5f) d = d * 0.2f;
        if (std::fabs(d.x) >= 0.5f) d = d * 0.2f;
        m_pContentLayer->setPosition(pos + d);
        if (std::fabs(d.y) <= 0.5f) m_bSpringing = false;
    } else if (m_bCoasting) {
        m_pContentLayer->setPosition(pos + ze::Vec2(0, m_fVelocity));
        if (std::fabs(m_fVelocity) < m_fStopThreshold) {
            m_fVelocity = 0;
            m_bCoasting = false;
        } else {
            m_fVelocity *= m_fDamping;
        }
    }
}

void MapScene::scrollContentTo(float y) {
    m_bCoasting = false;
    m_bSpringing = false;
    m_fVelocity = 0;
    m_pContentLayer->setPosition(m_pContentLayer->getPositionX(), y);
    updateCloudCulling();
}

void MapScene::scrollWheel(ze::Vec2 at, float dy) {
    (void)at;
    if (isCovered() || m_bDragging) return;
    // A notch away from the player climbs the map (the content goes down), within the ends.
    float y = m_pContentLayer->getPositionY() - dy * kWheelStep;
    if (y < getLowestY()) y = getLowestY();
    if (y > getHighestY()) y = getHighestY();
    scrollContentTo(y);
}

std::pair<int, int> MapScene::getVisibleLevels() const {
    int first = 0, last = 0;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (!m_buttons[i] || !m_buttons[i]->isVisible()) continue;
        if (!first) first = static_cast<int>(i) + 1;
        last = static_cast<int>(i) + 1;
    }
    return {first, last};
}
