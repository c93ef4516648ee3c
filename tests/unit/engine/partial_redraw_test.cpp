// Redrawing only what changed, and prepared copies, against drawing everything as it comes.
// Scenes of sprites (textures made in code) are drawn at a frame size that scales the design
// (852×1136 shown at 810×1080), into two off-screen software renderers: one redrawing only
// what changed, one drawing every frame whole. Their pixels must be the same after every frame.

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "TestHelpers.h"
#include "engine/nodes/ClipNode.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using namespace ze;
using ze::test::EngineTest;
using ze::test::setPixel;

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

constexpr int kW = 810, kH = 1080;

// A w×h picture with a colour ramp; `alpha` gives it a ramp of transparency too.
Texture2D* rampTexture(int w, int h, bool alpha, int seed) {
    Texture2D* t = Texture2D::createEmpty(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto c = static_cast<uint8_t>((x * 255 / std::max(1, w - 1) + seed * 40) & 0xff);
            auto d = static_cast<uint8_t>((y * 255 / std::max(1, h - 1) + seed * 90) & 0xff);
            uint8_t a =
                alpha ? static_cast<uint8_t>(255 - (x + y) * 200 / std::max(1, w + h)) : 255;
            setPixel(t, x, y, Color4B(c, d, static_cast<uint8_t>((c ^ d) & 0xff), a));
        }
    return t;
}

// Where two pictures differ: "" when they are the same.
std::string difference(SDL_Surface* a, SDL_Surface* b, int tolerance = 0) {
    if (!a || !b || a->w != b->w || a->h != b->h) return "sizes differ";
    int count = 0, firstX = -1, firstY = -1, worst = 0;
    for (int y = 0; y < a->h; ++y) {
        const auto* pa = static_cast<const uint8_t*>(a->pixels) + y * a->pitch;
        const auto* pb = static_cast<const uint8_t*>(b->pixels) + y * b->pitch;
        for (int x = 0; x < a->w * 4; ++x) {
            int d = std::abs(pa[x] - pb[x]);
            if (d <= tolerance) continue;
            if (count++ == 0) firstX = x / 4, firstY = y;
            worst = std::max(worst, d);
        }
    }
    if (count == 0) return "";
    return std::to_string(count) + " channel values differ (by up to " + std::to_string(worst) +
           "), the first at pixel (" + std::to_string(firstX) + ", " + std::to_string(firstY) + ")";
}

class PartialRedrawTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Director* d = Director::getInstance();
        d->setFrameSize(kW, kH);
        d->setDesignResolutionSize(852, 1136, ResolutionPolicy::NoBorder);
        m_partial.reset(Renderer::createOffscreen(kW, kH));
        m_whole.reset(Renderer::createOffscreen(kW, kH));
        ASSERT_TRUE(m_partial && m_whole);
        m_partial->setPartialRedraw(true);
        ASSERT_TRUE(m_partial->isPartialRedraw());
        m_scene = Scene::create();
        d->runWithScene(m_scene);
        ze::test::step();
    }
    void TearDown() override {
        m_partial.reset();
        m_whole.reset();
        EngineTest::TearDown();
    }
    // Draws the frame both ways; "" when the pictures agree.
    std::string drawBoth() {
        Director::getInstance()->drawScene(m_partial.get());
        m_partial->present();
        Director::getInstance()->drawScene(m_whole.get());
        m_whole->present();
        SurfacePtr a(m_partial->readPixels()), b(m_whole->readPixels());
        return difference(a.get(), b.get());
    }
    // 160 frames of a random scene, drawn both ways after every frame.
    void playRandomScene();
    // Both renderers as a software window draws, into 32-bit XRGB pixels: the one redrawing
    // what changed with its own blits, the other with SDL drawing every copy of whole frames.
    void useWindowFormat(int w = kW, int h = kH) {
        m_partial.reset(Renderer::createOffscreen(w, h, true));
        m_whole.reset(Renderer::createOffscreen(w, h, true));
        ASSERT_TRUE(m_partial && m_whole);
        m_partial->setPartialRedraw(true);
        m_whole->setDirectBlits(false);
        ASSERT_TRUE(m_partial->usesDirectBlits());
        ASSERT_FALSE(m_whole->usesDirectBlits());
    }
    std::unique_ptr<Renderer> m_partial, m_whole;
    Scene* m_scene = nullptr;
};

