// The board at rest and the end of a level, on the real board through the touch path: the
// hint, the shuffle of a dead board, a shuffle that cannot succeed, the bonus phase with 8 and
// with 2 moves left and in a timed level, and the result each mode and outcome opens.

#include <gtest/gtest.h>

#include "Classes/ui/NumberLabelAtlas.h"
#include "engine/base/Value.h"
#include "engine/nodes/Sprite.h"
#include "tests/play/BoardScenario.h"

using namespace mt;

namespace {
constexpr int W = 7, H = 7;
constexpr int K = 5;  // the kind of the runs the tests make (the background uses 0-4)
constexpr double kFrame = 1.0 / 60;

const char* until(const pt::Json& j) {
    return cJSON_GetStringValue(cJSON_GetObjectItem(j.get(), "until"));
}

// A swap that makes nothing on the background (it is swapped back and the move search runs).
void rejectedSwap() {
    ASSERT_TRUE(started(swap(5, 5, 5, 6)));
}

// The one move of a painted board: K at (1, 2), (2, 2) and (3, 3); (3, 3) comes down.
void oneMove() {
    set(1, 2, K);
    set(2, 2, K);
    set(3, 3, K);
}

Cells readyToRemove(Box* box) {
    Cells c;
    for (const auto& o : *box->getReadyToRemoveTiles()) {
        auto* t = static_cast<MyTile*>(o.get());
        c.insert({t->getX(), t->getY()});
    }
    return c;
}

bool jumping(Box* box, const Cells& cells) {
    for (const Cell& c : cells)
        if (box->getTile(c.first, c.second)->getCandy()->getActionByTag(Candy::kPulseTag))
            return true;
    return false;
}

// Log lines with the virtual time they were written at, frame by frame, until `stop`.
struct Timeline {
    std::vector<std::pair<double, std::string>> lines;
    std::vector<double> times(const std::string& needle) const {
        std::vector<double> out;
        for (const auto& [t, l] : lines)
            if (l.find(needle) != std::string::npos) out.push_back(t);
        return out;
    }
};
template <class Stop>
Timeline record(double limit, Stop stop) {
    ze::Runtime* rt = ze::Runtime::getInstance();
    pt::Game& g = pt::Game::get();
    g.takeLog();
    Timeline tl;
    const double start = rt->getElapsedSeconds();
    while (rt->getElapsedSeconds() - start < limit && !stop()) {
        rt->step();
        for (auto& l : g.takeLog()) tl.lines.emplace_back(rt->getElapsedSeconds() - start, l);
    }
    return tl;
}

}  // namespace

TEST(Hints, TheMoveIsHintedCorrectedAndJumpsOnlyWhileFree) {
    pt::Game& g = pt::Game::get();
    PlayScene* s = start(110, closedLevel(W, H), Until::TipGone);
    Box* box = s->getBox();
    oneMove();
    ASSERT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(g.ask("moves").get(), "moves")), 1);
    rejectedSwap();
    ASSERT_STREQ(until(g.ask("wait idle 5")), "idle");
    // Found with (3, 3) moved down: the hint shows the cell the fruit comes from.
    const Cells hint{{1, 2}, {2, 2}, {3, 3}};
    EXPECT_EQ(readyToRemove(box), hint);
    g.ask("advance 4.5");
    EXPECT_FALSE(jumping(box, hint));
    g.ask("advance 0.6");
    EXPECT_TRUE(jumping(box, hint));
    // While the board is locked the next tick passes over the hint.
    for (const Cell& c : hint) box->getTile(c.first, c.second)->getCandy()->stopAllActions();
    box->setIsLocked(true);
    g.ask("advance 5.0");
    EXPECT_FALSE(jumping(box, hint));
    box->setIsLocked(false);
    g.ask("advance 5.0");
    EXPECT_TRUE(jumping(box, hint));
}

TEST(Hints, SpecialPairsComeFirstAndAColourBombIsAlwaysAMove) {
    pt::Game& g = pt::Game::get();
    PlayScene* s = start(111, closedLevel(W, H), Until::TipGone);
    Box* box = s->getBox();
    oneMove();
    set(5, 1, 0, BombHorn);
    set(5, 2, 1, BombRect);
    rejectedSwap();
    ASSERT_STREQ(until(g.ask("wait idle 5")), "idle");
    EXPECT_EQ(readyToRemove(box), (Cells{{5, 1}, {5, 2}}));
    // A colour bomb lower in the scan order wins over both.
    set(0, 0, 0, BombColor);
    rejectedSwap();
    ASSERT_STREQ(until(g.ask("wait idle 5")), "idle");
    EXPECT_EQ(readyToRemove(box), (Cells{{0, 0}, {1, 0}}));
}

