// Fruits: seven kinds told apart by silhouette as well as colour (apple, orange, banana, pear,
// grapes, plum, star fruit), the colour bomb, the animal, nine dirt stages and three special
// looks. Drawn in unit coordinates (the fruit spans about -1..1) around the picture centre.

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "tools/artgen/pictures/Art.h"

namespace artgen::pic {

namespace {

// Paints each fruit as vector shapes in unit coordinates and returns finished pictures whose
// visible mass lies on the picture's middle. A kind number picks the painter, the colour, the
// scale and the silhouette, so those tables and switches must agree. The public functions wrap a
// painter with its dirt or stripes, draw it once, measure the alpha-weighted centre of the result
// and draw again with a correction if it is off. Cairo's context is the shared state: helpers
// leave the current path empty or hand it on, and clips and transforms are bracketed by save and
// restore.
constexpr double kUnit = 28.0;  // pixels per fruit unit in a kFruitBox picture
constexpr double kCx = kFruitBox / 2.0;
constexpr double kCy = kFruitBox / 2.0 + 0.5;

// Indexed by kind number, like kKindScale and the cases in silhouette() and paintKind(). The first
// seven entries also colour the sprinkles on the colour bomb, so changing a fruit's colour changes
// those too.
const Color kKindColors[9] = {
    hex(0xE8322E),  // apple
    hex(0xFF9418),  // orange
    hex(0xFFDB3A),  // banana
    hex(0x8CD23C),  // pear
    hex(0x9A4ED2),  // grapes
    hex(0x3F6FE6),  // plum
    hex(0xFFB914),  // star fruit
    hex(0x5A3320),  // colour bomb
    hex(0xF4F4F4),  // animal
};

// Size of each kind in its picture. The banana and the pear are long shapes whose mass lies off
// their middle, and the apple's leaf reaches high; once centred by mass they would touch the
// picture's edge at their full size, so they are drawn a little smaller.
const double kKindScale[9] = {0.97, 1.0, 0.95, 0.92, 1.0, 1.0, 1.0, 1.0, 1.0};

struct Grape {
    double x, y;
};
// Listed from the top row down. paintGrapes() draws in this order, so lower grapes overlap the
// ones above them.
const Grape kGrapes[] = {{-0.52, -0.40}, {-0.17, -0.44}, {0.18, -0.42}, {0.53, -0.38},
                         {-0.35, -0.03}, {0.01, -0.05},  {0.36, -0.02}, {-0.17, 0.33},
                         {0.19, 0.33},   {0.01, 0.68}};
// Neighbours in a row are about 0.35 apart and a grape is 0.51 across, so they overlap by about
// 0.16 and leave no holes between them in a row.
constexpr double kGrapeR = 0.255;

// Adds to the current path without clearing it, as do the other path helpers here. A caller that
// does not go through silhouette() must start with an empty path. The second half mirrors the
// first in x, so a change to one side needs the same change on the other.
void applePath(cairo_t* cr) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, 0, -0.60);
    cairo_curve_to(cr, 0.25, -0.96, 0.88, -0.94, 0.97, -0.34);
    cairo_curve_to(cr, 1.06, 0.26, 0.76, 0.93, 0.40, 0.95);
    cairo_curve_to(cr, 0.22, 0.97, 0.10, 0.87, 0, 0.87);
    cairo_curve_to(cr, -0.10, 0.87, -0.22, 0.97, -0.40, 0.95);
    cairo_curve_to(cr, -0.76, 0.93, -1.06, 0.26, -0.97, -0.34);
    cairo_curve_to(cr, -0.88, -0.94, -0.25, -0.96, 0, -0.60);
    cairo_close_path(cr);
}

