// Drawing: triangles and quads turned into SDL draws (copies where a quad allows one), kept
// for the frame or executed at once.
#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/render/RendererInternal.h"
#include "engine/render/Texture2D.h"

namespace ze {

using namespace renderer_detail;

namespace {

SDL_BlendFactor toSDLFactor(uint32_t f, bool alpha) {
    switch (f) {
        case BF_ZERO:
            return SDL_BLENDFACTOR_ZERO;
        case BF_ONE:
            return SDL_BLENDFACTOR_ONE;
        case BF_SRC_COLOR:
            return alpha ? SDL_BLENDFACTOR_SRC_ALPHA : SDL_BLENDFACTOR_SRC_COLOR;
        case BF_ONE_MINUS_SRC_COLOR:
            return alpha ? SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA
                         : SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR;
        case BF_SRC_ALPHA:
            return SDL_BLENDFACTOR_SRC_ALPHA;
        case BF_ONE_MINUS_SRC_ALPHA:
            return SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
        case BF_DST_ALPHA:
            return SDL_BLENDFACTOR_DST_ALPHA;
        case BF_ONE_MINUS_DST_ALPHA:
            return SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA;
        case BF_DST_COLOR:
            return alpha ? SDL_BLENDFACTOR_DST_ALPHA : SDL_BLENDFACTOR_DST_COLOR;
        case BF_ONE_MINUS_DST_COLOR:
            return alpha ? SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA
                         : SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR;
        default:
            return SDL_BLENDFACTOR_ONE;
    }
}

}  // namespace

int Renderer::resolveBlend(BlendFunc blend) {
    if (blend == BlendFunc::ALPHA_NON_PREMULTIPLIED) return SDL_BLENDMODE_BLEND;
    if (blend == BlendFunc::DISABLE) return SDL_BLENDMODE_NONE;
    uint64_t key = (static_cast<uint64_t>(blend.src) << 32) | blend.dst;
    auto it = m_blendModes.find(key);
    if (it != m_blendModes.end()) return it->second;
    SDL_BlendMode custom = SDL_ComposeCustomBlendMode(
        toSDLFactor(blend.src, false), toSDLFactor(blend.dst, false), SDL_BLENDOPERATION_ADD,
        toSDLFactor(blend.src, true), toSDLFactor(blend.dst, true), SDL_BLENDOPERATION_ADD);
    SDL_BlendMode previous = SDL_BLENDMODE_BLEND;
    SDL_GetRenderDrawBlendMode(m_renderer, &previous);
    int mode;
    if (SDL_SetRenderDrawBlendMode(m_renderer, custom) == 0) {
        mode = custom;
    } else {
        mode = blend.dst == BF_ONE ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
        ZLOG("Renderer: blend (%u,%u) not supported here; using %s", blend.src, blend.dst,
             mode == SDL_BLENDMODE_ADD ? "ADD" : "BLEND");
    }
    SDL_SetRenderDrawBlendMode(m_renderer, previous);
    m_blendModes[key] = mode;
    return mode;
}

void Renderer::drawTriangles(Texture2D* texture, const Vertex* vertices, int vertexCount,
                             const int* indices, int indexCount, BlendFunc blend) {
    drawTriangles(texture, vertices, vertexCount, indices, indexCount, blend,
                  texture ? texture->getFilter() : TextureFilter::Linear);
}

void Renderer::drawTriangles(Texture2D* texture, const Vertex* vertices, int vertexCount,
                             const int* indices, int indexCount, BlendFunc blend,
                             TextureFilter filter) {
    if (!m_renderer || !vertices || vertexCount <= 0) return;
    if (!m_clips.empty() && (m_clips.back().w <= 0 || m_clips.back().h <= 0)) return;
    SDL_Texture* sdlTex = nullptr;
    Cached* c = nullptr;
    if (texture) {
        c = cachedFor(texture, false);
        if (!c) return;
        sdlTex = c->texture;
    }
    m_vertexBuffer.resize(sizeof(SDL_Vertex) * static_cast<size_t>(vertexCount));
    auto* out = reinterpret_cast<SDL_Vertex*>(m_vertexBuffer.data());
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int i = 0; i < vertexCount; ++i) {
        Vec2 p = m_view.apply(vertices[i].pos);
        out[i].position = SDL_FPoint{p.x, p.y};
        out[i].color = SDL_Color{vertices[i].color.r, vertices[i].color.g, vertices[i].color.b,
                                 vertices[i].color.a};
        out[i].tex_coord = SDL_FPoint{vertices[i].uv.x, vertices[i].uv.y};
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;  // a point that is no number
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    Draw d;
    d.picture = texture;
    d.texture = sdlTex;
    d.blend = resolveBlend(blend);
    d.scale = filter == TextureFilter::Nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
    // A point far beyond any output (a broken transform) keeps the draw from the copy paths,
    // which work in whole pixels.
    static constexpr float kFar = 1e7f;
    const bool far = x0 < -kFar || y0 < -kFar || x1 > kFar || y1 > kFar;
    auto near = [](float v) { return std::clamp(v, -kFar, kFar); };
    d.bounds = pixelBounds(near(x0), near(y0), near(x1), near(y1));
    {
        // Nothing to do for a draw wholly outside the output (the map's clouds far off).
        int ow = m_lastW, oh = m_lastH;
        if (!m_recording || !m_targets.empty()) SDL_GetRendererOutputSize(m_renderer, &ow, &oh);
        if (d.bounds.x >= ow || d.bounds.y >= oh || d.bounds.x + d.bounds.w <= 0 ||
            d.bounds.y + d.bounds.h <= 0)
            return;
    }
    static const int kQuad[6] = {0, 1, 2, 2, 1, 3};
    if (m_software && sdlTex && !far && vertexCount == 4 && indices && indexCount == 6 &&
        std::equal(indices, indices + 6, kQuad) && planQuad(sdlTex, out, &d)) {
        prepareCopy(c, &d);
    } else {
        d.kind = Draw::Geometry;
        d.vertexCount = vertexCount;
        d.indexCount = indices ? indexCount : 0;
        d.exact = !sdlTex;
        // A turned quad: drawn by the window's own blits where it can be (execute).
        if (c && c->pixels && !far && vertexCount == 4 && indices && indexCount == 6 &&
            std::equal(indices, indices + 6, kQuad))
            d.pixels = c->pixels, d.pitch = c->pitch;
    }
    submit(d, out, indices);
}

namespace {

// What the copy paths need of a quad: its texture rect in texels, its screen bounds, its one
// colour, and how each edge runs. False when the corners' colours differ or the rect is empty.
struct QuadShape {
    SDL_Rect src{};
    SDL_FRect bounds{};
    SDL_Color color{};
    float dxs, dys, dxt, dyt;  // screen change along edge 0→1 (s) and edge 0→2 (t)
    float du1, dv1, du2, dv2;  // texture change along the same edges
};

bool quadShape(SDL_Texture* tex, const SDL_Vertex* v, QuadShape* q) {
    for (int i = 1; i < 4; ++i) {
        const SDL_Color& a = v[0].color;
        const SDL_Color& b = v[i].color;
        if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a) return false;
    }
    q->color = v[0].color;
    q->dxs = v[1].position.x - v[0].position.x, q->dys = v[1].position.y - v[0].position.y;
    q->dxt = v[2].position.x - v[0].position.x, q->dyt = v[2].position.y - v[0].position.y;
    q->du1 = v[1].tex_coord.x - v[0].tex_coord.x, q->dv1 = v[1].tex_coord.y - v[0].tex_coord.y;
    q->du2 = v[2].tex_coord.x - v[0].tex_coord.x, q->dv2 = v[2].tex_coord.y - v[0].tex_coord.y;
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    auto lo = [v](auto field) {
        return std::min({field(v[0]), field(v[1]), field(v[2]), field(v[3])});
    };
    auto hi = [v](auto field) {
        return std::max({field(v[0]), field(v[1]), field(v[2]), field(v[3])});
    };
    auto u = [](const SDL_Vertex& x) { return x.tex_coord.x; };
    auto w = [](const SDL_Vertex& x) { return x.tex_coord.y; };
    auto px = [](const SDL_Vertex& x) { return x.position.x; };
    auto py = [](const SDL_Vertex& x) { return x.position.y; };
    q->src.x = static_cast<int>(std::lround(lo(u) * tw));
    q->src.y = static_cast<int>(std::lround(lo(w) * th));
    q->src.w = static_cast<int>(std::lround(hi(u) * tw)) - q->src.x;
    q->src.h = static_cast<int>(std::lround(hi(w) * th)) - q->src.y;
    q->bounds = SDL_FRect{lo(px), lo(py), hi(px) - lo(px), hi(py) - lo(py)};
    return q->src.w > 0 && q->src.h > 0;
}

}  // namespace

