// Touch dispatch: priority order (lower first, equal → most recent first), swallowing,
// moved/ended only to claimers, removal and addition during dispatch, dropped touches, back key,
// and the Layer's registration rules.

#include "engine/base/Touch.h"

#include <functional>
#include <string>
#include <vector>

#include "TestHelpers.h"
#include "engine/nodes/Layer.h"
#include "engine/scene/Scene.h"

using namespace ze;
using ze::test::EngineTest;

namespace {

// Feeds touches, keys and pointer events to the shared TouchDispatcher by hand and checks who
// hears of them and in what order. The listeners defined here append a line to g_log from their
// callbacks, and the tests compare that log with the sequence they expect. Hooks on some listeners
// change the registrations in the middle of a dispatch. The layer tests run a scene through the
// Director, because a layer is registered only while it runs. SetUp empties the log, and tests
// with several phases empty it again between them.
std::vector<std::string> g_log;

// A delegate whose answer to a new touch is fixed when it is built. It keeps the positions it was
// given, so a test can check them after the dispatch.
class Probe : public TouchDelegate {
  public:
    Probe(std::string name, bool claims) : m_name(std::move(name)), m_claims(claims) {}
    bool ccTouchBegan(Touch* t, Event*) override {
        g_log.push_back(m_name + ".began");
        last = t->getLocation();
        // Runs after the log entry and before the answer, so a delegate that removes itself here
        // is still logged and still returns its claim.
        if (onBegan) onBegan();
        return m_claims;
    }
    void ccTouchMoved(Touch* t, Event*) override {
        g_log.push_back(m_name + ".moved");
        last = t->getLocation();
        // Distance from the touch's previous event, not from where it began.
        delta = t->getDelta();
        if (onMoved) onMoved();
    }
    void ccTouchEnded(Touch* t, Event*) override {
        g_log.push_back(m_name + ".ended");
        last = t->getLocation();
        // Read only when the touch ends, which shows that the moves in between left the starting
        // point alone.
        start = t->getStartLocation();
    }
    void ccTouchCancelled(Touch*, Event*) override { g_log.push_back(m_name + ".cancelled"); }
    std::string m_name;
    bool m_claims;
    Vec2 last, delta, start;
    // Empty unless a test sets them, in which case they run inside the dispatcher's own pass over
    // its delegates.
    std::function<void()> onBegan, onMoved;
};

class TouchTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The log is global and would otherwise still hold the previous test's entries.
        g_log.clear();
    }
    TouchDispatcher* td() { return TouchDispatcher::getInstance(); }
    // A whole touch with id 0 and no movement. The end is sent whether or not anyone claimed the
    // beginning.
    void tap(Vec2 p = Vec2(10, 10)) {
        td()->touchBegan(0, p);
        td()->touchEnded(0, p);
    }
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(TouchTest, LowerPriorityAskedFirst) {
    // None of them claims, so the touch is offered to all three and the log shows the full order:
    // -128, 0, 10.
    Probe a("a", false), b("b", false), c("c", false);
    td()->addTargetedDelegate(&a, 10, true);
    td()->addTargetedDelegate(&b, -128, true);
    td()->addTargetedDelegate(&c, 0, true);
    td()->touchBegan(0, Vec2(1, 2));
    EXPECT_EQ(g_log, (Log{"b.began", "c.began", "a.began"}));
}

TEST_F(TouchTest, EqualPriorityMostRecentFirst) {
    Probe a("a", false), b("b", false), c("c", false);
    td()->addTargetedDelegate(&a, 0, true);
    td()->addTargetedDelegate(&b, 0, true);
    td()->addTargetedDelegate(&c, 0, true);
    td()->touchBegan(0, Vec2());
    EXPECT_EQ(g_log, (Log{"c.began", "b.began", "a.began"}));
}

TEST_F(TouchTest, SwallowingClaimerStopsTheTouch) {
    Probe a("a", true), b("b", true);
    // Registered first but at the higher number, so b comes second; it would claim the touch if it
    // were asked.
    td()->addTargetedDelegate(&b, 0, true);
    td()->addTargetedDelegate(&a, -1, true);
    tap();
    EXPECT_EQ(g_log, (Log{"a.began", "a.ended"}));
}

