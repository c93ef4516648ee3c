// Sprite-sheet lists in formats 2 and 3 (trimmed, rotated, aliased frames), checked by where
// their pixels land in a screenshot.

#include <cstdio>
#include <filesystem>

#include "MediaTestSupport.h"
#include "engine/base/Ref.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture2D.h"
#include "engine/sprites/SpriteFrameCache.h"

using namespace ze;
using namespace mediatest;

namespace {

// Checks how sprite-sheet lists become frames and how those frames are drawn. SetUp() paints one
// small atlas and writes a format 2 and a format 3 list that cut it up; frame2() and plist() build
// list text, also for the lists that single tests add. The tests load a list into the shared
// SpriteFrameCache by bare name, then read the frames' geometry or render a sprite and sample
// world positions whose colour tells which part of the atlas landed there. Others follow frames
// through reloading, removal and broken input.
const Color4B kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kYellow{255, 255, 0, 255}, kWhite{255, 255, 255, 255}, kClear{0, 0, 0, 0}, kBlack{0, 0, 0, 255},
    kCyan{0, 255, 255, 255};

// The atlas (64 × 32):
//  plain: red 8×8 at (0,0)
//  trimmed: green 8×4 at (16,0) — from a 16×16 original, its top-right part
//  rotated: upright 8 wide × 4 tall, left half blue, right half yellow; stored turned
//           clockwise as 4 wide × 8 tall at (32,0): rows 0–3 blue, rows 4–7 yellow
//  f3: white 6×6 at (40,0)
Color4B atlasPixel(int x, int y) {
    if (x < 8 && y < 8) return kRed;
    if (x >= 16 && x < 24 && y < 4) return kGreen;
    if (x >= 32 && x < 36 && y < 8) return y < 4 ? kBlue : kYellow;
    if (x >= 40 && x < 46 && y < 6) return kWhite;
    return kClear;
}

// Builds one format 2 entry. For a rotated frame rect carries the upright size, so rot.png says
// {8,4} although it covers 4 × 8 pixels in the atlas. The texts go in unescaped, so names must not
// contain XML markup characters.
std::string frame2(const std::string& name, const std::string& rect, const std::string& offset,
                   bool rotated, const std::string& source) {
    return "<key>" + name + "</key><dict><key>frame</key><string>" + rect +
           "</string><key>offset</key><string>" + offset + "</string><key>rotated</key>" +
           (rotated ? "<true/>" : "<false/>") + "<key>sourceSize</key><string>" + source +
           "</string></dict>";
}

// Wraps entries into a whole list. An empty texture leaves the textureFileName key out altogether,
// which is how a test gets a list that names no picture.
std::string plist(const std::string& frames, int format, const std::string& texture) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
           "<key>frames</key><dict>" +
           frames + "</dict><key>metadata</key><dict><key>format</key><integer>" +
           std::to_string(format) + "</integer>" +
           (texture.empty() ? "" : "<key>textureFileName</key><string>" + texture + "</string>") +
           "<key>size</key><string>{64,32}</string></dict></dict></plist>";
}

class SpriteFrameCacheTest : public MediaTest {
  protected:
    void SetUp() override {
        MediaTest::SetUp();
        writePng("sheets/atlas.png", 64, 32, atlasPixel);
        // The offset runs from the centre of the original to the centre of the trimmed part, y
        // upwards. For trim.png the left edge is (16 − 8) / 2 + 4 = 8 and the bottom (16 − 4) / 2
        // + 6 = 12, the top-right 8 × 4 of its 16 × 16 box.
        std::string frames = frame2("plain.png", "{{0,0},{8,8}}", "{0,0}", false, "{8,8}") +
                             frame2("trim.png", "{{16, 0}, {8, 4}}", "{4,6}", false, "{16,16}") +
                             frame2("rot.png", "{{32,0},{8,4}}", "{0,0}", true, "{8,4}");
        writeFile("sheets/two.plist", plist(frames, 2, "atlas.png"));
        std::string f3 =
            "<key>f3.png</key><dict><key>aliases</key><array><string>f3-alias.png</string>"
            "</array><key>spriteOffset</key><string>{1,-1}</string><key>spriteSize</key>"
            "<string>{6,6}</string><key>spriteSourceSize</key><string>{10,10}</string>"
            "<key>textureRect</key><string>{{40,0},{6,6}}</string><key>textureRotated</key>"
            "<false/><key>anchor</key><string>{0,0}</string></dict>";
        writeFile("sheets/three.plist", plist(f3, 3, "atlas.png"));
        FileUtils::getInstance()->addSearchPath("sheets");
    }
    SpriteFrameCache* cache() { return SpriteFrameCache::getInstance(); }
};

}  // namespace

