// Partial redraw: a frame's draws kept, compared with the last frame's, and only what changed
// drawn again.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/render/RendererInternal.h"

namespace ze {

using namespace renderer_detail;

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

namespace {

// The output is compared in tiles of this many pixels a side.
constexpr int kTile = 32;
// Rectangles redrawn in a frame at most.
constexpr size_t kMostRects = 8;

// The changed tiles as rectangles: runs along each row, joined with the same run of the rows
// below.
std::vector<SDL_Rect> tileRects(const std::vector<unsigned char>& dirty, int cols, int rows) {
    std::vector<SDL_Rect> rects;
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
    return rects;
}

// Each rectangle costs a pass over the frame's draws: a few larger ones are cheaper than many
// small ones. The pair whose union adds the least area is joined until few are left.
void joinUntil(std::vector<SDL_Rect>& rects, size_t most) {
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
}

}  // namespace

void Renderer::drawChanged() {
    const int W = m_lastW, H = m_lastH;
    m_stats = FrameStats{};
    m_stats.draws = static_cast<int>(m_frameDraws.size());
    m_presentRects.clear();
    m_presentNothing = false;
    if (m_invalid || W <= 0 || H <= 0) {
        drawFrameWhole();
        return;
    }
    const int cols = (W + kTile - 1) / kTile, rows = (H + kTile - 1) / kTile;
    if (!markChangedTiles(cols, rows)) {
        m_presentNothing = true;
        keepFrame();
        return;
    }
    std::vector<SDL_Rect> rects = tileRects(m_scratch.dirty, cols, rows);
    joinUntil(rects, kMostRects);
    growAroundInexact(rects);
    long long area = 0;
    for (const SDL_Rect& r : rects) area += static_cast<long long>(r.w) * r.h;
    if (area * 10 > static_cast<long long>(W) * H * 6) {
        drawFrameWhole();
        return;
    }
    for (const SDL_Rect& r : rects) {
        drawFrame(&r);
        m_presentRects.insert(m_presentRects.end(), {r.x, r.y, r.w, r.h});
    }
    dropOldUnderlays();
    m_stats.rects = static_cast<int>(rects.size());
    m_stats.pixels = area;
    keepFrame();
}

void Renderer::drawFrame(const SDL_Rect* within) {
    const int W = m_lastW, H = m_lastH;
    const auto* verts = reinterpret_cast<const SDL_Vertex*>(m_frameVertices.data());
    size_t resumeAt = 0, keepAt = SIZE_MAX;
    Underlay* kept = nullptr;
    if (within) planUnderlay(*within, &resumeAt, &keepAt, &kept);
    for (size_t i = resumeAt; i < m_frameDraws.size(); ++i) {
        const Draw& d = m_frameDraws[i];
        if (within && !SDL_HasIntersection(&d.bounds, within)) continue;
        if (i == keepAt) keepUnderlay(kept, *within);
        if (d.kind == Draw::Fill) {
            // A clear under an underlay being kept is drawn whole: what it would leave out
            // under later opaque rows depends on draws after the underlay.
            if (keepAt == SIZE_MAX || i >= keepAt)
                fillUncovered(i, SDL_Rect{0, 0, W, H}, within);
            else
                execute(d, nullptr, nullptr, within);
            continue;
        }
        execute(d, verts + d.firstVertex, m_frameIndices.data() + d.firstIndex, within);
    }
}

namespace {

// Underlays are kept for rectangles up to this many pixels, this many at most.
constexpr long long kUnderlayMost = 160 * 160;
constexpr size_t kUnderlaysMost = 24;
// An underlay not used for this many frames goes.
constexpr int kUnderlayFrames = 60;

}  // namespace

void Renderer::planUnderlay(const SDL_Rect& within, size_t* resumeAt, size_t* keepAt,
                            Underlay** kept) {
    if (static_cast<long long>(within.w) * within.h > kUnderlayMost) return;
    SDL_Surface* out = directOutput();
    if (!out || m_scratch.changed.size() != m_frameDraws.size()) return;
    // The draws before the rectangle's first changed one, as one key (with how the window
    // draws, which may change between frames).
    Hasher h;
    h.value(within);
    h.value(m_turnedOn);
    h.value(m_directOn);
    size_t first = SIZE_MAX;
    int before = 0;
    for (size_t i = 0; i < m_frameDraws.size(); ++i) {
        const Draw& d = m_frameDraws[i];
        if (!SDL_HasIntersection(&d.bounds, &within)) continue;
        if (m_scratch.changed[i]) {
            first = i;
            break;
        }
        h.value(d.hash);
        ++before;
    }
    if (first == SIZE_MAX || before < 2) return;  // nothing worth keeping
    for (Underlay& u : m_underlays) {
        if (u.key != h.h || !SDL_RectEquals(&u.rect, &within)) continue;
        // The same draws under the same rectangle: their pixels put back.
        SDL_RenderFlush(m_renderer);
        for (int row = 0; row < within.h; ++row)
            std::memcpy(static_cast<uint8_t*>(out->pixels) +
                            static_cast<ptrdiff_t>(within.y + row) * out->pitch + within.x * 4,
                        u.pixels.data() + static_cast<size_t>(row) * within.w,
                        static_cast<size_t>(within.w) * 4);
        u.frame = m_frameNumber;
        ++m_stats.underlays;
        *resumeAt = first;
        return;
    }
    Underlay* u = nullptr;
    if (m_underlays.size() < kUnderlaysMost) {
        u = &m_underlays.emplace_back();
    } else {
        // The one used longest ago makes room, unless it was used in this frame.
        u = &*std::min_element(
            m_underlays.begin(), m_underlays.end(),
            [](const Underlay& a, const Underlay& b) { return a.frame < b.frame; });
        if (u->frame == m_frameNumber) return;
    }
    u->rect = within, u->key = h.h, u->frame = m_frameNumber;
    u->pixels.clear();
    *keepAt = first;
    *kept = u;
}

void Renderer::keepUnderlay(Underlay* u, const SDL_Rect& within) {
    SDL_Surface* out = directOutput();
    if (!u || !out) return;
    SDL_RenderFlush(m_renderer);  // what SDL has been given so far is in the pixels
    u->pixels.resize(static_cast<size_t>(within.w) * within.h);
    for (int row = 0; row < within.h; ++row)
        std::memcpy(u->pixels.data() + static_cast<size_t>(row) * within.w,
                    static_cast<const uint8_t*>(out->pixels) +
                        static_cast<ptrdiff_t>(within.y + row) * out->pitch + within.x * 4,
                    static_cast<size_t>(within.w) * 4);
}

void Renderer::dropOldUnderlays() {
    ++m_frameNumber;
    m_underlays.erase(std::remove_if(m_underlays.begin(), m_underlays.end(),
                                     [this](const Underlay& u) {
                                         return u.pixels.empty() ||
                                                m_frameNumber - u.frame > kUnderlayFrames;
                                     }),
                      m_underlays.end());
}

void Renderer::drawFrameWhole() {
    m_underlays.clear();
    drawFrame(nullptr);
    m_stats.whole = true;
    m_stats.rects = 1;
    m_stats.pixels = static_cast<long long>(m_lastW) * m_lastH;
    m_invalid = false;
    keepFrame();
}

void Renderer::keepFrame() {
    m_lastDraws.clear();
    m_lastDraws.reserve(m_frameDraws.size());
    for (const Draw& d : m_frameDraws)
        m_lastDraws.push_back(Drawn{d.hash, d.bounds.x, d.bounds.y, d.bounds.w, d.bounds.h});
}

bool Renderer::markChangedTiles(int cols, int rows) {
    // Which draws changed: each draw of this frame is matched with the first unmatched draw
    // of the last frame that is the same; draws left unmatched on either side changed, and so
    // did matched draws whose order changed (those not on the longest run kept in order).
    const int W = m_lastW, H = m_lastH;
    const int n = static_cast<int>(m_frameDraws.size());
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
    std::vector<char>& changed = m_scratch.changed;
    changed.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const Draw& d = m_frameDraws[i];
        if (matched[i] < 0 || !inOrder[i]) {
            changed[i] = 1;
            mark(d.bounds.x, d.bounds.y, d.bounds.w, d.bounds.h);
        }
    }
    for (size_t j = 0; j < m_lastDraws.size(); ++j)
        if (!lastUsed[j]) {
            const Drawn& d = m_lastDraws[j];
            mark(d.x, d.y, d.w, d.h);
        }
    return any;
}

void Renderer::growAroundInexact(std::vector<SDL_Rect>& rects) {
    // A draw whose pixels depend on its clip is never cut by a rectangle's edge: the rectangle
    // grows to hold it. Rectangles that then overlap are joined, so that no draw is repeated
    // for nothing (a large scaled picture in several rectangles would be resampled in each),
    // and the joined one may need to grow again.
    const SDL_Rect screen{0, 0, m_lastW, m_lastH};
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

}  // namespace ze
