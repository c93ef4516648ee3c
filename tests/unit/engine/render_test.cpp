// Headless screenshots: an off-screen software renderer of 852×1136 draws scenes of colour
// layers and sprites (textures made in code); pixel colours are checked at known places.
// Also: render targets, clipping, re-upload of changed pixels, loading pictures from files.
// World (x, y) (design points, y up) lands on pixel (x, 1136 − y) at the design frame size.

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "TestHelpers.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using namespace ze;
using ze::test::EngineTest;
using ze::test::makeColorTexture;
using ze::test::pixelAt;
using ze::test::setPixel;

namespace {

// Draws small scenes into off-screen renderers and checks single pixels of the result. In the
// fixture, SetUp lays an opaque layer of this colour under the scene; a test adds nodes, calls
// shoot() to draw and read the pixels back, then compares colours from at() through colorNear.
// at() reads the last shot, so shoot() has to come first and again after a change. The later tests
// work without the fixture: two check how the frame size reaches the renderer, and the rest load
// pictures from temporary directories.
constexpr Color4B BG(40, 40, 40, 255);

// SDL surfaces must be released with SDL_FreeSurface, not delete. unique_ptr does not call the
// deleter for a null pointer, so an empty SurfacePtr is fine.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

::testing::AssertionResult colorNear(Color4B got, Color4B want, int tol) {
    // The tolerance applies to each channel by itself: with tol 3, a wanted 148 accepts 145 to
    // 151. Alpha is not compared, so tests that care about it read the pixel directly.
    if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol &&
        std::abs(got.b - want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got rgb(" << int(got.r) << "," << int(got.g) << "," << int(got.b) << ") want rgb("
           << int(want.r) << "," << int(want.g) << "," << int(want.b) << ") ±" << tol;
}

// Owns the renderer and the last picture; m_scene is a plain pointer to the scene handed to the
// director. The frame is the design size, so one world unit is one pixel.
class RenderTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_renderer.reset(Renderer::createOffscreen(852, 1136));
        ASSERT_NE(m_renderer, nullptr);
        m_scene = Scene::create();
        // At z −100 the background stays below the nodes the tests add, whose z values are the
        // default or close to it.
        m_scene->addChild(LayerColor::create(BG), -100);
        Director::getInstance()->runWithScene(m_scene);
    }
    void TearDown() override {
        // The renderer goes before the base class cleans up, the same order as in the half-size
        // test below. The last shot is freed later, with the fixture object.
        m_renderer.reset();
        EngineTest::TearDown();
    }
    // Draws the scene and replaces the last picture. It returns void because the ASSERT macros
    // leave the enclosing function with a plain return.
    void shoot() {
        Director::getInstance()->drawScene(m_renderer.get());
        // The caller owns the surface that readPixels returns; reset() frees the previous shot.
        m_shot.reset(m_renderer->readPixels());
        ASSERT_NE(m_shot, nullptr);
        ASSERT_EQ(m_shot->w, 852);
        ASSERT_EQ(m_shot->h, 1136);
    }
    // Colour at a world point (design frame size).
    Color4B at(float x, float y) const {
        // Flips y, since row 0 of the surface is the top: at(10, 10) reads pixel (10, 1126). y
        // must be above 0 and at most 1136, because y = 0 would give row 1136, one past the last.
        return pixelAt(m_shot.get(), static_cast<int>(x), static_cast<int>(1136 - y));
    }
    // A 2×2 texture: top-left red, top-right green, bottom-left blue, bottom-right white.
    static Texture2D* quadrants() {
        // Four different corners make a flip, a turn or a swapped axis show up as the wrong colour
        // in a known place.
        Texture2D* t = Texture2D::createEmpty(2, 2);
        setPixel(t, 0, 0, Color4B(255, 0, 0, 255));
        setPixel(t, 1, 0, Color4B(0, 255, 0, 255));
        setPixel(t, 0, 1, Color4B(0, 0, 255, 255));
        setPixel(t, 1, 1, Color4B(255, 255, 255, 255));
        return t;
    }
    std::unique_ptr<Renderer> m_renderer;
    Scene* m_scene = nullptr;
    SurfacePtr m_shot;
};

}  // namespace

TEST_F(RenderTest, CreateEmptyIsTransparentRGBA32) {
    Texture2D* t = Texture2D::createEmpty(3, 2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getSurface()->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));
    // Indices start at 0, so (2, 1) is the last pixel of a 3 × 2 surface.
    EXPECT_EQ(pixelAt(t->getSurface(), 2, 1), Color4B(0, 0, 0, 0));
    EXPECT_EQ(t->getContentSize(), Size(3, 2));
}

