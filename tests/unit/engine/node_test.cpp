// Scene graph: child ordering, transforms and space conversions, bounding boxes, opacity and
// colour cascade, life cycle order, and the action manager (with a tiny test action).

#include "engine/nodes/Node.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TestHelpers.h"
#include "engine/base/Value.h"
#include "engine/nodes/Action.h"
#include "engine/nodes/Layer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using namespace ze;
using ze::test::EngineTest;

namespace {

// Reads the tags in the order getChildren() holds them, so a test can compare a whole sibling
// order with one vector. The children need distinct tags for the result to say anything.
std::vector<int> tags(const Node* n) {
    std::vector<int> out;
    for (Node* c : n->getChildren()) out.push_back(c->getTag());
    return out;
}

// Checks the axes separately, with an absolute tolerance, and prints both points in either
// message, so a miss on x still shows what y was.
void expectNear(Vec2 a, Vec2 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol) << "x of (" << a.x << "," << a.y << ") vs (" << b.x << "," << b.y
                               << ")";
    EXPECT_NEAR(a.y, b.y, tol) << "y of (" << a.x << "," << a.y << ") vs (" << b.x << "," << b.y
                               << ")";
}

// A node that logs its life-cycle calls into a shared list.
class LogNode : public Node {
  public:
    // The hooks below use m_log without a null check, so it has to be set before the node can
    // enter. The list belongs to the caller and must outlive the node, including the exit at
    // engine teardown.
    static LogNode* create(const std::string& name, std::vector<std::string>* log) {
        auto* n = new LogNode();
        n->m_label = name;
        n->m_log = log;
        n->init();
        n->autorelease();
        return n;
    }
    // Logs before calling the base, because the base call is what enters the children; the other
    // way round they would appear ahead of their parent.
    void onEnter() override {
        m_log->push_back("enter " + m_label);
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        m_log->push_back("finish " + m_label);
        Node::onEnterTransitionDidFinish();
    }
    // Logs after the base call, the mirror of onEnter: the children have exited by then, so their
    // lines come first.
    void onExit() override {
        Node::onExit();
        m_log->push_back("exit " + m_label);
    }
    std::string m_label;
    std::vector<std::string>* m_log = nullptr;
};

// Reports its own destruction through a flag owned by the test. The flag must outlive the node,
// and it is the one thing a test may still read once the node could be gone.
class Tracked : public Node {
  public:
    static Tracked* create(bool* destroyed) {
        auto* n = new Tracked();
        n->m_destroyed = destroyed;
        n->autorelease();
        return n;
    }
    ~Tracked() override { *m_destroyed = true; }
    bool* m_destroyed = nullptr;
};

// Records every update(t) into a log; duration-based.
class LogAction : public ActionInterval {
  public:
    // Both lists are optional and belong to the caller: log collects the times, order collects the
    // names. Tests about sequence pass nullptr for log.
    static LogAction* create(float d, std::vector<float>* log, std::string name = "",
                             std::vector<std::string>* order = nullptr) {
        auto* a = new LogAction();
        a->initWithDuration(d);
        a->m_log = log;
        a->m_name = std::move(name);
        a->m_order = order;
        a->autorelease();
        return a;
    }
    // Writes to the lists before running the callback, so an action that stops itself in onUpdate
    // has already left its entry for that frame.
    void update(float t) override {
        if (m_log) m_log->push_back(t);
        if (m_order) m_order->push_back(m_name);
        if (onUpdate) onUpdate(t);
    }
    // Counts the calls so a test can tell that a finished action was stopped exactly once.
    void stop() override {
        ++stops;
        ActionInterval::stop();
    }
    // The copy writes into the same lists under the same name, but starts with no onUpdate
    // callback and a stop count of zero.
    LogAction* clone() const override { return create(m_duration, m_log, m_name, m_order); }
    std::vector<float>* m_log = nullptr;
    std::string m_name;
    std::vector<std::string>* m_order = nullptr;
    std::function<void(float)> onUpdate;
    int stops = 0;
};

class NodeTest : public EngineTest {};

}  // namespace

// --- ordering ---

TEST_F(NodeTest, ChildrenSortedByZThenArrival) {
    Node* p = Node::create();
    p->addChild(Node::create(), 0, 1);
    p->addChild(Node::create(), -1, 2);
    p->addChild(Node::create(), 5, 3);
    p->addChild(Node::create(), 0, 4);
    p->addChild(Node::create(), -1, 5);
    // Tags 2 and 5 share z -1, 1 and 4 share z 0, and 3 has z 5. Inside a group the earlier
    // arrival stays in front.
    EXPECT_EQ(tags(p), (std::vector<int>{2, 5, 1, 4, 3}));
    EXPECT_EQ(p->getChildrenCount(), 5u);
    EXPECT_EQ(p->getChildByTag(4)->getZOrder(), 0);
    EXPECT_EQ(p->getChildByTag(99), nullptr);
}

