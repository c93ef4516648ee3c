/*
 * Places rectangles one by one in a fixed bin while keeping a list of the largest free rectangles,
 * which may overlap each other. Each item goes to the corner of the best free rectangle, and its
 * area is then cut out of every entry it touches. Because nothing is moved later, the order of the
 * items affects whether they all fit.
 */
#include "tools/artgen/pictures/Packer.h"

#include <algorithm>
#include <climits>

namespace artgen::pic {

namespace {

struct FreeRect {
    int x, y, w, h;
};

bool contains(const FreeRect& a, const FreeRect& b) {
    return b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
}

// Splits every free rectangle that overlaps `used` into the parts around it.
void splitFree(std::vector<FreeRect>& free, const FreeRect& used) {
    std::vector<FreeRect> next;
    next.reserve(free.size() * 2);
    for (const FreeRect& f : free) {
        if (used.x >= f.x + f.w || used.x + used.w <= f.x || used.y >= f.y + f.h ||
            used.y + used.h <= f.y) {
            next.push_back(f);
            continue;
        }
        // The strips keep the full height or width of f and so overlap at the corners: a 4x4 item
        // in the corner of a 10x10 area leaves 6x10 and 10x6.
        if (used.x > f.x) next.push_back({f.x, f.y, used.x - f.x, f.h});
        if (used.x + used.w < f.x + f.w)
            next.push_back({used.x + used.w, f.y, f.x + f.w - used.x - used.w, f.h});
        if (used.y > f.y) next.push_back({f.x, f.y, f.w, used.y - f.y});
        if (used.y + used.h < f.y + f.h)
            next.push_back({f.x, used.y + used.h, f.w, f.y + f.h - used.y - used.h});
    }
    // Drop rectangles contained in others.
    std::vector<FreeRect> pruned;
    pruned.reserve(next.size());
    for (size_t i = 0; i < next.size(); ++i) {
        bool inside = false;
        for (size_t j = 0; j < next.size() && !inside; ++j) {
            if (i == j) continue;
            if (contains(next[j], next[i])) {
                // Of two equal rectangles keep the first.
                const bool equal = next[i].x == next[j].x && next[i].y == next[j].y &&
                                   next[i].w == next[j].w && next[i].h == next[j].h;
                // Without the index test two equal rectangles would remove each other and free
                // space would be lost.
                inside = !equal || j < i;
            }
        }
        if (!inside) pruned.push_back(next[i]);
    }
    free.swap(pruned);
}

}  // namespace

bool packMaxRects(std::vector<PackItem>& items, int binW, int binH) {
    std::vector<FreeRect> free{{0, 0, binW, binH}};
    for (PackItem& it : items) {
        int bestShort = INT_MAX, bestLong = INT_MAX, bestY = INT_MAX;
        int bx = -1, by = -1;
        for (const FreeRect& f : free) {
            if (it.w > f.w || it.h > f.h) continue;
            const int lw = f.w - it.w, lh = f.h - it.h;
            const int s = std::min(lw, lh), l = std::max(lw, lh);
            // Prefer low placements first so that the used height stays small.
            if (f.y < bestY ||
                (f.y == bestY && (s < bestShort || (s == bestShort && l < bestLong)))) {
                bestY = f.y;
                bestShort = s;
                bestLong = l;
                bx = f.x;
                by = f.y;
            }
        }
        // No free rectangle is large enough. Items placed earlier keep their coordinates, so the
        // caller must not use the placements after false.
        if (bx < 0) return false;
        it.x = bx;
        it.y = by;
        splitFree(free, FreeRect{bx, by, it.w, it.h});
    }
    return true;
}

}  // namespace artgen::pic