TEST_F(RenderTest, ColorLayers) {
    m_scene->addChild(LayerColor::create(Color4B(0, 200, 0, 255), 100, 100));
    // The new layer is at the back of the child list, as its z is above the background's −100. Its
    // position is its lower left corner, so it covers 100..200 both ways, and the probes lie 5
    // inside and 5 outside that box.
    m_scene->getChildren().back()->setPosition(100, 100);
    LayerColor* half = LayerColor::create(Color4B(255, 0, 0, 128), 100, 100);
    half->setPosition(300, 100);
    m_scene->addChild(half);
    shoot();
    EXPECT_TRUE(colorNear(at(10, 10), BG, 0));
    EXPECT_TRUE(colorNear(at(150, 150), Color4B(0, 200, 0, 255), 0));
    EXPECT_TRUE(colorNear(at(105, 195), Color4B(0, 200, 0, 255), 0));
    EXPECT_TRUE(colorNear(at(95, 150), BG, 0));
    EXPECT_TRUE(colorNear(at(150, 205), BG, 0));
    // Straight alpha over the background: 40 + (255 − 40)·128/255, 40·127/255.
    EXPECT_TRUE(colorNear(at(350, 150), Color4B(148, 20, 20, 255), 3));
}

TEST_F(RenderTest, NearestSamplingKeepsTexelsSharp) {
    Sprite* s = Sprite::createWithTexture(quadrants());
    s->setFilter(TextureFilter::Nearest);
    s->setScale(50);  // 100 × 100 around (500, 200)
    s->setPosition(500, 200);
    m_scene->addChild(s);
    shoot();
    // The sprite covers 450..550 × 150..250 and its texels meet at (500, 200). 475 and 525 are
    // texel centres, and the larger y is the upper row of the texture.
    EXPECT_TRUE(colorNear(at(475, 225), Color4B(255, 0, 0, 255), 0));
    EXPECT_TRUE(colorNear(at(525, 225), Color4B(0, 255, 0, 255), 0));
    EXPECT_TRUE(colorNear(at(475, 175), Color4B(0, 0, 255, 255), 0));
    EXPECT_TRUE(colorNear(at(525, 175), Color4B(255, 255, 255, 255), 0));
    // Right beside the texel boundary there is no blending.
    EXPECT_TRUE(colorNear(at(498, 202), Color4B(255, 0, 0, 255), 0));
    EXPECT_TRUE(colorNear(at(502, 198), Color4B(255, 255, 255, 255), 0));
    // The left edge is at 450, so this point is 5 outside the sprite.
    EXPECT_TRUE(colorNear(at(445, 200), BG, 0));
}

TEST_F(RenderTest, FlippedSpriteMirrorsPicture) {
    Sprite* s = Sprite::createWithTexture(quadrants());
    s->setFilter(TextureFilter::Nearest);
    s->setScale(50);
    s->setPosition(500, 400);
    // Swaps the columns: the top row becomes green, red and the bottom row white, blue.
    s->setFlipX(true);
    m_scene->addChild(s);
    Sprite* v = Sprite::createWithTexture(quadrants());
    v->setFilter(TextureFilter::Nearest);
    v->setScale(50);
    v->setPosition(700, 400);
    // Swaps the rows: blue, white on top and red, green below. Two opposite corners are enough to
    // tell the cases apart, since an unflipped picture has red and white there, and one flipped
    // both ways has white and red.
    v->setFlipY(true);
    m_scene->addChild(v);
    shoot();
    EXPECT_TRUE(colorNear(at(475, 425), Color4B(0, 255, 0, 255), 0));  // TL now green
    EXPECT_TRUE(colorNear(at(525, 375), Color4B(0, 0, 255, 255), 0));  // BR now blue
    EXPECT_TRUE(colorNear(at(675, 425), Color4B(0, 0, 255, 255), 0));  // TL now blue
    EXPECT_TRUE(colorNear(at(725, 375), Color4B(0, 255, 0, 255), 0));  // BR now green
}

