// Timed actions: curve values, motion paths, and composite timing through the real action
// manager.

#include "engine/actions/Actions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "TestHelpers.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"
#include "engine/nodes/Node.h"
#include "engine/scene/Director.h"

using namespace ze;

namespace {

// Runs actions on children of a running root through the director's action manager, so that
// Node::runAction, stopActionByTag and cleanup behave as in the game.
class ActionsTest : public test::EngineTest {
  protected:
    // The base reset comes first so that the root is created against the clean engine. The root is
    // not handed to the director as a scene: the fixture retains it and enters it by hand.
    void SetUp() override {
        EngineTest::SetUp();
        root = Node::create();
        root->retain();
        // Entering the root makes it a running parent, so actions on nodes added under it advance
        // at once; on a node that is off the scene they would stay paused.
        root->onEnter();
    }
    // Undoes SetUp in reverse. The root leaves, drops its actions and is released before the base
    // class resets the engine, so the cleanup still meets the action manager that the test used.
    void TearDown() override {
        root->onExit();
        root->cleanup();
        root->release();
        EngineTest::TearDown();
    }
    // Looked up on each call instead of being stored, because the engine is reset around each test
    // and a kept pointer could outlive its manager.
    static ActionManager* manager() { return Director::getInstance()->getActionManager(); }

    // The returned pointer is borrowed: the parent keeps the node alive. A test that detaches the
    // node must hold its own reference, as the RemoveSelf test does with RefPtr.
    Node* child(Vec2 pos = Vec2()) {
        Node* n = Node::create();
        n->setPosition(pos);
        root->addChild(n);
        return n;
    }
    // One frame of `dt` seconds for the action manager.
    void frame(float dt) { manager()->update(dt); }
    // Many small frames and one large frame of the same total length should end in the same state;
    // tests choose between this and a single frame() to exercise one or the other.
    void frames(int count, float dt) {
        for (int i = 0; i < count; ++i) frame(dt);
    }

