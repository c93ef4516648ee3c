#pragma once
// The analytics stand-in: every call of the analytics facade is recorded, with its arguments
// and the time, in the table analytics_events of the save database
// (ze::UserDefault::getDatabase()); nothing goes over the network. The application key is
// held in memory only: it is never written to the table, the log or the driver's state.
// The latest events of this run are also kept in memory for the driver. Main thread only.

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace zs {

struct AnalyticsEvent {
    uint32_t clock = 0;  // platform milliseconds
    std::string time;    // local date and time, "YYYY-MM-DD HH:MM:SS"
    std::string name;    // "start", "background", "foreground", "startLevel", ...
    std::string args;    // a JSON object
};

class Analytics {
  public:
    static constexpr size_t kMaxRecent = 100;
    static constexpr int64_t kMaxStoredRows = 10000;

    static Analytics* getInstance();

    // Starts a session; the key is checked (24 hexadecimal characters) but never recorded.
    void startSession(const std::string& appKey, const std::string& channel);
    bool isSessionStarted() const { return m_started; }
    bool hasAppKey() const { return !m_appKey.empty(); }
    void enterBackground();
    void enterForeground();
    // The library's frame hook: counts the session's foreground time.
    void mainloop(float dt);
    double getForegroundSeconds() const { return m_foregroundSeconds; }

    // Records one event; `args` is a list of (name, JSON value text) pairs.
    void record(const std::string& name,
                const std::vector<std::pair<std::string, std::string>>& args);

    const std::deque<AnalyticsEvent>& getRecent() const { return m_recent; }
    void clearRecent() { m_recent.clear(); }
    // The rows of the table, oldest first (at most `limit`, the latest ones); -1 count when
    // the table cannot be read.
    std::vector<AnalyticsEvent> readStored(size_t limit = 1000);
    int64_t storedCount();

    // JSON text helpers for record().
    static std::string quote(const std::string& text);
    static std::string number(double v);

  private:
    Analytics() = default;
    bool ensureTable();
    std::string m_appKey;
    bool m_started = false;
    bool m_background = false;
    double m_foregroundSeconds = 0;
    std::deque<AnalyticsEvent> m_recent;
    void* m_preparedDb = nullptr;
};

}  // namespace zs
