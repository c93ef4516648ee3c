// Whole flows through the dialogs, headless, with every button pressed through the touch
// path: a win leading on to the next level, a loss with and without extra moves, pause,
// quit, help, settings and the gift video, the back key on every dialog and the last level.
// The board's own level end is not part of these flows: the result dialogs are opened with
// the driver's `dialog` command on a running level, where the board would open them.

#include "dialog_game.h"

namespace {

using dialogtest::DialogGame;
using dialogtest::Json;

class DialogFlows : public DialogGame {
  protected:
    void SetUp() override {
        DialogGame::SetUp();
        toMap();
    }
    // The loading scene hands over to the map; the day's free coins are taken before, so
    // that no gift panel covers it.
    void toMap() {
        ask("advance 0.5");
        ask("freecoins 0");
        ask("advance 3");
        ASSERT_EQ(sceneLayer(), "MapScene");
    }
    // Presses the top-most button showing `frame`.
    void press(const std::string& frame) {
        Json at_ = ask("locate " + frame);
        ASSERT_TRUE(at_ && cJSON_IsNumber(at(at_.get(), "x"))) << frame;
        char line[64];
        std::snprintf(line, sizeof line, "tap %.1f %.1f", at(at_.get(), "x")->valuedouble,
                      at(at_.get(), "y")->valuedouble);
        ask(line);
    }
    bool located(const std::string& frame) {
        Json j = try_("locate " + frame);
        return j && cJSON_IsNumber(at(j.get(), "x"));
    }
    // Starts `level` from the map and waits for the goal tip to leave.
    void playLevel(int level) {
        ask("play " + std::to_string(level));
        ask("advance 6");
        ASSERT_EQ(sceneLayer(), "PlayScene");
    }
    std::string playPath(int tag) { return "110/" + std::to_string(tag); }
};

TEST_F(DialogFlows, AWinPaysLeadsToTheNextLevelAndUnlocksIt) {
    ask("coins 0");
    playLevel(1);
    int lives = number("data.lives");
    ask("dialog complete 300 100");  // three stars
    ask("advance 1.5");
    EXPECT_TRUE(hasDialog("LevelCompleteLayer"));
    EXPECT_EQ(levelState(1), 4);
    EXPECT_EQ(number("data.coins.inventory"), 15);
    EXPECT_EQ(number("data.lives"), lives + 1);
    // Three coloured stars in the grey ones, and the reward shown.
    for (int grey : {21, 22, 23})
        EXPECT_TRUE(visible(playPath(109) + "/1/" + std::to_string(grey) + "/-1"));
    EXPECT_EQ(text(playPath(109) + "/1/3/5"), "15");
    EXPECT_EQ(analytics("finishLevel"), 1);

    press("button_next.png");
    press("button_next.png");  // a second press while the panel leaves moves on no further
    ask("advance 0.8");
    EXPECT_EQ(number("data.curLevel"), 2);
    EXPECT_EQ(number("data.farthest"), 2);
    EXPECT_EQ(levelState(2), 1);
    EXPECT_TRUE(hasDialog("LevelGoalLayer"));
    // The goal dialog's close leads back to the map, where level 2 is open.
    press("button_close.png");
    ask("advance 1.2");
    ASSERT_EQ(sceneLayer(), "MapScene");
    Json s = ask("state");
    EXPECT_EQ(cJSON_GetArrayItem(at(s.get(), "map.buttons"), 1)->valueint, 1);
    // And it starts from the map.
    ask("level 2");
    ask("advance 0.6");
    press("button_play.png");
    ask("advance 0.1");
    EXPECT_EQ(sceneLayer(), "PlayScene");
    EXPECT_EQ(number("play.level"), 2);
}

TEST_F(DialogFlows, ClosingAWinGoesToTheMapWhichUnlocksTheNextLevel) {
    playLevel(1);
    ask("dialog complete 100 100");
    ask("advance 1.5");
    press("button_close.png");
    ask("advance 0.1");
    ASSERT_EQ(sceneLayer(), "MapScene");
    ask("advance 0.6");
    EXPECT_EQ(number("data.farthest"), 2);
    Json s = ask("state");
    EXPECT_EQ(cJSON_GetArrayItem(at(s.get(), "map.buttons"), 0)->valueint, 2);  // one star
    EXPECT_EQ(cJSON_GetArrayItem(at(s.get(), "map.buttons"), 1)->valueint, 1);
    // The indicator moved on to level 2 and announced it.
    EXPECT_EQ(count(at(s.get(), "audio.effects"), "name", "new_stage.mp3"), 1);
}

TEST_F(DialogFlows, RetryFromTheCompleteDialogReplaysTheSameLevel) {
    playLevel(1);
    ask("dialog complete 100 100");
    ask("advance 1.5");
    press("button_retry.png");
    ask("advance 0.7");
    EXPECT_TRUE(hasDialog("LevelGoalLayer"));
    EXPECT_EQ(number("data.curLevel"), 1);
    press("button_play.png");
    ask("advance 0.1");
    EXPECT_EQ(sceneLayer(), "PlayScene");
    EXPECT_EQ(number("play.level"), 1);
}

TEST_F(DialogFlows, BelowTheGoalTheNextButtonDoesNothing) {
    playLevel(1);
    ask("dialog complete 50 100");
    ask("advance 1.5");
    EXPECT_EQ(levelState(1), 1);
    press("button_next.png");
    ask("advance 1");
    EXPECT_TRUE(hasDialog("LevelCompleteLayer"));
    EXPECT_FALSE(hasDialog("LevelGoalLayer"));
    EXPECT_EQ(number("data.curLevel"), 1);
}

TEST_F(DialogFlows, PlayOnBuysFiveMovesOrSaysCoinsAreShort) {
    playLevel(1);
    ask("coins 299");
    int moves = number("play.moveLimit");
    ask("dialog playon");
    ask("advance 0.5");
    press("button_playon.png");
    ask("advance 0.1");
    EXPECT_TRUE(hasDialog("LevelProgressLayer"));
    EXPECT_EQ(number("data.coins.inventory"), 299);
    EXPECT_EQ(text(playPath(108) + "/20"), "Not enough coins");
    ask("advance 2");
    EXPECT_FALSE(hasNode(playPath(108) + "/20")) << "the word fades away";

    ask("coins 300");
    press("button_playon.png");
    ask("advance 0.1");
    EXPECT_FALSE(hasDialog("LevelProgressLayer"));
    EXPECT_EQ(number("data.coins.inventory"), 0);
    EXPECT_EQ(number("play.moveLimit"), moves + 5);
    EXPECT_EQ(analytics("use"), 1);
}

TEST_F(DialogFlows, GivingUpLeadsToTheFailedDialogAndBackToTheMap) {
    playLevel(1);
    ask("dialog playon");
    ask("advance 0.5");
    press("button_close.png");
    ask("advance 0.6");
    EXPECT_FALSE(hasDialog("LevelProgressLayer"));
    EXPECT_TRUE(hasDialog("LevelFailedLayer"));
    ask("advance 0.5");
    EXPECT_EQ(analytics("failLevel"), 1);
    press("button_close.png");
    ask("advance 0.6");
    EXPECT_EQ(sceneLayer(), "MapScene");
}

TEST_F(DialogFlows, RetryAfterALossTakesALifeOrOpensTheLivesDialog) {
    playLevel(1);
    int lives = number("data.lives");
    ask("dialog failed");
    ask("advance 0.5");
    press("button_retry.png");
    ask("advance 0.1");
    EXPECT_EQ(sceneLayer(), "PlayScene");
    EXPECT_FALSE(hasDialog("LevelFailedLayer"));
    EXPECT_EQ(number("data.lives"), lives - 1);

    ask("advance 6");
    ask("lives 0");
    ask("lasttime " + std::to_string(clockNow()));
    ask("dialog failed");
    ask("advance 0.5");
    press("button_retry.png");
    ask("advance 0.5");
    // The lives dialog opens on the failed dialog, which stays.
    EXPECT_TRUE(hasNode(playPath(107) + "/101"));
    EXPECT_TRUE(hasDialog("LevelFailedLayer"));
    EXPECT_TRUE(hasDialog("BuyLife"));  // a dialog opened from a dialog is listed too
    EXPECT_EQ(sceneLayer(), "PlayScene");
    EXPECT_EQ(number("data.lives"), 0);
    // Lives bought there close it; the next retry starts the level.
    ask("coins 300");
    press("get_live_fill.png");
    ask("advance 0.6");
    EXPECT_FALSE(hasNode(playPath(107) + "/101"));
    EXPECT_EQ(number("data.lives"), 5);
    press("button_retry.png");
    ask("advance 0.1");
    EXPECT_FALSE(hasDialog("LevelFailedLayer"));
    EXPECT_EQ(number("data.lives"), 4);
}

TEST_F(DialogFlows, PauseStopsATimedLevelsClockAndResumeRestartsIt) {
    playLevel(26);  // the first timed level of the shipped set
    ASSERT_EQ(number("play.mode"), 2);
    ask("advance 2");
    int before = number("play.timeLimit");
    press("button_pause.png");
    ask("advance 0.5");
    EXPECT_TRUE(hasDialog("PauseLayer"));
    ask("advance 5");
    EXPECT_EQ(number("play.timeLimit"), before);
    press("button_resume.png");
    ask("advance 0.5");
    EXPECT_FALSE(hasDialog("PauseLayer"));
    ask("advance 3");
    EXPECT_LT(number("play.timeLimit"), before);
}

TEST_F(DialogFlows, PauseSwitchesAndQuitToTheMap) {
    playLevel(1);
    press("button_pause.png");
    ask("advance 0.5");
    press("music_on.png");
    EXPECT_FALSE(cJSON_IsTrue(at(ask("state").get(), "data.musicOn")));
    press("music_off.png");
    Json s = ask("state");
    EXPECT_TRUE(cJSON_IsTrue(at(s.get(), "data.musicOn")));
    EXPECT_STREQ(at(s.get(), "audio.music")->valuestring, "game_bg.mp3");
    press("sound_on.png");
    EXPECT_FALSE(cJSON_IsTrue(at(ask("state").get(), "data.soundOn")));

    press("button_quit.png");
    ask("advance 0.7");
    EXPECT_TRUE(hasDialog("QuitLayer"));
    // Back closes only the quit dialog.
    ask("back");
    ask("advance 0.7");
    EXPECT_FALSE(hasDialog("QuitLayer"));
    EXPECT_TRUE(hasDialog("PauseLayer"));
    press("button_quit.png");
    ask("advance 0.7");
    int lives = number("data.lives");
    press("quit_sure.png");
    ask("advance 0.8");
    EXPECT_EQ(sceneLayer(), "MapScene");
    EXPECT_EQ(number("data.lives"), lives);  // the life is not given back
}

TEST_F(DialogFlows, HelpPagesWrapBothWays) {
    playLevel(1);
    press("help.png");
    ask("advance 0.5");
    ASSERT_TRUE(hasDialog("HelpLayer"));
    auto page = [&](int n) { return visible(playPath(105) + "/1/" + std::to_string(n)); };
    EXPECT_TRUE(page(1));
    press("manual_next.png");  // the right arrow is drawn last
    EXPECT_TRUE(page(2));
    EXPECT_FALSE(page(1));
    press("manual_next.png");
    press("manual_next.png");
    EXPECT_TRUE(page(1));
    // The left arrow: tap it by its position.
    Json prev = ask("node " + playPath(105) + "/1/20/12");
    ASSERT_TRUE(prev);
    const cJSON* w = at(prev.get(), "world");
    char line[64];
    std::snprintf(line, sizeof line, "tap %.1f %.1f", cJSON_GetArrayItem(w, 0)->valuedouble,
                  cJSON_GetArrayItem(w, 1)->valuedouble);
    ask(line);
    EXPECT_TRUE(page(3));
    press("button_close.png");
    ask("advance 0.6");
    EXPECT_FALSE(hasDialog("HelpLayer"));
}

TEST_F(DialogFlows, SettingsSwitchesHoldAcrossARestart) {
    press("button_setting.png");
    ask("advance 0.5");
    ASSERT_TRUE(hasNode("100/103"));  // on the map layer
    press("music_on.png");
    press("sound_on.png");
    press("button_close.png");
    ask("advance 0.6");
    restart();
    toMap();
    Json s = ask("state");
    EXPECT_FALSE(cJSON_IsTrue(at(s.get(), "data.musicOn")));
    EXPECT_FALSE(cJSON_IsTrue(at(s.get(), "data.soundOn")));
    press("button_setting.png");
    ask("advance 0.5");
    // The switches open showing the saved settings.
    EXPECT_TRUE(located("music_off.png"));
    EXPECT_TRUE(located("sound_off.png"));
    EXPECT_FALSE(located("music_on.png"));
    EXPECT_FALSE(located("sound_on.png"));
    press("settings_contact.png");
    EXPECT_EQ(hostCalls("contact"), 1);
}

TEST_F(DialogFlows, AWatchedVideoStaysClaimableAcrossARestart) {
    ask("coins 0");
    ask("host showRewardedVideo false");
    press("button_gift.png");
    ask("advance 0.5");
    ASSERT_TRUE(hasNode("100/104"));
    press("store_button.png");
    EXPECT_EQ(lastMessage(), "Please wait for a moment and check the network .");
    EXPECT_EQ(number("data.movieState"), 0);

    ask("host showRewardedVideo true");
    press("store_button.png");
    ask("advance 0.1");
    EXPECT_EQ(number("data.movieState"), 1);
    restart();
    toMap();
    press("button_gift.png");
    ask("advance 0.5");
    // "CLAIM " shows; claiming pays 50 once: a quick second press finds "GO " and asks
    // for a video (none is available now).
    EXPECT_TRUE(visible("100/104/1/20/10/7/5"));
    EXPECT_FALSE(visible("100/104/1/20/10/7/6"));
    ask("host showRewardedVideo false");
    press("store_button.png");
    press("store_button.png");
    EXPECT_EQ(number("data.coins.inventory"), 50);
    EXPECT_EQ(number("data.movieState"), 0);
    EXPECT_TRUE(visible("100/104/1/20/10/7/6"));
    EXPECT_EQ(hostCalls("showRewardedVideo"), 1);
    EXPECT_EQ(lastMessage(), "Please wait for a moment and check the network .");
}

TEST_F(DialogFlows, TheVideoHoldsTheBackKeyAndTheDesktopHostPlaysFiveADay) {
    ask("coins 0");
    press("button_gift.png");
    ask("advance 0.5");
    auto title = [&] {
        Json s = ask("state");
        const cJSON* t = s ? at(s.get(), "messageBox.title") : nullptr;
        return std::string(cJSON_IsString(t) ? t->valuestring : "");
    };
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        press("store_button.png");  // GO
        ask("advance 0.5");
        ask("back");  // held by the video: the gift dialog stays
        ask("advance 0.5");
        EXPECT_TRUE(hasNode("100/104"));
        ask("advance 2.5");
        EXPECT_EQ(number("data.movieState"), 1);
        press("store_button.png");  // CLAIM
        EXPECT_EQ(number("data.coins.inventory"), 50 * i);
        EXPECT_EQ(number("host.videosToday"), i);
    }
    press("store_button.png");  // a sixth: the day's videos are used up
    EXPECT_EQ(title(), "The video is unavailable !");
    EXPECT_EQ(lastMessage(), "Please wait for a moment and check the network .");
    ask("advance 4");
    EXPECT_EQ(number("data.movieState"), 0);
    EXPECT_EQ(number("data.coins.inventory"), 250);
    // After the video the back key closes the dialog again.
    ask("back");
    ask("advance 0.5");
    EXPECT_FALSE(hasNode("100/104"));
    // The count holds across a restart on the same day.
    restart();
    toMap();
    press("button_gift.png");
    ask("advance 0.5");
    press("store_button.png");
    ask("advance 4");
    EXPECT_EQ(number("data.movieState"), 0);
    EXPECT_EQ(number("host.videosToday"), 5);
}

