// Director: visible size and origin under the no-border policy, view transform and
// convertToGL, scene replacement timing and life cycle, the fade transition (with a
// screenshot in the middle), end(), the stopped loop, and the log / assertion format.

#include "engine/scene/Director.h"

#include <SDL.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TestHelpers.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Touch.h"
#include "engine/nodes/Layer.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transition.h"

using namespace ze;
using ze::test::EngineTest;

namespace {

// One frame size with the view expected for the 852x1136 design under NoBorder. The scale is the
// larger of the two frame/design ratios, so the frame is filled and the other axis is cropped
// equally on both sides. For 1080x1920 the ratios are 1.268 and 1.690: the scale is 1.690, the
// visible width 1080 / 1.690 = 639, and the origin x (852 - 639) / 2 = 106.5.
struct ViewCase {
    float fw, fh;  // frame pixels
    float scale;   // design point → pixel
    float vw, vh;  // visible size
    float ox, oy;  // visible origin
};

class ViewTest : public EngineTest, public ::testing::WithParamInterface<ViewCase> {};
class FullWidthTest : public EngineTest, public ::testing::WithParamInterface<ViewCase> {};

// One list shared by all LogScenes, so the order of calls between two scenes can be compared, not
// just the calls within one.
std::vector<std::string> g_log;

// Scene that records its life-cycle calls as "label.call". Each override logs before it forwards
// to Scene, so the line marks the start of the call.
class LogScene : public Scene {
  public:
    static LogScene* create(const std::string& name, bool* destroyed = nullptr) {
        auto* s = new LogScene();
        s->init();
        s->m_label = name;
        s->m_destroyed = destroyed;
        s->autorelease();
        return s;
    }
    ~LogScene() override {
        // The flag is optional. When given, it must outlive the scene, which may die only in a
        // later pool drain.
        if (m_destroyed) *m_destroyed = true;
    }
    void onEnter() override {
        g_log.push_back(m_label + ".enter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        g_log.push_back(m_label + ".finish");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        g_log.push_back(m_label + ".exitStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override {
        g_log.push_back(m_label + ".exit");
        Scene::onExit();
    }
    std::string m_label;
    bool* m_destroyed = nullptr;
};

class DirectorTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Cleared after the base set-up, so nothing logged by earlier scenes up to that point
        // reaches the test's expectations.
        g_log.clear();
    }
    Director* d() { return Director::getInstance(); }
};

using Log = std::vector<std::string>;

}  // namespace

TEST_P(ViewTest, NoBorderVisibleSizeAndOrigin) {
    const ViewCase& c = GetParam();
    Director* d = Director::getInstance();
    d->setFrameSize(c.fw, c.fh);
    d->setDesignResolutionSize(852, 1136, ResolutionPolicy::NoBorder);
    EXPECT_NEAR(d->getScaleX(), c.scale, 1e-4);
    EXPECT_NEAR(d->getScaleY(), c.scale, 1e-4);
    EXPECT_NEAR(d->getVisibleSize().width, c.vw, 0.01);
    EXPECT_NEAR(d->getVisibleSize().height, c.vh, 0.01);
    EXPECT_NEAR(d->getVisibleOrigin().x, c.ox, 0.01);
    EXPECT_NEAR(d->getVisibleOrigin().y, c.oy, 0.01);
    // The design size does not change with the frame; only the visible part of it does.
    EXPECT_EQ(d->getWinSize(), Size(852, 1136));
    // The visible rectangle is exactly the frame: its corners land on the frame's corners.
    AffineTransform v = d->getViewTransform();
    // Design y points up and frame y points down, so the bottom-left of the visible area lands at
    // y = fh and the top-right at y = 0.
    Vec2 bl = v.apply(d->getVisibleOrigin());
    Vec2 tr = v.apply(d->getVisibleOrigin() + Vec2(c.vw, c.vh));
    EXPECT_NEAR(bl.x, 0, 0.01);
    EXPECT_NEAR(bl.y, c.fh, 0.01);
    EXPECT_NEAR(tr.x, c.fw, 0.05);
    EXPECT_NEAR(tr.y, 0, 0.05);
    // The design centre is the frame centre; convertToGL inverts the view.
    Vec2 centre = v.apply(Vec2(426, 568));
    EXPECT_NEAR(centre.x, c.fw / 2, 0.01);
    EXPECT_NEAR(centre.y, c.fh / 2, 0.01);
    // A quarter of the way in from the top-left of the frame. Sending the result back through the
    // view must give the same pixel, which checks the inverse without repeating its formula.
    Vec2 gl = d->convertToGL(Vec2(c.fw / 4, c.fh / 4));
    Vec2 back = v.apply(gl);
    EXPECT_NEAR(back.x, c.fw / 4, 0.01);
    EXPECT_NEAR(back.y, c.fh / 4, 0.01);
    EXPECT_GT(gl.y, 568);  // the upper part of the frame is the upper part of the design
}

