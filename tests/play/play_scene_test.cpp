// The play scene through the real game: the layout at two window shapes and on tall phones, the
// goal tip, the clock of timed levels and its pause, the back key, goal reports with the gauge and
// stars, the coin panel, and the operations the result dialogs call.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Classes/board/BoardTypes.h"
#include "Classes/board/Box.h"
#include "Classes/board/Candy.h"
#include "Classes/board/GoalReport.h"
#include "Classes/board/MyTile.h"
#include "Classes/data/DataManager.h"
#include "Classes/play/TargetTipLayer.h"
#include "Classes/ui/NumberLabelAtlas.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/Value.h"
#include "engine/nodes/ClipNode.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/ProgressTimer.h"
#include "tests/play/PlayTestSupport.h"

using namespace pt;

namespace {

// Looks through the direct children only and returns the first sprite showing the given frame;
// sprites nested deeper are missed. Callers get null when nothing matches, so they assert on the
// result before using it.
ze::Sprite* childWithFrame(ze::Node* parent, const std::string& frame) {
    for (ze::Node* n : parent->getChildren())
        if (auto* s = dynamic_cast<ze::Sprite*>(n); s && s->getDisplayFrameName() == frame)
            return s;
    return nullptr;
}

// Goes exactly two levels down: the menus that are children of the scene, then the sprite items
// inside each menu. An item is recognised by the frame of its normal image, so the result does not
// depend on how its other states look.
ze::MenuItemSprite* menuItemWithFrame(ze::Node* scene, const std::string& frame) {
    for (ze::Node* n : scene->getChildren())
        if (dynamic_cast<ze::Menu*>(n))
            for (ze::Node* item : n->getChildren())
                if (auto* m = dynamic_cast<ze::MenuItemSprite*>(item))
                    if (auto* s = dynamic_cast<ze::Sprite*>(m->getNormalImage());
                        s && s->getDisplayFrameName() == frame)
                        return m;
    return nullptr;
}

// Posts a goal report the way the tests need it. The position matters to none of the checks here,
// hence the defaults; a sum of 0 is also used, to advance the stagger without adding to the score.
void report(int type, int sum, float x = 400, float y = 500) {
    GoalReport::post(type, sum, ze::Vec2(x, y));
}

// Finds the goal icon by its tag, which is the goal's type, and reads the counter label, tag 10
// inside the icon. The type must be a goal of the running level, because the icon is used without
// a null check; only a counter that is no LabelTTF gives an empty string.
std::string counterText(PlayScene* s, int type) {
    auto* label =
        dynamic_cast<ze::LabelTTF*>(s->getGoalBg()->getChildByTag(type)->getChildByTag(10));
    return label ? label->getString() : "";
}

// Plays the level and waits for the goal tip to close.
PlayScene* playAndCloseTip(int n) {
    // An untapped tip starts leaving at about 3 s and is removed at about 3.6 s, so 3.7 s is just
    // enough. Tests that start here have an unlocked board and whatever time is left over after
    // the tip's handler has run.
    Game& g = Game::get();
    PlayScene* s = g.play(n);
    g.ask("advance 3.7");
    EXPECT_EQ(s->getChildByTag(PlayScene::kTargetTipTag), nullptr);
    return s;
}

}  // namespace

