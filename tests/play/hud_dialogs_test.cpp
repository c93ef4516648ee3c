// The play scene's HUD and its dialogs, through the touch path and the back key: under a
// result dialog no HUD button reacts and booster mode is over; the pause, help and quit
// dialogs hold a timed level's clock while they are open, and closing one restarts it only
// when it ran before (not in the bonus phase).

#include <string>
#include <vector>

#include "Classes/dialogs/LevelProgressLayer.h"
#include "engine/nodes/Sprite.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "tests/play/BoardScenario.h"

using namespace mt;

namespace {
constexpr int W = 7, H = 7;
constexpr int K = 5;  // the kind of the runs the tests make (the background uses 0-4)
constexpr const char* kReachable = R"([{"candyType":5,"candyNum":3}])";

struct Point {
    double x = 0, y = 0;
};

Point locate(const std::string& frame) {
    pt::Json j = pt::Game::get().ask("locate " + frame);
    const cJSON* x = pt::at(j.get(), "x");
    EXPECT_TRUE(cJSON_IsNumber(x)) << frame;
    return cJSON_IsNumber(x) ? Point{x->valuedouble, pt::num(j.get(), "y")} : Point{};
}

void tap(const Point& p) {
    char line[64];
    std::snprintf(line, sizeof line, "tap %.1f %.1f", p.x, p.y);
    pt::Game::get().ask(line);
}

bool boosterMode() {
    return cJSON_IsTrue(pt::at(pt::Game::get().ask("state").get(), "play.boosterMode"));
}

void setCoins(int n) {
    pt::Game::get().ask("coins " + std::to_string(n));
    pt::Game::get().ask("advance 0.05");
}

const char* const kHudButtons[] = {"help.png",          "button_pause.png",  "item_removeOne.png",
                                   "item_hornBomb.png", "item_vertBomb.png", "item_colorBomb.png"};

// The play-on dialog claims no touches of its own; the failed and complete dialogs claim
// them all. Under none of them does a HUD button open anything or arm a booster.
TEST(HudUnderResult, NoHudButtonReactsWhileAResultDialogIsOpen) {
    pt::Game& g = pt::Game::get();
    int level = 140;
    for (const char* dialog : {"playon", "failed", "complete"}) {
        SCOPED_TRACE(dialog);
        PlayScene* s = start(level++, closedLevel(W, H), Until::TipGone);
        setCoins(1000);
        std::vector<Point> buttons;
        for (const char* frame : kHudButtons) buttons.push_back(locate(frame));
        pt::Json opened = g.ask(std::string("dialog ") + dialog);
        ASSERT_TRUE(opened && pt::at(opened.get(), "tag"));
        const int tag = static_cast<int>(pt::num(opened.get(), "tag"));
        g.ask("advance 1");
        for (size_t i = 0; i < buttons.size(); ++i) {
            SCOPED_TRACE(kHudButtons[i]);
            tap(buttons[i]);
            g.ask("advance 0.5");
            EXPECT_EQ(s->getChildByTag(PlayScene::kHelpTag), nullptr);
            EXPECT_EQ(s->getChildByTag(PlayScene::kPauseTag), nullptr);
            EXPECT_FALSE(boosterMode());
            EXPECT_NE(s->getChildByTag(tag), nullptr);
        }
        if (tag != PlayScene::kPlayOnTag) continue;
        // Play On still answers the first tap, and the level goes on with no booster armed.
        const int moves = s->getMoveLimit();
        tap(locate("button_playon.png"));
        g.ask("advance 0.5");
        EXPECT_EQ(s->getChildByTag(PlayScene::kPlayOnTag), nullptr);
        EXPECT_EQ(s->getMoveLimit(), moves + 5);
        EXPECT_FALSE(boosterMode());
    }
}

// Booster mode chosen before the level ends is over once a result dialog opens, whoever
// opens it: the buttons are enabled again and the tip goes back above the screen.
TEST(HudUnderResult, AResultDialogEndsBoosterMode) {
    pt::Game& g = pt::Game::get();
    const float top = ze::Director::getInstance()->getVisibleOrigin().y +
                      ze::Director::getInstance()->getVisibleSize().height;
    int level = 150;
    for (const char* dialog : {"playon", "failed", "complete"}) {
        SCOPED_TRACE(dialog);
        PlayScene* s = start(level++, closedLevel(W, H), Until::TipGone);
        setCoins(1000);
        tap(locate("item_removeOne.png"));
        g.ask("advance 0.5");
        ASSERT_TRUE(boosterMode());
        g.ask(std::string("dialog ") + dialog);
        EXPECT_FALSE(boosterMode());
        g.ask("advance 0.5");
        ASSERT_NE(s->getBoosterTip(), nullptr);
        EXPECT_GT(s->getBoosterTip()->getPositionY(), top);
        EXPECT_FALSE(s->getBoosterTipClose()->isEnabled());
        for (ze::Node* n : s->getItemMenu()->getChildren())
            EXPECT_TRUE(static_cast<ze::MenuItem*>(n)->isEnabled()) << n->getTag();
    }
}

// Each of the three dialogs stops the clock of a timed level while it is open (long enough
// for the time left to run out) and it runs again once the dialog has closed.
TEST(ClockHolds, PauseHelpAndQuitStopTheClockUntilTheyClose) {
    pt::Game& g = pt::Game::get();
    struct Case {
        const char* name;
        const char* button;  // tapped to open; the back key when null
        int tag;
    };
    const Case cases[] = {
        {"help", "help.png", PlayScene::kHelpTag},
        {"pause", "button_pause.png", PlayScene::kPauseTag},
        {"quit", nullptr, PlayScene::kQuitTag},
    };
    int level = 160;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayScene* s = start(level++, closedLevel(W, H, 12, 2), Until::TipGone);
        ASSERT_TRUE(s->isClockRunning());
        if (c.button)
            tap(locate(c.button));
        else
            g.ask("back");
        ASSERT_NE(s->getChildByTag(c.tag), nullptr);
        const int left = s->getTimeLimit();
        g.ask("advance 15");
        EXPECT_EQ(s->getTimeLimit(), left);
        EXPECT_FALSE(s->isClockRunning());
        // (The back key below would close a failed dialog and leave for the map.)
        ASSERT_EQ(s->getChildByTag(PlayScene::kFailedTag), nullptr);
        g.ask("back");
        g.ask("advance 1");
        EXPECT_EQ(s->getChildByTag(c.tag), nullptr);
        EXPECT_TRUE(s->isClockRunning());
        g.ask("advance 2");
        EXPECT_LT(s->getTimeLimit(), left);
    }
}

