#pragma once
// What the renderer's own sources share: the kept state of a texture, a draw and a render
// target, and the small helpers on rectangles and hashes. Only engine/render/Renderer*.cpp
// include this.

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/render/Renderer.h"

namespace ze {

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

struct Renderer::Underlay {
    SDL_Rect rect{};
    uint64_t key = 0;  // the draws before it, in order
    int frame = 0;     // the last frame it was made or used in
    std::vector<uint32_t> pixels;
};

struct Renderer::TargetState {
    Texture2D* texture;
    SDL_Texture* previousTarget;
    AffineTransform previousView;
    std::vector<ClipRect> previousClips;
};

namespace renderer_detail {

// Every renderer alive, for dropping a picture's copies when it goes.
std::vector<Renderer*>& liveRenderers();

// Each row's pixels that show (from the first to the last of alpha above 0) and its longest
// run of opaque ones, for pixels of RGBA32 `w` wide (none wider than a span can hold).
std::vector<Renderer::RowSpan> rowSpans(const uint32_t* pixels, int pitch, int w, int h);

inline SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect r;
    if (!SDL_IntersectRect(&a, &b, &r)) return SDL_Rect{0, 0, 0, 0};
    return r;
}

inline bool contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// Output pixels a shape within these float bounds may touch, with a pixel to spare for
// filtering and rounding.
inline SDL_Rect pixelBounds(float x0, float y0, float x1, float y1) {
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

}  // namespace renderer_detail

}  // namespace ze
