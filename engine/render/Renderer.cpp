#include "engine/render/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <tuple>

#include "engine/base/Log.h"
#include "engine/render/SoftwareBlit.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TurnedCopy.h"

namespace ze {

namespace {
std::vector<Renderer*>& liveRenderers() {
    static auto* v = new std::vector<Renderer*>();
    return *v;
}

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

struct Renderer::Cached {
    SDL_Texture* texture = nullptr;
    uint64_t generation = 0;
    bool target = false;
    // Rows [opaqueTop, opaqueBottom) whose every pixel is fully opaque (software renderers
    // look): drawn at full alpha, those are copied without blending, which is the same and
    // several times quicker (the map's pictures are opaque but for their edges).
    int opaqueTop = 0, opaqueBottom = 0;
    // The software renderer's own pixels of the texture, for the window's own blits (null
    // when they are not used).
    const uint32_t* pixels = nullptr;
    int pitch = 0;
    // Of each row of the whole texture, with `pixels`: noted the first time it is drawn
    // across its whole width (a sheet drawn only in frames never needs them).
    std::vector<RowSpan> spans;
    bool spansKnown = false;
};

// One draw call as SDL is given it.
struct Renderer::Draw {
    enum Kind : uint8_t { Fill, Copy, Geometry };
    Kind kind = Geometry;
    bool exact = false;                   // its pixels do not depend on where a clip cuts it
    int opaqueTop = 0, opaqueBottom = 0;  // rows of `src` (from its top) copied unblended
    bool clipped = false;
    Texture2D* picture = nullptr;  // retained while the draw is kept for the frame
    SDL_Texture* texture = nullptr;
    SDL_Rect src{};
    SDL_FRect dst{};
    double angle = 0;
    int flip = 0;
    SDL_Color color{};
    int blend = 0, scale = 0;
    int firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
    SDL_Rect clip{};
    SDL_Rect bounds{};  // output pixels it may touch
    SDL_Rect from{};    // the part of the picture drawn, and how it was flipped, before a
    int fromFlip = 0;   // prepared copy took its place
    bool prepared = false;
    const uint32_t* pixels = nullptr;  // the texture's pixels for the window's own blits
    int pitch = 0;
    const RowSpan* spans = nullptr;  // the texture's rows (when `src` spans its whole width)
    uint64_t hash = 0;
};

struct Renderer::TargetState {
    Texture2D* texture;
    SDL_Texture* previousTarget;
    AffineTransform previousView;
    std::vector<ClipRect> previousClips;
};

Renderer::Renderer() {
    liveRenderers().push_back(this);
}

Renderer::~Renderer() {
    auto& live = liveRenderers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (TargetState* t : m_targets) {
        t->texture->release();
        delete t;
    }
    m_targets.clear();
    for (Draw& d : m_frameDraws)
        if (d.picture) d.picture->release();
    m_frameDraws.clear();
    dropPrepared(nullptr);
    for (SDL_Texture* t : m_graveyard) SDL_DestroyTexture(t);
    m_graveyard.clear();
    for (auto& kv : m_cache) {
        if (kv.second->texture) {
            if (kv.second->target &&
                const_cast<Texture2D*>(kv.first)->getBackendHandle() == kv.second->texture)
                const_cast<Texture2D*>(kv.first)->setBackendHandle(nullptr);
            SDL_DestroyTexture(kv.second->texture);
        }
        delete kv.second;
    }
    m_cache.clear();
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_offscreen) SDL_FreeSurface(m_offscreen);
}

namespace {

// The GL_RENDERER string of the current context of a GL renderer ("" when not GL).
std::string glRendererName(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6))
        return "";
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return "";
    const unsigned char* name = getString(0x1F01);  // GL_RENDERER
    return name ? reinterpret_cast<const char*>(name) : "";
}

