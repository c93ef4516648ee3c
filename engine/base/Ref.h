#pragma once
// Reference counting. An object starts with one reference owned by whoever made it.
// `create()` functions hand that reference to the autorelease pool, which releases it when
// the pool is drained (the director drains it after every frame). Keep an object with
// retain()/release() or, in C++ code, with RefPtr.

#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <utility>
#include <vector>

namespace ze {

class Ref {
  public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    void release();
    Ref* autorelease();
    uint32_t getReferenceCount() const { return m_refCount; }

  protected:
    Ref() = default;

  private:
    friend class NotificationCenter;
    uint32_t m_refCount = 1;
    bool m_observing = false;  // observes notifications: removed from them when destroyed
};

class AutoreleasePool {
  public:
    static AutoreleasePool* getInstance();
    void addObject(Ref* object);
    // Releases every object added so far (objects added while draining wait for the next drain).
    void clear();
    bool contains(const Ref* object) const;
    size_t size() const { return m_objects.size(); }

  private:
    std::vector<Ref*> m_objects;
    std::vector<Ref*> m_spare;  // an empty list that kept its room, for the next frame's objects
};

// Intrusive smart pointer: retains on copy/assign, releases on destruction.
template <class T>
class RefPtr {
  public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(T* p) : m_p(p) {
        if (m_p) m_p->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.m_p) {}
    RefPtr(RefPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& o) : RefPtr(o.get()) {}
    ~RefPtr() {
        if (m_p) m_p->release();
    }
    RefPtr& operator=(const RefPtr& o) {
        reset(o.m_p);
        return *this;
    }
    RefPtr& operator=(RefPtr&& o) noexcept {
        if (this != &o) {
            T* old = m_p;
            m_p = std::exchange(o.m_p, nullptr);
            if (old) old->release();
        }
        return *this;
    }
    RefPtr& operator=(T* p) {
        reset(p);
        return *this;
    }
    void reset(T* p = nullptr) {
        if (p == m_p) return;
        if (p) p->retain();
        T* old = m_p;
        m_p = p;
        if (old) old->release();
    }
    // Takes over a reference the caller already owns (no retain).
    static RefPtr adopt(T* p) {
        RefPtr r;
        r.m_p = p;
        return r;
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(const RefPtr& o) const { return m_p == o.m_p; }
    bool operator==(const T* p) const { return m_p == p; }

  private:
    T* m_p = nullptr;
};

// Two-step construction helper for create(): new, init(args...), autorelease, or null.
template <class T, class... Args>
T* createWithInit(Args&&... args) {
    T* p = new T();
    if (p->init(std::forward<Args>(args)...)) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

// The end of a two-step create(): the object autoreleased when its init succeeded, else
// deleted and null. For create functions whose init takes arguments of their own.
template <class T>
T* autoreleased(T* object, bool initialised) {
    if (!initialised) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

// Retaining setter: retains the new object, releases the old one, no-op on the same object.
template <class T>
void setRetained(T*& member, T* value) {
    if (member == value) return;
    if (value) value->retain();
    if (member) member->release();
    member = value;
}

// dynamic_cast<T*>(p), with the common case first: an object whose own class is T is cast
// without walking the class hierarchy (the board's cells and the play layer are looked up
// this way many times a frame).
template <class T, class U>
T* castTo(U* p) {
    if (!p) return nullptr;
    if (typeid(*p) == typeid(T)) return static_cast<T*>(p);
    return dynamic_cast<T*>(p);
}

}  // namespace ze