void PartialRedrawTest::playRandomScene() {
    std::mt19937 rng(7);
    auto uni = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    m_scene->addChild(LayerColor::create(Color4B(30, 40, 50, 255)), -100);
    std::vector<Texture2D*> textures = {rampTexture(852, 700, false, 1),  // a background, opaque
                                        rampTexture(90, 70, true, 2), rampTexture(64, 64, false, 3),
                                        rampTexture(3, 2, true, 4), rampTexture(300, 120, true, 5)};
    textures[3]->setFilter(TextureFilter::Nearest);
    std::vector<Sprite*> sprites;
    auto add = [&] {
        Sprite* s = Sprite::createWithTexture(textures[pick(static_cast<int>(textures.size()))]);
        s->setPosition(uni(-50, 900), uni(-50, 1200));
        if (pick(2)) s->setScale(uni(0.3f, 1.8f));
        if (pick(8) == 0) s->setRotation(pick(2) ? 90.f : uni(0, 360));
        s->setFlipX(pick(3) == 0);
        s->setFlipY(pick(5) == 0);
        if (pick(3) == 0) s->setOpacity(static_cast<uint8_t>(pick(256)));
        if (pick(4) == 0) s->setColor(Color3B(200, 120, 255));
        m_scene->addChild(s, pick(10));
        sprites.push_back(s);
    };
    Sprite* background = Sprite::createWithTexture(textures[0]);
    background->setPosition(426, 500);
    m_scene->addChild(background, -50);
    for (int i = 0; i < 40; ++i) add();
    // A picture larger than the output (as the map's are), and one showing parts of a sheet.
    Sprite* huge = Sprite::createWithTexture(rampTexture(900, 1300, false, 6));
    huge->setPosition(426, 568);
    huge->setOpacity(200);
    m_scene->addChild(huge, -40);
    Sprite* part = Sprite::createWithTexture(textures[4], Rect(0, 0, 100, 60));
    part->setPosition(300, 300);
    m_scene->addChild(part, 20);
    ASSERT_EQ(drawBoth(), "") << "the first frame";
    ASSERT_EQ(drawBoth(), "") << "the second frame (scaled pictures drawn from copies)";

    // A frame where nothing changed redraws nothing.
    ASSERT_EQ(drawBoth(), "");
    EXPECT_EQ(m_partial->getLastFrameStats().rects, 0);

    int partialFrames = 0;
    for (int frame = 0; frame < 160; ++frame) {
        for (int k = 0, changes = 1 + pick(3); k < changes; ++k) {
            Sprite* s = sprites[static_cast<size_t>(pick(static_cast<int>(sprites.size())))];
            switch (pick(11)) {
                case 0:  // a small move, at fractional positions
                case 1:
                    s->setPosition(s->getPosition() + Vec2(uni(-6, 6), uni(-6, 6)));
                    break;
                case 2:
                    s->setScale(uni(0.3f, 1.8f));
                    break;
                case 3:
                    if (pick(3) == 0) s->setRotation(uni(0, 360));
                    break;
                case 4:
                    s->setVisible(!s->isVisible());
                    break;
                case 5:
                    m_scene->reorderChild(s, pick(10));
                    break;
                case 6:
                    s->setOpacity(static_cast<uint8_t>(pick(256)));
                    break;
                case 7:
                    s->removeFromParent();
                    sprites.erase(std::find(sprites.begin(), sprites.end(), s));
                    add();
                    break;
                case 8:
                    setPixel(textures[1], pick(90), pick(70), Color4B(255, 0, 0, 255));
                    break;
                case 9:
                    if (pick(2))
                        huge->setPosition(huge->getPosition() + Vec2(0, uni(-4, 4)));
                    else
                        part->setTextureRect(Rect(static_cast<float>(pick(3) * 100), 0, 100, 60));
                    break;
                default:
                    if (pick(4) == 0)
                        background->setPosition(background->getPosition() + Vec2(0, uni(-3, 3)));
                    break;
            }
        }
        std::string diff = drawBoth();
        ASSERT_EQ(diff, "") << "frame " << frame;
        const Renderer::FrameStats& stats = m_partial->getLastFrameStats();
        if (!stats.whole && stats.rects > 0) ++partialFrames;
    }
    // The frames must really have been drawn in part, or this proves nothing.
    EXPECT_GT(partialFrames, 40);
}

