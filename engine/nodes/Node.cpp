/*
 * Implements a retained tree of drawable nodes: linking, transforms, inherited colour, life-cycle
 * callbacks, drawing, and the hand-over of timers and actions to the shared Stage. Every link goes
 * through insertByZ and every single unlink through detachChild, which keep the sorted list and
 * ask for a redraw. Walks that run callbacks work on a retained snapshot and check the parent
 * again, because a callback may alter the tree. The running flag decides whether a new child is
 * entered at once and whether new timers and actions start paused. Displayed colours are stored
 * and pushed down on change, whereas transforms are computed afresh on each call.
 */
#include "engine/nodes/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Redraw.h"
#include "engine/base/Touch.h"
#include "engine/nodes/Action.h"
#include "engine/nodes/Stage.h"

namespace ze {

namespace {
// Multiplies two bytes as fractions of 255, rounded to nearest: 128 and 128 give (16384 + 127) /
// 255 = 64. A factor of 255 returns the other value unchanged, so 255 serves as "no parent
// influence".
uint8_t mulByte(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>((a * b + 127) / 255);
}

// A retained copy of a child list, for walks during which children may come and go.
std::vector<RefPtr<Node>> snapshot(const std::vector<Node*>& children) {
    // The RefPtr elements keep each node alive even if a callback removes it from the tree before
    // the walk reaches it.
    return std::vector<RefPtr<Node>>(children.begin(), children.end());
}
}  // namespace

Node::Node() = default;

Node* Node::create() {
    // A node that fails init is deleted directly, as nobody else holds it yet; a good one is
    // autoreleased, so the caller must retain it or add it to a parent to keep it.
    auto* n = new Node();
    if (n->init()) {
        n->autorelease();
        return n;
    }
    delete n;
    return nullptr;
}

// The scheduler and action manager refer to this node by address, so both must drop it before the
// memory goes. Stage::get() has to return a usable stage whenever a node dies.
Node::~Node() {
    Stage* stage = Stage::get();
    stage->getScheduler()->unscheduleAllForTarget(this);
    stage->getActionManager()->removeAllActionsFromTarget(this);
    if (m_userObject) m_userObject->release();
    for (Node* child : m_children) {
        // A child may outlive this node if someone else retains it, so its parent pointer is
        // cleared before the release.
        child->m_parent = nullptr;
        child->release();
    }
    m_children.clear();
}

// --- tree ---

void Node::addChild(Node* child) {
    // The shorter overloads fill in the child's present z and tag and end in the three-argument
    // one, which does the null check; an override of that one therefore sees these calls too.
    addChild(child, child ? child->m_zOrder : 0);
}

void Node::addChild(Node* child, int zOrder) {
    addChild(child, zOrder, child ? child->m_tag : INVALID_TAG);
}

// Links the child completely before any callback runs: ownership, parent, list position and
// displayed colours are all set when onEnter is called. A null child, one that has a parent, or
// this node itself is refused without change.
void Node::addChild(Node* child, int zOrder, int tag) {
    ZASSERT(child != nullptr, "addChild: child is null");
    if (!child) return;
    ZASSERT(child->m_parent == nullptr, "addChild: child already has a parent");
    if (child->m_parent) return;
    ZASSERT(child != this, "addChild: a node cannot be its own child");
    if (child == this) return;
    child->retain();
    child->m_parent = this;
    child->m_tag = tag;
    child->m_zOrder = zOrder;
    insertByZ(child);
    // The child's stored values were computed without this parent, so they are multiplied anew
    // here, down through its whole subtree.
    child->updateDisplayedOpacity(m_cascadeOpacity ? m_displayedOpacity : 255);
    child->updateDisplayedColor(m_cascadeColor ? m_displayedColor : Color3B::WHITE);
    // Under a node that is not running the child just waits; this node's own onEnter will enter it
    // later.
    if (m_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

Node* Node::getChildByTag(int tag) const {
    for (Node* c : m_children)
        if (c->m_tag == tag) return c;
    return nullptr;
}

const std::vector<Node*>& Node::getChildren() const {
    return m_children;
}

// Exit callbacks and cleanup run while the child is still linked, so they can reach the parent. A
// node that is not a direct child is ignored.
void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return;
    // A callback may drop the last other reference; this one keeps the child valid until the
    // function ends.
    RefPtr<Node> keep(child);
    if (m_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    // The callbacks above may have changed the list.
    it = std::find(m_children.begin(), m_children.end(), child);
    // If a callback already removed the child, detaching again would release it twice.
    if (it != m_children.end()) detachChild(it);
}

void Node::detachChild(std::vector<Node*>::iterator it) {
    requestRedraw();
    Node* child = *it;
    m_children.erase(it);
    // With the parent gone, the child falls back to its own opacity and colour, since 255 and
    // white leave them unchanged.
    child->m_parent = nullptr;
    child->updateDisplayedOpacity(255);
    child->updateDisplayedColor(Color3B::WHITE);
    // Must come last, as this may delete the child.
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    Node* c = getChildByTag(tag);
    if (c) removeChild(c, cleanup);
}

// Works in two passes: all children get their exit and cleanup calls first, then those still in
// the list are detached. Children added by a callback meanwhile are not in the snapshot and stay.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
    std::vector<RefPtr<Node>> kids = snapshot(m_children);
    for (auto& c : kids) {
        // An earlier child's callback may have removed this one or moved it elsewhere, and then
        // its exit is no longer this node's business.
        if (c->m_parent != this) continue;
        if (m_running) {
            c->onExitTransitionDidStart();
            c->onExit();
        }
        if (cleanup) c->cleanup();
    }
    for (auto& c : kids) {
        auto it = std::find(m_children.begin(), m_children.end(), c.get());
        if (it != m_children.end()) detachChild(it);
    }
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (m_parent) m_parent->removeChild(this, cleanup);
}

// Moves the list entry without retain, release or life-cycle calls. The child lands behind its
// equals even when z is unchanged: with A and B both at 0, reordering A to 0 gives B, A.
void Node::reorderChild(Node* child, int zOrder) {
    if (!child) return;
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return;
    m_children.erase(it);
    child->m_zOrder = zOrder;
    insertByZ(child);
}

void Node::insertByZ(Node* child) {
    requestRedraw();
    // upper_bound finds the first child with a greater z, which puts a newcomer after its equals;
    // it relies on the list being sorted already.
    auto pos = std::upper_bound(m_children.begin(), m_children.end(), child->m_zOrder,
                                [](int z, const Node* n) { return z < n->m_zOrder; });
    m_children.insert(pos, child);
}

void Node::setZOrder(int z) {
    // With a parent the list must be re-sorted along with the value, so the change goes through
    // reorderChild; writing m_zOrder alone would break the order the binary search needs.
    if (m_parent)
        m_parent->reorderChild(this, z);
    else
        m_zOrder = z;
}

void Node::setUserObject(Ref* o) {
    setRetained(m_userObject, o);
}

// --- geometry ---

void Node::setPosition(const Vec2& p) {
    // Here and in the setters below, a redraw is asked for only when the value really differs.
    if (p.x != m_position.x || p.y != m_position.y) changed();
    m_position = p;
}
void Node::setAnchorPoint(const Vec2& a) {
    if (a.x != m_anchorPoint.x || a.y != m_anchorPoint.y) changed();
    m_anchorPoint = a;
}
Vec2 Node::getAnchorPointInPoints() const {
    return {m_anchorPoint.x * m_contentSize.width, m_anchorPoint.y * m_contentSize.height};
}
void Node::setContentSize(const Size& s) {
    if (s.width != m_contentSize.width || s.height != m_contentSize.height) changed();
    m_contentSize = s;
}
void Node::setScale(float s) {
    // Goes through the virtual per-axis setters, so a subclass overriding those also sees uniform
    // scaling.
    setScaleX(s);
    setScaleY(s);
}
void Node::setScale(float sx, float sy) {
    setScaleX(sx);
    setScaleY(sy);
}
float Node::getScale() const {
    ZASSERT(m_scaleX == m_scaleY, "Node::getScale: scaleX != scaleY");
    return m_scaleX;
}
void Node::setScaleX(float s) {
    if (s != m_scaleX) changed();
    m_scaleX = s;
}
void Node::setScaleY(float s) {
    if (s != m_scaleY) changed();
    m_scaleY = s;
}
void Node::setRotation(float degrees) {
    if (degrees != m_rotation) changed();
    m_rotation = degrees;
}
void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    if (ignore != m_ignoreAnchor) changed();
    m_ignoreAnchor = ignore;
}

// For content 100 by 50, anchor (0.5, 0.5) and position (200, 100), the unrotated, unscaled origin
// lands at (150, 75).
AffineTransform Node::nodeToParentTransform() const {
    Vec2 ap = getAnchorPointInPoints();
    float x = m_position.x, y = m_position.y;
    // Adding the anchor offset cancels the later subtraction at rest, so the bottom-left corner
    // sits on the position, while rotation and scale still turn about the anchor.
    if (m_ignoreAnchor) {
        x += ap.x;
        y += ap.y;
    }
    float cr = 1, sr = 0;
    if (m_rotation != 0) {
        float rad = m_rotation * 3.14159265358979323846f / 180.f;
        cr = std::cos(rad);
        sr = std::sin(rad);
    }
    // translate(x,y) * rotate(clockwise) * scale * translate(-ap)
    AffineTransform t;
    t.a = cr * m_scaleX;
    // The minus sign makes positive angles clockwise with y up: at 90 degrees and scale 1 the x
    // axis maps to (0, -1).
    t.b = -sr * m_scaleX;
    t.c = sr * m_scaleY;
    t.d = cr * m_scaleY;
    t.tx = x - (t.a * ap.x + t.c * ap.y);
    t.ty = y - (t.b * ap.x + t.d * ap.y);
    return t;
}

AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    // Each ancestor goes on the left, so the node's own transform is applied first and the root's
    // last.
    for (const Node* p = m_parent; p; p = p->m_parent) t = p->nodeToParentTransform().concat(t);
    return t;
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return worldToNodeTransform().apply(worldPoint);
}
Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return nodeToWorldTransform().apply(nodePoint);
}
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}
Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}
Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return touch ? convertToNodeSpace(touch->getLocation()) : Vec2();
}

