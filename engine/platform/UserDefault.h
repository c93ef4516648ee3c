#pragma once
// The persistent key-value store on SQLite (WAL journal). Typed values with defaults; every
// write is one committed, durable transaction. A database that cannot be opened or is corrupt
// is moved aside (renamed with a timestamp, kept) and a fresh one is started.
// The inventory shares the same database (getDatabase()).

#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace ze {

class UserDefault {
  public:
    static UserDefault* getInstance();
    // Opens (or reopens) the store at `path`; the default is <writable>/save.db.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const std::string& getPath() const { return m_path; }
    sqlite3* getDatabase() const { return m_db; }

    bool getBoolForKey(const char* key, bool defaultValue = false);
    int getIntegerForKey(const char* key, int defaultValue = 0);
    float getFloatForKey(const char* key, float defaultValue = 0.f);
    double getDoubleForKey(const char* key, double defaultValue = 0.0);
    std::string getStringForKey(const char* key, const std::string& defaultValue = "");
    bool hasKey(const char* key);

    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    void setFloatForKey(const char* key, float value);
    void setDoubleForKey(const char* key, double value);
    void setStringForKey(const char* key, const std::string& value);
    void removeKey(const char* key);
    // Writes are already durable; kept so callers can say "flush after every write".
    void flush() {}

    // One durable transaction around several writes, of this store and of whatever else uses
    // getDatabase() (the inventory): after a crash either every write in it is saved or none.
    // Calls nest; only the outermost commit writes. A write that fails inside it (here, or
    // reported with markTransactionFailed) makes the outermost commit roll everything back
    // and answer false.
    bool beginTransaction();
    bool commitTransaction();
    bool isInTransaction() const { return m_transactionDepth > 0; }
    void markTransactionFailed() {
        if (m_transactionDepth > 0) m_transactionFailed = true;
    }

    // Every key and its stored text (for the automation driver).
    std::vector<std::pair<std::string, std::string>> allEntries();

  private:
    bool ensureOpen();
    bool setRaw(const char* key, const std::string& type, const std::string& value);
    bool getRaw(const char* key, std::string* value);
    sqlite3* m_db = nullptr;
    std::string m_path;
    int m_transactionDepth = 0;
    bool m_transactionFailed = false;
};

}  // namespace ze
