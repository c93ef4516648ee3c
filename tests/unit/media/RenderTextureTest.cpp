// Render textures: composition of several sprites, the upside-down storage, saving.

#include <SDL_image.h>

#include <cstring>

#include "MediaTestSupport.h"
#include "engine/base/Ref.h"
#include "engine/effects/RenderTexture.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Texture2D.h"

using namespace ze;
using namespace mediatest;

namespace {

const Color4B kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kGray{40, 40, 40, 255};

class RenderTextureTest : public MediaTest {
  protected:
    Sprite* solid(Color4B c, int w, int h, Vec2 bottomLeft) {
        Texture2D* t = Texture2D::createEmpty(w, h);
        SDL_FillRect(t->getSurface(), nullptr,
                     SDL_MapRGBA(t->getSurface()->format, c.r, c.g, c.b, c.a));
        t->markDirty();
        Sprite* s = Sprite::createWithTexture(t);
        s->setAnchorPoint(Vec2(0, 0));
        s->setPosition(bottomLeft);
        return s;
    }
    // A 64 × 32 picture: grey, red square at (4,4), green at (40,4), blue bar over the top.
    RefPtr<RenderTexture> compose() {
        RefPtr<RenderTexture> rt = RenderTexture::create(64, 32);
        EXPECT_TRUE(rt);
        RefPtr<Node> layer = Node::create();
        layer->setPosition(500, 500);  // the holder's own position does not apply
        layer->addChild(solid(kRed, 8, 8, {4, 4}));
        layer->addChild(solid(kGreen, 8, 8, {40, 4}));
        layer->addChild(solid(kBlue, 64, 6, {0, 26}));
        EXPECT_TRUE(rt->beginWithClear(40 / 255.f, 40 / 255.f, 40 / 255.f, 1));
        for (Node* child : layer->getChildren()) rt->visitNode(child);
        rt->end();
        return rt;
    }
};

}  // namespace

TEST_F(RenderTextureTest, ComposedPixelsAreStoredUpsideDown) {
    RefPtr<RenderTexture> rt = compose();
    SDL_Surface* s = rt->getTexture()->getSurface();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->w, 64);
    ASSERT_EQ(s->h, 32);
    // Row index = world y: the red square's rows are 4..11 from the top of the storage.
    EXPECT_TRUE(near(pixelAt(s, 7, 7), kRed)) << describe(pixelAt(s, 7, 7));
    EXPECT_TRUE(near(pixelAt(s, 43, 7), kGreen));
    EXPECT_TRUE(near(pixelAt(s, 30, 29), kBlue));  // the top bar sits in the last rows
    EXPECT_TRUE(near(pixelAt(s, 30, 2), kGray));
    EXPECT_TRUE(near(pixelAt(s, 20, 15), kGray));
}

TEST_F(RenderTextureTest, FlippedSpriteShowsThePictureUpright) {
    RefPtr<RenderTexture> rt = compose();
    EXPECT_TRUE(rt->getSprite()->isFlipY());
    // A new sprite from the texture needs the flip the board code applies.
    for (bool flip : {true, false}) {
        SCOPED_TRACE(flip);
        RefPtr<Sprite> s = Sprite::createWithTexture(rt->getTexture());
        s->setFlipY(flip);
        s->setAnchorPoint(Vec2(0, 0));
        s->setPosition(100, 100);
        s->setFilter(TextureFilter::Nearest);
        Surface shot = render(s.get());
        Color4B top = worldPixel(shot.get(), 130, 129), low = worldPixel(shot.get(), 107, 107);
        EXPECT_TRUE(near(top, flip ? kBlue : kGray)) << describe(top);
        EXPECT_TRUE(near(low, flip ? kRed : kGray)) << describe(low);
    }
    // Drawing the render texture node itself shows it upright, centred on its position.
    rt->setPosition(128, 128);
    Surface shot = render(rt.get());
    // The 64 × 32 picture covers x 96..160, y 112..144.
    EXPECT_TRUE(near(worldPixel(shot.get(), 128, 141), kBlue));  // bar: y 138..144
    EXPECT_TRUE(near(worldPixel(shot.get(), 104, 120), kRed));   // square: x 100..108, y 116..124
    EXPECT_TRUE(near(worldPixel(shot.get(), 128, 150), Color4B(0, 0, 0, 255)));
}

