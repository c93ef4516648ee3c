// The map's and the goal dialog's own behaviour on the real art: the goal dialog's title,
// stars and target slots, a start with the last life, the map's clouds, coin display and
// culling.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/data/DataManager.h"
#include "Classes/data/StoreAssets.h"
#include "Classes/map/LevelGoalLayer.h"
#include "Classes/map/MapScene.h"
#include "engine/actions/Actions.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/Redraw.h"
#include "engine/base/Touch.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/MenuItem.h"
#include "services/inventory/Inventory.h"
#include "support/ArtFixture.h"
#include "support/Files.h"
#include "support/RedrawCheck.h"

namespace {

// Builds small 3 × 3 levels as JSON text and opens the goal dialog and the map on them, then reads
// the resulting nodes by tag, z order and position. The fixture puts a virtual clock, a save file
// and the level files in a temporary directory before anything is opened, so a test sets its state
// through DataManager or setBalance first and creates the layer afterwards. Opened layers hang in
// the fixture's scene, and time moves when a test calls step or advance. The cloud and redraw
// tests rely on this to compare exact positions frame by frame.
std::string level(int mode, const std::string& jelly, const std::string& targets) {
    // The first cell of the third tile_bg row is 0, a hole in the board. The cover goal test puts
    // ice on that cell to see that it is left out of the count.
    return R"({"gameModeName":)" + std::to_string(mode) +
           R"(,"boxWidth":3,"boxHeight":3,"numberOfColours":5,"Limit":20,"randomSeed":1,)"
           R"("tile_bg":[[1,1,1],[1,1,1],[0,1,1]],"tile_jelly":)" +
           jelly +
           R"(,"tile_candy":[[0,0,0],[0,0,0],[0,0,0]],"tile_lock":[[0,0,0],[0,0,0],[0,0,0]],)"
           R"("candyTarget":)" +
           targets + "}";
}
const char* kNoIce = "[[0,0,0],[0,0,0],[0,0,0]]";
const char* kTwoTargets = R"([{"candyType":2,"candyNum":10},{"candyType":5,"candyNum":7}])";

class MapPieces : public artfixture::ArtTest {
  protected:
    // The clock goes in before the save and the inventory are opened, and the level cache and
    // coins held by the DataManager singleton are dropped so that nothing carries over from an
    // earlier test. Levels 1 to 3 exist afterwards; a test that needs another level writes it
    // first.
    void SetUp() override {
        ArtTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be
        // checked here before going on.
        if (HasFatalFailure()) return;
        m_clock = std::make_unique<ze::VirtualClock>(5000000, 1804680000);
        ze::Clock::set(m_clock.get());
        ze::FileUtils::getInstance()->setWritablePath(m_tmp / "data");
        ze::UserDefault::getInstance()->open(m_tmp / "save.db");
        ze::FileUtils::getInstance()->addSearchPath(m_tmp / "level", true);
        ASSERT_TRUE(StoreAssets::startInventory());
        DataManager* data = DataManager::getInstance();
        data->purgeLevelCache();
        data->flushCoins();
        data->setCurDate("");  // no daily gift panel
        for (int n = 1; n <= 3; ++n) writeLevel(n, level(1, kNoIce, kTwoTargets));
    }
    // The base fixture is torn down first, while the clock and the save are still in place. The
    // clock pointer is cleared last, before m_clock is destroyed with the fixture, so that no
    // dangling pointer stays behind in ze::Clock.
    void TearDown() override {
        ArtTest::TearDown();
        DataManager::getInstance()->purgeLevelCache();
        ze::UserDefault::getInstance()->close();
        ze::Clock::set(nullptr);
    }
    // Writes level n under a three-digit name, so 2 becomes level/level002.txt. The cache is
    // purged after the write because a test may replace a level it has already opened, as the
    // cover goal test does with level 1.
    void writeLevel(int n, const std::string& text) {
        char name[32];
        std::snprintf(name, sizeof name, "level/level%03d.txt", n);
        testsupport::writeFile(m_tmp / name, text);
        DataManager::getInstance()->purgeLevelCache();
    }
    // Reaches the wanted balance by giving or taking the difference: from 5 to 1 it takes 4, and
    // an equal balance moves nothing. The flush makes DataManager drop its coin state after the
    // inventory was changed behind its back.
    static void setBalance(const char* item, int value) {
        zs::Inventory* inv = zs::Inventory::getInstance();
        int now = inv->getBalance(item);
        if (value > now) inv->give(item, value - now);
        if (value < now) inv->take(item, now - value);
        DataManager::getInstance()->flushCoins();
    }
    // The current level must be set before create(), since the dialog takes no level argument. The
    // scene holds the dialog at z 40 under tag 105, the tag by which the last-life test sees that
    // it has gone.
    LevelGoalLayer* openGoal(int levelNumber) {
        DataManager::getInstance()->setCurLevel(static_cast<unsigned>(levelNumber));
        LevelGoalLayer* goal = LevelGoalLayer::create();
        EXPECT_NE(goal, nullptr);
        if (goal) m_scene->addChild(goal, 40, 105);
        return goal;
    }
    // Follows one child tag per step, so {1, 2} means child 2 of child 1. A missing link turns the
    // rest of the walk into nullptr instead of a crash, which lets callers assert once on the
    // result.
    static ze::Node* path(ze::Node* n, std::initializer_list<int> tags) {
        for (int t : tags) n = n ? n->getChildByTag(t) : nullptr;
        return n;
    }
    MapScene* openMap() {
        MapScene* map = MapScene::create();
        EXPECT_NE(map, nullptr);
        if (map) m_scene->addChild(map, 0, MapScene::kMapLayerTag);
        return map;
    }
    // Looks at direct children only. The tests use z as a mark of kind: 15 for clouds in the
    // content layer, 20 for flying coins on the map.
    static int childrenAtZ(ze::Node* n, int z) {
        int count = 0;
        for (ze::Node* c : n->getChildren()) count += c->getZOrder() == z;
        return count;
    }

