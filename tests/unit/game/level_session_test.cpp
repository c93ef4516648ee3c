// The level session: the limit, the goals and the counts collected, the score and its stars,
// and DataManager's goal counters as its façade.

#include <gtest/gtest.h>

#include "Classes/data/DataManager.h"
#include "Classes/data/LevelSession.h"
#include "Classes/dialogs/LevelCompleteLayer.h"
#include "engine/base/Value.h"
#include "tests/support/Singletons.h"

namespace {

// Each case starts and ends with fresh singletons and an empty autorelease pool (a case runs
// alone in its process, and what it autoreleased would otherwise outlive it).
class LevelSessionTest : public ::testing::Test {
  protected:
    void SetUp() override { testsupport::resetSingletons(); }
    void TearDown() override { testsupport::resetSingletons(); }
};

ze::Dictionary* entry(int kind, int count) {
    ze::Dictionary* d = ze::Dictionary::create();
    d->setObject(ze::Number::create(kind), "candyType");
    d->setObject(ze::Number::create(count), "candyNum");
    return d;
}

// Targets kind → required, with a collected entry of 0 for each, as the goal panel builds.
void setGoals(LevelSession& s, std::initializer_list<std::pair<int, int>> goals) {
    ze::Array* targets = ze::Array::create();
    s.setTargets(targets);
    s.getGathered()->removeAllObjects();
    for (auto [kind, count] : goals) {
        targets->addObject(entry(kind, count));
        s.getGathered()->addObject(entry(kind, 0));
    }
}

TEST_F(LevelSessionTest, ALevelOfMovesOrOfSecondsStartsAfresh) {
    LevelSession s;
    s.setGoalsMet(true);
    s.startLimits(12, 0);
    EXPECT_EQ(s.getMovesLeft(), 12);
    EXPECT_EQ(s.getSecondsLeft(), 0);
    EXPECT_FALSE(s.getGoalsMet());
    s.useMove();
    EXPECT_EQ(s.getMovesLeft(), 11);
    s.startLimits(0, 90);
    EXPECT_EQ(s.getMovesLeft(), 0);
    EXPECT_EQ(s.getSecondsLeft(), 90);
    // A timed level counts its moves too, below zero: they limit nothing there.
    s.useMove();
    EXPECT_EQ(s.getMovesLeft(), -1);
}

TEST_F(LevelSessionTest, CollectingCountsTowardsTheKindAndTheScore) {
    LevelSession s;
    setGoals(s, {{2, 5}, {4, 3}});
    s.collect(2, 3);
    s.collect(4, 1);
    s.collect(6, 2);  // no goal of that kind: the score still grows
    EXPECT_EQ(s.collected(2), 3);
    EXPECT_EQ(s.collected(4), 1);
    EXPECT_EQ(s.collected(6), -1);
    EXPECT_EQ(s.required(4), 3);
    EXPECT_EQ(s.required(6), -1);
    EXPECT_EQ(s.getScore(), 6u);
    EXPECT_TRUE(s.isTarget(4));
    EXPECT_FALSE(s.isTarget(6));
}

TEST_F(LevelSessionTest, GoalsAreReachedWhenEveryTargetAndTheIceAre) {
    LevelSession s;
    setGoals(s, {{2, 5}, {4, 3}});
    s.setIceGoal(2);
    s.collect(2, 7);  // more than asked
    EXPECT_FALSE(s.allGoalsReached());
    s.collect(4, 3);
    EXPECT_FALSE(s.allGoalsReached());  // the ice is still there
    s.setIceCleared(2);
    EXPECT_TRUE(s.allGoalsReached());
    // No targets and no ice: nothing to reach.
    LevelSession empty;
    EXPECT_TRUE(empty.allGoalsReached());
}

TEST_F(LevelSessionTest, StarsAsTheResultDialogCountsThem) {
    LevelSession s;
    for (unsigned goal : {0u, 1u, 2u, 15u, 100u})
        for (unsigned score : {0u, 1u, 2u, 3u, 14u, 15u, 22u, 23u, 30u, 99u, 100u, 150u, 200u}) {
            s.setLevelGoal(goal);
            s.setScore(score);
            // The dialog's states are 2-4 for one to three stars.
            const int state = LevelCompleteLayer::stateForScore(score, goal);
            EXPECT_EQ(s.getStars(), state == 0 ? 0 : state - 1) << score << " of " << goal;
        }
}

TEST_F(LevelSessionTest, DataManagersGoalCountersAreTheSessions) {
    DataManager* data = DataManager::getInstance();
    LevelSession& s = data->getLevelSession();
    setGoals(s, {{1, 4}});
    data->setCandyGather(3, 1);
    EXPECT_EQ(s.collected(1), 3);
    s.collect(1, 1);
    EXPECT_EQ(data->getCandyGatherNum(1), 4);
    EXPECT_EQ(data->getCandyTargetNum(1), 4);
    EXPECT_TRUE(data->isFruitInTargets(1));
    data->setCurJerryGoal(1);
    EXPECT_FALSE(data->isCompleteGather());
    data->setCurJerryClear(1);
    EXPECT_EQ(s.getIceCleared(), 1u);
    EXPECT_TRUE(data->isCompleteGather());
    data->setCurLevelScore(40);
    EXPECT_EQ(s.getScore(), 40u);
    EXPECT_EQ(data->getCandyTarget(), s.getTargets());
    EXPECT_EQ(data->getCandyGather(), s.getGathered());
    // Leave the session as a fresh level would find it.
    setGoals(s, {});
    data->setCurJerryGoal(0);
    data->setCurJerryClear(0);
    data->setCurLevelScore(0);
}

}  // namespace
