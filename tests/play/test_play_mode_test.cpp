// A level tried out from a tool (the level editor's test play): the real play scene on a level
// given as text, won and lost with a booster and play-on used, and nothing of the player's
// changed: lives, coins, goods, level states, the current and farthest level, the life and
// advertising clocks, no level analytics. The back key and the result dialogs' buttons that
// leave the level hand back to the tool, once; retry plays the same text again.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Classes/data/DataManager.h"
#include "Classes/dialogs/DialogParts.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "services/analytics/Analytics.h"
#include "services/inventory/Inventory.h"
#include "tests/play/BoardScenario.h"

using namespace mt;

namespace {

constexpr int W = 7, H = 7;
constexpr int K = 5;  // the kind of the runs the tests make (the background uses 0-4)
constexpr const char* kReachable = R"([{"candyType":5,"candyNum":3}])";
constexpr const char* kOutOfReach = R"([{"candyType":0,"candyNum":49}])";

// Everything of the player's a level could change.
struct PlayerState {
    std::map<std::string, int> balances;  // every good of the catalogue, lives and coins too
    std::vector<std::pair<int, int>> levelStates;
    int curLevel = 0, farthest = 0;
    std::string lastTime, lastPlayTime;
    bool operator==(const PlayerState&) const = default;
};

PlayerState playerState() {
    PlayerState s;
    for (const auto& g : zs::Inventory::getInstance()->getCatalogue().goods)
        s.balances[g.itemId] = DataManager::peekBalance(g.itemId.c_str());
    s.balances["currency_coin"] = DataManager::peekBalance("currency_coin");
    s.levelStates = DataManager::getInstance()->getChangedLevelStates();
    ze::UserDefault* store = ze::UserDefault::getInstance();
    s.curLevel = store->getIntegerForKey("curLevel", 1);
    s.farthest = store->getIntegerForKey("farthest", 1);
    s.lastTime = store->getStringForKey("lastTime", "");
    s.lastPlayTime = store->getStringForKey("lastPlayTime", "");
    return s;
}

std::string describe(const PlayerState& s) {
    std::string out;
    for (const auto& [item, n] : s.balances) out += item + "=" + std::to_string(n) + " ";
    for (const auto& [level, state] : s.levelStates)
        out += "level" + std::to_string(level) + "=" + std::to_string(state) + " ";
    return out + "cur=" + std::to_string(s.curLevel) + " farthest=" + std::to_string(s.farthest) +
           " lastTime=" + s.lastTime + " lastPlayTime=" + s.lastPlayTime;
}

// A player with some progress: levels 1-5 played, 6 the farthest and the current level, full
// lives (none come back while the tests run), and no coin at all, so that a booster or
// play-on that still cost anything would be refused.
void givePlayerSomeProgress() {
    pt::Game& g = pt::Game::get();
    for (const char* line : {"lives 5", "coins 0", "unlock 6", "levelstate 3 4", "levelstate 5 2",
                             "curlevel 6", "lastplaytime 12345"})
        g.ask(line);
    g.ask("advance 0.05");  // the inventory's balance events arrive
    ASSERT_EQ(DataManager::getInstance()->getCurCoins(), 0u);
}

// The level events the analytics recorded since the last call.
std::vector<std::string> levelEvents() {
    std::vector<std::string> out;
    for (const auto& e : zs::Analytics::getInstance()->getRecent())
        if (e.name == "startLevel" || e.name == "finishLevel" || e.name == "failLevel" ||
            e.name == "use")
            out.push_back(e.name + " " + e.args);
    zs::Analytics::getInstance()->clearRecent();
    return out;
}

// A test play started as the editor starts one; counts its hand-backs in *returns.
PlayScene* startTest(const pt::Level& level, int number, int* returns) {
    std::string error;
    bool ok = PlayScene::startTestLevel(
        level.json(), number, [returns] { ++*returns; }, &error);
    EXPECT_TRUE(ok) << error;
    pt::Game::get().ask("advance 0.02");  // the new scene runs from the next frame
    return PlayScene::running();
}

// Taps the button showing `picture`; false when none is on screen.
bool tapButton(const std::string& picture) {
    pt::Game& g = pt::Game::get();
    pt::Json at = g.ask("locate " + picture);
    if (!pt::at(at.get(), "x")) return false;
    char line[64];
    std::snprintf(line, sizeof line, "tap %d %d", static_cast<int>(pt::num(at.get(), "x")),
                  static_cast<int>(pt::num(at.get(), "y")));
    g.ask(line);
    return true;
}

// Runs frames until `done` holds or `seconds` of game time passed.
template <class Done>
bool runUntil(double seconds, Done done) {
    ze::Runtime* rt = ze::Runtime::getInstance();
    const double start = rt->getElapsedSeconds();
    while (!done()) {
        if (rt->getElapsedSeconds() - start > seconds) return false;
        rt->step();
    }
    return true;
}

// The level number under a result dialog's title, or null.
ze::Node* titleNumber(PlayScene* s, int tag) {
    ze::Node* dialog = s->getChildByTag(tag);
    ze::Node* panel = dialog ? dialog->getChildByTag(DialogParts::kTagPanel) : nullptr;
    ze::Node* title = panel ? panel->getChildByTag(DialogParts::kTagTitle) : nullptr;
    EXPECT_NE(title, nullptr);
    return title ? title->getChildByTag(1) : nullptr;
}

bool hasDialog(PlayScene* s, int tag) {
    return PlayScene::running() == s && s->getChildByTag(tag) != nullptr;
}

// Uses the remove-one booster on cell (c, r): tapped on the bar, aimed down and up on the cell.
void useRemoveOne(int c, int r) {
    pt::Game& g = pt::Game::get();
    pt::Json idle = g.ask("wait idle 20");
    ASSERT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(idle.get(), "until")), "idle");
    pt::Json st = g.ask("state");
    const cJSON* list = pt::at(st.get(), "play.boosters");
    const cJSON* b = nullptr;
    const cJSON* found = nullptr;
    cJSON_ArrayForEach(b, list) if (pt::num(b, "kind") == 1) found = b;
    ASSERT_NE(found, nullptr);
    char line[64];
    std::snprintf(line, sizeof line, "tap %d %d", static_cast<int>(pt::num(found, "x")),
                  static_cast<int>(pt::num(found, "y")));
    g.ask(line);
    ASSERT_TRUE(cJSON_IsTrue(pt::at(g.ask("state").get(), "play.boosterMode")));
    ze::Vec2 p = cellCentre(c, r);
    for (const char* what : {"down", "up"}) {
        std::snprintf(line, sizeof line, "%s %d %d", what, static_cast<int>(p.x),
                      static_cast<int>(p.y));
        g.ask(line);
    }
}

