// The renderer's backend choice (a window's, accelerated or software, or an off-screen
// surface's), its life, and what it shows. The rest is in the files beside it, one a concern:
// the texture cache, the draws, prepared copies, partial redraw, the window's own blits, and
// render targets with clipping.
#include "engine/render/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/render/RendererInternal.h"

namespace ze {

using namespace renderer_detail;

// The list is never deleted, so it can still be used by a Renderer destroyed while static objects
// are being torn down.
std::vector<Renderer*>& renderer_detail::liveRenderers() {
    static auto* v = new std::vector<Renderer*>();
    return *v;
}

Renderer::Renderer() {
    liveRenderers().push_back(this);
}

// Leaves the list of live renderers first, then frees what hangs on the SDL renderer, then that
// renderer, and last the off-screen surface it draws into. SDL_DestroyRenderer also destroys the
// textures it still has, so destroying them after it would touch freed memory.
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
            // A target's texture was also set as the picture's backend handle. It is cleared only
            // while it still names this copy, so the picture is not left with a destroyed texture
            // and a different handle is not disturbed.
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
    // Compares the first six letters, so "opengles2" passes as well as "opengl".
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6))
        return "";
    using GetString = const unsigned char* (*)(unsigned);
    // Looked up through SDL at run time, so this code needs no GL header or library; it relies on
    // the renderer's context being current.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return "";
    const unsigned char* name = getString(0x1F01);  // GL_RENDERER
    return name ? reinterpret_cast<const char*>(name) : "";
}

// Lower-cases the name so that the words match in any spelling. An empty name, from a renderer
// that is not GL, matches none of them.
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

// Tries the accelerated renderer unless Software was asked for, and ends at createSoftware
// whenever r is still null. On failure it returns null and leaves *why as it was.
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
                // gl is a copy of the driver's string, so the reason stays valid after the
                // renderer is destroyed.
                reason = "the accelerated renderer is " + gl +
                         ", a software rasteriser; SDL's software renderer costs less";
                // SDL allows one renderer per window, so this one must go before createSoftware
                // can succeed.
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
    // Zeroed, and when the query fails m_software stays false, which keeps partial redraw and
    // direct blits off as well.
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) == 0)
        out->m_software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    out->m_partial = out->m_software;
    // Both are needed: a software renderer, and textures SDL keeps as RGBA32 without converting
    // them.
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

// Unlike a window's renderer, this one keeps the pictures' decoded pixels and starts with partial
// redraw and turned copies off. Direct blits are possible only with windowFormat.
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
        // No Renderer owns the surface yet, so it is freed here; from m_offscreen on, the
        // destructor does it.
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
    // Inside beginTarget and endTarget the output is the innermost target, not the window.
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

// Does nothing while a target is open. Otherwise it ends in one of three ways: nothing shown, only
// the redrawn rectangles shown, or the whole output presented.
void Renderer::present() {
    if (!m_renderer || !m_targets.empty()) return;
    ++m_frame;
    bool nothing = m_presentNothing;
    std::vector<SDL_Rect> rects;
    // Four numbers make a rectangle, so eight give two; an incomplete group at the end is passed
    // over.
    for (size_t i = 0; i + 3 < m_presentRects.size(); i += 4)
        rects.push_back(SDL_Rect{m_presentRects[i], m_presentRects[i + 1], m_presentRects[i + 2],
                                 m_presentRects[i + 3]});
    // Both hold for one present only. Left set, they would limit the next frame to this one's
    // rectangles.
    m_presentNothing = false;
    m_presentRects.clear();
    if (m_partial && !m_offscreen && (nothing || !rects.empty())) {
        // Only the rectangles redrawn go to the window.
        SDL_RenderFlush(m_renderer);
        if (nothing) return;
        SDL_Window* window = SDL_RenderGetWindow(m_renderer);
        // If there is no window or the update fails, control falls through to the full present
        // below.
        if (window &&
            SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size())) == 0)
            return;
    }
    SDL_RenderPresent(m_renderer);
}

// Reads the innermost target while one is open, since the size comes from getOutputWidth and
// getOutputHeight. Returns null for an empty output or a failed read, and frees the surface in the
// latter case.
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
