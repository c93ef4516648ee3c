// Boosters: the four buttons of the booster bar with their prices, the tips that slide down
// while a booster is aimed, and the sprites of their effects (hammer, row and column rockets).

#include <cmath>
#include <string>

#include "tools/artgen/pictures/Art.h"

namespace artgen::pic {

namespace {

// Indexed by booster kind, so kind 1 costs 150. The button and the tip both read this table and
// therefore show the same price.
const int kPrices[5] = {300, 150, 250, 250, 300};

// A hammer whose handle ends at (hx, hy) and whose head lies `len` away along `angle`.
void drawHammer(cairo_t* cr, double hx, double hy, double angle, double len) {
    cairo_save(cr);
    // From here on the handle lies along +x with its end at the origin, so the rest is laid out in
    // fractions of `len`. The head is centred at 0.82 len and reaches 0.32 len to either side of
    // the handle.
    cairo_translate(cr, hx, hy);
    cairo_rotate(cr, angle);
    const double hw = len * 0.13;
    roundRect(cr, 0, -hw / 2, len * 0.8, hw, hw / 2);
    setLinear(cr, 0, -hw / 2, 0, hw / 2,
              {{0, hex(0xE8B070)}, {0.5, hex(0xC07A38)}, {1, hex(0x8A4E1E)}});
    cairo_fill_preserve(cr);
    setColor(cr, hex(0x4A2608));
    // The floor keeps the outline visible on small hammers: below len = 60 the width stays at 1.5.
    cairo_set_line_width(cr, std::max(1.5, len * 0.025));
    cairo_stroke(cr);
    // Grip wrapping.
    for (int i = 0; i < 3; ++i) {
        cairo_rectangle(cr, len * (0.06 + i * 0.08), -hw / 2, len * 0.035, hw);
        setColor(cr, alpha(hex(0x5A2E0C), 0.6));
        cairo_fill(cr);
    }
    // Head.
    const double hl = len * 0.3, hh = len * 0.64;
    roundRect(cr, len * 0.82 - hl / 2, -hh / 2, hl, hh, hl * 0.22);
    setLinear(cr, len * 0.82 - hl / 2, 0, len * 0.82 + hl / 2, 0,
              {{0, hex(0xF4F6FA)}, {0.45, hex(0xB4BCC8)}, {1, hex(0x5E6674)}});
    cairo_fill_preserve(cr);
    setColor(cr, hex(0x2E323C));
    cairo_set_line_width(cr, std::max(1.5, len * 0.03));
    cairo_stroke(cr);
    for (double s : {-1.0, 1.0}) {
        // One red cap per end of the head. It is 0.02 len wider than the head on both sides and
        // lies flush with the end; the two signs need different y formulas because a rectangle is
        // given by its top edge.
        roundRect(cr, len * 0.82 - hl / 2 - len * 0.02, s > 0 ? hh / 2 - len * 0.1 : -hh / 2,
                  hl + len * 0.04, len * 0.1, len * 0.03);
        setColor(cr, hex(0xE84A3A));
        cairo_fill_preserve(cr);
        setColor(cr, hex(0x6A1410));
        cairo_set_line_width(cr, std::max(1.0, len * 0.02));
        cairo_stroke(cr);
    }
    roundRect(cr, len * 0.82 - hl * 0.3, -hh * 0.3, hl * 0.18, hh * 0.5, hl * 0.09);
    setColor(cr, alpha(pal::kWhite, 0.6));
    cairo_fill(cr);
    cairo_restore(cr);
}

// A striped rocket pointing along `angle`, centred at (cx, cy), `len` long.
void drawRocket(cairo_t* cr, double cx, double cy, double angle, double len, bool flame) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle);
    // In the turned frame the nose tip is at x = 0.5 len, the body's rear corners at -0.3 len and
    // the flame tip at -0.62 len. (cx, cy) is thus the middle of `len`, not of the visible shape,
    // which matters when choosing a picture size.
    const double r = len * 0.2;
    if (flame) {
        // The flame is drawn before the body, which covers the blunt front end of the flame. Its
        // gradient starts at alpha 0 so that the tip fades out.
        cairo_new_path(cr);
        cairo_move_to(cr, -len * 0.3, -r * 0.7);
        cairo_curve_to(cr, -len * 0.45, -r * 0.6, -len * 0.55, -r * 0.2, -len * 0.62, 0);
        cairo_curve_to(cr, -len * 0.55, r * 0.2, -len * 0.45, r * 0.6, -len * 0.3, r * 0.7);
        cairo_close_path(cr);
        setLinear(cr, -len * 0.62, 0, -len * 0.3, 0,
                  {{0, alpha(hex(0xFF5A1A), 0)}, {0.5, hex(0xFFA21A)}, {1, hex(0xFFF27A)}});
        cairo_fill(cr);
    }
    // Fins.
    for (double s : {-1.0, 1.0}) {
        // Mirrored by the sign of s. The inner corners lie inside the body, which is painted over
        // them next.
        cairo_new_path(cr);
        cairo_move_to(cr, -len * 0.2, s * r * 0.6);
        cairo_line_to(cr, -len * 0.36, s * r * 1.5);
        cairo_line_to(cr, -len * 0.06, s * r * 0.8);
        cairo_close_path(cr);
        setColor(cr, hex(0x3A8AE0));
        cairo_fill_preserve(cr);
        setColor(cr, hex(0x1A3A6A));
        cairo_set_line_width(cr, std::max(1.2, len * 0.015));
        cairo_stroke(cr);
    }
    // Body with candy stripes.
    cairo_new_path(cr);
    cairo_move_to(cr, -len * 0.3, -r);
    cairo_line_to(cr, len * 0.22, -r);
    cairo_curve_to(cr, len * 0.36, -r, len * 0.46, -r * 0.4, len * 0.5, 0);
    cairo_curve_to(cr, len * 0.46, r * 0.4, len * 0.36, r, len * 0.22, r);
    cairo_line_to(cr, -len * 0.3, r);
    cairo_curve_to(cr, -len * 0.34, r * 0.5, -len * 0.34, -r * 0.5, -len * 0.3, -r);
    cairo_close_path(cr);
    // The saved state limits the clip to the stripes and the shading. The body path is filled
    // white and then becomes the clip, so stripes may run past the outline and are cut to its
    // shape.
    cairo_save(cr);
    setColor(cr, pal::kWhite);
    cairo_fill_preserve(cr);
    cairo_clip_preserve(cr);
    for (int i = -3; i < 5; ++i) {
        cairo_new_path(cr);
        const double x = i * len * 0.12;
        cairo_move_to(cr, x, -r);
        cairo_line_to(cr, x + len * 0.06, -r);
        cairo_line_to(cr, x + len * 0.02, r);
        cairo_line_to(cr, x - len * 0.04, r);
        cairo_close_path(cr);
        setColor(cr, hex(0xF0403A));
        cairo_fill(cr);
    }
    // Larger than the body on purpose: the clip trims it. White fades out at 0.4 of the height and
    // black fades in below, which makes the flat stripes look round.
    cairo_rectangle(cr, -len, -r, len * 2, r * 2);
    setLinear(cr, 0, -r, 0, r,
              {{0, alpha(pal::kWhite, 0.5)},
               {0.4, alpha(pal::kWhite, 0)},
               {1, alpha(pal::kBlack, 0.28)}});
    cairo_fill(cr);
    cairo_restore(cr);
    // The same outline again, since the stripes replaced the path. It is stroked after the clip is
    // gone, or the outer half of the line would be cut off. A change to the body shape has to be
    // made in both copies.
    cairo_new_path(cr);
    cairo_move_to(cr, -len * 0.3, -r);
    cairo_line_to(cr, len * 0.22, -r);
    cairo_curve_to(cr, len * 0.36, -r, len * 0.46, -r * 0.4, len * 0.5, 0);
    cairo_curve_to(cr, len * 0.46, r * 0.4, len * 0.36, r, len * 0.22, r);
    cairo_line_to(cr, -len * 0.3, r);
    cairo_curve_to(cr, -len * 0.34, r * 0.5, -len * 0.34, -r * 0.5, -len * 0.3, -r);
    cairo_close_path(cr);
    setColor(cr, hex(0x6A1410));
    cairo_set_line_width(cr, std::max(1.5, len * 0.022));
    cairo_stroke(cr);
    // Gold nose.
    cairo_new_path(cr);
    // The nose repeats the front of the body from 0.3 len to the tip at 0.5 len and is drawn last,
    // so it hides the stripes and the body outline there.
    cairo_move_to(cr, len * 0.3, -r * 0.9);
    cairo_curve_to(cr, len * 0.4, -r * 0.8, len * 0.47, -r * 0.35, len * 0.5, 0);
    cairo_curve_to(cr, len * 0.47, r * 0.35, len * 0.4, r * 0.8, len * 0.3, r * 0.9);
    cairo_close_path(cr);
    setLinear(cr, 0, -r, 0, r, {{0, hex(0xFFF0A0)}, {1, hex(0xE8920E)}});
    cairo_fill_preserve(cr);
    setColor(cr, hex(0x7A4A08));
    cairo_set_line_width(cr, std::max(1.2, len * 0.018));
    cairo_stroke(cr);
    cairo_restore(cr);
}

