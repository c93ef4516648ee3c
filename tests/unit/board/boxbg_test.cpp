// The board frame: the piece every cell and hole of a shape gets, where it lies, the repair
// squares, and the composed picture (every closed side banded, holes left clear).

#include "Classes/board/BoxBg.h"

#include <SDL.h>

#include <cmath>

#include "BoardTestSupport.h"
#include "Classes/board/MyTile.h"
#include "engine/base/Value.h"
#include "engine/nodes/Sprite.h"

namespace {

using Grid = std::vector<std::vector<int>>;  // top row first, as in a level file

// Board coordinates count y upwards from the bottom row, while a Grid lists the top row first. The
// helpers do the flip, so the tests can write shapes and expected types the way they look.
class BoxBgTest : public boardtest::BoardTest {
  protected:
    // The frame of a shape given directly (sizes beyond what a level file may hold included);
    // the frame of the level in play is the same code (TheBoardImageIsUpright...).
    ze::RefPtr<BoxBg> frameOf(const Grid& shape) {
        // A helper that returns a value cannot use ASSERT, so a failed creation is recorded and
        // the null still goes back to the caller.
        ze::RefPtr<BoxBg> bg = BoxBg::createWithShape(shape);
        EXPECT_NE(bg, nullptr);
        return bg;
    }
    // The frame types of a shape, top row first.
    Grid frameTypes(BoxBg* bg) {
        Grid types;
        // Starting at the top row makes the result line up with a written Grid. The height is
        // unsigned, and without the cast y >= 0 would hold for ever.
        for (int y = static_cast<int>(bg->getHeight()) - 1; y >= 0; --y) {
            types.emplace_back();
            for (int x = 0; x < static_cast<int>(bg->getWidth()); ++x)
                types.back().push_back(bg->getTileFrameType(bg->getTile(x, y)));
        }
        return types;
    }
    // Positions off the board count as no cell, which makes the outer edge a closed side like the
    // edge of a hole. Any non-zero number counts as a cell, so shapes with values outside the tile
    // types must not be checked with this.
    static bool isCell(const Grid& g, int x, int y) {
        const int h = static_cast<int>(g.size());
        if (y < 0 || y >= h || x < 0 || x >= static_cast<int>(g[0].size())) return false;
        // Row 0 of the board is the last row of the grid: with three rows, y = 0 reads g[2] and y
        // = 2 reads g[0].
        return g[static_cast<size_t>(h - 1 - y)][static_cast<size_t>(x)] != 0;
    }
    // Pixel (x, y up) of the composed picture as the render target stores it (first row at
    // the bottom).
    static uint8_t alphaAt(SDL_Surface* s, int x, int y) {
        // A pixel outside the picture reads as clear, so a band cut off by the picture's edge
        // shows up as a gap instead of a read past the buffer.
        if (x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
        // Rows are pitch bytes apart, which may be more than the width times four; the sum assumes
        // four bytes per pixel.
        const auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
        Uint8 r, g, b, a;
        SDL_GetRGBA(*reinterpret_cast<const Uint32*>(p), s->format, &r, &g, &b, &a);
        return a;
    }
    // Every closed side of every cell has an opaque band of the margin's width, every cell is
    // covered, and the middle of every hole is left clear.
    void expectFramedPicture(const Grid& shape, BoxBg* bg, const std::string& name) {
        // The ASSERTs here leave only this helper; the calling test goes on with its next case.
        ze::Sprite* image = bg->getSpriteFromLayer();
        ASSERT_NE(image->getTexture(), nullptr);
        SDL_Surface* pic = image->getTexture()->getSurface();
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pic->w, static_cast<int>(bg->getPictureSize().width));
        EXPECT_EQ(pic->h, static_cast<int>(bg->getPictureSize().height));
        for (int y = 0; y < static_cast<int>(bg->getHeight()); ++y)
            for (int x = 0; x < static_cast<int>(bg->getWidth()); ++x) {
                // The picture has a margin of 6 before the first cell of 69, so cell (1, 0) has
                // its lower left pixel at (75, 6).
                const int left = 6 + x * 69, bottom = 6 + y * 69;
                if (!isCell(shape, x, y)) {
                    // Only the inner 29 x 29 pixels, offsets 20 to 48, have to be clear. The rim
                    // of a hole carries the bands of the cells next to it and its own corner
                    // pieces.
                    int drawn = 0;
                    for (int py = bottom + 20; py < bottom + 49; ++py)
                        for (int px = left + 20; px < left + 49; ++px)
                            drawn += alphaAt(pic, px, py) != 0;
                    EXPECT_EQ(drawn, 0) << name << ": hole (" << x << "," << y << ") painted";
                    continue;
                }
                int uncovered = 0;
                for (int py = bottom; py < bottom + 69; ++py)
                    for (int px = left; px < left + 69; ++px)
                        uncovered += alphaAt(pic, px, py) != 255;
                EXPECT_EQ(uncovered, 0) << name << ": cell (" << x << "," << y << ")";
                // A side is walked from the first pixel outside the cell, (x0, y0): (dx, dy) steps
                // along the 69 pixels of the side and (bx, by) steps outwards through the band.
                // For the left side of cell (1, 0) that is x from 74 down to 69, for y from 6 to
                // 74.
                struct Side {
                    bool closed;
                    int x0, y0, dx, dy, bx, by;
                    const char* side;
                } sides[] = {{!isCell(shape, x - 1, y), left - 1, bottom, 0, 1, -1, 0, "left"},
                             {!isCell(shape, x + 1, y), left + 69, bottom, 0, 1, 1, 0, "right"},
                             {!isCell(shape, x, y + 1), left, bottom + 69, 1, 0, 0, 1, "up"},
                             {!isCell(shape, x, y - 1), left, bottom - 1, 1, 0, 0, -1, "down"}};
                for (const Side& s : sides) {
                    // An open side has a neighbouring cell there, whose own coverage has been or
                    // will be checked in its turn.
                    if (!s.closed) continue;
                    int gaps = 0;
                    for (int along = 0; along < 69; ++along)
                        for (int depth = 0; depth < 6; ++depth)
                            gaps += alphaAt(pic, s.x0 + s.dx * along + s.bx * depth,
                                            s.y0 + s.dy * along + s.by * depth) != 255;
                    EXPECT_EQ(gaps, 0)
                        << name << ": " << s.side << " band of cell (" << x << "," << y << ")";
                }
            }
    }
};

// Expected types of every rectangle, from where the cell lies.
int rectangleType(int x, int y, int w, int h) {
    // In a single column l and r are both true, and in a single row d and u are, so these shapes
    // must be settled before the corner tests. Corners in turn come before edges: in a 3 x 3 board
    // (0, 2) is 6, (1, 2) is 4 and (1, 1) is 1.
    const bool l = x == 0, r = x == w - 1, d = y == 0, u = y == h - 1;
    if (w == 1 && h == 1) return 16;
    // A column of two has only its ends, 12 over 13; the middle piece 10 first appears at height
    // 3.
    if (w == 1) return u ? 12 : d ? 13 : 10;
    if (h == 1) return l ? 14 : r ? 15 : 11;
    if (l && u) return 6;
    if (l && d) return 7;
    if (r && u) return 8;
    if (r && d) return 9;
    if (l) return 2;
    if (r) return 3;
    if (u) return 4;
    if (d) return 5;
    return 1;
}

TEST_F(BoxBgTest, RectanglesOfEverySizeGetEdgesCornersAndPlainCells) {
    for (int w = 1; w <= 16; ++w)
        for (int h : {1, 2, 9, 16}) {
            Grid shape(static_cast<size_t>(h), std::vector<int>(static_cast<size_t>(w), 1));
            ze::RefPtr<BoxBg> bg = frameOf(shape);
            ASSERT_EQ(bg->getWidth(), static_cast<unsigned>(w));
            ASSERT_EQ(bg->getHeight(), static_cast<unsigned>(h));
            // The margins add 13 to the width and 12 to the height whatever the size: a single
            // cell gives 82 x 81.
            EXPECT_EQ(bg->getPictureSize(), ze::Size(13 + w * 69, 12 + h * 69));
            EXPECT_EQ(bg->getFrameTiles()->count(), static_cast<size_t>(w * h));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    MyTile* tile = bg->getTile(x, y);
                    ASSERT_NE(tile, nullptr);
                    EXPECT_EQ(tile->getX(), x);
                    EXPECT_EQ(tile->getY(), y);
                    EXPECT_EQ(bg->getTileFrameType(tile), rectangleType(x, y, w, h))
                        << w << "x" << h << " at (" << x << "," << y << ")";
                }
            // One step outside the board gives null, so code looking at neighbours can ask without
            // a range check of its own.
            EXPECT_EQ(bg->getTile(-1, 0), nullptr);
            EXPECT_EQ(bg->getTile(w, 0), nullptr);
            EXPECT_EQ(bg->getTile(0, h), nullptr);
            // Repair squares belong to cells that meet only at a corner between two holes, and a
            // full rectangle has no holes.
            EXPECT_EQ(bg->getRepairSprites()->count(), 0u);
        }
}