TEST_F(RenderTest, RotatedAndScaledSprite) {
    // 40×20: left half blue, right half yellow. Scaled ×2 and turned 90° clockwise, the left
    // half ends up on top: a 40-wide, 80-tall picture centred on (200, 500).
    Texture2D* t = Texture2D::createEmpty(40, 20);
    // x < 20 splits the picture across its long side, so after the turn the order of the colours
    // shows which way it went.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            setPixel(t, x, y, x < 20 ? Color4B(0, 0, 255, 255) : Color4B(255, 255, 0, 255));
    Sprite* s = Sprite::createWithTexture(t);
    s->setPosition(200, 500);
    s->setScale(2);
    s->setRotation(90);
    m_scene->addChild(s);
    shoot();
    // The drawn box is 180..220 × 460..540 with the colours meeting at y = 500. The probes stay at
    // least 30 away from that seam, where filtering could mix blue and yellow.
    EXPECT_TRUE(colorNear(at(200, 530), Color4B(0, 0, 255, 255), 2));
    EXPECT_TRUE(colorNear(at(185, 535), Color4B(0, 0, 255, 255), 2));
    EXPECT_TRUE(colorNear(at(200, 470), Color4B(255, 255, 0, 255), 2));
    EXPECT_TRUE(colorNear(at(215, 465), Color4B(255, 255, 0, 255), 2));
    EXPECT_TRUE(colorNear(at(225, 500), BG, 0));  // only 40 wide now
    EXPECT_TRUE(colorNear(at(175, 500), BG, 0));
    EXPECT_TRUE(colorNear(at(200, 545), BG, 0));  // 80 tall
    EXPECT_TRUE(colorNear(at(200, 455), BG, 0));
}

TEST_F(RenderTest, QuarterTurnsKeepTheCornersRight) {
    // Turned exactly a quarter, the quad is axis-aligned with its texture transposed.
    Sprite* cw = Sprite::createWithTexture(quadrants());
    // Nearest sampling allows a tolerance of 0 below: a quarter turn must give the exact texel
    // colours.
    cw->setFilter(TextureFilter::Nearest);
    cw->setScale(50);
    cw->setPosition(200, 200);
    cw->setRotation(90);
    m_scene->addChild(cw);
    Sprite* ccw = Sprite::createWithTexture(quadrants());
    ccw->setFilter(TextureFilter::Nearest);
    ccw->setScale(50);
    ccw->setPosition(400, 200);
    // The opposite sign sends red to the lower left instead of the upper right, so a mixed-up
    // direction fails on both sprites. The boxes, 150..250 and 350..450 wide, do not touch, and
    // one shot serves both.
    ccw->setRotation(-90);
    m_scene->addChild(ccw);
    shoot();
    // Clockwise: top-left → top-right → bottom-right → bottom-left → top-left.
    EXPECT_TRUE(colorNear(at(225, 225), Color4B(255, 0, 0, 255), 0));
    EXPECT_TRUE(colorNear(at(225, 175), Color4B(0, 255, 0, 255), 0));
    EXPECT_TRUE(colorNear(at(175, 175), Color4B(255, 255, 255, 255), 0));
    EXPECT_TRUE(colorNear(at(175, 225), Color4B(0, 0, 255, 255), 0));
    // Counter-clockwise: top-left → bottom-left.
    EXPECT_TRUE(colorNear(at(375, 175), Color4B(255, 0, 0, 255), 0));
    EXPECT_TRUE(colorNear(at(375, 225), Color4B(0, 255, 0, 255), 0));
    EXPECT_TRUE(colorNear(at(425, 225), Color4B(255, 255, 255, 255), 0));
    EXPECT_TRUE(colorNear(at(425, 175), Color4B(0, 0, 255, 255), 0));
}

TEST_F(RenderTest, AdditiveBlendAddsToWhatIsBelow) {
    // An opaque base at 500..700 × 450..550 hides the background, so the sums below start from
    // (200, 0, 0).
    LayerColor* red = LayerColor::create(Color4B(200, 0, 0, 255), 200, 100);
    red->setPosition(500, 450);
    m_scene->addChild(red);
    Sprite* add = Sprite::createWithTexture(makeColorTexture(40, 40, Color4B(0, 60, 200, 255)));
    add->setPosition(550, 500);
    add->setBlendFunc(BlendFunc::ADDITIVE);
    m_scene->addChild(add);
    Sprite* normal = Sprite::createWithTexture(makeColorTexture(40, 40, Color4B(0, 60, 200, 255)));
    normal->setPosition(650, 500);
    m_scene->addChild(normal);
    // Additive with half opacity adds half the colour.
    Sprite* dim = Sprite::createWithTexture(makeColorTexture(40, 40, Color4B(0, 60, 200, 255)));
    dim->setPosition(550, 700);
    dim->setBlendFunc(BlendFunc::ADDITIVE);
    dim->setOpacity(128);
    m_scene->addChild(dim);
    shoot();
    // Additive: 200 + 0, 0 + 60, 0 + 200. The normal sprite beside it has the same texture and
    // replaces the red altogether.
    EXPECT_TRUE(colorNear(at(550, 500), Color4B(200, 60, 200, 255), 1));
    EXPECT_TRUE(colorNear(at(650, 500), Color4B(0, 60, 200, 255), 1));
    // This one lies above the red layer, on the background: 40 + 0, 40 + 60·128/255 ≈ 70 and 40 +
    // 200·128/255 ≈ 140. The tolerance leaves room for rounding.
    EXPECT_TRUE(colorNear(at(550, 700), Color4B(40, 70, 140, 255), 3));
}

