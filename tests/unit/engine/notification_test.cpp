// Notification centre: delivery order, payload, sender filter, and observers removed or added
// during a post.

#include <string>
#include <vector>

#include "TestHelpers.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/Value.h"

using namespace ze;

namespace {
// The notification centre is a process-wide singleton, so whatever a test registers would outlive
// it. The fixture lends out four observer identities, unregisters them afterwards, and gives
// callbacks one shared log whose order the tests compare.
class NotificationTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // The callbacks capture the fixture and test locals by reference, so an entry left behind
        // would reach dead objects at a later post. Removing by observer alone covers whatever
        // names a test used.
        for (int* t : {&a, &b, &c, &d}) nc()->removeAllObservers(t);
        AutoreleasePool::getInstance()->clear();
    }
    NotificationCenter* nc() { return NotificationCenter::getInstance(); }
    // Only the addresses matter; the values are never read.
    int a = 0, b = 0, c = 0, d = 0;  // observer identities
    std::vector<std::string> log;
};
}  // namespace

TEST_F(NotificationTest, DeliveredInOrderAddedWithPayload) {
    String* payload = String::create("hello");
    std::string seen;
    nc()->addObserver(&a, "N", [&](Ref* o) {
        log.push_back("a");
        // A null or differently typed payload leaves seen empty, so the test fails on the
        // comparison below instead of crashing here.
        if (auto* s = dynamic_cast<String*>(o)) seen = s->getString();
    });
    nc()->addObserver(&b, "N", [&](Ref*) { log.push_back("b"); });
    nc()->addObserver(&c, "Other", [&](Ref*) { log.push_back("c"); });
    nc()->postNotification("N", payload);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(seen, "hello");
    EXPECT_EQ(nc()->observerCount("N"), 2u);
}

TEST_F(NotificationTest, DuplicateObserverIgnored) {
    nc()->addObserver(&a, "N", [&](Ref*) { log.push_back("1"); });
    // For the same observer and name the first callback is kept, not replaced, so one post logs
    // "1" alone.
    nc()->addObserver(&a, "N", [&](Ref*) { log.push_back("2"); });
    nc()->postNotification("N");
    EXPECT_EQ(log, (std::vector<std::string>{"1"}));
}

TEST_F(NotificationTest, SenderFilter) {
    String* s1 = String::create("1");
    String* s2 = String::create("2");
    // Only posts sent with s1 reach this observer, while b has no filter and hears both: the s2
    // post logs b, the s1 post logs a then b.
    nc()->addObserver(
        &a, "N", [&](Ref*) { log.push_back("a"); }, s1);
    nc()->addObserver(&b, "N", [&](Ref*) { log.push_back("b"); });
    nc()->postNotification("N", s2);
    nc()->postNotification("N", s1);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "b"}));
}

TEST_F(NotificationTest, ObserverRemovesItselfDuringPost) {
    nc()->addObserver(&a, "N", [&](Ref*) {
        log.push_back("a");
        // The entry is removed while its own callback runs, and b must still be reached in that
        // same post.
        nc()->removeObserver(&a, "N");
    });
    nc()->addObserver(&b, "N", [&](Ref*) { log.push_back("b"); });
    nc()->postNotification("N");
    nc()->postNotification("N");
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_EQ(nc()->observerCount("N"), 1u);
}

TEST_F(NotificationTest, ObserverRemovesLaterObserverDuringPost) {
    nc()->addObserver(&a, "N", [&](Ref*) {
        log.push_back("a");
        // b is registered when the post starts but gone when its turn comes. Delivery must notice
        // that, as running through an unchecked snapshot would log a, b, c.
        nc()->removeObserver(&b, "N");
    });
    nc()->addObserver(&b, "N", [&](Ref*) { log.push_back("b"); });
    nc()->addObserver(&c, "N", [&](Ref*) { log.push_back("c"); });
    nc()->postNotification("N");
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
}