    testsupport::TempDir m_tmp{"zmap"};
    // ze::Clock holds a plain pointer to this object, so it has to live until TearDown has reset
    // the clock.
    std::unique_ptr<ze::VirtualClock> m_clock;
};

TEST_F(MapPieces, GoalDialogTitleShiftAndEarnedStars) {
    struct Case {
        int level, state;
        bool shifted;
        bool lit[3];
    };
    // The number of lit stars is the state less one: state 1 lights none and state 4 lights three.
    // Levels 100 and 101 stand on either side of the point where the title starts to shift.
    const Case cases[] = {
        {100, 1, false, {false, false, false}},
        {101, 3, true, {true, true, false}},
        {2, 2, false, {true, false, false}},
        {3, 4, false, {true, true, true}},
    };
    for (const Case& c : cases) {
        writeLevel(c.level, level(1, kNoIce, kTwoTargets));
        DataManager::getInstance()->setLevelState(c.level, c.state);
        LevelGoalLayer* goal = openGoal(c.level);
        ASSERT_NE(goal, nullptr);
        ze::Node* panel = goal->getChildByTag(1);
        ze::Node* title = path(goal, {1, 1});
        ASSERT_TRUE(panel && title) << c.level;
        float w = title->getContentSize().width;
        // The title stands at 40% of the panel's width, moved left by 12% of its own width when
        // shifted. With a panel 500 wide and a title 100 wide that is 200, or 188 when shifted.
        float expected = panel->getContentSize().width * 0.4f - (c.shifted ? w * 0.12f : 0.f);
        EXPECT_NEAR(title->getPositionX(), expected, 1e-3) << c.level;
        for (int i = 0; i < 3; ++i) {
            // The star holders carry tags 10, 11 and 12, and the lit picture is child 1 of its
            // holder.
            ze::Node* lit = path(panel, {10 + i, 1});
            ASSERT_NE(lit, nullptr);
            EXPECT_EQ(lit->isVisible(), c.lit[i]) << "level " << c.level << " star " << i;
        }
        // Takes the dialog away before the next case, so that two dialogs never share tag 105.
        goal->removeFromParent();
    }
}

TEST_F(MapPieces, CoverGoalTakesTheLastSlotInModesThreeAndFour) {
    const std::string fourFruits = R"([{"candyType":0,"candyNum":5},{"candyType":1,"candyNum":6},)"
                                   R"({"candyType":2,"candyNum":7},{"candyType":3,"candyNum":8}])";
    // Ice on five cells, one of them a hole (not counted).
    writeLevel(1, level(3, "[[1,2,0],[0,1,0],[1,0,1]]", fourFruits));
    DataManager* data = DataManager::getInstance();
    // A leftover count from an earlier game: opening the dialog has to bring it back to 0.
    data->setCurJerryClear(9);
    LevelGoalLayer* goal = openGoal(1);
    ASSERT_NE(goal, nullptr);
    // The ice lies on five cells, and the one in the hole drops out, which leaves 4. The cell with
    // value 2 counts once, so cells are counted and not layers.
    EXPECT_EQ(data->getCurJerryGoal(), 4u);
    EXPECT_EQ(data->getCurJerryClear(), 0u);
    ASSERT_NE(data->getCandyTarget(), nullptr);
    // The cover goal is shown as a slot but is not added to the candy targets, which stay at four.
    EXPECT_EQ(data->getCandyTarget()->count(), 4u);
    ze::Node* inner = path(goal, {1, 2});
    ASSERT_NE(inner, nullptr);
    std::vector<ze::Node*> icons;
    for (ze::Node* c : inner->getChildren())
        if (c->getChildByTag(1)) icons.push_back(c);  // slots carry their count label
    ASSERT_EQ(icons.size(), 5u);
    // Five slots share the width between margins of 5% on both sides, with an icon in the middle
    // of its share. For a width of 400 the margin is 20, the step 72 and the first icon stands at
    // 56.
    float iw = inner->getContentSize().width, m = iw * 0.05f, step = (iw - 2 * m) / 5;
    for (size_t i = 0; i < icons.size(); ++i)
        EXPECT_NEAR(icons[i]->getPositionX(), m + step * (static_cast<float>(i) + 0.5f), 1e-3);
    auto* last = dynamic_cast<ze::LabelTTF*>(icons.back()->getChildByTag(1));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getString(), "4");

