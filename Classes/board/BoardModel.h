#pragma once
// A board as plain values: cells, their pieces, specials and obstructions, with nothing drawn
// and no timers. The rules of BoxRules.h run on it as they run on the board: the move list
// (Box::listMoves) decides on a copy of the board made into a model, and the rule tests build
// model boards of their own.
//
// Cell (x, y) is cells[x + y * width]; column 0 at the left, row 0 at the bottom.

#include <set>
#include <utility>
#include <vector>

#include "Classes/board/BoardTypes.h"
#include "Classes/board/BoxRules.h"

struct ModelCell {
    int tileType = TileNormal;  // TileType; TileNone is a hole
    int itemType = ItemNone;    // ItemType
    int kind = -1;              // CandyType of the piece, -1 without one
    int bomb = BombNone;        // BombType of a fruit
    int obstruct = ObstructNone;
};

// A special a move leaves on the board, and one move the board accepts.
struct ModelSpecial {
    int x, y, bombType;
};
struct ModelMove {
    int fromX, fromY, toX, toY;
    std::vector<std::pair<int, int>> clears;
    std::vector<ModelSpecial> specials;
};

class BoardModel {
  public:
    BoardModel() = default;
    BoardModel(int width, int height)
        : m_w(width), m_h(height), m_cells(static_cast<size_t>(width * height)) {}

    int width() const { return m_w; }
    int height() const { return m_h; }
    // Null outside the board.
    const ModelCell* at(int x, int y) const {
        if (x < 0 || y < 0 || x >= m_w || y >= m_h) return nullptr;
        return &m_cells[static_cast<size_t>(x + y * m_w)];
    }
    ModelCell* at(int x, int y) {
        return const_cast<ModelCell*>(static_cast<const BoardModel*>(this)->at(x, y));
    }
    // Puts a fruit of `kind` (with a special) or, for AnimalCandy, an animal at (x, y).
    void put(int x, int y, int kind, int bomb = BombNone) {
        ModelCell* c = at(x, y);
        if (!c) return;
        c->itemType = kind == AnimalCandy ? ItemAnimal : ItemFruit;
        c->kind = kind;
        c->bomb = kind == AnimalCandy ? BombNone : bomb;
    }
    void empty(int x, int y) {
        if (ModelCell* c = at(x, y)) {
            c->itemType = ItemNone;
            c->kind = -1;
            c->bomb = BombNone;
        }
    }

    // --- the grid the rules see ---
    int kind(int x, int y) const {
        const ModelCell* c = at(x, y);
        return c && c->tileType != TileNone && c->itemType == ItemFruit ? c->kind : -1;
    }
    int bomb(int x, int y) const {
        const ModelCell* c = at(x, y);
        return c && c->tileType != TileNone && c->itemType == ItemFruit ? c->bomb : BombNone;
    }
    int tileType(int x, int y) const {
        const ModelCell* c = at(x, y);
        return c ? c->tileType : TileNone;
    }
    bool hasItem(int x, int y) const {
        const ModelCell* c = at(x, y);
        return c && c->itemType != ItemNone;
    }
    bool holdsPiece(int x, int y) const {
        const ModelCell* c = at(x, y);
        return c && c->tileType != TileNone && c->itemType != ItemNone;
    }
    int obstruct(int x, int y) const {
        const ModelCell* c = at(x, y);
        return c ? c->obstruct : ObstructNone;
    }
    // The pieces change cells; the cells (holes, exits, obstructions) stay.
    void swapPieces(int ax, int ay, int bx, int by) {
        ModelCell* a = at(ax, ay);
        ModelCell* b = at(bx, by);
        if (!a || !b) return;
        std::swap(a->itemType, b->itemType);
        std::swap(a->kind, b->kind);
        std::swap(a->bomb, b->bomb);
    }
    void markRun(int x, int y) {
        mark(x, y);
        markNeighbours(x, y);
    }
    // The cells next to (x, y) react to a clear there (covers and obstructions).
    void markNeighbours(int x, int y) {
        for (auto [cx, cy] : {std::pair{x, y + 1}, {x, y - 1}, {x - 1, y}, {x + 1, y}})
            if (tileType(cx, cy) != TileNone) m_reacting.emplace(cx, cy);
    }
    void markOnly(int x, int y) { mark(x, y); }
    void mark(int x, int y) { m_marked.emplace(x, y); }
    void unmark(int x, int y) { m_marked.erase({x, y}); }
    bool isMarked(int x, int y) const { return m_marked.count({x, y}) != 0; }
    void clearMarks() { m_marked.clear(); }
    void makeSpecial(int x, int y, int type) {
        ModelCell* c = at(x, y);
        if (!c) return;
        c->bomb = type;
        if (type == BombColor) c->kind = ColorBombCandy;
        m_specials.push_back({x, y, type});
    }

    // What the rules marked: the cells to clear, the cells that react, the specials made.
    const std::set<std::pair<int, int>>& marked() const { return m_marked; }
    const std::set<std::pair<int, int>>& reacting() const { return m_reacting; }
    const std::vector<ModelSpecial>& specials() const { return m_specials; }
    void clearOutcome() {
        m_marked.clear();
        m_reacting.clear();
        m_specials.clear();
    }

    // Every swap the board accepts as it lies (a run, a colour bomb or two specials swapped
    // together, an animal brought onto an exit), in the move search's pair order, with the
    // cells its analysis would clear and the specials it would leave. The model is not changed.
    std::vector<ModelMove> listMoves() const {
        BoardModel base = *this;
        base.clearOutcome();
        std::vector<ModelMove> moves;
        auto tryPair = [&](int ax, int ay, int bx, int by) {
            const ModelCell* a = base.at(ax, ay);
            const ModelCell* b = base.at(bx, by);
            if (!base.holdsPiece(ax, ay) || !base.holdsPiece(bx, by) || a->obstruct || b->obstruct)
                return false;
            BoardModel g = base;
            g.swapPieces(ax, ay, bx, by);
            // An animal the swap brings onto an exit leaves the board: the swap counts for that.
            for (auto [x, y] : {std::pair{ax, ay}, std::pair{bx, by}})
                if (g.at(x, y)->itemType == ItemAnimal && g.at(x, y)->tileType == TileExit)
                    g.markOnly(x, y);
            boxrules::markSpecialPair(g, ax, ay, bx, by);
            boxrules::analyzeSwap(g, ax, ay, bx, by);
            if (g.m_marked.empty()) return false;
            ModelMove m{ax, ay, bx, by, {}, g.m_specials};
            m.clears.assign(g.m_marked.begin(), g.m_marked.end());
            moves.push_back(std::move(m));
            return false;
        };
        boxrules::forEachPair(base, tryPair);
        return moves;
    }

    // The move search: whether a move exists; marked() then holds the hint's cells.
    bool findMove() { return boxrules::findMove(*this); }
    // Whether the board already holds a run, a colour bomb or two specials side by side.
    bool holdsMatchAsItLies() {
        clearMarks();
        return boxrules::holdsMatchAsItLies(*this);
    }

  private:
    int m_w = 0, m_h = 0;
    std::vector<ModelCell> m_cells;
    std::set<std::pair<int, int>> m_marked;
    std::set<std::pair<int, int>> m_reacting;
    std::vector<ModelSpecial> m_specials;
};