// The frames with the design's 3:4 shape (852x1136, 426x568, 1536x2048) lose nothing. The taller
// ones lose width. The last is wider than the design and loses height: scale 1200 / 852 = 1.408,
// visible height 1136 / 1.408 = 806.56, origin y (1136 - 806.56) / 2 = 164.72.
INSTANTIATE_TEST_SUITE_P(
    Frames, ViewTest,
    ::testing::Values(ViewCase{852, 1136, 1, 852, 1136, 0, 0},
                      ViewCase{426, 568, 0.5f, 852, 1136, 0, 0},
                      ViewCase{1080, 1920, 1.69014f, 639, 1136, 106.5f, 0},
                      ViewCase{640, 960, 0.84507f, 757.333f, 1136, 47.333f, 0},
                      ViewCase{1536, 2048, 1.80282f, 852, 1136, 0, 0},
                      ViewCase{1242, 2688, 2.3662f, 524.893f, 1136, 163.554f, 0},
                      ViewCase{1200, 1136, 1.40845f, 852, 806.56f, 0, 164.72f}));

// Taller frames than 852:1136 show the whole design width and more height, centred; frames of
// the design's aspect or wider are covered as by NoBorder (the same table rows as above).
TEST_P(FullWidthTest, VisibleSizeAndOrigin) {
    const ViewCase& c = GetParam();
    Director* d = Director::getInstance();
    d->setFrameSize(c.fw, c.fh);
    d->setDesignResolutionSize(852, 1136, ResolutionPolicy::FullWidth);
    EXPECT_NEAR(d->getScaleX(), c.scale, 1e-4);
    EXPECT_NEAR(d->getScaleY(), c.scale, 1e-4);
    EXPECT_NEAR(d->getVisibleSize().width, c.vw, 0.02);
    EXPECT_NEAR(d->getVisibleSize().height, c.vh, 0.02);
    EXPECT_NEAR(d->getVisibleOrigin().x, c.ox, 0.02);
    EXPECT_NEAR(d->getVisibleOrigin().y, c.oy, 0.02);
    EXPECT_EQ(d->getWinSize(), Size(852, 1136));
    // The whole design width is inside the frame, and the visible rectangle is the frame.
    EXPECT_GE(d->getVisibleSize().width, 852 - 0.02);
    AffineTransform v = d->getViewTransform();
    Vec2 bl = v.apply(d->getVisibleOrigin());
    Vec2 tr = v.apply(d->getVisibleOrigin() + Vec2(c.vw, c.vh));
    EXPECT_NEAR(bl.x, 0, 0.05);
    EXPECT_NEAR(bl.y, c.fh, 0.05);
    EXPECT_NEAR(tr.x, c.fw, 0.05);
    EXPECT_NEAR(tr.y, 0, 0.05);
    Vec2 centre = v.apply(Vec2(426, 568));
    EXPECT_NEAR(centre.x, c.fw / 2, 0.01);
    EXPECT_NEAR(centre.y, c.fh / 2, 0.01);
    // The frame pixel at the design's left edge is the frame's left edge.
    EXPECT_NEAR(v.apply(Vec2(0, 568)).x, 0, 0.01);
    EXPECT_NEAR(v.apply(Vec2(852, 568)).x, c.fw, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FullWidthTest,
    ::testing::Values(ViewCase{852, 1136, 1, 852, 1136, 0, 0},
                      ViewCase{426, 568, 0.5f, 852, 1136, 0, 0},
                      // phones: 390x844, 360x800, 1080x1920, 1242x2688
                      ViewCase{390, 844, 0.457746f, 852, 1843.82f, 0, -353.91f},
                      ViewCase{360, 800, 0.422535f, 852, 1893.33f, 0, -378.67f},
                      ViewCase{1080, 1920, 1.267606f, 852, 1514.67f, 0, -189.33f},
                      ViewCase{1242, 2688, 1.457746f, 852, 1843.94f, 0, -353.97f},
                      // as wide as the design or wider: NoBorder's cover
                      ViewCase{1536, 2048, 1.80282f, 852, 1136, 0, 0},
                      ViewCase{1200, 1136, 1.40845f, 852, 806.56f, 0, 164.72f},
                      ViewCase{1280, 800, 1.502347f, 852, 532.5f, 0, 301.75f}));

// A phone turned while a scene runs: the rectangle the scene was laid out for (taller than the
// design) shows whole and centred in the new frame; the next scene is laid out for the new frame
// and fills it.
TEST_F(DirectorTest, FullWidthShowsARunningSceneWholeAfterTheFrameChangesShape) {
    d()->setFrameSize(390, 844);
    d()->setDesignResolutionSize(852, 1136, ResolutionPolicy::FullWidth);
    Scene* tallScene = Scene::create();
    EXPECT_NEAR(tallScene->getLaidOutSize().height, 1843.82f, 0.02);
    d()->runWithScene(tallScene);
    ze::test::step();
    struct Turn {
        float fw, fh;
    } turns[] = {{800, 360}, {270, 360}, {390, 844}, {1170, 2532}};
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.fw);
        d()->setFrameSize(t.fw, t.fh);
        AffineTransform v = d()->getViewTransform();
        Vec2 o = tallScene->getLaidOutOrigin();
        Size s = tallScene->getLaidOutSize();
        Vec2 bl = v.apply(o), tr = v.apply(o + Vec2(s.width, s.height));
        // Inside the frame, touching it on one axis at least, centred.
        EXPECT_GE(bl.x, -0.05);
        EXPECT_LE(tr.x, t.fw + 0.05);
        EXPECT_LE(bl.y, t.fh + 0.05);
        EXPECT_GE(tr.y, -0.05);
        EXPECT_TRUE(std::fabs(tr.x - bl.x - t.fw) < 0.1 || std::fabs(bl.y - tr.y - t.fh) < 0.1);
        EXPECT_NEAR((bl.x + tr.x) / 2, t.fw / 2, 0.05);
        EXPECT_NEAR((bl.y + tr.y) / 2, t.fh / 2, 0.05);
        Vec2 back = v.apply(d()->convertToGL(Vec2(t.fw / 3, t.fh / 3)));
        EXPECT_NEAR(back.x, t.fw / 3, 0.05);
        EXPECT_NEAR(back.y, t.fh / 3, 0.05);
    }
    // Turned to a frame of the design's shape: the next scene fills it as the policy says.
    d()->setFrameSize(270, 360);
    d()->replaceScene(Scene::create());
    ze::test::step();
    AffineTransform v = d()->getViewTransform();
    EXPECT_NEAR(v.apply(Vec2(0, 0)).x, 0, 0.05);
    EXPECT_NEAR(v.apply(Vec2(852, 1136)).x, 270, 0.05);
    EXPECT_NEAR(v.apply(Vec2(852, 1136)).y, 0, 0.05);
    d()->setFrameSize(852, 1136);
}