void bananaPath(cairo_t* cr) {
    // Cairo transforms points as they are added and does not keep the path in the saved state. The
    // tilted outline therefore survives the restore below, while a later stroke has its width in
    // the caller's units, not stretched by this scale. paintBanana() repeats these three
    // transforms for its details, so the two must stay equal.
    cairo_save(cr);
    cairo_translate(cr, -0.02, 0.2);
    cairo_rotate(cr, -0.62);
    cairo_scale(cr, 1.02, 1.22);
    cairo_new_sub_path(cr);
    cairo_move_to(cr, -0.98, -0.50);
    cairo_curve_to(cr, -0.82, 0.42, 0.38, 0.84, 0.95, 0.02);
    cairo_curve_to(cr, 1.00, -0.06, 1.01, -0.16, 0.96, -0.22);
    cairo_curve_to(cr, 0.36, -0.06, -0.38, -0.28, -0.80, -0.58);
    cairo_curve_to(cr, -0.85, -0.64, -0.95, -0.62, -0.98, -0.50);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void pearPath(cairo_t* cr) {
    cairo_save(cr);
    // Only the points are tilted. The restore at the end gives the caller upright axes for its
    // gradients and strokes.
    cairo_rotate(cr, 0.16);
    cairo_new_sub_path(cr);
    cairo_move_to(cr, 0, -0.86);
    cairo_curve_to(cr, 0.24, -0.86, 0.33, -0.62, 0.37, -0.38);
    cairo_curve_to(cr, 0.43, -0.10, 0.82, 0.04, 0.82, 0.42);
    cairo_curve_to(cr, 0.82, 0.82, 0.46, 0.98, 0, 0.98);
    cairo_curve_to(cr, -0.46, 0.98, -0.82, 0.82, -0.82, 0.42);
    cairo_curve_to(cr, -0.82, 0.04, -0.43, -0.10, -0.37, -0.38);
    cairo_curve_to(cr, -0.33, -0.62, -0.24, -0.86, 0, -0.86);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void plumPath(cairo_t* cr) {
    cairo_save(cr);
    // paintPlum() applies the same shift and rotation to draw the groove, so a change here must be
    // made there as well.
    cairo_translate(cr, 0, 0.04);
    cairo_rotate(cr, 0.33);
    cairo_new_sub_path(cr);
    cairo_move_to(cr, 0, -0.93);
    cairo_curve_to(cr, 0.50, -0.93, 0.76, -0.42, 0.76, 0.10);
    cairo_curve_to(cr, 0.76, 0.62, 0.42, 0.95, 0, 0.95);
    cairo_curve_to(cr, -0.42, 0.95, -0.76, 0.62, -0.76, 0.10);
    cairo_curve_to(cr, -0.76, -0.42, -0.50, -0.93, 0, -0.93);
    cairo_close_path(cr);
    cairo_restore(cr);
}

// The silhouette of a kind (union of sub-paths for the grape bunch).
void silhouette(cairo_t* cr, int kind) {
    // Drops any leftover path, because the result is used whole as a fill or a clip. It holds only
    // the body: leaves and stems are not in it, so dirt and stripes clipped to it do not spread
    // onto the parts that stick out. Any number outside 0 to 7 gives the animal, as in
    // paintKind().
    cairo_new_path(cr);
    switch (kind) {
        case 0:
            applePath(cr);
            break;
        case 1:
            circle(cr, 0, 0.04, 0.92);
            break;
        case 2:
            bananaPath(cr);
            break;
        case 3:
            pearPath(cr);
            break;
        case 4:
            for (const Grape& g : kGrapes) circle(cr, g.x, g.y, kGrapeR);
            break;
        case 5:
            plumPath(cr);
            break;
        case 6:
            star(cr, 0, 0.04, 1.0, 0.55, 5, 0, 0.55);
            break;
        case 7:
            circle(cr, 0, 0.02, 0.9);
            break;
        default: {  // animal: face and ears
            ellipse(cr, 0, 0.1, 0.9, 0.8);
            circle(cr, -0.62, -0.56, 0.3);
            circle(cr, 0.62, -0.56, 0.3);
        }
    }
}

void bodyGradient(cairo_t* cr, Color base) {
    setRadial(cr, -0.38, -0.45, 0.04, -0.05, 0.0, 1.08,
              {{0, lighter(base, 0.62)},
               {0.42, base},
               {0.85, darker(base, 0.16)},
               {1, darker(base, 0.3)}});
}

// Draws a unit circle under a stretched, turned coordinate system. The gradient is set while that
// system is in force, so it is squeezed into the same ellipse and fades to nothing exactly at its
// edge. Here a is the opacity at the brightest point.
void gloss(cairo_t* cr, double x, double y, double rx, double ry, double rot, double a) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, rot);
    cairo_scale(cr, rx, ry);
    circle(cr, 0, 0, 1);
    setRadial(cr, 0, -0.2, 0, 0, 0, 1,
              {{0, alpha(pal::kWhite, a)},
               {0.6, alpha(pal::kWhite, a * 0.5)},
               {1, alpha(pal::kWhite, 0)}});
    cairo_fill(cr);
    cairo_restore(cr);
}

// Leaves c as the current source, so a caller must set its own colour before it paints again.
void dot(cairo_t* cr, double x, double y, double r, Color c) {
    circle(cr, x, y, r);
    setColor(cr, c);
    cairo_fill(cr);
}

// A bottom-right rim of reflected light inside the silhouette.
void rimLight(cairo_t* cr, int kind, Color base) {
    // The clip keeps the light within the body, and the restore is what lifts it again. Call this
    // after the body is filled, since it only tints what is already there.
    cairo_save(cr);
    silhouette(cr, kind);
    cairo_clip(cr);
    setRadial(cr, 0.55, 0.75, 0.05, 0.5, 0.7, 0.7,
              {{0, alpha(lighter(base, 0.5), 0.35)}, {1, alpha(lighter(base, 0.5), 0)}});
    cairo_paint(cr);
    cairo_restore(cr);
}

// Builds a leaf from (x0, y0) to its tip at (x1, y1) with two curves bulging to either side of
// that line. The points must differ, because the length is a divisor. The width is the offset of
// the control points, not of the edge: the curve reaches only about two thirds of it, so 0.2 gives
// a leaf about 0.27 across.
void leaf(cairo_t* cr, double x0, double y0, double x1, double y1, double width) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double len = std::sqrt(dx * dx + dy * dy);
    // The normal to the leaf's direction, scaled to the width. For the apple's leaf, dx = 0.58 and
    // dy = -0.2 give a length of 0.61 and a normal of about (0.07, 0.19).
    const double nx = -dy / len * width, ny = dx / len * width;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, x0, y0);
    cairo_curve_to(cr, x0 + dx * 0.3 + nx, y0 + dy * 0.3 + ny, x0 + dx * 0.75 + nx * 0.8,
                   y0 + dy * 0.75 + ny * 0.8, x1, y1);
    cairo_curve_to(cr, x0 + dx * 0.75 - nx * 0.8, y0 + dy * 0.75 - ny * 0.8, x0 + dx * 0.3 - nx,
                   y0 + dy * 0.3 - ny, x0, y0);
    cairo_close_path(cr);
    // The light green lies on the side the normal points to. With y running down, that is the
    // lower edge of a leaf pointing right and the upper edge of one pointing left.
    setLinear(cr, x0 + nx, y0 + ny, x0 - nx, y0 - ny, {{0, hex(0x9BE04A)}, {1, hex(0x3E9A2A)}});
    cairo_fill_preserve(cr);
    setColor(cr, hex(0x2A6A1C));
    cairo_set_line_width(cr, 0.06);
    cairo_stroke(cr);
    cairo_move_to(cr, x0 + dx * 0.1, y0 + dy * 0.1);
    cairo_line_to(cr, x0 + dx * 0.8, y0 + dy * 0.8);
    setColor(cr, alpha(hex(0xD8FFB0), 0.7));
    cairo_set_line_width(cr, 0.04);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Uses (cx, cy) for both control points, which bends the stem towards it. The path is stroked
