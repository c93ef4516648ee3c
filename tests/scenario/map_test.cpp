// The map and level entry as a player meets them, through the real binary and the touch path:
// first launch, the daily gift, the goal dialog and a life taken, the lives dialog, scrolling,
// regeneration, progress across restarts and the back key.

#include <cJSON.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/JsonPath.h"

namespace {

namespace fs = std::filesystem;
using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

constexpr const char* kLevel =
    R"({"gameModeName":1,"boxWidth":3,"boxHeight":3,"numberOfColours":5,"Limit":20,"randomSeed":1,)"
    R"("tile_bg":[[1,1,1],[1,1,1],[1,1,1]],"tile_jelly":[[0,0,0],[0,0,0],[0,0,0]],)"
    R"("tile_candy":[[0,0,0],[0,0,0],[0,0,0]],"tile_lock":[[0,0,0],[0,0,0],[0,0,0]],)"
    R"("candyTarget":[{"candyType":2,"candyNum":10},{"candyType":5,"candyNum":12}]})";

class MapFlow : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* res = std::getenv("ZESTORIA_RESOURCES");
        ASSERT_NE(res, nullptr);
        m_dir = (fs::temp_directory_path() /
                 ("zmap-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                    .string();
        fs::remove_all(m_dir);
        // The generated resources plus crafted levels 1 to 3 (level 4 has no file).
        fs::create_directories(m_dir + "/res/level");
        for (const auto& entry : fs::directory_iterator(res))
            if (entry.path().filename() != "level")
                fs::create_symlink(entry.path(),
                                   m_dir + "/res/" + entry.path().filename().string());
        for (int n = 1; n <= 3; ++n) {
            std::ofstream(m_dir + "/res/level/level00" + std::to_string(n) + ".txt") << kLevel;
        }
    }
    void TearDown() override {
        stop();
        fs::remove_all(m_dir);
    }
    void start(const std::string& startTime = "2027-01-01T00:10:00Z") {
        const char* bin = std::getenv("ZESTORIA_BINARY");
        ASSERT_NE(bin, nullptr);
        m_game = std::make_unique<testsupport::Child>(
            std::vector<std::string>{bin, "--headless", "--script", "-", "--seed", "5", "--log",
                                     "debug", "--data-dir", m_dir + "/data", "--resources",
                                     m_dir + "/res", "--start-time", startTime, "--size", m_size},
            m_dir + "/stderr.txt");
        ASSERT_TRUE(m_game->started());
    }
    void stop() {
        if (!m_game) return;
        m_game->send("quit");
        m_game->wait();
        m_game.reset();
    }
    Json ask(const std::string& line) {
        m_game->send(line);
        std::string reply = m_game->readLine();
        Json j(cJSON_Parse(reply.c_str()), cJSON_Delete);
        EXPECT_TRUE(j) << line << " -> " << reply;
        return j;
    }
    static const cJSON* at(const cJSON* o, const std::string& p) {
        return testsupport::jsonAt(o, p);
    }
    Json state() { return ask("state"); }
    double num(const std::string& path) {
        Json s = state();
        const cJSON* v = at(s.get(), path);
        EXPECT_TRUE(cJSON_IsNumber(v)) << path;
        return v ? v->valuedouble : NAN;
    }
    std::string text(const std::string& path) {
        Json s = state();
        const cJSON* v = at(s.get(), path);
        return cJSON_IsString(v) ? v->valuestring : "";
    }
    double scrollY() {
        Json s = state();
        return cJSON_GetArrayItem(at(s.get(), "map.scroll"), 1)->valuedouble;
    }
    // "class:phase" of every open dialog, in order.
    std::vector<std::string> dialogs() {
        Json s = state();
        std::vector<std::string> out;
        const cJSON* d = nullptr;
        cJSON_ArrayForEach(d, at(s.get(), "dialogs")) {
            out.push_back(std::string(at(d, "class")->valuestring) + ":" +
                          at(d, "phase")->valuestring + ":" +
                          std::to_string(at(d, "tag")->valueint));
        }
        return out;
    }
    // Taps the centre of the node at `path` (map layer first).
    void tapNode(const std::string& path) {
        Json n = ask("node " + path);
        ASSERT_TRUE(n && at(n.get(), "world")) << path;
        const cJSON* w = at(n.get(), "world");
        // The world point is the anchor; buttons are anchored at their centres.
        ask("tap " + std::to_string(cJSON_GetArrayItem(w, 0)->valuedouble) + " " +
            std::to_string(cJSON_GetArrayItem(w, 1)->valuedouble));
    }
    // Lands on the map with the daily gift claimed.
    void toMapAndClaim() {
        ask("advance 3.5");
        tapNode("100/107/2/1");
        ask("advance 1");
    }
    std::string log() const {
        std::ifstream in(m_dir + "/stderr.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::string m_dir;
    std::string m_size = "852x1136";  // the headless frame
    std::unique_ptr<testsupport::Child> m_game;
};

TEST_F(MapFlow, FirstLaunchLandsOnTheMapAtTheBottomWithTheDailyGift) {
    start();
    ask("advance 2.5");
    EXPECT_TRUE(cJSON_IsNull(at(state().get(), "map")));  // still loading or fading
    ask("advance 1");
    Json s = state();
    ASSERT_TRUE(cJSON_IsObject(at(s.get(), "map")));
    EXPECT_EQ(at(s.get(), "data.lives")->valueint, 5);
    EXPECT_EQ(text("map.lifeTimer"), "Full");
    EXPECT_EQ(text("map.lifeCount"), "5");
    const cJSON* buttons = at(s.get(), "map.buttons");
    ASSERT_EQ(cJSON_GetArraySize(buttons), 250);
    EXPECT_EQ(cJSON_GetArrayItem(buttons, 0)->valueint, 1);
    for (int i = 1; i < 250; ++i) ASSERT_EQ(cJSON_GetArrayItem(buttons, i)->valueint, 0) << i;
    EXPECT_EQ(scrollY(), 0);
    EXPECT_EQ(cJSON_GetArrayItem(at(s.get(), "map.visibleLevels"), 0)->valueint, 1);
    EXPECT_EQ(dialogs(), std::vector<std::string>{"Sprite:open:107"});

    // While the gift panel is up the map neither scrolls nor opens levels.
    EXPECT_TRUE(at(ask("level 1").get(), "error"));
    ask("down 400 600");
    ask("move 400 300");
    ask("up 400 300");
    EXPECT_EQ(scrollY(), 0);

    // Claim pays once, even pressed twice during the slide-out.
    tapNode("100/107/2/1");
    tapNode("100/107/2/1");
    ask("advance 2");
    EXPECT_EQ(num("data.coins.cached"), 200);
    EXPECT_EQ(text("data.lastSendDate"), "2027-01-01");
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(text("map.coins"), "200");  // counted up
}

TEST_F(MapFlow, DailyGiftOnceADayAcrossRestarts) {
    start("2027-03-10T08:00:00Z");
    toMapAndClaim();
    EXPECT_EQ(num("data.coins.cached"), 200);
    stop();
    start("2027-03-10T20:00:00Z");  // same day: nothing more
    ask("advance 4");
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(num("data.coins.cached"), 200);
    stop();
    start("2027-03-11T08:00:00Z");  // the next day: again
    ask("advance 4");
    EXPECT_EQ(dialogs(), std::vector<std::string>{"Sprite:open:107"});
}

TEST_F(MapFlow, TheDailyGiftIsPaidOnlyOnALaterDate) {
    // One data directory, the clock moved back and forth between runs.
    struct Run {
        const char* start;
        bool gift;
        int coins;  // after the run
    } runs[] = {
        {"2027-01-02T08:00:00Z", true, 200},  {"2027-01-01T08:00:00Z", false, 200},
        {"2027-01-02T09:00:00Z", false, 200}, {"2027-01-01T09:00:00Z", false, 200},
        {"2027-01-03T08:00:00Z", true, 400},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.start);
        start(r.start);
        ask("advance 3.5");
        EXPECT_EQ(dialogs(), r.gift ? std::vector<std::string>{"Sprite:open:107"}
                                    : std::vector<std::string>{});
        if (r.gift) tapNode("100/107/2/1");
        ask("advance 2");
        EXPECT_EQ(num("data.coins.cached"), r.coins);
        stop();
    }
}

TEST_F(MapFlow, OneClaimFliesOneSetOfCoins) {
    start();
    ask("advance 3.5");
    double before = num("audio.effectCount");
    tapNode("100/107/2/1");
    ask("advance 0.8");
    EXPECT_LT(std::stoi(text("map.coins")), 200);  // still counting up
    ask("advance 2.2");
    Json s = state();
    int coinSounds = 0;
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, at(s.get(), "audio.effects")) {
        if (at(e, "seq")->valuedouble > before &&
            std::string(at(e, "name")->valuestring).find("coins.mp3") != std::string::npos)
            ++coinSounds;
    }
    EXPECT_EQ(coinSounds, 5);
    EXPECT_EQ(text("map.coins"), "200");
    // A later change of the balance flies its own five.
    ask("coins 250");
    ask("advance 3");
    s = state();
    coinSounds = 0;
    cJSON_ArrayForEach(e, at(s.get(), "audio.effects")) {
        if (std::string(at(e, "name")->valuestring).find("coins.mp3") != std::string::npos)
            ++coinSounds;
    }
    EXPECT_EQ(coinSounds, 10);
    EXPECT_EQ(text("map.coins"), "250");
}

TEST_F(MapFlow, AClockSetBackDoesNotRefillTheLives) {
    start("2027-01-01T01:00:00Z");
    toMapAndClaim();
    ask("level 1");
    ask("advance 0.5");
    tapNode("100/105/1/3/1");  // play: one life taken from full, the timer starts
    ask("advance 0.1");
    ask("lives 2");  // and two more spent
    stop();
    // A minute earlier by the clock: no time has passed and the timer starts over.
    start("2027-01-01T00:59:00Z");
    ask("advance 3.5");
    EXPECT_EQ(num("data.lives"), 2);
    EXPECT_EQ(text("map.lifeCount"), "2");
    EXPECT_EQ(text("map.lifeTimer").substr(0, 3), "04:");
    EXPECT_GE(num("data.lastTimeWall"), 1798765140000.0);  // 00:59:00, this run
    stop();
    // Then an honest absence: eleven minutes later two lives have come back.
    start("2027-01-01T01:10:05Z");
    ask("advance 3.5");
    EXPECT_EQ(num("data.lives"), 4);
    EXPECT_EQ(text("map.lifeCount"), "4");
}

TEST_F(MapFlow, LevelButtonOpensTheGoalDialogAndStartingTakesALife) {
    start();
    toMapAndClaim();
    Json r = ask("level 1");
    ASSERT_TRUE(r && at(r.get(), "ok")) << cJSON_PrintUnformatted(r.get());
    EXPECT_EQ(dialogs(), std::vector<std::string>{"LevelGoalLayer:in:105"});
    ask("advance 0.5");
    EXPECT_EQ(dialogs(), std::vector<std::string>{"LevelGoalLayer:open:105"});
    // Targets shown: two fruit slots with their counts.
    Json n = ask("node 100/105/1/2");
    EXPECT_TRUE(at(n.get(), "children"));
    // Covered: no second dialog through the driver, and touches on the dim do not reach the map.
    EXPECT_TRUE(at(ask("level 1").get(), "error"));
    ask("tap 600 200");
    EXPECT_EQ(dialogs().size(), 1u);

    tapNode("100/105/1/3/1");  // play
    ask("advance 0.1");
    Json s = state();
    EXPECT_EQ(at(s.get(), "data.lives")->valueint, 4);
    EXPECT_NE(at(s.get(), "data.lastPlayTime")->valuedouble, 0);
    EXPECT_TRUE(cJSON_IsNull(at(s.get(), "map")));
    bool started = false;
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, at(s.get(), "analytics.events")) {
        if (std::string(at(e, "event")->valuestring).find("startLevel") != std::string::npos)
            started = true;
    }
    EXPECT_TRUE(started) << cJSON_PrintUnformatted(at(s.get(), "analytics.events"));

