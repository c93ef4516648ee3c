/*
 * Stores typed values as text rows of one SQLite table and decides, at opening, whether the file
 * is used, moved aside or replaced by an in-memory store for the run. open() goes through
 * openStore() and setUp(), and the Failure they fill in picks between moveAside() and loadCopy().
 * Typed getters and setters pass through getRaw() and setRaw(), which open the store on first use.
 * Write outcomes meet in noteWrite(), which also marks a running transaction as failed, so that
 * the outermost commit rolls back. The transaction depth, the failure flag and the cached read
 * statement are plain members, used here without a lock.
 */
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
#include "engine/platform/SaveFormat.h"
#include "engine/platform/Sqlite.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/StoreSyncWeb.h"
#endif

namespace ze {

namespace {

// Kept with the SQLite result codes already logged: a rolled-back transaction.
constexpr int kRolledBack = -1;

// Written to the type column only: getRaw() selects just the value, and each getter parses that
// text by the type it was asked for. An integer 1 therefore also reads as the bool true.
const char* kTypeBool = "bool";
const char* kTypeInt = "int";
const char* kTypeFloat = "float";
const char* kTypeDouble = "double";
const char* kTypeString = "string";

// Follows links, so a link whose target is gone counts as absent, as does a path that stat()
// cannot reach.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// lstat() looks at the link itself, where stat() would report on its target.
bool isLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// False for a link, a folder or a missing file, which keeps loadCopy() from opening any of them.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Why a connection could not be set up: SQLite's status, whether that is damage, and whether
// the file's contents may still be read into a session store.
struct Failure {
    sql::Status status;
    // Makes open() move the file aside and start a fresh one, and rules out loading a copy of it.
    bool damaged = false;
    // Cleared for a link and for a file of a newer format: open() then starts an empty session
    // store instead of calling loadCopy().
    bool readable = true;
    std::string reason;  // for the log line
};

// Sets up an open connection: the integrity check, the WAL journal, full sync, a check that it
// can be written, and the tables of `format`. Nothing is written before the integrity check, so
// that a file moved aside is kept exactly as it was found. False (and `failure` filled) when it
// cannot be used.
bool setUp(sqlite3* db, const std::string& path, const sql::FileFormat& format, Failure* failure) {
    // Returns false so that a check can end with "return fail(...)". A status that is itself
    // damage sets the flag even when the caller passes false.
    auto fail = [&](const sql::Status& st, const std::string& reason, bool damaged) {
        failure->status = st;
        failure->damaged = damaged || st.isDamage();
        failure->reason = reason;
        return false;
    };
    // Waits up to 2000 ms for another connection's lock before a call fails as busy, so a short
    // overlap does not send the player to an in-memory store.
    sqlite3_busy_timeout(db, 2000);
    {
        // The block ends the statement's life before the journal mode is changed below.
        sql::Statement check(db, "PRAGMA quick_check");
        std::string problems;
        bool first = true, clean = false;
        // A sound file answers with the single row "ok"; otherwise each row describes a problem.
        // Rows "a" and "b" leave `clean` false and give the problems "a; b".
        while (check.step()) {
            std::string line = check.columnText(0);
            for (char& c : line)
                if (c == '\n') c = ' ';  // one log line
            if (first) clean = line == "ok";
            problems += (problems.empty() ? "" : "; ") + line;
            first = false;
        }
        // The check did not run to its end, for instance because of a lock. That alone says
        // nothing about the contents, so only SQLite's own code can make it damage.
        if (!check.done())
            return fail(check.status(), "integrity check failed: " + check.status().message, false);
        if (!clean) {
            sql::Status st;
            st.code = SQLITE_CORRUPT;
            st.message = problems;
            return fail(st, "integrity check failed: " + problems, true);
        }
    }
    // SQLite may open a write-protected file read-only although writing was asked for, so a
    // successful open does not prove that the file can be written.
    if (sqlite3_db_readonly(db, "main") == 1) {
        sql::Status st;
        st.code = SQLITE_READONLY;
        st.message = "the file can be read but not written";
        return fail(st, st.message, false);
    }
    {
        sql::Statement wal(db, "PRAGMA journal_mode=WAL");
        std::string mode;
        if (wal.step()) mode = wal.columnText(0);
        wal.run();
        if (!wal.done())
            return fail(wal.status(), "cannot use the WAL journal: " + wal.status().message, false);
        // An in-memory database answers "memory" because it cannot use a WAL. Any other mode is
        // logged and the store goes on with it.
        if (mode != "wal" && mode != "memory")
            ZLOGW("store %s: journal mode is %s, not WAL", path.c_str(), mode.c_str());
    }
    sql::Status st = sql::exec(db, "PRAGMA synchronous=FULL");
    if (!st.ok()) return fail(st, st.message, false);
    // Whether it can be written now (a lock held by another process, a read-only file).
    st = sql::exec(db, "BEGIN IMMEDIATE");
    // The probe takes the write lock and gives it back, since migrate() runs a transaction of its
    // own.
    if (st.ok()) st = sql::exec(db, "ROLLBACK");
    if (!st.ok()) return fail(st, "cannot write: " + st.message, false);
    st = sql::migrate(db, format, ("store " + path).c_str());
    if (!st.ok()) {
        // migrate() answers a file of a newer version with this code. `readable` is cleared after
        // fail() so that open() does not load such a file's contents.
        bool newer = st.code == SQLITE_CANTOPEN;
        fail(st, (newer ? "" : "cannot set up its tables: ") + st.message, false);
        failure->readable = !newer;
        return false;
    }
    return true;
}

// Opens `path` and sets the connection up; null (and `failure` filled) when it cannot be used.
// A link is never followed: the save must be the file itself, inside its folder.
sqlite3* openStore(const std::string& path, const sql::FileFormat& format, Failure* failure) {
    // The in-memory name stands for no file, so there is no link to look for.
    if (path != ":memory:") {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            if (!isLink(path + suffix)) continue;
            failure->status.code = SQLITE_CANTOPEN;
            failure->status.message = "a link";
            failure->readable = false;
            failure->reason = std::string(*suffix ? "its journal " : "it ") + path + suffix +
                              " is a link, which is not followed";
            return nullptr;
        }
    }
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        // The low byte is the primary result code: the extended code 1550 (6 * 256 + 14) becomes
        // 14, SQLITE_CANTOPEN.
        failure->status.code = rc & 0xff;
        failure->status.message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        failure->reason = "cannot open: " + failure->status.message;
        // A failed open can still hand back a connection, which has to be closed. The message is
        // copied first because it belongs to that connection; closing null does nothing.
        sqlite3_close_v2(db);
        return nullptr;
    }
    if (!setUp(db, path, format, failure)) {
        sqlite3_close_v2(db);  // closes once the statements still in scope are finalised
        return nullptr;
    }
    return db;
}

