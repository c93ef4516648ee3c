#pragma once
// One board cell: its position, kinds and up to four drawn pieces (background, fruit, cover,
// obstruction), all retained. Not drawn itself.

#include "Classes/board/BoardTypes.h"
#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace ze {
class Sprite;
}
class Candy;
class CoverItem;
class Obstruct;

class MyTile : public ze::Ref {
  public:
    // Column and row from the point, truncated.
    static MyTile* create(const ze::Vec2& point, TileType type);
    ~MyTile() override;

    // Orthogonal neighbour (not diagonal, not itself); false for null.
    virtual bool isNearTile(MyTile* other) const;
    // Exchanges the candies and item types when both tiles hold a candy.
    virtual void trade(MyTile* other);
    // One hit on the cell: a soft obstruction breaks (and shields the rest); else an ice
    // cover loses a layer and the fruit clears (reported to the goals unless dirty).
    virtual void clear();
    // Turns the cell's fruit into a special in place.
    virtual void genBomb(BombType type);
    virtual bool init(const ze::Vec2& point, TileType type);
    // Posts "CandySumChanged" when the candy's kind is a level target.
    virtual void updateCandySum(Candy* candy);

    virtual int getX() const { return m_x; }
    virtual int getY() const { return m_y; }
    virtual int getXMatch() const { return m_xMatch; }
    virtual void setXMatch(int n) { m_xMatch = n; }
    virtual int getYMatch() const { return m_yMatch; }
    virtual void setYMatch(int n) { m_yMatch = n; }
    virtual TileType getTileType() const { return m_tileType; }
    virtual void setTileType(TileType t) { m_tileType = t; }
    virtual ItemType getItemType() const { return m_itemType; }
    virtual void setItemType(ItemType t) { m_itemType = t; }
    virtual CoverType getCoverType() const { return m_coverType; }
    virtual void setCoverType(CoverType t) { m_coverType = t; }
    virtual ObstructType getObstructType() const { return m_obstructType; }
    virtual void setObstructType(ObstructType t) { m_obstructType = t; }
    virtual ze::Sprite* getTileBg() const { return m_tileBg; }
    virtual void setTileBg(ze::Sprite* s);
    virtual Candy* getCandy() const { return m_candy; }
    virtual void setCandy(Candy* c);
    virtual CoverItem* getCoverItem() const { return m_coverItem; }
    virtual void setCoverItem(CoverItem* c);
    virtual Obstruct* getObstruct() const { return m_obstruct; }
    virtual void setObstruct(Obstruct* o);
    // The size of the board the cell belongs to, where its pieces burst (unset: the current
    // level's).
    void setBoardSize(int columns, int rows) {
        m_boardColumns = columns;
        m_boardRows = rows;
    }

  protected:
    MyTile() = default;
    // An ice cover loses a layer (grass and dust stay).
    void clearCoverLayer();

    int m_x = 0;
    int m_y = 0;
    int m_xMatch = 0;
    int m_yMatch = 0;
    int m_boardColumns = -1;
    int m_boardRows = -1;
    TileType m_tileType = TileNone;
    ItemType m_itemType = ItemNone;
    CoverType m_coverType = CoverNone;
    ObstructType m_obstructType = ObstructNone;
    ze::Sprite* m_tileBg = nullptr;    // retained
    Candy* m_candy = nullptr;          // retained
    CoverItem* m_coverItem = nullptr;  // retained
    Obstruct* m_obstruct = nullptr;    // retained
};
