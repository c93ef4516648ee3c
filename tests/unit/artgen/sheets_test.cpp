// The sprite sheets, number atlases, bitmap font and map positions the art generator wrote:
// property lists that parse, frames inside their atlases, names unique across sheets, and the
// geometry the board and the labels rely on.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/board/BoxBg.h"
#include "engine/base/Ref.h"
#include "generated_resources.h"

namespace {

namespace fs = std::filesystem;
using generated::dictEntries;
using generated::plistRoot;
using generated::resourcesRoot;

// Base names of the property lists under xhdpi. The order matters when two sheets carry the same
// frame name: the catalogue keeps the frame of the sheet listed first and records the later one as
// a duplicate. A sheet added here is picked up by the parsing, uniqueness, trim and padding tests
// with no further change.
const char* const kSheets[] = {"UI",   "UI2",   "UI3",    "UI4",    "UI5", "shop",
                               "help", "fruit", "fruit2", "fruit3", "map", "stageUI"};
// Side of a board cell in pixels. It is odd, so kCell / 2 = 34 is the exact middle of pixels 0 to
// 68, which the centre probes below rely on.
constexpr int kCell = 69;
// Width of the border on a closed side. A piece closed on the left and the right is therefore 69 +
// 2 * 6 = 81 wide.
constexpr int kBand = 6;

// All zero by default, and the catalogue reads a zero width as "the key was missing".
struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};

// "{a,b}" or "{{a,b},{c,d}}" → numbers.
std::vector<double> numbers(const std::string& s) {
    // Braces and spaces go first so that nesting does not matter: "{{1, 2}, {3, 4}}" becomes
    // "1,2,3,4". An empty string gives an empty vector, and callers check the count before
    // indexing. An item that is not a number makes std::stod throw.
    std::string clean;
    for (char c : s)
        if (c != '{' && c != '}' && c != ' ') clean += c;
    std::vector<double> out;
    std::stringstream ss(clean);
    std::string item;
    while (std::getline(ss, item, ',')) out.push_back(std::stod(item));
    return out;
}

// Anything but exactly four numbers gives the zero rectangle, so a missing key and a wrongly
// shaped value look the same to the caller.
Rect rectOf(const std::string& s) {
    const auto n = numbers(s);
    return n.size() == 4 ? Rect{n[0], n[1], n[2], n[3]} : Rect{};
}

// Sole owner of a decoded picture, so it can be moved but not copied. Without a surface both sizes
// are 0.
struct Picture {
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface{nullptr, SDL_FreeSurface};
    int w() const { return surface ? surface->w : 0; }
    int h() const { return surface ? surface->h : 0; }
    // Checks neither the surface nor the bounds; callers must have done both. Rows are stepped by
    // pitch, not by w * 4, because SDL may pad them.
    uint8_t alphaAt(int x, int y) const {
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        return row[x * 4 + 3];
    }
};

Picture loadPicture(const fs::path& path) {
    Picture p;
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return p;
    // alphaAt reads byte 3 of each four-byte pixel as alpha. SDL_PIXELFORMAT_RGBA32 has that byte
    // order on every platform, whatever format the file was decoded to. If the conversion fails
    // the surface stays null, just as when loading fails.
    p.surface.reset(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0));
    // The conversion made a new surface, so the decoded one has to be released separately.
    SDL_FreeSurface(raw);
    return p;
}

// One frame in a common form, whichever plist format it came from. The width and height in frame
// are those of the upright picture even when rotated is set, so the area taken up in the atlas is
// then h by w. colorRect is measured from the source picture's top left with y down, while offY
// counts upwards.
struct FrameInfo {
    std::string sheet;
    Rect frame;
    bool rotated = false;
    Rect colorRect;
    double srcW = 0, srcH = 0;
    double offX = 0, offY = 0;
};

