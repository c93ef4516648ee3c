// The list of moves the board offers, decided by the swap rules on a copy of the model.

#include <algorithm>
#include <set>

#include "Classes/board/Box.h"
#include "Classes/board/BoxRules.h"
#include "Classes/board/Candy.h"
#include "Classes/board/MyTile.h"
#include "engine/2d/Sprite.h"
#include "engine/base/Value.h"

namespace {

struct SnapshotCell {
    bool exists = false;
    int itemType = 0;
    int kind = -1;
    int bomb = 0;
    int obstruct = 0;
    bool exit = false;
};

// A copy of the model the swap rules can mark and change freely.
struct SnapshotGrid {
    int w = 0, h = 0;
    std::vector<SnapshotCell> cells;
    std::set<std::pair<int, int>> marked;
    std::vector<Box::MoveSpecial> specials;

    const SnapshotCell* at(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return nullptr;
        return &cells[static_cast<size_t>(x + y * w)];
    }
    SnapshotCell* at(int x, int y) {
        return const_cast<SnapshotCell*>(static_cast<const SnapshotGrid*>(this)->at(x, y));
    }
    int width() const { return w; }
    int height() const { return h; }
    int kind(int x, int y) const {
        const SnapshotCell* c = at(x, y);
        return c && c->exists && c->itemType == ItemFruit ? c->kind : -1;
    }
    int bomb(int x, int y) const {
        const SnapshotCell* c = at(x, y);
        return c && c->exists && c->itemType == ItemFruit ? c->bomb : 0;
    }
    void markRun(int x, int y) { marked.emplace(x, y); }
    void markNeighbours(int, int) {}
    void markOnly(int x, int y) { marked.emplace(x, y); }
    void makeSpecial(int x, int y, int type) {
        SnapshotCell* c = at(x, y);
        c->bomb = type;
        if (type == boxrules::kBombColor) c->kind = ColorBombCandy;
        specials.push_back({x, y, type});
    }
};

}  // namespace

std::vector<Box::MoveInfo> Box::listMoves() {
    SnapshotGrid base;
    base.w = m_boxWidth;
    base.h = m_boxHeight;
    base.cells.resize(static_cast<size_t>(m_boxWidth * m_boxHeight));
    for (int y = 0; y < m_boxHeight; ++y)
        for (int x = 0; x < m_boxWidth; ++x) {
            MyTile* t = getTile(x, y);
            SnapshotCell& c = *base.at(x, y);
            c.exists = t->getTileType() != TileNone;
            c.itemType = holdsPiece(t) ? static_cast<int>(t->getItemType()) : 0;
            c.obstruct = t->getObstructType();
            c.exit = t->getTileType() == TileExit;
            if (c.itemType) {
                c.kind = t->getCandy()->getCandyType();
                c.bomb = t->getCandy()->getBombType();
            }
        }

    std::vector<MoveInfo> moves;
    auto tryPair = [&](int ax, int ay, int bx, int by) {
        const SnapshotCell* a = base.at(ax, ay);
        const SnapshotCell* b = base.at(bx, by);
        if (!a || !b || !a->itemType || !b->itemType || a->obstruct || b->obstruct) return;
        SnapshotGrid g = base;
        std::swap(*g.at(ax, ay), *g.at(bx, by));
        std::swap(g.at(ax, ay)->exists, g.at(bx, by)->exists);  // cells stay, pieces move
        std::swap(g.at(ax, ay)->obstruct, g.at(bx, by)->obstruct);
        std::swap(g.at(ax, ay)->exit, g.at(bx, by)->exit);
        // An animal the swap brings onto an exit leaves the board: the swap counts for that.
        for (auto [x, y] : {std::pair{ax, ay}, std::pair{bx, by}})
            if (g.at(x, y)->itemType == ItemAnimal && g.at(x, y)->exit) g.markOnly(x, y);
        boxrules::markSpecialPair(g, ax, ay, bx, by);
        boxrules::analyzeSwap(g, ax, ay, bx, by);
        if (g.marked.empty()) return;
        MoveInfo m{ax, ay, bx, by, {}, g.specials};
        m.clears.assign(g.marked.begin(), g.marked.end());
        moves.push_back(std::move(m));
    };
    for (int y = 0; y < m_boxHeight; ++y)
        for (int x = 0; x + 1 < m_boxWidth; ++x) tryPair(x, y, x + 1, y);
    for (int x = 0; x < m_boxWidth; ++x)
        for (int y = 0; y + 1 < m_boxHeight; ++y) tryPair(x, y, x, y + 1);
    return moves;
}