// Positions of the head-up display at the design shape and at a taller, narrower window.
TEST(PlayLayout, ElementsSitWhereTheLayoutPutsThem) {
    // An 8 by 7 board gives different margins across and upwards, so swapped axes would show.
    // Items tied to a screen edge are checked against the visible origin and size, while the goal
    // panel's x and the board use the fixed design size, W by H.
    Game& g = Game::get();
    Level level;
    level.width = 8;
    level.height = 7;
    g.writeLevel(30, level);
    ze::Director* director = ze::Director::getInstance();
    for (ze::Size frame : {ze::Size(852, 1136), ze::Size(768, 1366)}) {
        director->setFrameSize(frame.width, frame.height);
        PlayScene* s = g.play(30);
        ASSERT_NE(s, nullptr);
        ze::Size vs = director->getVisibleSize();
        ze::Vec2 o = director->getVisibleOrigin();
        const float W = 852, H = 1136, B = DataManager::getInstance()->getBannerHeight();
        SCOPED_TRACE(frame.width);

        ze::Sprite* goal = s->getGoalBg();
        EXPECT_EQ(goal->getDisplayFrameName(), "topBtnBgOrange.png");
        EXPECT_NEAR(goal->getPositionX(), W / 2, 0.01);
        // The position is the panel's centre, so half its height below the visible top puts its
        // upper edge exactly on that top.
        EXPECT_NEAR(goal->getPositionY(), o.y + vs.height - goal->getContentSize().height / 2,
                    0.01);
        EXPECT_EQ(goal->getZOrder(), 1);

        ze::Sprite* limit = childWithFrame(s, "moveLeft.png");
        ASSERT_NE(limit, nullptr);
        EXPECT_NEAR(limit->getPositionX(), o.x + limit->getContentSize().width / 2, 0.01);
        EXPECT_NEAR(limit->getPositionY(), o.y + vs.height - limit->getContentSize().height / 2,
                    0.01);
        EXPECT_EQ(limit->getZOrder(), 1);
        EXPECT_EQ(s->getLimitLabel()->getParent(), limit);
        EXPECT_NEAR(s->getLimitLabel()->getPositionX(), 0.35f * limit->getContentSize().width,
                    0.01);

        ze::Sprite* bar = childWithFrame(s, "btnBgOrange.png");
        ASSERT_NE(bar, nullptr);
        // The banner height B is added to everything at the bottom, so that the bar stands on top
        // of the banner strip.
        EXPECT_NEAR(bar->getPositionY(), o.y + bar->getContentSize().height / 2 + B, 0.01);
        EXPECT_EQ(bar->getZOrder(), 0);

        // The drawing order checked in this test runs from the board at -1 through the bar at 0,
        // the goal and limit panels at 1, the pause menu at 2 and the coin panel at 3 up to the
        // goal tip at 5.
        Box* box = s->getBox();
        EXPECT_EQ(box->getZOrder(), -1);
        // Cells are 69 wide: 8 columns take 552, which leaves (852 - 552) / 2 = 150 on each side.
        // Upwards, the board is centred in the height above the banner and then raised by 5; with
        // B = 0 that would be (1136 - 483) / 2 + 5 = 331.5.
        EXPECT_NEAR(box->getRect().origin.x, (W - 8 * 69) / 2, 0.01);
        EXPECT_NEAR(box->getRect().origin.y, B + (H - B - 7 * 69) / 2 + 5, 0.01);

        ze::MenuItemSprite* pause = menuItemWithFrame(s, "button_pause.png");
        ASSERT_NE(pause, nullptr);
        EXPECT_NEAR(pause->getPositionX(), o.x + vs.width - pause->getContentSize().width * 0.6f,
                    0.01);
        EXPECT_NEAR(pause->getPositionY(),
                    goal->getPositionY() + pause->getContentSize().height * 0.1f, 0.01);
        EXPECT_EQ(pause->getParent()->getZOrder(), 2);
        ze::MenuItemSprite* help = menuItemWithFrame(s, "help.png");
        ASSERT_NE(help, nullptr);
        EXPECT_NEAR(help->getPositionY(), o.y + bar->getContentSize().height * 1.1f + B, 0.01);

        // The coin panel starts 1.1 of its own height above the visible top, which keeps it out of
        // view.
        ze::Node* coinPanel = s->getCoinLabel()->getParent();
        EXPECT_EQ(coinPanel->getZOrder(), 3);
        EXPECT_NEAR(coinPanel->getPositionY(),
                    o.y + vs.height + coinPanel->getContentSize().height * 1.1f, 0.01);

        ze::ProgressTimer* gauge = s->getProgress();
        ze::Size gs = gauge->getSprite()->getContentSize();
        EXPECT_NEAR(gauge->getPositionX(), o.x + gs.width * 0.235f, 0.01);
        EXPECT_NEAR(gauge->getPositionY(), o.y + vs.height - gs.height * 0.185f, 0.01);
        // 39 is the gauge's reading at score zero, not a partly filled level; the Goals test below
        // works out the readings from this base.
        EXPECT_FLOAT_EQ(gauge->getPercentage(), 39);

        // Two goal icons, spaced over the visible width.
        float e = (vs.width - 280) / 2;
        // Each icon stands in the middle of its share of the width. With a visible width of 852, e
        // is 286 and the icons are at 180 + 143 = 323 and 180 + 429 = 609 from the visible left
        // edge.
        for (int i = 0; i < 2; ++i) {
            ze::Node* icon = goal->getChildByTag(i == 0 ? 0 : 2);
            ASSERT_NE(icon, nullptr);
            // The icons are children of the goal panel, so their positions have to be turned into
            // world coordinates before they can be compared with the visible area.
            ze::Vec2 w = goal->convertToWorldSpace(icon->getPosition());
            EXPECT_NEAR(w.x, o.x + 180 + e * (i + 0.5f), 0.05);
        }

        ze::Node* tip = s->getChildByTag(PlayScene::kTargetTipTag);
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->getZOrder(), 5);
    }
    // The director is shared by all tests in the process, so the frame goes back to the design
    // shape for the tests that follow.
    director->setFrameSize(852, 1136);
}