// Leaves the scene the tool would show again in place of the play scene.
void showToolScene() {
    ze::Director::getInstance()->replaceScene(ze::Scene::create());
    pt::Game::get().ask("advance 0.05");
}

TEST(TestPlay, AWonTestPlayWithABoosterChangesNothingAndNextHandsBackOnce) {
    pt::Game& g = pt::Game::get();
    givePlayerSomeProgress();
    const PlayerState before = playerState();
    levelEvents();
    int returns = 0;
    PlayScene* s = startTest(closedLevel(W, H, 9, 1, kReachable), 7, &returns);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(PlayScene::isTestPlay());
    pt::Json st = g.ask("state player");
    EXPECT_TRUE(cJSON_IsTrue(pt::at(st.get(), "play.testPlay")));
    EXPECT_EQ(pt::num(st.get(), "play.level"), 7);
    EXPECT_EQ(playerState(), before) << describe(playerState());  // no life taken at the start

    g.ask("advance 3.7");
    paint();
    // With no coin at all the booster is still used, and costs nothing.
    Candy* aimed = box()->getTile(3, 3)->getCandy();
    useRemoveOne(3, 3);
    ASSERT_TRUE(runUntil(5, [&] { return box()->getTile(3, 3)->getCandy() != aimed; }));
    EXPECT_EQ(DataManager::getInstance()->getCurCoins(), 0u);
    ASSERT_TRUE(g.ask("wait idle 20"));

    Trigger t = placeToFire(box(), 3, 0, K, BombNone);
    ASSERT_TRUE(started(swap(t.x1, t.y1, t.x2, t.y2)));
    ASSERT_TRUE(runUntil(90, [&] { return hasDialog(s, PlayScene::kCompleteTag); }));
    g.ask("advance 2");                                           // slid in, the stars shown
    EXPECT_NE(titleNumber(s, PlayScene::kCompleteTag), nullptr);  // "Level 7"
    EXPECT_EQ(playerState(), before) << describe(playerState());
    EXPECT_EQ(returns, 0);

    ASSERT_TRUE(tapButton("button_next.png"));
    tapButton("button_next.png");  // a second tap hands back nothing more
    g.ask("advance 0.1");
    EXPECT_EQ(returns, 1);
    EXPECT_FALSE(PlayScene::isTestPlay());
    showToolScene();
    g.ask("advance 1");
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(playerState(), before) << describe(playerState());
    EXPECT_EQ(levelEvents(), std::vector<std::string>{});
    // The stored level is the current one again.
    EXPECT_EQ(DataManager::getInstance()->getCurLevel(), 6);
}

