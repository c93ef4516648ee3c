// Labels: TTF text round trip, layout and alignment; bitmap-font glyph placement with kerning
// and new lines; character-map glyph mapping.

#include <cstdio>
#include <filesystem>
#include <vector>

#include "MediaTestSupport.h"
#include "engine/base/Redraw.h"
#include "engine/base/Ref.h"
#include "engine/base/TextProvider.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture2D.h"
#include "engine/text/LabelAtlas.h"
#include "engine/text/LabelBMFont.h"
#include "engine/text/LabelTTF.h"

using namespace ze;
using namespace mediatest;

namespace {

// Checks three kinds of label: text rendered from a TrueType font, text set from a bitmap font's
// glyphs, and text mapped onto the cells of a character picture. The fixtures write their fonts
// and pictures into the test's own directory and add its fonts folder to the search path, so
// labels are created by bare file name. Layout is checked on the numbers that the labels report,
// and drawing by rendering a label and sampling pixels. The hand-made font and cell picture have
// known sizes and colours, so the expected positions can be worked out by hand.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class LabelTest : public MediaTest {
  protected:
    // The copy throws if the system font is missing, so the tests then fail here and not later
    // with odd text sizes.
    void SetUp() override {
        MediaTest::SetUp();
        std::filesystem::create_directories(path("fonts"));
        std::filesystem::copy_file(kDejaVu, path("fonts/Test.ttf"));
        FileUtils::getInstance()->addSearchPath("fonts");
    }
    // The font cache outlives a single test, so it is emptied before the base fixture goes, and
    // the next test starts without fonts or pictures from this one.
    void TearDown() override {
        LabelTTF::purgeFontCache();
        MediaTest::TearDown();
    }
    // The pixel bytes of a picture, row by row.
    static std::vector<uint8_t> surfaceBytes(SDL_Surface* s) {
        std::vector<uint8_t> out;
        if (!s) return out;
        for (int y = 0; y < s->h; ++y) {
            // Rows are pitch bytes apart, which can be more than the width needs. Copying w × 4
            // bytes, for four bytes a pixel, keeps the padding out of the comparison.
            const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
            out.insert(out.end(), row, row + s->w * 4);
        }
        return out;
    }
    // Leftmost and rightmost columns holding ink (red > 128) in a screenshot, or -1.
    static std::pair<int, int> inkColumns(SDL_Surface* s) {
        // Columns are scanned from left to right: the first with ink sets lo once, and later ones
        // move hi along. One inked pixel settles a column, hence the break. Without ink both stay
        // at −1.
        int lo = -1, hi = -1;
        for (int x = 0; x < s->w; ++x)
            for (int y = 0; y < s->h; ++y)
                if (pixelAt(s, x, y).r > 128) {
                    if (lo < 0) lo = x;
                    hi = x;
                    break;
                }
        return {lo, hi};
    }
};

}  // namespace

TEST_F(LabelTest, TtfTextRoundTripsAndIsReadableAsText) {
    RefPtr<LabelTTF> label = LabelTTF::create("Coins 120", "Test.ttf", 30);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getString(), "Coins 120");
    // Goes through Node first, so that the cast has to find the text interface at run time, as
    // code holding just a Node would.
    TextProvider* text = dynamic_cast<TextProvider*>(static_cast<Node*>(label.get()));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "Coins 120");
    Size one = label->getContentSize();
    EXPECT_GT(one.width, 60);
    EXPECT_GT(one.height, 25);
    EXPECT_LT(one.height, 60);

    label->setString("Coins 120000");
    EXPECT_GT(label->getContentSize().width, one.width);
    label->setString("Coins\n120");
    EXPECT_EQ(label->getLineCount(), 2u);
    // Two lines need not be exactly twice as high as one, so 1.8 leaves room for the line spacing.
    EXPECT_GT(label->getContentSize().height, one.height * 1.8f);
    label->setString("");
    EXPECT_EQ(label->getContentSize(), Size(0, 0));
    EXPECT_EQ(text->getString(), "");
    EXPECT_FALSE(logged("using"));  // the font was found
}

