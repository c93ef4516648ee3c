// The game's board picture (BoxBg) with the game's pieces on it, over the play background, as
// the preview tool draws the board frames: the frame closes every outer side of the shape
// without gaps, holes let the background through, the picture lands upright and pixel for pixel
// where it is put, and every fruit is drawn inside its own cell.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Classes/board/BoxBg.h"
#include "Classes/board/Candy.h"
#include "engine/base/Log.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "generated_resources.h"
#include "support/Files.h"
#include "tools/screens/Frames.h"

namespace {

constexpr int kCellPoints = 69;
constexpr int kBandPoints = 6;
constexpr int kScreenH = 1136;

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

Rgba pixel(SDL_Surface* s, int x, int row) {
    if (!s || x < 0 || row < 0 || x >= s->w || row >= s->h) return {};
    const auto* p = static_cast<const uint8_t*>(s->pixels) + row * s->pitch + x * 4;
    Rgba c;
    SDL_GetRGBA(*reinterpret_cast<const Uint32*>(p), s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

// Screen pixel under a world point (y up).
Rgba screenAt(SDL_Surface* s, float x, float y) {
    return pixel(s, static_cast<int>(std::floor(x)),
                 kScreenH - 1 - static_cast<int>(std::floor(y)));
}

// Where the board picture is put: its bottom-left corner on whole pixels.
constexpr float kPictureLeft = 109, kPictureBottom = 256;

// The world rectangle of cell (x, y): the board's own cell geometry on the picture.
struct WorldRect {
    float x, y, w, h;
    bool contains(float px, float py, float margin) const {
        return px >= x - margin && px <= x + w + margin && py >= y - margin && py <= y + h + margin;
    }
};

WorldRect cellRect(const screens::BoardShape&, int x, int y) {
    const ze::Vec2 c = board::cellCentre(x, y);
    return {kPictureLeft + c.x - kCellPoints / 2.f, kPictureBottom + c.y - kCellPoints / 2.f,
            kCellPoints, kCellPoints};
}

// A piece on the picture and its cell.
struct BoardPiece {
    Candy* node = nullptr;
    int x = 0, y = 0;
    bool plain = false;  // a fruit of its own: no special, no extra count, nothing over it
};

class FramedBoard : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const auto root = generated::resourcesRoot();
        if (root.empty()) {
            setupError() = "ZESTORIA_RESOURCES is not set";
            return;
        }
        ze::setLogLevel(ze::LogLevel::Error);
        std::string error;
        if (!screens::startEngine(root.string(), 7, &error) || !screens::loadSheets(&error)) {
            setupError() = error;
            return;
        }
        screens::problems().clear();
        state() = new State;
        State& s = *state();
        // The first of the preview shapes: holes in the middle and on every edge.
        s.shape = screens::BoardShape::fromRows(screens::frameShapes().front().rows);
        s.scene = ze::Scene::create();
        ze::Sprite* backdrop = screens::fileSprite("game_bg_1.jpg");
        const ze::Size b = backdrop->getContentSize();
        if (b.width > 0 && b.height > 0)
            backdrop->setScale(std::max(852.f / b.width, 1136.f / b.height));
        backdrop->setPosition(426, 568);
        s.scene->addChild(backdrop);
        s.boardImage = screens::composeBoardImage(s.shape);
        if (!s.boardImage) {
            setupError() = "the board picture could not be composed";
            return;
        }
        s.boardImage->setAnchorPoint(ze::Vec2(0, 0));
        s.boardImage->setPosition(kPictureLeft, kPictureBottom);
        s.scene->addChild(s.boardImage);
        screens::addPieces(s.boardImage, s.shape);
        for (ze::Node* child : s.boardImage->getChildren()) {
            auto* candy = dynamic_cast<Candy*>(child);
            if (!candy) continue;
            BoardPiece piece;
            piece.node = candy;
            piece.x = static_cast<int>(std::floor((candy->getPositionX() - 6) / kCellPoints));
            piece.y = static_cast<int>(std::floor((candy->getPositionY() - 6) / kCellPoints));
            s.fruits.push_back(piece);
        }
        // Plain: nothing but the fruit in its cell, and nothing shown on it.
        for (BoardPiece& f : s.fruits) {
            int others = 0;
            for (ze::Node* child : s.boardImage->getChildren())
                if (child != f.node && child->getPosition() == f.node->getPosition()) ++others;
            for (ze::Node* child : f.node->getChildren())
                if (child->isVisible()) ++others;
            f.plain = others == 0 && f.node->getBombType() == BombNone;
        }
        screens::show(s.scene.get());
        s.problems = screens::problems();

        s.full = screens::capture();
        for (auto& f : s.fruits)
            if (f.plain) f.node->setVisible(false);
        s.withoutPlainFruits = screens::capture();
        for (ze::Node* child : s.boardImage->getChildren()) child->setVisible(false);
        s.frameOnly = screens::capture();
        s.boardImage->setVisible(false);
        s.withoutBoard = screens::capture();
        s.boardImage->setVisible(true);
        for (ze::Node* child : s.boardImage->getChildren()) child->setVisible(true);
    }

    static void TearDownTestSuite() {
        delete state();
        state() = nullptr;
        ze::Director::getInstance()->reset();
        ze::SpriteFrameCache::destroyInstance();
        ze::AutoreleasePool::getInstance()->clear();
        ze::TextureCache::getInstance()->removeAllTextures();
    }

    void SetUp() override {
        ASSERT_TRUE(setupError().empty()) << setupError();
        ASSERT_NE(state(), nullptr);
    }

    struct State {
        screens::BoardShape shape;
        ze::RefPtr<ze::Scene> scene;
        ze::Sprite* boardImage = nullptr;
        std::vector<BoardPiece> fruits;
        std::vector<std::string> problems;
        screens::Surface full, withoutPlainFruits, frameOnly, withoutBoard;
    };
    static State*& state() {
        static State* s = nullptr;
        return s;
    }
    static std::string& setupError() {
        static std::string e;
        return e;
    }
    const screens::BoardShape& shape() const { return state()->shape; }
    // The composed board picture; its first row is the picture's bottom row.
    SDL_Surface* boardPicture() const { return state()->boardImage->getTexture()->getSurface(); }
};

// The preview board's frame comes from the game's BoxBg: the frame type of a cell of a shape
// written as rows ('#' cell, '.' hole, top row first).
int frameType(const std::vector<std::string>& rows, int x, int y) {
    BoxBg* bg = BoxBg::createWithShape(screens::BoardShape::fromRows(rows).tileRows());
    int type = bg ? bg->getTileFrameType(bg->getTile(x, y)) : -1;
    ze::AutoreleasePool::getInstance()->clear();  // made outside any frame: nothing else drains it
    return type;
}

TEST(BoardFrameTypes, FollowTheClosedSidesOfEachCellAndTheCellsAroundEachHole) {
    const std::vector<std::string> rect = {"###", "###", "###"};
    EXPECT_EQ(frameType(rect, 1, 1), 1);
    EXPECT_EQ(frameType(rect, 0, 1), 2);
    EXPECT_EQ(frameType(rect, 2, 1), 3);
    EXPECT_EQ(frameType(rect, 1, 2), 4);
    EXPECT_EQ(frameType(rect, 1, 0), 5);
    EXPECT_EQ(frameType(rect, 0, 2), 6);
    EXPECT_EQ(frameType(rect, 0, 0), 7);
    EXPECT_EQ(frameType(rect, 2, 2), 8);
    EXPECT_EQ(frameType(rect, 2, 0), 9);

    const std::vector<std::string> column = {"#", "#", "#"};
    EXPECT_EQ(frameType(column, 0, 1), 10);
    EXPECT_EQ(frameType(column, 0, 2), 12);
    EXPECT_EQ(frameType(column, 0, 0), 13);
    const std::vector<std::string> row = {"###"};
    EXPECT_EQ(frameType(row, 1, 0), 11);
    EXPECT_EQ(frameType(row, 0, 0), 14);
    EXPECT_EQ(frameType(row, 2, 0), 15);
    EXPECT_EQ(frameType({"#"}, 0, 0), 16);

    EXPECT_EQ(frameType({"###", "#.#", "###"}, 1, 1), 17);
    // A hole at the left edge with cells right, above and below: the outside counts as a hole.
    EXPECT_EQ(frameType({"##", ".#", "##"}, 0, 1), 18);
    EXPECT_EQ(frameType({"###", "#.#"}, 1, 0), 21);
    EXPECT_EQ(frameType({"##", "#."}, 1, 0), 22);
    EXPECT_EQ(frameType({"#.", "##"}, 1, 1), 23);
    // Cells only left and right of a hole, or none around it: no piece.
    EXPECT_EQ(frameType({"#.#"}, 1, 0), 0);
    EXPECT_EQ(frameType({"..", ".#"}, 0, 1), 0);
}

TEST_F(FramedBoard, UsesOnlyArtThatExists) {
    for (const std::string& p : state()->problems) ADD_FAILURE() << p;
    const ze::Size size = screens::boardPictureSize(shape());
    EXPECT_EQ(boardPicture()->w, static_cast<int>(size.width));
    EXPECT_EQ(boardPicture()->h, static_cast<int>(size.height));
}

TEST_F(FramedBoard, FrameBandIsOpaqueAlongEveryClosedSideAndCellsAreCovered) {
    SDL_Surface* pic = boardPicture();
    ASSERT_NE(pic, nullptr);
    const auto& s = shape();
    int bandsChecked = 0;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            if (!s.isCell(x, y)) continue;
            const int left = kBandPoints + x * kCellPoints, bottom = kBandPoints + y * kCellPoints;
            int uncovered = 0;
            for (int py = bottom; py < bottom + kCellPoints; ++py)
                for (int px = left; px < left + kCellPoints; ++px)
                    if (pixel(pic, px, py).a != 255) ++uncovered;
            EXPECT_EQ(uncovered, 0) << "cell (" << x << "," << y << ") is not fully covered";

            struct Side {
                bool closed;
                int x0, y0, dx, dy;  // band start and the direction along the cell
                int bx, by;          // the band's thickness direction (outwards)
                const char* name;
            };
            const Side sides[] = {
                {!s.isCell(x - 1, y), left - 1, bottom, 0, 1, -1, 0, "left"},
                {!s.isCell(x + 1, y), left + kCellPoints, bottom, 0, 1, 1, 0, "right"},
                {!s.isCell(x, y + 1), left, bottom + kCellPoints, 1, 0, 0, 1, "up"},
                {!s.isCell(x, y - 1), left, bottom - 1, 1, 0, 0, -1, "down"},
            };
            for (const Side& side : sides) {
                if (!side.closed) continue;
                ++bandsChecked;
                int gaps = 0;
                for (int along = 0; along < kCellPoints; ++along)
                    for (int depth = 0; depth < kBandPoints; ++depth) {
                        int px = side.x0 + side.dx * along + side.bx * depth;
                        int py = side.y0 + side.dy * along + side.by * depth;
                        if (pixel(pic, px, py).a != 255) ++gaps;
                    }
                EXPECT_EQ(gaps, 0) << "the " << side.name << " band of cell (" << x << "," << y
                                   << ") has " << gaps << " see-through pixels";
            }
        }
    }
    EXPECT_GT(bandsChecked, 30);
}