    // The level opens with its goal tip, reported like the other dialogs.
    EXPECT_EQ(dialogs(), std::vector<std::string>{"TargetTipLayer:in:10"});
    ask("advance 1.2");
    EXPECT_EQ(dialogs(), std::vector<std::string>{"TargetTipLayer:open:10"});
    ask("advance 2");
    EXPECT_EQ(dialogs(), std::vector<std::string>{"TargetTipLayer:out:10"});
}

TEST_F(MapFlow, LevelCommandRefusals) {
    start();
    EXPECT_TRUE(at(ask("level 1").get(), "error"));  // loading scene: no map yet
    toMapAndClaim();
    EXPECT_TRUE(at(ask("level 2").get(), "error"));  // locked
    EXPECT_TRUE(at(ask("level 0").get(), "error"));  // out of range
    EXPECT_TRUE(at(ask("level x").get(), "error"));
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(MapFlow, ALevelThatCannotBeLoadedStaysOnTheMapAndChargesNothing) {
    start();
    toMapAndClaim();
    ask("unlock 4");
    ask("advance 0.1");
    stop();
    start();
    ask("advance 4");
    Json r = ask("level 4");
    ASSERT_TRUE(r && at(r.get(), "ok"));
    Json s = state();
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(at(s.get(), "data.lives")->valueint, 5);
    std::string message = at(s.get(), "messageBox.message")->valuestring;
    EXPECT_NE(message.find("Level 4"), std::string::npos) << message;
    EXPECT_TRUE(cJSON_IsObject(at(s.get(), "map")));
}

TEST_F(MapFlow, NoLivesOpensTheLivesDialogWhichRefillsWithCoins) {
    start();
    toMapAndClaim();
    Json c = ask("clock +0");
    double now = at(c.get(), "clock")->valuedouble;
    ask("lives 0");
    ask("lasttime " + std::to_string(static_cast<long long>(now)));
    ask("coins 299");
    ask("level 1");
    ask("advance 0.5");
    tapNode("100/105/1/3/1");  // play without a life
    ask("advance 0.3");
    EXPECT_EQ(dialogs(), std::vector<std::string>{"LevelGoalLayer:out:105"});
    ask("advance 0.3");
    EXPECT_EQ(dialogs(), (std::vector<std::string>{"LevelGoalLayer:out:105", "BuyLife:in:101"}));
    ask("advance 0.5");

    // 299 coins: nothing bought, a friendly word, the dialog stays.
    tapNode("100/101/1/3/2");
    Json words = ask("node 100/101/20");
    ASSERT_TRUE(at(words.get(), "text"));
    EXPECT_STREQ(at(words.get(), "text")->valuestring, "Not enough coins");
    tapNode("100/101/1/3/1");  // the upgrade neither
    Json s = state();
    EXPECT_EQ(at(s.get(), "data.lives")->valueint, 0);
    EXPECT_EQ(at(s.get(), "data.coins.cached")->valueint, 299);
    ask("advance 2");
    EXPECT_EQ(dialogs().back(), "BuyLife:open:101");

    // 300 coins: the refill fills all lives, the dialog closes and a fresh goal dialog opens.
    ask("coins 300");
    tapNode("100/101/1/3/2");
    s = state();
    EXPECT_EQ(at(s.get(), "data.lives")->valueint, 5);
    EXPECT_EQ(at(s.get(), "data.coins.cached")->valueint, 0);
    ask("advance 0.5");
    EXPECT_EQ(dialogs(), std::vector<std::string>{"LevelGoalLayer:in:105"});
    ask("advance 0.5");
    tapNode("100/105/1/3/1");
    EXPECT_EQ(num("data.lives"), 4);
}

TEST_F(MapFlow, LivesPanelRaisesTheLimitAndFullLivesRefuseTheRefill) {
    start();
    toMapAndClaim();
    tapNode("100/1/1");  // the lives panel
    ask("advance 0.5");
    EXPECT_EQ(dialogs(), std::vector<std::string>{"BuyLife:open:101"});
    tapNode("100/101/1/3/2");  // refill with full lives
    Json s = state();
    EXPECT_STREQ(at(s.get(), "messageBox.message")->valuestring, "You life is full!");
    EXPECT_EQ(at(s.get(), "data.coins.cached")->valueint, 200);

    ask("coins 20000");
    tapNode("100/101/1/3/1");  // upgrade
    s = state();
    EXPECT_EQ(at(s.get(), "data.lifeLimit")->valueint, 8);
    EXPECT_EQ(at(s.get(), "data.lives")->valueint, 8);
    EXPECT_EQ(at(s.get(), "data.coins.cached")->valueint, 0);
    EXPECT_EQ(text("map.lifeCount"), "8");
    ask("advance 0.5");
    EXPECT_TRUE(dialogs().empty());  // closed; the map's own delegate does nothing more
    EXPECT_EQ(text("map.coins"), "0");
}

TEST_F(MapFlow, LivesRegenerateWithTheClockAndTheCountdownShows) {
    start();
    toMapAndClaim();
    ask("advance 1");  // the coin count-up ends
    ask("coins 150");  // the balance went down: shown at once, no flying coins
    EXPECT_EQ(text("map.coins"), "150");
    // A life taken at 00:10:04 (the clock's low 32 bits, as stored).
    Json c = ask("clock +0");
    double taken = at(c.get(), "clock")->valuedouble;
    ask("lives 4");
    ask("lasttime " + std::to_string(static_cast<long long>(taken)));
    stop();
    // The next run starts a little later, so the stored clock value is in its past.
    start("2027-01-01T00:10:30Z");
    ask("advance 3.4");
    auto countdown = [&] {
        double now = at(ask("clock +0").get(), "clock")->valuedouble;
        long left = 300 - static_cast<long>(now - taken) / 1000;
        char text[40];
        std::snprintf(text, sizeof text, "%02ld:%02ld", left / 60, left % 60);
        return std::string(text);
    };
    EXPECT_EQ(text("map.lifeCount"), "4");
    EXPECT_EQ(text("map.lifeTimer"), countdown());
    ask("advance 1");
    EXPECT_EQ(text("map.lifeTimer"), countdown());
    ask("clock +60000");
    ask("advance 1");
    EXPECT_EQ(text("map.lifeTimer"), countdown());
    EXPECT_EQ(text("map.lifeTimer").substr(0, 2), "03");
    ask("clock +240000");
    ask("advance 1");
    EXPECT_EQ(text("map.lifeCount"), "5");
    EXPECT_EQ(text("map.lifeTimer"), "Full");
}

TEST_F(MapFlow, ScrollingLimitsCoastingAndSpringBack) {
    start();
    toMapAndClaim();
    ASSERT_EQ(scrollY(), 0);
    // Dragging past the bottom end stops 20 points short; the refused move changes nothing.
    ask("down 400 500");
    ask("move 400 510");
    ask("move 400 519");
    EXPECT_NEAR(scrollY(), 19, 1e-3);
    ask("move 400 540");
    EXPECT_NEAR(scrollY(), 19, 1e-3);
    ask("up 400 540");
    // Released past the end: 20 % of the gap a frame, then the last half point whole.
    ask("advance 0.016");
    EXPECT_NEAR(scrollY(), 19 * 0.8, 1e-3);
    ask("advance 0.016");
    EXPECT_NEAR(scrollY(), 19 * 0.64, 1e-3);
    ask("advance 1");
    EXPECT_NEAR(scrollY(), 0, 1e-3);
    EXPECT_TRUE(cJSON_IsFalse(at(state().get(), "map.springing")));

    // A quick flick up the map coasts, slowing by 5 % a frame, and stops below half a point.
    ask("down 400 800");
    ask("move 400 760");
    ask("move 400 700");  // dy -60: velocity -30
    ask("up 400 700");
    double y0 = scrollY();
    EXPECT_NEAR(y0, -100, 1e-3);
    ask("advance 0.016");
    EXPECT_NEAR(scrollY(), y0 - 30, 1e-3);
    ask("advance 0.016");
    EXPECT_NEAR(scrollY(), y0 - 30 - 28.5, 1e-3);
    ask("advance 3");
    Json s = state();
    EXPECT_TRUE(cJSON_IsFalse(at(s.get(), "map.coasting")));
    // The whole glide: 30 × (1 − 0.95^n) / 0.05 with n the frames until it fell below 0.5.
    EXPECT_LT(scrollY(), y0 - 580);
    EXPECT_GT(scrollY(), y0 - 600);

    // A release 50 ms after the last move does not coast.
    double y1 = scrollY();
    ask("down 400 800");
    ask("move 400 700");
    ask("advance 0.05");
    ask("up 400 700");
    ask("advance 0.5");
    EXPECT_NEAR(scrollY(), y1 - 100, 1e-3);

    // Far up the map the first levels are culled and later ones shown.
    for (int i = 0; i < 8; ++i) {
        ask("down 400 1000");
        ask("move 400 100");
        ask("advance 0.05");
        ask("up 400 100");
    }
    s = state();
    const cJSON* visible = at(s.get(), "map.visibleLevels");
    EXPECT_GT(cJSON_GetArrayItem(visible, 0)->valueint, 10);
    // The top end holds too.
    double lowest = cJSON_GetArrayItem(at(s.get(), "map.bounds"), 0)->valuedouble;
    for (int i = 0; i < 40; ++i) {
        ask("down 400 1000");
        ask("move 400 100");
        ask("advance 0.05");
        ask("up 400 100");
    }
    // Close to the top, small steps reach the 20-point margin and no further (the drag
    // starts below the top bar, which keeps its touches).
    ask("down 400 1000");
    for (int y = 990; y > 100; y -= 10) ask("move 400 " + std::to_string(y));
    EXPECT_GT(scrollY(), lowest - 20);
    EXPECT_LT(scrollY(), lowest - 10);
    ask("advance 0.05");
    ask("up 400 100");
    ask("advance 2");
    EXPECT_NEAR(scrollY(), lowest, 1e-3);
    EXPECT_GE(scrollY(), lowest - 1e-3);
    s = state();
    EXPECT_EQ(cJSON_GetArrayItem(at(s.get(), "map.visibleLevels"), 1)->valueint, 250);
}

TEST_F(MapFlow, ADragThatStartsOnALevelButtonScrollsInsteadOfOpeningIt) {
    start();
    toMapAndClaim();
    Json r = ask("level 1");
    ASSERT_TRUE(r && at(r.get(), "position"));
    double x = cJSON_GetArrayItem(at(r.get(), "position"), 0)->valuedouble;
    double y = cJSON_GetArrayItem(at(r.get(), "position"), 1)->valuedouble;
    ask("back");
    ask("advance 1");
    ASSERT_TRUE(dialogs().empty());
    double before = scrollY();
    ask("down " + std::to_string(x) + " " + std::to_string(y));
    ask("advance 0.05");
    ask("move " + std::to_string(x) + " " + std::to_string(y - 20));
    ask("move " + std::to_string(x) + " " + std::to_string(y - 40));
    ask("advance 0.05");
    ask("up " + std::to_string(x) + " " + std::to_string(y - 40));
    ask("advance 0.5");
    EXPECT_TRUE(dialogs().empty());
    EXPECT_NEAR(scrollY(), before - 40, 1e-3);
    // A press that wanders a few points is still a press (the button is still above the
    // bottom bar, which keeps the touches on it).
    ask("down " + std::to_string(x) + " " + std::to_string(y - 40));
    ask("move " + std::to_string(x + 3) + " " + std::to_string(y - 44));
    ask("up " + std::to_string(x + 3) + " " + std::to_string(y - 44));
    EXPECT_EQ(dialogs(), std::vector<std::string>{"LevelGoalLayer:in:105"});
}

TEST_F(MapFlow, ProgressSurvivesARestartAndAWonLevelUnlocksTheNext) {
    start();
    toMapAndClaim();
    ask("levelstate 1 3");  // as if level 1 was just won with two stars
    ask("advance 0.1");
    stop();
    start();
    ask("advance 4");
    Json s = state();
    EXPECT_EQ(at(s.get(), "data.farthest")->valueint, 2);
    EXPECT_EQ(cJSON_GetArrayItem(at(s.get(), "map.buttons"), 0)->valueint, 3);
    EXPECT_EQ(cJSON_GetArrayItem(at(s.get(), "map.buttons"), 1)->valueint, 1);
    EXPECT_EQ(num("data.coins.cached"), 200);
    stop();
    start();  // replaying the old level unlocks nothing more
    ask("advance 4");
    s = state();
    EXPECT_EQ(at(s.get(), "data.farthest")->valueint, 2);
    EXPECT_EQ(cJSON_GetArrayItem(at(s.get(), "map.buttons"), 2)->valueint, 0);
}

TEST_F(MapFlow, EnteringWithoutLivesResetsThePlayTimerAndShowsTheInterstitial) {
    start();
    toMapAndClaim();
    Json c = ask("clock +0");
    std::string now = std::to_string(static_cast<long long>(at(c.get(), "clock")->valuedouble));
    ask("unlock 12");  // interstitials start after level 10
    ask("lives 0");
    ask("lasttime " + now);
    ask("lastplaytime " + now);
    ask("advance 0.1");
    stop();
    start("2027-01-01T00:11:00Z");
    ask("advance 4");
    Json s = state();
    EXPECT_EQ(at(s.get(), "data.lastPlayTime")->valuedouble, 0);
    int interstitials = 0;
    const cJSON* call = nullptr;
    cJSON_ArrayForEach(call, at(s.get(), "host.calls")) {
        if (std::string(at(call, "method")->valuestring) == "displayInterstitial") ++interstitials;
    }
    EXPECT_EQ(interstitials, 1);
    EXPECT_EQ(text("map.lifeCount"), "0");
}

TEST_F(MapFlow, BackKeyClosesTheDialogsAndThenLeaves) {
    start();
    toMapAndClaim();
    ask("level 1");
    ask("advance 0.5");
    ask("back");
    ask("advance 0.1");
    EXPECT_EQ(dialogs(), std::vector<std::string>{"LevelGoalLayer:out:105"});
    ask("advance 0.6");
    EXPECT_TRUE(dialogs().empty());

    tapNode("100/1/1");
    ask("advance 0.5");
    ask("back");
    ask("advance 0.6");
    EXPECT_TRUE(dialogs().empty());

    // Lives dialog in front of the goal dialog: back closes only the front one, and a fresh
    // goal dialog takes the old one's place.
    ask("lives 0");
    Json c = ask("clock +0");
    ask("lasttime " + std::to_string(static_cast<long long>(at(c.get(), "clock")->valuedouble)));
    ask("level 1");
    ask("advance 0.5");
    tapNode("100/105/1/3/1");
    ask("advance 1");
    ask("back");
    ask("advance 0.5");
    EXPECT_EQ(dialogs(), std::vector<std::string>{"LevelGoalLayer:in:105"});
    ask("advance 0.5");
    ask("back");
    ask("advance 0.6");
    EXPECT_TRUE(dialogs().empty());

    // On the bare map the back key asks the host to exit, which ends the game.
    m_game->send("back");
    m_game->readLine();
    EXPECT_EQ(m_game->wait(), 0);
    m_game.reset();
    EXPECT_NE(log().find("innerC++ keyBackCliked"), std::string::npos);
}

}  // namespace

