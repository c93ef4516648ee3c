#include "engine/render/TurnedCopy.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace ze::turned {

namespace {

// Where in an output pixel the picture is looked up, from the pixel's top-left corner, in
// pixels: SDL's software rasteriser draws a turned quad as if its pixels were sampled one
// pixel right of and below their corners (measured against its output: this offset gives the
// fewest differing pixels, the nearest whole-pixel one, and none at all on soft pictures).
constexpr float kSampleAt = 1.0f;

// c * m / 255, rounded down (exact for bytes, without a division).
inline uint32_t modulate(uint32_t c, uint32_t m) {
    const uint32_t x = c * m;
    return (x + 1 + (x >> 8)) >> 8;
}

// One RGBA32 texel (0xAABBGGRR) over one XRGB pixel, as SDL blends (the colour already
// modulated): BLEND gives d + (((s - d) * a) >> 8) a channel, ADD d + s * a / 255 capped.
inline uint32_t blendOver(uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t d) {
    if (a == 0) return d;
    if (a == 255) return 0xff000000u | r << 16 | g << 8 | b;
    const int ia = static_cast<int>(a);
    auto channel = [ia](uint32_t sc, uint32_t dc) {
        int sv = static_cast<int>(sc), dv = static_cast<int>(dc & 0xffu);
        return static_cast<uint32_t>(dv + (((sv - dv) * ia) >> 8));
    };
    const uint32_t top = a + (((d >> 24) * (255u - a)) >> 8);
    return top << 24 | channel(r, d >> 16) << 16 | channel(g, d >> 8) << 8 | channel(b, d);
}

inline uint32_t addOver(uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t d) {
    if (a == 0) return d;
    auto channel = [a](uint32_t sc, uint32_t dc) {
        return std::min(255u, (dc & 0xffu) + sc * a / 255u);
    };
    return (d & 0xff000000u) | channel(r, d >> 16) << 16 | channel(g, d >> 8) << 8 | channel(b, d);
}

}  // namespace