TEST_F(FramedBoard, HolesShowTheBackground) {
    SDL_Surface* pic = boardPicture();
    const auto& s = shape();
    const State& st = *state();
    int holes = 0;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            if (s.isCell(x, y)) continue;
            ++holes;
            const int left = kBandPoints + x * kCellPoints, bottom = kBandPoints + y * kCellPoints;
            // Away from the neighbours' bands and the corner pieces, nothing is drawn.
            int drawn = 0;
            for (int py = bottom + 20; py < bottom + kCellPoints - 20; ++py)
                for (int px = left + 20; px < left + kCellPoints - 20; ++px)
                    if (pixel(pic, px, py).a != 0) ++drawn;
            EXPECT_EQ(drawn, 0) << "hole (" << x << "," << y << ") is painted over";
            // On the screen the background picture is what shows there.
            const WorldRect r = cellRect(s, x, y);
            for (float fy : {0.35f, 0.5f, 0.65f})
                for (float fx : {0.35f, 0.5f, 0.65f}) {
                    float wx = r.x + r.w * fx, wy = r.y + r.h * fy;
                    EXPECT_EQ(screenAt(st.full.get(), wx, wy),
                              screenAt(st.withoutBoard.get(), wx, wy))
                        << "hole (" << x << "," << y << ") at (" << wx << "," << wy << ")";
                }
        }
    }
    EXPECT_EQ(holes, 14);
}

