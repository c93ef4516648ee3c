// The level map: three background pictures that the map scene stacks into a tall meadow
// (23 copies, every other pair mirrored, each lower picture drawn over the one above it), a
// winding road across them, the level buttons and stars placed on the road, clouds and the
// marker of the farthest level.
//
// Stacking (picture i stands at the top-relative advance of the one below it): picture 0 is
// map_bg_01; odd i use map_bg_02, even i map_bg_03; the advance is 0.4, 0.85 or 0.9 of the
// lower picture's height. Where a lower picture overlaps the next one it fades out over
// kFade points; there, and in the parts it hides, both pictures show the same plain meadow
// with the road at the centre, so mirroring never breaks the road.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/artgen/pictures/Art.h"
#include "tools/artgen/pictures/Plain.h"

namespace artgen::pic {

namespace {

// Heights in map units, the same units as the road spans and the stacking advances below. Changing
// one moves the junctions, the road and the levels together, because junctionOf, visibleTopOf,
// roadOf and stack all derive from these three values.
constexpr int kH1 = 1136;  // map_bg_01
constexpr int kH2 = 1600;  // map_bg_02
constexpr int kH3 = 1600;  // map_bg_03
// Must stay no larger than the overlap at a junction. The smallest overlap is 0.1 * 1600 = 160, so
// a fade of 120 ends while the next picture's road still runs straight at the centre.
constexpr double kFade = 120;
constexpr double kMid = kMapWidth / 2.0;
constexpr int kPictures = 23;
// writeLevelConfig divides by this factor to cancel that multiplication; everything else here
// works in plain map units.
constexpr double kPositionFactor = 1.0667;  // the map scene multiplies positions by it

// Where, from the bottom, the road of a picture leaves the centre and comes back to it.
struct RoadSpan {
    // Heights in map units from the picture's bottom edge. Outside from..to the road runs straight
    // at kMid. The sign of amplitude picks the side of the first bend, and halfWaves should be a
    // whole number so that the sine is back at zero at both ends.
    double from, to;
    double amplitude;
    double halfWaves;
};

int heightOf(int type) {
    return type == 1 ? kH1 : type == 2 ? kH2 : kH3;
}

// The part of each picture that the previous one covers ends at its junction line.
double junctionOf(int type) {
    // The overlap is what the advance leaves of the lower picture. An advance of 0.85 * 1600 =
    // 1360 leaves 240, so the road of picture 2 must stay centred up to 240. The factors 0.15 here
    // and 0.1 below are the complements of 0.85 and 0.9 in stack and have to change with them.
    if (type == 2) return 0.15 * kH3;  // under map_bg_03 (or map_bg_01, faded to match)
    if (type == 3) return 0.1 * kH2;   // under map_bg_02
    return 0;
}

// Height (from the bottom) above which a picture is faded out and then transparent.
double visibleTopOf(int type) {
    // Picture 1 advances by just 0.4 of its height, so it has to end far below its own top edge:
    // 0.4 * 1136 + 240 = 694.4. That is the point where the junction strip of picture 2 ends, seen
    // from the bottom of picture 1.
    if (type == 1) return 0.4 * kH1 + junctionOf(2);
    return heightOf(type);
}

// Each road is back at the centre where the picture's own fade begins, which gives spans of 0 to
// 574.4, 240 to 1480 and 160 to 1480 for the three types.
RoadSpan roadOf(int type) {
    if (type == 1) return {0, visibleTopOf(1) - kFade, 200, 2};
    if (type == 2) return {junctionOf(2), kH2 - kFade, 240, 3};
    return {junctionOf(3), kH3 - kFade, -240, 2};
}

// Smoothstep from 0 at e0 to 1 at e1, flat at both ends. It also works with e0 greater than e1,
// which roadX uses for a falling ramp: smooth(1, 0.86, t) is 1 up to t = 0.86 and drops to 0 at t
// = 1. The two edges must differ.
double smooth(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Road centre x at height v (from the bottom) of an unmirrored picture.
double roadX(int type, double v) {
    const RoadSpan r = roadOf(type);
    if (v <= r.from || v >= r.to) return kMid;
    const double t = (v - r.from) / (r.to - r.from);
    // The sine is zero at the ends but its slope is not, so the envelope flattens it and the bend
    // runs into the straight piece without a kink. Picture 1 skips the lower ramp because no other
    // picture lies below it. For type 2 at v = 860, t is 0.5 and sin(1.5 * pi) is -1, so the road
    // stands at kMid - 240.
    const double env = (type == 1 ? 1.0 : smooth(0, 0.14, t)) * smooth(1, 0.86, t);
    return kMid + r.amplitude * std::sin(kPi * r.halfWaves * t) * env;
}

// One picture of the stack. The vector from stack is ordered from the bottom up, and worldRoadX
// depends on that order.
struct Placement {
    int type;
    bool mirrored;
    double y;  // bottom, in map units
};

// Builds the stack from the bottom up. mapHeight receives the bottom of the last picture, not its
// top edge: 454.4 + 11 * 1440 + 10 * 1360 = 29894.4 for the 23 pictures.
std::vector<Placement> stack(double* mapHeight) {
    std::vector<Placement> out;
    double y = 0;
    for (int i = 0; i < kPictures; ++i) {
        const int type = i == 0 ? 1 : (i % 2 == 1 ? 2 : 3);
        if (i > 0) {
            const double factor = i == 1 ? 0.4 : (i % 2 == 1 ? 0.85 : 0.9);
            // The advance is taken from the picture below, the last one pushed, so y has to be
            // raised before the new one is added. Picture 1 stands at 0.4 * 1136 = 454.4 and
            // picture 2 at 454.4 + 0.9 * 1600 = 1894.4.
            y += factor * heightOf(out.back().type);
        }
        // Mirrors pictures 3, 4, 7, 8, 11, 12 and so on. The test i >= 3 is there for picture 0,
        // which would otherwise match i % 4 == 0.
        out.push_back({type, i >= 3 && (i % 4 == 3 || i % 4 == 0), y});
    }
    *mapHeight = y;
    return out;
}

// Road centre in map units at height y: the road of the lowest picture that shows there.
double worldRoadX(const std::vector<Placement>& st, double y) {
    // The first match wins, which suits the drawing order since lower pictures cover higher ones.
    // A picture stops counting where its fade starts. At y = 600, picture 0 is past its limit of
    // 574.4, so picture 1 answers with v = 145.6, still in its straight part. Mirroring flips x
    // about kMid, so the centre stays where it is at the junctions.
    for (const Placement& p : st) {
        const double v = y - p.y;
        if (v < 0 || v > visibleTopOf(p.type) - kFade) continue;
        const double x = roadX(p.type, v);
        return p.mirrored ? kMapWidth - x : x;
    }
    return kMid;
}

// ---- scenery ----

const Color kMeadow = hex(0x86C95A);

// Works in cairo coordinates, with y running down from the top. The number of blots and grass
// blades follows the height, 533 and 800 for a picture 1600 high, so the density is the same in
// the shorter picture. Blots may start 20 outside the picture so that the edges don't look empty.
void meadow(cairo_t* cr, int h, uint64_t seed) {
    setColor(cr, kMeadow);
    cairo_paint(cr);
    Rng rng(seed);
    for (int i = 0; i < h / 3; ++i) {
        const double x = rng.range(-20, kMapWidth + 20), y = rng.range(-20, h + 20);
        const double r = rng.range(14, 46);
        ellipse(cr, x, y, r, r * 0.55);
        setColor(cr, alpha(rng.uniform() < 0.5 ? hex(0x9ED86C) : hex(0x6EB048), 0.35));
        cairo_fill(cr);
    }
    for (int i = 0; i < h / 2; ++i) {
        const double x = rng.range(0, kMapWidth), y = rng.range(0, h);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + rng.range(-2, 2), y - rng.range(4, 8));
        setColor(cr, alpha(hex(0x4E9A32), 0.5));
        cairo_set_line_width(cr, 1.4);
        cairo_stroke(cr);
    }
}

// Strokes one centre line four times, from wide to narrow, so each pass leaves a border of the one
// before: 7 of dark verge and 5 of brown edge on either side of the sand. The heights vFrom and
// vTo count from the bottom and are flipped to cairo's y with h - v.
void road(cairo_t* cr, int type, int h, double vFrom, double vTo) {
    auto path = [&] {
        cairo_new_path(cr);
        // Steps of 4 may stop short of vTo by almost 4, so the caller passes an end 10 beyond the
        // visible top. The exact comparison with vFrom is fine because v starts as a copy of it.
        for (double v = vFrom; v <= vTo; v += 4) {
            const double x = roadX(type, v), y = h - v;
            if (v == vFrom)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
    };
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The path is built again before each stroke, since cairo_stroke clears it.
    path();
    setColor(cr, alpha(hex(0x4E8A30), 0.5));
    cairo_set_line_width(cr, 86);
    cairo_stroke(cr);
    path();
    setColor(cr, hex(0xB07A3E));
    cairo_set_line_width(cr, 72);
    cairo_stroke(cr);
    path();
    setColor(cr, hex(0xEACB8C));
    cairo_set_line_width(cr, 62);
    cairo_stroke(cr);
    path();
    setColor(cr, alpha(hex(0xFFF0C8), 0.55));
    cairo_set_line_width(cr, 24);
    cairo_stroke(cr);
    // Pebbles along the road.
    Rng rng(type * 31 + 5);
    // An offset of at most 26 plus a radius of 3.5 stays inside the sand, whose half width is 31.
    for (double v = vFrom; v < vTo; v += 11) {
        const double side = rng.uniform() < 0.5 ? -1 : 1;
        const double x = roadX(type, v) + side * rng.range(10, 26), y = h - v;
        ellipse(cr, x, y, rng.range(1.5, 3.5), rng.range(1.2, 2.4));
        setColor(cr, alpha(hex(0xA07040), 0.6));
        cairo_fill(cr);
    }
}

// Draws a tree whose crown is centred near (x, y), with the trunk reaching down to y + 0.65 * s.
// The order is shadow, trunk, crown, fruit, as each part covers the one before.
void treeAt(cairo_t* cr, double x, double y, double s, bool fruit, uint64_t seed) {
    ellipse(cr, x + s * 0.15, y + s * 0.62, s * 0.62, s * 0.2);
    setColor(cr, alpha(hex(0x2E5A1A), 0.35));
    cairo_fill(cr);
    roundRect(cr, x - s * 0.1, y + s * 0.1, s * 0.2, s * 0.55, s * 0.06);
    setLinear(cr, x - s * 0.1, 0, x + s * 0.1, 0, {{0, hex(0xA06A3A)}, {1, hex(0x5A3414)}});
    cairo_fill(cr);
    Rng rng(seed);
    // Crown lobes as x offset, y offset and radius, in units of s.
    const double lobes[5][3] = {{0, -0.1, 0.52},
                                {-0.34, 0.08, 0.38},
                                {0.34, 0.06, 0.4},
                                {-0.16, -0.38, 0.36},
                                {0.2, -0.34, 0.38}};
    // The dark discs, 2.5 larger than the lobes, are drawn for the whole crown first. The green
    // lobes then cover the dark parts inside, which leaves an outline around the crown as a whole
    // and not around the single lobes.
    for (const auto& l : lobes) {
        circle(cr, x + l[0] * s, y + l[1] * s, l[2] * s + 2.5);
        setColor(cr, hex(0x2A6A1E));
        cairo_fill(cr);
    }
    for (const auto& l : lobes) {
        const double cx = x + l[0] * s, cy = y + l[1] * s, r = l[2] * s;
        circle(cr, cx, cy, r);
        setRadial(cr, cx - r * 0.35, cy - r * 0.4, r * 0.1, cx, cy, r,
                  {{0, hex(0x9EE062)}, {0.6, hex(0x4EA638)}, {1, hex(0x36802A)}});
        cairo_fill(cr);
    }
    if (fruit) {
        // Fruit is placed by angle and distance, squeezed to 0.8 in height and lifted by 0.1 * s
        // to sit on the crown.
        for (int i = 0; i < 7; ++i) {
            const double a = rng.range(0, 2 * kPi), d = rng.range(0.1, 0.55) * s;
            const double fx = x + d * std::cos(a), fy = y - 0.1 * s + d * std::sin(a) * 0.8;
            circle(cr, fx, fy, s * 0.07);
            setRadial(cr, fx - s * 0.02, fy - s * 0.02, 0.5, fx, fy, s * 0.07,
                      {{0, hex(0xFF9A8A)}, {1, hex(0xD8201A)}});
            cairo_fill(cr);
        }
    }
}

void bushAt(cairo_t* cr, double x, double y, double s, bool berries) {
    ellipse(cr, x + s * 0.1, y + s * 0.35, s * 0.7, s * 0.18);
    setColor(cr, alpha(hex(0x2E5A1A), 0.3));
    cairo_fill(cr);
    // Three overlapping balls from left to right, the middle one raised by 0.12 * s. The fill
    // keeps the path so that the same circle can be outlined.
    for (int i = 0; i < 3; ++i) {
        const double cx = x + (i - 1) * s * 0.38, cy = y - (i == 1 ? s * 0.12 : 0);
        circle(cr, cx, cy, s * 0.36);
        setRadial(cr, cx - s * 0.12, cy - s * 0.14, 1, cx, cy, s * 0.36,
                  {{0, hex(0x8ED458)}, {1, hex(0x3A8A2A)}});
        cairo_fill_preserve(cr);
        setColor(cr, hex(0x2A6A1E));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    if (berries)
        for (int i = 0; i < 5; ++i) {
            circle(cr, x - s * 0.4 + i * s * 0.2, y - s * 0.05 + (i % 2) * s * 0.12, s * 0.06);
            setColor(cr, hex(0x6A3AC8));
            cairo_fill(cr);
        }
}

// Scatters six small flowers around the point, up to 26 sideways and 14 up or down. Five petals
// stand 72 degrees apart, and the yellow centre comes last to cover their inner ends.
void flowersAt(cairo_t* cr, double x, double y, uint64_t seed) {
    Rng rng(seed);
    const Color colors[4] = {hex(0xFFFFFF), hex(0xFFD23A), hex(0xFF7AA8), hex(0xB88AFF)};
    for (int i = 0; i < 6; ++i) {
        const double fx = x + rng.range(-26, 26), fy = y + rng.range(-14, 14);
        const Color c = colors[rng.next() % 4];
        for (int p = 0; p < 5; ++p) {
            const double a = p * 2 * kPi / 5;
            circle(cr, fx + 3.2 * std::cos(a), fy + 3.2 * std::sin(a), 2.6);
            setColor(cr, c);
            cairo_fill(cr);
        }
        circle(cr, fx, fy, 1.8);
        setColor(cr, hex(0xF0A010));
        cairo_fill(cr);
    }
}

void rockAt(cairo_t* cr, double x, double y, double s) {
    ellipse(cr, x + 3, y + s * 0.4, s * 0.8, s * 0.25);
    setColor(cr, alpha(hex(0x2E5A1A), 0.3));
    cairo_fill(cr);
    ellipse(cr, x, y, s * 0.7, s * 0.48);
    setRadial(cr, x - s * 0.2, y - s * 0.2, 1, x, y, s * 0.75,
              {{0, hex(0xE4DED6)}, {1, hex(0x8A8078)}});
    cairo_fill_preserve(cr);
    setColor(cr, hex(0x5A524C));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

void pondAt(cairo_t* cr, double x, double y, double rx, double ry) {
    // The sandy shore is a larger ellipse drawn first; the water covers its middle and leaves a
    // rim 8 wide at the sides and 6 at the top and bottom.
    ellipse(cr, x, y, rx + 8, ry + 6);
    setColor(cr, hex(0xD8C08A));
    cairo_fill(cr);
    ellipse(cr, x, y, rx, ry);
    setRadial(cr, x - rx * 0.3, y - ry * 0.3, 5, x, y, rx,
              {{0, hex(0x9AE0F8)}, {1, hex(0x3A90D0)}});
    cairo_fill(cr);
    for (int i = 0; i < 3; ++i) {
        ellipse(cr, x - rx * 0.3 + i * rx * 0.25, y - ry * 0.35 + i * ry * 0.2, rx * 0.18,
                ry * 0.06);
        setColor(cr, alpha(pal::kWhite, 0.5));
        cairo_fill(cr);
    }
    for (int i = 0; i < 3; ++i) {
        const double lx = x + rx * (0.3 - i * 0.35), ly = y + ry * (0.25 - (i % 2) * 0.4);
        cairo_new_path(cr);
        // The arc leaves out the angles from -0.1 to 0.5 radians. Closing the path through the
        // centre turns that gap into the notch of a lily pad.
        cairo_arc(cr, lx, ly, 11, 0.5, 2 * kPi - 0.1);
        cairo_line_to(cr, lx, ly);
        cairo_close_path(cr);
        setColor(cr, hex(0x5AB83A));
        cairo_fill(cr);
    }
    // The blossom sits on the first pad, the one with i = 0, shifted by 3 to the right and
    // upwards.
    circle(cr, x + rx * 0.3 + 3, y + ry * 0.25 - 3, 4);
    setColor(cr, hex(0xFF8AB0));
    cairo_fill(cr);
}

// Posts stand 26 apart and the two rails are drawn over them. The rails take their line width of
// 1.6 from the post loop, so posts must be at least 1.
void fenceAt(cairo_t* cr, double x, double y, int posts) {
    for (int i = 0; i < posts; ++i) {
        roundRect(cr, x + i * 26, y - 30, 9, 36, 3);
        setLinear(cr, x + i * 26, 0, x + i * 26 + 9, 0, {{0, hex(0xF4E0C0)}, {1, hex(0xC09A6A)}});
        cairo_fill_preserve(cr);
        setColor(cr, hex(0x6A4A2A));
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
    }
    // With three posts a rail runs from x - 4 to x + 68, past the last post, which ends at x + 61.
    for (double yy : {y - 20, y - 6}) {
        roundRect(cr, x - 4, yy, posts * 26 - 6, 6, 3);
        setColor(cr, hex(0xE8D0A8));
        cairo_fill_preserve(cr);
        setColor(cr, hex(0x6A4A2A));
        cairo_stroke(cr);
    }
}

void cottageAt(cairo_t* cr, double x, double y) {
    ellipse(cr, x + 10, y + 8, 120, 26);
    setColor(cr, alpha(hex(0x2E5A1A), 0.35));
    cairo_fill(cr);
    roundRect(cr, x - 80, y - 100, 160, 108, 8);
    setLinear(cr, 0, y - 100, 0, y + 8, {{0, hex(0xFFF2DA)}, {1, hex(0xE8C89A)}});
    cairo_fill_preserve(cr);
    setColor(cr, hex(0x6A3A1A));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // The eaves lie 8 below the top of the wall and 20 beyond it on both sides, so the roof hides
    // the wall's upper edge. Roof and windows reuse the line width of 3 set for the wall.
    cairo_new_path(cr);
    cairo_move_to(cr, x - 100, y - 92);
    cairo_line_to(cr, x, y - 170);
    cairo_line_to(cr, x + 100, y - 92);
    cairo_close_path(cr);
    setLinear(cr, 0, y - 170, 0, y - 92, {{0, hex(0xFF7A5A)}, {1, hex(0xC8301E)}});
    cairo_fill_preserve(cr);
    setColor(cr, hex(0x6A1A0E));
    cairo_stroke(cr);
    roundRect(cr, x - 20, y - 56, 40, 64, 18);
    setColor(cr, hex(0x8A4E22));
    cairo_fill(cr);
    for (double wx : {-56.0, 32.0}) {
        roundRect(cr, x + wx, y - 78, 26, 26, 4);
        setColor(cr, hex(0x8AD8F8));
        cairo_fill_preserve(cr);
        setColor(cr, hex(0x6A3A1A));
        cairo_stroke(cr);
    }
}

void signAt(cairo_t* cr, double x, double y, const std::string& text) {
    roundRect(cr, x - 5, y - 50, 10, 56, 3);
    setColor(cr, hex(0x7A4A22));
    cairo_fill(cr);
    roundRect(cr, x - 60, y - 86, 120, 44, 10);
    setLinear(cr, 0, y - 86, 0, y - 42, {{0, hex(0xF0C88A)}, {1, hex(0xC08A4A)}});
    cairo_fill_preserve(cr);
    setColor(cr, hex(0x5A3414));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // The text is centred on the board, which spans y - 86 to y - 42. Its size is fixed and the
    // board is 120 wide, so a longer text needs a wider board. The shadow is switched off through
    // both its offset and its alpha.
    TextStyle st;
    st.size = 26;
    st.outline = hex(0x5A3414);
    st.outlineWidth = 3;
    st.shadowDy = 0;
    st.shadow.a = 0;
    drawText(cr, text, x, y - 64, st);
}

// Scatters decorations over the free band of a picture, away from the road.
void scatter(cairo_t* cr, int type, int h, double vFrom, double vTo, uint64_t seed) {
    // Picks random spots and rejects those that don't fit. It ends at 80 accepted spots or after
    // 3000 tries, so a narrow band gets fewer decorations instead of looping on. In Spot, y holds
    // the height from the bottom until it is flipped for drawing.
    Rng rng(seed);
    struct Spot {
        double x, y, r;
    };
    std::vector<Spot> used;
    for (int n = 0; n < 3000 && used.size() < 80; ++n) {
        const double v = rng.range(vFrom + 40, vTo - 40);
        const double x = rng.range(40, kMapWidth - 40);
        const double kind = rng.uniform();
        // The radius also carries the kind of decoration: 48 or more is a tree, 34 a rock or bush,
        // 26 flowers. The drawing loop below reads it back with the same limits, so both places
        // must change together.
        const double r = kind < 0.35 ? rng.range(48, 66) : kind < 0.6 ? 34 : 26;
        // A cheap test at the spot's own height, before the slower scan. The road with its verge
        // reaches 43 from the centre, so this leaves 21 between the verge and the spot's circle.
        if (std::abs(x - roadX(type, v)) < r + 64) continue;
        // Keep clear of the road where it turns, too.
        bool near = false;
        for (double dv = -r - 50; dv <= r + 50 && !near; dv += 10)
            near = std::abs(x - roadX(type, v + dv)) < r + 54;
        if (near) continue;
        bool overlap = false;
        for (const Spot& s : used) overlap = overlap || std::hypot(s.x - x, s.y - v) < s.r + r + 6;
        if (overlap) continue;
        used.push_back({x, v, r});
    }
    // Draw from the top of the picture down so nearer things overlap farther ones.
    std::sort(used.begin(), used.end(), [](const Spot& a, const Spot& b) { return a.y > b.y; });
    // The counter follows the sorted order and runs over every kind of spot. It picks fruit trees
    // and rocks and varies the seeds, so a change in the sorting also changes how the decorations
    // look.
    int i = 0;
    for (const Spot& s : used) {
        const double y = h - s.y;
        if (s.r >= 48)
            treeAt(cr, s.x, y, s.r * 1.6, type == 2 ? i % 2 == 0 : i % 4 == 0, seed + i);
        else if (s.r >= 34)
            (i % 3 == 0) ? rockAt(cr, s.x, y, 30) : bushAt(cr, s.x, y, 46, type == 2);
        else
            flowersAt(cr, s.x, y, seed * 3 + i);
        ++i;
    }
}

// Paints one picture of the stack, unmirrored: meadow first, then fixed landmarks, road and
// scattered decorations, and finally the fade on the raw pixels.
Image background(int type) {
    const int h = heightOf(type);
    const RoadSpan r = roadOf(type);
    Image img = draw(kMapWidth, h, [&](cairo_t* cr) {
        meadow(cr, h, 1000 + type);
        if (type == 3) {
            // A pond on the side the road leaves free at the middle of the picture.
            const double v = (r.from + r.to) / 2 + 110;
            // For picture 3, v is 930, where the road has swung to kMid + 120, so the pond goes to
            // the left at x = 220.
            const double side = roadX(type, v) > kMid ? 220 : kMapWidth - 220;
            pondAt(cr, side, h - v, 150, 80);
        }
        if (type == 1) {
            cottageAt(cr, 140, h - 70);
            fenceAt(cr, 236, h - 20, 3);
            signAt(cr, 330, h - 36, "Start");
            bushAt(cr, 770, h - 60, 60, true);
            flowersAt(cr, 700, h - 150, 17);
        }
        // Picture 1 starts its road 10 below the bottom edge because the road bends right away
        // there; the blunt end and the first bend fall outside the picture.
        road(cr, type, h, type == 1 ? -10 : 0, visibleTopOf(type) + 10);
        // scatter adds a margin of 40, so in picture 1 the lowest spot centre is at 270, above the
        // cottage's roof tip at 240. For the others the band is the winding part of the road,
        // which keeps spot centres out of the junction strips.
        scatter(cr, type, h, type == 1 ? 230 : r.from, r.to, 2000 + type);
    });
    // Fade out towards the top where the next picture takes over; clear what lies above.
    const double top = visibleTopOf(type);
    img.flush();
    for (int y = 0; y < h; ++y) {
        // Height of the pixel row's centre. With top = 1600, a row at v = 1540 gets a = 0.5. In
        // picture 1 the rows above 694.4 get 0 and become fully transparent.
        const double v = h - y - 0.5;
        const double a = std::clamp((top - v) / kFade, 0.0, 1.0);
        if (a >= 1) continue;
        uint32_t* row = img.row(y);
        for (int x = 0; x < kMapWidth; ++x) {
            uint32_t out = 0;
            // The pixels are premultiplied, so colour and alpha must shrink by the same factor. As
            // a is below 1 here, the rounded result still fits its 8 bits and can't spill into the
            // next channel.
            for (int c = 0; c < 4; ++c)
                out |= static_cast<uint32_t>(std::lround(((row[x] >> (8 * c)) & 0xFF) * a))
                       << (8 * c);
            row[x] = out;
        }
    }
    img.markDirty();
    return img;
}

// ---- level buttons and the rest of the map sheets ----

Image levelButton(bool enabled) {
    // Both states share the picture size and the face centre, so one can replace the other without
    // a shift. The darker disc 8 lower gives the button its thickness, and the white disc leaves a
    // ring 4 wide around the face.
    const int w = 104, h = 108;
    Image img = draw(w, h, [&](cairo_t* cr) {
        const double cx = w / 2.0, cy = 40;
        // Stand / shadow below the face.
        ellipse(cr, cx, 86, 36, 12);
        setColor(cr, alpha(hex(0x2E3A1A), 0.35));
        cairo_fill(cr);
        circle(cr, cx, cy + 8, 40);
        setColor(cr, enabled ? hex(0x9A3A0E) : hex(0x5A5450));
        cairo_fill(cr);
        circle(cr, cx, cy, 40);
        setColor(cr, pal::kWhite);
        cairo_fill(cr);
        circle(cr, cx, cy, 36);
        if (enabled)
            setRadial(cr, cx - 12, cy - 16, 4, cx, cy, 38,
                      {{0, hex(0xFFE27A)}, {0.55, hex(0xFFA22E)}, {1, hex(0xE0601A)}});
        else
            setRadial(cr, cx - 12, cy - 16, 4, cx, cy, 38,
                      {{0, hex(0xDAD4CE)}, {0.55, hex(0xA8A09A)}, {1, hex(0x7A726C)}});
        cairo_fill(cr);
        ellipse(cr, cx, cy - 18, 24, 11);
        setColor(cr, alpha(pal::kWhite, 0.45));
        cairo_fill(cr);
        if (!enabled) {
            // Padlock.
            cairo_new_path(cr);
            // The angles from pi to 2 * pi make the upper half circle, as cairo's y axis points
            // down. A dark stroke of 6 under a light one of 3 leaves an edge of 1.5, and the lock
            // body drawn afterwards hides the ends of the shackle.
            cairo_arc(cr, cx, cy - 4, 10, kPi, 2 * kPi);
            setColor(cr, hex(0x4A4440));
            cairo_set_line_width(cr, 6);
            cairo_stroke_preserve(cr);
            setColor(cr, hex(0xE8E4E0));
            cairo_set_line_width(cr, 3);
            cairo_stroke(cr);
            roundRect(cr, cx - 15, cy - 6, 30, 24, 5);
            setLinear(cr, 0, cy - 6, 0, cy + 18, {{0, hex(0xFFE27A)}, {1, hex(0xC8861A)}});
            cairo_fill_preserve(cr);
            setColor(cr, hex(0x5A3A0A));
            cairo_set_line_width(cr, 2.5);
            cairo_stroke(cr);
            circle(cr, cx, cy + 4, 3.2);
            setColor(cr, hex(0x5A3A0A));
            cairo_fill(cr);
        }
    });
    return img;
}

Image mapStar(bool slot) {
    Image img = draw(44, 44, [&](cairo_t* cr) {
        if (slot) {
            // The empty slot is a dark star with a smaller light one on top, which leaves a rim.
            // The earned star shares its centre, so it lands on the slot when both pictures are
            // aligned.
            star(cr, 22, 23, 20, 10, 5, 0, 0.35);
            setColor(cr, hex(0x5A2A10));
            cairo_fill(cr);
            star(cr, 22, 23, 16.5, 8, 5, 0, 0.35);
            setColor(cr, hex(0x9A6A4A));
            cairo_fill(cr);
        } else {
            drawGoldStar(cr, 22, 23, 16);
        }
    });
    if (slot) addShadow(img, 1.5, 0, 1.5, Color{0, 0, 0, 0.4});
    return img;
}

Image cloud() {
    const int w = 380, h = 190;
    Image img = draw(w, h, [&](cairo_t* cr) {
        // Puffs as x, y and radius. The bluish discs all come first; the white ones, 6 higher and
        // 4 smaller, then leave a shaded strip of up to 10 along the underside without blue edges
        // inside the cloud.
        const double puffs[7][3] = {{90, 118, 56},  {150, 90, 70},  {230, 84, 76}, {300, 116, 56},
                                    {190, 128, 62}, {120, 136, 44}, {270, 138, 44}};
        for (const auto& p : puffs) {
            circle(cr, p[0], p[1], p[2]);
            setColor(cr, hex(0xC8D4E8));
            cairo_fill(cr);
        }
        for (const auto& p : puffs) {
            circle(cr, p[0], p[1] - 6, p[2] - 4);
            setRadial(cr, p[0] - p[2] * 0.3, p[1] - p[2] * 0.5, 2, p[0], p[1], p[2],
                      {{0, pal::kWhite}, {0.7, hex(0xF6F8FC)}, {1, hex(0xE0E8F4)}});
            cairo_fill(cr);
        }
    });
    addShadow(img, 6, 0, 6, Color{0.2, 0.3, 0.5, 0.3});
    return img;
}

Image indicator() {
    Image img = draw(80, 96, [&](cairo_t* cr) {
        // Map pin pointing down at the level.
        cairo_new_path(cr);
        // Starts at the tip (40, 90). The first curve ends at (8, 36), exactly where the half
        // circle begins, and the arc ends at (72, 36), where the second curve sets out, so the
        // outline has no extra connecting lines.
        cairo_move_to(cr, 40, 90);
        cairo_curve_to(cr, 30, 70, 8, 56, 8, 36);
        cairo_arc(cr, 40, 36, 32, kPi, 2 * kPi);
        cairo_curve_to(cr, 72, 56, 50, 70, 40, 90);
        cairo_close_path(cr);
        setLinear(cr, 0, 4, 0, 90, {{0, hex(0xFF8A7A)}, {0.6, hex(0xE8302A)}, {1, hex(0xA81A18)}});
        cairo_fill_preserve(cr);
        setColor(cr, hex(0x5A0A0A));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        circle(cr, 40, 36, 20);
        setColor(cr, pal::kWhite);
        cairo_fill(cr);
        drawGoldStar(cr, 40, 37, 15);
        ellipse(cr, 26, 18, 9, 5);
        setColor(cr, alpha(pal::kWhite, 0.55));
        cairo_fill(cr);
    });
    addShadow(img, 2.5, 0, 3, Color{0.2, 0, 0, 0.45});
    return img;
}

}  // namespace

// Expects the picture type 1, 2 or 3, not a position in the stack. The result is not mirrored.
Image mapBackground(int index) {
    return background(index);
}

std::vector<std::pair<double, double>> levelPositions() {
    double mapHeight = 0;
    const std::vector<Placement> st = stack(&mapHeight);
    // Sample the road, then put the levels at equal distances along it.
    const double y0 = 190, y1 = mapHeight - 230;
    std::vector<std::pair<double, double>> pts;
    // Runs parallel to pts: len[k] is the road length from the first sample to pts[k]. It starts
    // with 0 for the first sample, which is why nothing is pushed for that one below.
    std::vector<double> len{0};
    for (double y = y0; y <= y1; y += 2) {
        const double x = worldRoadX(st, y);
        if (!pts.empty()) {
            const double dx = x - pts.back().first, dy = y - pts.back().second;
            len.push_back(len.back() + std::sqrt(dx * dx + dy * dy));
        }
        pts.emplace_back(x, y);
    }
    std::vector<std::pair<double, double>> out;
    size_t j = 0;
    for (int n = 0; n < kMapLevels; ++n) {
        // Equal shares of the road length, not of the height, so levels lie closer together in
        // height where the road swings sideways. The first level falls on the first sample and the
        // last on the final one. Needs at least two levels because of the division.
        const double target = len.back() * n / (kMapLevels - 1);
        while (j + 1 < len.size() && len[j + 1] < target) ++j;
        // Clamped so that k stays valid when j has reached the last sample; then seg is 0 and t
        // falls back to 0. Otherwise t places the level between two samples: lengths 100 and 104
        // with a target of 103 give 0.75. Targets only grow, so j need not start over.
        const size_t k = std::min(j + 1, len.size() - 1);
        const double seg = len[k] - len[j];
        const double t = seg > 0 ? (target - len[j]) / seg : 0;
        out.emplace_back(pts[j].first + (pts[k].first - pts[j].first) * t,
                         pts[j].second + (pts[k].second - pts[j].second) * t);
    }
    return out;
}

// Writes one dict per level, in the order of levelPositions, from the bottom of the map upwards.
// Returns what writeFile reports.
bool writeLevelConfig(const std::string& dir, std::string* error) {
    std::string x;
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    x += "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
    x += "<plist version=\"1.0\">\n<array>\n";
    char buf[160];
    for (const auto& [px, py] : levelPositions()) {
        // The fixed text takes 115 characters, which leaves 44 in buf for both numbers; a longer
        // entry would be cut off. The first level's height of 190 is stored as 190 / 1.0667 =
        // 178.12.
        std::snprintf(buf, sizeof buf,
                      "    <dict>\n        <key>xPos</key>\n        <real>%.2f</real>\n"
                      "        <key>yPos</key>\n        <real>%.2f</real>\n    </dict>\n",
                      px / kPositionFactor, py / kPositionFactor);
        x += buf;
    }
    x += "</array>\n</plist>\n";
    return writeFile(dir + "/levelConfig.plist", x, error);
}

FrameList mapFrames() {
    FrameList out;
    out.push_back({"levelenabled.png", levelButton(true)});
    out.push_back({"levelDisabled.png", levelButton(false)});
    out.push_back({"map_star.png", mapStar(false)});
    out.push_back({"map_star_bg.png", mapStar(true)});
    return out;
}

FrameList stageFrames() {
    FrameList out;
    out.push_back({"cloud.png", cloud()});
    out.push_back({"indicate.png", indicator()});
    return out;
}

}  // namespace artgen::pic
