/*
 * Creates an autoreleased scene sized to the director's design resolution; init returns false when
 * Node::init fails, and create then deletes the object and returns null.
 */
#include "engine/scene/Scene.h"

#include "engine/scene/Director.h"

namespace ze {

Scene* Scene::create() {
    auto* s = new Scene();
    if (s->init()) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

bool Scene::init() {
    if (!Node::init()) return false;
    m_ignoreAnchor = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    Director* director = Director::getInstance();
    setContentSize(director->getWinSize());
    m_laidOutOrigin = director->getVisibleOrigin();
    m_laidOutSize = director->getVisibleSize();
    return true;
}

}  // namespace ze