bool drawQuad(SDL_Surface* out, const uint32_t* texels, int pitch, int width, int height,
              const SDL_Vertex* v, int blend, const SDL_Rect* clip) {
    if (!out || !texels || !v || width <= 0 || height <= 0 || pitch < width * 4) return false;
    if (out->format->format != SDL_PIXELFORMAT_RGB888 || SDL_MUSTLOCK(out)) return false;
    if (blend != SDL_BLENDMODE_BLEND && blend != SDL_BLENDMODE_ADD) return false;
    for (int i = 1; i < 4; ++i) {
        const SDL_Color& a = v[0].color;
        const SDL_Color& b = v[i].color;
        if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a) return false;
    }
    // Screen and texture axes: s along 0 → 1, t along 0 → 2; corner 3 must close the
    // parallelogram (every affine transform of a sprite does).
    const float ex = v[1].position.x - v[0].position.x, ey = v[1].position.y - v[0].position.y;
    const float fx = v[2].position.x - v[0].position.x, fy = v[2].position.y - v[0].position.y;
    const float cx = v[1].position.x + fx - v[3].position.x;
    const float cy = v[1].position.y + fy - v[3].position.y;
    if (std::fabs(cx) > 0.01f || std::fabs(cy) > 0.01f) return false;
    const float cu = v[1].tex_coord.x + v[2].tex_coord.x - v[0].tex_coord.x - v[3].tex_coord.x;
    const float cv = v[1].tex_coord.y + v[2].tex_coord.y - v[0].tex_coord.y - v[3].tex_coord.y;
    if (std::fabs(cu) > 1e-4f || std::fabs(cv) > 1e-4f) return false;
    const float det = ex * fy - ey * fx;
    if (!std::isfinite(det) || std::fabs(det) < 1e-6f) return false;
    // s and t of a point, and their change per pixel across and down.
    const float dsx = fy / det, dsy = -fx / det, dtx = -ey / det, dty = ex / det;
    // Texel coordinates along s and t.
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float u0 = v[0].tex_coord.x * w, v0 = v[0].tex_coord.y * h;
    const float us = v[1].tex_coord.x * w - u0, vs = v[1].tex_coord.y * h - v0;
    const float ut = v[2].tex_coord.x * w - u0, vt = v[2].tex_coord.y * h - v0;
    // The texels the quad covers: samples stay inside them.
    float uLo = u0, uHi = u0, vLo = v0, vHi = v0;
    for (int i = 1; i < 4; ++i) {
        uLo = std::min(uLo, v[i].tex_coord.x * w), uHi = std::max(uHi, v[i].tex_coord.x * w);
        vLo = std::min(vLo, v[i].tex_coord.y * h), vHi = std::max(vHi, v[i].tex_coord.y * h);
    }
    const int tx0 = std::clamp(static_cast<int>(std::floor(uLo + 1e-3f)), 0, width - 1);
    const int tx1 = std::clamp(static_cast<int>(std::ceil(uHi - 1e-3f)) - 1, tx0, width - 1);
    const int ty0 = std::clamp(static_cast<int>(std::floor(vLo + 1e-3f)), 0, height - 1);
    const int ty1 = std::clamp(static_cast<int>(std::ceil(vHi - 1e-3f)) - 1, ty0, height - 1);

    // The output rows and columns the quad may touch.
    float x0 = v[0].position.x, x1 = x0, y0 = v[0].position.y, y1 = y0;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, v[i].position.x), x1 = std::max(x1, v[i].position.x);
        y0 = std::min(y0, v[i].position.y), y1 = std::max(y1, v[i].position.y);
    }
    SDL_Rect area{0, 0, out->w, out->h};
    if (clip) {
        SDL_Rect cut;
        if (!SDL_IntersectRect(&area, clip, &cut)) return true;
        area = cut;
    }
    constexpr float kFar = 1e6f;
    if (!(x0 > -kFar && y0 > -kFar && x1 < kFar && y1 < kFar)) return false;
    const int px0 = std::max(area.x, static_cast<int>(std::floor(x0)));
    const int px1 = std::min(area.x + area.w, static_cast<int>(std::ceil(x1)) + 1);
    const int py0 = std::max(area.y, static_cast<int>(std::floor(y0)));
    const int py1 = std::min(area.y + area.h, static_cast<int>(std::ceil(y1)) + 1);
    if (px0 >= px1 || py0 >= py1) return true;

    const uint32_t mr = v[0].color.r, mg = v[0].color.g, mb = v[0].color.b, ma = v[0].color.a;
    const bool plain = mr == 255 && mg == 255 && mb == 255 && ma == 255;
    const int stride = pitch / 4;
    const float ux = us * dsx + ut * dtx, vx = vs * dsx + vt * dtx;  // texel change a column
    for (int y = py0; y < py1; ++y) {
        // s and t at the centre of the row's first pixel.
        const float qx = static_cast<float>(px0) + kSampleAt - v[0].position.x;
        const float qy = static_cast<float>(y) + kSampleAt - v[0].position.y;
        const float s = qx * dsx + qy * dsy, t = qx * dtx + qy * dty;
        // The columns where 0 <= s < 1 and 0 <= t < 1, a pixel to spare each side (the test
        // below decides).
        float lo = 0, hi = static_cast<float>(px1 - px0);
        auto within = [&lo, &hi](float start, float step) {
            if (std::fabs(step) < 1e-12f) {
                if (start < 0 || start >= 1) hi = -1;
                return;
            }
            float a = (0 - start) / step, b = (1 - start) / step;
            if (a > b) std::swap(a, b);
            lo = std::max(lo, a - 1), hi = std::min(hi, b + 1);
        };
        within(s, dsx);
        within(t, dtx);
        if (hi < lo) continue;
        const int c0 = std::max(0, static_cast<int>(lo));
        const int c1 = std::min(px1 - px0, static_cast<int>(hi) + 1);
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) +
                                                static_cast<ptrdiff_t>(y) * out->pitch) +
                    px0;
        float ss = s + dsx * static_cast<float>(c0), tt = t + dtx * static_cast<float>(c0);
        float uu = u0 + us * ss + ut * tt, vv = v0 + vs * ss + vt * tt;
        for (int c = c0; c < c1; ++c, ss += dsx, tt += dtx, uu += ux, vv += vx) {
            if (ss < 0 || ss >= 1 || tt < 0 || tt >= 1) continue;
            const int tu = std::clamp(static_cast<int>(uu), tx0, tx1);
            const int tv = std::clamp(static_cast<int>(vv), ty0, ty1);
            const uint32_t p = texels[static_cast<ptrdiff_t>(tv) * stride + tu];
            uint32_t a = p >> 24;
            if (a == 0) continue;  // leaves the output as it is, in both blends
            uint32_t r = p & 0xffu, g = (p >> 8) & 0xffu, b = (p >> 16) & 0xffu;
            if (!plain) {
                r = modulate(r, mr), g = modulate(g, mg), b = modulate(b, mb), a = modulate(a, ma);
            }
            row[c] = blend == SDL_BLENDMODE_BLEND ? blendOver(r, g, b, a, row[c])
                                                  : addOver(r, g, b, a, row[c]);
        }
    }
    return true;
}

}  // namespace ze::turned