TEST_F(LabelTest, MissingFontFallsBackWithALogLine) {
    RefPtr<LabelTTF> label = LabelTTF::create("Hello", "NoSuchFont.ttf", 24);
    ASSERT_TRUE(label);
    EXPECT_TRUE(logged("NoSuchFont.ttf"));
    EXPECT_GT(label->getContentSize().width, 20);
    writeFile("fonts/Broken.ttf", "not a font");
    RefPtr<LabelTTF> broken = LabelTTF::create("Hello", "Broken.ttf", 24);
    ASSERT_TRUE(broken);
    EXPECT_TRUE(logged("Broken.ttf"));
    // A missing font and an unreadable one end in the same fallback, so the same text at the same
    // size measures the same.
    EXPECT_EQ(broken->getContentSize(), label->getContentSize());
}

TEST_F(LabelTest, DimensionsWrapWordsAndAlignLines) {
    // A height of 0 leaves the label free to grow downwards, while the width stays at 100 even
    // where the wrapped lines are shorter.
    RefPtr<LabelTTF> label = LabelTTF::create("one two three four five six", "Test.ttf", 20,
                                              Size(100, 0), TextHAlignment::LEFT);
    ASSERT_TRUE(label);
    EXPECT_GE(label->getLineCount(), 3u);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 100);

    struct Case {
        TextHAlignment align;
        int minLeft, maxRight;  // ink must lie within these screen columns
    };
    // The box is 200 wide and starts at x 28, so it covers 28 to 228 with its middle at 128. The
    // three windows are its left part, 38 columns to either side of the middle, and its right
    // part.
    const Case cases[] = {{TextHAlignment::LEFT, 28, 100},
                          {TextHAlignment::CENTER, 90, 166},
                          {TextHAlignment::RIGHT, 156, 228}};
    for (const Case& c : cases) {
        RefPtr<LabelTTF> l =
            LabelTTF::create("ii", "Test.ttf", 20, Size(200, 40), c.align, TextVAlignment::CENTER);
        // Red, because inkColumns looks at the red channel.
        l->setColor(Color3B::RED);
        l->setAnchorPoint(Vec2(0, 0));
        l->setPosition(28, 100);
        Surface shot = render(l.get());
        auto [lo, hi] = inkColumns(shot.get());
        SCOPED_TRACE(static_cast<int>(c.align));
        // Without any ink lo would be −1, and the upper limits below would hold for an empty
        // picture.
        ASSERT_GE(lo, 0);
        EXPECT_GE(lo, c.minLeft);
        EXPECT_LE(hi, c.maxRight);
        EXPECT_LT(hi - lo, 40);
    }
}

TEST_F(LabelTest, TtfColourTintsTheText) {
    RefPtr<LabelTTF> label = LabelTTF::create("MMMM", "Test.ttf", 40);
    label->setColor(Color3B(0, 200, 50));
    label->setPosition(128, 128);
    Surface shot = render(label.get());
    int inked = 0, wrong = 0;
    for (int y = 0; y < kScreen; ++y)
        for (int x = 0; x < kScreen; ++x) {
            Color4B c = pixelAt(shot.get(), x, y);
            // A green above 150 picks out pixels close to full colour (200) and passes over the
            // dim edges of the letters. In those, red must stay near 0 and blue near 50.
            if (c.g > 150) {
                ++inked;
                if (c.r > 10 || c.b > 60) ++wrong;
            }
        }
    EXPECT_GT(inked, 100);
    EXPECT_EQ(wrong, 0);
}