// What one plist and its picture gave. A sheet that could not be read is still kept, with parsed
// left false, so that a test can name it.
struct Sheet {
    std::string name;
    bool parsed = false;
    int format = 0;
    std::string texture;
    double sizeW = 0, sizeH = 0;
    Picture atlas;
    std::vector<std::string> frameNames;
};

// Frames of all sheets share one map keyed by name alone, which is why names have to be unique
// across sheets.
struct Catalog {
    std::vector<Sheet> sheets;
    std::map<std::string, FrameInfo> frames;
    std::vector<std::string> duplicates;
    // The pointer goes into the vector, so it is good only while sheets is not changed. The shared
    // catalogue is const once built, so pointers from it stay valid.
    const Sheet* sheet(const std::string& name) const {
        for (const Sheet& s : sheets)
            if (s.name == name) return &s;
        return nullptr;
    }
};

// Loads every sheet once for the whole test binary.
const Catalog& catalog() {
    // A function-local static is built on the first call and then reused, so each atlas is decoded
    // once. The resources directory is read at that moment, and the result is not refreshed for
    // later tests.
    static const Catalog c = [] {
        Catalog cat;
        const fs::path xhdpi = resourcesRoot() / "xhdpi";
        for (const char* name : kSheets) {
            Sheet s;
            s.name = name;
            pugi::xml_document doc;
            // The document owns the tree that every node below refers to, so it has to live until
            // the end of the iteration. Only text and numbers are copied out into the sheet and
            // its frames.
            const pugi::xml_node root = plistRoot(doc, xhdpi / (s.name + ".plist"));
            const auto entries = dictEntries(root);
            const auto frames = entries.find("frames");
            const auto meta = entries.find("metadata");
            if (root && frames != entries.end() && meta != entries.end()) {
                s.parsed = true;
                const auto m = dictEntries(meta->second);
                // The format has to be known before the frames are read, because it decides which
                // key names are looked up. Without the key it stays 0 and the frames are read with
                // the format 2 names.
                if (auto f = m.find("format"); f != m.end()) s.format = f->second.text().as_int();
                if (auto t = m.find("textureFileName"); t != m.end())
                    s.texture = t->second.text().get();
                if (auto z = m.find("size"); z != m.end()) {
                    const auto n = numbers(z->second.text().get());
                    // A size without exactly two numbers stays 0 x 0 and then shows up as a
                    // mismatch with the atlas picture.
                    if (n.size() == 2) {
                        s.sizeW = n[0];
                        s.sizeH = n[1];
                    }
                }
                for (const auto& [fname, node] : dictEntries(frames->second)) {
                    const auto p = dictEntries(node);
                    // Looks up a value under its format 2 name (k2) or its format 3 name (k3). A
                    // missing key gives an empty string, which numbers() turns into no numbers, so
                    // the fields concerned keep their zeros.
                    auto text = [&](const char* k2, const char* k3) -> std::string {
                        auto it = p.find(s.format == 3 ? k3 : k2);
                        return it == p.end() ? "" : it->second.text().get();
                    };
                    FrameInfo fi;
                    fi.sheet = s.name;
                    fi.frame = rectOf(text("frame", "textureRect"));
                    auto rot = p.find(s.format == 3 ? "textureRotated" : "rotated");
                    // A property list writes a boolean as an element, <true/> or <false/>, so the
                    // value is in the element's name and not in its text.
                    fi.rotated = rot != p.end() && std::string(rot->second.name()) == "true";
                    const auto src = numbers(text("sourceSize", "spriteSourceSize"));
                    if (src.size() == 2) {
                        fi.srcW = src[0];
                        fi.srcH = src[1];
                    }
                    const auto off = numbers(text("offset", "spriteOffset"));
                    if (off.size() == 2) {
                        fi.offX = off[0];
                        fi.offY = off[1];
                    }
                    fi.colorRect = rectOf(text("sourceColorRect", "sourceColorRect"));
                    // The offset runs from the source's centre to the trimmed rect's centre, with
                    // y up. For a 69 x 69 source, a 49 x 39 frame and offset (2, -3): x = 34.5 + 2
                    // - 24.5 = 12 and y = 34.5 + 3 - 19.5 = 18.
                    if (s.format == 3 || fi.colorRect.w == 0) {
                        // Derive the trimmed rect from the offset (format 3 has no such key).
                        fi.colorRect =
                            Rect{fi.srcW / 2 + fi.offX - fi.frame.w / 2,
                                 fi.srcH / 2 - fi.offY - fi.frame.h / 2, fi.frame.w, fi.frame.h};
                    }
                    // emplace leaves an existing entry alone, so the first sheet's frame stays and
                    // the repeated name is only noted.
                    if (!cat.frames.emplace(fname, fi).second) cat.duplicates.push_back(fname);
                    // The name is listed even when it was a duplicate. Either way it is a key of
                    // cat.frames, so looking it up there with at() cannot throw.
                    s.frameNames.push_back(fname);
                }
            }
            // A plist that names no texture falls back to the sheet's own name, so the picture is
            // still tried even when the plist was not parsed.
            s.atlas = loadPicture(xhdpi / (s.texture.empty() ? s.name + ".png" : s.texture));
            // Sheet holds a Picture and so cannot be copied; the move hands the surface over.
            cat.sheets.push_back(std::move(s));
        }
        return cat;
    }();
    return c;
}

