/*
 * One-shot actions that change a node, or call back into game code, within a single update call.
 * Each update sets m_done before doing its work, since that work may stop or release the action
 * and leave its members out of reach. Actions that change the node skip that step when m_target is
 * null, while the callbacks check only that they hold a function. Clones, and reverses where one
 * exists, are new actions built through create from the stored parameters.
 */
#include "engine/actions/ActionInstant.h"

#include "engine/base/Log.h"
#include "engine/nodes/Node.h"

namespace ze {

// ---------------------------------------------------------------- visibility

Show* Show::create() {
    return autoreleased(new Show(), true);
}
void Show::update(float) {
    m_done = true;
    if (m_target) m_target->setVisible(true);
}
Show* Show::clone() const {
    return create();
}
ActionInstant* Show::reverse() const {
    return Hide::create();
}

Hide* Hide::create() {
    return autoreleased(new Hide(), true);
}
void Hide::update(float) {
    m_done = true;
    if (m_target) m_target->setVisible(false);
}
Hide* Hide::clone() const {
    return create();
}
ActionInstant* Hide::reverse() const {
    return Show::create();
}

ToggleVisibility* ToggleVisibility::create() {
    return autoreleased(new ToggleVisibility(), true);
}
// The visibility is read when the action fires, not when it is created, so the result depends on
// what ran before it.
void ToggleVisibility::update(float) {
    m_done = true;
    if (m_target) m_target->setVisible(!m_target->isVisible());
}
ToggleVisibility* ToggleVisibility::clone() const {
    return create();
}
// Toggling twice restores the first state, so the action is its own opposite.
ToggleVisibility* ToggleVisibility::reverse() const {
    return create();
}

// ---------------------------------------------------------------- RemoveSelf / Place

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* a = new RemoveSelf();
    return autoreleased(a, a->init(cleanup));
}

bool RemoveSelf::init(bool cleanup) {
    m_cleanup = cleanup;
    return true;
}

void RemoveSelf::update(float) {
    m_done = true;
    // The action manager keeps the target alive until its update ends.
    if (m_target) m_target->removeFromParentAndCleanup(m_cleanup);
}

RemoveSelf* RemoveSelf::clone() const {
    return create(m_cleanup);
}
RemoveSelf* RemoveSelf::reverse() const {
    ZLOGW("RemoveSelf has no reverse");
    return nullptr;
}

Place* Place::create(const Vec2& position) {
    auto* a = new Place();
    return autoreleased(a, a->initWithPosition(position));
}

bool Place::initWithPosition(const Vec2& position) {
    m_position = position;
    return true;
}

void Place::update(float) {
    m_done = true;
    if (m_target) m_target->setPosition(m_position);
}

Place* Place::clone() const {
    return create(m_position);
}
// The position held before the jump is not recorded, so there is nothing to go back to; callers
// must check for null.
Place* Place::reverse() const {
    ZLOGW("Place has no reverse");
    return nullptr;
}

// ---------------------------------------------------------------- callbacks
// The function is copied before the call: the callback may stop (and so release) the action.

CallFunc* CallFunc::create(std::function<void()> func) {
    auto* a = new CallFunc();
    return autoreleased(a, a->initWithFunction(std::move(func)));
}

// An empty function is accepted; update then only marks the action done.
bool CallFunc::initWithFunction(std::function<void()> func) {
    m_func = std::move(func);
    return true;
}

void CallFunc::update(float) {
    m_done = true;
    if (!m_func) return;
    auto f = m_func;
    f();
}

// Copying the std::function duplicates values captured by copy, but captured pointers and
// references still lead to the same objects.
CallFunc* CallFunc::clone() const {
    return create(m_func);
}
CallFunc* CallFunc::reverse() const {
    return clone();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> func) {
    auto* a = new CallFuncN();
    return autoreleased(a, a->initWithFunction(std::move(func)));
}

bool CallFuncN::initWithFunction(std::function<void(Node*)> func) {
    m_func = std::move(func);
    return true;
}

void CallFuncN::update(float) {
    m_done = true;
    if (!m_func) return;
    auto f = m_func;
    // m_target is read before the callback starts, so the callback may release this action without
    // harming the argument.
    f(m_target);
}

CallFuncN* CallFuncN::clone() const {
    return create(m_func);
}
CallFuncN* CallFuncN::reverse() const {
    return clone();
}

CallFuncO* CallFuncO::create(std::function<void(Ref*)> func, Ref* object) {
    auto* a = new CallFuncO();
    return autoreleased(a, a->initWithFunction(std::move(func), object));
}

// object may be null, in which case the callback receives null.
bool CallFuncO::initWithFunction(std::function<void(Ref*)> func, Ref* object) {
    m_func = std::move(func);
    setRetained(m_object, object);
    return true;
}

CallFuncO::~CallFuncO() {
    if (m_object) m_object->release();
}

void CallFuncO::update(float) {
    m_done = true;
    if (!m_func) return;
    auto f = m_func;
    RefPtr<Ref> keep(m_object);  // survives the action being released by the callback
    f(keep.get());
}

// The clone refers to the same object, not to a copy of it.
CallFuncO* CallFuncO::clone() const {
    return create(m_func, m_object);
}
CallFuncO* CallFuncO::reverse() const {
    return clone();
}

}  // namespace ze
