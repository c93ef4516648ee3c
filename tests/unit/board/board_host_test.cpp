// The board sees its scene only through its host: the board image goes on the host's layer,
// the limits are the host's, and the level's result is reported to the host, which shows it.

#include <set>
#include <vector>

#include "BoardTestSupport.h"
#include "Classes/board/BoardHost.h"
#include "Classes/board/Box.h"
#include "Classes/data/DataManager.h"
#include "Classes/data/LevelSession.h"
#include "engine/nodes/Sprite.h"

namespace {

// A host that is no play scene: a layer of its own, limits in fields, results recorded.
class RecordingHost : public BoardHost {
  public:
    // The pointer is raw and m_layer keeps the ownership, so the host has to outlive a board made
    // on it. The tests declare the host before the box, and locals are destroyed in reverse order.
    ze::Node* getHostLayer() override { return m_layer.get(); }
    int getMoveLimit() override { return moves; }
    void setMoveLimit(int m) override { moves = m; }
    void updateMoveStep() override { ++moveStepShown; }
    int getTimeLimit() override { return seconds; }
    void setTimeLimit(int s) override { seconds = s; }
    void showTimeLimit() override {}
    void stopLevelClock() override {}
    ze::Vec2 getCrazyPoint() override { return ze::Vec2(); }
    // The test fills the set beforehand and onLevelResult does not add to it, so a board that
    // reported twice would leave two entries in results.
    bool isShowingResult(LevelResult r) override { return showing.count(r) != 0; }
    // Both vectors grow together: index i in each describes the same report, and two empty vectors
    // mean that nothing was reported.
    void onLevelResult(LevelResult r, LevelEndReason why) override {
        results.push_back(r);
        reasons.push_back(why);
    }

    ze::RefPtr<ze::Node> m_layer{ze::Node::create()};
    int moves = 0, seconds = 0, moveStepShown = 0;
    std::set<LevelResult> showing;
    std::vector<LevelResult> results;
    std::vector<LevelEndReason> reasons;
};

class BoardHostTest : public boardtest::BoardTest {
  protected:
    // One goal of kind 2, `collected` of 5 gathered.
    static void goal(int collected) {
        // The target and the gathered count are two lists matched by candyType, so both get an
        // entry for kind 2. With the ice goal and the ice cleared both at 0, the fruit count alone
        // decides the outcome.
        LevelSession& s = DataManager::getInstance()->getLevelSession();
        ze::Array* targets = ze::Array::create();
        ze::Dictionary* t = ze::Dictionary::create();
        t->setObject(ze::Number::create(2), "candyType");
        t->setObject(ze::Number::create(5), "candyNum");
        targets->addObject(t);
        s.setTargets(targets);
        // Emptying the list first makes a repeated call replace the count instead of adding a
        // second entry for the same kind.
        s.getGathered()->removeAllObjects();
        ze::Dictionary* g = ze::Dictionary::create();
        g->setObject(ze::Number::create(2), "candyType");
        g->setObject(ze::Number::create(collected), "candyNum");
        s.getGathered()->addObject(g);
        s.setIceGoal(0);
        s.setIceCleared(0);
    }

    // The session hangs on a singleton and would carry its goals into the next test. goal(0)
    // resets the count and the ice, then an empty list takes the place of the target it has just
    // set.
    void TearDown() override {
        goal(0);
        DataManager::getInstance()->getLevelSession().setTargets(ze::Array::create());
        boardtest::BoardTest::TearDown();
    }

    // Box::create takes neither shape nor mode, so useShape has to put the level in play first.
    // The rectangle is three cells of 69 on each side, and the host may be null.
    ze::RefPtr<Box> makeBox(RecordingHost* host, int mode = 1) {
        useShape({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, mode);
        return ze::RefPtr<Box>(Box::create(ze::Rect(0, 0, 207, 207), host, 0));
    }
};

TEST_F(BoardHostTest, TheBoardImageGoesOnTheHostsLayer) {
    RecordingHost host;
    ze::RefPtr<Box> box = makeBox(&host);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->getLayer(), &host);
    EXPECT_EQ(box->getBoxBgImage()->getParent(), host.getHostLayer());
    // Without a host the board keeps its image itself.
    ze::RefPtr<Box> alone = makeBox(nullptr);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->getBoxBgImage()->getParent(), alone.get());
}