// Small texts already rendered are shared: the same text, font, size, box and alignment give
// the same picture; any one of them different gives a picture of its own, and a label whose
// text changes leaves the others' picture as it was.
TEST_F(LabelTest, TheSameSmallTextSharesOnePictureAndOthersGetTheirOwn) {
    RefPtr<LabelTTF> first = LabelTTF::create("12/30", "Test.ttf", 20);
    ASSERT_TRUE(first && first->getTexture());
    Texture2D* picture = first->getTexture();
    // A copy of the bytes, taken before other labels are made, so that a later change to the
    // shared picture would show.
    const std::vector<uint8_t> pixels = surfaceBytes(picture->getSurface());
    struct Case {
        const char* what;
        const char* text;
        float size;
        Size box;
        TextHAlignment align;
        bool shared;
    };
    const Case cases[] = {
        {"the same", "12/30", 20, Size(), TextHAlignment::CENTER, true},
        {"another text", "13/30", 20, Size(), TextHAlignment::CENTER, false},
        {"another size", "12/30", 21, Size(), TextHAlignment::CENTER, false},
        {"a box", "12/30", 20, Size(60, 0), TextHAlignment::CENTER, false},
        {"a box, another alignment", "12/30", 20, Size(60, 0), TextHAlignment::LEFT, false},
    };
    for (const Case& c : cases) {
        RefPtr<LabelTTF> other = LabelTTF::create(c.text, "Test.ttf", c.size, c.box, c.align);
        ASSERT_TRUE(other && other->getTexture()) << c.what;
        EXPECT_EQ(other->getTexture() == picture, c.shared) << c.what;
        if (c.shared) {
            EXPECT_EQ(other->getContentSize(), first->getContentSize()) << c.what;
            EXPECT_EQ(other->getLineCount(), first->getLineCount()) << c.what;
        }
    }
    // Starts out with the text of the shared picture and then changes it. The label must move to
    // another picture and not draw over the one that first still shows.
    RefPtr<LabelTTF> second = LabelTTF::create("12/30", "Test.ttf", 20);
    second->setString("30/30");
    EXPECT_NE(second->getTexture(), picture);
    EXPECT_EQ(first->getTexture(), picture);
    EXPECT_EQ(surfaceBytes(picture->getSurface()), pixels);
    // Rendered afresh, the text comes out the same as the shared picture.
    LabelTTF::purgeFontCache();
    RefPtr<LabelTTF> fresh = LabelTTF::create("12/30", "Test.ttf", 20);
    ASSERT_TRUE(fresh && fresh->getTexture());
    // A different texture object with equal pixels: the purge emptied the store of shared
    // pictures, and rendering gives the same result again.
    EXPECT_NE(fresh->getTexture(), picture);
    EXPECT_EQ(surfaceBytes(fresh->getTexture()->getSurface()), pixels);
}

// A hand-made bitmap font: 'A' red and 'V' green on a 32 × 16 page; kerning A→V = −3.
class BMFontTest : public LabelTest {
  protected:
    void SetUp() override {
        LabelTest::SetUp();
        // The picture matches the glyph boxes below: columns 0 to 9 belong to A, 10 to 19 to V,
        // and the rest is transparent.
        writePng("fonts/page.png", 32, 16, [](int x, int) {
            return x < 10   ? Color4B(255, 0, 0, 255)
                   : x < 20 ? Color4B(0, 255, 0, 255)
                            : Color4B(0, 0, 0, 0);
        });
        // The description measures y downwards from the top of the line, whereas the labels report
        // rectangles with y upwards. Its lines end in a carriage return and a line feed, so the
        // reader has to cope with both.
        writeFile("fonts/test.fnt",
                  "info face=\"Test Face\" size=16 bold=0 italic=0 charset=\"\" unicode=1 "
                  "stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=1,1\r\n"
                  "common lineHeight=16 base=13 scaleW=32 scaleH=16 pages=1 packed=0\r\n"
                  "page id=0 file=\"page.png\"\r\n"
                  "chars count=3\r\n"
                  "char id=65   x=0  y=0 width=10 height=12 xoffset=1 yoffset=2 xadvance=12 "
                  "page=0 chnl=15\r\n"
                  "char id=86   x=10 y=0 width=10 height=12 xoffset=0 yoffset=2 xadvance=11 "
                  "page=0 chnl=15\r\n"
                  "char id=32   x=0  y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=5 "
                  "page=0 chnl=15\r\n"
                  "kernings count=1\r\n"
                  "kerning first=65 second=86 amount=-3\r\n");
    }
};

