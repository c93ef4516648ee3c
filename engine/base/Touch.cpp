/*
 * Routes touches, the back key, the wheel, key presses and pointer moves to registered delegates
 * held as raw pointers, so a delegate has to be removed before it is destroyed. A new touch is
 * offered to the touch handlers in priority order. Those that accept become its claimers, and only
 * they get its moves and its end or cancel. Delegates may come and go from inside a callback:
 * while m_dispatching is above zero, touch removals only mark entries dead and additions wait in
 * m_pendingAdds until the outermost dispatch ends. The other lists are walked through a snapshot,
 * checking before each call that the delegate is still registered.
 */
#include "engine/base/Touch.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace ze {

namespace {
// Passed to every touch callback; nothing here fills it in, so handlers learn about the touch from
// the Touch argument alone.
Event g_event;
}

// The instance is never deleted, so destructors that run at process exit can still unregister
// through it.
TouchDispatcher* TouchDispatcher::getInstance() {
    static TouchDispatcher* d = new TouchDispatcher();
    return d;
}

// Keeps m_handlers sorted by ascending priority. With priorities 0, 5, 9 in the list, another 5
// lands between the 0 and the old 5.
void TouchDispatcher::insertHandler(const Handler& h) {
    // Before the first handler of equal or higher priority: the newest of a priority goes first.
    auto it = std::find_if(m_handlers.begin(), m_handlers.end(),
                           [&](const Handler& o) { return o.priority >= h.priority; });
    m_handlers.insert(it, h);
}

// Compares addresses without dereferencing `d`, so it can be asked about a delegate that is
// already gone. Entries still waiting in m_pendingAdds do not count as live.
bool TouchDispatcher::isLive(const TouchDelegate* d) const {
    for (const Handler& h : m_handlers)
        if (h.delegate == d && h.alive) return true;
    return false;
}

void TouchDispatcher::addTargetedDelegate(TouchDelegate* d, int priority, bool swallowsTouches) {
    ZASSERT(d != nullptr, "addTargetedDelegate: null delegate");
    if (!d) return;
    // A delegate has one entry at most: adding it again replaces the old priority and swallow
    // flag, and drops its claims on touches in progress.
    if (hasDelegate(d)) removeDelegate(d);
    Handler h{d, priority, swallowsTouches, true};
    if (m_dispatching > 0)
        m_pendingAdds.push_back(h);
    else
        insertHandler(h);
}

// The delegate gets no further touch callbacks once this returns, even in the middle of a
// dispatch. Its claims go too, without a cancel being sent.
void TouchDispatcher::removeDelegate(TouchDelegate* d) {
    if (!d) return;
    for (Handler& h : m_handlers)
        if (h.delegate == d) h.alive = false;
    m_pendingAdds.erase(std::remove_if(m_pendingAdds.begin(), m_pendingAdds.end(),
                                       [&](const Handler& h) { return h.delegate == d; }),
                        m_pendingAdds.end());
    for (auto& t : m_active)
        t->claimed.erase(std::remove(t->claimed.begin(), t->claimed.end(), d), t->claimed.end());
    // Erasing during a dispatch would shift the entries touchBegan is indexing, so the sweep is
    // then left to endDispatch.
    if (m_dispatching == 0)
        m_handlers.erase(std::remove_if(m_handlers.begin(), m_handlers.end(),
                                        [](const Handler& h) { return !h.alive; }),
                         m_handlers.end());
}

void TouchDispatcher::removeAllDelegates() {
    for (Handler& h : m_handlers) h.alive = false;
    m_pendingAdds.clear();
    for (auto& t : m_active) t->claimed.clear();
    if (m_dispatching == 0) m_handlers.clear();
}

void TouchDispatcher::setPriority(int priority, TouchDelegate* d) {
    for (Handler& h : m_handlers) {
        if (h.delegate == d && h.alive) {
            // Saved first because removeDelegate may erase the entry `h` refers to; the return
            // then leaves the loop before its iterators are used again.
            bool swallows = h.swallows;
            removeDelegate(d);
            addTargetedDelegate(d, priority, swallows);
            return;
        }
    }
    // A waiting entry can be edited in place, since its position is only worked out when
    // endDispatch inserts it.
    for (Handler& h : m_pendingAdds)
        if (h.delegate == d) h.priority = priority;
}

bool TouchDispatcher::hasDelegate(const TouchDelegate* d) const {
    if (isLive(d)) return true;
    for (const Handler& h : m_pendingAdds)
        if (h.delegate == d) return true;
    return false;
}

