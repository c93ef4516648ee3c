// Progress and balances across restarts, a kill -9 in the middle of writes, and a damaged
// save database.

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "engine/platform/SaveFormat.h"
#include "engine/platform/Sqlite.h"
#include "full_disk_vfs.h"
#include "game_test_support.h"
#include "services/analytics/Analytics.h"

extern char** environ;

namespace {

using gt::GameDataTest;
using gt::LogCapture;

class PersistenceTest : public GameDataTest {
  protected:
    void TearDown() override {
        ze::UserDefault::getInstance()->setFormat(nullptr);
        GameDataTest::TearDown();
    }
    void restart() {
        ze::UserDefault::getInstance()->close();
        ASSERT_TRUE(ze::UserDefault::getInstance()->open(dbPath()));
        data()->flushCoins();
    }
    // The captured lines that report a problem (the others tell what happened).
    static std::vector<std::string> problems() {
        std::vector<std::string> out;
        for (const std::string& l : LogCapture::lines())
            for (const char* word : {"cannot", "not saved", "failed", "does not have",
                                     "out of range", "damaged", "no such"})
                if (l.find(word) != std::string::npos) {
                    out.push_back(l);
                    break;
                }
        return out;
    }
    // One number from the open save database (-1 when the query fails).
    static long long query(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        long long v = -1;
        if (sqlite3_prepare_v2(ze::UserDefault::getInstance()->getDatabase(), sql.c_str(), -1, &st,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v;
    }
    // Puts the committed save of the earlier format in place of the test's save.
    void useFormat1Save() {
        ze::UserDefault::getInstance()->close();
        for (const char* side : {"", "-wal", "-shm"}) std::filesystem::remove(dbPath() + side);
        const char* source = std::getenv("ZESTORIA_SOURCE");
        ASSERT_NE(source, nullptr) << "ZESTORIA_SOURCE is not set";
        std::filesystem::copy_file(std::string(source) + "/tests/unit/game/saves/format1.db",
                                   dbPath());
    }
    // The values the committed save holds, read through the game.
    void expectFormat1Values() {
        ASSERT_TRUE(StoreAssets::startInventory());
        data()->flushCoins();
        EXPECT_EQ(data()->getCurLevel(), 7);
        EXPECT_EQ(DataManager::getFarthest(), 12);
        EXPECT_EQ(data()->getLevelState(5), LevelStateThreeStars);
        EXPECT_EQ(data()->getLevelState(12), LevelStateUnlocked);
        EXPECT_EQ(data()->getLevelState(13), LevelStateLocked);
        EXPECT_FALSE(data()->isMusicOn());
        EXPECT_TRUE(data()->isSoundOn());
        EXPECT_FALSE(DataManager::getIsShowRater());
        EXPECT_EQ(data()->getMovieState(), 1);
        EXPECT_EQ(data()->getLastCutLifeTime(), 123456u);
        EXPECT_EQ(DataManager::getLastPlayTime(), 654321u);
        EXPECT_EQ(data()->getCurCoins(), 1000u);
        EXPECT_EQ(balance("life_count"), 3);
        EXPECT_EQ(balance("life_limit"), 8);
        EXPECT_EQ(query("SELECT count(*) FROM analytics_events"), 1);
    }
};

TEST_F(PersistenceTest, ProgressAndBalancesSurviveARestart) {
    data()->setCurLevel(14);
    ze::UserDefault::getInstance()->setIntegerForKey("farthest", 13);
    data()->setFarthest(14);
    data()->setLevelState(13, LevelStateThreeStars);
    data()->setMusicOn(false);
    data()->setIsShowRater(false);
    data()->setMovieState(1);
    data()->resetLastSendDate();
    data()->takeLife(0);
    data()->giveCurCoins(1234);
    ASSERT_TRUE(zs::Inventory::getInstance()->give("life_count", 3));
    ASSERT_TRUE(zs::Inventory::getInstance()->buy("remove_one"));
    data()->setLastCutLifeTime(4000000000u);

    restart();

    EXPECT_EQ(data()->getCurLevel(), 14);
    EXPECT_EQ(DataManager::getFarthest(), 14);
    EXPECT_EQ(data()->getLevelState(14), LevelStateUnlocked);
    EXPECT_EQ(data()->getLevelState(13), LevelStateThreeStars);
    EXPECT_FALSE(data()->isMusicOn());
    EXPECT_FALSE(DataManager::getIsShowRater());
    EXPECT_EQ(data()->getMovieState(), 1);
    EXPECT_FALSE(data()->isSendCoins());
    EXPECT_EQ(data()->getCurCoins(), 1234u - 150u);
    EXPECT_EQ(balance("life_count"), 3);
    EXPECT_EQ(balance("remove_one"), 1);
    EXPECT_EQ(data()->getLastCutLifeTime(), 4000000000u);
}

TEST_F(PersistenceTest, ADamagedSaveIsKeptAsideAndAFreshOneStarts) {
    data()->giveCurCoins(10);
    ze::UserDefault::getInstance()->close();
    for (const char* side : {"-wal", "-shm"}) std::filesystem::remove(dbPath() + side);
    const std::string garbage(4096, 'x');
    gt::writeFile(dbPath(), garbage);
    LogCapture::lines().clear();

    ASSERT_TRUE(ze::UserDefault::getInstance()->open(dbPath()));
    EXPECT_TRUE(LogCapture::contains("moved aside")) << LogCapture::all();
    // The damaged file is kept, renamed, with its content; nothing else was deleted.
    std::vector<std::string> aside;
    for (const auto& e : std::filesystem::directory_iterator(m_tmp / "data"))
        if (e.path().filename().string().rfind("save.db.corrupt-", 0) == 0)
            aside.push_back(e.path().string());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(gt::readFile(aside[0]), garbage);

    // The game goes on with a fresh store and inventory.
    EXPECT_EQ(data()->getCurLevel(), 1);
    EXPECT_EQ(data()->flushCoins(), 0u);
    data()->giveCurCoins(20);
    EXPECT_EQ(balance("currency_coin"), 20);
    restart();
    EXPECT_EQ(data()->getCurCoins(), 20u);
}

// A healthy save that cannot be opened this time is never set aside: the file stays exactly as
// it was, the run goes on in memory with one clear log line, and the progress is there again
// once the cause is gone.
TEST_F(PersistenceTest, AHealthySaveThatCannotBeOpenedIsLeftAlone) {
    struct Case {
        const char* what;
        std::function<void()> block;    // with the store closed
        std::function<void()> unblock;  // likewise
    };
    sqlite3* holder = nullptr;
    const std::string wal = dbPath() + "-wal";
    std::unique_ptr<gt::FullDiskVfs> disk;
    const Case cases[] = {
        {"the disk is full",
         [&] {
             std::filesystem::remove(wal);
             std::filesystem::remove(dbPath() + "-shm");
             disk = std::make_unique<gt::FullDiskVfs>();
             gt::FullDiskVfs::setFull(true);
         },
         [&] { disk.reset(); }},
        {"another process holds an exclusive lock",
         [&] {
             ASSERT_EQ(sqlite3_open(dbPath().c_str(), &holder), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(holder,
                                    "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                    "CREATE TABLE IF NOT EXISTS held(x); COMMIT;",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK)
                 << sqlite3_errmsg(holder);
         },
         [&] {
             sqlite3_close(holder);
             holder = nullptr;
         }},
        {"the journal's path is a directory",
         [&] {
             std::filesystem::remove(wal);
             std::filesystem::remove(dbPath() + "-shm");
             std::filesystem::create_directory(wal);
         },
         [&] { std::filesystem::remove(wal); }},
    };
    data()->setCurLevel(14);
    ASSERT_TRUE(zs::Inventory::getInstance()->give("currency_coin", 500));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ze::UserDefault::getInstance()->close();
        c.block();
        const std::string before = gt::readFile(dbPath());
        LogCapture::lines().clear();

        EXPECT_FALSE(ze::UserDefault::getInstance()->open(dbPath()));
        EXPECT_TRUE(ze::UserDefault::getInstance()->isOpen());
        // One line says what happened; nothing claims the file is fine or damaged.
        ASSERT_EQ(LogCapture::lines().size(), 1u) << LogCapture::all();
        EXPECT_NE(LogCapture::lines()[0].find("progress will not be saved this run"),
                  std::string::npos);
        for (const auto& e : std::filesystem::directory_iterator(m_tmp / "data"))
            EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos);
        EXPECT_EQ(gt::readFile(dbPath()), before) << "the save is untouched";
        // The run goes on in memory.
        data()->setCurLevel(3);
        EXPECT_EQ(data()->getCurLevel(), 3);

        ze::UserDefault::getInstance()->close();
        c.unblock();
        restart();
        EXPECT_EQ(data()->getCurLevel(), 14);
        EXPECT_EQ(balance("currency_coin"), 500);
    }
}

// A table that is neither an earlier shape of the save nor today's is damage of that table: it
// is kept under another name and rebuilt, the rest of the save stays, and coin changes and
// events work again.
TEST_F(PersistenceTest, TablesOfTheWrongShapeAreRebuiltAndTheRestKept) {
    for (const char* table : {"inventory_balances", "analytics_events"}) {
        SCOPED_TRACE(table);
        data()->setCurLevel(14);
        ze::UserDefault::getInstance()->close();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
        std::string sql = std::string("DROP TABLE IF EXISTS ") + table + "; CREATE TABLE " + table +
                          "(item TEXT, amount INTEGER); INSERT INTO " + table +
                          " VALUES('old', 1);";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        LogCapture::lines().clear();

        restart();
        ASSERT_TRUE(StoreAssets::startInventory());
        EXPECT_TRUE(zs::Inventory::getInstance()->give("currency_coin", 40));
        EXPECT_EQ(balance("currency_coin"), std::string(table) == "inventory_balances" ? 40 : 80);
        zs::Analytics::getInstance()->record("probe", {});
        EXPECT_GE(zs::Analytics::getInstance()->storedCount(), 1);
        EXPECT_TRUE(LogCapture::contains("does not have the expected columns"))
            << LogCapture::all();
        EXPECT_EQ(data()->getCurLevel(), 14) << "the rest of the save is kept";
        EXPECT_FALSE(LogCapture::contains("no such column")) << LogCapture::all();
        // The old table is kept under another name, with its row.
        sqlite3_stmt* st = nullptr;
        std::string q = std::string("SELECT count(*) FROM sqlite_master WHERE name LIKE '") +
                        table + "_mismatch_%'";
        ASSERT_EQ(sqlite3_prepare_v2(ze::UserDefault::getInstance()->getDatabase(), q.c_str(), -1,
                                     &st, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), 1);
        sqlite3_finalize(st);
        for (const auto& e : std::filesystem::directory_iterator(m_tmp / "data"))
            EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos);
    }
}

// A save that can be read but not written, or whose write lock another process holds, is found
// out when it is opened: the run goes on in memory with the save's contents (progress is kept
// for the session), one log line says why, the player is told once, and the file is untouched.
TEST_F(PersistenceTest, ASaveThatCannotBeWrittenIsPlayedFromItsContents) {
    struct Case {
        const char* what;
        std::function<bool()> block;  // with the store closed; false when unsupported here
        std::function<void()> unblock;
    };
    sqlite3* holder = nullptr;
    const std::string path = dbPath();
    const Case cases[] = {
        {"an immutable file",
         [&] { return std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) == 0; },
         [&] { std::system(("chattr -i '" + path + "' 2>/dev/null").c_str()); }},
        {"another process holds the write lock",
         [&] {
             return sqlite3_open(path.c_str(), &holder) == SQLITE_OK &&
                    sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
         },
         [&] {
             sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
             sqlite3_close(holder);
             holder = nullptr;
         }},
    };
    data()->setCurLevel(14);
    data()->setLevelState(3, LevelStateTwoStars);
    ASSERT_TRUE(zs::Inventory::getInstance()->give("currency_coin", 1000));
    ASSERT_TRUE(zs::Inventory::getInstance()->give("life_count", 4));
    ASSERT_TRUE(zs::Inventory::getInstance()->give("life_limit", 7));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ze::UserDefault* kv = ze::UserDefault::getInstance();
        kv->close();
        if (!c.block()) {
            c.unblock();
            std::printf("skipped: %s is not supported here\n", c.what);
            continue;
        }
        const std::string before = gt::readFile(path);
        LogCapture::lines().clear();