bool isSoftwareRasteriser(const std::string& glName) {
    std::string lower = glName;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

// The window's own blits read the renderer's copy of each picture: only where SDL keeps it in
// the format it is given (no conversion behind the texture).
bool takesRgba32(const SDL_RendererInfo& info) {
    for (Uint32 i = 0; i < info.num_texture_formats; ++i)
        if (info.texture_formats[i] == SDL_PIXELFORMAT_RGBA32) return true;
    return false;
}

SDL_Renderer* createSoftware(SDL_Window* window) {
    // Straight to the window's own framebuffer (X11 shared memory), not through a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace

Renderer* Renderer::createForWindow(SDL_Window* window, bool vsync, Kind kind, std::string* why) {
    if (!window) return nullptr;
    std::string reason;
    SDL_Renderer* r = nullptr;
    if (kind == Kind::Software) {
        reason = "asked for";
    } else {
        Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
        if (vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
        r = SDL_CreateRenderer(window, -1, flags);
        if (!r) {
            reason = std::string("no accelerated renderer (") + SDL_GetError() + ")";
        } else {
            std::string gl = glRendererName(r);
            if (kind == Kind::Auto && isSoftwareRasteriser(gl)) {
                reason = "the accelerated renderer is " + gl +
                         ", a software rasteriser; SDL's software renderer costs less";
                SDL_DestroyRenderer(r);
                r = nullptr;
            } else {
                reason = kind == Kind::Auto ? "accelerated" : "asked for";
                if (!gl.empty()) reason += " on " + gl;
            }
        }
    }
    if (!r) r = createSoftware(window);
    if (!r) {
        ZLOGE("Renderer: cannot create a renderer: %s", SDL_GetError());
        return nullptr;
    }
    auto* out = new Renderer();
    out->m_renderer = r;
    out->m_releasePixels = true;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) == 0)
        out->m_software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    out->m_partial = out->m_software;
    out->m_direct = out->m_software && takesRgba32(info);
    out->m_turnedOn = true;
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    if (why) *why = reason;
    return out;
}

std::string Renderer::getName() const {
    SDL_RendererInfo info;
    if (m_renderer && SDL_GetRendererInfo(m_renderer, &info) == 0 && info.name) return info.name;
    return "";
}

Renderer* Renderer::createOffscreen(int width, int height, bool windowFormat) {
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(
        0, width, height, 32, windowFormat ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        ZLOGE("Renderer: cannot create a %dx%d surface: %s", width, height, SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    if (!r) {
        ZLOGE("Renderer: cannot create a software renderer: %s", SDL_GetError());
        SDL_FreeSurface(s);
        return nullptr;
    }
    auto* out = new Renderer();
    out->m_renderer = r;
    out->m_offscreen = s;
    out->m_software = true;
    SDL_RendererInfo info;
    if (windowFormat && SDL_GetRendererInfo(r, &info) == 0) out->m_direct = takesRgba32(info);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    return out;
}

int Renderer::getOutputWidth() const {
    if (!m_targets.empty()) return m_targets.back()->texture->getPixelsWide();
    int w = 0, h = 0;
    if (m_renderer) SDL_GetRendererOutputSize(m_renderer, &w, &h);
    return w;
}

int Renderer::getOutputHeight() const {
    if (!m_targets.empty()) return m_targets.back()->texture->getPixelsHigh();
    int w = 0, h = 0;
    if (m_renderer) SDL_GetRendererOutputSize(m_renderer, &w, &h);
    return h;
}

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

namespace {

// The longest run of rows of an RGBA32 surface whose every pixel is fully opaque, as
// [*top, *bottom) (empty when there is none).
void opaqueRows(SDL_Surface* surf, int* top, int* bottom) {
    *top = *bottom = 0;
    if (!surf || surf->format->format != SDL_PIXELFORMAT_RGBA32) return;
    int runStart = 0;
    for (int y = 0; y <= surf->h; ++y) {
        bool opaque = y < surf->h;
        if (opaque) {
            const auto* row =
                static_cast<const Uint8*>(surf->pixels) + static_cast<size_t>(y) * surf->pitch;
            for (int x = 0; x < surf->w && opaque; ++x) opaque = row[x * 4 + 3] == 255;
        }
        if (opaque) continue;
        if (y - runStart > *bottom - *top) *top = runStart, *bottom = y;
        runStart = y + 1;
    }
}

// Each row's pixels that show (from the first to the last of alpha above 0) and its longest
// run of opaque ones, for pixels of RGBA32 `w` wide (none wider than a span can hold).
std::vector<Renderer::RowSpan> rowSpans(const uint32_t* pixels, int pitch, int w, int h) {
    std::vector<Renderer::RowSpan> spans;
    if (!pixels || w <= 0 || h <= 0 || w > 32767) return spans;
    spans.resize(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = pixels + static_cast<ptrdiff_t>(y) * (pitch / 4);
        int lo = 0, hi = w;
        while (lo < w && (row[lo] >> 24) == 0) ++lo;
        while (hi > lo && (row[hi - 1] >> 24) == 0) --hi;
        int bestLo = lo, bestHi = lo;
        for (int x = lo; x < hi;) {
            if ((row[x] >> 24) != 255) {
                ++x;
                continue;
            }
            int start = x;
            while (x < hi && (row[x] >> 24) == 255) ++x;
            if (x - start > bestHi - bestLo) bestLo = start, bestHi = x;
        }
        spans[static_cast<size_t>(y)] =
            Renderer::RowSpan{static_cast<int16_t>(lo), static_cast<int16_t>(bestLo),
                              static_cast<int16_t>(bestHi), static_cast<int16_t>(hi)};
    }
    return spans;
}

// The software renderer's own pixels of a streaming texture just given `surf`'s pixels (its
// lock hands out the texture's surface), or null when they are not those pixels.
const uint32_t* ownPixels(SDL_Texture* tex, const SDL_Surface* surf, int* pitch) {
    void* p = nullptr;
    if (SDL_LockTexture(tex, nullptr, &p, pitch) != 0) return nullptr;
    bool same = p && *pitch % 4 == 0;
    for (int y = 0; same && y < surf->h; ++y)
        same = std::memcmp(static_cast<const uint8_t*>(p) + static_cast<ptrdiff_t>(y) * *pitch,
                           static_cast<const uint8_t*>(surf->pixels) +
                               static_cast<ptrdiff_t>(y) * surf->pitch,
                           static_cast<size_t>(surf->w) * 4) == 0;
    SDL_UnlockTexture(tex);
    return same ? static_cast<const uint32_t*>(p) : nullptr;
}

}  // namespace

Renderer::Cached* Renderer::cachedFor(Texture2D* texture, bool asTarget) {
    SDL_Surface* surf = texture->getSurface();
    auto it = m_cache.find(texture);
    Cached* c = it != m_cache.end() ? it->second : nullptr;
    if (!surf) {
        // Pixels given up after the upload: the copy held here is the picture; without one
        // (another renderer, or this one after a reset) they are decoded again.
        if (c && c->texture && !asTarget) return c;
        if (!texture->restorePixels()) return nullptr;
        surf = texture->getSurface();
    }
    if (c && asTarget && !c->target) {
        // Promote a static copy to a render-target texture.
        dropPrepared(c->texture);
        destroyTexture(c->texture);
        c->texture = nullptr;
    }
    if (!c) {
        c = new Cached();
        m_cache[texture] = c;
    }
    if (!c->texture) {
        bool target = asTarget || c->target;
        c->texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32,
                                       target     ? SDL_TEXTUREACCESS_TARGET
                                       : m_direct ? SDL_TEXTUREACCESS_STREAMING
                                                  : SDL_TEXTUREACCESS_STATIC,
                                       surf->w, surf->h);
        if (!c->texture) {
            ZLOGE("Renderer: cannot create a %dx%d texture: %s", surf->w, surf->h, SDL_GetError());
            m_cache.erase(texture);
            delete c;
            return nullptr;
        }
        c->target = target;
        SDL_UpdateTexture(c->texture, nullptr, surf->pixels, surf->pitch);
        c->pixels = m_direct && !target ? ownPixels(c->texture, surf, &c->pitch) : nullptr;
        retireSpans(&c->spans);
        c->spansKnown = false;
        c->generation = texture->getGeneration();
        c->opaqueTop = c->opaqueBottom = 0;
        if (m_software && !target) opaqueRows(surf, &c->opaqueTop, &c->opaqueBottom);
        if (target) texture->setBackendHandle(c->texture);
        if (m_releasePixels && !target && texture->isPixelsReleasable()) texture->releasePixels();
    } else if (c->generation != texture->getGeneration()) {
        dropPrepared(c->texture);
        SDL_UpdateTexture(c->texture, nullptr, surf->pixels, surf->pitch);
        c->pixels = m_direct && !c->target ? ownPixels(c->texture, surf, &c->pitch) : nullptr;
        retireSpans(&c->spans);
        c->spansKnown = false;
        c->generation = texture->getGeneration();
        c->opaqueTop = c->opaqueBottom = 0;
        if (m_software && !c->target) opaqueRows(surf, &c->opaqueTop, &c->opaqueBottom);
    }
    return c;
}

SDL_Texture* Renderer::textureFor(Texture2D* texture) {
    if (!texture || !m_renderer) return nullptr;
    Cached* c = cachedFor(texture, false);
    return c ? c->texture : nullptr;
}

void Renderer::destroyTexture(SDL_Texture* t) {
    if (!t) return;
    if (m_recording)
        m_graveyard.push_back(t);  // a kept draw may still name it
    else
        SDL_DestroyTexture(t);
}

void Renderer::retireSpans(std::vector<RowSpan>* spans) {
    // A kept draw of this frame may still read them (moving keeps their memory where it is).
    if (m_recording && !spans->empty()) m_spanGraveyard.push_back(std::move(*spans));
    spans->clear();
}

void Renderer::drop(const Texture2D* texture) {
    auto it = m_cache.find(texture);
    if (it == m_cache.end()) return;
    if (it->second->texture) {
        dropPrepared(it->second->texture);
        destroyTexture(it->second->texture);
    }
    retireSpans(&it->second->spans);
    delete it->second;
    m_cache.erase(it);
}

void Renderer::reloadAllTextures() {
    dropPrepared(nullptr);
    for (auto& [texture, cached] : m_cache) {
        destroyTexture(cached->texture);
        if (cached->target) const_cast<Texture2D*>(texture)->setBackendHandle(nullptr);
        retireSpans(&cached->spans);
        delete cached;
    }
    m_cache.clear();
    m_invalid = true;
}

void Renderer::forgetTexture(Texture2D* texture) {
    for (Renderer* r : liveRenderers()) r->drop(texture);
}

void Renderer::drawTriangles(Texture2D* texture, const Vertex* vertices, int vertexCount,
                             const int* indices, int indexCount, BlendFunc blend) {
    drawTriangles(texture, vertices, vertexCount, indices, indexCount, blend,
                  texture ? texture->getFilter() : TextureFilter::Linear);
}

namespace {

SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect r;
    if (!SDL_IntersectRect(&a, &b, &r)) return SDL_Rect{0, 0, 0, 0};
    return r;
}

bool contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// Output pixels a shape within these float bounds may touch, with a pixel to spare for
// filtering and rounding.
SDL_Rect pixelBounds(float x0, float y0, float x1, float y1) {
    int ix0 = static_cast<int>(std::floor(x0)) - 1, iy0 = static_cast<int>(std::floor(y0)) - 1;
    int ix1 = static_cast<int>(std::ceil(x1)) + 1, iy1 = static_cast<int>(std::ceil(y1)) + 1;
    return SDL_Rect{ix0, iy0, ix1 - ix0, iy1 - iy0};
}

struct Hasher {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
};

}  // namespace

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

void Renderer::prepareCopy(Cached* c, Draw* d) {
    // SDL's software renderer draws a copy at the whole pixels of its destination, cut to
    // whole numbers. A size a rounding error short of a whole number (1599.9997 where a
    // picture 1600 high scrolls) is taken as that number, so the size stays put.
    int outW = static_cast<int>(d->dst.w + 1e-3f), outH = static_cast<int>(d->dst.h + 1e-3f);
    if (d->angle == 0.0) {
        // A copy at another size than its picture's is drawn at its size rounded, about the
        // same centre, at whole pixels: cutting both its origin and its size left it up to a
        // pixel short of its far edge, so a picture ending on the output's bottom or right edge
        // left the last row or column showing what lay under it.
        auto fit = [](float& at, float& length, int& out, int own) {
            if (out != own) {
                out = static_cast<int>(std::lround(length));
                at = static_cast<float>(std::lround(at + (length - static_cast<float>(out)) / 2));
            }
            length = static_cast<float>(out);
        };
        fit(d->dst.x, d->dst.w, outW, d->src.w);
        fit(d->dst.y, d->dst.h, outH, d->src.h);
    }
    d->from = d->src;
    d->fromFlip = d->flip;
    const Prepared* preparedFrom = nullptr;
    if (m_preparedCopies && d->angle == 0.0 && outW > 0 && outH > 0 &&
        (d->flip != SDL_FLIP_NONE || outW != d->src.w || outH != d->src.h)) {
        if (const Prepared* copy =
                preparedCopy(d->texture, d->src, d->flip, outW, outH, d->scale)) {
            d->texture = copy->texture;
            d->src = SDL_Rect{0, 0, outW, outH};
            d->flip = SDL_FLIP_NONE;
            d->prepared = true;
            d->pixels = copy->pixels;
            d->pitch = copy->pitch;
            d->spans = copy->spans.empty() ? nullptr : copy->spans.data();
            preparedFrom = copy;
        }
    }
    d->exact = d->angle == 0.0 && d->flip == SDL_FLIP_NONE && outW == d->src.w && outH == d->src.h;
    if (!d->prepared && d->exact && c->pixels) {
        d->pixels = c->pixels;
        d->pitch = c->pitch;
        int textureW = 0, textureH = 0;
        SDL_QueryTexture(d->texture, nullptr, nullptr, &textureW, &textureH);
        if (d->src.x == 0 && d->src.w == textureW) {
            if (!c->spansKnown) {
                c->spans = rowSpans(c->pixels, c->pitch, textureW, textureH);
                c->spansKnown = true;
            }
            if (!c->spans.empty()) d->spans = c->spans.data();
        }
    }
    d->opaqueTop = d->opaqueBottom = 0;
    if (d->exact && d->color.a == 255 && d->blend == SDL_BLENDMODE_BLEND &&
        c->opaqueBottom > c->opaqueTop) {
        // The picture's opaque rows within what is drawn, as rows of what is drawn. A copy's
        // row samples the source rows about it (resampled, one to either side, mirrored when
        // flipped): only rows whose every such source row is opaque count.
        const SDL_Rect& f = d->from;
        if (!d->prepared) {
            d->opaqueTop = std::max(c->opaqueTop, f.y) - f.y;
            d->opaqueBottom = std::min(c->opaqueBottom, f.y + f.h) - f.y;
        } else if (preparedFrom && preparedFrom->opaqueTop >= 0) {
            d->opaqueTop = preparedFrom->opaqueTop, d->opaqueBottom = preparedFrom->opaqueBottom;
        } else {
            const double k = static_cast<double>(f.h) / outH;
            const bool mirrored = (d->fromFlip & SDL_FLIP_VERTICAL) != 0;
            int top = outH, bottom = 0;
            for (int r = 0; r < outH; ++r) {
                int at = mirrored ? outH - 1 - r : r;
                double centre = f.y + (at + 0.5) * k - 0.5;
                int lo = static_cast<int>(std::floor(centre - k)) - 1;
                int hi = static_cast<int>(std::ceil(centre + k)) + 1;
                if (lo >= c->opaqueTop && hi < c->opaqueBottom) {
                    top = std::min(top, r);
                    bottom = r + 1;
                }
            }
            if (bottom > top) d->opaqueTop = top, d->opaqueBottom = bottom;
            // The same for every draw of this copy (it goes with its picture's pixels).
            if (preparedFrom)
                preparedFrom->opaqueTop = d->opaqueTop,
                preparedFrom->opaqueBottom = d->opaqueBottom;
        }
        if (d->opaqueBottom <= d->opaqueTop) d->opaqueTop = d->opaqueBottom = 0;
    }
    if (d->angle == 0.0) {
        // The pixels SDL fills: from the origin cut to whole numbers (towards zero, as SDL
        // does), the cut size; a plain copy fills exactly those.
        int x = static_cast<int>(d->dst.x), y = static_cast<int>(d->dst.y);
        d->bounds =
            d->exact ? SDL_Rect{x, y, outW, outH} : SDL_Rect{x - 1, y - 1, outW + 2, outH + 2};
    }
}

bool Renderer::PreparedKey::operator<(const PreparedKey& o) const {
    return std::tie(source, x, y, w, h, flip, outW, outH, scale) <
           std::tie(o.source, o.x, o.y, o.w, o.h, o.flip, o.outW, o.outH, o.scale);
}

namespace {
constexpr size_t kPreparedBudget = 24u << 20;  // bytes of prepared copies kept at most
}

const Renderer::Prepared* Renderer::preparedCopy(SDL_Texture* tex, const SDL_Rect& src, int flip,
                                                 int outW, int outH, int scale) {
    PreparedKey key{tex, src.x, src.y, src.w, src.h, flip, outW, outH, scale};
    auto it = m_prepared.find(key);
    if (it != m_prepared.end()) {
        it->second.lastUsed = m_frame;
        return &it->second;
    }
    size_t bytes = static_cast<size_t>(outW) * static_cast<size_t>(outH) * 4;
    if (bytes > kPreparedBudget) return nullptr;
    if (flip == SDL_FLIP_NONE) {
        // Only a size also drawn in this frame or the one before is kept: one that changes
        // every frame (a picture being scaled) is drawn as it is.
        auto seen = m_sightings.find(key);
        if (seen == m_sightings.end() || seen->second + 1 < m_frame) {
            if (m_sightings.size() > 4096) {
                for (auto s = m_sightings.begin(); s != m_sightings.end();)
                    s = s->second + 1 < m_frame ? m_sightings.erase(s) : std::next(s);
            }
            m_sightings[key] = m_frame;
            return nullptr;
        }
        m_sightings.erase(seen);
    }
    while (m_preparedBytes + bytes > kPreparedBudget && !m_prepared.empty()) {
        auto oldest = m_prepared.begin();
        for (auto i = m_prepared.begin(); i != m_prepared.end(); ++i)
            if (i->second.lastUsed < oldest->second.lastUsed) oldest = i;
        // Never one drawn in this frame or the last: what is drawn every frame stays, and
        // what does not fit is drawn as it is.
        if (oldest->second.lastUsed + 1 >= m_frame) return nullptr;
        destroyTexture(oldest->second.texture);
        retireSpans(&oldest->second.spans);
        m_preparedBytes -= oldest->second.bytes;
        m_prepared.erase(oldest);
    }
    SDL_Texture* copy =
        SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, outW, outH);
    if (!copy) return nullptr;
    // The picture copied as it is (no blending, no colour), mirrored and resampled.
    SDL_Texture* previousTarget = SDL_GetRenderTarget(m_renderer);
    const uint32_t* pixels = nullptr;
    int pixelsPitch = 0;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(tex, &blend);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(tex, static_cast<SDL_ScaleMode>(scale));
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    bool ok = SDL_SetRenderTarget(m_renderer, copy) == 0;
    if (ok) {
        SDL_RenderSetClipRect(m_renderer, nullptr);
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 0);
        SDL_RenderClear(m_renderer);
        SDL_Rect whole{0, 0, outW, outH};
        ok = SDL_RenderCopyEx(m_renderer, tex, &src, &whole, 0.0, nullptr,
                              static_cast<SDL_RendererFlip>(flip)) == 0;
        if (ok && m_direct) {
            // Read into a streaming texture, whose pixels the window's own blits can reach.
            SDL_Texture* plain = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32,
                                                   SDL_TEXTUREACCESS_STREAMING, outW, outH);
            void* p = nullptr;
            int pitch = 0;
            if (plain && SDL_LockTexture(plain, nullptr, &p, &pitch) == 0) {
                bool read = SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, p,
                                                 pitch) == 0;
                SDL_UnlockTexture(plain);
                if (read) {
                    SDL_DestroyTexture(copy);
                    copy = plain;
                    plain = nullptr;
                    pixels = static_cast<const uint32_t*>(p);
                    pixelsPitch = pitch;
                }
            }
            if (plain) SDL_DestroyTexture(plain);
        }
        SDL_SetRenderTarget(m_renderer, previousTarget);
        applyClip();
    }
    SDL_SetTextureBlendMode(tex, blend);
    if (!ok) {
        SDL_DestroyTexture(copy);
        return nullptr;
    }
    Prepared& made = m_prepared[key];
    made = Prepared{copy,   bytes,       m_frame,
                    pixels, pixelsPitch, rowSpans(pixels, pixelsPitch, outW, outH)};
    m_preparedBytes += bytes;
    return &made;
}