TEST_F(RenderTest, ColorAndCascadedOpacity) {
    Node* parent = Node::create();
    // The opacity is set on the parent alone, so the child can come out half transparent only by
    // inheriting it.
    parent->setOpacity(128);
    m_scene->addChild(parent);
    Sprite* s = Sprite::createWithTexture(makeColorTexture(40, 40, Color4B(255, 255, 255, 255)));
    s->setColor(Color3B(255, 0, 0));
    s->setPosition(100, 700);
    parent->addChild(s);
    Sprite* tinted =
        Sprite::createWithTexture(makeColorTexture(40, 40, Color4B(200, 200, 200, 255)));
    tinted->setColor(Color3B(166, 166, 166));
    tinted->setPosition(200, 700);
    m_scene->addChild(tinted);
    Sprite* hidden =
        Sprite::createWithTexture(makeColorTexture(40, 40, Color4B(255, 255, 255, 255)));
    hidden->setPosition(300, 700);
    hidden->setVisible(false);
    m_scene->addChild(hidden);
    shoot();
    // The white texture tinted red, at 128/255 over the background: 40 + 215·128/255 ≈ 148 for red
    // and 40·127/255 ≈ 20 for the others.
    EXPECT_TRUE(colorNear(at(100, 700), Color4B(148, 20, 20, 255), 3));
    // A tint multiplies: 200·166/255 ≈ 130.
    EXPECT_TRUE(colorNear(at(200, 700), Color4B(130, 130, 130, 255), 2));
    EXPECT_TRUE(colorNear(at(300, 700), BG, 0));
}

TEST_F(RenderTest, ZOrderDecidesWhatIsOnTop) {
    Sprite* a = Sprite::createWithTexture(makeColorTexture(40, 40, Color4B(255, 0, 0, 255)));
    Sprite* b = Sprite::createWithTexture(makeColorTexture(40, 40, Color4B(0, 0, 255, 255)));
    a->setPosition(400, 900);
    b->setPosition(420, 900);
    // The sprite with the higher z is added first, so the order of adding alone would put blue on
    // top where they overlap and fail the check.
    m_scene->addChild(a, 2);
    m_scene->addChild(b, 1);
    // A child at negative z draws under its parent.
    Sprite* p = Sprite::createWithTexture(makeColorTexture(40, 40, Color4B(0, 255, 0, 255)));
    p->setPosition(600, 900);
    Sprite* under = Sprite::createWithTexture(makeColorTexture(40, 40, Color4B(255, 255, 0, 255)));
    under->setPosition(30, 20);  // parent space: offset 10 right of the parent's centre
    p->addChild(under, -1);
    m_scene->addChild(p);
    shoot();
    // Red covers 380..420 and blue 400..440. At 410 both are present and z decides; at 430 there
    // is only blue.
    EXPECT_TRUE(colorNear(at(410, 900), Color4B(255, 0, 0, 255), 0));
    EXPECT_TRUE(colorNear(at(430, 900), Color4B(0, 0, 255, 255), 0));
    // The parent's box starts at (580, 880), so the child's (30, 20) is world (610, 900) and it
    // covers 590..630. At 610 the green parent hides it; at 625 it sticks out.
    EXPECT_TRUE(colorNear(at(610, 900), Color4B(0, 255, 0, 255), 0));
    EXPECT_TRUE(colorNear(at(625, 900), Color4B(255, 255, 0, 255), 0));
}