TEST(TestPlay, ALostTestPlayWithPlayOnAndRetryChangesNothingAndBackHandsBack) {
    pt::Game& g = pt::Game::get();
    givePlayerSomeProgress();
    const PlayerState before = playerState();
    levelEvents();
    // Recording is on, yet a test play leaves no replay: it could not be played back.
    testsupport::TempDir replays("ztestplay-replays");
    g.ask("record on " + replays.path());
    int returns = 0;
    PlayScene* s = startTest(closedLevel(W, H, 1, 1, kOutOfReach), 0, &returns);
    ASSERT_NE(s, nullptr);
    g.ask("advance 3.7");
    paint();
    Trigger t = placeToFire(box(), 3, 0, K, BombNone);
    ASSERT_TRUE(started(swap(t.x1, t.y1, t.x2, t.y2)));
    ASSERT_TRUE(runUntil(60, [&] { return hasDialog(s, PlayScene::kPlayOnTag); }));
    g.ask("advance 1");
    // Play-on without a coin: free.
    const int movesBefore = s->getMoveLimit();
    ASSERT_TRUE(tapButton("button_playon.png"));
    ASSERT_TRUE(runUntil(5, [&] { return !hasDialog(s, PlayScene::kPlayOnTag); }));
    EXPECT_GT(s->getMoveLimit(), movesBefore);
    EXPECT_EQ(DataManager::getInstance()->getCurCoins(), 0u);
    ASSERT_TRUE(g.ask("wait idle 20"));
    // A booster on the extra moves, then the moves run out again: given up, failed.
    Candy* aimed = box()->getTile(3, 3)->getCandy();
    useRemoveOne(3, 3);
    ASSERT_TRUE(runUntil(5, [&] { return box()->getTile(3, 3)->getCandy() != aimed; }));
    ASSERT_TRUE(g.ask("wait idle 20"));
    s->setMoveLimit(1);
    paint();
    Trigger last = placeToFire(box(), 3, 0, K, BombNone);
    ASSERT_TRUE(started(swap(last.x1, last.y1, last.x2, last.y2)));
    ASSERT_TRUE(runUntil(60, [&] { return hasDialog(s, PlayScene::kPlayOnTag); }));
    g.ask("advance 1");
    ASSERT_TRUE(tapButton("button_close.png"));
    ASSERT_TRUE(runUntil(5, [&] { return hasDialog(s, PlayScene::kFailedTag); }));
    g.ask("advance 1");
    // A level without a number is titled "Level" alone.
    EXPECT_EQ(titleNumber(s, PlayScene::kFailedTag), nullptr);
    EXPECT_EQ(playerState(), before) << describe(playerState());

    // Retry plays the same text again, with no life taken.
    ASSERT_TRUE(tapButton("button_retry.png"));
    g.ask("advance 0.1");
    PlayScene* again = PlayScene::running();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, s);
    EXPECT_TRUE(PlayScene::isTestPlay());
    EXPECT_EQ(again->getMoveLimit(), 1);
    EXPECT_EQ(returns, 0);
    EXPECT_EQ(playerState(), before) << describe(playerState());

    // The back key hands back at once (no quit dialog), also while the goal tip shows.
    g.ask("back");
    EXPECT_EQ(again->getChildByTag(PlayScene::kQuitTag), nullptr);
    g.ask("back");
    g.ask("advance 0.1");
    EXPECT_EQ(returns, 1);
    EXPECT_FALSE(PlayScene::isTestPlay());
    showToolScene();
    g.ask("record off");
    EXPECT_EQ(replays.entries(), std::vector<std::string>{});
    EXPECT_EQ(playerState(), before) << describe(playerState());
    EXPECT_EQ(levelEvents(), std::vector<std::string>{});
}