TEST_F(BMFontTest, GlyphsArePlacedWithOffsetsAndKerning) {
    // The cursor runs 0, 12, 20, 32. V starts at 12 − 3 = 9 and moves the cursor to 9 + 11 = 20,
    // and the second A stands at 20 + 1 = 21. The pair from V to A has no kerning entry, so
    // nothing is taken off there.
    RefPtr<LabelBMFont> label = LabelBMFont::create("AVA", "test.fnt");
    ASSERT_TRUE(label);
    const auto& g = label->getGlyphs();
    ASSERT_EQ(g.size(), 3u);
    // y up: line height 16, glyph top at yoffset 2, height 12 → bottom at 16 − 14 = 2.
    EXPECT_EQ(g[0].rect, Rect(1, 2, 10, 12));
    EXPECT_EQ(g[1].rect, Rect(12 - 3, 2, 10, 12));  // kerning pulls V left
    EXPECT_EQ(g[2].rect, Rect(12 - 3 + 11 + 1, 2, 10, 12));
    EXPECT_EQ(g[1].source, Rect(10, 0, 10, 12));
    // Width: the cursor after the last advance (32) vs the last glyph's edge (31).
    EXPECT_EQ(label->getContentSize(), Size(32, 16));
    EXPECT_EQ(label->getString(), "AVA");
}

TEST_F(BMFontTest, NewLinesStackAndAlignmentShiftsShorterLines) {
    struct Case {
        TextHAlignment align;
        float secondLineX;
    };
    // Lines "AV" (20 wide) and "A" (12 wide).
    for (Case c : {Case{TextHAlignment::LEFT, 1}, Case{TextHAlignment::CENTER, 5},
                   Case{TextHAlignment::RIGHT, 9}}) {
        RefPtr<LabelBMFont> label = LabelBMFont::create("AV\nA", "test.fnt", 0, c.align);
        const auto& g = label->getGlyphs();
        // The new line makes no glyph, so index 2 is the A of the second line.
        ASSERT_EQ(g.size(), 3u);
        EXPECT_EQ(label->getContentSize(), Size(20, 32));
        EXPECT_FLOAT_EQ(g[0].rect.origin.y, 18);  // first line on top
        EXPECT_FLOAT_EQ(g[2].rect.origin.y, 2);
        // The second line is 8 narrower than the first. Centring moves it by 4 and right alignment
        // by 8, and the A's own offset of 1 comes on top, giving 5 and 9.
        EXPECT_FLOAT_EQ(g[2].rect.origin.x, c.secondLineX);
    }
    RefPtr<LabelBMFont> wide = LabelBMFont::create("A", "test.fnt", 40, TextHAlignment::CENTER);
    EXPECT_EQ(wide->getContentSize(), Size(40, 16));
    // The given width of 40 counts and not the text's 12: (40 − 12) / 2 = 14, plus the offset of
    // 1.
    EXPECT_FLOAT_EQ(wide->getGlyphs()[0].rect.origin.x, 14 + 1);
}

TEST_F(BMFontTest, AWidthBreaksLinesAtSpaces) {
    // Breaks are chosen by advances (A 12, V 11, space 5): "AV" 23, "AVAV" 46.
    struct Case {
        float width;
        size_t lines;
    };
    // The 40 case fits exactly, since 23 + 5 + 12 = 40, so a line may be as wide as the limit.
    const Case cases[] = {
        {0, 1},    // no width: one line
        {100, 1},  // all fits (23 + 5 + 12 + 5 + 46 = 91)
        {40, 2},   // "AV A" (40) | "AVAV" (46)
        {30, 3},   // "AV" | "A" | "AVAV" (a word wider than the width keeps its own line)
    };
    for (const Case& c : cases) {
        RefPtr<LabelBMFont> label = LabelBMFont::create("AV A AVAV", "test.fnt", c.width);
        ASSERT_TRUE(label);
        EXPECT_FLOAT_EQ(label->getContentSize().height, 16.f * c.lines) << c.width;
        EXPECT_EQ(label->getString(), "AV A AVAV");  // the text itself is kept
        // Lines are stacked upwards from the bottom of the label, so the last glyph has its lower
        // edge at 2 however many lines there are.
        if (c.width > 0 && c.lines > 1) {
            // The last glyph starts its line at the left edge plus its offset.
            EXPECT_FLOAT_EQ(label->getGlyphs().back().rect.origin.y, 2) << c.width;
        }
    }
}

