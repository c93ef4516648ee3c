// One scene with every kind of media node, drawn off screen. Each node must leave ink in its
// own area. With ZESTORIA_WRITE_DOCS=1 the picture is written to docs/media-showcase.png.

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "MediaTestSupport.h"
#include "engine/base/Ref.h"
#include "engine/base/Touch.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/effects/RenderTexture.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/text/LabelAtlas.h"
#include "engine/text/LabelBMFont.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/ProgressTimer.h"

using namespace ze;
using namespace mediatest;

namespace {

// Builds one scene out of sprites, labels, progress timers, a render texture, a menu and
// particles, and checks that each leaves visible pixels on a 480 × 320 picture. The fixture's
// helpers first generate the assets and write them under art/; they are loaded by bare name, so
// the search path has to be set before makeSheet() runs. The test then enters the scene, sends
// touches and steps the scheduler for one second before it draws a single frame. World y runs
// upwards while picture rows run downwards, so reads from the picture flip y with kH.
constexpr int kW = 480, kH = 320;
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

Color4B fruitColor(int i) {
    static const Color4B c[] = {{230, 60, 60, 255}, {250, 170, 40, 255}, {250, 230, 60, 255},
                                {90, 200, 80, 255}, {70, 140, 240, 255}, {170, 90, 220, 255}};
    return c[i % 6];
}

// A round fruit of radius r centred in a cell, with a highlight.
Color4B fruitPixel(int i, float dx, float dy, float r) {
    float d = std::sqrt(dx * dx + dy * dy);
    if (d > r) return Color4B(0, 0, 0, 0);
    Color4B c = fruitColor(i);
    // The highlight sits up and to the left of the centre and fades to nothing at half the radius
    // from its own middle. With r = 14 its middle is at (−4.9, −4.9) and it reaches 7 pixels.
    float hl = std::max(0.f, 1.f - std::hypot(dx + r * 0.35f, dy + r * 0.35f) / (r * 0.5f));
    auto mix = [hl](uint8_t v) { return static_cast<uint8_t>(v + (255 - v) * hl * 0.8f); };
    // Alpha falls over the last pixel before the rim, which smooths the outline: at d = 13.5 with
    // r = 14 it is half, 127.
    float edge = std::min(1.f, r - d);
    return Color4B(mix(c.r), mix(c.g), mix(c.b), static_cast<uint8_t>(255 * edge));
}

// Fixture whose helpers generate the assets at run time, so the scene needs no stored pictures,
// just the system's DejaVu font. Helpers that use ASSERT_ macros must return void.
class ShowcaseTest : public MediaTest {
  protected:
    // Sheet 128 × 64: six 32 × 32 fruits in two rows... the last one stored rotated, the fifth
    // trimmed to its 24 × 24 disc.
    void makeSheet() {
        writePng("art/fruit.png", 128, 64, [](int x, int y) {
            if (y < 32 && x < 128) {
                // The cell number and the place within the cell both come from x: x = 70 is fruit
                // 2 at column 6, so dx = 6.5 − 16 = −9.5. The added 0.5 measures from the pixel's
                // middle, which keeps the disc symmetric in its cell.
                int i = x / 32;
                return fruitPixel(i, x % 32 + 0.5f - 16, y + 0.5f - 16, 14);
            }
            if (y >= 32 && x < 24 && y < 56)
                return fruitPixel(4, x + 0.5f - 12, y - 32 + 0.5f - 12, 11.5f);
            if (y >= 32 && x >= 32 && x < 64) {  // an elongated fruit, stored turned clockwise
                // Undoes the quarter turn to find the upright pixel: the stored row gives the
                // upright column, and the stored column counted from the right gives the upright
                // row. Stored (63, 32) is thus the upright top-left corner, with ux and uy both
                // −15.5. Scaling uy by 1.6 then squeezes the disc to about 28 wide and 17.5 tall.
                float ux = (y - 32) + 0.5f - 16, uy = (63 - x) - 32 + 32 + 0.5f - 16;
                return fruitPixel(5, ux, uy * 1.6f, 14);
            }
            return Color4B(0, 0, 0, 0);
        });
        std::ostringstream f;
        f << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>";
        for (int i = 0; i < 4; ++i)
            f << "<key>fruit_" << i << ".png</key><dict><key>frame</key><string>{{" << i * 32
              << ",0},{32,32}}</string><key>offset</key><string>{0,0}</string><key>rotated</key>"
                 "<false/><key>sourceSize</key><string>{32,32}</string></dict>";
        // Fruit 4 is declared with a 32 × 32 source around a 24 × 24 rect; with offset {0,0} the
        // cut-off border is 4 pixels on each side. Fruit 5 is marked rotated, and being square its
        // rect reads the same turned or upright.
        f << "<key>fruit_4.png</key><dict><key>frame</key><string>{{0,32},{24,24}}</string>"
             "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
             "<key>sourceSize</key><string>{32,32}</string></dict>"
             "<key>fruit_5.png</key><dict><key>frame</key><string>{{32,32},{32,32}}</string>"
             "<key>offset</key><string>{0,0}</string><key>rotated</key><true/>"
             "<key>sourceSize</key><string>{32,32}</string></dict>";
        f << "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
             "<key>textureFileName</key><string>fruit.png</string></dict></dict></plist>";
        writeFile("art/fruit.plist", f.str());
        ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("fruit.plist"));
    }

