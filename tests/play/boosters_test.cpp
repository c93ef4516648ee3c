// Boosters through the real touch path: the buttons are tapped where the driver's state shows
// them, the finger aims on the board with down, move and up. Prices, refusal and acceptance,
// leaving booster mode without charge, sliding off, the row sweep's timing, the colour
// booster's marks, and a row with a caged fruit and a line bomb.

#include <algorithm>
#include <cmath>
#include <string>

#include "Classes/board/CoverItem.h"
#include "Classes/board/Obstruct.h"
#include "Classes/data/DataManager.h"
#include "engine/base/NotificationCenter.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "tests/play/MovesTestSupport.h"

using namespace mt;

namespace {

pt::Level boosterLevel(int w = 7, int h = 7) {
    pt::Level l;
    l.width = w;
    l.height = h;
    l.colours = 5;
    l.limit = 30;
    l.bg = grid(w, h, 1);
    l.bg[0] = std::vector<int>(w, TileEntrance);
    l.targets = R"([{"candyType":0,"candyNum":90}])";
    return l;
}

void setCoins(unsigned n) {
    DataManager* d = DataManager::getInstance();
    if (d->getCurCoins() > 0) d->takeCurCoins(d->getCurCoins());
    if (n > 0) d->giveCurCoins(n);
    ASSERT_EQ(d->getCurCoins(), n);
    pt::Game::get().ask("advance 0.05");  // the inventory's balance events arrive
}

unsigned coins() {
    return DataManager::getInstance()->getCurCoins();
}

pt::Json playState() {
    return pt::Game::get().ask("state");
}

const cJSON* booster(const pt::Json& state, int kind) {
    const cJSON* list = pt::at(state.get(), "play.boosters");
    const cJSON* b = nullptr;
    cJSON_ArrayForEach(
        b, list) if (cJSON_GetNumberValue(cJSON_GetObjectItem(b, "kind")) == kind) return b;
    return nullptr;
}

void tapBooster(int kind) {
    pt::Json s = playState();
    const cJSON* b = booster(s, kind);
    ASSERT_NE(b, nullptr) << "booster " << kind;
    char line[64];
    std::snprintf(line, sizeof line, "tap %d %d",
                  static_cast<int>(cJSON_GetNumberValue(cJSON_GetObjectItem(b, "x"))),
                  static_cast<int>(cJSON_GetNumberValue(cJSON_GetObjectItem(b, "y"))));
    pt::Game::get().ask(line);
}

bool boosterMode() {
    return cJSON_IsTrue(pt::at(playState().get(), "play.boosterMode"));
}

void finger(const char* what, float x, float y) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %d %d", what, static_cast<int>(x), static_cast<int>(y));
    pt::Json j = pt::Game::get().ask(line);
    ASSERT_EQ(cJSON_GetObjectItem(j.get(), "error"), nullptr) << line;
}

void fingerAt(const char* what, int c, int r) {
    ze::Vec2 p = cellCentre(c, r);
    finger(what, p.x, p.y);
}

std::vector<Cell> markedCells() {
    std::vector<Cell> out;
    const cJSON* xy = nullptr;
    pt::Json s = playState();
    cJSON_ArrayForEach(xy, pt::at(s.get(), "play.markedCells"))
        out.push_back({static_cast<int>(cJSON_GetArrayItem(xy, 0)->valuedouble),
                       static_cast<int>(cJSON_GetArrayItem(xy, 1)->valuedouble)});
    std::sort(out.begin(), out.end());
    return out;
}

// Counts the changes of the inventory's coin balance while it lives.
struct CoinChanges {
    int count = 0;
    CoinChanges() {
        ze::NotificationCenter::getInstance()->addObserver(this, "onCurrencyBalanceChanged",
                                                           [this](ze::Ref*) { ++count; });
    }
    ~CoinChanges() {
        ze::NotificationCenter::getInstance()->removeObserver(this, "onCurrencyBalanceChanged");
    }
};

// Plain background kinds on every fruit (animals stay).
void paintFruits() {
    for (int y = 0; y < box()->getBoxHeight(); ++y)
        for (int x = 0; x < box()->getBoxWidth(); ++x)
            if (MyTile* t = box()->getTile(x, y);
                t->getItemType() == ItemFruit && t->getObstructType() == ObstructNone)
                set(x, y, backgroundKind(x, y));
}

int countLines(const std::vector<std::string>& log, const std::string& text) {
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& l) {
        return l.find(text) != std::string::npos;
    }));
}

}  // namespace

TEST(Boosters, BarShowsTheCatalogueWithItsPrices) {
    start(70, boosterLevel());
    pt::Json s = playState();
    const int prices[] = {0, 150, 250, 250, 300};
    float lastX = -1;
    for (int kind = 1; kind <= 4; ++kind) {
        const cJSON* b = booster(s, kind);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(cJSON_GetNumberValue(cJSON_GetObjectItem(b, "price")), prices[kind]);
        EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(b, "enabled")));
        const float x = static_cast<float>(cJSON_GetNumberValue(cJSON_GetObjectItem(b, "x")));
        EXPECT_GT(x, lastX);
        lastX = x;
    }
    EXPECT_EQ(PlayScene::boosterPrice(0), 300u);
    EXPECT_EQ(PlayScene::boosterPrice(5), 0u);
    EXPECT_EQ(PlayScene::boosterPrice(-1), 0u);
}

