// The window shape of the runtime on SDL's dummy video driver: platform events in, touches,
// back key, background and foreground out.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/base/NotificationCenter.h"
#include "engine/base/Touch.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/Clock.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace ze {
namespace {

// Writes down what the scene hears, so a test can compare it with what it pushed. Nothing arrives
// while events are only queued: read log and backs after a step().
class InputLayer : public Layer {
  public:
    static InputLayer* create() { return createWithInit<InputLayer>(); }
    bool init() override {
        if (!Layer::init()) return false;
        setTouchEnabled(true);
        setKeypadEnabled(true);
        return true;
    }
    // Accepts a touch wherever it lands, so one press is enough to start a sequence in the log.
    bool ccTouchBegan(Touch* t, Event*) override {
        log.push_back({'b', t->getLocation()});
        return true;
    }
    void ccTouchMoved(Touch* t, Event*) override { log.push_back({'m', t->getLocation()}); }
    void ccTouchEnded(Touch* t, Event*) override { log.push_back({'e', t->getLocation()}); }
    void ccTouchCancelled(Touch* t, Event*) override { log.push_back({'c', t->getLocation()}); }
    void keyBackClicked() override { ++backs; }
    // One entry a touch call, in order of arrival: b began, m moved, e ended, c cancelled, each
    // with the place in design points, not window pixels.
    std::vector<std::pair<char, Vec2>> log;
    int backs = 0;
};

// The smallest game that can run: one scene with one InputLayer, plus counts of the trips to the
// background and back. The fixture holds it as a member, so each test starts with counts of zero.
class WindowApp : public Application {
  public:
    bool applicationDidFinishLaunching() override {
        Director* d = Director::getInstance();
        // 852×1136 has the same 3:4 shape as the fixture's 426×568 window, so the scale is 0.5
        // both ways and nothing is cut off until a test resizes the window.
        d->setDesignResolutionSize(852, 1136, ResolutionPolicy::NoBorder);
        Scene* scene = Scene::create();
        layer = InputLayer::create();
        scene->addChild(layer);
        d->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override { ++backgrounds; }
    void applicationWillEnterForeground() override { ++foregrounds; }
    // A borrowed pointer, null until launching has finished. The layer is used through it only
    // while the scene it was added to lives, so not after shutdown().
    InputLayer* layer = nullptr;
    int backgrounds = 0, foregrounds = 0;
};

// Gives each test a freshly started runtime with its own temporary folder. The helpers mouse(),
// window() and key() only put events in SDL's queue; step() then lets the runtime take them, so
// several can be queued and handled in one go.
class WindowRuntime : public ::testing::Test {
  protected:
    // The driver must be chosen before init(), since SDL reads the variable when its video part
    // starts; set later, the test would want a real display.
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string tmpl = (std::filesystem::temp_directory_path() / "ze-window-XXXXXX").string();
        // mkdtemp writes the real name over the X's in place, so it needs the string's own buffer,
        // and tmpl holds the folder's path only after this call succeeds.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        RuntimeOptions o;
        o.dataDir = m_dir;
        o.resourcesDir = m_dir;
        o.windowWidth = 426;
        o.windowHeight = 568;
        o.logLevel = LogLevel::Warning;
        ASSERT_TRUE(Runtime::getInstance()->init(&m_app, o));
        // SDL2 numbers windows from 1, so the runtime's window is normally found by that id; the
        // window with the keyboard focus is the second try.
        m_window = SDL_GetWindowFromID(1);
        if (!m_window) m_window = SDL_GetKeyboardFocus();
        ASSERT_NE(m_window, nullptr);
        // The id put into the made-up events, so that they name the runtime's window.
        m_windowId = SDL_GetWindowID(m_window);
    }
    void TearDown() override {
        // The runtime goes first, as the folder is its data and resources folder. The removal
        // takes an error_code, so a folder that can't be deleted does not throw out of the
        // teardown.
        Runtime::getInstance()->shutdown();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // Queues a mouse event in window pixels, y counted down from the top. The button matters only
    // for presses and releases.
    void mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = m_windowId;
            e.motion.x = x;
            e.motion.y = y;
            // Motions claim a held left button even when none was pressed. A test that expects no
            // touch from such a motion thus shows that the press and release events decide, not
            // this field.
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.windowID = m_windowId;
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        }
        SDL_PushEvent(&e);
    }
    // Only announces a change; the window itself stays as it is. A resize therefore needs
    // SDL_SetWindowSize first, then this.
    void window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = m_windowId;
        e.window.event = event;
        SDL_PushEvent(&e);
    }
    // Queues a key press with no release after it. Only the scancode names the key; the key symbol
    // is not filled in.
    void key(SDL_Scancode code) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = m_windowId;
        e.key.keysym.scancode = code;
        e.key.state = SDL_PRESSED;
        SDL_PushEvent(&e);
    }
    // One turn of the main loop; false means that the loop should end, as after SDL_QUIT.
    bool step() { return Runtime::getInstance()->step(); }

    WindowApp m_app;
    std::string m_dir;
    SDL_Window* m_window = nullptr;
    Uint32 m_windowId = 0;
};

