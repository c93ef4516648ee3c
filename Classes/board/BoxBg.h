#pragma once
// The picture under the fruits: a checkerboard of the two cell colours over every cell of the
// current level's board shape ("tile_bg"), framed along the shape's outline by border pieces,
// with corner pieces drawn inside the holes. It is composed once into a render target;
// the layer itself is never added to a scene and lives only while the board is set up.
//
//     ze::Sprite* image = BoxBg::createBoardImage();  // what the board keeps
//
// Frame types: 1-16 for a cell by its closed sides (a side is closed when no cell lies beyond
// it; outside the board counts as a hole), 17-25 for a hole by the cells around it, 0 for a
// hole that gets nothing.

#include <vector>

#include "engine/base/Types.h"
#include "engine/nodes/Layer.h"

namespace ze {
class Array;
class Sprite;
}  // namespace ze
class MyTile;

class BoxBg : public ze::Layer {
  public:
    // The current level's shape (DataManager).
    static BoxBg* create();
    // A shape given directly as "tile_bg" rows, the top row first (rows of equal length; short
    // rows are padded with holes). For tools that frame boards without a level in play.
    static BoxBg* createWithShape(const std::vector<std::vector<int>>& topRowFirst);
    ~BoxBg() override;
    bool init() override;
    bool initWithShape(const std::vector<std::vector<int>>& topRowFirst);
    const char* getClassName() const override { return "BoxBg"; }

    virtual int getTileFrameType(MyTile* tile);
    // Null outside the board.
    virtual MyTile* getTile(int x, int y);
    // The centre of cell (x, y) on the picture.
    virtual ze::Vec2 convertToPosition(int x, int y);
    // The centre moved half a point right and down, where hole pieces go on narrow screens.
    virtual ze::Vec2 convertToPosition2(int x, int y);

    // True on screens wider than 1000 design points.
    bool needCorrectPos() const;
    // Adds a colour square for every diagonal neighbour that touches `cell` only at a corner
    // between two holes.
    void checkNeedRepair(MyTile* cell);
    void addRepairTile(int x, int y);

    // A new sprite showing the composed picture (as the render target stores it: upside down).
    // On a render-target failure it logs and answers an empty sprite of the picture's size.
    ze::Sprite* getSpriteFromLayer();
    // getSpriteFromLayer() with nearest-pixel sampling and the picture flipped upright: the
    // board image as the board uses it.
    ze::Sprite* getBoardImage();
    // create()->getBoardImage(): the current level's board image.
    static ze::Sprite* createBoardImage();

    unsigned getWidth() const { return m_width; }
    unsigned getHeight() const { return m_height; }
    // Picture size in points: (13 + width × 69) × (12 + height × 69).
    ze::Size getPictureSize() const;
    ze::Array* getFrameTiles() const { return m_frameTiles; }
    ze::Array* getRepairSprites() const { return m_repairSprites; }

    // The frame name of a cell's border piece for frame types 2-16 (null for the others).
    static const char* cellPieceFrame(int frameType);

  protected:
    BoxBg() = default;
    bool isCell(int x, int y);
    void buildPiece(MyTile* tile, int frameType);

    unsigned m_width = 0;
    unsigned m_height = 0;
    ze::Array* m_frameTiles = nullptr;     // retained; MyTile, x + y × width
    ze::Array* m_repairSprites = nullptr;  // retained
};
