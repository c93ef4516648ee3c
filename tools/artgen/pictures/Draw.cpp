/*
 * Wraps cairo for picture making: path helpers append shapes to the context's current path, source
 * helpers choose the paint, and the text and motif functions combine the two in layers from back
 * to front. Cairo's fill and stroke act on the whole pending path and then clear it, so a shape
 * left unpainted joins whatever is painted next. Saving and restoring a context covers source,
 * font, clip and transform but not the path, which several functions here depend on. Text is
 * measured and drawn through one shared layout step, so sizes found beforehand agree with what is
 * painted. The shadow and glow functions work on finished images and replace their content with a
 * composite of the same size.
 */
#include "tools/artgen/pictures/Draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace artgen::pic {

// Reads rgb as 0xRRGGBB and ignores higher bits. For 0xFF9A2E the channels are 255, 154 and 46,
// giving about 1.0, 0.604 and 0.180.
Color hex(uint32_t rgb, double a) {
    return Color{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0,
                 a};
}

// Interpolates the four channels separately, alpha included. t is not clamped, so values outside
// 0..1 extrapolate past the two colours.
Color mix(Color a, Color b, double t) {
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                 a.a + (b.a - a.a) * t};
}

Color lighter(Color c, double t) {
    Color w = pal::kWhite;
    // Taking over c's alpha keeps mix from changing the opacity, so a translucent colour stays
    // equally translucent.
    w.a = c.a;
    return mix(c, w, t);
}

// Scales the colour channels by 1 - t: darker(c, 0.55) leaves 45% of each, with alpha unchanged.
Color darker(Color c, double t) {
    Color k = pal::kBlack;
    k.a = c.a;
    return mix(c, k, t);
}

Color alpha(Color c, double a) {
    c.a = a;
    return c;
}

void setColor(cairo_t* cr, Color c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void setLinear(cairo_t* cr, double x0, double y0, double x1, double y1, Stops stops) {
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
    for (const auto& [o, c] : stops) cairo_pattern_add_color_stop_rgba(p, o, c.r, c.g, c.b, c.a);
    cairo_set_source(cr, p);
    // The context took its own reference in cairo_set_source, so this drops just the local one and
    // the gradient stays usable.
    cairo_pattern_destroy(p);
}

void setRadial(cairo_t* cr, double cx0, double cy0, double r0, double cx1, double cy1, double r1,
               Stops stops) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx0, cy0, r0, cx1, cy1, r1);
    for (const auto& [o, c] : stops) cairo_pattern_add_color_stop_rgba(p, o, c.r, c.g, c.b, c.a);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // A radius above half the shorter side would make the corner arcs overlap: a 100 by 40 box
    // asked for 30 gets 20, a pill. A negative radius, which an inset caller can produce, becomes
    // 0 and gives square corners.
    r = std::max(0.0, std::min(r, std::min(w, h) / 2));
    // Without a fresh sub-path, cairo_arc would draw a line from the previous current point to the
    // first corner.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
    cairo_close_path(cr);
}