// A session store holding a copy of what `path` holds, carried to `format`; null when the file
// cannot be read (or is of a newer format).
sqlite3* loadCopy(const std::string& path, const sql::FileFormat& format) {
    if (!isRegularFile(path)) return nullptr;
    sqlite3* source = nullptr;
    sqlite3* copy = nullptr;
    // The source is opened read-only, so the player's file is not changed; carrying the data to
    // today's format happens on the copy.
    bool ok = sqlite3_open_v2(path.c_str(), &source, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW,
                              nullptr) == SQLITE_OK &&
              sqlite3_open_v2(":memory:", &copy, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(source, 200);
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
        // -1 copies all pages in one step, and only SQLITE_DONE means that the copy is complete.
        ok = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        // The call stands before "&& ok" so that the backup is released even when the step failed.
        // For a null backup it answers SQLITE_OK, and `ok` then keeps the result false.
        ok = sqlite3_backup_finish(backup) == SQLITE_OK && ok;
    }
    sqlite3_close(source);
    Failure ignored;
    // The copy passes the same checks and migration as a file. Its failure is dropped, so open()
    // logs why the file itself was refused.
    if (ok) ok = setUp(copy, ":memory:", format, &ignored);
    if (!ok) {
        sqlite3_close(copy);
        return nullptr;
    }
    return copy;
}

