/*
 * Checks how playback keys become a number of simulation steps per frame, and how a move played
 * with Right ends at an exact step. Playback holds the speed and the pending stop; it learns of
 * progress through stepped() and tells through cap() how many steps may still run. The Director
 * combines that speed and cap with the steps real time asks for. The Director is one shared
 * object, so the tests that change it set one step per frame and no cap again at the end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Classes/replay/Replayer.h"
#include "engine/scene/Director.h"

namespace replay {
namespace {

using K = Playback::Key;

TEST(ReplayPlayback, KeysSetTheStepsPerFrame) {
    struct Case {
        const char* name;
        std::vector<K> keys;
        unsigned steps;
    };
    // Zero steps per frame means held. Keys are pressed here without a step number, so Right has
    // no touch-up to stop after and simply plays at real speed.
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

TEST(ReplayPlayback, RightPausesAfterTheStepThatFollowsTheNextTouchUp) {
    Playback p;
    p.press(K::Pause);
    // 10 steps have run; the next touch-up is given before step 12 (after 12 have run).
    p.press(K::StepMove, 12);
    EXPECT_EQ(p.steps(), 1u);
    // After 12 steps the touch-up is due but no step has followed it, so holding here would be one
    // step too early.
    for (uint64_t step = 11; step <= 12; ++step) {
        p.stepped(step);
        EXPECT_EQ(p.steps(), 1u) << "still playing after step " << step;
    }
    // 12 + 1 = 13 is the step at which the move is over.
    p.stepped(13);
    EXPECT_EQ(p.steps(), 0u) << "the step after the touch-up ran: held";
    EXPECT_EQ(p.cap(13), Playback::kNoStop) << "a pause needs no cap";
    // With no touch-up left, Right plays to the end.
    p.press(K::StepMove);
    p.stepped(5000);
    EXPECT_EQ(p.steps(), 1u);
    EXPECT_EQ(p.cap(5000), Playback::kNoStop);
}

// A window that fell behind asks for several steps in one frame; a move played with Right stops
// at its step all the same, whatever the frames ask for.
TEST(ReplayPlayback, RightStopsAtItsStepInFramesOfSeveralSteps) {
    ze::Director* director = ze::Director::getInstance();
    struct Case {
        unsigned asked;  // steps real time asks for in each frame
        uint64_t up;     // the touch-up is given before this step
    };
    // Each run starts at step 10. With {4, 12} the stop is 13, so the first frame may run just 3
    // of its 4 steps. {3, 13} needs 4 steps, split 3 and 1, and {4, 14} needs 5, split 4 and 1.
    const Case cases[] = {{4, 12}, {4, 11}, {3, 13}, {4, 14}, {1, 12}, {2, 10}};
    for (const Case& c : cases) {
        Playback p;
        p.press(K::Pause);
        p.press(K::StepMove, c.up);
        uint64_t step = 10;
        std::vector<unsigned> frames;
        // The longest case needs three frames, so the later ones show that the hold lasts.
        for (int frame = 0; frame < 10; ++frame) {
            // Speed and cap are read anew for each frame because the steps run in the previous
            // frame may have reached the stop.
            director->setStepsPerFrame(p.steps());
            uint64_t cap = p.cap(step);
            // Compared before narrowing: kNoStop is a 64-bit value, and a plain cast to unsigned
            // could turn a large cap into a small one.
            director->setFrameStepCap(cap < ze::Director::kNoStepCap ? static_cast<unsigned>(cap)
                                                                     : ze::Director::kNoStepCap);
            unsigned n = director->stepsForFrame(c.asked);
            frames.push_back(n);
            // stepped() takes the count including the step just run, hence the increment first.
            for (unsigned i = 0; i < n; ++i) p.stepped(++step);
        }
        EXPECT_EQ(step, c.up + 1) << c.asked << " a frame, up before " << c.up
                                  << ": held at the step after it";
        EXPECT_EQ(p.steps(), 0u);
        EXPECT_EQ(frames.back(), 0u) << "and nothing runs while held";
    }
    director->setStepsPerFrame(1);
    director->setFrameStepCap(ze::Director::kNoStepCap);
}

TEST(ReplayPlayback, StepsPerFrameAndCapShapeAFrame) {
    ze::Director* director = ze::Director::getInstance();
    struct Case {
        unsigned perFrame, cap, asked, runs;
    };
    // A frame runs asked times perFrame steps, cut to the cap: 4 x 1 with cap 2 gives 2, with cap
    // 9 still 4. The cap applies to the product, so 5 holds in a fast-forward as well.
    const Case cases[] = {
        {1, ze::Director::kNoStepCap, 4, 4},
        {0, ze::Director::kNoStepCap, 4, 0},
        {Playback::kFastSteps, ze::Director::kNoStepCap, 4, 4 * Playback::kFastSteps},
        {Playback::kFastSteps, 5, 4, 5},
        {1, 2, 4, 2},
        {1, 0, 4, 0},
        {1, 9, 4, 4},
    };
    for (const Case& c : cases) {
        director->setStepsPerFrame(c.perFrame);
        director->setFrameStepCap(c.cap);
        EXPECT_EQ(director->stepsForFrame(c.asked), c.runs)
            << c.perFrame << " per step, cap " << c.cap << ", " << c.asked << " asked";
    }
    director->setStepsPerFrame(1);
    director->setFrameStepCap(ze::Director::kNoStepCap);
}

TEST(ReplayPlayback, OnlyAMovePlayedWithRightStops) {
    Playback p;
    p.stepped(1000);
    EXPECT_EQ(p.steps(), 1u);
    EXPECT_EQ(p.cap(1000), Playback::kNoStop);
    p.press(K::Fast);
    p.stepped(2000);
    EXPECT_EQ(p.steps(), Playback::kFastSteps);
    // A move step left by a fast-forward or a pause no longer stops at its touch-up.
    p.press(K::StepMove, 2010);
    p.press(K::Fast);
    EXPECT_EQ(p.cap(2000), Playback::kNoStop);
    p.stepped(2011);
    EXPECT_EQ(p.steps(), Playback::kFastSteps);
    p.press(K::StepMove, 2020);
    // The first Pause holds and drops the stop at 2021; the second resumes at real speed, not the
    // move step.
    p.press(K::Pause);
    p.press(K::Pause);
    p.stepped(2021);
    EXPECT_EQ(p.steps(), 1u);
}

}  // namespace
}  // namespace replay