// twice, 0.15 dark and then 0.08 lighter, so a dark border of 0.035 remains on each side.
void stem(cairo_t* cr, double x0, double y0, double cx, double cy, double x1, double y1) {
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, x0, y0);
    cairo_curve_to(cr, cx, cy, cx, cy, x1, y1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, hex(0x4A2A12));
    cairo_set_line_width(cr, 0.15);
    cairo_stroke_preserve(cr);
    setColor(cr, hex(0x8A5A2A));
    cairo_set_line_width(cr, 0.08);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// The stroke is centred on the silhouette, so half its width, about 0.04 units or 1.2 pixels at
// full size, lies outside the body. The rounded line join stays set on the context afterwards.
void outlineBody(cairo_t* cr, int kind, Color base) {
    silhouette(cr, kind);
    bodyGradient(cr, base);
    cairo_fill_preserve(cr);
    setColor(cr, darker(base, 0.55));
    cairo_set_line_width(cr, 0.085);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void paintApple(cairo_t* cr) {
    const Color c = kKindColors[0];
    outlineBody(cr, 0, c);
    rimLight(cr, 0, c);
    // A soft dimple shadow under the stem.
    ellipse(cr, 0, -0.55, 0.2, 0.08);
    setColor(cr, alpha(darker(c, 0.4), 0.5));
    cairo_fill(cr);
    gloss(cr, -0.45, -0.38, 0.24, 0.36, 0.5, 0.9);
    dot(cr, -0.62, 0.05, 0.07, alpha(pal::kWhite, 0.8));
    // The stem goes before the leaf so that the leaf covers the place where they meet.
    stem(cr, 0, -0.56, 0.02, -0.85, 0.12, -1.04);
    leaf(cr, 0.08, -0.78, 0.66, -0.98, 0.2);
}

void paintOrange(cairo_t* cr) {
    const Color c = kKindColors[1];
    outlineBody(cr, 1, c);
    cairo_save(cr);
    circle(cr, 0, 0.04, 0.9);
    cairo_clip(cr);
    // A fixed seed puts the pores in the same places on every run.
    Rng rng(101);
    for (int i = 0; i < 70; ++i) {
        // The square root spreads the dots evenly over the disc. A plain uniform radius would
        // crowd them at the centre. Centres stay within 0.85 of the middle.
        const double a = rng.range(0, 2 * kPi), r = std::sqrt(rng.uniform()) * 0.85;
        dot(cr, r * std::cos(a), 0.04 + r * std::sin(a), 0.035, alpha(darker(c, 0.35), 0.22));
    }
    cairo_restore(cr);
    rimLight(cr, 1, c);
    gloss(cr, -0.4, -0.4, 0.28, 0.36, 0.7, 0.85);
    dot(cr, -0.64, 0.02, 0.07, alpha(pal::kWhite, 0.75));
    // Navel and leaf at the top.
    star(cr, 0.02, -0.8, 0.15, 0.06, 5, 0.2, 0.3);
    setColor(cr, hex(0x4E7A1E));
    cairo_fill(cr);
    leaf(cr, 0.04, -0.84, -0.58, -1.03, 0.2);
}

void paintBanana(cairo_t* cr) {
    const Color c = kKindColors[2];
    silhouette(cr, 2);
    // The banana does not use outlineBody(): its shading runs from the upper edge to the lower one
    // instead of outwards from a light spot. The gradient is set before the tilt below, so its
    // axis is in upright fruit units.
    setLinear(cr, -0.2, -0.6, 0.2, 0.8,
              {{0, lighter(c, 0.55)}, {0.45, c}, {0.85, hex(0xF0A81E)}, {1, hex(0xD98A12)}});
    cairo_fill_preserve(cr);
    setColor(cr, hex(0x8A5A0C));
    cairo_set_line_width(cr, 0.085);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    cairo_save(cr);
    // The same transforms as in bananaPath(), so the ridge, highlight, tip and stem below are
    // given in the banana's own untilted coordinates. Line widths from here to the restore are
    // stretched with them.
    cairo_translate(cr, -0.02, 0.2);
    cairo_rotate(cr, -0.62);
    cairo_scale(cr, 1.02, 1.22);
    // Ridge along the fruit.
    cairo_new_path(cr);
    cairo_move_to(cr, -0.86, -0.48);
    cairo_curve_to(cr, -0.62, 0.16, 0.40, 0.42, 0.90, -0.08);
    setColor(cr, alpha(hex(0xC88410), 0.45));
    cairo_set_line_width(cr, 0.05);
    cairo_stroke(cr);
    // Highlight along the inner curve.
    cairo_new_path(cr);
    cairo_move_to(cr, -0.7, -0.44);
    cairo_curve_to(cr, -0.35, -0.2, 0.2, -0.08, 0.62, -0.1);
    setColor(cr, alpha(pal::kWhite, 0.75));
    cairo_set_line_width(cr, 0.09);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    // Dark tip and stem.
    circle(cr, -0.93, -0.53, 0.07);
    setColor(cr, hex(0x4A3008));
    cairo_fill(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, 0.9, -0.08);
    cairo_line_to(cr, 1.08, -0.3);
    cairo_set_line_width(cr, 0.17);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, hex(0x5A3A10));
    // The path is kept so that the narrower green line runs down the middle of the dark one.
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 0.09);
    setColor(cr, hex(0x9AA83A));
    cairo_stroke(cr);
    cairo_restore(cr);
}

