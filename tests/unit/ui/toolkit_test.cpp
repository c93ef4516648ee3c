// The toolkit's actions and widgets on a running scene, in frame steps.

#include <cmath>
#include <numbers>

#include "Classes/ui/GTAnimSprite.h"
#include "Classes/ui/NumberChangeTo.h"
#include "Classes/ui/NumberLabelAtlas.h"
#include "Classes/ui/Shake.h"
#include "Classes/ui/UIUtils.h"
#include "engine/actions/ActionInterval.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/Menu.h"
#include "support/ArtFixture.h"

namespace {

using artfixture::ArtTest;

// Checks timed behaviour by putting nodes into the fixture's scene, moving time on and comparing
// text, scale or visibility with values worked out beforehand. Time moves either through step and
// advance, which drive the running scene, or through a direct update call that sets an action's
// progress between 0 and 1. A node has to join the scene before the scene's time reaches it, so
// the tests add it first, then start the action or roll, then step. The button test needs no time
// at all and calls the menu item's state methods directly.
class ToolkitTest : public ArtTest {
  protected:
    // Gives null, with nothing added to the scene, when the atlas label cannot be created, so
    // callers assert on the result before using it.
    NumberLabelAtlas* numberLabel(const std::string& text) {
        NumberLabelAtlas* label = NumberLabelAtlas::create(text, "number_moves.png", 90, 102, '0');
        if (label) m_scene->addChild(label);
        return label;
    }
};

// The start value is the number at the front of the label's text, with empty text counting as 0
// and trailing words dropped. Values between are whole numbers: halfway from 7 to 8 is 7.5 and
// shows as "7".
TEST_F(ToolkitTest, NumberChangeToCountsTowardsTheTargetAndEndsOnIt) {
    struct Case {
        const char* from;
        int to;
        const char* start;
        const char* half;
    } cases[] = {
        {"120", 100, "120", "110"},
        {"", 40, "0", "20"},
        {"7 coins", 8, "7", "7"},
        {"-5", 5, "-5", "0"},
    };
    for (const Case& c : cases) {
        NumberLabelAtlas* label = numberLabel(c.from);
        ASSERT_NE(label, nullptr);
        NumberChangeTo* count = NumberChangeTo::create(1.f, c.to);
        ASSERT_NE(count, nullptr);
        label->runAction(count);
        // A step of zero length lets the scene take up the action without using any of its one
        // second, so the two half-second advances below land on the middle and the end.
        step(0.f);
        count->update(0.f);
        EXPECT_EQ(label->getString(), c.start) << c.from;
        advance(0.5f);
        EXPECT_EQ(label->getString(), c.half) << c.from;
        advance(0.5f);
        EXPECT_EQ(label->getString(), std::to_string(c.to)) << c.from;
        EXPECT_EQ(label->getNumberOfRunningActions(), 0u);
    }
}

// The action must also accept a label of another class, and must run out harmlessly on a node that
// has no text.
TEST_F(ToolkitTest, NumberChangeToWorksOnAnyLabelAndIgnoresOtherNodes) {
    ze::LabelTTF* label = ze::LabelTTF::create("3", "DR_Agu.ttf", 20);
    ASSERT_NE(label, nullptr);
    m_scene->addChild(label);
    label->runAction(NumberChangeTo::create(0.2f, 6));
    ze::Node* plain = ze::Node::create();
    m_scene->addChild(plain);
    plain->runAction(NumberChangeTo::create(0.2f, 6));
    advance(0.25f);
    EXPECT_EQ(label->getString(), "6");

    // A clone has to carry both the duration and the target, since it may be run in place of the
    // original.
    NumberChangeTo* copy = NumberChangeTo::create(0.75f, 9)->clone();
    EXPECT_EQ(copy->getDuration(), 0.75f);
    EXPECT_EQ(copy->getTargetValue(), 9);
}

TEST_F(ToolkitTest, ShakeIsOneWobbleThatStartsAndEndsAtScaleOne) {
    ze::Node* node = ze::Node::create();
    m_scene->addChild(node);
    Shake* shake = Shake::create(0.5f, 0.15f);
    // Started by hand instead of through runAction, so each update can set an exact fraction of
    // the wobble. The expected scales fit x = 1 + 0.075 sin(2πt) and y = 1 + 0.075 (1 - cos(2πt)):
    // at t = 0.25 both are 1.075, at 0.5 x is back at 1 while y peaks at 1.15.
    shake->startWithTarget(node);
    shake->update(0.25f);
    EXPECT_NEAR(node->getScaleX(), 1.075f, 1e-5);
    EXPECT_NEAR(node->getScaleY(), 1.075f, 1e-5);
    shake->update(0.5f);
    EXPECT_NEAR(node->getScaleX(), 1.f, 1e-5);
    EXPECT_NEAR(node->getScaleY(), 1.15f, 1e-5);
    shake->update(0.75f);
    EXPECT_NEAR(node->getScaleX(), 0.925f, 1e-5);
    shake->update(1.f);
    EXPECT_NEAR(node->getScaleX(), 1.f, 1e-5);
    EXPECT_NEAR(node->getScaleY(), 1.f, 1e-5);

    // Repeated as a fruit's jump: three wobbles in 1.5 s, back at rest after.
    node->runAction(ze::Repeat::create(Shake::create(0.5f, 0.15f), 3));
    // 1.25 s is the middle of the third wobble, which runs from 1.0 to 1.5 s, so y is at its peak
    // again. The next 0.3 s goes past the end.
    advance(1.25f);
    EXPECT_NEAR(node->getScaleY(), 1.15f, 1e-3);
    advance(0.3f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_NEAR(node->getScaleX(), 1.f, 1e-5);
    EXPECT_NEAR(node->getScaleY(), 1.f, 1e-5);

    Shake* copy = Shake::create(0.5f, 0.1f)->clone();
    EXPECT_EQ(copy->getStrength(), 0.1f);
    copy->update(0.5f);  // no target: nothing happens
}

TEST_F(ToolkitTest, NumberLabelRollsOneStepPerTickAndTurnsAround) {
    NumberLabelAtlas* label = numberLabel("10");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getNumber(), 10);
    EXPECT_TRUE(label->isReady());
    EXPECT_FLOAT_EQ(label->getScaleX(), 0.5f);  // content scale factor 1

    label->setNumber(13);
    EXPECT_FALSE(label->isReady());
    std::vector<std::string> shown;
    // Five ticks for a distance of three: the last two show that the roll stops at 13 instead of
    // running past it.
    for (int i = 0; i < 5; ++i) {
        step(0.04f);
        shown.push_back(label->getString());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"11", "12", "13", "13", "13"}));
    EXPECT_TRUE(label->isReady());

    label->setNumber(13);  // the shown number: nothing starts
    EXPECT_TRUE(label->isReady());

    label->setNumber(16);
    step(0.04f);
    EXPECT_EQ(label->getString(), "14");
    // The label shows 14 here, so the roll has to reverse: 13, then 12, with the third step as a
    // spare that must change nothing.
    label->setNumber(12);  // during the roll only the target moves
    EXPECT_EQ(label->getTargetNumber(), 12);
    step(0.04f);
    step(0.04f);
    step(0.04f);
    EXPECT_EQ(label->getString(), "12");
    // Readiness is checked one step after the target is seen, so the test does not depend on
    // whether the roll ends on the tick that shows the target or on the following one.
    step(0.04f);
    EXPECT_TRUE(label->isReady());

    label->setString("99");  // the engine's setter: no roll
    EXPECT_EQ(label->getString(), "99");
    EXPECT_TRUE(label->isReady());
}