void drawDoubleArrow(cairo_t* cr, double cx, double cy, double angle, double len) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle);
    // `h` is half the thickness of the bar and `head` the length of one arrowhead. The heads reach
    // 0.85 * 0.26 = 0.22 len from the axis, the bar 0.14 len.
    const double h = len * 0.14, head = len * 0.26;
    cairo_new_path(cr);
    cairo_move_to(cr, -len / 2, 0);
    cairo_line_to(cr, -len / 2 + head, -head * 0.85);
    cairo_line_to(cr, -len / 2 + head, -h);
    cairo_line_to(cr, len / 2 - head, -h);
    cairo_line_to(cr, len / 2 - head, -head * 0.85);
    cairo_line_to(cr, len / 2, 0);
    cairo_line_to(cr, len / 2 - head, head * 0.85);
    cairo_line_to(cr, len / 2 - head, h);
    cairo_line_to(cr, -len / 2 + head, h);
    cairo_line_to(cr, -len / 2 + head, head * 0.85);
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColor(cr, hex(0x6A2A08));
    cairo_set_line_width(cr, len * 0.07);
    // Stroked before the fill, which then covers the inner half of the line and leaves 0.035 len
    // of outline showing outside the arrow.
    cairo_stroke_preserve(cr);
    setLinear(cr, 0, -head, 0, head,
              {{0, hex(0xFFF6B0)}, {0.5, hex(0xFFC21E)}, {1, hex(0xE8780E)}});
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace

