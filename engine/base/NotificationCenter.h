#pragma once
// Named notifications with an object payload, delivered synchronously in the order observers
// were added. Removing observers (or adding new ones) during a post is safe: a removed observer
// that has not been called yet is skipped, a new one is first called by the next post.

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