void Renderer::dropPrepared(SDL_Texture* source) {
    for (auto it = m_prepared.begin(); it != m_prepared.end();) {
        if (source && it->first.source != source) {
            ++it;
            continue;
        }
        destroyTexture(it->second.texture);
        retireSpans(&it->second.spans);
        m_preparedBytes -= it->second.bytes;
        it = m_prepared.erase(it);
    }
    for (auto it = m_sightings.begin(); it != m_sightings.end();)
        it = !source || it->first.source == source ? m_sightings.erase(it) : std::next(it);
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

void Renderer::fillUncovered(size_t index, const SDL_Rect& screen, const SDL_Rect* within) {
    // A fill (the frame's clear) is left out where a later draw covers it with opaque rows:
    // those pixels are the later draw's whatever the fill put there.
    const Draw& fill = m_frameDraws[index];
    SDL_Rect area = within ? intersect(screen, *within) : screen;
    if (fill.clipped) area = intersect(area, fill.clip);
    if (area.w <= 0 || area.h <= 0) return;
    std::vector<SDL_Rect> open{area}, next;
    constexpr size_t kMostPieces = 32;
    for (size_t j = index + 1; j < m_frameDraws.size() && !open.empty(); ++j) {
        const Draw& d = m_frameDraws[j];
        if (d.kind != Draw::Copy || d.opaqueBottom <= d.opaqueTop) continue;
        SDL_Rect cover{static_cast<int>(d.dst.x), static_cast<int>(d.dst.y) + d.opaqueTop, d.src.w,
                       d.opaqueBottom - d.opaqueTop};
        if (d.clipped) cover = intersect(cover, d.clip);
        if (cover.w <= 0 || cover.h <= 0) continue;
        next.clear();
        for (const SDL_Rect& r : open) {
            SDL_Rect c = intersect(r, cover);
            if (c.w <= 0 || c.h <= 0) {
                next.push_back(r);
                continue;
            }
            // What is left of r around c: the rows above and below, then the two sides.
            if (c.y > r.y) next.push_back(SDL_Rect{r.x, r.y, r.w, c.y - r.y});
            if (c.y + c.h < r.y + r.h)
                next.push_back(SDL_Rect{r.x, c.y + c.h, r.w, r.y + r.h - c.y - c.h});
            if (c.x > r.x) next.push_back(SDL_Rect{r.x, c.y, c.x - r.x, c.h});
            if (c.x + c.w < r.x + r.w)
                next.push_back(SDL_Rect{c.x + c.w, c.y, r.x + r.w - c.x - c.w, c.h});
        }
        if (next.size() > kMostPieces) break;  // not worth the pieces: filled as it is
        open.swap(next);
    }
    if (open.size() == 1 && open[0].x == area.x && open[0].y == area.y && open[0].w == area.w &&
        open[0].h == area.h) {
        execute(fill, nullptr, nullptr, within);
        return;
    }
    for (const SDL_Rect& r : open) execute(fill, nullptr, nullptr, &r);
}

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

void Renderer::setPartialRedraw(bool on) {
    m_partial = on && m_software;
    m_invalid = true;
}

void Renderer::beginFrame() {
    if (!m_renderer || !m_partial || m_recording || !m_targets.empty()) return;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m_renderer, &w, &h);
    if (w != m_lastW || h != m_lastH) m_invalid = true;
    m_lastW = w, m_lastH = h;
    m_recording = true;
}

