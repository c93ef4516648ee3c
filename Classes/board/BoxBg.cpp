/*
 * Turns a grid of tile values into one framed board picture. Creation first stores a tile for each
 * grid position, then works out frame types from the four side neighbours and hangs a sprite on
 * the tiles that need one; the two passes cannot be merged, because a tile's frame depends on
 * neighbours stored after it. Composing then walks the same tiles and the list of repair squares
 * and draws them in a fixed order into a render texture. A tile without a sprite draws nothing, so
 * an unframed hole stays transparent.
 */
#include "Classes/board/BoxBg.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Classes/board/MyTile.h"
#include "Classes/data/DataManager.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/effects/RenderTexture.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"

namespace {

constexpr float kHalfCell = board::kCellSize / 2;

// Bit flags, so that the state of all four sides adds up to a number from 0 to 15 that indexes the
// tables in getTileFrameType.
enum Side { kLeft = 1, kRight = 2, kUp = 4, kDown = 8 };

// Neighbouring cells differ by one in x + y, so their colours alternate: (2, 3) gives 5 % 2 = 1
// and takes bgColor_1.png. Coordinates must not be negative, or the remainder could be -1. Callers
// check the result for null before using it.
ze::Sprite* colourSquare(int x, int y) {
    char name[32];
    std::snprintf(name, sizeof name, "bgColor_%d.png", (x + y) % 2);
    return ze::Sprite::createWithSpriteFrameName(name);
}

// The anchor a cell's piece (and the colour square inside it) takes for each frame type: the
// piece keeps its open edges on the cell's edges and reaches past the cell on closed sides.
ze::Vec2 cellPieceAnchor(int type) {
    // Types missing from the switch (10, 11 and 16 among the framed ones) have their closed sides
    // in opposite pairs, so the piece overhangs both ways and stays centred.
    switch (type) {
        case 2:
        case 14:
            return {1, 0.5f};
        case 3:
        case 15:
            return {0, 0.5f};
        case 4:
        case 12:
            return {0.5f, 0};
        case 5:
        case 13:
            return {0.5f, 1};
        case 6:
            return {1, 0};
        case 7:
            return {1, 1};
        case 8:
            return {0, 0};
        case 9:
            return {0, 1};
        default:
            return {0.5f, 0.5f};
    }
}

// The corner pieces of a hole: the first is the piece, the others are drawn over it.
std::vector<const char*> holePieceFrames(int type) {
    const char* const lu = "bg_null_left_up.png";
    const char* const ld = "bg_null_left_down.png";
    const char* const ru = "bg_null_right_up.png";
    const char* const rd = "bg_null_right_down.png";
    // A corner appears where two adjacent sides of the hole both have cells: type 21 has cells
    // left, right and above, hence left-up and right-up. The list is empty outside 17-25, and
    // buildPiece reads its first entry unchecked, so holes of type 0 must be skipped before that
    // call.
    switch (type) {
        case 17:
            return {lu, ld, ru, rd};
        case 18:
            return {ru, rd};
        case 19:
            return {lu, ld};
        case 20:
            return {ld, rd};
        case 21:
            return {lu, ru};
        case 22:
            return {lu};
        case 23:
            return {ld};
        case 24:
            return {ru};
        case 25:
            return {rd};
        default:
            return {};
    }
}

}  // namespace

const char* BoxBg::cellPieceFrame(int type) {
    // The bg_1 and bg_2 names give the closed sides, but the bg_3 names give the one open side:
    // type 14 is closed left, above and below, and uses bg_3_right.png. Type 1 has no entry
    // because buildPiece draws it as a bare colour square.
    static const char* const kFrames[17] = {nullptr,
                                            nullptr,
                                            "bg_1_left.png",
                                            "bg_1_right.png",
                                            "bg_1_up.png",
                                            "bg_1_down.png",
                                            "bg_2_left_up.png",
                                            "bg_2_left_down.png",
                                            "bg_2_right_up.png",
                                            "bg_2_right_down.png",
                                            "bg_2_left_right.png",
                                            "bg_2_up_down.png",
                                            "bg_3_d.png",
                                            "bg_3_up.png",
                                            "bg_3_right.png",
                                            "bg_3_left.png",
                                            "bg_4.png"};
    return type >= 0 && type <= 16 ? kFrames[type] : nullptr;
}

