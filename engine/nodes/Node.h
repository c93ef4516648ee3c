#pragma once
// The scene-graph node. Children are kept ordered by z-order, then by insertion (order of
// arrival). A node's transform to its parent is:
//   translate(position) * rotate(-rotation°, clockwise positive) * skew-free scale(scaleX, scaleY)
//   * translate(-anchorPoint * contentSize)
// (when ignoreAnchorPointForPosition is set, the anchor does not move the node: Scene and
// Layer use this). Flip is a per-class drawing property (Sprite), not part of the transform.
//
// Lifetime: addChild retains the child, removing releases it. onEnter runs when a node joins
// a running scene (parent first, then children), onExit when it leaves (children first).
// A node's timers and actions are paused while it is not running and resumed by onEnter.
// cleanup() stops its actions and timers (and its children's); removeFromParent() does it.
//
// Opacity and colour cascade: each node has its own (real) opacity and colour; the drawn
// (displayed) value is the product with the parent's displayed value when cascading is on
// (the default).

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Redraw.h"
#include "engine/base/Ref.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Types.h"

namespace ze {

class Action;
class ActionManager;
class Renderer;
class Scheduler;

class Node : public Ref {
  public:
    static constexpr int INVALID_TAG = -1;

    static Node* create();
    virtual bool init() { return true; }
    ~Node() override;

    // Class name for diagnostics and the automation driver ("Node", "Sprite", game classes
    // override it with their own name).
    virtual const char* getClassName() const { return "Node"; }

    // --- tree ---
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int zOrder);
    virtual void addChild(Node* child, int zOrder, int tag);
    Node* getChildByTag(int tag) const;             // first child with the tag, or null
    const std::vector<Node*>& getChildren() const;  // sorted by z, then arrival
    size_t getChildrenCount() const { return m_children.size(); }
    Node* getParent() const { return m_parent; }
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int zOrder);
    void setZOrder(int z);  // reorders within the parent
    int getZOrder() const { return m_zOrder; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    const std::string& getName() const { return m_name; }
    void setName(const std::string& n) { m_name = n; }
    // Arbitrary user object (retained).
    Ref* getUserObject() const { return m_userObject; }
    void setUserObject(Ref* o);

    // --- geometry ---
    virtual void setPosition(const Vec2& p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return m_position; }
    float getPositionX() const { return m_position.x; }
    float getPositionY() const { return m_position.y; }
    void setPositionX(float x) { setPosition(Vec2(x, m_position.y)); }
    void setPositionY(float y) { setPosition(Vec2(m_position.x, y)); }
    virtual void setAnchorPoint(const Vec2& a);
    const Vec2& getAnchorPoint() const { return m_anchorPoint; }
    Vec2 getAnchorPointInPoints() const;
    virtual void setContentSize(const Size& s);
    const Size& getContentSize() const { return m_contentSize; }
    virtual void setScale(float s);
    void setScale(float sx, float sy);
    float getScale() const;  // scaleX (asserts when scaleX != scaleY)
    virtual void setScaleX(float s);
    virtual void setScaleY(float s);
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    virtual void setRotation(float degrees);
    float getRotation() const { return m_rotation; }
    virtual void setVisible(bool v) {
        if (v != m_visible) requestRedraw();
        m_visible = v;
    }
    bool isVisible() const { return m_visible; }
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return m_ignoreAnchor; }

    AffineTransform nodeToParentTransform() const;
    AffineTransform parentToNodeTransform() const { return nodeToParentTransform().inverse(); }
    AffineTransform nodeToWorldTransform() const;
    AffineTransform worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // Relative to the anchor point instead of the bottom-left corner.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(const class Touch* touch) const;
    // The content rectangle in the parent's space.
    Rect boundingBox() const;
    Rect getBoundingBox() const { return boundingBox(); }

    // --- colour and opacity ---
    virtual void setOpacity(uint8_t o);
    uint8_t getOpacity() const { return m_realOpacity; }
    uint8_t getDisplayedOpacity() const { return m_displayedOpacity; }
    virtual void setColor(const Color3B& c);
    const Color3B& getColor() const { return m_realColor; }
    const Color3B& getDisplayedColor() const { return m_displayedColor; }
    void setCascadeOpacityEnabled(bool on);
    bool isCascadeOpacityEnabled() const { return m_cascadeOpacity; }
    void setCascadeColorEnabled(bool on);
    bool isCascadeColorEnabled() const { return m_cascadeColor; }
    // Recompute displayed values from the parent's (called by the engine).
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual void updateDisplayedColor(const Color3B& parentColor);

    // --- life cycle ---
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    virtual void cleanup();
    bool isRunning() const { return m_running; }

    // --- drawing ---
    // Visits the subtree: children with z < 0, then draw(), then the rest.
    virtual void visit(Renderer* renderer, const AffineTransform& parentToWorld);
    virtual void draw(Renderer* renderer, const AffineTransform& nodeToWorld);

    // --- actions ---
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;
    ActionManager* getActionManager() const;

    // --- scheduling (target = this node; paused while the node is not running) ---
    void scheduleUpdate();  // calls update(dt) every frame
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    virtual void update(float dt) { (void)dt; }
    void schedule(SchedulerFunc func, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void schedule(SchedulerFunc func, float interval, const std::string& key) {
        schedule(std::move(func), interval, Scheduler::REPEAT_FOREVER, 0.f, key);
    }
    void scheduleOnce(SchedulerFunc func, float delay, const std::string& key) {
        schedule(std::move(func), 0.f, 0, delay, key);
    }
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllSelectors();
    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();
    Scheduler* getScheduler() const;

  protected:
    Node();
    virtual void onChildrenColorOpacityChanged() {}
    // The displayed colour and opacity as a vertex colour for `blend` (rgb scaled by alpha
    // for a premultiplied blend).
    Color4B displayedColor4B(const BlendFunc& blend) const;
    // A change to how this node is drawn: a redraw is asked for unless the node is hidden
    // (nothing of it shows; showing it again asks for one).
    void changed() const {
        if (m_visible) requestRedraw();
    }

    Node* m_parent = nullptr;
    std::vector<Node*> m_children;  // kept sorted by z, then arrival, on insert and reorder
    int m_zOrder = 0;
    int m_tag = INVALID_TAG;
    std::string m_name;
    Ref* m_userObject = nullptr;

    Vec2 m_position;
    Vec2 m_anchorPoint;
    Size m_contentSize;
    float m_scaleX = 1, m_scaleY = 1;
    float m_rotation = 0;
    bool m_visible = true;
    bool m_ignoreAnchor = false;

    uint8_t m_realOpacity = 255, m_displayedOpacity = 255;
    Color3B m_realColor, m_displayedColor;
    bool m_cascadeOpacity = true, m_cascadeColor = true;

    bool m_running = false;

  private:
    // Puts the child into the list after the children of lower or equal z.
    void insertByZ(Node* child);
    // Takes the child at `it` out of the list: no parent, own colours, released.
    void detachChild(std::vector<Node*>::iterator it);
};

}  // namespace ze
