/*
 * Draws part of a sprite's picture as a polygon sized by a percentage, and provides actions that
 * animate that percentage. geometryOf() works out where the trimmed picture lies in the content
 * box, shownPolygon() cuts a bar or pie shape from that rect, and draw() maps the points to world
 * positions and texture coordinates and submits triangles. The setters clamp their input, which
 * the polygon code relies on, for instance to keep the midpoint inside the rect. The actions reach
 * the timer through setPercentage(), so their values are clamped there.
 */
#include "engine/ui/ProgressTimer.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Redraw.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

namespace ze {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// Where the sprite's picture lies in its content box and how box points map to uv.
struct SpriteGeometry {
    Rect quad;       // drawn rect in the content box (y up)
    Rect texPixels;  // source rect (y down), upright size
    bool rotated = false;
    bool flipX = false, flipY = false;
    float texW = 1, texH = 1;

    // Converts a content box point to texture coordinates: first a fraction of the quad, then
    // flips, then pixels, then division by the texture size. In a quad at (0, 0) of 100 × 50, the
    // point (25, 50) gives u = 0.25 and v = 0, the top edge.
    Vec2 uvAt(Vec2 p) const {
        // Unit coordinates in the quad, y down, before the flips.
        float u = quad.size.width > 0 ? (p.x - quad.origin.x) / quad.size.width : 0;
        // A quad without height would divide by zero, so the fraction falls back to 0, as for the
        // width.
        float v = quad.size.height > 0 ? 1.f - (p.y - quad.origin.y) / quad.size.height : 0;
        if (flipX) u = 1.f - u;
        if (flipY) v = 1.f - v;
        float w = texPixels.size.width, h = texPixels.size.height;
        float px, py;
        if (!rotated) {
            px = texPixels.origin.x + u * w;
            py = texPixels.origin.y + v * h;
        } else {
            // Stored turned clockwise: upright (u, v) sits at ((1 − v)·h, u·w).
            px = texPixels.origin.x + (1.f - v) * h;
            // For an upright 40 × 20 picture, u = 0.25 and v = 0 land 20 pixels right and 10 down
            // from the stored origin.
            py = texPixels.origin.y + u * w;
        }
        return Vec2(px / texW, py / texH);
    }
};

// Fills g from the sprite's current texture and frame. Returns false when there is no texture or
// the picture has no area, in which case g may be partly filled and must not be used.
bool geometryOf(Sprite* sprite, SpriteGeometry* g) {
    Texture2D* tex = sprite->getTexture();
    if (!tex || tex->getPixelsWide() <= 0 || tex->getPixelsHigh() <= 0) return false;
    g->texW = static_cast<float>(tex->getPixelsWide());
    g->texH = static_cast<float>(tex->getPixelsHigh());
    Size box = sprite->getContentSize();
    Vec2 offset;
    SpriteFrame* frame = sprite->displayFrame();
    // Frame data applies only while the sprite really displays that frame; otherwise the plain
    // texture rect is taken, unrotated and without offset.
    if (frame && sprite->isFrameDisplayed(frame)) {
        g->texPixels = frame->getRect();
        g->rotated = frame->isRotated();
        offset = frame->getOffset();
    } else {
        g->texPixels = sprite->getTextureRect();
        g->rotated = false;
    }
    float w = g->texPixels.size.width, h = g->texPixels.size.height;
    // Centres the trimmed picture in the box, then shifts it by the trim offset. A 60 × 40 picture
    // in a 100 × 100 box with offset (5, -10) starts at (25, 20).
    g->quad = Rect((box.width - w) / 2 + offset.x, (box.height - h) / 2 + offset.y, w, h);
    g->flipX = sprite->isFlipX();
    g->flipY = sprite->isFlipY();
    return w > 0 && h > 0;
}

// Where the ray from m along d leaves the rectangle r (m inside r).
Vec2 exitPoint(const Rect& r, Vec2 m, Vec2 d) {
    float t = 1e30f;
    // Components close to zero are skipped: the ray runs along that pair of sides, and the
    // division would blow up.
    if (d.x > 1e-7f) t = std::min(t, (r.getMaxX() - m.x) / d.x);
    if (d.x < -1e-7f) t = std::min(t, (r.getMinX() - m.x) / d.x);
    if (d.y > 1e-7f) t = std::min(t, (r.getMaxY() - m.y) / d.y);
    if (d.y < -1e-7f) t = std::min(t, (r.getMinY() - m.y) / d.y);
    // No side was approached, so the direction is practically zero and the result is m itself.
    if (t > 1e29f) t = 0;
    return m + d * t;
}

}  // namespace