BoxBg* BoxBg::create() {
    BoxBg* layer = new BoxBg();
    return ze::autoreleased(layer, layer->init());
}

BoxBg::~BoxBg() {
    ze::setRetained<ze::Array>(m_frameTiles, nullptr);
    ze::setRetained<ze::Array>(m_repairSprites, nullptr);
}

// Always hands on a full grid of h rows by w values. A missing config, row or number becomes a
// hole, so a damaged level still yields a layer.
bool BoxBg::init() {
    // The file lists the top row first.
    DataManager* data = DataManager::getInstance();
    const int w = data->getBoxWidth(), h = data->getBoxHeight();
    ze::Dictionary* config = data->getCurLevelConfig();
    ze::Array* rows = config ? config->get<ze::Array>("tile_bg") : nullptr;
    std::vector<std::vector<int>> shape;
    bool complete = rows != nullptr;
    for (int r = 0; r < h; ++r) {
        ze::Array* row = rows ? rows->at<ze::Array>(static_cast<size_t>(r)) : nullptr;
        shape.emplace_back();
        for (int c = 0; c < w; ++c) {
            ze::Number* value = row ? row->at<ze::Number>(static_cast<size_t>(c)) : nullptr;
            if (!value) complete = false;
            shape.back().push_back(value ? value->intValue() : TileNone);
        }
    }
    // One warning covers the whole shape, and a board of zero size is not reported because it has
    // no cells to miss.
    if (!complete && w > 0 && h > 0)
        ZLOGW("BoxBg: \"tile_bg\" does not hold %d rows of %d numbers; missing cells are holes", h,
              w);
    return initWithShape(shape);
}

BoxBg* BoxBg::createWithShape(const std::vector<std::vector<int>>& topRowFirst) {
    BoxBg* layer = new BoxBg();
    return ze::autoreleased(layer, layer->initWithShape(topRowFirst));
}

bool BoxBg::initWithShape(const std::vector<std::vector<int>>& topRowFirst) {
    if (!ze::Layer::init()) return false;
    ze::setRetained(m_frameTiles, ze::Array::create());
    ze::setRetained(m_repairSprites, ze::Array::create());
    // The longest row sets the width, and shorter rows are filled with holes on the right below.
    m_height = static_cast<unsigned>(topRowFirst.size());
    m_width = 0;
    for (const auto& row : topRowFirst)
        m_width = std::max(m_width, static_cast<unsigned>(row.size()));

    // 1. The shape: row 0 is the bottom, so row i is the listed row height - 1 - i.
    for (unsigned i = 0; i < m_height; ++i) {
        // With nine rows, i = 0 reads listed row 8 and i = 8 reads listed row 0.
        const std::vector<int>& row = topRowFirst[m_height - 1 - i];
        for (unsigned j = 0; j < m_width; ++j) {
            // A value outside the enumeration (only a shape handed in directly can hold one:
            // the level reading refuses it) frames as a hole.
            const int value = j < row.size() ? row[j] : TileNone;
            const int type = value >= TileNone && value <= TileExit ? value : TileNone;
            // Holes get a tile too. Appending one for every position, row by row, is what keeps
            // the index arithmetic in getTile valid.
            m_frameTiles->addObject(
                MyTile::create(ze::Vec2(static_cast<float>(j), static_cast<float>(i)),
                               static_cast<TileType>(type)));
        }
    }

    // 3. The pieces, row by row from the bottom.
    for (unsigned y = 0; y < m_height; ++y) {
        for (unsigned x = 0; x < m_width; ++x) {
            MyTile* tile = getTile(static_cast<int>(x), static_cast<int>(y));
            const int type = getTileFrameType(tile);
            // Only cells look for repairs. This has to use the tile type and not the frame type,
            // since framed holes have a non-zero frame type as well.
            if (tile->getTileType() != TileNone) checkNeedRepair(tile);
            if (type == 0) continue;
            buildPiece(tile, type);
        }
    }
    return true;
}

