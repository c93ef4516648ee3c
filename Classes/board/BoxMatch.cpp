// Match detection: the swap analysis with its special-fruit table, the cascade scans, and the
// run predicates of the hint, shuffle and dirt logic.

#include "Classes/board/Box.h"
#include "Classes/board/BoxGrid.h"
#include "Classes/board/Candy.h"
#include "Classes/board/MyTile.h"
#include "Classes/data/DataManager.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/nodes/Sprite.h"

using ze::Array;
using ze::Set;

// Decides which cells a swap or a cascade clears and which neighbours feel it, gathering them in
// two shared sets, m_readyToRemoveTiles and m_surroundingTiles. Line geometry is left to boxrules,
// which sees the board through a BoxGrid, while the methods here pick the direction and turn
// coordinates back into tiles. analyzeMatched empties both sets, fills them for a swap and passes
// on to clearAllSurroundings. For whole-board scans resetMatchCount has to run first, because the
// scans write run lengths only on cells inside runs and old values would stay on the rest.
bool Box::isFruitTile(MyTile* tile) const {
    return tile && tile->getTileType() != TileNone && tile->getItemType() == ItemFruit &&
           tile->getCandy();
}

// Looser than isFruitTile: an animal passes too. The item type is tested besides the candy because
// machine ice and a spreading monster set a cell to ItemNone without detaching its candy there.
bool Box::holdsPiece(MyTile* tile) const {
    return tile && tile->getTileType() != TileNone && tile->getItemType() != ItemNone &&
           tile->getCandy();
}

bool Box::isFruitOfKind(MyTile* tile, int kind) const {
    return isFruitTile(tile) && static_cast<int>(tile->getCandy()->getCandyType()) == kind;
}

void Box::addRunCellWithSurroundings(MyTile* tile) {
    m_readyToRemoveTiles->addObject(tile);
    addSurroundingsOf(tile);
}

void Box::addSurroundingsOf(MyTile* tile) {
    ze::RefPtr<Array> around = getSurroundings(tile);
    for (const auto& t : *around) m_surroundingTiles->addObject(t.get());
}

// Returns 1 when the swap starts a clearing chain, 0 when a tile is null or nothing was marked.
// Past the null test m_isLocked is set, and neither result releases it here.
int Box::analyzeMatched(MyTile* first, MyTile* second) {
    ZASSERT(first, "pFirstTile cannot be NULL!");
    ZASSERT(second, "pSecondTile cannot be NULL!");
    if (!first || !second) return 0;

    m_praiseCount = 0;
    m_comboCount = 1;
    m_isLocked = true;
    stopTipsTimer();
    emptySet(m_readyToRemoveTiles);
    emptySet(m_surroundingTiles);
    // Must follow the emptying of the sets. An animal on an exit is marked here, so the swap
    // counts as a match even if no run forms.
    checkAnimalReachedExit();

    bool handled = false;
    float bombDelay = checkColorBomb(first, second, handled);
    if (handled) return 1;
    if (bombDelay > 0) {
        runStepAfter("clearBombs", bombDelay, [this] { clearBombs(); });
        return 1;
    }

    int firstCrossing = 0, secondCrossing = 0;
    // One call covers the shared row, then each column is taken alone. Results come back by
    // position, not by argument: with first at x=4 and second at x=3, left is second and
    // firstCrossing takes rightOut.
    if (first->getY() == second->getY()) {
        bool firstIsLeft = first->getX() < second->getX();
        MyTile* left = firstIsLeft ? first : second;
        MyTile* right = firstIsLeft ? second : first;
        int leftOut = 0, rightOut = 0;
        checkMatchedWithRight(left, right, leftOut, rightOut);
        firstCrossing = firstIsLeft ? leftOut : rightOut;
        secondCrossing = firstIsLeft ? rightOut : leftOut;
        analyzeColMatch(first, firstCrossing);
        analyzeColMatch(second, secondCrossing);
    } else if (first->getX() == second->getX()) {
        bool firstIsLower = first->getY() < second->getY();
        MyTile* lower = firstIsLower ? first : second;
        MyTile* upper = firstIsLower ? second : first;
        int lowerOut = 0, upperOut = 0;
        checkMatchedWithUp(lower, upper, lowerOut, upperOut);
        firstCrossing = firstIsLower ? lowerOut : upperOut;
        secondCrossing = firstIsLower ? upperOut : lowerOut;
        analyzeRowMatch(second, secondCrossing);
        analyzeRowMatch(first, firstCrossing);
    }

    if (m_readyToRemoveTiles->count() == 0) return 0;

    DataManager::getInstance()->playEffect("combo_1.mp3");
    m_animalGenerated = false;
    // isShouldGenAnimal compares this count with m_animalInterval and may set it back to 0.
    m_movesSinceAnimal += 1;

    bool changed = false;
    for (MyTile* t : {first, second}) {
        if (isFruitTile(t) && t->getCoverType() == CoverGrass && t->getCandy()->getIsDirty()) {
            t->getCandy()->cleanFruit();
            // The flag is read back so that the 0.5 pause is spent only if a fruit really changed.
            changed = changed || !t->getCandy()->getIsDirty();
        }
    }
    for (MyTile* t : {first, second}) {
        if (isFruitTile(t) && t->getCoverType() == CoverDust && !t->getCandy()->getIsDirty()) {
            t->getCandy()->dirtyFruit();
            changed = changed || t->getCandy()->getIsDirty();
        }
    }
    clearAllSurroundings(changed ? 0.5f : 0.f);
    return 1;
}

