// The list of moves the board offers, decided by the swap rules on the board made into a model.

#include <algorithm>
#include <set>

#include "Classes/board/Box.h"
#include "Classes/board/BoxRules.h"
#include "Classes/board/Candy.h"
#include "Classes/board/MyTile.h"
#include "engine/base/Value.h"
#include "engine/nodes/Sprite.h"

BoardModel Box::toModel() const {
    BoardModel model(m_boxWidth, m_boxHeight);
    for (int y = 0; y < m_boxHeight; ++y)
        for (int x = 0; x < m_boxWidth; ++x) {
            MyTile* t = getTile(x, y);
            ModelCell& c = *model.at(x, y);
            c.tileType = t->getTileType();
            c.obstruct = t->getObstructType();
            c.itemType = holdsPiece(t) ? static_cast<int>(t->getItemType()) : ItemNone;
            if (c.itemType != ItemNone) {
                c.kind = t->getCandy()->getCandyType();
                c.bomb = t->getCandy()->getBombType();
            }
        }
    return model;
}

std::vector<Box::MoveInfo> Box::listMoves() {
    return toModel().listMoves();
}
