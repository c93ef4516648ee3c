// Frame animations: which frame shows when, loops, restoring the original frame.

#include "MediaTestSupport.h"
#include "engine/base/Ref.h"
#include "engine/nodes/Action.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/SpriteFrameCache.h"

using namespace ze;
using namespace mediatest;

namespace {

// Drives frame animations by hand and checks which of four known frames a sprite shows after given
// times. The fixture cuts one texture into four frames, registers them by name in the frame cache
// and starts the sprite on the last one, which the animations under test leave out, so a change or
// a restore can be seen. Most tests feed time steps to the action through play and compare the
// list of frame indices it answers. One runs the same kind of action through an ActionManager, and
// the last covers the cache of named animations.
class AnimationTest : public MediaTest {
  protected:
    void SetUp() override {
        MediaTest::SetUp();
        tex = Texture2D::createEmpty(40, 10);
        for (int i = 0; i < 4; ++i) {
            // Frame i covers x from 10·i to 10·i + 10, so the four together fill the 40 × 10
            // texture.
            frames[i] = SpriteFrame::create(tex.get(), Rect(10.f * i, 0, 10, 10));
            SpriteFrameCache::getInstance()->addSpriteFrame(frames[i].get(),
                                                            "f" + std::to_string(i) + ".png");
        }
        sprite = Sprite::createWithSpriteFrame(frames[3].get());  // the "original" frame
    }
    // Index of the frame shown, or -1.
    int shown() const {
        // Compares by identity, not by picture: the sprite has to show the very SpriteFrame object
        // made in SetUp.
        for (int i = 0; i < 4; ++i)
            if (sprite->displayFrame() == frames[i].get()) return i;
        return -1;
    }
    // Steps the action and answers the frames shown after each step.
    std::vector<int> play(Action* a, const std::vector<float>& steps) {
        std::vector<int> seen;
        // The steps are differences, not absolute times, so they add up over the loop. The action
        // is not stopped at the end, which lets a caller look at isDone() or stop it midway.
        a->startWithTarget(sprite.get());
        for (float dt : steps) {
            a->step(dt);
            seen.push_back(shown());
        }
        return seen;
    }
    RefPtr<Texture2D> tex;
    RefPtr<SpriteFrame> frames[4];
    RefPtr<Sprite> sprite;
};

}  // namespace

TEST_F(AnimationTest, FramesChangeAtTheirTimes) {
    Animation* anim = Animation::createWithSpriteFrames(
        {frames[0].get(), frames[1].get(), frames[2].get()}, 0.1f);
    EXPECT_FLOAT_EQ(anim->getDuration(), 0.3f);
    RefPtr<Animate> animate = Animate::create(anim);
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.3f);
    // Times 0.05, 0.15, 0.25, 0.30.
    EXPECT_EQ(play(animate.get(), {0.05f, 0.1f, 0.1f, 0.05f}), (std::vector<int>{0, 1, 2, 2}));
    EXPECT_TRUE(animate->isDone());
}

TEST_F(AnimationTest, DelayUnitsStretchAFrame) {
    Animation* anim = Animation::create(
        {AnimationFrame::create(frames[0].get(), 1), AnimationFrame::create(frames[1].get(), 3)},
        0.1f);
    // One unit plus three units at 0.1 s give 0.4 s. The second frame therefore lasts from 0.1 to
    // 0.4 and is shown at both 0.15 and 0.35.
    EXPECT_FLOAT_EQ(anim->getTotalDelayUnits(), 4.f);
    RefPtr<Animate> animate = Animate::create(anim);
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.4f);
    EXPECT_EQ(play(animate.get(), {0.05f, 0.1f, 0.2f}), (std::vector<int>{0, 1, 1}));
}

TEST_F(AnimationTest, LoopsStartOverFromTheFirstFrame) {
    Animation* anim =
        Animation::createWithSpriteFrames({frames[0].get(), frames[1].get()}, 0.1f, 3);
    RefPtr<Animate> animate = Animate::create(anim);
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.6f);
    // Two frames of 0.1 s played three times last 0.6 s. The times are 0.05, 0.15 and so on to
    // 0.55, then 0.60, where the end keeps the last frame instead of wrapping round to the first.
    EXPECT_EQ(play(animate.get(), {0.05f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.05f}),
              (std::vector<int>{0, 1, 0, 1, 0, 1, 1}));
}

TEST_F(AnimationTest, OriginalFrameIsRestoredOnlyWhenAsked) {
    for (bool restore : {false, true}) {
        SCOPED_TRACE(restore);
        // The first round leaves the sprite on frame 1, so the original has to be put back before
        // the second.
        sprite->setDisplayFrame(frames[3].get());
        Animation* anim =
            Animation::createWithSpriteFrames({frames[0].get(), frames[1].get()}, 0.1f);
        anim->setRestoreOriginalFrame(restore);
        RefPtr<Animate> animate = Animate::create(anim);
        // 0.15 of 0.2 seconds: the second frame is up and the action is not finished when stop()
        // comes.
        play(animate.get(), {0.15f});
        EXPECT_EQ(shown(), 1);
        animate->stop();  // stopped midway
        EXPECT_EQ(shown(), restore ? 3 : 1);
    }
}

TEST_F(AnimationTest, ReverseAndCloneAndFramesByName) {
    Animation* anim = Animation::create();
    for (const char* n : {"f0.png", "f1.png", "f2.png"})
        EXPECT_TRUE(anim->addSpriteFrameWithName(n));
    // A name that is not in the cache is refused and adds no empty frame, so the count stays at 3.
    EXPECT_FALSE(anim->addSpriteFrameWithName("nope.png"));
    EXPECT_EQ(anim->getFrameCount(), 3u);
    anim->setDelayPerUnit(0.1f);
    RefPtr<Animate> forward = Animate::create(anim);
    RefPtr<Animate> backward = forward->reverse();
    ASSERT_TRUE(backward);
    EXPECT_EQ(play(backward.get(), {0.05f, 0.1f, 0.1f}), (std::vector<int>{2, 1, 0}));
    // Cloned after reverse() was called, so this also shows that reversing left the forward
    // animation in its own order.
    RefPtr<Animate> copy = forward->clone();
    EXPECT_EQ(play(copy.get(), {0.05f, 0.1f, 0.1f}), (std::vector<int>{0, 1, 2}));
}

TEST_F(AnimationTest, RunsThroughTheActionManager) {
    ActionManager manager;
    Animation* anim = Animation::createWithSpriteFrames({frames[0].get(), frames[1].get()}, 0.25f);
    // The last argument adds the action unpaused.
    manager.addAction(Animate::create(anim), sprite.get(), false);
    manager.update(0.125f);
    EXPECT_EQ(shown(), 0);
    manager.update(0.25f);
    EXPECT_EQ(shown(), 1);
    // The updates reach 0.125, 0.375 and 0.625 s against a duration of 0.5 s. The last one
    // finishes the action, the manager drops it, and the sprite keeps its final frame.
    manager.update(0.25f);
    EXPECT_EQ(manager.numberOfRunningActionsInTarget(sprite.get()), 0u);
    EXPECT_EQ(shown(), 1);
}

TEST_F(AnimationTest, CacheKeepsAnimationsByName) {
    Animation* anim = Animation::createWithSpriteFrames({frames[0].get()}, 0.1f);
    AnimationCache::getInstance()->addAnimation(anim, "blink");
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("blink"), anim);
    AnimationCache::getInstance()->removeAnimation("blink");
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("blink"), nullptr);
    // An Animate without an animation is refused with nullptr rather than created empty.
    EXPECT_EQ(Animate::create(nullptr), nullptr);
}