void Box::checkMatchedWithRight(MyTile* left, MyTile* right, int& leftOut, int& rightOut) {
    if (!left || !right) return;
    BoxGrid grid{*this};
    boxrules::checkMatchedAlong(grid, left->getX(), left->getY(), right->getX(), right->getY(), 1,
                                0, leftOut, rightOut);
}

void Box::checkMatchedWithUp(MyTile* lower, MyTile* upper, int& lowerOut, int& upperOut) {
    if (!lower || !upper) return;
    BoxGrid grid{*this};
    boxrules::checkMatchedAlong(grid, lower->getX(), lower->getY(), upper->getX(), upper->getY(), 0,
                                1, lowerOut, upperOut);
}

void Box::analyzeColMatch(MyTile* tile, int crossing) {
    if (!tile) return;
    BoxGrid grid{*this};
    boxrules::analyzeLine(grid, tile->getX(), tile->getY(), crossing, true);
}

void Box::analyzeRowMatch(MyTile* tile, int crossing) {
    if (!tile) return;
    BoxGrid grid{*this};
    boxrules::analyzeLine(grid, tile->getX(), tile->getY(), crossing, false);
}

// Applies grass and dust to the whole board, where analyzeMatched does so for two cells. The
// result is a wait: 0.5 if a dirty flag flipped, otherwise 0.125.
float Box::resetMatchCount() {
    bool changed = false;
    for (const auto& o : *m_content) {
        auto* t = static_cast<MyTile*>(o.get());
        t->setXMatch(0);
        t->setYMatch(0);
        if (!isFruitTile(t)) continue;
        Candy* c = t->getCandy();
        if (t->getCoverType() == CoverGrass && c->getIsDirty()) {
            c->cleanFruit();
            changed = changed || !c->getIsDirty();
        } else if (t->getCoverType() == CoverDust && !c->getIsDirty()) {
            c->dirtyFruit();
            changed = changed || c->getIsDirty();
        }
    }
    return changed ? 0.5f : 0.125f;
}

void Box::scanLineForRuns(bool rows) {
    BoxGrid grid{*this};
    // A row run goes into YMatch and a column run into XMatch, so a crossing cell keeps both: a
    // row of four over a column of three leaves 4 and 3.
    boxrules::scanRuns(grid, rows, [&](int x, int y, int runLength) {
        MyTile* t = getTile(x, y);
        addMatchedTileToRemoveArray(t);
        if (rows)
            t->setYMatch(runLength);
        else
            t->setXMatch(runLength);
    });
}

void Box::checkRowMatchCount() {
    scanLineForRuns(true);
}

void Box::checkColMatchCount() {
    scanLineForRuns(false);
}

void Box::addMatchedTileToRemoveArray(MyTile* tile) {
    if (!isFruitTile(tile)) return;
    m_readyToRemoveTiles->addObject(tile);
    // A run cell under an obstruction is marked but does not pass the hit on to its neighbours.
    if (tile->getObstructType() == ObstructNone) addSurroundingsOf(tile);
}

Array* Box::getSurroundings(MyTile* tile) {
    Array* around = Array::create();
    if (!tile) return around;
    const int x = tile->getX(), y = tile->getY();
    for (auto [cx, cy] : {std::pair{x, y + 1}, {x, y - 1}, {x - 1, y}, {x + 1, y}}) {
        MyTile* t = getTile(cx, cy);
        if (t && t->getTileType() != TileNone) around->addObject(t);
    }
    return around;
}

// Not a pure test: the reported cells are also added to m_readyToRemoveTiles.
bool Box::isMatchedAtTile(MyTile* tile) {
    if (!isFruitTile(tile)) return false;
    BoxGrid grid{*this};
    return boxrules::runAlongLinesOf(grid, tile->getX(), tile->getY(), [&](int x, int y) {
        m_readyToRemoveTiles->addObject(getTile(x, y));
    });
}

// Returns the other cells of the fruit's runs that are already marked for removal, never the start
// tile itself. This keeps the dirt of checkIsDirtyFruit inside the match.
Set* Box::getMatchedTileByTile(MyTile* tile) {
    Set* found = Set::create();
    if (!isFruitTile(tile)) return found;
    const int kind = tile->getCandy()->getCandyType();
    const bool special = tile->getCandy()->getBombType() != BombNone;
    for (bool rows : {true, false}) {
        const int dx = rows ? 1 : 0, dy = rows ? 0 : 1;
        std::vector<MyTile*> others;
        for (int dir : {-1, 1}) {
            for (int step = 1;; ++step) {
                MyTile* t = getTile(tile->getX() + dir * dx * step, tile->getY() + dir * dy * step);
                if (!isFruitOfKind(t, kind)) break;
                others.push_back(t);
            }
        }
        // Each line needs three cells counting the start, and lines are not added together: one
        // equal fruit to the left and one above give 2 and 2, so nothing is found. A special as
        // the start also finds nothing.
        if (others.size() + 1 < 3 || special) continue;
        for (MyTile* t : others)
            if (m_readyToRemoveTiles->containsObject(t)) found->addObject(t);
    }
    return found;
}