std::string pieceName(ze::Sprite* piece) {
    // A hole may have no sprite at all; giving that a name lets both sides be compared as strings.
    return piece ? piece->getDisplayFrameName() : "none";
}

// The piece of a frame type (the first picture of a hole's stack).
std::string expectedPiece(int type, int x, int y) {
    // The index is the type less 17, for the hole types 17 to 25. Types 17, 19, 21 and 22 begin
    // with the same picture, so the name alone does not tell them apart; the comparison of frame
    // types does.
    static const char* const kHoles[] = {
        "bg_null_left_up.png",   "bg_null_right_up.png", "bg_null_left_up.png",
        "bg_null_left_down.png", "bg_null_left_up.png",  "bg_null_left_up.png",
        "bg_null_left_down.png", "bg_null_right_up.png", "bg_null_right_down.png"};
    // Type 0 is a hole without a piece. That includes the gap in the split board, which has cells
    // on its left and right but none above or below.
    if (type == 0) return "none";
    // Plain cells alternate like a chessboard: (0, 0) takes bgColor_0 and (1, 0) takes bgColor_1.
    if (type == 1) return (x + y) % 2 ? "bgColor_1.png" : "bgColor_0.png";
    if (type >= 17) return kHoles[type - 17];
    return BoxBg::cellPieceFrame(type);
}

