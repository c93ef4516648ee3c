/*
 * Wraps SQLite's C calls so that results come back as a Status with a primary code and a message.
 * A Statement is prepared in its constructor, then bound, stepped and read; if preparing failed,
 * its other calls have no effect and that first error stays in status(). Transaction and
 * ensureTable() work through exec(), tableShape() through a Statement. The connection is borrowed
 * throughout: the caller must keep it open while a Statement or Transaction on it lives.
 */
#include "engine/platform/Sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <ctime>

#include "engine/base/Log.h"

namespace ze::sql {

namespace {

// Folds SQLITE_ROW and SQLITE_DONE into SQLITE_OK, since neither is a failure. The message is
// copied at once because the next call on the connection may replace it.
Status statusOf(sqlite3* db, int rc) {
    Status s;
    s.code = rc & 0xff;
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        s.message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) s.code = SQLITE_OK;
    return s;
}

// Table names cannot be bound as parameters, so they are quoted into the SQL; an inner quote is
// doubled, and a"b becomes "a""b".
std::string quoteName(const std::string& name) {
    std::string q = "\"";
    for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

std::string stamp() {
    time_t now = time(nullptr);
    struct tm tmv {};
    localtime_r(&now, &tmv);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d_%H%M%S", &tmv);
    return buf;
}

}  // namespace

// Extended codes carry the primary code in their low byte: 267 (SQLITE_CORRUPT_VTAB) & 0xff is 11,
// SQLITE_CORRUPT.
bool isDamage(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

Statement::Statement(sqlite3* db, const char* sql) : m_db(db) {
    if (!db) {
        m_status.code = SQLITE_MISUSE;
        m_status.message = "no database";
        return;
    }
    int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        m_status = statusOf(db, rc);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

Statement& Statement::bind(int index, const std::string& text) {
    if (m_stmt)
        sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind(int index, const char* text) {
    // A null pointer is bound as empty text, not as SQL NULL.
    if (m_stmt) sqlite3_bind_text(m_stmt, index, text ? text : "", -1, SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind(int index, int64_t value) {
    if (m_stmt) sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

// Leaves m_status alone while rows arrive; the end or an error sets it, and m_done then tells the
// two apart.
bool Statement::step() {
    m_done = false;
    if (!m_stmt) return false;
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    m_status = statusOf(m_db, rc);
    m_done = rc == SQLITE_DONE;
    return false;
}

bool Statement::run() {
    while (step()) {
    }
    return m_done;
}

// sqlite3_reset keeps the bindings, so they are cleared separately. The status is wiped too: read
// it before calling this.
void Statement::reset() {
    if (!m_stmt) return;
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_done = false;
    m_status = Status();
}

int64_t Statement::columnInt(int column) const {
    return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0;
}

std::string Statement::columnText(int column) const {
    if (!m_stmt) return "";
    // The text is fetched before its length: the call may convert the value (integer 42 to "42"),
    // and the byte count must be that of the converted text.
    const unsigned char* t = sqlite3_column_text(m_stmt, column);
    int n = sqlite3_column_bytes(m_stmt, column);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(n)) : "";
}

bool Statement::columnIsNull(int column) const {
    return !m_stmt || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

Status exec(sqlite3* db, const char* sql) {
    Status s;
    if (!db) {
        s.code = SQLITE_MISUSE;
        s.message = "no database";
        return s;
    }
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        s.code = rc & 0xff;
        s.message = err ? err : sqlite3_errstr(rc);
    }
    sqlite3_free(err);
    return s;
}

Transaction::Transaction(sqlite3* db) : m_db(db) {
    // Autocommit is off while a transaction is open on the connection; SQLite refuses a second
    // BEGIN then, hence the savepoint.
    m_nested = db && sqlite3_get_autocommit(db) == 0;
    m_status = exec(db, m_nested ? "SAVEPOINT nested_change" : "BEGIN IMMEDIATE");
    m_open = m_status.ok();
}

Transaction::~Transaction() {
    if (!m_open) return;
    // ROLLBACK TO undoes the changes but leaves the savepoint on the stack; RELEASE then removes
    // it.
    sqlite3_exec(m_db, m_nested ? "ROLLBACK TO nested_change; RELEASE nested_change" : "ROLLBACK",
                 nullptr, nullptr, nullptr);
}

bool Transaction::commit() {
    if (!m_open) return false;
    m_status = exec(m_db, m_nested ? "RELEASE nested_change" : "COMMIT");
    if (!m_status.ok()) return false;  // the destructor rolls back
    m_open = false;
    return true;
}

TableShape tableShape(sqlite3* db, const std::string& name, const std::vector<std::string>& columns,
                      Status* status) {
    Statement s(db, "SELECT name FROM pragma_table_info(?1)");
    if (!s) {
        if (status) *status = s.status();
        return TableShape::Unknown;
    }
    s.bind(1, name);
    std::vector<std::string> found;
    while (s.step()) found.push_back(s.columnText(0));
    // A list cut short by an error would look like a mismatch, and ensureTable() would then set a
    // good table aside.
    if (!s.done()) {
        if (status) *status = s.status();
        return TableShape::Unknown;
    }
    if (status) *status = Status();
    if (found.empty()) return TableShape::Missing;
    std::vector<std::string> want = columns;
    std::sort(found.begin(), found.end());
    std::sort(want.begin(), want.end());
    return found == want ? TableShape::Matches : TableShape::Differs;
}

Status ensureTable(sqlite3* db, const std::string& name, const std::vector<std::string>& columns,
                   const char* createSql, const char* who) {
    Status st;
    TableShape shape = tableShape(db, name, columns, &st);
    if (shape == TableShape::Unknown) return st;
    if (shape == TableShape::Differs) {
        std::string aside = name + "_mismatch_" + stamp();
        Status renamed =
            exec(db, ("ALTER TABLE " + quoteName(name) + " RENAME TO " + quoteName(aside)).c_str());
        if (renamed.ok()) {
            ZLOGE(
                "%s: table %s does not have the expected columns; kept as %s, a fresh one is "
                "started",
                who, name.c_str(), aside.c_str());
        } else {
            Status dropped = exec(db, ("DROP TABLE " + quoteName(name)).c_str());
            if (!dropped.ok()) return dropped;
            ZLOGE(
                "%s: table %s does not have the expected columns and could not be kept (%s); "
                "a fresh one is started",
                who, name.c_str(), renamed.message.c_str());
        }
    }
    if (shape != TableShape::Matches) return exec(db, createSql);
    return Status();
}

}  // namespace ze::sql