TEST_F(RenderTest, TrimmedFrameDrawnAtItsOffset) {
    // A 20×20 trimmed piece of a 60×60 picture whose centre is 20 right and 20 below the
    // picture's centre: it occupies the bottom-right 20×20 of the sprite's 60×60 box.
    Texture2D* atlas = makeColorTexture(64, 64, Color4B(0, 0, 0, 0));
    // Fills just the rectangle the frame names, 8..27 × 4..23; the rest of the atlas stays
    // transparent.
    for (int y = 4; y < 24; ++y)
        for (int x = 8; x < 28; ++x) setPixel(atlas, x, y, Color4B(255, 128, 0, 255));
    SpriteFrame* f =
        SpriteFrame::create(atlas, Rect(8, 4, 20, 20), false, Vec2(20, -20), Size(60, 60));
    Sprite* s = Sprite::createWithSpriteFrame(f);
    ASSERT_NE(s, nullptr);
    // The size is that of the untrimmed picture, not of the 20 × 20 piece, so position and anchor
    // refer to the whole picture.
    EXPECT_EQ(s->getContentSize(), Size(60, 60));
    s->setPosition(300, 800);  // box 270..330 × 770..830
    m_scene->addChild(s);
    shoot();
    // The offset has y up, so (20, −20) puts the piece's centre at (320, 780) and its box at
    // 310..330 × 770..790. The second probe is near its lower left corner; the last two are 5
    // above and 5 left of it.
    EXPECT_TRUE(colorNear(at(320, 780), Color4B(255, 128, 0, 255), 2));
    EXPECT_TRUE(colorNear(at(312, 772), Color4B(255, 128, 0, 255), 2));
    EXPECT_TRUE(colorNear(at(300, 800), BG, 0));
    EXPECT_TRUE(colorNear(at(320, 795), BG, 0));
    EXPECT_TRUE(colorNear(at(305, 780), BG, 0));
}

TEST_F(RenderTest, RotatedFrameDrawnUpright) {
    // Upright 20×10: left half magenta, right half cyan. Stored turned 90° clockwise it is
    // 10 wide × 20 tall with the left half on top.
    Texture2D* atlas = makeColorTexture(32, 32, Color4B(0, 0, 0, 0));
    // The stored piece takes columns 5..14 and rows 3..22. Its top ten rows are the left half of
    // the upright picture.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x)
            setPixel(atlas, 5 + x, 3 + y,
                     y < 10 ? Color4B(255, 0, 255, 255) : Color4B(0, 255, 255, 255));
    // The rectangle gives the upright size, 20 × 10, although the piece takes up 10 × 20 in the
    // atlas; the true flag says it is stored turned.
    SpriteFrame* f = SpriteFrame::create(atlas, Rect(5, 3, 20, 10), true, Vec2(), Size(20, 10));
    Sprite* s = Sprite::createWithSpriteFrame(f);
    s->setScale(2);
    s->setPosition(500, 800);  // 40 × 20: 480..520 × 790..810
    m_scene->addChild(s);
    shoot();
    EXPECT_TRUE(colorNear(at(485, 800), Color4B(255, 0, 255, 255), 2));
    EXPECT_TRUE(colorNear(at(515, 800), Color4B(0, 255, 255, 255), 2));
    // Drawn without turning it back, the piece would be 20 × 40 and reach y = 820, covering this
    // point.
    EXPECT_TRUE(colorNear(at(500, 815), BG, 0));
    EXPECT_TRUE(colorNear(at(525, 800), BG, 0));
}

TEST_F(RenderTest, RenderTargetCopiesPixelsBack) {
    Texture2D* target = Texture2D::createEmpty(64, 64);
    // Kept to show that drawing into the target counts as a change of its pixels.
    uint64_t gen = target->getGeneration();
    AffineTransform view;  // world → target pixels, y flipped
    // With ty this gives row = 64 − y: world y 64 is the top row 0, and y 0 is the bottom edge.
    view.d = -1;
    view.ty = 64;
    ASSERT_TRUE(m_renderer->beginTarget(target, view, true, Color4B(0, 0, 0, 0)));
    // While a target is active the output size is the target's; endTarget brings back the frame's
    // 852.
    EXPECT_EQ(m_renderer->getOutputWidth(), 64);
    Vec2 corners[4] = {{0, 0}, {32, 0}, {0, 64}, {32, 64}};  // left half
    // With no texture the quad is a plain fill in the given colour. The corners run lower left,
    // lower right, upper left, upper right.
    m_renderer->drawQuad(nullptr, corners, Rect(), Color4B(0, 255, 0, 255),
                         BlendFunc::ALPHA_NON_PREMULTIPLIED);
    m_renderer->endTarget();
    EXPECT_EQ(m_renderer->getOutputWidth(), 852);
    EXPECT_NE(target->getGeneration(), gen);
    // The surface is read after endTarget, when the drawn pixels have been copied back. Column 50
    // lies outside the quad and keeps the transparent clear colour.
    EXPECT_EQ(pixelAt(target->getSurface(), 10, 10), Color4B(0, 255, 0, 255));
    EXPECT_EQ(pixelAt(target->getSurface(), 50, 10).a, 0);
    // The result draws like any texture.
    Sprite* s = Sprite::createWithTexture(target);
    s->setPosition(100, 1000);  // 68..132
    m_scene->addChild(s);
    shoot();
    // The sprite starts at x = 68, so 80 falls on column 12, which is green, and 120 on column 52,
    // which is transparent and lets the background through.
    EXPECT_TRUE(colorNear(at(80, 1000), Color4B(0, 255, 0, 255), 0));
    EXPECT_TRUE(colorNear(at(120, 1000), BG, 0));
}