TEST_F(BoxBgTest, EveryShapeGetsThePieceEachCellAndHoleNeeds) {
    struct Case {
        const char* name;
        Grid shape, types;
        // Each pair of cells meeting at such a corner counts twice, once from either cell. In the
        // single cells shape the middle one meets four others, which makes 8.
        size_t repairs;
    } cases[] = {
        {"hole in the middle",
         {{1, 1, 1}, {1, 0, 1}, {1, 1, 1}},
         {{6, 11, 8}, {10, 17, 10}, {7, 11, 9}},
         0},
        {"holes on the edges",
         {{1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 0}},
         {{16, 20, 6, 8}, {18, 6, 1, 9}, {14, 5, 9, 22}},
         2},
        {"diamond",
         {{0, 0, 1, 0, 0}, {0, 1, 1, 1, 0}, {1, 1, 1, 1, 1}, {0, 1, 1, 1, 0}, {0, 0, 1, 0, 0}},
         {{0, 25, 12, 23, 0},
          {25, 6, 1, 8, 23},
          {14, 1, 1, 1, 15},
          {24, 7, 1, 9, 22},
          {0, 24, 13, 22, 0}},
         0},
        {"split board", {{1, 1, 0, 1, 1}, {1, 1, 0, 1, 1}}, {{6, 8, 0, 6, 8}, {7, 9, 0, 7, 9}}, 0},
        {"one column", {{1}, {1}, {1}, {1}}, {{12}, {10}, {10}, {13}}, 0},
        {"one row", {{1, 1, 1, 1, 1}}, {{14, 11, 11, 11, 15}}, 0},
        {"single cells",
         {{1, 0, 1}, {0, 1, 0}, {1, 0, 1}},
         {{16, 20, 16}, {18, 16, 19}, {16, 21, 16}},
         8},
        {"entrance and exit cells frame as cells",
         {{2, 2, 2}, {1, 1, 1}, {3, 0, 3}},
         {{6, 4, 8}, {2, 5, 3}, {13, 21, 13}},
         0},
        {"hole at the edge with cells right, above and below",
         {{1, 1}, {0, 1}, {1, 1}},
         {{14, 8}, {18, 10}, {14, 9}},
         0},
    };
    for (const Case& c : cases) {
        ze::RefPtr<BoxBg> bg = frameOf(c.shape);
        EXPECT_EQ(frameTypes(bg.get()), c.types) << c.name;
        EXPECT_EQ(bg->getRepairSprites()->count(), c.repairs) << c.name;
        for (int y = 0; y < static_cast<int>(bg->getHeight()); ++y)
            for (int x = 0; x < static_cast<int>(bg->getWidth()); ++x) {
                MyTile* tile = bg->getTile(x, y);
                EXPECT_EQ(pieceName(tile->getTileBg()),
                          expectedPiece(bg->getTileFrameType(tile), x, y))
                    << c.name << " (" << x << "," << y << ")";
            }
        // The types and names above say which pieces were chosen; this looks at the pixels they
        // produce together.
        expectFramedPicture(c.shape, bg.get(), c.name);
    }
}