TEST_F(SpriteFrameCacheTest, Format2FramesHaveTheirGeometry) {
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("two.plist"));
    EXPECT_EQ(cache()->count(), 3u);
    SpriteFrame* trim = cache()->getSpriteFrameByName("trim.png");
    ASSERT_NE(trim, nullptr);
    EXPECT_EQ(trim->getRect(), Rect(16, 0, 8, 4));
    EXPECT_EQ(trim->getOffset(), Vec2(4, 6));
    EXPECT_EQ(trim->getOriginalSize(), Size(16, 16));
    EXPECT_FALSE(trim->isRotated());
    EXPECT_EQ(trim->getName(), "trim.png");
    SpriteFrame* rot = cache()->getSpriteFrameByName("rot.png");
    ASSERT_NE(rot, nullptr);
    EXPECT_TRUE(rot->isRotated());
    EXPECT_EQ(rot->getTexture(), trim->getTexture());
}

TEST_F(SpriteFrameCacheTest, TrimmedFrameIsDrawnAtItsOffset) {
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("two.plist"));
    Sprite* s = Sprite::createWithSpriteFrameName("trim.png");
    ASSERT_NE(s, nullptr);
    // The content size is that of the untrimmed original, so trimming does not change layout.
    EXPECT_EQ(s->getContentSize(), Size(16, 16));
    s->setPosition(100, 100);  // box 92..108 both ways
    // Nearest sampling keeps colours from mixing at the edges, so samples close to an edge still
    // match.
    s->setFilter(TextureFilter::Nearest);
    Surface shot = render(s);
    // The trimmed part is the top-right 8×4 of the box: x 100..108, y 104..108.
    EXPECT_TRUE(near(worldPixel(shot.get(), 104, 106), kGreen))
        << describe(worldPixel(shot.get(), 104, 106));
    EXPECT_TRUE(near(worldPixel(shot.get(), 101, 107), kGreen));
    EXPECT_TRUE(near(worldPixel(shot.get(), 96, 106), kBlack));   // left of it: empty
    EXPECT_TRUE(near(worldPixel(shot.get(), 104, 101), kBlack));  // below it: empty
    EXPECT_TRUE(near(worldPixel(shot.get(), 104, 95), kBlack));
}

TEST_F(SpriteFrameCacheTest, RotatedFrameIsDrawnUpright) {
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("two.plist"));
    Sprite* s = Sprite::createWithSpriteFrameName("rot.png");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(8, 4));
    s->setScale(4);  // 32 × 16 on screen around (128, 128): x 112..144, y 120..136
    s->setPosition(128, 128);
    s->setFilter(TextureFilter::Nearest);
    Surface shot = render(s);
    // The left half must be blue and the right half yellow; turned the wrong way, the two would
    // swap. Drawn as stored, the 4 × 8 strip would fill x 120 to 136 and y 112 to 144, leaving
    // (116, 128) black and colouring (128, 140).
    EXPECT_TRUE(near(worldPixel(shot.get(), 116, 128), kBlue))
        << describe(worldPixel(shot.get(), 116, 128));
    EXPECT_TRUE(near(worldPixel(shot.get(), 140, 128), kYellow))
        << describe(worldPixel(shot.get(), 140, 128));
    EXPECT_TRUE(near(worldPixel(shot.get(), 128, 140), kBlack));  // not taller than 16
}

