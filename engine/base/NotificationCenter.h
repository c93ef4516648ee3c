#pragma once
// Named notifications with an object payload, delivered synchronously in the order observers
// were added. Removing observers (or adding new ones) during a post is safe: a removed observer
// that has not been called yet is skipped, a new one is first called by the next post.
//
// Observers cannot outlive their target: a target that is a Ref (a node, a layer) is removed
// from every notification when it is destroyed, whether or not it removed itself. Any other
// target must remove itself, or hold a Subscription, which removes it when destroyed.

#include <functional>
#include <string>
#include <vector>

namespace ze {

class Ref;

class NotificationCenter {
  public:
    using Handler = std::function<void(Ref* object)>;
    static NotificationCenter* getInstance();

    // `target` identifies the observer for removal. `sender` (optional) filters posts: when not
    // null, only posts whose object is `sender` are delivered.
    void addObserver(void* target, const std::string& name, Handler handler, Ref* sender = nullptr);
    void removeObserver(void* target, const std::string& name);
    int removeAllObservers(void* target);
    // The same for a Ref target (chosen for any pointer to a Ref-derived class): removed
    // automatically when the target is destroyed.
    void addObserver(Ref* target, const std::string& name, Handler handler, Ref* sender = nullptr);
    void removeObserver(Ref* target, const std::string& name) {
        removeObserver(static_cast<void*>(target), name);
    }
    int removeAllObservers(Ref* target) { return removeAllObservers(static_cast<void*>(target)); }

    // Observes `name` for as long as it lives (or until reset()).
    class Subscription {
      public:
        Subscription() = default;
        Subscription(const std::string& name, Handler handler, Ref* sender = nullptr);
        ~Subscription() { reset(); }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        void reset();
        bool isActive() const { return !m_name.empty(); }

      private:
        std::string m_name;
    };
    void postNotification(const std::string& name, Ref* object = nullptr);
    size_t observerCount(const std::string& name) const;

  private:
    struct Observer {
        void* target;
        std::string name;
        Handler handler;
        Ref* sender;
        bool alive;
    };
    std::vector<Observer*> m_observers;
    int m_posting = 0;
    void purge();
};

}  // namespace ze
