// Opening a level: the refusals that charge nothing, the level start steps, the board's
// first fill over many shapes and kinds, and what the set-up places on the board.

#include <algorithm>
#include <cmath>
#include <string>

#include "Classes/board/Box.h"
#include "Classes/board/Candy.h"
#include "Classes/board/CoverItem.h"
#include "Classes/board/MyTile.h"
#include "Classes/board/Obstruct.h"
#include "Classes/data/DataManager.h"
#include "engine/nodes/Sprite.h"
#include "tests/play/PlayTestSupport.h"

using namespace pt;

namespace {

// The kind of the fruit at a cell, or -1 where no fruit can take part in a run: no tile, a hole,
// another item type, or a fruit cell without its piece. countRuns asks for cells up to two past
// the last column and row, so a null tile must be answered too.
int kindAt(Box* box, int x, int y) {
    MyTile* t = box->getTile(x, y);
    if (!t || t->getTileType() == TileNone || t->getItemType() != ItemFruit || !t->getCandy())
        return -1;
    return t->getCandy()->getCandyType();
}

// Runs of three neighbouring fruits of one kind, in rows and columns.
int countRuns(Box* box) {
    // Every window of three is counted, not every run: four alike in a row add 2, five add 3. A 3
    // x 3 board of one kind therefore gives 3 rows + 3 columns = 6, the figure the draw limit test
    // expects.
    int runs = 0;
    for (int y = 0; y < box->getBoxHeight(); ++y)
        for (int x = 0; x < box->getBoxWidth(); ++x) {
            int k = kindAt(box, x, y);
            // Without this, neighbouring cells that all answer -1 would count as a run.
            if (k < 0) continue;
            if (kindAt(box, x + 1, y) == k && kindAt(box, x + 2, y) == k) ++runs;
            if (kindAt(box, x, y + 1) == k && kindAt(box, x, y + 2) == k) ++runs;
        }
    return runs;
}

}  // namespace

// Each refused `play` must leave both the lives and the stored level as they were. The state is
// read after every command, so a charge shows up under the command that made it.
TEST(LevelStart, RefusedLevelsChargeNothing) {
    Game& g = Game::get();
    g.writeLevel(1, Level{});
    // The object is cut off before its closing brace, so this file does not parse.
    testsupport::writeFile(g.levelsDir() + "/level002.txt", "{\"boxWidth\": 3");
    // Files the game used to play: a board larger than the screen shows, no target, one fruit
    // kind, text after the object.
    Level big;
    big.width = big.height = 16;
    g.writeLevel(4, big);
    Level noTarget;
    noTarget.targets = "[]";
    g.writeLevel(5, noTarget);
    Level oneKind;
    oneKind.colours = 1;
    g.writeLevel(6, oneKind);
    testsupport::writeFile(g.levelsDir() + "/level008.txt", Level{}.json() + "}}}]]] not json");
    // Files 2 and 8 are written straight to disk, so a level parsed earlier under one of these
    // numbers must not be served from the cache.
    DataManager::getInstance()->purgeLevelCache();
    g.ask("lives 3");
    g.ask("curlevel 1");
    // Level 3 is not written by this test, and "x" is no number. Level 1 is left out because it is
    // valid; it serves below, where only the missing life may refuse it.
    for (const char* cmd : {"play 0", "play 251", "play 2", "play 3", "play x", "play 4", "play 5",
                            "play 6", "play 8"}) {
        Json r = g.ask(cmd);
        EXPECT_TRUE(cJSON_IsString(at(r.get(), "error"))) << cmd;
        Json s = g.ask("state");
        EXPECT_EQ(num(s.get(), "data.lives"), 3) << cmd;
        EXPECT_EQ(num(s.get(), "data.curLevel"), 1) << cmd;
    }
    Json broken = g.ask("play 2");
    ASSERT_TRUE(cJSON_IsString(at(broken.get(), "error")));
    // The message must name the level asked for, not just report a failure.
    EXPECT_NE(
        std::string(at(broken.get(), "error")->valuestring).find("Level 2 could not be loaded"),
        std::string::npos);
    // No life left (and none regenerated: the last one went just now).
    Json clock = g.ask("state");
    g.ask("lasttime " + std::to_string(static_cast<unsigned>(num(clock.get(), "clock"))));
    g.ask("lives 0");
    // Level 1 has a valid file, so the lack of a life is the only reason left to refuse it.
    Json none = g.ask("play 1");
    ASSERT_TRUE(cJSON_IsString(at(none.get(), "error")));
    EXPECT_STREQ(at(none.get(), "error")->valuestring, "no life is left");
    EXPECT_EQ(num(g.ask("state").get(), "data.lives"), 0);
}