// ---------------------------------------------------------------- ProgressTimer

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    auto* p = new ProgressTimer();
    if (!p->initWithSprite(sprite)) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

ProgressTimer::~ProgressTimer() {
    if (m_sprite) m_sprite->release();
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    if (!Node::init()) return false;
    if (!sprite) {
        ZLOGW("ProgressTimer: no sprite given");
        return false;
    }
    setAnchorPoint(Vec2(0.5f, 0.5f));
    m_percentage = 0;
    m_type = Type::RADIAL;
    m_reverse = false;
    m_midpoint = Vec2(0.5f, 0.5f);
    m_barChangeRate = Vec2(1, 1);
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite) {
    if (sprite != m_sprite) requestRedraw();
    // The timer keeps its own reference to the sprite, which the destructor releases.
    setRetained(m_sprite, sprite);
    setContentSize(m_sprite ? m_sprite->getContentSize() : Size());
}

void ProgressTimer::setPercentage(float percentage) {
    // Must precede the clamp, which would let NaN through. Infinity also becomes 0 here, not 100.
    if (!std::isfinite(percentage)) percentage = 0;
    percentage = std::clamp(percentage, 0.f, 100.f);
    if (percentage != m_percentage) requestRedraw();
    m_percentage = percentage;
}

void ProgressTimer::setMidpoint(const Vec2& m) {
    m_midpoint = Vec2(std::clamp(m.x, 0.f, 1.f), std::clamp(m.y, 0.f, 1.f));
    requestRedraw();
}

void ProgressTimer::setBarChangeRate(const Vec2& r) {
    m_barChangeRate = Vec2(std::clamp(r.x, 0.f, 1.f), std::clamp(r.y, 0.f, 1.f));
    requestRedraw();
}

// Returns no points when there is no sprite, no usable geometry or a percentage of 0. Points are
// in content box coordinates, y up.
std::vector<Vec2> ProgressTimer::shownPolygon() const {
    std::vector<Vec2> poly;
    SpriteGeometry g;
    if (!m_sprite || !geometryOf(m_sprite, &g) || m_percentage <= 0) return poly;
    const Rect& r = g.quad;
    float alpha = m_percentage / 100.f;
    if (m_type == Type::BAR) {
        // Shown fraction of each axis: rate 0 keeps the axis full, rate 1 follows the percentage.
        // At 25 %, rate 0.5 gives 0.5 + 0.125 = 0.625.
        float offX = (1.f - m_barChangeRate.x) + m_barChangeRate.x * alpha;
        float offY = (1.f - m_barChangeRate.y) + m_barChangeRate.y * alpha;
        // Splits the hidden part around the midpoint. With 0.25 shown and midpoint 0.5, the bar
        // starts at 0.5 × 0.75 = 0.375 and ends at 0.625.
        float minU = m_midpoint.x * (1.f - offX), minV = m_midpoint.y * (1.f - offY);
        float x0 = r.origin.x + minU * r.size.width, y0 = r.origin.y + minV * r.size.height;
        float x1 = x0 + offX * r.size.width, y1 = y0 + offY * r.size.height;
        poly = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        return poly;
    }
    float sign = m_reverse ? -1.f : 1.f;
    // Angle 0 points straight up and grows clockwise; a negative sign mirrors x, which reverses
    // the sweep.
    auto dirAt = [sign](float angle) { return Vec2(sign * std::sin(angle), std::cos(angle)); };
    Vec2 m(r.origin.x + m_midpoint.x * r.size.width, r.origin.y + m_midpoint.y * r.size.height);
    float sweep = alpha * kTwoPi;
    // The midpoint goes first because draw() uses vertex 0 as the centre of the fan.
    poly.push_back(m);
    poly.push_back(exitPoint(r, m, dirAt(0)));
    // Corners passed by the sweep, in sweep order.
    std::vector<std::pair<float, Vec2>> corners;
    for (Vec2 c : {Vec2(r.getMinX(), r.getMinY()), Vec2(r.getMaxX(), r.getMinY()),
                   Vec2(r.getMaxX(), r.getMaxY()), Vec2(r.getMinX(), r.getMaxY())}) {
        Vec2 d = c - m;
        // A midpoint lying on a corner has no direction to it, and the fan centre already covers
        // that point.
        if (d.length() < 1e-6f) continue;
        // The swapped atan2 arguments measure from 12 o'clock, matching dirAt(). Negative results
        // are moved up by a full turn, so angles can be compared with the sweep.
        float a = std::atan2(sign * d.x, d.y);
        if (a < 0) a += kTwoPi;
        // Corners at the very start or end of the sweep are left out, as the two exit points
        // already supply them. In a centred square at 50 %, the right-hand corners at 45° and 135°
        // are kept.
        if (a > 1e-6f && a < sweep) corners.emplace_back(a, c);
    }
    // The corners were visited in rect order; without sorting by angle the fan's triangles could
    // overlap.
    std::sort(corners.begin(), corners.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& c : corners) poly.push_back(c.second);
    poly.push_back(exitPoint(r, m, dirAt(sweep)));
    return poly;
}

