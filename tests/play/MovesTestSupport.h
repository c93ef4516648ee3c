#pragma once
// Helpers of the move tests: boards given in board coordinates (column, row from the bottom),
// painted with the driver's `set`, frame stepping, and snapshots of the model.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Classes/board/Box.h"
#include "Classes/board/Candy.h"
#include "Classes/board/MyTile.h"
#include "Classes/data/EffectLog.h"
#include "engine/runtime/Runtime.h"
#include "tests/play/PlayTestSupport.h"

namespace mt {

using Cell = std::pair<int, int>;
using CellValues = std::map<Cell, int>;

// A grid of `fill` with the given cells changed, top row first as a level file lists it.
inline pt::Grid grid(int w, int h, int fill, const CellValues& cells = {}) {
    pt::Grid g(h, std::vector<int>(w, fill));
    for (auto [cell, v] : cells) g[h - 1 - cell.second][cell.first] = v;
    return g;
}

// A kind for every cell that makes no run of three, and a fruit moved one cell never lines up
// with it: (x + 2y) mod 5.
inline int backgroundKind(int x, int y) {
    return (x + 2 * y) % 5;
}

inline double now() {
    return ze::Runtime::getInstance()->getElapsedSeconds();
}

inline void frames(int n = 1) {
    for (int i = 0; i < n; ++i) ze::Runtime::getInstance()->step();
}

inline Box* box() {
    PlayScene* s = pt::Game::get().scene();
    return s ? s->getBox() : nullptr;
}

// The centre of cell (c, r) on the screen.
inline ze::Vec2 cellCentre(int c, int r) {
    const ze::Rect rect = box()->getRect();
    return {rect.origin.x + (c + 0.5f) * board::kCellSize,
            rect.origin.y + (r + 0.5f) * board::kCellSize};
}

inline void set(int c, int r, int kind, int bomb = 0, int dirty = 0) {
    char line[64];
    std::snprintf(line, sizeof line, "set %d %d %d %d %d", c, r, kind, bomb, dirty);
    pt::Json j = pt::Game::get().ask(line);
    ASSERT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(j.get(), "ok"))) << line;
}

// Every settable cell gets the background kind, then the given kinds on top.
inline void paint(const CellValues& kinds = {}) {
    Box* b = box();
    ASSERT_NE(b, nullptr);
    for (int y = 0; y < b->getBoxHeight(); ++y)
        for (int x = 0; x < b->getBoxWidth(); ++x) {
            MyTile* t = b->getTile(x, y);
            if (t->getTileType() == TileNone || t->getObstructType() != ObstructNone) continue;
            if (t->getItemType() == ItemNone) continue;  // empty cells stay empty
            auto it = kinds.find({x, y});
            set(x, y, it != kinds.end() ? it->second : backgroundKind(x, y));
        }
}

// How `start` lets the level begin.
enum class Until {
    Idle,     // until the board waits for the player
    TipGone,  // 3.7 seconds, past the goal tip; then every cell gets its background kind
};

// Writes the level and plays it.
inline PlayScene* start(int n, const pt::Level& level, Until until = Until::Idle) {
    pt::Game& g = pt::Game::get();
    g.writeLevel(n, level);
    PlayScene* s = g.play(n);
    if (until == Until::TipGone) {
        g.ask("advance 3.7");
        paint();
        return s;
    }
    pt::Json j = g.ask("wait idle 20");
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(j.get(), "until")), "idle");
    return s;
}

inline pt::Json swap(int c1, int r1, int c2, int r2) {
    char line[64];
    std::snprintf(line, sizeof line, "swap %d %d %d %d", c1, r1, c2, r2);
    return pt::Game::get().ask(line);
}

inline bool started(const pt::Json& j) {
    return cJSON_IsTrue(cJSON_GetObjectItem(j.get(), "started"));
}

struct Snapshot {
    std::vector<Cell> empty;    // cells that exist and hold no piece
    std::map<Cell, int> bombs;  // cells holding a special: its bombType
    std::map<Cell, int> kinds;  // cells holding a piece: its kind
};

inline Snapshot snapshot() {
    Snapshot s;
    Box* b = box();
    for (int y = 0; y < b->getBoxHeight(); ++y)
        for (int x = 0; x < b->getBoxWidth(); ++x) {
            MyTile* t = b->getTile(x, y);
            if (t->getTileType() == TileNone || t->getObstructType() != ObstructNone) continue;
            if (t->getItemType() == ItemNone) {
                s.empty.push_back({x, y});
                continue;
            }
            s.kinds[{x, y}] = t->getCandy()->getCandyType();
            if (t->getCandy()->getBombType() != BombNone)
                s.bombs[{x, y}] = t->getCandy()->getBombType();
        }
    return s;
}

// Steps frames until the fall begins (a piece moves) or the board rests; answers the model as
// it was just before the fall: what the step cleared and the specials it left.
inline Snapshot untilFall(double limit = 5) {
    Snapshot last = snapshot();
    const double end = now() + limit;
    while (now() < end) {
        frames();
        if (box()->hasMovingPiece()) return last;
        last = snapshot();
        if (!box()->getIsLocked() && !box()->hasPendingStep() &&
            !pt::Game::get().scene()->getIsSwapping())
            break;
    }
    return last;
}

// The effects played since sequence number `after`, in order.
inline std::vector<std::pair<std::string, double>> effectsSince(unsigned after) {
    std::vector<std::pair<std::string, double>> out;
    for (const auto& e : EffectLog::get().getEntries())
        if (e.seq > after) out.emplace_back(e.name, e.time);
    return out;
}

inline unsigned effectCount() {
    return EffectLog::get().getCount();
}

}  // namespace mt
