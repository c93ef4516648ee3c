#include "engine/nodes/Action.h"

#include <algorithm>
#include <cfloat>

#include "engine/base/Log.h"
#include "engine/nodes/Node.h"

namespace ze {

// --- Action ---

void Action::startWithTarget(Node* target) {
    m_originalTarget = m_target = target;
}

void Action::stop() {
    m_target = nullptr;
}

// --- ActionInterval ---

bool ActionInterval::initWithDuration(float d) {
    m_duration = d <= 0 ? FLT_EPSILON : d;
    m_elapsed = 0;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    m_elapsed = 0;
}

void ActionInterval::step(float dt) {
    m_elapsed += dt;
    float d = std::max(m_duration, FLT_EPSILON);
    float t = m_elapsed / d;
    // Absorb float accumulation error so 60 × (1/60) reaches t = 1.
    if (t > 1.f - 1e-5f) t = 1.f;
    if (t >= 1.f) m_elapsed = std::max(m_elapsed, m_duration);
    update(std::max(0.f, std::min(1.f, t)));
}

// --- ActionInstant ---

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    m_done = false;
}

void ActionInstant::step(float dt) {
    (void)dt;
    m_done = true;
    update(1);
}

// --- ActionManager ---

struct ActionManager::Entry {
    Node* target;                  // retained
    std::vector<Action*> actions;  // retained; null = removed during update
    bool paused;
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    m_updating = false;
    for (Entry* e : m_entries) {
        for (Action* a : e->actions)
            if (a) a->release();
        e->target->release();
        delete e;
    }
    m_entries.clear();
    m_byTarget.clear();
    for (Action* a : m_deferredRelease) a->release();
}

ActionManager::Entry* ActionManager::find(const Node* target) const {
    auto it = m_byTarget.find(target);
    return it == m_byTarget.end() ? nullptr : it->second;
}

static size_t liveCount(const std::vector<Action*>& v) {
    return static_cast<size_t>(
        std::count_if(v.begin(), v.end(), [](Action* a) { return a != nullptr; }));
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    ZASSERT(action != nullptr && target != nullptr, "ActionManager::addAction: null argument");
    if (!action || !target) return;
    Entry* e = find(target);
    if (!e) {
        target->retain();
        e = new Entry{target, {}, paused};
        m_entries.push_back(e);
        m_byTarget.emplace(target, e);
    } else if (liveCount(e->actions) == 0) {
        e->paused = paused;
    }
    ZASSERT(std::find(e->actions.begin(), e->actions.end(), action) == e->actions.end(),
            "ActionManager::addAction: action already running on this target");
    if (std::find(e->actions.begin(), e->actions.end(), action) != e->actions.end()) return;
    action->retain();
    e->actions.push_back(action);
    ++action->m_managerHolds;
    action->startWithTarget(target);
}

void ActionManager::detach(Entry* e, size_t index) {
    Action* a = e->actions[index];
    if (!a) return;
    if (a->m_managerHolds > 0) --a->m_managerHolds;
    m_detached = true;
    if (m_updating) {
        e->actions[index] = nullptr;
        m_deferredRelease.push_back(a);
    } else {
        e->actions.erase(e->actions.begin() + static_cast<long>(index));
        a->release();
    }
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    if (action->m_managerHolds == 0) return;
    // Running on one target only: the one it was started on, unless it was restarted elsewhere.
    if (Entry* e = action->m_managerHolds == 1 ? find(action->getOriginalTarget()) : nullptr) {
        auto it = std::find(e->actions.begin(), e->actions.end(), action);
        if (it != e->actions.end()) {
            detach(e, static_cast<size_t>(it - e->actions.begin()));
            purge();
            return;
        }
    }
    for (Entry* e : m_entries) {
        for (size_t i = 0; i < e->actions.size(); ++i) {
            if (e->actions[i] == action) {
                detach(e, i);
                purge();
                return;
            }
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Entry* e = find(target);
    if (!e) return;
    for (size_t i = 0; i < e->actions.size(); ++i) {
        if (e->actions[i] && e->actions[i]->getTag() == tag) {
            detach(e, i);
            break;
        }
    }
    purge();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Entry* e = find(target);
    if (!e) return;
    for (size_t i = e->actions.size(); i-- > 0;) detach(e, i);
    purge();
}

void ActionManager::removeAllActions() {
    for (Entry* e : m_entries)
        for (size_t i = e->actions.size(); i-- > 0;) detach(e, i);
    purge();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Entry* e = find(target);
    if (!e) return nullptr;
    for (Action* a : e->actions)
        if (a && a->getTag() == tag) return a;
    return nullptr;
}

size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
    Entry* e = find(target);
    return e ? liveCount(e->actions) : 0;
}

void ActionManager::pauseTarget(Node* target) {
    if (Entry* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* e = find(target)) e->paused = false;
}

bool ActionManager::hasRunningActions() const {
    for (const Entry* e : m_entries) {
        if (e->paused) continue;
        for (const Action* a : e->actions)
            if (a) return true;
    }
    return false;
}

void ActionManager::update(float dt) {
    if (m_updating) return;
    m_updating = true;
    // Targets and actions added during this update are appended and wait for the next frame.
    size_t entryCount = m_entries.size();
    for (size_t i = 0; i < entryCount; ++i) {
        Entry* e = m_entries[i];
        size_t actionCount = e->actions.size();
        for (size_t j = 0; j < actionCount; ++j) {
            if (e->paused) break;
            Action* a = e->actions[j];
            if (!a) continue;
            a->step(dt);
            // The step may have removed the action (slot cleared) or the whole target's actions.
            if (e->actions[j] == a && a->isDone()) {
                a->stop();
                if (e->actions[j] == a) detach(e, j);
            }
        }
    }
    m_updating = false;
    purge();
}

void ActionManager::purge() {
    // Only a detached action can leave a cleared slot or a target without actions.
    if (m_updating || !m_detached) return;
    m_detached = false;
    std::vector<Node*> releaseTargets;
    for (Entry* e : m_entries)
        e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr),
                         e->actions.end());
    auto dead = std::remove_if(m_entries.begin(), m_entries.end(), [&](Entry* e) {
        if (!e->actions.empty()) return false;
        releaseTargets.push_back(e->target);
        m_byTarget.erase(e->target);
        delete e;
        return true;
    });
    m_entries.erase(dead, m_entries.end());
    std::vector<Action*> actions;
    actions.swap(m_deferredRelease);
    // Releasing may destroy nodes, whose destructors call back into this manager.
    for (Action* a : actions) a->release();
    for (Node* n : releaseTargets) n->release();
}

}  // namespace ze