TEST(Shuffle, ADeadBoardIsShuffledIntoOneWithAMoveAndNoRun) {
    pt::Game& g = pt::Game::get();
    PlayScene* s = start(112, closedLevel(W, H), Until::TipGone);
    Box* box = s->getBox();
    ASSERT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(g.ask("moves").get(), "moves")), 0);
    std::multiset<int> kinds;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) kinds.insert(box->getTile(x, y)->getCandy()->getCandyType());
    rejectedSwap();
    bool banner = false;
    double unlocked = -1;
    const double t0 = ze::Runtime::getInstance()->getElapsedSeconds();
    Timeline tl = record(8, [&] {
        for (ze::Node* n : s->getChildren()) {
            auto* sp = dynamic_cast<ze::Sprite*>(n);
            banner = banner || (sp && n->getZOrder() == 10 && n->getPositionY() > 1136);
        }
        if (!box->getIsLocked() && !s->getIsSwapping() && unlocked < 0) {
            unlocked = ze::Runtime::getInstance()->getElapsedSeconds() - t0;
            return true;
        }
        return false;
    });
    const std::vector<double> search = tl.times("没有任何匹配了");
    const std::vector<double> resort = tl.times("resortTiles");
    ASSERT_EQ(search.size(), 1u);
    ASSERT_GE(resort.size(), 1u);
    EXPECT_TRUE(banner) << "the shuffle banner starts above the screen";
    EXPECT_NEAR(resort.front() - search.front(), 2.5, 1.5 * kFrame);
    // Locked until the move search 1.1 s after the shuffle.
    ASSERT_GT(unlocked, 0);
    EXPECT_NEAR(unlocked - resort.back(), 1.1, 1.5 * kFrame);
    EXPECT_GT(cJSON_GetArraySize(cJSON_GetObjectItem(g.ask("moves").get(), "moves")), 0);
    EXPECT_FALSE(box->isMatchedAtCurBox());
    std::multiset<int> after;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Candy* c = box->getTile(x, y)->getCandy();
            after.insert(c->getCandyType());
            EXPECT_LT(c->getPosition().distance(box->convertToPosition(x, y)), 0.01f);
            EXPECT_FLOAT_EQ(c->getScale(), 1.f);
        }
    EXPECT_EQ(after, kinds);
    EXPECT_EQ(box->getShuffleTries(), 0);
}

TEST(Shuffle, AShuffleThatCannotSucceedFailsTheLevelWithoutPlayOn) {
    pt::Game& g = pt::Game::get();
    pt::Level level;
    level.width = 2;
    level.height = 2;
    level.targets =
        R"([{"candyType":0,"candyNum":80}])";  // the most 2 x 2 cells and 20 moves allow
    g.writeLevel(113, level);
    g.takeLog();
    PlayScene* s = g.play(113);
    g.ask("advance 3.7");  // the search at the start of play finds nothing
    g.ask("advance 2.6");
    auto log = g.takeLog();
    EXPECT_EQ(countLines(log, "here recall"), 1);
    EXPECT_EQ(s->getBox()->getShuffleTries(), Box::kShuffleAttempts + 1);
    pt::Json st = g.ask("state");
    EXPECT_EQ(pt::num(st.get(), "levelEnd.result"), PlayScene::kFailedTag);
    EXPECT_EQ(s->getChildByTag(PlayScene::kPlayOnTag), nullptr);
}

// The goal is three K fruits: the trigger's run meets it.
constexpr const char* kReachable = R"([{"candyType":5,"candyNum":3}])";

struct BonusRun {
    Timeline tl;
    std::vector<double> steps, blasts;
};

BonusRun playToResult(PlayScene* s, double limit = 60) {
    Box* box = s->getBox();
    Trigger t = placeToFire(box, 3, 0, K, BombNone);
    EXPECT_TRUE(started(swap(t.x1, t.y1, t.x2, t.y2)));
    BonusRun r;
    r.tl = record(limit, [s] { return s->getChildByTag(PlayScene::kCompleteTag) != nullptr; });
    r.steps = r.tl.times("oncrazyMode");
    r.blasts = r.tl.times("Box::clearBomb");
    return r;
}

