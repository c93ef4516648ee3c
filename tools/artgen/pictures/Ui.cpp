// Interface sheets: buttons (UI), dialog panels (UI2), head-up display pieces and banners
// (UI3), words and titles (UI4), icons (UI5).

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/artgen/pictures/Art.h"

namespace artgen::pic {

namespace {

// Icon strokes: a white shape with a dark outline, drawn by `path` (which builds the path).
void iconLine(cairo_t* cr, const std::function<void()>& path, double width, Color outline) {
    // The path is built twice because cairo_stroke clears it. The first pass is 5 wider than the
    // second, so 2.5 of outline shows on either side of the white line whatever the width. Both
    // passes stroke the whole path, so lines that cross inside one path join without an outline
    // between them.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    path();
    setColor(cr, outline);
    cairo_set_line_width(cr, width + 5);
    cairo_stroke(cr);
    path();
    setColor(cr, pal::kWhite);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// Strokes the outline at twice ow and then fills in white over its inner half, so ow is the width
// that stays visible outside the shape: the default 2.5 draws a line of 5. The builder runs once,
// because cairo_stroke_preserve keeps the path for the fill.
void iconFill(cairo_t* cr, const std::function<void()>& path, Color outline, double ow = 2.5) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    path();
    setColor(cr, outline);
    cairo_set_line_width(cr, 2 * ow);
    cairo_stroke_preserve(cr);
    setLinear(cr, 0, 0, 0, 1, {{0, pal::kWhite}, {1, pal::kWhite}});
    setColor(cr, pal::kWhite);
    cairo_fill(cr);
}

// Draws a square button picture and hands the icon callback the context, a centre, the button
// radius and a dark tint of the button colour for outlines. Icons scale from that radius, so they
// follow the size: 84 gives r = 37, and 104 gives r = 47.
Image roundButton(int size, ButtonColor color,
                  const std::function<void(cairo_t*, double, double, double, Color)>& icon) {
    const Color base = buttonColor(color);
    Image img = draw(size, size, [&](cairo_t* cr) {
        const double r = size / 2.0 - 5;
        // The face sits 2 above the middle, which leaves more room below it for the shadow. At
        // size 84 a circle of radius 37 around y = 40 runs from 3 to 77. The icon is centred one
        // pixel higher still.
        drawRoundButton(cr, size / 2.0, size / 2.0 - 2, r, base);
        icon(cr, size / 2.0, size / 2.0 - 3, r, darker(base, 0.6));
    });
    addShadow(img, 2.2, 0, 2.2, Color{0.25, 0.1, 0, 0.45});
    return img;
}

// Leaves a gear outline with a centre hole as the current path and paints nothing; the caller sets
// the fill rule, strokes and fills. Four points make one tooth: phases 0 and 1 lie on the outer
// radius, 2 and 3 on the root at 0.74 r. That is 32 points, 11.25 degrees apart, starting at the
// top.
void gearPath(cairo_t* cr, double cx, double cy, double r) {
    cairo_new_path(cr);
    const int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i) {
        const double a = i * 2 * kPi / (teeth * 4) - kPi / 2;
        const int phase = i % 4;
        const double rr = (phase == 0 || phase == 1) ? r : r * 0.74;
        const double x = cx + rr * std::cos(a), y = cy + rr * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    // The new sub-path keeps a line from being drawn between the teeth and the hole. The hole runs
    // against the direction of the teeth, so it stays open under the winding fill rule as well as
    // under even-odd.
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, cx, cy, r * 0.36, 0, -2 * kPi);
    cairo_close_path(cr);
}

// Everything is a fraction of s, measured from (cx, cy). The box reaches down to cy + 0.47 s and
// the bow up to about cy - 0.44 s, so the gift is nearly centred on the given point. The parts are
// painted back to front, and the order decides what covers what.
void giftBox(cairo_t* cr, double cx, double cy, double s) {
    // Box, lid, ribbon, bow.
    roundRect(cr, cx - s * 0.42, cy - s * 0.05, s * 0.84, s * 0.52, s * 0.06);
    setLinear(cr, 0, cy - s * 0.05, 0, cy + s * 0.47, {{0, hex(0xFF6A8A)}, {1, hex(0xC82850)}});
    cairo_fill_preserve(cr);
    setColor(cr, hex(0x6A1028));
    cairo_set_line_width(cr, s * 0.04);
    cairo_stroke(cr);
    // The lid ends at cy - 0.02 s while the box starts at cy - 0.05 s, so they overlap and no gap
    // can open between them. The lid's outline reuses the line width set for the box, since cairo
    // keeps it after a stroke.
    roundRect(cr, cx - s * 0.5, cy - s * 0.22, s, s * 0.2, s * 0.05);
    setLinear(cr, 0, cy - s * 0.22, 0, cy - s * 0.02, {{0, hex(0xFF8AA4)}, {1, hex(0xE03A62)}});
    cairo_fill_preserve(cr);
    setColor(cr, hex(0x6A1028));
    cairo_stroke(cr);
    // The ribbon height of 0.69 s is the lid's 0.22 s above cy plus the box's 0.47 s below it, so
    // the ribbon runs from the top of the lid to the bottom of the box. Change it along with
    // either of them.
    cairo_rectangle(cr, cx - s * 0.09, cy - s * 0.22, s * 0.18, s * 0.69);
    setLinear(cr, cx - s * 0.09, 0, cx + s * 0.09, 0, {{0, hex(0xFFE27A)}, {1, hex(0xF0A818)}});
    cairo_fill(cr);
    // The two bow loops mirror each other through sd, and their outer ends droop by 0.5 radians.
    // Save and restore undo the shift and the turn; otherwise the second loop would be placed
    // relative to the first.
    for (double sd : {-1.0, 1.0}) {
        cairo_save(cr);
        cairo_translate(cr, cx + sd * s * 0.15, cy - s * 0.32);
        cairo_rotate(cr, sd * 0.5);
        ellipse(cr, 0, 0, s * 0.17, s * 0.1);
        setLinear(cr, 0, -s * 0.1, 0, s * 0.1, {{0, hex(0xFFE88A)}, {1, hex(0xE89A10)}});
        cairo_fill_preserve(cr);
        setColor(cr, hex(0x8A5208));
        cairo_set_line_width(cr, s * 0.035);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    // The knot comes last because it hides the spot where the inner ends of the two loops meet.
    circle(cr, cx, cy - s * 0.3, s * 0.07);
    setColor(cr, hex(0xF0B020));
    cairo_fill(cr);
}

// The cone is one closed outline around (cx, cy). The waves are two arcs centred on the cone's
// front edge, each opening 0.8 radians above and below the axis, and toggle asks for them when the
// sound is on.
void speaker(cairo_t* cr, double cx, double cy, double s, Color outline, bool waves) {
    auto body = [&] {
        cairo_new_path(cr);
        cairo_move_to(cr, cx - s * 0.5, cy - s * 0.18);
        cairo_line_to(cr, cx - s * 0.25, cy - s * 0.18);
        cairo_line_to(cr, cx + s * 0.05, cy - s * 0.45);
        cairo_line_to(cr, cx + s * 0.05, cy + s * 0.45);
        cairo_line_to(cr, cx - s * 0.25, cy + s * 0.18);
        cairo_line_to(cr, cx - s * 0.5, cy + s * 0.18);
        cairo_close_path(cr);
    };
    iconFill(cr, body, outline, 3);
    if (waves) {
        iconLine(
            cr,
            [&] {
                cairo_new_path(cr);
                cairo_arc(cr, cx + s * 0.05, cy, s * 0.28, -0.8, 0.8);
                // Without a new sub-path, cairo_arc would join the end of the first wave to the
                // start of the second with a straight line.
                cairo_new_sub_path(cr);
                cairo_arc(cr, cx + s * 0.05, cy, s * 0.5, -0.8, 0.8);
            },
            s * 0.09, outline);
    }
}

// The two note heads and the stems with their beam go into one path, so iconFill outlines them
// together before it fills them. Filled one after another, a later part's outline would cut across
// an earlier part.
void musicNote(cairo_t* cr, double cx, double cy, double s, Color outline) {
    auto shape = [&] {
        cairo_new_path(cr);
        ellipse(cr, cx - s * 0.3, cy + s * 0.3, s * 0.17, s * 0.13);
        ellipse(cr, cx + s * 0.28, cy + s * 0.2, s * 0.17, s * 0.13);
        cairo_new_sub_path(cr);
        cairo_move_to(cr, cx - s * 0.18, cy + s * 0.3);
        cairo_line_to(cr, cx - s * 0.18, cy - s * 0.35);
        cairo_line_to(cr, cx + s * 0.4, cy - s * 0.48);
        cairo_line_to(cr, cx + s * 0.4, cy + s * 0.2);
        cairo_line_to(cr, cx + s * 0.32, cy + s * 0.2);
        cairo_line_to(cr, cx + s * 0.32, cy - s * 0.3);
        cairo_line_to(cr, cx - s * 0.1, cy - s * 0.2);
        cairo_line_to(cr, cx - s * 0.1, cy + s * 0.3);
        cairo_close_path(cr);
    };
    iconFill(cr, shape, outline, 3);
}

// Draws the bar twice, dark and then red on top. With r = 50 the widths are 12 and 7, which leaves
// a dark rim of 2.5. It does not clear the path first, so the caller must come with an empty one;
// in toggle the icon before it ends in a fill, which empties it.
void slash(cairo_t* cr, double cx, double cy, double r) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, cx - r * 0.62, cy - r * 0.62);
    cairo_line_to(cr, cx + r * 0.62, cy + r * 0.62);
    setColor(cr, hex(0x7A0E0E));
    cairo_set_line_width(cr, r * 0.24);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - r * 0.62, cy - r * 0.62);
    cairo_line_to(cr, cx + r * 0.62, cy + r * 0.62);
    setColor(cr, hex(0xFF4A3A));
    cairo_set_line_width(cr, r * 0.14);
    cairo_stroke(cr);
}

