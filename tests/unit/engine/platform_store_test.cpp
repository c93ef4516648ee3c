/*
 * Checks that the SQLite-backed key-value store keeps its values across reopening, a killed
 * process, damaged files and unusable locations. All tests go through one process-wide store,
 * which is opened on a file in a temporary directory and closed after each test. Some tests reach
 * around it with their own SQLite connection or raw file access, to change the data or to judge it
 * independently. The recovery tests then look at which files or tables were set aside and whether
 * the store works afterwards.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <functional>
#include <thread>

#include "engine/platform/UserDefault.h"
#include "platform_test_support.h"

namespace ze {
namespace {

class PlatformStore : public ::testing::Test {
  protected:
    // The store outlives the test, so it is closed here, before the fixture's members are
    // destroyed and the directory goes with them.
    void TearDown() override { store()->close(); }
    static UserDefault* store() { return UserDefault::getInstance(); }
    std::string dbPath() const { return m_dir / "save.db"; }
    // Lists what recovery has moved aside. An empty result is how tests assert that a healthy
    // database was not taken for a corrupt one.
    std::vector<std::string> corruptCopies() const {
        std::vector<std::string> out;
        for (const std::string& name : m_dir.entries())
            if (name.find(".corrupt-") != std::string::npos) out.push_back(name);
        return out;
    }
    // Runs SQLite's own check over a read-only connection, independent of the store. It returns
    // "ok" for an intact file and otherwise the first problem found or an error message, so a
    // failed comparison shows the cause.
    static std::string quickCheck(const std::string& path) {
        sqlite3* db = nullptr;
        std::string answer = "cannot open";
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) == SQLITE_OK &&
                sqlite3_step(stmt) == SQLITE_ROW)
                answer = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            else
                answer = sqlite3_errmsg(db);
            // Finalizing ends the life of the column text, which has been copied into the string
            // by now. A null statement is allowed here.
            sqlite3_finalize(stmt);
        }
        // Also needed when opening failed, because SQLite usually hands out a handle even then.
        sqlite3_close(db);
        return answer;
    }
    test::TempDir m_dir;
};

TEST_F(PlatformStore, EveryTypeSurvivesCloseAndReopen) {
    const char raw[] = "quote' \"double\" ünï 🍓\nline\0nul";
    // sizeof keeps the text after the embedded NUL, and the 1 taken off is the terminator.
    const std::string awkward(raw, sizeof raw - 1);
    ASSERT_TRUE(store()->open(dbPath()));
    store()->setBoolForKey("t", true);
    store()->setBoolForKey("f", false);
    store()->setIntegerForKey("max", INT_MAX);
    store()->setIntegerForKey("min", INT_MIN);
    store()->setIntegerForKey("zero", 0);
    store()->setFloatForKey("float", 0.1f);
    store()->setFloatForKey("tiny", FLT_MIN);
    store()->setDoubleForKey("third", 1.0 / 3.0);
    store()->setDoubleForKey("big", -DBL_MAX);
    store()->setStringForKey("text", awkward);
    store()->setStringForKey("empty", "");
    store()->setIntegerForKey("retyped", 5);
    // The later write replaces the integer, so this key still counts as one entry.
    store()->setStringForKey("retyped", "now text");
    store()->setIntegerForKey("gone", 1);
    store()->removeKey("gone");
    store()->close();
    EXPECT_FALSE(store()->isOpen());

    ASSERT_TRUE(store()->open(dbPath()));
    // Most defaults here differ from the stored value, so a lost key cannot pass as a correct
    // read.
    EXPECT_TRUE(store()->getBoolForKey("t", false));
    EXPECT_FALSE(store()->getBoolForKey("f", true));
    EXPECT_EQ(store()->getIntegerForKey("max"), INT_MAX);
    EXPECT_EQ(store()->getIntegerForKey("min"), INT_MIN);
    EXPECT_EQ(store()->getIntegerForKey("zero", 9), 0);
    // Compared exactly, so the stored form must carry enough digits to give back the same float or
    // double.
    EXPECT_EQ(store()->getFloatForKey("float"), 0.1f);
    EXPECT_EQ(store()->getFloatForKey("tiny"), FLT_MIN);
    EXPECT_EQ(store()->getDoubleForKey("third"), 1.0 / 3.0);
    EXPECT_EQ(store()->getDoubleForKey("big"), -DBL_MAX);
    EXPECT_EQ(store()->getStringForKey("text"), awkward);
    EXPECT_TRUE(store()->hasKey("empty"));
    EXPECT_EQ(store()->getStringForKey("empty", "default"), "");
    EXPECT_EQ(store()->getStringForKey("retyped"), "now text");
    EXPECT_FALSE(store()->hasKey("gone"));
    EXPECT_EQ(store()->getIntegerForKey("gone", 42), 42);

    auto entries = store()->allEntries();
    // Thirteen keys were written and "gone" was removed. "retyped" counts once, and the empty
    // string is an entry like the others.
    ASSERT_EQ(entries.size(), 12u);
    EXPECT_EQ(entries.front().first, "big");  // sorted by key
    EXPECT_TRUE(corruptCopies().empty());
}

TEST_F(PlatformStore, ReadsHoldNoLockAndFollowTheOpenDatabase) {
    ASSERT_TRUE(store()->open(dbPath()));
    store()->setIntegerForKey("n", 1);
    EXPECT_EQ(store()->getIntegerForKey("n", 0), 1);
    EXPECT_EQ(store()->getIntegerForKey("absent", 7), 7);
    // Right after reads, another connection can take the write lock.
    sqlite3* other = nullptr;
    // This connection has no busy timeout, so a conflicting lock held by the store fails the
    // statement at once instead of being waited out.
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other,
                           "BEGIN EXCLUSIVE; UPDATE kv SET value = '2' WHERE key = 'n'; "
                           "COMMIT;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(other);
    sqlite3_close(other);
    // The other connection's change is visible, so a value read earlier must not be answered from
    // a stale copy.
    EXPECT_EQ(store()->getIntegerForKey("n", 0), 2);
    // Another database: its own values, and the first one closes cleanly.
    const std::string second = m_dir / "second.db";
    // Opened without a close() first, so open() itself has to let go of the previous database.
    ASSERT_TRUE(store()->open(second));
    EXPECT_EQ(store()->getIntegerForKey("n", 0), 0);
    store()->setIntegerForKey("n", 5);
    EXPECT_EQ(store()->getIntegerForKey("n", 0), 5);
    ASSERT_TRUE(store()->open(dbPath()));
    // The first file still has the 2 written from outside; the 5 went to the second one only.
    EXPECT_EQ(store()->getIntegerForKey("n", 0), 2);
}

TEST_F(PlatformStore, MissingOrUnreadableValuesGiveTheDefault) {
    ASSERT_TRUE(store()->open(dbPath()));
    EXPECT_TRUE(store()->getBoolForKey("never", true));
    EXPECT_EQ(store()->getIntegerForKey("never", -3), -3);
    EXPECT_EQ(store()->getFloatForKey("never", 2.5f), 2.5f);
    EXPECT_EQ(store()->getDoubleForKey("never", 0.25), 0.25);
    EXPECT_EQ(store()->getStringForKey("never", "dflt"), "dflt");

    // The three flags tell whether the stored text is readable as a bool, an int and a double. An
    // unreadable text must give the caller's default.
    struct Case {
        const char* stored;
        bool boolOk;
        bool intOk;
        bool numberOk;
    };
    // Numbers must use the whole text, so "12abc" fails. "3.5" is refused as an int, not
    // truncated, and "99999999999" is too large for an int but fine as a double. Leading space is
    // accepted for numbers but not for a bool.
    const Case cases[] = {
        {"abc", false, false, false},   {"", false, false, false},
        {"12abc", false, false, false}, {"99999999999", false, false, true},
        {"3.5", false, false, true},    {"nan", false, false, false},
        {"inf", false, false, false},   {"1e39", false, false, true},
        {"true", true, false, false},   {"1", true, true, true},
        {" 7", false, true, true},      {"-0", false, true, true},
    };
    for (const Case& c : cases) {
        store()->setStringForKey("k", c.stored);
        SCOPED_TRACE(c.stored);
        // Asked with both defaults, a readable value gives the same answer twice, while an
        // unreadable one echoes each default and so differs.
        EXPECT_EQ(store()->getBoolForKey("k", false) == store()->getBoolForKey("k", true),
                  c.boolOk);
        // 111 serves as a default that no row stores, so getting it back means the text was not
        // readable as an int. The double check below uses 111.5 in the same way.
        EXPECT_EQ(store()->getIntegerForKey("k", 111) != 111 || std::string(c.stored) == "111",
                  c.intOk);
        EXPECT_EQ(store()->getDoubleForKey("k", 111.5) != 111.5, c.numberOk);
    }
    // A float key holding a number beyond the float range keeps the default.
    store()->setStringForKey("k", "1e39");
    // 1e39 is a valid double but lies above the largest float, about 3.4e38.
    EXPECT_EQ(store()->getFloatForKey("k", 4.f), 4.f);
    store()->setFloatForKey("k", NAN);  // refused: the old value stays
    EXPECT_EQ(store()->getStringForKey("k"), "1e39");
}

// A child process commits a rising counter and reports each value through a pipe only after it is
// stored. The parent kills it in mid-work and compares the database with the last report. Any
// reported value must therefore be on disk.
TEST_F(PlatformStore, LastCommittedValueSurvivesKillNine) {
    ASSERT_TRUE(store()->open(dbPath()));
    store()->setStringForKey("before", "kept");
    // Closed before the fork, because an SQLite connection must not be carried into a child
    // process.
    store()->close();

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        UserDefault* s = UserDefault::getInstance();
        s->open(dbPath());
        // The loop has no normal end; the child leaves it by being killed, or through _exit() if
        // the pipe fails. _exit() skips the exit handlers and the test framework state inherited
        // from the parent.
        for (int i = 1;; ++i) {
            s->setIntegerForKey("counter", i);
            // The length runs through 0 to 499 and starts again, so the kill can hit writes of
            // different sizes.
            s->setStringForKey("tail", std::string(static_cast<size_t>(i % 500), 'x'));
            if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(3);
        }
    }
    ::close(fds[1]);
    int last = 0, value = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Stops after 200 reports, on the deadline, or when the pipe ends.
    while (last < 200 && std::chrono::steady_clock::now() < deadline &&
           ::read(fds[0], &value, sizeof value) == sizeof value)
        last = value;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Commits reported after our last read still count; drain them.
    while (::read(fds[0], &value, sizeof value) == sizeof value) last = value;
    ::close(fds[0]);
    // Death by signal shows that the child was still writing and had not left through its own exit
    // code.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GT(last, 0) << "the child wrote nothing";

    ASSERT_TRUE(store()->open(dbPath()));
    EXPECT_TRUE(corruptCopies().empty()) << "a killed writer left a database judged corrupt";
    int counter = store()->getIntegerForKey("counter", -1);
    // With a last report of 200, the counter may be 201 if the kill fell between that commit and
    // its report, but it can never be 199.
    EXPECT_GE(counter, last);
    EXPECT_LE(counter, last + 1);  // at most the one commit under way when it was killed
    EXPECT_EQ(store()->getStringForKey("before"), "kept");
    store()->close();
    EXPECT_EQ(quickCheck(dbPath()), "ok");
}

// Each case damages a database in its own directory and then opens it. The open must succeed with
// an empty store, while the damaged file stays beside it, byte for byte, under a new name.
TEST_F(PlatformStore, CorruptDatabaseIsMovedAsideAndAFreshOneWorks) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;
    };
    const Case cases[] = {
        {"garbage file",
         [](const std::string& p) { test::writeFile(p, std::string(8192, '\x5a')); }},
        {"damaged page",
         [](const std::string& p) {
             UserDefault* s = UserDefault::getInstance();
             s->open(p);
             for (int i = 0; i < 400; ++i)
                 s->setStringForKey(("key" + std::to_string(i)).c_str(), std::string(200, 'v'));
             // Closing comes before the raw read, so the file is not altered behind the test's
             // back.
             s->close();
             std::string bytes = test::readFile(p);
             ASSERT_GT(bytes.size(), 4096u * 4);
             // Overwrites bytes 8192 to 12287 only. The header at the start of the file stays
             // intact, so the file still looks like a database and the damage lies in its
             // contents.
             for (size_t i = 4096 * 2; i < 4096 * 3; ++i) bytes[i] = static_cast<char>(i * 31);
             test::writeFile(p, bytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        std::string path = dir / "save.db";
        c.damage(path);
        // Read before the open, which moves the file away from this path.
        std::string damaged = test::readFile(path);

        EXPECT_TRUE(store()->open(path));
        std::vector<std::string> names = dir.entries();
        std::vector<std::string> aside;
        // Keeps names that start with the prefix and leaves out the -wal and -shm side files,
        // which may be moved along with the database.
        for (auto& n : names)
            if (n.rfind("save.db.corrupt-", 0) == 0 && n.find("-wal") == std::string::npos &&
                n.find("-shm") == std::string::npos)
                aside.push_back(n);
        ASSERT_EQ(aside.size(), 1u);
        // The time stamp changes from run to run, so only the length of the name is compared: 16
        // characters of prefix and 15 of date and time.
        EXPECT_EQ(aside[0].size(), std::string("save.db.corrupt-20270101-000000").size());
        EXPECT_TRUE(test::readFile(dir / aside[0]) == damaged) << "the damaged data is kept";

        store()->setIntegerForKey("fresh", 7);
        store()->close();
        ASSERT_TRUE(store()->open(path));
        EXPECT_EQ(store()->getIntegerForKey("fresh"), 7);
        // None of the damaged database's rows are carried into the new one.
        EXPECT_FALSE(store()->hasKey("key1"));
        // Closed within the loop because this round's directory is removed at the end of the body.
        store()->close();
    }
}

// A key-value table of other columns is damage of that table only: it is kept under another
// name, the file and its other tables stay.
TEST_F(PlatformStore, ForeignKvTableIsSetAsideAndTheRestKept) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE kv(a INTEGER); INSERT INTO kv VALUES(5);"
                           "CREATE TABLE other(x TEXT); INSERT INTO other VALUES('mine');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    ASSERT_TRUE(store()->open(dbPath()));
    EXPECT_TRUE(corruptCopies().empty());
    EXPECT_TRUE(store()->setIntegerForKey("fresh", 7));
    EXPECT_EQ(store()->getIntegerForKey("fresh"), 7);
    // Gives -1 when the query fails, which cannot be confused with a count of zero.
    auto count = [](sqlite3* d, const char* sql) {
        sqlite3_stmt* st = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(d, sql, -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return n;
    };
    // Borrowed from the store, which goes on using it, so it is not closed here.
    sqlite3* raw = store()->getDatabase();
    EXPECT_EQ(count(raw, "SELECT count(*) FROM other WHERE x = 'mine'"), 1);
    EXPECT_EQ(count(raw, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'kv_mismatch_%'"), 1);
}

// A false result from open() does not mean that there is no store: it stays open and takes values,
// but they cannot be kept at the requested path.
TEST_F(PlatformStore, UnusableLocationStillGivesAWorkingSessionStore) {
    test::writeFile(m_dir / "file", "x");
    EXPECT_FALSE(store()->open(m_dir / "file/save.db"));  // a file where a directory should be
    EXPECT_TRUE(store()->isOpen());
    store()->setIntegerForKey("session", 3);
    EXPECT_EQ(store()->getIntegerForKey("session"), 3);
}

}  // namespace
}  // namespace ze