TEST_F(TouchTest, NonSwallowingClaimerLetsOthersClaimToo) {
    Probe a("a", true), b("b", true), c("c", false);
    td()->addTargetedDelegate(&a, -1, false);
    td()->addTargetedDelegate(&b, 0, false);
    td()->addTargetedDelegate(&c, 1, false);
    // All three are asked, as nobody swallows; c declines and so is missing from the moves and the
    // end.
    td()->touchBegan(0, Vec2(0, 0));
    td()->touchMoved(0, Vec2(3, 4));
    td()->touchEnded(0, Vec2(5, 6));
    EXPECT_EQ(g_log,
              (Log{"a.began", "b.began", "c.began", "a.moved", "b.moved", "a.ended", "b.ended"}));
}

TEST_F(TouchTest, DeclinedDelegateSwallowFlagIrrelevant) {
    Probe a("a", false), b("b", true);
    td()->addTargetedDelegate(&a, -1, true);  // swallows, but does not claim
    td()->addTargetedDelegate(&b, 0, true);
    tap();
    EXPECT_EQ(g_log, (Log{"a.began", "b.began", "b.ended"}));
}

TEST_F(TouchTest, MovedAndEndedOnlyToClaimer) {
    Probe a("a", false), b("b", true);
    td()->addTargetedDelegate(&a, -1, true);
    td()->addTargetedDelegate(&b, 0, true);
    td()->touchBegan(0, Vec2(10, 10));
    td()->touchMoved(0, Vec2(15, 12));
    // From (10, 10) to (15, 12) is (5, 2).
    EXPECT_EQ(b.delta, Vec2(5, 2));
    td()->touchMoved(0, Vec2(20, 20));
    td()->touchEnded(0, Vec2(21, 22));
    EXPECT_EQ(g_log, (Log{"a.began", "b.began", "b.moved", "b.moved", "b.ended"}));
    EXPECT_EQ(b.last, Vec2(21, 22));
    // Still the position of the beginning after two moves, while `last` has followed the touch to
    // its end.
    EXPECT_EQ(b.start, Vec2(10, 10));
    // Events for a touch nobody claimed go nowhere.
    g_log.clear();
    // The touch with id 0 has ended, so the same id without a new beginning has no claimer left,
    // not even b.
    td()->touchMoved(0, Vec2(1, 1));
    td()->touchEnded(0, Vec2(1, 1));
    EXPECT_TRUE(g_log.empty());
}

TEST_F(TouchTest, UnclaimedTouchGetsNoMoreEvents) {
    Probe a("a", false);
    td()->addTargetedDelegate(&a, 0, true);
    td()->touchBegan(0, Vec2());
    td()->touchMoved(0, Vec2(1, 1));
    td()->touchEnded(0, Vec2(1, 1));
    EXPECT_EQ(g_log, (Log{"a.began"}));
}

TEST_F(TouchTest, DelegateRemovedMidTouchGetsNothingMore) {
    Probe a("a", true), b("b", true);
    td()->addTargetedDelegate(&a, 0, false);
    td()->addTargetedDelegate(&b, 1, false);
    td()->touchBegan(0, Vec2());
    // Both had claimed the touch. The removal takes effect on the touch already under way, and b's
    // claim is not disturbed.
    td()->removeDelegate(&a);
    td()->touchMoved(0, Vec2(1, 1));
    td()->touchEnded(0, Vec2(1, 1));
    EXPECT_EQ(g_log, (Log{"a.began", "b.began", "b.moved", "b.ended"}));
    EXPECT_FALSE(td()->hasDelegate(&a));
}

TEST_F(TouchTest, DelegateRemovedByEarlierHandlerDuringDispatch) {
    Probe a("a", true), b("b", true);
    td()->addTargetedDelegate(&a, 0, false);
    td()->addTargetedDelegate(&b, 1, false);
    // During began: a removes b before b is asked.
    a.onBegan = [&] { td()->removeDelegate(&b); };
    // The pass has already started when b is removed, so b's registration must be looked at again
    // before its turn. The object itself still exists, so a wrong call would appear in the log.
    td()->touchBegan(0, Vec2());
    td()->touchEnded(0, Vec2());
    EXPECT_EQ(g_log, (Log{"a.began", "a.ended"}));
}

TEST_F(TouchTest, ClaimerRemovingAnotherClaimerDuringMoved) {
    Probe a("a", true), b("b", true);
    td()->addTargetedDelegate(&a, 0, false);
    td()->addTargetedDelegate(&b, 1, false);
    td()->touchBegan(0, Vec2());
    // Set only after the beginning, so that b has claimed the touch; b is then removed before its
    // turn in the same move.
    a.onMoved = [&] { td()->removeDelegate(&b); };
    td()->touchMoved(0, Vec2(1, 0));
    td()->touchEnded(0, Vec2(1, 0));
    EXPECT_EQ(g_log, (Log{"a.began", "b.began", "a.moved", "a.ended"}));
}

