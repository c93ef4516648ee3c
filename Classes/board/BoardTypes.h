#pragma once
// The board's enumerations. They are plain integers: level files store them and the
// "CandySumChanged" notification posts them, so every value is fixed.
//
// Board geometry shared by the board classes: cells of 69 × 69 points, a margin of 6 points
// around the grid on the board image; column 0 at the left, row 0 at the bottom.

enum CandyType {
    Fruit0 = 0,
    Fruit1 = 1,
    Fruit2 = 2,
    Fruit3 = 3,
    Fruit4 = 4,
    Fruit5 = 5,
    Fruit6 = 6,
    ColorBombCandy = 7,  // "fruit_7_0.png"
    AnimalCandy = 8,     // brought down to an exit cell
};

// Values 5 to 7 come only from combining two specials and are never drawn resting.
enum BombType {
    BombNone = 0,
    BombHorn = 1,      // clears its row
    BombVert = 2,      // clears its column
    BombRect = 3,      // clears the area around it
    BombColor = 4,     // clears every fruit of one kind
    BombCross = 5,     // its row and its column
    BombBigRect = 6,   // a larger area
    BombBigCross = 7,  // three rows and three columns
};

// Level key "tile_bg".
enum TileType {
    TileNone = 0,  // a hole: holds nothing, skipped by every scan
    TileNormal = 1,
    TileEntrance = 2,  // new fruits enter its column here
    TileExit = 3,      // an animal leaves the board here
};

// Level key "tile_candy".
enum ItemType {
    ItemNone = 0,
    ItemFruit = 1,   // a Candy of CandyType 0-7
    ItemAnimal = 2,  // a Candy of CandyType 8
};

// Level key "tile_jelly".
enum CoverType {
    CoverNone = 0,
    CoverIce = 1,       // one layer; each removal counts for the jelly goal
    CoverTwiceIce = 2,  // the first clear leaves CoverIce
    CoverGrass = 3,     // permanent; cleans dirty fruits
    CoverDust = 4,      // permanent; dirties clean fruits
};

// Level key "tile_lock". Hard ones never break from a clear of their own cell.
enum ObstructType {
    ObstructNone = 0,
    ObstructCage = 1,
    ObstructIce = 2,
    ObstructMachine7 = 3,  // hard; produces CandyType 6
    ObstructStone = 4,
    ObstructDoubleStone = 5,  // the first hit leaves ObstructStone
    ObstructMachine4 = 6,     // hard; produces CandyType 3
    ObstructMachine5 = 7,     // hard; produces CandyType 4
    ObstructMachine6 = 8,     // hard; produces CandyType 5
    ObstructIceMachine = 9,   // hard; throws ice blocks
    ObstructMonster = 10,
    ObstructFlower = 11,  // hard; grows with clears next to it
};

// The board's phase.
enum GameState {
    StatePlaying = 0,
    StateLimitReached = 1,
    StateClearingBombs = 2,
    StateBonus = 3,
    StateCompleting = 4,
    StateCompleted = 5,
};

#include "engine/base/Types.h"

namespace board {
constexpr float kCellSize = 69.f;
constexpr float kMargin = 6.f;
// The centre of cell (x, y) on the board image (computed in double precision).
inline ze::Vec2 cellCentre(int x, int y) {
    const double cell = kCellSize, margin = kMargin;
    return ze::Vec2(static_cast<float>(margin + (x + 0.5) * cell),
                    static_cast<float>(margin + (y + 0.5) * cell));
}
// The board image's size in points for a grid of columns × rows.
inline ze::Size boardImageSize(unsigned columns, unsigned rows) {
    const unsigned cell = static_cast<unsigned>(kCellSize);
    return ze::Size(static_cast<float>(static_cast<int>(12 + columns * cell + 1)),
                    static_cast<float>(static_cast<int>(12 + rows * cell)));
}
// z-orders on the board image.
constexpr int kZCover = 1;
constexpr int kZCandy = 3;
constexpr int kZBurst = 4;
constexpr int kZObstruct = 4;
constexpr int kZColorRing = 7;
constexpr int kZEffect = 10;
}  // namespace board