TEST_F(SpriteFrameCacheTest, Format3WithAliasAndAnchor) {
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("three.plist"));
    SpriteFrame* f = cache()->getSpriteFrameByName("f3.png");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("f3-alias.png"), f);
    EXPECT_EQ(f->getRect(), Rect(40, 0, 6, 6));
    EXPECT_EQ(f->getOriginalSize(), Size(10, 10));
    EXPECT_EQ(f->getOffset(), Vec2(1, -1));
    ASSERT_TRUE(f->hasAnchorPoint());

    Sprite* s = Sprite::createWithSpriteFrameName("f3-alias.png");
    ASSERT_NE(s, nullptr);
    // The sprite takes its anchor from the frame, so its position names the box's lower left
    // corner.
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0, 0));
    s->setPosition(50, 50);  // box 50..60; trimmed quad at (2+1, 2−1) = x 53..59, y 51..57
    s->setFilter(TextureFilter::Nearest);
    Surface shot = render(s);
    EXPECT_TRUE(near(worldPixel(shot.get(), 56, 54), kWhite));
    EXPECT_TRUE(near(worldPixel(shot.get(), 54, 52), kWhite));
    // Both samples lie in the 10 × 10 box but outside the trimmed quad, one to the left of it and
    // one just above.
    EXPECT_TRUE(near(worldPixel(shot.get(), 51, 54), kBlack));
    EXPECT_TRUE(near(worldPixel(shot.get(), 56, 58), kBlack));
}

TEST_F(SpriteFrameCacheTest, SpriteSwitchesFramesByName) {
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("two.plist"));
    Sprite* s = Sprite::createWithSpriteFrameName("plain.png");
    ASSERT_NE(s, nullptr);
    s->setSpriteFrame("trim.png");
    EXPECT_EQ(s->getContentSize(), Size(16, 16));
    EXPECT_EQ(s->getDisplayFrameName(), "trim.png");
    s->setSpriteFrame("no-such-frame.png");  // ignored, logged
    EXPECT_EQ(s->getDisplayFrameName(), "trim.png");
    EXPECT_EQ(Sprite::createWithSpriteFrameName("no-such-frame.png"), nullptr);
    EXPECT_TRUE(logged("no-such-frame.png"));
}

TEST_F(SpriteFrameCacheTest, TextureCanBeGivenByNameOrObject) {
    writeSolidPng("sheets/other.png", 64, 32, kCyan);
    // The second argument takes the place of the atlas.png named in the list. other.png has the
    // atlas's size, so the frame rects fit it.
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("two.plist", "other.png"));
    SpriteFrame* f = cache()->getSpriteFrameByName("plain.png");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getTexture(), TextureCache::getInstance()->addImage("other.png"));

    cache()->removeSpriteFrames();
    Texture2D* tex = Texture2D::createEmpty(64, 32);
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("three.plist", tex));
    EXPECT_EQ(cache()->getSpriteFrameByName("f3.png")->getTexture(), tex);
}

TEST_F(SpriteFrameCacheTest, TextureNameDefaultsToTheListName) {
    // The picture has the list's base name, which is what the cache falls back on; a width of 64
    // shows that this file was found.
    writePng("sheets/nameless.png", 64, 32, atlasPixel);
    writeFile("sheets/nameless.plist",
              plist(frame2("n.png", "{{0,0},{8,8}}", "{0,0}", false, "{8,8}"), 2, ""));
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("nameless.plist"));
    SpriteFrame* f = cache()->getSpriteFrameByName("n.png");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getTexture()->getPixelsWide(), 64);
}

TEST_F(SpriteFrameCacheTest, SheetPicturesOutsideTheResourcesAreRefused) {
    const std::string outsideName = std::filesystem::path(dir()).filename().string() + "-sheet.png";
    const std::string outside = dir() + "/../" + outsideName;
    std::string png = pngBytes(64, 32, atlasPixel);
    FILE* f = std::fopen(outside.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
    // Two ways to reach the picture: relative, climbing from sheets to the test directory and on
    // to its parent, and absolute.
    const std::string names[] = {"../../" + outsideName,
                                 std::filesystem::weakly_canonical(outside).string()};
    int n = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Each list gets a name of its own, because a list that is already loaded is not read
        // again.
        std::string list = "evil" + std::to_string(++n) + ".plist";
        writeFile("sheets/" + list,
                  plist(frame2("e.png", "{{0,0},{8,8}}", "{0,0}", false, "{8,8}"), 2, name));
        clearLog();
        cache()->addSpriteFramesWithFile(list);
        SpriteFrame* frame = cache()->getSpriteFrameByName("e.png");
        // Several outcomes are accepted: no frame, a frame without a texture, or a texture of
        // another width. The outside picture is 64 wide, so that width is what gives it away.
        EXPECT_TRUE(frame == nullptr || frame->getTexture() == nullptr ||
                    frame->getTexture()->getPixelsWide() != 64)
            << "the outside picture was loaded";
        EXPECT_TRUE(logged(list)) << "the log names the list";
        cache()->removeSpriteFrames();
    }
    // The file lies outside the test's directory, so the test deletes it itself.
    std::filesystem::remove(outside);
}