    // Mode 1: one slot a target, no cover goal.
    goal->removeFromParent();
    // The same ice and the same fruits, so the mode is the only thing that changes the result.
    writeLevel(1, level(1, "[[1,2,0],[0,1,0],[1,0,1]]", fourFruits));
    goal = openGoal(1);
    EXPECT_EQ(data->getCurJerryGoal(), 0u);
    int slots = 0;
    for (ze::Node* c : path(goal, {1, 2})->getChildren()) slots += c->getChildByTag(1) != nullptr;
    EXPECT_EQ(slots, 4);
}

TEST_F(MapPieces, StartingWithTheLastLifeTakesItAndOpensTheLevel) {
    setBalance("life_count", 1);
    // Sets the last cut to the present moment of the virtual clock, so the time since then starts
    // from zero and stays at the half second advanced below.
    DataManager::getInstance()->setLastCutLifeTime(m_clock->millis());
    LevelGoalLayer* goal = openGoal(1);
    ASSERT_NE(goal, nullptr);
    advance(0.5f);
    // The dialog is gone from the scene once this returns, so goal must not be used after it.
    goal->onStart(nullptr);
    EXPECT_EQ(DataManager::getInstance()->getLifeCount(), 0u);
    EXPECT_EQ(m_scene->getChildByTag(105), nullptr);
    // The running scene is read after a step of no length, which gives the director a turn to
    // switch scenes without moving time on.
    step(0);
    ze::Scene* running = ze::Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_NE(running->getChildByTag(110), nullptr);
}

TEST_F(MapPieces, CloudsCoverOnlyLevelsMoreThanTenBeyondTheFarthest) {
    MapScene* map = openMap();
    ASSERT_NE(map, nullptr);
    // With the farthest level at 1, the levels up to 11 are clear and the remaining 239 carry
    // three clouds, 717 in total. With the farthest at 40 the clear levels end at 50, leaving 600.
    EXPECT_EQ(childrenAtZ(map->getContentLayer(), 15), (250 - 11) * 3);
    map->removeFromParent();
    // Set between the two maps, because the clouds are counted on a map created after the change.
    DataManager::getInstance()->setFarthest(40);
    map = openMap();
    EXPECT_EQ(childrenAtZ(map->getContentLayer(), 15), (250 - 50) * 3);
    // The states are indexed from 0, so entry 39 is level 40, the farthest one, and entry 40 is
    // the first locked level.
    EXPECT_EQ(map->getShownStates()[39], 1);
    EXPECT_EQ(map->getShownStates()[40], 0);
    EXPECT_TRUE(map->getLevelButton(40)->isEnabled());
    EXPECT_FALSE(map->getLevelButton(41)->isEnabled());
}

TEST_F(MapPieces, CloudsOffScreenAreHiddenAndRunNoActions) {
    MapScene* map = openMap();
    ASSERT_NE(map, nullptr);
    // A few frames have to pass before visibility is read, so that the map has settled which
    // clouds are on screen.
    for (int i = 0; i < 3; ++i) step(1.f / 60);
    int clouds = 0, shown = 0, acting = 0;
    for (ze::Node* c : map->getContentLayer()->getChildren()) {
        if (c->getZOrder() != 15) continue;
        ++clouds;
        shown += c->isVisible();
        acting += c->getNumberOfRunningActions() > 0;
    }
    EXPECT_EQ(clouds, (250 - 11) * 3);
    EXPECT_EQ(shown, 0) << "at level 1 no cloud is on screen";
    EXPECT_EQ(acting, 0);
    EXPECT_EQ(map->getShownCloudCount(), 0);
}