// A number asked for while the roll passes it (the shown number at that moment) ends the roll
// there: the label ends at the latest number asked for.
TEST_F(ToolkitTest, NumberLabelEndsAtTheLatestNumberEvenWhenItIsTheOneShown) {
    struct Case {
        const char* from;
        int first, ticks, then;
    };
    // In each row `then` must be what the label shows after `ticks` steps: from 10 towards 5,
    // three ticks give 9, 8, 7. The assertion in the loop checks this before the number is asked
    // for.
    const Case cases[] = {
        {"10", 13, 1, 11},  // rolling up, asked for the 11 it shows
        {"10", 13, 2, 12},
        {"10", 5, 3, 7},   // rolling down
        {"0", 300, 0, 0},  // asked back to where it started before the first tick
    };
    for (const Case& c : cases) {
        NumberLabelAtlas* label = numberLabel(c.from);
        ASSERT_NE(label, nullptr);
        label->setNumber(c.first);
        for (int i = 0; i < c.ticks; ++i) step(0.04f);
        ASSERT_EQ(label->getNumber(), c.then) << c.from << " to " << c.first;
        label->setNumber(c.then);
        EXPECT_EQ(label->getTargetNumber(), c.then);
        for (int i = 0; i < 5; ++i) step(0.04f);
        EXPECT_EQ(label->getString(), std::to_string(c.then)) << c.from << " to " << c.first;
        EXPECT_TRUE(label->isReady());
        label->removeFromParent();
    }
}