TEST(TargetTip, TimelineWithoutATap) {
    Game& g = Game::get();
    g.writeLevel(31, Level{});
    Json before = g.ask("state");
    // The effect count is taken before the level starts. Only sounds with a higher sequence number
    // are looked at later, which keeps out those of earlier tests.
    double seq = num(before.get(), "audio.effectCount");
    PlayScene* s = g.play(31);
    auto* tip = dynamic_cast<TargetTipLayer*>(s->getChildByTag(PlayScene::kTargetTipTag));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->getOpacity(), 125);
    ASSERT_NE(tip->getTipSprite(), nullptr);
    EXPECT_EQ(tip->getTipSprite()->getDisplayFrameName(), "goalTip_collect.png");
    // The tip waits half a design height above the top edge, at 1704, and comes to rest in the
    // middle, at 568. It leaves by the same way.
    EXPECT_NEAR(tip->getTipSprite()->getPositionY(), 1136 * 1.5, 0.01);
    EXPECT_TRUE(s->getBox()->getIsLocked());
    g.ask("advance 1.1");
    EXPECT_NEAR(tip->getTipSprite()->getPositionY(), 1136 * 0.5, 0.01);
    g.ask("advance 1.85");  // 2.97 s
    EXPECT_FALSE(tip->isMovingAway());
    g.ask("advance 0.05");  // 3.02 s
    EXPECT_TRUE(tip->isMovingAway());
    // Between leaving the screen and the handler's call there is a short gap. The layer still
    // exists in it and the board must stay locked, since it is the handler's step that removes the
    // one and unlocks the other.
    g.ask("advance 0.55");  // 3.57 s: gone up, handler not yet
    ASSERT_NE(s->getChildByTag(PlayScene::kTargetTipTag), nullptr);
    EXPECT_NEAR(tip->getTipSprite()->getPositionY(), 1136 * 1.5, 0.01);
    EXPECT_TRUE(s->getBox()->getIsLocked());
    g.ask("advance 0.05");  // 3.62 s
    EXPECT_EQ(s->getChildByTag(PlayScene::kTargetTipTag), nullptr);
    EXPECT_FALSE(s->getBox()->getIsLocked());
    Json after = g.ask("state");
    std::vector<std::string> played;
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, at(after.get(), "audio.effects")) if (num(e, "seq") > seq)
        played.push_back(at(e, "name")->valuestring);
    // Other effects may follow once the board is free, so the list is only given a minimum size;
    // the order is checked for the first sound and the leaving sound is counted.
    ASSERT_GE(played.size(), 2u);
    EXPECT_EQ(played[0], "remind_down.mp3");
    EXPECT_EQ(std::count(played.begin(), played.end(), "remind_up.mp3"), 1);
}

TEST(TargetTip, EarlyTapsSendItAwayOnceAndNeverReachTheScene) {
    Game& g = Game::get();
    Level level;
    level.mode = 3;
    level.jelly = {{1, 1}};
    g.writeLevel(32, level);
    PlayScene* s = g.play(32);
    auto* tip = dynamic_cast<TargetTipLayer*>(s->getChildByTag(PlayScene::kTargetTipTag));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->getTipSprite()->getDisplayFrameName(), "goalTip_mud.png");
    // The tap comes long before the 3 s at which the tip would leave by itself, so the move away
    // below can only come from the tap.
    g.ask("advance 0.18");
    // The pause button is the target on purpose: had the tap passed through the tip, a pause
    // dialog would show up on the scene.
    ze::MenuItemSprite* pause = menuItemWithFrame(s, "button_pause.png");
    ze::Vec2 p = pause->getParent()->convertToWorldSpace(pause->getPosition());
    Json before = g.ask("state");
    // Counted after the level has started, so the tip's arrival sound is not among those examined
    // at the end.
    double seq = num(before.get(), "audio.effectCount");
    char tap[64];
    std::snprintf(tap, sizeof tap, "tap %f %f", p.x, p.y);
    g.ask(tap);  // on the pause button: the tip takes it
    EXPECT_TRUE(tip->isMovingAway());
    // Two more taps land while the tip is already on its way. They must neither restart the
    // movement nor play the leaving sound again, which the single count at the end confirms.
    g.ask("advance 0.1");
    g.ask(tap);
    g.ask(tap);
    EXPECT_EQ(s->getChildByTag(PlayScene::kPauseTag), nullptr);
    // The way out takes as long after a tap as after the normal timeout, about 0.6 s: the layer is
    // there at 0.5 s and gone at 0.7 s.
    g.ask("advance 0.35");  // ~0.5 s after the tap: still there
    EXPECT_NE(s->getChildByTag(PlayScene::kTargetTipTag), nullptr);
    g.ask("advance 0.2");  // ~0.7 s after the tap
    EXPECT_EQ(s->getChildByTag(PlayScene::kTargetTipTag), nullptr);
    EXPECT_FALSE(s->getBox()->getIsLocked());
    Json after = g.ask("state");
    int ups = 0;
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(
        e, at(after.get(), "audio.effects")) if (num(e, "seq") > seq &&
                                                 std::string(at(e, "name")->valuestring) ==
                                                     "remind_up.mp3")++ ups;
    EXPECT_EQ(ups, 1);
}

