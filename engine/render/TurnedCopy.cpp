#include "engine/render/TurnedCopy.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "engine/render/SoftwareBlit.h"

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

// ADD as SDL blends (the colour already modulated): d + s * a / 255 a channel, capped.
inline uint32_t addOver(uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t d) {
    if (a == 0) return d;
    auto channel = [a](uint32_t sc, uint32_t dc) {
        return std::min(255u, (dc & 0xffu) + sc * a / 255u);
    };
    return (d & 0xff000000u) | channel(r, d >> 16) << 16 | channel(g, d >> 8) << 8 | channel(b, d);
}

#if defined(__x86_64__) || defined(__i386__)
#define ZE_TURNED_X86 1

bool hasAvx2() {
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
}

// What the loop in drawQuad gathers for `n` pixels of a row (at most kChunk), eight at a time,
// each pixel's place worked out from the row's start (not added up pixel by pixel). White
// colours only (`ma` scales the alpha).
struct Walk {
    float ss, tt, uu, vv;    // at the row's first pixel
    float dsx, dtx, ux, vx;  // a column's change
    int tx0, tx1, ty0, ty1;  // the texels the samples stay in
    const uint32_t* texels;
    int stride;
    uint32_t ma;
};

__attribute__((target("avx2"))) void gatherAvx2(const Walk& w, int n, uint32_t* into) {
    const __m256 lane = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256i lo = _mm256_set1_epi32(w.tx0), hi = _mm256_set1_epi32(w.tx1);
    const __m256i top = _mm256_set1_epi32(w.ty0), bottom = _mm256_set1_epi32(w.ty1);
    const __m256i stride = _mm256_set1_epi32(w.stride);
    const __m256i ma = _mm256_set1_epi32(static_cast<int>(w.ma));
    const __m256i colour = _mm256_set1_epi32(0x00ffffff), unit = _mm256_set1_epi32(1);
    const bool faded = w.ma != 255;
    for (int k = 0; k < n; k += 8) {
        const __m256 c = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(k)), lane);
        const __m256 ss =
            _mm256_add_ps(_mm256_set1_ps(w.ss), _mm256_mul_ps(c, _mm256_set1_ps(w.dsx)));
        const __m256 tt =
            _mm256_add_ps(_mm256_set1_ps(w.tt), _mm256_mul_ps(c, _mm256_set1_ps(w.dtx)));
        const __m256 uu =
            _mm256_add_ps(_mm256_set1_ps(w.uu), _mm256_mul_ps(c, _mm256_set1_ps(w.ux)));
        const __m256 vv =
            _mm256_add_ps(_mm256_set1_ps(w.vv), _mm256_mul_ps(c, _mm256_set1_ps(w.vx)));
        __m256 inside =
            _mm256_and_ps(_mm256_cmp_ps(ss, zero, _CMP_GE_OQ), _mm256_cmp_ps(ss, one, _CMP_LT_OQ));
        inside = _mm256_and_ps(inside, _mm256_and_ps(_mm256_cmp_ps(tt, zero, _CMP_GE_OQ),
                                                     _mm256_cmp_ps(tt, one, _CMP_LT_OQ)));
        const __m256i tu = _mm256_min_epi32(_mm256_max_epi32(_mm256_cvttps_epi32(uu), lo), hi);
        const __m256i tv = _mm256_min_epi32(_mm256_max_epi32(_mm256_cvttps_epi32(vv), top), bottom);
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(tv, stride), tu);
        __m256i p = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(),
                                                reinterpret_cast<const int*>(w.texels), at,
                                                _mm256_castps_si256(inside), 4);
        if (faded) {
            // modulate(a, ma): x = a * ma, (x + 1 + (x >> 8)) >> 8
            const __m256i x = _mm256_mullo_epi32(_mm256_srli_epi32(p, 24), ma);
            const __m256i a = _mm256_srli_epi32(
                _mm256_add_epi32(_mm256_add_epi32(x, unit), _mm256_srli_epi32(x, 8)), 8);
            p = _mm256_or_si256(_mm256_and_si256(p, colour), _mm256_slli_epi32(a, 24));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(into + k), p);
    }
}
#endif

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
    const bool white = mr == 255 && mg == 255 && mb == 255;
    const bool plain = white && ma == 255;
    constexpr int kChunk = 256;
#ifdef ZE_TURNED_X86
    const bool avx2 = hasAvx2();
#endif
    const int stride = pitch / 4;
    // The texel a pixel takes (0 outside the quad), modulated by the colour.
    auto texelAt = [&](float ss, float tt, float uu, float vv) __attribute__((always_inline)) {
        if (ss < 0 || ss >= 1 || tt < 0 || tt >= 1) return 0u;
        const int tu = std::clamp(static_cast<int>(uu), tx0, tx1);
        const int tv = std::clamp(static_cast<int>(vv), ty0, ty1);
        const uint32_t p = texels[static_cast<ptrdiff_t>(tv) * stride + tu];
        if (plain || p < 0x01000000u) return p;
        const uint32_t a = modulate(p >> 24, ma);
        if (white) return (p & 0x00ffffffu) | a << 24;
        return modulate(p & 0xffu, mr) | modulate((p >> 8) & 0xffu, mg) << 8 |
               modulate((p >> 16) & 0xffu, mb) << 16 | a << 24;
    };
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
        if (blend == SDL_BLENDMODE_BLEND) {
            // A row's texels gathered, then blended by the window's blended rows (the same
            // arithmetic, several pixels at once).
            uint32_t gathered[kChunk + 8];
            for (int c = c0; c < c1;) {
                const int n = std::min(kChunk, c1 - c);
#ifdef ZE_TURNED_X86
                if (white && avx2) {
                    const Walk walk{ss,  tt,  uu,  vv,  dsx,    dtx,    ux, vx,
                                    tx0, tx1, ty0, ty1, texels, stride, ma};
                    gatherAvx2(walk, n, gathered);
                    const float step = static_cast<float>(n);
                    ss += dsx * step, tt += dtx * step, uu += ux * step, vv += vx * step;
                } else
#endif
                    for (int k = 0; k < n; ++k, ss += dsx, tt += dtx, uu += ux, vv += vx)
                        gathered[k] = texelAt(ss, tt, uu, vv);
                blit::blendRow(gathered, row + c, n);
                c += n;
            }
            continue;
        }
        for (int c = c0; c < c1; ++c, ss += dsx, tt += dtx, uu += ux, vv += vx) {
            const uint32_t p = texelAt(ss, tt, uu, vv);
            const uint32_t a = p >> 24;
            if (a == 0) continue;  // leaves the output as it is
            row[c] = addOver(p & 0xffu, (p >> 8) & 0xffu, (p >> 16) & 0xffu, a, row[c]);
        }
    }
    return true;
}

}  // namespace ze::turned