// Local time to the second; two calls within one second give the same text, which is why
// moveAside() also tries numbered names.
std::string timestampSuffix() {
    time_t now = time(nullptr);
    struct tm tmv {};
    localtime_r(&now, &tmv);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tmv);
    return buf;
}

// Renames a damaged database (and its journal files) aside; false when it could not be moved.
bool moveAside(const std::string& path, const std::string& reason) {
    std::string base = path + ".corrupt-" + timestampSuffix();
    // A taken name gets a counter: "save.db.corrupt-<time>", then the same with "-1", "-2" and so
    // on up to "-999".
    std::string target = base;
    for (int i = 1; exists(target) && i < 1000; ++i) target = base + "-" + std::to_string(i);
    // The database goes first: if it cannot be moved, its journal files are still beside it. A
    // database that is already gone is no failure, and the loop below still clears its journals.
    if (exists(path) && std::rename(path.c_str(), target.c_str()) != 0) {
        ZLOGE("store %s is damaged (%s) and cannot be moved aside: %s", path.c_str(),
              reason.c_str(), std::strerror(errno));
        return false;
    }
    // The journal files follow the database, so that the pair stays readable together; a
    // stale WAL must never be replayed into the fresh database.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::string side = path + suffix;
        // The suffix goes after the new name because SQLite looks for a journal under the
        // database's name plus that suffix.
        if (exists(side) && std::rename(side.c_str(), (target + suffix).c_str()) != 0) {
            ZLOGE("store %s: cannot move %s aside; removing it", path.c_str(), side.c_str());
            std::remove(side.c_str());
        }
    }
    ZLOGE("store %s is damaged (%s): moved aside to %s; starting a fresh store", path.c_str(),
          reason.c_str(), target.c_str());
    return true;
}

