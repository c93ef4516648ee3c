#pragma once
// The board's rules, written once over a grid view, so that the board (BoxGrid.h) and a model
// board with no scene, pictures or timers (BoardModel.h) decide the same way: the swap
// analysis, the runs of the cascade scan, the specials' blast cells and combinations, the drop
// paths and the move search.
//
// A Grid offers:
//   int width() const, height() const;
//   int kind(int x, int y) const;   // the fruit's CandyType, or -1 (off board, hole, no fruit)
//   int bomb(int x, int y) const;   // the fruit's BombType
//   void markRun(int x, int y);     // into the cells to clear, neighbours reacting
//   void markNeighbours(int x, int y);
//   void markOnly(int x, int y);    // into the cells to clear (a special that goes off)
//   void makeSpecial(int x, int y, int bombType);  // the swapped cell keeps a new special

#include <utility>
#include <vector>

#include "Classes/board/BoardTypes.h"

namespace boxrules {

using Cells = std::vector<std::pair<int, int>>;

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

// What a swapped cell becomes: the special it keeps (BombNone: none) or whether it clears.
struct SwappedCellFate {
    bool cleared = false;
    int bomb = BombNone;
};

inline SwappedCellFate fateOfSwappedCell(int total, int crossing, bool columnAnalysis) {
    SwappedCellFate f;
    if (total >= 5)
        f.bomb = BombColor;
    else if (total == 4)
        f.bomb = crossing == 3 ? BombRect : (columnAnalysis ? BombHorn : BombVert);
    else if (total == 3 && crossing == 3)
        f.bomb = BombRect;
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
    if (fate.bomb != BombNone) {
        if (g.bomb(x, y) != BombNone)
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
    const bool colour = bf == BombColor || bs == BombColor;
    if (!colour && (bf == BombNone || bs == BombNone)) return false;
    g.markOnly(fx, fy);
    g.markOnly(sx, sy);
    if (colour) {
        const bool both = bf == BombColor && bs == BombColor;
        const int struck = bf == BombColor ? ks : kf;
        for (int y = 0; y < g.height(); ++y)
            for (int x = 0; x < g.width(); ++x) {
                const int k = g.kind(x, y);
                if (k >= 0 && (both || k == struck)) g.markOnly(x, y);
            }
    }
    return true;
}

}  // namespace boxrules

// ---------------------------------------------------------------------------------------------
// Runs

namespace boxrules {

// The cascade scan of one direction: every run of three or more fruits of one kind along the
// rows (`rows`) or the columns; a colour bomb never continues a run. `record(x, y, length)` is
// called for every cell of every run, line by line, each run from its low end.
template <class Grid, class Record>
void scanRuns(const Grid& g, bool rows, Record record) {
    const int lineCount = rows ? g.height() : g.width();
    const int lineLength = rows ? g.width() : g.height();
    for (int line = 0; line < lineCount; ++line) {
        int runLength = 0;
        int runKind = -1;
        auto flush = [&](int endExclusive) {
            if (runLength < 3) return;
            for (int i = endExclusive - runLength; i < endExclusive; ++i)
                rows ? record(i, line, runLength) : record(line, i, runLength);
        };
        for (int i = 0; i < lineLength; ++i) {
            const int kind = rows ? g.kind(i, line) : g.kind(line, i);
            const bool fruit = kind >= 0;
            // A colour bomb's fruit never continues a run.
            if (fruit && runLength > 0 && kind == runKind && kind != ColorBombCandy) {
                ++runLength;
                continue;
            }
            flush(i);
            runLength = fruit ? 1 : 0;
            runKind = kind;
        }
        flush(lineLength);
    }
}

// Whether three or more fruits of the kind at (x, y) lie in a row anywhere along its row, else
// anywhere along its column (the run need not pass through the cell); `mark(x, y)` for the
// cells of the first such run.
template <class Grid, class Mark>
bool runAlongLinesOf(const Grid& g, int x, int y, Mark mark) {
    const int kind = g.kind(x, y);
    if (kind < 0) return false;
    for (bool rows : {true, false}) {
        const int length = rows ? g.width() : g.height();
        Cells run;
        for (int i = 0; i <= length; ++i) {
            const int cx = rows ? i : x, cy = rows ? y : i;
            if (i < length && g.kind(cx, cy) == kind) {
                run.emplace_back(cx, cy);
                continue;
            }
            if (run.size() >= 3) {
                for (auto [rx, ry] : run) mark(rx, ry);
                return true;
            }
            run.clear();
        }
    }
    return false;
}

}  // namespace boxrules

// ---------------------------------------------------------------------------------------------
// Specials: what they clear and what two of them make together

namespace boxrules {

// The cells the blast of a special at (x, y) reaches on a board of width × height, in the
// order they are struck (cells off the board included for the areas; the caller skips them).
// *rowCells is how many of the first cells are the blast's row part (the rest its column
// part) for a cross; 0 otherwise. A colour bomb and a plain fruit reach none.
inline Cells blastCells(int bomb, int x, int y, int width, int height, int* rowCells = nullptr) {
    Cells cells;
    auto addRow = [&](int row) {
        for (int cx = 0; cx < width; ++cx) cells.emplace_back(cx, row);
    };
    auto addColumn = [&](int column) {
        for (int cy = 0; cy < height; ++cy) cells.emplace_back(column, cy);
    };
    auto addSquare = [&](int radius) {
        for (int cy = y - radius; cy <= y + radius; ++cy)
            for (int cx = x - radius; cx <= x + radius; ++cx) cells.emplace_back(cx, cy);
    };
    int row = 0;
    switch (bomb) {
        case BombHorn:
            addRow(y);
            row = static_cast<int>(cells.size());
            break;
        case BombVert:
            addColumn(x);
            break;
        case BombCross:
            addRow(y);
            row = static_cast<int>(cells.size());
            addColumn(x);
            break;
        case BombRect:
            addSquare(1);
            break;
        case BombBigRect:
            addSquare(2);
            break;
        case BombBigCross:
            for (int r = y - 1; r <= y + 1; ++r)
                if (r >= 0 && r < height) addRow(r);
            for (int c = x - 1; c <= x + 1; ++c)
                if (c >= 0 && c < width) addColumn(c);
            break;
        default:
            break;
    }
    if (rowCells) *rowCells = row;
    return cells;
}

// The special two line or area specials swapped together make (the second cell keeps it):
// two lines a cross, a line and an area three rows and three columns, two areas a larger
// area; BombNone for any other pair (colour bombs have their own rules).
inline int mergedSpecial(int first, int second) {
    const bool firstLine = first == BombHorn || first == BombVert;
    const bool secondLine = second == BombHorn || second == BombVert;
    if (firstLine && second == BombRect) return BombBigCross;
    if (first == BombRect && secondLine) return BombBigCross;
    if (first == BombRect && second == BombRect) return BombBigRect;
    if (firstLine && secondLine) return BombCross;
    return BombNone;
}

// Whether two fruits swapped together set specials off by themselves: a colour bomb with any
// fruit, or two specials.
inline bool isSpecialPair(int firstBomb, int secondBomb) {
    return firstBomb == BombColor || secondBomb == BombColor ||
           (firstBomb != BombNone && secondBomb != BombNone);
}

}  // namespace boxrules

// ---------------------------------------------------------------------------------------------
// Drop paths
//
// A drop grid also offers:
//   int tileType(int x, int y) const;     // TileType, TileNone off the board
//   bool hasItem(int x, int y) const;     // the cell's item is not ItemNone
//   bool holdsPiece(int x, int y) const;  // a cell holding a fruit or an animal
//   int obstruct(int x, int y) const;     // ObstructType, ObstructNone off the board

namespace boxrules {

// A cell with nothing in it and no obstruction.
template <class Grid>
bool isFreeCell(const Grid& g, int x, int y) {
    return x >= 0 && y >= 0 && x < g.width() && y < g.height() && g.tileType(x, y) != TileNone &&
           !g.hasItem(x, y) && g.obstruct(x, y) == ObstructNone;
}

// Whether the empty cell (x, y) will be filled from above: a free piece sits right above it,
// or its column up to an entrance is open (no hole, no obstruction). A piece does not slide
// sideways into such a cell.
template <class Grid>
bool isFedFromAbove(const Grid& g, int x, int y) {
    if (x < 0 || y < 0 || x >= g.width() || y >= g.height()) return false;
    if (y + 1 < g.height() && g.tileType(x, y + 1) != TileNone && g.holdsPiece(x, y + 1) &&
        g.obstruct(x, y + 1) == ObstructNone)
        return true;
    for (int cy = y; cy < g.height(); ++cy) {
        if (g.tileType(x, cy) == TileNone) return false;
        if (g.obstruct(x, cy) != ObstructNone) return false;
        if (g.tileType(x, cy) == TileEntrance) return true;
    }
    return false;
}

// The path of a piece at (x, y) as it falls: straight down while it can, else diagonally down
// to the left, else to the right, into a free cell no piece falls into from above; it stops on
// an exit. Each step adds the cell it leaves and the cell it reaches, so that every cell
// between the first and the last appears twice. Empty when the piece cannot move.
template <class Grid>
Cells dropPath(const Grid& g, int x, int y) {
    Cells path;
    if (y <= 0) return path;
    int nx;
    if (isFreeCell(g, x, y - 1))
        nx = x;
    else if (isFreeCell(g, x - 1, y - 1) && !isFedFromAbove(g, x - 1, y - 1))
        nx = x - 1;
    else if (isFreeCell(g, x + 1, y - 1) && !isFedFromAbove(g, x + 1, y - 1))
        nx = x + 1;
    else
        return path;
    path.emplace_back(x, y);
    path.emplace_back(nx, y - 1);
    if (g.tileType(nx, y - 1) == TileExit) return path;
    const Cells rest = dropPath(g, nx, y - 1);
    path.insert(path.end(), rest.begin(), rest.end());
    return path;
}

// The waypoints of a drop path that starts in `startColumn`: the cells where the piece leaves
// a column and enters the next, and its last cell.
inline Cells pathWaypoints(const Cells& path, int startColumn) {
    Cells list;
    if (path.empty()) return list;
    if (path.size() == 1) return path;
    auto contains = [&](const std::pair<int, int>& c) {
        for (const auto& l : list)
            if (l == c) return true;
        return false;
    };
    int column = startColumn;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const auto& a = path[i];
        const auto& b = path[i + 1];
        if (a.first == column && b.first != column) {
            column = b.first;
            if (!contains(a)) list.push_back(a);
            if (!contains(b)) list.push_back(b);
        }
        if (i + 2 == path.size() && !contains(b)) {
            if (!list.empty() && list.back().first == b.first && b.first == startColumn)
                list.pop_back();
            list.push_back(b);
        }
    }
    return list;
}

}  // namespace boxrules