TEST(TimedLevel, ClockRunsAfterTheTipStopsForDialogsAndEndsTheLimit) {
    Game& g = Game::get();
    Level level;
    level.mode = 2;
    level.limit = 8;
    g.writeLevel(33, level);
    PlayScene* s = g.play(33);
    ASSERT_NE(childWithFrame(s, "timesLeft.png"), nullptr);
    // The label shows 0 until the clock's first tick, although the limit of 8 is already set; it
    // takes the real value only when a second has been counted.
    EXPECT_EQ(s->getLimitLabel()->getString(), "0");
    EXPECT_EQ(s->getTimeLimit(), 8);
    g.ask("advance 3.0");
    EXPECT_FALSE(s->isClockRunning());
    g.ask("advance 0.7");  // tip closed at 3.6 s
    EXPECT_TRUE(s->isClockRunning());
    EXPECT_EQ(s->getLimitLabel()->getString(), "0");
    // The clock started when the tip closed at about 3.6 s, so some 1.1 s have run by now: one
    // tick, from 8 to 7.
    g.ask("advance 1.0");
    EXPECT_EQ(s->getTimeLimit(), 7);
    EXPECT_EQ(s->getLimitLabel()->getString(), "7");

    // Pause stops the clock; closing the dialog starts it again.
    s->onPause();
    ASSERT_NE(s->getChildByTag(PlayScene::kPauseTag), nullptr);
    EXPECT_FALSE(s->isClockRunning());
    g.ask("advance 3");
    EXPECT_EQ(s->getTimeLimit(), 7);
    g.ask("back");  // closes it like its close button
    // The dialog needs about 0.6 s to close, and the clock starts again only after that. The 0.1 s
    // left over is too short for a tick, so the next full second brings exactly one, from 7 to 6.
    g.ask("advance 0.7");
    EXPECT_EQ(s->getChildByTag(PlayScene::kPauseTag), nullptr);
    EXPECT_TRUE(s->isClockRunning());
    g.ask("advance 1.0");
    EXPECT_EQ(s->getTimeLimit(), 6);

    // Help too.
    s->onHelp();
    EXPECT_NE(s->getChildByTag(PlayScene::kHelpTag), nullptr);
    EXPECT_FALSE(s->isClockRunning());
    g.ask("back");  // closes it like its close button
    g.ask("advance 0.7");
    EXPECT_TRUE(s->isClockRunning());

    // Only 6 s are left but 7 s pass, which shows that the count stops at 0 instead of going below
    // it and that the clock switches itself off there.
    g.ask("advance 7");
    EXPECT_EQ(s->getTimeLimit(), 0);
    EXPECT_FALSE(s->isClockRunning());
    EXPECT_NE(s->getBox()->getGameState(), StatePlaying);
    // The level goes on to its end: a timed level that is lost offers no play-on.
    g.ask("advance 3");
    EXPECT_NE(s->getChildByTag(PlayScene::kFailedTag), nullptr);
    EXPECT_EQ(s->getChildByTag(PlayScene::kPlayOnTag), nullptr);
}

TEST(PauseAndBack, RulesForOpeningDialogs) {
    // The board's lock is what refuses the pause and quit dialogs, and the tip holds that lock
    // from the first frame on.
    Game& g = Game::get();
    g.writeLevel(34, Level{});
    PlayScene* s = g.play(34);
    // While the tip holds the board, neither pause nor back opens anything, nor does the
    // device going to the background.
    g.ask("back");
    s->onPause();
    g.ask("background");
    g.ask("foreground");
    EXPECT_EQ(s->getChildByTag(PlayScene::kQuitTag), nullptr);
    EXPECT_EQ(s->getChildByTag(PlayScene::kPauseTag), nullptr);
    g.ask("advance 3.7");

    // Empties the log, so that the banner lines gathered below belong to the pause dialog opened
    // from here on.
    g.takeLog();
    s->onPause();
    ASSERT_NE(s->getChildByTag(PlayScene::kPauseTag), nullptr);
    s->onPause();  // a second one is refused
    int pauses = 0;
    // Children are counted one by one because a lookup by tag returns a single node and would not
    // reveal a second dialog.
    for (ze::Node* c : s->getChildren()) pauses += c->getTag() == PlayScene::kPauseTag;
    EXPECT_EQ(pauses, 1);
    g.ask("back");  // the dialog handles it; no quit dialog
    EXPECT_EQ(s->getChildByTag(PlayScene::kQuitTag), nullptr);
    g.ask("advance 0.5");  // the pause menu has slid out
    s->onPause();
    g.ask("back");  // closes it like its close button
    g.ask("advance 0.7");
    std::vector<std::string> banners;
    // The last character of such a line is the banner flag. Three calls of onPause and two back
    // presses leave just two lines, one ending in 1 and then one ending in 0.
    for (const auto& line : g.takeLog())
        if (line.find("pause dialog, banner") != std::string::npos)
            banners.push_back(line.substr(line.size() - 1));
    ASSERT_EQ(banners.size(), 2u);
    EXPECT_EQ(banners[0], "1");
    EXPECT_EQ(banners[1], "0");

    // Back: one quit dialog for two quick presses.
    g.ask("back");
    EXPECT_NE(s->getChildByTag(PlayScene::kQuitTag), nullptr);
    g.ask("back");  // closes the dialog only (it shrinks away in 0.6 s)
    g.ask("advance 0.7");
    EXPECT_EQ(s->getChildByTag(PlayScene::kQuitTag), nullptr);
    // The quit dialog was opened about 0.7 s ago, so this press is dropped. The next one, at about
    // 1.1 s, works again, which also shows that a dropped press does not start the wait anew.
    g.ask("back");  // within the second: nothing
    EXPECT_EQ(s->getChildByTag(PlayScene::kQuitTag), nullptr);
    g.ask("advance 0.4");
    g.ask("back");
    EXPECT_NE(s->getChildByTag(PlayScene::kQuitTag), nullptr);
    g.ask("back");  // closes it like its close button
    g.ask("advance 0.7");

    // Help may open while the board is locked.
    s->getBox()->lock();
    // Help does not ask for the lock, unlike quit and pause: with the board still locked it opens
    // here, while the back press at the end brings up no quit dialog.
    s->onHelp();
    EXPECT_NE(s->getChildByTag(PlayScene::kHelpTag), nullptr);
    g.ask("back");  // closes it like its close button
    g.ask("advance 0.7");
    g.ask("back");
    EXPECT_EQ(s->getChildByTag(PlayScene::kQuitTag), nullptr);
}