// Alpha of a frame's pixel in its untrimmed picture (0 outside the trimmed rect).
int frameAlpha(const FrameInfo& f, int sx, int sy) {
    const Sheet* s = catalog().sheet(f.sheet);
    // -1 keeps "no atlas" apart from a transparent pixel. Tests that compare with 0 or 255 then
    // fail instead of passing on a missing picture.
    if (!s || !s->atlas.surface) return -1;
    const int tx = sx - static_cast<int>(f.colorRect.x), ty = sy - static_cast<int>(f.colorRect.y);
    if (tx < 0 || ty < 0 || tx >= f.colorRect.w || ty >= f.colorRect.h) return 0;
    // Rotated frames are stored turned clockwise: upright (tx, ty) sits at (h - 1 - ty, tx).
    const int ax =
        static_cast<int>(f.frame.x) + (f.rotated ? static_cast<int>(f.colorRect.h) - 1 - ty : tx);
    // Example: an upright 30 x 20 frame stored turned at (100, 50) takes up 20 x 30 in the atlas.
    // Its upright pixel (4, 0) is read at x = 100 + 20 - 1 - 0 = 119, y = 50 + 4 = 54.
    const int ay = static_cast<int>(f.frame.y) + (f.rotated ? tx : ty);
    return s->atlas.alphaAt(ax, ay);
}

class GeneratedSheets : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running. That matters because the catalogue is
    // built only once: it must not be filled from a missing directory.
    void SetUp() override {
        ASSERT_FALSE(resourcesRoot().empty()) << "ZESTORIA_RESOURCES is not set";
        ASSERT_TRUE(fs::is_directory(resourcesRoot() / "xhdpi")) << resourcesRoot();
    }
    // An unknown name fails the test without ending it and yields an all-zero frame, so callers
    // assert the source size before they look at pixels. The reference stays valid because both
    // the catalogue and the fallback are static.
    const FrameInfo& frame(const std::string& name) {
        static const FrameInfo none;
        const auto it = catalog().frames.find(name);
        EXPECT_NE(it, catalog().frames.end()) << "no frame " << name;
        return it == catalog().frames.end() ? none : it->second;
    }
};

TEST_F(GeneratedSheets, EveryPlistParsesAndNamesItsAtlas) {
    for (const Sheet& s : catalog().sheets) {
        SCOPED_TRACE(s.name);
        // Fatal, because the checks below would only repeat the same failure with default values.
        ASSERT_TRUE(s.parsed) << "xhdpi/" << s.name << ".plist is not a frame list";
        EXPECT_TRUE(s.format == 2 || s.format == 3) << "format " << s.format;
        EXPECT_EQ(s.texture, s.name + ".png");
        ASSERT_TRUE(s.atlas.surface) << "atlas picture does not load";
        EXPECT_EQ(s.sizeW, s.atlas.w());
        EXPECT_EQ(s.sizeH, s.atlas.h());
        EXPECT_LE(s.atlas.w(), 2048);
        EXPECT_LE(s.atlas.h(), 2048);
        EXPECT_FALSE(s.frameNames.empty());
    }
}

