// Gravity and refill: drop paths straight and diagonally around holes and obstructions, new
// fruits at the entrances, and the cascade check that either clears again or ends the turn.

#include <algorithm>

#include "Classes/board/Box.h"
#include "Classes/board/BoxGrid.h"
#include "Classes/board/Candy.h"
#include "Classes/board/MyTile.h"
#include "Classes/data/DataManager.h"
#include "Classes/ui/Shake.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/Random.h"

using ze::Array;
using ze::RefPtr;

namespace {
// Times are in seconds. A fall of one row takes 0.125 s, and a step that loses no height takes
// kShortestMove, because its row difference would give a duration of 0.
constexpr float kFallPerRow = 0.125f;
constexpr float kShortestMove = 0.0625f;
constexpr float kRowStagger = 0.075f;
constexpr float kNewCandyStagger = 0.075f;
constexpr float kLandingAllowance = 0.0625f;
constexpr float kGrassGoalExtra = 0.3f;
constexpr float kFallEaseRate = 2.0f;
constexpr float kLandShakeTime = 0.5f;
constexpr float kLandShakeStrength = 0.1f;
constexpr float kCascadeLead = 0.0625f;
}  // namespace

// Starts one wave of falling: the rows from the bottom up, then new pieces at the entrances, then
// haveMore once the wave has landed. Lower rows go first so that the cells they leave are free
// when the row above looks for its path. haveMore may call this again, and each wave raises the
// count that playPraise reads.
void Box::repair() {
    ZLOG("repair");
    m_praiseCount += 1;
    float delay = 0, lastEnd = 0;
    for (int row = 0; row < m_boxHeight; ++row) {
        float end = repairSingleRow(row, delay);
        // Only a row in which something moved delays the next one. A still row answers 0, which is
        // never above `delay`, so gaps between moving rows cost no time.
        if (end > delay) delay += kRowStagger;
        lastEnd = std::max(lastEnd, end);
    }
    // Entrances are filled after the last row has moved, since only then is it known which of them
    // are free.
    lastEnd = std::max(lastEnd, addNewCandy(delay));
    ZLOG("修补最大时间：%f", lastEnd);
    // The lead equals the landing allowance in appendFallMoves, so the check starts about when the
    // last piece touches down. When nothing moved, the wait is held at 0 and the check still runs.
    float wait = std::max(0.f, lastEnd - kCascadeLead);
    runStepAfter(
        "haveMore", wait, [this] { haveMore(0); }, true);
}

// Appends the moves along `waypoints` (starting from row `fromRow`) to `actions`; answers the
// time the piece needs, landing allowance included.
float Box::appendFallMoves(std::vector<ze::FiniteTimeAction*>& actions, Array* waypoints,
                           int fromRow) {
    // Each leg is timed by the rows it crosses. From row 5 over waypoints in rows 3 and 2 the legs
    // take 0.25 and 0.125 s, and the landing allowance brings the answer to 0.4375 s.
    float t = 0;
    int previousRow = fromRow;
    for (size_t j = 0; j < waypoints->count(); ++j) {
        auto* w = waypoints->at<MyTile>(j);
        float duration = (previousRow - w->getY()) * kFallPerRow;
        if (duration <= 0) duration = kShortestMove;
        actions.push_back(ze::EaseIn::create(
            ze::MoveTo::create(duration, convertToPosition(w->getX(), w->getY())), kFallEaseRate));
        // Only the last waypoint is a landing, with its sound and shake. The 0.5 s of shaking is
        // not part of the answer, so the next check can start while a piece still shakes.
        if (j + 1 == waypoints->count()) {
            actions.push_back(ze::CallFunc::create([this] { playLandEffect(); }));
            actions.push_back(Shake::create(kLandShakeTime, kLandShakeStrength));
            t += duration + kLandingAllowance;
        } else {
            t += duration;
        }
        previousRow = w->getY();
    }
    return t;
}

// Holds for a plain fruit that counts towards the level's targets and comes to rest on grass.
// Animals and specials do not qualify.
bool Box::landsAsGrassGoal(MyTile* destination, Candy* piece) const {
    return destination->getCoverType() == CoverGrass && piece->getCandyType() != AnimalCandy &&
           piece->getBombType() == BombNone && DataManager::getInstance()->isFruitInTargets(piece);
}

