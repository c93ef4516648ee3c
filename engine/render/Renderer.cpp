#include "engine/render/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/render/Texture2D.h"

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
    unsigned generation = 0;
    bool target = false;
    int scaleMode = -1;
    int blendMode = -1;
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
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) == 0)
        out->m_software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    if (why) *why = reason;
    return out;
}

std::string Renderer::getName() const {
    SDL_RendererInfo info;
    if (m_renderer && SDL_GetRendererInfo(m_renderer, &info) == 0 && info.name) return info.name;
    return "";
}

Renderer* Renderer::createOffscreen(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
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

void Renderer::clear(Color4B color) {
    if (!m_renderer) return;
    SDL_SetRenderDrawColor(m_renderer, color.r, color.g, color.b, color.a);
    SDL_RenderClear(m_renderer);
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
        SDL_DestroyTexture(c->texture);
        c->texture = nullptr;
    }
    if (!c) {
        c = new Cached();
        m_cache[texture] = c;
    }
    if (!c->texture) {
        bool target = asTarget || c->target;
        c->texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32,
                                       target ? SDL_TEXTUREACCESS_TARGET : SDL_TEXTUREACCESS_STATIC,
                                       surf->w, surf->h);
        if (!c->texture) {
            ZLOGE("Renderer: cannot create a %dx%d texture: %s", surf->w, surf->h, SDL_GetError());
            m_cache.erase(texture);
            delete c;
            return nullptr;
        }
        c->target = target;
        c->scaleMode = -1;
        c->blendMode = -1;
        SDL_UpdateTexture(c->texture, nullptr, surf->pixels, surf->pitch);
        c->generation = texture->getGeneration();
        if (target) texture->setBackendHandle(c->texture);
        if (m_releasePixels && !target && texture->isPixelsReleasable()) texture->releasePixels();
    } else if (c->generation != texture->getGeneration()) {
        SDL_UpdateTexture(c->texture, nullptr, surf->pixels, surf->pitch);
        c->generation = texture->getGeneration();
    }
    return c;
}

SDL_Texture* Renderer::textureFor(Texture2D* texture) {
    if (!texture || !m_renderer) return nullptr;
    Cached* c = cachedFor(texture, false);
    return c ? c->texture : nullptr;
}

void Renderer::drop(const Texture2D* texture) {
    auto it = m_cache.find(texture);
    if (it == m_cache.end()) return;
    if (it->second->texture) SDL_DestroyTexture(it->second->texture);
    delete it->second;
    m_cache.erase(it);
}

void Renderer::reloadAllTextures() {
    for (auto& [texture, cached] : m_cache) {
        if (cached->texture) SDL_DestroyTexture(cached->texture);
        if (cached->target) const_cast<Texture2D*>(texture)->setBackendHandle(nullptr);
        delete cached;
    }
    m_cache.clear();
}

