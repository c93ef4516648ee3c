// Drawing only on change (the window's mode): a still scene is drawn once, every visible
// change draws the next frame, a setter that changes nothing does not; and the director's
// pending-work answer that lets a window sleep.

#include "engine/base/Redraw.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestHelpers.h"
#include "engine/actions/Actions.h"
#include "engine/base/Scheduler.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using namespace ze;
using ze::test::EngineTest;

namespace {

// Runs a one-sprite scene through the director and watches the drawn-frame counter around each
// change. SetUp makes the renderer first, switches the mode on, runs the scene and steps one
// frame, so a test starts with the scene already shown. Tests then read drawn(), make a change,
// step frames and check the difference; the last test asks hasPendingWork() between steps instead.
// The raw pointers own nothing, so a test that detaches a node or replaces the scene must not rely
// on the old one afterwards.
class DrawOnChange : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        d = Director::getInstance();
        d->getRenderer();  // an off-screen renderer, so that frames are drawn
        d->setDrawOnlyOnChange(true);
        scene = Scene::create();
        sprite = Sprite::createWithTexture(test::makeColorTexture(8, 8, Color4B(9, 9, 9, 255)));
        child = Node::create();
        sprite->addChild(child);
        scene->addChild(sprite);
        d->runWithScene(scene);
        test::step();
    }
    unsigned drawn() const { return d->getDrawnFrames(); }
    Director* d = nullptr;
    Scene* scene = nullptr;
    Sprite* sprite = nullptr;
    Node* child = nullptr;
};

TEST_F(DrawOnChange, AStillSceneIsDrawnOnceAndEveryFrameWithTheModeOff) {
    EXPECT_EQ(drawn(), 1u) << "the first frame shows the scene";
    test::step(30);
    EXPECT_EQ(drawn(), 1u);
    EXPECT_FALSE(d->wasLastFrameDrawn());
    // 31 is the one frame stepped in SetUp plus the 30 stepped here. With the mode off, three more
    // steps take the drawn count from 1 to 4.
    EXPECT_EQ(d->getTotalFrames(), 31u) << "frames still run; they only skip drawing";
    d->setDrawOnlyOnChange(false);
    test::step(3);
    EXPECT_EQ(drawn(), 4u);
}

TEST_F(DrawOnChange, VisibleChangesDrawTheNextFrameAndNoOpsDoNot) {
    // Held here: the frames below drain the autorelease pool before the texture is used.
    RefPtr<Texture2D> other = test::makeColorTexture(8, 8, Color4B(1, 2, 3, 255));
    // One row of the table: what names the row in a failure message, change runs between two
    // frames, and draws says whether the second of them must be drawn.
    struct Case {
        std::string what;
        std::function<void()> change;
        bool draws;
    };
    // The order of the rows matters, because each starts from the state the one before left. "same
    // position" is a no-op only because "position" has just set (5, 6). Replacing the scene comes
    // last, since the sprite is no longer on show after it.
    const std::vector<Case> cases = {
        {"position", [&] { sprite->setPosition(5, 6); }, true},
        {"same position", [&] { sprite->setPosition(5, 6); }, false},
        {"scale", [&] { sprite->setScale(2.f); }, true},
        {"same scale", [&] { sprite->setScale(2.f); }, false},
        {"rotation", [&] { sprite->setRotation(30.f); }, true},
        {"anchor", [&] { sprite->setAnchorPoint(Vec2(0, 0)); }, true},
        {"content size", [&] { child->setContentSize(Size(3, 3)); }, true},
        {"hidden", [&] { sprite->setVisible(false); }, true},
        {"hidden again", [&] { sprite->setVisible(false); }, false},
        {"shown", [&] { sprite->setVisible(true); }, true},
        {"opacity", [&] { sprite->setOpacity(100); }, true},
        {"same opacity", [&] { sprite->setOpacity(100); }, false},
        {"same opacity on the child", [&] { child->setOpacity(255); }, false},
        {"colour", [&] { sprite->setColor(Color3B(10, 20, 30)); }, true},
        {"flip", [&] { sprite->setFlipX(true); }, true},
        {"texture", [&] { sprite->setTexture(other.get()); }, true},
        {"new pixels", [&] { test::setPixel(other.get(), 0, 0, Color4B(7, 7, 7, 255)); }, true},
        {"child added", [&] { sprite->addChild(Node::create()); }, true},
        {"child removed", [&] { sprite->removeChild(child); }, true},
        {"z order", [&] { sprite->setZOrder(4); }, true},
        {"a timer that changes nothing", [&] { sprite->scheduleOnce([](float) {}, 0.f, "idle"); },
         false},
        {"scene replaced", [&] { d->replaceScene(Scene::create()); }, true},
    };
    for (const Case& c : cases) {
        // Takes up a redraw still owed from the previous row, so that the count below belongs to
        // this change alone.
        test::step();  // settle
        unsigned before = drawn();
        c.change();
        test::step();
        // Compares two booleans, so one line serves both kinds of row: from a count of 5, a
        // drawing row needs 6 after the step and a no-op row fails if it gets 6.
        EXPECT_EQ(drawn() == before + 1, c.draws) << c.what;
    }
}