// Draws one of the four sound and music switches. The off state is marked three ways for the
// speaker, by the grey face, the slash and the missing waves, and two ways for the note, which has
// no waves to lose. Position and size are the same in both states, so the pictures can be swapped
// in place.
Image toggle(bool music, bool on) {
    const Color base = on ? buttonColor(ButtonColor::Green) : hex(0xA89E98);
    Image img = draw(128, 128, [&](cairo_t* cr) {
        drawRoundButton(cr, 64, 62, 58, base);
        const Color ol = darker(base, 0.6);
        if (music)
            musicNote(cr, 64, 60, 62, ol);
        else
            speaker(cr, 62, 60, 62, ol, on);
        if (!on) slash(cr, 64, 60, 50);
    });
    addShadow(img, 2.2, 0, 2.2, Color{0.25, 0.1, 0, 0.45});
    return img;
}

// The check mark is stroked twice from the same points, green and then a lighter gradient. The
// widths 0.26 s and 0.14 s leave a green rim of 0.06 s, about 3.4 pixels at size 56.
Image tick(int size) {
    Image img = draw(size, size, [&](cairo_t* cr) {
        const double s = size;
        auto p = [&] {
            cairo_new_path(cr);
            cairo_move_to(cr, s * 0.2, s * 0.52);
            cairo_line_to(cr, s * 0.42, s * 0.74);
            cairo_line_to(cr, s * 0.82, s * 0.26);
        };
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        p();
        setColor(cr, hex(0x1E6A14));
        cairo_set_line_width(cr, s * 0.26);
        cairo_stroke(cr);
        p();
        setLinear(cr, 0, s * 0.25, 0, s * 0.75, {{0, pal::kWhite}, {1, hex(0xC8F0A8)}});
        cairo_set_line_width(cr, s * 0.14);
        cairo_stroke(cr);
    });
    addShadow(img, 1.5, 0, 1.5, Color{0, 0.15, 0, 0.4});
    return img;
}

// A button with a label and a coin price on its right part.
Image priceButton(int w, int h, const std::string& label, const std::string& price,
                  ButtonColor color, bool heartIcon) {
    // The layout runs from the right: the price is measured first, its tag is set against the
    // right end, and the label is fitted into what is left. A longer price therefore makes the
    // label smaller and does not widen the button.
    const Color base = buttonColor(color);
    Image img = draw(w, h, [&](cairo_t* cr) {
        drawButtonBody(cr, 4, 3, w - 8, h - 9, (h - 9) / 2.0, base);
        // Sets aside a lower edge of 8 % of the body, at least 4 pixels, and centres the content
        // on the height above it. For h = 112 the body is 103 high, the edge takes 8.24, faceH is
        // 94.76 and cy comes to 51.38.
        const double faceH = h - 9 - std::max(4.0, (h - 9) * 0.08);
        const double cy = 3 + faceH / 2.0 + 1;
        double x = 26;
        // x is where the label's space begins. The heart moves it from 26 to 96, so that the
        // fitted label keeps clear of it.
        if (heartIcon) {
            drawHeartIcon(cr, 62, cy + 2, h * 0.5);
            x = 96;
        }
        // Price tag.
        TextStyle ps;
        ps.size = h * 0.3;
        ps.outline = hex(0x6A3A08);
        ps.outlineWidth = 2.5;
        ps.shadowDy = 0;
        ps.shadow.a = 0;
        const TextMetrics pm = measureText(price, ps);
        // Besides the text, the width holds the coin and the margins. The text starts 0.5 h + 6
        // into the tag, so 0.05 h + 12 is left after it, 17.6 pixels for h = 112.
        const double tagW = pm.width + h * 0.55 + 18;
        const double tagX = w - 22 - tagW;
        roundRect(cr, tagX, cy - h * 0.24, tagW, h * 0.48, h * 0.24);
        setColor(cr, alpha(darker(base, 0.55), 0.55));
        cairo_fill(cr);
        drawCoin(cr, tagX + h * 0.24 + 2, cy, h * 0.2);
        drawText(cr, price, tagX + h * 0.5 + 6, cy, ps, Align::Left);
        TextStyle st;
        st.size = h * 0.36;
        st.outline = darker(base, 0.6);
        st.outlineWidth = 3;
        st.shadow = alpha(darker(base, 0.7), 0.6);
        st.shadowDy = 2;
        // The size set earlier is replaced by the one fitted to the space between x and the tag.
        // The 12 pixels taken off become a gap of 6 at either end, because the label is centred in
        // that space.
        st.size = fitText(label, st, tagX - x - 12, h * 0.5);
        drawText(cr, label, (x + tagX) / 2.0, cy, st);
    });
    addShadow(img, 2.5, 0, 2.5, Color{0.25, 0.1, 0.0, 0.45});
    return img;
}