TEST_F(WindowRuntime, RealClockAndTheDrawableFrameSize) {
    EXPECT_NE(dynamic_cast<RealClock*>(Clock::get()), nullptr);
    EXPECT_FALSE(Runtime::getInstance()->isHeadless());
    EXPECT_EQ(Director::getInstance()->getFrameSize(), Size(426, 568));
    EXPECT_TRUE(Director::getInstance()->isDrawingEnabled());
    // Compared as a difference, so the test does not depend on how many frames starting up has
    // counted.
    unsigned f = Director::getInstance()->getTotalFrames();
    EXPECT_TRUE(step());
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), f + 1);
}

// Follows the count of drawn frames, which is not the count of all frames: a turn of the loop may
// handle events and still draw nothing.
TEST_F(WindowRuntime, AStillWindowIsDrawnOnceAndAnEventWakesIt) {
    Director* d = Director::getInstance();
    EXPECT_TRUE(d->isDrawOnlyOnChange());
    step();
    unsigned drawn = d->getDrawnFrames();
    EXPECT_GE(drawn, 1u) << "the first frame shows the scene";
    // With work pending the next step would have no reason to sleep, and the checks after it would
    // prove nothing.
    EXPECT_FALSE(d->hasPendingWork());
    step();  // sleeps (briefly) and draws nothing new
    EXPECT_EQ(d->getDrawnFrames(), drawn);
    key(SDL_SCANCODE_ESCAPE);
    step();
    EXPECT_EQ(m_app.layer->backs, 1) << "the event ended the wait";
    EXPECT_EQ(d->getDrawnFrames(), drawn) << "an event that changes nothing draws nothing";
    // Moving the layer changes the scene, so exactly one more frame is due.
    m_app.layer->setPosition(Vec2(10, 0));
    step();
    EXPECT_EQ(d->getDrawnFrames(), drawn + 1);
}

TEST_F(WindowRuntime, TheSoftwareWindowRedrawsOnlyWhatChanged) {
    Director* d = Director::getInstance();
    Renderer* r = d->getRenderer();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->isSoftware());
    EXPECT_TRUE(r->isPartialRedraw());
    // Something visible has to move, or the partial redraw would have no pixels to change. At
    // scale 0.5 the square covers 50×50 pixels, and the move by 10 points below shifts it by 5.
    LayerColor* square = LayerColor::create(Color4B(200, 50, 50, 255), 100, 100);
    square->setPosition(300, 400);
    m_app.layer->addChild(square);
    step();
    // A small move redraws a few rectangles round it, not the frame, and shows the same
    // picture as a whole frame does.
    m_app.layer->setPosition(Vec2(10, 0));
    step();
    // Copied now, as the step for the exposed window replaces the last frame's figures. The pixels
    // are read here for the same reason: they must show the partly redrawn picture.
    Renderer::FrameStats moved = r->getLastFrameStats();
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> part(r->readPixels(), SDL_FreeSurface);
    EXPECT_FALSE(moved.whole);
    EXPECT_GT(moved.rects, 0);
    // Half the window is 120,984 pixels, while the square covers 2,500, so there is ample room for
    // its old and new place and a margin.
    EXPECT_LT(moved.pixels, 426LL * 568 / 2);
    // An exposed window is drawn and shown whole.
    window(SDL_WINDOWEVENT_EXPOSED);
    step();
    EXPECT_TRUE(r->getLastFrameStats().whole);
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> whole(r->readPixels(), SDL_FreeSurface);
    ASSERT_TRUE(part && whole);
    // The compare below runs over whole rows including their padding, so it makes sense only when
    // both surfaces have rows of the same length in bytes.
    ASSERT_EQ(part->pitch, whole->pitch);
    EXPECT_EQ(std::memcmp(part->pixels, whole->pixels, static_cast<size_t>(part->pitch) * part->h),
              0);
}

