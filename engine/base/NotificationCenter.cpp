/*
 * Keeps one list of observers and calls the matching handlers synchronously when a name is posted.
 * Removal only marks an observer dead; purge() frees the dead ones once no post is running, so the
 * list never shrinks under a loop in postNotification. A Ref target is flagged when it registers,
 * and its destructor uses that flag to remove its observers.
 */
#include "engine/base/NotificationCenter.h"

#include <algorithm>

#include "engine/base/Ref.h"

namespace ze {

// Allocated once and not deleted, so a Ref destroyed during static destruction can still remove
// itself.
NotificationCenter* NotificationCenter::getInstance() {
    static NotificationCenter* center = new NotificationCenter();
    return center;
}

void NotificationCenter::addObserver(void* target, const std::string& name, Handler handler,
                                     Ref* sender) {
    // Handler and sender are not compared: a second registration with the same target and name is
    // dropped even if they differ. Dead entries do not count, so a handler can remove its observer
    // and add it again during a post.
    for (Observer* o : m_observers)
        if (o->alive && o->target == target && o->name == name) return;  // no duplicates
    m_observers.push_back(new Observer{target, name, std::move(handler), sender, true});
}

void NotificationCenter::addObserver(Ref* target, const std::string& name, Handler handler,
                                     Ref* sender) {
    // Only this overload sets the flag that ~Ref checks.
    if (target) target->m_observing = true;
    addObserver(static_cast<void*>(target), name, std::move(handler), sender);
}

NotificationCenter::Subscription::Subscription(const std::string& name, Handler handler,
                                               Ref* sender)
    : m_name(name) {
    // An empty name registers nothing and leaves the subscription inactive. The subscription's own
    // address is the target.
    if (!m_name.empty())
        getInstance()->addObserver(static_cast<void*>(this), m_name, std::move(handler), sender);
}

void NotificationCenter::Subscription::reset() {
    if (m_name.empty()) return;
    // Must run before the name is cleared, since the name finds the observer. The empty name then
    // makes a second reset() do nothing.
    getInstance()->removeObserver(static_cast<void*>(this), m_name);
    m_name.clear();
}

void NotificationCenter::removeObserver(void* target, const std::string& name) {
    for (Observer* o : m_observers)
        if (o->alive && o->target == target && o->name == name) o->alive = false;
    purge();
}

int NotificationCenter::removeAllObservers(void* target) {
    int n = 0;
    for (Observer* o : m_observers) {
        if (o->alive && o->target == target) {
            o->alive = false;
            ++n;
        }
    }
    purge();
    return n;
}

void NotificationCenter::postNotification(const std::string& name, Ref* object) {
    // A counter, not a flag, because a handler may post again: the inner post ends with the count
    // at 1, so only the outermost one purges.
    ++m_posting;
    // Observers added during the post are appended and not reached by this loop.
    size_t count = m_observers.size();
    // Walks by index because a handler may add observers, and a growing vector would invalidate
    // iterators.
    for (size_t i = 0; i < count; ++i) {
        Observer* o = m_observers[i];
        if (!o->alive || o->name != name) continue;
        if (o->sender && o->sender != object) continue;
        if (o->handler) o->handler(object);
    }
    --m_posting;
    purge();
}

size_t NotificationCenter::observerCount(const std::string& name) const {
    size_t n = 0;
    for (const Observer* o : m_observers)
        if (o->alive && o->name == name) ++n;
    return n;
}

void NotificationCenter::purge() {
    if (m_posting > 0) return;
    // The predicate frees each dead observer as it is met; the leftover slots are then erased
    // without being dereferenced.
    auto dead = std::remove_if(m_observers.begin(), m_observers.end(), [](Observer* o) {
        if (o->alive) return false;
        delete o;
        return true;
    });
    m_observers.erase(dead, m_observers.end());
}

}  // namespace ze