// Shares the body shape of priceButton but has two lines at fixed places. The moves and the price
// are part of the picture, so they do not follow a change of those amounts in the game.
Image playOnButton() {
    const int w = 340, h = 118;
    const Color base = buttonColor(ButtonColor::Green);
    Image img = draw(w, h, [&](cairo_t* cr) {
        drawButtonBody(cr, 4, 3, w - 8, h - 9, (h - 9) / 2.0, base);
        TextStyle st;
        st.size = 44;
        st.outline = darker(base, 0.6);
        st.outlineWidth = 4;
        st.shadow = alpha(darker(base, 0.7), 0.6);
        st.shadowDy = 2.5;
        drawText(cr, "Play On", w / 2.0, 38, st);
        // The copy keeps the outline colour of the first line. The second line is made of three
        // pieces placed by hand around the middle: text centred at x = 120, the coin at 206 and
        // the price starting at 224. Another wording or amount needs these offsets adjusted.
        TextStyle ss = st;
        ss.size = 24;
        ss.outlineWidth = 3;
        ss.shadowDy = 0;
        ss.top = hex(0xFFF6B0);
        ss.bottom = hex(0xFFE070);
        drawText(cr, "+5 moves", w / 2.0 - 50, 78, ss);
        drawCoin(cr, w / 2.0 + 36, 78, 13);
        drawText(cr, "300", w / 2.0 + 54, 78, ss, Align::Left);
    });
    addShadow(img, 2.5, 0, 2.5, Color{0.25, 0.1, 0.0, 0.45});
    return img;
}

// ---- panels ----

Image panel(int w, int h, int header) {
    // Builds the dialog from nested rounded rectangles, each painted over the last, so a rim is
    // whatever the next one leaves uncovered. The first corner radius shrinks by the same 4 pixels
    // as its inset, 46 to 42, which keeps the band even around the corners.
    Image img = draw(w, h, [&](cairo_t* cr) {
        const double m = 10;  // margin for the shadow
        const double x = m, y = m - 2, pw = w - 2 * m, ph = h - 2 * m;
        roundRect(cr, x, y, pw, ph, 46);
        setColor(cr, hex(0x7A3A12));
        cairo_fill(cr);
        roundRect(cr, x + 4, y + 4, pw - 8, ph - 8, 42);
        setLinear(cr, 0, y, 0, y + ph, {{0, hex(0xFFC25A)}, {1, hex(0xE8701A)}});
        cairo_fill(cr);
        // The area inside the rim. For 640 x 860 it starts at (26, 24) and is 588 wide and 808
        // high; the dots, the header and the clip are all laid out from it.
        const double ix = x + 16, iy = y + 16, iw = pw - 32, ih = ph - 32;
        roundRect(cr, ix - 2, iy - 2, iw + 4, ih + 4, 34);
        setColor(cr, hex(0xA8501A));
        cairo_fill(cr);
        roundRect(cr, ix, iy, iw, ih, 32);
        setLinear(cr, 0, iy, 0, iy + ih, {{0, hex(0xFFF8E8)}, {1, hex(0xFBE4B8)}});
        cairo_fill(cr);
        // Polka dots on the body.
        cairo_save(cr);
        roundRect(cr, ix, iy, iw, ih, 32);
        // Keeps the dots and the header inside the rounded body. Both run past its edges, and
        // without the clip they would paint over the rim.
        cairo_clip(cr);
        // Odd rows are shifted by half the spacing of 34. Both loops run up to one step past the
        // edge, so the pattern has no bare strip at the right or the bottom.
        for (int row = 0; row * 34 < ih + 34; ++row)
            for (int col = 0; col * 34 < iw + 34; ++col) {
                circle(cr, ix + col * 34 + (row % 2) * 17, iy + row * 34, 4.5);
                setColor(cr, alpha(hex(0xF2C888), 0.35));
                cairo_fill(cr);
            }
        // header is the height of the band's lower edge measured from the top of the picture, and
        // 0 leaves the band out. With 150 and iy = 24 the band itself is 126 high.
        if (header > 0) {
            // Header band with a scalloped lower edge.
            const double hb = header - iy;
            cairo_new_path(cr);
            cairo_move_to(cr, ix, iy);
            cairo_line_to(cr, ix + iw, iy);
            cairo_line_to(cr, ix + iw, iy + hb);
            const int n = 12;
            const double step = iw / n;
            // Goes from right to left because the path stands at the right-hand corner. Twelve
            // curves of 49 pixels each span a width of 588. Their control points lie 12 below the
            // edge, and a curve of this kind reaches three quarters of that, so the scallops hang
            // down by 9.
            for (int i = n; i > 0; --i) {
                const double x0 = ix + i * step, x1 = ix + (i - 1) * step;
                cairo_curve_to(cr, x0 - step * 0.1, iy + hb + 12, x1 + step * 0.1, iy + hb + 12, x1,
                               iy + hb);
            }
            cairo_close_path(cr);
            setLinear(cr, 0, iy, 0, iy + hb + 12,
                      {{0, hex(0xFFD47A)}, {0.6, hex(0xFFA640)}, {1, hex(0xF48A2A)}});
            cairo_fill_preserve(cr);
            setColor(cr, alpha(hex(0xC8601A), 0.8));
            cairo_set_line_width(cr, 2.5);
            cairo_stroke(cr);
            roundRect(cr, ix + 30, iy + 8, iw - 60, 18, 9);
            setColor(cr, alpha(pal::kWhite, 0.35));
            cairo_fill(cr);
        }
        // The clip has to go before the shine is drawn, since the shine lies on the rim, from y =
        // 14 to 22, above the body that starts at 24.
        cairo_restore(cr);
        // Top shine on the rim.
        roundRect(cr, x + 40, y + 6, pw - 80, 8, 4);
        setColor(cr, alpha(pal::kWhite, 0.5));
        cairo_fill(cr);
    });
    addShadow(img, 5, 0, 4, Color{0.2, 0.08, 0.0, 0.55});
    return img;
}

