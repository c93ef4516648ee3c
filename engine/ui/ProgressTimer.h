#pragma once
// Shows part of a sprite according to a percentage (0–100, clamped).
//  - Radial: a pie from the midpoint, starting at 12 o'clock and sweeping clockwise (counter-
//    clockwise when reverse is set); 100 % shows the whole sprite.
//  - Bar: a rectangle that grows from the midpoint along the axes of the bar change rate
//    ((1, 0): horizontal only; midpoint (0, y) grows from the left, (1, y) from the right).
// The midpoint is in the unit square of the sprite's drawn (trimmed) rect (0.5, 0.5 = centre).
// The timer's content size is the sprite's. The sprite is drawn with the timer's transform (its
// own position, scale and rotation are not used), its flips and blend function, and the product
// of its colour and opacity with the timer's (displayed) ones.

#include <vector>

#include "engine/nodes/Action.h"
#include "engine/nodes/Node.h"

namespace ze {

class Sprite;

class ProgressTimer : public Node {
  public:
    enum class Type { RADIAL, BAR };

    static ProgressTimer* create(Sprite* sprite);
    bool initWithSprite(Sprite* sprite);
    ~ProgressTimer() override;
    const char* getClassName() const override { return "ProgressTimer"; }

    void setPercentage(float percentage);
    float getPercentage() const { return m_percentage; }
    void setType(Type t) { m_type = t; }
    Type getType() const { return m_type; }
    void setReverseDirection(bool reverse) { m_reverse = reverse; }
    void setReverseProgress(bool reverse) { m_reverse = reverse; }
    bool isReverseDirection() const { return m_reverse; }
    void setMidpoint(const Vec2& m);
    const Vec2& getMidpoint() const { return m_midpoint; }
    void setBarChangeRate(const Vec2& r);
    const Vec2& getBarChangeRate() const { return m_barChangeRate; }
    Sprite* getSprite() const { return m_sprite; }
    void setSprite(Sprite* sprite);

    void draw(Renderer* renderer, const AffineTransform& nodeToWorld) override;

    // The shown area as a polygon in the timer's space (a fan around the first point for the
    // radial type, a rectangle for the bar type). Empty at 0 %.
    std::vector<Vec2> shownPolygon() const;

  protected:
    ProgressTimer() = default;
    Sprite* m_sprite = nullptr;  // retained, not a child
    Type m_type = Type::RADIAL;
    float m_percentage = 0;
    bool m_reverse = false;
    Vec2 m_midpoint{0.5f, 0.5f};
    Vec2 m_barChangeRate{1, 1};
};

// Runs the percentage of a ProgressTimer from its current value (ProgressTo) or a given one
// (ProgressFromTo) to the end value over the duration.
class ProgressTo : public ActionInterval {
  public:
    static ProgressTo* create(float duration, float percent);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ProgressTo* clone() const override;

  protected:
    ProgressTo() = default;
    float m_to = 0;
    float m_from = 0;
};

class ProgressFromTo : public ActionInterval {
  public:
    static ProgressFromTo* create(float duration, float fromPercent, float toPercent);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ProgressFromTo* clone() const override;
    ProgressFromTo* reverse() const override;

  protected:
    ProgressFromTo() = default;
    float m_from = 0, m_to = 0;
};

}  // namespace ze
