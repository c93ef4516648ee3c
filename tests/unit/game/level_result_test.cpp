// The stars a score earns and the coins a result pays.

#include <gtest/gtest.h>

#include "Classes/dialogs/LevelCompleteLayer.h"

namespace {

// These table-driven tests call two static functions of LevelCompleteLayer directly, with no layer
// built. stateForScore turns a score and its goal into a state: 0 below the goal, then 2, 3 and 4
// from 1, 1.5 and 2 times the goal. rewardFor takes such a state with the earlier one and a count,
// and answers the coins.
TEST(LevelResult, StarsFromScoreAgainstGoal) {
    struct Case {
        unsigned score, goal;
        int state;
    } cases[] = {
        {99, 100, 0},  {100, 100, 2},  {149, 100, 2}, {150, 100, 3}, {199, 100, 3},
        {200, 100, 4}, {5000, 100, 4}, {0, 0, 4},     {3, 2, 3},  // 1.5 times exactly, with an odd
                                                                  // goal
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelCompleteLayer::stateForScore(c.score, c.goal), c.state)
            << c.score << " of " << c.goal;
}

// Star coins are 5 for each state gained, where an old state of 0 counts as 1: from 0 to 3 pays (3
// - 1) * 5 = 10. The count adds one coin apiece, so 1 to 4 with 20 pays 15 + 20 = 35.
TEST(LevelResult, RewardPaysOnlyAnImprovementPlusGatheredKindSix) {
    struct Case {
        const char* name;
        int newState, oldState, kind6;
        unsigned coins;
    } cases[] = {
        {"first pass, one star", 2, 1, 0, 5},
        {"first pass, three stars", 4, 1, 0, 15},
        {"first pass from a locked state", 3, 0, 0, 10},
        {"one star to two", 3, 2, 0, 5},
        {"one star to three", 4, 2, 0, 10},
        {"two stars to three", 4, 3, 0, 5},
        {"a worse replay pays the fruits only", 2, 4, 7, 7},
        {"the same result pays the fruits only", 3, 3, 4, 4},
        {"below the goal: no star, no star coins", 0, 1, 0, 0},
        {"below the goal with fruits", 0, 1, 12, 12},
        {"fruits and stars together", 4, 1, 20, 35},
        {"a total of 1000 is paid", 2, 1, 995, 1000},
        {"a total above 1000 pays nothing", 2, 1, 996, 0},
        {"a negative count counts as none", 2, 1, -40, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelCompleteLayer::rewardFor(c.newState, c.oldState, c.kind6), c.coins)
            << c.name;
}

}  // namespace
