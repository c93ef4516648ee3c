// The driver's view of a board: the `set` command, the `board`, `play` and `audio` fields, and
// the player's short view (`state player`).

#include <string>

#include "Classes/board/Box.h"
#include "Classes/board/Candy.h"
#include "Classes/board/MyTile.h"
#include "tests/play/PlayTestSupport.h"

using namespace pt;

namespace {

bool isError(const Json& j) {
    // A reply without an "error" field gives a null pointer here, which cJSON_IsString answers
    // with false, so a missing field counts as success.
    return cJSON_IsString(at(j.get(), "error"));
}

// One field of a full state cell as `state player` codes it: '-' for null, 0-9 then a-z.
char code(const cJSON* cell, const char* key) {
    const cJSON* v = at(cell, key);
    // A JSON null also has valueint 0, so without this test a cell with no piece would be coded
    // '0', the same as a real zero.
    if (cJSON_IsNull(v)) return '-';
    if (cJSON_IsBool(v)) return cJSON_IsTrue(v) ? '1' : '0';
    const int n = v->valueint;
    // 9 gives '9', 10 gives 'a' and 12 gives 'c', so each value takes one character and the cells
    // need no separators.
    return n < 10 ? static_cast<char>('0' + n) : static_cast<char>('a' + n - 10);
}

// `state player` says what `state` says about the board, the level and its end.
void expectPlayerViewAgrees(Game& g) {
    // No advance is asked for between the two questions, so the times can be compared for
    // equality.
    Json full = g.ask("state");
    Json view = g.ask("state player");
    EXPECT_TRUE(cJSON_IsTrue(at(view.get(), "ok")));
    EXPECT_STREQ(at(view.get(), "screen")->valuestring, "PlayScene");
    EXPECT_EQ(num(view.get(), "time"), num(full.get(), "time"));
    for (const char* key : {"width", "height", "gameState"})
        EXPECT_EQ(num(view.get(), std::string("board.") + key),
                  num(full.get(), std::string("board.") + key))
            << key;
    EXPECT_EQ(cJSON_IsTrue(at(view.get(), "board.isLocked")),
              cJSON_IsTrue(at(full.get(), "board.isLocked")));
    std::string expected;
    const cJSON* cell = nullptr;
    cJSON_ArrayForEach(cell, at(full.get(), "board.cells")) {
        // The order of these keys is the order of the characters in the short view, seven to a
        // cell: a 4 by 4 board gives 112.
        for (const char* key : {"tileType", "itemType", "candyType", "bombType", "isDirty",
                                "coverType", "obstructType"})
            expected += code(cell, key);
    }
    const cJSON* cells = at(view.get(), "board.cells");
    // The comparison below reads valuestring, so a wrong type has to stop here; the assertion
    // leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(cJSON_IsString(cells));
    EXPECT_EQ(cells->valuestring, expected);
    for (const char* key : {"level", "mode", "moveLimit", "timeLimit", "score"})
        EXPECT_EQ(num(view.get(), std::string("play.") + key),
                  num(full.get(), std::string("play.") + key))
            << key;
    // The full state has one boolean for each star and the short view only their number: true,
    // true, false must appear there as 2.
    int lit = 0;
    const cJSON* star = nullptr;
    cJSON_ArrayForEach(star, at(full.get(), "play.starsLit")) lit += cJSON_IsTrue(star);
    EXPECT_EQ(num(view.get(), "play.stars"), lit);
    const cJSON* goals = at(full.get(), "play.goals");
    // Equal lengths come first, because the loop uses one index for both lists.
    ASSERT_EQ(cJSON_GetArraySize(at(view.get(), "play.goals")), cJSON_GetArraySize(goals));
    for (int i = 0; i < cJSON_GetArraySize(goals); ++i) {
        const std::string p = "play.goals." + std::to_string(i) + ".";
        for (const char* key : {"type", "required", "collected"})
            EXPECT_EQ(num(view.get(), p + key), num(full.get(), p + key)) << p << key;
        EXPECT_EQ(cJSON_IsTrue(at(view.get(), p + "checked")),
                  cJSON_IsTrue(at(full.get(), p + "checked")));
    }
    // num() fails on anything but a number, so a level without a result is compared as null on its
    // own.
    const cJSON* result = at(full.get(), "levelEnd.result");
    if (cJSON_IsNull(result))
        EXPECT_TRUE(cJSON_IsNull(at(view.get(), "play.result")));
    else
        EXPECT_EQ(num(view.get(), "play.result"), result->valuedouble);
}

}  // namespace