bool Renderer::planQuad(SDL_Texture* tex, const void* verts, Draw* d) {
    QuadShape q;
    if (!quadShape(tex, static_cast<const SDL_Vertex*>(verts), &q)) return false;
    const float e = 1e-3f, z = 1e-6f;
    // SDL's software renderer's own rectangle path for two triangles drops the last texel row
    // or column of a mirrored quad (as every quad drawn into a render target is, since targets
    // are stored upside down), and its triangle rasteriser is too coarse for small textures.
    // An axis-aligned quad whose texture axes follow the screen axes is drawn as a copy with
    // flips instead, which is exact.
    bool edge1X = std::fabs(q.dys) < e && std::fabs(q.dv1) < z && std::fabs(q.du1) > z;
    bool edge1Y = std::fabs(q.dxs) < e && std::fabs(q.du1) < z && std::fabs(q.dv1) > z;
    bool edge2X = std::fabs(q.dyt) < e && std::fabs(q.dv2) < z && std::fabs(q.du2) > z;
    bool edge2Y = std::fabs(q.dxt) < e && std::fabs(q.du2) < z && std::fabs(q.dv2) > z;
    d->kind = Draw::Copy;
    d->src = q.src;
    d->color = q.color;
    if ((edge1X && edge2Y) || (edge1Y && edge2X)) {
        float dxDu = edge1X ? q.dxs / q.du1 : q.dxt / q.du2;
        float dyDv = edge1Y ? q.dys / q.dv1 : q.dyt / q.dv2;
        d->flip = SDL_FLIP_NONE;
        if (dxDu < 0) d->flip |= SDL_FLIP_HORIZONTAL;
        if (dyDv < 0) d->flip |= SDL_FLIP_VERTICAL;
        d->dst = q.bounds;
        d->angle = 0;
        return true;
    }
    // A texture turned by a quarter (a rotated atlas frame, a sprite at ±90°), which SDL's
    // rectangle path gets wrong: drawn with a copy at 90° and the right flips (exact quarter
    // turns). Each quad edge must be axis-aligned on screen and in the texture, and each
    // screen axis must follow the other texture axis.
    bool edge1H = std::fabs(q.dys) < e && std::fabs(q.du1) < z && std::fabs(q.dv1) > z;
    bool edge1V = std::fabs(q.dxs) < e && std::fabs(q.dv1) < z && std::fabs(q.du1) > z;
    bool edge2H = std::fabs(q.dyt) < e && std::fabs(q.du2) < z && std::fabs(q.dv2) > z;
    bool edge2V = std::fabs(q.dxt) < e && std::fabs(q.dv2) < z && std::fabs(q.du2) > z;
    if (!((edge1H && edge2V) || (edge1V && edge2H))) return false;
    // Screen change per unit of u (along the edge where u varies) and per unit of v.
    float dyDu = edge1V ? q.dys / q.du1 : q.dyt / q.du2;
    float dxDv = edge1H ? q.dxs / q.dv1 : q.dxt / q.dv2;
    float ws = q.bounds.w, hs = q.bounds.h;
    float cx = q.bounds.x + ws / 2, cy = q.bounds.y + hs / 2;
    // Turned 90° clockwise (y down), texture u runs down the screen and v runs left.
    d->flip = SDL_FLIP_NONE;
    if (dyDu < 0) d->flip |= SDL_FLIP_HORIZONTAL;
    if (dxDv > 0) d->flip |= SDL_FLIP_VERTICAL;
    d->dst = SDL_FRect{cx - hs / 2, cy - ws / 2, hs, ws};
    d->angle = 90.0;
    return true;
}