void Renderer::endFrame() {
    if (!m_recording) return;
    drawChanged();
    m_recording = false;
    for (Draw& d : m_frameDraws)
        if (d.picture) d.picture->release();
    m_frameDraws.clear();
    m_frameVertices.clear();
    m_frameIndices.clear();
    for (SDL_Texture* t : m_graveyard) SDL_DestroyTexture(t);
    m_graveyard.clear();
    m_spanGraveyard.clear();
    applyClip();
}

void Renderer::drawChanged() {
    const int W = m_lastW, H = m_lastH;
    const auto* verts = reinterpret_cast<const SDL_Vertex*>(m_frameVertices.data());
    const int n = static_cast<int>(m_frameDraws.size());
    m_stats = FrameStats{};
    m_stats.draws = n;
    m_presentRects.clear();
    m_presentNothing = false;
    auto drawAll = [&](const SDL_Rect* within) {
        for (size_t i = 0; i < m_frameDraws.size(); ++i) {
            const Draw& d = m_frameDraws[i];
            if (within && !SDL_HasIntersection(&d.bounds, within)) continue;
            if (d.kind == Draw::Fill) {
                fillUncovered(i, SDL_Rect{0, 0, W, H}, within);
                continue;
            }
            execute(d, verts + d.firstVertex, m_frameIndices.data() + d.firstIndex, within);
        }
    };
    auto keep = [&] {
        m_lastDraws.clear();
        m_lastDraws.reserve(m_frameDraws.size());
        for (const Draw& d : m_frameDraws)
            m_lastDraws.push_back(Drawn{d.hash, d.bounds.x, d.bounds.y, d.bounds.w, d.bounds.h});
    };
    auto whole = [&] {
        drawAll(nullptr);
        m_stats.whole = true;
        m_stats.rects = 1;
        m_stats.pixels = static_cast<long long>(W) * H;
        m_invalid = false;
        keep();
    };
    if (m_invalid || W <= 0 || H <= 0) {
        whole();
        return;
    }

    // Which draws changed: each draw of this frame is matched with the first unmatched draw
    // of the last frame that is the same; draws left unmatched on either side changed, and so
    // did matched draws whose order changed (those not on the longest run kept in order).
    constexpr int kTile = 32;
    const int cols = (W + kTile - 1) / kTile, rows = (H + kTile - 1) / kTile;
    // The work lists are kept from frame to frame: a frame of the map has thousands of draws,
    // and lists that size allocated every frame would be fresh mappings each time.
    std::vector<unsigned char>& dirty = m_scratch.dirty;
    dirty.assign(static_cast<size_t>(cols) * rows, 0);
    bool any = false;
    auto mark = [&](int x, int y, int w, int h) {
        SDL_Rect r = intersect(SDL_Rect{x, y, w, h}, SDL_Rect{0, 0, W, H});
        if (r.w <= 0 || r.h <= 0) return;
        any = true;
        for (int ty = r.y / kTile; ty <= (r.y + r.h - 1) / kTile; ++ty)
            for (int tx = r.x / kTile; tx <= (r.x + r.w - 1) / kTile; ++tx)
                dirty[static_cast<size_t>(ty) * cols + tx] = 1;
    };
    // Both frames' draws sorted by hash (and by place among equal ones): the k-th draw of a
    // hash in this frame is matched with the k-th of the last frame.
    auto& last = m_scratch.last;
    auto& now = m_scratch.now;
    last.resize(m_lastDraws.size());
    for (size_t j = 0; j < m_lastDraws.size(); ++j)
        last[j] = {m_lastDraws[j].hash, static_cast<int>(j)};
    std::sort(last.begin(), last.end());
    now.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) now[static_cast<size_t>(i)] = {m_frameDraws[i].hash, i};
    std::sort(now.begin(), now.end());
    std::vector<char>& lastUsed = m_scratch.lastUsed;
    lastUsed.assign(m_lastDraws.size(), 0);
    std::vector<int>& matched = m_scratch.matched;
    matched.assign(static_cast<size_t>(n), -1);
    for (size_t a = 0, b = 0; a < now.size() && b < last.size();) {
        if (now[a].first < last[b].first) {
            ++a;
        } else if (last[b].first < now[a].first) {
            ++b;
        } else {
            matched[static_cast<size_t>(now[a].second)] = last[b].second;
            lastUsed[static_cast<size_t>(last[b].second)] = 1;
            ++a, ++b;
        }
    }
    // Longest increasing run of matched indices (patience sorting, with back links).
    std::vector<int>& tails = m_scratch.tails;
    std::vector<int>& tailAt = m_scratch.tailAt;
    std::vector<int>& parent = m_scratch.parent;
    tails.clear();
    tailAt.clear();
    parent.assign(static_cast<size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        if (matched[i] < 0) continue;
        int k = static_cast<int>(std::lower_bound(tails.begin(), tails.end(), matched[i]) -
                                 tails.begin());
        if (k == static_cast<int>(tails.size())) {
            tails.push_back(matched[i]);
            tailAt.push_back(i);
        } else {
            tails[k] = matched[i];
            tailAt[k] = i;
        }
        parent[i] = k > 0 ? tailAt[k - 1] : -1;
    }
    std::vector<char>& inOrder = m_scratch.inOrder;
    inOrder.assign(static_cast<size_t>(n), 0);
    for (int i = tailAt.empty() ? -1 : tailAt.back(); i >= 0; i = parent[i]) inOrder[i] = 1;
    for (int i = 0; i < n; ++i) {
        const Draw& d = m_frameDraws[i];
        if (matched[i] < 0 || !inOrder[i]) mark(d.bounds.x, d.bounds.y, d.bounds.w, d.bounds.h);
    }
    for (size_t j = 0; j < m_lastDraws.size(); ++j)
        if (!lastUsed[j]) {
            const Drawn& d = m_lastDraws[j];
            mark(d.x, d.y, d.w, d.h);
        }
    if (!any) {
        m_presentNothing = true;
        keep();
        return;
    }

    // The changed tiles as rectangles: runs along each row, joined with the same run of the
    // rows below.
    std::vector<SDL_Rect> rects;
    {
        std::vector<int> open;  // index into rects of the run ending at the row above, per run
        for (int ty = 0; ty < rows; ++ty) {
            std::vector<int> now;
            for (int tx = 0; tx < cols;) {
                if (!dirty[static_cast<size_t>(ty) * cols + tx]) {
                    ++tx;
                    continue;
                }
                int start = tx;
                while (tx < cols && dirty[static_cast<size_t>(ty) * cols + tx]) ++tx;
                SDL_Rect r{start * kTile, ty * kTile, (tx - start) * kTile, kTile};
                int joined = -1;
                for (int o : open)
                    if (rects[o].x == r.x && rects[o].w == r.w && rects[o].y + rects[o].h == r.y)
                        joined = o;
                if (joined >= 0) {
                    rects[joined].h += kTile;
                    now.push_back(joined);
                } else {
                    rects.push_back(r);
                    now.push_back(static_cast<int>(rects.size()) - 1);
                }
            }
            open = std::move(now);
        }
    }
    // Each rectangle costs a pass over the frame's draws: a few larger ones are cheaper than
    // many small ones. The pair whose union adds the least area is joined until few are left.
    auto joinUntil = [&rects](size_t most) {
        auto areaOf = [](const SDL_Rect& r) { return static_cast<long long>(r.w) * r.h; };
        while (rects.size() > most) {
            size_t bestA = 0, bestB = 1;
            long long best = -1;
            for (size_t a = 0; a < rects.size(); ++a)
                for (size_t b = a + 1; b < rects.size(); ++b) {
                    SDL_Rect u;
                    SDL_UnionRect(&rects[a], &rects[b], &u);
                    long long extra = areaOf(u) - areaOf(rects[a]) - areaOf(rects[b]);
                    if (best < 0 || extra < best) best = extra, bestA = a, bestB = b;
                }
            SDL_UnionRect(&rects[bestA], &rects[bestB], &rects[bestA]);
            rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestB));
        }
    };
    constexpr size_t kMostRects = 8;
    joinUntil(kMostRects);
    // A draw whose pixels depend on its clip is never cut by a rectangle's edge: the rectangle
    // grows to hold it. Rectangles that then overlap are joined, so that no draw is repeated
    // for nothing (a large scaled picture in several rectangles would be resampled in each),
    // and the joined one may need to grow again.
    const SDL_Rect screen{0, 0, W, H};
    for (SDL_Rect& r : rects) r = intersect(r, screen);
    for (bool changed = true; changed;) {
        changed = false;
        for (SDL_Rect& r : rects) {
            for (bool grew = true; grew;) {
                grew = false;
                for (const Draw& d : m_frameDraws) {
                    if (d.exact || !SDL_HasIntersection(&d.bounds, &r) || contains(r, d.bounds))
                        continue;
                    SDL_UnionRect(&r, &d.bounds, &r);
                    r = intersect(r, screen);
                    grew = changed = true;
                }
            }
        }
        for (size_t a = 0; a < rects.size(); ++a)
            for (size_t b = a + 1; b < rects.size();) {
                if (!SDL_HasIntersection(&rects[a], &rects[b])) {
                    ++b;
                    continue;
                }
                SDL_UnionRect(&rects[a], &rects[b], &rects[a]);
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(b));
                changed = true;
                b = a + 1;
            }
    }
    long long area = 0;
    for (const SDL_Rect& r : rects) area += static_cast<long long>(r.w) * r.h;
    if (area * 10 > static_cast<long long>(W) * H * 6) {
        whole();
        return;
    }
    for (const SDL_Rect& r : rects) {
        drawAll(&r);
        m_presentRects.insert(m_presentRects.end(), {r.x, r.y, r.w, r.h});
    }
    m_stats.rects = static_cast<int>(rects.size());
    m_stats.pixels = area;
    keep();
}

