// Numbers drawn from the generated atlases: digits read as one number (no gap between their
// cells but the outlines' margin), and the dialogs' level titles keep the level number close to
// the word "Level" while it stays centred where the dialogs put it.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Classes/dialogs/DialogParts.h"
#include "Classes/ui/NumberLabelAtlas.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/text/LabelTTF.h"
#include "support/ArtFixture.h"

namespace {

using artfixture::ArtTest;

class NumberPicturesTest : public ArtTest {
  protected:
    // The drawn screen's columns (x, design points) that differ from `empty` between rows
    // top..bottom (rows of the picture, top first).
    static std::vector<int> inkColumns(SDL_Surface* shown, SDL_Surface* empty, int top,
                                       int bottom) {
        std::vector<int> cols;
        for (int x = 0; x < shown->w; ++x)
            for (int y = std::max(0, top); y < std::min(shown->h, bottom); ++y) {
                const auto* a = static_cast<const uint8_t*>(shown->pixels) + y * shown->pitch;
                const auto* b = static_cast<const uint8_t*>(empty->pixels) + y * empty->pitch;
                if (std::memcmp(a + x * 4, b + x * 4, 4) != 0) {
                    cols.push_back(x);
                    break;
                }
            }
        return cols;
    }
};

// Of each cell of an atlas, the clear columns left and right of the digit's ink.
struct Margins {
    int left, right;
};
std::vector<Margins> cellMargins(ze::Texture2D* atlas, int cellW, int cellH) {
    std::vector<Margins> out;
    SDL_Surface* s = atlas->getSurface();
    for (int c = 0; c * cellW < atlas->getPixelsWide(); ++c) {
        int lo = cellW, hi = -1;
        for (int y = 0; y < cellH && y < s->h; ++y)
            for (int x = 0; x < cellW; ++x) {
                const auto* p =
                    static_cast<const uint8_t*>(s->pixels) + y * s->pitch + (c * cellW + x) * 4;
                if (p[3] > 0) lo = std::min(lo, x), hi = std::max(hi, x);
            }
        out.push_back({lo, cellW - 1 - hi});
    }
    return out;
}

// A label puts each digit one cell after the last: between two digits there is only what their
// cells leave clear beside the ink, a few pixels (the outlines' margin), for every digit.
TEST_F(NumberPicturesTest, DigitsFillTheirCellsSoANumberReadsAsOne) {
    struct Atlas {
        const char* file;
        int w, h;
    };
    const Atlas atlases[] = {
        {"number_moves.png", 90, 102}, {"number_level.png", 74, 86}, {"number_bonus.png", 96, 100}};
    for (const Atlas& a : atlases) {
        ze::Texture2D* t = ze::TextureCache::getInstance()->addImage(a.file);
        ASSERT_NE(t, nullptr) << a.file;
        ASSERT_NE(t->getSurface(), nullptr) << a.file;
        ASSERT_EQ(t->getPixelsWide(), a.w * 10) << a.file;
        const std::vector<Margins> m = cellMargins(t, a.w, a.h);
        ASSERT_EQ(m.size(), 10u);
        for (int d = 0; d < 10; ++d) {
            EXPECT_LE(m[d].left, 3) << a.file << " digit " << d;
            EXPECT_LE(m[d].right, 3) << a.file << " digit " << d;
        }
    }
}

// The title's number is centred 1.4 title widths from the title's left edge (shifted for levels
// above 100). Drawn as the dialogs draw it, the gap from the word's ink to the number's ink is
// never negative, and from two digits on (and for every level past 100) it is at most one and a
// half spaces of the title's font. One-digit numbers are a digit's advance narrower than level
// 100's, which must not touch the word: their gap is that much wider at most.
TEST_F(NumberPicturesTest, TheLevelTitleKeepsItsNumberCloseToTheWord) {
    // A space of the title's font, scaled to the word: the font's space over its "Level", times
    // the title's own ink width.
    ze::LabelTTF* space = ze::LabelTTF::create("Level Level", "DR_Agu.ttf", 100);
    ze::LabelTTF* word = ze::LabelTTF::create("LevelLevel", "DR_Agu.ttf", 100);
    ASSERT_TRUE(space && word);
    const float spacePerWord = (space->getContentSize().width - word->getContentSize().width) /
                               (word->getContentSize().width / 2);
    ASSERT_GT(spacePerWord, 0.05f);
    ASSERT_LT(spacePerWord, 0.3f);

    ze::Node* panel = ze::Node::create();
    panel->setContentSize(ze::Size(600, 800));
    panel->setPosition(126, 168);
    m_scene->addChild(panel);
    auto capture = [] { return screens::capture(); };
    const screens::Surface empty = capture();
    ASSERT_TRUE(empty);

    struct Case {
        int level;
        bool withinLimit;
    };
    const Case cases[] = {{1, false},  {7, false},  {10, true},  {23, true}, {99, true},
                          {100, true}, {101, true}, {188, true}, {250, true}};
    float digitAdvance = 0;
    for (const Case& c : cases) {
        ze::Sprite* title = DialogParts::addLevelTitle(panel, c.level);
        ASSERT_NE(title, nullptr);
        auto* number = dynamic_cast<NumberLabelAtlas*>(title->getChildByTag(1));
        ASSERT_NE(number, nullptr);
        // The rows of the title, top first.
        const ze::Rect box = title->getBoundingBox();
        const ze::Vec2 low = panel->convertToWorldSpace(ze::Vec2(box.getMinX(), box.getMinY()));
        const int top = 1136 - static_cast<int>(low.y + box.size.height),
                  bottom = 1136 - static_cast<int>(low.y);
        number->setVisible(false);
        const screens::Surface wordOnly = capture();
        number->setVisible(true);
        const screens::Surface both = capture();
        const std::vector<int> wordInk = inkColumns(wordOnly.get(), empty.get(), top, bottom);
        const std::vector<int> numberInk = inkColumns(both.get(), wordOnly.get(), top, bottom);
        ASSERT_FALSE(wordInk.empty() || numberInk.empty())
            << c.level << ": " << wordInk.size() << " " << numberInk.size() << " rows " << top
            << "-" << bottom;
        const int gap = numberInk.front() - wordInk.back() - 1;
        const float limit =
            1.5f * spacePerWord * static_cast<float>(wordInk.back() - wordInk.front() + 1);
        digitAdvance = number->getItemWidth() * number->getScaleX();
        EXPECT_GE(gap, 1) << "level " << c.level << ": the number touches the word";
        EXPECT_LE(gap, c.withinLimit ? limit : limit + digitAdvance)
            << "level " << c.level << ", 1.5 spaces: " << limit;
        panel->removeAllChildren();
    }
    EXPECT_GT(digitAdvance, 0);
}

}  // namespace