TEST(Goals, ReportsRaiseCountersGaugeAndStars) {
    Game& g = Game::get();
    Level level;
    level.targets = R"([{"candyType":2,"candyNum":10},{"candyType":4,"candyNum":5}])";
    g.writeLevel(35, level);
    PlayScene* s = playAndCloseTip(35);
    DataManager* data = DataManager::getInstance();
    // The level's goal is the sum of its targets, 10 + 5 = 15, and the stars are due at 1, 1.5 and
    // 2 times that sum.
    EXPECT_EQ(data->getCurLevelGoal(), 15u);
    EXPECT_FLOAT_EQ(s->getStarScore(0), 15);
    EXPECT_FLOAT_EQ(s->getStarScore(1), 22.5);
    EXPECT_FLOAT_EQ(s->getStarScore(2), 30);
    // Stars stand where the gauge will be at their thresholds: 57, 66 and 75 %.
    ze::Size gs = s->getProgress()->getSprite()->getContentSize();
    for (int i = 0; i < 3; ++i) {
        // The gauge reads 39 + score / 37.5 * 45, where 37.5 is 2.5 times the goal: scores 15,
        // 22.5 and 30 give 57, 66 and 75. The angle runs from the top of the ring, so at 75 % it
        // is a quarter turn and the star stands straight to the right of the centre.
        double p = 57 + 9 * i, theta = 2 * M_PI * (100 - p) / 100, R = 0.43 * gs.width;
        EXPECT_NEAR(s->getStar(i)->getPositionX(), gs.width / 2 + R * std::sin(theta), 0.01);
        EXPECT_NEAR(s->getStar(i)->getPositionY(), gs.height / 2 + R * std::cos(theta), 0.01);
    }

    // A report moves the data and the gauge at once, the counter when the piece arrives.
    report(2, 3);
    EXPECT_EQ(data->getCurLevelScore(), 3u);
    EXPECT_EQ(data->getCandyGatherNum(2), 3);
    g.ask("advance 0.25");
    // The fraction is cut off, not rounded: 42.6 shows as 42.
    EXPECT_FLOAT_EQ(s->getProgress()->getPercentage(), 42);  // 39 + 3 / 37.5 * 45 = 42.6
    EXPECT_EQ(counterText(s, 2), "0/10");
    g.ask("advance 1.0");
    EXPECT_EQ(counterText(s, 2), "3/10");
    Json st = g.ask("state");
    // The state tells what was collected from what the counter shows; the two differ while a piece
    // is in flight and agree again here.
    EXPECT_EQ(num(st.get(), "play.goals.0.type"), 2);
    EXPECT_EQ(num(st.get(), "play.goals.0.collected"), 3);
    EXPECT_EQ(num(st.get(), "play.goals.0.shown"), 3);
    EXPECT_EQ(num(st.get(), "play.score"), 3);

    // Not a goal of this level: nothing.
    report(1, 5);
    EXPECT_EQ(data->getCurLevelScore(), 3u);

    // Stagger: 0, 1, 2, 3 then 0 again; an accepted swap restarts it.
    s->setFlyIndex(0);
    // Each report moves the index on even when it adds nothing, so sums of 0 walk through 0, 1, 2,
    // 3 and 0 while the score stays at 3.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s->getFlyIndex(), i % 4);
        report(2, 0);
    }

    // A jump past every threshold lights only the third star; the gauge stops at 84.
    report(4, 40);
    // The score is now 3 + 40 = 43, for which the formula gives 90.6; the reading is held at 84,
    // its value at a score of 37.5.
    g.ask("advance 0.3");
    EXPECT_EQ(s->getStar(0)->getTag(), 0);
    EXPECT_EQ(s->getStar(1)->getTag(), 0);
    EXPECT_EQ(s->getStar(2)->getTag(), 1);
    EXPECT_FLOAT_EQ(s->getProgress()->getPercentage(), 84);
    // One more report must not light the stars that were jumped over; a star once passed stays
    // dark.
    report(2, 1);
    g.ask("advance 0.3");
    EXPECT_EQ(s->getStar(0)->getTag(), 0);

    // The last required piece: check mark, hidden counter, goals complete.
    EXPECT_FALSE(s->getBox()->getIsTargetComplete());
    report(2, 6);  // 3 + 1 + 6 = 10
    // Kind 2 has reached 10 and kind 4 is far past 5. The board learns of it at once, without
    // waiting for the flying piece that updates the icon.
    EXPECT_TRUE(s->getBox()->getIsTargetComplete());
    g.ask("advance 1.5");
    ze::Node* icon = s->getGoalBg()->getChildByTag(2);
    // Inside a goal icon the check mark has tag 11 and the counter tag 10. The counter is coloured
    // as well as hidden, so its colour can still be checked.
    EXPECT_TRUE(icon->getChildByTag(11)->isVisible());
    EXPECT_FALSE(icon->getChildByTag(10)->isVisible());
    EXPECT_EQ(icon->getChildByTag(10)->getColor(), ze::Color3B(0, 200, 50));
    Json done = g.ask("state");
    EXPECT_TRUE(cJSON_IsTrue(at(done.get(), "play.goals.0.checked")));
    EXPECT_TRUE(cJSON_IsTrue(at(done.get(), "play.starsLit.2")));
    EXPECT_FALSE(cJSON_IsTrue(at(done.get(), "play.starsLit.0")));
}