void Box::runDropActions(Candy* piece, std::vector<ze::FiniteTimeAction*>& actions) {
    // A piece may be sent on while its last drop is still shaking. Stopping that drop also cuts
    // its remaining callbacks, which is why settlePiece is queued again with every new drop.
    piece->stopActionByTag(kDropActionTag);
    piece->stopActionByTag(kPushActionTag);  // a blast's push must not offset the fall
    piece->setScale(1.f);
    // A piece that fell in over the board's edge lies on the image once it has landed.
    actions.push_back(ze::CallFuncN::create([this](ze::Node* n) { settlePiece(n); }));
    ze::Action* drop = ze::Sequence::create(actions);
    drop->setTag(kDropActionTag);
    piece->runAction(drop);
}

// Moves the pieces of one row that can fall and answers when the last of them lands, or 0 if none
// moved. The cells change hands at once while the animation runs later, so the following rows
// already see the new layout.
float Box::repairSingleRow(int row, float delay) {
    float lastEnd = 0;
    for (int x = 0; x < m_boxWidth; ++x) {
        MyTile* tile = getTile(x, row);
        ZLOG("%d,%d", x, row);
        // Obstructed pieces hold their place. An empty path means the piece has nowhere to fall.
        if (!holdsPiece(tile) || tile->getObstructType() != ObstructNone) continue;
        RefPtr<Array> path = dropPathForTile(tile);
        if (!path || path->count() == 0) continue;
        RefPtr<Array> waypoints = cutPathByCol(path.get(), x);
        if (!waypoints || waypoints->count() == 0) continue;

        Candy* piece = tile->getCandy();
        std::vector<ze::FiniteTimeAction*> actions{ze::DelayTime::create(delay)};
        float t = delay + appendFallMoves(actions, waypoints.get(), tile->getY());
        MyTile* last = static_cast<MyTile*>(waypoints->lastObject());
        if (landsAsGrassGoal(last, piece)) {
            // The reference keeps the destination cell alive until the callback at the end of the
            // drop has run.
            RefPtr<MyTile> keep(last);
            actions.push_back(
                ze::CallFunc::create([this, keep] { onLastTileDropAnimEndV1(keep.get()); }));
            t += kGrassGoalExtra;
        } else {
            RefPtr<MyTile> keep(last);
            actions.push_back(
                ze::CallFunc::create([this, keep] { onLastTileDropAnimEndV2(keep.get()); }));
        }
        lastEnd = std::max(lastEnd, t);
        runDropActions(piece, actions);

        // Holds the piece while it passes from one cell to the other. The item type is copied
        // before the old cell is set to ItemNone, because an animal has to stay an animal in its
        // new cell.
        RefPtr<Candy> moving(piece);
        last->setCandy(moving.get());
        last->setItemType(tile->getItemType());
        tile->setItemType(ItemNone);
    }
    return lastEnd;
}

// Answers an empty array, not null, for a missing cell or a piece that stays put; haveMore relies
// on this and reads the count directly.
Array* Box::dropPathForTile(MyTile* tile) {
    Array* path = Array::create();
    if (!tile) return path;
    BoxGrid grid{*this};
    for (auto [x, y] : boxrules::dropPath(grid, tile->getX(), tile->getY()))
        path->addObject(getTile(x, y));
    return path;
}

// Despite its name this asks about the cell and not about a candy: whether the rules say it is fed
// from above. A missing cell is not.
bool Box::isExitCandyToDropAtTile(MyTile* c) {
    if (!c) return false;
    BoxGrid grid{*this};
    return boxrules::isFedFromAbove(grid, c->getX(), c->getY());
}

// Reduces a path to the stops the animation needs. Null or empty input gives null, while a
// non-empty path has to give at least one stop, because addNewCandy takes the last one directly.
Array* Box::cutPathByCol(Array* path, int startColumn) {
    if (!path || path->count() == 0) return nullptr;
    boxrules::Cells cells;
    for (const auto& o : *path) {
        auto* t = static_cast<MyTile*>(o.get());
        cells.emplace_back(t->getX(), t->getY());
    }
    Array* list = Array::create();
    for (auto [x, y] : boxrules::pathWaypoints(cells, startColumn)) list->addObject(getTile(x, y));
    return list;
}

// Searches from the top down, so in a column with several entrances the highest one is used. Null
// means the column gets no new pieces.
MyTile* Box::entranceForNewCandy(int column) {
    for (int y = m_boxHeight - 1; y >= 0; --y) {
        MyTile* t = getTile(column, y);
        if (t && t->getTileType() == TileEntrance) return t;
    }
    return nullptr;
}

