// Play scenes that are made and dropped without ever running (a level started twice within
// one frame, as the monkey found) must leave nothing behind that is called later, and nothing
// that holds them.

#include "Classes/board/Box.h"
#include "engine/base/NotificationCenter.h"
#include "engine/nodes/Action.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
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

TEST(SceneLifetime, APlaySceneReplacedBeforeItRunsIsNotHeldByItsBoardActions) {
    Game& game = Game::get();
    game.writeLevel(1, Level{});
    ASSERT_NE(game.play(1), nullptr);
    // A play scene made as a level start makes it (its board slides in by an action started
    // while it is built), handed over, then replaced by another start before its frame comes.
    ze::RefPtr<ze::Sprite> board;
    {
        ze::Scene* dropped = PlayScene::createScene();
        auto* layer = dynamic_cast<PlayScene*>(dropped->getChildByTag(PlayScene::kLayerTag));
        ASSERT_TRUE(layer && layer->getBox() && layer->getBox()->getBoxBgImage());
        board = layer->getBox()->getBoxBgImage();
        ASSERT_GT(ze::Director::getInstance()->getActionManager()->numberOfRunningActionsInTarget(
                      board.get()),
                  0u);
        ze::Director::getInstance()->replaceScene(dropped);
    }
    game.ask("lives 5");
    game.ask("play 1");
    game.ask("advance 0.5");
    ASSERT_NE(game.scene(), nullptr);
    EXPECT_NE(game.scene()->getBox()->getBoxBgImage(), board.get());
    // Nothing but this test holds the dropped board (its picture, its pieces) any more.
    EXPECT_EQ(ze::Director::getInstance()->getActionManager()->numberOfRunningActionsInTarget(
                  board.get()),
              0u);
    EXPECT_EQ(board->getReferenceCount(), 1u);
}