MyTile* BoxBg::getTile(int x, int y) {
    if (!m_frameTiles || x < 0 || y < 0 || x >= static_cast<int>(m_width) ||
        y >= static_cast<int>(m_height))
        return nullptr;
    // With a width of 9, tile (2, 3) is at index 2 + 3 × 9 = 29.
    return m_frameTiles->at<MyTile>(static_cast<size_t>(x) + static_cast<size_t>(y) * m_width);
}

// The null that getTile gives beyond the edge reads as a hole here, which is how cells on the rim
// get closed sides.
bool BoxBg::isCell(int x, int y) {
    MyTile* tile = getTile(x, y);
    return tile && tile->getTileType() != TileNone;
}

int BoxBg::getTileFrameType(MyTile* tile) {
    if (!tile) return 0;
    const int x = tile->getX(), y = tile->getY();
    const int cells = (isCell(x - 1, y) ? kLeft : 0) | (isCell(x + 1, y) ? kRight : 0) |
                      (isCell(x, y + 1) ? kUp : 0) | (isCell(x, y - 1) ? kDown : 0);
    // Indexed by the closed sides of a cell, and by the neighbouring cells of a hole.
    static const int kCellType[16] = {1, 2, 3, 10, 4, 6, 8, 12, 5, 7, 9, 13, 11, 14, 15, 16};
    // The zeros are the cases with no two adjacent neighbours: none, a single one, or an opposite
    // pair. Cells to the left and above give 1 + 4 = 5, hence type 22, the left-up corner.
    static const int kHoleType[16] = {0, 0, 0, 0, 0, 22, 24, 21, 0, 23, 25, 20, 0, 19, 18, 17};
    // Inverting the four bits turns open sides into closed ones. A cell with neighbours only right
    // and below has cells = 2 + 8 = 10, so ~cells & 15 is 5 and the type is 6, framed on the left
    // and top.
    if (tile->getTileType() != TileNone) return kCellType[~cells & 15];
    return kHoleType[cells];
}

ze::Vec2 BoxBg::convertToPosition(int x, int y) {
    return board::cellCentre(x, y);
}

ze::Vec2 BoxBg::convertToPosition2(int x, int y) {
    const double cell = board::kCellSize, margin = board::kMargin;
    return ze::Vec2(static_cast<float>(margin + (x + 0.5) * cell + 0.5),
                    static_cast<float>(margin + (y + 0.5) * cell - 0.5));
}

bool BoxBg::needCorrectPos() const {
    return ze::Director::getInstance()->getWinSize().width > 1000;
}

ze::Size BoxBg::getPictureSize() const {
    return board::boardImageSize(m_width, m_height);
}

// Attaches the finished sprite both to the layer and to the tile; getSpriteFromLayer finds it
// through the tile. If the main frame cannot be made, the tile is left without a picture.
void BoxBg::buildPiece(MyTile* tile, int type) {
    const int x = tile->getX(), y = tile->getY();
    ze::Sprite* piece = nullptr;
    if (tile->getTileType() == TileNone) {
        const std::vector<const char*> frames = holePieceFrames(type);
        piece = ze::Sprite::createWithSpriteFrameName(frames[0]);
        if (!piece) return;
        const ze::Size size = piece->getContentSize();
        for (size_t i = 1; i < frames.size(); ++i) {
            // A missing overlay loses only that corner, while a missing first piece abandons the
            // whole hole piece, since the others hang on it.
            if (ze::Sprite* over = ze::Sprite::createWithSpriteFrameName(frames[i])) {
                over->setPosition(size.width * 0.5f, size.height * 0.5f);
                piece->addChild(over, 2);
            }
        }
        piece->setPosition(needCorrectPos() ? convertToPosition(x, y) : convertToPosition2(x, y));
    } else if (type == 1) {
        piece = colourSquare(x, y);
        if (!piece) return;
        piece->setPosition(convertToPosition(x, y));
    } else {
        piece = ze::Sprite::createWithSpriteFrameName(cellPieceFrame(type));
        if (!piece) return;
        const ze::Vec2 anchor = cellPieceAnchor(type);
        const ze::Size size = piece->getContentSize();
        piece->setAnchorPoint(anchor);
        // Anchor 0, 0.5 or 1 shifts the position by minus half a cell, nothing or plus half a
        // cell. For type 2 the anchor is (1, 0.5), so the piece's right edge lies on the cell's
        // right edge and the border sticks out to the left.
        piece->setPosition(convertToPosition(x, y) + ze::Vec2((anchor.x - 0.5f) * 2 * kHalfCell,
                                                              (anchor.y - 0.5f) * 2 * kHalfCell));
        if (ze::Sprite* square = colourSquare(x, y)) {
            square->setAnchorPoint(anchor);
            // Uses the same anchor point inside the piece, so the square meets the cell's open
            // edges and the extra width of the frame stays outside it.
            square->setPosition(anchor.x * size.width, anchor.y * size.height);
            piece->addChild(square, 0);
        }
    }
    tile->setTileBg(piece);
    addChild(piece, 2);
}