void paintPear(cairo_t* cr) {
    const Color c = kKindColors[3];
    outlineBody(cr, 3, c);
    cairo_save(cr);
    // The path is empty here because the stroke in outlineBody() consumed it. The clip holds both
    // the blush, which is painted over the whole clip area, and the specks, whose rectangle is
    // wider than the pear's neck.
    pearPath(cr);
    cairo_clip(cr);
    setRadial(cr, 0.45, 0.45, 0.0, 0.45, 0.45, 0.55,
              {{0, alpha(hex(0xF08A3A), 0.35)}, {1, alpha(hex(0xF08A3A), 0)}});
    cairo_paint(cr);
    Rng rng(303);
    for (int i = 0; i < 26; ++i)
        dot(cr, rng.range(-0.6, 0.7), rng.range(-0.3, 0.9), 0.03, alpha(hex(0x4E7A1E), 0.35));
    cairo_restore(cr);
    rimLight(cr, 3, c);
    gloss(cr, -0.32, 0.12, 0.22, 0.4, 0.35, 0.85);
    gloss(cr, -0.12, -0.5, 0.08, 0.16, 0.2, 0.7);
    stem(cr, 0.1, -0.82, 0.13, -0.97, 0.23, -1.04);
    leaf(cr, 0.16, -0.94, -0.42, -1.03, 0.16);
}

void paintGrapes(cairo_t* cr) {
    const Color c = kKindColors[4];
    // Outer outline of the bunch first, then every grape over it.
    cairo_set_line_width(cr, 0.17);
    setColor(cr, darker(c, 0.6));
    // All outlines come before any fill. Each stroke reaches 0.085 beyond its grape, and the fills
    // then hide the inner parts, so the thick dark line stays only around the bunch and in its
    // gaps. Filling and outlining grape by grape would draw it across the neighbours.
    for (const Grape& g : kGrapes) {
        circle(cr, g.x, g.y, kGrapeR);
        cairo_stroke(cr);
    }
    // Drawn between the outlines and the fills, so the grapes cover the stem's foot and it seems
    // to come from behind them.
    stem(cr, 0.0, -0.62, 0.05, -0.8, 0.1, -1.0);
    for (const Grape& g : kGrapes) {
        circle(cr, g.x, g.y, kGrapeR);
        setRadial(cr, g.x - kGrapeR * 0.4, g.y - kGrapeR * 0.45, kGrapeR * 0.05, g.x, g.y,
                  kGrapeR * 1.05, {{0, lighter(c, 0.55)}, {0.5, c}, {1, darker(c, 0.32)}});
        cairo_fill_preserve(cr);
        setColor(cr, alpha(darker(c, 0.55), 0.9));
        cairo_set_line_width(cr, 0.045);
        cairo_stroke(cr);
        gloss(cr, g.x - kGrapeR * 0.38, g.y - kGrapeR * 0.42, kGrapeR * 0.3, kGrapeR * 0.2, -0.6,
              0.9);
    }
    leaf(cr, 0.08, -0.7, 0.72, -0.98, 0.22);
}

void paintPlum(cairo_t* cr) {
    const Color c = kKindColors[5];
    outlineBody(cr, 5, c);
    cairo_save(cr);
    plumPath(cr);
    cairo_clip(cr);
    // The clip is already fixed in place, so moving the axes now affects only what is drawn next.
    // The groove can thus use the plum's own upright coordinates, matching plumPath().
    cairo_translate(cr, 0, 0.04);
    cairo_rotate(cr, 0.33);
    // The groove from the stem down the side.
    cairo_new_path(cr);
    cairo_move_to(cr, 0.02, -0.88);
    cairo_curve_to(cr, 0.42, -0.4, 0.45, 0.35, 0.18, 0.92);
    setColor(cr, alpha(darker(c, 0.5), 0.45));
    cairo_set_line_width(cr, 0.07);
    cairo_stroke(cr);
    // A light line beside the dark groove, shifted about 0.08 to the right, makes it read as a
    // crease.
    cairo_new_path(cr);
    cairo_move_to(cr, 0.1, -0.86);
    cairo_curve_to(cr, 0.5, -0.38, 0.53, 0.35, 0.27, 0.9);
    setColor(cr, alpha(lighter(c, 0.5), 0.35));
    cairo_set_line_width(cr, 0.05);
    cairo_stroke(cr);
    cairo_restore(cr);
    rimLight(cr, 5, c);
    // Bloom: a faint dusty sheen.
    cairo_save(cr);
    plumPath(cr);
    cairo_clip(cr);
    setRadial(cr, -0.1, -0.1, 0.1, 0, 0, 1.0,
              {{0, alpha(hex(0xD8E4FF), 0.18)}, {1, alpha(hex(0xD8E4FF), 0)}});
    cairo_paint(cr);
    cairo_restore(cr);
    gloss(cr, -0.38, -0.36, 0.2, 0.34, 0.55, 0.9);
    dot(cr, -0.56, 0.18, 0.06, alpha(pal::kWhite, 0.7));
    stem(cr, 0.28, -0.86, 0.3, -0.97, 0.37, -1.03);
    leaf(cr, 0.34, -0.98, 0.86, -0.74, 0.17);
}