TEST_F(GeneratedSheets, FrameNamesAreUniqueAcrossSheets) {
    // The catalogue records a name here when an earlier frame already holds it, so an empty list
    // is proof of uniqueness.
    EXPECT_TRUE(catalog().duplicates.empty())
        << "first duplicate: " << (catalog().duplicates.empty() ? "" : catalog().duplicates[0]);
}

TEST_F(GeneratedSheets, FramesLieInsideTheirAtlasAndMatchTheirTrim) {
    for (const auto& [name, f] : catalog().frames) {
        SCOPED_TRACE(f.sheet + ": " + name);
        const Sheet* s = catalog().sheet(f.sheet);
        ASSERT_NE(s, nullptr);
        // The atlas bounds need the area as stored, which for a turned frame has its sides
        // swapped. The trim checks further down use the upright size instead.
        const double w = f.rotated ? f.frame.h : f.frame.w, h = f.rotated ? f.frame.w : f.frame.h;
        EXPECT_GE(f.frame.x, 0);
        EXPECT_GE(f.frame.y, 0);
        EXPECT_LE(f.frame.x + w, s->atlas.w());
        EXPECT_LE(f.frame.y + h, s->atlas.h());
        EXPECT_GT(f.frame.w, 0);
        // The trimmed rect lies in the source picture, has the frame's size, and agrees with
        // the offset (centre of the trimmed rect minus centre of the source, y up).
        EXPECT_GE(f.colorRect.x, 0);
        EXPECT_GE(f.colorRect.y, 0);
        EXPECT_LE(f.colorRect.x + f.colorRect.w, f.srcW);
        EXPECT_LE(f.colorRect.y + f.colorRect.h, f.srcH);
        EXPECT_EQ(f.colorRect.w, f.frame.w);
        EXPECT_EQ(f.colorRect.h, f.frame.h);
        // This is the catalogue's derivation turned round. With colorRect.x = 12, width 49 and
        // source width 69, the offset is 12 + 24.5 - 34.5 = 2.
        EXPECT_DOUBLE_EQ(f.offX, f.colorRect.x + f.colorRect.w / 2 - f.srcW / 2);
        EXPECT_DOUBLE_EQ(f.offY, f.srcH / 2 - (f.colorRect.y + f.colorRect.h / 2));
    }
}

TEST_F(GeneratedSheets, FramesOfOneAtlasKeepTheirPadding) {
    for (const Sheet& s : catalog().sheets) {
        std::vector<std::pair<std::string, Rect>> rects;
        for (const std::string& n : s.frameNames) {
            // The names come from one sheet but are looked up in the shared map, so the rectangles
            // belong to this sheet only as long as names are unique across sheets.
            const FrameInfo& f = catalog().frames.at(n);
            // Padding is a matter of the space taken up in the atlas, so a turned frame goes in
            // with its sides swapped.
            rects.push_back(
                {n, f.rotated ? Rect{f.frame.x, f.frame.y, f.frame.h, f.frame.w} : f.frame});
        }
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                // Grown by one pixel each, two frames 2 px apart still do not touch.
                const Rect& a = rects[i].second;
                const Rect& b = rects[j].second;
                // Being apart along one axis is enough. With a at x = 0 and width 10, b at x = 12
                // passes (11 <= 11), while b at x = 11 does not (11 <= 10 is false).
                const bool apart = a.x + a.w + 1 <= b.x - 1 || b.x + b.w + 1 <= a.x - 1 ||
                                   a.y + a.h + 1 <= b.y - 1 || b.y + b.h + 1 <= a.y - 1;
                EXPECT_TRUE(apart) << s.name << ": " << rects[i].first << " and " << rects[j].first;
            }
    }
}