TEST_F(SpriteFrameCacheTest, LoadingTwiceAndRemoving) {
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("two.plist"));
    // Holding the first frame keeps its address in use, so a reloaded frame could not end up with
    // the same pointer and pass for it.
    RefPtr<SpriteFrame> first = cache()->getSpriteFrameByName("plain.png");
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("two.plist"));
    EXPECT_EQ(cache()->getSpriteFrameByName("plain.png"), first.get());  // not reloaded
    EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded("two.plist"));

    ASSERT_TRUE(cache()->addSpriteFramesWithFile("three.plist"));
    cache()->removeSpriteFramesFromFile("two.plist");
    EXPECT_EQ(cache()->findSpriteFrame("plain.png"), nullptr);
    EXPECT_NE(cache()->findSpriteFrame("f3.png"), nullptr);
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded("two.plist"));

    cache()->removeSpriteFrameByName("f3-alias.png");  // by alias: the frame goes
    EXPECT_EQ(cache()->findSpriteFrame("f3.png"), nullptr);
    EXPECT_EQ(cache()->count(), 0u);
}

TEST_F(SpriteFrameCacheTest, UnusedFramesAreDropped) {
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("two.plist"));
    // The sprite has no parent, so the RefPtr has to keep it alive when the pool is cleared.
    RefPtr<Sprite> s = Sprite::createWithSpriteFrameName("trim.png");  // holds its frame
    AutoreleasePool::getInstance()->clear();                           // as at the end of a frame
    // Whether a frame is in use depends on who still holds it, so the pool's temporary references
    // must be gone first. trim.png survives through the sprite, while plain.png has no such
    // holder.
    cache()->removeUnusedSpriteFrames();
    EXPECT_NE(cache()->findSpriteFrame("trim.png"), nullptr);
    EXPECT_EQ(cache()->findSpriteFrame("plain.png"), nullptr);
}

// One broken or odd list and what loading it must give. Success and frame count are separate: a
// readable list can succeed and still add nothing.
struct BadList {
    const char* name;
    std::string content;
    bool loads;     // the call succeeds (the list is readable)
    size_t frames;  // frames that make it in
};

TEST_F(SpriteFrameCacheTest, BadListsAreRejectedOrSkippedSafely) {
    // Damage to one entry drops just that entry, so the call still returns true; an unreadable
    // list, a missing picture or an unknown format rejects the whole list with no frames.
    const BadList cases[] = {
        {"not xml", "this is not a plist", false, 0},
        {"no frames", plist("", 2, "atlas.png"), true, 0},
        {"bad rect", plist(frame2("a.png", "{{0,0},{8}}", "{0,0}", false, "{8,8}"), 2, "atlas.png"),
         true, 0},
        {"negative size",
         plist(frame2("a.png", "{{0,0},{-8,8}}", "{0,0}", false, "{8,8}"), 2, "atlas.png"), true,
         0},
        {"one good one bad",
         plist(frame2("a.png", "{{0,0},{8,8}}", "{0,0}", false, "{8,8}") +
                   frame2("b.png", "garbage", "{0,0}", false, "{8,8}"),
               2, "atlas.png"),
         true, 1},
        {"missing texture",
         plist(frame2("a.png", "{{0,0},{8,8}}", "{0,0}", false, "{8,8}"), 2, "gone.png"), false, 0},
        {"unknown format",
         plist(frame2("a.png", "{{0,0},{8,8}}", "{0,0}", false, "{8,8}"), 7, "atlas.png"), false,
         0},
    };
    int i = 0;
    for (const BadList& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh file name per case, bad0 to bad6, so the record of loaded lists cannot answer
        // for a later case.
        std::string file = "bad" + std::to_string(i++) + ".plist";
        writeFile("sheets/" + file, c.content);
        cache()->removeSpriteFrames();
        EXPECT_EQ(cache()->addSpriteFramesWithFile(file), c.loads);
        EXPECT_EQ(cache()->count(), c.frames);
    }
    EXPECT_FALSE(cache()->addSpriteFramesWithFile("missing.plist"));
    EXPECT_TRUE(logged("missing.plist"));
}