        EXPECT_FALSE(kv->open(path));
        EXPECT_FALSE(kv->isPersistent());
        ASSERT_EQ(problems().size(), 1u) << LogCapture::all();
        EXPECT_NE(problems()[0].find("progress will not be saved this run"), std::string::npos);
        EXPECT_NE(problems()[0].find("contents are loaded"), std::string::npos);
        ASSERT_TRUE(StoreAssets::startInventory());
        data()->flushCoins();
        EXPECT_EQ(data()->getCurLevel(), 14);
        EXPECT_EQ(data()->getLevelState(3), LevelStateTwoStars);
        EXPECT_EQ(data()->getCurCoins(), 1000u);
        EXPECT_EQ(balance("life_count"), 4);
        EXPECT_EQ(balance("life_limit"), 7);
        EXPECT_EQ(problems().size(), 1u) << LogCapture::all();
        // The player is told once per open.
        EXPECT_TRUE(kv->claimUnsavedNotice());
        EXPECT_FALSE(kv->claimUnsavedNotice());
        // The session keeps what is won in it.
        data()->giveCurCoins(15);
        data()->setCurLevel(3);
        EXPECT_EQ(data()->getCurCoins(), 1015u);
        EXPECT_EQ(data()->getCurLevel(), 3);

        kv->close();
        EXPECT_EQ(gt::readFile(path), before) << "the save is untouched";
        c.unblock();
        restart();
        EXPECT_FALSE(kv->claimUnsavedNotice());
        EXPECT_EQ(data()->getCurLevel(), 14);
        EXPECT_EQ(balance("currency_coin"), 1000);
    }
}