TEST_F(BoxBgTest, CellPiecesReachPastTheCellOnlyOnClosedSides) {
    const Grid shape = {{0, 1, 1, 1, 0}, {1, 1, 0, 1, 1}, {1, 1, 1, 1, 1}, {0, 0, 1, 0, 0}};
    ze::RefPtr<BoxBg> bg = frameOf(shape);
    int checked = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            MyTile* tile = bg->getTile(x, y);
            if (tile->getTileType() == TileNone) continue;
            ze::Sprite* piece = tile->getTileBg();
            ASSERT_NE(piece, nullptr);
            EXPECT_EQ(piece->getParent(), bg.get());
            EXPECT_EQ(piece->getZOrder(), 2);
            const int type = bg->getTileFrameType(tile);
            const char* frame = BoxBg::cellPieceFrame(type);
            // A null frame name marks the plain cell, type 1, whose piece is the colour square
            // itself.
            EXPECT_EQ(piece->getDisplayFrameName(),
                      frame ? frame : ((x + y) % 2 ? "bgColor_1.png" : "bgColor_0.png"));
            const ze::Rect box = piece->boundingBox();
            const float left = 6 + x * 69.f, bottom = 6 + y * 69.f;
            // The sign in outward, -1 for left and bottom and 1 for right and top, turns a reach
            // past the cell into a positive number on each side. A piece starting at 0 against a
            // cell starting at 6 gives (0 - 6) * -1 = 6, which passes the limit of 3.
            auto edge = [&](bool closed, float pieceEdge, float cellEdge, float outward) {
                if (closed) {
                    EXPECT_GT((pieceEdge - cellEdge) * outward, 3.f) << "(" << x << "," << y << ")";
                } else {
                    EXPECT_NEAR(pieceEdge, cellEdge, 0.01f) << "(" << x << "," << y << ")";
                }
            };
            edge(!isCell(shape, x - 1, y), box.getMinX(), left, -1);
            edge(!isCell(shape, x + 1, y), box.getMaxX(), left + 69, 1);
            edge(!isCell(shape, x, y - 1), box.getMinY(), bottom, -1);
            edge(!isCell(shape, x, y + 1), box.getMaxY(), bottom + 69, 1);
            // The colour square covers exactly the cell.
            ze::Node* square = type == 1 ? piece : piece->getChildren().at(0);
            // The child's box is in the piece's own space. Going through world space and taking
            // off the origin of the piece's parent brings it into the space of left and bottom,
            // where a plain piece's box already is.
            const ze::Vec2 lo = square == piece
                                    ? ze::Vec2(box.getMinX(), box.getMinY())
                                    : piece->convertToWorldSpace(square->boundingBox().origin) -
                                          piece->getParent()->convertToWorldSpace(ze::Vec2());
            EXPECT_NEAR(lo.x, left, 0.01f);
            EXPECT_NEAR(lo.y, bottom, 0.01f);
            EXPECT_EQ(square->getContentSize(), ze::Size(69, 69));
            ++checked;
        }
    // The shape has 3 + 4 + 5 + 1 cells; the count proves that the loop did not skip its checks.
    EXPECT_EQ(checked, 13);
}