// Booster kind 1..4 drawn centred at (cx, cy), about `size` across.
void drawBoosterIcon(cairo_t* cr, int kind, double cx, double cy, double size) {
    // Any kind other than 1, 2 or 3 falls through to the bomb. The two rockets share one drawing
    // and differ in the angle: 0 points right, -kPi / 2 points up because y grows downwards.
    switch (kind) {
        case 1:
            // -2.356 is -135 degrees, so the handle starts at the lower right and the head ends up
            // about 0.17 size left of and above the centre.
            drawHammer(cr, cx + size * 0.36, cy + size * 0.36, -2.356, size * 0.92);
            break;
        case 2:
            drawRocket(cr, cx, cy - size * 0.02, 0, size * 0.95, false);
            drawDoubleArrow(cr, cx, cy + size * 0.3, 0, size * 0.9);
            break;
        case 3:
            drawRocket(cr, cx - size * 0.02, cy, -kPi / 2, size * 0.95, false);
            drawDoubleArrow(cr, cx + size * 0.3, cy, kPi / 2, size * 0.9);
            break;
        default: {
            Image bomb = fruitPicture(kColorBombKind);
            // Dividing by kFruitBox turns the wanted size into a scale factor: a picture of that
            // box size comes out 0.92 * size wide, 68 px for the button's icon of 74.
            paintCentered(cr, bomb, cx, cy, size * 0.92 / kFruitBox);
            for (int i = 0; i < 4; ++i) {
                const double a = -kPi / 4 + i * kPi / 2;
                drawSparkle(cr, cx + size * 0.45 * std::cos(a), cy + size * 0.45 * std::sin(a),
                            size * 0.09, pal::kWhite);
            }
        }
    }
}