TEST_F(ToolkitTest, GTAnimSpriteBreathesOnlyWhileInARunningScene) {
    // This reference keeps the sprite alive once removeFromParent has dropped the scene's own, so
    // its scale can still be read at the end.
    ze::RefPtr<GTAnimSprite> held = GTAnimSprite::createGTAnimSprite("bgColor_0.png", false);
    GTAnimSprite* sprite = held.get();
    ASSERT_NE(sprite, nullptr);
    // With false the name is looked up as a sprite frame, with true it is loaded as a picture
    // file. Either way an unknown name gives null.
    EXPECT_EQ(GTAnimSprite::createGTAnimSprite("no_such_frame.png", false), nullptr);
    EXPECT_EQ(GTAnimSprite::createGTAnimSprite("no_such_file.png", true), nullptr);
    EXPECT_NE(GTAnimSprite::createGTAnimSprite("number_moves.png", true), nullptr);

    step(0.1f);
    EXPECT_FALSE(sprite->isEnabled());
    EXPECT_EQ(sprite->getScaleX(), 1.f);

    m_scene->addChild(sprite);
    EXPECT_TRUE(sprite->isEnabled());
    // The starting values lie outside the range 1 to 1.1, so the first sample replaces all of
    // them.
    float minX = 2, maxX = 0, minY = 2, maxY = 0;
    // 120 frames make 2 s, longer than one breath of 2π/5, about 1.26 s, so both extremes of the
    // sine are passed and the spread comes close to the full 0.1.
    for (int i = 0; i < 120; ++i) {
        step(1.f / 60.f);
        const double t = sprite->getElapsed();
        EXPECT_NEAR(sprite->getScaleX(), 1 + 0.1 * (std::sin(5 * t) + 1) / 2, 1e-5);
        EXPECT_NEAR(sprite->getScaleY(), 1 + 0.1 * (std::cos(5 * t) + 1) / 2, 1e-5);
        minX = std::min(minX, sprite->getScaleX());
        maxX = std::max(maxX, sprite->getScaleX());
        minY = std::min(minY, sprite->getScaleY());
        maxY = std::max(maxY, sprite->getScaleY());
    }
    EXPECT_GE(minX, 1.f);
    EXPECT_LE(maxX, 1.1f);
    EXPECT_GE(minY, 1.f);
    EXPECT_LE(maxY, 1.1f);
    EXPECT_GT(maxX - minX, 0.09f);

    // Wraps after 10π seconds.
    for (int i = 0; i < 40; ++i) step(1.f);
    // About 42 s have passed by now, beyond 10π, about 31.4 s. That span holds exactly 25 breaths,
    // so the wrap causes no jump in scale.
    EXPECT_LT(sprite->getElapsed(), 10 * std::numbers::pi);

    sprite->removeFromParent();
    const float frozen = sprite->getScaleX();
    step(0.3f);
    EXPECT_EQ(sprite->getScaleX(), frozen);
}

TEST_F(ToolkitTest, AnimatedButtonShowsItsPictureLargerAndGreyWhilePressed) {
    struct Target : ze::Ref {
        int pressed = 0;
        void onPress(ze::Ref*) { ++pressed; }
    };
    ze::RefPtr<Target> target(new Target);
    // The new object starts with one reference and the RefPtr adds its own; giving up the first
    // leaves the RefPtr as sole owner.
    target->release();
    ze::MenuItemSprite* item =
        UIUtils::createMenuItemSpriteWithAnim("bgColor_0.png", target.get(), &Target::onPress);
    ASSERT_NE(item, nullptr);
    ze::Node* normal = item->getNormalImage();
    ze::Node* pressed = item->getSelectedImage();
    ASSERT_NE(pressed, nullptr);
    EXPECT_EQ(static_cast<ze::Sprite*>(pressed)->getDisplayFrameName(), "bgColor_0.png");
    EXPECT_FLOAT_EQ(pressed->getScaleX(), 1.05f);
    EXPECT_EQ(pressed->getColor(), ze::Color3B(166, 166, 166));
    EXPECT_EQ(normal->getColor(), ze::Color3B(255, 255, 255));
    // It grows about the button's centre.
    const ze::Size size = item->getContentSize();
    // Comparing centres in world space takes the 1.05 scale into account: a picture 100 wide that
    // grew from its corner would have its centre 2.5 off.
    const ze::Vec2 centre = pressed->convertToWorldSpace(
        ze::Vec2(pressed->getContentSize().width / 2, pressed->getContentSize().height / 2));
    const ze::Vec2 itemCentre =
        item->convertToWorldSpace(ze::Vec2(size.width / 2, size.height / 2));
    EXPECT_NEAR(centre.x, itemCentre.x, 1e-3);
    EXPECT_NEAR(centre.y, itemCentre.y, 1e-3);

    item->selected();
    EXPECT_TRUE(pressed->isVisible());
    EXPECT_FALSE(normal->isVisible());
    item->unselected();
    EXPECT_TRUE(normal->isVisible());
    item->activate();
    EXPECT_EQ(target->pressed, 1);

    ze::MenuItemSprite* plain = UIUtils::createMenuItemSprite("bgColor_1.png");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->getCallback());
    EXPECT_EQ(plain->getSelectedImage()->getScaleX(), 1.f);
    plain->activate();  // no callback: nothing happens

    // A null name and an unknown picture both give a null item, so callers have to check before
    // adding it to a menu.
    EXPECT_EQ(UIUtils::createMenuItemSprite(nullptr), nullptr);
    EXPECT_EQ(UIUtils::createMenuItemSpriteWithAnim(nullptr, nullptr), nullptr);
    EXPECT_EQ(UIUtils::createMenuItemSprite("missing.png"), nullptr);
}

}  // namespace
