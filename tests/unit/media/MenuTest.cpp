// Menus through real touches on the touch dispatcher: which image shows, which callback runs.

#include "MediaTestSupport.h"
#include "engine/base/Ref.h"
#include "engine/base/Touch.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/text/LabelBMFont.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"

using namespace ze;
using namespace mediatest;

namespace {

// A delegate behind the menu that records whether a touch reached it.
struct Behind : TouchDelegate {
    int began = 0;
    // Returning true claims the touch, so a count above zero means that the menu let it pass.
    bool ccTouchBegan(Touch*, Event*) override {
        ++began;
        return true;
    }
};

class MenuTest : public MediaTest {
  protected:
    // The base SetUp must come first: it resets the singletons that the texture, the menu and the
    // touch dispatcher then rely on.
    void SetUp() override {
        MediaTest::SetUp();
        scene = Scene::create();
        tex = Texture2D::createEmpty(20, 10);
        item = MenuItemSprite::create(image(), image(), image(), [this](Ref* sender) {
            ++clicks;
            lastSender = sender;
        });
        menu = Menu::create(item.get(), nullptr);
        // With the menu at the origin, item positions are also world positions, so tests can pass
        // touch points directly.
        menu->setPosition(0, 0);
        item->setPosition(50, 50);  // box 40..60 × 45..55
        scene->addChild(menu.get());
        TouchDispatcher::getInstance()->addTargetedDelegate(&behind, 0, true);
        // The scene is entered by hand because no test hands it to the Director.
        scene->onEnter();
    }
    void TearDown() override {
        // A test may already have left the scene, so onExit runs only if it is still running. The
        // delegate is a member of this fixture and must leave the dispatcher before it is
        // destroyed, and the base class resets the singletons last.
        if (scene->isRunning()) scene->onExit();
        TouchDispatcher::getInstance()->removeDelegate(&behind);
        MediaTest::TearDown();
    }
    // Makes a new sprite on each call, since a node can have only one parent, while all of them
    // share one texture.
    Sprite* image() { return Sprite::createWithTexture(tex.get()); }
    static void down(float x, float y) { TouchDispatcher::getInstance()->touchBegan(0, {x, y}); }
    static void move(float x, float y) { TouchDispatcher::getInstance()->touchMoved(0, {x, y}); }
    static void up(float x, float y) { TouchDispatcher::getInstance()->touchEnded(0, {x, y}); }
    // Which of the item's images is visible: 'n', 's', 'd' (or '?').
    char showing() const {
        bool n = item->getNormalImage()->isVisible(), s = item->getSelectedImage()->isVisible(),
             d = item->getDisabledImage()->isVisible();
        // The flags add up as integers. None or several visible images give '?', which fails every
        // comparison with 'n', 's' or 'd'.
        if (n + s + d != 1) return '?';
        return n ? 'n' : s ? 's' : 'd';
    }

    RefPtr<Scene> scene;
    RefPtr<Texture2D> tex;
    RefPtr<MenuItemSprite> item;
    RefPtr<Menu> menu;
    Behind behind;
    int clicks = 0;
    Ref* lastSender = nullptr;
};

}  // namespace

TEST_F(MenuTest, DefaultsOfAMenu) {
    RefPtr<Menu> m = Menu::create();
    EXPECT_EQ(m->getTouchPriority(), -128);
    EXPECT_TRUE(m->isTouchEnabled());
    EXPECT_TRUE(m->isSwallowsTouches());
    // The item takes its size from its images, which cover the 20 × 10 texture.
    EXPECT_EQ(item->getContentSize(), Size(20, 10));
    EXPECT_EQ(showing(), 'n');
}

TEST_F(MenuTest, PressShowsSelectedImageAndReleaseInsideRunsCallback) {
    down(45, 52);
    EXPECT_TRUE(item->isSelected());
    EXPECT_EQ(showing(), 's');
    EXPECT_EQ(clicks, 0);        // nothing on press
    EXPECT_EQ(behind.began, 0);  // swallowed
    up(46, 51);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(lastSender, item.get());
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(showing(), 'n');
}

// One touch that always starts at (50, 50). The release point is kept apart from the moves because
// it can differ from the last one.
struct Gesture {
    const char* name;
    std::vector<Vec2> moves;
    Vec2 release;
    int clicks;
};

