/*
 * Turns each analytics call into an event with a clock value, a local time and a JSON argument
 * object, and keeps it in a short queue in memory and as a row of a capped table. The session
 * calls end in record(), which fills the queue and the log before it touches the database, so an
 * event stays in memory even when its row cannot be written. ensureTable() comes before each table
 * access. Foreground time is summed frame by frame in mainloop() and reported when the application
 * goes to the background.
 */
#include "services/analytics/Analytics.h"

#include <cJSON.h>

#include <cmath>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Sqlite.h"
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

}  // namespace

Analytics* Analytics::getInstance() {
    static Analytics* analytics = new Analytics();  // never destroyed
    return analytics;
}

// cJSON does the escaping, so a"b comes out as "a\"b" with its outer quotes. The text is read
// through c_str() and ends at the first zero byte. If cJSON runs out of memory the result is an
// empty JSON string, which keeps the surrounding object valid.
std::string Analytics::quote(const std::string& s) {
    cJSON* str = cJSON_CreateString(s.c_str());
    char* printed = cJSON_PrintUnformatted(str);
    std::string out = printed ? printed : "\"\"";
    cJSON_free(printed);
    cJSON_Delete(str);
    return out;
}

std::string Analytics::number(double v) {
    // JSON has no form for NaN or infinity.
    if (!std::isfinite(v)) return "null";
    char buf[40];
    // Whole values below 1e15 are written without fraction or exponent, so 3.0 gives 3. Other
    // values get 17 significant digits, enough to read the same double back.
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

void Analytics::startSession(const std::string& appKey, const std::string& channel) {
    // An empty key passes without a warning; a malformed one is dropped. The session starts in
    // both cases.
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
    // The values must already be JSON text: the channel goes through quote(), while true and false
    // are JSON as they stand.
    record("start",
           {{"channel", quote(channel)}, {"appKeySet", m_appKey.empty() ? "false" : "true"}});
}

// The seconds are rounded to milliseconds, so 12.34567 becomes 12.346. The sum is not reset here:
// a second background event reports the time since startSession(), not since the last return.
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
    // One NaN or infinite frame time would spoil the sum for the rest of the session, so such
    // frames are left out.
    if (m_started && !m_background && dt > 0 && std::isfinite(dt)) m_foregroundSeconds += dt;
}

bool Analytics::ensureTable() {
    sqlite3* db = ze::UserDefault::getInstance()->getDatabase();
    if (!db) return false;
    const ze::sql::TableHistory& table = *ze::UserDefault::getInstance()->table("analytics_events");
    // The shape is compared even on a known connection, because the table can change while the
    // pointer stays the same.
    if (db == m_preparedDb &&
        ze::sql::tableShape(db, table.name, table.columns()) == ze::sql::TableShape::Matches)
        return true;
    // A table of the wrong shape is set aside and rebuilt; the rest of the save is kept.
    ze::sql::Status st = ze::sql::ensureTable(db, table, "analytics");
    if (!st.ok()) {
        ze::UserDefault::getInstance()->noteWrite("the analytics table", st);
        return false;
    }
    // Set only after success, so a failed preparation is tried again at the next call.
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
        // Only the names are quoted here. An empty value becomes null, so the pairs (level, 3) and
        // (x, empty) give {"level":3,"x":null}.
        json += quote(args[i].first) + ":" + (args[i].second.empty() ? "null" : args[i].second);
    }
    json += "}";
    e.args = json;
    m_recent.push_back(e);
    if (m_recent.size() > kMaxRecent) m_recent.pop_front();
    ZLOG("analytics: %s %s", name.c_str(), json.c_str());

    if (!ensureTable()) return;
    sqlite3* db = ze::UserDefault::getInstance()->getDatabase();
    const std::string what = "the analytics event " + name;
    // The insert and the trim in one transaction: the table never holds more than the cap.
    ze::sql::Transaction tx(db);
    if (!tx.isOpen()) {
        ze::UserDefault::getInstance()->noteWrite(what.c_str(), tx.status());
        return;
    }
    ze::sql::Statement insert(db,
                              "INSERT INTO analytics_events(clock_ms, time, event, args) "
                              "VALUES(?1, ?2, ?3, ?4)");
    if (insert)
        insert.bind(1, static_cast<int64_t>(e.clock))
            .bind(2, e.time)
            .bind(3, e.name)
            .bind(4, e.args);
    if (!insert.run()) {
        ze::UserDefault::getInstance()->noteWrite(what.c_str(), insert.status());
        return;
    }
    // The subquery finds the id of the 10000th newest row. With ids 1 to 10001 that is 2, and row
    // 1 goes. With fewer rows it yields NULL, the comparison is not true and nothing is deleted.
    ze::sql::Statement trim(db,
                            "DELETE FROM analytics_events WHERE id < (SELECT id FROM "
                            "analytics_events ORDER BY id DESC LIMIT 1 OFFSET ?1)");
    if (trim) trim.bind(1, kMaxStoredRows - 1);
    if (!trim.run()) {
        ze::UserDefault::getInstance()->noteWrite(what.c_str(), trim.status());
        return;
    }
    tx.commit();
    // The outcome of the commit is reported whether it succeeded or failed.
    ze::UserDefault::getInstance()->noteWrite(what.c_str(), tx.status());
}

// The inner query takes the newest rows and the outer one puts them back in ascending order: with
// ids 1 to 5 and a limit of 2, the result is 4, 5. An empty result can also mean that the table
// could not be prepared.
std::vector<AnalyticsEvent> Analytics::readStored(size_t limit) {
    std::vector<AnalyticsEvent> out;
    if (!ensureTable()) return out;
    ze::sql::Statement s(ze::UserDefault::getInstance()->getDatabase(),
                         "SELECT clock_ms, time, event, args FROM (SELECT * FROM "
                         "analytics_events ORDER BY id DESC LIMIT ?1) ORDER BY id");
    if (s) s.bind(1, static_cast<int64_t>(limit));
    while (s.step()) {
        AnalyticsEvent e;
        e.clock = static_cast<uint32_t>(s.columnInt(0));
        e.time = s.columnText(1);
        e.name = s.columnText(2);
        e.args = s.columnText(3);
        out.push_back(e);
    }
    return out;
}

int64_t Analytics::storedCount() {
    if (!ensureTable()) return -1;
    ze::sql::Statement s(ze::UserDefault::getInstance()->getDatabase(),
                         "SELECT COUNT(*) FROM analytics_events");
    return s.step() ? s.columnInt(0) : -1;
}

}  // namespace zs