TEST_F(PartialRedrawTest, ChangedRectanglesGiveTheSamePicturesAsWholeFrames) {
    playRandomScene();
}

TEST_F(PartialRedrawTest, TheWindowsOwnBlitsGiveTheSamePicturesAsSdl) {
    ASSERT_NO_FATAL_FAILURE(useWindowFormat());
    playRandomScene();
    m_partial->invalidate();
    ASSERT_EQ(drawBoth(), "");
    EXPECT_GT(m_partial->getLastFrameStats().direct, 10);  // the blits were really used
}

// At the design size pictures are drawn at their own size, straight from their textures (not
// from prepared copies), whole or as frames of a sheet.
// Turned, faded and tinted pictures drawn by the window's own blits against SDL's drawing of
// the same: over the pixels a picture covers, the channels differ by under 1 % on average; on
// a soft picture (as the specials' light is) by no more than 10 % anywhere, on hard-edged ones
// by more only at a few pixels along the edges.
TEST_F(PartialRedrawTest, TurnedPicturesByTheWindowsOwnBlitsAreWithinAFewLevelsOfSdls) {
    ASSERT_NO_FATAL_FAILURE(useWindowFormat());
    m_partial->setTurnedCopies(true);
    m_partial->setPartialRedraw(false);
    // A soft glow (as the specials' light is), a smooth ramp with a hard edge of transparency,
    // and a picture of two flat colours split down its middle.
    Texture2D* glow = Texture2D::createEmpty(80, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            float r = std::hypot(x - 39.5f, y - 39.5f) / 40.f;
            auto a = static_cast<uint8_t>(std::clamp(1.f - r, 0.f, 1.f) * 255);
            setPixel(glow, x, y, Color4B(255, static_cast<uint8_t>(200 + x / 2), 120, a));
        }
    Texture2D* ramp = Texture2D::createEmpty(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            setPixel(ramp, x, y,
                     Color4B(static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 5), 90,
                             x < 4 || y < 3 ? 0 : 255));
    Texture2D* halves = Texture2D::createEmpty(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            setPixel(halves, x, y, x < 20 ? Color4B(250, 40, 40, 255) : Color4B(30, 60, 240, 255));
    m_scene->addChild(LayerColor::create(Color4B(30, 90, 50, 255)), -100);
    Sprite* s = Sprite::createWithTexture(glow);
    s->setPosition(400.3f, 500.7f);
    m_scene->addChild(s);
    struct Look {
        Texture2D* texture;
        float angle, scale;
        uint8_t opacity;
        Color3B colour;
    };
    std::vector<Look> looks;
    for (Texture2D* t : {glow, ramp, halves})
        for (float angle : {3.f, 17.5f, 30.f, 45.f, 61.f, 133.f, 200.f, 287.3f, 359.f})
            looks.push_back({t, angle, angle > 100 ? 1.4f : 0.9f,
                             static_cast<uint8_t>(angle > 50 ? 150 : 255),
                             angle == 61.f ? Color3B(200, 120, 255) : Color3B::WHITE});
    int direct = 0;
    struct Difference {
        double mean = 1, farShare = 1;
        int worst = 255;
    };
    // Draws the frame both ways and compares the pixels `n` may cover (its box, turned, in
    // frame pixels, a pixel to spare).
    auto compare = [&](Node* n) {
        Difference out;
        Director::getInstance()->drawScene(m_partial.get());
        direct += m_partial->getLastFrameStats().direct;
        Director::getInstance()->drawScene(m_whole.get());
        SurfacePtr a(m_partial->readPixels()), b(m_whole->readPixels());
        if (!a || !b) return out;
        Rect box = n->getBoundingBox();
        AffineTransform view = Director::getInstance()->getViewTransform();
        Vec2 lo = view.apply(Vec2(box.getMinX(), box.getMaxY()));
        Vec2 hi = view.apply(Vec2(box.getMaxX(), box.getMinY()));
        int x0 = std::max(0, static_cast<int>(lo.x) - 2),
            y0 = std::max(0, static_cast<int>(lo.y) - 2);
        int x1 = std::min(kW, static_cast<int>(hi.x) + 3),
            y1 = std::min(kH, static_cast<int>(hi.y) + 3);
        long long sum = 0, count = 0, far = 0;
        int worst = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c) {
                    int d =
                        std::abs(static_cast<const uint8_t*>(a->pixels)[y * a->pitch + x * 4 + c] -
                                 static_cast<const uint8_t*>(b->pixels)[y * b->pitch + x * 4 + c]);
                    sum += d, ++count, worst = std::max(worst, d);
                    far += c == 0 && d > 25;
                }
        if (count == 0) return out;
        out.mean = static_cast<double>(sum) / static_cast<double>(count) / 255.0;
        out.farShare = static_cast<double>(far) / static_cast<double>(count / 3);
        out.worst = worst;
        return out;
    };
    for (const Look& look : looks) {
        s->setTexture(look.texture);
        s->setTextureRect(Rect(0, 0, static_cast<float>(look.texture->getPixelsWide()),
                               static_cast<float>(look.texture->getPixelsHigh())));
        s->setRotation(look.angle);
        s->setScale(look.scale);
        s->setOpacity(look.opacity);
        s->setColor(look.colour);
        Difference d = compare(s);
        EXPECT_LT(d.mean, 0.01) << "angle " << look.angle;
        if (look.texture == glow) {
            EXPECT_LE(d.worst, 25) << "angle " << look.angle << " scale " << look.scale;
        } else {
            // A hard edge (the quad's own, or inside the picture) may fall a pixel either way:
            // only a few pixels along it differ more.
            EXPECT_LT(d.farShare, 0.03) << "angle " << look.angle << " scale " << look.scale;
        }
    }
    EXPECT_GE(direct, static_cast<int>(looks.size())) << "the turned copies were really used";
}

