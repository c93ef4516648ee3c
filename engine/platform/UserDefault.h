#pragma once
// The persistent key-value store on SQLite (WAL journal). Typed values with defaults; every
// write is one committed, durable transaction. The inventory and analytics share the same
// database (getDatabase()).
//
// Opening: a file that SQLite reports as damaged (SQLITE_CORRUPT, SQLITE_NOTADB, or an
// integrity check that runs and fails) is moved aside (renamed with a timestamp, kept) and a
// fresh one is started. Any other failure (a lock held by another process, a file that can be
// read but not written, a full disk, a read-only folder, a journal path that is not a file, a
// file of a newer format) leaves the file untouched: the store runs in memory for this run,
// holding a copy of the file's contents when they can be read, and one error line says that
// progress will not be saved. A save that is a link (or whose journal is) is never followed nor
// read. The file is brought to today's format (engine/platform/SaveFormat.h) in one transaction;
// only a table that is neither an earlier shape nor today's is damage of that table
// (engine/platform/Sqlite.h).
//
// Writing: setters return false when the value was not saved. The first failure of each kind
// (SQLite result code) is logged, later ones of the same kind are not; lastWriteFailed() tells
// whether the latest write failed and writeFailures() counts them.

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace ze {

namespace sql {
struct Status;
class Statement;
struct FileFormat;
struct TableHistory;
}  // namespace sql

class UserDefault {
  public:
    static UserDefault* getInstance();
    // Opens (or reopens) the store at `path`; the default is <writable>/save.db. False when the
    // file could not be used (the store then runs in memory, see isPersistent()).
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // True when writes go to the file; false when the store runs in memory for this run.
    bool isPersistent() const { return m_db != nullptr && m_persistent; }
    // True once after each open() that left the store in memory, so that the player is told
    // once that progress cannot be saved this time.
    bool claimUnsavedNotice() {
        if (!m_db || m_persistent || m_unsavedNoticed) return false;
        m_unsavedNoticed = true;
        return true;
    }
    const std::string& getPath() const { return m_path; }
    // The format the next open() brings a file to (engine/platform/SaveFormat.h when null; a
    // test may hand another, which must outlive the store's use of it).
    void setFormat(const sql::FileFormat* format) { m_format = format; }
    const sql::FileFormat& format() const;
    // The shape of one table of that format; null for a table it does not hold.
    const sql::TableHistory* table(const char* name) const;
    sqlite3* getDatabase() const { return m_db; }

    bool getBoolForKey(const char* key, bool defaultValue = false);
    int getIntegerForKey(const char* key, int defaultValue = 0);
    float getFloatForKey(const char* key, float defaultValue = 0.f);
    double getDoubleForKey(const char* key, double defaultValue = 0.0);
    std::string getStringForKey(const char* key, const std::string& defaultValue = "");
    bool hasKey(const char* key);

    // False when the value was not saved.
    bool setBoolForKey(const char* key, bool value);
    bool setIntegerForKey(const char* key, int value);
    bool setFloatForKey(const char* key, float value);
    bool setDoubleForKey(const char* key, double value);
    bool setStringForKey(const char* key, const std::string& value);
    bool removeKey(const char* key);
    // Writes are already durable; kept so callers can say "flush after every write".
    void flush() {}

    // One durable transaction around several writes, of this store and of whatever else uses
    // getDatabase() (the inventory): after a crash either every write in it is saved or none.
    // Calls nest; only the outermost commit writes. A write that fails inside it (here, or
    // reported with markTransactionFailed or noteWrite) makes the outermost commit roll
    // everything back and answer false.
    bool beginTransaction();
    bool commitTransaction();
    bool isInTransaction() const { return m_transactionDepth > 0; }
    void markTransactionFailed() {
        if (m_transactionDepth > 0) m_transactionFailed = true;
    }

    // Every key and its stored text (for the automation driver).
    std::vector<std::pair<std::string, std::string>> allEntries();

    // The outcome of a write into this database, by the store or a service sharing it:
    // records it for lastWriteFailed()/writeFailures() and logs the first failure of each kind
    // (`what` names the write). Returns status.ok().
    bool noteWrite(const char* what, const sql::Status& status);
    bool lastWriteFailed() const { return m_lastWriteFailed; }
    // Changes whenever this store opens, closes or is written through (whether the write
    // lands or not): callers that keep a value read from it for a while drop it then. Writes
    // by other connections do not count.
    uint64_t getChangeCount() const { return m_changeCount; }
    const std::string& lastWriteError() const { return m_lastWriteError; }
    uint64_t writeFailures() const { return m_writeFailures; }

  private:
    bool ensureOpen();
    bool setRaw(const char* key, const std::string& type, const std::string& value);
    bool getRaw(const char* key, std::string* value);
    sqlite3* m_db = nullptr;
    // The key read, prepared once per open database (reads are the store's most frequent
    // call); reset after every use so that it holds no lock.
    sql::Statement* m_read = nullptr;
    sqlite3* m_readDb = nullptr;
    std::string m_path;
    const sql::FileFormat* m_format = nullptr;
    bool m_persistent = false;
    bool m_unsavedNoticed = false;
    bool m_lastWriteFailed = false;
    std::string m_lastWriteError;
    uint64_t m_writeFailures = 0;
    std::set<int> m_loggedWriteCodes;
    int m_transactionDepth = 0;
    bool m_transactionFailed = false;
    uint64_t m_changeCount = 0;
};

}  // namespace ze