// A save that is a link (or whose journal is) is never followed: nothing outside the data
// directory is read or written, the run goes on in memory with one log line.
TEST_F(PersistenceTest, ASaveThatIsALinkIsNotFollowed) {
    struct Case {
        const char* what;
        const char* linked;  // the name in the data directory that is a link
        bool targetIsASave;
    };
    const Case cases[] = {
        {"a link to an empty file", "save.db", false},
        {"a link to another save", "save.db", true},
        {"a journal that is a link", "save.db-wal", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ze::UserDefault* kv = ze::UserDefault::getInstance();
        gt::TempDir outside;
        const std::string target = outside / "elsewhere.db";
        if (c.targetIsASave) {
            ASSERT_TRUE(kv->open(target));
            kv->setIntegerForKey("curLevel", 9);
        }
        kv->close();
        if (!c.targetIsASave) gt::writeFile(target, "");
        for (const char* side : {"", "-wal", "-shm"}) std::filesystem::remove(dbPath() + side);
        if (std::string(c.linked) != "save.db") gt::writeFile(dbPath(), "");
        std::filesystem::create_symlink(target, m_tmp / ("data/" + std::string(c.linked)));
        const std::string before = gt::readFile(target);
        LogCapture::lines().clear();

        EXPECT_FALSE(kv->open(dbPath()));
        EXPECT_FALSE(kv->isPersistent());
        ASSERT_EQ(problems().size(), 1u) << LogCapture::all();
        EXPECT_NE(problems()[0].find("is a link"), std::string::npos);
        EXPECT_NE(problems()[0].find("progress will not be saved this run"), std::string::npos);
        EXPECT_EQ(data()->getCurLevel(), 1) << "nothing is read through the link";
        data()->setCurLevel(5);
        kv->close();
        EXPECT_EQ(gt::readFile(target), before) << "nothing is written through the link";
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(outside.path()))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"elsewhere.db"});
        for (const char* side : {"", "-wal", "-shm"}) std::filesystem::remove(dbPath() + side);
    }
}

