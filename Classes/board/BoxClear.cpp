// Clearing: the timed steps from a match to the fall, the final clear of a step, and the
// special fruits a cascade's runs leave behind.

#include "Classes/board/Box.h"
#include "Classes/board/Candy.h"
#include "Classes/board/MyTile.h"
#include "Classes/data/DataManager.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/nodes/ClipNode.h"
#include "engine/nodes/Sprite.h"

using ze::RefPtr;

// Keeps at most one waiting step per key: a new request replaces the old one. Without a delay the
// step runs inside this call, unless `scheduled` forces it through the scheduler.
void Box::runStepAfter(const std::string& key, float delay, std::function<void()> step,
                       bool scheduled) {
    unschedule(key);
    m_stepKeys.erase(key);
    if (delay <= 0 && !scheduled) {
        step();
        return;
    }
    m_stepKeys.insert(key);
    scheduleOnce(
        [this, key, step = std::move(step)](float) {
            // The key goes before the step runs, because the step may book itself again under the
            // same key, as clearBombs does, and that new entry must survive.
            m_stepKeys.erase(key);
            step();
        },
        delay, key);
}

void Box::emptySet(ze::Set* set) {
    while (set && set->count() > 0) set->removeObject(set->anyObject());
}

// Also tidies up: keys the scheduler no longer knows are dropped on the way to the first one still
// waiting.
bool Box::hasPendingStep() {
    for (auto it = m_stepKeys.begin(); it != m_stepKeys.end();) {
        if (isScheduled(*it)) return true;
        it = m_stepKeys.erase(it);
    }
    return false;
}

bool Box::hasMovingPiece() const {
    if (!m_boxBgImage) return false;
    for (ze::Node* child : m_boxBgImage->getChildren())
        if (child->getActionByTag(kDropActionTag)) return true;
    if (m_fruitLayer)
        for (ze::Node* child : m_fruitLayer->getChildren())
            if (child->getActionByTag(kDropActionTag)) return true;
    return false;
}

// Tests each cell only when its turn comes, so a callback sees what earlier callbacks changed.
// checkAndGenBomb relies on this to use a run only once.
void Box::forEachFruitCell(const std::function<void(MyTile*)>& fn) {
    for (const auto& o : *m_content) {
        auto* t = static_cast<MyTile*>(o.get());
        if (isFruitTile(t)) fn(t);
    }
}

void Box::checkAndDealLock() {
    isHaveAnyMatched(0);
    // Reset only after the match check, which still runs with the hits recorded by the last clear.
    m_monsterHit = false;
}

void Box::clearTile(float delay) {
    ZLOG("Box::clearTile %f", delay);
    lock();
    // Works on a copy that holds references, so clearing a tile can neither disturb the loop nor
    // free a tile still to come.
    std::vector<RefPtr<MyTile>> marked;
    for (const auto& o : *m_readyToRemoveTiles) marked.emplace_back(static_cast<MyTile*>(o.get()));
    for (const auto& t : marked) {
        if (t->getObstructType() == ObstructMonster) m_monsterHit = true;
        t->clear();
    }
    emptySet(m_readyToRemoveTiles);
    runStepAfter("repair", 0.2f, [this] { repair(); });
}

// The serial number gives each call its own key, so many clears can wait side by side without
// replacing one another. m_pendingClears counts those still outstanding.
void Box::clearTileWithDelay(MyTile* tile, float delay) {
    if (!tile) return;
    RefPtr<MyTile> keep(tile);
    m_pendingClears += 1;
    runStepAfter("clearTileWithDelay#" + std::to_string(++m_stepSerial), delay, [this, keep] {
        m_pendingClears -= 1;
        keep->clear();
        // A cell that breaks after the fall has been checked (a cage struck late) lets what
        // it holds fall, and what lies above it, in a wave of its own.
        if (m_restDeferred) {
            // Lowered before repair() so that one deferred check leads to one extra fall.
            m_restDeferred = false;
            repair();
        }
    });
}

// Fires one special per pass and books itself again after that blast's time, picking up specials
// queued meanwhile. When none is left, the remaining marked tiles go to clearTile.
void Box::clearBombs() {
    lock();
    for (const auto& o : *m_readyToRemoveTiles) {
        auto* t = static_cast<MyTile*>(o.get());
        if (isFruitTile(t) && t->getCandy()->getBombType() != BombNone) {
            float effect = clearBomb(t);
            runStepAfter("clearBombs", effect, [this] { clearBombs(); });
            // Must leave the loop here, since clearBomb has just changed the set being walked.
            return;
        }
    }
    runStepAfter("clearTile", 0.125f, [this] { clearTile(0.125f); });
}