void circle(cairo_t* cr, double cx, double cy, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_close_path(cr);
}

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // A unit circle is stretched into the ellipse, and the transform is restored before anyone
    // strokes it, so the line keeps an even width. The path survives the restore. Neither radius
    // may be zero, because cairo rejects a scale that cannot be inverted and puts the context into
    // an error state.
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void star(cairo_t* cr, double cx, double cy, double rOut, double rIn, int points, double rot,
          double round) {
    std::vector<std::pair<double, double>> v;
    for (int i = 0; i < 2 * points; ++i) {
        // Outer and inner corners alternate at steps of pi / points, 36 degrees for five points.
        // Subtracting a quarter turn puts the first tip straight up when rot is 0, since y grows
        // downwards.
        const double a = rot - kPi / 2 + i * kPi / points;
        const double r = i % 2 == 0 ? rOut : rIn;
        v.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    const size_t n = v.size();
    auto lerp = [](std::pair<double, double> a, std::pair<double, double> b, double t) {
        return std::pair<double, double>{a.first + (b.first - a.first) * t,
                                         a.second + (b.second - a.second) * t};
    };
    cairo_new_sub_path(cr);
    if (round <= 0) {
        for (size_t i = 0; i < n; ++i) cairo_line_to(cr, v[i].first, v[i].second);
        cairo_close_path(cr);
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const auto& p = v[i];
        // Adding n before subtracting 1 keeps the unsigned index from wrapping at i = 0, where the
        // previous corner is the last one.
        const auto& prev = v[(i + n - 1) % n];
        const auto& next = v[(i + 1) % n];
        // t is the share of each edge cut away at this corner. With round = 0.3, tips lose 0.15
        // and inner corners 0.09. At round = 1 the two cuts take 0.5 and 0.3 of their shared edge,
        // so they still do not meet.
        const double t = (i % 2 == 0 ? round : round * 0.6) * 0.5;
        const auto a = lerp(p, prev, t);
        const auto b = lerp(p, next, t);
        if (i == 0)
            cairo_move_to(cr, a.first, a.second);
        else
            cairo_line_to(cr, a.first, a.second);
        // Both control points sit on the original corner, which pulls the curve close to it and
        // rounds the point without flattening it.
        cairo_curve_to(cr, p.first, p.second, p.first, p.second, b.first, b.second);
    }
    cairo_close_path(cr);
}

// Coordinates are fractions of s around the centre: x runs from -0.5 to 0.5 and y from -0.46 to
// 0.42. With s = 100 the heart is 100 wide and 88 high. The left half is drawn upwards from the
// tip, and the right half mirrors it back down, so edits must be made to both.
void heart(cairo_t* cr, double cx, double cy, double s) {
    auto X = [&](double u) { return cx + u * s; };
    auto Y = [&](double v) { return cy + v * s; };
    cairo_new_sub_path(cr);
    cairo_move_to(cr, X(0), Y(0.42));
    cairo_curve_to(cr, X(-0.12), Y(0.30), X(-0.50), Y(0.08), X(-0.50), Y(-0.16));
    cairo_curve_to(cr, X(-0.50), Y(-0.36), X(-0.36), Y(-0.46), X(-0.24), Y(-0.46));
    cairo_curve_to(cr, X(-0.10), Y(-0.46), X(-0.02), Y(-0.38), X(0), Y(-0.28));
    cairo_curve_to(cr, X(0.02), Y(-0.38), X(0.10), Y(-0.46), X(0.24), Y(-0.46));
    cairo_curve_to(cr, X(0.36), Y(-0.46), X(0.50), Y(-0.36), X(0.50), Y(-0.16));
    cairo_curve_to(cr, X(0.50), Y(0.08), X(0.12), Y(0.30), X(0), Y(0.42));
    cairo_close_path(cr);
}

void fillStroke(cairo_t* cr, Color fill, Color line, double width) {
    setColor(cr, fill);
    // The path has to survive the fill for the stroke to follow it. The line is centred on the
    // edge, so its inner half covers the fill.
    cairo_fill_preserve(cr);
    setColor(cr, line);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

Image draw(int w, int h, const std::function<void(cairo_t*)>& fn) {
    Image img(w, h);
    {
        // The inner block ends the Canvas before the image is returned, so its drawing context
        // does not outlive the drawing.
        Canvas c(img);
        fn(c);
    }
    return img;
}

void addShadow(Image& img, double blur, double dx, double dy, Color c) {
    Image sh = shadowOf(img, blur, c.r, c.g, c.b, c.a);
    // The original is still needed as the top layer, so the composite goes into a second image
    // that replaces it at the end.
    Image out(img.width(), img.height());
    {
        Canvas k(out);
        cairo_set_source_surface(k, sh.surface(), dx, dy);
        cairo_paint(k);
        cairo_set_source_surface(k, img.surface(), 0, 0);
        cairo_paint(k);
    }
    img = std::move(out);
}

void addGlow(Image& img, double blur, Color c, double strength) {
    Image sh = shadowOf(img, blur, c.r, c.g, c.b, std::min(1.0, c.a * strength));
    Image out(img.width(), img.height());
    {
        Canvas k(out);
        cairo_set_source_surface(k, sh.surface(), 0, 0);
        cairo_paint(k);
        // Opacity cannot exceed 1, so a stronger glow is painted twice. With c.a = 0.6 and
        // strength 1.5 the first layer has alpha 0.9 and the second pass adds it again at 0.5. The
        // second pass reaches its cap at strength 2.
        if (strength > 1.0) {
            cairo_set_source_surface(k, sh.surface(), 0, 0);
            cairo_paint_with_alpha(k, std::min(1.0, strength - 1.0));
        }
        cairo_set_source_surface(k, img.surface(), 0, 0);
        cairo_paint(k);
    }
    img = std::move(out);
}

void paintImage(cairo_t* cr, const Image& img, double x, double y, double scale, double opacity) {
    cairo_save(cr);
    // Translating before scaling keeps x and y in the caller's units, unaffected by scale.
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, img.surface(), 0, 0);
    // The filter belongs to the current source pattern, so it must be set after the surface
    // becomes the source.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, opacity);
    cairo_restore(cr);
}

void paintCentered(cairo_t* cr, const Image& img, double cx, double cy, double scale,
                   double opacity, double rotation) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, rotation);
    cairo_scale(cr, scale, scale);
    // The half-size offset puts the image's middle on the origin, so scaling and rotation turn
    // about (cx, cy). A 100 by 60 image at scale 2 covers 200 by 120 around that point.
    cairo_set_source_surface(cr, img.surface(), -img.width() / 2.0, -img.height() / 2.0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, opacity);
    cairo_restore(cr);
}