TEST_F(DialogFlows, TheCompleteDialogAsksForARatingOrShowsAnInterstitial) {
    ask("unlock 30");
    struct Case {
        int level;
        bool rater;
        int rate, interstitial;
    } cases[] = {
        {9, true, 1, 0}, {10, true, 0, 1}, {15, true, 1, 0}, {20, false, 0, 1}, {11, true, 0, 1},
    };
    int rates = 0, ads = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ask(std::string("rater ") + (c.rater ? "on" : "off"));
        ask("host rateNow none");
        ask("curlevel " + std::to_string(c.level));
        ask("dialog complete 100 100");
        rates += c.rate;
        ads += c.interstitial;
        EXPECT_EQ(hostCalls("rateNow"), rates);
        EXPECT_EQ(hostCalls("displayInterstitial"), ads);
        ask("advance 2");           // an interstitial's overlay holds touches for 1.5 s
        press("button_close.png");  // to a new map
        ask("advance 0.1");
    }
}

TEST_F(DialogFlows, TheBackKeyClosesEveryDialog) {
    // Map dialogs.
    for (const char* name : {"settings", "gift"}) {
        SCOPED_TRACE(name);
        Json opened = ask(std::string("dialog ") + name);
        std::string path = "100/" + std::to_string(at(opened.get(), "tag")->valueint);
        ask("advance 0.5");
        EXPECT_TRUE(hasNode(path));
        ask("back");
        ask("advance 0.6");
        EXPECT_FALSE(hasNode(path));
        EXPECT_EQ(sceneLayer(), "MapScene");
    }
    // Play-scene dialogs that stay on the level.
    playLevel(1);
    for (const char* name : {"pause", "help", "quit"}) {
        SCOPED_TRACE(name);
        ask(std::string("dialog ") + name);
        ask("advance 0.7");
        ask("back");
        ask("advance 0.7");
        EXPECT_TRUE(dialogs().empty());
        EXPECT_EQ(sceneLayer(), "PlayScene");
    }
    // The back key on the play-on dialog gives up.
    ask("dialog playon");
    ask("advance 0.5");
    ask("back");
    ask("advance 0.6");
    EXPECT_TRUE(hasDialog("LevelFailedLayer"));
    // On the failed and complete dialogs it leads to the map.
    ask("back");
    ask("advance 0.6");
    EXPECT_EQ(sceneLayer(), "MapScene");
    playLevel(1);
    ask("dialog complete 100 100");
    ask("advance 1");
    ask("back");
    ask("advance 0.1");
    EXPECT_EQ(sceneLayer(), "MapScene");
}

TEST_F(DialogFlows, WinningTheLastLevelEndsTheGame) {
    ask("unlock 250");
    ask("curlevel 250");
    ask("coins 0");
    ask("dialog complete 200 100");
    ask("advance 1.5");
    EXPECT_EQ(levelState(250), 4);
    EXPECT_EQ(number("data.coins.inventory"), 15);
    press("button_next.png");
    ask("advance 0.1");
    EXPECT_EQ(sceneLayer(), "MapScene");
    Json s = ask("state");
    EXPECT_STREQ(at(s.get(), "messageBox.title")->valuestring, "You Win");
    EXPECT_EQ(number("data.curLevel"), 250);
    EXPECT_EQ(number("data.farthest"), 250);
}

}  // namespace
