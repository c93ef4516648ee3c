#include "engine/platform/UserDefault.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace ze {

namespace {

const char* kTypeBool = "bool";
const char* kTypeInt = "int";
const char* kTypeFloat = "float";
const char* kTypeDouble = "double";
const char* kTypeString = "string";

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        ZLOGE("store: \"%s\" failed: %s", sql, err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        return false;
    }
    return true;
}

// The single text answer of a pragma, or "" when it fails.
std::string pragmaText(sqlite3* db, const char* sql, bool* ok, std::string* all = nullptr) {
    sqlite3_stmt* stmt = nullptr;
    std::string first;
    *ok = false;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        ZLOGE("store: \"%s\" failed: %s", sql, sqlite3_errmsg(db));
        return "";
    }
    int rc;
    bool gotRow = false;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(stmt, 0);
        std::string line = t ? reinterpret_cast<const char*>(t) : "";
        for (char& c : line)
            if (c == '\n') c = ' ';  // one log line
        if (!gotRow) first = line;
        if (all) *all += (all->empty() ? "" : "; ") + line;
        gotRow = true;
    }
    if (rc != SQLITE_DONE) {
        ZLOGE("store: \"%s\" failed: %s", sql, sqlite3_errmsg(db));
    } else {
        *ok = gotRow;
    }
    sqlite3_finalize(stmt);
    return first;
}

// Sets up a freshly opened connection; false when the file is not a sound store.
bool prepareConnection(sqlite3* db, const std::string& path) {
    sqlite3_busy_timeout(db, 2000);
    bool ok = false;
    std::string problems;
    std::string check = pragmaText(db, "PRAGMA quick_check", &ok, &problems);
    if (!ok || check != "ok") {
        ZLOGE("store %s: integrity check failed: %s", path.c_str(),
              problems.empty() ? sqlite3_errmsg(db) : problems.c_str());
        return false;
    }
    // A table of that name from something else (other columns) is not ours; checked before
    // anything is written, so that a file moved aside is kept exactly as it was found.
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE name = 'kv'", -1,
                                &stmt, nullptr);
    bool haveTable =
        rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) > 0;
    sqlite3_finalize(stmt);
    if (haveTable) {
        rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM kv LIMIT 1", -1, &stmt, nullptr);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_OK) {
            ZLOGE("store %s: table kv has the wrong shape: %s", path.c_str(), sqlite3_errmsg(db));
            return false;
        }
    }
    std::string mode = pragmaText(db, "PRAGMA journal_mode=WAL", &ok);
    if (!ok) return false;
    if (mode != "wal" && mode != "memory")
        ZLOGW("store %s: journal mode is %s, not WAL", path.c_str(), mode.c_str());
    if (!exec(db, "PRAGMA synchronous=FULL")) return false;
    if (!exec(db, "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, type TEXT, value TEXT)"))
        return false;
    return true;
}

std::string timestampSuffix() {
    time_t now = time(nullptr);
    struct tm tmv {};
    localtime_r(&now, &tmv);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tmv);
    return buf;
}

// Renames a damaged database (and its journal files) aside; false when it could not be moved.
bool moveAside(const std::string& path) {
    std::string base = path + ".corrupt-" + timestampSuffix();
    std::string target = base;
    for (int i = 1; exists(target) && i < 1000; ++i) target = base + "-" + std::to_string(i);
    if (exists(path) && std::rename(path.c_str(), target.c_str()) != 0) {
        ZLOGE("store %s: cannot move the damaged database aside: %s", path.c_str(),
              std::strerror(errno));
        return false;
    }
    // The journal files follow the database, so that the pair stays readable together; a
    // stale WAL must never be replayed into the fresh database.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::string side = path + suffix;
        if (exists(side) && std::rename(side.c_str(), (target + suffix).c_str()) != 0) {
            ZLOGE("store %s: cannot move %s aside; removing it", path.c_str(), side.c_str());
            std::remove(side.c_str());
        }
    }
    ZLOGE("store %s was damaged or unreadable: moved aside to %s; starting a fresh store",
          path.c_str(), target.c_str());
    return true;
}

