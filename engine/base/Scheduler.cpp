/*
 * Runs per-frame updates, interval timers and queued functions from update(). Unscheduling marks
 * entries dead, and purgeDead() frees them at once or, during the update and timer passes, after
 * both are done. Pausing is kept per target in a set that both passes consult. The mutex guards
 * only the hand-over queue; the other state has no lock and belongs to the thread that calls
 * update().
 */
#include "engine/base/Scheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"

namespace ze {

namespace {
// Tolerance for accumulated float frame times (30 × 1/60 must reach 0.5).
constexpr double kEpsilon = 1e-6;
}  // namespace

// One interval timer. `elapsed` is a double so that summing many small frame times loses little
// precision; `useDelay` stays true until the first firing, when the delay is counted instead of
// the interval.
struct Scheduler::Timer {
    SchedulerFunc func;
    void* target;
    std::string key;
    float interval;
    unsigned repeat;
    float delay;
    double elapsed = 0;
    unsigned timesExecuted = 0;
    bool useDelay = false;
    bool alive = true;
    bool waitForNextFrame = false;  // rescheduled during update(): no time this frame
};

struct Scheduler::Update {
    SchedulerFunc func;
    void* target;
    int priority;
    bool alive = true;
};

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
    for (Timer* t : m_timers) delete t;
    for (Update* u : m_updates) delete u;
}

void Scheduler::schedule(SchedulerFunc func, void* target, float interval, unsigned repeat,
                         float delay, bool paused, const std::string& key) {
    ZASSERT(func != nullptr, "Scheduler::schedule: empty function");
    if (!func) return;
    // This pauses everything the target has scheduled, not just this timer. Passing false does not
    // resume a target that is already paused.
    if (paused) m_pausedTargets.insert(target);
    for (Timer* t : m_timers) {
        if (t->alive && t->target == target && t->key == key) {
            ZLOG("scheduler: \"%s\" rescheduled (interval %.3f s, repeat %u, delay %.3f s)",
                 key.c_str(), interval, repeat, delay);
            t->func = std::move(func);
            t->interval = interval;
            t->repeat = repeat;
            t->delay = delay;
            t->useDelay = delay > 0;
            t->elapsed = 0;
            t->timesExecuted = 0;
            // During update() the timer may still lie ahead in the loop; the flag stops it from
            // counting this frame's time.
            t->waitForNextFrame = m_updating;
            return;
        }
    }
    auto* t = new Timer{std::move(func), target, key, interval, repeat, delay};
    t->useDelay = delay > 0;
    m_timers.push_back(t);
}

void Scheduler::unschedule(const std::string& key, void* target) {
    for (Timer* t : m_timers)
        if (t->alive && t->target == target && t->key == key) t->alive = false;
    purgeDead();
}

bool Scheduler::hasPendingWork() const {
    for (const Update* u : m_updates)
        if (u->alive && u->priority != PRIORITY_SYSTEM && !m_pausedTargets.count(u->target))
            return true;
    for (const Timer* t : m_timers)
        if (t->alive && !m_pausedTargets.count(t->target)) return true;
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return !m_queue.empty();
}

bool Scheduler::isScheduled(const std::string& key, void* target) const {
    for (Timer* t : m_timers)
        if (t->alive && t->target == target && t->key == key) return true;
    return false;
}

void Scheduler::scheduleUpdate(SchedulerFunc func, void* target, int priority, bool paused) {
    if (!func) return;
    if (paused) m_pausedTargets.insert(target);
    // The old entry is marked dead, not overwritten, because its function may be the one running
    // now.
    for (Update* u : m_updates)
        if (u->alive && u->target == target) u->alive = false;  // one per target: replace
    auto* u = new Update{std::move(func), target, priority};
    // Inserts before the first entry of higher priority, so equal priorities keep their order:
    // adding 0 to 0, 0, 5 puts it third.
    auto it = std::find_if(m_updates.begin(), m_updates.end(),
                           [&](const Update* o) { return o->priority > priority; });
    m_updates.insert(it, u);
    purgeDead();
}

void Scheduler::unscheduleUpdate(void* target) {
    for (Update* u : m_updates)
        if (u->target == target) u->alive = false;
    purgeDead();
}

void Scheduler::unscheduleAllForTarget(void* target) {
    for (Timer* t : m_timers)
        if (t->target == target) t->alive = false;
    for (Update* u : m_updates)
        if (u->target == target) u->alive = false;
    // Without this, a later object at the same address would start out paused.
    m_pausedTargets.erase(target);
    purgeDead();
}

