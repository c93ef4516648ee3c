// The window's own blits: plain copies, and turned quads, drawn straight into a software
// window's framebuffer.
#include <algorithm>
#include <cmath>

#include "engine/render/RendererInternal.h"
#include "engine/render/SoftwareBlit.h"
#include "engine/render/TurnedCopy.h"

namespace ze {

using namespace renderer_detail;

SDL_Surface* Renderer::directOutput() {
    if (!m_direct || !m_directOn || !m_targets.empty() || SDL_GetRenderTarget(m_renderer))
        return nullptr;
    SDL_Surface* out = m_offscreen;
    if (!out) {
        SDL_Window* window = SDL_RenderGetWindow(m_renderer);
        out = window ? SDL_GetWindowSurface(window) : nullptr;
    }
    if (!out || out->format->format != SDL_PIXELFORMAT_RGB888 || SDL_MUSTLOCK(out)) return nullptr;
    return out;
}

void Renderer::blitDirect(const Draw& d, SDL_Surface* out, const SDL_Rect* clip) {
    // What SDL has been given so far goes first.
    SDL_RenderFlush(m_renderer);
    const int x = static_cast<int>(d.dst.x), y = static_cast<int>(d.dst.y);
    SDL_Rect area = intersect(SDL_Rect{x, y, d.src.w, d.src.h}, SDL_Rect{0, 0, out->w, out->h});
    if (clip) area = intersect(area, *clip);
    if (area.w <= 0 || area.h <= 0) return;
    ++m_stats.direct;
    const int stride = d.pitch / 4;
    for (int row = area.y; row < area.y + area.h; ++row) {
        const int r = row - y;  // row of what is drawn
        const uint32_t* from =
            d.pixels + static_cast<ptrdiff_t>(d.src.y + r) * stride + d.src.x + (area.x - x);
        auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) +
                                               static_cast<ptrdiff_t>(row) * out->pitch) +
                   area.x;
        if (d.blend == SDL_BLENDMODE_NONE || (r >= d.opaqueTop && r < d.opaqueBottom)) {
            blit::copyRow(from, to, area.w);
        } else if (d.spans) {
            // Only the pixels that show, the opaque run among them copied: pixels of alpha 0
            // leave the output as it is.
            const RowSpan& span = d.spans[d.src.y + r];
            const int x0 = area.x - x, x1 = x0 + area.w;  // the part drawn, in the picture
            const int a = std::max(x0, static_cast<int>(span.lo));
            const int b = std::min(x1, static_cast<int>(span.hi));
            if (a >= b) continue;
            const int o0 = std::clamp(static_cast<int>(span.opaqueLo), a, b);
            const int o1 = std::clamp(static_cast<int>(span.opaqueHi), o0, b);
            if (o0 > a) blit::blendRow(from + (a - x0), to + (a - x0), o0 - a);
            if (o1 > o0) blit::copyRow(from + (o0 - x0), to + (o0 - x0), o1 - o0);
            if (b > o1) blit::blendRow(from + (o1 - x0), to + (o1 - x0), b - o1);
        } else {
            blit::blendRow(from, to, area.w);
        }
    }
}

bool Renderer::turnedCopy(const Draw& d, const void* verts, const SDL_Rect* clip) {
    SDL_Surface* out = directOutput();
    int w = 0, h = 0;
    if (!out || SDL_QueryTexture(d.texture, nullptr, nullptr, &w, &h) != 0) return false;
    SDL_RenderFlush(m_renderer);  // what SDL has been given so far goes first
    if (!turned::drawQuad(out, d.pixels, d.pitch, w, h, static_cast<const SDL_Vertex*>(verts),
                          d.blend, clip))
        return false;
    ++m_stats.direct;
    return true;
}

bool Renderer::solidFill(const Draw& d, const void* verts, const SDL_Rect* clip) {
    SDL_Surface* out = directOutput();
    if (!out) return false;
    const auto* v = static_cast<const SDL_Vertex*>(verts);
    // Four corners on whole pixels, two by two on the same rows and columns, of one colour:
    // every pixel inside is covered, as SDL's rasteriser covers it.
    float xs[4], ys[4];
    for (int i = 0; i < 4; ++i) {
        const SDL_Color& a = v[0].color;
        const SDL_Color& b = v[i].color;
        if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a) return false;
        xs[i] = std::nearbyint(v[i].position.x), ys[i] = std::nearbyint(v[i].position.y);
        if (std::fabs(xs[i] - v[i].position.x) > 1e-3f ||
            std::fabs(ys[i] - v[i].position.y) > 1e-3f)
            return false;
        if (std::fabs(xs[i]) > 1e6f || std::fabs(ys[i]) > 1e6f) return false;
    }
    const float x0 = std::min({xs[0], xs[1], xs[2], xs[3]}),
                x1 = std::max({xs[0], xs[1], xs[2], xs[3]});
    const float y0 = std::min({ys[0], ys[1], ys[2], ys[3]}),
                y1 = std::max({ys[0], ys[1], ys[2], ys[3]});
    for (int i = 0; i < 4; ++i)
        if ((xs[i] != x0 && xs[i] != x1) || (ys[i] != y0 && ys[i] != y1)) return false;
    // The corners must be the rectangle's four, each once (two triangles covering it).
    int seen = 0;
    for (int i = 0; i < 4; ++i) seen |= 1 << ((xs[i] == x1 ? 1 : 0) + (ys[i] == y1 ? 2 : 0));
    if (seen != 15 || x1 <= x0 || y1 <= y0) return false;
    SDL_Rect area = intersect(SDL_Rect{static_cast<int>(x0), static_cast<int>(y0),
                                       static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)},
                              SDL_Rect{0, 0, out->w, out->h});
    if (clip) area = intersect(area, *clip);
    SDL_RenderFlush(m_renderer);  // what SDL has been given so far goes first
    if (area.w <= 0 || area.h <= 0) return true;
    const SDL_Color& c = v[0].color;
    const uint32_t pixel = static_cast<uint32_t>(c.a) << 24 | static_cast<uint32_t>(c.b) << 16 |
                           static_cast<uint32_t>(c.g) << 8 | c.r;  // RGBA32 in memory order
    ++m_stats.direct;
    for (int row = area.y; row < area.y + area.h; ++row) {
        auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) +
                                               static_cast<ptrdiff_t>(row) * out->pitch) +
                   area.x;
        blit::fillRow(pixel, to, area.w);
    }
    return true;
}

}  // namespace ze