TEST_F(FramedBoard, BoardPictureIsDrawnUprightAndPixelForPixel) {
    SDL_Surface* pic = boardPicture();
    SDL_Surface* screen = state()->frameOnly.get();
    ASSERT_NE(screen, nullptr);
    // The picture's bottom-left corner is where it was put; its first stored row is its bottom.
    const ze::Sprite* image = state()->boardImage;
    const float left = image->getPositionX();
    const float bottom = image->getPositionY();
    // Each screen row must show exactly one picture row, in order: the best whole-pixel offset
    // has to match every opaque texel (a doubled, dropped or flipped row leaves mismatches).
    int best = -1, bestMismatches = 1 << 30, opaque = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        int mismatches = 0;
        opaque = 0;
        for (int py = 0; py < pic->h; ++py)
            for (int px = 0; px < pic->w; ++px) {
                Rgba t = pixel(pic, px, py);
                if (t.a != 255) continue;
                ++opaque;
                int sx = static_cast<int>(std::floor(left)) + px;
                int row = kScreenH - 1 - (static_cast<int>(std::floor(bottom)) + py + dy);
                Rgba v = pixel(screen, sx, row);
                if (v.r != t.r || v.g != t.g || v.b != t.b) ++mismatches;
            }
        if (mismatches < bestMismatches) {
            bestMismatches = mismatches;
            best = dy;
        }
    }
    EXPECT_GT(opaque, 60 * kCellPoints * kCellPoints);
    EXPECT_EQ(bestMismatches, 0) << "best vertical offset " << best << " of " << opaque
                                 << " opaque picture pixels";
    // Upright: the shape has a hole in the bottom row at column 2 and a cell above it in the
    // top row; the lowest row there shows background, the top row a colour square (or what
    // stands on it).
    const WorldRect notch = cellRect(shape(), 2, 0);
    EXPECT_EQ(screenAt(screen, notch.x + 34, notch.y + 34),
              screenAt(state()->withoutBoard.get(), notch.x + 34, notch.y + 34));
    const WorldRect top = cellRect(shape(), 2, 8);
    EXPECT_NE(screenAt(screen, top.x + 34, top.y + 34),
              screenAt(state()->withoutBoard.get(), top.x + 34, top.y + 34));
}

