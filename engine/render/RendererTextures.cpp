// The texture cache: each picture's backend copy, uploaded and refreshed as its pixels change,
// and dropped with it.
#include <cstring>

#include "engine/base/Log.h"
#include "engine/render/RendererInternal.h"
#include "engine/render/Texture2D.h"

namespace ze {

using namespace renderer_detail;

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

}  // namespace

std::vector<Renderer::RowSpan> renderer_detail::rowSpans(const uint32_t* pixels, int pitch, int w,
                                                         int h) {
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

namespace {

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

}  // namespace ze