TEST_F(GeneratedSheets, ColourSquaresAreOpaqueCells) {
    for (const char* name : {"bgColor_0.png", "bgColor_1.png"}) {
        SCOPED_TRACE(name);
        const FrameInfo& f = frame(name);
        ASSERT_EQ(f.srcW, kCell);
        ASSERT_EQ(f.srcH, kCell);
        // Counts every pixel that is not fully opaque. The -1 of a missing atlas counts as well,
        // so an unloaded sheet cannot pass.
        int transparent = 0;
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x) transparent += frameAlpha(f, x, y) == 255 ? 0 : 1;
        EXPECT_EQ(transparent, 0);
    }
}

// The frame piece the board asks for a cell with the given closed sides: the cell (1, 1) of a
// 3 x 3 shape whose other cells stand only beyond its open sides.
std::string pieceTheBoardAsksFor(bool left, bool right, bool up, bool down) {
    // Top row first; x grows right, y grows up (row 0 of the list is y = 2).
    std::vector<std::vector<int>> rows(3, std::vector<int>(3, 0));
    rows[1][1] = 1;
    if (!left) rows[1][0] = 1;
    if (!right) rows[1][2] = 1;
    if (!up) rows[0][1] = 1;
    if (!down) rows[2][1] = 1;
    BoxBg* bg = BoxBg::createWithShape(rows);
    const char* name =
        bg ? BoxBg::cellPieceFrame(bg->getTileFrameType(bg->getTile(1, 1))) : nullptr;
    ze::AutoreleasePool::getInstance()->clear();  // made outside any frame: nothing else drains it
    return name ? name : "";
}

// A frame piece is the cell plus a band of kBand points on each closed side. The band must run
// unbroken along the whole side so that pieces of neighbouring cells join without gaps, and the
// cell itself must stay clear for its colour square. Every set of closed sides a cell can have
// is asked of the board, and the piece it names must show exactly those bands.
TEST_F(GeneratedSheets, FramePiecesReachPastTheCellOnlyOnClosedSides) {
    std::set<std::string> named;
    for (int sides = 1; sides < 16; ++sides) {
        const bool left = sides & 1, right = sides & 2, up = sides & 4, down = sides & 8;
        const std::string name = pieceTheBoardAsksFor(left, right, up, down);
        SCOPED_TRACE("closed sides" + std::string(left ? " left" : "") + (right ? " right" : "") +
                     (up ? " up" : "") + (down ? " down" : "") + ": " + name);
        ASSERT_FALSE(name.empty()) << "the board names no piece";
        named.insert(name);
        const FrameInfo& f = frame(name);
        ASSERT_EQ(f.srcW, kCell + kBand * ((left ? 1 : 0) + (right ? 1 : 0)));
        ASSERT_EQ(f.srcH, kCell + kBand * ((up ? 1 : 0) + (down ? 1 : 0)));
        const int cx = left ? kBand : 0, cy = up ? kBand : 0;  // cell's top-left, y down
        EXPECT_EQ(frameAlpha(f, cx + kCell / 2, cy + kCell / 2), 0) << "cell not clear";
        int gaps = 0;
        for (int i = 0; i < kCell; ++i) {
            if (left) gaps += frameAlpha(f, kBand / 2, cy + i) == 255 ? 0 : 1;
            if (right) gaps += frameAlpha(f, cx + kCell + kBand / 2, cy + i) == 255 ? 0 : 1;
            if (up) gaps += frameAlpha(f, cx + i, kBand / 2) == 255 ? 0 : 1;
            if (down) gaps += frameAlpha(f, cx + i, cy + kCell + kBand / 2) == 255 ? 0 : 1;
        }
        // On an open side nothing is drawn at the middle of the cell's edge.
        int strays = 0;
        if (!left) strays += frameAlpha(f, 0, cy + kCell / 2) == 0 ? 0 : 1;
        if (!right) strays += frameAlpha(f, cx + kCell - 1, cy + kCell / 2) == 0 ? 0 : 1;
        if (!up) strays += frameAlpha(f, cx + kCell / 2, 0) == 0 ? 0 : 1;
        if (!down) strays += frameAlpha(f, cx + kCell / 2, cy + kCell - 1) == 0 ? 0 : 1;
        EXPECT_EQ(gaps, 0) << "band broken along a closed side";
        EXPECT_EQ(strays, 0) << "a band drawn on an open side";
    }
    EXPECT_EQ(named.size(), 15u) << "one piece for every set of closed sides";
}