// ---------------------------------------------------------------------------------------------
// The move search
//
// A search grid also offers holdsPiece() and obstruct() (above), and:
//   void swapPieces(int ax, int ay, int bx, int by);  // the pieces change cells, cells stay
//   void mark(int x, int y); void unmark(int x, int y); bool isMarked(int x, int y) const;
//   void clearMarks();

namespace boxrules {

// The swap pairs in the search's order: every horizontal pair row by row, then every vertical
// pair column by column. `visit(ax, ay, bx, by)` answers true to stop.
template <class Grid, class Visit>
void forEachPair(const Grid& g, Visit visit) {
    const int w = g.width(), h = g.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x + 1 < w; ++x)
            if (visit(x, y, x + 1, y)) return;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y + 1 < h; ++y)
            if (visit(x, y, x, y + 1)) return;
}

// With the pieces of a and b exchanged: whether the swap does something, marking what shows
// it (both cells for a special pair, else the first run along the lines of a, else of b).
template <class Grid>
bool isMoveAfterSwap(Grid& g, int ax, int ay, int bx, int by) {
    const bool fruits = g.kind(ax, ay) >= 0 && g.kind(bx, by) >= 0;
    if (fruits && isSpecialPair(g.bomb(ax, ay), g.bomb(bx, by))) {
        g.mark(ax, ay);
        g.mark(bx, by);
        return true;
    }
    auto mark = [&g](int x, int y) { g.mark(x, y); };
    return runAlongLinesOf(g, ax, ay, mark) || runAlongLinesOf(g, bx, by, mark);
}