bool Renderer::beginTarget(Texture2D* target, const AffineTransform& worldToPixels, bool clear,
                           Color4B clearColor) {
    if (!m_renderer || !target || !target->getSurface()) return false;
    Cached* c = cachedFor(target, true);
    if (!c) return false;
    dropPrepared(c->texture);  // its pixels are about to change
    auto* state = new TargetState{target, SDL_GetRenderTarget(m_renderer), m_view, m_clips};
    if (SDL_SetRenderTarget(m_renderer, c->texture) != 0) {
        ZLOGE("Renderer: cannot render to a texture: %s", SDL_GetError());
        delete state;
        return false;
    }
    target->retain();
    m_targets.push_back(state);
    m_view = worldToPixels;
    m_clips.clear();
    applyClip();
    if (clear) this->clear(clearColor);
    return true;
}

void Renderer::endTarget() {
    if (m_targets.empty()) return;
    TargetState* state = m_targets.back();
    m_targets.pop_back();
    Texture2D* tex = state->texture;
    SDL_Surface* surf = tex->getSurface();
    if (surf) {
        SDL_RenderSetClipRect(m_renderer, nullptr);
        if (SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, surf->pixels,
                                 surf->pitch) != 0)
            ZLOGW("Renderer: cannot read the render target back: %s", SDL_GetError());
        tex->markDirty();
        auto it = m_cache.find(tex);
        if (it != m_cache.end()) it->second->generation = tex->getGeneration();  // already current
    }
    SDL_SetRenderTarget(m_renderer, state->previousTarget);
    m_view = state->previousView;
    m_clips = state->previousClips;
    applyClip();
    tex->release();
    delete state;
}

