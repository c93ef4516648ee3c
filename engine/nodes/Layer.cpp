#include "engine/nodes/Layer.h"

#include "engine/nodes/Stage.h"
#include "engine/render/Renderer.h"

namespace ze {

// --- Layer ---

Layer* Layer::create() {
    auto* l = new Layer();
    if (l->init()) {
        l->autorelease();
        return l;
    }
    delete l;
    return nullptr;
}

Layer::~Layer() {
    // Safety net: a layer never outlives its registrations.
    TouchDispatcher::getInstance()->removeDelegate(this);
    TouchDispatcher::getInstance()->removeKeypadDelegate(this);
}

bool Layer::init() {
    if (!Node::init()) return false;
    m_ignoreAnchor = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(Stage::get()->getWinSize());
    return true;
}

void Layer::registerWithTouchDispatcher() {
    TouchDispatcher::getInstance()->addTargetedDelegate(this, m_touchPriority, m_swallowsTouches);
}

void Layer::setTouchEnabled(bool on) {
    if (m_touchEnabled == on) return;
    m_touchEnabled = on;
    if (!m_running) return;
    if (on)
        registerWithTouchDispatcher();
    else
        TouchDispatcher::getInstance()->removeDelegate(this);
}

void Layer::setTouchPriority(int priority) {
    if (m_touchPriority == priority) return;
    m_touchPriority = priority;
    if (m_running && m_touchEnabled) {
        TouchDispatcher::getInstance()->removeDelegate(this);
        registerWithTouchDispatcher();
    }
}

void Layer::setSwallowsTouches(bool on) {
    if (m_swallowsTouches == on) return;
    m_swallowsTouches = on;
    if (m_running && m_touchEnabled) {
        TouchDispatcher::getInstance()->removeDelegate(this);
        registerWithTouchDispatcher();
    }
}

void Layer::setKeypadEnabled(bool on) {
    if (m_keypadEnabled == on) return;
    m_keypadEnabled = on;
    if (!m_running) return;
    if (on)
        TouchDispatcher::getInstance()->addKeypadDelegate(this);
    else
        TouchDispatcher::getInstance()->removeKeypadDelegate(this);
}

void Layer::onEnter() {
    // Registered before the children enter, so children at the same priority (menus added to
    // a dialog) are asked first.
    if (m_touchEnabled) registerWithTouchDispatcher();
    if (m_keypadEnabled) TouchDispatcher::getInstance()->addKeypadDelegate(this);
    Node::onEnter();
}

void Layer::onExit() {
    if (m_touchEnabled) TouchDispatcher::getInstance()->removeDelegate(this);
    if (m_keypadEnabled) TouchDispatcher::getInstance()->removeKeypadDelegate(this);
    Node::onExit();
}

// --- LayerColor ---

LayerColor* LayerColor::create() {
    auto* l = new LayerColor();
    if (l->init()) {
        l->autorelease();
        return l;
    }
    delete l;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color) {
    auto* l = new LayerColor();
    if (l->initWithColor(color)) {
        l->autorelease();
        return l;
    }
    delete l;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* l = new LayerColor();
    if (l->initWithColor(color, width, height)) {
        l->autorelease();
        return l;
    }
    delete l;
    return nullptr;
}

bool LayerColor::init() {
    return initWithColor(Color4B(0, 0, 0, 0));
}

bool LayerColor::initWithColor(const Color4B& color) {
    Size s = Stage::get()->getWinSize();
    return initWithColor(color, s.width, s.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    if (!Layer::init()) return false;
    m_realColor = m_displayedColor = Color3B(color.r, color.g, color.b);
    m_realOpacity = m_displayedOpacity = color.a;
    // The colour and opacity are the fill's: dimming a dialog's backdrop leaves its panel.
    m_cascadeOpacity = false;
    m_cascadeColor = false;
    setContentSize(Size(width, height));
    return true;
}

void LayerColor::changeWidth(float w) {
    setContentSize(Size(w, m_contentSize.height));
}
void LayerColor::changeHeight(float h) {
    setContentSize(Size(m_contentSize.width, h));
}
void LayerColor::changeWidthAndHeight(float w, float h) {
    setContentSize(Size(w, h));
}

void LayerColor::draw(Renderer* renderer, const AffineTransform& nodeToWorld) {
    if (!renderer || m_displayedOpacity == 0) return;
    float w = m_contentSize.width, h = m_contentSize.height;
    Vec2 corners[4] = {nodeToWorld.apply({0, 0}), nodeToWorld.apply({w, 0}),
                       nodeToWorld.apply({0, h}), nodeToWorld.apply({w, h})};
    renderer->drawQuad(nullptr, corners, Rect(), displayedColor4B(m_blend), m_blend);
}

}  // namespace ze