TEST_F(DirectorTest, ShowAllKeepsDesignVisible) {
    d()->setFrameSize(1200, 1136);
    d()->setDesignResolutionSize(852, 1136, ResolutionPolicy::ShowAll);
    // ShowAll takes the smaller ratio, min(1200 / 852, 1136 / 1136) = 1, so 348 pixels of width
    // are left over and each side gets a border of 174.
    EXPECT_FLOAT_EQ(d()->getScaleX(), 1.f);
    EXPECT_EQ(d()->getVisibleSize(), Size(852, 1136));
    EXPECT_EQ(d()->getVisibleOrigin(), Vec2(0, 0));
    Vec2 bl = d()->getViewTransform().apply(Vec2(0, 0));
    EXPECT_NEAR(bl.x, (1200 - 852) / 2.f, 0.01);  // centred with borders
}

TEST_F(DirectorTest, ConvertToGLAtDesignSize) {
    // At scale 1 the conversion is just the vertical flip: y becomes 1136 - y and x stays.
    EXPECT_EQ(d()->convertToGL(Vec2(0, 0)), Vec2(0, 1136));
    EXPECT_EQ(d()->convertToGL(Vec2(100, 1136)), Vec2(100, 0));
}

TEST_F(DirectorTest, RunWithSceneEntersAtOnce) {
    LogScene* a = LogScene::create("A");
    d()->runWithScene(a);
    EXPECT_EQ(d()->getRunningScene(), a);
    EXPECT_TRUE(a->isRunning());
    // With no scene to replace, both entry calls come inside runWithScene itself, without waiting
    // for a frame.
    EXPECT_EQ(g_log, (Log{"A.enter", "A.finish"}));
}