TEST_F(NodeTest, ReorderMovesChildBehindEqualZ) {
    Node* p = Node::create();
    for (int i = 1; i <= 3; ++i) p->addChild(Node::create(), 0, i);
    p->reorderChild(p->getChildByTag(1), 0);  // same z: now last of the z=0 group
    EXPECT_EQ(tags(p), (std::vector<int>{2, 3, 1}));
    // Changing z on the child itself must also re-sort the parent's list: from 2, 3, 1, a z of -2
    // brings tag 3 to the front, and 10 then sends it to the end.
    p->getChildByTag(3)->setZOrder(-2);
    EXPECT_EQ(tags(p), (std::vector<int>{3, 2, 1}));
    p->getChildByTag(3)->setZOrder(10);
    EXPECT_EQ(tags(p), (std::vector<int>{2, 1, 3}));
}

TEST_F(NodeTest, RemoveChildReleasesAndDetaches) {
    bool destroyed = false;
    Node* p = Node::create();
    // Clearing the pool below would otherwise drop the last reference to the parent and take the
    // child with it.
    p->retain();
    Tracked* c = Tracked::create(&destroyed);
    p->addChild(c, 0, 7);
    EXPECT_EQ(c->getParent(), p);
    AutoreleasePool::getInstance()->clear();  // the pool's reference is gone; parent holds it
    EXPECT_FALSE(destroyed);
    // The reference from new went to the pool and is gone, so the single one left was taken by
    // addChild.
    EXPECT_EQ(c->getReferenceCount(), 1u);
    // This drops the last reference, so c dangles from here on and the test looks at the flag
    // instead.
    p->removeChildByTag(7);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(p->getChildrenCount(), 0u);
    p->release();
}

TEST_F(NodeTest, DestroyedParentLeavesRetainedChildOrphaned) {
    Node* p = Node::create();
    p->retain();
    Node* c = Node::create();
    // The test's own reference keeps c readable after its parent has died.
    c->retain();
    p->addChild(c);
    // Takes the pool's references away, so that the release below really is the parent's last.
    AutoreleasePool::getInstance()->clear();
    p->release();  // parent destroyed
    // A dying parent has to clear the child's back pointer, or a child that lives on would point
    // at freed memory.
    EXPECT_EQ(c->getParent(), nullptr);
    EXPECT_EQ(c->getReferenceCount(), 1u);
    c->release();
}

// A node has one parent at a time. The refused call must leave the first link as it was and must
// not half-add the child to the second parent.
TEST_F(NodeTest, AddChildWithParentIsRefused) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    a->addChild(c);
    b->addChild(c);  // asserts (logs) and does nothing
    EXPECT_EQ(c->getParent(), a);
    EXPECT_EQ(b->getChildrenCount(), 0u);
}

// --- transforms ---

TEST_F(NodeTest, PositionAnchorScale) {
    Node* n = Node::create();
    n->setContentSize(Size(100, 50));
    n->setAnchorPoint(Vec2(0.5f, 0.5f));
    n->setPosition(200, 300);
    expectNear(n->convertToWorldSpace(Vec2(50, 25)), Vec2(200, 300));  // anchor at position
    // The anchor is at (0.5*100, 0.5*50) = (50,25) in node space and sits on the position, so the
    // lower left corner is at (200-50, 300-25).
    expectNear(n->convertToWorldSpace(Vec2(0, 0)), Vec2(150, 275));
    n->setScale(2);
    // Scaling keeps the anchor fixed and doubles the distances from it: 200-2*50 = 100 and
    // 300-2*25 = 250. The opposite corner goes to 200+100 and 300+50.
    expectNear(n->convertToWorldSpace(Vec2(0, 0)), Vec2(100, 250));
    expectNear(n->convertToWorldSpace(Vec2(100, 50)), Vec2(300, 350));
    n->setScale(2, -1);
    // With y scaled by -1 the corner that was 25 below the anchor is now 25 above it, at 325,
    // while x still uses the factor 2.
    expectNear(n->convertToWorldSpace(Vec2(0, 0)), Vec2(100, 325));
}