TEST(Goals, StarsOneAtATimeAndTheIceIcon) {
    Game& g = Game::get();
    Level level;
    level.mode = 3;
    level.jelly = {{1, 2, 0, 1}};
    level.targets = R"([{"candyType":2,"candyNum":10},{"candyType":4,"candyNum":5}])";
    g.writeLevel(36, level);
    PlayScene* s = playAndCloseTip(36);
    DataManager* data = DataManager::getInstance();
    // The ice goal counts cells, not layers: of the values 1, 2, 0 and 1 three are not zero, which
    // gives 3 and not 4. It is kept apart from the level goal, which stays at 15, so the star
    // thresholds do not move.
    EXPECT_EQ(data->getCurJerryGoal(), 3u);
    EXPECT_EQ(data->getCurLevelGoal(), 15u);
    EXPECT_EQ(s->jerryGoal(), 3);
    ze::Node* ice = s->getGoalBg()->getChildByTag(PlayScene::kIceGoalType);
    ASSERT_NE(ice, nullptr);
    ze::Size vs = ze::Director::getInstance()->getVisibleSize();
    ze::Vec2 o = ze::Director::getInstance()->getVisibleOrigin();
    float e = (vs.width - 280) / 3;
    // The ice icon takes the third place after the two targets. With a visible width of 852, e is
    // about 190.7 and the icon stands about 656.7 from the visible left edge.
    EXPECT_NEAR(s->getGoalBg()->convertToWorldSpace(ice->getPosition()).x, o.x + 180 + e * 2.5f,
                0.05);
    EXPECT_EQ(counterText(s, PlayScene::kIceGoalType), "0/3");

    // Exactly 15 is enough for the first star; a threshold counts as reached when the score equals
    // it.
    report(2, 15);
    g.ask("advance 0.3");
    EXPECT_EQ(s->getStar(0)->getTag(), 1);
    EXPECT_EQ(s->getStar(1)->getTag(), 0);
    report(20, 8);  // ice counts towards the score
    g.ask("advance 0.3");
    // 15 + 8 = 23 passes the second threshold of 22.5 but not the third, at 30.
    EXPECT_EQ(data->getCurLevelScore(), 23u);
    EXPECT_EQ(s->getStar(1)->getTag(), 1);
    g.ask("advance 1.2");
    // The counter is not held at the goal: pieces beyond it go on being counted.
    EXPECT_EQ(counterText(s, PlayScene::kIceGoalType), "8/3");
}

TEST(CoinPanel, CountsUpWhileSwellingAndDropsAtOnce) {
    Game& g = Game::get();
    g.writeLevel(37, Level{});
    // The coins are set before the scene exists, so the label starts at 100 and nothing is left to
    // count up.
    g.ask("coins 100");
    PlayScene* s = playAndCloseTip(37);
    ze::LabelTTF* label = s->getCoinLabel();
    EXPECT_EQ(label->getString(), "100");
    g.ask("coins 160");
    // The panel swells first and the number waits: after 0.45 s it is visibly larger but still
    // shows 100.
    g.ask("advance 0.45");
    EXPECT_EQ(label->getString(), "100");
    EXPECT_GT(label->getParent()->getScaleX(), 1.2f);
    g.ask("advance 0.55");  // 1.0 s: halfway through the count
    // Halfway from 100 to 160 would be 130. The wide bounds allow for the clock moving in whole
    // frames and still rule out a number that has not started or has already arrived.
    int mid = std::stoi(label->getString());
    EXPECT_GT(mid, 110);
    EXPECT_LT(mid, 150);
    g.ask("advance 0.45");  // 1.45 s
    EXPECT_NEAR(label->getParent()->getScaleX(), 1.25f, 0.01);
    g.ask("advance 0.1");
    EXPECT_EQ(label->getString(), "160");
    g.ask("advance 0.5");
    EXPECT_NEAR(label->getParent()->getScaleX(), 1.0f, 0.01);
    // A smaller amount is shown without any frame passing in between; only a gain is animated.
    g.ask("coins 50");
    EXPECT_EQ(label->getString(), "50");
}