// Whether the board as it lies already holds what a move would: two neighbouring fruits that
// set specials off, or a run along the lines of one of them (marked as isMoveAfterSwap does).
template <class Grid>
bool holdsMatchAsItLies(Grid& g) {
    bool found = false;
    forEachPair(g, [&](int ax, int ay, int bx, int by) {
        if (g.kind(ax, ay) < 0 || g.kind(bx, by) < 0 || g.obstruct(ax, ay) != ObstructNone ||
            g.obstruct(bx, by) != ObstructNone)
            return false;
        found = isMoveAfterSwap(g, ax, ay, bx, by);
        return found;
    });
    return found;
}

// The move search: a special pair first, else the first swap that makes a run. Answers
// whether a move exists; the marks are then the hint's cells (for a run, with the swapped cell
// the piece comes from).
template <class Grid>
bool findMove(Grid& g) {
    g.clearMarks();
    bool found = false;
    auto free = [&g](int x, int y) {
        return g.tileType(x, y) != TileNone && g.holdsPiece(x, y) &&
               g.obstruct(x, y) == ObstructNone;
    };
    forEachPair(g, [&](int ax, int ay, int bx, int by) {
        if (g.kind(ax, ay) < 0 || g.kind(bx, by) < 0 || !free(ax, ay) || !free(bx, by))
            return false;
        if (isSpecialPair(g.bomb(ax, ay), g.bomb(bx, by))) {
            g.mark(ax, ay);
            g.mark(bx, by);
            found = true;
        }
        return found;
    });
    if (found) return true;
    forEachPair(g, [&](int ax, int ay, int bx, int by) {
        if (!free(ax, ay) || !free(bx, by)) return false;
        g.swapPieces(ax, ay, bx, by);
        const bool move = isMoveAfterSwap(g, ax, ay, bx, by);
        g.swapPieces(ax, ay, bx, by);
        if (!move) {
            g.clearMarks();
            return false;
        }
        // The run was found with the pieces exchanged: hint the cell the piece comes from.
        const bool hasA = g.isMarked(ax, ay), hasB = g.isMarked(bx, by);
        if (hasA && !hasB) {
            g.unmark(ax, ay);
            g.mark(bx, by);
        } else if (hasB && !hasA) {
            g.unmark(bx, by);
            g.mark(ax, ay);
        }
        found = true;
        return true;
    });
    return found;
}

}  // namespace boxrules