TEST_F(NodeTest, RotationIsClockwise) {
    Node* n = Node::create();
    n->setContentSize(Size(10, 10));
    n->setPosition(100, 100);
    n->setRotation(90);  // anchor (0,0): rotate around the position
    expectNear(n->convertToWorldSpace(Vec2(10, 0)), Vec2(100, 90));   // +x turns to −y
    expectNear(n->convertToWorldSpace(Vec2(0, 10)), Vec2(110, 100));  // +y turns to +x
    n->setRotation(-90);
    // A negative angle turns counterclockwise, so +x now points to +y.
    expectNear(n->convertToWorldSpace(Vec2(10, 0)), Vec2(100, 110));
    n->setRotation(180);
    expectNear(n->convertToWorldSpace(Vec2(10, 10)), Vec2(90, 90));
}

TEST_F(NodeTest, RotationAroundAnchorWithScale) {
    Node* n = Node::create();
    n->setContentSize(Size(40, 20));
    n->setAnchorPoint(Vec2(0.5f, 0.5f));
    n->setPosition(100, 100);
    n->setScale(2);
    n->setRotation(90);
    // Right-edge middle (40,10) is 20 right of the anchor, ×2 = 40, turned clockwise: down.
    expectNear(n->convertToWorldSpace(Vec2(40, 10)), Vec2(100, 60));
    // Top-edge middle (20,20): 10 up ×2 = 20, turned clockwise: right.
    expectNear(n->convertToWorldSpace(Vec2(20, 20)), Vec2(120, 100));
    // The inverse of the line above: the world point must lead back to the same node point through
    // rotation, scale and anchor.
    expectNear(n->convertToNodeSpace(Vec2(120, 100)), Vec2(20, 20));
    // The AR variants measure from the anchor instead of the lower left corner, so their origin
    // lands on the node's position.
    expectNear(n->convertToWorldSpaceAR(Vec2(0, 0)), Vec2(100, 100));
    // World (100,60) is node point (40,10), as shown above; less the anchor at (20,10) that leaves
    // (20,0).
    expectNear(n->convertToNodeSpaceAR(Vec2(100, 60)), Vec2(20, 0));
}

// The chain mixes rotation, uneven scale and an off-centre anchor, so multiplying the matrices in
// the wrong order or skipping a level would show up.
TEST_F(NodeTest, NestedConversionsRoundTrip) {
    Node* root = Node::create();
    root->setPosition(10, 20);
    root->setScale(0.5f);
    Node* mid = Node::create();
    mid->setPosition(100, 0);
    mid->setRotation(30);
    mid->setContentSize(Size(50, 50));
    mid->setAnchorPoint(Vec2(0.2f, 0.7f));
    root->addChild(mid);
    Node* leaf = Node::create();
    leaf->setPosition(5, 7);
    leaf->setScale(3, 2);
    leaf->setRotation(-45);
    mid->addChild(leaf);
    for (Vec2 p : {Vec2(0, 0), Vec2(1, 2), Vec2(-30, 12.5f), Vec2(400, -100)}) {
        Vec2 w = leaf->convertToWorldSpace(p);
        // The tolerance is looser here because the point goes through the whole float chain and
        // then through its inverse, and the rounding of both adds up.
        expectNear(leaf->convertToNodeSpace(w), p, 1e-2f);
    }
    // Concatenation equals applying the parents one at a time.
    Vec2 viaParents = root->nodeToParentTransform().apply(
        mid->nodeToParentTransform().apply(leaf->nodeToParentTransform().apply(Vec2(3, 4))));
    expectNear(leaf->convertToWorldSpace(Vec2(3, 4)), viaParents);
}

TEST_F(NodeTest, LayerAndSceneIgnoreAnchorForPosition) {
    Layer* l = Layer::create();
    EXPECT_EQ(l->getContentSize(), Director::getInstance()->getWinSize());
    EXPECT_TRUE(l->isIgnoreAnchorPointForPosition());
    l->setPosition(10, 20);
    // With the anchor ignored for positioning, the lower left corner goes to the position, not the
    // centre.
    expectNear(l->convertToWorldSpace(Vec2(0, 0)), Vec2(10, 20));
    // Scale still works around the anchor (the centre).
    l->setPosition(0, 0);
    l->setScale(0.5f);
    expectNear(l->convertToWorldSpace(Vec2(426, 568)), Vec2(426, 568));
    // Halving about the centre (426,568) moves the corner halfway towards it: 426-0.5*426 = 213
    // and 568-0.5*568 = 284.
    expectNear(l->convertToWorldSpace(Vec2(0, 0)), Vec2(213, 284));
    Scene* s = Scene::create();
    expectNear(s->convertToWorldSpace(Vec2(5, 6)), Vec2(5, 6));
}