TEST(Bonus, EightMovesLeftMakeABatchOfFiveThenThree) {
    pt::Game& g = pt::Game::get();
    PlayScene* s = start(114, closedLevel(W, H, 9, 1, kReachable), Until::TipGone);
    set(6, 6, 0, BombVert);  // left on the board: it goes off before the bonus
    BonusRun r = playToResult(s);
    ASSERT_NE(s->getChildByTag(PlayScene::kCompleteTag), nullptr);
    ASSERT_EQ(r.steps.size(), 8u);
    EXPECT_EQ(s->getMoveLimit(), 0);
    const std::vector<double> banner = r.tl.times("crazyMode");
    // The special left on the board went off first.
    ASSERT_FALSE(r.blasts.empty());
    EXPECT_LT(r.blasts.front(), r.steps.front());
    for (int i = 1; i < 5; ++i) EXPECT_NEAR(r.steps[i] - r.steps[i - 1], 0.22, 1.5 * kFrame) << i;
    // The batch goes off 0.55 s after the fifth step, before the sixth.
    double firstOfBatch = -1, firstOfLast = -1;
    for (double b : r.blasts) {
        if (firstOfBatch < 0 && b > r.steps[4]) firstOfBatch = b;
        if (firstOfLast < 0 && b > r.steps[7]) firstOfLast = b;
    }
    EXPECT_NEAR(firstOfBatch - r.steps[4], 0.55, 1.5 * kFrame);
    EXPECT_LT(firstOfBatch, r.steps[5]);
    for (int i = 6; i < 8; ++i) EXPECT_NEAR(r.steps[i] - r.steps[i - 1], 0.22, 1.5 * kFrame) << i;
    // The step that finds no move left comes 0.22 s after the eighth; the last three go off
    // 0.33 s later.
    EXPECT_NEAR(firstOfLast - r.steps[7], 0.22 + 0.33, 2 * kFrame);
    const std::vector<double> complete = r.tl.times("completeLevel");
    ASSERT_EQ(complete.size(), 1u);
    EXPECT_GT(complete.front(), firstOfLast);
    EXPECT_EQ(s->getBox()->getGameState(), StateCompleted);
    (void)banner;
    // The complete dialog never opens twice.
    s->getBox()->completeLevel();
    EXPECT_EQ(pt::num(g.ask("state").get(), "levelEnd.resultCount"), 1);
}

TEST(Bonus, TwoMovesLeftAccumulateAndGoOffTogether) {
    PlayScene* s = start(115, closedLevel(W, H, 3, 1, kReachable), Until::TipGone);
    BonusRun r = playToResult(s);
    ASSERT_NE(s->getChildByTag(PlayScene::kCompleteTag), nullptr);
    ASSERT_EQ(r.steps.size(), 2u);
    EXPECT_NEAR(r.steps[1] - r.steps[0], 0.22, 1.5 * kFrame);
    ASSERT_FALSE(r.blasts.empty());
    EXPECT_NEAR(r.blasts.front() - r.steps[1], 0.22 + 0.33, 2 * kFrame);
    EXPECT_GE(r.blasts.size(), 2u);
}

TEST(Bonus, TimedLevelTurnsEveryFiveSecondsLeftIntoASpecial) {
    PlayScene* s = start(116, closedLevel(W, H, 40, 2, kReachable), Until::TipGone);
    Box* box = s->getBox();
    Trigger t = placeToFire(box, 3, 0, K, BombNone);
    ASSERT_TRUE(started(swap(t.x1, t.y1, t.x2, t.y2)));
    int secondsAtStart = -1;
    std::vector<int> shown;
    Timeline tl = record(90, [&] {
        if (box->getGameState() == StateBonus && secondsAtStart < 0) {
            secondsAtStart = s->getTimeLimit();
        }
        if (secondsAtStart >= 0 && (shown.empty() || shown.back() != s->getTimeLimit()))
            shown.push_back(s->getTimeLimit());
        return s->getChildByTag(PlayScene::kCompleteTag) != nullptr;
    });
    ASSERT_NE(s->getChildByTag(PlayScene::kCompleteTag), nullptr);
    ASSERT_GT(secondsAtStart, 20);
    const int specials = (secondsAtStart + 4) / 5;
    EXPECT_EQ(static_cast<int>(tl.times("oncrazyMode").size()), specials);
    EXPECT_FALSE(s->isClockRunning());
    EXPECT_EQ(s->getTimeLimit(), 0);
    EXPECT_EQ(s->getLimitLabel()->getString(), "0");
    // The clock shows the seconds leaving five at a time.
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], std::max(0, shown[i - 1] - 5)) << i;
    EXPECT_GT(tl.times("Box::clearBomb").size(), 0u);
}