TEST_F(PartialRedrawTest, TheWindowsOwnBlitsAtTheDesignSize) {
    Director::getInstance()->setFrameSize(852, 1136);
    ASSERT_NO_FATAL_FAILURE(useWindowFormat(852, 1136));
    // Translucent pictures at their own size on top of it all, whose every row is blended
    // within its visible pixels (a picture that fades to nothing at its sides).
    Texture2D* fading = rampTexture(120, 80, true, 3);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            if (x < 7 || x >= 110) setPixel(fading, x, y, Color4B(0, 0, 0, 0));
    std::vector<Sprite*> onTop;
    for (int i = 0; i < 4; ++i) {
        Sprite* s = Sprite::createWithTexture(i % 2 ? fading : rampTexture(70, 50, true, 6));
        s->setPosition(150.3f + i * 170.f, 300.6f + i * 150.f);
        m_scene->addChild(s, 30);
        onTop.push_back(s);
    }
    playRandomScene();
    for (int frame = 0; frame < 20; ++frame) {
        for (Sprite* s : onTop) s->setPosition(s->getPosition() + Vec2(3.7f, -2.1f));
        ASSERT_EQ(drawBoth(), "") << "frame " << frame;
    }
    m_partial->invalidate();
    ASSERT_EQ(drawBoth(), "");
    EXPECT_GT(m_partial->getLastFrameStats().direct, 10);
}

// Layers of one colour, translucent (as the board's dimming layer is) and opaque, on whole
// window pixels and between them, under a turning picture that makes each frame redraw in
// part: the window's own fills give SDL's bytes, at every opacity.
TEST_F(PartialRedrawTest, OneColourLayersByTheWindowsOwnFillsAreSdls) {
    Director::getInstance()->setFrameSize(852, 1136);
    ASSERT_NO_FATAL_FAILURE(useWindowFormat(852, 1136));
    m_scene->addChild(LayerColor::create(Color4B(30, 90, 50, 255)), -100);
    LayerColor* dim = LayerColor::create(Color4B(0, 0, 0, 50));  // the whole window
    m_scene->addChild(dim, -50);
    LayerColor* patch = LayerColor::create(Color4B(250, 120, 10, 200), 300, 200);
    patch->setPosition(100, 400);  // on whole pixels
    m_scene->addChild(patch, -40);
    LayerColor* between = LayerColor::create(Color4B(20, 200, 240, 90), 150, 130);
    between->setPosition(420.5f, 350.25f);  // between pixels: left to SDL
    m_scene->addChild(between, -30);
    Sprite* turning = Sprite::createWithTexture(rampTexture(90, 70, true, 2));
    turning->setPosition(400.4f, 500.6f);
    m_scene->addChild(turning);
    ASSERT_EQ(drawBoth(), "") << "the first frame";
    int filled = 0;
    for (int frame = 0; frame < 64; ++frame) {
        turning->setRotation(static_cast<float>(frame) * 7.3f);
        dim->setOpacity(static_cast<uint8_t>((frame * 37 + 11) % 256));
        patch->setOpacity(static_cast<uint8_t>(255 - frame * 4));
        patch->setPosition(patch->getPosition() + Vec2(frame % 3 == 0 ? 3.f : 0.f, 1.f));
        between->setPosition(between->getPosition() + Vec2(0.3f, -0.6f));
        ASSERT_EQ(drawBoth(), "") << "frame " << frame;
        filled += m_partial->getLastFrameStats().direct;
    }
    EXPECT_GT(filled, 64) << "the layers were really filled by the window's own rows";
}