TEST_F(NodeTest, BoundingBox) {
    Node* n = Node::create();
    n->setContentSize(Size(40, 20));
    n->setAnchorPoint(Vec2(0.5f, 0.5f));
    n->setPosition(100, 100);
    // The origin is the position less the anchor offset: 100-0.5*40 = 80 and 100-0.5*20 = 90. At
    // scale 2 the offsets double to 40 and 20, giving (60,80).
    EXPECT_EQ(n->boundingBox(), Rect(80, 90, 40, 20));
    n->setScale(2);
    EXPECT_EQ(n->boundingBox(), Rect(60, 80, 80, 40));
    n->setScale(1);
    n->setRotation(90);
    Rect r = n->boundingBox();
    // A quarter turn swaps the sides, so the box is 20 wide and 40 high about (100,100). The sine
    // and cosine leave rounding errors, hence the tolerance instead of the exact comparison used
    // above.
    EXPECT_NEAR(r.origin.x, 90, 1e-3);
    EXPECT_NEAR(r.origin.y, 80, 1e-3);
    EXPECT_NEAR(r.size.width, 20, 1e-3);
    EXPECT_NEAR(r.size.height, 40, 1e-3);
    // y = 119 lies inside the turned box, which spans 80 to 120, but would be outside the unturned
    // one, which spans 90 to 110.
    EXPECT_TRUE(r.containsPoint(Vec2(100, 119)));
}

TEST_F(NodeTest, TouchToNodeSpace) {
    Node* n = Node::create();
    n->setPosition(50, 60);
    Touch t;
    t.setTouchInfo(0, Vec2(55, 70));
    // The node is neither scaled nor turned, so the result is plain subtraction: 55-50 and 70-60.
    expectNear(n->convertTouchToNodeSpace(&t), Vec2(5, 10));
}

// --- colour and opacity ---

TEST_F(NodeTest, OpacityCascades) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    a->addChild(b);
    b->addChild(c);
    a->setOpacity(128);
    EXPECT_EQ(b->getDisplayedOpacity(), 128);
    EXPECT_EQ(c->getDisplayedOpacity(), 128);
    b->setOpacity(128);
    EXPECT_EQ(b->getOpacity(), 128);
    // Displayed opacity is the node's own value times what its parent passes down, over 255:
    // 128*128/255 is about 64.25, kept as 64. Its own value stays 128.
    EXPECT_EQ(b->getDisplayedOpacity(), 64);
    EXPECT_EQ(c->getDisplayedOpacity(), 64);
    c->setOpacity(0);
    EXPECT_EQ(c->getDisplayedOpacity(), 0);
    b->setCascadeOpacityEnabled(false);  // b no longer passes its value down
    // Still 0, because c's own opacity is 0 whatever its parent passes down.
    EXPECT_EQ(c->getDisplayedOpacity(), 0);
    c->setOpacity(200);
    // Nothing comes down from b any more, so c shows its own 200. b itself is still dimmed by a,
    // as the next check shows: the switch governs what a node hands on, not what it receives.
    EXPECT_EQ(c->getDisplayedOpacity(), 200);
    EXPECT_EQ(b->getDisplayedOpacity(), 64);
    // A child added later picks up the displayed value; removed, it shows its own.
    Node* d = Node::create();
    d->setOpacity(255);
    a->addChild(d);
    EXPECT_EQ(d->getDisplayedOpacity(), 128);
    a->removeChild(d, true);
}

TEST_F(NodeTest, ColorCascades) {
    Node* a = Node::create();
    Node* b = Node::create();
    a->addChild(b);
    a->setColor(Color3B(255, 128, 0));
    EXPECT_EQ(b->getDisplayedColor(), Color3B(255, 128, 0));
    // The cascade changes the displayed colour alone; the colour set on the node is kept apart and
    // stays as it was.
    EXPECT_EQ(b->getColor(), Color3B::WHITE);
    b->setColor(Color3B(128, 255, 255));
    // Channels are multiplied one by one and divided by 255: 128*255/255 = 128, 255*128/255 = 128
    // and 255*0/255 = 0.
    EXPECT_EQ(b->getDisplayedColor(), Color3B(128, 128, 0));
    a->setCascadeColorEnabled(false);
    // Switching the cascade off takes effect at once, without setting a colour again.
    EXPECT_EQ(b->getDisplayedColor(), Color3B(128, 255, 255));
}