// A save of the format before versions were recorded (the committed fixture, written by the
// game as it was) opens with every value kept and records its version.
TEST_F(PersistenceTest, ASaveOfFormatOneOpensWithEveryValueKept) {
    useFormat1Save();
    LogCapture::lines().clear();
    ASSERT_TRUE(ze::UserDefault::getInstance()->open(dbPath()));
    expectFormat1Values();
    EXPECT_TRUE(problems().empty()) << LogCapture::all();
    EXPECT_EQ(query("PRAGMA user_version"), 1);
    EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE name LIKE '%mismatch%'"), 0);
    restart();
    expectFormat1Values();
}

// A later format that adds a column carries the earlier save forward in one step: every row
// kept, the new column filled with its default; a table in neither shape is the only one set
// aside; a save of a newer format than the game reads is left untouched.
TEST_F(PersistenceTest, AnEarlierFormatIsCarriedForwardAndANewerOneLeftAlone) {
    ze::sql::FileFormat two = ze::save::format();
    two.version = 2;
    ze::sql::TableHistory* balances = nullptr;
    for (auto& t : two.tables)
        if (t.name == "inventory_balances") balances = &t;
    ASSERT_NE(balances, nullptr);
    balances->createSql =
        "CREATE TABLE IF NOT EXISTS inventory_balances(item_id TEXT PRIMARY KEY, balance "
        "INTEGER NOT NULL CHECK(balance >= 0), changed_ms INTEGER NOT NULL DEFAULT 0)";
    balances->shapes.push_back(
        {2,
         {"item_id", "balance", "changed_ms"},
         "ALTER TABLE inventory_balances ADD COLUMN changed_ms INTEGER NOT NULL DEFAULT 0"});

    useFormat1Save();
    ze::UserDefault::getInstance()->setFormat(&two);
    LogCapture::lines().clear();
    ASSERT_TRUE(ze::UserDefault::getInstance()->open(dbPath()));
    EXPECT_TRUE(problems().empty()) << LogCapture::all();
    EXPECT_TRUE(LogCapture::contains("carried forward from format 1 to format 2"));
    EXPECT_EQ(query("PRAGMA user_version"), 2);
    EXPECT_EQ(query("SELECT count(*) FROM pragma_table_info('inventory_balances') WHERE name = "
                    "'changed_ms'"),
              1);
    EXPECT_EQ(query("SELECT count(*) FROM inventory_balances WHERE changed_ms = 0"), 3);
    EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE name LIKE '%mismatch%'"), 0);
    expectFormat1Values();
    data()->giveCurCoins(5);
    EXPECT_EQ(balance("currency_coin"), 1005);

    // A table in neither shape: set aside, alone.
    ze::UserDefault::getInstance()->close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA user_version = 1; DROP TABLE inventory_balances; CREATE TABLE "
                           "inventory_balances(item_id TEXT, amount INTEGER);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    LogCapture::lines().clear();
    ASSERT_TRUE(ze::UserDefault::getInstance()->open(dbPath()));
    EXPECT_TRUE(LogCapture::contains("does not have the expected columns")) << LogCapture::all();
    EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE name LIKE "
                    "'inventory_balances_mismatch_%'"),
              1);
    EXPECT_EQ(data()->getCurLevel(), 7);

    // The game of format 1 meets the save of format 2: untouched, the run in memory.
    ze::UserDefault::getInstance()->close();
    ze::UserDefault::getInstance()->setFormat(nullptr);
    const std::string before = gt::readFile(dbPath());
    LogCapture::lines().clear();
    EXPECT_FALSE(ze::UserDefault::getInstance()->open(dbPath()));
    ASSERT_EQ(problems().size(), 1u) << LogCapture::all();
    EXPECT_NE(problems()[0].find("newer version"), std::string::npos);
    ze::UserDefault::getInstance()->close();
    EXPECT_EQ(gt::readFile(dbPath()), before);
}

