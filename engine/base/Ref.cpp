#include "engine/base/Ref.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"

namespace ze {

Ref::~Ref() {
    // An observer that is destroyed without removing itself must never be called again.
    if (m_observing) NotificationCenter::getInstance()->removeAllObservers(this);
}

void Ref::retain() {
    ZASSERT(m_refCount > 0, "retain on a released object");
    ++m_refCount;
}

void Ref::release() {
    ZASSERT(m_refCount > 0, "release on a released object");
    // The assert only logs, so this return is what keeps the unsigned count from wrapping below 0.
    if (m_refCount == 0) return;
    if (--m_refCount == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::getInstance()->addObject(this);
    return this;
}

AutoreleasePool* AutoreleasePool::getInstance() {
    static AutoreleasePool pool;
    return &pool;
}

void AutoreleasePool::addObject(Ref* object) {
    // No retain here: each entry stands for one reference, so an object added twice is released
    // twice.
    m_objects.push_back(object);
}

void AutoreleasePool::clear() {
    std::vector<Ref*> objects;
    objects.swap(m_objects);
    m_objects.swap(m_spare);  // objects autoreleased from here on go into a list with room
    for (Ref* o : objects) o->release();
    objects.clear();
    if (objects.capacity() > m_spare.capacity()) m_spare.swap(objects);
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

}  // namespace ze