TEST_F(NodeTest, ColourLayerDimsItselfNotItsChildren) {
    // The dialog pattern: a black backdrop faded to 125 with its panel as a child.
    LayerColor* backdrop = LayerColor::create(Color4B(0, 0, 0, 0));
    Node* panel = Node::create();
    backdrop->addChild(panel);
    backdrop->setOpacity(125);
    EXPECT_EQ(backdrop->getDisplayedOpacity(), 125);
    // A colour layer starts with its cascades off, so neither the fade nor the black reaches the
    // panel.
    EXPECT_EQ(panel->getDisplayedOpacity(), 255);
    EXPECT_EQ(panel->getDisplayedColor(), Color3B::WHITE);
    backdrop->setCascadeOpacityEnabled(true);  // fading the whole layer stays possible
    // Turning the cascade on pushes the current 125 down straight away; no further setOpacity call
    // is needed.
    EXPECT_EQ(panel->getDisplayedOpacity(), 125);
}

// --- life cycle ---

TEST_F(NodeTest, EnterParentFirstExitChildrenFirst) {
    std::vector<std::string> log;
    Scene* scene = Scene::create();
    LogNode* p = LogNode::create("P", &log);
    LogNode* c1 = LogNode::create("C1", &log);
    LogNode* c2 = LogNode::create("C2", &log);
    LogNode* g = LogNode::create("G", &log);
    p->addChild(c1);
    p->addChild(c2);
    c1->addChild(g);
    scene->addChild(p);
    // The scene is not running yet, so building the tree under it must not enter anything.
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(p->isRunning());
    Director::getInstance()->runWithScene(scene);
    // Entering goes depth first, parent before children and siblings in order. The finish calls
    // are a second pass, which starts after the whole tree has entered.
    EXPECT_EQ(log, (std::vector<std::string>{"enter P", "enter C1", "enter G", "enter C2",
                                             "finish P", "finish C1", "finish G", "finish C2"}));
    EXPECT_TRUE(g->isRunning());
    log.clear();
    // Keeps p and its subtree alive between leaving the scene and being added again.
    p->retain();
    p->removeFromParent();
    EXPECT_EQ(log, (std::vector<std::string>{"exit G", "exit C1", "exit C2", "exit P"}));
    EXPECT_FALSE(g->isRunning());
    log.clear();
    // Adding to a running node enters at once.
    scene->addChild(p);
    EXPECT_EQ(log.front(), "enter P");
    EXPECT_TRUE(c2->isRunning());
    p->release();
    log.clear();
    ze::test::resetEngine();  // the scene exits now, while `log` still exists
    EXPECT_EQ(log.back(), "exit P");
}

TEST_F(NodeTest, TimersPausedWhileNotRunning) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    Node* n = Node::create();
    n->retain();  // frames drain the pool
    int fired = 0;
    // An interval of 0 asks for a call per frame. The timer is registered now but stays paused
    // until the node enters a running scene.
    n->schedule([&](float) { ++fired; }, 0.f, "tick");
    ze::test::step(3);
    EXPECT_EQ(fired, 0);  // not in the scene yet
    scene->addChild(n);
    // The scene holds the node from here on, so the test's reference can go.
    n->release();
    ze::test::step(3);
    EXPECT_EQ(fired, 3);
    n->retain();
    n->removeFromParentAndCleanup(false);  // exit pauses, no cleanup: the timer stays
    ze::test::step(3);
    EXPECT_EQ(fired, 3);
    EXPECT_TRUE(n->isScheduled("tick"));
    scene->addChild(n);
    ze::test::step(1);
    // The timer picks up again on re-entry without being scheduled a second time.
    EXPECT_EQ(fired, 4);
    n->removeFromParent();  // with cleanup
    // The test's own reference, taken before the first removal, is what makes it possible to ask
    // the node here.
    EXPECT_FALSE(n->isScheduled("tick"));
    n->release();
}

TEST_F(NodeTest, ScheduleUpdateCallsUpdate) {
    struct U : Node {
        int calls = 0;
        float total = 0;
        void update(float dt) override {
            ++calls;
            total += dt;
        }
    };
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    auto* u = new U();
    u->autorelease();
    scene->addChild(u);
    u->scheduleUpdate();
    ze::test::step(4, 0.25f);
    EXPECT_EQ(u->calls, 4);
    // Four steps of 0.25 add up to 1, so update receives the frame's time unchanged.
    EXPECT_FLOAT_EQ(u->total, 1.f);
    u->unscheduleUpdate();
    ze::test::step(1);
    EXPECT_EQ(u->calls, 4);
}