TEST_F(RenderTextureTest, BeginKeepsAndClearReplacesTheContent) {
    RefPtr<RenderTexture> rt = compose();
    RefPtr<Sprite> extra = solid(kBlue, 4, 4, {20, 12});
    ASSERT_TRUE(rt->begin());
    rt->visitNode(extra.get());
    rt->end();
    SDL_Surface* s = rt->getTexture()->getSurface();
    EXPECT_TRUE(near(pixelAt(s, 21, 13), kBlue));
    EXPECT_TRUE(near(pixelAt(s, 7, 7), kRed));  // still there

    rt->clear(0, 1, 0, 1);
    EXPECT_TRUE(near(pixelAt(s, 7, 7), kGreen));
    EXPECT_TRUE(near(pixelAt(s, 21, 13), kGreen));
    EXPECT_FALSE(rt->isDrawing());
    rt->end();                   // unbalanced end: ignored
    rt->visitNode(extra.get());  // outside begin/end: ignored with a log line
    EXPECT_TRUE(logged("visitNode"));
}

TEST_F(RenderTextureTest, DrawnAgainAfterNewContentShowsIt) {
    // The render texture's sprite is drawn flipped; what it shows follows every new drawing
    // into the texture, also after it was drawn once.
    RefPtr<RenderTexture> rt = compose();
    rt->setPosition(128, 128);  // the picture covers x 96..160, y 112..144
    Surface before = render(rt.get());
    EXPECT_TRUE(near(worldPixel(before.get(), 104, 120), kRed));
    ASSERT_TRUE(rt->begin());
    RefPtr<Sprite> patch = solid(kGreen, 8, 8, {4, 4});  // over the red square
    rt->visitNode(patch.get());
    rt->end();
    Surface after = render(rt.get());
    EXPECT_TRUE(near(worldPixel(after.get(), 104, 120), kGreen))
        << describe(worldPixel(after.get(), 104, 120));
    EXPECT_TRUE(near(worldPixel(after.get(), 128, 141), kBlue));
}

TEST_F(RenderTextureTest, SavedPictureIsUpright) {
    RefPtr<RenderTexture> rt = compose();
    ASSERT_TRUE(rt->saveToFile(path("out/board.png")));
    SDL_Surface* loaded = IMG_Load(path("out/board.png").c_str());
    ASSERT_NE(loaded, nullptr);
    Surface png(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0));
    SDL_FreeSurface(loaded);
    EXPECT_TRUE(near(pixelAt(png.get(), 30, 2), kBlue));  // top rows: the bar
    EXPECT_TRUE(near(pixelAt(png.get(), 7, 24), kRed));   // near the bottom
}

TEST_F(RenderTextureTest, UnusableSizesGiveNull) {
    EXPECT_EQ(RenderTexture::create(0, 10), nullptr);
    EXPECT_EQ(RenderTexture::create(10, -1), nullptr);
    EXPECT_EQ(RenderTexture::create(100000, 10), nullptr);
}

TEST_F(RenderTextureTest, EveryTexelOfASourceRectLandsOnce) {
    // A 4 × 4 picture whose texel (x, y) has red = 40x + 1 and green = 40y + 1, drawn 1:1 into a
    // target: each texel must appear exactly once, none dropped or doubled at the edges.
    Texture2D* t = Texture2D::createEmpty(4, 4);
    SDL_Surface* src = t->getSurface();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            auto* row = static_cast<uint8_t*>(src->pixels) + y * src->pitch;
            uint32_t v = SDL_MapRGBA(src->format, 40 * x + 1, 40 * y + 1, 0, 255);
            std::memcpy(row + 4 * x, &v, 4);
        }
    t->markDirty();
    Sprite* s = Sprite::createWithTexture(t);
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(Vec2(2, 3));

    RefPtr<RenderTexture> rt = RenderTexture::create(8, 8);
    ASSERT_TRUE(rt);
    ASSERT_TRUE(rt->beginWithClear(0, 0, 0, 1));
    rt->visitNode(s);
    rt->end();
    SDL_Surface* out = rt->getTexture()->getSurface();
    ASSERT_NE(out, nullptr);
    // Stored upside down: picture row y (from its top) sits at storage row 3 + (3 - y).
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            Color4B got = pixelAt(out, 2 + x, 3 + (3 - y));
            EXPECT_TRUE(near(got, Color4B(40 * x + 1, 40 * y + 1, 0, 255), 2))
                << "texel " << x << "," << y << " got " << describe(got);
        }
}