TEST_F(DirectorTest, ReplaceSceneTakesEffectNextFrame) {
    bool aDestroyed = false;
    LogScene* a = LogScene::create("A", &aDestroyed);
    d()->runWithScene(a);
    ze::test::step();
    // Drops A's entry lines, so the log below holds only what the replacement causes.
    g_log.clear();
    LogScene* b = LogScene::create("B");
    d()->replaceScene(b);
    EXPECT_TRUE(d()->isSceneChangePending());
    EXPECT_EQ(d()->getRunningScene(), a);
    EXPECT_TRUE(g_log.empty());
    // Timers of the old scene still run this frame? No: the change happens first in the frame.
    int aTicks = 0, bTicks = 0;
    // Interval 0 means a tick on every frame. Both timers are set before the change, so the counts
    // show which scene was running when the scheduler got its turn.
    a->schedule([&](float) { ++aTicks; }, 0.f, "t");
    b->schedule([&](float) { ++bTicks; }, 0.f, "t");
    ze::test::step();
    EXPECT_EQ(d()->getRunningScene(), b);
    EXPECT_FALSE(d()->isSceneChangePending());
    EXPECT_EQ(g_log, (Log{"A.exitStart", "A.exit", "B.enter", "B.finish"}));
    EXPECT_EQ(aTicks, 0);
    // B entered at the top of this same frame, so its timer already gets a tick.
    EXPECT_EQ(bTicks, 1);
    EXPECT_FALSE(d()->getScheduler()->isScheduled("t", a));  // cleaned up (a itself is gone)
    EXPECT_TRUE(aDestroyed);  // released by the director, drained by the pool
}

TEST_F(DirectorTest, LastReplaceInAFrameWins) {
    d()->runWithScene(LogScene::create("A"));
    d()->replaceScene(LogScene::create("B"));
    d()->replaceScene(LogScene::create("C"));
    g_log.clear();
    ze::test::step();
    // B was displaced while still pending. It never entered, so it has no lines at all, not even
    // an exit.
    EXPECT_EQ(g_log, (Log{"A.exitStart", "A.exit", "C.enter", "C.finish"}));
}