// --- action manager ---

TEST_F(NodeTest, ActionStepsFromFirstFrameAndIsRemovedWhenDone) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    Node* n = Node::create();
    scene->addChild(n);
    std::vector<float> log;
    LogAction* a = LogAction::create(1.f, &log);
    a->retain();  // to look at it after the manager lets go
    n->runAction(a);
    EXPECT_EQ(a->getTarget(), n);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    ze::test::step(4, 0.25f);
    ASSERT_EQ(log.size(), 4u);
    // The first frame already counts in full. A manager that spent it on starting the action would
    // log 0 here and finish a frame late.
    EXPECT_FLOAT_EQ(log[0], 0.25f);
    EXPECT_FLOAT_EQ(log[3], 1.f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(a->stops, 1);
    // The manager has let go of the finished action and the frames have drained the pool, which
    // leaves the test's retain.
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();
}

TEST_F(NodeTest, SixtyFramesFinishOneSecond) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    Node* n = Node::create();
    scene->addChild(n);
    std::vector<float> log;
    n->runAction(LogAction::create(1.f, &log));
    // The action must still run after 59 steps and end on the 60th. Adding a sixtieth sixty times
    // in floats can miss 1 slightly, so completion must not hang on an exact sum.
    ze::test::step(59);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    ze::test::step(1);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(log.back(), 1.f);
}

TEST_F(NodeTest, ActionsOnNodeNotRunningArePausedUntilEnter) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    Node* n = Node::create();
    std::vector<float> log;
    // The action is accepted but held paused. The node has no parent, so through the frames below
    // it is the manager's hold on its target that keeps it alive.
    n->runAction(LogAction::create(1.f, &log));
    ze::test::step(2);
    EXPECT_TRUE(log.empty());
    scene->addChild(n);
    ze::test::step(1, 0.5f);
    EXPECT_EQ(log.size(), 1u);
    n->pauseSchedulerAndActions();
    ze::test::step(1, 0.5f);
    EXPECT_EQ(log.size(), 1u);
    n->resumeSchedulerAndActions();
    ze::test::step(1, 0.5f);
    EXPECT_EQ(log.size(), 2u);
    // Two active steps of 0.5 complete the second. The step taken while paused adds nothing to the
    // elapsed time.
    EXPECT_FLOAT_EQ(log.back(), 1.f);
}

TEST_F(NodeTest, ActionsRunInOrderAddedAcrossTargets) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    Node* n1 = Node::create();
    Node* n2 = Node::create();
    scene->addChild(n1);
    scene->addChild(n2);
    std::vector<std::string> order;
    n2->runAction(LogAction::create(1, nullptr, "b1", &order));
    n1->runAction(LogAction::create(1, nullptr, "a1", &order));
    n2->runAction(LogAction::create(1, nullptr, "b2", &order));
    ze::test::step(1);
    // The manager goes target by target, in the order the targets first got an action, so b2 runs
    // ahead of a1 although it was added later. The order of the nodes in the scene plays no part.
    EXPECT_EQ(order, (std::vector<std::string>{"b1", "b2", "a1"}));
}

TEST_F(NodeTest, RemovingActionsDuringUpdateIsSafe) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    Node* n = Node::create();
    scene->addChild(n);
    std::vector<std::string> order;
    LogAction* first = LogAction::create(1, nullptr, "first", &order);
    LogAction* second = LogAction::create(1, nullptr, "second", &order);
    LogAction* third = LogAction::create(1, nullptr, "third", &order);
    // The first stops itself and the second; the third still runs this frame.
    first->onUpdate = [&](float) {
        // The second action has not had its turn yet, so its name must be missing from this frame.
        // The manager has to cope with its list shrinking in the middle of the walk.
        n->stopAction(second);
        n->stopAction(first);
    };
    n->runAction(first);
    n->runAction(second);
    n->runAction(third);
    ze::test::step(1);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    // stopAllActions from inside an action's own step.
    order.clear();
    // The pointer is still valid because the manager holds the third action, the one left running.
    third->onUpdate = [&](float) { n->stopAllActions(); };
    ze::test::step(1);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    ze::test::step(1);
    // The name is logged before the callback stops everything, so it appears once; the second step
    // finds nothing to run.
    EXPECT_EQ(order, (std::vector<std::string>{"third"}));
}

