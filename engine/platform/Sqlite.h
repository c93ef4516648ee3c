#pragma once
// A small RAII layer over SQLite for the store and the services that share its database: a
// prepared statement that finalises itself, a transaction that rolls back unless committed, and
// the checks of a table's shape. Every call keeps SQLite's result code and message so that a
// caller can tell damage (SQLITE_CORRUPT, SQLITE_NOTADB) from other failures (a lock, a full
// disk, a read-only folder).

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ze::sql {

// SQLITE_CORRUPT or SQLITE_NOTADB (extended codes included): the file itself is damaged.
bool isDamage(int code);

// The outcome of a call: SQLite's primary result code (SQLITE_OK = 0) and its message.
struct Status {
    int code = 0;
    std::string message;
    bool ok() const { return code == 0; }
    bool isDamage() const { return sql::isDamage(code); }
};

class Statement {
  public:
    // Prepares `sql`; when that fails, ok() is false and status() says why.
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    explicit operator bool() const { return ok(); }

    // Parameters are numbered from 1. Text is copied.
    Statement& bind(int index, const std::string& text);
    Statement& bind(int index, const char* text);
    Statement& bind(int index, int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }

    // One step: true while a row is ready; false at the end or on an error (see status()).
    bool step();
    // Steps to the end (a statement without rows); true when it completed.
    bool run();
    // Back to the start, bindings cleared, for another run.
    void reset();
    // True after a step() that ended without error.
    bool done() const { return m_done; }

    int64_t columnInt(int column) const;
    std::string columnText(int column) const;
    bool columnIsNull(int column) const;

    const Status& status() const { return m_status; }
    sqlite3_stmt* handle() const { return m_stmt; }

  private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    Status m_status;
    bool m_done = false;
};

// Runs SQL that returns no rows (several statements allowed).
Status exec(sqlite3* db, const char* sql);

// BEGIN IMMEDIATE on construction; rolled back on destruction unless commit() succeeded.
// Inside a transaction that is already open on the connection it is a savepoint instead: a
// commit then lands with the outer commit, and a rollback undoes only its own changes.
class Transaction {
  public:
    explicit Transaction(sqlite3* db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool isOpen() const { return m_open; }
    bool isNested() const { return m_nested; }
    bool commit();
    const Status& status() const { return m_status; }

  private:
    sqlite3* m_db;
    bool m_open = false;
    bool m_nested = false;
    Status m_status;
};

enum class TableShape { Missing, Matches, Differs, Unknown };

// Whether table `name` exists with exactly these column names (in any order). Unknown when
// the schema could not be read (see `status`).
TableShape tableShape(sqlite3* db, const std::string& name, const std::vector<std::string>& columns,
                      Status* status = nullptr);

// The history of one table of a versioned file: the columns it had from each format version
// on (oldest first; the last is today's), and for each later shape the SQL that carries the
// table from the shape before it, keeping its rows.
struct TableShapeSince {
    int version = 1;
    std::vector<std::string> columns;
    std::string upgrade;  // "" for the first shape
};
struct TableHistory {
    std::string name;
    std::string createSql;  // today's shape
    std::vector<TableShapeSince> shapes;
    const std::vector<std::string>& columns() const { return shapes.back().columns; }
};

// A file format: its version (kept in PRAGMA user_version) and its tables.
struct FileFormat {
    int version = 1;
    std::vector<TableHistory> tables;
    const TableHistory* table(const std::string& name) const;
};

// The version a file records (PRAGMA user_version; 0 for a file that never recorded one).
int fileVersion(sqlite3* db, Status* status = nullptr);

// Brings the file to `format`, in one transaction: every table of an earlier shape is carried
// forward with its rows, a missing one is created, and only a table that is neither an earlier
// shape nor today's is renamed aside (see ensureTable); then the version is recorded. A file of a
// newer version than `format` is left untouched and answered as a failure (SQLITE_CANTOPEN,
// "written by a newer version"). `who` names the caller in the log lines.
Status migrate(sqlite3* db, const FileFormat& format, const char* who);

// Makes sure one table exists in today's shape: carried forward from an earlier shape, created
// when missing. A table of that name with other columns is damage of that table only: it is
// renamed aside to "<name>_mismatch_<YYYYmmdd_HHMMSS>" (dropped if it cannot be renamed), the
// other tables of the file are kept, and a fresh table is created; `who` names the caller in
// the log line.
Status ensureTable(sqlite3* db, const TableHistory& table, const char* who);
// The same for a table with a single shape.
Status ensureTable(sqlite3* db, const std::string& name, const std::vector<std::string>& columns,
                   const char* createSql, const char* who);

}  // namespace ze::sql