TEST_F(BoxBgTest, HolePiecesAreCornerPiecesStackedInTheirOrder) {
    ze::RefPtr<BoxBg> bg = frameOf({{1, 1, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}});
    EXPECT_FALSE(bg->needCorrectPos());
    // The grid is written from the top, so the hole in its second row of four lies at y = 2.
    MyTile* middle = bg->getTile(1, 2);
    ze::Sprite* piece = middle->getTileBg();
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->getDisplayFrameName(), "bg_null_left_up.png");
    EXPECT_EQ(piece->getPosition(), bg->convertToPosition2(1, 2));
    EXPECT_EQ(piece->getAnchorPoint(), ze::Vec2(0.5f, 0.5f));
    std::vector<std::string> over;
    for (ze::Node* n : piece->getChildren()) {
        over.push_back(static_cast<ze::Sprite*>(n)->getDisplayFrameName());
        EXPECT_EQ(n->getZOrder(), 2);
        // A child is placed from the lower left corner of its parent, so half the size puts the
        // stacked pieces exactly over the first one.
        EXPECT_EQ(n->getPosition(),
                  ze::Vec2(piece->getContentSize().width / 2, piece->getContentSize().height / 2));
    }
    EXPECT_EQ(over, (std::vector<std::string>{"bg_null_left_down.png", "bg_null_right_up.png",
                                              "bg_null_right_down.png"}));
    // The corner hole (0, 0): cells right and above only.
    ze::Sprite* corner = bg->getTile(0, 0)->getTileBg();
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->getDisplayFrameName(), "bg_null_right_up.png");
    EXPECT_EQ(corner->getChildrenCount(), 0u);
    // The centre of cell (2, 3) is 6 + 2 * 69 + 34.5 = 178.5 across and 6 + 3 * 69 + 34.5 = 247.5
    // up. convertToPosition2 gives whole pixels instead, half a pixel further right and half a
    // pixel lower.
    EXPECT_EQ(bg->convertToPosition(2, 3), ze::Vec2(178.5f, 247.5f));
    EXPECT_EQ(bg->convertToPosition2(2, 3), ze::Vec2(179.f, 247.f));
}