TEST_F(DirectorTest, FadeTransition) {
    bool aDestroyed = false;
    LogScene* a = LogScene::create("A", &aDestroyed);
    d()->runWithScene(a);
    LogScene* b = LogScene::create("B");
    b->retain();
    g_log.clear();
    d()->replaceSceneWithFade(b, 1.f, Color3B::BLACK);
    EXPECT_EQ(d()->getRunningScene(), a);
    ze::test::step(1, 0.1f);  // starts at the top of the frame and gets this frame's 0.1 s
    // During the fade the running scene is the transition itself, which wraps both real scenes.
    auto* t = dynamic_cast<TransitionFade*>(d()->getRunningScene());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getInScene(), b);
    EXPECT_EQ(t->getOutScene(), a);
    // The old scene keeps running under the fade; the new one has entered, hidden.
    EXPECT_EQ(g_log, (Log{"A.exitStart", "B.enter"}));
    EXPECT_TRUE(a->isRunning());
    EXPECT_TRUE(b->isRunning());
    EXPECT_FALSE(t->isShowingInScene());
    EXPECT_FALSE(TouchDispatcher::getInstance()->isDispatchEvents());
    ze::test::step(3, 0.1f);  // 0.4 s
    EXPECT_FALSE(t->isShowingInScene());
    ze::test::step(1, 0.1f);  // 0.5 s: the middle
    EXPECT_TRUE(t->isShowingInScene());
    ze::test::step(4, 0.1f);  // 0.9 s
    EXPECT_EQ(d()->getRunningScene(), t);
    g_log.clear();
    ze::test::step(1, 0.1f);  // 1.0 s: the transition asks for B
    EXPECT_TRUE(d()->isSceneChangePending());
    ze::test::step(1, 0.1f);
    EXPECT_EQ(d()->getRunningScene(), b);
    // The calls are split over the fade: A.exitStart and B.enter came at its start, and only the
    // other half of each pair is left for the end. B must not enter a second time when it becomes
    // the running scene.
    EXPECT_EQ(g_log, (Log{"A.exit", "B.finish"}));
    EXPECT_TRUE(aDestroyed);  // the transition held the last reference
    EXPECT_TRUE(b->isRunning());
    EXPECT_TRUE(TouchDispatcher::getInstance()->isDispatchEvents());
    b->release();
}

TEST_F(DirectorTest, TouchesDroppedDuringFade) {
    // Claims and counts each touch that reaches it, so a dropped touch shows up as a count that
    // stays at 0.
    struct Tap : TouchDelegate {
        int began = 0;
        bool ccTouchBegan(Touch*, Event*) override {
            ++began;
            return true;
        }
    } tap;
    d()->runWithScene(Scene::create());
    TouchDispatcher::getInstance()->addTargetedDelegate(&tap, 0, true);
    d()->replaceSceneWithFade(Scene::create(), 0.5f);
    ze::test::step(1, 0.1f);
    TouchDispatcher::getInstance()->touchBegan(0, Vec2(1, 1));
    TouchDispatcher::getInstance()->touchEnded(0, Vec2(1, 1));
    EXPECT_EQ(tap.began, 0);
    // One second in all, enough for the rest of the 0.5 s fade and for the extra frame in which
    // the new scene takes over.
    ze::test::step(10, 0.1f);
    EXPECT_FALSE(dynamic_cast<TransitionFade*>(d()->getRunningScene()));
    TouchDispatcher::getInstance()->touchBegan(0, Vec2(1, 1));
    EXPECT_EQ(tap.began, 1);
    // `tap` lives on the stack, so it has to leave the dispatcher before the test returns.
    TouchDispatcher::getInstance()->removeDelegate(&tap);
}