// Covers this node's own content size only; children that stick out do not enlarge it.
Rect Node::boundingBox() const {
    return rectApplyTransform(Rect(0, 0, m_contentSize.width, m_contentSize.height),
                              nodeToParentTransform());
}

// --- colour and opacity ---

void Node::setOpacity(uint8_t o) {
    m_realOpacity = o;
    uint8_t parent = (m_parent && m_parent->m_cascadeOpacity) ? m_parent->m_displayedOpacity : 255;
    updateDisplayedOpacity(parent);
}

void Node::setColor(const Color3B& c) {
    m_realColor = c;
    Color3B parent =
        (m_parent && m_parent->m_cascadeColor) ? m_parent->m_displayedColor : Color3B::WHITE;
    updateDisplayedColor(parent);
}

// Stores own times parent opacity and recurses. With cascading off, children receive 255 and show
// their own values. The recursion runs even if the result is unchanged, and the hook fires after
// the children are updated.
void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    uint8_t displayed = mulByte(m_realOpacity, parentOpacity);
    if (displayed != m_displayedOpacity) changed();
    m_displayedOpacity = displayed;
    uint8_t down = m_cascadeOpacity ? m_displayedOpacity : 255;
    for (Node* c : m_children) c->updateDisplayedOpacity(down);
    onChildrenColorOpacityChanged();
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    Color3B displayed(mulByte(m_realColor.r, parentColor.r), mulByte(m_realColor.g, parentColor.g),
                      mulByte(m_realColor.b, parentColor.b));
    if (displayed != m_displayedColor) changed();
    m_displayedColor = displayed;
    Color3B down = m_cascadeColor ? m_displayedColor : Color3B::WHITE;
    for (Node* c : m_children) c->updateDisplayedColor(down);
    onChildrenColorOpacityChanged();
}