TEST(Boosters, RefusedAt120AcceptedAt150AndTheBalanceDropsOnceAtTheLift) {
    PlayScene* scene = start(71, boosterLevel());
    setCoins(120);
    for (int kind = 1; kind <= 4; ++kind) {
        tapBooster(kind);
        EXPECT_FALSE(boosterMode()) << kind;
    }
    EXPECT_EQ(coins(), 120u);

    setCoins(150);
    tapBooster(1);
    ASSERT_TRUE(boosterMode());
    EXPECT_EQ(coins(), 150u);  // nothing is taken at the press
    pt::Json s = playState();
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(booster(s, 1), "enabled")));
    for (int kind = 2; kind <= 4; ++kind)
        EXPECT_FALSE(cJSON_IsTrue(cJSON_GetObjectItem(booster(s, kind), "enabled")));
    // A press on another booster (through the scene: its button is disabled) does nothing.
    scene->useItem(scene->getItemMenu()->getChildByTag(2));
    EXPECT_TRUE(boosterMode());
    EXPECT_EQ(scene->getActiveTool(), 1);
    EXPECT_EQ(scene->getSelectedTool(), 1);
    pt::Game::get().ask("advance 0.5");
    EXPECT_EQ(scene->getBoosterTip()->getDisplayFrameName(), "tool_tips_1.png");
    EXPECT_FALSE(scene->getPauseItem()->isEnabled());

    pt::Game::get().takeLog();
    CoinChanges changes;
    Candy* aimed = box()->getTile(3, 3)->getCandy();
    fingerAt("down", 3, 3);
    EXPECT_EQ(markedCells(), (std::vector<Cell>{{3, 3}}));
    fingerAt("up", 3, 3);
    EXPECT_EQ(coins(), 0u);
    EXPECT_FALSE(boosterMode());
    EXPECT_EQ(scene->getMoveLimit(), 30);  // a booster costs no move
    EXPECT_EQ(countLines(pt::Game::get().takeLog(), "RemoveOne"), 1);
    pt::Json j = pt::Game::get().ask("wait idle 30");
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(j.get(), "until")), "idle");
    EXPECT_NE(box()->getTile(3, 3)->getCandy(), aimed);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(coins(), 0u);
}

TEST(Boosters, LeavingBoosterModeBySlidingOffTheActiveButtonOrTheCloseButtonCostsNothing) {
    PlayScene* scene = start(72, boosterLevel());
    setCoins(1000);
    CoinChanges changes;

    // Sliding off the fruits drops every mark; the lift there applies nothing.
    tapBooster(2);
    ASSERT_TRUE(boosterMode());
    fingerAt("down", 2, 3);
    EXPECT_EQ(markedCells().size(), 7u);
    fingerAt("move", 2, 4);  // another row: re-aimed
    EXPECT_EQ(markedCells().front(), (Cell{0, 4}));
    finger("move", 10, 1120);  // off the board
    EXPECT_TRUE(markedCells().empty());
    fingerAt("move", 2, 3);  // back on a fruit: no new aim
    EXPECT_TRUE(markedCells().empty());
    fingerAt("up", 2, 3);
    EXPECT_TRUE(boosterMode());
    EXPECT_FALSE(box()->getIsLocked());

    // The active button again.
    tapBooster(2);
    EXPECT_FALSE(boosterMode());
    // The close button, once the tip is down.
    tapBooster(3);
    ASSERT_TRUE(boosterMode());
    pt::Game::get().ask("advance 0.5");
    const ze::Vec2 close = scene->getBoosterTipClose()->getParent()->convertToWorldSpace(
        scene->getBoosterTipClose()->getPosition());
    finger("tap", close.x, close.y);
    EXPECT_FALSE(boosterMode());
    pt::Game::get().ask("advance 0.5");
    EXPECT_GT(scene->getBoosterTip()->getPositionY(), 1136.f);
    EXPECT_EQ(coins(), 1000u);
    EXPECT_EQ(changes.count, 0);
}

TEST(Boosters, RowSweepOnANineColumnBoardAndTheClearingStepAfterIt) {
    PlayScene* scene = start(73, boosterLevel(9, 7));
    setCoins(250);
    tapBooster(2);
    fingerAt("down", 4, 3);
    Candy* last = box()->getTile(8, 3)->getCandy();
    ze::RefPtr<Candy> keep(last);
    fingerAt("up", 4, 3);
    const double lift = now();
    double hitLast = -1, clearing = -1;
    for (int i = 0; i < 180 && clearing < 0; ++i) {
        frames();
        if (hitLast < 0 && box()->getTile(8, 3)->getItemType() == ItemNone) hitLast = now() - lift;
        if (!scene->isScheduled("clearBox")) clearing = now() - lift;
    }
    const double frame = 1.0 / 60;
    EXPECT_NEAR(hitLast, 0.4 + 0.4 * 8 / 9, 1.5 * frame);
    EXPECT_NEAR(clearing, (0.4 + 0.4 * 8 / 9 + 0.15) * 1.2, 1.5 * frame);
    EXPECT_EQ(coins(), 0u);
    pt::Game::get().ask("wait idle 30");
}

