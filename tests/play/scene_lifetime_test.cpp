// Play scenes that are made and dropped without ever running (a level started twice within
// one frame, as the monkey found) must leave nothing behind that is called later.

#include "engine/base/NotificationCenter.h"
#include "tests/play/PlayTestSupport.h"

using namespace pt;

TEST(SceneLifetime, APlaySceneReplacedBeforeItRunsLeavesNoObserver) {
    Game& game = Game::get();
    game.writeLevel(1, Level{});
    ASSERT_NE(game.play(1), nullptr);
    auto* centre = ze::NotificationCenter::getInstance();
    size_t coinObservers = centre->observerCount("CoinNumberChanged");
    size_t goalObservers = centre->observerCount("CandySumChanged");

    // Two starts in the same frame: the first new scene is replaced before it runs.
    game.ask("lives 5");
    game.ask("play 1");
    game.ask("play 1");
    game.ask("advance 0.1");
    ASSERT_NE(game.scene(), nullptr);
    EXPECT_EQ(centre->observerCount("CoinNumberChanged"), coinObservers);
    EXPECT_EQ(centre->observerCount("CandySumChanged"), goalObservers);

    // A coin change reaches only the scene that runs.
    Json reply = game.ask("coins 321");
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(reply.get(), "ok")));
    game.ask("advance 0.5");
    EXPECT_NE(game.scene(), nullptr);
}