TEST_F(TouchTest, DelegateRemovingItselfInBegan) {
    Probe a("a", true), b("b", true);
    td()->addTargetedDelegate(&a, 0, true);
    td()->addTargetedDelegate(&b, 1, true);
    // The removal happens before a returns true, so the claim comes from a delegate that is no
    // longer registered.
    a.onBegan = [&] { td()->removeDelegate(&a); };
    tap();
    // a claimed and swallowed but is gone: it gets no ended; b was not asked (swallowed).
    EXPECT_EQ(g_log, (Log{"a.began"}));
}

TEST_F(TouchTest, DelegateAddedDuringDispatchSeesNextTouch) {
    Probe a("a", false), b("b", false);
    td()->addTargetedDelegate(&a, 0, true);
    a.onBegan = [&] {
        // The hook runs on both touches; the check keeps b from being added a second time. At -5 b
        // would go ahead of a, yet the pass under way does not turn to it.
        if (!td()->hasDelegate(&b)) td()->addTargetedDelegate(&b, -5, true);
    };
    td()->touchBegan(0, Vec2());
    EXPECT_EQ(g_log, (Log{"a.began"}));
    g_log.clear();
    // The first touch was never ended, but nobody had claimed it, so there is no cancel to log
    // before the new beginning.
    td()->touchBegan(0, Vec2());
    EXPECT_EQ(g_log, (Log{"b.began", "a.began"}));
}

TEST_F(TouchTest, SetPriorityReorders) {
    Probe a("a", false), b("b", false);
    td()->addTargetedDelegate(&a, 0, true);
    td()->addTargetedDelegate(&b, 1, true);
    // Takes a from 0 to 2, past b at 1.
    td()->setPriority(2, &a);
    td()->touchBegan(0, Vec2());
    EXPECT_EQ(g_log, (Log{"b.began", "a.began"}));
}

TEST_F(TouchTest, DroppedWhileDispatchOff) {
    Probe a("a", true);
    td()->addTargetedDelegate(&a, 0, true);
    td()->setDispatchEvents(false);
    tap();
    EXPECT_TRUE(g_log.empty());
    // What arrived while dispatch was off is lost, not kept for later: the log below holds the
    // second tap alone.
    td()->setDispatchEvents(true);
    tap();
    EXPECT_EQ(g_log, (Log{"a.began", "a.ended"}));
}

TEST_F(TouchTest, CancelGoesToClaimers) {
    Probe a("a", true);
    td()->addTargetedDelegate(&a, 0, true);
    td()->touchBegan(0, Vec2());
    td()->touchCancelled(0, Vec2());
    // The cancel has already finished the touch, so this end finds no claimer.
    td()->touchEnded(0, Vec2());
    EXPECT_EQ(g_log, (Log{"a.began", "a.cancelled"}));
}

TEST_F(TouchTest, RepeatedBeganCancelsOldTouch) {
    Probe a("a", true);
    td()->addTargetedDelegate(&a, 0, true);
    td()->touchBegan(0, Vec2());
    // The same id begins again without an end. The claimer is told of the cancel first and only
    // then asked about the new touch, so its beginnings and endings stay paired.
    td()->touchBegan(0, Vec2(5, 5));
    EXPECT_EQ(g_log, (Log{"a.began", "a.cancelled", "a.began"}));
}

namespace {
class Back : public KeypadDelegate {
  public:
    explicit Back(std::string n) : name(std::move(n)) {}
    // Returns nothing, so a delegate has no way to use up the key and keep it from the others.
    void keyBackClicked() override {
        g_log.push_back(name);
        if (onBack) onBack();
    }
    std::string name;
    std::function<void()> onBack;
};
}  // namespace

TEST_F(TouchTest, BackKeyToEveryDelegateInOrderAdded) {
    Back a("a"), b("b"), c("c");
    td()->addKeypadDelegate(&a);
    td()->addKeypadDelegate(&b);
    td()->addKeypadDelegate(&c);
    a.onBack = [&] { td()->removeKeypadDelegate(&b); };  // removed before its turn: skipped
    td()->dispatchKeyBackClicked();
    EXPECT_EQ(g_log, (Log{"a", "c"}));
    // These objects live on the stack, so they must leave the shared dispatcher before the test
    // returns. The hook has already taken b out.
    td()->removeKeypadDelegate(&a);
    td()->removeKeypadDelegate(&c);
}