// `kind` must lie in 1..4, since it also indexes the price table. The face ends at y = 116 and the
// badge starts at 104, so the badge has to be drawn after the face to overlap its lower edge.
Image boosterButton(int kind) {
    const int w = 124, h = 134;
    Image img = draw(w, h, [&](cairo_t* cr) {
        roundRect(cr, 6, 4, 112, 112, 28);
        setColor(cr, hex(0x7A3A12));
        cairo_fill(cr);
        roundRect(cr, 9, 7, 106, 106, 25);
        setLinear(cr, 0, 7, 0, 113, {{0, hex(0xFFC25A)}, {1, hex(0xE8701A)}});
        cairo_fill(cr);
        roundRect(cr, 16, 14, 92, 92, 19);
        setRadial(cr, 50, 40, 6, 62, 60, 70, {{0, hex(0xFFFCF2)}, {1, hex(0xF8DCA8)}});
        cairo_fill(cr);
        drawBoosterIcon(cr, kind, 62, 58, 74);
        // Price badge.
        const std::string price = std::to_string(kPrices[kind]);
        roundRect(cr, 22, 104, 80, 28, 14);
        setColor(cr, hex(0x5A2A0C));
        cairo_fill(cr);
        roundRect(cr, 24, 106, 76, 24, 12);
        setLinear(cr, 0, 106, 0, 130, {{0, hex(0x9A5A2A)}, {1, hex(0x6A3410)}});
        cairo_fill(cr);
        drawCoin(cr, 38, 118, 10);
        TextStyle st;
        st.size = 19;
        st.outline = hex(0x3A1A04);
        st.outlineWidth = 2;
        st.shadow.a = 0;
        st.shadowDy = 0;
        drawText(cr, price, 72, 118, st);
    });
    // Runs on the finished drawing, so the face and the badge cast one common shadow into the free
    // margin.
    addShadow(img, 2.5, 0, 2.5, Color{0.2, 0.08, 0, 0.5});
    return img;
}

