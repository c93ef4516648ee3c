// The analytics facade: every call recorded locally with its arguments; the key never.

#include "services/analytics/Analytics.h"

#include <sqlite3.h>

#include "Classes/host/MobClickCpp.h"
#include "Classes/host/MobClickCppDelegate.h"
#include "engine/runtime/Driver.h"
#include "game_test_support.h"
#include "services/host/Services.h"

namespace {

using gt::GameDataTest;
using gt::LogCapture;

// The tests call the umeng wrappers as the game does and then read the result back through the
// zs::Analytics singleton. Storage is the temporary save database and time is the virtual clock,
// both set up by GameDataTest, so the expected clock values are exact.
class AnalyticsTest : public GameDataTest {
  protected:
    zs::Analytics* analytics() { return zs::Analytics::getInstance(); }
    // readStored(1) yields the newest row. With nothing stored, a default event comes back, so a
    // test fails on its comparison instead of indexing an empty vector.
    zs::AnalyticsEvent lastStored() {
        auto rows = analytics()->readStored(1);
        return rows.empty() ? zs::AnalyticsEvent() : rows[0];
    }
};

TEST_F(AnalyticsTest, EveryCallIsRecordedWithItsArguments) {
    // The lambdas capture nothing, which lets them convert to plain function pointers. The last
    // two rows are the edge cases: a null level is recorded as an empty string, and quotes inside
    // an item name come out escaped in the JSON.
    struct Case {
        void (*call)();
        const char* event;
        const char* args;
    } cases[] = {
        {[] { umeng::MobClickCpp::startLevel("12"); }, "startLevel", R"({"level":"12"})"},
        {[] { umeng::MobClickCpp::finishLevel("12"); }, "finishLevel", R"({"level":"12"})"},
        {[] { umeng::MobClickCpp::failLevel("3"); }, "failLevel", R"({"level":"3"})"},
        {[] { umeng::MobClickCpp::use("RemoveRow", 1, 250); }, "use",
         R"({"item":"RemoveRow","amount":1,"price":250})"},
        {[] { umeng::MobClickCpp::use("AddMove", 1, 300); }, "use",
         R"({"item":"AddMove","amount":1,"price":300})"},
        {[] { umeng::MobClickCpp::bonus(50, 1); }, "bonus", R"({"coins":50,"source":1})"},
        {[] { umeng::MobClickCpp::startLevel(nullptr); }, "startLevel", R"({"level":""})"},
        {[] { umeng::MobClickCpp::use("Odd \"name\"", 1, 0.5); }, "use",
         R"({"item":"Odd \"name\"","amount":1,"price":0.5})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Each call gets its own clock value, so the check on e.clock fails if the row read back
        // belongs to the previous case.
        m_clock->advanceMillis(1000);
        c.call();
        zs::AnalyticsEvent e = lastStored();
        EXPECT_EQ(e.name, c.event);
        EXPECT_EQ(e.args, c.args);
        EXPECT_EQ(e.clock, m_clock->millis());
        // The date takes 10 characters, the blank 1 and the time 8, which makes 19.
        EXPECT_EQ(e.time.size(), 19u);  // "YYYY-MM-DD HH:MM:SS"
        // This has to be an ASSERT, because back() on an empty container is undefined.
        ASSERT_FALSE(analytics()->getRecent().empty());
        EXPECT_EQ(analytics()->getRecent().back().args, c.args);
    }
}