// Three offset shapes make the panel look sunken. The brown one shows for 4 pixels at the top but
// 1 at the bottom, and the white one beneath it shows as a bright lip of 2 pixels along the lower
// edge. It gets no shadow of its own.
Image innerPanel(int w, int h) {
    return draw(w, h, [&](cairo_t* cr) {
        roundRect(cr, 1, 1, w - 2, h - 2, 28);
        setColor(cr, alpha(pal::kWhite, 0.9));
        cairo_fill(cr);
        roundRect(cr, 1, 1, w - 2, h - 4, 28);
        setColor(cr, hex(0xC88A4A));
        cairo_fill(cr);
        roundRect(cr, 3, 5, w - 6, h - 9, 26);
        setLinear(cr, 0, 0, 0, h, {{0, hex(0xF0CE94)}, {0.12, hex(0xF7DFB2)}, {1, hex(0xFBE8C6)}});
        cairo_fill(cr);
    });
}

// Three nested plates: a dark edge at inset 8, the rim at 11 and the body at 21. They end at least
// 10 pixels above the bottom but start 6 below the top, which leaves the shadow more room. The
// shadow is already in the returned picture, so whatever callers paint on it afterwards does not
// change that shadow.
Image plaque(int w, int h, Color rim, Color body0, Color body1) {
    Image img = draw(w, h, [&](cairo_t* cr) {
        roundRect(cr, 8, 6, w - 16, h - 16, 34);
        setColor(cr, darker(rim, 0.5));
        cairo_fill(cr);
        roundRect(cr, 11, 9, w - 22, h - 22, 31);
        setLinear(cr, 0, 9, 0, h - 13, {{0, lighter(rim, 0.3)}, {1, rim}});
        cairo_fill(cr);
        roundRect(cr, 21, 19, w - 42, h - 42, 22);
        setLinear(cr, 0, 19, 0, h - 23, {{0, body0}, {1, body1}});
        cairo_fill(cr);
        roundRect(cr, 40, 12, w - 80, 6, 3);
        setColor(cr, alpha(pal::kWhite, 0.5));
        cairo_fill(cr);
    });
    addShadow(img, 4, 0, 3, Color{0.2, 0.08, 0, 0.5});
    return img;
}

// The flag picks the title, the sample pictures and the sentence; the plaque is the same for both
// goals. Either row of samples is centred on x = 300.
Image goalTip(bool mud) {
    const int w = 600, h = 300;
    Image base = plaque(w, h, hex(0xFF9A2E), hex(0xFFF8E6), hex(0xFBE0B0));
    {
        Canvas c(base);
        Image title = titlePicture(mud ? "Break the Ice!" : "Collect Fruits!", 54);
        paintCentered(c, title, w / 2.0, 78);
        if (mud) {
            Image ice = coverPicture(1);
            Image ice2 = coverPicture(2);
            // The tiles sit at x = 210, 300 and 390. The middle one shows the second cover
            // picture, and the first is rendered once and painted twice.
            for (int i = 0; i < 3; ++i)
                paintCentered(c, i == 1 ? ice2 : ice, w / 2.0 - 90 + i * 90, 172, 1.05);
            Image words = bodyText("Clear every ice tile to win", 28, 520);
            paintCentered(c, words, w / 2.0, 242);
        } else {
            const int kinds[] = {0, 2, 4, 6};
            // Four fruits 90 apart span 270, so the first starts 135 left of the middle: 165, 255,
            // 345 and 435.
            for (int i = 0; i < 4; ++i) drawFruitAt(c, kinds[i], w / 2.0 - 135 + i * 90, 168, 76);
            Image words = bodyText("Reach every goal before the moves run out", 24, 520);
            paintCentered(c, words, w / 2.0, 242);
        }
    }
    return base;
}

// Sits at the centre of the inner panel; the game writes the amount at 55 % of the inner
// panel's width and 31.5 % of its height, right of the coins.
Image completeReward() {
    const int w = 520, h = 280;
    return draw(w, h, [&](cairo_t* cr) {
        Image head =
            wordPicture("Level Complete!", 44, hex(0xFFE45A), hex(0xFF9A1A), hex(0x7A3410), 5, 480);
        paintCentered(cr, head, w / 2.0, 52);
        Image sub = bodyText("Coins earned", 27, 400);
        paintCentered(cr, sub, w / 2.0, 112);
        // The panel is 290 high and the game counts from its bottom, so the number lies 91.35 up.
        // This picture is 280 high and centred, so its own bottom is 5 pixels higher; seen from
        // its top the number is at 280 - 91.35 + 5 = 193.65. The coins and the field are placed
        // from this value.
        const double ny = h - 0.315 * 290 + (290 - h) / 2.0;  // where the number's centre lands
        drawCoin(cr, 160, ny + 12, 28);
        drawCoin(cr, 182, ny - 4, 32);
        drawSparkle(cr, 206, ny - 30, 9, pal::kWhite);
        // The field runs from x = 228 to 352. The number's centre falls inside it: 55 % of the
        // panel's 540 is 297, less the 10 pixels by which this narrower picture is inset, gives
        // 287.
        roundRect(cr, 228, ny - 31, 124, 62, 31);
        setColor(cr, alpha(hex(0xC88A4A), 0.25));
        cairo_fill(cr);
    });
}

Image dailyGiftPanel() {
    // Decorates the left end of the plaque; the rest of the 800 pixels stays plain. The gift, at
    // size 92, spans about x = 38 to 130.
    const int w = 800, h = 230;
    Image img = plaque(w, h, hex(0xFF9A2E), hex(0xFFF8E6), hex(0xFBE0B0));
    Canvas c(img);
    giftBox(c, 84, 118, 92);
    drawSparkle(c, 40, 62, 10, hex(0xFFE070));
    drawSparkle(c, 134, 70, 7, hex(0xFFE070));
    return img;
}

// ---- head-up display ----

