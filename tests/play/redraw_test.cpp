// A level played through the driver, drawn after every frame both ways (only what changed,
// and whole): swaps, cascades, a line blast, a colour bomb with its lightning and particles,
// the praise, the star gauge and the moves counter must give the same pictures.

#include "tests/play/MovesTestSupport.h"
#include "tests/support/RedrawCheck.h"

using namespace mt;

TEST(SceneRedraw, ALevelPlaysTheSameRedrawnInPartOrWhole) {
    pt::Level l;
    l.width = l.height = 8;
    l.colours = 4;  // most swaps clear and cascade
    l.limit = 40;
    start(95, l);
    pt::Game& g = pt::Game::get();
    testsupport::RedrawCheck check;
    ASSERT_TRUE(check.ready());
    // A line special and a colour bomb next to each other: swapping them sets both off.
    ASSERT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(g.ask("set 3 4 1 1").get(), "error")),
                 nullptr);
    ASSERT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(g.ask("set 4 4 0 4").get(), "error")),
                 nullptr);
    g.ask("wait 0.5");
    ASSERT_TRUE(started(swap(3, 4, 4, 4)));
    g.ask("wait idle 30");
    for (int move = 0; move < 5; ++move) {
        pt::Json list = g.ask("moves");
        const cJSON* first = cJSON_GetArrayItem(cJSON_GetObjectItem(list.get(), "moves"), 0);
        if (!first) break;
        swap(static_cast<int>(pt::num(first, "from.0")), static_cast<int>(pt::num(first, "from.1")),
             static_cast<int>(pt::num(first, "to.0")), static_cast<int>(pt::num(first, "to.1")));
        g.ask("wait idle 30");
        ASSERT_EQ(check.mismatch(), "") << "after move " << move;
    }
    g.ask("wait 6");  // the hint's jumps at rest
    EXPECT_EQ(check.mismatch(), "");
    EXPECT_GT(check.compared(), 100);
    // Most frames of play change only part of the picture.
    EXPECT_GT(check.partialFrames(), check.frames() / 3);
    EXPECT_GT(check.unchangedFrames(), 0);
}