TEST_F(WindowRuntime, TheWindowRendererFreesReleasablePixelsOnceItHoldsThem) {
    Renderer* r = Director::getInstance()->getRenderer();
    ASSERT_NE(r, nullptr);
    RefPtr<Texture2D> picture = Texture2D::createEmpty(16, 8);
    RefPtr<Texture2D> readBack = Texture2D::createEmpty(16, 8);
    // Has to be set before textureFor(), because the upload is the moment when the pixels are let
    // go.
    picture->setPixelsReleasable(true);
    SDL_Texture* held = r->textureFor(picture.get());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(picture->getSurface(), nullptr) << "decoded pixels freed after the upload";
    EXPECT_EQ(picture->getContentSize(), Size(16, 8)) << "the size stays";
    EXPECT_EQ(r->textureFor(picture.get()), held) << "the renderer's copy is the picture now";
    EXPECT_NE(r->textureFor(readBack.get()), nullptr);
    EXPECT_NE(readBack->getSurface(), nullptr) << "a texture not marked releasable keeps them";

    // A picture from a file is decoded again for a renderer that has no copy of it.
    std::string file = m_dir + "/picture.png";
    // Saved from readBack because its pixels are still there; those of picture are gone by now.
    ASSERT_EQ(IMG_SavePNG(readBack->getSurface(), file.c_str()), 0) << IMG_GetError();
    RefPtr<Texture2D> fromFile = Texture2D::createWithFile(file);
    ASSERT_TRUE(fromFile);
    fromFile->setPixelsReleasable(true);
    ASSERT_NE(r->textureFor(fromFile.get()), nullptr);
    // Makes sure that the pixels are really gone, so the second renderer can't simply use what was
    // left in memory.
    ASSERT_EQ(fromFile->getSurface(), nullptr);
    std::unique_ptr<Renderer> other(Renderer::createOffscreen(8, 8));
    EXPECT_NE(other->textureFor(fromFile.get()), nullptr);
    EXPECT_NE(fromFile->getSurface(), nullptr) << "an off-screen renderer keeps what it decoded";
    EXPECT_FALSE(picture->restorePixels()) << "made in code: nothing to decode again";
}

// Six events go in and three touches come out. A press at (100, 100) becomes x = 100 / 0.5 = 200
// and y = 1136 - 100 / 0.5 = 936; the release at the bottom right corner (426, 568) becomes (852,
// 0).
TEST_F(WindowRuntime, LeftMouseButtonIsOneFingerInDesignPoints) {
    // 426×568 pixels show the 852×1136 design at scale 0.5; y is flipped.
    mouse(SDL_MOUSEMOTION, 5, 5);  // not pressed: no touch
    mouse(SDL_MOUSEBUTTONDOWN, 100, 100);
    mouse(SDL_MOUSEBUTTONDOWN, 300, 300, SDL_BUTTON_RIGHT);  // other buttons are ignored
    mouse(SDL_MOUSEMOTION, 213, 284);
    mouse(SDL_MOUSEBUTTONUP, 426, 568);
    mouse(SDL_MOUSEMOTION, 1, 1);  // released again: no touch
    step();
    auto& log = m_app.layer->log;
    // An ASSERT, since the lines below index the log and must not run on a shorter one.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].first, 'b');
    EXPECT_EQ(log[0].second, Vec2(200, 936));
    EXPECT_EQ(log[1].first, 'm');
    EXPECT_EQ(log[1].second, Vec2(426, 568));
    EXPECT_EQ(log[2].first, 'e');
    EXPECT_EQ(log[2].second, Vec2(852, 0));
}

TEST_F(WindowRuntime, EscapeAndBackKeysAreTheBackKey) {
    key(SDL_SCANCODE_ESCAPE);
    key(SDL_SCANCODE_AC_BACK);
    key(SDL_SCANCODE_A);
    step();
    EXPECT_EQ(m_app.layer->backs, 2);
}

// Minimised and hidden arrive together but count as one trip to the background, and the one
// restored event is enough to come back.
TEST_F(WindowRuntime, MinimiseAndRestoreAreBackgroundAndForeground) {
    // Puts a finger down first, so there is a touch to cancel: the log should hold b, then c.
    mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    window(SDL_WINDOWEVENT_MINIMIZED);
    window(SDL_WINDOWEVENT_HIDDEN);
    step();
    EXPECT_EQ(m_app.backgrounds, 1);
    ASSERT_EQ(m_app.layer->log.size(), 2u);
    EXPECT_EQ(m_app.layer->log[1].first, 'c') << "a touch held while leaving is cancelled";
    // Taken after the step that went to the background, so that frames run before it don't count.
    unsigned f = Director::getInstance()->getTotalFrames();
    step();
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), f) << "no frames in the background";
    window(SDL_WINDOWEVENT_RESTORED);
    step();
    EXPECT_EQ(m_app.foregrounds, 1);
    EXPECT_GT(Director::getInstance()->getTotalFrames(), f);
}