Image hudBar(int w, int h, bool top) {
    // Draws a bar with rounded corners on its inner side, below for the top bar and above for the
    // bottom one. The outline starts 2 pixels outside the picture on the other three sides, so no
    // soft edge shows where the bar meets the border of the screen.
    Image img = draw(w, h, [&](cairo_t* cr) {
        cairo_save(cr);
        // The bottom bar is the same drawing turned upside down: y becomes h - y. Gradients are
        // turned over as well, which is why the stripes are drawn after the restore.
        if (!top) {
            cairo_translate(cr, 0, h);
            cairo_scale(cr, 1, -1);
        }
        // Three shapes end at bh, bh - 4 and bh - 12, so the dark line is 4 thick and the orange
        // band 8. They share the outer sides, so these bands follow the inner edge and its corners
        // alone.
        const double bh = h - 8;
        cairo_new_path(cr);
        cairo_move_to(cr, -2, -2);
        cairo_line_to(cr, w + 2, -2);
        cairo_line_to(cr, w + 2, bh - 40);
        cairo_curve_to(cr, w + 2, bh - 6, w - 6, bh, w - 40, bh);
        cairo_line_to(cr, 40, bh);
        cairo_curve_to(cr, 6, bh, -2, bh - 6, -2, bh - 40);
        cairo_close_path(cr);
        setColor(cr, hex(0x7A3A12));
        cairo_fill(cr);
        cairo_new_path(cr);
        cairo_move_to(cr, -2, -2);
        cairo_line_to(cr, w + 2, -2);
        cairo_line_to(cr, w + 2, bh - 44);
        cairo_curve_to(cr, w + 2, bh - 10, w - 8, bh - 4, w - 42, bh - 4);
        cairo_line_to(cr, 42, bh - 4);
        cairo_curve_to(cr, 8, bh - 4, -2, bh - 10, -2, bh - 44);
        cairo_close_path(cr);
        setLinear(cr, 0, 0, 0, bh, {{0, hex(0xFFB04A)}, {1, hex(0xE06A18)}});
        cairo_fill(cr);
        cairo_new_path(cr);
        cairo_move_to(cr, -2, -2);
        cairo_line_to(cr, w + 2, -2);
        cairo_line_to(cr, w + 2, bh - 54);
        cairo_curve_to(cr, w + 2, bh - 20, w - 12, bh - 12, w - 46, bh - 12);
        cairo_line_to(cr, 46, bh - 12);
        cairo_curve_to(cr, 12, bh - 12, -2, bh - 20, -2, bh - 54);
        cairo_close_path(cr);
        setLinear(cr, 0, 0, 0, bh - 12, {{0, hex(0xFFF0C8)}, {1, hex(0xFFD48A)}});
        cairo_fill(cr);
        cairo_restore(cr);
        // Candy stripes for texture (not mirrored, so the light comes from above on both).
        cairo_save(cr);
        // Keeps the stripes on the cream area. For the top bar, 132 high, they stop at y = 104,
        // short of the cream's end at 112. For the bottom bar they begin at 20, exactly where the
        // mirrored cream starts.
        cairo_rectangle(cr, 0, top ? 0 : 20, w, h - 28);
        cairo_clip(cr);
        // A stripe is 18 wide, repeats every 40 and leans left by the full height, so stripes that
        // reach the lower right corner start beyond the right edge. At w = 852 the last index is
        // 24: that stripe starts at x = 960 and gets back inside the picture near the bottom.
        for (int i = -4; i < w / 40 + 4; ++i) {
            cairo_new_path(cr);
            cairo_move_to(cr, i * 40, 0);
            cairo_line_to(cr, i * 40 + 18, 0);
            cairo_line_to(cr, i * 40 + 18 - h, h);
            cairo_line_to(cr, i * 40 - h, h);
            cairo_close_path(cr);
            setColor(cr, alpha(pal::kWhite, 0.12));
            cairo_fill(cr);
        }
        cairo_restore(cr);
    });
    return img;
}

// A round badge whose discs share the point where the number goes, so moving the number means
// moving cx and cy. At 174 x 120 that is (60.9, 48). The radius of 56 reaches from y = -8 to 104,
// so the top of the disc is cut off by the edge of the picture.
Image limitPanel(const std::string& caption) {
    const int w = 174, h = 120;
    const double cx = 0.35 * w, cy = 0.4 * h;  // where the game writes the number
    Image img = draw(w, h, [&](cairo_t* cr) {
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_clip(cr);
        circle(cr, cx, cy, 56);
        setColor(cr, hex(0x6A2A0C));
        cairo_fill(cr);
        circle(cr, cx, cy, 52);
        setLinear(cr, 0, cy - 52, 0, cy + 52, {{0, hex(0xFFF4D8)}, {1, hex(0xF4C888)}});
        cairo_fill(cr);
        circle(cr, cx, cy, 44);
        // The inner circle of the gradient is shifted up and to the left of the outer one, which
        // puts the bright spot there and makes the flat disc look like a dome.
        setRadial(cr, cx - 12, cy - 16, 4, cx, cy, 46,
                  {{0, hex(0xFF9A6A)}, {0.6, hex(0xE8442E)}, {1, hex(0xA82018)}});
        cairo_fill(cr);
        ellipse(cr, cx - 6, cy - 26, 26, 10);
        setColor(cr, alpha(pal::kWhite, 0.3));
        cairo_fill(cr);
        TextStyle st;
        st.size = 17;
        st.outline = hex(0x6A1208);
        st.outlineWidth = 2.5;
        st.shadowDy = 0;
        st.shadow.a = 0;
        drawText(cr, caption, cx, cy + 31, st);
    });
    addShadow(img, 2.5, 0, 2, Color{0.2, 0.05, 0, 0.5});
    return img;
}

Image starGauge() {
    const int s = 260;
    return draw(s, s, [&](cairo_t* cr) {
        const double c = s / 2.0, r = 0.43 * s;
        cairo_new_path(cr);
        cairo_arc(cr, c, c, r, 0, 2 * kPi);
        setColor(cr, hex(0x1E5A14));
        cairo_set_line_width(cr, 21);
        cairo_stroke(cr);
        // Band with a round tube shading: light inner-upper edge, darker outside.
        for (int i = 0; i < 16; ++i) {
            // Sixteen thin circles step the radius from r - 8 to r + 8. They are about 1.07 apart
            // and 1.4 wide, so they overlap and no dark gaps show between them.
            const double t = i / 15.0;
            const double rr = r - 8 + 16 * t;
            cairo_new_path(cr);
            cairo_arc(cr, c, c, rr, 0, 2 * kPi);
            // The squared sine weights the light green: close to 1 in the middle of the band and
            // about 0.21 at both edges, which gives the ring its rounded look.
            const double hl = std::sin(kPi * (0.15 + 0.7 * (1 - t)));
            setColor(cr, mix(hex(0x3EA82A), hex(0xC8FF7A), hl * hl));
            cairo_set_line_width(cr, 1.4);
            cairo_stroke(cr);
        }
        cairo_new_path(cr);
        cairo_arc(cr, c, c, r - 3, 0, 2 * kPi);
        setColor(cr, alpha(pal::kWhite, 0.45));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    });
}

// Both states use the same canvas, centre and size, so the game can swap one for the other without
// the star moving.
Image smallStar(bool reached) {
    Image img = draw(42, 42, [&](cairo_t* cr) {
        if (reached)
            drawGoldStar(cr, 21, 21, 17);
        else
            drawGreyStar(cr, 21, 21, 17);
    });
    addShadow(img, 1.5, 0, 1.5, Color{0.2, 0.1, 0, 0.5});
    return img;
}

