// The composites that arrange other actions in time: Sequence, Spawn, Repeat, RepeatForever
// and Speed (declared with the timed actions).
#include <algorithm>
#include <cmath>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/nodes/Node.h"

namespace ze {

namespace {

// A zero-length action that does nothing: the filler of one-element and empty sequences.
class NoAction : public ActionInstant {
  public:
    static NoAction* create() { return autoreleased(new NoAction(), true); }
    // Done after one update, so the isDone checks in Sequence and Spawn pass over it from then on.
    void update(float) override { m_done = true; }
    NoAction* clone() const override { return create(); }
    NoAction* reverse() const override { return create(); }
};

bool isInstant(const FiniteTimeAction* a) {
    return a && a->isInstantAction();
}

// Keeps the order and drops nulls. The result holds plain pointers without references of its own;
// the pair built from them retains its members. A list of nulls only comes out empty, which
// buildPairs accepts.
std::vector<FiniteTimeAction*> collect(const std::vector<FiniteTimeAction*>& in, const char* who) {
    std::vector<FiniteTimeAction*> out;
    out.reserve(in.size());
    for (FiniteTimeAction* a : in) {
        if (a)
            out.push_back(a);
        else
            ZLOGW("%s: null action in the list skipped", who);
    }
    return out;
}

std::vector<FiniteTimeAction*> collect(Array* array, const char* who) {
    std::vector<FiniteTimeAction*> out;
    if (!array) {
        ZLOGW("%s: null array", who);
        return out;
    }
    for (const auto& item : *array) {
        // The cast gives null both for an empty entry and for an object of another type, so one
        // branch skips both.
        if (auto* a = dynamic_cast<FiniteTimeAction*>(item.get()))
            out.push_back(a);
        else
            ZLOGW("%s: array entry that is not a timed action skipped", who);
    }
    return out;
}

// Builds nested pairs ((a, b), c)... of a composite; one action is paired with a no-op.
template <class Pair>
Pair* buildPairs(const std::vector<FiniteTimeAction*>& actions, const char* who) {
    if (actions.empty()) {
        ZLOGW("%s: no actions", who);
        return Pair::createWithTwoActions(NoAction::create(), NoAction::create());
    }
    if (actions.size() == 1) return Pair::createWithTwoActions(actions[0], NoAction::create());
    FiniteTimeAction* prev = actions[0];
    // Stops one short of the last action, which the return pairs. With a, b, c, d the loop runs
    // for i = 1 and 2 and leaves ((a, b), c), then the return adds d. With two actions it doesn't
    // run at all.
    for (size_t i = 1; i + 1 < actions.size(); ++i)
        prev = Pair::createWithTwoActions(prev, actions[i]);
    return Pair::createWithTwoActions(prev, actions.back());
}

// T follows the static type of the argument, so RepeatForever and Speed get an ActionInterval back
// and need no cast. A null result is only logged here: each caller has to test it and return null
// itself.
template <class T>
T* reverseOf(const T* a, const char* who) {
    auto* r = a->reverse();
    if (!r) ZLOGW("%s: an inner action has no reverse", who);
    return r;
}

}  // namespace

// ---------------------------------------------------------------- Sequence

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return buildPairs<Sequence>(collect(std::vector<FiniteTimeAction*>(actions), "Sequence"),
                                "Sequence");
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    return buildPairs<Sequence>(collect(actions, "Sequence"), "Sequence");
}

Sequence* Sequence::create(Array* actions) {
    return buildPairs<Sequence>(collect(actions, "Sequence"), "Sequence");
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    if (!one || !two) {
        ZLOGW("Sequence: null action replaced by a no-op");
        if (!one) one = NoAction::create();
        if (!two) two = NoAction::create();
    }
    auto* a = new Sequence();
    return autoreleased(a, a->initWithTwoActions(one, two));
}

bool Sequence::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    if (!one || !two) return false;
    if (!ActionInterval::initWithDuration(one->getDuration() + two->getDuration())) return false;
    // These references are the ones the destructor releases. An init that returns false above has
    // taken none, hence the null checks there.
    setRetained(m_actions[0], one);
    setRetained(m_actions[1], two);
    return true;
}