// A click needs two things: the item still selected after the last move, and a release inside it.
// The first case fails on the release point alone. The last fails because the move to (70, 50)
// deselected the item and a release does not select it again.
TEST_F(MenuTest, ReleaseDecidesTheClick) {
    const Gesture cases[] = {
        {"release outside without moving", {}, {100, 100}, 0},
        {"slide off and release outside", {{70, 50}}, {70, 50}, 0},
        {"slide off and back", {{70, 50}, {50, 50}}, {50, 50}, 1},
        {"slide within the item", {{42, 46}, {58, 54}}, {58, 54}, 1},
        {"slide off, release back inside without a move", {{70, 50}}, {50, 50}, 0},
    };
    for (const Gesture& g : cases) {
        SCOPED_TRACE(g.name);
        // All cases share one fixture, so the count starts again for each.
        clicks = 0;
        down(50, 50);
        for (Vec2 p : g.moves) {
            move(p.x, p.y);
            // Selection follows the finger: (70, 50) lies outside 40..60 and deselects, and moving
            // back to (50, 50) selects again.
            EXPECT_EQ(item->isSelected(), item->containsWorldPoint(p));
        }
        up(g.release.x, g.release.y);
        EXPECT_EQ(clicks, g.clicks);
        EXPECT_EQ(showing(), 'n');
    }
}

// A press that hits no item is not claimed by the menu, so it reaches the delegate behind.
TEST_F(MenuTest, TouchOutsideItemsGoesToOthers) {
    down(150, 150);
    EXPECT_EQ(behind.began, 1);
    up(150, 150);
    EXPECT_EQ(clicks, 0);
}

TEST_F(MenuTest, DisabledItemShowsDisabledImageAndIgnoresTouches) {
    item->setEnabled(false);
    EXPECT_EQ(showing(), 'd');
    down(50, 50);
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(showing(), 'd');
    EXPECT_EQ(behind.began, 1);  // not claimed by the menu
    up(50, 50);
    EXPECT_EQ(clicks, 0);
    item->setEnabled(true);
    EXPECT_EQ(showing(), 'n');
}

TEST_F(MenuTest, HiddenItemMenuOrAncestorTakesNoTouch) {
    RefPtr<Node> holder = Node::create();
    // Hides one level at a time and shows it again before the next round, so each round tests that
    // level alone.
    for (Node* hidden : {static_cast<Node*>(item.get()), static_cast<Node*>(menu.get()),
                         static_cast<Node*>(scene.get())}) {
        hidden->setVisible(false);
        down(50, 50);
        up(50, 50);
        hidden->setVisible(true);
    }
    EXPECT_EQ(clicks, 0);
    // One unclaimed press for each of the three rounds.
    EXPECT_EQ(behind.began, 3);
    // A disabled menu runs no callback either, even though it is visible.
    menu->setEnabled(false);
    down(50, 50);
    up(50, 50);
    EXPECT_EQ(clicks, 0);
}

TEST_F(MenuTest, TopmostOfOverlappingItemsWins) {
    int topClicks = 0;
    MenuItemSprite* top = MenuItemSprite::create(image(), nullptr, [&](Ref*) { ++topClicks; });
    top->setPosition(55, 50);  // overlaps the right part of the first item
    // The new item covers 45..65 and the first one 40..60. The point x = 58 lies in both and goes
    // to the higher z-order, while x = 42 lies only in the first.
    menu->addChild(top, 1);
    down(58, 50);
    up(58, 50);
    EXPECT_EQ(topClicks, 1);
    EXPECT_EQ(clicks, 0);
    down(42, 50);  // only the first item there
    up(42, 50);
    EXPECT_EQ(clicks, 1);
}

TEST_F(MenuTest, ItemsFollowScaleAndMenuPosition) {
    menu->setPosition(100, 0);  // item box now 140..160
    item->setScale(2);          // 40 × 20 around (150, 50): 130..170 × 40..60
    down(125, 50);              // outside now
    up(125, 50);
    EXPECT_EQ(clicks, 0);
    // This point is inside only because of the scale: the unscaled box, 140..160 × 45..55, would
    // miss it.
    down(132, 41);
    up(132, 41);
    EXPECT_EQ(clicks, 1);
    // The item's old place no longer reacts once the menu has moved.
    down(50, 50);
    up(50, 50);
    EXPECT_EQ(clicks, 1);
}

TEST_F(MenuTest, CallbackMayRemoveTheMenu) {
    // The menu leaves its parent while its own touch is still being handled. The fixture's RefPtr
    // keeps it alive, so the test can still query it afterwards.
    item->setCallback([this](Ref*) {
        ++clicks;
        menu->removeFromParent();
    });
    down(50, 50);
    up(50, 50);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(menu->getParent(), nullptr);
    down(50, 50);  // unregistered now
    up(50, 50);
    EXPECT_EQ(clicks, 1);
    // The first press was swallowed by the menu; the second found no menu and went to the delegate
    // behind.
    EXPECT_EQ(behind.began, 1);
}

