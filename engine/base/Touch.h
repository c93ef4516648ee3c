#pragma once
// Single-touch input: touches, targeted touch delegates with priority and swallowing,
// and back-key delegates.
//
// Dispatch rules:
//  - Delegates are asked in ascending priority; among equal priorities the most recently
//    added is asked first (so a menu added after its dialog, at the same priority, sees the
//    touch before the dialog).
//  - "began" goes to each delegate in that order until one claims the touch (returns true);
//    if that delegate swallows, nobody after it sees the touch. Every claiming delegate gets
//    the touch's moved/ended/cancelled events.
//  - Adding or removing delegates while dispatching is safe; changes apply to the next touch
//    for "began" (a removed delegate gets no further events).
//  - The back key is delivered to every back-key delegate, in the order they were added.
//  - Removing a delegate drops its claims on active touches silently (it gets no cancel).
//  - A "began" for an id that is still active first cancels the old touch for its claimers.
//  - While dispatching is off (a scene transition), every touch event is dropped.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace ze {

class Touch {
  public:
    int getID() const { return m_id; }
    // Design points, origin bottom-left.
    Vec2 getLocation() const { return m_point; }
    Vec2 getPreviousLocation() const { return m_prevPoint; }
    Vec2 getStartLocation() const { return m_startPoint; }
    Vec2 getDelta() const { return m_point - m_prevPoint; }

    void setTouchInfo(int id, Vec2 p) {
        m_id = id;
        m_prevPoint = m_point;
        m_point = p;
        if (!m_started) {
            m_startPoint = p;
            m_prevPoint = p;
            m_started = true;
        }
    }

  private:
    int m_id = 0;
    Vec2 m_point, m_prevPoint, m_startPoint;
    bool m_started = false;
};

class Event {};

class TouchDelegate {
  public:
    virtual ~TouchDelegate() = default;
    virtual bool ccTouchBegan(Touch* touch, Event* event) {
        (void)touch;
        (void)event;
        return false;
    }
    virtual void ccTouchMoved(Touch* touch, Event* event) {
        (void)touch;
        (void)event;
    }
    virtual void ccTouchEnded(Touch* touch, Event* event) {
        (void)touch;
        (void)event;
    }
    virtual void ccTouchCancelled(Touch* touch, Event* event) {
        (void)touch;
        (void)event;
    }
};

class KeypadDelegate {
  public:
    virtual ~KeypadDelegate() = default;
    virtual void keyBackClicked() {}
};

// The mouse wheel (desktop only): `dy` is the wheel's vertical step, positive away from the
// player; `at` is the pointer in design points.
class WheelDelegate {
  public:
    virtual ~WheelDelegate() = default;
    virtual void scrollWheel(Vec2 at, float dy) = 0;
};

// A key press of a keyboard (desktop only): the key's name ("a"-"z", "0"-"9", "space",
// "right", "left", "up", "down", "escape", "back", "return", "backspace", "delete", "tab",
// "f1"-"f12") and the modifiers held.
struct KeyPress {
    std::string name;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// Keyboard presses (every key the window does not keep for itself). Answers whether it used
// the key; an unused key goes on to the next listener, then to the game's own keys.
class KeyListener {
  public:
    virtual ~KeyListener() = default;
    virtual bool keyPressed(const KeyPress& key) = 0;
};

// The mouse beyond the finger (desktop only): where the pointer is while no button is down
// (hover), and the secondary (right) button, in design points.
class PointerDelegate {
  public:
    virtual ~PointerDelegate() = default;
    virtual void pointerHover(Vec2 at) { (void)at; }
    virtual void secondaryPressed(Vec2 at) { (void)at; }
    // The pointer moved while the secondary button is held, and the button let go.
    virtual void secondaryDragged(Vec2 at) { (void)at; }
    virtual void secondaryReleased(Vec2 at) { (void)at; }
};

class TouchDispatcher {
  public:
    static TouchDispatcher* getInstance();

    void addTargetedDelegate(TouchDelegate* d, int priority, bool swallowsTouches);
    void removeDelegate(TouchDelegate* d);
    void removeAllDelegates();
    void setPriority(int priority, TouchDelegate* d);
    bool hasDelegate(const TouchDelegate* d) const;
    // When false, touches are dropped (used while a scene transition runs).
    void setDispatchEvents(bool on) { m_enabled = on; }
    bool isDispatchEvents() const { return m_enabled; }