void Renderer::drawQuad(Texture2D* texture, const Vec2 corners[4], const Rect& uvPixels,
                        Color4B color, BlendFunc blend) {
    Vertex v[4];
    float tw = texture ? static_cast<float>(std::max(1, texture->getPixelsWide())) : 1.f;
    float th = texture ? static_cast<float>(std::max(1, texture->getPixelsHigh())) : 1.f;
    float u0 = uvPixels.getMinX() / tw, u1 = uvPixels.getMaxX() / tw;
    float v0 = uvPixels.getMinY() / th, v1 = uvPixels.getMaxY() / th;
    Vec2 uv[4] = {{u0, v1}, {u1, v1}, {u0, v0}, {u1, v0}};  // BL, BR, TL, TR (uv y down)
    for (int i = 0; i < 4; ++i) {
        v[i].pos = corners[i];
        v[i].color = color;
        v[i].uv = uv[i];
    }
    static const int kIndices[6] = {0, 1, 2, 2, 1, 3};
    drawTriangles(texture, v, 4, kIndices, 6, blend);
}

void Renderer::clear(Color4B color) {
    if (!m_renderer) return;
    Draw d;
    d.kind = Draw::Fill;
    d.exact = true;
    d.color = SDL_Color{color.r, color.g, color.b, color.a};
    if (m_recording && m_targets.empty()) {
        d.bounds = SDL_Rect{0, 0, m_lastW, m_lastH};
        Hasher h;
        h.value(d.kind);
        h.value(d.color);
        d.hash = h.h;
        m_frameDraws.push_back(d);
        return;
    }
    // A clear fills the whole output, whatever the clip.
    SDL_SetRenderDrawColor(m_renderer, color.r, color.g, color.b, color.a);
    SDL_RenderClear(m_renderer);
}

