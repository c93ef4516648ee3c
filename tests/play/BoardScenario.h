#pragma once
// Scenario helpers for the board's specials and level end, on top of the move tests' helpers:
// a level without entrances (no new fruits, so what a move clears stays empty until the fall),
// specials set up to go off, and a recorder of the cells a move clears before anything falls.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Classes/board/Box.h"
#include "Classes/board/Candy.h"
#include "Classes/board/MyTile.h"
#include "engine/runtime/Runtime.h"
#include "tests/play/MovesTestSupport.h"
#include "tests/play/PlayTestSupport.h"

namespace mt {

using Cells = std::set<Cell>;

// A level of w × h without entrances, its goals out of reach unless `targets` says otherwise
// (by default every fruit of kind 0 that the board's cells and the limit allow). Started with
// Until::TipGone, every cell gets the background (obstructed cells keep the fruit the level
// gave them).
inline pt::Level closedLevel(int w, int h, int limit = 50, int mode = 1,
                             const std::string& targets = "", const pt::Grid& lock = {}) {
    pt::Level level;
    level.mode = mode;
    level.width = w;
    level.height = h;
    level.limit = limit;
    level.targets = !targets.empty()
                        ? targets
                        : R"([{"candyType":0,"candyNum":)" + std::to_string(w * h * limit) + "}]";
    level.lock = lock;
    return level;
}

// A special of `bomb` with kind `kind` at (x, y) that a swap will line up: two more fruits of
// the kind go beside it along the row (towards the board's inside), the second of them one row
// off; answers the swap that completes the run and fills `run` with the two fruit cells.
struct Trigger {
    int x1, y1, x2, y2;
    Cells run;
};
inline Trigger placeToFire(Box* box, int x, int y, int kind, int bomb) {
    const int d = x + 2 < box->getBoxWidth() ? 1 : -1;
    const int e = y + 1 < box->getBoxHeight() ? 1 : -1;
    set(x, y, kind, bomb);
    set(x + 2 * d, y, kind);
    set(x + d, y + e, kind);
    return Trigger{x + d, y + e, x + d, y, {{x + d, y}, {x + 2 * d, y}}};
}

// What one move clears: each cell that became empty, with the time it did, recorded frame by
// frame from the swap until the first piece falls.
struct Clears {
    std::map<Cell, double> at;
    // When (x, y) became empty; -1 when it did not.
    double when(int x, int y) const {
        auto it = at.find({x, y});
        return it == at.end() ? -1 : it->second;
    }
    double when(const Cell& c) const { return when(c.first, c.second); }
    Cells cells() const {
        Cells c;
        for (const auto& [cell, t] : at) c.insert(cell);
        return c;
    }
};
inline Clears recordUntilFall(Box* box, double limit = 8.0) {
    ze::Runtime* rt = ze::Runtime::getInstance();
    const double start = rt->getElapsedSeconds();
    Clears out;
    while (rt->getElapsedSeconds() - start < limit) {
        rt->step();
        if (box->hasMovingPiece()) break;
        for (int y = 0; y < box->getBoxHeight(); ++y)
            for (int x = 0; x < box->getBoxWidth(); ++x) {
                MyTile* t = box->getTile(x, y);
                if (t->getItemType() == ItemNone && !out.at.count({x, y}))
                    out.at[{x, y}] = rt->getElapsedSeconds() - start;
            }
    }
    return out;
}

inline Cells row(int y, int w) {
    Cells c;
    for (int x = 0; x < w; ++x) c.insert({x, y});
    return c;
}
inline Cells column(int x, int h) {
    Cells c;
    for (int y = 0; y < h; ++y) c.insert({x, y});
    return c;
}
inline Cells square(int cx, int cy, int r, int w, int h) {
    Cells c;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if (x >= 0 && y >= 0 && x < w && y < h) c.insert({x, y});
    return c;
}
inline Cells operator+(Cells a, const Cells& b) {
    a.insert(b.begin(), b.end());
    return a;
}

inline std::string show(const Cells& c) {
    std::string s;
    for (auto [x, y] : c) s += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    return s;
}

inline int countLines(const std::vector<std::string>& log, const std::string& needle) {
    int n = 0;
    for (const auto& l : log)
        if (l.find(needle) != std::string::npos) ++n;
    return n;
}

}  // namespace mt