TEST(LevelStart, PlayStoresTheLevelTakesALifeAndReplacesTheScene) {
    Game& g = Game::get();
    g.writeLevel(7, Level{});
    // A life regenerated on the way would hide the one taken: the regeneration clock starts now.
    Json clock = g.ask("state");
    g.ask("lasttime " + std::to_string(static_cast<unsigned>(num(clock.get(), "clock"))));
    g.ask("lives 3");
    // Starting from 0 makes any non-zero value below proof that `play` stored a new time.
    g.ask("lastplaytime 0");
    Json r = g.ask("play 7");
    EXPECT_EQ(num(r.get(), "level"), 7);
    // The life, the level number and the event are checked before any time is advanced: they
    // belong to the command itself. The scene is checked only after the short advance below.
    Json s = g.ask("state");
    EXPECT_EQ(num(s.get(), "data.lives"), 2);
    EXPECT_EQ(num(s.get(), "data.curLevel"), 7);
    EXPECT_NE(num(s.get(), "data.lastPlayTime"), 0);
    const cJSON* events = at(s.get(), "analytics.events");
    // The list may hold events from before, so only the newest entry is compared.
    const cJSON* last = cJSON_GetArrayItem(events, cJSON_GetArraySize(events) - 1);
    EXPECT_STREQ(at(last, "event")->valuestring, "startLevel");
    g.ask("advance 0.02");
    ASSERT_NE(g.scene(), nullptr);
    Json after = g.ask("state");
    EXPECT_STREQ(at(after.get(), "scene")->valuestring, "Scene");
    EXPECT_EQ(num(after.get(), "layers.0.tag"), 110);
    EXPECT_EQ(num(after.get(), "play.level"), 7);
    // The level was written with the default size, which is 5 columns wide.
    EXPECT_EQ(num(after.get(), "board.width"), 5);
}