    // Held by the retain in SetUp and given up by the release in TearDown; tests use it without
    // changing its count.
    Node* root = nullptr;
};

// Starts an action on a lone node and sets progress t directly (no timing involved).
void applyAt(FiniteTimeAction* action, Node* node, float t) {
    // Starting reads the node's current state as the start values, so it must come before update.
    // Calling applyAt again with the same action restarts it from wherever the node is then. The
    // argument t is progress from 0 to 1, not seconds, so the action's duration plays no part.
    action->startWithTarget(node);
    action->update(t);
}

// Maps an angle into 0 up to 360 so that equal directions compare equal. fmod keeps the sign of
// its first argument, hence the correction: -170 stays -170 after fmod and becomes 190, while 720
// becomes 0.
float normalizedDegrees(float a) {
    float r = std::fmod(a, 360.f);
    if (r < 0) r += 360;
    return r;
}

// ------------------------------------------------------------------ easing curves

struct EaseCase {
    // Serves as trace text and also as a key: the reverse test picks its cases by this name, so
    // renaming a case here without changing the list there silently drops it from that test.
    const char* name;
    // Puts the ease around whatever inner action the test supplies, so one table serves both the
    // MoveTo and the MoveBy tests.
    std::function<ActionInterval*(ActionInterval*)> wrap;
    // Three progress values, paired by index with the expected results. The results are fractions
    // of the full distance and may lie below 0 or above 1 for the back and elastic curves.
    float t[3];
    float expected[3];  // worked out by hand from the curve formulas
};

// Expected values computed independently (double precision) from the published formulas.
const std::vector<EaseCase>& easeCases() {
    // Built once and shared by the tests. Worked examples: EaseIn 2.5 at 0.25 is 0.25^2.5 =
    // 0.03125; EaseInOut 2.5 at 0.25 is half of 0.5^2.5, or 0.0884; ExponentialIn at 0.5 is 2^-5 -
    // 0.001 = 0.03025.
    static const std::vector<EaseCase> cases = {
        {"EaseIn 2.5",
         [](ActionInterval* a) { return EaseIn::create(a, 2.5f); },
         {0.25f, 0.5f, 0.75f},
         {0.03125f, 0.1767767f, 0.4871393f}},
        {"EaseOut 2.5",
         [](ActionInterval* a) { return EaseOut::create(a, 2.5f); },
         {0.25f, 0.5f, 0.75f},
         {0.5743492f, 0.7578583f, 0.8913012f}},
        {"EaseInOut 2.5",
         [](ActionInterval* a) { return EaseInOut::create(a, 2.5f); },
         {0.25f, 0.5f, 0.75f},
         {0.08838835f, 0.5f, 0.9116117f}},
        {"SineIn",
         [](ActionInterval* a) { return EaseSineIn::create(a); },
         {0.25f, 0.5f, 0.75f},
         {0.07612047f, 0.2928932f, 0.6173166f}},
        {"SineOut",
         [](ActionInterval* a) { return EaseSineOut::create(a); },
         {0.25f, 0.5f, 0.75f},
         {0.3826834f, 0.7071068f, 0.9238795f}},
        {"SineInOut",
         [](ActionInterval* a) { return EaseSineInOut::create(a); },
         {0.25f, 0.5f, 0.75f},
         {0.1464466f, 0.5f, 0.8535534f}},
        {"ExponentialIn",
         [](ActionInterval* a) { return EaseExponentialIn::create(a); },
         {0.25f, 0.5f, 0.75f},
         {0.004524272f, 0.03025f, 0.1757767f}},
        {"ExponentialOut",
         [](ActionInterval* a) { return EaseExponentialOut::create(a); },
         {0.25f, 0.5f, 0.75f},
         {0.8232233f, 0.96875f, 0.9944757f}},
        {"ExponentialInOut",
         [](ActionInterval* a) { return EaseExponentialInOut::create(a); },
         {0.25f, 0.5f, 0.75f},
         {0.015625f, 0.5f, 0.984375f}},
        {"BackIn",
         [](ActionInterval* a) { return EaseBackIn::create(a); },
         {0.25f, 0.5f, 0.75f},
         {-0.06413656f, -0.0876975f, 0.1825903f}},
        {"BackOut",
         [](ActionInterval* a) { return EaseBackOut::create(a); },
         {0.25f, 0.5f, 0.75f},
         {0.8174097f, 1.087697f, 1.064137f}},
        {"BackInOut",
         [](ActionInterval* a) { return EaseBackInOut::create(a); },
         {0.25f, 0.5f, 0.75f},
         {-0.09968184f, 0.5f, 1.099682f}},
        {"ElasticIn",
         [](ActionInterval* a) { return EaseElasticIn::create(a); },
         {0.25f, 0.5f, 0.75f},
         {-0.005524272f, -0.015625f, 0.08838835f}},
        {"ElasticOut",
         [](ActionInterval* a) { return EaseElasticOut::create(a); },
         {0.25f, 0.5f, 0.75f},
         {0.9116117f, 1.015625f, 1.005524f}},
        {"ElasticInOut",
         [](ActionInterval* a) { return EaseElasticInOut::create(a); },
         {0.25f, 0.5f, 0.75f},
         {-0.0078125f, 0.5f, 1.007812f}},
        {"ElasticOut period 0.45",
         [](ActionInterval* a) { return EaseElasticOut::create(a, 0.45f); },
         {0.25f, 0.5f, 0.75f},
         {1.166116f, 0.9760611f, 1.002762f}},
        {"BounceIn",
         [](ActionInterval* a) { return EaseBounceIn::create(a); },
         {0.25f, 0.5f, 0.75f},
         {0.02734375f, 0.234375f, 0.5273438f}},
        // 0.25, 0.5, 0.75 and 0.93 fall in the four different arcs of the bounce.
        {"BounceOut",
         [](ActionInterval* a) { return EaseBounceOut::create(a); },
         {0.25f, 0.75f, 0.93f},
         {0.4726562f, 0.9726562f, 0.9889313f}},
        {"BounceInOut",
         [](ActionInterval* a) { return EaseBounceInOut::create(a); },
         {0.25f, 0.5f, 0.75f},
         {0.1171875f, 0.5f, 0.8828125f}},
    };
    return cases;
}

// The inner action is a straight move along x, so the node's x divided by the span is the eased
// progress itself. That reads the curve through the public behaviour, without access to the ease's
// inner function.
TEST_F(ActionsTest, EveryEasingCurveMatchesItsFormulaAndEndsExactly) {
    // A long span magnifies the curve: the tolerance of 2e-5 in progress is 0.02 points of
    // position.
    constexpr float kSpan = 1000;
    for (const EaseCase& c : easeCases()) {
        SCOPED_TRACE(c.name);
        Node* node = Node::create();
        ActionInterval* eased = c.wrap(MoveTo::create(1, Vec2(kSpan, 0)));
        ASSERT_NE(eased, nullptr);
        eased->startWithTarget(node);
        eased->update(0);
        // Must be exactly 0, which the exponential-in formula alone would not give: 2^-10 - 0.001
        // is about -0.00002, or -0.02 points on this span. The end points therefore need their own
        // handling in the ease.
        EXPECT_EQ(node->getPositionX(), 0.f);
        for (int i = 0; i < 3; ++i) {
            eased->update(c.t[i]);
            EXPECT_NEAR(node->getPositionX() / kSpan, c.expected[i], 2e-5) << "t=" << c.t[i];
        }
        eased->update(1);
        EXPECT_EQ(node->getPositionX(), kSpan);  // exact, also for exponential and elastic
    }
}

TEST_F(ActionsTest, ReversedEaseIsTheTimeMirrorOfTheForwardMotion) {
    // For the mirrored families, reverse run at t retraces the forward run at 1 − t.
    const char* mirrored[] = {"SineIn",         "SineOut",          "SineInOut",   "ExponentialIn",
                              "ExponentialOut", "ExponentialInOut", "BackIn",      "BackOut",
                              "BackInOut",      "ElasticIn",        "ElasticOut",  "ElasticInOut",
                              "BounceIn",       "BounceOut",        "BounceInOut", "EaseInOut 2.5"};
    for (const EaseCase& c : easeCases()) {
        bool isMirrored = false;
        // Wrapping one side in std::string compares the text; comparing two char pointers would
        // compare addresses.
        for (const char* m : mirrored) isMirrored |= std::string(m) == c.name;
        // EaseIn and EaseOut drop out here because their reverse uses the inverse rate, which is
        // another curve. With rate 2 and t = 0.25 the forward run at 0.75 stands at 0.5625 of the
        // path, but the reversed one at 1 - 0.25^0.5 = 0.5. The elastic case with its own period
        // is not in the list either.
        if (!isMirrored) continue;
        SCOPED_TRACE(c.name);
        ActionInterval* forward = c.wrap(MoveBy::create(1, Vec2(400, -200)));
        ActionInterval* backward = forward->reverse();
        ASSERT_NE(backward, nullptr);
        Node* a = Node::create();
        Node* b = Node::create();
        // The reversed move is relative, so its node has to begin where the forward motion ends;
        // from the origin it would run to (-400, 200).
        b->setPosition(400, -200);
        forward->startWithTarget(a);
        backward->startWithTarget(b);
        for (float t : {0.1f, 0.3f, 0.6f, 0.85f}) {
            // As t grows, the forward action is set to 0.9, 0.7, 0.4 and 0.15, so progress runs
            // backwards. This relies on update placing the node for the given progress, whichever
            // value came before.
            forward->update(1 - t);
            backward->update(t);
            // Within 0.5 (of a 450-point path): the exponential curve's 0.001 offset.
            EXPECT_NEAR(b->getPositionX(), a->getPositionX(), 0.5) << "t=" << t;
            EXPECT_NEAR(b->getPositionY(), a->getPositionY(), 0.5) << "t=" << t;
        }
    }
}

TEST_F(ActionsTest, RateEaseReversesToTheSameClassWithInverseRate) {
    auto* in = EaseIn::create(MoveBy::create(1, Vec2(10, 0)), 4);
    // reverse() returns a general interval action, so the cast checks that the ease kept its class
    // and also gives access to getRate().
    auto* rin = dynamic_cast<EaseIn*>(in->reverse());
    ASSERT_NE(rin, nullptr);
    EXPECT_FLOAT_EQ(rin->getRate(), 0.25f);
    auto* out = EaseOut::create(MoveBy::create(1, Vec2(10, 0)), 2);
    auto* rout = dynamic_cast<EaseOut*>(out->reverse());
    ASSERT_NE(rout, nullptr);
    EXPECT_FLOAT_EQ(rout->getRate(), 0.5f);
    // The reversed inner moves back.
    Node* n = Node::create();
    // At progress 1 any power is still 1, so the rate does not matter here and the node shows the
    // full reversed distance, 0 - 10.
    applyAt(rin, n, 1);
    EXPECT_FLOAT_EQ(n->getPositionX(), -10);
    // An ease of an action without reverse has none either.
    EXPECT_EQ(EaseSineIn::create(MoveTo::create(1, Vec2()))->reverse(), nullptr);
}

TEST_F(ActionsTest, BadEaseParametersFallBackToUsableCurves) {
    Node* n = Node::create();
    auto* rate = EaseIn::create(MoveTo::create(1, Vec2(100, 0)), 0);  // rate 0 → linear
    ASSERT_NE(rate, nullptr);
    applyAt(rate, n, 0.5f);
    // Shows that the rate was replaced: with a real exponent of 0, 0.5^0 would be 1 and the node
    // would already stand at 100.
    EXPECT_FLOAT_EQ(n->getPositionX(), 50);
    // A negative period is swapped for the default when the ease is created, so the getter reports
    // the usable value and not the one passed in.
    auto* elastic = EaseElasticOut::create(MoveTo::create(1, Vec2(100, 0)), -1);
    ASSERT_NE(elastic, nullptr);
    EXPECT_FLOAT_EQ(elastic->getPeriod(), EaseElastic::DEFAULT_PERIOD);
    // Without an inner action there is nothing to ease, so create gives back null and callers have
    // to check for it.
    EXPECT_EQ(EaseBackOut::create(nullptr), nullptr);
}

// ------------------------------------------------------------------ motion paths

TEST_F(ActionsTest, BezierPathsFollowTheCubicCurve) {
    // The first two points are the control points and the third is the end. At t = 0.5 the weights
    // are 0.375, 0.375 and 0.125, which gives x = 37.5 + 12.5 = 50 and y = 37.5 + 37.5 = 75, as in
    // the table below.
    const BezierConfig cfg{Vec2(0, 100), Vec2(100, 100), Vec2(100, 0)};
    struct Case {
        float t;
        Vec2 relative;  // B(t) with P0 = 0 and the three points of cfg
    } cases[] = {{0.25f, {15.625f, 56.25f}}, {0.5f, {50, 75}}, {0.75f, {84.375f, 56.25f}}};

    Node* by = Node::create();
    by->setPosition(10, 20);
    auto* bezierBy = BezierBy::create(2, cfg);
    bezierBy->startWithTarget(by);

    // The same absolute points for BezierTo from (10, 20) make a different curve: points are
    // taken relative to the start when it starts.
    Node* to = Node::create();
    to->setPosition(10, 20);
    auto* bezierTo = BezierTo::create(2, cfg);
    bezierTo->startWithTarget(to);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        bezierBy->update(c.t);
        EXPECT_NEAR(by->getPositionX(), 10 + c.relative.x, 1e-3);
        EXPECT_NEAR(by->getPositionY(), 20 + c.relative.y, 1e-3);

        float u = 1 - c.t;
        // The four cubic weights, which sum to 1. At t = 0.5 they are 0.125, 0.375, 0.375 and
        // 0.125, so BezierTo stands at (51.25, 77.5) while BezierBy, with the same points taken as
        // offsets, stands at (60, 95).
        float w0 = u * u * u, w1 = 3 * c.t * u * u, w2 = 3 * c.t * c.t * u, w3 = c.t * c.t * c.t;
        bezierTo->update(c.t);
        EXPECT_NEAR(to->getPositionX(), w0 * 10 + w1 * 0 + w2 * 100 + w3 * 100, 1e-3);
        EXPECT_NEAR(to->getPositionY(), w0 * 20 + w1 * 100 + w2 * 100 + w3 * 0, 1e-3);
    }
    bezierBy->update(1);
    bezierTo->update(1);
    // The end is compared exactly: BezierBy lands on start plus end offset, (10, 20) + (100, 0),
    // and BezierTo on the absolute end point.
    EXPECT_EQ(by->getPosition(), Vec2(110, 20));
    EXPECT_EQ(to->getPosition(), Vec2(100, 0));
}