TEST_F(AnalyticsTest, SessionKeyIsUsedButNeverStoredOrLogged) {
    const std::string key = "5f3e2a1b0c9d8e7f6a5b4c3d";
    zs::installServiceDriverHooks();
    // The fixture sets the level to Warning. Debug lets the detailed lines reach the capture too;
    // without it, not finding the key would prove little.
    ze::setLogLevel(ze::LogLevel::Debug);
    LogCapture::lines().clear();
    umeng::MobClickCpp::doNotCallItFromYourCode(key.c_str(), "1");
    umeng::MobClickCpp::applicationDidEnterBackground();
    umeng::MobClickCpp::applicationWillEnterForeground();
    ze::setLogLevel(ze::LogLevel::Warning);
    EXPECT_TRUE(analytics()->hasAppKey());
    auto rows = analytics()->readStored(3);
    // The three rows come oldest first, in the order of the calls above. The size is asserted
    // because the lines below index up to rows[2].
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "start");
    EXPECT_EQ(rows[0].args, R"({"channel":"1","appKeySet":true})");
    EXPECT_EQ(rows[1].name, "background");
    EXPECT_EQ(rows[2].name, "foreground");

    // Not in the log, not in the table (any column), not in the driver's state.
    EXPECT_FALSE(LogCapture::contains(key)) << LogCapture::all();
    sqlite3* db = ze::UserDefault::getInstance()->getDatabase();
    sqlite3_stmt* s = nullptr;
    // instr() gives 0 when the text is absent and its 1-based position otherwise, so a row counts
    // as soon as one of the three columns contains the key.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT COUNT(*) FROM analytics_events WHERE "
                                 "instr(args, ?1) OR instr(event, ?1) OR instr(time, ?1)",
                                 -1, &s, nullptr),
              SQLITE_OK);
    // Binding index 1 once fills all three uses of ?1.
    sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 0);
    // An unfinalized statement would keep the connection from closing in TearDown.
    sqlite3_finalize(s);
    std::string state = ze::Driver::getInstance()->execute("state", nullptr);
    EXPECT_EQ(state.find(key), std::string::npos);
    EXPECT_NE(state.find("\"appKeySet\":true"), std::string::npos) << state;

    // A malformed key is refused (and still not logged).
    LogCapture::lines().clear();
    // The valid key from above is still set here, so hasAppKey() turning false shows that a
    // refused key also clears the earlier one.
    umeng::MobClickCpp::doNotCallItFromYourCode("not-a-key-but-secret!!", "1");
    EXPECT_FALSE(analytics()->hasAppKey());
    EXPECT_FALSE(LogCapture::contains("not-a-key-but-secret")) << LogCapture::all();
}

TEST_F(AnalyticsTest, MainLoopHookCountsForegroundTime) {
    umeng::MobClickCpp::doNotCallItFromYourCode("", "1");
    umeng::MobClickCppDelegate::installMainLoop();
    // A second hook would count each frame twice, and the 30 frames of 1/60 s below would give 1.0
    // instead of 0.5.
    umeng::MobClickCppDelegate::installMainLoop();  // still one hook
    for (int i = 0; i < 30; ++i) pump(1, 1.f / 60);
    EXPECT_NEAR(analytics()->getForegroundSeconds(), 0.5, 1e-3);
    umeng::MobClickCpp::applicationDidEnterBackground();
    // Another half second of frames passes in the background and must add nothing.
    for (int i = 0; i < 30; ++i) pump(1, 1.f / 60);
    EXPECT_NEAR(analytics()->getForegroundSeconds(), 0.5, 1e-3);
    EXPECT_EQ(lastStored().args, R"({"foregroundSeconds":0.5})");
    umeng::MobClickCpp::applicationWillEnterForeground();
    // Counting resumes from the earlier total: 0.5 + 0.25 = 0.75.
    pump(1, 0.25f);
    EXPECT_NEAR(analytics()->getForegroundSeconds(), 0.75, 1e-3);
    // The scheduler belongs to the Director singleton and outlives this test, so a hook left in it
    // would run in later tests' pumps.
    ze::Director::getInstance()->getScheduler()->unscheduleAll();
}

// The table holds at most the latest kMaxStoredRows events, however the launches fall.
TEST_F(AnalyticsTest, TheStoredTableKeepsItsCap) {
    // Together with the kMaxStoredRows rows inserted below, this row puts the table over its cap
    // before the first launch.
    analytics()->record("first", {});
    sqlite3* db = ze::UserDefault::getInstance()->getDatabase();
    // The recursive query counts i from 1 to kMaxStoredRows and inserts one row for each. It
    // writes to the table directly, not through record().
    const std::string fill =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(zs::Analytics::kMaxStoredRows) +
        ") INSERT INTO analytics_events(clock_ms, time, event, args) SELECT i, '', 'old', '{}' "
        "FROM n";
    ASSERT_EQ(sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    for (int launch = 0; launch < 3; ++launch) {
        // Closing and reopening the database stands for a new launch. Three records per launch are
        // far too few to reach the cap by themselves, so rows from earlier launches have to be
        // counted as well.
        ze::UserDefault::getInstance()->close();
        ASSERT_TRUE(ze::UserDefault::getInstance()->open(dbPath()));
        for (int i = 0; i < 3; ++i) analytics()->record("launch" + std::to_string(launch), {});
        EXPECT_EQ(analytics()->storedCount(), zs::Analytics::kMaxStoredRows);
    }
    // Trimming must drop old rows, so the latest event is still there.
    EXPECT_EQ(lastStored().name, "launch2");
}

}  // namespace