// The first fill leaves no run of three over many shapes and 3 to 7 kinds; the draw limit
// is counted.
TEST(BoardSetUp, FirstFillHasNoRunsOverShapesAndKinds) {
    Game& g = Game::get();
    std::vector<Level> shapes;
    Level rect;
    rect.width = rect.height = 9;
    shapes.push_back(rect);
    Level holes = rect;
    // Zeros are holes. They cut the middle rows into stretches of exactly three cells, the
    // shortest in which a run can form, and also break up several columns.
    holes.bg = {
        {0, 2, 2, 2, 2, 2, 2, 2, 0}, {2, 1, 1, 1, 1, 1, 1, 1, 2}, {1, 1, 0, 1, 1, 1, 0, 1, 1},
        {1, 1, 1, 0, 0, 0, 1, 1, 1}, {1, 1, 1, 0, 0, 0, 1, 1, 1}, {1, 1, 1, 0, 0, 0, 1, 1, 1},
        {1, 1, 0, 1, 1, 1, 0, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1, 0}, {0, 0, 1, 1, 1, 1, 1, 0, 0}};
    shapes.push_back(holes);
    Level gaps = rect;  // animals and empty cells between fruits
    gaps.candy.assign(9, std::vector<int>(9, 1));
    // File rows 1, 4 and 7 are changed at the even columns: c % 4 is 0 at columns 0, 4 and 8,
    // which become empty, and 2 at columns 2 and 6, which get an animal. The odd columns keep
    // their fruits.
    for (int r = 1; r < 9; r += 3)
        for (int c = 0; c < 9; c += 2) gaps.candy[r][c] = (c % 4) ? 2 : 0;
    shapes.push_back(gaps);
    // One column wide, so only vertical runs are possible.
    Level column;
    column.width = 1;
    column.height = 9;
    shapes.push_back(column);
    Level wide;
    wide.width = 9;
    wide.height = 3;
    shapes.push_back(wide);

    int setups = 0, limitHits = 0;
    for (size_t s = 0; s < shapes.size(); ++s) {
        for (int kinds = 3; kinds <= 7; ++kinds) {
            Level level = shapes[s];
            level.colours = kinds;
            g.writeLevel(20, level);
            for (int repeat = 0; repeat < 8; ++repeat) {
                PlayScene* scene = g.play(20);
                ASSERT_NE(scene, nullptr);
                Box* box = scene->getBox();
                ASSERT_NE(box, nullptr);
                ++setups;
                limitHits += box->getDrawLimitHits();
                // A board that hit the limit kept a draw that completes a run, so the checks for
                // no runs hold only for boards without a hit. The hits themselves are bounded
                // after the loops.
                if (box->getDrawLimitHits() == 0) {
                    EXPECT_EQ(countRuns(box), 0) << "shape " << s << ", " << kinds << " kinds";
                    for (int y = 0; y < box->getBoxHeight(); ++y)
                        for (int x = 0; x < box->getBoxWidth(); ++x) {
                            int k = kindAt(box, x, y);
                            if (k < 0) continue;
                            // This is stricter than countRuns, which needs three real fruits: the
                            // board's own test also answers yes for two alike with an animal
                            // between them.
                            EXPECT_FALSE(box->isMatchedForeCandy(k, x, y)) << x << "," << y;
                            // Kinds are numbered from 0, so a level with 3 kinds may show only 0,
                            // 1 and 2.
                            EXPECT_LT(k, kinds);
                        }
                }
            }
        }
    }
    // 5 shapes x 5 numbers of kinds x 8 repeats = 200 set-ups.
    EXPECT_EQ(setups, 200);
    // 200 / 100 = 2, so at most one hit is allowed over all the set-ups together.
    EXPECT_LT(limitHits, setups / 100) << limitHits << " draw-limit hits in " << setups;
    std::printf("[ figure ] %d set-ups, %d draw-limit hits\n", setups, limitHits);
}

// One kind only: every cell that would complete a run keeps its 51st draw, and says so. With
// three kinds or more a free kind is always left (a cell's run test rules out two at most), and
// a level file with fewer is refused; so the parsed level is changed once it is read.
TEST(BoardSetUp, DrawLimitKeepsTheLastDrawAndLogs) {
    Game& g = Game::get();
    Level one;
    one.width = one.height = 3;
    one.colours = 1;
    g.writeLevel(21, one);
    DataManager* data = DataManager::getInstance();
    std::string error;
    // The file with one kind is refused here, which is why the same number is then rewritten with
    // three kinds before it is loaded.
    EXPECT_FALSE(data->checkLevel(21, &error));
    EXPECT_NE(error.find("\"numberOfColours\" is 1, not 3 to 7"), std::string::npos) << error;
    one.colours = 3;
    g.writeLevel(21, one);
    data->setCurLevel(21);
    ze::Dictionary* config = data->getCurLevelConfig();
    ASSERT_NE(config, nullptr) << data->getLevelLoadError();
    // This changes the parsed level in memory, while the file still says 3. The play below has to
    // use this same dictionary; purging the level cache in between would bring the 3 back.
    config->setObject(ze::Number::create(1), "numberOfColours");
    // Empties the log, so that the lines counted below come from this set-up alone.
    g.takeLog();
    PlayScene* scene = g.play(21);
    ASSERT_NE(scene, nullptr);
    // A cell is tested against the fruits to its left and below it, so on a 3 x 3 board only cells
    // with x = 2 or y = 2 can complete a run: 3 + 3 less the shared corner = 5.
    EXPECT_EQ(scene->getBox()->getDrawLimitHits(), 5);  // top row and right column
    int logged = 0;
    for (const auto& line : g.takeLog())
        if (line.find("after 51 draws") != std::string::npos) ++logged;
    EXPECT_EQ(logged, 5);
    EXPECT_EQ(countRuns(scene->getBox()), 6);
}

