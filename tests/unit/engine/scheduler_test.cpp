// Scheduler: order within a frame, one-shot / repeat / delay semantics, pause and resume per
// target, unscheduling (and scheduling) inside callbacks, the main-thread queue, time scale.

#include "engine/base/Scheduler.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TestHelpers.h"

using namespace ze;

namespace {
// Only the addresses matter, since the values are not read or written. A timer is found by target
// address plus key, so the four give distinct targets that outlive every Scheduler here.
int A, B, C, D;  // addresses used as targets

// The closures keep a pointer to the Recorder, so it must stay alive and in place until the last
// update that can call them.
struct Recorder {
    std::vector<std::string> log;
    // The label is captured by copy because callers pass temporaries that are gone before the
    // callback runs.
    SchedulerFunc rec(const std::string& s) {
        return [this, s](float) { log.push_back(s); };
    }
};
}  // namespace

TEST(SchedulerTest, UpdatesByPriorityThenInsertion) {
    Scheduler s;
    Recorder r;
    // a5 and c5 share priority 5 with other entries added between them, so the result shows both
    // rules: lower number first, then the older entry first.
    s.scheduleUpdate(r.rec("a5"), &A, 5, false);
    s.scheduleUpdate(r.rec("b-1"), &B, -1, false);
    s.scheduleUpdate(r.rec("c5"), &C, 5, false);
    s.scheduleUpdate(r.rec("d0"), &D, 0, false);
    s.update(0.1f);
    EXPECT_EQ(r.log, (std::vector<std::string>{"b-1", "d0", "a5", "c5"}));
}

TEST(SchedulerTest, UpdatesThenTimersThenMainThreadQueue) {
    Scheduler s;
    Recorder r;
    // Queued before anything else yet expected last: the place in the frame comes from the kind of
    // work, not from the order of these calls.
    s.performInMainThread([&] { r.log.push_back("queued"); });
    s.schedule(r.rec("t1"), &A, 0.f, false, "t1");
    s.schedule(r.rec("t2"), &B, 0.f, false, "t2");
    s.scheduleUpdate(r.rec("u"), &C, 0, false);
    // Same target as t1, but expected after B's t2, so timers run in the order they were scheduled
    // and are not grouped by target.
    s.schedule(r.rec("t3"), &A, 0.f, false, "t3");
    s.update(0.1f);
    EXPECT_EQ(r.log, (std::vector<std::string>{"u", "t1", "t2", "t3", "queued"}));
    r.log.clear();
    s.update(0.1f);  // the queue ran once
    EXPECT_EQ(r.log, (std::vector<std::string>{"u", "t1", "t2", "t3"}));
}

TEST(SchedulerTest, OneShotFiresOnceWhenDelayReached) {
    Scheduler s;
    int fired = 0;
    float got = 0;
    s.scheduleOnce(
        [&](float dt) {
            ++fired;
            got = dt;
        },
        &A, 0.5f, "once");
    // 29 frames come to about 0.483 s, one frame short of the delay.
    for (int i = 0; i < 29; ++i) s.update(1.f / 60.f);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(s.isScheduled("once", &A));
    // Thirty float additions of 1/60 need not give exactly 0.5, so the timer has to allow for
    // rounding and not slip to frame 31.
    s.update(1.f / 60.f);  // 30 frames = 0.5 s
    EXPECT_EQ(fired, 1);
    // The callback receives the time waited since scheduling, about 0.5, and not the last frame's
    // 0.0167.
    EXPECT_NEAR(got, 0.5f, 1e-4);
    EXPECT_FALSE(s.isScheduled("once", &A));
    for (int i = 0; i < 100; ++i) s.update(1.f / 60.f);
    EXPECT_EQ(fired, 1);
}

TEST(SchedulerTest, RepeatCountsExtraFirings) {
    Scheduler s;
    int fired = 0;
    // The arguments after the target are interval, repeat and delay. Repeat counts the firings
    // after the first, so 2 gives firings at 0.25, 0.5 and 0.75 s, after which the timer removes
    // itself.
    s.schedule([&](float) { ++fired; }, &A, 0.25f, 2, 0.f, false, "r");
    for (int i = 0; i < 10; ++i) s.update(0.25f);
    EXPECT_EQ(fired, 3);  // first + 2 repeats
    EXPECT_FALSE(s.isScheduled("r", &A));
}

TEST(SchedulerTest, DelayThenInterval) {
    Scheduler s;
    std::vector<int> frames;
    int frame = 0;
    // The lambda reads frame by reference, so the loop below must advance this same variable and
    // not declare its own.
    s.schedule([&](float) { frames.push_back(frame); }, &A, 0.5f, Scheduler::REPEAT_FOREVER, 1.f,
               false, "d");
    for (frame = 1; frame <= 8; ++frame) s.update(0.25f);  // t = 0.25 .. 2.0
    // Fires at t = 1.0 (frame 4), then every 0.5 s: 1.5 (6), 2.0 (8).
    EXPECT_EQ(frames, (std::vector<int>{4, 6, 8}));
}