// Dispatches nest when a callback feeds in another touch: at depth 2 the inner call only lowers
// the count to 1, and the outer one sweeps and inserts. Waiting entries go in oldest first, so the
// last added leads its priority.
void TouchDispatcher::endDispatch() {
    if (--m_dispatching > 0) return;
    m_handlers.erase(std::remove_if(m_handlers.begin(), m_handlers.end(),
                                    [](const Handler& h) { return !h.alive; }),
                     m_handlers.end());
    std::vector<Handler> adds;
    adds.swap(m_pendingAdds);
    for (const Handler& h : adds) insertHandler(h);
}

void TouchDispatcher::touchBegan(int id, Vec2 p) {
    // The observer sees input even while dispatching is disabled.
    if (m_observer) m_observer(InputKind::Began, id, p);
    if (!m_enabled) return;
    // An id that is still active got no end here, so its claimers receive a cancel before the new
    // touch starts.
    for (auto& t : m_active)
        if (t->id == id) {
            finishTouch(id, p, true);
            break;
        }
    auto active = std::make_unique<ActiveTouch>();
    active->id = id;
    active->touch.setTouchInfo(id, p);
    ActiveTouch* at = active.get();
    // Listed before any handler runs, so that removeDelegate can also drop claims already made on
    // this touch.
    m_active.push_back(std::move(active));

    ++m_dispatching;
    // m_handlers does not change size while dispatching (removals only mark entries dead).
    for (size_t i = 0; i < m_handlers.size(); ++i) {
        Handler h = m_handlers[i];
        if (!h.alive) continue;
        if (h.delegate->ccTouchBegan(&at->touch, &g_event)) {
            // A handler may remove itself while accepting; it then gets no claim, yet its swallow
            // flag still stops the touch.
            if (isLive(h.delegate)) at->claimed.push_back(h.delegate);
            if (h.swallows) break;
        }
    }
    endDispatch();
    // Without claimers the touch is forgotten, and its later moves and end find no entry and are
    // ignored.
    if (at->claimed.empty()) {
        m_active.erase(
            std::remove_if(m_active.begin(), m_active.end(),
                           [&](const std::unique_ptr<ActiveTouch>& t) { return t.get() == at; }),
            m_active.end());
    }
}

void TouchDispatcher::touchMoved(int id, Vec2 p) {
    if (m_observer) m_observer(InputKind::Moved, id, p);
    if (!m_enabled) return;
    ActiveTouch* at = nullptr;
    for (auto& t : m_active)
        if (t->id == id) at = t.get();
    if (!at) return;
    at->touch.setTouchInfo(id, p);
    sendToClaimers(*at, &TouchDelegate::ccTouchMoved);
}

void TouchDispatcher::touchEnded(int id, Vec2 p) {
    if (m_observer) m_observer(InputKind::Ended, id, p);
    if (!m_enabled) return;
    finishTouch(id, p, false);
}

void TouchDispatcher::touchCancelled(int id, Vec2 p) {
    if (m_observer) m_observer(InputKind::Cancelled, id, p);
    if (!m_enabled) return;
    finishTouch(id, p, true);
}

void TouchDispatcher::finishTouch(int id, Vec2 p, bool cancelled) {
    auto it = std::find_if(m_active.begin(), m_active.end(),
                           [&](const std::unique_ptr<ActiveTouch>& t) { return t->id == id; });
    if (it == m_active.end()) return;
    // Taken out of m_active before the callbacks, so a handler that starts a touch with the same
    // id does not find this one. The local pointer keeps it alive until they return.
    std::unique_ptr<ActiveTouch> at = std::move(*it);
    m_active.erase(it);
    at->touch.setTouchInfo(id, p);
    sendToClaimers(*at,
                   cancelled ? &TouchDelegate::ccTouchCancelled : &TouchDelegate::ccTouchEnded);
}

void TouchDispatcher::sendToClaimers(ActiveTouch& at,
                                     void (TouchDelegate::*event)(Touch*, Event*)) {
    ++m_dispatching;
    // A copy, because removeDelegate called from a handler can erase from at.claimed during the
    // loop.
    std::vector<TouchDelegate*> claimed = at.claimed;
    for (TouchDelegate* d : claimed) {
        // Removed (or its claim dropped) by an earlier handler: no more events.
        if (!isLive(d)) continue;
        if (std::find(at.claimed.begin(), at.claimed.end(), d) == at.claimed.end()) continue;
        (d->*event)(&at.touch, &g_event);
    }
    endDispatch();
}

void TouchDispatcher::addKeypadDelegate(KeypadDelegate* d) {
    if (!d) return;
    if (std::find(m_keypad.begin(), m_keypad.end(), d) != m_keypad.end()) return;
    m_keypad.push_back(d);
}