TEST(DriverSet, ChangesOneCellAndRefusesWhatItMayNot) {
    Game& g = Game::get();
    Level level;
    level.width = 4;
    level.height = 4;
    // Grids are written top row first while the board counts y from the bottom, so here y is 3
    // minus the row. The 0 in row 1 is the hole (1, 2), the 4 in the lock grid's row 2 is at (2,
    // 1), and the candy grid's last row starts with the empty cell (0, 0).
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
    // A locked board refuses even a valid set, so without this check the refusals below would
    // prove nothing about their arguments.
    ASSERT_FALSE(box->getIsLocked());

    // The arguments are column, row, kind, then optional bomb and dirty flag. The first three
    // lines name a cell that cannot take a piece: off the board, the hole, the obstructed one.
    // Those aimed at (0, 0) fail by their arguments alone, since the same cell accepts a fruit
    // right after.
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
    // The piece must hang in the board's node tree at its cell's position as well as be held by
    // the tile, or it would count in the rules without being drawn in place.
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
    // Cells are listed row by row from y = 0, so the index is y * 4 + x: (2, 1) is 6 and (1, 2) is
    // 9. Holes keep their entry, which is why 16 are expected.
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
    expectPlayerViewAgrees(g);
}

TEST(DriverState, PlayAndAudioFields) {
    Game& g = Game::get();
    Level level;
    // In this mode the limit of 45 is seconds: it must show up as timeLimit, with moveLimit at 0.
    level.mode = 2;
    level.limit = 45;
    g.writeLevel(41, level);
    g.play(41);
    Json st = g.ask("state");
    EXPECT_EQ(num(st.get(), "play.level"), 41);
    EXPECT_EQ(num(st.get(), "play.mode"), 2);
    EXPECT_EQ(num(st.get(), "play.timeLimit"), 45);
    EXPECT_EQ(num(st.get(), "play.moveLimit"), 0);
    // The test sets no star scores or targets, so the figures expected for them rest on defaults
    // from outside it and change with those.
    EXPECT_EQ(num(st.get(), "play.starScores.2"), 30);
    EXPECT_EQ(num(st.get(), "play.gauge"), 39);
    EXPECT_EQ(cJSON_GetArraySize(at(st.get(), "play.goals")), 2);
    EXPECT_EQ(num(st.get(), "play.goals.1.required"), 5);
    expectPlayerViewAgrees(g);
    // The word after state must match whole, and nothing may follow player.
    EXPECT_TRUE(isError(g.ask("state players")));
    EXPECT_TRUE(isError(g.ask("state player board")));
    EXPECT_STREQ(at(st.get(), "audio.music")->valuestring, "game_bg.mp3");
    const cJSON* effects = at(st.get(), "audio.effects");
    int n = cJSON_GetArraySize(effects);
    // The newest effect is the last entry, and an empty list would make its index -1.
    ASSERT_GT(n, 0);
    EXPECT_EQ(num(effects, std::to_string(n - 1) + ".seq"), num(st.get(), "audio.effectCount"));
    EXPECT_STREQ(at(effects, std::to_string(n - 1) + ".name")->valuestring, "remind_down.mp3");
    // The list keeps the latest 200.
    for (int i = 0; i < 210; ++i) g.play(41);
    Json later = g.ask("state");
    // As long as each of the 210 starts plays at least one sound, more than 200 have been played,
    // so exactly 200 shows the cap.
    EXPECT_EQ(cJSON_GetArraySize(at(later.get(), "audio.effects")), 200);
    // With the music switched off a new level starts none.
    g.ask("music off");
    g.play(41);
    // The field must be present and null, as a missing one would fail too. The parsed reply lives
    // only to the end of this expression, so a pointer into it must not be kept.
    EXPECT_TRUE(cJSON_IsNull(at(g.ask("state").get(), "audio.music")));
    // The game is shared by every test in the binary, so the setting has to be put back.
    g.ask("music on");
}