Sequence::~Sequence() {
    if (m_actions[0]) m_actions[0]->release();
    if (m_actions[1]) m_actions[1]->release();
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The share of the progress that belongs to the first action: 1 s followed by 3 s gives 0.25.
    // With no total duration it is 0, so the first update goes straight to the second action after
    // running the first one whole.
    m_split = m_duration > 0 ? std::clamp(m_actions[0]->getDuration() / m_duration, 0.f, 1.f) : 0.f;
    // -1 means neither action has been started in this run; afterwards it is the index of the
    // current one.
    m_last = -1;
}

void Sequence::stop() {
    // Only the current action needs stopping: once m_last is 1, update has already stopped the
    // first.
    if (m_last != -1) m_actions[m_last]->stop();
    ActionInterval::stop();
}

void Sequence::update(float t) {
    if (!m_target) return;
    // Within one run a sequence only moves forward: progress that falls back under the split
    // (an oscillating ease) stays with the second action, so a finished first action is not
    // started again and its callbacks do not fire twice.
    int found = (t >= m_split || m_last == 1) ? 1 : 0;
    // Rescales the overall progress to that of the chosen action. With a split of 0.25, t = 0.1 is
    // 0.4 of the first action and t = 0.625 is 0.5 of the second. The tests for 0 and 1 avoid
    // dividing by zero when one side has no length.
    float localT = found == 0 ? (m_split != 0 ? t / m_split : 1.f)
                              : (m_split == 1 ? 1.f : (t - m_split) / (1 - m_split));
    Node* target = m_target;
    if (found == 1 && m_last != 1) {
        // Finish the first action (run it whole when it was jumped over).
        if (m_last == -1) m_actions[0]->startWithTarget(target);
        // Ends the first action at exactly 1, whatever progress the last frame reached, before the
        // second one starts from the state it leaves.
        m_actions[0]->update(1);
        m_actions[0]->stop();
        if (!m_target) return;  // a callback in it stopped this sequence
    }
    if (found == m_last && m_actions[found]->isDone()) return;  // an instant that has fired
    if (found != m_last) m_actions[found]->startWithTarget(target);
    // Set before the update, so that a callback which stops the sequence from inside it makes
    // stop() reach this action.
    m_last = found;
    m_actions[found]->update(localT);
}

Sequence* Sequence::clone() const {
    return Sequence::createWithTwoActions(m_actions[0]->clone(), m_actions[1]->clone());
}

// Swaps the order as well as reversing each part: ((a, b), c) becomes c reversed, then b, then a.
// Both halves are tried before the test, so each failure is logged.
Sequence* Sequence::reverse() const {
    FiniteTimeAction* two = reverseOf(m_actions[1], "Sequence");
    FiniteTimeAction* one = reverseOf(m_actions[0], "Sequence");
    if (!one || !two) return nullptr;
    return Sequence::createWithTwoActions(two, one);
}

// ---------------------------------------------------------------- Spawn

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return buildPairs<Spawn>(collect(std::vector<FiniteTimeAction*>(actions), "Spawn"), "Spawn");
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    return buildPairs<Spawn>(collect(actions, "Spawn"), "Spawn");
}

Spawn* Spawn::create(Array* actions) {
    return buildPairs<Spawn>(collect(actions, "Spawn"), "Spawn");
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    if (!one || !two) {
        ZLOGW("Spawn: null action replaced by a no-op");
        if (!one) one = NoAction::create();
        if (!two) two = NoAction::create();
    }
    auto* a = new Spawn();
    return autoreleased(a, a->initWithTwoActions(one, two));
}

bool Spawn::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    if (!one || !two) return false;
    float d1 = one->getDuration(), d2 = two->getDuration();
    if (!ActionInterval::initWithDuration(std::max(d1, d2))) return false;
    // Pads the shorter member with a delay so that one progress value fits both. Beside a 2 s
    // action, a 0.5 s one becomes a sequence of 0.5 s and a 1.5 s delay, and it ends at t = 0.25.
    if (d1 > d2)
        two = Sequence::createWithTwoActions(two, DelayTime::create(d1 - d2));
    else if (d2 > d1)
        one = Sequence::createWithTwoActions(one, DelayTime::create(d2 - d1));
    setRetained(m_one, one);
    setRetained(m_two, two);
    // Read after the padding: an instant that was wrapped is judged as its sequence, which has its
    // own check against firing twice.
    m_oneInstant = isInstant(m_one);
    m_twoInstant = isInstant(m_two);
    return true;
}