// The transparency applies to the fill, which lies over a full shape in the border colour. With a
// = 0.82 it is therefore the border colour that shines through, not what lies behind the pill. The
// ends are half circles because the radius is half the height.
Image pill(int w, int h, Color fill, Color border, double a) {
    Image img = draw(w, h, [&](cairo_t* cr) {
        roundRect(cr, 3, 3, w - 6, h - 7, (h - 7) / 2.0);
        setColor(cr, border);
        cairo_fill(cr);
        roundRect(cr, 6, 6, w - 12, h - 13, (h - 13) / 2.0);
        setLinear(cr, 0, 6, 0, h - 7, {{0, alpha(lighter(fill, 0.15), a)}, {1, alpha(fill, a)}});
        cairo_fill(cr);
        roundRect(cr, 18, 8, w - 36, (h - 13) * 0.35, (h - 13) * 0.17);
        setColor(cr, alpha(pal::kWhite, 0.25));
        cairo_fill(cr);
    });
    addShadow(img, 2, 0, 2, Color{0.15, 0.05, 0, 0.4});
    return img;
}

// Paints a ribbon with folded tails and a title fitted to it. The tails come first and hang 22
// lower, and the front ribbon covers their inner 20 pixels, so they seem to come from behind it.
Image banner(int w, int h, const std::string& text, Color ribbon, double textSize) {
    Image img = draw(w, h, [&](cairo_t* cr) {
        const double top = 40, bot = h - 40;
        // Folded ribbon tails.
        for (double s : {-1.0, 1.0}) {
            // s picks the side. The notch point lies 32 inside the outer end, at x = 32 on the
            // left and w - 32 on the right.
            const double x0 = s < 0 ? 0 : w;
            const double xi = s < 0 ? 70 : w - 70;
            cairo_new_path(cr);
            cairo_move_to(cr, x0, top + 22);
            cairo_line_to(cr, xi, top + 22);
            cairo_line_to(cr, xi, bot + 22);
            cairo_line_to(cr, x0, bot + 22);
            cairo_line_to(cr, x0 - s * 32, (top + bot) / 2 + 22);
            cairo_close_path(cr);
            setColor(cr, darker(ribbon, 0.25));
            cairo_fill_preserve(cr);
            setColor(cr, darker(ribbon, 0.6));
            cairo_set_line_width(cr, 3);
            cairo_stroke(cr);
        }
        cairo_new_path(cr);
        cairo_move_to(cr, 50, top);
        // Both long edges bend up by the same amount: control points 24 higher lift the middle by
        // 18. The text is set 10 above the straight centre line to follow that bend.
        cairo_curve_to(cr, w * 0.35, top - 24, w * 0.65, top - 24, w - 50, top);
        cairo_line_to(cr, w - 50, bot);
        cairo_curve_to(cr, w * 0.65, bot - 24, w * 0.35, bot - 24, 50, bot);
        cairo_close_path(cr);
        setLinear(cr, 0, top - 20, 0, bot, {{0, lighter(ribbon, 0.35)}, {1, darker(ribbon, 0.1)}});
        cairo_fill_preserve(cr);
        setColor(cr, darker(ribbon, 0.6));
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        cairo_new_path(cr);
        cairo_move_to(cr, 64, top + 10);
        cairo_curve_to(cr, w * 0.35, top - 12, w * 0.65, top - 12, w - 64, top + 10);
        setColor(cr, alpha(pal::kWhite, 0.45));
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
        TextStyle st;
        st.size = textSize;
        st.top = pal::kWhite;
        st.bottom = hex(0xFFF0A0);
        st.outline = hex(0x6A2408);
        st.outlineWidth = textSize * 0.1;
        st.shadowDy = 5;
        st.gloss = true;
        // Fitting uses the outline of the requested size. Afterwards the outline is set again from
        // the size found, so a title that had to shrink keeps an outline of one tenth of its size.
        st.size = fitText(text, st, w - 200, bot - top);
        st.outlineWidth = st.size * 0.1;
        drawText(cr, text, w / 2.0, (top + bot) / 2.0 - 10, st);
        for (int i = 0; i < 5; ++i)
            drawSparkle(cr, 90 + i * (w - 180) / 4.0, i % 2 ? 24 : 16, 9,
                        alpha(hex(0xFFF6B0), 0.95));
    });
    addShadow(img, 4, 0, 4, Color{0.2, 0.05, 0, 0.5});
    return img;
}

}  // namespace

// Gives code outside this file the same ring as the progressbar_green.png frame, since starGauge
// itself is local to the file.
Image starGaugePicture() {
    return starGauge();
}