TEST_F(MapFlow, ALevelFileThatGoesMissingWhileTheMapShowsStaysOnTheMapAndChargesNothing) {
    start();
    toMapAndClaim();
    ask("unlock 2");
    ask("advance 0.1");
    stop();
    start();
    ask("advance 4");
    Json before = state();
    int coins = at(before.get(), "data.coins.inventory")->valueint;
    fs::rename(m_dir + "/res/level/level002.txt", m_dir + "/res/level/away.txt");

    Json r = ask("level 2");
    ASSERT_TRUE(r && at(r.get(), "ok")) << cJSON_PrintUnformatted(r.get());
    ask("advance 0.5");
    Json s = state();
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(at(s.get(), "data.lives")->valueint, 5);
    EXPECT_EQ(at(s.get(), "data.coins.inventory")->valueint, coins);
    EXPECT_EQ(at(s.get(), "data.lastPlayTime")->valuedouble,
              at(before.get(), "data.lastPlayTime")->valuedouble);
    std::string message = at(s.get(), "messageBox.message")->valuestring;
    EXPECT_NE(message.find("Level 2"), std::string::npos) << message;
    EXPECT_TRUE(cJSON_IsObject(at(s.get(), "map")));

    // Back in place, the same button opens the goal dialog: the error is not kept.
    fs::rename(m_dir + "/res/level/away.txt", m_dir + "/res/level/level002.txt");
    r = ask("level 2");
    ASSERT_TRUE(r && at(r.get(), "ok"));
    EXPECT_EQ(dialogs(), std::vector<std::string>{"LevelGoalLayer:in:105"});
}

// A phone taller than the design sees the whole map width and more of its height: the map
// starts at its bottom and scrolls between the same ends, the top end lower by the extra height
// (390 x 844 shows 1843.82 points, 707.82 more than the design's 1136).
TEST_F(MapFlow, ATallPhoneShowsMoreOfTheMapBetweenTheSameEnds) {
    double lowest[2] = {0, 0};
    const char* sizes[2] = {"852x1136", "390x844"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(sizes[i]);
        m_size = sizes[i];
        fs::remove_all(m_dir + "/data");  // each size a first launch, with its daily gift
        start();
        toMapAndClaim();
        Json s = state();
        const cJSON* bounds = at(s.get(), "map.bounds");
        ASSERT_EQ(cJSON_GetArraySize(bounds), 2);
        lowest[i] = cJSON_GetArrayItem(bounds, 0)->valuedouble;
        EXPECT_NEAR(cJSON_GetArrayItem(bounds, 1)->valuedouble, 0, 0.01);
        EXPECT_NEAR(scrollY(), 0, 0.01);
        stop();
    }
    EXPECT_LT(lowest[0], -1000);
    EXPECT_NEAR(lowest[1] - lowest[0], 1843.82 - 1136, 0.05);
}