// Strict parsers: the whole text must be the value.
bool parseInt(const std::string& s, int* out) {
    if (s.empty()) return false;
    const char* b = s.c_str();
    char* end = nullptr;
    // strtoll() sets errno on overflow but does not clear it, so an older ERANGE would otherwise
    // reject a good value.
    errno = 0;
    long long v = std::strtoll(b, &end, 10);
    // "12x" fails because parsing stops at the x, and "2147483648" because it is one above the
    // largest int. `out` is left alone on failure.
    if (end == b || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

bool parseDouble(const std::string& s, double* out) {
    if (s.empty()) return false;
    const char* b = s.c_str();
    char* end = nullptr;
    double v = std::strtod(b, &end);
    // isfinite() turns away "inf" and "nan", which strtod() accepts, and also "1e999", which
    // overflows to infinity.
    if (end == b || *end != '\0' || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Accepts exactly these four spellings: "True" or "2" is refused and the getter falls back to its
// default.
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

// `digits` counts significant digits, not decimals: 0.1 with 17 gives 0.10000000000000001. The
// longest such text has 24 characters, well within the buffer.
std::string formatDouble(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

void warnBadValue(const char* key, const std::string& value, const char* wanted) {
    ZLOGW("store: key \"%s\" holds \"%s\", not %s; using the default", key, value.c_str(), wanted);
}

}  // namespace

const sql::FileFormat& UserDefault::format() const {
    return m_format ? *m_format : save::format();
}

const sql::TableHistory* UserDefault::table(const char* name) const {
    return name ? format().table(name) : nullptr;
}

UserDefault* UserDefault::getInstance() {
    static UserDefault instance;
    return &instance;
}

// False does not mean that the store is closed: unless the path is empty, a session store is tried
// in its place, and isPersistent() tells the two apart.
bool UserDefault::open(const std::string& path) {
    // Comes before m_path changes, so that its log lines still name the old store.
    close();
    ++m_changeCount;
    m_persistent = false;
    m_unsavedNoticed = false;
    if (path.empty()) return false;
    m_path = path;
    std::string dir = std::filesystem::path(path).parent_path().string();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);

    const sql::FileFormat& format = this->format();
    Failure failure;
#ifdef __EMSCRIPTEN__
    // In a page the file lives in memory until synced to the browser's storage; without that
    // storage nothing would outlive the page, and the player is told so.
    const char* unusable = nullptr;
    if (!storeSyncUsable(&unusable)) {
        ZLOGE("store %s cannot be used (%s); progress will not be saved this run", path.c_str(),
              unusable);
        Failure memory;
        m_db = openStore(":memory:", format, &memory);
        return false;
    }
#endif
    // Without its folder the file is not tried at all; `damaged` then stays false and nothing is
    // moved aside.
    sqlite3* db = ec ? nullptr : openStore(path, format, &failure);
    if (ec) failure.reason = "cannot create the folder " + dir + ": " + ec.message();
    if (!db && failure.damaged && exists(path) && moveAside(path, failure.reason)) {
        // The second attempt needs a clean record, or the first one's damage flag would still rule
        // when the fresh file cannot be opened either.
        failure = Failure();
        db = openStore(path, format, &failure);
    }
    if (db) {
        m_db = db;
        m_persistent = true;
#ifdef __EMSCRIPTEN__
        // A commit hook belongs to one connection, so it is attached again after each successful
        // open.
        storeSyncAttach(m_db);
#endif
        ZLOG("store opened: %s", path.c_str());
        return true;
    }
    // Keep the game playable: a store for this run only, holding what the file holds when it
    // can be read; the file is left as it is.
    m_db = !ec && !failure.damaged && failure.readable ? loadCopy(path, format) : nullptr;
    ZLOGE("store %s cannot be used (%s); progress will not be saved this run%s", path.c_str(),
          failure.reason.c_str(), m_db ? " (its contents are loaded for this session)" : "");
    // Last resort: an empty store in memory, so that reads and writes still work during this run.
    if (!m_db) {
        Failure memory;
        m_db = openStore(":memory:", format, &memory);
    }
    return false;
}

// Keeps m_path, so the next read or write reopens the same store through ensureOpen().
void UserDefault::close() {
    ++m_changeCount;
    delete m_read;  // a statement left open would keep the database from closing
    m_read = nullptr;
    m_readDb = nullptr;
    if (!m_db) return;
    if (m_transactionDepth > 0) {
        ZLOGW("store %s: closed inside a transaction; its writes are dropped", m_path.c_str());
        sql::exec(m_db, "ROLLBACK");
        // A depth left over would make the next beginTransaction() on a new connection count up
        // without starting anything.
        m_transactionDepth = 0;
        m_transactionFailed = false;
    }
    int rc = sqlite3_close(m_db);
    if (rc != SQLITE_OK) ZLOGW("store %s: close: %s", m_path.c_str(), sqlite3_errstr(rc));
    m_db = nullptr;
    m_persistent = false;
}

// Answers by m_db and not by open()'s result, because open() also returns false when it has set up
// a usable store in memory.
bool UserDefault::ensureOpen() {
    if (m_db) return true;
    std::string path =
        m_path.empty() ? FileUtils::getInstance()->getWritablePath() + "save.db" : m_path;
    open(path);
    return m_db != nullptr;
}

// An inner call only raises the depth; the SQL transaction starts with the first. After a false
// answer the depth is unchanged, so the caller must not commit.
bool UserDefault::beginTransaction() {
    if (m_transactionDepth > 0) {
        ++m_transactionDepth;
        return true;
    }
    if (!ensureOpen()) return false;
    // IMMEDIATE takes the write lock now, so a lock held elsewhere shows here and not halfway
    // through the writes.
    if (!noteWrite("the start of a transaction", sql::exec(m_db, "BEGIN IMMEDIATE"))) return false;
    m_transactionDepth = 1;
    m_transactionFailed = false;
    return true;
}

bool UserDefault::commitTransaction() {
    if (m_transactionDepth == 0) {
        ZLOGW("store: commit without a transaction");
        return false;
    }
    // An inner commit writes nothing and only reports whether a write has failed so far. With two
    // begins and one failed write, the first commit lowers the depth to 1 and answers false; the
    // second rolls back.
    if (--m_transactionDepth > 0) return !m_transactionFailed;
    bool failedInside = m_transactionFailed;
    // Cleared before any return below, so that the failure does not carry over into the next
    // transaction.
    m_transactionFailed = false;
    if (!m_db) return false;
    if (failedInside) {
        // The failed write itself was logged (once per kind); so is the rollback.
        if (m_loggedWriteCodes.insert(kRolledBack).second)
            ZLOGE(
                "store: a write failed; the transaction is rolled back (further rollbacks are "
                "not logged)");
        sql::exec(m_db, "ROLLBACK");
        return false;
    }
    if (!noteWrite("a transaction", sql::exec(m_db, "COMMIT"))) {
        // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail.
        sql::exec(m_db, "ROLLBACK");
        return false;
    }
    return true;
}

// A later success clears the last error but not the transaction's failure flag: one failed write
// among good ones still undoes the whole transaction.
bool UserDefault::noteWrite(const char* what, const sql::Status& status) {
    if (status.ok()) {
        m_lastWriteFailed = false;
        m_lastWriteError.clear();
        return true;
    }
    markTransactionFailed();
    ++m_writeFailures;
    m_lastWriteFailed = true;
    m_lastWriteError = status.message.empty() ? sqlite3_errstr(status.code) : status.message;
    // insert().second is true only for a code not seen before. The set outlives open() and
    // close(), so reopening does not bring the log lines back.
    if (m_loggedWriteCodes.insert(status.code).second)
        ZLOGE("store: %s was not saved: %s (further failures of this kind are not logged)",
              what ? what : "a write", m_lastWriteError.c_str());
    return false;
}

namespace {
// Builds a status for a failure that SQLite was never asked about, so that it is counted and
// logged through noteWrite() like the others.
sql::Status failed(const char* message) {
    sql::Status st;
    st.code = SQLITE_MISUSE;
    st.message = message;
    return st;
}
}  // namespace

bool UserDefault::setRaw(const char* key, const std::string& type, const std::string& value) {
    if (!key) return false;
    // Counted before the outcome is known, so callers holding a value drop it even when the write
    // fails.
    ++m_changeCount;
    std::string what = std::string("\"") + key + "\"";
    if (!ensureOpen()) return noteWrite(what.c_str(), failed("the store is not open"));
    sql::Statement s(m_db, "INSERT OR REPLACE INTO kv(key, type, value) VALUES(?1, ?2, ?3)");
    if (!s) return noteWrite(what.c_str(), s.status());
    s.bind(1, key).bind(2, type).bind(3, value);
    s.run();  // autocommit: one durable transaction
    // Inside beginTransaction() this write lands only with the outermost commit, so true means
    // accepted, not yet durable.
    return noteWrite(what.c_str(), s.status());
}

bool UserDefault::getRaw(const char* key, std::string* value) {
    if (!key || !ensureOpen()) return false;
    // A statement belongs to the connection it was prepared on, so a changed m_db calls for a new
    // one.
    if (!m_read || m_readDb != m_db) {
        delete m_read;
        m_read = new sql::Statement(m_db, "SELECT value FROM kv WHERE key = ?1");
        m_readDb = m_db;
    }
    sql::Statement& s = *m_read;
    if (!s) {
        ZLOGE("store: cannot read \"%s\": %s", key, s.status().message.c_str());
        delete m_read;  // prepared again next time
        m_read = nullptr;
        return false;
    }
    s.bind(1, key);
    bool found = s.step();
    // The text is taken before reset(), which ends the row. hasKey() passes null because it needs
    // only the answer.
    if (found && value) *value = s.columnText(0);
    // No row and an error both make step() false; done() separates them, and only the error is
    // logged. The caller gets its default in both cases.
    if (!found && !s.done())
        ZLOGE("store: cannot read \"%s\": %s", key, s.status().message.c_str());
    s.reset();
    return found;
}

// A missing key gives the default silently, an unparsable value gives it with a warning. The
// stored text is left as it is in both cases.
bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    std::string s;
    if (!getRaw(key, &s)) return defaultValue;
    bool v;
    if (parseBool(s, &v)) return v;
    warnBadValue(key, s, "a bool");
    return defaultValue;
}

// The text decides, not the setter used: a float 2.0 is stored as "2" and reads as 2, while "2.5"
// gives the default.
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
    // "1e39" is a valid double but beyond a float's range, where the cast would be undefined, so
    // the range is checked first.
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

// Returns the stored text whatever type it was written as, so an integer 5 comes back as "5".
std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    std::string s;
    if (!getRaw(key, &s)) return defaultValue;
    return s;
}

bool UserDefault::hasKey(const char* key) {
    return getRaw(key, nullptr);
}

bool UserDefault::setBoolForKey(const char* key, bool value) {
    return setRaw(key, kTypeBool, value ? "true" : "false");
}

bool UserDefault::setIntegerForKey(const char* key, int value) {
    return setRaw(key, kTypeInt, std::to_string(value));
}

bool UserDefault::setFloatForKey(const char* key, float value) {
    // Refused before setRaw(): the old value stays, no write failure is counted and a running
    // transaction is not marked as failed.
    if (!std::isfinite(value)) {
        ZLOGW("store: \"%s\": not a finite number; not saved", key ? key : "");
        return false;
    }
    // Nine significant digits are enough to tell any two floats apart; 0.1f is stored as
    // 0.100000001.
    return setRaw(key, kTypeFloat, formatDouble(value, 9));
}

bool UserDefault::setDoubleForKey(const char* key, double value) {
    if (!std::isfinite(value)) {
        ZLOGW("store: \"%s\": not a finite number; not saved", key ? key : "");
        return false;
    }
    // A double needs 17 significant digits where a float needs nine.
    return setRaw(key, kTypeDouble, formatDouble(value, 17));
}

bool UserDefault::setStringForKey(const char* key, const std::string& value) {
    return setRaw(key, kTypeString, value);
}

// Removing a key that is not there also answers true: the DELETE then completes without touching a
// row.
bool UserDefault::removeKey(const char* key) {
    if (!key) return false;
    ++m_changeCount;
    std::string what = std::string("removing \"") + key + "\"";
    if (!ensureOpen()) return noteWrite(what.c_str(), failed("the store is not open"));
    sql::Statement s(m_db, "DELETE FROM kv WHERE key = ?1");
    // When preparing fails, the run is skipped and status() already holds the reason for
    // noteWrite().
    if (s) s.bind(1, key).run();
    return noteWrite(what.c_str(), s.status());
}

std::vector<std::pair<std::string, std::string>> UserDefault::allEntries() {
    std::vector<std::pair<std::string, std::string>> out;
    if (!ensureOpen()) return out;
    sql::Statement s(m_db, "SELECT key, value FROM kv ORDER BY key");
    while (s.step()) out.emplace_back(s.columnText(0), s.columnText(1));
    return out;
}

}  // namespace ze