Spawn::~Spawn() {
    if (m_one) m_one->release();
    if (m_two) m_two->release();
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_one->startWithTarget(target);
    m_two->startWithTarget(target);
}

void Spawn::stop() {
    m_one->stop();
    m_two->stop();
    ActionInterval::stop();
}

void Spawn::update(float t) {
    if (!m_target) return;
    // Instant members fire on their first update only.
    if (!(m_oneInstant && m_one->isDone())) m_one->update(t);
    // A callback in the first member may have stopped the spawn; the second must not be updated
    // after that.
    if (!m_target) return;
    if (!(m_twoInstant && m_two->isDone())) m_two->update(t);
}

Spawn* Spawn::clone() const {
    return Spawn::createWithTwoActions(m_one->clone(), m_two->clone());
}

// The members are reversed with their padding, so the delay comes first: a 0.5 s action beside a 2
// s one plays in the last 0.5 s, the mirror image of the forward run.
Spawn* Spawn::reverse() const {
    FiniteTimeAction* one = reverseOf(m_one, "Spawn");
    FiniteTimeAction* two = reverseOf(m_two, "Spawn");
    if (!one || !two) return nullptr;
    return Spawn::createWithTwoActions(one, two);
}

// ---------------------------------------------------------------- Repeat

namespace {
// Measured in runs, not seconds: progress of 0.999995 runs counts as one finished run.
constexpr float kRunTolerance = 1e-5f;
}  // namespace

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    auto* a = new Repeat();
    return autoreleased(a, a->initWithAction(action, times));
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned times) {
    // Unlike Sequence and Spawn, which put a no-op in place of a null, a repeat without an action
    // fails to initialise.
    if (!action) {
        ZLOGE("Repeat: null action");
        return false;
    }
    if (!ActionInterval::initWithDuration(action->getDuration() * static_cast<float>(times)))
        return false;
    setRetained(m_inner, action);
    m_times = times;
    // An inner action without length can't share out the progress, so update takes a separate path
    // for it.
    m_innerInstant = isInstant(action) || action->getDuration() <= 0;
    return true;
}

Repeat::~Repeat() {
    if (m_inner) m_inner->release();
}