Color4B Node::displayedColor4B(const BlendFunc& blend) const {
    Color4B c(m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity);
    // Colour 200 at opacity 128 becomes 200 * 128 / 255 = 100, rounded down. Alpha itself stays
    // unscaled.
    if (blend.src == BF_ONE && blend.dst != BF_ZERO) {  // premultiplied: scale rgb too
        c.r = static_cast<uint8_t>(c.r * c.a / 255);
        c.g = static_cast<uint8_t>(c.g * c.a / 255);
        c.b = static_cast<uint8_t>(c.b * c.a / 255);
    }
    return c;
}

// The switch affects only what the children receive; this node's own displayed value stays as it
// is.
void Node::setCascadeOpacityEnabled(bool on) {
    if (m_cascadeOpacity == on) return;
    m_cascadeOpacity = on;
    uint8_t down = on ? m_displayedOpacity : 255;
    for (Node* c : m_children) c->updateDisplayedOpacity(down);
}

void Node::setCascadeColorEnabled(bool on) {
    if (m_cascadeColor == on) return;
    m_cascadeColor = on;
    Color3B down = on ? m_displayedColor : Color3B::WHITE;
    for (Node* c : m_children) c->updateDisplayedColor(down);
}

// --- life cycle ---

void Node::onEnter() {
    // Set before the children are entered, so a child added from a callback is entered by
    // addChild; the running check below then avoids entering it a second time.
    m_running = true;
    resumeSchedulerAndActions();
    for (auto& c : snapshot(m_children))
        if (c->m_parent == this && !c->m_running) c->onEnter();
}