// The bonus phase of a timed level stops the clock and spends the seconds five at a time;
// help opened before it or during it leaves the clock stopped when it closes.
TEST(ClockHolds, HelpClosedInTheBonusPhaseLeavesTheClockStopped) {
    pt::Game& g = pt::Game::get();
    ze::Runtime* rt = ze::Runtime::getInstance();
    struct Case {
        const char* name;
        bool openBeforeBonus;
    };
    int level = 170;
    for (const Case& c : {Case{"opened in the bonus phase", false},
                          Case{"opened while the winning move runs", true}}) {
        SCOPED_TRACE(c.name);
        PlayScene* s = start(level++, closedLevel(W, H, 60, 2, kReachable), Until::TipGone);
        Box* box = s->getBox();
        Trigger t = placeToFire(box, 3, 0, K, BombNone);
        ASSERT_TRUE(started(swap(t.x1, t.y1, t.x2, t.y2)));
        if (c.openBeforeBonus) g.ask("dialog help");
        for (int i = 0; i < 600 && box->getGameState() != StateBonus; ++i) rt->step();
        ASSERT_EQ(box->getGameState(), StateBonus);
        if (!c.openBeforeBonus) g.ask("dialog help");
        ASSERT_NE(s->getChildByTag(PlayScene::kHelpTag), nullptr);
        g.ask("advance 0.2");
        g.ask("back");
        g.ask("advance 0.5");
        ASSERT_EQ(s->getChildByTag(PlayScene::kHelpTag), nullptr);
        EXPECT_FALSE(s->isClockRunning());
        std::vector<int> shown{s->getTimeLimit()};
        for (int i = 0; i < 60 * 60 && !s->getChildByTag(PlayScene::kCompleteTag); ++i) {
            rt->step();
            if (s->getTimeLimit() != shown.back()) shown.push_back(s->getTimeLimit());
        }
        ASSERT_NE(s->getChildByTag(PlayScene::kCompleteTag), nullptr);
        ASSERT_GT(shown.size(), 2u);
        for (size_t i = 1; i < shown.size(); ++i)
            EXPECT_EQ(shown[i], std::max(0, shown[i - 1] - 5)) << i;
    }
}

}  // namespace