TEST_F(RenderTest, ClipLimitsDrawing) {
    shoot();  // sets the view transform
    m_renderer->pushClip(Rect(0, 0, 100, 100));
    Vec2 corners[4] = {{0, 0}, {852, 0}, {0, 1136}, {852, 1136}};
    m_renderer->drawQuad(nullptr, corners, Rect(), Color4B(0, 0, 255, 255),
                         BlendFunc::ALPHA_NON_PREMULTIPLIED);
    // Nested clips intersect: 200..210 has nothing in common with 0..100, so the red quad must not
    // appear even at (205, 205), inside the inner rectangle.
    m_renderer->pushClip(Rect(200, 200, 10, 10));  // disjoint: empty
    m_renderer->drawQuad(nullptr, corners, Rect(), Color4B(255, 0, 0, 255),
                         BlendFunc::ALPHA_NON_PREMULTIPLIED);
    // Two pops match the two pushes, leaving no clip behind.
    m_renderer->popClip();
    m_renderer->popClip();
    // Reads the pixels directly, because shoot() would draw the scene again over the quads.
    m_shot.reset(m_renderer->readPixels());
    EXPECT_TRUE(colorNear(at(50, 50), Color4B(0, 0, 255, 255), 0));
    EXPECT_TRUE(colorNear(at(150, 50), BG, 0));
    EXPECT_TRUE(colorNear(at(50, 150), BG, 0));
    EXPECT_TRUE(colorNear(at(205, 205), BG, 0));
}

TEST_F(RenderTest, TexturePixelChangesAreUploaded) {
    Texture2D* t = makeColorTexture(20, 20, Color4B(255, 0, 0, 255));
    Sprite* s = Sprite::createWithTexture(t);
    s->setPosition(100, 300);
    m_scene->addChild(s);
    shoot();
    EXPECT_TRUE(colorNear(at(100, 300), Color4B(255, 0, 0, 255), 0));
    // The texture has already been drawn once, so the second shot turns blue only if the renderer
    // notices the changed surface and does not reuse what it uploaded.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) setPixel(t, x, y, Color4B(0, 0, 255, 255));
    shoot();
    EXPECT_TRUE(colorNear(at(100, 300), Color4B(0, 0, 255, 255), 0));
}

TEST_F(RenderTest, FlippedSpriteKeepsItsBlendTintAndNewPixels) {
    // A flipped picture is drawn from a mirrored copy the renderer keeps: the copy must blend
    // and tint as the picture would, and follow changes to the picture's pixels.
    Texture2D* t = Texture2D::createEmpty(2, 1);
    // One opaque and one half-transparent texel: the flip shows in which side is red, the blend in
    // what the blue lets through.
    setPixel(t, 0, 0, Color4B(255, 0, 0, 255));
    setPixel(t, 1, 0, Color4B(0, 0, 255, 128));
    Sprite* s = Sprite::createWithTexture(t);
    s->setFilter(TextureFilter::Nearest);
    s->setScale(50);  // 100 × 50 around (300, 600)
    s->setPosition(300, 600);
    s->setFlipX(true);
    m_scene->addChild(s);
    shoot();
    // Left half: the half-transparent blue over the background; right half: red.
    EXPECT_TRUE(colorNear(at(275, 600), Color4B(20, 20, 148, 255), 3));
    EXPECT_TRUE(colorNear(at(325, 600), Color4B(255, 0, 0, 255), 0));
    s->setColor(Color3B(0, 255, 0));  // the tint multiplies: red becomes black
    shoot();
    // Red (255, 0, 0) times the tint (0, 255, 0) is 0 in each channel.
    EXPECT_TRUE(colorNear(at(325, 600), Color4B(0, 0, 0, 255), 0));
    // A white tint leaves colours as they are, so the next shot shows the texel itself.
    s->setColor(Color3B(255, 255, 255));
    // Texel 0 appears on the right because of the flip. The right half must turn yellow while the
    // left keeps its blended blue.
    setPixel(t, 0, 0, Color4B(255, 255, 0, 255));
    shoot();
    EXPECT_TRUE(colorNear(at(325, 600), Color4B(255, 255, 0, 255), 0));
    EXPECT_TRUE(colorNear(at(275, 600), Color4B(20, 20, 148, 255), 3));
    EXPECT_TRUE(colorNear(at(245, 600), BG, 0));
}