void TouchDispatcher::removeKeypadDelegate(KeypadDelegate* d) {
    // Without this the next back press would call a holder that may be gone.
    if (d && d == m_keypadHolder) m_keypadHolder = nullptr;
    m_keypad.erase(std::remove(m_keypad.begin(), m_keypad.end(), d), m_keypad.end());
}

// A holder takes the back key alone; otherwise each registered delegate gets it, in the order
// added. Unlike touches, it does not depend on m_enabled.
void TouchDispatcher::dispatchKeyBackClicked() {
    if (m_observer) m_observer(InputKind::Back, 0, Vec2());
    if (m_keypadHolder) {
        m_keypadHolder->keyBackClicked();
        return;
    }
    ++m_keypadDispatching;
    std::vector<KeypadDelegate*> snapshot = m_keypad;
    for (KeypadDelegate* d : snapshot) {
        // Skip delegates removed by an earlier one during this dispatch.
        if (std::find(m_keypad.begin(), m_keypad.end(), d) == m_keypad.end()) continue;
        d->keyBackClicked();
    }
    --m_keypadDispatching;
}

void TouchDispatcher::addWheelDelegate(WheelDelegate* d) {
    if (!d || std::find(m_wheel.begin(), m_wheel.end(), d) != m_wheel.end()) return;
    m_wheel.push_back(d);
}

void TouchDispatcher::removeWheelDelegate(WheelDelegate* d) {
    m_wheel.erase(std::remove(m_wheel.begin(), m_wheel.end(), d), m_wheel.end());
}

void TouchDispatcher::dispatchWheel(Vec2 at, float dy) {
    if (!m_enabled) return;
    std::vector<WheelDelegate*> snapshot = m_wheel;
    for (WheelDelegate* d : snapshot) {
        if (std::find(m_wheel.begin(), m_wheel.end(), d) == m_wheel.end()) continue;
        d->scrollWheel(at, dy);
    }
}

// Listeners are asked newest first, and the first to return true consumes the key. Only unconsumed
// keys reach the built-in names; escape and back count as handled even if no delegate is
// registered.
bool TouchDispatcher::dispatchKeyPress(const KeyPress& key) {
    std::vector<KeyListener*> snapshot = m_keyListeners;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        if (std::find(m_keyListeners.begin(), m_keyListeners.end(), *it) == m_keyListeners.end())
            continue;
        if ((*it)->keyPressed(key)) return true;
    }
    if (key.name == "space") return dispatchKey(Key::Space);
    if (key.name == "right") return dispatchKey(Key::Right);
    if (key.name == "f") return dispatchKey(Key::F);
    if (key.name == "escape" || key.name == "back") {
        dispatchKeyBackClicked();
        return true;
    }
    return false;
}

void TouchDispatcher::addKeyListener(KeyListener* l) {
    if (!l || std::find(m_keyListeners.begin(), m_keyListeners.end(), l) != m_keyListeners.end())
        return;
    m_keyListeners.push_back(l);
}

void TouchDispatcher::removeKeyListener(KeyListener* l) {
    m_keyListeners.erase(std::remove(m_keyListeners.begin(), m_keyListeners.end(), l),
                         m_keyListeners.end());
}

void TouchDispatcher::addPointerDelegate(PointerDelegate* d) {
    if (!d || std::find(m_pointer.begin(), m_pointer.end(), d) != m_pointer.end()) return;
    m_pointer.push_back(d);
}

void TouchDispatcher::removePointerDelegate(PointerDelegate* d) {
    m_pointer.erase(std::remove(m_pointer.begin(), m_pointer.end(), d), m_pointer.end());
}

void TouchDispatcher::dispatchHover(Vec2 at) {
    if (!m_enabled) return;
    std::vector<PointerDelegate*> snapshot = m_pointer;
    for (PointerDelegate* d : snapshot)
        if (std::find(m_pointer.begin(), m_pointer.end(), d) != m_pointer.end())
            d->pointerHover(at);
}

// Nothing is claimed or consumed: every pointer delegate still registered at its turn gets each
// press, drag and release, wherever the press began.
void TouchDispatcher::dispatchSecondary(Vec2 at, Secondary what) {
    if (!m_enabled) return;
    std::vector<PointerDelegate*> snapshot = m_pointer;
    for (PointerDelegate* d : snapshot) {
        if (std::find(m_pointer.begin(), m_pointer.end(), d) == m_pointer.end()) continue;
        if (what == Secondary::Pressed)
            d->secondaryPressed(at);
        else if (what == Secondary::Dragged)
            d->secondaryDragged(at);
        else
            d->secondaryReleased(at);
    }
}

}  // namespace ze