// A picture turning and pulsing for ever over still ones (as a special's light does on a board
// at rest): its rectangles are redrawn from the pixels kept under it, with SDL's bytes every
// frame, while pictures above it move across it, the still ones under it change now and then,
// and the clear is left out under an opaque picture that comes and goes above it.
TEST_F(PartialRedrawTest, TurningPicturesRedrawnFromTheirKeptUnderlaysAsWholeFrames) {
    Director::getInstance()->setFrameSize(852, 1136);
    ASSERT_NO_FATAL_FAILURE(useWindowFormat(852, 1136));
    m_partial->setTurnedCopies(true);
    m_whole->setTurnedCopies(true);
    m_whole->setDirectBlits(true);
    // No opaque layer: the frame's clear shows where nothing opaque lies over it.
    m_scene->addChild(LayerColor::create(Color4B(0, 0, 0, 50)), -90);
    std::vector<Sprite*> tiles;
    for (int i = 0; i < 9; ++i) {
        Sprite* t = Sprite::createWithTexture(rampTexture(40, 40, i % 2 == 0, i));
        t->setPosition(380.f + (i % 3) * 40.f, 480.f + (i / 3) * 40.f);
        m_scene->addChild(t, -10);
        tiles.push_back(t);
    }
    Sprite* light = Sprite::createWithTexture(rampTexture(60, 60, true, 2));
    light->setPosition(420.4f, 520.6f);
    m_scene->addChild(light);
    Sprite* above = Sprite::createWithTexture(rampTexture(30, 20, true, 5));
    m_scene->addChild(above, 10);
    Sprite* opaque = Sprite::createWithTexture(rampTexture(24, 24, false, 4));
    m_scene->addChild(opaque, 20);
    ASSERT_EQ(drawBoth(), "") << "the first frame";
    int fromUnderlays = 0;
    for (int frame = 0; frame < 120; ++frame) {
        light->setRotation(static_cast<float>(frame) * 3.1f);
        light->setScale(1.f + 0.1f * std::sin(static_cast<float>(frame) * 0.2f));
        light->setOpacity(static_cast<uint8_t>(150 + frame % 60));
        above->setPosition(380.f + static_cast<float>(frame % 40) * 2.f, 500.f);
        opaque->setVisible(frame % 7 < 3);
        opaque->setPosition(400.f + static_cast<float>(frame % 5) * 6.f, 530.f);
        if (frame % 17 == 0)
            tiles[static_cast<size_t>(frame / 17 % 9)]->setOpacity(
                static_cast<uint8_t>(255 - frame));
        ASSERT_EQ(drawBoth(), "") << "frame " << frame;
        fromUnderlays += m_partial->getLastFrameStats().underlays;
    }
    EXPECT_GT(fromUnderlays, 40) << "the kept underlays were really used";
}

TEST_F(PartialRedrawTest, OneSmallChangeRedrawsOnlyAroundIt) {
    m_scene->addChild(LayerColor::create(Color4B(30, 40, 50, 255)), -100);
    Sprite* still = Sprite::createWithTexture(rampTexture(200, 200, true, 1));
    still->setPosition(300, 300);
    m_scene->addChild(still);
    Sprite* moving = Sprite::createWithTexture(rampTexture(40, 40, true, 2));
    moving->setPosition(600, 900);
    m_scene->addChild(moving);
    ASSERT_EQ(drawBoth(), "");
    ASSERT_EQ(drawBoth(), "");  // the copies at the drawn size are made
    moving->setPosition(610.5f, 903.25f);
    ASSERT_EQ(drawBoth(), "");
    const Renderer::FrameStats& stats = m_partial->getLastFrameStats();
    EXPECT_FALSE(stats.whole);
    EXPECT_GE(stats.rects, 1);
    // The old and new places of a 38-pixel sprite, in 32-pixel tiles: a few tiles, not the frame.
    EXPECT_LT(stats.pixels, 12 * 32 * 32);
    // An invalidated renderer draws its next frame whole.
    m_partial->invalidate();
    ASSERT_EQ(drawBoth(), "");
    EXPECT_TRUE(m_partial->getLastFrameStats().whole);
}