// The run test looks past a cell without a fruit, and goes on to the row when the column has
// no run.
TEST(BoardSetUp, RunTestLooksPastCellsWithoutFruit) {
    Game& g = Game::get();
    Level level;
    level.width = 3;
    level.height = 3;
    level.candy = {{1, 1, 1}, {2, 1, 1}, {1, 1, 1}};  // an animal at column 0, row 1
    g.writeLevel(22, level);
    PlayScene* scene = g.play(22);
    Box* box = scene->getBox();
    // File rows run from the top and board rows from the bottom, so the last file row is y = 0 and
    // the animal of the middle row stands at (0, 1).
    int below = kindAt(box, 0, 0);
    ASSERT_GE(below, 0);
    EXPECT_TRUE(box->isMatchedForeCandy(below, 0, 2));  // through the animal
    // The first fill applies the same rule, so the top fruit of this column had to be drawn of
    // another kind than the bottom one.
    EXPECT_NE(kindAt(box, 0, 2), below);
    // Row check after a column without a run.
    int left = kindAt(box, 0, 2), mid = kindAt(box, 1, 2);
    // The kinds are random, so a run along the top row can be expected at (2, 2) only when the
    // first two fruits happen to be alike.
    if (left == mid) {
        EXPECT_TRUE(box->isMatchedForeCandy(left, 2, 2));
    }
}

// The centre cell is a hole, yet the file also gives it a fruit, a cover and an obstruction. None
// of these pieces may be made, but the item type from the file stays on the tile.
TEST(BoardSetUp, HolesGetNoPiecesButKeepTheirItemType) {
    Game& g = Game::get();
    Level level;
    level.width = level.height = 3;
    level.bg = {{1, 1, 1}, {1, 0, 1}, {1, 1, 1}};
    level.candy = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    level.jelly = {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    level.lock = {{0, 0, 0}, {0, 4, 0}, {0, 0, 0}};
    g.writeLevel(23, level);
    Box* box = g.play(23)->getBox();
    MyTile* hole = box->getTile(1, 1);
    EXPECT_EQ(hole->getTileType(), TileNone);
    EXPECT_EQ(hole->getItemType(), ItemFruit);
    EXPECT_EQ(hole->getCandy(), nullptr);
    EXPECT_EQ(hole->getCoverItem(), nullptr);
    EXPECT_EQ(hole->getObstruct(), nullptr);
    EXPECT_EQ(hole->getCoverType(), CoverNone);
    Json s = g.ask("state");
    // The centre of a 3 x 3 board is index 4, whichever end the rows are counted from.
    const cJSON* cell = at(s.get(), "board.cells.4");
    EXPECT_EQ(num(cell, "itemType"), 1);
    EXPECT_TRUE(cJSON_IsNull(at(cell, "candyType")));
}

TEST(BoardSetUp, ModeFiveMakesAnEighthOfTheFruitsDirtyButNeverKindSix) {
    Game& g = Game::get();
    Level level;
    level.width = level.height = 9;
    level.colours = 7;
    level.mode = 5;
    g.writeLevel(24, level);
    int dirty = 0, candidates = 0;
    for (int repeat = 0; repeat < 8; ++repeat) {
        Box* box = g.play(24)->getBox();
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) {
                Candy* c = box->getTile(x, y)->getCandy();
                ASSERT_NE(c, nullptr);
                // Kind six is kept out of both counts. With seven kinds drawn evenly, counting it
                // would pull the expected share down from 0.125 to about 0.107.
                if (c->getCandyType() == Fruit6) {
                    EXPECT_FALSE(c->getIsDirty());
                    continue;
                }
                ++candidates;
                if (c->getIsDirty()) ++dirty;
            }
    }
    // Of 8 x 81 = 648 fruits about 555 are candidates, which gives the share a standard deviation
    // of about 0.014. The bounds around 0.125 thus leave room for about three deviations on either
    // side.
    double share = static_cast<double>(dirty) / candidates;
    EXPECT_GT(share, 0.08);
    EXPECT_LT(share, 0.18);
    // The same level in mode 1 is the counter-check: no fruit may be dirty.
    level.mode = 1;
    g.writeLevel(24, level);
    Box* box = g.play(24)->getBox();
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_FALSE(box->getTile(x, y)->getCandy()->getIsDirty());
}