    // A bitmap font of the digits, "+" and a few letters, drawn from DejaVu Sans Bold-ish.
    void makeBitmapFont() {
        // SDL_ttf must be running before a font can be opened. makeCharMap() opens one without a
        // TTF_Init() of its own, so it belongs after this helper.
        TTF_Init();
        TTF_Font* font = TTF_OpenFont(kDejaVu, 22);
        ASSERT_NE(font, nullptr);
        // Every character of the SCORE label must be listed here, the space included, since the
        // font holds nothing else. A character listed twice would be skipped on its second turn.
        const std::string chars = "0123456789+ SCORE";
        std::ostringstream fnt;
        int ascent = TTF_FontAscent(font);
        fnt << "info face=\"Showcase\" size=22\ncommon lineHeight=" << TTF_FontLineSkip(font)
            << " base=" << ascent << " scaleW=256 scaleH=32 pages=1\npage id=0 file=\"show.png\"\n";
        SDL_Surface* page = SDL_CreateRGBSurfaceWithFormat(0, 256, 32, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(page, nullptr, 0);
        int x = 0;
        std::string done;
        for (char ch : chars) {
            if (done.find(ch) != std::string::npos) continue;
            done += ch;
            int minx, maxx, miny, maxy, adv;
            TTF_GlyphMetrics(font, static_cast<Uint16>(ch), &minx, &maxx, &miny, &maxy, &adv);
            SDL_Surface* g =
                TTF_RenderGlyph_Blended(font, static_cast<Uint16>(ch), {255, 220, 90, 255});
            int w = ch == ' ' ? 0 : g->w;
            if (w) {
                SDL_Rect dst{x, 0, g->w, g->h};
                // Copies colour and alpha as they are. With blending, a half-opaque edge pixel of
                // red 255 would land on the clear page as about 128, and drawing the label would
                // then apply its alpha a second time, darkening the outline.
                SDL_SetSurfaceBlendMode(g, SDL_BLENDMODE_NONE);
                SDL_BlitSurface(g, nullptr, page, &dst);
            }
            fnt << "char id=" << static_cast<int>(ch) << " x=" << x << " y=0 width=" << w
                << " height=" << (w ? g->h : 0) << " xoffset=0 yoffset=0 xadvance=" << adv
                << " page=0\n";
            x += w + 1;
            SDL_FreeSurface(g);
        }
        IMG_SavePNG(page, path("art/show.png").c_str());
        SDL_FreeSurface(page);
        writeFile("art/show.fnt", fnt.str());
        TTF_CloseFont(font);
    }

    // Digits 0–9 in 16 × 20 cells for the character-map label.
    void makeCharMap() {
        TTF_Font* font = TTF_OpenFont(kDejaVu, 18);
        ASSERT_NE(font, nullptr);
        SDL_Surface* map = SDL_CreateRGBSurfaceWithFormat(0, 160, 20, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(map, nullptr, 0);
        for (int d = 0; d < 10; ++d) {
            SDL_Surface* g =
                TTF_RenderGlyph_Blended(font, static_cast<Uint16>('0' + d), {120, 230, 255, 255});
            SDL_Rect dst{d * 16 + (16 - g->w) / 2, 0, g->w, g->h};
            SDL_SetSurfaceBlendMode(g, SDL_BLENDMODE_NONE);
            SDL_BlitSurface(g, nullptr, map, &dst);
            SDL_FreeSurface(g);
        }
        IMG_SavePNG(map, path("art/number_moves.png").c_str());
        SDL_FreeSurface(map);
        TTF_CloseFont(font);
    }

    // Writes a particle list that carries its own picture: the spark is encoded as PNG, gzipped
    // and put in base64 into textureImageData. No spark.png is written next to it, so the texture
    // has to come from that embedded data.
    void makeParticles() {
        std::string png = pngBytes(16, 16, [](int x, int y) {
            float d = std::hypot(x + 0.5f - 8, y + 0.5f - 8) / 8;
            uint8_t a = static_cast<uint8_t>(255 * std::max(0.f, 1 - d) * std::max(0.f, 1 - d));
            return Color4B(255, 255, 255, a);
        });
        std::ostringstream p;
        p << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>";
        auto key = [&p](const char* k, double v) {
            p << "<key>" << k << "</key><real>" << v << "</real>";
        };
        key("maxParticles", 120);
        key("particleLifespan", 1.2);
        key("particleLifespanVariance", 0.3);
        key("duration", -1);
        key("emitterType", 0);
        key("angle", 90);
        key("angleVariance", 35);
        // At these middle values a spark shot straight up slows from 110 by 120 per second: it
        // peaks after about 0.92 s, roughly 50 above the emitter, which is inside the area tested
        // for particles.
        key("speed", 110);
        key("speedVariance", 30);
        key("gravityy", -120);
        key("startParticleSize", 14);
        key("startParticleSizeVariance", 4);
        key("finishParticleSize", 4);
        key("startColorRed", 1);
        key("startColorGreen", 0.7);
        key("startColorBlue", 0.2);
        key("startColorAlpha", 1);
        key("finishColorRed", 1);
        key("finishColorGreen", 0.2);
        key("finishColorBlue", 0.4);
        key("finishColorAlpha", 0);
        key("blendFuncSource", 770);
        key("blendFuncDestination", 1);
        p << "<key>textureFileName</key><string>spark.png</string><key>textureImageData</key>"
          << "<string>" << base64(gzipBytes(png)) << "</string></dict></plist>";
        writeFile("art/sparks.plist", p.str());
    }
};

// Counts the pixels in a world-space area that differ from the background beyond the tolerance of
// 30, and wants at least 21 of them, so a few stray pixels are not enough. World y is turned into
// a picture row: y = 270 reads row 320 − 1 − 270 = 49. The area must lie inside the picture.
bool hasInk(SDL_Surface* s, Rect worldArea, Color4B background) {
    int count = 0;
    for (int y = static_cast<int>(worldArea.getMinY()); y < worldArea.getMaxY(); ++y)
        for (int x = static_cast<int>(worldArea.getMinX()); x < worldArea.getMaxX(); ++x)
            if (!near(pixelAt(s, x, kH - 1 - y), background, 30)) ++count;
    return count > 20;
}

}  // namespace

TEST_F(ShowcaseTest, EveryMediaNodeDrawsInOneScene) {
    // copy_file() does not create missing directories, so art comes first. The font is copied
    // under the name that the labels ask for.
    std::filesystem::create_directories(path("art"));
    std::filesystem::copy_file(kDejaVu, path("art/DR_Agu.ttf"));
    FileUtils::getInstance()->setSearchPaths({"art"});
    makeSheet();
    makeBitmapFont();
    makeCharMap();
    makeParticles();
    Director::getInstance()->setRenderer(Renderer::createOffscreen(kW, kH));
    const Color4B bg(28, 30, 52, 255);

    RefPtr<Scene> scene = Scene::create();
    // Sprites from the sheet (the fifth trimmed, the sixth rotated).
    for (int i = 0; i < 6; ++i) {
        Sprite* s = Sprite::createWithSpriteFrameName("fruit_" + std::to_string(i) + ".png");
        ASSERT_NE(s, nullptr);
        s->setPosition(30 + i * 40, 285);
        scene->addChild(s);
    }
    // An animation stepped to its third frame.
    Sprite* anim = Sprite::createWithSpriteFrameName("fruit_0.png");
    anim->setPosition(280, 285);
    anim->setScale(1.4f);
    scene->addChild(anim);
    Animation* a = Animation::create();
    for (int i = 0; i < 4; ++i) a->addSpriteFrameWithName("fruit_" + std::to_string(i) + ".png");
    // Four frames of 0.1 s last 0.4 s, less than the one second stepped below, so the action ends
    // on its last frame, fruit_3.png.
    a->setDelayPerUnit(0.1f);
    anim->runAction(Animate::create(a));

    // Labels.
    LabelTTF* title = LabelTTF::create("Zestoria media", "DR_Agu.ttf", 22);
    title->setColor(Color3B(255, 255, 255));
    title->setPosition(385, 290);
    scene->addChild(title);
    LabelTTF* wrapped = LabelTTF::create("TTF text wraps inside its box, centred", "DR_Agu.ttf", 14,
                                         Size(150, 0), TextHAlignment::CENTER);
    wrapped->setColor(Color3B(180, 220, 255));
    wrapped->setPosition(400, 250);
    scene->addChild(wrapped);
    LabelBMFont* bm = LabelBMFont::create("SCORE 1250\n+30", "show.fnt", 0, TextHAlignment::CENTER);
    ASSERT_NE(bm, nullptr);
    bm->setPosition(400, 185);
    scene->addChild(bm);
    // '0' is the character in the first cell, so 2 and 7 select the cells at x = 32 and x = 112.
    LabelAtlas* moves = LabelAtlas::create("27", "number_moves.png", 16, 20, '0');
    ASSERT_NE(moves, nullptr);
    // Two digits doubled in size make 64 × 40, which centred on (400, 120) covers x 368 to 432 and
    // y 100 to 140.
    moves->setAnchorPoint(Vec2(0.5f, 0.5f));
    moves->setScale(2);
    moves->setPosition(400, 120);
    scene->addChild(moves);

    // Progress timers at 39 % and 84 %.
    writePng("art/gauge.png", 60, 60, [](int x, int y) {
        float d = std::hypot(x + 0.5f - 30, y + 0.5f - 30);
        if (d > 29) return Color4B(0, 0, 0, 0);
        if (d < 18) return Color4B(40, 60, 40, 255);
        return Color4B(90, 220, 90, 255);
    });
    for (int i = 0; i < 2; ++i) {
        ProgressTimer* t = ProgressTimer::create(Sprite::create("gauge.png"));
        t->setReverseDirection(i == 1);
        t->setPercentage(i == 0 ? 39 : 84);
        t->setPosition(40 + i * 70, 200);
        scene->addChild(t);
    }

    // A board composed in a render texture, shown through a flipped sprite.
    RefPtr<RenderTexture> rt = RenderTexture::create(96, 96);
    ASSERT_TRUE(rt);
    rt->beginWithClear(0, 0, 0, 0);
    for (int cy = 0; cy < 3; ++cy)
        for (int cx = 0; cx < 3; ++cx) {
            RefPtr<Sprite> cell = Sprite::createWithTexture(Texture2D::createEmpty(32, 32));
            SDL_Surface* s = cell->getTexture()->getSurface();
            bool dark = (cx + cy) % 2;
            SDL_FillRect(s, nullptr,
                         SDL_MapRGBA(s->format, dark ? 70 : 110, dark ? 90 : 130, 170, 255));
            // The fill wrote to the surface directly, so the texture has to be told that its
            // pixels changed.
            cell->getTexture()->markDirty();
            cell->setAnchorPoint(Vec2(0, 0));
            cell->setPosition(cx * 32.f, cy * 32.f);
            rt->visitNode(cell.get());
            // The index runs through all six fruits: 0 1 2, then 2 3 4, then 4 5 0.
            RefPtr<Sprite> fruit = Sprite::createWithSpriteFrameName(
                "fruit_" + std::to_string((cx + 2 * cy) % 6) + ".png");
            fruit->setPosition(cx * 32 + 16.f, cy * 32 + 16.f);
            fruit->setScale(0.8f);
            rt->visitNode(fruit.get());
        }
    rt->end();
    Sprite* board = Sprite::createWithTexture(rt->getTexture());
    board->setFlipY(true);
    board->setPosition(250, 180);
    scene->addChild(board);

    // Menu: a normal item, one held down, a disabled one and a toggle.
    Menu* menu = Menu::create();
    // With the menu at the origin, item positions are world positions, so the touches below can
    // use the same numbers.
    menu->setPosition(0, 0);
    auto button = [](Color4B c, const char* text) {
        Texture2D* t = Texture2D::createEmpty(70, 30);
        SDL_FillRect(t->getSurface(), nullptr,
                     SDL_MapRGBA(t->getSurface()->format, c.r, c.g, c.b, 255));
        t->markDirty();
        Sprite* s = Sprite::createWithTexture(t);
        LabelTTF* l = LabelTTF::create(text, "DR_Agu.ttf", 14);
        l->setPosition(35, 15);
        s->addChild(l);
        return s;
    };
    int clicks = 0;
    MenuItemSprite* play =
        MenuItemSprite::create(button({60, 160, 60, 255}, "Play"),
                               button({30, 90, 30, 255}, "Play"), [&](Ref*) { ++clicks; });
    MenuItemSprite* held = MenuItemSprite::create(button({60, 120, 200, 255}, "Shop"),
                                                  button({20, 50, 110, 255}, "Pressed"));
    MenuItemSprite* off = MenuItemSprite::create(button({200, 80, 80, 255}, "Retry"), nullptr,
                                                 button({90, 90, 90, 255}, "Disabled"));
    off->setEnabled(false);
    MenuItemToggle* toggle = MenuItemToggle::create(
        {MenuItemSprite::create(button({220, 180, 40, 255}, "Music on"), nullptr),
         MenuItemSprite::create(button({120, 100, 40, 255}, "Music off"), nullptr)});
    play->setPosition(50, 40);
    held->setPosition(130, 40);
    off->setPosition(210, 40);
    toggle->setPosition(290, 40);
    for (MenuItem* m : {static_cast<MenuItem*>(play), static_cast<MenuItem*>(held),
                        static_cast<MenuItem*>(off), static_cast<MenuItem*>(toggle)})
        menu->addChild(m);
    scene->addChild(menu);

    // Particles, stepped one second after entering.
    ParticleSystem* sparks = ParticleSystemQuad::create("sparks.plist");
    ASSERT_NE(sparks, nullptr);
    ASSERT_NE(sparks->getTexture(), nullptr);
    sparks->setPosition(120, 110);
    scene->addChild(sparks);

    scene->onEnter();
    TouchDispatcher* touch = TouchDispatcher::getInstance();
    touch->touchBegan(0, {290, 40});  // toggle: to "Music off"
    touch->touchEnded(0, {290, 40});
    // This touch stays open until the picture has been read, which keeps the item in its selected
    // state; it can reuse id 0 because the first touch has ended.
    touch->touchBegan(0, {130, 40});  // held down while drawn
    for (int i = 0; i < 60; ++i) Director::getInstance()->getScheduler()->update(1 / 60.f);
    ASSERT_GE(sparks->getParticleCount(), 60u);
    EXPECT_EQ(anim->getDisplayFrameName(), "fruit_3.png");
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);
    EXPECT_TRUE(held->isSelected());