// Scaled and mirrored pictures are drawn from copies made at the size they are drawn at;
// whole on the output, those give the pixels SDL's own scaled draws give, to within two
// steps of a colour channel (SDL blends its resampled copy in another pixel order). The
// window's own renderer makes its copies from the pictures' pixels with SDL's surface blits,
// the others by drawing them through SDL.
void preparedCopiesDrawAsTheDirectDraws(Scene* scene, Renderer* partial, Renderer* whole) {
    scene->addChild(LayerColor::create(Color4B(30, 40, 50, 255)), -100);
    struct Case {
        float x, y, scale;
        bool flipX, flipY;
        uint8_t opacity;
        bool opaque;
    };
    const Case cases[] = {
        {100.3f, 200.7f, 1.f, false, false, 255, false},
        {300.5f, 200.2f, 1.5f, false, false, 255, true},
        {500.1f, 200.9f, 0.7f, true, false, 255, false},
        {700.6f, 200.4f, 1.2f, false, true, 128, false},
        {100.2f, 600.6f, 2.3f, true, true, 255, true},
        {400.9f, 600.1f, 0.45f, false, false, 60, true},
        {650.4f, 700.3f, 1.f, true, false, 255, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        Sprite* s = Sprite::createWithTexture(rampTexture(80, 60, !c.opaque, i++));
        s->setPosition(c.x, c.y);
        s->setScale(c.scale);
        s->setFlipX(c.flipX);
        s->setFlipY(c.flipY);
        s->setOpacity(c.opacity);
        scene->addChild(s);
    }
    whole->setPreparedCopies(false);
    // The first frame makes the mirrored copies, the second the resampled ones.
    for (int frame = 0; frame < 3; ++frame) {
        Director::getInstance()->drawScene(partial);
        partial->present();
        Director::getInstance()->drawScene(whole);
        whole->present();
    }
    SurfacePtr a(partial->readPixels()), b(whole->readPixels());
    EXPECT_EQ(difference(a.get(), b.get(), 2), "");
    // The copies are in use: without them the pictures are not quite the same.
    EXPECT_NE(difference(a.get(), b.get()), "");
}

TEST_F(PartialRedrawTest, PreparedCopiesDrawAsTheDirectDraws) {
    preparedCopiesDrawAsTheDirectDraws(m_scene, m_partial.get(), m_whole.get());
}

TEST_F(PartialRedrawTest, WindowPreparedCopiesDrawAsTheDirectDraws) {
    useWindowFormat();
    preparedCopiesDrawAsTheDirectDraws(m_scene, m_partial.get(), m_whole.get());
}

TEST_F(PartialRedrawTest, OpaqueRowsAreCopiedAsTheyWouldBeBlended) {
    // A picture whose middle rows are opaque and whose edges fade: drawn at full alpha, its
    // opaque rows are copied without blending. The pictures must be those of a picture that
    // has no opaque row (one pixel of each row made 254), but for the pixels next to it.
    m_scene->addChild(LayerColor::create(Color4B(30, 90, 50, 255)), -100);
    auto picture = [](bool everyRowBlended) {
        Texture2D* t = rampTexture(120, 90, false, 3);
        for (int y = 0; y < 90; ++y) {
            if (y < 12 || y >= 80)
                for (int x = 0; x < 120; ++x) setPixel(t, x, y, Color4B(200, 40, 90, 120));
            if (everyRowBlended) setPixel(t, 0, y, Color4B(10, 10, 10, 254));
        }
        return t;
    };
    Texture2D* bands = picture(false);
    Texture2D* blended = picture(true);
    struct Place {
        float x, y, scale;
        bool flipY;
    };
    const Place places[] = {{200.3f, 300.6f, 1.f, false},
                            {500.2f, 300.1f, 1.37f, false},
                            {300.7f, 800.4f, 0.62f, true}};
    std::vector<Sprite*> sprites;
    for (const Place& p : places) {
        Sprite* s = Sprite::createWithTexture(bands);
        s->setPosition(p.x, p.y);
        s->setScale(p.scale);
        s->setFlipY(p.flipY);
        m_scene->addChild(s);
        sprites.push_back(s);
    }
    auto shoot = [&] {
        for (int frame = 0; frame < 3; ++frame) {  // the copies at the drawn size are made
            Director::getInstance()->drawScene(m_whole.get());
            m_whole->present();
        }
        return SurfacePtr(m_whole->readPixels());
    };
    SurfacePtr withBands = shoot();
    for (Sprite* s : sprites) s->setTexture(blended);
    SurfacePtr without = shoot();
    ASSERT_TRUE(withBands && without);
    // Blank the columns at and next to each sprite's left edge, where the two pictures differ.
    for (SDL_Surface* shot : {withBands.get(), without.get()})
        for (const Place& p : places) {
            int left = static_cast<int>((p.x - 60 * p.scale) * kW / 852.f);
            for (int y = 0; y < shot->h; ++y)
                for (int x = std::max(0, left - 2); x <= std::min(shot->w - 1, left + 4); ++x)
                    std::memset(static_cast<uint8_t*>(shot->pixels) + y * shot->pitch + x * 4, 0,
                                4);
        }
    EXPECT_EQ(difference(withBands.get(), without.get()), "");
}

TEST_F(PartialRedrawTest, TheClearIsLeftOutOnlyUnderOpaqueRows) {
    // Nothing but the clear under a picture with opaque rows and faded edges, and a sprite
    // passing by its edges: where the clear is left out, the rows the picture does not cover
    // would keep the sprite's old pixels.
    ASSERT_NO_FATAL_FAILURE(useWindowFormat());
    Texture2D* t = rampTexture(600, 300, false, 2);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 600; ++x)
            if (y < 10 || y >= 290) setPixel(t, x, y, Color4B(250, 200, 20, 90));
    Sprite* picture = Sprite::createWithTexture(t);
    picture->setPosition(420.4f, 560.2f);
    m_scene->addChild(picture);
    Sprite* passing = Sprite::createWithTexture(rampTexture(90, 70, true, 5));
    m_scene->addChild(passing, 1);
    for (int frame = 0; frame < 40; ++frame) {
        passing->setPosition(60.f + frame * 19.3f, frame % 2 ? 410.f + frame : 715.f - frame);
        ASSERT_EQ(drawBoth(), "") << "frame " << frame;
    }
}