TEST(BoardSetUp, CoversObstructionsAndExitsArePlacedAtTheirCells) {
    Game& g = Game::get();
    Level level;
    level.width = 6;
    level.height = 4;
    level.bg = {{2, 2, 2, 2, 2, 2}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, {3, 1, 3, 1, 1, 1}};
    // Only the top file row is given, which is y = 3 on this board of four rows; columns 0 to 3
    // get the cover types 1 to 4.
    level.jelly = {{1, 2, 3, 4, 0, 0}};
    level.lock = {{0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 0}};
    g.writeLevel(25, level);
    Box* box = g.play(25)->getBox();
    ze::Sprite* image = box->getBoxBgImage();
    for (int c = 0; c < 4; ++c) {
        MyTile* t = box->getTile(c, 3);
        ASSERT_NE(t->getCoverItem(), nullptr) << c;
        EXPECT_EQ(t->getCoverType(), c + 1);
        EXPECT_EQ(t->getCoverItem()->getParent(), image);
        EXPECT_EQ(t->getCoverItem()->getZOrder(), 1);
        EXPECT_EQ(t->getCoverItem()->getPosition(), box->convertToPosition(c, 3));
        // The drawing order in a cell is cover 1, fruit 3, obstruction 4, so a cover lies under
        // the fruit and an obstruction over it.
        EXPECT_EQ(t->getCandy()->getZOrder(), 3);
    }
    for (int type = 1; type <= 11; ++type) {
        // Six types fill each row, from y = 2 downwards: type 1 is at (0, 2), type 6 at (5, 2),
        // type 7 at (0, 1) and type 11 at (4, 1).
        int x = (type - 1) % 6, y = 2 - (type - 1) / 6;
        MyTile* t = box->getTile(x, y);
        ASSERT_NE(t->getObstruct(), nullptr) << type;
        EXPECT_EQ(t->getObstructType(), type);
        EXPECT_EQ(t->getObstruct()->getZOrder(), 4);
        EXPECT_EQ(t->getObstruct()->getPosition(), box->convertToPosition(x, y));
        EXPECT_EQ(t->getCandy() != nullptr, type == 1) << type;  // only the cage holds a fruit
    }
    // Exit markers hang below the two exit cells and pulse.
    int markers = 0;
    for (ze::Node* child : image->getChildren()) {
        auto* s = dynamic_cast<ze::Sprite*>(child);
        // The board image also carries the other pieces as children, so the markers are picked out
        // by their frame name.
        if (!s || s->getDisplayFrameName() != "exitIndict.png") continue;
        ++markers;
        float cx = s->getPositionX();
        // Turns a centre back into its column, from centre = 6 + 69 * (col + 0.5). For column 2
        // that is 178.5, and (178.5 - 6) / 69 - 0.5 = 2.
        int col = static_cast<int>(std::lround((cx - 6) / 69 - 0.5));
        EXPECT_TRUE(col == 0 || col == 2) << col;
        ze::Vec2 centre = box->convertToPosition(col, 0);
        // Half a cell, 34.5, plus half the marker's height puts its top edge on the lower edge of
        // the exit cell.
        EXPECT_NEAR(s->getPositionY(), centre.y - 34.5f - s->getContentSize().height * 0.5f, 0.01);
        EXPECT_GT(s->getNumberOfRunningActions(), 0u);
    }
    EXPECT_EQ(markers, 2);
}