TEST(SchedulerTest, IntervalZeroRunsEveryFrame) {
    Scheduler s;
    int fired = 0;
    s.schedule([&](float) { ++fired; }, &A, 0.f, false, "every");
    for (int i = 0; i < 5; ++i) s.update(0.016f);
    EXPECT_EQ(fired, 5);
}

TEST(SchedulerTest, LargeDtFiresAtMostOncePerFrame) {
    Scheduler s;
    int fired = 0;
    s.schedule([&](float) { ++fired; }, &A, 0.1f, false, "fast");
    // One second covers ten intervals of 0.1 s, but the missed firings are not made up within the
    // frame.
    s.update(1.f);
    EXPECT_EQ(fired, 1);
    s.update(1.f);
    EXPECT_EQ(fired, 2);
}

TEST(SchedulerTest, PeriodicTimerDoesNotDrift) {
    Scheduler s;
    std::vector<int> frames;
    int frame = 0;
    s.schedule([&](float) { frames.push_back(frame); }, &A, 1.f, false, "clock");
    // The overshoot has to be carried over: firing at 1.2 leaves 0.2, so the next is due at 2.0
    // and comes at 2.1. A timer restarted from zero at each firing would give frames 4 and 8 only.
    for (frame = 1; frame <= 10; ++frame) s.update(0.3f);  // t = 0.3 .. 3.0
    EXPECT_EQ(frames, (std::vector<int>{4, 7, 10}));       // 1.2, 2.1, 3.0
}

TEST(SchedulerTest, SixtyFramesMakeOneSecond) {
    Scheduler s;
    int fired = 0;
    s.schedule([&](float) { ++fired; }, &A, 1.f, false, "sec");
    // The tenth firing is due on the very last frame, so rounding built up over 600 additions must
    // not push it beyond the loop.
    for (int i = 0; i < 600; ++i) s.update(1.f / 60.f);
    EXPECT_EQ(fired, 10);
}

TEST(SchedulerTest, PauseAndResumeTarget) {
    Scheduler s;
    int a = 0, b = 0, ua = 0;
    s.schedule([&](float) { ++a; }, &A, 1.f, false, "a");
    s.schedule([&](float) { ++b; }, &B, 1.f, false, "b");
    s.scheduleUpdate([&](float) { ++ua; }, &A, 0, false);
    // Uses up half of both intervals before the pause, so the resume below can show that the
    // elapsed half is kept.
    s.update(0.5f);
    s.pauseTarget(&A);
    EXPECT_TRUE(s.isTargetPaused(&A));
    EXPECT_FALSE(s.isTargetPaused(&B));
    // B reaches 5.5 s in total, hence five firings, while A stays at 0.5 s and its update count
    // stays at the one call made before the pause.
    for (int i = 0; i < 10; ++i) s.update(0.5f);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(ua, 1);
    EXPECT_EQ(b, 5);
    s.resumeTarget(&A);
    s.update(0.5f);  // paused time did not count: 0.5 + 0.5 = 1.0
    EXPECT_EQ(a, 1);
    EXPECT_EQ(ua, 2);
}

TEST(SchedulerTest, ScheduledPausedWaitsForResume) {
    Scheduler s;
    int fired = 0;
    // An interval of 0 would fire on the first update, so the silence there comes from the paused
    // flag alone.
    s.schedule([&](float) { ++fired; }, &A, 0.f, true, "p");
    s.update(0.1f);
    EXPECT_EQ(fired, 0);
    s.resumeTarget(&A);
    s.update(0.1f);
    EXPECT_EQ(fired, 1);
}

TEST(SchedulerTest, UnscheduleSelfAndLaterTimerInsideCallback) {
    Scheduler s;
    Recorder r;
    s.schedule(
        [&](float) {
            r.log.push_back("first");
            // The callback goes on using its captures after this call, so the scheduler must keep
            // the running function alive until it returns.
            s.unschedule("first", &A);  // itself
            s.unschedule("third", &C);  // a later one this frame: must not fire
            s.unscheduleUpdate(&D);     // updates already ran this frame; gone next frame
        },
        &A, 0.f, false, "first");
    s.schedule(r.rec("second"), &B, 0.f, false, "second");
    s.schedule(r.rec("third"), &C, 0.f, false, "third");
    s.scheduleUpdate(r.rec("update"), &D, 0, false);
    s.update(0.1f);
    EXPECT_EQ(r.log, (std::vector<std::string>{"update", "first", "second"}));
    r.log.clear();
    s.update(0.1f);
    EXPECT_EQ(r.log, (std::vector<std::string>{"second"}));
}

