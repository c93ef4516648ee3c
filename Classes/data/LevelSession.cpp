/*
 * Keeps the counts of a level in play and works out from them whether its goals are met and how
 * many stars the score earns. Lookups by kind scan a list for the first matching entry, while the
 * goal test pairs targets and gathered counts by index, so both lists must keep the same order. A
 * test play ends in two steps: a request, then a scheduled call that clears its state and hands
 * control back.
 */
#include "Classes/data/LevelSession.h"

#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"

namespace {

int entryNum(ze::Array* list, int kind) {
    if (!list) return -1;
    for (const auto& item : *list) {
        auto* entry = dynamic_cast<ze::Dictionary*>(item.get());
        // An entry without "candyType" is skipped before its number is read, so a missing key
        // cannot pass for a kind. The -1 below tells an unlisted kind from a count of 0.
        if (entry && entry->objectForKey("candyType") && entry->intForKey("candyType") == kind)
            return entry->intForKey("candyNum");
    }
    return -1;
}

}  // namespace

LevelSession::LevelSession() {
    ze::setRetained(m_targets, ze::Array::create());
    ze::setRetained(m_gathered, ze::Array::create());
}

LevelSession::~LevelSession() {
    // The pending hand-back captures this session, so it must be unscheduled before the session is
    // gone.
    if (m_leavingTest) dropTestPlay();
    ze::setRetained<ze::Array>(m_targets, nullptr);
    ze::setRetained<ze::Array>(m_gathered, nullptr);
}

void LevelSession::startLimits(int moves, int seconds) {
    m_movesLeft = moves;
    m_secondsLeft = seconds;
    m_goalsMet = false;
}

void LevelSession::setTargets(ze::Array* targets) {
    ze::setRetained(m_targets, targets);
    ZLOG("Set candy target!");
}

int LevelSession::required(int kind) const {
    return entryNum(m_targets, kind);
}

int LevelSession::collected(int kind) const {
    return entryNum(m_gathered, kind);
}

void LevelSession::setCollected(int kind, int count) {
    if (!m_gathered) return;
    for (const auto& item : *m_gathered) {
        auto* entry = dynamic_cast<ze::Dictionary*>(item.get());
        if (entry && entry->objectForKey("candyType") && entry->intForKey("candyType") == kind) {
            entry->setObject(ze::Number::create(count), "candyNum");
            return;
        }
    }
}

bool LevelSession::isTarget(int kind) const {
    if (!m_targets) return false;
    for (const auto& item : *m_targets) {
        auto* entry = dynamic_cast<ze::Dictionary*>(item.get());
        if (entry && entry->objectForKey("candyType") && entry->intForKey("candyType") == kind)
            return true;
    }
    return false;
}

bool LevelSession::allGoalsReached() const {
    const size_t targets = m_targets ? m_targets->count() : 0;
    for (size_t i = 0; i < targets; ++i) {
        auto* target = m_targets->at<ze::Dictionary>(i);
        auto* gather = m_gathered ? m_gathered->at<ze::Dictionary>(i) : nullptr;
        const int need = target ? target->intForKey("candyNum") : 0;
        // A missing gathered entry counts as 0, so its target stays open unless it asks for
        // nothing. Without targets the ice alone decides.
        const int have = gather ? gather->intForKey("candyNum") : 0;
        if (have < need) return false;
    }
    return m_iceCleared >= m_iceGoal;
}

int LevelSession::getStars() const {
    // Doubles keep the half steps: a goal of 25 needs 37.5 for two stars, so 37 earns one and 38
    // earns two.
    const double s = m_score, g = m_levelGoal;
    if (s >= g * 2) return 3;
    if (s >= g * 1.5) return 2;
    if (s >= g) return 1;
    return 0;
}

void LevelSession::collect(int kind, int count) {
    m_score += static_cast<unsigned>(count > 0 ? count : 0);
    // For an unlisted kind collected() gives -1, but setCollected finds no entry and drops the
    // sum; only the score grows.
    setCollected(kind, collected(kind) + count);
}

// ---------------------------------------------------------------------------------------------
// Test play

namespace {
// The scheduler's target of the hand-back to the tool.
int s_leaveTarget = 0;
const char* const kLeaveKey = "leaveTestPlay";
}  // namespace

void LevelSession::beginTestPlay(TestPlay test) {
    // A hand-back still pending from an earlier test play would otherwise end the new one.
    ze::Director::getInstance()->getScheduler()->unschedule(kLeaveKey, &s_leaveTarget);
    m_test = std::move(test);
    m_testPlay = true;
    m_leavingTest = false;
}

void LevelSession::dropTestPlay() {
    ze::Director::getInstance()->getScheduler()->unschedule(kLeaveKey, &s_leaveTarget);
    m_test = TestPlay();
    m_testPlay = false;
    m_leavingTest = false;
}

bool LevelSession::leaveTestPlay() {
    if (!m_testPlay || m_leavingTest) return false;
    m_leavingTest = true;
    ZLOG("test play of level %d: back to the tool", m_test.level);
    ze::Director::getInstance()->getScheduler()->scheduleOnce(
        [this](float) {
            // Moved out first, because dropTestPlay replaces m_test. The call comes last, so a
            // test play begun inside it is not cleared again.
            std::function<void()> onLeave = std::move(m_test.onLeave);
            dropTestPlay();
            if (onLeave) onLeave();
        },
        &s_leaveTarget, 0.f, kLeaveKey);
    return true;
}