TEST(RenderScaleTest, HalfSizeFrameScalesTheDesign) {
    // The director is a shared instance, so the engine is reset at both ends to keep this frame
    // size away from other tests.
    ze::test::resetEngine();
    Director* d = Director::getInstance();
    d->setFrameSize(426, 568);
    // 426/852 and 568/1136 are both 0.5, so the scale is the same on both axes and NoBorder has
    // nothing to cut off.
    d->setDesignResolutionSize(852, 1136, ResolutionPolicy::NoBorder);
    std::unique_ptr<Renderer> r(Renderer::createOffscreen(426, 568));
    Scene* scene = Scene::create();
    LayerColor* l = LayerColor::create(Color4B(255, 255, 0, 255), 100, 100);
    l->setPosition(100, 100);
    scene->addChild(l);
    d->runWithScene(scene);
    d->drawScene(r.get());
    SurfacePtr shot(r->readPixels());
    ASSERT_NE(shot, nullptr);
    // World (100..200, 100..200) → pixels (50..100, 468..518).
    EXPECT_EQ(pixelAt(shot.get(), 75, 490), Color4B(255, 255, 0, 255));
    EXPECT_EQ(pixelAt(shot.get(), 45, 490), Color4B(0, 0, 0, 255));
    EXPECT_EQ(pixelAt(shot.get(), 75, 520), Color4B(0, 0, 0, 255));
    r.reset();
    ze::test::resetEngine();
}

TEST(RenderScaleTest, DirectorMakesOffscreenRendererOfFrameSize) {
    ze::test::resetEngine();
    Director* d = Director::getInstance();
    d->setFrameSize(300, 400);
    Renderer* r = d->getRenderer();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->isSoftware());
    EXPECT_EQ(r->getOutputWidth(), 300);
    EXPECT_EQ(r->getOutputHeight(), 400);
    // A second call gives the same renderer, not a new one.
    EXPECT_EQ(d->getRenderer(), r);
    ze::test::resetEngine();
}

// --- files ---

TEST(TextureFileTest, LoadsPngThroughSearchPathsOnce) {
    ze::test::resetEngine();
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/ze-texture-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    std::filesystem::create_directories(dir + "/pics");
    Texture2D* made = makeColorTexture(6, 4, Color4B(10, 20, 30, 255));
    // One different pixel in the far corner, with its own alpha, shows that position and
    // transparency survive saving and loading.
    setPixel(made, 5, 3, Color4B(200, 100, 50, 128));
    ASSERT_EQ(IMG_SavePNG(made->getSurface(), (dir + "/pics/p.png").c_str()), 0) << IMG_GetError();
    std::filesystem::create_directories(dir + "/bad");
    {
        // A file that exists but is no picture, to tell a decoding failure from a missing file.
        FILE* f = std::fopen((dir + "/bad/x.png").c_str(), "wb");
        std::fputs("not a png", f);
        std::fclose(f);
    }

    FileUtils* fu = FileUtils::getInstance();
    // FileUtils is shared by the process, so the root and search paths are kept here and put back
    // at the end.
    std::string oldRoot = fu->getResourceRoot();
    std::vector<std::string> oldPaths = fu->getSearchPaths();
    fu->setResourceRoot(dir);
    fu->setSearchPaths({"pics", "bad"});

    // The cache may already hold textures, so the checks count from here.
    size_t before = TextureCache::getInstance()->count();
    Sprite* s = Sprite::create("p.png");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(6, 4));
    Texture2D* t = s->getTexture();
    EXPECT_EQ(t->getSurface()->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));
    EXPECT_EQ(pixelAt(t->getSurface(), 0, 0), Color4B(10, 20, 30, 255));
    EXPECT_EQ(pixelAt(t->getSurface(), 5, 3), Color4B(200, 100, 50, 128));
    // Asking again by the same name gives the same object, and the count rises by one in all, not
    // once per request.
    EXPECT_EQ(TextureCache::getInstance()->addImage("p.png"), t);
    EXPECT_EQ(TextureCache::getInstance()->textureForKey("p.png"), t);
    EXPECT_EQ(TextureCache::getInstance()->count(), before + 1);
    EXPECT_NE(s->getDisplayFrameName().find("p.png"), std::string::npos);
    // Missing and undecodable files give null.
    EXPECT_EQ(Sprite::create("missing.png"), nullptr);
    EXPECT_EQ(Sprite::create("x.png"), nullptr);
    // Failed loads leave no entry behind.
    EXPECT_EQ(TextureCache::getInstance()->count(), before + 1);
    // Unused textures go when asked.
    ze::test::resetEngine();
    // Follows the engine reset because the sprite was using the texture; one still in use would
    // not be removed.
    TextureCache::getInstance()->removeUnusedTextures();
    EXPECT_EQ(TextureCache::getInstance()->textureForKey("p.png"), nullptr);

    fu->setResourceRoot(oldRoot);
    fu->setSearchPaths(oldPaths);
    std::filesystem::remove_all(dir);
}