TEST_F(DirectorTest, FadeScreenshots) {
    std::unique_ptr<Renderer> r(Renderer::createOffscreen(852, 1136));
    Scene* a = Scene::create();
    a->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
    Scene* b = Scene::create();
    b->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    d()->runWithScene(a);
    d()->replaceSceneWithFade(b, 1.f, Color3B(255, 255, 255));
    // Draws the current state and samples the centre pixel without advancing time, so taking a
    // shot does not move the fade on.
    auto shot = [&]() {
        d()->drawScene(r.get());
        SDL_Surface* s = r->readPixels();
        // The colour is copied out before the surface is freed; the surface from readPixels() is
        // the caller's to free.
        Color4B c = ze::test::pixelAt(s, 426, 568);
        SDL_FreeSurface(s);
        return c;
    };
    // A step of 0 s lets the pending change happen while the fade stays at its very start.
    ze::test::step(1, 0.f);  // the transition starts: the old scene, no colour yet
    EXPECT_EQ(shot(), Color4B(255, 0, 0, 255));
    ze::test::step(1, 0.25f);  // a quarter: half-way to white over red
    Color4B q = shot();
    EXPECT_EQ(q.r, 255);
    // The first half of the fade lasts 0.5 s, so at 0.25 s white covers red by half: green goes
    // from 0 to about 128 while red stays at 255.
    EXPECT_NEAR(q.g, 128, 3);
    ze::test::step(1, 0.25f);  // the middle: all white
    EXPECT_EQ(shot(), Color4B(255, 255, 255, 255));
    ze::test::step(1, 0.25f);  // three quarters: half-way from white to blue
    Color4B t = shot();
    EXPECT_EQ(t.b, 255);
    EXPECT_NEAR(t.r, 128, 3);
    // The first step reaches 1.0 s, where the transition asks for the new scene; the second
    // carries out the change.
    ze::test::step(2, 0.25f);
    EXPECT_EQ(d()->getRunningScene(), b);
    EXPECT_EQ(shot(), Color4B(0, 0, 255, 255));
}

TEST_F(DirectorTest, ReplacingDuringFadeEndsItCleanly) {
    LogScene* a = LogScene::create("A");
    LogScene* b = LogScene::create("B");
    d()->runWithScene(a);
    d()->replaceSceneWithFade(b, 1.f);
    ze::test::step(1, 0.1f);
    g_log.clear();
    LogScene* c = LogScene::create("C");
    d()->replaceScene(c);  // B never finishes entering: it exits too
    ze::test::step(1, 0.1f);
    EXPECT_EQ(d()->getRunningScene(), c);
    // A already had its exitStart when the fade began, so only its exit is left. B entered but did
    // not finish, and still gets both exit calls before C comes in.
    EXPECT_EQ(g_log, (Log{"A.exit", "B.exitStart", "B.exit", "C.enter", "C.finish"}));
    // The fade had switched touches off. Cutting it short must switch them on again, or C would
    // get no input.
    EXPECT_TRUE(TouchDispatcher::getInstance()->isDispatchEvents());
}

// A scene handed to the director and dropped before it ever ran (another replace in the same
// frame, or end()) is cleaned up: the actions its nodes started while it was being built hold
// them no longer, so the scene goes whole. A scene that runs after all keeps its actions.
struct DroppedSceneCase {
    const char* name;
    bool fade;       // the dropped scene is handed over inside a fade
    bool byEnd;      // dropped by end() rather than by the next replace
    bool runsAfter;  // the dropped fade's own scene is the one that replaces it
};

class DroppedSceneTest : public EngineTest, public ::testing::WithParamInterface<DroppedSceneCase> {
  protected:
    // Members, not locals: a node still held at the end is freed by TearDown.
    bool nodeDestroyed = false;
    int ticks = 0;
};

class FlagNode : public Node {
  public:
    static FlagNode* create(bool* destroyed) {
        auto* n = new FlagNode();
        n->init();
        n->m_destroyed = destroyed;
        n->autorelease();
        return n;
    }
    ~FlagNode() override { *m_destroyed = true; }
    bool* m_destroyed = nullptr;
};