void paintStarFruit(cairo_t* cr) {
    const Color c = kKindColors[6];
    outlineBody(cr, 6, c);
    // Facets: each arm lit on one side, shaded on the other.
    cairo_save(cr);
    silhouette(cr, 6);
    cairo_clip(cr);
    for (int i = 0; i < 5; ++i) {
        // Starts at the top arm and steps 72 degrees clockwise. Half a step further on is the
        // notch between this arm and the next.
        const double a = -kPi / 2 + i * 2 * kPi / 5;
        const double tipX = std::cos(a) * 1.0, tipY = 0.04 + std::sin(a) * 1.0;
        const double a1 = a + kPi / 5;
        // Slightly more than the inner radius of 0.55 given to star(). Facets may overshoot the
        // body because the clip trims them.
        const double inX = std::cos(a1) * 0.56, inY = 0.04 + std::sin(a1) * 0.56;
        // The triangle covers only the half of the arm towards the next notch. The other half
        // keeps the body gradient, and that contrast makes the edge.
        cairo_new_path(cr);
        cairo_move_to(cr, 0, 0.04);
        cairo_line_to(cr, tipX, tipY);
        cairo_line_to(cr, inX, inY);
        cairo_close_path(cr);
        // Brightest where the notch points up and to the left, at -2.3 radians. For i = 4 the
        // notch is at -126 degrees, light is about 1 and the facet gets white at 0.22. For i = 2
        // it points straight down, light is about 0.13 and the facet gets brown at about 0.19.
        const double light = 0.5 + 0.5 * std::cos(a1 + 2.3);
        setColor(cr, light > 0.5 ? alpha(pal::kWhite, 0.22 * (light - 0.5) * 2)
                                 : alpha(hex(0xB05A00), 0.25 * (0.5 - light) * 2));
        cairo_fill(cr);
        cairo_new_path(cr);
        cairo_move_to(cr, 0, 0.04);
        // The star's centre is at y = 0.04, so that is taken off before shortening the ridge to
        // 92% and added back after.
        cairo_line_to(cr, tipX * 0.92, 0.04 + (tipY - 0.04) * 0.92);
        setColor(cr, alpha(hex(0xFFF4B0), 0.55));
        cairo_set_line_width(cr, 0.04);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
    star(cr, 0, 0.04, 0.2, 0.1, 5, 0, 0.4);
    setColor(cr, alpha(hex(0xC87A06), 0.6));
    cairo_fill(cr);
    gloss(cr, -0.3, -0.35, 0.2, 0.3, 0.6, 0.85);
    dot(cr, -0.6, -0.12, 0.06, alpha(pal::kWhite, 0.8));
}

void paintColorBomb(cairo_t* cr) {
    const Color c = kKindColors[7];
    circle(cr, 0, 0.02, 0.9);
    setRadial(cr, -0.3, -0.35, 0.05, 0, 0.02, 0.95,
              {{0, hex(0x9A6440)}, {0.5, c}, {1, hex(0x24110A)}});
    cairo_fill_preserve(cr);
    setColor(cr, hex(0x1C0C05));
    cairo_set_line_width(cr, 0.085);
    cairo_stroke(cr);
    cairo_save(cr);
    // Just inside the 0.9 outline, so neither the sprinkles nor the shading drawn later covers the
    // dark edge.
    circle(cr, 0, 0.02, 0.86);
    cairo_clip(cr);
    Rng rng(777);
    for (int i = 0; i < 46; ++i) {
        const double a = rng.range(0, 2 * kPi), r = std::sqrt(rng.uniform()) * 0.84;
        const double x = r * std::cos(a), y = 0.02 + r * std::sin(a);
        const double rot = rng.range(0, kPi);
        // Sprinkles foreshortened towards the rim, as on a ball.
        const double squash = std::sqrt(std::max(0.15, 1 - r * r / 0.8));
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, rot);
        cairo_scale(cr, 1.0, squash);
        roundRect(cr, -0.11, -0.035, 0.22, 0.07, 0.035);
        // Cycles through the seven fruit colours and leaves out those of the bomb and the animal.
        const Color sc = kKindColors[i % 7];
        setColor(cr, lighter(sc, 0.15));
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // Shade the sprinkles with the ball's form.
    circle(cr, 0, 0.02, 0.9);
    setRadial(cr, -0.3, -0.35, 0.3, 0, 0.02, 0.95,
              {{0, alpha(pal::kBlack, 0)},
               {0.7, alpha(pal::kBlack, 0.08)},
               {1, alpha(pal::kBlack, 0.55)}});
    cairo_fill(cr);
    cairo_restore(cr);
    gloss(cr, -0.34, -0.42, 0.34, 0.2, -0.5, 0.75);
    dot(cr, 0.45, 0.45, 0.05, alpha(pal::kWhite, 0.5));
}

void paintAnimal(cairo_t* cr) {
    const Color ink = hex(0x2A2624);
    // Ears.
    for (double s : {-1.0, 1.0}) {
        circle(cr, s * 0.62, -0.56, 0.3);
        setRadial(cr, s * 0.58, -0.64, 0.02, s * 0.62, -0.56, 0.32, {{0, hex(0x5A5450)}, {1, ink}});
        cairo_fill(cr);
        circle(cr, s * 0.6, -0.55, 0.14);
        setColor(cr, hex(0xE88A9A));
        cairo_fill(cr);
    }
    ellipse(cr, 0, 0.1, 0.9, 0.8);
    setRadial(cr, -0.3, -0.25, 0.05, 0, 0.1, 0.95,
              {{0, pal::kWhite}, {0.7, hex(0xF2EEEA)}, {1, hex(0xCFC8C2)}});
    cairo_fill_preserve(cr);
    setColor(cr, ink);
    cairo_set_line_width(cr, 0.085);
    cairo_stroke(cr);
    // Eye patches, eyes, nose, mouth, cheeks.
    for (double s : {-1.0, 1.0}) {
        cairo_save(cr);
        cairo_translate(cr, s * 0.36, 0.0);
        cairo_rotate(cr, s * 0.5);
        ellipse(cr, 0, 0, 0.22, 0.29);
        setColor(cr, ink);
        cairo_fill(cr);
        cairo_restore(cr);
        circle(cr, s * 0.34, -0.02, 0.1);
        setColor(cr, pal::kWhite);
        cairo_fill(cr);
        // The 0.01 is not mirrored: the pupils lie at -0.31 and 0.33, both a touch to the right.
        circle(cr, s * 0.32 + 0.01, 0.0, 0.06);
        setColor(cr, ink);
        cairo_fill(cr);
        dot(cr, s * 0.3, -0.05, 0.025, pal::kWhite);
        ellipse(cr, s * 0.56, 0.38, 0.14, 0.08);
        setColor(cr, alpha(hex(0xFF8FA0), 0.6));
        cairo_fill(cr);
    }
    cairo_new_path(cr);
    cairo_move_to(cr, -0.11, 0.24);
    cairo_curve_to(cr, -0.11, 0.18, 0.11, 0.18, 0.11, 0.24);
    cairo_curve_to(cr, 0.11, 0.3, 0.03, 0.34, 0, 0.34);
    cairo_curve_to(cr, -0.03, 0.34, -0.11, 0.3, -0.11, 0.24);
    setColor(cr, ink);
    cairo_fill(cr);
    // The mouth sets no colour of its own and is stroked in the ink set for the nose.
    cairo_new_path(cr);
    cairo_move_to(cr, -0.16, 0.44);
    cairo_curve_to(cr, -0.08, 0.52, 0, 0.48, 0, 0.38);
    cairo_curve_to(cr, 0, 0.48, 0.08, 0.52, 0.16, 0.44);
    cairo_set_line_width(cr, 0.05);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    gloss(cr, -0.42, -0.28, 0.22, 0.12, -0.4, 0.7);
}

// Every painter assumes fruit units around the origin and an empty path. The numbering must match
// silhouette(), since dirt and stripes are clipped to that shape over what is painted here.
void paintKind(cairo_t* cr, int kind) {
    switch (kind) {
        case 0:
            paintApple(cr);
            break;
        case 1:
            paintOrange(cr);
            break;
        case 2:
            paintBanana(cr);
            break;
        case 3:
            paintPear(cr);
            break;
        case 4:
            paintGrapes(cr);
            break;
        case 5:
            paintPlum(cr);
            break;
        case 6:
            paintStarFruit(cr);
            break;
        case 7:
            paintColorBomb(cr);
            break;
        default:
            paintAnimal(cr);
            break;
    }
}

// An irregular mud blob.
void blobPath(cairo_t* cr, double cx, double cy, double r, uint64_t seed) {
    // The seed fixes only the phases of the two waves, so equal seeds give the same shape at any
    // size.
    Rng rng(seed);
    const double p1 = rng.range(0, 6.28), p2 = rng.range(0, 6.28);
    cairo_new_sub_path(cr);
    for (int i = 0; i <= 48; ++i) {
        const double a = i * 2 * kPi / 48;
        // Whole numbers of waves per turn, 3 and 5, make the outline meet itself without a step.
        // Together they vary the radius by at most 26%, so it stays positive.
        const double rr = r * (1 + 0.16 * std::sin(3 * a + p1) + 0.1 * std::sin(5 * a + p2));
        const double x = cx + rr * std::cos(a), y = cy + rr * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

struct Splat {
    double x, y, r;
    int from;  // first stage at which the splat shows
};
// One new splat starts at each stage from 1 to 8. The loop in paintDirt() has the count of 8
// written out, so it must change along with this table.
const Splat kSplats[] = {{-0.35, 0.35, 0.42, 1}, {0.4, -0.25, 0.36, 2}, {0.3, 0.55, 0.3, 3},
                         {-0.5, -0.35, 0.3, 4},  {0.05, 0.0, 0.34, 5},  {0.62, 0.22, 0.24, 6},
                         {-0.05, -0.6, 0.26, 7}, {-0.7, 0.1, 0.22, 8}};

void paintDirt(cairo_t* cr, int kind, int stage) {
    // Stage 0 is the clean fruit. Above it, dirt builds up: a later stage keeps the splats of the
    // earlier ones and adds to them.
    if (stage <= 0) return;
    const double t = stage / 8.0;
    cairo_save(cr);
    silhouette(cr, kind);
    cairo_clip(cr);
    // Dull the colours.
    cairo_set_operator(cr, CAIRO_OPERATOR_HSL_SATURATION);
    setColor(cr, alpha(hex(0x808080), 0.4 * t));
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    setColor(cr, alpha(hex(0x5A3A1A), 0.16 * t));
    cairo_paint(cr);
    for (int i = 0; i < 8; ++i) {
        const Splat& s = kSplats[i];
        if (stage < s.from) continue;
        // A splat is full size at its third stage. The first one, from stage 1 with r = 0.42, has
        // a radius of about 0.21 at stage 1 and 0.33 from stage 3 on.
        const double grow = std::min(1.0, (stage - s.from + 1) / 3.0);
        const double r = s.r * 0.78 * (0.45 + 0.55 * grow);
        // The seed depends on the splat and not on the stage, so a splat keeps its shape while it
        // grows.
        blobPath(cr, s.x, s.y, r, 900 + i);
        setRadial(cr, s.x - r * 0.3, s.y - r * 0.3, r * 0.1, s.x, s.y, r * 1.1,
                  {{0, hex(0x9A6A3A)}, {0.6, hex(0x74491F)}, {1, hex(0x5A3414)}});
        cairo_fill(cr);
        ellipse(cr, s.x - r * 0.3, s.y - r * 0.35, r * 0.28, r * 0.14);
        setColor(cr, alpha(hex(0xE8D0B0), 0.45));
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// Where the visible mass of a picture lies: its alpha-weighted centre, relative to the middle of
// the picture, in pixels.
struct MassOffset {
    double x = 0, y = 0;
};

MassOffset massOffset(const Image& img) {
    // The pixels are read directly below, so drawing still pending must reach them first.
    img.flush();
    double mass = 0, mx = 0, my = 0;
    for (int y = 0; y < img.height(); ++y) {
        const uint32_t* row = img.row(y);
        for (int x = 0; x < img.width(); ++x) {
            // Alpha is the top byte of a pixel. Colour plays no part, but the drop shadow does,
            // since it has alpha of its own.
            const double a = static_cast<double>(row[x] >> 24);
            mass += a;
            // Half a pixel is added to measure from pixel centres. In a picture 4 wide, one opaque
            // pixel at x = 0 gives 0.5 - 2 = -1.5.
            mx += a * (x + 0.5);
            my += a * (y + 0.5);
        }
    }
    // An empty picture has no centre, so it counts as centred and the division by zero is avoided.
    if (mass <= 0) return {};
    return {mx / mass - img.width() / 2.0, my / mass - img.height() / 2.0};
}

using Painter = std::function<void(cairo_t*)>;

// Draws a fruit picture centred by mass. Fruits stand in rows on the board, so a lopsided
// silhouette (the banana's crescent, the pear's heavy bottom) must not look shifted against its
// neighbours. `body` paints the fruit in fruit units around the origin; `under` and `over` paint
// what surrounds it (the area bomb's ring, the line arrows) around the same origin. The body is
// first moved so that its own mass lies on the origin, then the whole picture so that its mass
// lies on the middle of the picture.
Image centredFruit(const Painter& body, const Painter& under, const Painter& over,
                   double shadowAlpha) {
    // Both shifts are in pixels: (bx, by) moves the body alone, (ax, ay) moves everything. The
    // first is applied inside the scale and so is divided by kUnit; a shift of -1.4 pixels becomes
    // -0.05 fruit units. The save and restore keep the body's own scaling away from what is
    // painted over it.
    const auto make = [&](double bx, double by, double ax, double ay, bool surround) {
        Image img = draw(kFruitBox, kFruitBox, [&](cairo_t* cr) {
            cairo_translate(cr, kCx + ax, kCy + ay);
            cairo_scale(cr, kUnit, kUnit);
            if (surround && under) under(cr);
            cairo_save(cr);
            cairo_translate(cr, bx / kUnit, by / kUnit);
            body(cr);
            cairo_restore(cr);
            if (surround && over) over(cr);
        });
        addShadow(img, 1.6, 0, 2.0, Color{0.18, 0.08, 0.02, shadowAlpha});
        return img;
    };
    // Less than 0.15 pixel off in both directions counts as centred, which saves another drawing.
    const auto small = [](const MassOffset& o) {
        return std::abs(o.x) < 0.15 && std::abs(o.y) < 0.15;
    };
    // The body is measured without its surroundings, which would otherwise pull the centre towards
    // themselves.
    Image plain = make(0, 0, 0, 0, false);
    const MassOffset b = massOffset(plain);
    // With nothing around the fruit, one correction is enough. The explicit move is needed because
    // a conditional expression, unlike a plain return of a local, would copy the picture.
    if (!under && !over) return small(b) ? std::move(plain) : make(-b.x, -b.y, 0, 0, false);
    Image whole = make(-b.x, -b.y, 0, 0, true);
    const MassOffset w = massOffset(whole);
    return small(w) ? std::move(whole) : make(-b.x, -b.y, -w.x, -w.y, true);
}

// The body of a fruit at `scale` of its full size, with `extra` painted over it in its units.
Painter fruitBody(int kind, double scale, const Painter& extra = {}) {
    // Captures its arguments by value, but an extra painter that itself holds references is valid
    // only while its caller's variables live. The kind must be 0 to 8, because it indexes the
    // table directly. The scaling is not undone here, so the caller has to save and restore around
    // it.
    return [kind, scale, extra](cairo_t* cr) {
        const double k = scale * kKindScale[kind];
        cairo_scale(cr, k, k);
        paintKind(cr, kind);
        // Runs under the same scale as the fruit, so the silhouette used for its clip lies exactly
        // on the painted body.
        if (extra) extra(cr);
    };
}

// The direction must be a unit vector. With (1.06, 0) pointing right and s = 0.24, the tip is at x
// = 1.30 and the base corners are at y = -0.22 and 0.22. The white fill goes on last and hides the
// inner half of the outline, leaving a rim of 0.08.
void arrowHead(cairo_t* cr, double x, double y, double dirX, double dirY, double s) {
    const double px = -dirY, py = dirX;
    cairo_new_path(cr);
    cairo_move_to(cr, x + dirX * s, y + dirY * s);
    cairo_line_to(cr, x + px * s * 0.9, y + py * s * 0.9);
    cairo_line_to(cr, x - px * s * 0.9, y - py * s * 0.9);
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColor(cr, hex(0x6A2A08));
    cairo_set_line_width(cr, 0.16);
    cairo_stroke_preserve(cr);
    setColor(cr, pal::kWhite);
    cairo_fill(cr);
}

void stripes(cairo_t* cr, int kind, bool horizontal) {
    cairo_save(cr);
    silhouette(cr, kind);
    cairo_clip(cr);
    // Three bars 0.18 thick, centred at -0.42, 0 and 0.42. They run from -1.3 to 1.3, past the
    // body on both ends, and the clip cuts them to its shape.
    for (int i = -1; i <= 1; ++i) {
        const double o = i * 0.42;
        cairo_new_path(cr);
        if (horizontal)
            cairo_rectangle(cr, -1.3, o - 0.09, 2.6, 0.18);
        else
            cairo_rectangle(cr, o - 0.09, -1.3, 0.18, 2.6);
        if (horizontal)
            setLinear(cr, 0, o - 0.09, 0, o + 0.09,
                      {{0, alpha(pal::kWhite, 0.55)},
                       {0.5, alpha(pal::kWhite, 0.95)},
                       {1, alpha(pal::kWhite, 0.55)}});
        else
            setLinear(cr, o - 0.09, 0, o + 0.09, 0,
                      {{0, alpha(pal::kWhite, 0.55)},
                       {0.5, alpha(pal::kWhite, 0.95)},
                       {1, alpha(pal::kWhite, 0.55)}});
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

}  // namespace

Color fruitColor(int kind) {
    // Out-of-range kinds take the nearest entry, so -1 gives the apple's colour and 12 the
    // animal's.
    return kKindColors[std::clamp(kind, 0, 8)];
}

Image fruitPicture(int kind, int dirt) {
    // The dirt painter refers to this function's parameters, which is fine because centredFruit()
    // runs it before returning.
    return centredFruit(fruitBody(kind, 1.0, [&](cairo_t* cr) { paintDirt(cr, kind, dirt); }), {},
                        {}, 0.55);
}

Image bombFruitPicture(int kind, int look) {
    if (look == 0) {
        // Area bomb: a sparkling ring around a smaller fruit, on a glow of its colour.
        const Color c = kKindColors[kind];
        const Painter ring = [&](cairo_t* cr) {
            circle(cr, 0, 0, 1.18);
            setRadial(cr, 0, 0, 0.3, 0, 0, 1.18,
                      {{0, alpha(lighter(c, 0.5), 0.9)}, {0.7, alpha(c, 0.55)}, {1, alpha(c, 0)}});
            cairo_fill(cr);
            circle(cr, 0, 0, 1.0);
            setColor(cr, darker(c, 0.5));
            cairo_set_line_width(cr, 0.22);
            cairo_stroke(cr);
            circle(cr, 0, 0, 1.0);
            setColor(cr, hex(0xFFF2B0));
            cairo_set_line_width(cr, 0.12);
            cairo_stroke(cr);
            // Eight sparkles 45 degrees apart, starting at 22.5, so none falls on the horizontal
            // or vertical axis.
            for (int i = 0; i < 8; ++i) {
                const double a = i * kPi / 4 + kPi / 8;
                drawSparkle(cr, std::cos(a) * 1.0, std::sin(a) * 1.0, 0.2, pal::kWhite);
            }
        };
        // The ring is passed as the layer below, so the fruit, shrunk to 0.76, stands in front of
        // it. The ring itself is not shrunk.
        return centredFruit(fruitBody(kind, 0.76), ring, {}, 0.5);
    }
    // Look 1 gives horizontal stripes and arrows. Every other value except 0 gives vertical ones.
    const bool horizontal = look == 1;
    const double scale = 0.86;
    const Painter arrows = [&](cairo_t* cr) {
        // Matches the fruit's reduced scale but not its entry in kKindScale, so the arrows have
        // the same size and distance on every kind. Their tips reach 1.30 * 0.86, about 1.12 units
        // or 31 pixels from the origin.
        cairo_scale(cr, scale, scale);
        const double d = 1.06;
        if (horizontal) {
            arrowHead(cr, -d, 0, -1, 0, 0.24);
            arrowHead(cr, d, 0, 1, 0, 0.24);
        } else {
            arrowHead(cr, 0, -d, 0, -1, 0.24);
            arrowHead(cr, 0, d, 0, 1, 0.24);
        }
    };
    return centredFruit(fruitBody(kind, scale, [&](cairo_t* cr) { stripes(cr, kind, horizontal); }),
                        {}, arrows, 0.55);
}

Image fruitPictureSized(int kind, int size) {
    // The fruit is drawn afresh at the wanted size rather than resampled, which keeps its edges
    // sharp. Every length in pixels, including the shadow and the tolerance below, is multiplied
    // by k so that the proportions match the full-size picture.
    const double k = size / static_cast<double>(kFruitBox);
    const auto make = [&](double dx, double dy) {
        Image img = draw(size, size, [&](cairo_t* cr) {
            cairo_translate(cr, kCx * k + dx, kCy * k + dy);
            cairo_scale(cr, kUnit * k, kUnit * k);
            fruitBody(kind, 1.0)(cr);
        });
        addShadow(img, 1.6 * k, 0, 2.0 * k, Color{0.18, 0.08, 0.02, 0.55});
        return img;
    };
    Image first = make(0, 0);
    const MassOffset o = massOffset(first);
    if (std::abs(o.x) < 0.15 * k && std::abs(o.y) < 0.15 * k) return first;
    return make(-o.x, -o.y);
}

void drawFruitAt(cairo_t* cr, int kind, double cx, double cy, double size) {
    // Renders at a whole number of pixels, never below 8, and lets the final scale make up the
    // difference: a size of 40.4 is drawn at 40 and scaled by 1.01, a size of 5 is drawn at 8 and
    // scaled by 0.625.
    const int px = std::max(8, static_cast<int>(std::lround(size)));
    Image img = fruitPictureSized(kind, px);
    paintCentered(cr, img, cx, cy, size / px);
}

FrameList fruitFrames() {
    FrameList out;
    // The names carry the kind and then the dirt stage, or b and the look: fruit_2_5.png is the
    // banana at stage 5 and fruit_2_b_1.png the banana with horizontal stripes.
    for (int k = 0; k < kFruitKinds; ++k) {
        for (int s = 0; s < kDirtStages; ++s)
            out.push_back({"fruit_" + std::to_string(k) + "_" + std::to_string(s) + ".png",
                           fruitPicture(k, s)});
        for (int b = 0; b < 3; ++b)
            out.push_back({"fruit_" + std::to_string(k) + "_b_" + std::to_string(b) + ".png",
                           bombFruitPicture(k, b)});
    }
    // The bomb and the animal get a single picture each, with no dirt stages or special looks.
    // Their numbers are written into the names by hand and must follow the kind constants.
    out.push_back({"fruit_7_0.png", fruitPicture(kColorBombKind)});
    out.push_back({"fruit_8_0.png", fruitPicture(kAnimalKind)});
    return out;
}

}  // namespace artgen::pic
