/*
 * Adapts a Box to the coordinate-based rule functions in boxrules, turning x and y into cells
 * through getTile. It holds nothing but a reference, so callers build one on the stack for a
 * single question, and whatever a rule marks stays in the board's ready-to-remove set afterwards.
 * Reads give a neutral answer where no suitable cell exists, while makeSpecial and swapPieces need
 * coordinates of real cells.
 */
#pragma once
// The board as the rules of BoxRules.h see it: fruits by kind, marks into the board's sets,
// specials made with MyTile::genBomb, pieces exchanged with MyTile::trade.

#include "Classes/board/Box.h"
#include "Classes/board/BoxRules.h"
#include "Classes/board/Candy.h"
#include "Classes/board/MyTile.h"
#include "engine/base/Value.h"

// The board as the swap rules see it (BoxRules.h).
struct BoxGrid {
    // Not owned: the board has to outlive the grid.
    Box& box;
    int width() const { return box.getBoxWidth(); }
    int height() const { return box.getBoxHeight(); }
    // Anything that is not a fruit tile gives -1, so it cannot equal a real kind when neighbours
    // are compared.
    int kind(int x, int y) const {
        MyTile* t = box.getTile(x, y);
        return box.isFruitTile(t) ? static_cast<int>(t->getCandy()->getCandyType()) : -1;
    }
    int bomb(int x, int y) const {
        MyTile* t = box.getTile(x, y);
        return box.isFruitTile(t) ? static_cast<int>(t->getCandy()->getBombType()) : 0;
    }
    // Marks the cell together with its surroundings, whereas markOnly adds just the cell.
    void markRun(int x, int y) { box.addRunCellWithSurroundings(box.getTile(x, y)); }
    void markNeighbours(int x, int y) { box.addSurroundingsOf(box.getTile(x, y)); }
    void markOnly(int x, int y) { box.getReadyToRemoveTiles()->addObject(box.getTile(x, y)); }
    void makeSpecial(int x, int y, int type) {
        box.getTile(x, y)->genBomb(static_cast<BombType>(type));
    }

    int tileType(int x, int y) const {
        MyTile* t = box.getTile(x, y);
        return t ? static_cast<int>(t->getTileType()) : TileNone;
    }
    bool hasItem(int x, int y) const {
        MyTile* t = box.getTile(x, y);
        return t && t->getItemType() != ItemNone;
    }
    bool holdsPiece(int x, int y) const { return box.holdsPiece(box.getTile(x, y)); }
    int obstruct(int x, int y) const {
        MyTile* t = box.getTile(x, y);
        return t ? static_cast<int>(t->getObstructType()) : ObstructNone;
    }
    void swapPieces(int ax, int ay, int bx, int by) {
        box.getTile(ax, ay)->trade(box.getTile(bx, by));
    }
    void mark(int x, int y) { box.getReadyToRemoveTiles()->addObject(box.getTile(x, y)); }
    void unmark(int x, int y) { box.getReadyToRemoveTiles()->removeObject(box.getTile(x, y)); }
    bool isMarked(int x, int y) const {
        return box.getReadyToRemoveTiles()->containsObject(box.getTile(x, y));
    }
    void clearMarks() { Box::emptySet(box.getReadyToRemoveTiles()); }
};
