#include "services/analytics/Analytics.h"

#include <cJSON.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/platform/Clock.h"
#include "engine/platform/UserDefault.h"
#include "services/host/Settings.h"

namespace zs {

namespace {

std::string localTime() {
    ze::LocalDate d = ze::Clock::get()->localDate();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                  d.minute, d.second);
    return buf;
}

std::string text(sqlite3_stmt* s, int col) {
    const unsigned char* t = sqlite3_column_text(s, col);
    return t ? reinterpret_cast<const char*>(t) : "";
}

}  // namespace

Analytics* Analytics::getInstance() {
    static Analytics* analytics = new Analytics();  // never destroyed
    return analytics;
}

std::string Analytics::quote(const std::string& s) {
    cJSON* str = cJSON_CreateString(s.c_str());
    char* printed = cJSON_PrintUnformatted(str);
    std::string out = printed ? printed : "\"\"";
    cJSON_free(printed);
    cJSON_Delete(str);
    return out;
}

std::string Analytics::number(double v) {
    if (!std::isfinite(v)) return "null";
    char buf[40];
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

void Analytics::startSession(const std::string& appKey, const std::string& channel) {
    if (!appKey.empty() && !Settings::isValidAppKey(appKey)) {
        ZLOGW(
            "analytics: the application key is not 24 hexadecimal characters; the session "
            "runs without a key");
        m_appKey.clear();
    } else {
        m_appKey = appKey;
    }
    m_started = true;
    m_background = false;
    m_foregroundSeconds = 0;
    ZLOGI("analytics: session started (channel %s, application key %s)", channel.c_str(),
          m_appKey.empty() ? "not set" : "set");
    record("start",
           {{"channel", quote(channel)}, {"appKeySet", m_appKey.empty() ? "false" : "true"}});
}

void Analytics::enterBackground() {
    m_background = true;
    record("background",
           {{"foregroundSeconds", number(std::round(m_foregroundSeconds * 1000) / 1000)}});
}

void Analytics::enterForeground() {
    m_background = false;
    record("foreground", {});
}

void Analytics::mainloop(float dt) {
    if (m_started && !m_background && dt > 0 && std::isfinite(dt)) m_foregroundSeconds += dt;
}

bool Analytics::ensureTable() {
    sqlite3* db = ze::UserDefault::getInstance()->getDatabase();
    if (!db) return false;
    if (db == m_preparedDb) {
        sqlite3_stmt* s = nullptr;
        bool ok = sqlite3_prepare_v2(db, "SELECT id FROM analytics_events LIMIT 0", -1, &s,
                                     nullptr) == SQLITE_OK;
        sqlite3_finalize(s);
        if (ok) return true;
    }
    char* err = nullptr;
    if (sqlite3_exec(db,
                     "CREATE TABLE IF NOT EXISTS analytics_events(id INTEGER PRIMARY KEY "
                     "AUTOINCREMENT, clock_ms INTEGER NOT NULL, time TEXT NOT NULL, "
                     "event TEXT NOT NULL, args TEXT NOT NULL)",
                     nullptr, nullptr, &err) != SQLITE_OK) {
        ZLOGE("analytics: cannot create its table: %s", err ? err : "?");
        sqlite3_free(err);
        return false;
    }
    m_preparedDb = db;
    return true;
}

void Analytics::record(const std::string& name,
                       const std::vector<std::pair<std::string, std::string>>& args) {
    AnalyticsEvent e;
    e.clock = ze::Clock::get()->millis();
    e.time = localTime();
    e.name = name;
    std::string json = "{";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) json += ",";
        json += quote(args[i].first) + ":" + (args[i].second.empty() ? "null" : args[i].second);
    }
    json += "}";
    e.args = json;
    m_recent.push_back(e);
    if (m_recent.size() > kMaxRecent) m_recent.pop_front();
    ZLOG("analytics: %s %s", name.c_str(), json.c_str());

    if (!ensureTable()) return;
    sqlite3* db = ze::UserDefault::getInstance()->getDatabase();
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db,
                           "INSERT INTO analytics_events(clock_ms, time, event, args) "
                           "VALUES(?1, ?2, ?3, ?4)",
                           -1, &s, nullptr) != SQLITE_OK) {
        ZLOGE("analytics: cannot record %s: %s", name.c_str(), sqlite3_errmsg(db));
        return;
    }
    sqlite3_bind_int64(s, 1, e.clock);
    sqlite3_bind_text(s, 2, e.time.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, e.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 4, e.args.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(s) != SQLITE_DONE)
        ZLOGE("analytics: cannot record %s: %s", name.c_str(), sqlite3_errmsg(db));
    sqlite3_finalize(s);
    // Keep the table bounded: the oldest rows go once in a while.
    if (++m_sinceTrim >= 100) {
        m_sinceTrim = 0;
        std::string sql =
            "DELETE FROM analytics_events WHERE id <= (SELECT MAX(id) FROM "
            "analytics_events) - " +
            std::to_string(kMaxStoredRows);
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
}

std::vector<AnalyticsEvent> Analytics::readStored(size_t limit) {
    std::vector<AnalyticsEvent> out;
    if (!ensureTable()) return out;
    sqlite3* db = ze::UserDefault::getInstance()->getDatabase();
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT clock_ms, time, event, args FROM (SELECT * FROM "
                           "analytics_events ORDER BY id DESC LIMIT ?1) ORDER BY id",
                           -1, &s, nullptr) != SQLITE_OK)
        return out;
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(limit));
    while (sqlite3_step(s) == SQLITE_ROW) {
        AnalyticsEvent e;
        e.clock = static_cast<uint32_t>(sqlite3_column_int64(s, 0));
        e.time = text(s, 1);
        e.name = text(s, 2);
        e.args = text(s, 3);
        out.push_back(e);
    }
    sqlite3_finalize(s);
    return out;
}

int64_t Analytics::storedCount() {
    if (!ensureTable()) return -1;
    sqlite3* db = ze::UserDefault::getInstance()->getDatabase();
    sqlite3_stmt* s = nullptr;
    int64_t n = -1;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM analytics_events", -1, &s, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return n;
}

}  // namespace zs