TEST_F(MenuTest, ToggleAdvancesWrapsAndReportsAfterTheChange) {
    std::vector<unsigned> seen;
    MenuItemToggle* toggle = MenuItemToggle::create(
        {MenuItemSprite::create(image(), image()), MenuItemSprite::create(image(), image()),
         MenuItemSprite::create(image(), image())},
        [&](Ref* sender) {
            // The index is read inside the callback, so the list shows whether the change came
            // before the report. Four taps from index 0 over three items give 1, 2, 0, 1.
            seen.push_back(static_cast<MenuItemToggle*>(sender)->getSelectedIndex());
        });
    ASSERT_NE(toggle, nullptr);
    toggle->setPosition(150, 150);
    menu->addChild(toggle);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->getContentSize(), Size(20, 10));
    for (int i = 0; i < 4; ++i) {
        down(150, 150);
        EXPECT_TRUE(toggle->getSelectedItem()->isSelected());
        up(150, 150);
    }
    EXPECT_EQ(seen, (std::vector<unsigned>{1, 2, 0, 1}));
    // Only the shown item is a child.
    EXPECT_EQ(toggle->getChildrenCount(), 1u);
    // The fourth tap ended on index 1, so that sub-item is the one attached.
    EXPECT_EQ(toggle->getChildren()[0], toggle->getSubItems()[1]);

    toggle->setSelectedIndex(2);
    EXPECT_EQ(toggle->getSelectedIndex(), 2u);
    toggle->setSelectedIndex(7);  // ignored
    EXPECT_EQ(toggle->getSelectedIndex(), 2u);
    toggle->setEnabled(false);
    down(150, 150);
    up(150, 150);
    // Still the four taps from the loop: neither setting the index in code nor tapping the
    // disabled toggle ran the callback.
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(MenuTest, LabelItemGrowsWhilePressed) {
    // A font with the single glyph 'A' (id 65), advance 8 and line height 10, so "AA" measures 16
    // × 10 and "AAA" 24 × 10. The page picture it names is written before the label is created.
    writeFile("f.fnt",
              "info face=\"t\" size=10\ncommon lineHeight=10 base=8 scaleW=16 scaleH=16 pages=1\n"
              "page id=0 file=\"f.png\"\nchars count=1\n"
              "char id=65 x=0 y=0 width=8 height=10 xoffset=0 yoffset=0 xadvance=8 page=0\n");
    writeSolidPng("f.png", 16, 16, Color4B(255, 255, 255, 255));
    LabelBMFont* label = LabelBMFont::create("AA", "f.fnt");
    ASSERT_NE(label, nullptr);
    MenuItemLabel* li = MenuItemLabel::create(label, [&](Ref*) { ++clicks; });
    li->setPosition(150, 50);
    menu->addChild(li);
    EXPECT_EQ(li->getContentSize(), Size(16, 10));
    down(150, 50);
    // Pressing scales the item by 1.2, and the release restores 1 as well as running the callback.
    EXPECT_FLOAT_EQ(li->getScaleX(), 1.2f);
    up(150, 50);
    EXPECT_FLOAT_EQ(li->getScaleX(), 1.f);
    EXPECT_EQ(clicks, 1);
    li->setString("AAA");
    EXPECT_EQ(li->getContentSize(), Size(24, 10));
    li->setEnabled(false);
    // The disabled colour is applied to the label itself, and enabling the item brings white back.
    EXPECT_EQ(label->getColor(), li->getDisabledColor());
    li->setEnabled(true);
    EXPECT_EQ(label->getColor(), Color3B::WHITE);
}

TEST_F(MenuTest, AlignItemsVertically) {
    MenuItemSprite* second = MenuItemSprite::create(image(), nullptr);
    menu->addChild(second);
    menu->alignItemsVertically(6);
    // Heights 10 + 6 + 10 = 26: centres at +8 and −8.
    EXPECT_EQ(item->getPosition(), Vec2(0, 8));
    EXPECT_EQ(second->getPosition(), Vec2(0, -8));
    menu->alignItemsHorizontally(4);
    // Widths 20 + 4 + 20 = 44 run from −22 to 22, so the centres are at −12 and +12. Items go left
    // to right in the order they were added, and the vertical offsets from before return to 0.
    EXPECT_EQ(item->getPosition(), Vec2(-12, 0));
    EXPECT_EQ(second->getPosition(), Vec2(12, 0));
}

TEST_F(MenuTest, MemberFunctionCallbacks) {
    struct Screen {
        int opened = 0;
        Ref* from = nullptr;
        void onOpen(Ref* sender) {
            ++opened;
            from = sender;
        }
    } screen;
    // Takes an object and a member function instead of a lambda; the item itself still arrives as
    // the sender.
    MenuItemSprite* open = MenuItemSprite::create(image(), image(), &screen, &Screen::onOpen);
    open->setPosition(150, 150);
    menu->addChild(open);
    down(150, 150);
    up(150, 150);
    EXPECT_EQ(screen.opened, 1);
    EXPECT_EQ(screen.from, open);
    // The new target replaces the fixture's lambda, which is why clicks stays 0 below while opened
    // rises to 2.
    item->setTarget(&screen, &Screen::onOpen);
    down(50, 50);
    up(50, 50);
    EXPECT_EQ(screen.opened, 2);
    EXPECT_EQ(screen.from, item.get());
    EXPECT_EQ(clicks, 0);
}
