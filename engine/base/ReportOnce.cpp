/*
 * Remembers each key in a mutex-guarded set; insert() reports whether the key was new.
 */
#include "engine/base/ReportOnce.h"

#include <mutex>
#include <set>

namespace ze {

bool firstReport(const std::string& key) {
    static std::mutex lock;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> guard(lock);
    return reported.insert(key).second;
}

}  // namespace ze