void Renderer::forgetTexture(Texture2D* texture) {
    for (Renderer* r : liveRenderers()) r->drop(texture);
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
    for (int i = 0; i < vertexCount; ++i) {
        Vec2 p = m_view.apply(vertices[i].pos);
        out[i].position = SDL_FPoint{p.x, p.y};
        out[i].color = SDL_Color{vertices[i].color.r, vertices[i].color.g, vertices[i].color.b,
                                 vertices[i].color.a};
        out[i].tex_coord = SDL_FPoint{vertices[i].uv.x, vertices[i].uv.y};
    }
    int mode = resolveBlend(blend);
    if (sdlTex) {
        if (c->blendMode != mode) {
            SDL_SetTextureBlendMode(sdlTex, static_cast<SDL_BlendMode>(mode));
            c->blendMode = mode;
        }
        int scale = filter == TextureFilter::Nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
        if (c->scaleMode != scale) {
            SDL_SetTextureScaleMode(sdlTex, static_cast<SDL_ScaleMode>(scale));
            c->scaleMode = scale;
        }
    } else {
        SDL_SetRenderDrawBlendMode(m_renderer, static_cast<SDL_BlendMode>(mode));
    }
    static const int kQuad[6] = {0, 1, 2, 2, 1, 3};
    if (m_software && sdlTex && vertexCount == 4 && indices && indexCount == 6 &&
        std::equal(indices, indices + 6, kQuad) &&
        (drawUprightQuad(sdlTex, out) || drawTransposedQuad(sdlTex, out)))
        return;
    if (SDL_RenderGeometry(m_renderer, sdlTex, out, vertexCount, indices,
                           indices ? indexCount : 0) != 0)
        ZLOG("Renderer: SDL_RenderGeometry failed: %s", SDL_GetError());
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

bool Renderer::copyQuad(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, double angle,
                        int flip, SDL_Color color) {
    SDL_SetTextureColorMod(tex, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(tex, color.a);
    int rc = SDL_RenderCopyExF(m_renderer, tex, &src, &dst, angle, nullptr,
                               static_cast<SDL_RendererFlip>(flip));
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    if (rc != 0) ZLOG("Renderer: SDL_RenderCopyExF failed: %s", SDL_GetError());
    return true;
}

bool Renderer::drawUprightQuad(SDL_Texture* tex, const void* verts) {
    // The software renderer's own rectangle path for two triangles drops the last texel row
    // or column of a mirrored quad (as every quad drawn into a render target is, since targets
    // are stored upside down). An axis-aligned quad whose texture axes follow the screen axes is
    // drawn as a copy with flips instead, which is exact.
    QuadShape q;
    if (!quadShape(tex, static_cast<const SDL_Vertex*>(verts), &q)) return false;
    const float e = 1e-3f, z = 1e-6f;
    // Edge 1 runs along screen x with u, edge 2 along screen y with v (or the other way round).
    bool edge1X = std::fabs(q.dys) < e && std::fabs(q.dv1) < z && std::fabs(q.du1) > z;
    bool edge1Y = std::fabs(q.dxs) < e && std::fabs(q.du1) < z && std::fabs(q.dv1) > z;
    bool edge2X = std::fabs(q.dyt) < e && std::fabs(q.dv2) < z && std::fabs(q.du2) > z;
    bool edge2Y = std::fabs(q.dxt) < e && std::fabs(q.du2) < z && std::fabs(q.dv2) > z;
    if (!((edge1X && edge2Y) || (edge1Y && edge2X))) return false;
    float dxDu = edge1X ? q.dxs / q.du1 : q.dxt / q.du2;
    float dyDv = edge1Y ? q.dys / q.dv1 : q.dyt / q.dv2;
    int flip = SDL_FLIP_NONE;
    if (dxDu < 0) flip |= SDL_FLIP_HORIZONTAL;
    if (dyDv < 0) flip |= SDL_FLIP_VERTICAL;
    return copyQuad(tex, q.src, q.bounds, 0.0, flip, q.color);
}

bool Renderer::drawTransposedQuad(SDL_Texture* tex, const void* verts) {
    // SDL's software renderer turns two triangles forming an axis-aligned rectangle into a
    // plain copy and gets a texture turned by a quarter (a rotated atlas frame, a sprite at
    // ±90°) wrong; its triangle rasteriser is too coarse for small textures. Such a quad is
    // drawn with SDL_RenderCopyEx at 90° and the right flips instead (exact quarter turns).
    QuadShape q;
    if (!quadShape(tex, static_cast<const SDL_Vertex*>(verts), &q)) return false;
    const float e = 1e-3f, z = 1e-6f;
    // Each quad edge must be axis-aligned on screen and in the texture, and each screen axis
    // must follow the other texture axis.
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
    int flip = SDL_FLIP_NONE;
    if (dyDu < 0) flip |= SDL_FLIP_HORIZONTAL;
    if (dxDv > 0) flip |= SDL_FLIP_VERTICAL;
    return copyQuad(tex, q.src, SDL_FRect{cx - hs / 2, cy - ws / 2, hs, ws}, 90.0, flip, q.color);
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

bool Renderer::beginTarget(Texture2D* target, const AffineTransform& worldToPixels, bool clear,
                           Color4B clearColor) {
    if (!m_renderer || !target || !target->getSurface()) return false;
    Cached* c = cachedFor(target, true);
    if (!c) return false;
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
    if (m_renderer && m_targets.empty()) SDL_RenderPresent(m_renderer);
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
