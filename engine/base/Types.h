/*
 * Everything here is copied by value and owns nothing, and a default-constructed value is usable
 * at once: zero geometry, opaque white, ordinary alpha blending, the identity transform. Rect
 * works out its edges from origin and size on each call, so no stored edge can go stale when a
 * field changes. AffineTransform maps single points, and rectApplyTransform builds on it to carry
 * a whole rectangle. Components are stored as given, without range checks, so code that needs
 * limits applies them itself.
 */
#pragma once
// Small value types shared by the whole engine: points, sizes, rectangles, colours,
// blend functions and 2D affine transforms. Coordinates are design points, y up.

#include <cmath>
#include <cstdint>

namespace ze {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // Zero is not checked for, so code that normalises a vector tests its length first, as
    // ParticleSystem::update does.
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    float distance(Vec2 o) const { return (*this - o).length(); }
    float dot(Vec2 o) const { return x * o.x + y * o.y; }
};
using Point = Vec2;

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}
    constexpr bool operator==(const Rect&) const = default;
    float getMinX() const { return origin.x; }
    float getMaxX() const { return origin.x + size.width; }
    float getMidX() const { return origin.x + size.width * 0.5f; }
    float getMinY() const { return origin.y; }
    float getMaxY() const { return origin.y + size.height; }
    float getMidY() const { return origin.y + size.height * 0.5f; }
    // All four edges count as inside: Rect(0, 0, 10, 10) contains (10, 10), and two rectangles
    // sharing an edge both contain its points.
    bool containsPoint(Vec2 p) const {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    // True unless one rectangle lies wholly past the other on some axis. Touching counts, so spans
    // 0 to 10 and 10 to 15 intersect.
    bool intersectsRect(const Rect& r) const {
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
                 r.getMaxY() < getMinY());
    }
};

struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    constexpr Color3B() = default;
    constexpr Color3B(uint8_t r_, uint8_t g_, uint8_t b_) : r(r_), g(g_), b(b_) {}
    constexpr bool operator==(const Color3B&) const = default;
    static const Color3B WHITE, BLACK, RED, GREEN, BLUE, YELLOW, GRAY;
};
// Defined after the struct because the type is incomplete inside its own body; inline lets every
// including source file share one definition.
inline constexpr Color3B Color3B::WHITE{255, 255, 255};
inline constexpr Color3B Color3B::BLACK{0, 0, 0};
inline constexpr Color3B Color3B::RED{255, 0, 0};
inline constexpr Color3B Color3B::GREEN{0, 255, 0};
inline constexpr Color3B Color3B::BLUE{0, 0, 255};
inline constexpr Color3B Color3B::YELLOW{255, 255, 0};
inline constexpr Color3B Color3B::GRAY{166, 166, 166};

struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr Color4B() = default;
    constexpr Color4B(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_)
        : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color4B&) const = default;
};

struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color4F() = default;
    constexpr Color4F(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
};

// GL-style blend factors (the numbers particle files carry).
enum BlendFactor : uint32_t {
    BF_ZERO = 0,
    BF_ONE = 1,
    BF_SRC_COLOR = 768,
    BF_ONE_MINUS_SRC_COLOR = 769,
    BF_SRC_ALPHA = 770,
    BF_ONE_MINUS_SRC_ALPHA = 771,
    BF_DST_ALPHA = 772,
    BF_ONE_MINUS_DST_ALPHA = 773,
    BF_DST_COLOR = 774,
    BF_ONE_MINUS_DST_COLOR = 775,
};

struct BlendFunc {
    uint32_t src = BF_SRC_ALPHA;
    uint32_t dst = BF_ONE_MINUS_SRC_ALPHA;
    constexpr bool operator==(const BlendFunc&) const = default;
    static const BlendFunc ALPHA_NON_PREMULTIPLIED, ALPHA_PREMULTIPLIED, ADDITIVE, DISABLE;
};
// A blend adds source times src to destination times dst. Premultiplied colours already carry
// their alpha, so they are taken at BF_ONE; multiplying again would darken soft edges.
inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{BF_SRC_ALPHA, BF_ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{BF_ONE, BF_ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc BlendFunc::ADDITIVE{BF_SRC_ALPHA, BF_ONE};
inline constexpr BlendFunc BlendFunc::DISABLE{BF_ONE, BF_ZERO};

// Affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static constexpr AffineTransform identity() { return {}; }
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this ∘ other: apply `other` first, then this.
    AffineTransform concat(const AffineTransform& o) const {
        // With this a move by (10, 0) and other a doubling, (1, 0) becomes (2, 0) and then (12,
        // 0); the other way round it would end at (22, 0).
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    AffineTransform inverse() const {
        float det = a * d - b * c;
        // A transform that flattens the plane has no inverse; the identity comes back instead, and
        // the caller is not told.
        if (det == 0) return {};
        float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        // The translation is the old one taken through the inverted linear part and negated: for a
        // doubling plus tx = 10 it is -5, so 12 maps back to 1.
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
};

// The result is the upright box around the four mapped corners, so under rotation it is larger
// than the shape itself: a 10 by 10 square turned 45 degrees gives about 14.1 by 14.1.
inline Rect rectApplyTransform(const Rect& r, const AffineTransform& t) {
    Vec2 p[4] = {t.apply({r.getMinX(), r.getMinY()}), t.apply({r.getMaxX(), r.getMinY()}),
                 t.apply({r.getMinX(), r.getMaxY()}), t.apply({r.getMaxX(), r.getMaxY()})};
    // Seeded from a real corner; starting from zero would pull the origin into every box.
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (auto& q : p) {
        minX = std::fmin(minX, q.x);
        maxX = std::fmax(maxX, q.x);
        minY = std::fmin(minY, q.y);
        maxY = std::fmax(maxY, q.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace ze
