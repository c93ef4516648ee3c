// Reference counting and the autorelease pool: lifetimes across a drain, retained objects,
// RefPtr and setRetained, and the director draining once per frame.

#include "TestHelpers.h"
#include "engine/base/Ref.h"
#include "engine/nodes/Node.h"
#include "engine/scene/Director.h"

using namespace ze;
using ze::test::EngineTest;

namespace {
// Each Probe adds one to the caller's counter as it is destroyed, so a test can tell exactly when
// that happens. The destructor writes through m_deaths unchecked, so the int must outlive the
// object; the tests use a local and destroy their Probes before returning.
class Probe : public Ref {
  public:
    static Probe* create(int* deaths) {
        auto* p = new Probe();
        p->m_deaths = deaths;
        p->autorelease();
        return p;
    }
    ~Probe() override { ++*m_deaths; }
    int* m_deaths = nullptr;
};

// Autoreleases a fresh Probe from its destructor (made during a drain).
class Spawner : public Ref {
  public:
    static Spawner* create(int* deaths) {
        auto* s = new Spawner();
        s->m_deaths = deaths;
        s->autorelease();
        return s;
    }
    // Leaves the counter alone itself, so deaths counts only the Probe made here, once that one is
    // destroyed in turn.
    ~Spawner() override { Probe::create(m_deaths); }
    int* m_deaths = nullptr;
};

class AutoreleaseTest : public EngineTest {};
}  // namespace

TEST_F(AutoreleaseTest, ObjectLivesUntilDrain) {
    int deaths = 0;
    Probe* p = Probe::create(&deaths);
    // The pool takes over the reference from new rather than adding one, so the count stays at 1.
    EXPECT_EQ(p->getReferenceCount(), 1u);
    EXPECT_TRUE(AutoreleasePool::getInstance()->contains(p));
    EXPECT_EQ(deaths, 0);
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(deaths, 1);
}

TEST_F(AutoreleaseTest, RetainedObjectSurvivesDrain) {
    int deaths = 0;
    Probe* p = Probe::create(&deaths);
    // Adds a second reference, so the drain takes the count from 2 to 1 and p may still be read
    // afterwards.
    p->retain();
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(p->getReferenceCount(), 1u);
    EXPECT_FALSE(AutoreleasePool::getInstance()->contains(p));
    p->release();
    EXPECT_EQ(deaths, 1);
}

TEST_F(AutoreleaseTest, AutoreleasedTwiceNeedsTwoReferences) {
    int deaths = 0;
    Probe* p = Probe::create(&deaths);
    // Pays for the second pool entry: the count is 2 and clear() releases p twice, destroying it
    // once. Without this retain the second release would reach a destroyed object.
    p->retain();
    p->autorelease();
    EXPECT_EQ(AutoreleasePool::getInstance()->size(), 2u);
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(deaths, 1);
}

TEST_F(AutoreleaseTest, ObjectsAutoreleasedDuringDrainWaitForNext) {
    int deaths = 0;
    Spawner::create(&deaths);
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(deaths, 0);  // the Probe made by ~Spawner is in the pool now
    EXPECT_EQ(AutoreleasePool::getInstance()->size(), 1u);
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(deaths, 1);
}

TEST_F(AutoreleaseTest, DirectorDrainsEveryFrame) {
    int deaths = 0;
    Probe::create(&deaths);
    Director::getInstance()->mainLoop(1.f / 60);
    EXPECT_EQ(deaths, 1);
    // Also while the loop is stopped.
    Director::getInstance()->stopAnimation();
    Probe::create(&deaths);
    Director::getInstance()->mainLoop(1.f / 60);
    EXPECT_EQ(deaths, 2);
}

TEST_F(AutoreleaseTest, RefPtrHoldsAReference) {
    int deaths = 0;
    // One reference belongs to the pool and one to a, hence 2.
    RefPtr<Probe> a(Probe::create(&deaths));
    EXPECT_EQ(a->getReferenceCount(), 2u);
    {
        RefPtr<Probe> b = a;
        EXPECT_EQ(a->getReferenceCount(), 3u);
        // The move hands b's reference to c and leaves b empty, so the count stays at 3: pool, a
        // and c.
        RefPtr<Probe> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(a->getReferenceCount(), 3u);
    }
    // The inner scope has ended and c's reference is gone, so the drain takes the count from 2 to
    // 1, held by a.
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a.reset();
    EXPECT_EQ(deaths, 1);
}

TEST_F(AutoreleaseTest, SetRetainedSemantics) {
    int deaths = 0;
    Probe* member = nullptr;
    Probe* p1 = Probe::create(&deaths);
    Probe* p2 = Probe::create(&deaths);
    setRetained(member, p1);
    setRetained(member, p1);  // same object: no change
    EXPECT_EQ(p1->getReferenceCount(), 2u);
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(deaths, 1);  // p2 gone, p1 held
    // Swapping in null releases the held p1, whose count goes from 1 to 0.
    setRetained(member, static_cast<Probe*>(nullptr));
    EXPECT_EQ(deaths, 2);
    (void)p2;
}

TEST_F(AutoreleaseTest, CreatedNodeKeptByParentOnly) {
    Node* parent = Node::create();
    // Keeps the parent alive through the drain; the release at the end of the test balances it.
    parent->retain();
    Node* child = Node::create();
    parent->addChild(child);
    // One reference is the pool's and one the parent's; the drain removes the first.
    EXPECT_EQ(child->getReferenceCount(), 2u);
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(child->getReferenceCount(), 1u);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    parent->release();
}