    // Input from the platform layer (design points, y up). One finger: id 0.
    void touchBegan(int id, Vec2 p);
    void touchMoved(int id, Vec2 p);
    void touchEnded(int id, Vec2 p);
    void touchCancelled(int id, Vec2 p);

    // Sees every touch and back key that reaches the dispatcher (whether it is then dispatched
    // or dropped), before the delegates do: a recorder of what the player did. One at a time;
    // an empty function removes it.
    enum class InputKind { Began, Moved, Ended, Cancelled, Back };
    using InputObserver = std::function<void(InputKind kind, int id, Vec2 p)>;
    void setInputObserver(InputObserver observer) { m_observer = std::move(observer); }

    void addKeypadDelegate(KeypadDelegate* d);
    void removeKeypadDelegate(KeypadDelegate* d);
    void dispatchKeyBackClicked();
    // While a holder is set the back key goes to it alone, as a swallowing touch layer keeps
    // touches from what lies under it (a full-screen overlay). Null lets it go, and so does
    // removing it as a keypad delegate; the holder must let go before it is destroyed.
    void setKeypadHolder(KeypadDelegate* d) { m_keypadHolder = d; }
    KeypadDelegate* getKeypadHolder() const { return m_keypadHolder; }
    void removeAllKeypadDelegates() {
        m_keypad.clear();
        m_keypadHolder = nullptr;
    }

    // Playback keys of a window (Space, Right, F) go to the one key hook, when set; it returns
    // whether it used the key. Unused keys are dropped. An empty function removes the hook.
    enum class Key { Space, Right, F };
    using KeyHook = std::function<bool(Key key)>;
    void setKeyHook(KeyHook hook) { m_keyHook = std::move(hook); }
    bool dispatchKey(Key key) { return m_keyHook && m_keyHook(key); }

    // A key press as the window delivers it: to the key listeners, the latest added first,
    // until one uses it; an unused key is then the game's own: Space, Right and F go to the
    // key hook, Escape and the device's back key are the back key. Answers whether anything
    // used it (the back key always counts as used).
    bool dispatchKeyPress(const KeyPress& key);
    void addKeyListener(KeyListener* l);
    void removeKeyListener(KeyListener* l);
    // Hover and secondary-button events go to every pointer delegate, in the order added
    // (dropped while dispatching is off).
    void addPointerDelegate(PointerDelegate* d);
    void removePointerDelegate(PointerDelegate* d);
    void dispatchHover(Vec2 at);
    enum class Secondary { Pressed, Dragged, Released };
    void dispatchSecondary(Vec2 at, Secondary what);

    // Wheel steps go to every wheel delegate, in the order they were added (dropped while
    // dispatching is off).
    void addWheelDelegate(WheelDelegate* d);
    void removeWheelDelegate(WheelDelegate* d);
    void dispatchWheel(Vec2 at, float dy);

  private:
    KeyHook m_keyHook;
    struct Handler {
        TouchDelegate* delegate;
        int priority;
        bool swallows;
        bool alive;
    };
    struct ActiveTouch {
        int id;
        Touch touch;
        std::vector<TouchDelegate*> claimed;
    };
    InputObserver m_observer;
    std::vector<Handler> m_handlers;     // sorted: priority, then most recent first
    std::vector<Handler> m_pendingAdds;  // added while dispatching
    int m_dispatching = 0;
    std::vector<std::unique_ptr<ActiveTouch>> m_active;
    std::vector<KeypadDelegate*> m_keypad;
    std::vector<WheelDelegate*> m_wheel;
    std::vector<KeyListener*> m_keyListeners;
    std::vector<PointerDelegate*> m_pointer;
    int m_keypadDispatching = 0;
    KeypadDelegate* m_keypadHolder = nullptr;
    bool m_enabled = true;
    void finishTouch(int id, Vec2 p, bool cancelled);
    // Sends `event` to each delegate that claimed the touch and still holds its claim.
    void sendToClaimers(ActiveTouch& at, void (TouchDelegate::*event)(Touch*, Event*));
    void insertHandler(const Handler& h);
    bool isLive(const TouchDelegate* d) const;
    void endDispatch();
};

}  // namespace ze