TEST_F(BoardHostTest, TheLimitLeftIsTheHosts) {
    RecordingHost host;
    // Two different numbers show which limit was read: mode 1 must give the moves, 7, and mode 2
    // the seconds, 40.
    host.moves = 7;
    host.seconds = 40;
    ze::RefPtr<Box> moves = makeBox(&host, 1);
    EXPECT_EQ(moves->getRemainingStep(), 7);
    ze::RefPtr<Box> timed = makeBox(&host, 2);
    EXPECT_EQ(timed->getRemainingStep(), 40);
    // A board without a host has nowhere to ask for a limit and answers 0 instead of failing.
    EXPECT_EQ(makeBox(nullptr)->getRemainingStep(), 0);
}

TEST_F(BoardHostTest, TheLevelsResultIsReportedToTheHostOnce) {
    using R = LevelResult;
    using Why = LevelEndReason;
    // One try past the limit is where giving up begins: with exactly kShuffleAttempts tries the
    // level still ends in PlayOn, with one more it is Failed for NoMoves.
    constexpr int kGaveUp = Box::kShuffleAttempts + 1;
    struct Case {
        const char* name;
        int mode;
        int collected;
        std::set<LevelResult> showing;
        std::vector<LevelResult> reported;
        std::vector<LevelEndReason> reasons;
        // Rows that leave this out start with no shuffle tries used.
        int shuffleTries = 0;
    } cases[] = {
        {"goals reached", 1, 5, {}, {R::Complete}, {Why::None}},
        {"goals reached on a timed level", 2, 6, {}, {R::Complete}, {Why::None}},
        {"out of moves", 1, 4, {}, {R::PlayOn}, {Why::OutOfMoves}},
        {"out of time", 2, 4, {}, {R::Failed}, {Why::OutOfTime}},
        {"the shuffle gave up", 1, 4, {}, {R::Failed}, {Why::NoMoves}, kGaveUp},
        {"the shuffle gave up on a timed level", 4, 0, {}, {R::Failed}, {Why::NoMoves}, kGaveUp},
        {"the last shuffle attempt still offers more moves",
         1,
         0,
         {},
         {R::PlayOn},
         {Why::OutOfMoves},
         Box::kShuffleAttempts},
        {"complete already shown", 1, 5, {R::Complete}, {}, {}},
        {"play-on already shown", 1, 0, {R::PlayOn}, {}, {}},
        {"failed already shown", 2, 0, {R::Failed}, {}, {}},
        // A level that failed does not look at a complete dialog, and the other way round.
        {"failed after a complete dialog", 1, 0, {R::Complete}, {R::PlayOn}, {Why::OutOfMoves}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        host.showing = c.showing;
        ze::RefPtr<Box> box = makeBox(&host, c.mode);
        ASSERT_TRUE(box);
        // The goal is set after the board is made, so it is the last write to the session's goals
        // before completeLevel reads them.
        goal(c.collected);
        box->setShuffleTries(c.shuffleTries);
        box->completeLevel();
        // Comparing whole vectors checks the number of reports as well as their content; the rows
        // with a dialog already showing expect none.
        EXPECT_EQ(host.results, c.reported);
        EXPECT_EQ(host.reasons, c.reasons);
    }
}

// A plain TEST is enough here, since the text depends on the reason alone and needs no level,
// board or host.
TEST(LevelEndReasonText, SaysWhyInOneLine) {
    EXPECT_STREQ(levelEndReasonText(LevelEndReason::OutOfMoves), "Out of moves");
    EXPECT_STREQ(levelEndReasonText(LevelEndReason::OutOfTime), "Out of time");
    EXPECT_STREQ(levelEndReasonText(LevelEndReason::NoMoves), "No more moves could be made");
    EXPECT_STREQ(levelEndReasonText(LevelEndReason::None), "");
}

}  // namespace