TEST_F(TouchTest, AKeypadHolderAloneGetsTheBackKey) {
    Back a("a"), b("b"), holder("holder");
    td()->addKeypadDelegate(&a);
    td()->addKeypadDelegate(&b);
    td()->addKeypadDelegate(&holder);
    // The holder was added last and would normally hear the key after a and b; as holder it hears
    // it alone.
    td()->setKeypadHolder(&holder);
    td()->dispatchKeyBackClicked();
    EXPECT_EQ(g_log, (Log{"holder"}));
    // Let go by name, or by leaving the keypad: the key reaches everyone again.
    struct Release {
        const char* name;
        std::function<void()> release;
        // Who hears the key after the release. Letting go by name leaves the holder registered as
        // an ordinary delegate, whereas removal takes it off the keypad altogether.
        Log expected;
    } releases[] = {
        {"set to null", [&] { td()->setKeypadHolder(nullptr); }, Log{"a", "b", "holder"}},
        {"removed", [&] { td()->removeKeypadDelegate(&holder); }, Log{"a", "b"}},
    };
    for (const Release& r : releases) {
        SCOPED_TRACE(r.name);
        // In both rounds the holder is still registered at this point. Adding it again must not
        // give it a second entry, since the first case expects "holder" just once.
        td()->addKeypadDelegate(&holder);
        td()->setKeypadHolder(&holder);
        r.release();
        g_log.clear();
        td()->dispatchKeyBackClicked();
        EXPECT_EQ(g_log, r.expected);
        // Removal has to clear the holder as well, or the dispatcher would keep pointing at an
        // object that has left.
        EXPECT_EQ(td()->getKeypadHolder(), nullptr);
    }
    td()->removeKeypadDelegate(&a);
    td()->removeKeypadDelegate(&b);
    td()->removeKeypadDelegate(&holder);
}

// --- Layer registration ---

namespace {
// A layer that logs under its own label and never registers itself: when it reaches the dispatcher
// is left to Layer, which is what these tests examine.
class TouchLayer : public Layer {
  public:
    static TouchLayer* create(std::string name, bool claims) {
        auto* l = new TouchLayer();
        l->init();
        l->m_label = std::move(name);
        l->m_claims = claims;
        // The caller gets no reference of its own: the layer has to be given a parent or retained
        // before the pool is cleared.
        l->autorelease();
        return l;
    }
    bool ccTouchBegan(Touch*, Event*) override {
        g_log.push_back(m_label + ".began");
        return m_claims;
    }
    void ccTouchEnded(Touch*, Event*) override { g_log.push_back(m_label + ".ended"); }
    void keyBackClicked() override { g_log.push_back(m_label + ".back"); }
    std::string m_label;
    bool m_claims = true;
};
}  // namespace

TEST_F(TouchTest, LayerRegistersWhileRunning) {
    Scene* scene = Scene::create();
    TouchLayer* l = TouchLayer::create("l", true);
    l->setTouchEnabled(true);
    EXPECT_FALSE(td()->hasDelegate(l));  // not running yet
    scene->addChild(l);
    // Running the scene is what registers the layer; the flag set earlier was only remembered.
    Director::getInstance()->runWithScene(scene);
    EXPECT_TRUE(td()->hasDelegate(l));
    tap();
    EXPECT_EQ(g_log, (Log{"l.began", "l.ended"}));
    // While the layer runs, the flag acts at once in both directions.
    l->setTouchEnabled(false);
    EXPECT_FALSE(td()->hasDelegate(l));
    l->setTouchEnabled(true);
    EXPECT_TRUE(td()->hasDelegate(l));
    // Keeps the layer alive once its parent lets go, so that what unregisters it is leaving the
    // scene and not its destruction. The release below balances this.
    l->retain();
    l->removeFromParent();
    EXPECT_FALSE(td()->hasDelegate(l));
    l->release();
}

TEST_F(TouchTest, DialogAtMinus128BeatsSceneLayer) {
    Scene* scene = Scene::create();
    TouchLayer* game = TouchLayer::create("game", true);
    game->setTouchEnabled(true);
    scene->addChild(game);
    Director::getInstance()->runWithScene(scene);
    TouchLayer* dialog = TouchLayer::create("dialog", true);
    dialog->setTouchEnabled(true);
    // Set before the layer joins the scene, so it is registered at -128 from the start.
    dialog->setTouchPriority(-128);
    // The scene is already running, so being added is enough to register the dialog.
    scene->addChild(dialog, 10);
    tap();
    EXPECT_EQ(g_log, (Log{"dialog.began", "dialog.ended"}));
    g_log.clear();
    // With the dialog gone its registration goes too, and the next tap reaches the game layer.
    dialog->removeFromParent();
    tap();
    EXPECT_EQ(g_log, (Log{"game.began", "game.ended"}));
}