namespace {

// `kind` picks title, text and price alike, so the tables must stay in the same sequence. The
// blank first entries let kinds count from 1.
Image toolTip(int kind) {
    static const char* const kTitles[5] = {"", "Hammer", "Row Blast", "Column Blast",
                                           "Colour Bomb"};
    static const char* const kText[5] = {
        "", "Tap a fruit to smash it!", "Tap a fruit to clear its row!",
        "Tap a fruit to clear its column!", "Tap a fruit to clear every\nfruit of its kind!"};
    const int w = 620, h = 200;
    Image img = draw(w, h, [&](cairo_t* cr) {
        roundRect(cr, 6, 4, w - 12, h - 14, 34);
        setColor(cr, hex(0x7A3A12));
        cairo_fill(cr);
        roundRect(cr, 10, 8, w - 20, h - 22, 30);
        setLinear(cr, 0, 8, 0, h - 14, {{0, hex(0xFFF8E8)}, {1, hex(0xFBE2B4)}});
        cairo_fill(cr);
        roundRect(cr, 30, 12, w - 60, 8, 4);
        setColor(cr, alpha(pal::kWhite, 0.6));
        cairo_fill(cr);
        // Icon medallion.
        circle(cr, 82, 82, 56);
        setColor(cr, hex(0xE8862A));
        cairo_fill(cr);
        circle(cr, 82, 82, 50);
        setRadial(cr, 70, 66, 4, 82, 82, 52, {{0, hex(0xFFFCF2)}, {1, hex(0xF8D49A)}});
        cairo_fill(cr);
        drawBoosterIcon(cr, kind, 82, 80, 70);
        TextStyle title;
        title.size = 40;
        title.top = hex(0xFFE45A);
        title.bottom = hex(0xFF8A1A);
        title.outline = hex(0x7A3410);
        title.outlineWidth = 4;
        title.shadowDy = 2.5;
        title.gloss = true;
        // Starts at x = 160 to clear the medallion, whose rim ends at 82 + 56 = 138.
        drawText(cr, kTitles[kind], 160, 48, title, Align::Left);
        TextStyle body;
        body.size = 25;
        body.top = hex(0x7A3410);
        body.bottom = hex(0x5A2408);
        body.outline = alpha(pal::kWhite, 0.85);
        body.outlineWidth = 2;
        body.shadow.a = 0;
        body.shadowDy = 0;
        // Kind 4 has two lines of text and sits 8 px lower, which keeps its first line away from
        // the title.
        drawText(cr, kText[kind], 160, kind == 4 ? 104 : 96, body, Align::Left);
        // Price in the lower left; the coin balance slides in at the bottom middle.
        drawCoin(cr, 44, 160, 13);
        TextStyle price = body;
        price.size = 24;
        drawText(cr, std::to_string(kPrices[kind]), 64, 160, price, Align::Left);
    });
    addShadow(img, 3, 0, 3, Color{0.2, 0.08, 0, 0.5});
    return img;
}

}  // namespace

// Ties the game's frame names to the booster kinds. Each picture is rendered at once and moved
// into the list.
FrameList shopFrames() {
    FrameList out;
    out.push_back({"item_removeOne.png", boosterButton(1)});
    out.push_back({"item_hornBomb.png", boosterButton(2)});
    out.push_back({"item_vertBomb.png", boosterButton(3)});
    out.push_back({"item_colorBomb.png", boosterButton(4)});
    for (int k = 1; k <= 4; ++k)
        out.push_back({"tool_tips_" + std::to_string(k) + ".png", toolTip(k)});
    // Hammer: the handle end sits at the sprite's anchor (0.8, 0.8), the head hangs down-left.
    Image hammer = draw(130, 130, [](cairo_t* cr) { drawHammer(cr, 104, 26, 2.356, 112); });
    addShadow(hammer, 2.5, 2, 3, Color{0, 0, 0, 0.4});
    out.push_back({"tools_one_effect.png", std::move(hammer)});
    // Rockets: their tails sit at the anchor (left middle for the row, bottom middle for the
    // column), their noses point where they fly.
    Image row = draw(176, 80, [](cairo_t* cr) { drawRocket(cr, 106, 40, 0, 140, true); });
    addGlow(row, 3, alpha(hex(0xFFF0A0), 0.8));
    out.push_back({"tools_row_effect.png", std::move(row)});
    // The row picture turned by a quarter: width and height swap, and 70 from the top equals the
    // 106 from the bottom that the row uses from the left.
    Image col = draw(80, 176, [](cairo_t* cr) { drawRocket(cr, 40, 70, -kPi / 2, 140, true); });
    addGlow(col, 3, alpha(hex(0xFFF0A0), 0.8));
    out.push_back({"tools_col_effect.png", std::move(col)});
    return out;
}

}  // namespace artgen::pic