TEST(Result, EachModeAndOutcomeOpensItsDialog) {
    pt::Game& g = pt::Game::get();
    struct Case {
        const char* name;
        int mode, limit;
        const char* targets;
        int tag;
        bool boardStays;
    };
    const Case cases[] = {
        {"moves, goals met", 1, 5, kReachable, PlayScene::kCompleteTag, false},
        // Out of reach: the most the board's 25 cells and the limit allow.
        {"moves, out of moves", 1, 1, R"([{"candyType":0,"candyNum":25}])", PlayScene::kPlayOnTag,
         true},
        {"timed, goals met", 2, 30, kReachable, PlayScene::kCompleteTag, false},
        {"timed, out of time", 2, 6, R"([{"candyType":0,"candyNum":150}])", PlayScene::kFailedTag,
         false},
    };
    int level = 120;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayScene* s =
            start(level++, closedLevel(W, H, c.limit, c.mode, c.targets), Until::TipGone);
        Box* box = s->getBox();
        const float x = box->getBoxBgImage()->getPositionX();
        Trigger t = placeToFire(box, 3, 0, K, BombNone);
        ASSERT_TRUE(started(swap(t.x1, t.y1, t.x2, t.y2)));
        record(90, [s] {
            for (int tag : {PlayScene::kCompleteTag, PlayScene::kPlayOnTag, PlayScene::kFailedTag})
                if (s->getChildByTag(tag)) return true;
            return false;
        });
        g.ask("advance 1");
        pt::Json st = g.ask("state");
        EXPECT_EQ(pt::num(st.get(), "levelEnd.result"), c.tag);
        EXPECT_EQ(pt::num(st.get(), "levelEnd.resultCount"), 1);
        EXPECT_EQ(pt::num(g.ask("state player").get(), "play.result"), c.tag);
        EXPECT_EQ(box->getBoxBgImage()->getPositionX() == x, c.boardStays);
    }
}

// On a timed level the clock is the only limit: a move counts nothing down and ends nothing.
TEST(LevelEnd, MovesOnATimedLevelLeaveItPlayingUntilTheClockRunsOut) {
    pt::Game& g = pt::Game::get();
    PlayScene* s = start(125, closedLevel(W, H, 30, 2), Until::TipGone);
    Box* box = s->getBox();
    for (int move = 0; move < 2; ++move) {
        Trigger t = placeToFire(box, 3, 0, K, BombNone);
        ASSERT_TRUE(started(swap(t.x1, t.y1, t.x2, t.y2)));
        EXPECT_STREQ(until(g.ask("wait idle 30")), "idle") << move;
        EXPECT_EQ(box->getGameState(), StatePlaying) << move;
        EXPECT_EQ(s->getLimitLabel()->getString(), std::to_string(s->getTimeLimit())) << move;
    }
    EXPECT_GT(s->getTimeLimit(), 0);
    EXPECT_EQ(s->getChildByTag(PlayScene::kFailedTag), nullptr);
}

TEST(Shuffle, AColourBombBesideAFruitOrTwoSpecialsSideBySideCountAsAReadyRun) {
    PlayScene* s = start(117, closedLevel(W, H), Until::TipGone);
    Box* box = s->getBox();
    EXPECT_FALSE(box->isMatchedAtCurBox());
    set(2, 2, 1, BombHorn);
    EXPECT_FALSE(box->isMatchedAtCurBox());
    set(2, 3, 3, BombRect);
    EXPECT_TRUE(box->isMatchedAtCurBox());
    set(2, 3, 3);
    set(6, 6, 0, BombColor);
    EXPECT_TRUE(box->isMatchedAtCurBox());
}