TEST_F(FramedBoard, FruitsAreDrawnInsideTheirCells) {
    const State& st = *state();
    const auto& s = shape();
    SDL_Surface* a = st.full.get();
    SDL_Surface* b = st.withoutPlainFruits.get();
    ASSERT_TRUE(a && b);
    std::vector<const BoardPiece*> plain;
    std::vector<bool> fruitCell(static_cast<size_t>(s.width * s.height), false);
    for (const auto& f : st.fruits) {
        // Every fruit sprite (specials too) sits on its cell centre and inside the cell.
        ze::Rect box = ze::rectApplyTransform(ze::Rect(ze::Vec2(), f.node->getContentSize()),
                                              f.node->nodeToWorldTransform());
        const WorldRect cell = cellRect(s, f.x, f.y);
        EXPECT_NEAR(box.getMidX(), cell.x + cell.w / 2, 1.0)
            << "fruit at (" << f.x << "," << f.y << ")";
        EXPECT_NEAR(box.getMidY(), cell.y + cell.h / 2, 1.0)
            << "fruit at (" << f.x << "," << f.y << ")";
        if (f.node->getRotation() == 0) {
            EXPECT_TRUE(cell.contains(box.getMinX(), box.getMinY(), 1) &&
                        cell.contains(box.getMaxX(), box.getMaxY(), 1))
                << "fruit at (" << f.x << "," << f.y << ") reaches out of its cell";
        }
        if (f.plain) {
            plain.push_back(&f);
            fruitCell[static_cast<size_t>(f.x + f.y * s.width)] = true;
        }
    }
    ASSERT_GT(plain.size(), 40u);

    // What the plain fruits add to the screen stays within the cells that hold them, and each
    // fruit's ink covers a good part of its own cell, centred on it.
    struct Ink {
        int count = 0;
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    };
    std::vector<Ink> ink(fruitCell.size());
    int outside = 0;
    const WorldRect origin = cellRect(s, 0, 0);
    for (int row = 0; row < a->h; ++row)
        for (int x = 0; x < a->w; ++x) {
            if (pixel(a, x, row) == pixel(b, x, row)) continue;
            const float wx = static_cast<float>(x) + 0.5f;
            const float wy = static_cast<float>(kScreenH - 1 - row) + 0.5f;
            const int cx = static_cast<int>(std::floor((wx - origin.x) / kCellPoints));
            const int cy = static_cast<int>(std::floor((wy - origin.y) / kCellPoints));
            bool inFruitCell = false;
            for (int nx = cx - 1; nx <= cx + 1 && !inFruitCell; ++nx)
                for (int ny = cy - 1; ny <= cy + 1 && !inFruitCell; ++ny)
                    if (s.inside(nx, ny) && fruitCell[static_cast<size_t>(nx + ny * s.width)] &&
                        cellRect(s, nx, ny).contains(wx, wy, 1.f))
                        inFruitCell = true;
            if (!inFruitCell) {
                ++outside;
                continue;
            }
            if (!s.inside(cx, cy)) continue;
            Ink& k = ink[static_cast<size_t>(cx + cy * s.width)];
            ++k.count;
            k.minX = std::min(k.minX, wx);
            k.maxX = std::max(k.maxX, wx);
            k.minY = std::min(k.minY, wy);
            k.maxY = std::max(k.maxY, wy);
        }
    EXPECT_EQ(outside, 0) << "fruit pixels drawn outside the cells holding fruits";

    // The ink of an upright fruit lies where its frame's trimmed picture goes: the cell centre
    // moved by the frame's trim offset (a banana drawn left of its frame's centre stays left).
    for (const BoardPiece* f : plain) {
        const Ink& k = ink[static_cast<size_t>(f->x + f->y * s.width)];
        const WorldRect cell = cellRect(s, f->x, f->y);
        const std::string where =
            "fruit at (" + std::to_string(f->x) + "," + std::to_string(f->y) + ")";
        ASSERT_GT(k.count, 0.3 * kCellPoints * kCellPoints) << where;
        auto* sprite = dynamic_cast<ze::Sprite*>(f->node);
        ASSERT_TRUE(sprite && sprite->displayFrame()) << where;
        if (sprite->getRotation() != 0) continue;
        const ze::Vec2 offset = sprite->displayFrame()->getOffset();
        const ze::Size trimmed = sprite->displayFrame()->getRect().size;
        const float ex = cell.x + cell.w / 2 + offset.x, ey = cell.y + cell.h / 2 + offset.y;
        EXPECT_NEAR((k.minX + k.maxX) / 2, ex, 2.5) << where;
        EXPECT_NEAR((k.minY + k.maxY) / 2, ey, 2.5) << where;
        EXPECT_GE(k.minX, ex - trimmed.width / 2 - 1.5f) << where;
        EXPECT_LE(k.maxX, ex + trimmed.width / 2 + 1.5f) << where;
        EXPECT_GE(k.minY, ey - trimmed.height / 2 - 1.5f) << where;
        EXPECT_LE(k.maxY, ey + trimmed.height / 2 + 1.5f) << where;
    }
}

}  // namespace