// ---- text ----

namespace {

void useFont(cairo_t* cr, const TextStyle& st, double size) {
    cairo_select_font_face(cr, st.face, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    // With hinting and metric rounding off, glyph sizes follow the font size smoothly, so text
    // measured on the scratch context matches text drawn elsewhere.
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);
}

// Returns at least one line: empty text gives one empty string, and a trailing newline gives an
// extra empty line. layout relies on this when it subtracts 1 from the count.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : text) {
        if (ch == '\n') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    out.push_back(cur);
    return out;
}

struct Layout {
    std::vector<std::string> lines;
    // Runs parallel to lines; drawTextWith reads both with the same index.
    std::vector<cairo_text_extents_t> ext;
    double capH = 0;
    double lineH = 0;
    double width = 0;
    double height = 0;
};

Layout layout(cairo_t* cr, const std::string& text, const TextStyle& st, double size) {
    // The font stays selected on cr afterwards, and drawTextWith needs it there when it turns the
    // lines into paths.
    useFont(cr, st, size);
    Layout L;
    L.lines = splitLines(text);
    cairo_text_extents_t cap;
    cairo_text_extents(cr, "H", &cap);
    // y_bearing is negative for ink above the baseline, so negating it gives the height of a
    // capital.
    L.capH = -cap.y_bearing;
    L.lineH = size * st.lineGap;
    for (const auto& ln : L.lines) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, ln.c_str(), &e);
        L.ext.push_back(e);
        L.width = std::max(L.width, e.width);
    }
    // Only the gaps between baselines are added to the cap height, and descenders are left out.
    // Three lines at size 40 and lineGap 1.12 with capH 28 give 28 + 2 * 44.8 = 117.6.
    L.height = L.capH + L.lineH * static_cast<double>(L.lines.size() - 1);
    return L;
}

// Measuring needs a context but no room to draw, so a tiny surface is enough. Each thread gets its
// own pair on first use, which avoids sharing a cairo context between threads.
cairo_t* scratch() {
    thread_local cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    thread_local cairo_t* c = cairo_create(s);
    return c;
}

}  // namespace