void Renderer::submit(Draw& d, const void* verts, const int* indices) {
    if (!m_clips.empty()) {
        const ClipRect& c = m_clips.back();
        d.clipped = true;
        d.clip = SDL_Rect{c.x, c.y, c.w, c.h};
        d.bounds = intersect(d.bounds, d.clip);
    }
    if (!m_recording || !m_targets.empty()) {
        execute(d, verts, indices, nullptr);
        return;
    }
    d.bounds = intersect(d.bounds, SDL_Rect{0, 0, m_lastW, m_lastH});
    if (d.bounds.w <= 0 || d.bounds.h <= 0) return;  // nothing of it shows
    Hasher h;
    h.value(d.kind);
    h.value(d.picture ? d.picture->getGeneration() : 0);
    h.value(d.picture);
    if (d.kind == Draw::Copy) {
        h.value(d.from);
        h.value(d.fromFlip);
        h.value(d.prepared);
        if (d.exact) {
            // A plain copy's pixels follow only from where SDL puts it, in whole pixels: a
            // picture drifting by a fraction of a pixel shows nothing new.
            h.value(static_cast<int>(d.dst.x));
            h.value(static_cast<int>(d.dst.y));
            h.value(d.src.w);
            h.value(d.src.h);
        } else {
            h.value(d.dst);
        }
    } else {
        h.value(d.src);
        h.value(d.dst);
    }
    h.value(d.angle);
    h.value(d.flip);
    h.value(d.color);
    h.value(d.blend);
    h.value(d.scale);
    h.value(d.clipped);
    if (d.clipped) h.value(d.clip);
    if (d.kind == Draw::Geometry) {
        const auto* v = static_cast<const SDL_Vertex*>(verts);
        d.firstVertex = static_cast<int>(m_frameVertices.size() / sizeof(SDL_Vertex));
        m_frameVertices.insert(m_frameVertices.end(), reinterpret_cast<const unsigned char*>(v),
                               reinterpret_cast<const unsigned char*>(v + d.vertexCount));
        h.bytes(v, sizeof(SDL_Vertex) * static_cast<size_t>(d.vertexCount));
        d.firstIndex = static_cast<int>(m_frameIndices.size());
        if (d.indexCount > 0) {
            m_frameIndices.insert(m_frameIndices.end(), indices, indices + d.indexCount);
            h.bytes(indices, sizeof(int) * static_cast<size_t>(d.indexCount));
        }
    }
    d.hash = h.h;
    if (d.picture) d.picture->retain();
    m_frameDraws.push_back(d);
}