TEST_F(TouchTest, ChildLayerAtSamePriorityAskedBeforeParent) {
    Scene* scene = Scene::create();
    TouchLayer* dialog = TouchLayer::create("dialog", true);
    dialog->setTouchEnabled(true);
    dialog->setTouchPriority(-128);
    TouchLayer* menu = TouchLayer::create("menu", true);
    menu->setTouchEnabled(true);
    menu->setTouchPriority(-128);
    // Both are at -128, where the most recent registration is asked first. The menu can therefore
    // win only if a parent registers before its children.
    dialog->addChild(menu);
    scene->addChild(dialog);
    Director::getInstance()->runWithScene(scene);
    tap();
    EXPECT_EQ(g_log, (Log{"menu.began", "menu.ended"}));
}

TEST_F(TouchTest, SetTouchPriorityWhileRunningReregisters) {
    Scene* scene = Scene::create();
    TouchLayer* a = TouchLayer::create("a", false);
    TouchLayer* b = TouchLayer::create("b", false);
    a->setTouchEnabled(true);
    b->setTouchEnabled(true);
    scene->addChild(a);
    scene->addChild(b);
    Director::getInstance()->runWithScene(scene);
    td()->touchBegan(0, Vec2());
    // Both have priority 0, and b was added to the scene later, so b is asked first.
    EXPECT_EQ(g_log, (Log{"b.began", "a.began"}));
    g_log.clear();
    a->setTouchPriority(-1);
    // Another touch id, because the touch with id 0 was never ended.
    td()->touchBegan(1, Vec2());
    EXPECT_EQ(g_log, (Log{"a.began", "b.began"}));
}

TEST_F(TouchTest, LayerSwallowsByDefaultAndCanPassThrough) {
    Scene* scene = Scene::create();
    TouchLayer* under = TouchLayer::create("under", true);
    TouchLayer* over = TouchLayer::create("over", true);
    under->setTouchEnabled(true);
    over->setTouchEnabled(true);
    scene->addChild(under);
    scene->addChild(over);
    Director::getInstance()->runWithScene(scene);
    tap();
    // The layer underneath would claim the touch too, but is never asked.
    EXPECT_EQ(g_log, (Log{"over.began", "over.ended"}));
    g_log.clear();
    over->setSwallowsTouches(false);
    // Both claim the touch now, so both also hear its end, in the order in which they were asked.
    tap();
    // Re-registered: now the most recent at priority 0, still first.
    EXPECT_EQ(g_log, (Log{"over.began", "under.began", "over.ended", "under.ended"}));
}

TEST_F(TouchTest, LayerKeypadFollowsRunningState) {
    Scene* scene = Scene::create();
    TouchLayer* l = TouchLayer::create("l", true);
    l->setKeypadEnabled(true);
    // The flag is set but the layer is not running yet, so the key reaches nobody.
    td()->dispatchKeyBackClicked();
    EXPECT_TRUE(g_log.empty());
    scene->addChild(l);
    Director::getInstance()->runWithScene(scene);
    td()->dispatchKeyBackClicked();
    EXPECT_EQ(g_log, (Log{"l.back"}));
    l->setKeypadEnabled(false);
    td()->dispatchKeyBackClicked();
    // The log was not emptied, so the single entry is the earlier press and the last one added
    // nothing.
    EXPECT_EQ(g_log, (Log{"l.back"}));
}

TEST_F(TouchTest, DestroyedLayerUnregisters) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    TouchLayer* l = TouchLayer::create("l", true);
    l->setTouchEnabled(true);
    scene->addChild(l);
    // The layer claims this touch, so its end would normally be sent to the layer.
    td()->touchBegan(0, Vec2());
    l->removeFromParent();
    // The pool held the last reference. From here `l` points to a destroyed object and may not be
    // used; the end that follows must find its claim gone.
    AutoreleasePool::getInstance()->clear();  // destroyed mid-touch
    td()->touchEnded(0, Vec2());
    EXPECT_EQ(g_log, (Log{"l.began"}));
}