TextMetrics measureText(const std::string& text, const TextStyle& st) {
    Layout L = layout(scratch(), text, st, st.size);
    // The outline sticks out on both sides, so a width of 5 adds 10 in each direction. The shadow
    // is not counted.
    return TextMetrics{L.width + 2 * st.outlineWidth, L.height + 2 * st.outlineWidth};
}

// Tries sizes in 5% steps, so 40 is followed by 38 and then 36.1, and returns the first that fits.
// After 60 misses it returns about 4.6% of the starting size without measuring it.
double fitText(const std::string& text, const TextStyle& st, double maxW, double maxH) {
    double size = st.size;
    for (int i = 0; i < 60; ++i) {
        TextStyle s = st;
        s.size = size;
        // The outline shrinks in proportion to the text. Only the size is returned, so a caller
        // must scale outlineWidth by the same ratio to get the fit measured here.
        s.outlineWidth = st.outlineWidth * size / st.size;
        const TextMetrics m = measureText(text, s);
        if (m.width <= maxW && m.height <= maxH) return size;
        size *= 0.95;
    }
    return size;
}

void drawText(cairo_t* cr, const std::string& text, double x, double cy, const TextStyle& st,
              Align align) {
    // The null pointer becomes an empty function, which drawTextWith tests before calling.
    drawTextWith(cr, text, x, cy, st, align, nullptr);
}