void Renderer::execute(const Draw& d, const void* verts, const int* indices,
                       const SDL_Rect* within) {
    SDL_Rect clip{};
    bool clipped = d.clipped || within;
    if (d.clipped && within)
        clip = intersect(d.clip, *within);
    else if (d.clipped)
        clip = d.clip;
    else if (within)
        clip = *within;
    if (clipped && (clip.w <= 0 || clip.h <= 0)) return;
    SDL_RenderSetClipRect(m_renderer, clipped ? &clip : nullptr);
    switch (d.kind) {
        case Draw::Fill:
            SDL_SetRenderDrawColor(m_renderer, d.color.r, d.color.g, d.color.b, d.color.a);
            if (clipped) {
                // SDL_RenderClear ignores the clip; a fill without blending is the same inside it.
                SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
                SDL_RenderFillRect(m_renderer, &clip);
                SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
            } else {
                SDL_RenderClear(m_renderer);
            }
            break;
        case Draw::Copy: {
            if (d.pixels && d.exact && d.color.r == 255 && d.color.g == 255 && d.color.b == 255 &&
                d.color.a == 255 &&
                (d.blend == SDL_BLENDMODE_BLEND || d.blend == SDL_BLENDMODE_NONE)) {
                if (SDL_Surface* out = directOutput()) {
                    blitDirect(d, out, clipped ? &clip : nullptr);
                    break;
                }
            }
            SDL_Texture* tex = d.texture;
            SDL_SetTextureScaleMode(tex, static_cast<SDL_ScaleMode>(d.scale));
            SDL_SetTextureColorMod(tex, d.color.r, d.color.g, d.color.b);
            SDL_SetTextureAlphaMod(tex, d.color.a);
            int rc = 0;
            if (d.opaqueBottom > d.opaqueTop) {
                // A plain copy in three bands: blended above and below the opaque rows, copied
                // in between. Each pixel of a plain copy is its own, so the bands make the
                // same picture as one copy.
                const int x = static_cast<int>(d.dst.x), y = static_cast<int>(d.dst.y);
                const int bands[4] = {0, d.opaqueTop, d.opaqueBottom, d.src.h};
                for (int b = 0; b < 3; ++b) {
                    int rows = bands[b + 1] - bands[b];
                    if (rows <= 0) continue;
                    SDL_SetTextureBlendMode(
                        tex, static_cast<SDL_BlendMode>(b == 1 ? SDL_BLENDMODE_NONE : d.blend));
                    SDL_Rect from{d.src.x, d.src.y + bands[b], d.src.w, rows};
                    SDL_Rect to{x, y + bands[b], d.src.w, rows};
                    rc |= SDL_RenderCopy(m_renderer, tex, &from, &to);
                }
            } else {
                SDL_SetTextureBlendMode(tex, static_cast<SDL_BlendMode>(d.blend));
                rc = SDL_RenderCopyExF(m_renderer, tex, &d.src, &d.dst, d.angle, nullptr,
                                       static_cast<SDL_RendererFlip>(d.flip));
            }
            SDL_SetTextureColorMod(tex, 255, 255, 255);
            SDL_SetTextureAlphaMod(tex, 255);
            if (rc != 0) ZLOG("Renderer: SDL_RenderCopyExF failed: %s", SDL_GetError());
            break;
        }
        case Draw::Geometry:
            if (d.pixels && m_turnedOn && d.texture &&
                turnedCopy(d, verts, clipped ? &clip : nullptr))
                break;
            if (!d.texture && d.vertexCount == 4 && d.blend == SDL_BLENDMODE_BLEND &&
                solidFill(d, verts, clipped ? &clip : nullptr))
                break;
            if (d.texture) {
                SDL_SetTextureBlendMode(d.texture, static_cast<SDL_BlendMode>(d.blend));
                SDL_SetTextureScaleMode(d.texture, static_cast<SDL_ScaleMode>(d.scale));
            } else {
                SDL_SetRenderDrawBlendMode(m_renderer, static_cast<SDL_BlendMode>(d.blend));
            }
            if (SDL_RenderGeometry(m_renderer, d.texture, static_cast<const SDL_Vertex*>(verts),
                                   d.vertexCount, d.indexCount > 0 ? indices : nullptr,
                                   d.indexCount) != 0)
                ZLOG("Renderer: SDL_RenderGeometry failed: %s", SDL_GetError());
            break;
    }
}

}  // namespace ze