TEST_F(DrawOnChange, AHiddenNodesChangesDrawNothingUntilItIsShown) {
    // (A hidden node's children pass on a change of cascaded colour or opacity as their own:
    // this sprite has none.)
    sprite->removeChild(child);
    // Hiding is itself a visible change, so its frame is stepped away before the counting starts.
    sprite->setVisible(false);
    test::step();
    // The values are new to the sprite. A repeated value would draw nothing even on a visible
    // sprite and would prove nothing here.
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"position", [&] { sprite->setPosition(7, 8); }},
        {"scale", [&] { sprite->setScale(0.5f, 1.5f); }},
        {"rotation", [&] { sprite->setRotation(45.f); }},
        {"anchor", [&] { sprite->setAnchorPoint(Vec2(1, 1)); }},
        {"opacity", [&] { sprite->setOpacity(40); }},
        {"colour", [&] { sprite->setColor(Color3B(1, 2, 3)); }},
    };
    for (const auto& [what, change] : changes) {
        unsigned before = drawn();
        change();
        test::step();
        EXPECT_EQ(drawn(), before) << what << " of a hidden sprite";
    }
    // A running action on a hidden sprite: frames run, nothing is drawn.
    sprite->runAction(RepeatForever::create(
        Sequence::create({ScaleTo::create(0.25f, 0.8f), ScaleTo::create(0.25f, 1.f)})));
    unsigned before = drawn();
    test::step(20);
    EXPECT_EQ(drawn(), before);
    sprite->setVisible(true);
    test::step();
    EXPECT_EQ(drawn(), before + 1) << "shown again, it is drawn as it now is";
    test::step();
    EXPECT_EQ(drawn(), before + 2) << "and its action draws each frame again";
}

TEST_F(DrawOnChange, AnActionDrawsEachFrameItMovesAndThenStops) {
    // A 0.5 s move is expected to fill 30 steps, which fits frames of 1/60 s. The ten steps after
    // it must leave the count alone.
    sprite->runAction(MoveBy::create(0.5f, Vec2(30, 0)));
    unsigned before = drawn();
    test::step(30);
    EXPECT_EQ(drawn(), before + 30);
    test::step(10);
    EXPECT_EQ(drawn(), before + 30) << "at rest once the move is done";
}

// Each block adds one kind of work, sees the answer turn true, then ends the work and sees it turn
// false, so the next block starts from an idle director.
TEST_F(DrawOnChange, PendingWorkIsWhatTheNextFrameHasToRun) {
    EXPECT_FALSE(d->hasPendingWork()) << "a still scene has nothing to run";

    sprite->runAction(DelayTime::create(0.1f));
    EXPECT_TRUE(d->hasPendingWork());
    sprite->pauseSchedulerAndActions();
    EXPECT_FALSE(d->hasPendingWork()) << "a paused target's actions do not run";
    sprite->resumeSchedulerAndActions();
    // Eight frames of 1/60 s are about 0.13 s, enough to outlast the 0.1 s delay.
    test::step(8);
    EXPECT_FALSE(d->hasPendingWork()) << "the action ended";

    sprite->scheduleUpdate();
    EXPECT_TRUE(d->hasPendingWork());
    sprite->unscheduleUpdate();
    EXPECT_FALSE(d->hasPendingWork());

    sprite->scheduleOnce([](float) {}, 0.05f, "once");
    EXPECT_TRUE(d->hasPendingWork());
    // Four frames are about 0.067 s, past the timer's 0.05 s.
    test::step(4);
    EXPECT_FALSE(d->hasPendingWork()) << "a one-shot timer that fired is gone";

    d->getScheduler()->performInMainThread([] {});
    EXPECT_TRUE(d->hasPendingWork());
    test::step();
    EXPECT_FALSE(d->hasPendingWork());

    // Comes last because nothing steps a frame afterwards, so this work stays pending.
    d->replaceScene(Scene::create());
    EXPECT_TRUE(d->hasPendingWork()) << "a scene change waits for the next frame";
}

}  // namespace
