#pragma once
// Framed boards of several shapes with every piece kind on them: the game's own board picture
// (BoxBg) with the game's own pieces (Candy, CoverItem, Obstruct) placed on its cells as the
// board places them, drawn over the play background at one point per pixel. Shapes and sizes
// beyond what a level file may hold are included, which is why these are not screenshots.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Classes/board/BoardTypes.h"
#include "Classes/board/BoxBg.h"
#include "Classes/board/Candy.h"
#include "Classes/board/CoverItem.h"
#include "Classes/board/Obstruct.h"
#include "engine/base/Ref.h"
#include "engine/effects/RenderTexture.h"
#include "tools/screens/Engine.h"

namespace screens {

// ----------------------------------------------------------------------------------------
// Board shape and its framed background picture

struct BoardShape {
    int width = 0, height = 0;
    std::vector<uint8_t> cells;  // x + y × width, row 0 at the bottom; 1 for a cell, 0 a hole

    // Rows as text, the top row first (as a level file lists them); '.' is a hole, anything
    // else a cell.
    static BoardShape fromRows(const std::vector<std::string>& topRowFirst) {
        BoardShape s;
        s.height = static_cast<int>(topRowFirst.size());
        s.width = s.height ? static_cast<int>(topRowFirst[0].size()) : 0;
        s.cells.assign(static_cast<size_t>(s.width * s.height), 0);
        for (int y = 0; y < s.height; ++y) {
            const std::string& row = topRowFirst[static_cast<size_t>(s.height - 1 - y)];
            for (int x = 0; x < s.width && x < static_cast<int>(row.size()); ++x)
                s.cells[static_cast<size_t>(x + y * s.width)] = row[static_cast<size_t>(x)] != '.';
        }
        return s;
    }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    bool isCell(int x, int y) const {
        return inside(x, y) && cells[static_cast<size_t>(x + y * width)] != 0;
    }
    // As a level's "tile_bg": rows of 1 (cell) and 0 (hole), the top row first.
    std::vector<std::vector<int>> tileRows() const {
        std::vector<std::vector<int>> rows;
        for (int y = height - 1; y >= 0; --y) {
            rows.emplace_back();
            for (int x = 0; x < width; ++x) rows.back().push_back(isCell(x, y) ? 1 : 0);
        }
        return rows;
    }
};

// Centre of cell (x, y) in the board picture (the board's own geometry).
inline ze::Vec2 cellCentre(int x, int y) {
    return board::cellCentre(x, y);
}

inline ze::Size boardPictureSize(const BoardShape& shape) {
    return board::boardImageSize(static_cast<unsigned>(shape.width),
                                 static_cast<unsigned>(shape.height));
}

// The board's background picture as the game composes it (BoxBg): colour squares framed along
// the outline of the shape, corner pieces in the holes, nearest-pixel sampling, upright.
inline ze::Sprite* composeBoardImage(const BoardShape& shape) {
    BoxBg* frame = BoxBg::createWithShape(shape.tileRows());
    return frame ? frame->getBoardImage() : nullptr;
}

// ----------------------------------------------------------------------------------------
// Board frames of several shapes with the game's own pieces on them

// What one cell shows: a candy (kind < 0: none) with its special, dirt and extra goal count,
// a cover and an obstruction.
struct CellLook {
    int kind;
    BombType bomb;
    bool dirty;
    int candyAdd;
    CoverType cover;
    ObstructType obstruct;
};

// Every piece kind, the densest combinations first so that small boards still show most.
inline const std::vector<CellLook>& cellLooks() {
    static const std::vector<CellLook> looks = {
        {0, BombNone, false, 0, CoverIce, ObstructCage},
        {1, BombHorn, false, 0, CoverTwiceIce, ObstructNone},
        {2, BombNone, false, 1, CoverGrass, ObstructNone},
        {3, BombNone, true, 0, CoverDust, ObstructNone},
        {-1, BombNone, false, 0, CoverNone, ObstructMonster},
        {5, BombVert, false, 0, CoverNone, ObstructNone},
        {-1, BombNone, false, 0, CoverNone, ObstructFlower},
        {6, BombRect, false, 0, CoverNone, ObstructNone},
        {-1, BombNone, false, 0, CoverNone, ObstructIceMachine},
        {4, BombColor, false, 0, CoverNone, ObstructNone},
        {-1, BombNone, false, 0, CoverNone, ObstructStone},
        {AnimalCandy, BombNone, false, 0, CoverNone, ObstructNone},
        {-1, BombNone, false, 0, CoverNone, ObstructDoubleStone},
        {-1, BombNone, false, 0, CoverNone, ObstructMachine7},
        {-1, BombNone, false, 0, CoverIce, ObstructIce},
        {-1, BombNone, false, 0, CoverNone, ObstructMachine4},
        {-1, BombNone, false, 0, CoverNone, ObstructMachine5},
        {-1, BombNone, false, 0, CoverNone, ObstructMachine6},
    };
    return looks;
}

// Puts the pieces of `look` on the board image at cell (x, y), as the board places them.
inline void addCellLook(ze::Sprite* image, const CellLook& look, int x, int y) {
    const ze::Vec2 c = cellCentre(x, y);
    if (look.kind >= 0) {
        Candy* candy = Candy::create(static_cast<CandyType>(look.kind), BombNone, look.dirty);
        if (!candy) {
            noteProblem("no candy of kind " + std::to_string(look.kind));
        } else {
            candy->setPosition(c);
            image->addChild(candy, board::kZCandy);
            if (look.bomb != BombNone) candy->changeToBomb(look.bomb, false);
            if (look.candyAdd) candy->setCandyAdd(look.candyAdd);
        }
    }
    if (look.cover != CoverNone) {
        if (CoverItem* cover = CoverItem::create(look.cover)) {
            cover->setPosition(c);
            image->addChild(cover, board::kZCover);
        } else {
            noteProblem("no cover of type " + std::to_string(look.cover));
        }
    }
    if (look.obstruct != ObstructNone) {
        if (Obstruct* o = Obstruct::create(look.obstruct)) {
            o->setPosition(c);
            image->addChild(o, board::kZObstruct);
        } else {
            noteProblem("no obstruction of type " + std::to_string(look.obstruct));
        }
    }
}

// Pieces on every cell of `shape` on its board picture, from the top row down: each piece kind
// once, then plain fruits.
inline void addPieces(ze::Sprite* image, const BoardShape& s) {
    const std::vector<CellLook>& looks = cellLooks();
    size_t k = 0;
    for (int y = s.height - 1; y >= 0; --y)
        for (int x = 0; x < s.width; ++x) {
            if (!s.isCell(x, y)) continue;
            CellLook plain{
                static_cast<int>((x * 3 + y * 5) % 7), BombNone, false, 0, CoverNone, ObstructNone};
            addCellLook(image, k < looks.size() ? looks[k] : plain, x, y);
            ++k;
        }
}

struct FrameShape {
    const char* name;
    std::vector<std::string> rows;  // '.' hole, anything else a cell; top row first
};

// Boards of five shapes: holes in the middle and on the edges, a diamond, a board split in two,
// one column and one row of the largest size.
inline const std::vector<FrameShape>& frameShapes() {
    static const std::vector<FrameShape> shapes = {
        {"holes",
         {"#.#######", "##.####.#", "#########", ".###.####", "###...###", "####.###.", "#########",
          "#.#####.#", "##.###.##"}},
        {"diamond",
         {"....#....", "...###...", "..#####..", ".#######.", "#########", ".#######.", "..#####..",
          "...###...", "....#...."}},
        {"split",
         {"####.####", "####.####", "###...###", "####.####", "####.####", "###...###",
          "####.####"}},
        {"column", std::vector<std::string>(16, "#")},
        {"row", {std::string(16, '#')}},
    };
    return shapes;
}

// Draws the framed board of `shape` with pieces on every cell (each piece kind once, then plain
// fruits) over the play background, 24 points around it, at one point per pixel, and writes it
// upright as a PNG.
inline bool writeFramePicture(const FrameShape& shape, const std::string& path,
                              std::string* error) {
    BoardShape s = BoardShape::fromRows(shape.rows);
    ze::Sprite* image = composeBoardImage(s);
    if (!image) {
        *error = "the board picture could not be composed";
        return false;
    }
    addPieces(image, s);
    const float pad = 24;
    const ze::Size size = image->getContentSize();
    const int w = static_cast<int>(size.width + 2 * pad),
              h = static_cast<int>(size.height + 2 * pad);
    ze::RefPtr<ze::RenderTexture> target = ze::RenderTexture::create(w, h);
    if (!target) {
        *error = "no render target";
        return false;
    }
    ze::Sprite* backdrop = fileSprite("game_bg_1.jpg");
    const ze::Size b = backdrop->getContentSize();
    if (b.width > 0 && b.height > 0) backdrop->setScale(std::max(w / b.width, h / b.height));
    backdrop->setPosition(w * 0.5f, h * 0.5f);
    image->setPosition(pad + size.width * 0.5f, pad + size.height * 0.5f);
    target->beginWithClear(0, 0, 0, 1);
    target->visitNode(backdrop);
    target->visitNode(image);
    target->end();
    if (!target->saveToFile(std::filesystem::absolute(path).string())) {
        *error = "could not write " + path;
        return false;
    }
    return true;
}

}  // namespace screens