// Each other way out of a test play hands back: the failed and complete dialogs' close
// buttons and back key, the quit dialog's button (through pause), the back key mid-move.
TEST(TestPlay, EveryWayOutOfTheLevelHandsBackToTheTool) {
    pt::Game& g = pt::Game::get();
    givePlayerSomeProgress();
    const PlayerState before = playerState();
    struct Case {
        const char* name;
        const char* dialog;  // opened through the driver, or null
        const char* press;   // a button's picture, or "back"
    };
    const Case cases[] = {
        {"failed, close", "dialog failed moves", "button_close.png"},
        {"failed, back", "dialog failed moves", "back"},
        {"complete, close", "dialog complete 30 10", "button_close.png"},
        {"complete, back", "dialog complete 30 10", "back"},
        {"pause, quit, sure", "dialog pause", "quit"},
        {"back while the board moves", nullptr, "back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int returns = 0;
        PlayScene* s = startTest(closedLevel(W, H, 9, 1, kReachable), 12, &returns);
        ASSERT_NE(s, nullptr);
        g.ask("advance 3.7");
        paint();
        if (c.dialog) {
            pt::Json opened = g.ask(c.dialog);
            ASSERT_TRUE(opened && pt::at(opened.get(), "tag")) << c.dialog;
            g.ask("advance 1");
        } else {
            Trigger t = placeToFire(box(), 3, 0, K, BombNone);
            ASSERT_TRUE(started(swap(t.x1, t.y1, t.x2, t.y2)));
            g.ask("advance 0.05");
            ASSERT_TRUE(s->getIsSwapping() || s->getBox()->getIsLocked());
        }
        if (std::string(c.press) == "back") {
            g.ask("back");
        } else if (std::string(c.press) == "quit") {
            ASSERT_TRUE(tapButton("button_quit.png"));
            g.ask("advance 1");
            ASSERT_TRUE(tapButton("quit_sure.png"));
        } else {
            ASSERT_TRUE(tapButton(c.press));
        }
        ASSERT_TRUE(runUntil(3, [&] { return returns > 0; }));
        g.ask("advance 0.5");
        EXPECT_EQ(returns, 1);
        EXPECT_FALSE(PlayScene::isTestPlay());
        showToolScene();
        EXPECT_EQ(playerState(), before) << describe(playerState());
    }
}

// The game's own load-time check refuses a level before anything changes.
TEST(TestPlay, ALevelTheGameRefusesIsNotStarted) {
    givePlayerSomeProgress();
    const PlayerState before = playerState();
    ze::Scene* running = ze::Director::getInstance()->getRunningScene();
    pt::Level level = closedLevel(W, H, 9, 1, kReachable);
    level.width = 12;
    int returns = 0;
    std::string error;
    EXPECT_FALSE(PlayScene::startTestLevel(
        level.json(), 7, [&] { ++returns; }, &error));
    EXPECT_NE(error.find("Level 7 could not be loaded: "), std::string::npos) << error;
    EXPECT_NE(error.find("3 to 9 columns"), std::string::npos) << error;
    EXPECT_FALSE(PlayScene::startTestLevel(
        "{", 7, [&] { ++returns; }, &error));
    EXPECT_NE(error.find("not valid JSON"), std::string::npos) << error;
    EXPECT_FALSE(PlayScene::startTestLevel(closedLevel(W, H).json(), 251, nullptr, &error));
    pt::Game::get().ask("advance 0.1");
    EXPECT_FALSE(PlayScene::isTestPlay());
    EXPECT_EQ(ze::Director::getInstance()->getRunningScene(), running);
    EXPECT_EQ(returns, 0);
    EXPECT_EQ(playerState(), before) << describe(playerState());
}

// A real level chosen while a test play runs ends it: the level played is the stored one, and
// the tool is not called.
TEST(TestPlay, ARealLevelStartedMeanwhileEndsTheTestPlay) {
    pt::Game& g = pt::Game::get();
    g.writeLevel(40, closedLevel(W, H, 9, 1, kReachable));
    int returns = 0;
    ASSERT_NE(startTest(closedLevel(5, 5, 3, 1, kReachable), 7, &returns), nullptr);
    PlayScene* real = g.play(40);
    ASSERT_NE(real, nullptr);
    EXPECT_FALSE(PlayScene::isTestPlay());
    EXPECT_EQ(DataManager::getInstance()->getCurLevel(), 40);
    EXPECT_EQ(DataManager::getInstance()->getBoxWidth(), W);
    g.ask("advance 4");
    // Outside a test play the back key opens the quit dialog, as ever.
    g.ask("back");
    EXPECT_NE(real->getChildByTag(PlayScene::kQuitTag), nullptr);
    g.ask("advance 1");
    EXPECT_EQ(returns, 0);
}

}  // namespace