TEST(BoardSetUp, LevelFourGetsItsSpecialsBeforeTheSlideIn) {
    Game& g = Game::get();
    Level level;
    level.width = 7;
    level.height = 9;
    g.writeLevel(4, level);
    Json before = g.ask("state");
    // Effects numbered above this count were played by this level's start; older ones in the list
    // are passed over.
    double seq = num(before.get(), "audio.effectCount");
    g.ask("lives 5");
    g.ask("play 4");
    // The advance is kept this short so that the specials are seen while the board is still on its
    // way in.
    g.ask("advance 0.02");
    Box* box = g.scene()->getBox();
    EXPECT_EQ(box->getTile(3, 4)->getCandy()->getBombType(), BombHorn);
    EXPECT_EQ(box->getTile(3, 5)->getCandy()->getBombType(), BombRect);
    EXPECT_LT(box->getBoxBgImage()->getPositionX(), 0);  // still sliding in
    Json s = g.ask("state");
    std::vector<std::string> played;
    const cJSON* e = nullptr;
    // The macro expands to a loop header, so the `if` with its push_back is the whole loop body.
    cJSON_ArrayForEach(e, at(s.get(), "audio.effects")) if (num(e, "seq") > seq)
        played.push_back(at(e, "name")->valuestring);
    EXPECT_NE(std::find(played.begin(), played.end(), "stripe_create.mp3"), played.end());
    EXPECT_NE(std::find(played.begin(), played.end(), "bomb_create.mp3"), played.end());
    // The same file as another level number has no specials.
    g.writeLevel(26, level);
    Box* other = g.play(26)->getBox();
    EXPECT_EQ(other->getTile(3, 4)->getCandy()->getBombType(), BombNone);
}

TEST(BoardSetUp, AnimalsStillToDropAndTheirInterval) {
    Game& g = Game::get();
    Level level;
    level.limit = 30;
    // The single file row is the top one, y = 4 at the default height, with an animal in column 0.
    level.candy = {{2, 1, 1, 1, 1}};
    level.targets = R"([{"candyType":1,"candyNum":5},{"candyType":8,"candyNum":3}])";
    g.writeLevel(27, level);
    Box* box = g.play(27)->getBox();
    EXPECT_TRUE(box->getAnimalGenerated());
    // Three animals are asked for and one is already on the board, so 3 - 1 = 2 are still to drop.
    // The interval of 10 equals the limit of 30 divided by the three.
    EXPECT_EQ(box->getAnimalsToGenerate(), 2);
    EXPECT_EQ(box->getAnimalInterval(), 10);
    EXPECT_EQ(box->getTile(0, 4)->getCandy()->getCandyType(), AnimalCandy);
}

TEST(BoardSetUp, SlidesInAndOut) {
    Game& g = Game::get();
    g.writeLevel(28, Level{});
    PlayScene* scene = g.play(28);
    Box* box = scene->getBox();
    ze::Rect r = box->getRect();
    // Five columns of 69 each give 345.
    EXPECT_FLOAT_EQ(r.size.width, 5 * 69);
    g.ask("advance 0.5");
    ze::Vec2 p = box->getBoxBgImage()->getPosition();
    // The image is placed by its centre, so it rests at the origin of the rectangle plus half its
    // size.
    EXPECT_NEAR(p.x, r.origin.x + r.size.width / 2, 0.01);
    EXPECT_NEAR(p.y, r.origin.y + r.size.height / 2, 0.01);
    scene->candyMoveAway();
    g.ask("advance 0.5");
    // The board leaves to the right, to x = 1278, whereas it came in from negative x.
    EXPECT_NEAR(box->getBoxBgImage()->getPositionX(), 1.5 * 852, 0.01);
}
