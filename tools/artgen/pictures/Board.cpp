// The board's own pictures: the two cell colours, the frame pieces that outline any board
// shape, the hole corner pieces, the covers, the fruit burst and the glows of special fruits.
//
// Frame pieces are computed per pixel from a distance field so that neighbouring pieces meet
// without seams: a band of kBoardMargin points runs outside every closed side of a cell,
// rounds off convex corners, and the hole pieces round the concave corners.

#include <cmath>
#include <string>

#include "tools/artgen/pictures/Art.h"

namespace artgen::pic {

namespace {

// Kept as a double for the distance tests below, but framePiece casts it back to int for picture
// sizes, so the margin has to stay a whole number of points.
constexpr double kBand = kBoardMargin;  // width of the frame band
constexpr int kHolePiece = kCell + 1;   // hole pieces are 70 points so they sit on whole pixels
// Added to kBand it gives the 14-point square that holeCorner paints in; the arc's centre sits on
// that square's inner corner.
constexpr double kFillet = 8.0;         // radius of the rounded inner corners

const Color kCell0 = hex(0x6A3F70);
const Color kCell1 = hex(0x5A3362);

// One colour sample. Because the channels are already multiplied by alpha, samples can be summed
// and averaged directly without dark or bright fringes at edges.
struct Px {
    double r = 0, g = 0, b = 0, a = 0;  // premultiplied
};

// Colour of the frame band at depth d (0 at the cell edge, kBand at the outer edge).
Px bandColor(double d) {
    Color c;
    // A thin opaque dark line next to the cell sets the bright band off from the board.
    if (d < 1.3) {
        c = Color{0.3, 0.13, 0.17, 1.0};
    } else if (d < 4.6) {
        // t runs from 0 to 1 across the golden part of the band, depths 1.3 to 4.6.
        const double t = (d - 1.3) / 3.3;
        // The sine's argument runs from a quarter of pi to pi, so the highlight weight starts near
        // 0.62, peaks at 1 where t is 1/3 (depth 2.4) and falls to 0 at the outer side. It stays
        // within the half turn where sine is not negative, which the fractional power needs.
        const double hl = std::pow(std::sin(kPi * (0.25 + 0.75 * t)), 1.4);
        c = mix(hex(0xE9A94A), hex(0xFFF4D2), hl);
    } else {
        // The 1.4 is what remains of the 6-point band after 4.6, so t reaches 1 exactly at the
        // outer edge. A change to kBoardMargin means changing these depths as well.
        const double t = (d - 4.6) / 1.4;
        c = mix(hex(0x9A4E18), hex(0x5E2A0C), t);
    }
    return Px{c.r * c.a, c.g * c.a, c.b * c.a, c.a};
}

// Renders a picture from a colour field with 4×4 supersampling. field returns false for
// transparent samples.
Image fieldImage(int w, int h, const std::function<bool(double, double, Px*)>& field) {
    // The field is sampled in pixel units at the centres of a 4×4 grid, at offsets 0.125, 0.375,
    // 0.625 and 0.875 in each direction.
    Image img(w, h);
    constexpr int kSS = 4;
    for (int y = 0; y < h; ++y) {
        uint32_t* row = img.row(y);
        for (int x = 0; x < w; ++x) {
            Px acc;
            for (int sy = 0; sy < kSS; ++sy)
                for (int sx = 0; sx < kSS; ++sx) {
                    Px p;
                    if (field(x + (sx + 0.5) / kSS, y + (sy + 0.5) / kSS, &p)) {
                        acc.r += p.r;
                        acc.g += p.g;
                        acc.b += p.b;
                        acc.a += p.a;
                    }
                }
            // The sum is divided by all 16 samples, not just by those that hit. A pixel with 8
            // opaque hits therefore gets alpha 0.5, stored as 128, and this is what smooths the
            // edges.
            const double n = kSS * kSS;
            auto q = [&](double v) {
                return static_cast<uint32_t>(std::lround(std::clamp(v / n, 0.0, 1.0) * 255));
            };
            // Pixels are packed as premultiplied ARGB with alpha in the top byte. That format
            // allows no colour channel above alpha, so each one is capped at A whatever the field
            // returned.
            const uint32_t A = q(acc.a);
            row[x] = (A << 24) | (std::min(q(acc.r), A) << 16) | (std::min(q(acc.g), A) << 8) |
                     std::min(q(acc.b), A);
        }
    }
    // The pixels were written directly rather than through cairo calls, so the image has to be
    // marked before cairo draws with it or reads it again.
    img.markDirty();
    return img;
}

// A cell's frame piece for the given closed sides.
Image framePiece(bool left, bool right, bool up, bool down) {
    // Only closed sides add a margin: a piece closed on the left alone is 75×69, one closed on all
    // four sides is 81×81. An open side ends flush with the cell so that the neighbour can
    // continue from there.
    const int w = kCell + static_cast<int>(kBand) * ((left ? 1 : 0) + (right ? 1 : 0));
    const int h = kCell + static_cast<int>(kBand) * ((up ? 1 : 0) + (down ? 1 : 0));
    // The cell's origin moves only for a left or upper margin; a right or lower margin just makes
    // the picture larger. Whoever places the piece has to shift it by the same 6 points.
    const double x0 = left ? kBand : 0, y0 = up ? kBand : 0;
    const double x1 = x0 + kCell, y1 = y0 + kCell;
    return fieldImage(w, h, [=](double x, double y, Px* out) {
        // dx and dy are the distances outside the cell along each axis, and 0 for a sample within
        // the cell's span on that axis.
        const double dx = std::max({x0 - x, 0.0, x - x1});
        const double dy = std::max({y0 - y, 0.0, y - y1});
        if (dx == 0 && dy == 0) return false;  // the cell itself: the colour square covers it
        // Beside a side the depth is the straight distance. Past a corner it is the distance to
        // the corner point, which rounds the band: dx 3 and dy 4 give depth 5 and are painted,
        // while 5 and 5 give 7.07 and stay clear.
        const double d = (dx > 0 && dy > 0) ? std::sqrt(dx * dx + dy * dy) : std::max(dx, dy);
        if (d > kBand) return false;
        *out = bandColor(d);
        return true;
    });
}

// The rounded inner corner inside a hole, for the corner where the two named neighbours meet.
// Piece coordinates: the hole's top-left is (0, 0), y down.
Image holeCorner(bool right, bool down) {
    // Only a 14-point square in one corner is painted and the rest stays transparent, so several
    // corner pieces can lie over the same hole.
    return fieldImage(kHolePiece, kHolePiece, [=](double px, double py, Px* out) {
        // Mirror so that the corner under construction is always the top-left one.
        const double x = right ? kCell - px : px;
        // The mirror uses the 69-point cell, not the 70-point picture, so the band lines up with
        // the real cell edge. The spare last column or row then gets a negative coordinate and is
        // rejected below.
        const double y = down ? kCell - py : py;
        const double sq = kBand + kFillet;
        if (x < 0 || y < 0 || x > sq || y > sq) return false;
        // Offsets to the arc's centre at (14, 14). Samples closer to it than kFillet belong to the
        // open middle of the hole and are left clear.
        const double cdx = sq - x, cdy = sq - y;
        const double o = std::sqrt(cdx * cdx + cdy * cdy) - kFillet;  // depth to the arc
        if (o < 0) return false;
        // The nearer of the two cell edges counts, so the colours follow both edges and turn at
        // the diagonal.
        const double s = std::min(x, y);  // distance to the neighbouring cells
        // The depth is the sample's share of the way from cell edge to arc, scaled to the band
        // width. On the square's border, at x 2 and y 14, s is 2 and o is 4, so d is 2, just as in
        // a straight band; the corner therefore joins the frame pieces without a step. Towards the
        // diagonal the same colours stretch over a wider gap.
        const double d = s + o > 0 ? kBand * s / (s + o) : 0;
        *out = bandColor(d);
        return true;
    });
}

// The fill reaches all four edges with no rounding or margin, so adjacent cells leave no gap. It
// also fills the area that framePiece leaves clear.
Image colorSquare(Color c) {
    return draw(kCell, kCell, [&](cairo_t* cr) {
        cairo_rectangle(cr, 0, 0, kCell, kCell);
        setLinear(cr, 0, 0, 0, kCell, {{0, lighter(c, 0.06)}, {1, darker(c, 0.04)}});
        cairo_fill(cr);
        roundRect(cr, 3.5, 3.5, kCell - 7, kCell - 7, 9);
        setColor(cr, alpha(pal::kWhite, 0.05));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    });
}

// ---- covers ----

void frostSpecks(cairo_t* cr, uint64_t seed, int n, double a) {
    // A fixed seed makes the scatter repeat from run to run. Centres between 8 and 61 with radii
    // up to 1.6 keep the specks well inside the tile's border.
    Rng rng(seed);
    for (int i = 0; i < n; ++i) {
        circle(cr, rng.range(8, 61), rng.range(8, 61), rng.range(0.6, 1.6));
        setColor(cr, alpha(pal::kWhite, a * rng.range(0.4, 1.0)));
        cairo_fill(cr);
    }
}

void iceSheen(cairo_t* cr, double a) {
    // The clip must be undone before returning, since coverIce goes on drawing with the same
    // context.
    cairo_save(cr);
    roundRect(cr, 3, 3, kCell - 6, kCell - 6, 11);
    cairo_clip(cr);
    // Two slanted light bands, 12 points wide at the top and 8 at the bottom. They overshoot the
    // tile above and below, and the clip trims them to its rounded shape. The left one is the
    // stronger.
    for (double off : {-14.0, 6.0}) {
        cairo_new_path(cr);
        cairo_move_to(cr, 10 + off, -4);
        cairo_line_to(cr, 22 + off, -4);
        cairo_line_to(cr, -4 + off + 22, 70);
        cairo_line_to(cr, -4 + off + 14, 70);
        cairo_close_path(cr);
        setColor(cr, alpha(pal::kWhite, a * (off < 0 ? 0.5 : 0.28)));
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

Image coverIce(bool twice) {
    return draw(kCell, kCell, [&](cairo_t* cr) {
        roundRect(cr, 3, 3, kCell - 6, kCell - 6, 11);
        // Both fills are translucent, so whatever lies beneath shows through; the double layer is
        // denser, about 0.9 against 0.75.
        if (twice)
            setLinear(cr, 0, 0, kCell, kCell,
                      {{0, alpha(hex(0xDDF4FF), 0.9)}, {1, alpha(hex(0x6FB8EC), 0.88)}});
        else
            setLinear(cr, 0, 0, kCell, kCell,
                      {{0, alpha(hex(0xDDF4FF), 0.78)}, {1, alpha(hex(0x7CC4F0), 0.72)}});
        // The path is kept so that the outline follows exactly the shape just filled; a plain fill
        // would clear it and the stroke would draw nothing.
        cairo_fill_preserve(cr);
        setColor(cr, alpha(pal::kWhite, 0.95));
        cairo_set_line_width(cr, twice ? 3.0 : 2.4);
        cairo_stroke(cr);
        if (twice) {
            roundRect(cr, 9, 9, kCell - 18, kCell - 18, 7);
            setColor(cr, alpha(pal::kWhite, 0.75));
            cairo_set_line_width(cr, 1.8);
            cairo_stroke(cr);
            snowflake(cr, kCell / 2.0, kCell / 2.0, 14, alpha(pal::kWhite, 0.55), 2.2);
        }
        // Sheen and specks come after the frames and the snowflake so that they lie on top like
        // surface gloss.
        iceSheen(cr, twice ? 0.9 : 0.8);
        frostSpecks(cr, twice ? 11 : 7, twice ? 18 : 10, 0.8);
        // Darker lower-right rim for depth.
        cairo_save(cr);
        roundRect(cr, 3, 3, kCell - 6, kCell - 6, 11);
        cairo_clip(cr);
        // This outline is shifted up and left of the clipped tile. Its right and lower edges run
        // at 65.5, inside the tile's limit of 66, and show; its left and upper strokes end at 2,
        // short of the tile's start at 3, and are clipped away.
        roundRect(cr, 0.5, 0.5, kCell - 4, kCell - 4, 11);
        setColor(cr, alpha(hex(0x3E7FB8), twice ? 0.5 : 0.35));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        cairo_restore(cr);
    });
}

Image coverGrass() {
    return draw(kCell, kCell, [&](cairo_t* cr) {
        roundRect(cr, 2.5, 2.5, kCell - 5, kCell - 5, 12);
        setRadial(cr, 34, 30, 4, 34.5, 34.5, 46,
                  {{0, alpha(hex(0xA8E86A), 0.9)}, {1, alpha(hex(0x4EA83A), 0.92)}});
        cairo_fill_preserve(cr);
        setColor(cr, alpha(hex(0x2E7A22), 0.9));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        Rng rng(55);
        // Blades of grass in tufts all over the tile.
        for (int i = 0; i < 30; ++i) {
            // Blades and flowers share one random sequence, so adding or removing a draw here
            // moves everything after it. The ranges keep even the tallest blade on the tile: a
            // root at 12 less a height of 9 puts the tip at 3.
            const double x = rng.range(8, 61), y = rng.range(12, 63);
            const double hgt = rng.range(5, 9), lean = rng.range(-2.5, 2.5);
            cairo_new_path(cr);
            cairo_move_to(cr, x - 1.6, y);
            cairo_curve_to(cr, x - 1, y - hgt * 0.5, x + lean * 0.5, y - hgt * 0.8, x + lean,
                           y - hgt);
            cairo_curve_to(cr, x + lean * 0.4, y - hgt * 0.6, x + 1.2, y - hgt * 0.4, x + 1.6, y);
            cairo_close_path(cr);
            // One blade in three is light, and the rest are darker than the tile, which gives the
            // tufts depth.
            setColor(cr, i % 3 == 0 ? alpha(hex(0xD4FF9A), 0.9) : alpha(hex(0x3E9A2E), 0.9));
            cairo_fill(cr);
        }
        // Flowers are drawn last so that no blade crosses them. Five petals sit on a ring of
        // radius 2.2, and the yellow centre covers the place where they meet.
        for (int i = 0; i < 4; ++i) {
            const double x = rng.range(12, 57), y = rng.range(12, 57);
            for (int p = 0; p < 5; ++p) {
                const double a = p * 2 * kPi / 5;
                circle(cr, x + 2.2 * std::cos(a), y + 2.2 * std::sin(a), 1.7);
                setColor(cr, pal::kWhite);
                cairo_fill(cr);
            }
            circle(cr, x, y, 1.4);
            setColor(cr, hex(0xFFD23A));
            cairo_fill(cr);
        }
    });
}

Image coverDust() {
    return draw(kCell, kCell, [&](cairo_t* cr) {
        roundRect(cr, 2.5, 2.5, kCell - 5, kCell - 5, 12);
        setRadial(cr, 30, 28, 4, 34.5, 34.5, 46,
                  {{0, alpha(hex(0xA87A4A), 0.92)}, {1, alpha(hex(0x6A4320), 0.95)}});
        cairo_fill_preserve(cr);
        setColor(cr, alpha(hex(0x43260E), 0.9));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        Rng rng(77);
        for (int i = 0; i < 9; ++i) {
            // The largest clod just fits: centre 57 plus radius 9 reaches 66, and the tile ends at
            // 66.5.
            const double x = rng.range(12, 57), y = rng.range(12, 57), r = rng.range(4, 9);
            ellipse(cr, x, y, r, r * rng.range(0.6, 0.9));
            setColor(cr, alpha(i % 2 ? hex(0x5A3414) : hex(0x8A5A2E), 0.8));
            cairo_fill(cr);
            // A small pale ellipse up and to the left of each clod's centre, scaled with its
            // radius, makes it look lit from that side.
            ellipse(cr, x - r * 0.3, y - r * 0.35, r * 0.35, r * 0.18);
            setColor(cr, alpha(hex(0xF0D8B8), 0.45));
            cairo_fill(cr);
        }
        for (int i = 0; i < 30; ++i) {
            circle(cr, rng.range(6, 63), rng.range(6, 63), rng.range(0.6, 1.4));
            setColor(cr, alpha(hex(0x3A200A), 0.6));
            cairo_fill(cr);
        }
    });
}

// ---- bursts and glows ----

Image burstFrame(int i) {
    // Frames 0 to 14 map to t from 0 to 1. The divisor is one less than the frame count used in
    // effectFrames, and the two must change together.
    const double t = i / 14.0;
    return draw(kFruitBox, kFruitBox, [&](cairo_t* cr) {
        const double c = kFruitBox / 2.0;
        // Flash, brightest on the second frame.
        if (t < 0.5) {
            // The flash rises from 0.7 on frame 0 to about 0.97 on frame 1, is down to 0.85 on
            // frame 2, and would reach 0 at t 0.5, where the branch stops, so it ends without a
            // jump.
            const double a = t < 0.08 ? 0.7 + t / 0.08 * 0.3 : 1 - (t - 0.08) / 0.42;
            const double r = 10 + 22 * std::sqrt(t / 0.5);
            circle(cr, c, c, r);
            setRadial(cr, c, c, 0, c, c, r,
                      {{0, alpha(pal::kWhite, a)},
                       {0.45, alpha(hex(0xFFF2A0), 0.9 * a)},
                       {1, alpha(hex(0xFFA030), 0)}});
            cairo_fill(cr);
        }
        // Ring.
        const double rr = 7 + 25 * std::sqrt(t);
        // The ring grows quickly at first, then slows, while its line thins from 7.5 to 1.5. At
        // the end its outer edge is at 32.75, still inside the 34-point half width.
        circle(cr, c, c, rr);
        setColor(cr, alpha(hex(0xFFF6C8), 0.95 * (1 - t)));
        cairo_set_line_width(cr, 1.5 + 6 * (1 - t));
        cairo_stroke(cr);
        // Juice drops and star sparks flying out.
        Rng rng(1234);
        // The generator is seeded afresh for each frame, so particle k gets the same angle and
        // speed every time and travels along one line instead of jumping about.
        for (int k = 0; k < 14; ++k) {
            const double a = k * 2 * kPi / 14 + rng.range(-0.2, 0.2);
            const double sp = rng.range(0.7, 1.0);
            // The travel eases out: three quarters of the way is covered by t 0.5, and the
            // furthest distance is 32.
            const double dist = 6 + 26 * sp * (1 - (1 - t) * (1 - t));
            const double x = c + dist * std::cos(a), y = c + dist * std::sin(a);
            const double s = (k % 2 ? 4.0 : 3.2) * (1 - 0.75 * t);
            if (k % 2 == 0) {
                drawSparkle(cr, x, y, s * 1.8, alpha(pal::kWhite, 1 - t));
            } else {
                circle(cr, x, y, s);
                // Drops fade with the square of t and so outlast the sparkles: at t 0.5 they are
                // at 0.75 against 0.5. Both reach 0 on the last frame, as does the ring, which
                // leaves that frame empty.
                setColor(cr, alpha(k % 4 == 1 ? hex(0xFFD23A) : hex(0xFF9A4A), 1 - t * t));
                cairo_fill(cr);
            }
        }
    });
}

Image rays() {
    Image img = draw(100, 100, [&](cairo_t* cr) {
        const double c = 50;
        for (int i = 0; i < 12; ++i) {
            // Rays are 30 degrees apart and 0.24 radians wide, a little under half the spacing, so
            // clear gaps remain between them.
            const double a = i * kPi / 6;
            cairo_new_path(cr);
            cairo_move_to(cr, c, c);
            cairo_line_to(cr, c + 48 * std::cos(a - 0.12), c + 48 * std::sin(a - 0.12));
            cairo_line_to(cr, c + 48 * std::cos(a + 0.12), c + 48 * std::sin(a + 0.12));
            cairo_close_path(cr);
            // The gradient reaches zero alpha at the ray's full length, which hides the wedge's
            // straight outer end.
            setRadial(cr, c, c, 6, c, c, 48,
                      {{0, alpha(hex(0xFFF8D0), 0.95)},
                       {0.6, alpha(hex(0xFFD860), 0.5)},
                       {1, alpha(hex(0xFFB030), 0)}});
            cairo_fill(cr);
        }
        // The round glow goes on top to cover the point where the wedges meet.
        circle(cr, c, c, 40);
        setRadial(cr, c, c, 0, c, c, 40,
                  {{0, alpha(pal::kWhite, 0.9)},
                   {0.5, alpha(hex(0xFFF0A0), 0.5)},
                   {1, alpha(hex(0xFFD060), 0)}});
        cairo_fill(cr);
    });
    return img;
}

Image flash() {
    return draw(kFruitBox, kFruitBox, [&](cairo_t* cr) {
        // The fade ends at radius 33, one point inside the picture, so no cut edge shows.
        circle(cr, 34, 34, 33);
        setRadial(cr, 34, 34, 0, 34, 34, 33,
                  {{0, alpha(pal::kWhite, 1)},
                   {0.55, alpha(pal::kWhite, 0.7)},
                   {1, alpha(pal::kWhite, 0)}});
        cairo_fill(cr);
    });
}

Image shockRing() {
    return draw(84, 84, [&](cairo_t* cr) {
        // The wide translucent stroke is laid first and the narrow white one over the same circle,
        // leaving a soft yellow rim on both sides. The rim reaches 39 of the 42 points available.
        circle(cr, 42, 42, 34);
        setColor(cr, alpha(hex(0xFFE27A), 0.6));
        cairo_set_line_width(cr, 10);
        cairo_stroke(cr);
        circle(cr, 42, 42, 34);
        setColor(cr, alpha(pal::kWhite, 0.95));
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        for (int i = 0; i < 12; ++i) {
            const double a = i * kPi / 6;
            drawSparkle(cr, 42 + 34 * std::cos(a), 42 + 34 * std::sin(a), 5,
                        alpha(pal::kWhite, 0.9));
        }
    });
}

Image starBurst() {
    return draw(84, 84, [&](cairo_t* cr) {
        star(cr, 42, 42, 40, 12, 8, 0, 0.2);
        setRadial(cr, 42, 42, 0, 42, 42, 40,
                  {{0, alpha(pal::kWhite, 1)},
                   {0.45, alpha(hex(0xFFF0A0), 0.85)},
                   {1, alpha(hex(0xFF9AD0), 0.0)}});
        cairo_fill(cr);
        circle(cr, 42, 42, 14);
        setRadial(cr, 42, 42, 0, 42, 42, 14,
                  {{0, alpha(pal::kWhite, 1)}, {1, alpha(pal::kWhite, 0)}});
        cairo_fill(cr);
    });
}

Image exitMarker() {
    Image img = draw(56, 44, [&](cairo_t* cr) {
        cairo_new_path(cr);
        // With y pointing down, the tip at (28, 40) makes this a downward arrow.
        cairo_move_to(cr, 28, 40);
        cairo_line_to(cr, 6, 18);
        cairo_line_to(cr, 17, 18);
        cairo_line_to(cr, 17, 4);
        cairo_line_to(cr, 39, 4);
        cairo_line_to(cr, 39, 18);
        cairo_line_to(cr, 50, 18);
        cairo_close_path(cr);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        setLinear(cr, 0, 4, 0, 40, {{0, hex(0xB8F070)}, {1, hex(0x3EA82A)}});
        cairo_fill_preserve(cr);
        setColor(cr, hex(0x1E5A14));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        roundRect(cr, 20, 7, 6, 12, 3);
        setColor(cr, alpha(pal::kWhite, 0.7));
        cairo_fill(cr);
    });
    // The glow is applied to the finished picture, outline included; the space left round the
    // arrow gives it room.
    addGlow(img, 2.5, alpha(hex(0xFFF7B0), 0.9), 1.5);
    return img;
}

Image valueBoard() {
    Image img = draw(44, 30, [&](cairo_t* cr) {
        // The radius is half the height, so the ends are full half circles.
        roundRect(cr, 2, 2, 40, 25, 12.5);
        setLinear(cr, 0, 2, 0, 27, {{0, hex(0xFFF6C0)}, {1, hex(0xFFC230)}});
        cairo_fill_preserve(cr);
        setColor(cr, hex(0xA0520E));
        cairo_set_line_width(cr, 2.2);
        cairo_stroke(cr);
        TextStyle st;
        st.size = 18;
        st.top = hex(0xD02A10);
        st.bottom = hex(0x9A1A08);
        st.outline = pal::kWhite;
        st.outlineWidth = 1.5;
        // Zero alpha turns the text shadow off, and the white outline alone separates the sign
        // from the plate.
        st.shadow.a = 0;
        drawText(cr, "+", 13, 14.5, st);
    });
    return img;
}

// The mark around the selected fruit: a warm glow and a bright rounded ring just inside the
// cell's edge (the cell is 69 points; the picture has room for the glow around it).
Image selectionRing() {
    Image img = draw(80, 80, [&](cairo_t* cr) {
        // A 69-point cell centred in this 80-point picture starts at 5.5, so the ring's path at 8
        // runs 2.5 points inside it.
        roundRect(cr, 8, 8, 64, 64, 15);
        setColor(cr, alpha(pal::kGold, 0.95));
        cairo_set_line_width(cr, 6);
        cairo_stroke(cr);
        roundRect(cr, 8, 8, 64, 64, 15);
        setColor(cr, alpha(pal::kWhite, 0.95));
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
    });
    addGlow(img, 3.5, alpha(hex(0xFFB030), 0.9), 1.4);
    return img;
}

}  // namespace

Image coverPicture(int type) {
    // Any value other than 1 to 3 gives the dust cover, not only 4.
    switch (type) {
        case 1:
            return coverIce(false);
        case 2:
            return coverIce(true);
        case 3:
            return coverGrass();
        default:
            return coverDust();
    }
}

FrameList effectFrames() {
    FrameList out;
    out.push_back({"bgColor_0.png", colorSquare(kCell0)});
    out.push_back({"bgColor_1.png", colorSquare(kCell1)});
    struct Piece {
        const char* name;
        bool l, r, u, d;
    };
    // The flags are closed sides in framePiece's argument order, and the rows cover every
    // combination except a fully open cell, which needs no frame. Names with one or two sides list
    // the closed ones, but the bg_3 names give the single open side: bg_3_up is closed left, right
    // and down.
    const Piece pieces[] = {
        {"bg_1_left.png", true, false, false, false},
        {"bg_1_right.png", false, true, false, false},
        {"bg_1_up.png", false, false, true, false},
        {"bg_1_down.png", false, false, false, true},
        {"bg_2_left_up.png", true, false, true, false},
        {"bg_2_left_down.png", true, false, false, true},
        {"bg_2_right_up.png", false, true, true, false},
        {"bg_2_right_down.png", false, true, false, true},
        {"bg_2_left_right.png", true, true, false, false},
        {"bg_2_up_down.png", false, false, true, true},
        {"bg_3_d.png", true, true, true, false},
        {"bg_3_up.png", true, true, false, true},
        {"bg_3_right.png", true, false, true, true},
        {"bg_3_left.png", false, true, true, true},
        {"bg_4.png", true, true, true, true},
    };
    for (const Piece& p : pieces) out.push_back({p.name, framePiece(p.l, p.r, p.u, p.d)});
    // A hole corner piece is named after the neighbouring cells that meet at its corner.
    out.push_back({"bg_null_left_up.png", holeCorner(false, false)});
    // The first flag selects the right side and the second the lower one, while the name puts the
    // horizontal side first as well.
    out.push_back({"bg_null_left_down.png", holeCorner(false, true)});
    out.push_back({"bg_null_right_up.png", holeCorner(true, false)});
    out.push_back({"bg_null_right_down.png", holeCorner(true, true)});

    // Going through coverPicture keeps these frames identical to the covers that other picture
    // families reuse.
    out.push_back({"cover_ice.png", coverPicture(1)});
    out.push_back({"cover_twice_ice.png", coverPicture(2)});
    out.push_back({"cover_grass.png", coverPicture(3)});
    out.push_back({"cover_dust.png", coverPicture(4)});

    for (int i = 0; i < 15; ++i)
        out.push_back({"candy_explode" + std::to_string(i) + ".png", burstFrame(i)});
    out.push_back({"light.png", rays()});
    out.push_back({"light3.png", flash()});
    out.push_back({"rectbomb_effect1.png", shockRing()});
    out.push_back({"rectbomb_effect2.png", starBurst()});
    out.push_back({"exitIndict.png", exitMarker()});
    out.push_back({"valueboard.png", valueBoard()});
    out.push_back({"select_ring.png", selectionRing()});
    return out;
}

}  // namespace artgen::pic