void Renderer::pushClip(const Rect& worldRect) {
    Rect px = rectApplyTransform(worldRect, m_view);
    ClipRect r{static_cast<int>(std::floor(px.getMinX() + 0.5f)),
               static_cast<int>(std::floor(px.getMinY() + 0.5f)), 0, 0};
    int x1 = static_cast<int>(std::floor(px.getMaxX() + 0.5f));
    int y1 = static_cast<int>(std::floor(px.getMaxY() + 0.5f));
    if (!m_clips.empty()) {
        const ClipRect& top = m_clips.back();
        r.x = std::max(r.x, top.x);
        r.y = std::max(r.y, top.y);
        x1 = std::min(x1, top.x + top.w);
        y1 = std::min(y1, top.y + top.h);
    }
    r.w = std::max(0, x1 - r.x);
    r.h = std::max(0, y1 - r.y);
    m_clips.push_back(r);
    applyClip();
}

void Renderer::popClip() {
    if (m_clips.empty()) return;
    m_clips.pop_back();
    applyClip();
}

void Renderer::applyClip() {
    if (!m_renderer) return;
    if (m_clips.empty()) {
        SDL_RenderSetClipRect(m_renderer, nullptr);
        return;
    }
    const ClipRect& c = m_clips.back();
    SDL_Rect r{c.x, c.y, std::max(c.w, 1), std::max(c.h, 1)};  // empty clips skip drawing instead
    SDL_RenderSetClipRect(m_renderer, &r);
}

void Renderer::present() {
    if (!m_renderer || !m_targets.empty()) return;
    ++m_frame;
    bool nothing = m_presentNothing;
    std::vector<SDL_Rect> rects;
    for (size_t i = 0; i + 3 < m_presentRects.size(); i += 4)
        rects.push_back(SDL_Rect{m_presentRects[i], m_presentRects[i + 1], m_presentRects[i + 2],
                                 m_presentRects[i + 3]});
    m_presentNothing = false;
    m_presentRects.clear();
    if (m_partial && !m_offscreen && (nothing || !rects.empty())) {
        // Only the rectangles redrawn go to the window.
        SDL_RenderFlush(m_renderer);
        if (nothing) return;
        SDL_Window* window = SDL_RenderGetWindow(m_renderer);
        if (window &&
            SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size())) == 0)
            return;
    }
    SDL_RenderPresent(m_renderer);
}

SDL_Surface* Renderer::readPixels() {
    if (!m_renderer) return nullptr;
    int w = getOutputWidth(), h = getOutputHeight();
    if (w <= 0 || h <= 0) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    if (SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) !=
        0) {
        ZLOGW("Renderer: cannot read pixels: %s", SDL_GetError());
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

}  // namespace ze