float Box::addNewCandy(float delay) {
    float lastEnd = 0;
    auto* random = ze::Random::getInstance();
    const int mode = m_gameMode;
    for (int x = 0; x < m_boxWidth; ++x) {
        MyTile* e = entranceForNewCandy(x);
        if (!e) continue;
        int count = 0;
        // Each pass makes one piece and lets it fall as far as it can. The loop ends when a piece
        // has no path and stays in the entrance, which means everything it can reach below is
        // full.
        while (!holdsPiece(e) && e->getObstructType() == ObstructNone) {
            count += 1;
            Candy* piece = nullptr;
            // Animals that are due come before fruits, and each one lowers the number still to be
            // made.
            if (isShouldGenAnimal()) {
                piece = Candy::create(AnimalCandy, BombNone, false);
                m_animalGenerated = true;
                m_animalsToGenerate -= 1;
            } else {
                auto kind = static_cast<CandyType>(random->nextMod(m_numberOfColours));
                // In mode 5 one fruit in eight is made dirty, Fruit6 excepted. The second random
                // number is drawn only when the first two tests pass, so the order of this
                // condition affects later draws.
                bool dirty = mode == 5 && kind != Fruit6 && (random->next() & 7u) == 0;
                piece = Candy::create(kind, BombNone, dirty);
            }
            if (!piece) break;
            const ItemType item = piece->getCandyType() == AnimalCandy ? ItemAnimal : ItemFruit;
            // The pieces of a column queue above the entrance: the third starts three cells up and
            // 0.15 s after the first. Each stays invisible until its delay is over and
            // onNewCandyAddV1 shows it.
            ze::Vec2 start = convertToPosition(e->getX(), e->getY());
            start.y += count * board::kCellSize;
            piece->setVisible(false);
            piece->setPosition(start);
            addEnteringPiece(piece, board::kZCandy);

            float t = delay + (count - 1) * kNewCandyStagger;
            std::vector<ze::FiniteTimeAction*> actions{
                ze::DelayTime::create(t),
                ze::CallFuncN::create([this](ze::Node* n) { onNewCandyAddV1(n); })};
            RefPtr<Array> path = dropPathForTile(e);
            MyTile* destination = e;
            if (path && path->count() > 0) {
                RefPtr<Array> waypoints = cutPathByCol(path.get(), x);
                // The start row counts the cells above the entrance too, so the first leg is timed
                // from where the piece really hangs.
                t += appendFallMoves(actions, waypoints.get(), e->getY() + count);
                destination = static_cast<MyTile*>(waypoints->lastObject());
            } else {
                // Without a path the entrance itself is the destination, and the piece falls just
                // the `count` rows it started above it.
                float duration = count * kFallPerRow;
                actions.push_back(ze::EaseIn::create(
                    ze::MoveTo::create(duration, convertToPosition(e->getX(), e->getY())),
                    kFallEaseRate));
                actions.push_back(ze::CallFunc::create([this] { playLandEffect(); }));
                actions.push_back(Shake::create(kLandShakeTime, kLandShakeStrength));
                t += duration;
            }
            if (landsAsGrassGoal(destination, piece)) {
                RefPtr<Candy> keep(piece);
                actions.push_back(
                    ze::CallFunc::create([this, keep] { onNewCandyAddV2(keep.get()); }));
                t += kGrassGoalExtra;
            } else {
                actions.push_back(
                    ze::CallFuncN::create([this](ze::Node* n) { onNewCandyAddV3(n); }));
            }
            runDropActions(piece, actions);
            // Filling the destination now is what moves the loop on: the next test and the next
            // path search see this piece in place.
            destination->setCandy(piece);
            destination->setItemType(item);
            lastEnd = std::max(lastEnd, t);
        }
    }
    return lastEnd;
}

void Box::playPraise() {
    // Praise starts with the third wave: 3 plays praise_1, 6 plays praise_4, and longer chains
    // stay at praise_4. One or two waves are silent.
    if (m_praiseCount >= 3 && m_praiseCount <= 6) {
        char name[32];
        std::snprintf(name, sizeof name, "praise_%d.mp3", m_praiseCount - 2);
        DataManager::getInstance()->playEffect(name);
    } else if (m_praiseCount > 6) {
        DataManager::getInstance()->playEffect("praise_4.mp3");
    }
}