void BoxBg::checkNeedRepair(MyTile* cell) {
    if (!cell) return;
    const int x = cell->getX(), y = cell->getY();
    static const int kDiagonals[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    // Each such pair is found from both ends: with cells (0, 0) and (1, 1) and holes between them,
    // checking the first adds a square at (1, 1) and checking the second adds one at (0, 0).
    for (const auto& d : kDiagonals) {
        MyTile* vertical = getTile(x, y + d[1]);
        MyTile* horizontal = getTile(x + d[0], y);
        MyTile* diagonal = getTile(x + d[0], y + d[1]);
        if (!vertical || !horizontal || !diagonal) continue;
        if (vertical->getTileType() == TileNone && horizontal->getTileType() == TileNone &&
            diagonal->getTileType() != TileNone)
            addRepairTile(x + d[0], y + d[1]);
    }
}

void BoxBg::addRepairTile(int x, int y) {
    ze::Sprite* square = colourSquare(x, y);
    if (!square) return;
    // The order 100 counts only among the layer's children. In the composed picture the squares
    // come out on top because getSpriteFromLayer draws m_repairSprites last.
    addChild(square, 100);
    square->setPosition(convertToPosition(x, y));
    m_repairSprites->addObject(square);
}

ze::Sprite* BoxBg::getSpriteFromLayer() {
    const ze::Size size = getPictureSize();
    ze::RenderTexture* target =
        ze::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    ZLOG("BoxBg size =(%f,%f)", size.width, size.height);
    if (!target) {
        ZASSERT(false, "Render texture cannot be NULL!");
        ze::Sprite* empty = ze::Sprite::create();
        empty->setContentSize(size);
        return empty;
    }
    target->beginWithClear(0, 0, 0, 0);
    // Cell borders reach into neighbouring holes, so hole pieces are held back until every cell is
    // drawn; otherwise a later cell could cover a corner.
    std::vector<ze::Node*> holes;
    for (const auto& item : *m_frameTiles) {
        auto* tile = static_cast<MyTile*>(item.get());
        if (!tile->getTileBg()) continue;
        if (tile->getTileType() == TileNone) {
            holes.push_back(tile->getTileBg());
        } else {
            target->visitNode(tile->getTileBg());
        }
    }
    for (ze::Node* hole : holes) target->visitNode(hole);
    // Repair squares come after the hole pieces so that they cover whatever those drew over cells
    // touching at a corner.
    for (const auto& item : *m_repairSprites) target->visitNode(static_cast<ze::Node*>(item.get()));
    target->end();
    return ze::Sprite::createWithTexture(target->getTexture());
}

ze::Sprite* BoxBg::getBoardImage() {
    ze::Sprite* image = getSpriteFromLayer();
    // The empty sprite returned when the render target fails may have no texture.
    if (image->getTexture()) image->getTexture()->setFilter(ze::TextureFilter::Nearest);
    image->setFlipY(true);
    return image;
}

ze::Sprite* BoxBg::createBoardImage() {
    BoxBg* layer = BoxBg::create();
    return layer ? layer->getBoardImage() : nullptr;
}