// Changes a picture's pixels while the frame is being drawn, once armed (as a picture made in
// the draw itself would be).
class RepaintNode : public Node {
  public:
    explicit RepaintNode(Texture2D* t) : m_texture(t) {}
    void draw(Renderer*, const AffineTransform&) override {
        if (armed) setPixel(m_texture, 5, 5, Color4B(255, 0, 0, 255));
        armed = false;
    }
    bool armed = false;

  private:
    Texture2D* m_texture;
};

TEST_F(PartialRedrawTest, APictureChangedWhileTheFrameIsDrawnLeavesItsKeptDrawsWhole) {
    // A picture drawn twice at a size it has a prepared copy for, its pixels changed between
    // the two draws: the second draw drops the copy, which the first (kept for the end of the
    // frame) still draws from (the sanitizer build watches that it is still there).
    ASSERT_NO_FATAL_FAILURE(useWindowFormat());
    Texture2D* t = rampTexture(120, 90, true, 4);
    for (float x : {400.f, 430.f}) {  // overlapping: the second one's change redraws both
        Sprite* s = Sprite::createWithTexture(t);
        s->setPosition(x, 500);
        s->setScale(1.3f);
        m_scene->addChild(s, x > 420 ? 2 : 0);
    }
    auto* repaint = new RepaintNode(t);
    m_scene->addChild(repaint, 1);
    repaint->release();
    for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(drawBoth(), "") << "frame " << frame;
    repaint->armed = true;
    Director::getInstance()->drawScene(m_partial.get());
    m_partial->present();
    EXPECT_FALSE(repaint->armed);
    EXPECT_GT(m_partial->getLastFrameStats().direct, 0);
    for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(drawBoth(), "") << "after, frame " << frame;
}

}  // namespace