sqlite3* openConnection(const std::string& path, int* rcOut) {
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    *rcOut = rc;
    if (rc != SQLITE_OK) {
        ZLOGE("store %s: cannot open: %s", path.c_str(),
              db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// Strict parsers: the whole text must be the value.
bool parseInt(const std::string& s, int* out) {
    if (s.empty()) return false;
    const char* b = s.c_str();
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(b, &end, 10);
    if (end == b || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

bool parseDouble(const std::string& s, double* out) {
    if (s.empty()) return false;
    const char* b = s.c_str();
    char* end = nullptr;
    double v = std::strtod(b, &end);
    if (end == b || *end != '\0' || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

bool parseBool(const std::string& s, bool* out) {
    if (s == "true" || s == "1") {
        *out = true;
        return true;
    }
    if (s == "false" || s == "0") {
        *out = false;
        return true;
    }
    return false;
}

std::string formatDouble(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

void warnBadValue(const char* key, const std::string& value, const char* wanted) {
    ZLOGW("store: key \"%s\" holds \"%s\", not %s; using the default", key, value.c_str(), wanted);
}

}  // namespace

UserDefault* UserDefault::getInstance() {
    static UserDefault instance;
    return &instance;
}

bool UserDefault::open(const std::string& path) {
    close();
    if (path.empty()) return false;
    std::string dir = std::filesystem::path(path).parent_path().string();
    if (!dir.empty()) FileUtils::getInstance()->createDirectories(dir);

    int rc = SQLITE_OK;
    sqlite3* db = openConnection(path, &rc);
    if (db && !prepareConnection(db, path)) {
        sqlite3_close(db);
        db = nullptr;
    }
    if (!db && exists(path)) {
        if (moveAside(path)) {
            db = openConnection(path, &rc);
            if (db && !prepareConnection(db, path)) {
                sqlite3_close(db);
                db = nullptr;
            }
        }
    }
    if (!db) {
        // Keep the game playable: an in-memory store for this run only.
        ZLOGE("store %s cannot be used; progress of this run will not be saved", path.c_str());
        db = openConnection(":memory:", &rc);
        if (db && !prepareConnection(db, ":memory:")) {
            sqlite3_close(db);
            db = nullptr;
        }
        if (!db) return false;
        m_db = db;
        m_path = path;
        return false;
    }
    m_db = db;
    m_path = path;
    ZLOG("store opened: %s", path.c_str());
    return true;
}

void UserDefault::close() {
    if (!m_db) return;
    if (m_transactionDepth > 0) {
        ZLOGW("store %s: closed inside a transaction; its writes are dropped", m_path.c_str());
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_transactionDepth = 0;
        m_transactionFailed = false;
    }
    int rc = sqlite3_close(m_db);
    if (rc != SQLITE_OK) ZLOGW("store %s: close: %s", m_path.c_str(), sqlite3_errstr(rc));
    m_db = nullptr;
}

bool UserDefault::ensureOpen() {
    if (m_db) return true;
    std::string path =
        m_path.empty() ? FileUtils::getInstance()->getWritablePath() + "save.db" : m_path;
    open(path);
    return m_db != nullptr;
}

bool UserDefault::beginTransaction() {
    if (m_transactionDepth > 0) {
        ++m_transactionDepth;
        return true;
    }
    if (!ensureOpen()) return false;
    if (!exec(m_db, "BEGIN IMMEDIATE")) return false;
    m_transactionDepth = 1;
    m_transactionFailed = false;
    return true;
}

bool UserDefault::commitTransaction() {
    if (m_transactionDepth == 0) {
        ZLOGW("store: commit without a transaction");
        return false;
    }
    if (--m_transactionDepth > 0) return !m_transactionFailed;
    bool failed = m_transactionFailed;
    m_transactionFailed = false;
    if (!m_db) return false;
    if (failed) {
        ZLOGE("store: a write failed; the transaction is rolled back");
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    if (!exec(m_db, "COMMIT")) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

bool UserDefault::setRaw(const char* key, const std::string& type, const std::string& value) {
    if (!key) return false;
    if (!ensureOpen()) {
        ZLOGE("store: not open; \"%s\" not saved", key);
        return false;
    }
    sqlite3_stmt* stmt = nullptr;
    const char* sql = "INSERT OR REPLACE INTO kv(key, type, value) VALUES(?1, ?2, ?3)";
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        ZLOGE("store: cannot save \"%s\": %s", key, sqlite3_errmsg(m_db));
        markTransactionFailed();
        return false;
    }
    sqlite3_bind_text(stmt, 1, key, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, type.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(stmt);  // autocommit (one durable transaction) unless in one
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        ZLOGE("store: cannot save \"%s\": %s", key, sqlite3_errmsg(m_db));
        markTransactionFailed();
        return false;
    }
    return true;
}

bool UserDefault::getRaw(const char* key, std::string* value) {
    if (!key || !ensureOpen()) return false;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT value FROM kv WHERE key = ?1", -1, &stmt, nullptr) !=
        SQLITE_OK) {
        ZLOGE("store: cannot read \"%s\": %s", key, sqlite3_errmsg(m_db));
        return false;
    }
    sqlite3_bind_text(stmt, 1, key, -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(stmt);
    bool found = false;
    if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(stmt, 0);
        int n = sqlite3_column_bytes(stmt, 0);
        if (value) value->assign(t ? reinterpret_cast<const char*>(t) : "", static_cast<size_t>(n));
        found = true;
    } else if (rc != SQLITE_DONE) {
        ZLOGE("store: cannot read \"%s\": %s", key, sqlite3_errmsg(m_db));
    }
    sqlite3_finalize(stmt);
    return found;
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    std::string s;
    if (!getRaw(key, &s)) return defaultValue;
    bool v;
    if (parseBool(s, &v)) return v;
    warnBadValue(key, s, "a bool");
    return defaultValue;
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    std::string s;
    if (!getRaw(key, &s)) return defaultValue;
    int v;
    if (parseInt(s, &v)) return v;
    warnBadValue(key, s, "an integer");
    return defaultValue;
}

float UserDefault::getFloatForKey(const char* key, float defaultValue) {
    std::string s;
    if (!getRaw(key, &s)) return defaultValue;
    double v;
    if (parseDouble(s, &v) && std::fabs(v) <= 3.4028234663852886e38) return static_cast<float>(v);
    warnBadValue(key, s, "a float");
    return defaultValue;
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue) {
    std::string s;
    if (!getRaw(key, &s)) return defaultValue;
    double v;
    if (parseDouble(s, &v)) return v;
    warnBadValue(key, s, "a number");
    return defaultValue;
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    std::string s;
    if (!getRaw(key, &s)) return defaultValue;
    return s;
}

bool UserDefault::hasKey(const char* key) {
    return getRaw(key, nullptr);
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    setRaw(key, kTypeBool, value ? "true" : "false");
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    setRaw(key, kTypeInt, std::to_string(value));
}

void UserDefault::setFloatForKey(const char* key, float value) {
    if (!std::isfinite(value)) {
        ZLOGW("store: \"%s\": not a finite number; not saved", key ? key : "");
        return;
    }
    setRaw(key, kTypeFloat, formatDouble(value, 9));
}

void UserDefault::setDoubleForKey(const char* key, double value) {
    if (!std::isfinite(value)) {
        ZLOGW("store: \"%s\": not a finite number; not saved", key ? key : "");
        return;
    }
    setRaw(key, kTypeDouble, formatDouble(value, 17));
}

void UserDefault::setStringForKey(const char* key, const std::string& value) {
    setRaw(key, kTypeString, value);
}

void UserDefault::removeKey(const char* key) {
    if (!key || !ensureOpen()) return;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, "DELETE FROM kv WHERE key = ?1", -1, &stmt, nullptr) !=
        SQLITE_OK) {
        ZLOGE("store: cannot remove \"%s\": %s", key, sqlite3_errmsg(m_db));
        return;
    }
    sqlite3_bind_text(stmt, 1, key, -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) != SQLITE_DONE)
        ZLOGE("store: cannot remove \"%s\": %s", key, sqlite3_errmsg(m_db));
    sqlite3_finalize(stmt);
}

std::vector<std::pair<std::string, std::string>> UserDefault::allEntries() {
    std::vector<std::pair<std::string, std::string>> out;
    if (!ensureOpen()) return out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT key, value FROM kv ORDER BY key", -1, &stmt, nullptr) !=
        SQLITE_OK)
        return out;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        auto text = [&](int col) {
            const unsigned char* t = sqlite3_column_text(stmt, col);
            return std::string(t ? reinterpret_cast<const char*>(t) : "",
                               static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
        };
        out.emplace_back(text(0), text(1));
    }
    sqlite3_finalize(stmt);
    return out;
}

}  // namespace ze
