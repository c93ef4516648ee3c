// Line, area and cross specials: the blast of one special, the sweep of every special left at
// the end of a level, and the shock wave that pushes the fruits around a blast.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "Classes/board/Box.h"
#include "Classes/board/BoxRules.h"
#include "Classes/board/Candy.h"
#include "Classes/board/MyTile.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/nodes/Sprite.h"

namespace {

// The cell delays are shorter than the blast times, so struck cells are due to clear before
// clearBombs moves on to the next special.
constexpr float kLineCellDelay = 0.2f, kLineTime = 0.25f;
constexpr float kAreaCellDelay = 0.4f, kAreaTime = 0.5f;
constexpr float kUnknownBombTime = 0.25f;
constexpr float kShakeStep = 0.03f;
constexpr float kPushUnit = 55.2f;  // 0.8 of a cell
constexpr float kPushEaseRate = 1.3f;

// Scale and push per wave row and distance 0-8.
constexpr float kWaveScale[4][9] = {
    {3.0f, 1.5f, 1.25f, 1.15f, 1.1f, 1.05f, 1.05f, 1.05f, 1.05f},
    {1.5f, 1.4f, 1.2f, 1.1f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
    {1.5f, 1.4f, 1.2f, 1.1f, 1.05f, 1.05f, 1.05f, 1.05f, 1.05f},
    {1.5f, 1.4f, 1.2f, 1.1f, 1.05f, 1.05f, 1.05f, 1.05f, 1.05f},
};
// Fractions of kPushUnit: row 0 at distance 1 pushes 0.55 × 55.2 = 30.36 points. explodeEffect
// uses row 0 for area blasts, 1 for lines, 2 for crosses and 3 for big crosses.
constexpr float kWavePush[4][9] = {
    {0, 0.55f, 0.35f, 0.15f, 0.1f, 0, 0, 0, 0},
    {0, 0.6f, 0.5f, 0.3f, 0.2f, 0, 0, 0, 0},
    {0, 0.6f, 0.5f, 0.3f, 0.2f, 0, 0, 0, 0},
    {0, 0, 0.6f, 0.5f, 0.3f, 0.2f, 0, 0, 0},
};

using Cells = boxrules::Cells;

}  // namespace

// Schedules a delayed clear for each struck cell, except that another special is queued in
// m_readyToRemoveTiles for clearBombs to set off in its turn. That is how blasts chain.
void Box::blastArea(const std::vector<std::pair<int, int>>& cells, float cellDelay,
                    BombType clearedRowKind, BombType clearedColumnKind, int rowCells) {
    for (size_t i = 0; i < cells.size(); ++i) {
        MyTile* t = getTile(cells[i].first, cells[i].second);
        if (!t || t->getTileType() == TileNone || t->getItemType() == ItemAnimal) continue;
        // The first rowCells cells are the blast's row part, the rest its column part.
        const BombType sameKind =
            static_cast<int>(i) < rowCells ? clearedRowKind : clearedColumnKind;
        if (isFruitTile(t)) {
            const BombType b = t->getCandy()->getBombType();
            // A line special lying along the same line would only repeat this blast, so it is
            // cleared like a plain fruit. Passing BombNone as the cleared kind makes every struck
            // special chain, as the area and big cross blasts do.
            if (b != BombNone && b != sameKind) {
                m_readyToRemoveTiles->addObject(t);
                continue;
            }
        }
        if (t->getObstructType() == ObstructMonster) m_monsterHit = true;
        clearTileWithDelay(t, cellDelay);
    }
}

// Sets off one special and returns the seconds clearBombs waits before looking for the next.
float Box::clearBomb(MyTile* tile) {
    if (!tile) return 0;
    // The special must leave the set first, or the next pass of clearBombs could pick it again.
    m_readyToRemoveTiles->removeObject(tile);
    const BombType type = isFruitTile(tile) ? tile->getCandy()->getBombType() : BombNone;
    const int x = tile->getX(), y = tile->getY();
    ZLOG("Box::clearBomb %d at %d,%d", static_cast<int>(type), x, y);
    int rowCells = 0;
    const Cells cells = boxrules::blastCells(type, x, y, m_boxWidth, m_boxHeight, &rowCells);
    float t = kUnknownBombTime;
    switch (type) {
        case BombHorn:
            explodeAtTile(tile, type);
            blastArea(cells, kLineCellDelay, BombHorn, BombHorn, rowCells);
            t = kLineTime;
            break;
        case BombVert:
            explodeAtTile(tile, type);
            blastArea(cells, kLineCellDelay, BombVert, BombVert, rowCells);
            t = kLineTime;
            break;
        case BombCross:
            explodeAtTile(tile, type);
            // The row part spares nothing but row specials from chaining and the column part
            // nothing but column specials, so a column special hit by the row arm still goes off.
            blastArea(cells, kLineCellDelay, BombHorn, BombVert, rowCells);
            t = kLineTime;
            break;
        case BombRect:
        case BombBigRect:
            explodeAtTile(tile, type);
            blastArea(cells, kAreaCellDelay, BombNone, BombNone, rowCells);
            t = kAreaTime;
            break;
        case BombBigCross:
            explodeAtTile(tile, type);
            blastArea(cells, kLineCellDelay, BombNone, BombNone, rowCells);
            t = kLineTime;
            break;
        case BombColor:
            t = clearColorBomb(tile);
            break;
        default:
            break;
    }
    // The special's own cell goes slightly ahead of the cells it strikes: 0.15 s against 0.2 s for
    // lines, 0.3 s against 0.4 s for areas.
    clearTileWithDelay(tile, 0.6f * t);
    return t;
}

// Emptying the set first leaves only the specials gathered here. clearBombs then fires them one at
// a time and finishes with clearTile.
void Box::clearBombInBox(float) {
    stopTipsTimer();
    emptySet(m_readyToRemoveTiles);
    m_gameState = StateClearingBombs;
    if (m_layer) m_layer->onPlayEnded();
    for (const auto& o : *m_content) {
        auto* t = static_cast<MyTile*>(o.get());
        if (isFruitTile(t) && t->getCandy()->getBombType() != BombNone)
            m_readyToRemoveTiles->addObject(t);
    }
    clearBombs();
}

// Only animates: it pushes and scales the fruits around the blast and shakes the board, while
// blastArea does the clearing. The loops may run past the board because explodeEffect ignores null
// cells.
void Box::explodeAtTile(MyTile* tile, BombType type) {
    if (!tile) return;
    const int x = tile->getX(), y = tile->getY();
    auto waveRows = [&](int reach, BombType kind) {
        for (int row = y - reach; row <= y + reach; ++row) {
            // For crosses the centre row is left to waveColumnsRest, so that no fruit is started
            // twice.
            if (row == y && (type == BombCross || type == BombBigCross)) continue;
            for (int col = 0; col < m_boxWidth; ++col) explodeEffect(getTile(col, row), tile, kind);
        }
    };
    auto waveColumnsRest = [&](int reach, BombType kind) {
        for (int col = x - reach; col <= x + reach; ++col)
            for (int row = 0; row < m_boxHeight; ++row) {
                // Skips the rows waveRows has already covered. With y = 4 and reach 3, those are
                // rows 1-3 and 5-7, leaving row 4 and everything beyond row 7 or below row 1.
                const bool done = row != y && std::abs(row - y) <= reach;
                if (!done) explodeEffect(getTile(col, row), tile, kind);
            }
    };
    // Radius 4 spans 9 by 9 cells and radius 6 spans 13 by 13.
    auto waveSquare = [&](int radius) {
        for (int row = y - radius; row <= y + radius; ++row)
            for (int col = x - radius; col <= x + radius; ++col)
                explodeEffect(getTile(col, row), tile, type);
    };
    switch (type) {
        case BombRect:
            waveSquare(4);
            break;
        case BombBigRect:
            waveSquare(6);
            break;
        case BombHorn:
            waveRows(3, BombHorn);
            break;
        case BombVert:
            for (int col = x - 3; col <= x + 3; ++col)
                for (int row = 0; row < m_boxHeight; ++row)
                    explodeEffect(getTile(col, row), tile, BombVert);
            break;
        case BombCross:
            waveRows(3, BombCross);
            waveColumnsRest(3, BombCross);
            break;
        case BombBigCross:
            waveRows(6, BombBigCross);
            waveColumnsRest(6, BombCross);
            break;
        default:
            break;
    }
    shakeBox();
}

// Starts the out-and-back push of one fruit. Blocked cells, and fruits not attached to a parent
// node, stay still.
void Box::explodeEffect(MyTile* cell, MyTile* centre, BombType kind) {
    if (!cell || !centre || cell->getObstructType() != ObstructNone) return;
    if (cell->getItemType() != ItemFruit && cell->getItemType() != ItemAnimal) return;
    Candy* fruit = cell->getCandy();
    if (!fruit || !fruit->getParent()) return;
    int dx = cell->getX() - centre->getX(), dy = cell->getY() - centre->getY();
    int row = 0;
    float base = 0.3f, startDelay = 0;
    bool moves = true;
    switch (kind) {
        case BombHorn:
            row = 1;
            base = 0.2f;
            // The wave runs outwards along the line: a fruit 8 cells away starts 8 × 0.125 / 20 =
            // 0.05 s late. Zeroing dx afterwards makes distance and push depend only on how far
            // the fruit is from the line, and fruits on the line itself only scale.
            startDelay = std::abs(dx) * 0.125f / 20.f;
            moves = dy != 0;
            dx = 0;
            break;
        case BombVert:
            row = 1;
            base = 0.2f;
            startDelay = std::abs(dy) * 0.125f / 20.f;
            moves = dx != 0;
            dy = 0;
            break;
        case BombCross:
            row = 2;
            base = 0.2f;
            // Fruits on either arm scale in place; only those in the quadrants are pushed.
            moves = dx != 0 && dy != 0;
            break;
        case BombBigCross:
            row = 3;
            base = 0.2f;
            moves = std::abs(dx) > 1 && std::abs(dy) > 1;
            break;
        default:
            break;
    }
    // Fruits at the centre, or on the line of a line blast, grow the most and are raised so that
    // they are drawn over their neighbours.
    if (dx == 0 && dy == 0 && fruit->getParent()) fruit->getParent()->reorderChild(fruit, 4);
    // The larger of the two distances counts, capped at 8 because that is the last column of the
    // tables.
    const int p = std::min(std::max(std::abs(dx), std::abs(dy)), 8);
    const float scale = kWaveScale[row][p];
    // Farther fruits move a little faster: an area blast at distance 2 takes 0.3 × 0.95² ≈ 0.27 s
    // each way.
    const float duration = base * std::pow(0.95f, static_cast<float>(p));
    ze::Vec2 offset;
    if (moves) {
        const float push = kPushUnit * kWavePush[row][p];
        // Only the direction's sign matters, so a diagonal fruit gets the full push on both axes.
        offset = ze::Vec2(dx > 0 ? push : (dx < 0 ? -push : 0.f),
                          dy > 0 ? push : (dy < 0 ? -push : 0.f));
    }
    // A fruit still pushed by an earlier blast starts again from its cell.
    if (fruit->getActionByTag(kPushActionTag)) {
        fruit->stopActionByTag(kPushActionTag);
        fruit->setScale(1.f);
        fruit->setPosition(convertToPosition(cell->getX(), cell->getY()));
    }
    // The second move undoes the first exactly, so the fruit ends where it started. That is why an
    // interrupted push has to be put back on its cell first.
    ze::Action* push = ze::Sequence::create(
        {ze::DelayTime::create(startDelay),
         ze::EaseIn::create(ze::Spawn::create({ze::MoveBy::create(duration, offset),
                                               ze::ScaleTo::create(duration, scale)}),
                            kPushEaseRate),
         ze::EaseOut::create(ze::Spawn::create({ze::MoveBy::create(duration, -offset),
                                                ze::ScaleTo::create(0.8f * duration, 1.f)}),
                             kPushEaseRate)});
    push->setTag(kPushActionTag);
    fruit->runAction(push);
}

void Box::shakeBox() {
    if (!m_boxBgImage) return;
    // The steps add up to zero on both axes, so the board image ends where it began after 5 × 0.03
    // = 0.15 s. Changing one step means balancing it in another.
    const ze::Vec2 steps[] = {{-6.9f, 0}, {0, 6.9f}, {6.9f, -6.9f}, {0, -3.45f}, {0, 3.45f}};
    std::vector<ze::FiniteTimeAction*> moves;
    for (const ze::Vec2& s : steps) moves.push_back(ze::MoveBy::create(kShakeStep, s));
    m_boxBgImage->runAction(ze::Sequence::create(moves));
}