void drawTextWith(cairo_t* cr, const std::string& text, double x, double cy, const TextStyle& st,
                  Align align, const TextShapes& addShapes) {
    cairo_save(cr);
    Layout L = layout(cr, text, st, st.size);
    const double top = cy - L.height / 2;
    auto buildPath = [&](double dx, double dy) {
        // Drops whatever path was pending on cr, including the caller's; the final restore does
        // not bring it back.
        cairo_new_path(cr);
        for (size_t i = 0; i < L.lines.size(); ++i) {
            const auto& e = L.ext[i];
            double lx = x - e.x_bearing;
            // Aligns the ink rather than the pen position. With x = 200, a width of 80 and a
            // bearing of 3, the pen starts at 157 and the ink runs from 160 to 240.
            if (align == Align::Center) lx = x - e.x_bearing - e.width / 2;
            if (align == Align::Right) lx = x - e.x_bearing - e.width;
            const double by = top + L.capH + L.lineH * static_cast<double>(i);
            cairo_move_to(cr, lx + dx, by + dy);
            cairo_text_path(cr, L.lines[i].c_str());
            // Runs again in each pass that builds the path, up to three times, so the callback
            // should add the same shapes each time and leave filling and stroking to this
            // function.
            if (addShapes && i == 0)
                addShapes(cr, lx + e.x_bearing + dx, lx + e.x_bearing + e.width + dx, by + dy);
        }
    };
    // Round joins keep the wide outline from growing spikes at sharp glyph corners.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (st.shadow.a > 0 && st.shadowDy != 0) {
        buildPath(0, st.shadowDy);
        setColor(cr, st.shadow);
        cairo_set_line_width(cr, 2 * st.outlineWidth);
        if (st.outlineWidth > 0) cairo_stroke_preserve(cr);
        cairo_fill(cr);
    }
    if (st.outlineWidth > 0) {
        buildPath(0, 0);
        setColor(cr, st.outline);
        // A stroke is centred on the glyph edge, so doubling the width leaves outlineWidth visible
        // outside. The inner half is covered by the fill painted next.
        cairo_set_line_width(cr, 2 * st.outlineWidth);
        cairo_stroke(cr);
    }
    buildPath(0, 0);
    // The gradient spans the whole block from first cap top to last baseline, not each line.
    // Descenders take the bottom colour.
    setLinear(cr, 0, top, 0, top + L.height, {{0, st.top}, {1, st.bottom}});
    if (st.gloss) {
        cairo_fill_preserve(cr);
        // Turns the glyphs into a clip so the sheen paints inside them only; the closing restore
        // lifts it.
        cairo_clip(cr);
        // The sheen fades out at 55% of the first line's cap height. With size 40 and capH 28 it
        // runs from 4 above the caps to 15.4 below their top.
        setLinear(cr, 0, top - st.size * 0.1, 0, top + L.capH * 0.55,
                  {{0, alpha(pal::kWhite, 0.65)}, {1, alpha(pal::kWhite, 0.0)}});
        cairo_paint(cr);
    } else {
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// ---- random ----

uint64_t Rng::next() {
    // The state advances by a fixed odd step, so it visits all 64-bit values before repeating; the
    // lines below scramble a copy. Unsigned overflow is intended and well defined.
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double Rng::uniform() {
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2 to the 53rd. The
    // largest result is therefore just below 1.
    return static_cast<double>(next() >> 11) / 9007199254740992.0;
}

double Rng::range(double lo, double hi) {
    // Uses one draw per call, so adding or removing a call shifts all later numbers from the same
    // generator.
    return lo + (hi - lo) * uniform();
}

// ---- motifs ----

void drawCoin(cairo_t* cr, double cx, double cy, double r) {
    cairo_save(cr);
    // Edge (thickness seen below the face).
    circle(cr, cx, cy + r * 0.08, r);
    setColor(cr, hex(0xB5600C));
    cairo_fill(cr);
    circle(cr, cx, cy, r);
    // The small inner circle sits up and to the left, fully inside the outer one, so the gradient
    // covers the whole face and looks lit from the top left.
    setRadial(cr, cx - r * 0.3, cy - r * 0.35, r * 0.1, cx, cy, r,
              {{0, hex(0xFFF3A0)}, {0.55, hex(0xFFCB2E)}, {1, hex(0xF09A10)}});
    cairo_fill_preserve(cr);
    setColor(cr, hex(0xB86A0A));
    // The floor keeps the rim visible on small coins: at r = 10 the share would be 0.9, so 1.2 is
    // used.
    cairo_set_line_width(cr, std::max(1.2, r * 0.09));
    cairo_stroke(cr);
    // Inner rim.
    circle(cr, cx, cy, r * 0.74);
    setColor(cr, alpha(hex(0xD98A0E), 0.9));
    cairo_set_line_width(cr, std::max(1.0, r * 0.07));
    cairo_stroke(cr);
    // Embossed star.
    star(cr, cx, cy + r * 0.03, r * 0.46, r * 0.2, 5, 0, 0.3);
    setColor(cr, hex(0xE9920F));
    cairo_fill(cr);
    // This star is slightly smaller and shifted up and left, so the darker one beneath shows as an
    // edge and looks raised.
    star(cr, cx - r * 0.02, cy - r * 0.01, r * 0.44, r * 0.19, 5, 0, 0.3);
    setLinear(cr, 0, cy - r * 0.45, 0, cy + r * 0.45, {{0, hex(0xFFF7C0)}, {1, hex(0xFFC21E)}});
    cairo_fill(cr);
    // Shine.
    ellipse(cr, cx - r * 0.32, cy - r * 0.45, r * 0.28, r * 0.14);
    setColor(cr, alpha(pal::kWhite, 0.7));
    cairo_fill(cr);
    cairo_restore(cr);
}

namespace {

void drawStarWith(cairo_t* cr, double cx, double cy, double r, double rot, Color light, Color mid,
                  Color edge, Color line) {
    cairo_save(cr);
    star(cr, cx, cy, r, r * 0.5, 5, rot, 0.35);
    setRadial(cr, cx - r * 0.15, cy - r * 0.25, r * 0.05, cx, cy, r,
              {{0, light}, {0.55, mid}, {1, edge}});
    cairo_fill_preserve(cr);
    setColor(cr, line);
    cairo_set_line_width(cr, std::max(1.2, r * 0.09));
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    // Clipping to the star cuts off the wide sheen ellipse at the points. Both calls before it
    // preserve the path for this.
    cairo_clip(cr);
    ellipse(cr, cx - r * 0.12, cy - r * 0.42, r * 0.62, r * 0.36);
    setLinear(cr, 0, cy - r * 0.8, 0, cy - r * 0.05,
              {{0, alpha(pal::kWhite, 0.75)}, {1, alpha(pal::kWhite, 0.05)}});
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace

void drawGoldStar(cairo_t* cr, double cx, double cy, double r, double rot) {
    drawStarWith(cr, cx, cy, r, rot, hex(0xFFFBD0), hex(0xFFD22E), hex(0xF59A0C), hex(0xB65A08));
}

// Shares the gold star's geometry, so one can replace the other in place without moving anything.
void drawGreyStar(cairo_t* cr, double cx, double cy, double r, double rot) {
    drawStarWith(cr, cx, cy, r, rot, hex(0xE8E2DC), hex(0xBDB4AC), hex(0x98908A), hex(0x6E6660));
}

void drawHeartIcon(cairo_t* cr, double cx, double cy, double size) {
    cairo_save(cr);
    heart(cr, cx, cy, size);
    setRadial(cr, cx - size * 0.15, cy - size * 0.2, size * 0.05, cx, cy, size * 0.6,
              {{0, hex(0xFF9AA0)}, {0.5, hex(0xF23B4A)}, {1, hex(0xC01830)}});
    cairo_fill_preserve(cr);
    setColor(cr, hex(0x8A1020));
    cairo_set_line_width(cr, std::max(1.5, size * 0.05));
    cairo_stroke(cr);
    ellipse(cr, cx - size * 0.22, cy - size * 0.24, size * 0.13, size * 0.08);
    setColor(cr, alpha(pal::kWhite, 0.8));
    cairo_fill(cr);
    circle(cr, cx - size * 0.08, cy - size * 0.3, size * 0.03);
    // Filling clears the path but keeps the source, so this dot is painted in the same translucent
    // white.
    cairo_fill(cr);
    cairo_restore(cr);
}

void drawSparkle(cairo_t* cr, double cx, double cy, double r, Color c) {
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, cx, cy - r);
    // Both control points lie near the centre, which bends the sides inwards and leaves four thin
    // tips at distance r.
    cairo_curve_to(cr, cx + r * 0.12, cy - r * 0.12, cx + r * 0.12, cy - r * 0.12, cx + r, cy);
    cairo_curve_to(cr, cx + r * 0.12, cy + r * 0.12, cx + r * 0.12, cy + r * 0.12, cx, cy + r);
    cairo_curve_to(cr, cx - r * 0.12, cy + r * 0.12, cx - r * 0.12, cy + r * 0.12, cx - r, cy);
    cairo_curve_to(cr, cx - r * 0.12, cy - r * 0.12, cx - r * 0.12, cy - r * 0.12, cx, cy - r);
    cairo_close_path(cr);
    setColor(cr, c);
    cairo_fill(cr);
    cairo_restore(cr);
}

void snowflake(cairo_t* cr, double cx, double cy, double r, Color c, double width) {
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, width);
    setColor(cr, c);
    for (int i = 0; i < 6; ++i) {
        const double a = i * kPi / 3;
        const double ex = cx + r * std::cos(a), ey = cy + r * std::sin(a);
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, ex, ey);
        for (double f : {0.55}) {
            const double bx = cx + r * f * std::cos(a), by = cy + r * f * std::sin(a);
            for (double s : {-1.0, 1.0}) {
                // Two twigs leave each arm at 55% of its length, about 46 degrees to either side.
                // They reach roughly 0.77r along the arm, short of its tip.
                cairo_move_to(cr, bx, by);
                cairo_line_to(cr, bx + r * 0.32 * std::cos(a + s * 0.8),
                              by + r * 0.32 * std::sin(a + s * 0.8));
            }
        }
    }
    // All arms are stroked as one path, so a translucent colour does not build up where they cross
    // in the centre.
    cairo_stroke(cr);
    cairo_restore(cr);
}

void drawButtonBody(cairo_t* cr, double x, double y, double w, double h, double radius,
                    Color base) {
    const double lip = std::max(4.0, h * 0.08);
    const double o = std::max(2.5, h * 0.035);  // outline
    cairo_save(cr);
    roundRect(cr, x, y, w, h, radius);
    setColor(cr, darker(base, 0.55));
    cairo_fill(cr);
    // Reducing the radius by the inset keeps the inner corners concentric with the outer ones, so
    // the outline has an even width.
    roundRect(cr, x + o, y + o, w - 2 * o, h - 2 * o, radius - o);
    setColor(cr, darker(base, 0.3));
    cairo_fill(cr);
    // The face stops short of the bottom so the darker layer shows as the lip. For h = 100 the
    // outline is 3.5 and the lip 8, leaving 85. For h = 40 the minimums of 2.5 and 4 apply,
    // leaving 31.
    const double fh = h - 2 * o - lip;
    roundRect(cr, x + o, y + o, w - 2 * o, fh, radius - o);
    setLinear(cr, 0, y + o, 0, y + o + fh,
              {{0, lighter(base, 0.38)}, {0.5, base}, {1, darker(base, 0.06)}});
    cairo_fill(cr);
    // Gloss band over the upper part.
    const double gx = x + o + std::min(radius * 0.45, w * 0.12);
    // Takes the same inset off both ends. With w = 200, o = 3.5 and radius 40 the inset is 18, so
    // the band is 157 wide.
    const double gw = w - 2 * o - 2 * (gx - x - o);
    // The radius is half the band's height, which gives it fully round ends.
    roundRect(cr, gx, y + o + fh * 0.07, gw, fh * 0.42, fh * 0.21);
    setLinear(cr, 0, y + o, 0, y + o + fh * 0.5,
              {{0, alpha(pal::kWhite, 0.6)}, {1, alpha(pal::kWhite, 0.06)}});
    cairo_fill(cr);
    // A bright dot in the top-left corner.
    ellipse(cr, x + o + radius * 0.55, y + o + fh * 0.25, std::max(2.0, fh * 0.07),
            std::max(1.5, fh * 0.05));
    setColor(cr, alpha(pal::kWhite, 0.85));
    cairo_fill(cr);
    cairo_restore(cr);
}

void drawRoundButton(cairo_t* cr, double cx, double cy, double r, Color base) {
    const double lip = r * 0.1;
    cairo_save(cr);
    circle(cr, cx, cy + lip * 0.5, r);
    setColor(cr, darker(base, 0.55));
    cairo_fill(cr);
    circle(cr, cx, cy + lip * 0.5, r - r * 0.07);
    setColor(cr, darker(base, 0.3));
    cairo_fill(cr);
    const double fr = r * 0.93 - lip * 0.5;
    // Placing the smaller face higher than the discs behind it makes the lip appear below. At r =
    // 100 the face has radius 88 and ends at cy + 87, while the middle disc ends at cy + 98,
    // leaving 11 visible.
    circle(cr, cx, cy - lip * 0.1, fr);
    setRadial(cr, cx - fr * 0.3, cy - fr * 0.45, fr * 0.1, cx, cy, fr * 1.05,
              {{0, lighter(base, 0.45)}, {0.6, base}, {1, darker(base, 0.12)}});
    cairo_fill(cr);
    ellipse(cr, cx, cy - fr * 0.48, fr * 0.62, fr * 0.36);
    setLinear(cr, 0, cy - fr * 0.9, 0, cy - fr * 0.1,
              {{0, alpha(pal::kWhite, 0.65)}, {1, alpha(pal::kWhite, 0.04)}});
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace artgen::pic