// A clipping node over a board that slides in: pieces falling in from above it show only inside
// it, a piece beside it (an effect) shows wherever it is; redrawing what changed gives the
// pictures of whole frames, in both drawing paths.
class ClipNodeRedrawTest : public PartialRedrawTest, public ::testing::WithParamInterface<bool> {
  protected:
    // The colour the whole-frame renderer shows at design point p.
    Color4B wholeAt(Vec2 p) {
        SurfacePtr s(m_whole->readPixels());
        if (!s) return {};
        const int x = static_cast<int>(p.x * kW / 852.f),
                  y = static_cast<int>((1136 - p.y) * kH / 1136.f);
        uint32_t pixel = 0;
        std::memcpy(&pixel, static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
        Color4B c;
        SDL_GetRGBA(pixel, s->format, &c.r, &c.g, &c.b, &c.a);
        return c;
    }
};

TEST_P(ClipNodeRedrawTest, PiecesShowOnlyInsideTheBoardAsItSlides) {
    if (GetParam()) {
        ASSERT_NO_FATAL_FAILURE(useWindowFormat());
    }
    m_scene->addChild(LayerColor::create(Color4B(20, 20, 20, 255)), -100);
    Texture2D* flat = Texture2D::createEmpty(300, 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 300; ++x) setPixel(flat, x, y, Color4B(0, 160, 0, 255));
    Sprite* board = Sprite::createWithTexture(flat);
    board->setAnchorPoint(Vec2(0, 0));
    board->setPosition(-100, 300);
    m_scene->addChild(board);
    ClipNode* clip = ClipNode::create(Rect(0, 0, 300, 400));
    ASSERT_NE(clip, nullptr);
    board->addChild(clip, 3);
    Texture2D* red = Texture2D::createEmpty(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) setPixel(red, x, y, Color4B(230, 20, 20, 255));
    std::vector<Sprite*> pieces;
    for (int i = 0; i < 4; ++i) {
        Sprite* p = Sprite::createWithTexture(red);
        p->setPosition(40.f + 70.f * static_cast<float>(i), 440.f + 50.f * static_cast<float>(i));
        clip->addChild(p);
        pieces.push_back(p);
    }
    Sprite* effect = Sprite::createWithTexture(red);
    effect->setPosition(150, 470);  // above the board, on the board itself: not clipped
    board->addChild(effect, 10);

    ASSERT_EQ(drawBoth(), "");
    int partialFrames = 0, straddling = 0;
    for (int frame = 0; frame < 60; ++frame) {
        // The board slides in over the first 10 frames; the pieces fall all along.
        if (frame < 10) board->setPosition(board->getPosition() + Vec2(20.25f, 0));
        for (Sprite* p : pieces) p->setPosition(p->getPosition() - Vec2(0, 3.5f));
        ASSERT_EQ(drawBoth(), "") << "frame " << frame;
        const Renderer::FrameStats& stats = m_partial->getLastFrameStats();
        if (!stats.whole && stats.rects > 0) ++partialFrames;
        // The first piece, once it is half across the board's top edge: red inside, nothing
        // above it; the effect shows above the board.
        const Vec2 boardOrigin = board->getPosition();
        const Vec2 p0 = boardOrigin + pieces[0]->getPosition();
        if (p0.y + 20 > boardOrigin.y + 400 + 6 && p0.y - 20 < boardOrigin.y + 400 - 6 &&
            boardOrigin.x > 0) {
            EXPECT_EQ(wholeAt(Vec2(p0.x, boardOrigin.y + 400 - 4)).r, 230) << frame;
            EXPECT_EQ(wholeAt(Vec2(p0.x, boardOrigin.y + 400 + 4)).r, 20) << frame;
            ++straddling;
        }
        if (boardOrigin.x > 0) {
            EXPECT_EQ(wholeAt(boardOrigin + Vec2(150, 470)).r, 230) << frame;
        }
    }
    EXPECT_GT(partialFrames, 20);
    EXPECT_GT(straddling, 2);  // the piece was seen across the edge
    // Moved out of the way, everything of the clipped pieces goes with the board.
    board->setPosition(900, 300);
    ASSERT_EQ(drawBoth(), "");
    EXPECT_EQ(wholeAt(Vec2(400, 600)).r, 20);
}

INSTANTIATE_TEST_SUITE_P(DrawingPaths, ClipNodeRedrawTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WindowBlits") : std::string("Sdl");
                         });