TEST(Boosters, ColourBoosterMarksEveryFruitOfTheKindDirtyOnesIncludedNeverAnimals) {
    pt::Level l = boosterLevel();
    l.mode = 5;
    l.candy = grid(7, 7, 1, {{{5, 5}, ItemAnimal}});
    l.targets = R"([{"candyType":8,"candyNum":1},{"candyType":0,"candyNum":90}])";
    start(74, l);
    paintFruits();
    // Kind 3 at three places, one of them dirty; no runs.
    set(0, 0, 3, 0, 0);
    set(4, 4, 3, 0, 1);
    set(6, 2, 3, 0, 0);
    std::vector<Cell> expected;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            if (MyTile* t = box()->getTile(x, y);
                t->getItemType() == ItemFruit && t->getCandy()->getCandyType() == Fruit3)
                expected.push_back({x, y});
    std::sort(expected.begin(), expected.end());
    ASSERT_TRUE(std::find(expected.begin(), expected.end(), Cell{4, 4}) != expected.end());
    ASSERT_EQ(box()->getTile(5, 5)->getItemType(), ItemAnimal);
    ze::RefPtr<Candy> dirtyFruit(box()->getTile(4, 4)->getCandy());
    setCoins(300);
    tapBooster(4);
    fingerAt("down", 0, 0);
    EXPECT_EQ(markedCells(), expected);
    // Sliding onto the animal drops the marks; onto a fruit of another kind re-aims there.
    fingerAt("move", 5, 5);
    EXPECT_TRUE(markedCells().empty());
    fingerAt("up", 5, 5);
    EXPECT_EQ(coins(), 300u);
    fingerAt("down", 0, 0);
    fingerAt("up", 0, 0);
    EXPECT_EQ(coins(), 0u);
    pt::Game::get().ask("wait idle 30");
    EXPECT_NE(box()->getTile(4, 4)->getCandy(), dirtyFruit.get());
}

TEST(Boosters, RowWithACagedFruitAndALineBomb) {
    pt::Level l = boosterLevel();
    l.lock = grid(7, 7, 0, {{{1, 2}, ObstructCage}});
    start(75, l);
    paint();
    set(5, 2, 2, BombVert);
    Candy* caged = box()->getTile(1, 2)->getCandy();
    ze::RefPtr<Candy> keepCaged(caged);
    std::vector<ze::RefPtr<Candy>> column;
    for (int y = 0; y < 7; ++y) column.emplace_back(box()->getTile(5, y)->getCandy());
    setCoins(250);
    tapBooster(2);
    fingerAt("down", 3, 2);
    EXPECT_EQ(markedCells().size(), 7u);
    fingerAt("up", 3, 2);
    // The sweep: every other cell takes one hit, the bomb waits for the clearing step.
    pt::Game::get().ask("advance 0.6");
    EXPECT_EQ(box()->getTile(5, 2)->getItemType(), ItemFruit);
    EXPECT_TRUE(box()->getReadyToRemoveTiles()->containsObject(box()->getTile(5, 2)));
    pt::Json j = pt::Game::get().ask("wait idle 30");
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(j.get(), "until")), "idle");
    // The cage lost its cage only; the bomb cleared its whole column.
    EXPECT_EQ(box()->getTile(1, 2)->getObstructType(), ObstructNone);
    EXPECT_EQ(box()->getTile(1, 2)->getCandy(), caged);
    EXPECT_EQ(box()->getTile(1, 2)->getItemType(), ItemFruit);
    for (int y = 0; y < 7; ++y) EXPECT_NE(box()->getTile(5, y)->getCandy(), column[y].get()) << y;
}

// A booster chosen during the last move stays chosen under a result dialog opened beside it
// (here as the driver opens one): the board takes no tap under the play-on dialog, which claims
// no touch itself, so the booster is not fired there and the dialog's play-on button never
// restarts a board a booster is still clearing (that once left cells empty at rest).
TEST(Boosters, TheBoardTakesNoBoosterTapUnderAResultDialog) {
    PlayScene* scene = start(74, boosterLevel());
    setCoins(1000);
    tapBooster(2);
    ASSERT_TRUE(boosterMode());
    pt::Json d = pt::Game::get().ask("dialog playon");
    ASSERT_EQ(cJSON_GetObjectItem(d.get(), "error"), nullptr);
    pt::Game::get().ask("advance 0.5");
    Candy* before = box()->getTile(3, 3)->getCandy();
    fingerAt("down", 3, 3);
    fingerAt("up", 3, 3);
    pt::Game::get().ask("advance 0.2");
    EXPECT_FALSE(box()->getIsLocked());
    EXPECT_EQ(box()->getTile(3, 3)->getCandy(), before);
    EXPECT_EQ(coins(), 1000u);
    EXPECT_NE(scene->getChildByTag(PlayScene::kPlayOnTag), nullptr);
}
