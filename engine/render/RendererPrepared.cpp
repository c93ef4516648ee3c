// Prepared copies: pictures drawn mirrored or at another size kept ready at the size they are
// drawn at, so that drawing them is a plain copy.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/render/RendererInternal.h"

namespace ze {

using namespace renderer_detail;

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

// A prepared copy made straight into a streaming texture from the source's own pixels, with
// SDL's surface blits (the ones its software renderer draws a scaled copy with), then mirrored
// in place (its software renderer mirrors the resampled picture too). Drawing it into a render
// target and reading that back held the target, SDL's resampled and mirrored pictures and the
// copy at once, each the copy's size. Null when the source's pixels cannot be reached (a
// render target) or a step fails; the caller then draws the copy through SDL.
SDL_Texture* resampleDirect(SDL_Renderer* renderer, SDL_Texture* tex, const SDL_Rect& src, int flip,
                            int outW, int outH, int scale, const uint32_t** pixels, int* pitch) {
    Uint32 format = 0;
    int access = 0, texW = 0, texH = 0;
    if (SDL_QueryTexture(tex, &format, &access, &texW, &texH) != 0 ||
        format != SDL_PIXELFORMAT_RGBA32 || access != SDL_TEXTUREACCESS_STREAMING)
        return nullptr;
    void* from = nullptr;
    int fromPitch = 0;
    if (SDL_LockTexture(tex, nullptr, &from, &fromPitch) != 0) return nullptr;
    SDL_UnlockTexture(tex);  // the software renderer's lock hands out the texture's own pixels
    SDL_Texture* copy = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32,
                                          SDL_TEXTUREACCESS_STREAMING, outW, outH);
    if (!copy) return nullptr;
    void* to = nullptr;
    int toPitch = 0;
    bool ok = SDL_LockTexture(copy, nullptr, &to, &toPitch) == 0;
    SDL_Surface* source = ok ? SDL_CreateRGBSurfaceWithFormatFrom(from, texW, texH, 32, fromPitch,
                                                                  SDL_PIXELFORMAT_RGBA32)
                             : nullptr;
    SDL_Surface* target =
        ok ? SDL_CreateRGBSurfaceWithFormatFrom(to, outW, outH, 32, toPitch, SDL_PIXELFORMAT_RGBA32)
           : nullptr;
    ok = source && target;
    if (ok) {
        SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        SDL_Rect part = src, whole{0, 0, outW, outH};
        if (outW == src.w && outH == src.h)
            ok = SDL_BlitSurface(source, &part, target, &whole) == 0;
        else if (scale == SDL_ScaleModeNearest)
            ok = SDL_BlitScaled(source, &part, target, &whole) == 0;
        else
            ok = SDL_SoftStretchLinear(source, &part, target, &whole) == 0;
    }
    if (ok && (flip & SDL_FLIP_HORIZONTAL)) {
        for (int y = 0; y < outH; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(to) + y * toPitch);
            std::reverse(row, row + outW);
        }
    }
    if (ok && (flip & SDL_FLIP_VERTICAL)) {
        for (int y = 0; y < outH / 2; ++y)
            std::swap_ranges(static_cast<uint8_t*>(to) + y * toPitch,
                             static_cast<uint8_t*>(to) + y * toPitch + outW * 4,
                             static_cast<uint8_t*>(to) + (outH - 1 - y) * toPitch);
    }
    if (source) SDL_FreeSurface(source);
    if (target) SDL_FreeSurface(target);
    if (to) SDL_UnlockTexture(copy);
    if (!ok) {
        SDL_DestroyTexture(copy);
        return nullptr;
    }
    *pixels = static_cast<const uint32_t*>(to);
    *pitch = toPitch;
    return copy;
}
}  // namespace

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
        // every frame (a picture being scaled) is drawn as it is. A window also keeps a size
        // drawn again within two seconds: a picture that pulses for ever (the map's pin)
        // comes back to the same sizes every cycle, and is then drawn from copies.
        const uint64_t recent = m_direct ? 120 : 1;
        auto seen = m_sightings.find(key);
        if (seen == m_sightings.end() || seen->second + recent < m_frame) {
            if (m_sightings.size() > 4096) {
                for (auto s = m_sightings.begin(); s != m_sightings.end();)
                    s = s->second + recent < m_frame ? m_sightings.erase(s) : std::next(s);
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
    const uint32_t* pixels = nullptr;
    int pixelsPitch = 0;
    if (m_direct) {
        if (SDL_Texture* copy = resampleDirect(m_renderer, tex, src, flip, outW, outH, scale,
                                               &pixels, &pixelsPitch)) {
            Prepared& made = m_prepared[key];
            made = Prepared{copy,   bytes,       m_frame,
                            pixels, pixelsPitch, rowSpans(pixels, pixelsPitch, outW, outH)};
            m_preparedBytes += bytes;
            return &made;
        }
    }
    SDL_Texture* copy =
        SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, outW, outH);
    if (!copy) return nullptr;
    // The picture copied as it is (no blending, no colour), mirrored and resampled.
    SDL_Texture* previousTarget = SDL_GetRenderTarget(m_renderer);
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

}  // namespace ze