TEST(SchedulerTest, UnscheduleLaterUpdateInsideUpdate) {
    Scheduler s;
    Recorder r;
    s.scheduleUpdate(
        [&](float) {
            r.log.push_back("a");
            // B's update has priority 1 and is still waiting in this same pass, so removal must
            // take effect at once and not at the end of the frame.
            s.unscheduleAllForTarget(&B);
        },
        &A, 0, false);
    s.scheduleUpdate(r.rec("b"), &B, 1, false);
    s.update(0.1f);
    EXPECT_EQ(r.log, (std::vector<std::string>{"a"}));
}

TEST(SchedulerTest, ScheduledDuringUpdateRunsNextFrame) {
    Scheduler s;
    Recorder r;
    // Repeat 0 makes this timer fire once, so the second frame shows only what it scheduled.
    s.schedule(
        [&](float) {
            r.log.push_back("outer");
            s.schedule(r.rec("inner"), &B, 0.f, false, "inner");
            // Added after inner and from the timer phase, yet it comes first next frame, because
            // updates run before timers.
            s.scheduleUpdate(r.rec("upd"), &C, -5, false);
        },
        &A, 0.f, 0, 0.f, false, "outer");
    s.update(0.1f);
    EXPECT_EQ(r.log, (std::vector<std::string>{"outer"}));
    r.log.clear();
    s.update(0.1f);
    EXPECT_EQ(r.log, (std::vector<std::string>{"upd", "inner"}));
}

TEST(SchedulerTest, OneShotCanRescheduleItself) {
    Scheduler s;
    int fired = 0;
    // Declared before it is assigned because the lambda passes itself on. It is captured by
    // reference, so f must live as long as the timer can fire.
    std::function<void(float)> f;
    f = [&](float) {
        ++fired;
        // The key is reused while its own timer is firing: finishing the old one-shot must not
        // remove the new one. Firings come at 0.5, 1.0 and 1.5 s, well within the ten frames.
        if (fired < 3) s.scheduleOnce(f, &A, 0.5f, "again");
    };
    s.scheduleOnce(f, &A, 0.5f, "again");
    for (int i = 0; i < 10; ++i) s.update(0.25f);
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(s.isScheduled("again", &A));
}

TEST(SchedulerTest, ReschedulingSameKeyReplacesTheTimer) {
    Scheduler s;
    int fired = 0;
    s.schedule([&](float) { ++fired; }, &A, 1.f, false, "k");
    // Adding 100 tells the outcomes apart: 100 means only the new callback ran, 1 only the old
    // one, 101 both.
    s.schedule([&](float) { fired += 100; }, &A, 0.5f, false, "k");
    s.update(0.5f);
    EXPECT_EQ(fired, 100);                            // the new callback, at the new interval
    s.schedule([&](float) {}, &B, 0.5f, false, "k");  // another target: its own timer
    EXPECT_TRUE(s.isScheduled("k", &B));
}

TEST(SchedulerTest, UnscheduleAllForTargetAndAll) {
    Scheduler s;
    int a = 0, b = 0, sys = 0;
    // Two keys on A go with one call, while B's timer stays although it shares the key "x".
    s.schedule([&](float) { ++a; }, &A, 0.f, false, "x");
    s.schedule([&](float) { ++a; }, &A, 0.f, false, "y");
    s.schedule([&](float) { ++b; }, &B, 0.f, false, "x");
    s.scheduleUpdate([&](float) { ++sys; }, &C, Scheduler::PRIORITY_SYSTEM, false);
    s.unscheduleAllForTarget(&A);
    s.update(0.1f);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    s.unscheduleAll();
    s.update(0.1f);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(sys, 2);  // system updates survive unscheduleAll
}

TEST(SchedulerTest, TimeScaleScalesDt) {
    Scheduler s;
    float got = 0;
    int fired = 0;
    s.scheduleUpdate([&](float dt) { got = dt; }, &A, 0, false);
    s.scheduleOnce([&](float) { ++fired; }, &B, 1.f, "once");
    // Set after scheduling, yet it applies to both entries: each 0.25 s frame counts as 0.5 s, so
    // the 1 s timer fires on the second frame.
    s.setTimeScale(2.f);
    s.update(0.25f);
    EXPECT_FLOAT_EQ(got, 0.5f);
    s.update(0.25f);
    EXPECT_EQ(fired, 1);
}