// Among many targets: each keeps its place in the order through removals from another
// target's action, a pause and a resume; a target whose actions all went comes back last.
TEST_F(NodeTest, ManyTargetsKeepTheirOrderThroughRemovalsAndPauses) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    constexpr int kTargets = 60;
    std::vector<Node*> nodes;
    std::vector<LogAction*> actions;
    std::vector<std::string> order;
    for (int i = 0; i < kTargets; ++i) {
        Node* n = Node::create();
        scene->addChild(n);
        nodes.push_back(n);
        // A duration of 100 keeps the actions from finishing during the test, so those that
        // disappear do so because they were stopped.
        LogAction* a = LogAction::create(100, nullptr, "n" + std::to_string(i), &order);
        a->setTag(i);
        n->runAction(a);
        // These are plain pointers kept alive by the manager, not by the vector. Once an action is
        // stopped and the pool drained, its entry must not be used again.
        actions.push_back(a);
    }
    // The expected order: every target from 0 on but those skipped, then the extra names.
    auto expected = [&](std::vector<int> skipped, std::vector<std::pair<int, std::string>> after,
                        std::vector<std::string> last) {
        std::vector<std::string> out;
        for (int i = 0; i < kTargets; ++i) {
            // Skipping a target leaves out its own name but not the extras after it. With 20
            // skipped and {5, "x5"} as an extra, the list runs n4, n5, x5, n6 and so on, with n19
            // followed by n21.
            if (std::find(skipped.begin(), skipped.end(), i) == skipped.end())
                out.push_back("n" + std::to_string(i));
            for (const auto& [at, name] : after)
                if (at == i) out.push_back(name);
        }
        out.insert(out.end(), last.begin(), last.end());
        return out;
    };
    ze::test::step(1);
    EXPECT_EQ(order, expected({}, {}, {}));

    // Target 10's action stops one of 20's, all of 30's, pauses 40 and gives 5 another action.
    bool once = false;
    actions[10]->onUpdate = [&](float) {
        // The callback runs on later frames too, when the stopped actions may already be freed, so
        // the changes are made once.
        if (once) return;
        once = true;
        nodes[20]->stopAction(actions[20]);
        nodes[30]->stopAllActions();
        nodes[40]->pauseSchedulerAndActions();
        nodes[5]->runAction(LogAction::create(100, nullptr, "x5", &order));
    };
    order.clear();
    ze::test::step(1);
    // Targets 20, 30 and 40 come after 10 in the walk, so they drop out in this very frame. x5 was
    // added during the step and has to wait for the next one.
    EXPECT_EQ(order, expected({20, 30, 40}, {}, {}));
    order.clear();
    ze::test::step(1);
    EXPECT_EQ(order, expected({20, 30, 40}, {{5, "x5"}}, {}));
    EXPECT_EQ(nodes[5]->getNumberOfRunningActions(), 2u);
    EXPECT_EQ(nodes[20]->getNumberOfRunningActions(), 0u);
    // A paused target keeps its actions and they can still be found by tag. The next check shows
    // that the search stays within the node it is asked on.
    EXPECT_EQ(nodes[40]->getActionByTag(40), actions[40]);
    EXPECT_EQ(nodes[41]->getActionByTag(40), nullptr);

    // 40 resumes in its place; 20 and a new node come back after every other target.
    nodes[40]->resumeSchedulerAndActions();
    nodes[20]->runAction(LogAction::create(100, nullptr, "y20", &order));
    // Target 30 has no actions left to hold it, so nodes[30] must not be used after this.
    nodes[30]->removeFromParentAndCleanup(true);
    Node* fresh = Node::create();
    scene->addChild(fresh);
    fresh->runAction(LogAction::create(100, nullptr, "fresh", &order));
    nodes[7]->stopActionByTag(7);
    order.clear();
    ze::test::step(1);
    // 40 is back between n39 and n41 because pausing kept its entry. 20 lost its entry with its
    // last action, so y20 is registered anew at the end, ahead of the target added after it.
    EXPECT_EQ(order, expected({7, 20, 30}, {{5, "x5"}}, {"y20", "fresh"}));
    // Stopping an action by itself finds it on its own target, and only there.
    nodes[45]->stopAction(actions[44]);
    nodes[44]->stopAction(actions[45]);
    // The calls above were crossed over: 45 was handed 44's action and the reverse. Both still
    // end, since the manager looks under the action's own target and not under the node that was
    // called.
    EXPECT_EQ(nodes[44]->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(nodes[45]->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(nodes[46]->getNumberOfRunningActions(), 1u);
}

TEST_F(NodeTest, ActionAddedDuringUpdateStartsNextFrame) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    Node* n = Node::create();
    scene->addChild(n);
    std::vector<float> log;
    LogAction* spawner = LogAction::create(10, nullptr);
    bool spawned = false;
    spawner->onUpdate = [&](float) {
        // Without this guard the spawner would add another action on each later frame, and the log
        // would no longer belong to a single one.
        if (spawned) return;
        spawned = true;
        n->runAction(LogAction::create(1, &log));
    };
    n->runAction(spawner);
    ze::test::step(1);
    EXPECT_TRUE(log.empty());
    ze::test::step(1, 0.5f);
    ASSERT_EQ(log.size(), 1u);
    // The new action starts from zero on its first own frame; the frame in which it was added is
    // not credited to it.
    EXPECT_FLOAT_EQ(log[0], 0.5f);
}

