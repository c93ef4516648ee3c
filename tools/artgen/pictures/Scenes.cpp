// Full-screen pictures loaded by file name: the two splash pictures, the two play
// backgrounds, the banner strip, and the map backgrounds; plus file copies of pictures the
// game may load by file as well as by frame name.

#include <cmath>
#include <string>

#include "tools/artgen/pictures/Art.h"
#include "tools/artgen/pictures/Plain.h"

namespace artgen::pic {

namespace {

// The backdrop runs from `inner` at the centre to `outer` at 0.7 of the picture's diagonal, then
// translucent wedges go over it. R is the whole diagonal, so a wedge from a centre inside the
// picture reaches the border, while its gradient has already fallen to alpha 0 at 0.8 R. The far
// ends of the wedges therefore show no edge.
void sunburst(cairo_t* cr, double w, double h, double cx, double cy, Color inner, Color outer,
              Color ray) {
    const double R = std::hypot(w, h);
    cairo_rectangle(cr, 0, 0, w, h);
    setRadial(cr, cx, cy, 0, cx, cy, R * 0.7, {{0, inner}, {1, outer}});
    cairo_fill(cr);
    // A wedge starts every 15 degrees and is kPi / 24 = 7.5 degrees wide, so rays and gaps have
    // the same width.
    for (int i = 0; i < 24; ++i) {
        const double a = i * 2 * kPi / 24;
        cairo_new_path(cr);
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + R * std::cos(a), cy + R * std::sin(a));
        cairo_line_to(cr, cx + R * std::cos(a + kPi / 24), cy + R * std::sin(a + kPi / 24));
        cairo_close_path(cr);
        setRadial(cr, cx, cy, 0, cx, cy, R * 0.8, {{0, alpha(ray, 0.35)}, {1, alpha(ray, 0)}});
        cairo_fill(cr);
    }
}

// Fills everything from a wavy ridge down to the bottom edge, so layers must be drawn from back to
// front: a later call covers whatever lies below its own ridge. The weights 0.6 and 0.4 add up to
// 1, which keeps the ridge between base - amp and base + amp. `waves` counts half periods of the
// slower sine.
void hills(cairo_t* cr, double w, double h, double base, double amp, double waves, double phase,
           Color top, Color bottom) {
    cairo_new_path(cr);
    cairo_move_to(cr, 0, h);
    for (int x = 0; x <= static_cast<int>(w); x += 6) {
        const double y = base - amp * (0.6 * std::sin(x / w * kPi * waves + phase) +
                                       0.4 * std::sin(x / w * kPi * waves * 2.3 + phase * 1.7));
        cairo_line_to(cr, x, y);
    }
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    setLinear(cr, 0, base - amp, 0, h, {{0, top}, {1, bottom}});
    cairo_fill(cr);
}

// `s` scales the tree around (x, y), a point on the trunk: the trunk runs from y - 0.2 s to y +
// 0.4 s and the crown reaches up to y - 0.7 s. The trunk is drawn first so that the crown hides
// its upper end.
void softTree(cairo_t* cr, double x, double y, double s, Color leaf, Color trunk) {
    roundRect(cr, x - s * 0.08, y - s * 0.2, s * 0.16, s * 0.6, s * 0.05);
    setColor(cr, trunk);
    cairo_fill(cr);
    for (int i = 0; i < 4; ++i) {
        const double ox = (i - 1.5) * s * 0.22, oy = (i % 2) * s * 0.12;
        circle(cr, x + ox, y - s * 0.4 + oy, s * 0.3);
        setRadial(cr, x + ox - s * 0.1, y - s * 0.5 + oy, 1, x + ox, y - s * 0.4 + oy, s * 0.3,
                  {{0, lighter(leaf, 0.25)}, {1, leaf}});
        cairo_fill(cr);
    }
}

// Draws the word twice at the same place and size. The first pass lays down the wide dark outline
// and the shadow, the second a thinner white outline (0.07 against 0.16 of the size) with the
// coloured fill. The second pass turns its shadow off, or it would fall on the dark outline of the
// first.
void logo(cairo_t* cr, double cx, double cy, double size) {
    TextStyle outer;
    outer.size = size;
    outer.outline = hex(0x5A1E08);
    outer.outlineWidth = size * 0.16;
    outer.shadow = alpha(hex(0x3A1004), 0.55);
    outer.shadowDy = size * 0.07;
    outer.top = pal::kWhite;
    outer.bottom = pal::kWhite;
    drawText(cr, "Zestoria", cx, cy, outer);
    TextStyle inner = outer;
    inner.outline = pal::kWhite;
    inner.outlineWidth = size * 0.07;
    inner.shadow.a = 0;
    inner.shadowDy = 0;
    inner.top = hex(0xFFE85A);
    inner.bottom = hex(0xFF5A1E);
    inner.gloss = true;
    drawText(cr, "Zestoria", cx, cy, inner);
}

Image splash(int w, int h) {
    return draw(w, h, [&](cairo_t* cr) {
        sunburst(cr, w, h, w / 2.0, h * 0.42, hex(0xFFF0B0), hex(0xFF8A3A), pal::kWhite);
        hills(cr, w, h, h * 0.8, h * 0.04, 2.2, 0.4, hex(0xA8E070), hex(0x5AA83A));
        hills(cr, w, h, h * 0.88, h * 0.03, 3.1, 1.9, hex(0x86CC52), hex(0x3E8A2A));
        // Pixel sizes are given for a picture 640 wide and scaled by s, while positions are
        // fractions of w and h. For the 768 wide splash s is 1.2 and a fruit is 153 px (153.6 cut
        // down).
        const double s = w / 640.0;
        // Fruits in an arc over the logo and a row under the tagline.
        const int top[4] = {0, 1, 2, 3}, bottom[3] = {4, 5, 6};
        const int px = static_cast<int>(128 * s);
        for (int i = 0; i < 4; ++i) {
            Image f = fruitPictureSized(top[i], px);
            const double x = w * (0.17 + 0.22 * i);
            const double y = h * 0.42 - 150 * s - (i == 1 || i == 2 ? 34 * s : 0);
            paintCentered(cr, f, x, y, 1.0, 1.0, (i - 1.5) * 0.18);
        }
        for (int i = 0; i < 3; ++i) {
            Image f = fruitPictureSized(bottom[i], px);
            paintCentered(cr, f, w * (0.27 + 0.23 * i), h * 0.53 + 120 * s + (i == 1 ? 24 * s : 0),
                          1.0, 1.0, (i - 1) * 0.2);
        }
        // Drawn after the fruits so that the letters stay on top where a fruit reaches into them.
        logo(cr, w / 2.0, h * 0.42, 118 * s);
        TextStyle st;
        st.size = 40 * s;
        st.outline = hex(0x7A3410);
        st.outlineWidth = 5 * s;
        st.shadowDy = 3 * s;
        drawText(cr, "Match the juiciest fruits!", w / 2.0, h * 0.53, st);
        st.size = 30 * s;
        st.outlineWidth = 4 * s;
        drawText(cr, "Loading...", w / 2.0, h * 0.93, st);
    });
}

// 1 gives the evening picture, any other value the noon one.
Image playBackground(int which) {
    const int w = 852, h = 1136;
    Image img = draw(w, h, [&](cairo_t* cr) {
        if (which == 1) {
            // Golden evening over the orchard.
            cairo_rectangle(cr, 0, 0, w, h);
            setLinear(cr, 0, 0, 0, h * 0.55,
                      {{0, hex(0xF48A5A)}, {0.5, hex(0xFFB877)}, {1, hex(0xFFE2A8)}});
            cairo_fill(cr);
            circle(cr, w * 0.7, h * 0.3, 110);
            // The glow is solid inside radius 30 and falls to alpha 0.6 at 30 + 0.35 * 190 = 96.5
            // px. The path is widened to 220 below, where alpha is 0, so the sun has no hard rim.
            setRadial(cr, w * 0.7, h * 0.3, 30, w * 0.7, h * 0.3, 220,
                      {{0, alpha(hex(0xFFFBE0), 1)},
                       {0.35, alpha(hex(0xFFF0A0), 0.6)},
                       {1, alpha(hex(0xFFD080), 0)}});
            cairo_arc(cr, w * 0.7, h * 0.3, 220, 0, 2 * kPi);
            cairo_fill(cr);
            hills(cr, w, h, h * 0.5, 40, 1.6, 0.3, hex(0xC88AA0), hex(0xB07A98));
            hills(cr, w, h, h * 0.58, 46, 2.4, 1.2, hex(0x9CC870), hex(0x6AA848));
            // Both tree rows draw from this one generator, so adding or removing a draw moves the
            // trees placed after it. The feet of the first row end at 758 px at the lowest, above
            // the highest crest of the next hill (about 811), so that hill leaves the trees whole.
            Rng rng(8);
            for (int i = 0; i < 9; ++i)
                softTree(cr, 40 + i * 100 + rng.range(-20, 20), h * 0.62 + rng.range(-10, 10), 110,
                         hex(0x5A9A3A), hex(0x6A4A2A));
            hills(cr, w, h, h * 0.74, 30, 3.0, 2.2, hex(0x86C458), hex(0x4A9A34));
            for (int i = 0; i < 8; ++i)
                softTree(cr, 60 + i * 110 + rng.range(-20, 20), h * 0.8 + rng.range(-10, 10), 150,
                         hex(0x4A8A30), hex(0x5A3A1E));
            hills(cr, w, h, h * 0.9, 24, 4.0, 0.7, hex(0x7AB84E), hex(0x3E8A2A));
        } else {
            // Bright noon over the garden.
            cairo_rectangle(cr, 0, 0, w, h);
            setLinear(cr, 0, 0, 0, h * 0.6,
                      {{0, hex(0x6CC4F0)}, {0.6, hex(0xA8E0F8)}, {1, hex(0xFFF2D0)}});
            cairo_fill(cr);
            Rng rng(9);
            for (int i = 0; i < 6; ++i) {
                const double x = rng.range(0, w), y = rng.range(60, h * 0.35);
                // Five puffs 34 px apart with radii 24, 30, 36, 30, 24 make one cloud. Each is
                // filled on its own at 0.85, so the overlaps come out denser.
                for (int k = 0; k < 5; ++k) {
                    circle(cr, x + (k - 2) * 34, y + (k % 2) * 10, 36 - std::abs(k - 2) * 6);
                    setColor(cr, alpha(pal::kWhite, 0.85));
                    cairo_fill(cr);
                }
            }
            hills(cr, w, h, h * 0.52, 50, 1.3, 2.0, hex(0x9AD27A), hex(0x7ABE5A));
            hills(cr, w, h, h * 0.62, 40, 2.1, 0.5, hex(0xB8E07A), hex(0x8CC85A));
            for (int i = 0; i < 60; ++i) {
                const double x = rng.range(0, w), y = rng.range(h * 0.62, h);
                const Color c = i % 3 == 0   ? hex(0xFF7AA8)
                                : i % 3 == 1 ? hex(0xFFD23A)
                                             : pal::kWhite;
                // Flowers grow towards the viewer: radius about 5.4 at the top of the meadow and
                // 12.6 at the bottom edge. The last hill is drawn later and covers those that fall
                // below its ridge.
                circle(cr, x, y, 5 + (y - h * 0.6) / 60);
                setColor(cr, alpha(c, 0.9));
                cairo_fill(cr);
            }
            for (int i = 0; i < 7; ++i)
                softTree(cr, 30 + i * 130 + rng.range(-20, 20), h * 0.66 + rng.range(-10, 10), 130,
                         hex(0x4E9A38), hex(0x6A4A2A));
            hills(cr, w, h, h * 0.86, 30, 3.2, 1.1, hex(0x8ECC5A), hex(0x4E9A34));
        }
    });
    // Softens the finished picture as a whole. Anything that has to stay crisp must be drawn onto
    // img after this call.
    blurImage(img, 3.5);
    return img;
}

Image adBanner() {
    const int w = 852, h = 110;
    return draw(w, h, [&](cairo_t* cr) {
        cairo_rectangle(cr, 0, 0, w, h);
        setLinear(cr, 0, 0, 0, h, {{0, hex(0x6A3468)}, {1, hex(0x48204A)}});
        cairo_fill(cr);
        for (int i = -2; i < w / 30 + 4; ++i) {
            cairo_new_path(cr);
            cairo_move_to(cr, i * 30, 0);
            cairo_line_to(cr, i * 30 + 12, 0);
            cairo_line_to(cr, i * 30 + 12 - h, h);
            cairo_line_to(cr, i * 30 - h, h);
            cairo_close_path(cr);
            setColor(cr, alpha(pal::kWhite, 0.05));
            cairo_fill(cr);
        }
        cairo_rectangle(cr, 0, 0, w, 4);
        setColor(cr, hex(0xFFB04A));
        cairo_fill(cr);
        TextStyle st;
        st.size = 30;
        st.top = hex(0xFFF4D8);
        st.bottom = hex(0xFFD890);
        st.outline = hex(0x2A0E2A);
        st.outlineWidth = 3;
        st.shadowDy = 2;
        drawText(cr, "Zestoria  -  fresh fruit fun every day", w / 2.0, h / 2.0 + 2, st);
    });
}

}  // namespace

// Returns recipes, not pictures: nothing is rendered until a caller runs `make`, so building the
// list costs little.
std::vector<PlainPicture> plainPictures() {
    std::vector<PlainPicture> out;
    for (int i = 1; i <= 3; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "map_bg_%02d.png", i);
        // `i` is captured by value because the lambda runs after the loop has ended. `name` is
        // copied into the string, so the local buffer may go.
        out.push_back({name, [i] { return mapBackground(i); }, true});
    }
    out.push_back({"Default-568h@2x.png", [] { return splash(640, 1136); }, false});
    out.push_back({"Default-Portrait.png", [] { return splash(768, 1024); }, false});
    out.push_back({"game_bg_1.jpg", [] { return playBackground(1); }, false});
    out.push_back({"game_bg_2.jpg", [] { return playBackground(2); }, false});
    out.push_back({"ad_banner.jpg", [] { return adBanner(); }, false});
    out.push_back({"progressbar_green.png", [] { return starGaugePicture(); }, true});
    return out;
}

}  // namespace artgen::pic
