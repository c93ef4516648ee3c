// Obstructions drawn over the fruits: the cage, the ice block, single and double stones, the
// fruit machines and the ice machine (with their three charge lamps), the monster with its
// vanishing animation, and the twelve growth stages of the flower.

#include <cmath>
#include <string>

#include "tools/artgen/pictures/Art.h"

namespace artgen::pic {

namespace {

// Centre of the square cell on both axes. Many shapes below use fixed coordinates instead, so a
// new kCell needs those adjusted too.
constexpr double kC = kCell / 2.0;

// Changes the image in place, so callers run it last, after the drawing and any glow. The frames
// of monsterVanish go out without it.
void shadowed(Image& img) {
    addShadow(img, 1.8, 0, 2, Color{0.1, 0.05, 0.1, 0.5});
}

Image cage() {
    Image img = draw(kCell, kCell, [&](cairo_t* cr) {
        // Sets the source to a light-to-dark gradient along the given axis. The bars pass an axis
        // across their width, so for p = 24 the shade runs from 21 to 27 and the flat stroke looks
        // round.
        auto metal = [&](double x0, double y0, double x1, double y1) {
            setLinear(cr, x0, y0, x1, y1,
                      {{0, hex(0xF2F4F8)}, {0.45, hex(0xA8B0BC)}, {1, hex(0x5E6674)}});
        };
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // Bars.
        for (double p : {24.0, 45.0}) {
            cairo_new_path(cr);
            cairo_move_to(cr, p, 6);
            cairo_line_to(cr, p, 63);
            setColor(cr, hex(0x3A3E48));
            cairo_set_line_width(cr, 6.5);
            // Keeping the path lets the 4-wide metal stroke follow the same line as the 6.5-wide
            // dark one, which leaves a dark edge of 1.25 on each side.
            cairo_stroke_preserve(cr);
            metal(p - 3, 0, p + 3, 0);
            cairo_set_line_width(cr, 4);
            cairo_stroke(cr);
            cairo_new_path(cr);
            cairo_move_to(cr, 6, p);
            cairo_line_to(cr, 63, p);
            setColor(cr, hex(0x3A3E48));
            cairo_set_line_width(cr, 6.5);
            cairo_stroke_preserve(cr);
            metal(0, p - 3, 0, p + 3);
            cairo_set_line_width(cr, 4);
            cairo_stroke(cr);
        }
        // Frame.
        roundRect(cr, 4.5, 4.5, kCell - 9, kCell - 9, 10);
        setColor(cr, hex(0x3A3E48));
        cairo_set_line_width(cr, 8);
        cairo_stroke(cr);
        // The previous stroke used up the path, so it is built again for the narrower metal
        // stroke.
        roundRect(cr, 4.5, 4.5, kCell - 9, kCell - 9, 10);
        metal(0, 0, kCell, kCell);
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
        for (double x : {24.0, 45.0})
            for (double y : {24.0, 45.0}) {
                circle(cr, x, y, 4.2);
                setRadial(cr, x - 1.2, y - 1.4, 0.3, x, y, 4.2,
                          {{0, pal::kWhite}, {0.6, hex(0xB8C0CC)}, {1, hex(0x4A505C)}});
                cairo_fill(cr);
            }
        for (double x : {4.5, 64.5})
            for (double y : {4.5, 64.5}) {
                // The loop values only choose a side: 4.5 puts the centre at 8 and 64.5 puts it at
                // 61. A dot centred on (4.5, 4.5) would miss the frame, whose corners are rounded
                // with radius 10.
                circle(cr, x == 4.5 ? 8 : 61, y == 4.5 ? 8 : 61, 2.6);
                setColor(cr, hex(0xE8ECF2));
                cairo_fill(cr);
            }
    });
    shadowed(img);
    return img;
}

Image iceBlock() {
    Image img = draw(kCell, kCell, [&](cairo_t* cr) {
        roundRect(cr, 2.5, 2.5, kCell - 5, kCell - 5, 10);
        setLinear(cr, 0, 0, kCell, kCell,
                  {{0, alpha(hex(0xF0FBFF), 0.9)},
                   {0.5, alpha(hex(0xB4E2FA), 0.82)},
                   {1, alpha(hex(0x74B6E4), 0.9)}});
        cairo_fill_preserve(cr);
        setColor(cr, hex(0x4A8EC4));
        cairo_set_line_width(cr, 2.2);
        cairo_stroke(cr);
        // Bevel facets.
        cairo_new_path(cr);
        // Light facet along the top and left. Its ends are cut on the diagonals (63,6)-(54,15) and
        // (6,63)-(15,54), which the dark facet below shares, so the two 9-wide bands meet like a
        // mitred frame.
        cairo_move_to(cr, 6, 6);
        cairo_line_to(cr, 63, 6);
        cairo_line_to(cr, 54, 15);
        cairo_line_to(cr, 15, 15);
        cairo_line_to(cr, 15, 54);
        cairo_line_to(cr, 6, 63);
        cairo_close_path(cr);
        setColor(cr, alpha(pal::kWhite, 0.55));
        cairo_fill(cr);
        cairo_new_path(cr);
        cairo_move_to(cr, 63, 6);
        cairo_line_to(cr, 63, 63);
        cairo_line_to(cr, 6, 63);
        cairo_line_to(cr, 15, 54);
        cairo_line_to(cr, 54, 54);
        cairo_line_to(cr, 54, 15);
        cairo_close_path(cr);
        setColor(cr, alpha(hex(0x3A7AB4), 0.3));
        cairo_fill(cr);
        roundRect(cr, 15, 15, 39, 39, 4);
        setColor(cr, alpha(pal::kWhite, 0.5));
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        // Cracks and sparkles.
        cairo_new_path(cr);
        cairo_move_to(cr, 22, 30);
        cairo_line_to(cr, 30, 36);
        cairo_line_to(cr, 28, 45);
        // The second move starts a side branch at the bend. Both lines go out in one stroke, so
        // the translucent white does not add up where they meet.
        cairo_move_to(cr, 30, 36);
        cairo_line_to(cr, 40, 38);
        setColor(cr, alpha(pal::kWhite, 0.85));
        cairo_set_line_width(cr, 1.4);
        cairo_stroke(cr);
        drawSparkle(cr, 48, 22, 5, alpha(pal::kWhite, 0.95));
        drawSparkle(cr, 22, 50, 3, alpha(pal::kWhite, 0.8));
    });
    shadowed(img);
    return img;
}

// Adds an uneven, closed stone outline to the current path. Nine corners sit 40 degrees apart,
// starting at the top, each pulled in to between 0.86 and 1.0 of the radii. paintRock relies on
// getting the same outline twice from one seed. Earlier path content is not cleared, so the caller
// must start with an empty path.
void rockPath(cairo_t* cr, double cx, double cy, double rx, double ry, uint64_t seed) {
    Rng rng(seed);
    const int n = 9;
    double r[n];
    for (double& v : r) v = rng.range(0.86, 1.0);
    cairo_new_sub_path(cr);
    // The curve runs from edge midpoint to edge midpoint with the corner between them as both
    // control points, so the pieces join smoothly and the corners come out rounded. Step 0 only
    // moves to the midpoint of corners 0 and 1. The loop includes i = 9, which wraps to corner 0
    // and leads back to that start.
    for (int i = 0; i <= n; ++i) {
        const int k = i % n;
        const double a = k * 2 * kPi / n - kPi / 2;
        const double x = cx + rx * r[k] * std::cos(a), y = cy + ry * r[k] * std::sin(a);
        const int kn = (k + 1) % n;
        const double an = kn * 2 * kPi / n - kPi / 2;
        const double xn = cx + rx * r[kn] * std::cos(an), yn = cy + ry * r[kn] * std::sin(an);
        if (i == 0) {
            cairo_move_to(cr, (x + xn) / 2, (y + yn) / 2);
        } else {
            cairo_curve_to(cr, x, y, x, y, (x + xn) / 2, (y + yn) / 2);
        }
    }
    cairo_close_path(cr);
}

void paintRock(cairo_t* cr, double cx, double cy, double rx, double ry, uint64_t seed, Color base) {
    rockPath(cr, cx, cy, rx, ry, seed);
    setRadial(cr, cx - rx * 0.35, cy - ry * 0.45, rx * 0.1, cx, cy, std::max(rx, ry) * 1.1,
              {{0, lighter(base, 0.45)}, {0.55, base}, {1, darker(base, 0.35)}});
    cairo_fill_preserve(cr);
    setColor(cr, darker(base, 0.6));
    cairo_set_line_width(cr, 2.2);
    cairo_stroke(cr);
    cairo_save(cr);
    // The stroke consumed the outline, so it is rebuilt from the same seed and used as a clip that
    // keeps speckles, crack and highlight on the stone. A cairo clip can only shrink, so without
    // the save and restore around it the next rock would be cut off.
    rockPath(cr, cx, cy, rx, ry, seed);
    cairo_clip(cr);
    // The speckles have their own random stream (seed 41 gives 288), so their number can change
    // without altering the outline.
    Rng rng(seed * 7 + 1);
    for (int i = 0; i < 16; ++i) {
        circle(cr, cx + rng.range(-rx, rx), cy + rng.range(-ry, ry), rng.range(0.8, 2.0));
        setColor(cr, alpha(i % 2 ? darker(base, 0.4) : lighter(base, 0.4), 0.5));
        cairo_fill(cr);
    }
    // A crack and a highlight.
    cairo_new_path(cr);
    cairo_move_to(cr, cx + rx * 0.25, cy - ry * 0.9);
    cairo_line_to(cr, cx + rx * 0.1, cy - ry * 0.4);
    cairo_line_to(cr, cx + rx * 0.3, cy - ry * 0.1);
    cairo_line_to(cr, cx + rx * 0.15, cy + ry * 0.25);
    setColor(cr, alpha(darker(base, 0.6), 0.8));
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    ellipse(cr, cx - rx * 0.4, cy - ry * 0.5, rx * 0.3, ry * 0.16);
    setColor(cr, alpha(pal::kWhite, 0.45));
    cairo_fill(cr);
    cairo_restore(cr);
}

Image stone(bool twice) {
    Image img = draw(kCell, kCell, [&](cairo_t* cr) {
        if (!twice) {
            paintRock(cr, kC, kC + 1, 30, 28, 41, hex(0xA09488));
            // Leaves only the drawing lambda; the shadow is still added.
            return;
        }
        paintRock(cr, kC, kC + 3, 32, 29, 43, hex(0x6E7486));
        // Painted second and 6 units higher than the dark rock, so it seems to lie on top.
        paintRock(cr, kC - 1, kC - 3, 22, 19, 47, hex(0xB4AA9E));
    });
    shadowed(img);
    return img;
}

// A fruit machine (kind >= 0) or the ice machine (kind < 0) with `charge` lamps lit.
Image machine(int kind, int charge) {
    const bool ice = kind < 0;
    const Color body = ice ? hex(0x58A8E0) : hex(0xE86A3A);
    // Only a real fruit kind is rendered. For the ice machine the image stays empty and is not
    // painted, because that branch draws a snowflake instead.
    Image fruit = ice ? Image() : fruitPicture(kind, 0);
    Image img = draw(kCell, kCell, [&](cairo_t* cr) {
        roundRect(cr, 3, 5, kCell - 6, kCell - 8, 12);
        setLinear(cr, 0, 5, 0, kCell - 3,
                  {{0, lighter(body, 0.4)}, {0.5, body}, {1, darker(body, 0.3)}});
        cairo_fill_preserve(cr);
        setColor(cr, darker(body, 0.6));
        cairo_set_line_width(cr, 2.4);
        cairo_stroke(cr);
        // Top nozzle.
        roundRect(cr, kC - 9, 1, 18, 8, 3);
        setLinear(cr, 0, 1, 0, 9, {{0, hex(0xE8ECF2)}, {1, hex(0x7A8290)}});
        cairo_fill_preserve(cr);
        setColor(cr, hex(0x3A3E48));
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
        // Window.
        circle(cr, kC, 30, 18.5);
        setLinear(cr, 0, 12, 0, 48, {{0, hex(0xE8ECF2)}, {1, hex(0x6A7280)}});
        cairo_fill(cr);
        circle(cr, kC, 30, 15.5);
        setRadial(
            cr, kC, 26, 2, kC, 30, 16,
            {{0, ice ? hex(0xF4FCFF) : hex(0xFFF6E0)}, {1, ice ? hex(0xA8D8F4) : hex(0xF0C890)}});
        cairo_fill(cr);
        if (ice) {
            snowflake(cr, kC, 30, 10.5, hex(0x2E78C0), 2.6);
        } else {
            // The clip keeps the fruit inside the glass. It has to be lifted again before the
            // lamps, which lie wholly outside the window and would otherwise not appear.
            cairo_save(cr);
            circle(cr, kC, 30, 15.5);
            cairo_clip(cr);
            paintCentered(cr, fruit, kC, 30.5, 0.43);
            cairo_restore(cr);
        }
        // Glass shine.
        ellipse(cr, kC - 6, 22, 7, 4);
        setColor(cr, alpha(pal::kWhite, 0.55));
        cairo_fill(cr);
        // Charge lamps.
        for (int i = 0; i < 3; ++i) {
            // Lamps sit 15 apart around kC and light up from the left: charge 2 lights i = 0 and 1
            // and leaves i = 2 grey. The glow further down repeats these positions, so both must
            // be moved together.
            const double x = kC - 15 + i * 15, y = 57;
            const bool lit = i < charge;
            circle(cr, x, y, 5.2);
            setColor(cr, darker(body, 0.65));
            cairo_fill(cr);
            circle(cr, x, y, 4);
            if (lit)
                setRadial(cr, x - 1, y - 1.2, 0.2, x, y, 4,
                          {{0, pal::kWhite}, {0.4, hex(0xFFF27A)}, {1, hex(0x7AD23A)}});
            else
                setRadial(cr, x - 1, y - 1.2, 0.2, x, y, 4,
                          {{0, hex(0x8A8A8A)}, {1, hex(0x3A3A3A)}});
            cairo_fill(cr);
        }
        // Rivets.
        for (double x : {9.0, 60.0})
            for (double y : {13.0, 45.0}) {
                circle(cr, x, y, 1.8);
                setColor(cr, alpha(lighter(body, 0.6), 0.9));
                cairo_fill(cr);
            }
    });
    if (charge > 0) {
        // A soft glow around the lit lamps.
        Image glow = draw(kCell, kCell, [&](cairo_t* cr) {
            for (int i = 0; i < charge; ++i) {
                circle(cr, kC - 15 + i * 15, 57, 7);
                setRadial(cr, kC - 15 + i * 15, 57, 2, kC - 15 + i * 15, 57, 8,
                          {{0, alpha(hex(0xFFF8A0), 0.8)}, {1, alpha(hex(0xFFF8A0), 0)}});
                cairo_fill(cr);
            }
        });
        Canvas c(img);
        paintImage(c, glow, 0, 0);
    }
    shadowed(img);
    return img;
}

// Paints the monster around a local origin at (kC, kC + 3), so sx and sy stretch it about its own
// middle, outlines included. Neither factor may be 0, because cairo rejects a matrix that cannot
// be inverted. eyesClosed works as a switch: values above 0.5 give shut eyes. The caller's matrix
// is restored at the end.
void monsterBody(cairo_t* cr, double sx, double sy, double eyesClosed) {
    cairo_save(cr);
    cairo_translate(cr, kC, kC + 3);
    cairo_scale(cr, sx, sy);
    const Color base = hex(0x7A4AC8);
    // Fuzzy body.
    star(cr, 0, 0, 29, 25, 14, 0.1, 0.9);
    setRadial(cr, -8, -10, 2, 0, 0, 30, {{0, hex(0xC8A0FF)}, {0.55, base}, {1, hex(0x3E1E7A)}});
    cairo_fill_preserve(cr);
    setColor(cr, hex(0x2A1050));
    cairo_set_line_width(cr, 2.2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    // Horns.
    for (double s : {-1.0, 1.0}) {
        cairo_new_path(cr);
        cairo_move_to(cr, s * 10, -20);
        cairo_curve_to(cr, s * 14, -30, s * 18, -32, s * 22, -33);
        cairo_curve_to(cr, s * 19, -27, s * 19, -22, s * 18, -17);
        cairo_close_path(cr);
        setLinear(cr, 0, -33, 0, -17, {{0, hex(0xFFF4D8)}, {1, hex(0xE0B880)}});
        cairo_fill_preserve(cr);
        setColor(cr, hex(0x5A3A1A));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
    // Eyes.
    for (double s : {-1.0, 1.0}) {
        // Shut eyes are two crossed strokes; the continue skips eyeball, pupil and brow.
        if (eyesClosed > 0.5) {
            cairo_new_path(cr);
            cairo_move_to(cr, s * 10 - 5, -7);
            cairo_line_to(cr, s * 10 + 5, 1);
            cairo_move_to(cr, s * 10 + 5, -7);
            cairo_line_to(cr, s * 10 - 5, 1);
            setColor(cr, hex(0x1A0830));
            cairo_set_line_width(cr, 2.6);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_stroke(cr);
            continue;
        }
        ellipse(cr, s * 10, -3, 7.5, 8.5);
        setColor(cr, pal::kWhite);
        cairo_fill_preserve(cr);
        setColor(cr, hex(0x2A1050));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        circle(cr, s * 10 + s * 1.5, -1.5, 4);
        setColor(cr, hex(0x1A0830));
        cairo_fill(cr);
        circle(cr, s * 10 + s * 1.5 - 1.3, -3, 1.4);
        setColor(cr, pal::kWhite);
        cairo_fill(cr);
        // Grumpy brows.
        cairo_new_path(cr);
        cairo_move_to(cr, s * 4, -13);
        cairo_line_to(cr, s * 17, -10);
        setColor(cr, hex(0x2A1050));
        cairo_set_line_width(cr, 2.4);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    }
    // Mouth with two fangs.
    cairo_new_path(cr);
    cairo_move_to(cr, -11, 11);
    cairo_curve_to(cr, -5, 18, 5, 18, 11, 11);
    cairo_close_path(cr);
    setColor(cr, hex(0x3A0A2A));
    cairo_fill(cr);
    for (double s : {-1.0, 1.0}) {
        cairo_new_path(cr);
        cairo_move_to(cr, s * 7.5, 12.3);
        cairo_line_to(cr, s * 3.5, 13.5);
        cairo_line_to(cr, s * 5.8, 17.5);
        cairo_close_path(cr);
        setColor(cr, pal::kWhite);
        cairo_fill(cr);
    }
    ellipse(cr, -10, -17, 6, 3);
    setColor(cr, alpha(pal::kWhite, 0.35));
    cairo_fill(cr);
    cairo_restore(cr);
}

Image monster() {
    Image img = draw(kCell, kCell, [&](cairo_t* cr) { monsterBody(cr, 1, 1, 0); });
    shadowed(img);
    return img;
}

Image monsterVanish(int i) {
    // With i from 0 to 20, t goes from 0 to 1 in steps of 0.05. The phases overlap: the body shows
    // in frames 0 to 8, the drops in 7 to 16 and the smoke from 8 on, so no frame in between is
    // empty.
    const double t = i / 20.0;
    Image img = draw(kCell, kCell, [&](cairo_t* cr) {
        if (t < 0.42) {
            // Wobble, then shrink away with eyes shut.
            const double w = std::sin(t / 0.42 * kPi * 2.5);
            // Full size up to t = 0.25, then a straight line down to 0 at t = 0.42. The condition
            // above stops short of that, so the scale stays above 0: the last body frame, i = 8,
            // has t = 0.4 and a shrink of about 0.12.
            const double shrink = t < 0.25 ? 1.0 : 1.0 - (t - 0.25) / 0.17;
            monsterBody(cr, (1 + 0.18 * w) * shrink, (1 - 0.16 * w) * shrink, t > 0.1 ? 1 : 0);
        }
        // Goo drops flying out.
        if (t > 0.3 && t < 0.85) {
            const double u = (t - 0.3) / 0.55;
            // Seeded with the same number in every frame, so each drop keeps its own angle and
            // reach and only u moves it. The loop takes two numbers per drop; an extra draw would
            // rearrange the drops after it.
            Rng rng(2024);
            for (int k = 0; k < 9; ++k) {
                const double a = k * 2 * kPi / 9 + rng.range(-0.3, 0.3);
                // The square root lets the drops shoot out and then slow down: at u = 0.25 they
                // have covered half of their travel.
                const double d = 6 + 26 * std::sqrt(u) * rng.range(0.75, 1.0);
                circle(cr, kC + d * std::cos(a), kC + 3 + d * std::sin(a), 4.5 * (1 - u) + 1);
                setColor(cr, alpha(hex(0x9A6AE0), 1 - u * u));
                cairo_fill(cr);
            }
        }
        // Smoke puffs.
        if (t > 0.35) {
            // Reaches 1 in the last frame. The puffs drift outward, rise by up to 6 and grow,
            // while both opacities shrink with 1 - u, so the animation ends on a practically empty
            // picture.
            const double u = (t - 0.35) / 0.65;
            Rng rng(77);
            for (int k = 0; k < 7; ++k) {
                const double a = k * 2 * kPi / 7 + 0.3;
                const double d = 4 + 16 * u;
                const double r = 7 + 9 * u * rng.range(0.7, 1.1);
                const double x = kC + d * std::cos(a), y = kC + 3 + d * std::sin(a) - 6 * u;
                circle(cr, x, y, r);
                setRadial(cr, x - r * 0.3, y - r * 0.3, r * 0.1, x, y, r,
                          {{0, alpha(pal::kWhite, 0.9 * (1 - u))},
                           {1, alpha(hex(0xC8B8E0), 0.6 * (1 - u))}});
                cairo_fill(cr);
            }
            if (u < 0.8) {
                for (int k = 0; k < 4; ++k) {
                    const double a = k * kPi / 2 + 0.8;
                    drawSparkle(cr, kC + (10 + 20 * u) * std::cos(a),
                                kC + (10 + 20 * u) * std::sin(a), 5 * (1 - u),
                                alpha(hex(0xFFF6A0), 1 - u));
                }
            }
        }
    });
    return img;
}

// Flower stage 1..12: sprout, bud, opening, full bloom.
Image flower(int stage) {
    // Maps stages 1 to 12 to the range 0 to 1. The limits below make 1 to 3 a sprout, 4 to 8 a bud
    // and 9 to 12 an open flower; stage 9 has t = 8/11, about 0.727, and just passes 0.72. Another
    // number of stages would shift these groups.
    const double t = (stage - 1) / 11.0;
    Image img = draw(kCell, kCell, [&](cairo_t* cr) {
        // Soil mound.
        ellipse(cr, kC, 58, 24, 8.5);
        setRadial(cr, kC - 6, 55, 2, kC, 58, 25, {{0, hex(0x9A6A3A)}, {1, hex(0x5A3414)}});
        cairo_fill_preserve(cr);
        setColor(cr, hex(0x3E2208));
        cairo_set_line_width(cr, 1.8);
        cairo_stroke(cr);
        // Grows from 10 to 28 and stays there from stage 8, the first with t above 0.6. Leaves,
        // bud and petals take their height from it and rise along.
        const double stemH = 10 + 18 * std::min(1.0, t / 0.6);
        const double top = 55 - stemH;
        cairo_new_path(cr);
        cairo_move_to(cr, kC, 56);
        cairo_curve_to(cr, kC - 3, 56 - stemH * 0.4, kC + 3, 56 - stemH * 0.7, kC, top);
        setColor(cr, hex(0x2E7A1E));
        cairo_set_line_width(cr, 4.4);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke_preserve(cr);
        setColor(cr, hex(0x6ACB3A));
        cairo_set_line_width(cr, 2.4);
        cairo_stroke(cr);
        // Leaves.
        const double ls = 0.6 + 0.5 * std::min(1.0, t / 0.5);
        for (double s : {-1.0, 1.0}) {
            cairo_save(cr);
            cairo_translate(cr, kC, 52 - stemH * 0.25);
            // A negative x factor flips the leaf to the left side.
            cairo_scale(cr, s * ls, ls);
            cairo_new_path(cr);
            cairo_move_to(cr, 0, 0);
            cairo_curve_to(cr, 5, -9, 14, -10, 19, -8);
            cairo_curve_to(cr, 15, -1, 7, 3, 0, 0);
            setLinear(cr, 0, -10, 0, 3, {{0, hex(0xA6E65A)}, {1, hex(0x3A9A2A)}});
            cairo_fill_preserve(cr);
            setColor(cr, hex(0x22601A));
            cairo_set_line_width(cr, 1.4);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
        // Ends only the lambda, so the sprout still gets its shadow, as does the bud at the later
        // return.
        if (t < 0.2) return;
        const double fx = kC, fy = top;
        if (t < 0.72) {
            // The bud swells and blushes.
            const double u = (t - 0.2) / 0.52;
            const double r = 4 + 6 * u;
            ellipse(cr, fx, fy - r * 0.4, r * 0.85, r * 1.15);
            setLinear(cr, 0, fy - r * 1.5, 0, fy + r * 0.6,
                      {{0, mix(hex(0x8ADA4A), hex(0xFF6FA0), u)}, {1, hex(0x3E9A2A)}});
            cairo_fill_preserve(cr);
            setColor(cr, hex(0x2A6A1A));
            cairo_set_line_width(cr, 1.4);
            cairo_stroke(cr);
            for (double s : {-1.0, 1.0}) {
                cairo_new_path(cr);
                cairo_move_to(cr, fx, fy + r * 0.5);
                cairo_curve_to(cr, fx + s * r * 0.9, fy + r * 0.2, fx + s * r, fy - r * 0.4,
                               fx + s * r * 0.5, fy - r * 0.9);
                setColor(cr, hex(0x3E9A2A));
                cairo_set_line_width(cr, 2);
                cairo_stroke(cr);
            }
            return;
        }
        // Petals opening into the full bloom.
        const double u = (t - 0.72) / 0.28;
        const double pr = 7 + 7.5 * u, spread = 0.35 + 0.65 * u;
        for (int k = 0; k < 6; ++k) {
            // Fans six petals evenly around the upward direction, as k - 2.5 runs from -2.5 to
            // 2.5. At spread 1 they stand 60 degrees apart and close into a ring; at 0.35 the step
            // is 21 degrees and they form a narrow tuft.
            const double a = -kPi / 2 + (k - 2.5) * (kPi / 3) * spread;
            cairo_save(cr);
            cairo_translate(cr, fx, fy);
            // The petal is drawn pointing up, which is the angle -90 degrees, so the added quarter
            // turn lines it up with a.
            cairo_rotate(cr, a + kPi / 2);
            ellipse(cr, 0, -pr * 0.75, pr * 0.5, pr * 0.8);
            setLinear(cr, 0, -pr * 1.55, 0, 0, {{0, hex(0xFFC4DA)}, {1, hex(0xF03C7A)}});
            cairo_fill_preserve(cr);
            setColor(cr, hex(0xA01848));
            cairo_set_line_width(cr, 1.3);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
        // Painted after the petals to cover their inner ends, which reach slightly past the
        // centre.
        circle(cr, fx, fy, 3.5 + 3.5 * u);
        setRadial(cr, fx - 1.5, fy - 1.5, 0.5, fx, fy, 7, {{0, hex(0xFFF7A0)}, {1, hex(0xF0A010)}});
        cairo_fill_preserve(cr);
        setColor(cr, hex(0xB06A08));
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        if (stage == 12) {
            drawSparkle(cr, fx + 17, fy - 14, 4.5, pal::kWhite);
            drawSparkle(cr, fx - 18, fy - 8, 3.2, pal::kWhite);
        }
    });
    shadowed(img);
    return img;
}

}  // namespace

// Renders all 53 frames on each call and caches nothing, so the sheet table keeps a pointer to it
// and a worker thread makes the call.
FrameList obstructFrames() {
    FrameList out;
    out.push_back({"obstruct_cage_0.png", cage()});
    out.push_back({"obstruct_ice_0.png", iceBlock()});
    out.push_back({"obstruct_stone_0.png", stone(false)});
    out.push_back({"obstruct_stone_1.png", stone(true)});
    // Machine n produces fruit kind n - 1; its picture counts the charges 0, 1, 2.
    for (int n : {4, 5, 6, 7})
        for (int c = 0; c < 3; ++c)
            out.push_back({"obstruct_" + std::to_string(n) + "_" + std::to_string(c) + ".png",
                           machine(n - 1, c)});
    for (int c = 0; c < 3; ++c)
        out.push_back({"obstruct_icemachine_" + std::to_string(c) + ".png", machine(-1, c)});
    out.push_back({"obstruct_monster.png", monster()});
    // Runs up to and including 20, where t reaches 1; monsterVanish divides by the same 20.
    for (int i = 0; i <= 20; ++i)
        out.push_back({"monster_vanish_" + std::to_string(i) + ".png", monsterVanish(i)});
    for (int i = 1; i <= 12; ++i) out.push_back({"flw" + std::to_string(i) + ".png", flower(i)});
    return out;
}

}  // namespace artgen::pic