TEST(PlayOperations, MovesPlayOnAndTheLimit) {
    Game& g = Game::get();
    g.writeLevel(38, Level{});
    PlayScene* s = playAndCloseTip(38);
    EXPECT_EQ(s->getLimitLabel()->getString(), "20");
    s->setMoveLimit(0);
    // Refreshes the label and also decides the state: with no moves left, a level in play changes
    // to limit reached.
    s->updateMoveStep();
    EXPECT_EQ(s->getLimitLabel()->getString(), "0");
    EXPECT_EQ(s->getBox()->getGameState(), StateLimitReached);
    // With the limit still at 0, a level already past normal play must keep its state; otherwise a
    // refresh during the bomb clearing would send it back to limit reached.
    s->getBox()->setGameState(StateClearingBombs);
    s->updateMoveStep();
    EXPECT_EQ(s->getBox()->getGameState(), StateClearingBombs);
    s->getBox()->lock();
    // Playing on has to undo all that ended the level: it gives 5 moves, refreshes the label, sets
    // the state back to playing and releases the lock taken just before.
    s->playOnGame();
    EXPECT_EQ(s->getMoveLimit(), 5);
    EXPECT_EQ(s->getLimitLabel()->getString(), "5");
    EXPECT_EQ(s->getBox()->getGameState(), StatePlaying);
    EXPECT_FALSE(s->getBox()->getIsLocked());
    // The point is given in world coordinates, so the label's position has to be converted from
    // the limit panel that holds it.
    ze::Vec2 crazy = s->getCrazyPoint();
    ze::Vec2 expect =
        s->getLimitLabel()->getParent()->convertToWorldSpace(s->getLimitLabel()->getPosition());
    EXPECT_EQ(crazy, expect);
}

TEST(StartOfPlay, GrassAndDustAfterTheTip) {
    Game& g = Game::get();
    Level level;
    level.width = 6;
    level.height = 3;
    level.colours = 3;
    // The rows are listed from the top, while the board counts y from the bottom: with three rows,
    // the first list is y = 2 and the second y = 1. The value 3 stands for grass and 4 for dust.
    level.jelly = {{3, 3, 3, 3, 3, 3}, {4, 4, 4, 4, 4, 4}};
    level.targets = R"([{"candyType":0,"candyNum":10}])";
    g.writeLevel(39, level);
    PlayScene* s = g.play(39);
    Box* box = s->getBox();
    // Nothing may be marked while the tip is up; the marks are made only after it has closed.
    for (int x = 0; x < 6; ++x) EXPECT_EQ(box->getTile(x, 2)->getCandy()->getCandyAdd(), 0);
    g.ask("advance 3.7");
    for (int x = 0; x < 6; ++x) {
        Candy* grass = box->getTile(x, 2)->getCandy();
        // Grass marks only fruits of the kind asked for, here kind 0, and leaves the others in
        // that row alone. Dust in the next row covers each fruit whatever its kind.
        EXPECT_EQ(grass->getCandyAdd(), grass->getCandyType() == 0 ? 1 : 0) << x;
        EXPECT_TRUE(box->getTile(x, 1)->getCandy()->getIsDirty()) << x;
    }
}

TEST(TargetTip, UnknownKindStillTimesOutAndCallsItsHandlerOnce) {
    Game& g = Game::get();
    g.writeLevel(42, Level{});
    PlayScene* s = g.play(42);
    // Lets the level's own tip go first, so that the tip made below is the only one on the scene.
    g.ask("advance 3.7");
    int calls = 0;
    TargetTipLayer* tip =
        TargetTipLayer::create(static_cast<GoalType>(7), s, [&calls] { ++calls; });
    ASSERT_NE(tip, nullptr);
    // A kind without a picture gives a layer without a sprite. The timing must not depend on the
    // sprite, or the handler would never run and the board would stay locked.
    EXPECT_EQ(tip->getTipSprite(), nullptr);
    s->addChild(tip, 5, 77);
    g.ask("advance 3.55");
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(tip->isMovingAway());
    g.ask("advance 0.1");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s->getChildByTag(77), nullptr);

    // Leaving the scene before the end: the handler is never called.
    TargetTipLayer* second = TargetTipLayer::create(GoalCollect, s, [&calls] { ++calls; });
    s->addChild(second, 5, 78);
    // Starting the level again replaces the scene together with its tip. The 4 s that follow are
    // longer than a tip's whole life, so a handler that had survived would have raised the count.
    g.play(42);
    g.ask("advance 4");
    EXPECT_EQ(calls, 1);
}