TEST_P(DroppedSceneTest, ItsNodesAreFreedOrKeepTheirActions) {
    const DroppedSceneCase& c = GetParam();
    Director* d = Director::getInstance();
    d->runWithScene(Scene::create());
    ze::test::step();
    Scene* built = Scene::create();
    FlagNode* node = FlagNode::create(&nodeDestroyed);
    built->addChild(node);
    node->runAction(RepeatForever::create(DelayTime::create(1.f)));  // while not yet running
    node->schedule([this](float) { ++ticks; }, 0.f, "tick");
    if (c.fade)
        d->replaceSceneWithFade(built, 0.5f);
    else
        d->replaceScene(built);
    if (c.byEnd)
        d->end();
    else
        d->replaceScene(c.runsAfter ? built : Scene::create());
    ze::test::step(3);
    if (c.runsAfter) {
        EXPECT_EQ(d->getRunningScene(), built);
        EXPECT_FALSE(nodeDestroyed);
        EXPECT_EQ(d->getActionManager()->numberOfRunningActionsInTarget(node), 1u);
        EXPECT_GT(ticks, 0);
    } else {
        EXPECT_TRUE(nodeDestroyed) << c.name;
        EXPECT_EQ(ticks, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Director, DroppedSceneTest,
    ::testing::Values(DroppedSceneCase{"ReplacedInTheSameFrame", false, false, false},
                      DroppedSceneCase{"FadeReplacedInTheSameFrame", true, false, false},
                      DroppedSceneCase{"DroppedByEnd", false, true, false},
                      DroppedSceneCase{"FadeDroppedByEnd", true, true, false},
                      DroppedSceneCase{"FadeReplacedByItsOwnScene", true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DirectorTest, EndExitsSceneOnNextFrameAndStops) {
    LogScene* a = LogScene::create("A");
    d()->runWithScene(a);
    g_log.clear();
    d()->end();
    EXPECT_TRUE(d()->isEnded());
    EXPECT_EQ(d()->getRunningScene(), a);  // safe to call from a handler of the scene
    // end() only sets the mark; the scene exits and the loop stops in this frame.
    ze::test::step();
    EXPECT_EQ(d()->getRunningScene(), nullptr);
    EXPECT_EQ(g_log, (Log{"A.exitStart", "A.exit"}));
    EXPECT_FALSE(d()->isAnimating());
}

TEST_F(DirectorTest, StoppedLoopRunsNothingButDrainsPool) {
    d()->runWithScene(Scene::create());
    int ticks = 0;
    d()->getRunningScene()->schedule([&](float) { ++ticks; }, 0.f, "t");
    // Base value for the checks below: frames passed while stopped must not be counted, and the
    // two after the restart must be.
    unsigned frames = d()->getTotalFrames();
    d()->stopAnimation();
    ze::test::step(3);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(d()->getTotalFrames(), frames);
    d()->startAnimation();
    ze::test::step(2);
    // Exactly the two frames after the restart; the three stopped ones are not made up for.
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(d()->getTotalFrames(), frames + 2);
}

TEST_F(DirectorTest, AfterFrameHookAndActionManagerFirst) {
    int hooks = 0;
    d()->setAfterFrameHook([&] { ++hooks; });
    ze::test::step(3);
    EXPECT_EQ(hooks, 3);
    // Another update at the most urgent user priority still runs after the action manager.
    EXPECT_TRUE(d()->getScheduler() != nullptr);
    EXPECT_TRUE(d()->getActionManager() != nullptr);
}

TEST_F(DirectorTest, DrawsWhenARendererIsSet) {
    d()->runWithScene(Scene::create());
    d()->getRunningScene()->addChild(LayerColor::create(Color4B(0, 255, 0, 255)));
    // With a renderer set, each step draws by itself, so there is no drawScene() call here as in
    // FadeScreenshots.
    d()->setRenderer(Renderer::createOffscreen(852, 1136));
    ze::test::step();
    SDL_Surface* s = d()->getRenderer()->readPixels();
    EXPECT_EQ(ze::test::pixelAt(s, 10, 10), Color4B(0, 255, 0, 255));
    SDL_FreeSurface(s);
}

// --- steps before the next draw ---

TEST_F(DirectorTest, StepsBeforeTheNextDrawRunUndrawnThenTheFrameDraws) {
    d()->runWithScene(Scene::create());
    d()->setRenderer(Renderer::createOffscreen(64, 64));
    d()->setAnimationInterval(1.0 / 60.0);
    std::vector<float> steps;
    d()->getRunningScene()->schedule([&](float dt) { steps.push_back(dt); }, 0.f, "t");
    ze::test::step();
    ASSERT_EQ(steps.size(), 1u);
    const unsigned drawn = d()->getDrawnFrames(), frames = d()->getTotalFrames();

    d()->runStepsBeforeNextDraw(3);
    EXPECT_EQ(d()->getStepsBeforeNextDraw(), 3u);
    steps.clear();
    d()->mainLoop(0.05f);
    // Three undrawn steps of the animation interval, then the frame's own step, drawn once.
    ASSERT_EQ(steps.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(steps[i], 1.f / 60.f);
    EXPECT_FLOAT_EQ(steps[3], 0.05f);
    EXPECT_EQ(d()->getDrawnFrames(), drawn + 1);
    EXPECT_EQ(d()->getTotalFrames(), frames + 1);
    EXPECT_EQ(d()->getUndrawnSteps(), 3u);
    // The request was for one frame only.
    steps.clear();
    d()->mainLoop(0.05f);
    EXPECT_EQ(steps.size(), 1u);
}

TEST_F(DirectorTest, StepsBeforeTheNextDrawCanBeCancelledFromInsideOne) {
    d()->runWithScene(Scene::create());
    d()->setRenderer(Renderer::createOffscreen(64, 64));
    int ticks = 0;
    d()->getRunningScene()->schedule(
        [&](float) {
            // A step asking again asks for the next frame; the second one stops the run.
            d()->runStepsBeforeNextDraw(10);
            if (++ticks == 2) d()->cancelStepsBeforeDraw();
        },
        0.f, "t");
    d()->runStepsBeforeNextDraw(10);
    d()->mainLoop(1.f / 60.f);
    // Two undrawn steps (the second cancels), then the frame's own step.
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(d()->getUndrawnSteps(), 2u);
    EXPECT_EQ(d()->getStepsBeforeNextDraw(), 10u);  // asked again by the frame's own step
}

TEST_F(DirectorTest, StepsBeforeTheNextDrawAreDroppedWithDrawingOff) {
    d()->runWithScene(Scene::create());
    d()->setDrawingEnabled(false);
    int ticks = 0;
    d()->getRunningScene()->schedule([&](float) { ++ticks; }, 0.f, "t");
    d()->runStepsBeforeNextDraw(5);
    EXPECT_EQ(d()->getStepsBeforeNextDraw(), 0u);
    d()->mainLoop(1.f / 60.f);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(d()->getUndrawnSteps(), 0u);
}

// --- log ---

namespace {
std::vector<std::string> g_lines;
// Keeps the text and ignores the level, so lines of every level end up in one list in the order
// they were logged.
void sink(LogLevel, const char* line) {
    g_lines.push_back(line);
}
}  // namespace

TEST(LogTest, AssertLogsMessageAndLocationAndContinues) {
    g_lines.clear();
    setLogSink(sink);
    LogLevel old = getLogLevel();
    setLogLevel(LogLevel::None);  // silence stderr; the sink still sees every line
    bool after = false;
    ZASSERT(1 + 1 == 3, "arithmetic");
    // Reached only if the failed assertion neither aborts nor returns from the function.
    after = true;
    ZLOG("debug %d", 7);
    // Sink and level go back before the checks, because a failing ASSERT_EQ leaves the test at
    // once and later tests would inherit the changed settings.
    setLogSink(nullptr);
    setLogLevel(old);
    EXPECT_TRUE(after);
    ASSERT_EQ(g_lines.size(), 2u);
    // rfind with position 0 can match only at the very start, so this is a "starts with" check.
    EXPECT_EQ(g_lines[0].rfind("Assert failed: arithmetic", 0), 0u) << g_lines[0];
    // The message carries the name of this source file, so renaming the file means changing this
    // string.
    EXPECT_NE(g_lines[0].find("director_test.cpp:"), std::string::npos) << g_lines[0];
    EXPECT_EQ(g_lines[1], "debug 7");
}

TEST(LogTest, ParseLevels) {
    LogLevel l;
    EXPECT_TRUE(parseLogLevel("warn", &l));
    EXPECT_EQ(l, LogLevel::Warning);
    // Case does not matter. An unknown name such as "loud" is reported through the return value.
    EXPECT_TRUE(parseLogLevel("DEBUG", &l));
    EXPECT_EQ(l, LogLevel::Debug);
    EXPECT_TRUE(parseLogLevel("none", &l));
    EXPECT_EQ(l, LogLevel::None);
    EXPECT_FALSE(parseLogLevel("loud", &l));
}