TEST_F(ActionsTest, BezierReverseWalksTheSameCurveBack) {
    const BezierConfig cfg{Vec2(30, 200), Vec2(150, -40), Vec2(90, 60)};
    auto* forward = BezierBy::create(1, cfg);
    auto* backward = forward->reverse();
    Node* a = Node::create();
    Node* b = Node::create();
    // The forward curve ends here, so the way back starts here. To retrace it, the reversed curve
    // needs the offsets (60, -100), (-60, 140) and (-90, -60): the control points swapped and all
    // points taken from the old end.
    b->setPosition(90, 60);
    forward->startWithTarget(a);
    backward->startWithTarget(b);
    for (float t : {0.2f, 0.5f, 0.9f}) {
        forward->update(1 - t);
        backward->update(t);
        EXPECT_NEAR(b->getPositionX(), a->getPositionX(), 1e-3);
        EXPECT_NEAR(b->getPositionY(), a->getPositionY(), 1e-3);
    }
}

// Height above the start is 4 × height × f × (1 - f) plus the share t of delta.y, where f is the
// fraction of the current hop. Two hops at t = 0.125 give f = 0.25 and 50 × 0.75 = 37.5; one hop
// at 0.75 gives 22.5 + 30 = 52.5.
TEST_F(ActionsTest, JumpsAreParabolicHopsOverTheStraightLine) {
    struct Case {
        const char* name;
        Vec2 delta;
        float height;
        int jumps;
        float t;
        Vec2 expected;  // relative to the start
    } cases[] = {
        {"two hops, middle of the first", {100, 0}, 50, 2, 0.25f, {25, 50}},
        {"two hops, landing between", {100, 0}, 50, 2, 0.5f, {50, 0}},
        {"two hops, quarter of a hop", {100, 0}, 50, 2, 0.125f, {12.5f, 37.5f}},
        {"one hop up a slope", {100, 40}, 30, 1, 0.5f, {50, 50}},
        {"one hop, three quarters", {100, 40}, 30, 1, 0.75f, {75, 52.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = Node::create();
        // A start away from the origin reveals a jump that forgets to add the start position.
        n->setPosition(-5, 7);
        applyAt(JumpBy::create(1, c.delta, c.height, c.jumps), n, c.t);
        EXPECT_NEAR(n->getPositionX(), -5 + c.expected.x, 1e-3);
        EXPECT_NEAR(n->getPositionY(), 7 + c.expected.y, 1e-3);
    }
    // JumpTo takes its change from the start position and lands exactly on the target.
    Node* n = Node::create();
    n->setPosition(20, 10);
    auto* jumpTo = JumpTo::create(1, Vec2(120, 50), 30, 1);
    applyAt(jumpTo, n, 0.5f);
    EXPECT_NEAR(n->getPositionX(), 70, 1e-3);
    // Start height, plus the full hop at its peak, plus half of the 40-point climb from 10 to 50.
    EXPECT_NEAR(n->getPositionY(), 10 + 30 + 20, 1e-3);
    jumpTo->update(1);
    EXPECT_EQ(n->getPosition(), Vec2(120, 50));
}

TEST_F(ActionsTest, SimultaneousMovesOnOneNodeAddUp) {
    // A move and a jump together: the jump's arc rides on the move.
    Node* n = child(Vec2(10, 10));
    n->runAction(MoveBy::create(1, Vec2(100, 0)));
    n->runAction(JumpBy::create(1, Vec2(0, 0), 50, 1));
    frame(0.5f);
    EXPECT_NEAR(n->getPositionX(), 60, 1e-3);
    // The hop peaks at half time, so y is 10 + 50 while the move has added 50 to x. If either
    // action simply wrote its own position, the other's share would be lost.
    EXPECT_NEAR(n->getPositionY(), 60, 1e-3);
    frame(0.5f);
    EXPECT_NEAR(n->getPositionX(), 110, 1e-3);
    EXPECT_NEAR(n->getPositionY(), 10, 1e-3);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);

    // Two moves along different axes, one of them a MoveTo, and a Bézier on top.
    Node* m = child(Vec2(0, 0));
    m->runAction(MoveBy::create(1, Vec2(0, 80)));
    m->runAction(MoveTo::create(0.5f, Vec2(40, 0)));
    m->runAction(BezierBy::create(1, BezierConfig{Vec2(0, 0), Vec2(0, 0), Vec2(0, -20)}));
    // The MoveTo finishes after two frames and adds 40 to x. Its change is worked out once from
    // the start, so its target y of 0 does not pull the node back: y ends at 80 - 20 = 60.
    frames(4, 0.25f);
    EXPECT_NEAR(m->getPositionX(), 40, 1e-3);
    EXPECT_NEAR(m->getPositionY(), 60, 1e-3);
}

// The turn is the signed difference of at most 180 degrees. From 350 to 10 it is +20, not -340,
// and 720 counts as 0, so going to 90 turns by 90 and is at 45 half way.
TEST_F(ActionsTest, RotateToTakesTheShortWayAndEndsOnTheTarget) {
    struct Case {
        float start, target, middle;  // middle compared modulo 360
    } cases[] = {
        {350, 10, 0}, {10, 350, 0}, {0, 270, 315}, {720, 90, 45}, {-170, 170, 180}, {30, 30, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " -> " + std::to_string(c.target));
        Node* n = Node::create();
        n->setRotation(c.start);
        auto* rotate = RotateTo::create(1, c.target);
        applyAt(rotate, n, 0);
        // Compared modulo 360 because the action may restate the start angle as an equal one, such
        // as 0 for 720.
        EXPECT_NEAR(normalizedDegrees(n->getRotation()), normalizedDegrees(c.start), 1e-3);
        rotate->update(0.5f);
        float mid = normalizedDegrees(n->getRotation());
        // Distance around the circle, so that 359.9999 counts as 0.0001 away from 0 and not as
        // almost a full turn.
        EXPECT_NEAR(std::fmin(std::fabs(mid - c.middle), 360 - std::fabs(mid - c.middle)), 0, 1e-3);
        rotate->update(1);
        // Not modulo this time: the node must hold the target number itself, so 350 to 10 ends at
        // 10 and not at 370.
        EXPECT_EQ(n->getRotation(), c.target);
    }
    Node* n = Node::create();
    n->setRotation(45);
    auto* by = RotateBy::create(1, -360);
    applyAt(by, n, 0.5f);
    // RotateBy keeps the amount it was given and takes no short way: a full turn of -360 is at 45
    // - 180 = -135 half way, ends at -315, and its reverse adds 360 to return to 45.
    EXPECT_FLOAT_EQ(n->getRotation(), -135);
    by->update(1);
    EXPECT_FLOAT_EQ(n->getRotation(), -315);
    applyAt(by->reverse(), n, 1);
    EXPECT_FLOAT_EQ(n->getRotation(), 45);
}

TEST_F(ActionsTest, ScaleActionsUniformAndPerAxis) {
    struct Case {
        const char* name;
        // A factory instead of a ready action, so that each case builds its action inside the
        // loop, just before use.
        std::function<ActionInterval*()> make;
        float startX, startY, midX, midY, endX, endY;
    } cases[] = {
        {"ScaleTo uniform", [] { return ScaleTo::create(1, 3); }, 1, 2, 2, 2.5f, 3, 3},
        {"ScaleTo per axis", [] { return ScaleTo::create(1, 0.5f, 4); }, 1, 1, 0.75f, 2.5f, 0.5f,
         4},
        {"ScaleBy uniform", [] { return ScaleBy::create(1, 1.5f); }, 2, 4, 2.5f, 5, 3, 6},
        {"ScaleBy per axis", [] { return ScaleBy::create(1, 2, 0.5f); }, 1, 2, 1.5f, 1.5f, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = Node::create();
        n->setScaleX(c.startX);
        n->setScaleY(c.startY);
        ActionInterval* a = c.make();
        // Scaling is linear between start and end, also for ScaleBy, whose end is start × factor:
        // 2 with factor 1.5 goes to 3 and passes 2.5 half way. The axes run separately, so a
        // uniform target still has two different middles when the starts differ.
        applyAt(a, n, 0.5f);
        EXPECT_FLOAT_EQ(n->getScaleX(), c.midX);
        EXPECT_FLOAT_EQ(n->getScaleY(), c.midY);
        a->update(1);
        EXPECT_FLOAT_EQ(n->getScaleX(), c.endX);
        EXPECT_FLOAT_EQ(n->getScaleY(), c.endY);
    }
    // ScaleBy's reverse undoes it; ScaleTo has none.
    Node* n = Node::create();
    n->setScale(2);
    auto* by = ScaleBy::create(1, 4, 0.5f);
    applyAt(by, n, 1);
    // The reverse uses the reciprocal factors: x goes 2, 8, 2 and y goes 2, 1, 2. It has to start
    // from the scaled node, since it multiplies whatever scale it finds.
    applyAt(by->reverse(), n, 1);
    EXPECT_FLOAT_EQ(n->getScaleX(), 2);
    EXPECT_FLOAT_EQ(n->getScaleY(), 2);
    EXPECT_EQ(ScaleTo::create(1, 2)->reverse(), nullptr);
}

TEST_F(ActionsTest, FadeAndTintFromTheCurrentValues) {
    Node* n = Node::create();
    n->setOpacity(0);
    auto* in = FadeIn::create(1);
    applyAt(in, n, 0.5f);
    EXPECT_EQ(n->getOpacity(), 128);  // 127.5 rounded
    in->update(1);
    EXPECT_EQ(n->getOpacity(), 255);

    n->setOpacity(200);
    auto* out = FadeOut::create(1);
    applyAt(out, n, 0.25f);
    // The fade starts from the current 200 and not from full opacity: 200 × 0.75 = 150.
    EXPECT_EQ(n->getOpacity(), 150);
    out->update(1);
    EXPECT_EQ(n->getOpacity(), 0);
    EXPECT_NE(dynamic_cast<FadeIn*>(out->reverse()), nullptr);

    n->setOpacity(50);
    auto* to = FadeTo::create(0.5f, 200);
    applyAt(to, n, 0.5f);
    // The 0.5 passed to applyAt is half of the progress, not the end of the 0.5 s duration, so the
    // value is midway between 50 and 200.
    EXPECT_EQ(n->getOpacity(), 125);
    // An overshooting ease cannot push opacity out of range.
    n->setOpacity(100);
    applyAt(EaseBackOut::create(FadeTo::create(1, 255)), n, 0.5f);  // 100 + 155 × 1.088
    EXPECT_EQ(n->getOpacity(), 255);

    n->setColor(Color3B(0, 100, 255));
    auto* tint = TintTo::create(1, 100, 0, 55);
    applyAt(tint, n, 0.5f);
    // Each channel runs on its own line: 0 to 100, 100 to 0 and 255 to 55 meet at 50, 50 and 155
    // half way.
    EXPECT_EQ(n->getColor(), Color3B(50, 50, 155));
    tint->update(1);
    EXPECT_EQ(n->getColor(), Color3B(100, 0, 55));

    n->setColor(Color3B(200, 10, 100));
    auto* tintBy = TintBy::create(1, 100, -20, 50);
    applyAt(tintBy, n, 1);
    EXPECT_EQ(n->getColor(), Color3B(255, 0, 150));  // clamped per channel
    // The colour is put back because the same action is started again and takes its start from the
    // node. Half the change then gives 250, 0 and 125, with no channel clamped.
    n->setColor(Color3B(200, 10, 100));
    applyAt(tintBy, n, 0.5f);
    EXPECT_EQ(n->getColor(), Color3B(250, 0, 125));
}

// ------------------------------------------------------------------ timing through the manager

TEST_F(ActionsTest, DelayThenCallbackFiresOnceWhenTheDelayEnds) {
    int calls = 0;
    Node* n = child();
    // Eighths of a second are exact in binary, so four frames add up to exactly 0.5 and the
    // callback's frame is certain; steps of 1/60 could round to either side.
    n->runAction(Sequence::create({DelayTime::create(0.5f), CallFunc::create([&] { ++calls; })}));
    for (int i = 1; i <= 3; ++i) {
        frame(0.125f);
        EXPECT_EQ(calls, 0) << "at " << 0.125f * i << " s";
    }
    frame(0.125f);  // 0.5 s
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    // Runs on past the end to catch a callback that fires again after the sequence has finished.
    frames(4, 0.125f);
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionsTest, OneHugeFrameStillRunsASequenceCompletelyAndInOrder) {
    std::vector<std::string> log;
    Node* n = child(Vec2(0, 0));
    n->runAction(Sequence::create({
        CallFunc::create([&] { log.push_back("start"); }),
        MoveBy::create(1, Vec2(30, 0)),
        CallFuncN::create(
            [&](Node* t) { log.push_back("moved " + std::to_string(int(t->getPositionX()))); }),
        EaseBackOut::create(MoveTo::create(0.4f, Vec2(100, 50))),
        Sequence::create({DelayTime::create(1), ScaleTo::create(0.5f, 2)}),
        CallFunc::create([&] { log.push_back("end"); }),
    }));
    // The whole sequence lasts 1 + 0.4 + 1.5 = 2.9 s, so this one frame passes all of it. Each
    // part must still be brought to its end before the next one starts: the middle callback has to
    // see x = 30, not 0 or 100.
    frame(100);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "moved 30", "end"}));
    EXPECT_EQ(n->getPosition(), Vec2(100, 50));
    EXPECT_FLOAT_EQ(n->getScaleX(), 2);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, SequencesOfZeroLengthActionsFireEachOnce) {
    int a = 0, b = 0;
    struct Case {
        const char* name;
        // The action is built when the case runs, and its callbacks count into the a and b above
        // by reference, which is why both are set to zero before each case.
        std::function<FiniteTimeAction*()> make;
        int expectA, expectB;
    } cases[] = {
        {"one callback", [&] { return Sequence::create({CallFunc::create([&] { ++a; })}); }, 1, 0},
        {"two callbacks",
         [&] {
             return Sequence::create(
                 {CallFunc::create([&] { ++a; }), CallFunc::create([&] { ++b; })});
         },
         1, 1},
        {"callback then zero delay then callback",
         [&] {
             return Sequence::create({CallFunc::create([&] { ++a; }), DelayTime::create(0),
                                      CallFunc::create([&] { ++b; })});
         },
         1, 1},
        {"spawn of two callbacks",
         [&] {
             return Spawn::create({CallFunc::create([&] { ++a; }), CallFunc::create([&] { ++b; })});
         },
         1, 1},
        {"empty sequence", [&] { return Sequence::create(std::vector<FiniteTimeAction*>{}); }, 0,
         0},
        {"zero-length move",
         [&] {
             return Sequence::create(
                 {MoveTo::create(0, Vec2(5, 5)), CallFunc::create([&] { ++a; })});
         },
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a = b = 0;
        Node* n = child();
        FiniteTimeAction* action = c.make();
        // Holds for the empty sequence too: it is a real action that finishes at once, not null.
        ASSERT_NE(action, nullptr);
        n->runAction(action);
        // With no duration, one frame has to finish the action. The frames after it give a
        // repeated callback the chance to show up in the counts.
        frame(1 / 60.f);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
        frames(3, 1 / 60.f);
        EXPECT_EQ(a, c.expectA);
        EXPECT_EQ(b, c.expectB);
    }
}

TEST_F(ActionsTest, CallbacksUnderAnOvershootingEaseFireOnce) {
    // Back-out and elastic-out progress reaches 1 early and stays around it for many frames:
    // the instant actions at the end must not fire again on each of them.
    for (int family = 0; family < 2; ++family) {
        SCOPED_TRACE(family == 0 ? "back out" : "elastic out");
        int a = 0, b = 0, c = 0;
        auto* body = Sequence::create(
            {MoveBy::create(1, Vec2(100, 0)), CallFunc::create([&] { ++c; }),
             Spawn::create({CallFunc::create([&] { ++a; }), CallFunc::create([&] { ++b; })})});
        // The two eases are sibling classes with no conversion between them, so one branch is cast
        // to the common base to give the conditional a type.
        ActionInterval* eased = family == 0
                                    ? static_cast<ActionInterval*>(EaseBackOut::create(body))
                                    : EaseElasticOut::create(body);
        Node* n = child(Vec2(0, 0));
        n->runAction(eased);
        // 70 frames are about 1.17 s, past the 1 s duration, so both the stretch around full
        // progress and the exact end are covered.
        frames(70, 1 / 60.f);
        EXPECT_EQ(a, 1);
        EXPECT_EQ(b, 1);
        EXPECT_EQ(c, 1);
        EXPECT_EQ(n->getPositionX(), 100);
    }
}

TEST_F(ActionsTest, SequenceFromAnArraySkipsWhatIsNotAnAction) {
    std::vector<int> order;
    Array* list = Array::create();
    list->addObject(CallFunc::create([&] { order.push_back(1); }));
    list->addObject(String::create("not an action"));
    list->addObject(DelayTime::create(0.25f));
    list->addObject(CallFunc::create([&] { order.push_back(2); }));
    Sequence* seq = Sequence::create(list);
    ASSERT_NE(seq, nullptr);
    // Only the delay has a length, so the skipped string leaves no trace in the duration.
    EXPECT_FLOAT_EQ(seq->getDuration(), 0.25f);
    child()->runAction(seq);
    frame(0.125f);
    // The callback in front of the delay fires on the very first frame; the one behind it waits
    // until the full 0.25 s has passed.
    EXPECT_EQ(order, std::vector<int>{1});
    frame(0.125f);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(ActionsTest, SpawnRunsTogetherForTheLongestDuration) {
    int calls = 0;
    Node* n = child(Vec2(0, 0));
    auto* spawn = Spawn::create({MoveBy::create(1, Vec2(100, 0)), ScaleTo::create(0.5f, 2),
                                 CallFunc::create([&] { ++calls; })});
    EXPECT_FLOAT_EQ(spawn->getDuration(), 1);
    n->runAction(spawn);
    frame(0.25f);
    // An instant action inside a spawn fires in the first frame and does not wait for the longest
    // member to end.
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(n->getPositionX(), 25, 1e-3);
    EXPECT_FLOAT_EQ(n->getScaleX(), 1.5f);
    frame(0.5f);
    EXPECT_NEAR(n->getPositionX(), 75, 1e-3);
    EXPECT_FLOAT_EQ(n->getScaleX(), 2);  // the short one has finished and stays put
    // The spawn counts as one action for the node, however many members it holds, and it stays
    // until the longest one ends.
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    frame(0.25f);
    EXPECT_EQ(n->getPositionX(), 100);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionsTest, RepeatFinishesEveryRunAlsoAcrossOneFrame) {
    // A quarter of a run per frame, two runs and a bit per frame, and one frame longer than all
    // three runs.
    for (float dt : {0.0625f, 0.5625f, 10.f}) {
        SCOPED_TRACE(dt);
        int calls = 0;
        Node* n = child(Vec2(0, 0));
        n->runAction(Repeat::create(Sequence::create({MoveBy::create(0.25f, Vec2(10, 0)),
                                                      CallFunc::create([&] { ++calls; })}),
                                    3));
        float time = 0;
        // The time limit ends the loop if the action never finishes. In the check below, 0.5625 s
        // gives 2.25, so two callbacks are due; the added 1e-4 keeps a quotient just under a whole
        // number from being cut to the one below.
        while (n->getNumberOfRunningActions() > 0 && time < 2) {
            frame(dt);
            time += dt;
            // A callback ends each 0.25 s run: never ahead of the clock, never behind it.
            EXPECT_EQ(calls, std::min(3, static_cast<int>(time / 0.25f + 1e-4f)));
        }
        EXPECT_EQ(calls, 3);
        EXPECT_EQ(n->getPositionX(), 30);  // each run completed its whole move
    }
}

TEST_F(ActionsTest, RepeatOfInstantActionsFiresTheRightNumberOfTimes) {
    int calls = 0;
    Node* n = child();
    n->runAction(Repeat::create(CallFunc::create([&] { ++calls; }), 4));
    frames(3, 1 / 60.f);
    EXPECT_EQ(calls, 4);

    calls = 0;
    // The second callback adds 10, so the total tells the two apart: three runs give 3 × 1 + 3 ×
    // 10 = 33, and a missed or doubled callback of either kind gives another number.
    n->runAction(Repeat::create(Sequence::create({CallFunc::create([&] { ++calls; }),
                                                  CallFunc::create([&] { calls += 10; })}),
                                3));
    frames(3, 1 / 60.f);
    EXPECT_EQ(calls, 33);

    // Nested: 2 × (3 × toggle) leaves the visibility flipped six times.
    n->setVisible(true);
    n->runAction(Repeat::create(Repeat::create(ToggleVisibility::create(), 3), 2));
    frames(2, 1 / 60.f);
    // Six flips are an even number and leave the node visible; the three flips that follow are odd
    // and hide it. A single lost or extra flip would turn either result round.
    EXPECT_TRUE(n->isVisible());
    n->runAction(Repeat::create(ToggleVisibility::create(), 3));
    frame(1 / 60.f);
    EXPECT_FALSE(n->isVisible());
}

TEST_F(ActionsTest, RepeatForeverCarriesTheOvershootIntoTheNextRun) {
    Node* n = child(Vec2(0, 0));
    auto* forever = RepeatForever::create(MoveBy::create(1, Vec2(100, 0)));
    n->runAction(forever);
    frame(0.75f);
    EXPECT_NEAR(n->getPositionX(), 75, 1e-3);
    frame(0.5f);  // 1.25 s: a whole run plus a quarter of the next
    EXPECT_NEAR(n->getPositionX(), 125, 1e-3);
    frame(2);  // crosses two run ends
    EXPECT_NEAR(n->getPositionX(), 325, 1e-3);
    // The repeated move comes to an end again and again, but the wrapper itself never reports that
    // it is done, so the manager keeps it.
    EXPECT_FALSE(forever->isDone());
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);

    // Every crossed run is completed: a callback at the end of each 0.25 s run fires four
    // times in one 1 s frame.
    int calls = 0;
    Node* m = child();
    m->runAction(RepeatForever::create(
        Sequence::create({DelayTime::create(0.25f), CallFunc::create([&] { ++calls; })})));
    frame(1);
    EXPECT_EQ(calls, 4);
    frame(0.125f);
    EXPECT_EQ(calls, 4);
    // This brings the total to 1.25 s, the end of the fifth run. The frame before it stopped at
    // 1.125 s, in the middle of that run.
    frame(0.125f);
    EXPECT_EQ(calls, 5);
}

// Leftover time is carried over from run to run, but a run of zero length uses none of it up, so
// carrying alone would never finish the frame. One run per frame is the rule for this case.
TEST_F(ActionsTest, RepeatForeverOfAZeroLengthActionRunsOncePerFrame) {
    int calls = 0;
    Node* n = child();
    n->runAction(RepeatForever::create(Sequence::create({CallFunc::create([&] { ++calls; })})));
    frames(5, 1 / 60.f);
    EXPECT_EQ(calls, 5);
}

TEST_F(ActionsTest, SpeedScalesTime) {
    Node* n = child(Vec2(0, 0));
    // With factor 2 the 1 s move takes 0.5 s: a frame of 0.25 s counts as 0.5 s for the inner
    // action.
    auto* fast = Speed::create(MoveBy::create(1, Vec2(100, 0)), 2);
    n->runAction(fast);
    frame(0.25f);
    EXPECT_NEAR(n->getPositionX(), 50, 1e-3);
    frame(0.25f);
    EXPECT_EQ(n->getPositionX(), 100);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, RemoveSelfDetachesAndStopsTheNodesActions) {
    int after = 0;
    Node* n = child();
    // RemoveSelf takes the node from its parent, which may hold the last lasting reference; this
    // one keeps the node valid for the checks that follow.
    RefPtr<Node> keep(n);
    n->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    n->runAction(Sequence::create({DelayTime::create(0.25f), RemoveSelf::create(),
                                   DelayTime::create(1), CallFunc::create([&] { ++after; })}));
    frame(0.125f);
    EXPECT_EQ(n->getParent(), root);
    // Reaches 0.375 s, past the 0.25 s delay, so the removal happens in the middle of a manager
    // update, while the node's own actions are being stepped.
    frame(0.25f);
    EXPECT_EQ(n->getParent(), nullptr);
    EXPECT_EQ(root->getChildrenCount(), 0u);
    // The endless rotation is gone as well: the cleanup stops all of the node's actions, not just
    // the sequence that asked for the removal.
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    frames(10, 0.25f);
    EXPECT_EQ(after, 0);  // the rest of the sequence was stopped with the node

    // Without cleanup the node leaves its parent with its actions kept (paused while it is off
    // the scene) and they go on when it is added again.
    Node* m = child(Vec2(0, 0));
    RefPtr<Node> keepM(m);
    m->runAction(Sequence::create({RemoveSelf::create(false), MoveBy::create(0.5f, Vec2(8, 0))}));
    frame(0.25f);
    EXPECT_EQ(m->getParent(), nullptr);
    EXPECT_EQ(m->getNumberOfRunningActions(), 1u);
    root->addChild(m);
    frame(0.25f);
    // The two frames together make up the 0.5 s of the move, so the frame in which the node left
    // its parent counts towards it as well.
    EXPECT_EQ(m->getPositionX(), 8);
}

TEST_F(ActionsTest, StopByTagStopsOnlyThatAction) {
    Node* n = child(Vec2(0, 0));
    Action* move = MoveBy::create(1, Vec2(100, 0));
    move->setTag(250);
    Action* fade = FadeTo::create(1, 0);
    fade->setTag(251);
    n->runAction(move);
    n->runAction(fade);
    frame(0.5f);
    // The manager hands back the very action that was started, not a copy.
    EXPECT_EQ(n->getActionByTag(250), move);
    n->stopActionByTag(250);
    EXPECT_EQ(n->getActionByTag(250), nullptr);
    frame(0.25f);
    EXPECT_NEAR(n->getPositionX(), 50, 1e-3);  // the move stopped where it was
    EXPECT_EQ(n->getOpacity(), 64);            // the fade went on: 255 × 0.25
    n->stopActionByTag(999);                   // unknown tag: nothing happens
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionsTest, ClonesAreIndependentFreshCopies) {
    int calls = 0;
    auto* original = Sequence::create(
        {EaseSineOut::create(MoveBy::create(1, Vec2(100, 0))), CallFunc::create([&] { ++calls; })});
    Node* a = child(Vec2(0, 0));
    a->runAction(original);
    frame(0.5f);
    // A clone taken mid-run starts from the beginning on its own node.
    auto* copy = original->clone();
    EXPECT_FLOAT_EQ(copy->getDuration(), original->getDuration());
    Node* b = child(Vec2(1000, 0));
    b->runAction(copy);
    frame(0.5f);
    EXPECT_EQ(a->getPositionX(), 100);
    EXPECT_EQ(calls, 1);
    // At 0.5 s the sine-out curve is at sin(45°) = 0.7071, so the clone stands at about 1070.7.
    // Had it inherited the original's progress, it would already be at 1100.
    EXPECT_NEAR(b->getPositionX(), 1000 + 100 * std::sin(std::numbers::pi / 4), 1e-2);
    frame(0.5f);
    EXPECT_EQ(b->getPositionX(), 1100);
    // The clone takes over the callback too, and it counts into the same variable: one call from
    // the original and one from the copy.
    EXPECT_EQ(calls, 2);
}

TEST_F(ActionsTest, ReversedSequenceReturnsToTheStart) {
    std::vector<int> order;
    auto* seq = Sequence::create(
        {MoveBy::create(0.5f, Vec2(40, 0)), CallFunc::create([&] { order.push_back(1); }),
         JumpBy::create(0.5f, Vec2(0, 20), 10, 2), CallFunc::create([&] { order.push_back(2); })});
    Node* n = child(Vec2(5, 5));
    // The forward half ends at (45, 25), and the reversed one starts from there and takes both
    // offsets back.
    n->runAction(Sequence::createWithTwoActions(seq, seq->reverse()));
    frame(10);
    EXPECT_NEAR(n->getPositionX(), 5, 1e-3);
    EXPECT_NEAR(n->getPositionY(), 5, 1e-3);
    // Callbacks have no opposite, so the reversed half runs the same ones in reverse order, 2 and
    // then 1.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 2, 1}));
    // No reverse for a sequence holding an absolute move.
    EXPECT_EQ(Sequence::create({MoveTo::create(1, Vec2()), DelayTime::create(1)})->reverse(),
              nullptr);
}

TEST_F(ActionsTest, InstantActionsSetStateAndCallBack) {
    Node* n = child(Vec2(0, 0));
    Node* seen = nullptr;
    RefPtr<Ref> payload(String::create("payload"));
    // A baseline, because the autorelease pool may still hold a reference of its own besides the
    // RefPtr; the check after the sequence is built is therefore relative.
    const uint32_t refsBefore = payload->getReferenceCount();
    Ref* received = nullptr;
    // The actions run within one frame, so the node ends up visible again and the check inside the
    // callback is the only proof that Hide worked.
    n->runAction(Sequence::create({
        Hide::create(),
        CallFunc::create([&] { EXPECT_FALSE(n->isVisible()); }),
        Show::create(),
        Place::create(Vec2(7, 9)),
        CallFuncN::create([&](Node* t) { seen = t; }),
        CallFuncO::create([&](Ref* o) { received = o; }, payload.get()),
    }));
    EXPECT_EQ(payload->getReferenceCount(), refsBefore + 1);  // kept by the action
    frame(1 / 60.f);
    EXPECT_TRUE(n->isVisible());
    EXPECT_EQ(n->getPosition(), Vec2(7, 9));
    EXPECT_EQ(seen, n);
    EXPECT_EQ(received, payload.get());
    // The finished sequence goes with the autorelease pool, and the object with it.
    AutoreleasePool::getInstance()->clear();
    // With the pool emptied, only the RefPtr of this test is left. A higher count would mean that
    // the finished action or its sequence is still held somewhere.
    EXPECT_EQ(payload->getReferenceCount(), 1u);
    EXPECT_NE(dynamic_cast<Show*>(Hide::create()->reverse()), nullptr);
}

TEST_F(ActionsTest, DialogSlideInWithBackOutEndsExactlyAndThenCallsBack) {
    // The game's dialog pattern: 0.4 s back-out slide to the centre, then a callback.
    int arrived = 0;
    Node* panel = child(Vec2(-426, 568));
    Vec2 seenAtCallback;
    panel->runAction(Sequence::create(
        {EaseBackOut::create(MoveTo::create(0.4f, Vec2(426, 568))), CallFunc::create([&] {
             ++arrived;
             seenAtCallback = panel->getPosition();
         })}));
    float maxX = -1e9f;
    // 30 frames are 0.5 s, a little more than the 0.4 s slide, so the arrival and some frames
    // after it are included.
    for (int i = 0; i < 30; ++i) {
        frame(1 / 60.f);
        maxX = std::max(maxX, panel->getPositionX());
    }
    // The way is 852 points and back-out is at about 1.088 of it at half time, roughly 75 points
    // too far, so a margin of 10 is passed clearly.
    EXPECT_GT(maxX, 426 + 10);  // it overshot on the way
    EXPECT_EQ(arrived, 1);
    // Taken inside the callback, this shows that the slide had already settled on its exact target
    // when the callback ran, not merely by the end of the loop.
    EXPECT_EQ(seenAtCallback, Vec2(426, 568));
    EXPECT_EQ(panel->getPosition(), Vec2(426, 568));
}

}  // namespace