TEST_F(NodeTest, ActionTagsAndTargetRetention) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    bool destroyed = false;
    Tracked* n = Tracked::create(&destroyed);
    scene->addChild(n);
    LogAction* a = LogAction::create(1, nullptr);
    a->setTag(42);
    n->runAction(a);
    EXPECT_EQ(n->getActionByTag(42), a);
    EXPECT_EQ(n->getActionByTag(1), nullptr);
    // The manager keeps the target alive while it has actions, even off the tree.
    n->removeFromParentAndCleanup(false);
    ze::test::step(1);
    EXPECT_FALSE(destroyed);
    // This stops the last action, so the manager gives up the last reference and the node is
    // destroyed. n must not be touched afterwards.
    n->stopActionByTag(42);
    EXPECT_TRUE(destroyed);
}

TEST_F(NodeTest, CleanupStopsActionsAndTimers) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    Node* p = Node::create();
    Node* c = Node::create();
    p->addChild(c);
    scene->addChild(p);
    c->runAction(LogAction::create(5, nullptr));
    c->schedule([](float) {}, 1.f, "t");
    // Cleanup has to reach the whole subtree, not just the removed node. c can still be read below
    // because no frame has drained the pool since it was created.
    p->removeFromParent();
    EXPECT_EQ(c->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(c->isScheduled("t"));
}

// Typed look-ups give what dynamic_cast gives, whether the object's own class is the one asked
// for, a class derived from it, or another one.
TEST_F(NodeTest, TypedLookUpsMatchDynamicCast) {
    Node* node = Node::create();
    Layer* layer = Layer::create();
    Scene* scene = Scene::create();
    Array* list = Array::create();
    list->addObject(node);
    list->addObject(layer);
    list->addObject(scene);
    Array* other = Array::create();
    list->addObject(other);  // not a node at all
    // The list holds a Node, a Layer, a Scene and an Array at 0 to 3, so the loop covers exact
    // matches, derived classes and unrelated ones against the language's own cast.
    for (size_t i = 0; i < list->count(); ++i) {
        Ref* r = list->objectAtIndex(i);
        EXPECT_EQ(list->at<Node>(i), dynamic_cast<Node*>(r)) << i;
        EXPECT_EQ(list->at<Layer>(i), dynamic_cast<Layer*>(r)) << i;
        EXPECT_EQ(list->at<Scene>(i), dynamic_cast<Scene*>(r)) << i;
        EXPECT_EQ(list->at<Array>(i), dynamic_cast<Array*>(r)) << i;
        EXPECT_EQ(castTo<Node>(r), dynamic_cast<Node*>(r)) << i;
    }
    EXPECT_EQ(list->at<Node>(0), node);
    EXPECT_EQ(list->at<Node>(1), layer);
    // A plain node is not a layer: a look-up for a class further down than the object's own gives
    // null instead of a wrongly typed pointer.
    EXPECT_EQ(list->at<Layer>(0), nullptr);
    EXPECT_EQ(list->at<Node>(3), nullptr);
    EXPECT_EQ(list->at<Array>(3), other);
    EXPECT_EQ(list->at<Node>(9), nullptr);  // past the end
    EXPECT_EQ(castTo<Node>(static_cast<Ref*>(nullptr)), nullptr);
    Dictionary* d = Dictionary::create();
    d->setObject(layer, "layer");
    EXPECT_EQ(d->get<Node>("layer"), layer);
    EXPECT_EQ(d->get<Layer>("layer"), layer);
    EXPECT_EQ(d->get<Scene>("layer"), nullptr);
    // A missing key gives null just as a wrong type does, so a caller cannot tell the two apart
    // from the result.
    EXPECT_EQ(d->get<Node>("none"), nullptr);
}