TEST_F(BoxBgTest, CellsTouchingAtACornerBetweenTwoHolesGetARepairSquareEach) {
    ze::RefPtr<BoxBg> bg = frameOf({{1, 0, 0}, {0, 1, 1}, {0, 1, 1}});
    ASSERT_EQ(bg->getRepairSprites()->count(), 2u);
    auto* first = bg->getRepairSprites()->at<ze::Sprite>(0);
    auto* second = bg->getRepairSprites()->at<ze::Sprite>(1);
    // Rows go from the bottom: (1, 1) finds (0, 2) first, then (0, 2) finds (1, 1).
    EXPECT_EQ(first->getPosition(), bg->convertToPosition(0, 2));
    // The square takes the colour of the cell it lies on. Cells that meet at a corner have the
    // same parity, here 0 + 2 and 1 + 1, so both squares show the same picture.
    EXPECT_EQ(first->getDisplayFrameName(), "bgColor_0.png");
    EXPECT_EQ(second->getPosition(), bg->convertToPosition(1, 1));
    EXPECT_EQ(second->getDisplayFrameName(), "bgColor_0.png");
    // The cell pieces have z order 2, so the squares are drawn above them.
    EXPECT_EQ(first->getZOrder(), 100);
    expectFramedPicture({{1, 0, 0}, {0, 1, 1}, {0, 1, 1}}, bg.get(), "corner pair");
}

// A shape handed in directly may hold any number: one outside the tile types frames as a hole
// (it is never loaded into a tile type).
TEST_F(BoxBgTest, ValuesOutsideTheTileTypesFrameAsHoles) {
    ze::RefPtr<BoxBg> bg = frameOf({{9, -1, 1}, {1, 1, 1}, {1, 1, 1}});
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->getTile(0, 2)->getTileType(), TileNone);
    EXPECT_EQ(bg->getTile(1, 2)->getTileType(), TileNone);
    EXPECT_EQ(bg->getTile(2, 2)->getTileType(), TileNormal);
    // The same shape with zeros in those places is the reference. Its frame is a temporary, which
    // lives until the whole comparison has been evaluated.
    EXPECT_EQ(frameTypes(bg.get()), frameTypes(frameOf({{0, 0, 1}, {1, 1, 1}, {1, 1, 1}}).get()));
}

TEST_F(BoxBgTest, TheBoardImageIsUprightWithNearestSampling) {
    // createBoardImage takes no shape and reads the level in play, so that has to be set up first.
    useShape({{1, 1}, {1, 0}});
    ze::Sprite* image = BoxBg::createBoardImage();
    ASSERT_NE(image, nullptr);
    // The picture is stored with its bottom row first, so the sprite has to be flipped to appear
    // upright.
    EXPECT_TRUE(image->isFlipY());
    EXPECT_EQ(image->getTexture()->getFilter(), ze::TextureFilter::Nearest);
    EXPECT_EQ(image->getContentSize(), ze::Size(13 + 2 * 69, 12 + 2 * 69));
    // Drawn on the screen, the hole is at the bottom right.
    image->setAnchorPoint(ze::Vec2(0, 0));
    image->setPosition(0, 0);
    m_scene->addChild(image);
    screens::Surface shot = screens::capture();
    // Despite its name this gives the sum of red, green and blue, so 0 means a black pixel. The
    // row is turned round because y counts upwards here and the rows of the capture run down.
    auto alpha = [&](int x, int y) {
        const int row = shot->h - 1 - y;
        const auto* p = static_cast<const uint8_t*>(shot->pixels) + row * shot->pitch + x * 4;
        Uint8 r, g, b, a;
        SDL_GetRGBA(*reinterpret_cast<const Uint32*>(p), shot->format, &r, &g, &b, &a);
        return static_cast<int>(r) + g + b;
    };
    EXPECT_EQ(alpha(6 + 69 + 34, 6 + 34), 0);  // the hole shows the black screen
    EXPECT_GT(alpha(6 + 69 + 34, 6 + 69 + 34), 0);
    EXPECT_GT(alpha(6 + 34, 6 + 34), 0);

    // Without a level in play the picture is an empty frame, not a failure.
    DataManager::getInstance()->purgeLevelCache();
    testsupport::writeFile(m_tmp / "level/level001.txt", "not json");
    ze::Sprite* fallback = BoxBg::createBoardImage();
    ASSERT_NE(fallback, nullptr);
    // No columns and no rows leave just the margins, 13 x 12.
    EXPECT_EQ(fallback->getContentSize(), ze::Size(13, 12));
}

}  // namespace