// The pictures are rendered while the list is built, on the thread that calls. The game asks for
// frames by these names, so a label can be changed here alone but a name cannot.
FrameList buttonFrames() {
    FrameList out;
    out.push_back({"button_play.png", textButton(320, 118, "Play", ButtonColor::Green)});
    out.push_back({"button_next.png", textButton(236, 104, "Next", ButtonColor::Green)});
    out.push_back({"button_retry.png", textButton(236, 104, "Retry", ButtonColor::Orange)});
    out.push_back({"button_playon.png", playOnButton()});
    out.push_back({"button_quit.png", textButton(300, 100, "Quit", ButtonColor::Red)});
    out.push_back({"button_resume.png", textButton(300, 100, "Resume", ButtonColor::Green)});
    out.push_back({"quit_sure.png", textButton(300, 100, "Sure", ButtonColor::Red)});
    out.push_back({"quit_cancel.png", textButton(300, 100, "Cancel", ButtonColor::Green)});
    out.push_back({"settings_contact.png", textButton(320, 100, "Contact Us", ButtonColor::Blue)});
    out.push_back({"store_button.png", textButton(216, 88, "", ButtonColor::Green)});
    out.push_back(
        {"get_live_fill.png", priceButton(440, 112, "Refill", "300", ButtonColor::Green, true)});
    out.push_back({"get_live_upgrade.png",
                   priceButton(440, 112, "+3 Lives", "20000", ButtonColor::Orange, true)});
    out.push_back({"button_close.png",
                   roundButton(84, ButtonColor::Red,
                               [](cairo_t* cr, double cx, double cy, double r, Color ol) {
                                   // Both strokes of the cross are in one path, so iconLine draws
                                   // the whole outline before any white and the crossing stays
                                   // clean. Drawn one by one, the second outline would cut through
                                   // the first bar.
                                   iconLine(
                                       cr,
                                       [&] {
                                           cairo_new_path(cr);
                                           cairo_move_to(cr, cx - r * 0.36, cy - r * 0.36);
                                           cairo_line_to(cr, cx + r * 0.36, cy + r * 0.36);
                                           cairo_move_to(cr, cx + r * 0.36, cy - r * 0.36);
                                           cairo_line_to(cr, cx - r * 0.36, cy + r * 0.36);
                                       },
                                       r * 0.22, ol);
                               })});
    out.push_back({"button_pause.png",
                   roundButton(92, ButtonColor::Orange,
                               [](cairo_t* cr, double cx, double cy, double r, Color ol) {
                                   // At size 92 the radius is 41: the bars are 18 apart and 14.8
                                   // wide with their outline, so a gap of just 3.2 is left between
                                   // them. Wider bars need a larger offset.
                                   iconLine(
                                       cr,
                                       [&] {
                                           cairo_new_path(cr);
                                           cairo_move_to(cr, cx - r * 0.22, cy - r * 0.36);
                                           cairo_line_to(cr, cx - r * 0.22, cy + r * 0.36);
                                           cairo_move_to(cr, cx + r * 0.22, cy - r * 0.36);
                                           cairo_line_to(cr, cx + r * 0.22, cy + r * 0.36);
                                       },
                                       r * 0.24, ol);
                               })});
    out.push_back(
        {"help.png", roundButton(92, ButtonColor::Blue,
                                 [](cairo_t* cr, double cx, double cy, double r, Color ol) {
                                     TextStyle st;
                                     st.size = r * 1.15;
                                     st.outline = ol;
                                     st.outlineWidth = 3.5;
                                     st.shadowDy = 0;
                                     st.shadow.a = 0;
                                     drawText(cr, "?", cx, cy, st);
                                 })});
    out.push_back({"button_setting.png",
                   roundButton(104, ButtonColor::Orange,
                               [](cairo_t* cr, double cx, double cy, double r, Color ol) {
                                   // The path is kept for the fill, whose white covers the inner
                                   // half of the outline and leaves 2.5 pixels around the teeth
                                   // and inside the hole. The even-odd rule stays set on the
                                   // context, which does not matter because the icon is the last
                                   // thing roundButton draws.
                                   gearPath(cr, cx, cy, r * 0.62);
                                   cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                                   cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                                   setColor(cr, ol);
                                   cairo_set_line_width(cr, 5);
                                   cairo_stroke_preserve(cr);
                                   setColor(cr, pal::kWhite);
                                   cairo_fill(cr);
                               })});
    out.push_back(
        {"button_gift.png", roundButton(104, ButtonColor::Purple,
                                        [](cairo_t* cr, double cx, double cy, double r, Color) {
                                            // The gift brings its own colours, so the outline
                                            // colour passed in is not used.
                                            giftBox(cr, cx, cy + r * 0.05, r * 1.15);
                                        })});
    out.push_back(
        {"button_buy.png", roundButton(56, ButtonColor::Green,
                                       [](cairo_t* cr, double cx, double cy, double r, Color ol) {
                                           iconLine(
                                               cr,
                                               [&] {
                                                   cairo_new_path(cr);
                                                   cairo_move_to(cr, cx - r * 0.45, cy);
                                                   cairo_line_to(cr, cx + r * 0.45, cy);
                                                   cairo_move_to(cr, cx, cy - r * 0.45);
                                                   cairo_line_to(cr, cx, cy + r * 0.45);
                                               },
                                               r * 0.24, ol);
                                       })});
    out.push_back({"button_right.png", tick(56)});
    return out;
}

FrameList dialogFrames() {
    FrameList out;
    out.push_back({"common_bg.png", panel(640, 860, 150)});
    // completeReward works out the number's place from this height of 290 as a literal, so a
    // change here has to be made there too.
    out.push_back({"common_inner_bg.png", innerPanel(540, 290)});
    out.push_back({"complete_reward.png", completeReward()});
    out.push_back({"guide_bg.png", dailyGiftPanel()});
    out.push_back({"goalTip_collect.png", goalTip(false)});
    // Despite the frame's name, the picture shows ice tiles and asks the player to break the ice.
    out.push_back({"goalTip_mud.png", goalTip(true)});
    return out;
}

FrameList hudFrames() {
    FrameList out;
    out.push_back({"topBtnBgOrange.png", hudBar(852, 132, true)});
    out.push_back({"btnBgOrange.png", hudBar(852, 140, false)});
    out.push_back({"moveLeft.png", limitPanel("Moves")});
    out.push_back({"timesLeft.png", limitPanel("Time")});
    out.push_back({"progressbar_green.png", starGauge()});
    out.push_back({"progress_star_reached.png", smallStar(true)});
    out.push_back({"progress_star_unreached.png", smallStar(false)});
    out.push_back({"play_coin_bg.png", pill(200, 60, hex(0xFFF4DC), hex(0xC8641A), 1.0)});
    out.push_back({"button_buy_bg.png", pill(250, 68, hex(0x4A2410), hex(0xFFE6B0), 0.82)});
    out.push_back({"shuffle.png", banner(852, 220, "Shuffle!", hex(0xFF7AA8), 96)});
    out.push_back({"crush_time.png", banner(760, 220, "Crush Time!", hex(0xFFB02E), 90)});
    return out;
}

// The word of the level title. The dialogs centre the level number 1.4 picture widths from the
// picture's left edge, and the number is up to three digits of the level atlas (74 pixels a
// cell, shown at half size). The word is sized so that level 100, the widest number the title
// leaves unshifted, clears it by two points: that keeps the gap to every number as small as
// that layout allows (the picture ends a pixel after the word's ink).
Image levelTitlePicture() {
    // 74 repeats the cell width of number_level.png from the atlas table, and 0.5 is the scale at
    // which the number is shown. If either changes, the title would touch the number or stand too
    // far from it.
    const double advance = 74 * 0.5;
    const double lead = levelDigitLead('1') * 0.5;
    // Three cells put the centre 1.5 cells from the number's left edge. The clear columns before
    // the ink of the "1" can be taken up by the word, and 2 is the gap to keep.
    const double reach = 1.5 * advance - lead + 2;  // from the word's ink to the number's centre
    constexpr int kLeft = 1, kRight = 1;
    // The number is centred 1.4 W from the left edge and the picture ends at W, so 0.4 W plus the
    // right margin must not exceed reach. If lead were 2, reach would be 55.5 and the limit 54.5 /
    // 0.4 = 136.25, cut to 136. Rounding down can cost the gap less than half a pixel.
    const int widest = static_cast<int>((reach - kRight) / 0.4);  // 0.4 W + kRight = reach
    // Shrinks the word by 2 % at a time until its ink and margins fit. The lower bound of 20 makes
    // sure the loop ends, after 53 reductions at most, even if the word still does not fit.
    for (double size = 58;; size *= 0.98) {
        const Image word = titlePicture("Level", size);
        const Rect ink = opaqueBounds(word);
        if (ink.w + kLeft + kRight <= widest || size < 20) {
            // Cuts the sides to the ink plus one pixel, limited to the picture. This matters
            // because the game places the number by the picture's width, and blank columns would
            // push it away. The full height is kept, so the word does not move up or down.
            const int x0 = std::max(0, ink.x - kLeft);
            const int x1 = std::min(word.width(), ink.x + ink.w + kRight);
            return crop(word, Rect{x0, 0, x1 - x0, word.height()});
        }
    }
}