// Key presses go to the key listeners, the latest first, until one uses the key; an unused
// key is the game's own as before: Space, Right and F to the key hook, Escape and the device's
// back key the back key, anything else dropped.
TEST_F(TouchTest, KeyPressesToListenersThenTheGamesOwnKeys) {
    // Uses just the one key named in `takes`. It logs before it answers, so keys it passes on show
    // up as well.
    struct Listener : KeyListener {
        std::string name, takes;
        bool keyPressed(const KeyPress& key) override {
            g_log.push_back(name + ":" + (key.ctrl ? "ctrl+" : "") + key.name);
            return key.name == takes;
        }
    } first, last;
    first.name = "first";
    first.takes = "z";
    last.name = "last";
    last.takes = "p";
    Back back("back");
    td()->addKeypadDelegate(&back);
    // Stands in for the game's own keys and reports every key it gets as used. Anything but Space
    // would be logged as "hook:other", so a key sent here by mistake is visible.
    td()->setKeyHook([](TouchDispatcher::Key k) {
        g_log.push_back(k == TouchDispatcher::Key::Space ? "hook:space" : "hook:other");
        return true;
    });
    struct Case {
        KeyPress key;
        // What dispatchKeyPress should answer: true if a listener, the hook or the back key took
        // the press.
        bool used;
        Log log;
    };
    // With Ctrl+Z, `last` passes and `first` takes it. P stops at `last`, so `first` never sees
    // it. Space and Escape pass both listeners and go on to the hook and the back key. Q is used
    // by nobody and gives false.
    const Case cases[] = {
        {{"z", true, false, false}, true, {"last:ctrl+z", "first:ctrl+z"}},
        {{"p", false, false, false}, true, {"last:p"}},
        {{"space", false, false, false}, true, {"last:space", "first:space", "hook:space"}},
        {{"escape", false, false, false}, true, {"last:escape", "first:escape", "back"}},
        {{"q", false, false, false}, false, {"last:q", "first:q"}},
    };
    td()->addKeyListener(&first);
    // Added second, so asked first.
    td()->addKeyListener(&last);
    for (const Case& c : cases) {
        g_log.clear();
        EXPECT_EQ(td()->dispatchKeyPress(c.key), c.used) << c.key.name;
        EXPECT_EQ(g_log, c.log) << c.key.name;
    }
    // Without listeners the game's keys are as they were.
    td()->removeKeyListener(&first);
    td()->removeKeyListener(&last);
    g_log.clear();
    // The device's back key goes the same way as Escape, to the keypad delegate, and counts as
    // used.
    EXPECT_TRUE(td()->dispatchKeyPress({"back", false, false, false}));
    EXPECT_EQ(g_log, (Log{"back"}));
    // An empty function takes the hook out again, so later tests do not log through it.
    td()->setKeyHook({});
    td()->removeKeypadDelegate(&back);
}

TEST_F(TouchTest, HoverAndTheSecondaryButtonToPointerDelegates) {
    // Logs the kind of event and the whole part of x. Each call below has its own x, so an entry
    // tells exactly which call produced it.
    struct Pointer : PointerDelegate {
        void pointerHover(Vec2 at) override {
            g_log.push_back("hover " + std::to_string(int(at.x)));
        }
        void secondaryPressed(Vec2 at) override {
            g_log.push_back("press " + std::to_string(int(at.x)));
        }
        void secondaryDragged(Vec2 at) override {
            g_log.push_back("drag " + std::to_string(int(at.x)));
        }
        void secondaryReleased(Vec2 at) override {
            g_log.push_back("release " + std::to_string(int(at.x)));
        }
    } p;
    td()->addPointerDelegate(&p);
    td()->dispatchHover(Vec2(1, 0));
    td()->dispatchSecondary(Vec2(2, 0), TouchDispatcher::Secondary::Pressed);
    td()->dispatchSecondary(Vec2(3, 0), TouchDispatcher::Secondary::Dragged);
    td()->dispatchSecondary(Vec2(4, 0), TouchDispatcher::Secondary::Released);
    // The switch that drops touches covers hovering too: the hover at 5 is missing from the log.
    td()->setDispatchEvents(false);
    td()->dispatchHover(Vec2(5, 0));
    td()->setDispatchEvents(true);
    td()->removePointerDelegate(&p);
    // Dispatch is on again, but the delegate has been removed, so the hover at 6 is not logged
    // either.
    td()->dispatchHover(Vec2(6, 0));
    EXPECT_EQ(g_log, (Log{"hover 1", "press 2", "drag 3", "release 4"}));
}