TEST_F(WindowRuntime, ResizeKeepsTheDesignAndQuitEndsTheLoop) {
    SDL_SetWindowSize(m_window, 600, 600);
    window(SDL_WINDOWEVENT_SIZE_CHANGED);
    step();
    Director* d = Director::getInstance();
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    ASSERT_EQ(w, 600);
    ASSERT_EQ(h, 600);
    EXPECT_EQ(d->getFrameSize(), Size(600, 600));
    // The larger ratio wins: 600 / 852 against 600 / 1136. The full width of 852 stays visible,
    // and the height shown is 600 / (600 / 852) = 852, so 284 of the 1136 points are cut.
    EXPECT_EQ(d->getVisibleSize(), Size(852, 852)) << "the design is cut at the top and bottom";
    EXPECT_EQ(d->getDesignResolutionSize(), Size(852, 1136));

    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
    EXPECT_FALSE(step());
}

// A w×h opaque picture of one colour.
Texture2D* flatPicture(int w, int h, Color4B c) {
    Texture2D* t = Texture2D::createEmpty(w, h);
    SDL_Surface* s = t->getSurface();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are found through the pitch, since a row may take more bytes than w × 4.
            auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;  // RGBA32
        }
    // The pixels were written straight into the surface, so the texture has to be told that they
    // changed.
    t->markDirty();
    return t;
}

// RGBA of pixel (x, y) of an RGBA32 surface.
Color4B pixel(SDL_Surface* s, int x, int y) {
    // Reads four bytes a pixel with no check of format or range: the caller passes an RGBA32
    // surface and a point inside it.
    const auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return Color4B(p[0], p[1], p[2], p[3]);
}