// A hole piece (70 points, so that it sits on whole pixels at the hole's centre shifted by half
// a point) covers the square where the bands of its two neighbouring cells overlap, and only
// that corner: the one its name says. Which corner a piece covers is read off the picture.
TEST_F(GeneratedSheets, HoleCornerPiecesCoverTheirCornerOnly) {
    std::set<std::pair<bool, bool>> corners;
    for (const char* name : {"bg_null_left_up.png", "bg_null_left_down.png", "bg_null_right_up.png",
                             "bg_null_right_down.png"}) {
        SCOPED_TRACE(name);
        const FrameInfo& f = frame(name);
        ASSERT_EQ(f.srcW, kCell + 1);
        ASSERT_EQ(f.srcH, kCell + 1);
        // The covered corners of the picture (y down), by their overlap squares.
        std::vector<std::pair<bool, bool>> covered;
        for (bool right : {false, true})
            for (bool down : {false, true}) {
                int holes = 0;
                for (int y = 0; y < kBand; ++y)
                    for (int x = 0; x < kBand; ++x)
                        holes += frameAlpha(f, right ? kCell - 1 - x : x,
                                            down ? kCell - 1 - y : y) == 255
                                     ? 0
                                     : 1;
                if (holes == 0) covered.push_back({right, down});
            }
        ASSERT_EQ(covered.size(), 1u) << "one corner covered";
        const std::string n = name;
        EXPECT_EQ(covered[0].first, n.find("_right") != std::string::npos) << "left or right";
        EXPECT_EQ(covered[0].second, n.find("_down") != std::string::npos) << "up or down";
        corners.insert(covered[0]);
        EXPECT_EQ(frameAlpha(f, kCell / 2, kCell / 2), 0);
    }
    EXPECT_EQ(corners.size(), 4u);
}

TEST_F(GeneratedSheets, FruitsCoversAndObstructionsFitACell) {
    // regex_match has to cover the whole name, so a name that merely contains one of these
    // patterns is left out.
    const std::regex fits(
        R"((fruit_[0-6]_([0-8]|b_[0-2])|fruit_[78]_0|cover_\w+|obstruct_\w+|flw\d+|candy_explode\d+)\.png)");
    int fruits = 0;
    for (const auto& [name, f] : catalog().frames) {
        if (!std::regex_match(name, fits)) continue;
        SCOPED_TRACE(name);
        // rfind with start position 0 can match only at the beginning, which makes it a prefix
        // test.
        if (name.rfind("fruit_", 0) == 0) {
            ++fruits;
            // A fruit shows a real picture, not a speck.
            EXPECT_GE(f.colorRect.w, 40);
            EXPECT_GE(f.colorRect.h, 40);
        }
        EXPECT_LE(f.srcW, kCell);
        EXPECT_LE(f.srcH, kCell);
    }
    // 63 stages, 21 special looks and 2 single pictures make 86. The exact count also catches
    // missing fruits, which the loop alone would pass over silently.
    EXPECT_EQ(fruits, 7 * 9 + 7 * 3 + 2);
}