// Decides what follows a wave. New matches are cleared, pieces that can still move fall again, and
// only a board with neither goes on to the turn's end, which depends on the game state.
void Box::haveMore(float) {
    ZLOG("haveMore");
    float settle = resetMatchCount();
    // The hint keeps its cells in m_readyToRemoveTiles. Without emptying the set they would be
    // taken for matches below and cleared.
    emptySet(m_readyToRemoveTiles);
    emptySet(m_surroundingTiles);
    checkRowMatchCount();
    checkColMatchCount();
    checkAndGenBomb();
    checkAnimalReachedExit();
    ZLOG("ReadyToRemoveTiles->count = %d", static_cast<int>(m_readyToRemoveTiles->count()));

    if (m_readyToRemoveTiles->count() > 0) {
        // Rest sets the combo to 1, so the first cascade after it plays combo_2, and from the
        // sixth step on the sound stays combo_6.
        m_comboCount += 1;
        char name[32];
        std::snprintf(name, sizeof name, "combo_%d.mp3", std::min(m_comboCount, 6));
        DataManager::getInstance()->playEffect(name);
        clearAllSurroundingWithDelay(settle);
        return;
    }
    // One bottom-up pass can leave a piece above a free cell: a diagonal step is refused while
    // the cell above the free one holds a piece, and that piece may then leave sideways. A
    // cell may also have been freed after the wave (a cage struck late). The board never rests
    // after a fall with a piece that can still fall or an entrance that can still be filled.
    if (m_praiseCount > 0) {  // no fall yet in this move (the start of play)
        for (const auto& o : *m_content) {
            auto* t = static_cast<MyTile*>(o.get());
            if (!holdsPiece(t) || t->getObstructType() != ObstructNone) continue;
            RefPtr<Array> path = dropPathForTile(t);
            if (path->count() > 0) {
                ZLOG("haveMore: %d,%d can still fall", t->getX(), t->getY());
                repair();
                return;
            }
        }
        for (int x = 0; x < m_boxWidth; ++x) {
            MyTile* e = entranceForNewCandy(x);
            if (e && !holdsPiece(e) && e->getObstructType() == ObstructNone) {
                ZLOG("haveMore: entrance %d can still be filled", x);
                repair();
                return;
            }
        }
    }
    // Struck cells still to be cleared: their clear runs the fall again, and the board rests
    // only after that.
    if (m_pendingClears > 0) {
        ZLOG("haveMore: %d struck cells still to clear", m_pendingClears);
        m_restDeferred = true;
        return;
    }

    ZLOG("GameState = %d", static_cast<int>(m_gameState));
    m_comboCount = 1;
    switch (m_gameState) {
        case StatePlaying:
            // Praise has to be played before the count is reset. The reset also marks that no wave
            // has run yet in the next move.
            playPraise();
            m_praiseCount = 0;
            if (checkCompleteLevel()) {
                ZLOG("Complete Level!");
                runStepAfter("clearBombInBox", 0.5f, [this] { clearBombInBox(0); });
            } else {
                float monsterTime = dealWithMonsterGen();
                runStepAfter("checkAndDealLock", monsterTime, [this] { checkAndDealLock(); });
            }
            break;
        case StateLimitReached:
            runStepAfter("clearBombInBox", 0.25f, [this] { clearBombInBox(0); });
            break;
        case StateClearingBombs:
        case StateBonus:
            // The first rest after the specials were cleared chooses the ending: a completed level
            // with moves or time left goes to the bonus, anything else to the result.
            if (m_gameState == StateClearingBombs) {
                m_gameState = StateCompleting;
                if (checkCompleteLevel() && remainingLimit() > 0) m_gameState = StateBonus;
            }
            if (m_gameState == StateBonus) {
                // Only the first visit shows the banner. Later visits come after a batch of bonus
                // specials has been cleared and go straight to the next step.
                if (!m_bonusStarted) {
                    m_bonusStarted = true;
                    enterBonus();
                } else {
                    crazyMode(0);
                }
            }
            break;
        default:
            break;
    }
    // Also catches a bonus that crazyMode has just ended. Moving on to StateCompleted keeps a
    // later check from scheduling the result again.
    if (m_gameState == StateCompleting) {
        m_gameState = StateCompleted;
        runStepAfter("completeLevel", 0.5f, [this] { completeLevel(); });
    }
}

void Box::onNewCandyAddV1(ze::Node* node) {
    if (node) node->setVisible(true);
}

// Counts one more on the piece itself, for a new fruit that lands as a grass goal;
// onLastTileDropAnimEndV1 does the same through the cell for a fruit already on the board.
void Box::onNewCandyAddV2(Candy* candy) {
    if (candy) candy->setCandyAdd(candy->getCandyAdd() + 1);
}

void Box::onNewCandyAddV3(ze::Node*) {}

void Box::onLastTileDropAnimEndV1(MyTile* tile) {
    if (tile && tile->getCandy())
        tile->getCandy()->setCandyAdd(tile->getCandy()->getCandyAdd() + 1);
}

void Box::onLastTileDropAnimEndV2(MyTile*) {}

void Box::playLandEffect() {
    DataManager::getInstance()->playEffect("fruit_land.mp3");
}
