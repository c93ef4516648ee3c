/*
 * Draws the small particle pictures with cairo and returns them as PNG bytes in memory.
 * renderTexturePng creates a transparent square surface, lets draw pick the shape, and collects
 * the encoder's output through appendPng. The shapes are built from glow, starPath and streak,
 * with coordinates given as fractions of the side length, so they scale with the requested size.
 * The paint is white apart from the greys of the drop, and opacity carries most of the form. The
 * helpers share cairo's current path and source, so the order of calls within a shape matters.
 */
#include "tools/artgen/particles/ParticleTextures.h"

#include <cairo.h>

#include <cmath>
#include <iterator>
#include <memory>

namespace artgen::particles {

namespace {

constexpr double kPi = 3.141592653589793;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// cairo calls this repeatedly with successive pieces of the file. `closure` must point to the
// std::string that gathers them.
cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A radial white glow of radius r at (cx, cy) with the given centre alpha.
void glow(cairo_t* cr, double cx, double cy, double r, double alpha) {
    // The opacity falls quickly near the centre and reaches zero at the rim, so the circle shows
    // no edge. With alpha 0.45 it is 0.36 at a fifth of the radius and about 0.13 at 0.55 of it.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0.0, 1, 1, 1, alpha);
    cairo_pattern_add_color_stop_rgba(p, 0.2, 1, 1, 1, alpha * 0.8);
    cairo_pattern_add_color_stop_rgba(p, 0.55, 1, 1, 1, alpha * 0.28);
    cairo_pattern_add_color_stop_rgba(p, 1.0, 1, 1, 1, 0);
    cairo_set_source(cr, p);
    // cairo_arc joins on to any path already begun, so glow must be called before a shape's
    // outline is started. The fill leaves the path empty again.
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_fill(cr);
    // Only drops this function's reference; the context holds its own for as long as the pattern
    // is its source.
    cairo_pattern_destroy(p);
}

// Only builds the outline; the caller sets the source and fills. Outer and inner corners
// alternate, so 5 points make 10 corners, 36 degrees apart. `rotation` is in radians.
void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points,
              double rotation) {
    for (int i = 0; i < points * 2; ++i) {
        const double r = (i % 2 == 0) ? outer : inner;
        // The quarter turn back puts the first corner at the top, since y grows downwards. With s
        // = 100, centre 50 and outer radius 44 it lands on (50, 6), and the next, at inner radius
        // 19, near (61.2, 34.6).
        const double a = rotation - kPi / 2 + i * kPi / points;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

// A streak along x or y: bright thin core with a soft falloff across and along.
void streak(cairo_t* cr, double s, bool horizontal) {
    // Keeps the rotation away from what is drawn next and also brings back the previous source.
    cairo_save(cr);
    if (!horizontal) {
        // Turns the drawing a quarter about the centre of the picture. Points are moved to the
        // origin, rotated and moved back, the calls taking effect on them in reverse order.
        cairo_translate(cr, s / 2, s / 2);
        cairo_rotate(cr, kPi / 2);
        cairo_translate(cr, -s / 2, -s / 2);
    }
    // Along the streak: transparent ends, opaque middle.
    cairo_pattern_t* along = cairo_pattern_create_linear(0, 0, s, 0);
    cairo_pattern_add_color_stop_rgba(along, 0.0, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(along, 0.3, 1, 1, 1, 0.85);
    cairo_pattern_add_color_stop_rgba(along, 0.5, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(along, 0.7, 1, 1, 1, 0.85);
    cairo_pattern_add_color_stop_rgba(along, 1.0, 1, 1, 1, 0);
    // Across: a soft band masked by a linear gradient.
    cairo_pattern_t* across = cairo_pattern_create_linear(0, s * 0.3, 0, s * 0.7);
    cairo_pattern_add_color_stop_rgba(across, 0.0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(across, 0.4, 0, 0, 0, 0.7);
    cairo_pattern_add_color_stop_rgba(across, 0.5, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(across, 0.6, 0, 0, 0, 0.7);
    cairo_pattern_add_color_stop_rgba(across, 1.0, 0, 0, 0, 0);
    cairo_set_source(cr, along);
    // Multiplies the two opacities and needs no path. With s = 100, the point (30, 46) gets 0.85 *
    // 0.7 = 0.595. Only the alpha of `across` counts, so its black has no effect on the colour.
    // Above y = 30 and below y = 70 the gradient stays at its transparent end stops.
    cairo_mask(cr, across);
    cairo_pattern_destroy(across);
    cairo_pattern_destroy(along);
    cairo_restore(cr);
}

// Paints one shape into a square of side `s`. Soft glows under the star, sparkle and arrow go
// first so that the solid shape covers them. A value outside the enum leaves the picture blank.
void draw(cairo_t* cr, Texture t, double s) {
    const double c = s / 2;
    switch (t) {
        case Texture::Glow:
            glow(cr, c, c, c, 1.0);
            break;
        case Texture::Star:
            glow(cr, c, c, c, 0.45);
            starPath(cr, c, c, s * 0.44, s * 0.19, 5, 0);
            cairo_set_source_rgba(cr, 1, 1, 1, 1);
            cairo_fill(cr);
            break;
        case Texture::Sparkle:
            glow(cr, c, c, s * 0.3, 0.9);
            // The inner radius is tiny beside the outer one, 0.07 against 0.48, which turns the
            // four-pointed star into a thin cross of rays.
            starPath(cr, c, c, s * 0.48, s * 0.07, 4, 0);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
            cairo_fill(cr);
            break;
        case Texture::Shard: {
            // A jagged splinter; the lit edge is brighter than the body.
            const double pts[][2] = {{0.50, 0.06}, {0.74, 0.34}, {0.90, 0.62}, {0.58, 0.94},
                                     {0.30, 0.80}, {0.12, 0.46}, {0.36, 0.30}};
            for (size_t i = 0; i < std::size(pts); ++i) {
                const double x = pts[i][0] * s, y = pts[i][1] * s;
                if (i == 0)
                    cairo_move_to(cr, x, y);
                else
                    cairo_line_to(cr, x, y);
            }
            cairo_close_path(cr);
            cairo_pattern_t* body = cairo_pattern_create_linear(0, 0, s, s);
            cairo_pattern_add_color_stop_rgba(body, 0.0, 1, 1, 1, 1.0);
            cairo_pattern_add_color_stop_rgba(body, 1.0, 1, 1, 1, 0.62);
            cairo_set_source(cr, body);
            // Keeps the outline so that the stroke below can follow the same path; a plain fill
            // would clear it and nothing would be stroked.
            cairo_fill_preserve(cr);
            cairo_pattern_destroy(body);
            cairo_set_line_width(cr, s * 0.04);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_set_source_rgba(cr, 1, 1, 1, 1);
            cairo_stroke(cr);
            // A crack across the face.
            cairo_move_to(cr, 0.36 * s, 0.30 * s);
            cairo_line_to(cr, 0.56 * s, 0.60 * s);
            cairo_line_to(cr, 0.58 * s, 0.94 * s);
            cairo_set_line_width(cr, s * 0.025);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
            cairo_stroke(cr);
            break;
        }
        case Texture::StreakH:
            streak(cr, s, true);
            glow(cr, c, c, s * 0.18, 0.8);
            break;
        case Texture::StreakV:
            streak(cr, s, false);
            glow(cr, c, c, s * 0.18, 0.8);
            break;
        case Texture::Drop: {
            // Slightly squashed blob, a darker rim and a bright highlight.
            cairo_save(cr);
            cairo_translate(cr, c, c * 1.05);
            // Applies to both the gradient and the circle, so shading and shape flatten together:
            // the radius of 0.42 s stays as it is sideways and becomes 0.378 s in height.
            cairo_scale(cr, 1.0, 0.9);
            cairo_pattern_t* body =
                cairo_pattern_create_radial(-s * 0.1, -s * 0.12, s * 0.05, 0, 0, s * 0.42);
            cairo_pattern_add_color_stop_rgba(body, 0.0, 1, 1, 1, 1);
            cairo_pattern_add_color_stop_rgba(body, 0.8, 0.82, 0.82, 0.82, 1);
            cairo_pattern_add_color_stop_rgba(body, 1.0, 0.7, 0.7, 0.7, 0.9);
            cairo_set_source(cr, body);
            cairo_arc(cr, 0, 0, s * 0.42, 0, 2 * kPi);
            cairo_fill(cr);
            cairo_pattern_destroy(body);
            cairo_restore(cr);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
            // Drawn after the restore, so it is a true circle in picture coordinates, centred at
            // (0.36 s, 0.38 s).
            cairo_arc(cr, c - s * 0.14, c - s * 0.12, s * 0.08, 0, 2 * kPi);
            cairo_fill(cr);
            break;
        }
        case Texture::Arrow:
            glow(cr, c, c, c, 0.35);
            // Points right, along +x. The corners mirror each other about the middle line: 0.18
            // with 0.82 for the head and 0.38 with 0.62 for the shaft.
            cairo_move_to(cr, s * 0.86, c);
            cairo_line_to(cr, s * 0.40, s * 0.18);
            cairo_line_to(cr, s * 0.40, s * 0.38);
            cairo_line_to(cr, s * 0.14, s * 0.38);
            cairo_line_to(cr, s * 0.14, s * 0.62);
            cairo_line_to(cr, s * 0.40, s * 0.62);
            cairo_line_to(cr, s * 0.40, s * 0.82);
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, 1, 1, 1, 1);
            cairo_fill(cr);
            break;
    }
}

}  // namespace

// emitterPlist writes this name into the list, so the PNG has to be stored under the same one. The
// results are string literals and stay valid throughout the run.
const char* textureFileName(Texture t) {
    switch (t) {
        case Texture::Glow:
            return "fx_glow.png";
        case Texture::Star:
            return "fx_star.png";
        case Texture::Sparkle:
            return "fx_sparkle.png";
        case Texture::Shard:
            return "fx_shard.png";
        case Texture::StreakH:
            return "fx_streak_h.png";
        case Texture::StreakV:
            return "fx_streak_v.png";
        case Texture::Drop:
            return "fx_drop.png";
        case Texture::Arrow:
            return "fx_arrow.png";
    }
    // Reached only by a value outside the enum.
    return "fx_glow.png";
}

std::string renderTexturePng(Texture t, int size) {
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
    // cairo reports a failed creation, such as for a negative size, through an error surface
    // rather than a null pointer, so the status has to be asked for.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
    {
        // The inner scope destroys the context before the pixels are read.
        std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
        cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_BEST);
        draw(cr.get(), t, size);
    }
    cairo_surface_flush(surface.get());
    std::string png;
    // On failure the pieces gathered so far are thrown away, so the caller gets either a complete
    // PNG or an empty string.
    if (cairo_surface_write_to_png_stream(surface.get(), appendPng, &png) != CAIRO_STATUS_SUCCESS)
        return {};
    return png;
}

}  // namespace artgen::particles
