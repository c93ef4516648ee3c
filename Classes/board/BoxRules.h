#pragma once
// The swap analysis rules, written once over a grid view so that the board and the move list
// (a scratch copy of the model) decide a swap the same way.
//
// A Grid offers:
//   int width() const, height() const;
//   int kind(int x, int y) const;   // the fruit's CandyType, or -1 (off board, hole, no fruit)
//   int bomb(int x, int y) const;   // the fruit's BombType
//   void markRun(int x, int y);     // into the cells to clear, neighbours reacting
//   void markNeighbours(int x, int y);
//   void markOnly(int x, int y);    // into the cells to clear (a special that goes off)
//   void makeSpecial(int x, int y, int bombType);  // the swapped cell keeps a new special

#include <vector>

namespace boxrules {

constexpr int kBombNone = 0, kBombHorn = 1, kBombVert = 2, kBombRect = 3, kBombColor = 4;

// The short runs in the direction of a swap: the two cells beyond `high` (to the right or
// above) and the two beyond `low`. (dx, dy) is the swap direction, from low to high.
template <class Grid>
void checkMatchedAlong(Grid& g, int lx, int ly, int hx, int hy, int dx, int dy, int& lowOut,
                       int& highOut) {
    const int limit = dx ? g.width() : g.height();
    const int highPos = dx ? hx : hy;
    const int lowPos = dx ? lx : ly;
    int k = g.kind(hx, hy);
    if (k >= 0 && highPos < limit - 2 && g.kind(hx + dx, hy + dy) == k &&
        g.kind(hx + 2 * dx, hy + 2 * dy) == k) {
        highOut = 3;
        g.markRun(hx + dx, hy + dy);
        g.markRun(hx + 2 * dx, hy + 2 * dy);
    }
    k = g.kind(lx, ly);
    if (k >= 0 && lowPos >= 2 && g.kind(lx - dx, ly - dy) == k &&
        g.kind(lx - 2 * dx, ly - 2 * dy) == k) {
        lowOut = 3;
        g.markRun(lx - dx, ly - dy);
        g.markRun(lx - 2 * dx, ly - 2 * dy);
    }
}

// What a swapped cell becomes: the special it keeps (kBombNone: none) or whether it clears.
struct SwappedCellFate {
    bool cleared = false;
    int bomb = kBombNone;
};

inline SwappedCellFate fateOfSwappedCell(int total, int crossing, bool columnAnalysis) {
    SwappedCellFate f;
    if (total >= 5)
        f.bomb = kBombColor;
    else if (total == 4)
        f.bomb = crossing == 3 ? kBombRect : (columnAnalysis ? kBombHorn : kBombVert);
    else if (total == 3 && crossing == 3)
        f.bomb = kBombRect;
    else if (total == 3 || crossing == 3)
        f.cleared = true;
    return f;
}

// The run through a swapped cell across the swap: vertical for a horizontal swap
// (columnAnalysis), horizontal for a vertical one.
template <class Grid>
void analyzeLine(Grid& g, int x, int y, int crossing, bool columnAnalysis) {
    const int k = g.kind(x, y);
    if (k < 0) return;  // an animal or an empty cell has no kind and never lines up
    const int dx = columnAnalysis ? 0 : 1, dy = columnAnalysis ? 1 : 0;
    std::vector<std::pair<int, int>> counted;
    for (int dir : {1, -1})
        for (int step = 1; g.kind(x + dir * dx * step, y + dir * dy * step) == k; ++step)
            counted.emplace_back(x + dir * dx * step, y + dir * dy * step);
    const int total = static_cast<int>(counted.size()) + 1;
    if (total >= 3)
        for (auto [cx, cy] : counted) g.markRun(cx, cy);
    const SwappedCellFate fate = fateOfSwappedCell(total, crossing, columnAnalysis);
    if (fate.bomb != kBombNone) {
        if (g.bomb(x, y) != kBombNone)
            g.markOnly(x, y);  // already a special: it goes off instead
        else
            g.makeSpecial(x, y, fate.bomb);
        g.markNeighbours(x, y);
    } else if (fate.cleared) {
        g.markRun(x, y);
    }
}

// Steps 3 to 5 of a swap's analysis: (fx, fy) the touched cell, (sx, sy) its neighbour.
template <class Grid>
void analyzeSwap(Grid& g, int fx, int fy, int sx, int sy) {
    int firstCrossing = 0, secondCrossing = 0;
    if (fy == sy) {
        const bool firstLow = fx < sx;
        int lowOut = 0, highOut = 0;
        checkMatchedAlong(g, firstLow ? fx : sx, fy, firstLow ? sx : fx, fy, 1, 0, lowOut, highOut);
        firstCrossing = firstLow ? lowOut : highOut;
        secondCrossing = firstLow ? highOut : lowOut;
        analyzeLine(g, fx, fy, firstCrossing, true);
        analyzeLine(g, sx, sy, secondCrossing, true);
    } else if (fx == sx) {
        const bool firstLow = fy < sy;
        int lowOut = 0, highOut = 0;
        checkMatchedAlong(g, fx, firstLow ? fy : sy, fx, firstLow ? sy : fy, 0, 1, lowOut, highOut);
        firstCrossing = firstLow ? lowOut : highOut;
        secondCrossing = firstLow ? highOut : lowOut;
        analyzeLine(g, sx, sy, secondCrossing, false);
        analyzeLine(g, fx, fy, firstCrossing, false);
    }
}

}  // namespace boxrules

namespace boxrules {

// The move list's view of a swap of a colour bomb with a fruit, or of two specials: both cells
// are marked (and, for a colour bomb, every fruit of the other kind; two colour bombs: every
// fruit). The blasts that follow on the board (line and area bombs, merged specials, struck
// fruits turned into specials) clear more than these marks; they are not predicted here.
template <class Grid>
bool markSpecialPair(Grid& g, int fx, int fy, int sx, int sy) {
    const int kf = g.kind(fx, fy), ks = g.kind(sx, sy);
    if (kf < 0 || ks < 0) return false;
    const int bf = g.bomb(fx, fy), bs = g.bomb(sx, sy);
    const bool colour = bf == kBombColor || bs == kBombColor;
    if (!colour && (bf == kBombNone || bs == kBombNone)) return false;
    g.markOnly(fx, fy);
    g.markOnly(sx, sy);
    if (colour) {
        const bool both = bf == kBombColor && bs == kBombColor;
        const int struck = bf == kBombColor ? ks : kf;
        for (int y = 0; y < g.height(); ++y)
            for (int x = 0; x < g.width(); ++x) {
                const int k = g.kind(x, y);
                if (k >= 0 && (both || k == struck)) g.markOnly(x, y);
            }
    }
    return true;
}

}  // namespace boxrules
