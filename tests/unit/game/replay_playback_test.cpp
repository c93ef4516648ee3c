#include <gtest/gtest.h>

#include <vector>

#include "Classes/replay/Replayer.h"

namespace replay {
namespace {

using K = Playback::Key;

TEST(ReplayPlayback, KeysSetTheStepsPerFrame) {
    struct Case {
        const char* name;
        std::vector<K> keys;
        unsigned steps;
    };
    const Case cases[] = {
        {"starts at real speed", {}, 1},
        {"space pauses", {K::Pause}, 0},
        {"space again resumes", {K::Pause, K::Pause}, 1},
        {"f fast-forwards", {K::Fast}, Playback::kFastSteps},
        {"f again is real speed", {K::Fast, K::Fast}, 1},
        {"space pauses a fast-forward", {K::Fast, K::Pause}, 0},
        {"f from a pause runs fast", {K::Pause, K::Fast}, Playback::kFastSteps},
        {"right from a pause plays", {K::Pause, K::StepMove}, 1},
        {"space during a move step pauses", {K::StepMove, K::Pause}, 0},
    };
    for (const Case& c : cases) {
        Playback p;
        for (K k : c.keys) p.press(k);
        EXPECT_EQ(p.steps(), c.steps) << c.name;
    }
}

TEST(ReplayPlayback, RightPausesAfterTheNextTouchUp) {
    Playback p;
    p.press(K::Pause);
    p.press(K::StepMove);
    EXPECT_EQ(p.steps(), 1u);
    p.upGiven();
    EXPECT_EQ(p.steps(), 0u) << "one move played, then held";
    p.press(K::StepMove);
    p.upGiven();
    EXPECT_EQ(p.steps(), 0u);
}

TEST(ReplayPlayback, TouchUpsDoNotPauseNormalOrFastPlay) {
    Playback p;
    p.upGiven();
    EXPECT_EQ(p.steps(), 1u);
    p.press(K::Fast);
    p.upGiven();
    EXPECT_EQ(p.steps(), Playback::kFastSteps);
    // A move step left by a fast-forward no longer pauses at the next up.
    p.press(K::StepMove);
    p.press(K::Fast);
    p.upGiven();
    EXPECT_EQ(p.steps(), Playback::kFastSteps);
}

}  // namespace
}  // namespace replay
