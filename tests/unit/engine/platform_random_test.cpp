#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/platform/Random.h"

namespace ze {
namespace {

std::vector<uint32_t> draw(Random& r, int n) {
    std::vector<uint32_t> v;
    for (int i = 0; i < n; ++i) v.push_back(r.next());
    return v;
}

TEST(PlatformRandom, SameSeedSameSequenceAndReseedRestarts) {
    Random a, b;
    a.seed(12345);
    // Two separate objects with one seed must agree, which also shows that they share no state.
    b.seed(12345);
    auto first = draw(a, 1000);
    EXPECT_EQ(first, draw(b, 1000));
    a.seed(12345);
    EXPECT_EQ(first, draw(a, 1000));
    b.seed(12346);
    EXPECT_NE(first, draw(b, 1000));
}

// Recorded runs (--seed) must replay the same on every build and machine: this pins the
// generator (xoroshiro128+ seeded through splitmix64, high 32 bits of each output).
TEST(PlatformRandom, KnownSequenceForSeed42) {
    Random r;
    r.seed(42);
    EXPECT_EQ(draw(r, 4),
              (std::vector<uint32_t>{0xe6c71559u, 0x13b69ac9u, 0x879006cbu, 0x52d5476eu}));
}

// A replay puts the source back at the state a level started from: the draws after it are the
// draws that followed the state then, whatever was drawn in between.
TEST(PlatformRandom, StateTakenAndRestoredRepeatsTheSequence) {
    Random r;
    r.seed(7);
    draw(r, 13);
    Random::State at = r.getState();
    auto after = draw(r, 100);
    draw(r, 57);
    ASSERT_TRUE(r.setState(at));
    EXPECT_EQ(draw(r, 100), after);
    Random other;
    ASSERT_TRUE(other.setState(at));
    EXPECT_EQ(draw(other, 100), after);
    // The all-zero state would draw zeros for ever: refused, and the state is kept.
    Random::State before = r.getState();
    EXPECT_FALSE(r.setState(Random::State{0, 0}));
    EXPECT_EQ(r.getState().s0, before.s0);
    EXPECT_EQ(r.getState().s1, before.s1);
}

// An all-zero state would make xoroshiro128+ return zero for ever, so a seed of 0 has to be spread
// into a non-zero state first. Sorting brings equal draws together, where std::unique can find
// them.
TEST(PlatformRandom, SeedZeroIsNotStuck) {
    Random r;
    r.seed(0);
    auto v = draw(r, 64);
    std::sort(v.begin(), v.end());
    EXPECT_EQ(std::unique(v.begin(), v.end()), v.end()) << "repeats within 64 draws";
}

TEST(PlatformRandom, ModuloIsRoughlyUniformAndLowBitsVary) {
    Random r;
    r.seed(7);
    constexpr int kBuckets = 6, kDraws = 60000;
    std::array<int, kBuckets> count{};
    int lowBitOnes = 0;
    for (int i = 0; i < kDraws; ++i) {
        uint32_t v = r.next();
        lowBitOnes += v & 1;
        ++count[v % kBuckets];
    }
    double expected = double(kDraws) / kBuckets, chi2 = 0;
    // Each bucket should hold 10000 draws. If all six were off by 100, each would add 100 * 100 /
    // 10000 = 1, giving a sum of 6.
    for (int c : count) chi2 += (c - expected) * (c - expected) / expected;
    EXPECT_LT(chi2, 25.0);  // 5 degrees of freedom: p < 0.0002 for a fair source
    // Allows 1200 either side of 30000.
    EXPECT_NEAR(lowBitOnes, kDraws / 2, kDraws / 50);
    // A modulus of zero gives 0 instead of dividing by zero.
    EXPECT_EQ(r.nextMod(0), 0u);
    for (int i = 0; i < 100; ++i) EXPECT_LT(r.nextMod(3), 3u);
}

TEST(PlatformRandom, FloatRanges) {
    Random r;
    r.seed(99);
    // The extremes start at the opposite ends, so the first draws replace them.
    float lo = 1, hi = -1, lo01 = 1, hi01 = 0;
    for (int i = 0; i < 20000; ++i) {
        float f = r.nextFloat01();
        ASSERT_GE(f, 0.f);
        // The upper end is excluded here. A plain conversion of the largest 32-bit values to float
        // would round up to exactly 1, so a change of the scaling must keep this in mind.
        ASSERT_LT(f, 1.f);
        lo01 = std::min(lo01, f);
        hi01 = std::max(hi01, f);
        float g = r.nextMinus1To1();
        ASSERT_GE(g, -1.f);
        ASSERT_LE(g, 1.f);
        lo = std::min(lo, g);
        hi = std::max(hi, g);
    }
    EXPECT_LT(lo01, 0.01f);
    EXPECT_GT(hi01, 0.99f);
    EXPECT_LT(lo, -0.99f);
    EXPECT_GT(hi, 0.99f);
}

}  // namespace
}  // namespace ze
