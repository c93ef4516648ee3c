// The driver's view of a board: the `set` command and the `board`, `play` and `audio` fields.

#include <string>

#include "Classes/board/Box.h"
#include "Classes/board/Candy.h"
#include "Classes/board/MyTile.h"
#include "tests/play/PlayTestSupport.h"

using namespace pt;

namespace {

bool isError(const Json& j) {
    return cJSON_IsString(at(j.get(), "error"));
}

}  // namespace

TEST(DriverSet, ChangesOneCellAndRefusesWhatItMayNot) {
    Game& g = Game::get();
    Level level;
    level.width = 4;
    level.height = 4;
    level.bg = {{1, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    level.lock = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 0}};
    level.candy = {{1, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}};
    g.writeLevel(40, level);
    PlayScene* s = g.play(40);
    // Locked under the goal tip.
    EXPECT_TRUE(isError(g.ask("set 0 0 1")));
    g.ask("advance 3.7");
    Box* box = s->getBox();
    g.ask("wait idle 20");  // a small board may have no move at first: it is shuffled
    ASSERT_FALSE(box->getIsLocked());

    for (const char* bad :
         {"set 9 0 1", "set 1 2 1", "set 2 1 1", "set 0 0 7", "set 0 0 9", "set 0 0 8 1",
          "set 0 0 1 5", "set 0 0 6 0 1", "set 0 0 2 1 1", "set 0 0 1 0 2", "set 0 0", "set a 0 1"})
        EXPECT_TRUE(isError(g.ask(bad))) << bad;

    // A fruit of a kind the level does not use, on an empty cell.
    Json ok = g.ask("set 0 0 6");
    EXPECT_FALSE(isError(ok));
    MyTile* t = box->getTile(0, 0);
    EXPECT_EQ(t->getItemType(), ItemFruit);
    EXPECT_EQ(t->getCandy()->getCandyType(), Fruit6);
    EXPECT_EQ(t->getCandy()->getParent(), box->getBoxBgImage());
    EXPECT_EQ(t->getCandy()->getPosition(), box->convertToPosition(0, 0));

    // A colour bomb whatever the kind, a dirty fruit, an animal, a line bomb replacing a piece.
    g.ask("set 1 0 3 4");
    EXPECT_EQ(box->getTile(1, 0)->getCandy()->getCandyType(), ColorBombCandy);
    EXPECT_EQ(box->getTile(1, 0)->getCandy()->getBombType(), BombColor);
    g.ask("set 2 0 2 0 1");
    EXPECT_TRUE(box->getTile(2, 0)->getCandy()->getIsDirty());
    g.ask("set 3 0 8");
    EXPECT_EQ(box->getTile(3, 0)->getItemType(), ItemAnimal);
    ze::RefPtr<Candy> old(box->getTile(0, 3)->getCandy());  // kept alive to look at after
    g.ask("set 0 3 1 2");
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_EQ(box->getTile(0, 3)->getCandy()->getBombType(), BombVert);

    Json st = g.ask("state");
    const cJSON* c0 = at(st.get(), "board.cells.0");
    EXPECT_EQ(num(c0, "candyType"), 6);
    EXPECT_EQ(num(c0, "candyAdd"), 0);
    EXPECT_TRUE(cJSON_IsFalse(at(c0, "isDirty")));
    EXPECT_TRUE(cJSON_IsTrue(at(st.get(), "board.cells.2.isDirty")));
    EXPECT_EQ(num(st.get(), "board.cells.3.itemType"), 2);
    EXPECT_EQ(num(st.get(), "board.cells.1.bombType"), 4);
    // The obstructed empty cell (2, 1) and the hole (1, 2) show no piece.
    const cJSON* stone = at(st.get(), "board.cells.6");
    EXPECT_EQ(num(stone, "obstructType"), 4);
    EXPECT_TRUE(cJSON_IsNull(at(stone, "candyType")));
    EXPECT_EQ(num(st.get(), "board.cells.9.tileType"), 0);
    EXPECT_EQ(cJSON_GetArraySize(at(st.get(), "board.cells")), 16);
    EXPECT_EQ(cJSON_GetArraySize(at(st.get(), "board.readyToRemove")), 0);
    EXPECT_TRUE(cJSON_IsFalse(at(st.get(), "board.isLocked")));
    EXPECT_EQ(num(st.get(), "board.gameState"), 0);
}

TEST(DriverState, PlayAndAudioFields) {
    Game& g = Game::get();
    Level level;
    level.mode = 2;
    level.limit = 45;
    g.writeLevel(41, level);
    g.play(41);
    Json st = g.ask("state");
    EXPECT_EQ(num(st.get(), "play.level"), 41);
    EXPECT_EQ(num(st.get(), "play.mode"), 2);
    EXPECT_EQ(num(st.get(), "play.timeLimit"), 45);
    EXPECT_EQ(num(st.get(), "play.moveLimit"), 0);
    EXPECT_EQ(num(st.get(), "play.starScores.2"), 30);
    EXPECT_EQ(num(st.get(), "play.gauge"), 39);
    EXPECT_EQ(cJSON_GetArraySize(at(st.get(), "play.goals")), 2);
    EXPECT_EQ(num(st.get(), "play.goals.1.required"), 5);
    EXPECT_STREQ(at(st.get(), "audio.music")->valuestring, "game_bg.mp3");
    const cJSON* effects = at(st.get(), "audio.effects");
    int n = cJSON_GetArraySize(effects);
    ASSERT_GT(n, 0);
    EXPECT_EQ(num(effects, std::to_string(n - 1) + ".seq"), num(st.get(), "audio.effectCount"));
    EXPECT_STREQ(at(effects, std::to_string(n - 1) + ".name")->valuestring, "remind_down.mp3");
    // The list keeps the latest 200.
    for (int i = 0; i < 210; ++i) g.play(41);
    Json later = g.ask("state");
    EXPECT_EQ(cJSON_GetArraySize(at(later.get(), "audio.effects")), 200);
    // With the music switched off a new level starts none.
    g.ask("music off");
    g.play(41);
    EXPECT_TRUE(cJSON_IsNull(at(g.ask("state").get(), "audio.music")));
    g.ask("music on");
}