void Scheduler::unscheduleAll() {
    for (Timer* t : m_timers) t->alive = false;
    for (Update* u : m_updates)
        if (u->priority != PRIORITY_SYSTEM) u->alive = false;
    m_pausedTargets.clear();
    purgeDead();
    ++m_generation;
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        dropped.swap(m_queue);
    }
    if (!dropped.empty()) ZLOG("scheduler: %zu queued hand-overs dropped", dropped.size());
    dropped.clear();  // outside the lock: destroying one may queue another
}

void Scheduler::pauseTarget(void* target) {
    m_pausedTargets.insert(target);
}
void Scheduler::resumeTarget(void* target) {
    m_pausedTargets.erase(target);
}
bool Scheduler::isTargetPaused(void* target) const {
    return m_pausedTargets.count(target) != 0;
}

void Scheduler::performInMainThread(std::function<void()> func) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.push_back(std::move(func));
}

// While update() runs, its snapshot and its timer loop hold pointers to these entries, so freeing
// waits until the end of both passes.
void Scheduler::purgeDead() {
    if (m_updating) return;
    auto deadT = std::remove_if(m_timers.begin(), m_timers.end(), [](Timer* t) {
        if (t->alive) return false;
        delete t;
        return true;
    });
    m_timers.erase(deadT, m_timers.end());
    auto deadU = std::remove_if(m_updates.begin(), m_updates.end(), [](Update* u) {
        if (u->alive) return false;
        delete u;
        return true;
    });
    m_updates.erase(deadU, m_updates.end());
}

void Scheduler::update(float dt) {
    if (m_updating) return;  // not re-entrant
    // The scale applies to updates and timers alike: at 0.5, a frame of 0.02 s counts as 0.01 s.
    dt *= m_timeScale;
    m_updating = true;

    // 1. per-frame updates; entries added now are not in the snapshot and wait for next frame.
    std::vector<Update*> updates = m_updates;
    for (Update* u : updates) {
        // Checked just before each call, so an update that was unscheduled or paused by an earlier
        // callback is skipped in this same frame.
        if (!u->alive || isTargetPaused(u->target)) continue;
        u->func(dt);  // an Update's function is never replaced while it exists
    }

    // 2. timers; new timers are appended, so only those present at the start run.
    size_t count = m_timers.size();
    for (size_t i = 0; i < count; ++i) {
        Timer* t = m_timers[i];
        if (!t->alive || isTargetPaused(t->target)) continue;
        if (t->waitForNextFrame) continue;
        t->elapsed += dt;
        bool fire = false;
        // Taken before the interval is subtracted, so the callback gets the whole time counted.
        // With interval 0.5 and frames of 0.2, the third frame fires with 0.6 and carries 0.1
        // over.
        double arg = t->elapsed;
        if (t->useDelay) {
            if (t->elapsed + kEpsilon >= t->delay) {
                fire = true;
                t->useDelay = false;
                t->elapsed -= t->delay;
            }
        } else if (t->elapsed + kEpsilon >= t->interval) {
            fire = true;
            t->elapsed -= t->interval;
        }
        if (!fire) continue;
        // Clears rounding residue, including the tiny negative left when the tolerance lets a
        // timer fire early, and keeps fmod from dividing by zero. For a long frame, interval 0.5
        // and dt 1.7 leave 1.2, which fmod cuts to 0.2: one firing, with the phase kept.
        if (t->elapsed < kEpsilon || t->interval <= 0)
            t->elapsed = 0;
        else if (t->elapsed >= t->interval)
            t->elapsed = std::fmod(t->elapsed, t->interval);
        ++t->timesExecuted;
        // A repeat of 2 gives three firings, as the third makes 3 > 2. The timer dies before its
        // last callback runs, so scheduling the same key from there creates a new timer.
        if (t->repeat != REPEAT_FOREVER && t->timesExecuted > t->repeat) t->alive = false;
        SchedulerFunc f = t->func;  // the timer may be rescheduled from inside its callback
        f(static_cast<float>(arg));
    }

    for (Timer* t : m_timers) t->waitForNextFrame = false;
    // Must come before purgeDead(), which does nothing while the flag is set. The hand-overs below
    // then run as ordinary code outside the passes.
    m_updating = false;
    purgeDead();

    // 3. hand-overs from other threads.
    std::vector<std::function<void()>> queue;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // Swapping lets the functions run without the lock, so one may call performInMainThread
        // without deadlock; what it queues waits for the next update().
        queue.swap(m_queue);
    }
    for (auto& f : queue)
        if (f) f();
}

}  // namespace ze