// Fruits sit in rows on the board, so the visible mass of each one (every stage, every special
// look, the colour bomb and the animal) is centred in its cell: an off-centre fruit looks shifted
// against its neighbours.
TEST_F(GeneratedSheets, FruitsAreCentredInTheirCell) {
    const std::regex fruit(R"(fruit_[0-6]_([0-8]|b_[0-2])\.png|fruit_[78]_0\.png)");
    int checked = 0;
    for (const auto& [name, f] : catalog().frames) {
        if (!std::regex_match(name, fruit)) continue;
        SCOPED_TRACE(name);
        double mass = 0, mx = 0, my = 0;
        // Runs over the whole source picture, not just the trimmed rect, because the centre is
        // wanted relative to the cell. Trimmed-off pixels read as 0 and add no mass.
        for (int y = 0; y < static_cast<int>(f.srcH); ++y) {
            for (int x = 0; x < static_cast<int>(f.srcW); ++x) {
                const int a = frameAlpha(f, x, y);
                // The -1 of a missing atlas would otherwise enter the sums as negative mass.
                ASSERT_GE(a, 0) << "atlas " << f.sheet << " did not load";
                mass += a;
                // The half moves from a pixel's index to its centre. Evenly filled columns 0 to 68
                // then average 34.5, exactly srcW / 2, instead of 34.
                mx += a * (x + 0.5);
                my += a * (y + 0.5);
            }
        }
        // A fully transparent picture has no centre, and the division below would be by zero.
        ASSERT_GT(mass, 0);
        ++checked;
        const double cx = mx / mass, cy = my / mass;
        // The centre is weighted by alpha, so faint pixels such as soft edges pull less than solid
        // ones. In a 69-pixel frame the tolerance allows 33 to 36.
        EXPECT_NEAR(cx, f.srcW / 2, 1.5) << "visible centre (" << cx << ", " << cy << ") in a "
                                         << f.srcW << " x " << f.srcH << " frame";
        EXPECT_NEAR(cy, f.srcH / 2, 1.5) << "visible centre (" << cx << ", " << cy << ") in a "
                                         << f.srcW << " x " << f.srcH << " frame";
    }
    EXPECT_EQ(checked, 7 * 9 + 7 * 3 + 2);
}

TEST_F(GeneratedSheets, NumberAtlasesAreRowsOfWholeGlyphsFromZero) {
    struct Atlas {
        const char* file;
        int glyphW, glyphH;
    };
    for (const Atlas& a : {Atlas{"number_moves.png", 90, 102}, Atlas{"number_level.png", 74, 86},
                           Atlas{"number_bonus.png", 96, 100}}) {
        SCOPED_TRACE(a.file);
        const Picture p = loadPicture(resourcesRoot() / "numbers" / a.file);
        ASSERT_TRUE(p.surface);
        EXPECT_EQ(p.w() % a.glyphW, 0);
        EXPECT_EQ(p.h(), a.glyphH);
        // Fatal because the loop reads ten cells across without bounds checks. More than ten cells
        // are allowed, provided the digits come first.
        ASSERT_GE(p.w() / a.glyphW, 10) << "digits 0-9 need ten cells";
        // Every digit cell holds a glyph that stays inside its cell.
        for (int d = 0; d < 10; ++d) {
            int ink = 0, edge = 0;
            for (int y = 0; y < a.glyphH; ++y)
                for (int x = 0; x < a.glyphW; ++x) {
                    // Digit d starts at d * glyphW: in number_moves.png, digit 3 takes up columns
                    // 270 to 359. Any alpha above 0 counts as ink, so even a faint pixel in an
                    // outer column is a touch.
                    const bool on = p.alphaAt(d * a.glyphW + x, y) > 0;
                    ink += on ? 1 : 0;
                    if (on && (x == 0 || x == a.glyphW - 1)) ++edge;
                }
            // At least a twentieth of the cell must be covered, so stray pixels do not pass for a
            // digit. For a 90 x 102 cell that means more than 459 pixels.
            EXPECT_GT(ink, a.glyphW * a.glyphH / 20) << "digit " << d;
            EXPECT_EQ(edge, 0) << "digit " << d << " touches its cell's side";
        }
    }
}