// The child side of the kill test: runs only when the parent starts it.
TEST(PersistenceChild, DISABLED_WriteLoop) {
    const char* db = std::getenv("ZGAME_KILL_DB");
    const char* fd = std::getenv("ZGAME_KILL_FD");
    if (!db || !fd) GTEST_SKIP() << "started by PersistenceTest.KillNineDuringWrites";
    int out = std::atoi(fd);
    ze::setLogLevel(ze::LogLevel::Error);
    ze::FileUtils::getInstance()->setWritablePath(std::filesystem::path(db).parent_path().string());
    ASSERT_TRUE(ze::UserDefault::getInstance()->open(db));
    ASSERT_TRUE(StoreAssets::startInventory());
    DataManager* d = DataManager::getInstance();
    zs::Inventory* inv = zs::Inventory::getInstance();
    for (unsigned i = 1; i < 1000000; ++i) {
        // One iteration: coins in, a purchase, progress; each step its own commit.
        d->giveCurCoinsToDatabase(150);
        ASSERT_TRUE(inv->buy("remove_one"));
        d->setCurLevel(i % 250 + 1);
        d->setMovieState(static_cast<int>(i % 2));
        std::string line = std::to_string(i) + "\n";
        if (::write(out, line.data(), line.size()) < 0) break;
    }
}

