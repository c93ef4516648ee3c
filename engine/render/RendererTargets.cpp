// Render targets and clipping.
#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/render/RendererInternal.h"
#include "engine/render/Texture2D.h"

namespace ze {

// Saves the current target, view and clip stack in a TargetState, so targets nest and endTarget
// undoes the newest. On false nothing was pushed: pair only a true result with endTarget, or it
// closes the enclosing target instead.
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
    // Keeps the texture alive until endTarget releases it.
    target->retain();
    m_targets.push_back(state);
    m_view = worldToPixels;
    // The saved clips are in the previous target's pixels and mean nothing here.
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
        // Has to run while the texture is still the render target, before the previous one is set
        // again.
        if (SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, surf->pixels,
                                 surf->pitch) != 0)
            ZLOGW("Renderer: cannot read the render target back: %s", SDL_GetError());
        tex->markDirty();
        // cachedFor uploads again when generations differ; taking the number after markDirty
        // spares uploading the pixels just read.
        auto it = m_cache.find(tex);
        if (it != m_cache.end()) it->second->generation = tex->getGeneration();  // already current
    }
    SDL_SetRenderTarget(m_renderer, state->previousTarget);
    m_view = state->previousView;
    m_clips = state->previousClips;
    applyClip();
    // Comes after the switch of target: if this is the last reference, the destructor drops the
    // cached SDL texture too.
    tex->release();
    delete state;
}

// Rounds each edge, not the size, to the nearest pixel, so rectangles sharing an edge meet without
// a gap: edges 10.4 and 20.6 become 10 and 21, width 11.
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
    // Disjoint rectangles give size 0 and are still pushed, so each popClip matches its pushClip.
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
    // The top entry is enough, as pushClip has already cut it to the ones below.
    const ClipRect& c = m_clips.back();
    SDL_Rect r{c.x, c.y, std::max(c.w, 1), std::max(c.h, 1)};  // empty clips skip drawing instead
    SDL_RenderSetClipRect(m_renderer, &r);
}

}  // namespace ze