TEST_F(BMFontTest, UnknownCharactersAreSkippedAndSpacesAdvance) {
    RefPtr<LabelBMFont> label = LabelBMFont::create("A?A A", "test.fnt");
    const auto& g = label->getGlyphs();
    // The glyphs are A, A, space and A. The question mark is not in the font, so it adds neither a
    // glyph nor an advance, and the second A follows at 12 + 1 = 13.
    ASSERT_EQ(g.size(), 4u);  // the space has an empty picture but still counts as a glyph
    EXPECT_TRUE(logged("?"));
    EXPECT_FLOAT_EQ(g[1].rect.origin.x, 13);  // right after the first A
    // Two advances of 12, the space's 5 and the offset of 1 make 30.
    EXPECT_FLOAT_EQ(g[3].rect.origin.x, 12 + 12 + 5 + 1);
}

TEST_F(BMFontTest, GlyphsAreDrawnFromThePage) {
    RefPtr<LabelBMFont> label = LabelBMFont::create("AV", "test.fnt");
    label->setAnchorPoint(Vec2(0, 0));
    label->setScale(2);
    label->setPosition(100, 100);
    Surface shot = render(label.get());
    // 'A' spans x 1..11, y 2..14 (label units) → world 102..122, 104..128.
    EXPECT_TRUE(near(worldPixel(shot.get(), 110, 115), Color4B(255, 0, 0, 255), 20));
    // 'V' spans x 9..19 → world 118..138; past the A at 130.
    EXPECT_TRUE(near(worldPixel(shot.get(), 132, 115), Color4B(0, 255, 0, 255), 20));
    // Just below the glyphs, which start at 104, so the background shows.
    EXPECT_TRUE(near(worldPixel(shot.get(), 110, 101), Color4B(0, 0, 0, 255), 20));
}

TEST_F(BMFontTest, PagePicturesOutsideTheResourcesAreRefused) {
    // The picture lies beside the test's directory, and its name contains that directory's name,
    // so that tests running at the same time do not overwrite each other's file.
    const std::string outsideName = std::filesystem::path(dir()).filename().string() + "-page.png";
    const std::string outside = dir() + "/../" + outsideName;
    // Blue appears neither in the font's own page nor in the background, so any strong blue on the
    // screen must come from this picture.
    std::string png = pngBytes(32, 16, [](int, int) { return Color4B(0, 0, 255, 255); });
    FILE* f = std::fopen(outside.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
    std::string font = FileUtils::getInstance()->getStringFromFile(path("fonts/test.fnt"));
    // Two relative paths that climb a different number of folders, and one absolute path.
    const std::string pages[] = {"../../../../" + outsideName, "../" + outsideName,
                                 std::filesystem::weakly_canonical(outside).string()};
    int n = 0;
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        // A new name for each round, so that a font loaded in an earlier round cannot stand in for
        // this one.
        std::string name = "evil" + std::to_string(++n) + ".fnt";
        std::string text = font;
        text.replace(text.find("page.png"), 8, page);
        writeFile("fonts/" + name, text);
        // The log is emptied so that the line found below belongs to this round.
        clearLog();
        RefPtr<LabelBMFont> label = LabelBMFont::create("AV", name);
        // The label is still created when its page picture is refused; what is missing is the
        // picture.
        ASSERT_TRUE(label);
        Surface shot = render(label.get());
        for (int x = 0; x < kScreen; x += 4)
            for (int y = 0; y < kScreen; y += 4)
                ASSERT_LT(worldPixel(shot.get(), x, y).b, 100) << "the outside page was drawn";
        EXPECT_TRUE(logged(name)) << "the log names the font";
    }
    // The file lies outside the test's directory, so it is removed here by hand.
    std::filesystem::remove(outside);
}

TEST_F(BMFontTest, BadFontFilesGiveNoLabel) {
    writeFile("fonts/empty.fnt", "");
    writeFile("fonts/nochars.fnt", "common lineHeight=10 base=8\n");
    writeFile("fonts/junk.fnt", "char id=abc x=-5\ncommon lineHeight=zz\n\x01\x02 = = =\n");
    // Covers an empty file, one without characters, one with values that are not numbers, and one
    // that does not exist. They all give nullptr and a log line with the file's name, rather than
    // a label without glyphs.
    for (const char* f : {"empty.fnt", "nochars.fnt", "junk.fnt", "missing.fnt"}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(LabelBMFont::create("A", f), nullptr);
        EXPECT_TRUE(logged(f));
    }
}