    Renderer* r = Director::getInstance()->getRenderer();
    // Maps world y to 320 − y, so y = 0 is the bottom edge. The world strip from 0 to 1 falls on
    // row 319, which is why the checks read row kH − 1 − y.
    r->setViewTransform(AffineTransform{1, 0, 0, -1, 0, static_cast<float>(kH)});
    r->clear(bg);
    scene->visit(r, AffineTransform::identity());
    Surface shot(r->readPixels());
    ASSERT_TRUE(shot);
    // Cancelling rather than ending releases the item without a click, and leaves no open touch in
    // the shared dispatcher.
    touch->touchCancelled(0, {130, 40});
    scene->onExit();

    struct Area {
        const char* what;
        Rect rect;
    };
    const Area areas[] = {
        {"sheet sprites", {10, 270, 220, 30}},  {"animation", {262, 267, 36, 36}},
        {"ttf title", {310, 280, 150, 20}},     {"ttf wrapped", {330, 230, 140, 40}},
        {"bitmap font", {340, 165, 120, 40}},   {"atlas label", {370, 100, 60, 40}},
        {"progress 39", {15, 175, 50, 50}},     {"progress 84", {85, 175, 50, 50}},
        {"render texture", {205, 135, 90, 90}}, {"menu", {15, 25, 310, 30}},
        {"particles", {80, 110, 80, 80}}};
    for (const Area& a : areas) EXPECT_TRUE(hasInk(shot.get(), a.rect, bg)) << a.what;
    // The pressed item shows its dark picture, the disabled one its grey one.
    EXPECT_TRUE(near(pixelAt(shot.get(), 100, kH - 1 - 30), Color4B(20, 50, 110, 255), 12));
    EXPECT_TRUE(near(pixelAt(shot.get(), 180, kH - 1 - 30), Color4B(90, 90, 90, 255), 12));

    const char* write = std::getenv("ZESTORIA_WRITE_DOCS");
    if (write && std::string(write) == "1") {
        // An unset or empty ZESTORIA_SOURCE means the current directory.
        const char* src = std::getenv("ZESTORIA_SOURCE");
        std::string out = std::string(src && *src ? src : ".") + "/docs/media-showcase.png";
        std::filesystem::create_directories(std::filesystem::path(out).parent_path());
        EXPECT_EQ(IMG_SavePNG(shot.get(), out.c_str()), 0) << out;
    }
}