TEST(SchedulerTest, PerformInMainThreadFromOtherThreads) {
    Scheduler s;
    std::atomic<int> posted{0};
    // A plain int is enough because the queued functions run inside update, on this thread only;
    // posted is changed by four threads and has to be atomic.
    int ran = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i) {
                s.performInMainThread([&] { ++ran; });
                // Counted after the function is queued, so once posted reads 1000 all 4 x 250
                // functions are in the queue or have already run.
                ++posted;
            }
        });
    while (posted < 1000) s.update(0.f);
    for (auto& t : threads) t.join();
    // Runs whatever was queued after the last update in the loop had emptied the queue.
    s.update(0.f);
    EXPECT_EQ(ran, 1000);
}

TEST(SchedulerTest, FunctionQueuedFromQueueRunsNextUpdate) {
    Scheduler s;
    int stage = 0;
    s.performInMainThread([&] {
        stage = 1;
        // Must wait for the next update. Otherwise a function that queues itself again would keep
        // a single update from ending.
        s.performInMainThread([&] { stage = 2; });
    });
    s.update(0.f);
    EXPECT_EQ(stage, 1);
    s.update(0.f);
    EXPECT_EQ(stage, 2);
}

// Rescheduling a key replaces its callback and timing and starts it over from that moment.
TEST(SchedulerTest, ReschedulingReplacesCallbackAndTiming) {
    // The fields starting with first set up the original timer, the plain ones its replacement
    // under the same key.
    struct Case {
        const char* name;
        float firstInterval;
        unsigned firstRepeat;
        float firstDelay;
        float rescheduleAt;  // seconds run before rescheduling
        float interval;
        unsigned repeat;
        float delay;
        std::vector<float> oldFirings, newFirings;  // times each callback fires (0.25 s frames)
    };
    // In "repeating, late" the old timer fires at 1 and 2 s and is replaced at 2.5 s; the new one
    // fires after its 0.25 s delay at 2.75 and repeats once at 3.25. In "once, late" the old timer
    // has already finished, so the key is simply used afresh.
    const Case cases[] = {
        {"once, early", 0, 0, 1.f, 0.5f, 0, 0, 2.f, {}, {2.5f}},
        {"once, late", 0, 0, 1.f, 1.5f, 0, 0, 0.5f, {1.f}, {2.f}},
        {"repeating, early",
         1.f,
         Scheduler::REPEAT_FOREVER,
         0,
         0.25f,
         2.f,
         1,
         0,
         {},
         {2.25f, 4.25f}},
        {"repeating, late",
         1.f,
         Scheduler::REPEAT_FOREVER,
         0,
         2.5f,
         0.5f,
         1,
         0.25f,
         {1.f, 2.f},
         {2.75f, 3.25f}},
        {"repeating becomes once", 1.f, Scheduler::REPEAT_FOREVER, 0, 1.f, 0, 0, 1.f, {1.f}, {2.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler s;
        float now = 0;
        std::vector<float> oldF, newF;
        s.schedule([&](float) { oldF.push_back(now); }, &A, c.firstInterval, c.firstRepeat,
                   c.firstDelay, false, "k");
        while (now < c.rescheduleAt - 1e-3f) {
            // Advanced before the update so that callbacks record the time at the end of the
            // frame. Multiples of 0.25 are exact in float, which lets the lists be compared for
            // equality.
            now += 0.25f;
            s.update(0.25f);
        }
        s.schedule([&](float) { newF.push_back(now); }, &A, c.interval, c.repeat, c.delay, false,
                   "k");
        EXPECT_TRUE(s.isScheduled("k", &A));
        // Runs past the latest expected firing, 4.25 s, so a stray one from either callback would
        // show up.
        while (now < 6.f) {
            now += 0.25f;
            s.update(0.25f);
        }
        EXPECT_EQ(oldF, c.oldFirings);
        EXPECT_EQ(newF, c.newFirings);
        EXPECT_FALSE(s.isScheduled("k", &A));
    }
}

// Rescheduled from inside its own callback, a repeating timer takes the new callback and counts
// from the next frame, as anything scheduled during update does.
TEST(SchedulerTest, ReschedulingFromItsOwnCallback) {
    Scheduler s;
    std::vector<std::string> log;
    float now = 0;
    s.schedule(
        [&](float) {
            log.push_back("old@" + std::to_string(now));
            // This replaces the timer whose callback is running. log and now are locals of the
            // test, so the new lambda's references stay valid when the old one is gone.
            s.schedule([&](float) { log.push_back("new@" + std::to_string(now)); }, &A, 0.5f, 0, 0,
                       false, "k");
        },
        &A, 1.f, Scheduler::REPEAT_FOREVER, 0, false, "k");
    for (int i = 0; i < 12; ++i) {
        now += 0.25f;
        s.update(0.25f);
    }
    // The new timer counts 0.5 s from the firing at 1.0 and has no repeats. The old one would have
    // fired again at 2.0 and 3.0 within the 3 s run.
    EXPECT_EQ(log, (std::vector<std::string>{"old@" + std::to_string(1.f),
                                             "new@" + std::to_string(1.5f)}));
}