TEST_F(MapPieces, CloudSwayIsItsFourMovesWorkedOutFromTheClock) {
    struct Case {
        float t, step, offset;
    };
    // The sway goes 10 left, 10 right, 10 right and 10 left, with a step for the length of one
    // move, so it repeats after four steps. At t 7 and step 2 the fourth move is half done: 10 − 5
    // = 5. At 1000.5 and step 1, 250 full rounds drop out and 0.5 gives −5. A time before the
    // start gives 0 and does not wrap round.
    const Case cases[] = {{0, 1, 0},     {0.5f, 1, -5},     {1, 1, -10},      {1.5f, 1, -5},
                          {2, 1, 0},     {2.5f, 1, 5},      {3, 1, 10},       {3.5f, 1, 5},
                          {4, 1, 0},     {4.25f, 1, -2.5f}, {3, 2, -5},       {7, 2, 5},
                          {4.5f, 3, -5}, {10.5f, 3, 5},     {1000.5f, 1, -5}, {-1, 1, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(MapScene::cloudSwayOffset(c.t, c.step), c.offset, 1e-3f)
            << "t " << c.t << ", step " << c.step;
}

TEST_F(MapPieces, ACloudScrolledIntoViewStandsWhereItsSwayWouldHaveTakenIt) {
    MapScene* map = openMap();
    ASSERT_NE(map, nullptr);
    // The clouds in the order they were made (three a level, their moves 1, 2 and 3 s long),
    // where they were placed, and beside them nodes that sway by the moves themselves.
    std::vector<ze::Node*> clouds;
    // Recorded before the first step, while the clouds still stand at their unswayed places.
    std::vector<float> placed;
    for (ze::Node* c : map->getContentLayer()->getChildren())
        if (c->getZOrder() == 15) {
            clouds.push_back(c);
            placed.push_back(c->getPositionX());
        }
    ASSERT_FALSE(clouds.empty());
    // These reference nodes start swaying before any frame has run since the map was made, so
    // their time and the clouds' time agree. Node s moves in steps of s + 1 seconds, which matches
    // clouds[i] through i % 3.
    ze::Node* swaying[3];
    for (int s = 0; s < 3; ++s) {
        swaying[s] = ze::Node::create();
        m_scene->addChild(swaying[s]);
        float d = static_cast<float>(s + 1);
        swaying[s]->runAction(ze::RepeatForever::create(ze::Sequence::create(
            {ze::MoveBy::create(d, ze::Vec2(-10, 0)), ze::MoveBy::create(d, ze::Vec2(10, 0)),
             ze::MoveBy::create(d, ze::Vec2(10, 0)), ze::MoveBy::create(d, ze::Vec2(-10, 0))})));
    }
    // Uneven frame counts bring the clouds into view at different points of their sway. They were
    // hidden until then, so a cloud that merely resumed from where it was hidden would be out of
    // place.
    for (int frames : {100, 77, 230}) {
        for (int i = 0; i < frames; ++i) step(1.f / 60);
        // Off to the clouds, then back to level 1 for the next round.
        map->scrollContentTo(map->getLevelButton(14)->getPositionY() * -1 + 500);
        step(1.f / 60);
        int shown = 0;
        for (size_t i = 0; i < clouds.size(); ++i) {
            if (!clouds[i]->isVisible()) continue;
            ++shown;
            EXPECT_NEAR(clouds[i]->getPositionX() - placed[i], swaying[i % 3]->getPositionX(),
                        0.02f)
                << "cloud " << i << " after " << frames << " frames";
        }
        EXPECT_GT(shown, 0);
        // Some clouds must stay hidden, otherwise the test would say nothing about culling.
        EXPECT_LT(shown, static_cast<int>(clouds.size()));
        EXPECT_EQ(shown, map->getShownCloudCount());
        map->scrollContentTo(map->getHighestY());
        step(1.f / 60);
        EXPECT_EQ(map->getShownCloudCount(), 0);
    }
}

TEST_F(MapPieces, TheMapAtRestWithThePinOffScreenAsksForNoRedraw) {
    DataManager::getInstance()->setFarthest(200);  // the pin at 200, no cloud below 211
    MapScene* map = openMap();
    ASSERT_NE(map, nullptr);
    // The content is moved by minus the button's height plus 500, which brings that button to 500.
    // Level 120 is far from both the pin and the first cloud.
    map->scrollContentTo(map->getLevelButton(120)->getPositionY() * -1 + 500);
    step(1.f / 60);
    // Scrolling may itself have asked for a redraw, so the pending request is cleared before the
    // quiet frames are watched.
    ze::takeRedrawRequest();
    for (int i = 0; i < 90; ++i) {
        step(1.f / 60);
        ASSERT_FALSE(ze::isRedrawRequested()) << "frame " << i;
    }
    // On to the pin: it shows, and its pulse draws every frame.
    map->scrollContentTo(map->getLevelButton(200)->getPositionY() * -1 + 500);
    step(1.f / 60);
    for (int i = 0; i < 5; ++i) {
        // Cleared before each step, so that a request left from the previous frame cannot pass for
        // a new one.
        ze::takeRedrawRequest();
        step(1.f / 60);
        EXPECT_TRUE(ze::isRedrawRequested()) << "frame " << i;
    }
}

TEST_F(MapPieces, CoinsFlyInWhenTheBalanceRisesAndNotWhenItFalls) {
    setBalance("currency_coin", 100);
    MapScene* map = openMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getCoinText(), "100");
    EXPECT_EQ(childrenAtZ(map, 20), 0);
    DataManager::getInstance()->giveCurCoins(50);
    // The coins appear at once, while the label still shows the old balance until the animation
    // has run.
    EXPECT_EQ(childrenAtZ(map, 20), 5);    // five flying coins
    EXPECT_EQ(map->getCoinText(), "100");  // the label counts after 0.5 s
    advance(2.0f);
    EXPECT_EQ(childrenAtZ(map, 20), 0);
    EXPECT_EQ(map->getCoinText(), "150");
    // A fall of 120 from 150 updates the label directly to 30, without flying coins.
    DataManager::getInstance()->takeCurCoins(120);
    ze::NotificationCenter::getInstance()->postNotification("CoinNumberChanged");
    EXPECT_EQ(map->getCoinText(), "30");
    EXPECT_EQ(childrenAtZ(map, 20), 0);
}

TEST_F(MapPieces, ButtonsOffScreenAreCulled) {
    MapScene* map = openMap();
    ASSERT_NE(map, nullptr);
    step(1.f / 60);
    ze::MenuItemSprite* first = map->getLevelButton(1);
    ze::MenuItemSprite* far = map->getLevelButton(200);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(far->isVisible());
    map->scrollContentTo(far->getPositionY() * -1 + 500);
    // Culling is brought up to date by a direct call here, without running a frame after the
    // scroll.
    map->updateCulling();
    EXPECT_TRUE(far->isVisible());
    EXPECT_FALSE(first->isVisible());
}

TEST_F(MapPieces, TheMapCoastsTheSameRedrawnInPartOrWhole) {
    // The map coasting and springing back, its pin pulsing and its clouds drifting, drawn after
    // every frame only where it changed and whole: the same pictures.
    MapScene* map = openMap();
    ASSERT_NE(map, nullptr);
    step(1.f / 60);
    testsupport::RedrawCheck check(2);
    ASSERT_TRUE(check.ready());
    // Where the clouds begin (beyond level 11), then a flick each way.
    map->scrollContentTo(map->getLevelButton(12)->getPositionY() * -1 + 400);
    auto* touches = ze::TouchDispatcher::getInstance();
    // The finger travels 100 one way and then 100 the other, in two moves before it lifts, so that
    // there is movement for the map to coast on.
    for (float direction : {-1.f, 1.f}) {
        touches->touchBegan(0, ze::Vec2(400, 700));
        touches->touchMoved(0, ze::Vec2(400, 700 + direction * 40));
        touches->touchMoved(0, ze::Vec2(400, 700 + direction * 100));
        touches->touchEnded(0, ze::Vec2(400, 700 + direction * 100));
        EXPECT_TRUE(map->isCoasting());
        // Bounded at 600 frames, ten seconds of virtual time, so that a map that never comes to
        // rest ends the loop too.
        for (int i = 0; i < 600 && map->isCoasting(); ++i) step(1.f / 60);
        for (int i = 0; i < 40; ++i) step(1.f / 60);  // at rest: the pin and the clouds
        ASSERT_EQ(check.mismatch(), "");
    }
    // Guards against an empty success: enough frames must have been compared, and enough of them
    // drawn in part, for equal pictures to mean something.
    EXPECT_GT(check.compared(), 40);
    EXPECT_GT(check.partialFrames(), 20);
}

}  // namespace