void Repeat::startWithTarget(Node* target) {
    m_total = 0;
    ActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void Repeat::stop() {
    m_inner->stop();
    ActionInterval::stop();
}

void Repeat::update(float t) {
    // Once all runs are counted, further updates do nothing. This also covers a repeat of zero
    // times.
    if (!m_target || m_total >= m_times) return;
    if (m_innerInstant) {
        // Zero-length runs: all of them now.
        while (m_total < m_times && m_target) {
            // The first run was started by startWithTarget; only the later ones are started here.
            if (m_total > 0) m_inner->startWithTarget(m_target);
            m_inner->update(1);
            m_inner->stop();
            ++m_total;
        }
        return;
    }
    // Progress in runs: the integer part counts finished runs (a run that ends within float
    // noise of this frame counts as finished).
    float runs = t * static_cast<float>(m_times);
    float ended = runs + kRunTolerance;
    // Clamped before the cast, as converting a negative or too large float to unsigned is
    // undefined. For 4 runs, t = 0.6 gives 2.4 runs, so two are finished and the third is at 0.4.
    unsigned reached = ended <= 0                             ? 0u
                       : ended >= static_cast<float>(m_times) ? m_times
                                                              : static_cast<unsigned>(ended);
    // Runs that a long frame jumped over are still played to their end one by one, so their
    // callbacks fire. The last run is not followed by a new start.
    while (m_total < reached) {
        m_inner->update(1);
        m_inner->stop();
        ++m_total;
        if (!m_target) return;  // stopped from inside the run
        if (m_total < m_times) m_inner->startWithTarget(m_target);
    }
    // Progress can lie just below the counted runs, through the tolerance or an ease that swings
    // back. With 2 runs counted and 1.9 reached, the inner action is held at 0 and no finished run
    // is reopened.
    if (m_total < m_times) m_inner->update(std::max(0.f, runs - static_cast<float>(m_total)));
}

Repeat* Repeat::clone() const {
    return Repeat::create(m_inner->clone(), m_times);
}

Repeat* Repeat::reverse() const {
    FiniteTimeAction* r = reverseOf(m_inner, "Repeat");
    return r ? Repeat::create(r, m_times) : nullptr;
}

// ---------------------------------------------------------------- RepeatForever

namespace {
// Inner runs completed in one frame before the rest of a huge dt is skipped in whole runs.
constexpr int kMaxRunsPerStep = 100;
// Inner actions shorter than this count as instant (one run per frame).
constexpr float kInstantDuration = 1e-6f;
}  // namespace

RepeatForever* RepeatForever::create(ActionInterval* action) {
    auto* a = new RepeatForever();
    return autoreleased(a, a->initWithAction(action));
}

bool RepeatForever::initWithAction(ActionInterval* action) {
    if (!action) {
        ZLOGE("RepeatForever: null action");
        return false;
    }
    // No duration is set here: step() passes real time to the inner action, which keeps its own
    // clock.
    setRetained(m_inner, action);
    return true;
}

RepeatForever::~RepeatForever() {
    if (m_inner) m_inner->release();
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void RepeatForever::stop() {
    m_inner->stop();
    ActionInterval::stop();
}

void RepeatForever::step(float dt) {
    if (!m_target) return;
    m_inner->step(dt);
    const float d = m_inner->getDuration();
    for (int runs = 1; m_target && m_inner->isDone(); ++runs) {
        // Without this exit the loop would restart an action that is done at once, over and over,
        // and std::fmod below could get a zero divisor.
        if (d < kInstantDuration) {
            m_inner->startWithTarget(m_target);  // runs again next frame
            return;
        }
        // Carry the time past the end of this run into the next one.
        float over = m_inner->getElapsed() - d;
        // At the limit the whole runs left are dropped but the phase is kept: 3.2 s over with runs
        // of 0.5 s leaves 0.2 s. Callbacks of the dropped runs do not fire.
        if (runs >= kMaxRunsPerStep) over = std::fmod(over, d);
        m_inner->startWithTarget(m_target);
        m_inner->step(over);
        if (runs >= kMaxRunsPerStep) return;
    }
}

RepeatForever* RepeatForever::clone() const {
    return RepeatForever::create(m_inner->clone());
}

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* r = reverseOf(m_inner, "RepeatForever");
    return r ? RepeatForever::create(r) : nullptr;
}

// ---------------------------------------------------------------- Speed

Speed* Speed::create(ActionInterval* action, float speed) {
    auto* a = new Speed();
    return autoreleased(a, a->initWithAction(action, speed));
}

bool Speed::initWithAction(ActionInterval* action, float speed) {
    if (!action) {
        ZLOGE("Speed: null action");
        return false;
    }
    setRetained(m_inner, action);
    m_speed = speed;
    return true;
}

Speed::~Speed() {
    if (m_inner) m_inner->release();
}

// Speed counts no time itself, so the inner action decides when it ends.
bool Speed::isDone() const {
    return m_inner->isDone();
}

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void Speed::stop() {
    m_inner->stop();
    Action::stop();
}

void Speed::step(float dt) {
    // Only the time step is scaled: at speed 2 a step of 0.01 s advances the inner action by 0.02
    // s, and at speed 0 it gets no time.
    m_inner->step(dt * m_speed);
}

Speed* Speed::clone() const {
    return Speed::create(m_inner->clone(), m_speed);
}

// The speed is kept as it is; only the inner action is reversed.
Speed* Speed::reverse() const {
    ActionInterval* r = reverseOf(m_inner, "Speed");
    return r ? Speed::create(r, m_speed) : nullptr;
}

}  // namespace ze