void ProgressTimer::draw(Renderer* renderer, const AffineTransform& nodeToWorld) {
    if (!renderer || !m_sprite || m_percentage <= 0) return;
    SpriteGeometry g;
    if (!geometryOf(m_sprite, &g)) return;
    std::vector<Vec2> poly = shownPolygon();
    if (poly.size() < 3) return;
    const Color3B& sc = m_sprite->getColor();
    // Multiplies sprite and timer channels on a 0 to 255 scale, dropping fractions: 200 and 128
    // give 100.
    Color4B color(static_cast<uint8_t>(sc.r * m_displayedColor.r / 255),
                  static_cast<uint8_t>(sc.g * m_displayedColor.g / 255),
                  static_cast<uint8_t>(sc.b * m_displayedColor.b / 255),
                  static_cast<uint8_t>(m_sprite->getOpacity() * m_displayedOpacity / 255));
    if (color.a == 0) return;
    std::vector<Vertex> vertices;
    vertices.reserve(poly.size());
    for (Vec2 p : poly) vertices.push_back(Vertex{nodeToWorld.apply(p), color, g.uvAt(p)});
    std::vector<int> indices;
    if (m_type == Type::BAR) {
        indices = {0, 1, 2, 0, 2, 3};
    } else {
        // A fan of n points makes n - 2 triangles; five points give (0,1,2), (0,2,3) and (0,3,4).
        for (size_t i = 1; i + 1 < poly.size(); ++i) {
            indices.push_back(0);
            indices.push_back(static_cast<int>(i));
            indices.push_back(static_cast<int>(i + 1));
        }
    }
    renderer->drawTriangles(
        m_sprite->getTexture(), vertices.data(), static_cast<int>(vertices.size()), indices.data(),
        static_cast<int>(indices.size()), m_sprite->getBlendFunc(), m_sprite->getFilter());
}

// ---------------------------------------------------------------- ProgressTo / ProgressFromTo

ProgressTo* ProgressTo::create(float duration, float percent) {
    auto* a = new ProgressTo();
    a->initWithDuration(duration);
    a->m_to = percent;
    a->autorelease();
    return a;
}

// Reads the starting value when the action starts, not when it is created, so it continues from
// whatever the timer shows by then.
void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (auto* timer = dynamic_cast<ProgressTimer*>(target))
        m_from = timer->getPercentage();
    else
        ZLOGW("ProgressTo: the target is not a progress timer");
}

// Linear blend: from 20 to 80, t = 0.5 sets 50. With a target of another type the cast fails and
// nothing happens.
void ProgressTo::update(float t) {
    if (auto* timer = dynamic_cast<ProgressTimer*>(m_target))
        timer->setPercentage(m_from + (m_to - m_from) * t);
}

ProgressTo* ProgressTo::clone() const {
    // The start value is not copied, since startWithTarget() reads it afresh.
    return create(m_duration, m_to);
}

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercent, float toPercent) {
    auto* a = new ProgressFromTo();
    a->initWithDuration(duration);
    a->m_from = fromPercent;
    a->m_to = toPercent;
    a->autorelease();
    return a;
}

// Unlike ProgressTo, this keeps the start value given to create() and just checks the target's
// type.
void ProgressFromTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!dynamic_cast<ProgressTimer*>(target))
        ZLOGW("ProgressFromTo: the target is not a progress timer");
}

void ProgressFromTo::update(float t) {
    if (auto* timer = dynamic_cast<ProgressTimer*>(m_target))
        timer->setPercentage(m_from + (m_to - m_from) * t);
}

ProgressFromTo* ProgressFromTo::clone() const {
    return create(m_duration, m_from, m_to);
}

// Swaps the two ends, so 0 to 100 becomes 100 to 0 over the same duration.
ProgressFromTo* ProgressFromTo::reverse() const {
    return create(m_duration, m_to, m_from);
}

}  // namespace ze