FrameList wordFrames() {
    FrameList out;
    const Color warmTop = hex(0xFFE45A), warmBottom = hex(0xFF8A1A), ink = hex(0x7A3410);
    out.push_back({"level_goal_title.png", levelTitlePicture()});
    out.push_back({"pause_title.png", titlePicture("Paused", 62)});
    out.push_back({"setting_title.png", titlePicture("Settings", 62)});
    out.push_back({"help_title.png", titlePicture("How to Play", 58)});
    out.push_back({"buy_life_title.png", titlePicture("Lives", 62)});
    out.push_back({"free_coins.png", titlePicture("Free Coins", 62)});
    out.push_back({"level_goal_words.png", bodyText("Collect these:", 36, 500)});
    out.push_back({"level_fail_words.png", wordPicture("Level Failed", 56, hex(0xFF8A6A),
                                                       hex(0xD8301E), hex(0x5A1408), 5, 540)});
    // The five moves offered here are also written on the button made by playOnButton, so the two
    // texts have to change together.
    out.push_back({"level_progress_words.png", wordPicture("So close!\nGet 5 more moves?", 44,
                                                           warmTop, warmBottom, ink, 4.5, 540)});
    out.push_back(
        {"quit_words.png", wordPicture("Quit this level?", 48, warmTop, warmBottom, ink, 5, 540)});
    out.push_back({"pause_words.png", bodyText("You will lose a life\nif you quit now.", 34, 500)});
    {
        // Centred in the lives dialog; the hearts fill the space under the title and the text
        // ends above the upgrade button.
        Image words = draw(560, 400, [](cairo_t* cr) {
            const double sizes[5] = {54, 66, 82, 66, 54};
            const double xs[5] = {136, 206, 280, 354, 424};
            // Draws from the outside in, so the largest heart in the middle lies over its
            // neighbours. Larger hearts are raised a little more: the centre is at y = 83.8 for
            // size 82 and at 86.6 for size 54.
            for (int i : {0, 4, 1, 3, 2}) drawHeartIcon(cr, xs[i], 92 - sizes[i] * 0.1, sizes[i]);
            drawSparkle(cr, 330, 42, 10, pal::kWhite);
            drawSparkle(cr, 176, 56, 7, pal::kWhite);
            Image text = bodyText("Refill your lives now\nor raise your life limit!", 32, 540);
            // The empty part below the text counts. The untrimmed picture gives the frame its
            // source size, so a shorter canvas would shift the hearts and the text in the dialog.
            paintCentered(cr, text, 280, 196);
        });
        // Image cannot be copied, so the finished picture is moved into the list.
        out.push_back({"buy_life_words.png", std::move(words)});
    }
    {
        // One offer row of the gift dialog; its button sits on the right part.
        const int w = 560, h = 116;
        Image row = draw(w, h, [&](cairo_t* cr) {
            roundRect(cr, 2, 2, w - 4, h - 6, 30);
            setColor(cr, hex(0xD89A5A));
            cairo_fill(cr);
            roundRect(cr, 5, 5, w - 10, h - 12, 27);
            setLinear(cr, 0, 5, 0, h - 7, {{0, hex(0xFFF8EA)}, {1, hex(0xF8DDB0)}});
            cairo_fill(cr);
            // Video screen with play sign, coins beside it.
            roundRect(cr, 24, 26, 64, 48, 8);
            setLinear(cr, 0, 26, 0, 74, {{0, hex(0x6AC8F8)}, {1, hex(0x2A78C8)}});
            cairo_fill_preserve(cr);
            setColor(cr, hex(0x1A3A6A));
            cairo_set_line_width(cr, 3);
            cairo_stroke(cr);
            // The play sign is centred on the screen's height: the screen runs from y = 26 to 74,
            // and the tip of the triangle is at 50.
            cairo_new_path(cr);
            cairo_move_to(cr, 48, 38);
            cairo_line_to(cr, 66, 50);
            cairo_line_to(cr, 48, 62);
            cairo_close_path(cr);
            setColor(cr, pal::kWhite);
            cairo_fill(cr);
            // Drawn after the screen because it overlaps the screen's lower right corner.
            drawCoin(cr, 84, 80, 16);
            TextStyle st;
            st.size = 26;
            st.top = hex(0x7A3410);
            st.bottom = hex(0x5A2408);
            st.outline = alpha(pal::kWhite, 0.8);
            st.outlineWidth = 2;
            st.shadow.a = 0;
            st.shadowDy = 0;
            drawText(cr, "Watch a video", 112, 40, st, Align::Left);
            // The copy keeps the shadow switched off. The colours are turned round: dark letters
            // with a light outline above, bright letters with a dark outline here.
            TextStyle big = st;
            big.size = 34;
            big.top = hex(0xFFD23A);
            big.bottom = hex(0xF08A10);
            big.outline = hex(0x7A3410);
            big.outlineWidth = 3.5;
            drawText(cr, "+50 coins", 112, 80, big, Align::Left);
        });
        addShadow(row, 2.5, 0, 2, Color{0.2, 0.08, 0, 0.35});
        out.push_back({"free_coin_label_1.png", std::move(row)});
    }
    return out;
}

FrameList iconFrames() {
    FrameList out;
    Image heartImg = draw(84, 78, [](cairo_t* cr) { drawHeartIcon(cr, 42, 40, 78); });
    addShadow(heartImg, 2, 0, 2, Color{0.3, 0, 0, 0.45});
    out.push_back({"heart.png", std::move(heartImg)});
    Image coin = draw(66, 68, [](cairo_t* cr) { drawCoin(cr, 33, 32, 28); });
    addShadow(coin, 1.8, 0, 1.8, Color{0.3, 0.15, 0, 0.45});
    out.push_back({"map_coin.png", std::move(coin)});
    Image gold = draw(124, 120, [](cairo_t* cr) { drawGoldStar(cr, 62, 62, 56); });
    addShadow(gold, 2.5, 0, 2.5, Color{0.3, 0.15, 0, 0.45});
    out.push_back({"complete_star_center.png", std::move(gold)});
    Image grey = draw(124, 120, [](cairo_t* cr) {
        // A larger brown star goes behind the grey one and shows as a rim. Canvas and centre match
        // those of the gold star, so a gold star can take the grey one's place without a jump.
        star(cr, 62, 62, 58, 29, 5, 0, 0.35);
        setColor(cr, hex(0x8A5A3A));
        cairo_fill(cr);
        drawGreyStar(cr, 62, 62, 54);
    });
    out.push_back({"complete_star_gray.png", std::move(grey)});
    // The first flag picks the note or the speaker, the second the on or off state.
    out.push_back({"music_on.png", toggle(true, true)});
    out.push_back({"music_off.png", toggle(true, false)});
    out.push_back({"sound_on.png", toggle(false, true)});
    out.push_back({"sound_off.png", toggle(false, false)});
    return out;
}

}  // namespace artgen::pic