TEST_F(NotificationTest, ObserverRemovesItselfAndLaterOne) {
    nc()->addObserver(&a, "N", [&](Ref*) {
        log.push_back("a");
        // Drops the running entry and one two places on; b, in between, must be neither skipped
        // nor called twice.
        nc()->removeAllObservers(&a);
        nc()->removeObserver(&c, "N");
    });
    nc()->addObserver(&b, "N", [&](Ref*) { log.push_back("b"); });
    nc()->addObserver(&c, "N", [&](Ref*) { log.push_back("c"); });
    nc()->postNotification("N");
    nc()->postNotification("N");
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "b"}));
}

TEST_F(NotificationTest, ObserverAddedDuringPostWaitsForNextPost) {
    nc()->addObserver(&a, "N", [&](Ref*) {
        log.push_back("a");
        // On the second post this runs again, but d is already registered and the duplicate is
        // ignored, so d is logged once.
        nc()->addObserver(&d, "N", [&](Ref*) { log.push_back("d"); });
    });
    nc()->postNotification("N");
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    nc()->postNotification("N");
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "d"}));
}

TEST_F(NotificationTest, NestedPostAndRemoveAll) {
    nc()->addObserver(&a, "Outer", [&](Ref*) {
        log.push_back("outer");
        // The inner post finishes before this callback returns, which puts "inner" ahead of
        // "b-outer".
        nc()->postNotification("Inner");
    });
    nc()->addObserver(&b, "Inner", [&](Ref*) {
        log.push_back("inner");
        nc()->removeObserver(&b, "Inner");
    });
    nc()->addObserver(&b, "Outer", [&](Ref*) { log.push_back("b-outer"); });
    nc()->postNotification("Outer");
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner", "b-outer"}));
    // b already dropped its "Inner" entry from its own callback, so only the "Outer" one is left
    // to count.
    EXPECT_EQ(nc()->removeAllObservers(&b), 1);
    EXPECT_EQ(nc()->observerCount("Inner"), 0u);
}

namespace {
// An observer that never removes itself.
class Forgetful : public Ref {
  public:
    explicit Forgetful(int* calls) {
        // The callback holds the counter's pointer, not the object, so a call after destruction
        // would show up as a wrong count.
        NotificationCenter::getInstance()->addObserver(this, "N", [calls](Ref*) { ++*calls; });
        NotificationCenter::getInstance()->addObserver(this, "M", [calls](Ref*) { ++*calls; });
    }
};
}  // namespace

TEST_F(NotificationTest, ARefObserverDestroyedWithoutRemovingItselfIsNeverCalled) {
    int calls = 0;
    auto* gone = new Forgetful(&calls);
    nc()->postNotification("N");
    EXPECT_EQ(calls, 1);
    // Drops the only reference, which destroys the object; its entries must vanish under both
    // names.
    gone->release();
    EXPECT_EQ(nc()->observerCount("N"), 0u);
    EXPECT_EQ(nc()->observerCount("M"), 0u);
    nc()->postNotification("N");
    nc()->postNotification("M");
    EXPECT_EQ(calls, 1);

    // Destroyed by an earlier observer of the same post: skipped.
    auto* later = new Forgetful(&calls);
    // May run for one post only, since a second would release an object already destroyed.
    nc()->addObserver(&a, "M", [&](Ref*) { later->release(); });
    // The constructor registered this entry ahead of a's. Removing and adding it again moves it
    // behind, so the object dies before its turn.
    nc()->removeObserver(later, "M");
    nc()->addObserver(later, "M", [&](Ref*) { ++calls; });  // now after a's
    nc()->postNotification("M");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(nc()->observerCount("N"), 0u);
}

TEST_F(NotificationTest, ASubscriptionEndsWithItsOwner) {
    int calls = 0;
    {
        // No observer key is passed: the subscription object itself holds the registration, and
        // leaving the block ends it. The counter is declared outside so that it outlives the
        // callback.
        NotificationCenter::Subscription sub("N", [&](Ref*) { ++calls; });
        EXPECT_TRUE(sub.isActive());
        nc()->postNotification("N");
    }
    nc()->postNotification("N");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(nc()->observerCount("N"), 0u);
}