TEST(PauseAndBack, GoingToTheBackgroundPausesARestingLevel) {
    Game& g = Game::get();
    g.writeLevel(43, Level{});
    // The tip has to be closed first: while it holds the lock, going to the background opens no
    // pause dialog.
    PlayScene* s = playAndCloseTip(43);
    g.ask("background");
    EXPECT_NE(s->getChildByTag(PlayScene::kPauseTag), nullptr);
    g.ask("foreground");
    g.ask("back");  // closes it like its close button
    g.ask("advance 0.7");
    EXPECT_EQ(s->getChildByTag(PlayScene::kPauseTag), nullptr);
}

// On phones taller than the design the whole design width shows: every cell of the widest board
// among the shipped levels is inside the frame, and the head-up display sits against the
// frame's top and bottom edges.
TEST(PlayLayout, TheWidestBoardShowsWholeOnTallPhones) {
    const char* source = std::getenv("ZESTORIA_SOURCE");
    ASSERT_NE(source, nullptr);
    // The widest board: the most columns holding a tile (first such level).
    std::string widest;
    int widestSpan = 0;
    for (int n = 1; n <= 250; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/levels/level%03d.txt", n);
        std::ifstream in(std::string(source) + name);
        std::stringstream text;
        text << in.rdbuf();
        Json level(cJSON_Parse(text.str().c_str()), cJSON_Delete);
        // A level file that cannot be read leaves the text empty, which does not parse, so the
        // test stops here and names the file.
        ASSERT_TRUE(level) << name;
        const cJSON* rows = cJSON_GetObjectItem(level.get(), "tile_bg");
        // With these start values a board without tiles gets a span of -1 - 1000 + 1 = -1000 and
        // can never count as the widest.
        int lo = 1000, hi = -1;
        const cJSON* row = nullptr;
        cJSON_ArrayForEach(row, rows) {
            for (int c = 0; c < cJSON_GetArraySize(row); ++c)
                if (cJSON_GetArrayItem(row, c)->valueint != 0) {
                    lo = std::min(lo, c);
                    hi = std::max(hi, c);
                }
        }
        // The span runs from the first to the last column holding a tile in any row, holes
        // included: tiles in columns 1 and 7 alone make 7. The strict comparison keeps the first
        // level among equals.
        if (hi - lo + 1 > widestSpan) {
            widestSpan = hi - lo + 1;
            widest = text.str();
        }
    }
    ASSERT_EQ(widestSpan, 9);
    Game& g = Game::get();
    testsupport::writeFile(g.levelsDir() + "/level031.txt", widest);
    // Level 31 is also written by an earlier test; without emptying the cache its old data could
    // be played instead of the file just written.
    DataManager::getInstance()->purgeLevelCache();

    ze::Director* director = ze::Director::getInstance();
    for (ze::Size frame :
         {ze::Size(390, 844), ze::Size(360, 800), ze::Size(1080, 1920), ze::Size(852, 1136)}) {
        SCOPED_TRACE(std::to_string(frame.width) + "x" + std::to_string(frame.height));
        director->setFrameSize(frame.width, frame.height);
        PlayScene* s = g.play(31);
        ASSERT_NE(s, nullptr);
        g.ask("advance 3.7");  // the goal tip has gone and the board is in place
        Box* box = s->getBox();
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->getBoxWidth(), 9);
        const ze::AffineTransform view = director->getViewTransform();
        int outside = 0;
        for (int r = 0; r < box->getBoxHeight(); ++r)
            for (int c = 0; c < box->getBoxWidth(); ++c)
                for (int corner = 0; corner < 4; ++corner) {
                    // The four values of corner give left or right by the remainder and bottom or
                    // top by the quotient. For column 8, corner 1 lies at the margin plus 9 cells,
                    // the board's right edge.
                    ze::Vec2 local(board::kMargin + (c + corner % 2) * board::kCellSize,
                                   board::kMargin + (r + corner / 2) * board::kCellSize);
                    ze::Vec2 px = view.apply(box->getFruitLayer()->convertToWorldSpace(local));
                    // Half a pixel is allowed on each side, so that rounding in the transforms
                    // does not count as a cell cut off.
                    if (px.x < -0.5f || px.x > frame.width + 0.5f || px.y < -0.5f ||
                        px.y > frame.height + 0.5f)
                        ++outside;
                }
        EXPECT_EQ(outside, 0);
        // The goal panel touches the frame's top, the booster bar its bottom (with the banner).
        ze::Sprite* goal = s->getGoalBg();
        ze::Vec2 top = view.apply(ze::Vec2(
            goal->getPositionX(), goal->getPositionY() + goal->getContentSize().height / 2));
        // After the view transform the y axis starts at the frame's top and grows downwards: the
        // panel's upper edge must be near 0 and the bar's lower edge, less the banner, near the
        // frame height.
        EXPECT_NEAR(top.y, 0, 0.5);
        ze::Sprite* bar = childWithFrame(s, "btnBgOrange.png");
        ASSERT_NE(bar, nullptr);
        const float B = DataManager::getInstance()->getBannerHeight();
        ze::Vec2 bottom = view.apply(ze::Vec2(
            bar->getPositionX(), bar->getPositionY() - bar->getContentSize().height / 2 - B));
        EXPECT_NEAR(bottom.y, frame.height, 0.5);
    }
    director->setFrameSize(852, 1136);
}
