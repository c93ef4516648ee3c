// The board at rest: the move search with its hint, the hint timer, the shuffle of a board
// without moves, the bonus phase that turns what is left of the limit into specials, and the
// result dialog that ends a level.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Classes/board/BoardEffects.h"
#include "Classes/board/Box.h"
#include "Classes/board/BoxGrid.h"
#include "Classes/board/Candy.h"
#include "Classes/board/MyTile.h"
#include "Classes/board/Obstruct.h"
#include "Classes/data/DataManager.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/Random.h"
#include "engine/scene/Director.h"

using ze::RefPtr;

namespace {

// Scheduling and unscheduling both go by this name, so they have to share it.
const char* const kTipsTimer = "onTimerTick";
constexpr float kHintInterval = 5.0f;
// Equals the banner's way in, hold and way out (1 + 0.5 + 1 s), so the pieces start to move once
// the banner has left.
constexpr float kShuffleDelay = 2.5f;
constexpr float kShuffleScaleTime = 0.5f;
// Slightly longer than the shrinking and growing of the pieces, 0.5 s each, so the search starts
// on a board that has stopped moving.
constexpr float kShuffleSearchDelay = 1.1f;
constexpr float kBannerMove = 1.0f, kBannerHold = 0.5f, kShuffleBannerLinger = 5.0f;
constexpr float kBonusFirstStep = 2.5f;
constexpr int kBonusDraws = 1000;
// Longer than kBonusNextStep, so the next star leaves while the last is still flying. Both batch
// delays are longer still, which lets the last fruit change before the clear.
constexpr float kStarFlight = 0.275f;
constexpr float kBonusNextStep = 0.22f, kBonusNextAfterMiss = 0.2f;
constexpr int kBonusBatch = 5;
constexpr float kBatchDelay = 0.55f, kLastBatchDelay = 0.33f;
constexpr int kShuffleActionTag = 261;

uint32_t randomNumber() {
    return ze::Random::getInstance()->next();
}

bool isTimedMode(int mode) {
    return mode == 2 || mode == 4;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Move search and hints

bool Box::isExistMatchedByChangeTwoTiles(MyTile* a, MyTile* b) {
    if (!a || !b) return false;
    // A colour bomb or a special goes off with a fruit only: beside an animal the swap does
    // nothing special and is refused.
    BoxGrid grid{*this};
    return boxrules::isMoveAfterSwap(grid, a->getX(), a->getY(), b->getX(), b->getY());
}

// Looks for a possible move and opens the board only if there is one. The cells of the move stay
// in m_readyToRemoveTiles as the hint for onTimerTick; without a move the board stays locked.
bool Box::findMove() {
    emptySet(m_readyToRemoveTiles);
    m_isLocked = true;
    BoxGrid grid{*this};
    const bool found = boxrules::findMove(grid);
    if (found) {
        addTipsTimer();
        m_isLocked = false;
    }
    return found;
}

bool Box::isHaveAnyMatched(float) {
    // The clock of a timed level may run out while a move settles or a swap slides back (the
    // board is locked then, so the clock leaves the end to the board): the board does not
    // open again but goes on to the level end.
    if (m_gameState == StateLimitReached) {
        lock();
        runStepAfter("clearBombInBox", 0.25f, [this] { clearBombInBox(0); });
        return false;
    }
    if (findMove()) return true;
    lock();
    // A count above the limit means the shuffle has already given up, so no new one is started.
    // Otherwise the count begins again at 0 for this shuffle.
    if (m_shuffleTries > kShuffleAttempts) return false;
    m_shuffleTries = 0;
    ZLOGI("没有任何匹配了");
    showShuffleBanner();
    // The shuffle ends by scheduling this search again, which then opens the board.
    runStepAfter("resortTiles", kShuffleDelay, [this] { resortTiles(0); });
    return false;
}

bool Box::simulateHaveAnyMatched() {
    return findMove();
}

bool Box::isMatchedAtCurBox() {
    BoxGrid grid{*this};
    return boxrules::holdsMatchAsItLies(grid);
}

void Box::addTipsTimer() {
    // Stopping first restarts the full interval and leaves a single timer running.
    stopTipsTimer();
    schedule([this](float dt) { onTimerTick(dt); }, kHintInterval, kTipsTimer);
}

void Box::stopTipsTimer() {
    unschedule(kTipsTimer);
}

void Box::onTimerTick(float) {
    // While the board is locked the set may hold cells about to be cleared instead of a hint, and
    // those must not jump.
    if (m_isLocked) return;
    for (const auto& o : *m_readyToRemoveTiles) {
        auto* t = static_cast<MyTile*>(o.get());
        if (holdsPiece(t)) t->getCandy()->jump();
    }
}

// ---------------------------------------------------------------------------------------------
// Banners and the shuffle

ze::Sprite* Box::addBanner(const char* name, bool fitWidth, const std::function<void()>& atEnd,
                           float linger) {
    // Slides a banner from above the visible area to the centre and back, then calls `atEnd` and
    // removes it. Without a layer or an image it answers null and `atEnd` is not called.
    ze::Node* layer = m_layer ? m_layer->getHostLayer() : nullptr;
    if (!layer) return nullptr;
    ze::Sprite* banner = ze::Sprite::createWithSpriteFrameName(name);
    if (!banner) banner = ze::Sprite::create(name);
    if (!banner) {
        ZLOGI("Box: banner %s is missing", name);
        return nullptr;
    }
    ze::Director* director = ze::Director::getInstance();
    const ze::Size visible = director->getVisibleSize();
    const ze::Vec2 origin = director->getVisibleOrigin();
    const float height = banner->getContentSize().height;
    if (fitWidth && banner->getContentSize().width > 0)
        banner->setScale(visible.width / banner->getContentSize().width);
    const ze::Vec2 start(origin.x + visible.width / 2, origin.y + visible.height + height / 2);
    const ze::Vec2 centre(origin.x + visible.width / 2, origin.y + visible.height / 2);
    banner->setPosition(start);
    layer->addChild(banner, 10);
    std::vector<ze::FiniteTimeAction*> steps{
        ze::EaseBackInOut::create(ze::MoveTo::create(kBannerMove, centre)),
        ze::DelayTime::create(kBannerHold),
        ze::EaseBackInOut::create(ze::MoveTo::create(kBannerMove, start))};
    // The wait comes after the banner has left the screen, so it only puts off `atEnd` and the
    // removal.
    if (linger > 0) steps.push_back(ze::DelayTime::create(linger));
    steps.push_back(ze::CallFuncN::create([atEnd](ze::Node* node) {
        if (atEnd) atEnd();
        node->removeFromParentAndCleanup(true);
    }));
    banner->runAction(ze::Sequence::create(steps));
    return banner;
}

void Box::showShuffleBanner() {
    addBanner(
        "shuffle.png", true, [] { ZLOG("Box::onShuffleAnimEnd"); }, kShuffleBannerLinger);
}

void Box::showBonusBanner() {
    addBanner(
        "crush_time.png", false, [] { ZLOG("Box::onCrazyTipsAnimEnd"); }, 0);
}

// Trades the free fruits at random until the board holds no match but offers a move, and only then
// animates the result. Rejected rounds change the cells without being shown.
void Box::resortTiles(float) {
    std::vector<std::pair<RefPtr<MyTile>, RefPtr<MyTile>>> pairs;
    while (true) {
        stopTipsTimer();
        ZLOG("resortTiles");
        m_isLocked = true;
        pairs.clear();
        std::vector<MyTile*> pool;
        for (const auto& o : *m_content) {
            auto* t = static_cast<MyTile*>(o.get());
            if (isFruitTile(t) && t->getObstructType() == ObstructNone) pool.push_back(t);
        }
        // A copy is walked because the pool shrinks during the loop.
        const std::vector<MyTile*> cells = pool;
        for (MyTile* t : cells) {
            MyTile* o = nullptr;
            while (true) {
                // A partner is drawn again while its kind would make a match in this cell. The
                // cell itself is still in the pool and is accepted as well, so the pool is never
                // empty here and there is always a draw that ends the loop.
                o = pool[randomNumber() % pool.size()];
                if (o == t ||
                    !isMatchedForeCandy(o->getCandy()->getCandyType(), t->getX(), t->getY()))
                    break;
            }
            t->trade(o);
            pairs.emplace_back(t, o);
            pool.erase(std::find(pool.begin(), pool.end(), t));
        }
        // The draw above looks only at the cell receiving the partner, not at the one the partner
        // left, so the whole board is checked once more.
        const bool ready = isMatchedAtCurBox();
        emptySet(m_readyToRemoveTiles);
        const bool playable = !ready && simulateHaveAnyMatched();
        // A successful search starts the hint timer and unlocks the board. Both are undone here
        // and below, since the pieces have yet to move.
        stopTipsTimer();
        emptySet(m_readyToRemoveTiles);
        if (playable) break;
        // Gives up on the first failed round beyond kShuffleAttempts. The count is left above the
        // limit because completeLevel reads it to report that no moves were left.
        if (++m_shuffleTries > kShuffleAttempts) {
            ZLOGI("here recall");
            m_isLocked = true;
            m_gameState = StateCompleting;
            completeLevel();
            return;
        }
    }
    m_shuffleTries = 0;
    m_isLocked = true;
    auto animate = [this](MyTile* cell) {
        if (!holdsPiece(cell)) return;
        Candy* fruit = cell->getCandy();
        fruit->stopActionByTag(kShuffleActionTag);
        // The piece jumps to its new place while its scale is 0, so the move itself is not seen.
        ze::Action* a =
            ze::Sequence::create({ze::ScaleTo::create(kShuffleScaleTime, 0.f),
                                  ze::Place::create(convertToPosition(cell->getX(), cell->getY())),
                                  ze::ScaleTo::create(kShuffleScaleTime, 1.f)});
        a->setTag(kShuffleActionTag);
        fruit->runAction(a);
    };
    // Every free fruit's cell is the first of one pair in the last round, so pieces displaced by
    // rejected rounds are put in place too. A piece met twice just starts its animation again
    // towards the same cell.
    for (const auto& [first, second] : pairs) {
        animate(second.get());
        animate(first.get());
    }
    runStepAfter("isHaveAnyMatched", kShuffleSearchDelay, [this] { isHaveAnyMatched(0); });
}

// ---------------------------------------------------------------------------------------------
// Level end and the bonus phase

bool Box::checkCompleteLevel() {
    return DataManager::getInstance()->isCompleteGather();
}

int Box::remainingLimit() const {
    if (!m_layer) return 0;
    const int mode = m_gameMode;
    return isTimedMode(mode) ? m_layer->getTimeLimit() : m_layer->getMoveLimit();
}

// The number of bonus steps still to be had. Seconds are rounded up, so a remainder gives one more
// special: at 5 seconds each, 11 seconds would give (11 + 4) / 5 = 3. A negative time counts as 0.
int Box::bonusMovesLeft() const {
    if (!m_layer) return 0;
    if (!isTimedMode(m_gameMode)) return m_layer->getMoveLimit();
    const int seconds = std::max(0, m_layer->getTimeLimit());
    return (seconds + kBonusSecondsPerSpecial - 1) / kBonusSecondsPerSpecial;
}

// Pays for one step, or for all that are left. The level clock is stopped first so that it does
// not take seconds away as well. In the other modes a move has to be left, which crazyMode checks
// beforehand.
void Box::useBonusMove(bool all) {
    if (!m_layer) return;
    if (isTimedMode(m_gameMode)) {
        m_layer->stopLevelClock();
        const int seconds = m_layer->getTimeLimit();
        m_layer->setTimeLimit(all ? 0 : std::max(0, seconds - kBonusSecondsPerSpecial));
        m_layer->showTimeLimit();
    } else {
        m_layer->setMoveLimit(all ? 0 : m_layer->getMoveLimit() - 1);
        m_layer->updateMoveStep();
    }
}

// Accepts plain fruits not yet chosen during the bonus. An obstructed one qualifies only if its
// obstruction is present and not hard.
bool Box::isBonusCandidate(MyTile* t) const {
    if (!isFruitTile(t) || t->getCandy()->getBombType() != BombNone) return false;
    if (t->getObstructType() != ObstructNone &&
        (!t->getObstruct() || t->getObstruct()->getIsHard()))
        return false;
    return !m_bonusTiles->containsObject(t);
}

void Box::enterBonus() {
    if (m_layer && isTimedMode(m_gameMode)) m_layer->stopLevelClock();
    showBonusBanner();
    // The first step comes as the banner leaves, after 1 + 0.5 + 1 s.
    runStepAfter("crazyMode", kBonusFirstStep, [this] { onCrazyModeEnd(); });
}

// One step of the bonus: pays a move or some seconds, picks a random plain fruit and sends a star
// to turn it into a special. It schedules its own successor until a batch is ready to be cleared;
// haveMore takes it up again after the fall.
void Box::crazyMode(float) {
    ZLOGI("crazyMode");
    if (bonusMovesLeft() > 0) {
        useBonusMove(false);
        const int cells = m_boxWidth * m_boxHeight;
        ZLOGI("oncrazyMode %d,%d", static_cast<int>(m_content->count()), cells);
        MyTile* chosen = nullptr;
        // Drawing at random can miss, so the tries are limited. The index runs over width times
        // height, which means m_content has to hold one entry for each cell.
        for (int draw = 0; draw < kBonusDraws && cells > 0 && !chosen; ++draw) {
            auto* t = static_cast<MyTile*>(m_content->objectAtIndex(randomNumber() % cells));
            if (isBonusCandidate(t)) chosen = t;
        }
        if (!chosen) {
            // With no fruit to be found the rest of the limit is given up. If specials are still
            // waiting, one more step is scheduled, which then finds nothing left to pay and clears
            // them.
            useBonusMove(true);
            if (m_bonusBatch > 0) {
                runStepAfter("onCrazyModeEnd", kBonusNextAfterMiss, [this] { onCrazyModeEnd(); });
            } else {
                m_gameState = StateCompleting;
                completeLevel();
            }
            ZLOGI("crazyMode end");
            return;
        }
        flyBonusStar(chosen);
        m_readyToRemoveTiles->addObject(chosen);
        m_bonusTiles->addObject(chosen);
        m_bonusBatch += 1;
        // Clears after five specials unless two or fewer steps remain, which then join the batch.
        // With 12 moves the first five are cleared with 7 left; the next five leave 2, so the last
        // batch grows to 7.
        if (m_bonusBatch >= kBonusBatch && bonusMovesLeft() > 2) {
            m_comboCount = 1;
            m_bonusBatch = 0;
            runStepAfter("clearBombs", kBatchDelay, [this] { clearBombs(); });
        } else {
            runStepAfter("onCrazyModeEnd", kBonusNextStep, [this] { onCrazyModeEnd(); });
        }
    } else if (m_bonusBatch > 0) {
        // Resetting the batch lets the next call, after the clear and the fall, end the bonus.
        m_bonusBatch = 0;
        runStepAfter("clearBombs", kLastBatchDelay, [this] { clearBombs(); });
    } else {
        m_gameState = StateCompleting;
    }
    ZLOGI("crazyMode end");
}

void Box::onCrazyModeEnd() {
    crazyMode(0);
    // A step run by its own timer ends the phase itself: no cascade check follows it.
    if (m_gameState == StateCompleting) {
        m_gameState = StateCompleted;
        runStepAfter("completeLevel", 0.5f, [this] { completeLevel(); });
    }
}

void Box::flyBonusStar(MyTile* tile) {
    RefPtr<Candy> fruit(tile->getCandy());
    ze::Node* layer = m_layer ? m_layer->getHostLayer() : nullptr;
    if (layer && m_boxBgImage) {
        // The start is given in world coordinates and the fruit's position belongs to the board
        // image, so both are converted to the layer that carries the star.
        const ze::Vec2 from = layer->convertToNodeSpace(m_layer->getCrazyPoint());
        const ze::Vec2 to =
            layer->convertToNodeSpace(m_boxBgImage->convertToWorldSpace(fruit->getPosition()));
        ze::Node* holder = ze::Node::create();
        holder->setPosition(from);
        layer->addChild(holder, 20);
        if (ze::Sprite* star = ze::Sprite::createWithSpriteFrameName("progress_star_reached.png")) {
            star->setScale(1.0f);
            star->runAction(ze::RepeatForever::create(ze::RotateBy::create(1.f, 180.f)));
            holder->addChild(star);
        }
        if (ze::ParticleSystem* tail = ze::ParticleSystem::create("NewTail2.plist"))
            holder->addChild(tail);
        holder->runAction(
            ze::Sequence::create({ze::MoveTo::create(kStarFlight, to), ze::RemoveSelf::create()}));
        if (ze::ParticleSystem* burst = ze::ParticleSystem::create("BonusExplosion.plist")) {
            burst->setScale(1.0f);
            burst->setPosition(from);
            burst->setAutoRemoveOnFinish(true);
            layer->addChild(burst, 50);
        }
    }
    // Runs as the star arrives, and also when there was no layer to show one. Several of these
    // steps can be pending at once, hence the numbered names; the captured reference keeps the
    // fruit alive.
    runStepAfter("onCrazyModeChangeBomb#" + std::to_string(++m_stepSerial), kStarFlight,
                 [this, fruit] { onCrazyModeChangeBomb(fruit.get()); });
}

void Box::onCrazyModeChangeBomb(Candy* fruit) {
    // The fruit may have left the board while the star was flying.
    if (!fruit || !fruit->getParent()) return;
    // Picks one of the special types 1 to 3 with a random number.
    fruit->changeToBomb(static_cast<BombType>(randomNumber() % 3 + 1), true);
}

void Box::completeLevel() {
    ZLOGI("completeLevel");
    if (!m_layer) return;
    DataManager* data = DataManager::getInstance();
    if (checkCompleteLevel()) {
        // This can be reached twice: when crazyMode finds no fruit and no batch it calls here
        // directly, and its caller then schedules another call on seeing StateCompleting.
        if (m_layer->isShowingResult(LevelResult::Complete)) return;
        moveToOutside();
        data->playEffect("last_fling_start.mp3");
        openResult(LevelResult::Complete, LevelEndReason::None);
        return;
    }
    // A failed level shows one result, however often it is reached.
    if (m_layer->isShowingResult(LevelResult::PlayOn) ||
        m_layer->isShowingResult(LevelResult::Failed))
        return;
    data->playEffect("fail.mp3");
    // Read before the kind of limit, because a board that could not be shuffled ends for lack of
    // moves in every mode.
    const bool shuffleGaveUp = m_shuffleTries > kShuffleAttempts;
    const LevelEndReason reason = shuffleGaveUp             ? LevelEndReason::NoMoves
                                  : isTimedMode(m_gameMode) ? LevelEndReason::OutOfTime
                                                            : LevelEndReason::OutOfMoves;
    // Only running out of moves offers to play on, and the board then stays where it is. Running
    // out of time or a failed shuffle is final, so the board leaves first.
    if (!isTimedMode(m_gameMode) && !shuffleGaveUp) {
        openResult(LevelResult::PlayOn, reason);
    } else {
        moveToOutside();
        openResult(LevelResult::Failed, reason);
    }
}

void Box::openResult(LevelResult result, LevelEndReason reason) {
    m_layer->onLevelResult(result, reason);
}
