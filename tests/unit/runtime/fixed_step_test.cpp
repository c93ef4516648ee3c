#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/runtime/FixedStep.h"

namespace ze {
namespace {

constexpr double kStep = 1.0 / 60.0;

// Feeds a list of real frame times and collects the steps each frame runs.
std::vector<int> run(FixedStep& fs, const std::vector<double>& frames) {
    std::vector<int> out;
    for (double f : frames) out.push_back(fs.advance(f));
    return out;
}

TEST(FixedStep, DisplayAtTheStepRateRunsOneStepAFrame) {
    FixedStep fs(kStep);
    std::vector<double> frames(120, kStep);
    for (int n : run(fs, frames)) EXPECT_EQ(n, 1);
    EXPECT_EQ(fs.droppedSteps(), 0);
}

TEST(FixedStep, FastDisplayRunsNoStepOnSomeFrames) {
    // 144 Hz: 144 frames a second run exactly 60 steps, none on most frames.
    FixedStep fs(kStep);
    std::vector<double> frames(144, 1.0 / 144.0);
    std::vector<int> steps = run(fs, frames);
    int total = 0, none = 0;
    for (int n : steps) {
        EXPECT_LE(n, 1);
        total += n;
        none += n == 0;
    }
    EXPECT_EQ(total, 60);
    EXPECT_EQ(none, 84);
}

TEST(FixedStep, SlowDisplayRunsSeveralStepsAFrameAndKeepsTime) {
    struct Case {
        double frame;
        int frames, expectTotal, expectMaxPerFrame;
    };
    const Case cases[] = {
        {1.0 / 30.0, 30, 60, 2},  // 30 Hz: two steps a frame
        {1.0 / 20.0, 20, 60, 3},  // 20 Hz: three
        {0.025, 40, 60, 2},       // 40 Hz: one and two in turn
    };
    for (const Case& c : cases) {
        FixedStep fs(kStep, 4);
        int total = 0, most = 0;
        for (int i = 0; i < c.frames; ++i) {
            int n = fs.advance(c.frame);
            total += n;
            most = std::max(most, n);
        }
        EXPECT_EQ(total, c.expectTotal) << c.frame;
        EXPECT_EQ(most, c.expectMaxPerFrame) << c.frame;
        EXPECT_EQ(fs.droppedSteps(), 0) << c.frame;
    }
}

TEST(FixedStep, AStallIsCappedAndNotCaughtUpLater) {
    FixedStep fs(kStep, 4);
    EXPECT_EQ(fs.advance(2.0), 4);  // two seconds owed: only the cap runs
    EXPECT_EQ(fs.droppedSteps(), 116);
    EXPECT_DOUBLE_EQ(fs.owed(), 0);
    EXPECT_EQ(fs.advance(kStep), 1);  // then back to one a frame
    EXPECT_EQ(fs.advance(kStep), 1);
}

TEST(FixedStep, RestartForgetsTheTimeOwedAndStepsOnceAtOnce) {
    FixedStep fs(kStep);
    EXPECT_EQ(fs.advance(kStep * 0.9), 0);
    EXPECT_GT(fs.owed(), 0);
    fs.restart();  // the loop slept 0.9 steps and then for a long while: none of it is owed
    EXPECT_DOUBLE_EQ(fs.untilNextStep(), 0);
    EXPECT_EQ(fs.advance(kStep * 0.5), 1) << "the frame that wakes steps at once";
    EXPECT_NEAR(fs.owed(), kStep * 0.5, 1e-12) << "and counts on from there, from zero";
    EXPECT_EQ(fs.advance(kStep * 0.4), 0);
    EXPECT_EQ(fs.advance(kStep * 0.2), 1);
    // A restart after a stall runs one step, not the stall's.
    fs.restart();
    EXPECT_EQ(fs.advance(0), 1);
    EXPECT_EQ(fs.droppedSteps(), 0);
}

TEST(FixedStep, JitterBelowAStepIsCarriedNotLost) {
    // Frames of 16 ms and 17.3 ms in turn still run one step each on average.
    FixedStep fs(kStep);
    int total = 0;
    for (int i = 0; i < 600; ++i) total += fs.advance(i % 2 ? 0.0173 : 0.016);
    double real = 300 * (0.0173 + 0.016);
    EXPECT_NEAR(total, real / kStep, 1.0);
}

TEST(FixedStep, BadTimesCountAsNone) {
    FixedStep fs(kStep);
    const double bad[] = {-1.0, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(), 0.0};
    for (double b : bad) EXPECT_EQ(fs.advance(b), 0) << b;
    EXPECT_DOUBLE_EQ(fs.owed(), 0);
    FixedStep weird(std::nan(""), 0);  // a broken interval falls back to 1/60 s, cap 1
    EXPECT_DOUBLE_EQ(weird.step(), kStep);
    EXPECT_EQ(weird.advance(1.0), 1);
}

}  // namespace
}  // namespace ze
