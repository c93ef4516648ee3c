/*
 * Keeps the state of one cell and turns hits on it into calls on its pieces. The tile stores each
 * kind beside the retained piece, so after a cover or obstruction takes a hit its new kind is read
 * back into the tile. clear() and genBomb() both deal with the obstruction or cover first, and
 * report the fruit through updateCandySum() before it changes.
 */
#include "Classes/board/MyTile.h"

#include <cstdlib>

#include "Classes/board/Candy.h"
#include "Classes/board/CoverItem.h"
#include "Classes/board/GoalReport.h"
#include "Classes/board/Obstruct.h"
#include "Classes/data/DataManager.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/nodes/Sprite.h"

MyTile* MyTile::create(const ze::Vec2& point, TileType type) {
    MyTile* tile = new MyTile();
    return ze::autoreleased(tile, tile->init(point, type));
}

bool MyTile::init(const ze::Vec2& point, TileType type) {
    m_x = static_cast<int>(point.x);
    m_y = static_cast<int>(point.y);
    m_xMatch = m_yMatch = 0;
    m_tileType = type;
    m_itemType = ItemNone;
    m_coverType = CoverNone;
    m_obstructType = ObstructNone;
    return true;
}

MyTile::~MyTile() {
    ZLOG("MyTile::~MyTile %d,%d", m_x, m_y);
    setTileBg(nullptr);
    setCandy(nullptr);
    setCoverItem(nullptr);
    setObstruct(nullptr);
}

void MyTile::setTileBg(ze::Sprite* s) {
    ze::setRetained(m_tileBg, s);
}

void MyTile::setCandy(Candy* c) {
    ze::setRetained(m_candy, c);
}

void MyTile::setCoverItem(CoverItem* c) {
    ze::setRetained(m_coverItem, c);
}

void MyTile::setObstruct(Obstruct* o) {
    ze::setRetained(m_obstruct, o);
}

bool MyTile::isNearTile(MyTile* other) const {
    if (!other) return false;
    const int dx = std::abs(other->getX() - m_x), dy = std::abs(other->getY() - m_y);
    // From (2,3), the cells (2,4) and (3,3) are near; (3,4) and (2,3) itself are not.
    return (dx == 0 && dy == 1) || (dx == 1 && dy == 0);
}

void MyTile::trade(MyTile* other) {
    if (!other || !m_candy || !other->m_candy) return;
    // Swapped without the setters: each tile held one reference and still holds one, so the counts
    // stay right. The sprites are not moved here.
    std::swap(m_candy, other->m_candy);
    std::swap(m_itemType, other->m_itemType);
}

void MyTile::clearCoverLayer() {
    if ((m_coverType == CoverIce || m_coverType == CoverTwiceIce) && m_coverItem) {
        m_coverItem->disappear();
        // Double ice reads back as CoverIce, single ice as CoverNone. The tile's own reference
        // keeps the cover readable after it has left its parent.
        m_coverType = m_coverItem->getCoverType();
    }
}

void MyTile::clear() {
    ze::RefPtr<MyTile> keep(this);  // goal observers may change the board while we run
    if (m_obstructType != ObstructNone) {
        if (!m_obstruct) {
            ZASSERT(false, "MyTile::clear: obstruction type without a piece");
            m_obstructType = ObstructNone;
            return;
        }
        if (m_obstruct->getIsHard()) return;
        m_obstruct->disappear();
        // A double stone reads back as ObstructStone and needs another hit. Even when the piece is
        // gone, the fruit waits for the next hit.
        m_obstructType = m_obstruct->getBlockType();
        return;
    }
    clearCoverLayer();
    if ((m_itemType == ItemFruit || m_itemType == ItemAnimal) && m_candy) {
        ze::RefPtr<Candy> candy(m_candy);
        // Reported first, while the candy still has the kind, extra count and position that the
        // report is made from.
        if (!candy->getIsDirty()) updateCandySum(candy.get());
        const bool sized = m_boardColumns >= 0 && m_boardRows >= 0;
        if (candy->getBombType() != BombNone) {
            if (sized)
                candy->explode(m_boardColumns, m_boardRows);
            else
                candy->explode();
        } else if (sized) {
            candy->disappear(m_boardColumns, m_boardRows);
        } else {
            candy->disappear();
        }
        // Only the kind is reset. m_candy still points to the bursting fruit, so the item type is
        // what stops a second clear() from bursting it again.
        m_itemType = ItemNone;
    }
}

void MyTile::genBomb(BombType type) {
    ze::RefPtr<MyTile> keep(this);
    if (m_obstructType != ObstructNone && m_obstruct) {
        m_obstruct->disappear();
        m_obstructType = m_obstruct->getBlockType();
    } else {
        clearCoverLayer();
    }
    // Unlike clear(), this goes on to the fruit in the same call after hitting an obstruction.
    if (!m_candy) return;
    ze::RefPtr<Candy> candy(m_candy);
    if (!candy->getIsDirty()) updateCandySum(candy.get());
    candy->changeToBomb(type, true);
}

void MyTile::updateCandySum(Candy* candy) {
    if (!candy || !DataManager::getInstance()->isFruitInTargets(candy)) return;
    const ze::Vec2 world = candy->getParent()
                               ? candy->getParent()->convertToWorldSpace(candy->getPosition())
                               : candy->getPosition();
    // The piece itself counts as one: an extra count of 4 reports 5, and 0 reports 1.
    GoalReport::post(static_cast<int>(candy->getCandyType()), candy->getCandyAdd() + 1, world);
}
