/*
 * Wraps SQLite statements and transactions in objects that clean up after themselves, and uses
 * them to bring a database's tables to a wanted shape. migrate() compares the recorded version and
 * the column names with a FileFormat, then has ensureTable() create, upgrade or set aside whatever
 * differs. Failures travel as Status values. Returning early while a Transaction is open is what
 * undoes its work, since its destructor rolls back unless commit() succeeded.
 */
#include "engine/platform/Sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <ctime>

#include "engine/base/Log.h"

namespace ze::sql {

namespace {

// Keeps only the primary code, the low byte of an extended one: 266 becomes 10. ROW and DONE count
// as success. It has to run right after the failing call, because a later call on the same
// connection replaces the message.
Status statusOf(sqlite3* db, int rc) {
    Status s;
    s.code = rc & 0xff;
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        s.message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) s.code = SQLITE_OK;
    return s;
}

// Names cannot be bound as parameters, so they are quoted into the SQL, with inner quotes doubled:
// a"b becomes "a""b".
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

bool isDamage(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A failed prepare leaves no statement: binds then do nothing, step() returns false and the status
// keeps the reason.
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
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary may be passed.
    if (m_stmt)
        sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind(int index, const char* text) {
    // A null pointer is bound as empty text, not as SQL NULL, so NOT NULL columns accept it.
    if (m_stmt) sqlite3_bind_text(m_stmt, index, text ? text : "", -1, SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind(int index, int64_t value) {
    if (m_stmt) sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

// False means either finished or failed; done() tells which, being true only after SQLITE_DONE.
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

// Bindings are cleared too, so parameters must be bound again or they read as NULL. The error of a
// failed prepare survives, because the early return comes first.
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
    // The text is fetched before its length, because the conversion to text can change the byte
    // count.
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
    // Freed only after the message was copied into the status; freeing null does nothing.
    sqlite3_free(err);
    return s;
}

Transaction::Transaction(sqlite3* db) : m_db(db) {
    // Autocommit is off while a transaction is open. SQLite refuses a second BEGIN, so an inner
    // Transaction becomes a savepoint. BEGIN IMMEDIATE takes the write lock at once, so a busy
    // database fails here and not halfway through the changes.
    m_nested = db && sqlite3_get_autocommit(db) == 0;
    m_status = exec(db, m_nested ? "SAVEPOINT nested_change" : "BEGIN IMMEDIATE");
    m_open = m_status.ok();
}

Transaction::~Transaction() {
    if (!m_open) return;
    // ROLLBACK TO undoes the changes but leaves the savepoint in place; RELEASE then removes it.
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
    if (!s.done()) {
        if (status) *status = s.status();
        return TableShape::Unknown;
    }
    if (status) *status = Status();
    // An unknown table yields no rows and no error, so an empty list means it is missing.
    if (found.empty()) return TableShape::Missing;
    std::vector<std::string> want = columns;
    // Both lists are sorted, so column order does not matter. Only names are compared, not types
    // or constraints.
    std::sort(found.begin(), found.end());
    std::sort(want.begin(), want.end());
    return found == want ? TableShape::Matches : TableShape::Differs;
}

const TableHistory* FileFormat::table(const std::string& name) const {
    for (const TableHistory& t : tables)
        if (t.name == name) return &t;
    return nullptr;
}

int fileVersion(sqlite3* db, Status* status) {
    Statement s(db, "PRAGMA user_version");
    int version = 0;
    if (s.step()) version = static_cast<int>(s.columnInt(0));
    // Runs the statement to its end, without which done() would stay false after a successful
    // read.
    s.run();
    if (status) *status = s.done() ? Status() : s.status();
    return version;
}

namespace {

// The columns of table `name`, sorted; empty when it does not exist.
bool columnsOf(sqlite3* db, const std::string& name, std::vector<std::string>* out, Status* st) {
    Statement s(db, "SELECT name FROM pragma_table_info(?1)");
    if (!s) {
        *st = s.status();
        return false;
    }
    s.bind(1, name);
    out->clear();
    while (s.step()) out->push_back(s.columnText(0));
    if (!s.done()) {
        *st = s.status();
        return false;
    }
    std::sort(out->begin(), out->end());
    return true;
}

// The index of the latest shape of `table` with exactly `found` columns, or -1.
int shapeIndex(const TableHistory& table, const std::vector<std::string>& found) {
    // Searched from the newest, so when two shapes have the same column names the later one
    // counts.
    for (int i = static_cast<int>(table.shapes.size()) - 1; i >= 0; --i) {
        std::vector<std::string> want = table.shapes[static_cast<size_t>(i)].columns;
        std::sort(want.begin(), want.end());
        if (want == found) return i;
    }
    return -1;
}

}  // namespace

Status ensureTable(sqlite3* db, const TableHistory& table, const char* who) {
    Status st;
    std::vector<std::string> found;
    if (table.shapes.empty() || !columnsOf(db, table.name, &found, &st)) return st;
    const int last = static_cast<int>(table.shapes.size()) - 1;
    // -1 stands for both a missing table and unknown columns; `found` tells them apart below.
    const int index = found.empty() ? -1 : shapeIndex(table, found);
    if (index == last) return Status();

    Transaction tx(db);
    if (!tx.isOpen()) return tx.status();
    const std::string& name = table.name;
    if (index >= 0) {
        // An earlier shape: carried forward, step by step, rows and all.
        for (int i = index + 1; i <= last; ++i) {
            // Each upgrade expects the shape just before it: with three shapes and a table at
            // index 0, upgrades 1 and 2 run in turn. If one fails, the return rolls back the
            // earlier ones too.
            st = exec(db, table.shapes[static_cast<size_t>(i)].upgrade.c_str());
            if (!st.ok()) return st;
        }
        ZLOGI("%s: table %s carried forward from format %d to format %d", who, name.c_str(),
              table.shapes[static_cast<size_t>(index)].version,
              table.shapes[static_cast<size_t>(last)].version);
        if (!tx.commit()) return tx.status();
        return Status();
    }
    // The name must be freed first, or CREATE TABLE IF NOT EXISTS would find the old table and do
    // nothing. Renaming keeps the rows; dropping them is the fallback when the rename fails.
    if (!found.empty()) {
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
    // By now no table has this name: it was missing, renamed or dropped.
    st = exec(db, table.createSql.c_str());
    if (!st.ok()) return st;
    if (!tx.commit()) return tx.status();
    return Status();
}

Status ensureTable(sqlite3* db, const std::string& name, const std::vector<std::string>& columns,
                   const char* createSql, const char* who) {
    // A history with a single shape has no upgrades, so a table with other columns is set aside,
    // not converted.
    TableHistory table;
    table.name = name;
    table.createSql = createSql ? createSql : "";
    table.shapes.push_back({1, columns, ""});
    return ensureTable(db, table, who);
}

Status migrate(sqlite3* db, const FileFormat& format, const char* who) {
    Status st;
    int version = fileVersion(db, &st);
    if (!st.ok()) return st;
    // A file of a later format is refused before anything in it is changed.
    if (version > format.version) {
        st.code = SQLITE_CANTOPEN;
        st.message = "written by a newer version of the game (format " + std::to_string(version) +
                     "; this one reads formats up to " + std::to_string(format.version) + ")";
        return st;
    }
    // Nothing to do when the version is recorded and every table has today's shape.
    bool current = version == format.version;
    // The recorded version alone does not prove that the tables are there, so their columns are
    // checked as well. When all match, no write transaction is opened.
    for (const TableHistory& t : format.tables) {
        if (!current) break;
        std::vector<std::string> found;
        if (!columnsOf(db, t.name, &found, &st)) return st;
        current = !found.empty() && shapeIndex(t, found) == static_cast<int>(t.shapes.size()) - 1;
    }
    if (current) return Status();

    // The transactions inside ensureTable() become savepoints of this one, so the tables and the
    // version number change together or not at all.
    Transaction tx(db);
    if (!tx.isOpen()) return tx.status();
    for (const TableHistory& t : format.tables) {
        st = ensureTable(db, t, who);
        if (!st.ok()) return st;
    }
    st = exec(db, ("PRAGMA user_version = " + std::to_string(format.version)).c_str());
    if (!st.ok()) return st;
    if (!tx.commit()) return tx.status();
    // Version 0 means none was recorded, as in a new file, so there is no earlier format to
    // report.
    if (version != 0 && version != format.version)
        ZLOGI("%s: format %d carried forward to format %d", who, version, format.version);
    return Status();
}

}  // namespace ze::sql