// Scaled, pictures that end on the window's bottom or right edge reach it: the last row and
// column show them, as a whole frame drawn off screen at the same size does, and not what lies
// under them. Both the first draw (SDL resamples) and the later ones (from the copy prepared at
// the drawn size) are checked.
TEST_F(WindowRuntime, AScaledWindowsLastRowAndColumnShowThePicturesOnTheEdge) {
    struct Case {
        int w, h;
    };
    // Both sizes keep the design's 3:4 shape, so its edges fall on the window's edges. At 810 wide
    // the scale is about 0.951: the bar is about 123.6 pixels high and the strip 73.2 wide. At 600
    // they are about 91.5 and 54.2.
    const Case cases[] = {{810, 1080}, {600, 800}};
    // Three clearly different colours, so a backdrop pixel showing through at an edge can't pass
    // for the bar or the strip.
    const Color4B under(120, 20, 140, 255), bar(250, 160, 40, 255), side(30, 200, 90, 255);
    LayerColor* backdrop = LayerColor::create(under, 852, 1136);
    m_app.layer->addChild(backdrop, -1);
    // A bar along the bottom of the design and a strip down its right side (ending well above
    // the bar), each a height or width that scales to a fraction of a pixel.
    Sprite* bottom = Sprite::createWithTexture(flatPicture(852, 130, bar));
    bottom->setAnchorPoint(Vec2(0, 0));
    bottom->setPosition(0, 0);
    m_app.layer->addChild(bottom);
    Sprite* right = Sprite::createWithTexture(flatPicture(77, 900, side));
    // Anchored at its top right corner, the strip hangs from the design's top right corner and its
    // right side lies exactly on the edge.
    right->setAnchorPoint(Vec2(1, 1));
    right->setPosition(852, 1136);
    m_app.layer->addChild(right);
    auto same = [](Color4B a, Color4B b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    for (const Case& c : cases) {
        SDL_SetWindowSize(m_window, c.w, c.h);
        window(SDL_WINDOWEVENT_SIZE_CHANGED);
        step();
        ASSERT_EQ(Director::getInstance()->getFrameSize(), Size(c.w, c.h));
        std::unique_ptr<Renderer> whole(Renderer::createOffscreen(c.w, c.h, true));
        ASSERT_TRUE(whole);
        whole->setDirectBlits(false);
        for (int draw = 0; draw < 3; ++draw) {
            // Nothing in the scene changes between draws, so without the exposed event the window
            // would not be drawn again and the later rounds would check the first picture.
            if (draw > 0) {
                window(SDL_WINDOWEVENT_EXPOSED);
                step();
            }
            Director::getInstance()->drawScene(whole.get());
            std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> shown(
                Director::getInstance()->getRenderer()->readPixels(), SDL_FreeSurface);
            std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> drawn(whole->readPixels(),
                                                                       SDL_FreeSurface);
            ASSERT_TRUE(shown && drawn);
            ASSERT_EQ(shown->w, c.w);
            ASSERT_EQ(shown->h, c.h);
            // Holds the first mismatch and stops both loops, so a failed draw gives one message
            // instead of hundreds.
            std::string wrong;
            for (int x = 0; x < c.w && wrong.empty(); ++x) {
                Color4B a = pixel(shown.get(), x, c.h - 1), b = pixel(drawn.get(), x, c.h - 1);
                // Comparing with the bar's colour as well catches the case where both renderers
                // show the same wrong pixel.
                if (!same(a, b) || !same(a, bar)) wrong = "last row, x " + std::to_string(x);
            }
            // Stays inside the strip, which covers 900 of 1136 points, about 79% of the height;
            // the loop ends at 75%, so 810 of 1080 rows, before the strip's lower end.
            for (int y = 10; y < c.h * 3 / 4 && wrong.empty(); ++y) {
                Color4B a = pixel(shown.get(), c.w - 1, y), b = pixel(drawn.get(), c.w - 1, y);
                if (!same(a, b) || !same(a, side)) wrong = "last column, y " + std::to_string(y);
            }
            EXPECT_EQ(wrong, "") << c.w << "x" << c.h << ", draw " << draw;
        }
    }
}

// Keeps the size and place of each wheel step, in order, with the same index in both lists.
struct WheelLog : WheelDelegate {
    void scrollWheel(Vec2 at, float dy) override {
        steps.push_back(dy);
        points.push_back(at);
    }
    std::vector<float> steps;
    std::vector<Vec2> points;
};

TEST_F(WindowRuntime, MouseWheelStepsGoToWheelDelegates) {
    WheelLog wheel;
    // The dispatcher is given the address of a local object, so it must be removed before the test
    // returns. No ASSERT stands in between, as it would leave early and skip the removal.
    TouchDispatcher::getInstance()->addWheelDelegate(&wheel);
    // Fills both the whole and the precise step with the same value, so they never disagree.
    auto push = [&](int y, Uint32 direction) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = m_windowId;
        e.wheel.y = y;
        e.wheel.preciseY = static_cast<float>(y);
        e.wheel.direction = direction;
        SDL_PushEvent(&e);
    };
    push(1, SDL_MOUSEWHEEL_NORMAL);
    push(-2, SDL_MOUSEWHEEL_NORMAL);
    push(1, SDL_MOUSEWHEEL_FLIPPED);  // "natural" scrolling is turned back
    push(0, SDL_MOUSEWHEEL_NORMAL);   // a sideways step: nothing
    step();
    TouchDispatcher::getInstance()->removeWheelDelegate(&wheel);
    // Three entries from four events: the zero step makes no call at all, rather than a call with
    // 0.
    EXPECT_EQ(wheel.steps, (std::vector<float>{1, -2, -1}));
    push(1, SDL_MOUSEWHEEL_NORMAL);
    step();
    EXPECT_EQ(wheel.steps.size(), 3u) << "a removed delegate hears nothing";
}

// Queues both kinds of reset before one step and expects one notification for each, then a further
// step that still runs.
TEST_F(WindowRuntime, RenderResetReloadsTexturesAndTellsTheGame) {
    int posted = 0;
    // The observer changes a local by reference, so it is taken off again before the test ends;
    // the same this and name identify it.
    NotificationCenter::getInstance()->addObserver(this, "event_come_to_foreground",
                                                   [&](Ref*) { ++posted; });
    for (Uint32 type : {SDL_RENDER_TARGETS_RESET, SDL_RENDER_DEVICE_RESET}) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }
    EXPECT_TRUE(step());
    EXPECT_TRUE(step()) << "frames go on drawing after the reset";
    NotificationCenter::getInstance()->removeObserver(this, "event_come_to_foreground");
    EXPECT_EQ(posted, 2);
}

}  // namespace
}  // namespace ze
