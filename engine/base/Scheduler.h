#pragma once
// Frame scheduler. Each frame, update() runs, in this order:
//   1. per-frame update callbacks, by priority (lower first), then in the order scheduled;
//   2. interval timers, in the order they were scheduled;
//   3. functions queued with performInMainThread (other threads' hand-overs), oldest first.
// Timers and updates of a paused target do not run. Unscheduling during update is safe;
// anything scheduled during update first runs in the next frame.
// Timer semantics: a timer with interval I fires when its elapsed time reaches I (I = 0: every
// frame); `repeat` is the number of extra firings after the first (REPEAT_FOREVER for endless),
// `delay` is waited before the first firing. A large dt fires a timer at most once per frame
// (the remainder beyond one interval is kept modulo the interval, so periodic timers do not
// drift). Elapsed time starts counting with the first update after scheduling; the callback
// receives the time since the previous firing (or since scheduling).

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace ze {

class Ref;

using SchedulerFunc = std::function<void(float dt)>;

class Scheduler {
  public:
    static constexpr unsigned REPEAT_FOREVER = 0xfffffffeu;
    static constexpr int PRIORITY_SYSTEM = -2147483647 - 1;  // the action manager runs first

    Scheduler();
    ~Scheduler();

    void update(float dt);

    // Timers are identified by (target, key). Scheduling an existing pair reschedules it: the new
    // callback, interval, repeat and delay replace the old ones and the timer starts over as if
    // newly scheduled (elapsed time and firings so far are dropped; from inside update() it
    // starts counting with the next frame). A timer rescheduled from its own last firing is a
    // new timer.
    void schedule(SchedulerFunc func, void* target, float interval, unsigned repeat, float delay,
                  bool paused, const std::string& key);
    void schedule(SchedulerFunc func, void* target, float interval, bool paused,
                  const std::string& key) {
        schedule(std::move(func), target, interval, REPEAT_FOREVER, 0.f, paused, key);
    }
    void scheduleOnce(SchedulerFunc func, void* target, float delay, const std::string& key) {
        schedule(std::move(func), target, 0.f, 0, delay, false, key);
    }
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, void* target) const;

    // One per-frame update per target.
    void scheduleUpdate(SchedulerFunc func, void* target, int priority, bool paused);
    void unscheduleUpdate(void* target);

    void unscheduleAllForTarget(void* target);
    // Everything except system-priority updates (the action manager's); clears pause states and
    // drops the hand-overs still queued by performInMainThread (they are destroyed unrun), and
    // starts a new generation.
    void unscheduleAll();
    // Counts unscheduleAll calls: work begun in one generation (an HTTP request, say) can tell
    // at hand-over time that the world it was meant for has been reset.
    uint64_t getGeneration() const { return m_generation; }

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // Thread-safe: runs `func` on the main thread during the next update().
    void performInMainThread(std::function<void()> func);

    // True when the next update() has something to run: a per-frame update or a timer of a
    // target that is not paused (system-priority updates do not count), or a queued function.
    bool hasPendingWork() const;

    float getTimeScale() const { return m_timeScale; }
    void setTimeScale(float s) { m_timeScale = s; }

  private:
    struct Timer;
    struct Update;
    std::vector<Timer*> m_timers;
    std::vector<Update*> m_updates;
    std::unordered_set<void*> m_pausedTargets;
    bool m_updating = false;
    float m_timeScale = 1.f;
    uint64_t m_generation = 0;
    mutable std::mutex m_queueMutex;
    std::vector<std::function<void()>> m_queue;
    void purgeDead();
};

}  // namespace ze