bool Box::isSuitableForSpecial(MyTile* tile) const {
    return isFruitTile(tile) && tile->getObstructType() == ObstructNone;
}

void Box::makeSpecialAt(MyTile* tile, BombType type, bool staysMarked) {
    // Resetting the run's counts stops later cells and passes from making a second special from
    // it. It reads the fruit's kind, so it comes before genBomb.
    clearMatchedValueAtTile(tile);
    if (!staysMarked) m_readyToRemoveTiles->removeObject(tile);
    tile->genBomb(type);
}

// The passes go from longest run to shortest, and each wipes the counts it uses, so a run of five
// cannot also give a line bomb.
void Box::checkAndGenBomb() {
    // Pass 1: colour bombs, near the middle of a run of five or more.
    forEachFruitCell([this](MyTile* t) {
        int n = 0, dx = 0, dy = 0;
        // YMatch counts the run along x and XMatch the run along y, hence dx = 1 here.
        if (t->getYMatch() >= 5) {
            n = t->getYMatch();
            dx = 1;
        } else if (t->getXMatch() >= 5) {
            n = t->getXMatch();
            dy = 1;
        } else {
            return;
        }
        MyTile* chosen = t;
        // Starts half a run away and steps back towards t: for a run of five it tries offsets 2, 1
        // and 0. If no cell is suitable, t itself takes the special.
        for (int step = n / 2; step >= 0; --step) {
            MyTile* c = getTile(t->getX() + dx * step, t->getY() + dy * step);
            if (isSuitableForSpecial(c)) {
                chosen = c;
                break;
            }
        }
        makeSpecialAt(chosen, BombColor, false);
    });
    // Pass 2: area bombs, at the crossing of two runs or a substitute next to a blocked one.
    forEachFruitCell([this](MyTile* t) {
        if (t->getXMatch() < 3 || t->getYMatch() < 3) return;
        if (t->getObstructType() == ObstructNone) {
            makeSpecialAt(t, BombRect, false);
            return;
        }
        const int kind = t->getCandy()->getCandyType();
        const int reach = std::max(t->getXMatch(), t->getYMatch()) - 1;
        // Looks left, down, up, then right for the nearest unblocked fruit of the same kind, up to
        // the longer run's length minus one: runs of 3 and 4 give a reach of 3.
        for (auto [dx, dy] : {std::pair{-1, 0}, {0, -1}, {0, 1}, {1, 0}}) {
            for (int step = 1; step <= reach; ++step) {
                MyTile* c = getTile(t->getX() + dx * step, t->getY() + dy * step);
                if (isSuitableForSpecial(c) && isFruitOfKind(c, kind)) {
                    // The substitute lies on one arm only, so its own reset would miss the other
                    // arm; the crossing's counts are wiped first.
                    clearMatchedValueAtTile(t);
                    makeSpecialAt(c, BombRect, false);
                    return;
                }
            }
        }
        // With no substitute the blocked crossing takes the bomb but stays marked, so clearTile
        // still strikes it.
        makeSpecialAt(t, BombRect, true);
    });
    // Pass 3: line bombs on runs of four, across the run.
    forEachFruitCell([this](MyTile* t) {
        int dx = 0, dy = 0;
        BombType type = BombNone;
        if (t->getYMatch() == 4) {
            dx = 1;
            type = BombVert;
        } else if (t->getXMatch() == 4) {
            dy = 1;
            type = BombHorn;
        } else {
            return;
        }
        MyTile* chosen = t;
        for (int step = 2; step >= 0; --step) {
            MyTile* c = getTile(t->getX() + dx * step, t->getY() + dy * step);
            if (isSuitableForSpecial(c)) {
                chosen = c;
                break;
            }
        }
        makeSpecialAt(chosen, type, false);
    });
}

// Zeroes both counts outwards in four straight lines, each ending at the first cell that is not a
// fruit of this kind. Runs branching off sideways from those lines keep their counts.
void Box::clearMatchedValueAtTile(MyTile* tile) {
    if (!isFruitTile(tile)) return;
    const int kind = tile->getCandy()->getCandyType();
    for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, 1}, {0, -1}}) {
        for (int step = 1;; ++step) {
            MyTile* c = getTile(tile->getX() + dx * step, tile->getY() + dy * step);
            if (!isFruitOfKind(c, kind)) break;
            c->setXMatch(0);
            c->setYMatch(0);
        }
    }
    tile->setXMatch(0);
    tile->setYMatch(0);
}