void Node::onEnterTransitionDidFinish() {
    for (auto& c : snapshot(m_children))
        if (c->m_parent == this) c->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    for (auto& c : snapshot(m_children))
        if (c->m_parent == this) c->onExitTransitionDidStart();
}

void Node::onExit() {
    // Children leave while this node still counts as running; its own timers and actions are
    // paused after them.
    for (auto& c : snapshot(m_children))
        if (c->m_parent == this && c->m_running) c->onExit();
    pauseSchedulerAndActions();
    m_running = false;
}

// Discards timers and actions for good, whereas onExit only pauses them, so a node removed without
// cleanup can resume when added again.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllSelectors();
    for (auto& c : snapshot(m_children))
        if (c->m_parent == this) c->cleanup();
}

// --- drawing ---

void Node::visit(Renderer* renderer, const AffineTransform& parentToWorld) {
    // A hidden node hides its whole subtree, since the children are never visited.
    if (!m_visible) return;
    AffineTransform toWorld = parentToWorld.concat(nodeToParentTransform());
    // Drawing must not change the tree (indices are re-checked so a careless draw cannot
    // run off the end).
    size_t i = 0;
    // The list is sorted, so one index serves both loops: with z of -2, -1, 0 and 3, two children
    // are drawn behind this node and two in front.
    for (; i < m_children.size() && m_children[i]->m_zOrder < 0; ++i)
        m_children[i]->visit(renderer, toWorld);
    draw(renderer, toWorld);
    for (; i < m_children.size(); ++i) m_children[i]->visit(renderer, toWorld);
}

void Node::draw(Renderer* renderer, const AffineTransform& nodeToWorld) {
    (void)renderer;
    (void)nodeToWorld;
}

// --- actions ---

ActionManager* Node::getActionManager() const {
    return Stage::get()->getActionManager();
}
Scheduler* Node::getScheduler() const {
    return Stage::get()->getScheduler();
}

Action* Node::runAction(Action* action) {
    ZASSERT(action != nullptr, "runAction: action is null");
    if (!action) return nullptr;
    // On a node that is not running the action starts paused and waits for onEnter.
    getActionManager()->addAction(action, this, !m_running);
    return action;
}

void Node::stopAllActions() {
    getActionManager()->removeAllActionsFromTarget(this);
}
void Node::stopAction(Action* action) {
    getActionManager()->removeAction(action);
}
void Node::stopActionByTag(int tag) {
    getActionManager()->removeActionByTag(tag, this);
}
Action* Node::getActionByTag(int tag) const {
    return getActionManager()->getActionByTag(tag, this);
}
size_t Node::getNumberOfRunningActions() const {
    return getActionManager()->numberOfRunningActionsInTarget(this);
}

// --- scheduling ---

void Node::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority) {
    // The lambda holds a bare pointer to this node and no reference; the destructor's unscheduling
    // keeps it from outliving the node.
    getScheduler()->scheduleUpdate([this](float dt) { update(dt); }, this, priority, !m_running);
}

void Node::unscheduleUpdate() {
    getScheduler()->unscheduleUpdate(this);
}

void Node::schedule(SchedulerFunc func, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    getScheduler()->schedule(std::move(func), this, interval, repeat, delay, !m_running, key);
}

void Node::unschedule(const std::string& key) {
    getScheduler()->unschedule(key, this);
}
bool Node::isScheduled(const std::string& key) const {
    // The scheduler takes a non-const target, hence the cast in this const query.
    return getScheduler()->isScheduled(key, const_cast<Node*>(this));
}
void Node::unscheduleAllSelectors() {
    getScheduler()->unscheduleAllForTarget(this);
}

void Node::pauseSchedulerAndActions() {
    getScheduler()->pauseTarget(this);
    getActionManager()->pauseTarget(this);
}

void Node::resumeSchedulerAndActions() {
    getScheduler()->resumeTarget(this);
    getActionManager()->resumeTarget(this);
}

}  // namespace ze