namespace {

TEST_F(FramedBoard, FramePicturesOfEveryShapeCarryEveryPieceKindWithArtThatExists) {
    testsupport::TempDir out("zframes");
    screens::problems().clear();
    for (const screens::FrameShape& shape : screens::frameShapes()) {
        std::string error;
        const std::string path = out / (std::string(shape.name) + ".png");
        EXPECT_TRUE(screens::writeFramePicture(shape, path, &error)) << shape.name << ": " << error;
        EXPECT_GT(std::filesystem::file_size(path), 1000u) << shape.name;
    }
    for (const std::string& p : screens::problems()) ADD_FAILURE() << p;
    // The looks hold every candy kind class, special, cover and obstruction.
    std::set<int> covers, obstructs, bombs;
    bool dirty = false, value = false, animal = false;
    for (const screens::CellLook& l : screens::cellLooks()) {
        covers.insert(l.cover);
        obstructs.insert(l.obstruct);
        bombs.insert(l.bomb);
        dirty = dirty || l.dirty;
        value = value || l.candyAdd > 0;
        animal = animal || l.kind == AnimalCandy;
    }
    EXPECT_EQ(covers.size(), 5u);
    EXPECT_EQ(obstructs.size(), 12u);
    EXPECT_EQ(bombs.size(), 5u);
    EXPECT_TRUE(dirty && value && animal);
}

}  // namespace
