// A won level is saved whole when its dialog appears: the game killed (kill -9) at any moment
// after that keeps the raised state, the reward coins and the life given back; killed before
// it, it keeps none of them.

#include "dialog_game.h"

namespace {

using dialogtest::DialogGame;
using dialogtest::Json;

class LevelCompleteKill : public DialogGame {
  protected:
    // Level 7 unlocked and not yet passed, no coins, 4 of 5 lives whose clock has just
    // started (a restart, which starts the clock at the same value, regenerates none).
    void prepare() {
        unsigned clock = clockNow();
        ask("coins 0");
        ask("unlock 7");
        ask("curlevel 7");
        ask("lives 4");
        ask("lasttime " + std::to_string(clock));
    }
    struct Saved {
        int state, coins, lives;
    };
    Saved saved() { return {levelState(7), number("data.coins.inventory"), number("data.lives")}; }
};

TEST_F(LevelCompleteKill, KilledBeforeTheDialogKeepsNothing) {
    prepare();
    ask("advance 0.2");
    killHard();
    start();
    Saved s = saved();
    EXPECT_EQ(s.state, 1);
    EXPECT_EQ(s.coins, 0);
    EXPECT_EQ(s.lives, 4);
}

TEST_F(LevelCompleteKill, KilledAtAnyMomentAfterItKeepsTheWholeWin) {
    // Right after creation, while it slides in (the stars are not shown yet), and while the
    // stars and the reward are shown.
    for (const char* moment : {"0", "0.25", "0.6", "1.5"}) {
        SCOPED_TRACE(moment);
        prepare();
        Json opened = ask("dialog complete 200 100");  // twice the goal: three stars
        ASSERT_TRUE(opened);
        EXPECT_STREQ(at(opened.get(), "dialog")->valuestring, "LevelCompleteLayer");
        ask(std::string("advance ") + moment);
        killHard();
        start();
        Saved s = saved();
        EXPECT_EQ(s.state, 4);
        EXPECT_EQ(s.coins, 15);
        EXPECT_EQ(s.lives, 5);
        // Back to the starting point for the next moment.
        ask("levelstate 7 1");
    }
}

TEST_F(LevelCompleteKill, AReplayPaysOnlyTheImprovementOnce) {
    prepare();
    ask("levelstate 7 2");           // passed with one star before
    ask("dialog complete 150 100");  // two stars now: 10 - 5
    ask("advance 0.1");
    killHard();
    start();
    EXPECT_EQ(levelState(7), 3);
    EXPECT_EQ(number("data.coins.inventory"), 5);
    // The same result again pays nothing more.
    ask("curlevel 7");
    ask("dialog complete 150 100");
    ask("advance 1");
    EXPECT_EQ(levelState(7), 3);
    EXPECT_EQ(number("data.coins.inventory"), 5);
}

}  // namespace