// A name is found again through the search paths when they change, and when the picture it was
// found as has left the cache (the file may be gone by then). While the picture stays in the
// cache and the search paths stay, the name gives that picture, as sounds and particle files
// keep the paths they were found at.
TEST(TextureFileTest, NameFollowsTheSearchPathsAndTheFiles) {
    ze::test::resetEngine();
    char tmpl[] = "/tmp/ze-texture-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    // Both folders get a p.png, in different colours, so the colour of a loaded texture tells
    // which file it came from.
    for (const char* sub : {"/a", "/b"}) std::filesystem::create_directories(dir + sub);
    Texture2D* red = makeColorTexture(2, 2, Color4B(255, 0, 0, 255));
    Texture2D* blue = makeColorTexture(2, 2, Color4B(0, 0, 255, 255));
    ASSERT_EQ(IMG_SavePNG(red->getSurface(), (dir + "/a/p.png").c_str()), 0) << IMG_GetError();
    ASSERT_EQ(IMG_SavePNG(blue->getSurface(), (dir + "/b/p.png").c_str()), 0) << IMG_GetError();

    FileUtils* fu = FileUtils::getInstance();
    std::string oldRoot = fu->getResourceRoot();
    std::vector<std::string> oldPaths = fu->getSearchPaths();
    fu->setResourceRoot(dir);
    TextureCache* cache = TextureCache::getInstance();
    // A failed load gives transparent black here, so the comparison fails with a message and no
    // null pointer is followed.
    auto colour = [](Texture2D* t) {
        return t ? pixelAt(t->getSurface(), 0, 0) : Color4B(0, 0, 0, 0);
    };

    fu->setSearchPaths({"a", "b"});
    Texture2D* first = cache->addImage("p.png");
    EXPECT_EQ(colour(first), Color4B(255, 0, 0, 255));
    EXPECT_EQ(cache->addImage("p.png"), first);
    fu->setSearchPaths({"b", "a"});
    Texture2D* second = cache->addImage("p.png");
    EXPECT_NE(second, first);
    EXPECT_EQ(colour(second), Color4B(0, 0, 255, 255));
    fu->setSearchPaths({"a", "b"});
    // With the first order back, the red picture is still in the cache and the same object is
    // returned.
    EXPECT_EQ(cache->addImage("p.png"), first);
    // The file it was found as goes, and so does the picture: the name is looked for again.
    std::filesystem::remove(dir + "/a/p.png");
    // The pool is emptied first, dropping the references it still holds; otherwise the textures
    // would count as used and stay cached.
    AutoreleasePool::getInstance()->clear();
    cache->removeUnusedTextures();
    // Folder a comes first but no longer has the file, so the search goes on to b and finds blue.
    Texture2D* third = cache->addImage("p.png");
    EXPECT_EQ(colour(third), Color4B(0, 0, 255, 255));
    std::filesystem::remove(dir + "/b/p.png");
    AutoreleasePool::getInstance()->clear();
    cache->removeUnusedTextures();
    // Both files and both cached pictures are gone, so the name must not resolve through anything
    // remembered.
    EXPECT_EQ(cache->addImage("p.png"), nullptr);

    fu->setResourceRoot(oldRoot);
    fu->setSearchPaths(oldPaths);
    std::filesystem::remove_all(dir);
}

TEST(TextureFileTest, DecodesImageDataInMemory) {
    Texture2D* made = makeColorTexture(3, 3, Color4B(1, 2, 3, 255));
    char tmpl[] = "/tmp/ze-texture-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    std::string path = std::string(tmpl) + "/m.png";
    ASSERT_EQ(IMG_SavePNG(made->getSurface(), path.c_str()), 0);
    std::string bytes;
    ASSERT_TRUE(FileUtils::getInstance()->getContents(path, &bytes));
    // The length is passed with the data, because PNG bytes contain zeros and cannot be treated as
    // a C string.
    Texture2D* t = Texture2D::createWithImageData(bytes.data(), bytes.size());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getPixelsWide(), 3);
    EXPECT_EQ(pixelAt(t->getSurface(), 2, 2), Color4B(1, 2, 3, 255));
    // Four bytes that are no image format must give null, as an undecodable file does.
    EXPECT_EQ(Texture2D::createWithImageData("junk", 4), nullptr);
    std::filesystem::remove_all(tmpl);
    AutoreleasePool::getInstance()->clear();
}
