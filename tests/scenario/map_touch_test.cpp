// Touches on the map that are no drag of the map: a tap never sends it coasting, a finger put
// down stops a coast, and the HUD drawn over the map keeps the touches that land on it (no
// level under a bar opens, no drag from a bar scrolls).

#include "dialog_game.h"

namespace {

using dialogtest::DialogGame;
using dialogtest::Json;

class MapTouches : public DialogGame {
  protected:
    void SetUp() override {
        DialogGame::SetUp();
        ask("advance 0.5");
        ask("freecoins 0");
        ask("unlock 30");
        ask("advance 3");
        ASSERT_EQ(sceneLayer(), "MapScene");
    }
    double scrollY() {
        Json s = ask("state");
        return cJSON_GetArrayItem(at(s.get(), "map.scroll"), 1)->valuedouble;
    }
    bool coasting() { return cJSON_IsTrue(at(ask("state").get(), "map.coasting")); }
    void finger(const char* what, double x, double y) {
        char line[64];
        std::snprintf(line, sizeof line, "%s %.1f %.1f", what, x, y);
        ask(line);
    }
    // A slow drag by dy (released 50 ms after its last move: no coast).
    void slowDrag(double x, double y, double dy) {
        finger("down", x, y);
        finger("move", x, y + dy);
        ask("advance 0.05");
        finger("up", x, y + dy);
        ask("advance 1");
    }
};

TEST_F(MapTouches, ATapAfterADragDoesNotCoast) {
    slowDrag(400, 800, -100);
    const double y = scrollY();
    ASSERT_NEAR(y, -100, 1e-3);
    ASSERT_FALSE(coasting());
    // A press released at once, without a move, beside the level buttons: nothing glides.
    ask("tap 60 600");
    EXPECT_FALSE(coasting());
    ask("advance 2");
    EXPECT_NEAR(scrollY(), y, 1e-3);
    ASSERT_TRUE(dialogs().empty());
    // A quick flick still coasts.
    finger("down", 400, 800);
    finger("move", 400, 740);
    finger("up", 400, 740);
    EXPECT_TRUE(coasting());
}

TEST_F(MapTouches, AFingerPutDownStopsACoast) {
    finger("down", 400, 800);
    finger("move", 400, 760);
    finger("move", 400, 700);
    finger("up", 400, 700);
    ask("advance 0.1");
    ASSERT_TRUE(coasting());
    finger("down", 400, 600);
    ask("advance 0.05");
    const double held = scrollY();
    ask("advance 0.5");
    EXPECT_NEAR(scrollY(), held, 1e-3);
    finger("up", 400, 600);
    ask("advance 1");
    EXPECT_NEAR(scrollY(), held, 1e-3);
    EXPECT_FALSE(coasting());
}

// At the bottom of the map level 10's button lies under the top bar, between the lives and
// the coin panels; 120 points up the map level 1's button lies under the bottom bar.
TEST_F(MapTouches, ATapOnABarOpensNoLevelUnderIt) {
    ASSERT_NEAR(scrollY(), 0, 1e-3);
    Json one = ask("level 1");
    const cJSON* p = at(one.get(), "position");
    ASSERT_TRUE(cJSON_IsArray(p));
    const double x1 = cJSON_GetArrayItem(p, 0)->valuedouble;
    const double y1 = cJSON_GetArrayItem(p, 1)->valuedouble;
    ask("back");
    ask("advance 1");
    ASSERT_TRUE(dialogs().empty());
    struct Case {
        const char* name;
        double scroll, x, y;
    };
    const Case cases[] = {{"top bar", 0, 423, 1110}, {"bottom bar", -120, x1, y1 - 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.scroll != 0) slowDrag(400, 800, c.scroll);
        ASSERT_NEAR(scrollY(), c.scroll, 1e-3);
        const int level = number("data.curLevel");
        finger("tap", c.x, c.y);
        ask("advance 1");
        EXPECT_TRUE(dialogs().empty());
        EXPECT_EQ(number("data.curLevel"), level);
        if (!dialogs().empty()) {  // the next case starts on a bare map
            ask("back");
            ask("advance 1");
        }
    }
    // The lives panel on the top bar still opens its dialog.
    ASSERT_TRUE(hasNode("100/1/1"));
    tapNode("100/1/1");
    ask("advance 1");
    EXPECT_EQ(dialogs(), std::vector<std::string>{"BuyLife"});
}

TEST_F(MapTouches, ADragThatStartsOnABarDoesNotScroll) {
    struct Case {
        const char* name;
        double x, y, dy;
    };
    // The bottom bar's drag goes up the screen, so the map is first moved off its bottom end.
    const Case cases[] = {{"top bar", 423, 1110, -400}, {"bottom bar", 300, 30, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.dy > 0) slowDrag(400, 900, -600);
        const double y = scrollY();
        slowDrag(c.x, c.y, c.dy);
        EXPECT_NEAR(scrollY(), y, 1e-3);
        EXPECT_TRUE(dialogs().empty());
    }
}

}  // namespace
