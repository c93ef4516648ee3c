// The launch as a player meets it, through the real binary: the loading scene and its splash,
// a first launch's lives, the configuration fallback, and background/foreground handling.

#include <cJSON.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/app/IntroLayer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/JsonPath.h"

namespace {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

class Launch : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* bin = std::getenv("ZESTORIA_BINARY");
        ASSERT_NE(bin, nullptr);
        m_dir = (std::filesystem::temp_directory_path() /
                 ("zlaunch-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                    .string();
        std::filesystem::remove_all(m_dir);
        // Only the parent is made here. The game is handed a `data` directory that does not exist
        // yet, as on a true first launch.
        std::filesystem::create_directories(m_dir);
        m_game = std::make_unique<testsupport::Child>(
            std::vector<std::string>{bin, "--headless", "--script", "-", "--seed", "3", "--log",
                                     "debug", "--data-dir", m_dir + "/data"},
            m_dir + "/stderr.txt");
        ASSERT_TRUE(m_game->started());
    }
    void TearDown() override {
        // Null if SetUp stopped before creating the child. Otherwise the game must have exited
        // before its directory is removed.
        if (m_game) {
            m_game->send("quit");
            m_game->wait();
        }
        std::filesystem::remove_all(m_dir);
    }
    // Sends one line and reads one reply, which keeps commands and answers in step. Only
    // unparsable JSON fails here; an `error` member passes through to the caller.
    Json ask(const std::string& line) {
        m_game->send(line);
        std::string reply = m_game->readLine();
        Json j(cJSON_Parse(reply.c_str()), cJSON_Delete);
        EXPECT_TRUE(j) << line << " -> " << reply;
        return j;
    }
    // The result belongs to the tree of `o`, so the Json that owns it must be kept while the
    // pointer is in use.
    static const cJSON* at(const cJSON* o, const char* path) {
        return testsupport::jsonAt(o, path);
    }
    std::string log() const {
        std::ifstream in(m_dir + "/stderr.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static int occurrences(const std::string& text, const std::string& part) {
        int n = 0;
        // Searching on from the next character also counts overlapping matches: "aa" is found
        // twice in "aaa".
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    static int count(const cJSON* events, const char* key, const char* value) {
        int n = 0;
        const cJSON* e = nullptr;
        cJSON_ArrayForEach(e, events) {
            const cJSON* v = cJSON_GetObjectItemCaseSensitive(e, key);
            if (cJSON_IsString(v) && std::string(v->valuestring) == value) ++n;
        }
        return n;
    }

    // Ends the game started for the test (its save written), and starts it again on the same
    // data directory.
    void restartGame() {
        if (m_game) {
            m_game->send("quit");
            m_game->wait();
        }
        const char* bin = std::getenv("ZESTORIA_BINARY");
        m_game = std::make_unique<testsupport::Child>(
            std::vector<std::string>{bin, "--headless", "--script", "-", "--seed", "3", "--log",
                                     "debug", "--data-dir", m_dir + "/data"},
            m_dir + "/stderr.txt");
        ASSERT_TRUE(m_game->started());
    }
    void sql(const std::string& statements) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((m_dir + "/data/save.db").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    std::string m_dir;
    std::unique_ptr<testsupport::Child> m_game;
};

// A save the game can read but not write, or one that is a link: the map tells the player
// once that progress cannot be saved; a readable save's progress is there for the session; a
// link's target is never touched.
TEST_F(Launch, TheMapSaysOnceWhenProgressCannotBeSaved) {
    ask("advance 1");
    ask("coins 1000");
    ask("curlevel 7");
    const std::string save = m_dir + "/data/save.db";
    const std::string elsewhere = m_dir + "/elsewhere.db";
    struct Case {
        const char* what;
        std::function<bool()> block;
        std::function<void()> unblock;
        bool contentsKept;
    };
    const Case cases[] = {
        {"an immutable save",
         [&] { return std::system(("chattr +i '" + save + "' 2>/dev/null").c_str()) == 0; },
         [&] { std::system(("chattr -i '" + save + "' 2>/dev/null").c_str()); }, true},
        {"a save that is a link to an empty file",
         [&] {
             std::filesystem::rename(save, m_dir + "/kept.db");
             std::ofstream(elsewhere).flush();
             std::filesystem::create_symlink(elsewhere, save);
             return true;
         },
         [&] {
             std::filesystem::remove(save);
             std::filesystem::rename(m_dir + "/kept.db", save);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_game->send("quit");
        m_game->wait();
        std::filesystem::remove(m_dir + "/stderr.txt");
        if (!c.block()) {
            c.unblock();
            std::printf("skipped: %s is not supported here\n", c.what);
            m_game.reset();
            restartGame();
            continue;
        }
        m_game.reset();
        restartGame();
        ask("advance 5");  // on the map
        Json s = ask("state");
        ASSERT_TRUE(s);
        EXPECT_TRUE(cJSON_IsObject(at(s.get(), "map")));
        EXPECT_TRUE(cJSON_IsFalse(at(s.get(), "data.saving")));
        ASSERT_TRUE(cJSON_IsObject(at(s.get(), "messageBox")));
        EXPECT_NE(std::string(at(s.get(), "messageBox.message")->valuestring)
                      .find("progress cannot be saved this time"),
                  std::string::npos);
        EXPECT_EQ(at(s.get(), "messageBox.count")->valueint, 1);
        EXPECT_EQ(at(s.get(), "data.coins.inventory")->valueint, c.contentsKept ? 1000 : 0);
        EXPECT_EQ(at(s.get(), "data.curLevel")->valueint, c.contentsKept ? 7 : 1);
        // The session goes on: the gift is paid and shown.
        ask("advance 5");
        s = ask("state");
        EXPECT_EQ(at(s.get(), "messageBox.count")->valueint, 1);
        m_game->send("quit");
        m_game->wait();
        std::string text = log();
        EXPECT_EQ(occurrences(text, "progress will not be saved this run"), 1) << text;
        if (!c.contentsKept) {
            EXPECT_EQ(std::filesystem::file_size(elsewhere), 0u);
        }
        c.unblock();
        m_game.reset();
        restartGame();
    }
}

// A save broken by a crash between an unlock's writes, or holding balances the game cannot pay
// or show, heals at launch: one log line for each repair.
TEST_F(Launch, TheLaunchRepairsALockedFarthestLevelAndBalancesOutOfRange) {
    ask("advance 1");
    m_game->send("quit");
    m_game->wait();
    sql("INSERT OR REPLACE INTO kv VALUES('farthest', 'int', '2'); DELETE FROM kv WHERE key = "
        "'levelState2'; INSERT OR REPLACE INTO inventory_balances VALUES('currency_coin', "
        "9223372036854775807), ('life_limit', 1099511627776);");
    std::filesystem::remove(m_dir + "/stderr.txt");
    m_game.reset();
    restartGame();
    Json s = ask("state");
    ASSERT_TRUE(s);
    EXPECT_EQ(at(s.get(), "data.levelStates.2")->valueint, 1);
    EXPECT_EQ(at(s.get(), "data.coins.inventory")->valuedouble, 2147483647.0);
    EXPECT_EQ(at(s.get(), "data.lifeLimit")->valueint, 5);
    ask("coins 100");  // the balance can be changed again
    s = ask("state");
    EXPECT_EQ(at(s.get(), "data.coins.inventory")->valueint, 100);
    std::string text = log();
    EXPECT_EQ(occurrences(text, "was locked; it is unlocked again"), 1) << text;
    EXPECT_EQ(occurrences(text, "balances out of range were brought into range"), 1) << text;
    EXPECT_EQ(occurrences(text, "out of range\n"), 0) << text;
}

// The limit is inclusive: 1136/640 and 1775/1000 are both 1.775 and take the tall picture, while
// 1774.9/1000 = 1.7749 just misses it. 1.775 has no exact binary form, so a change to the
// comparison or its number type can flip the exact cases.
TEST(SplashChoice, TallPictureFromRatio1775) {
    struct Case {
        float w, h;
        const char* file;
    };
    const Case cases[] = {
        {640, 1136, "Default-568h@2x.png"},  // 1.775 exactly
        {1000, 1775, "Default-568h@2x.png"},
        {1000, 1774.9f, "Default-Portrait.png"},
        {852, 1136, "Default-Portrait.png"},
    };
    for (const Case& c : cases) EXPECT_STREQ(IntroLayer::splashFileFor(c.w, c.h), c.file) << c.h;
}

TEST_F(Launch, FirstLaunchShowsTheLoadingScene) {
    // Asked before any `advance`, so this is the state the game starts in.
    Json s = ask("state");
    ASSERT_TRUE(s);
    const cJSON* layers = at(s.get(), "layers");
    // Fatal, because the next line reads element 0 without a check.
    ASSERT_EQ(cJSON_GetArraySize(layers), 1);
    EXPECT_STREQ(at(cJSON_GetArrayItem(layers, 0), "class")->valuestring, "IntroLayer");
    EXPECT_EQ(at(s.get(), "data.lifeLimit")->valueint, 5);
    EXPECT_EQ(count(at(s.get(), "host.calls"), "method", "getBannerHeight"), 1);
    EXPECT_EQ(count(at(s.get(), "analytics.events"), "event", "start"), 1);

    // The 852 x 1136 frame is not tall enough for the tall splash picture.
    Json node = ask("node -1/-1");
    // Guards the string read below; a node without a `frame` would give a null pointer there.
    ASSERT_TRUE(node && at(node.get(), "frame"));
    std::string frame = at(node.get(), "frame")->valuestring;
    EXPECT_NE(frame.find("/xhdpi/Default-Portrait.png"), std::string::npos) << frame;

    // Every launch sheet loads (the sheet names and the generated files agree).
    std::string text = log();
    EXPECT_EQ(occurrences(text, "could not be loaded"), 0) << text;
    // Exactly one match also shows that the log was really captured; an empty file would pass the
    // zero count above just as well.
    EXPECT_EQ(occurrences(text, "Life Limit=5"), 1) << text;

    // No configuration server is set: the request fails at once and today's coins fall back.
    ask("advance 0.5");
    // Assigning to `s` frees the first tree, so `layers` must not be used from here on.
    s = ask("state");
    EXPECT_EQ(at(s.get(), "data.freeCoinsCount")->valueint, 200);
}

TEST_F(Launch, ForegroundAsksForTheConfigurationAgain) {
    ask("advance 0.1");
    Json bg = ask("background");
    ASSERT_TRUE(bg);
    EXPECT_TRUE(cJSON_IsTrue(at(bg.get(), "background")));
    // The count of one `background` event further down is what proves this repeat was ignored.
    ask("background");  // already there: nothing more happens
    Json fg = ask("foreground");
    EXPECT_TRUE(cJSON_IsFalse(at(fg.get(), "background")));
    // Gives the game time to run after coming back, before its events and log are read.
    ask("advance 0.1");

    Json s = ask("state");
    // Points into `s`, which therefore has to stay alive through both counts.
    const cJSON* events = at(s.get(), "analytics.events");
    EXPECT_EQ(count(events, "event", "background"), 1);
    EXPECT_EQ(count(events, "event", "foreground"), 1);
    // One request at launch, one on coming back.
    EXPECT_EQ(occurrences(log(), "request (no configuration server set)"), 2) << log();
}

}  // namespace