// Character map 40 × 20: 4 columns × 2 rows of 10 × 10 cells, each its own colour.
class AtlasTest : public LabelTest {
  protected:
    // The cell number must be 0 to 7, as it indexes the table directly.
    static Color4B cellColor(unsigned cell) {
        static const Color4B colors[] = {
            {255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},     {255, 255, 0, 255},
            {255, 0, 255, 255}, {0, 255, 255, 255}, {255, 255, 255, 255}, {128, 128, 128, 255}};
        return colors[cell];
    }
    void SetUp() override {
        LabelTest::SetUp();
        writePng("fonts/digits.png", 40, 20, [](int x, int y) {
            // Cells are numbered row by row from the top left: the pixel at x 25, y 13 lies in
            // column 2 of row 1, so in cell 2 + 4 = 6.
            return cellColor(static_cast<unsigned>(x / 10 + (y / 10) * 4));
        });
    }
};

TEST_F(AtlasTest, CharactersMapToCellsFromTheStartCharacter) {
    RefPtr<LabelAtlas> label = LabelAtlas::create("0371", "digits.png", 10, 10, '0');
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getCapacity(), 8u);
    // A cell is the character's distance from the start character, so with '0' as the start the
    // eight cells serve '0' to '7'.
    EXPECT_EQ(label->getGlyphCells(), (std::vector<unsigned>{0, 3, 7, 1}));
    EXPECT_EQ(label->getContentSize(), Size(40, 10));
    // Cell 5 is column 1 of row 1, hence the origin at 10, 10.
    EXPECT_EQ(label->cellRect(5), Rect(10, 10, 10, 10));
    label->setString("29:8");  // '9', ':' and '8' lie past the 8 cells of the map
    EXPECT_EQ(label->getGlyphCells(), (std::vector<unsigned>{2}));
    EXPECT_EQ(label->getContentSize(), Size(10, 10));
    // The characters left out are logged together in one piece, while getString() goes on
    // answering the full text.
    EXPECT_TRUE(logged("9:8"));
    EXPECT_EQ(label->getString(), "29:8");
}

TEST_F(AtlasTest, NewTextAsksForARedrawAndTheSameTextDoesNot) {
    RefPtr<LabelAtlas> label = LabelAtlas::create("12", "digits.png", 10, 10, '0');
    ASSERT_TRUE(label);
    // Creating the label may have asked for a redraw, so that request is taken away before
    // setString is watched.
    takeRedrawRequest();
    label->setString("12");
    EXPECT_FALSE(isRedrawRequested());
    label->setString("13");
    EXPECT_TRUE(isRedrawRequested());
}

TEST_F(AtlasTest, SkippedCharactersTakeNoRoomAndGlyphsDraw) {
    RefPtr<LabelAtlas> label = LabelAtlas::create("5/2", "digits.png", 10, 10, '0');
    ASSERT_TRUE(label);
    // A character below the start would give a negative distance, so it has to be skipped just
    // like one past the end.
    EXPECT_EQ(label->getGlyphCells(), (std::vector<unsigned>{5, 2}));  // '/' is below '0'
    EXPECT_EQ(label->getContentSize(), Size(20, 10));
    label->setPosition(100, 100);
    Surface shot = render(label.get());
    EXPECT_TRUE(near(worldPixel(shot.get(), 105, 105), cellColor(5), 20))
        << describe(worldPixel(shot.get(), 105, 105));
    // The 2 is drawn directly after the 5, in the ten pixels from 110 on, without a gap for the
    // skipped character. At 125 the text has ended and the background shows.
    EXPECT_TRUE(near(worldPixel(shot.get(), 115, 105), cellColor(2), 20));
    EXPECT_TRUE(near(worldPixel(shot.get(), 125, 105), Color4B(0, 0, 0, 255), 20));
    EXPECT_EQ(LabelAtlas::create("1", "no-map.png", 10, 10, '0'), nullptr);
    // A cell width of 0 is refused, since the picture could not be divided into columns with it.
    EXPECT_EQ(LabelAtlas::create("1", "digits.png", 0, 10, '0'), nullptr);
}