TEST_F(GeneratedSheets, BitmapFontHasEveryDigitInsideItsPage) {
    std::string text;
    ASSERT_TRUE(generated::readFile(resourcesRoot() / "font" / "font_5.fnt", &text));
    // Reads one key=value number from a line and gives -1 when the key is absent, which then fails
    // the size checks below. The word boundary keeps a short key from matching the tail of a
    // longer one, as "x" would in "max=5".
    auto field = [](const std::string& line, const std::string& key) {
        const std::regex re("\\b" + key + "=(-?\\d+)");
        std::smatch m;
        return std::regex_search(line, m, re) ? std::stoi(m[1]) : -1;
    };
    int scaleW = -1, scaleH = -1;
    std::map<int, std::string> chars;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The space in each prefix matters: "char " does not match a "chars count=..." line, which
        // would otherwise be stored as a glyph.
        if (line.rfind("common ", 0) == 0) {
            scaleW = field(line, "scaleW");
            scaleH = field(line, "scaleH");
        } else if (line.rfind("char ", 0) == 0) {
            chars[field(line, "id")] = line;
        }
    }
    const Picture page = loadPicture(resourcesRoot() / "font" / "font_5.png");
    ASSERT_TRUE(page.surface);
    EXPECT_EQ(page.w(), scaleW);
    EXPECT_EQ(page.h(), scaleH);
    for (char c = '0'; c <= '9'; ++c) {
        SCOPED_TRACE(std::string(1, c));
        // The font identifies glyphs by character code, so '0' is looked up as 48. The check comes
        // before chars[c], which would insert an empty line for a missing digit.
        ASSERT_TRUE(chars.count(c));
        const std::string& l = chars[c];
        EXPECT_GT(field(l, "width"), 0);
        EXPECT_GT(field(l, "xadvance"), 0);
        EXPECT_LE(field(l, "x") + field(l, "width"), scaleW);
        EXPECT_LE(field(l, "y") + field(l, "height"), scaleH);
    }
}

TEST_F(GeneratedSheets, LevelPositionsFollowTheMapWithoutOverlapping) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((resourcesRoot() / "xhdpi" / "levelConfig.plist").c_str()));
    const pugi::xml_node array = doc.child("plist").child("array");
    std::vector<std::pair<double, double>> pos;
    for (pugi::xml_node d = array.child("dict"); d; d = d.next_sibling("dict")) {
        const auto e = dictEntries(d);
        // Checked first because at() throws on a missing key.
        ASSERT_TRUE(e.count("xPos") && e.count("yPos"));
        pos.emplace_back(e.at("xPos").text().as_double(), e.at("yPos").text().as_double());
    }
    ASSERT_GE(pos.size(), 250u);
    const Picture bg = loadPicture(resourcesRoot() / "xhdpi" / "map_bg_01.png");
    ASSERT_TRUE(bg.surface);
    const FrameInfo& button = frame("levelenabled.png");
    constexpr double kFactor = 1.0667;  // the map scene's position factor
    for (size_t i = 0; i < pos.size(); ++i) {
        // A position is the button's centre, so half the button's width has to fit on either side.
        const double x = pos[i].first * kFactor;
        EXPECT_GE(x - button.srcW / 2, 0) << "level " << i + 1;
        EXPECT_LE(x + button.srcW / 2, bg.w()) << "level " << i + 1;
        if (i == 0) continue;
        const double dx = (pos[i].first - pos[i - 1].first) * kFactor;
        const double dy = (pos[i].second - pos[i - 1].second) * kFactor;
        EXPECT_GT(dy, 0) << "levels climb the map: " << i + 1;
        // Measures the straight distance between neighbouring centres, so a small climb is fine if
        // the sideways step is large enough. Only consecutive levels are compared. pos[i] is level
        // i + 1, hence the numbers in the message.
        EXPECT_GE(std::hypot(dx, dy), button.srcW) << "levels " << i << " and " << i + 1;
    }
}

}  // namespace