TEST_F(PersistenceTest, KillNineDuringWritesKeepsEveryCommittedValue) {
    ze::UserDefault::getInstance()->close();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string db = dbPath();
    // Everything the child needs is prepared before fork: after it, only exec.
    std::string envDb = "ZGAME_KILL_DB=" + db;
    std::string envFd = "ZGAME_KILL_FD=" + std::to_string(fds[1]);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(envDb.data());
    env.push_back(envFd.data());
    env.push_back(nullptr);
    int devnull = ::open("/dev/null", O_WRONLY);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::execle("/proc/self/exe", "test_game", "--gtest_also_run_disabled_tests",
                 "--gtest_filter=PersistenceChild.DISABLED_WriteLoop", static_cast<char*>(nullptr),
                 env.data());
        ::_exit(127);
    }
    ::close(devnull);
    ::close(fds[1]);

    // Let it run a while, then kill it in the middle of whatever it is writing.
    std::string reported;
    unsigned last = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    char buf[256];
    while (last < 40 && std::chrono::steady_clock::now() < deadline) {
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        reported.append(buf, static_cast<size_t>(n));
        size_t end = reported.rfind('\n');
        if (end != std::string::npos) {
            size_t start = reported.rfind('\n', end - 1);
            last = static_cast<unsigned>(
                std::stoul(reported.substr(start == std::string::npos ? 0 : start + 1)));
        }
    }
    ASSERT_GE(last, 40u) << "the writer did not get going";
    std::this_thread::sleep_for(std::chrono::milliseconds(7));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    // Lines written before the kill were reported after their commits.
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) reported.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    size_t end = reported.rfind('\n');
    size_t start = reported.rfind('\n', end - 1);
    last = static_cast<unsigned>(
        std::stoul(reported.substr(start == std::string::npos ? 0 : start + 1)));

    ASSERT_TRUE(ze::UserDefault::getInstance()->open(db));
    sqlite3* handle = ze::UserDefault::getInstance()->getDatabase();
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(handle, "PRAGMA integrity_check", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok");
    sqlite3_finalize(s);

    // Every reported iteration is there; at most the one under way when killed is partly.
    int goods = balance("remove_one");
    int coins = balance("currency_coin");
    EXPECT_GE(goods, static_cast<int>(last));
    EXPECT_LE(goods, static_cast<int>(last) + 1);
    // A purchase is whole: the coins given and the goods bought always add up.
    EXPECT_TRUE(coins == 0 || coins == 150) << coins;
    unsigned level = static_cast<unsigned>(data()->getCurLevel());
    unsigned done = static_cast<unsigned>(goods);
    EXPECT_TRUE(level == done % 250 + 1 || level == (done - 1) % 250 + 1) << level << " " << done;
}

}  // namespace
