// The three help pages (swapping and goals, special fruits, boosters) and the page arrow.

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/artgen/pictures/Art.h"
#include "tools/artgen/pictures/HelpPictures.h"

namespace artgen::pic {

namespace {

// Draws three help pages and an arrow button with cairo and hands them back as named frames. Each
// page is a function run on its own 560 by 540 canvas, where later paint covers earlier paint: the
// card goes down first, then the heading, then the contents. The small helpers share no state
// beyond the cairo context, so order of calls is what decides the layering. The play page takes
// its board, swap and ringed run from the constants in HelpPictures.h, so changing those moves the
// drawing with them.
constexpr int kPageW = 560;
constexpr int kPageH = 540;

// The second rectangle is inset 3 further and its radius is 3 smaller, so the rim left showing
// keeps an even width round the corners.
void card(cairo_t* cr) {
    roundRect(cr, 2, 2, kPageW - 4, kPageH - 4, 30);
    setColor(cr, alpha(hex(0xE0A868), 0.6));
    cairo_fill(cr);
    roundRect(cr, 5, 5, kPageW - 10, kPageH - 10, 27);
    setLinear(cr, 0, 0, 0, kPageH, {{0, hex(0xFFFCF4)}, {1, hex(0xFCEBCB)}});
    cairo_fill(cr);
}

// The centre is fixed at y 44, and the Special Fruits page starts its first strip at y 76 (122 -
// 46), so a larger title needs that gap checked.
void heading(cairo_t* cr, const std::string& text) {
    Image t = wordPicture(text, 42, hex(0xFFE45A), hex(0xFF8A1A), hex(0x7A3410), 4.5, 500);
    paintCentered(cr, t, kPageW / 2.0, 44);
}

// Returned by value, so callers change colours or outline on their own copy.
TextStyle bodyStyle(double size) {
    TextStyle st;
    st.size = size;
    st.top = hex(0x7A3410);
    st.bottom = hex(0x5A2408);
    st.outline = alpha(pal::kWhite, 0.9);
    st.outlineWidth = 2;
    // A transparent shadow with no offset leaves the pale outline alone to lift the text off the
    // card.
    st.shadow.a = 0;
    st.shadowDy = 0;
    return st;
}

// Draws text shrunk as needed to fit maxW.
void fitted(cairo_t* cr, const std::string& text, double x, double y, TextStyle st, double maxW,
            Align align = Align::Left) {
    // The height limit of 1e9 is out of reach, so only the width can shrink the text.
    const double size = fitText(text, st, maxW, 1e9);
    // The outline is scaled while st.size still holds the old size; swapping these two lines would
    // make the ratio 1. Text cut from 22 to 16.5 takes an outline of 2 down to 1.5. The style is a
    // copy, so pageBombs can pass the same one for every row.
    st.outlineWidth *= size / st.size;
    st.size = size;
    drawText(cr, text, x, y, st, align);
}

// x and y are the top left of the cells, not of the frame, which reaches 5 further out on each
// side plus half of its line.
void cellGrid(cairo_t* cr, double x, double y, int cols, int rows, double cell) {
    roundRect(cr, x - 5, y - 5, cols * cell + 10, rows * cell + 10, 12);
    setColor(cr, hex(0xFFE8B0));
    cairo_fill_preserve(cr);
    setColor(cr, hex(0x8A4A18));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            cairo_rectangle(cr, x + c * cell, y + r * cell, cell, cell);
            // Cells that share an edge differ by one in r + c, so they get different shades.
            setColor(cr, (r + c) % 2 ? hex(0x5A3362) : hex(0x6A3F70));
            cairo_fill(cr);
        }
}

// x is the tail, y the middle line and x + len the tip. The head takes the last 14, so len must be
// larger than that: the calls with 48 get a shaft of 34.
void arrowRight(cairo_t* cr, double x, double y, double len) {
    cairo_new_path(cr);
    cairo_move_to(cr, x, y - 7);
    cairo_line_to(cr, x + len - 14, y - 7);
    cairo_line_to(cr, x + len - 14, y - 15);
    cairo_line_to(cr, x + len, y);
    cairo_line_to(cr, x + len - 14, y + 15);
    cairo_line_to(cr, x + len - 14, y + 7);
    cairo_line_to(cr, x, y + 7);
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColor(cr, hex(0x7A3410));
    cairo_set_line_width(cr, 4);
    // The line goes on before the fill, which then covers its inner half and leaves about 2
    // showing outside the shape.
    cairo_stroke_preserve(cr);
    setLinear(cr, 0, y - 15, 0, y + 15, {{0, hex(0xFFE45A)}, {1, hex(0xFF8A1A)}});
    cairo_fill(cr);
}

void pointer(cairo_t* cr, double x, double y) {
    // A pointing hand: palm, fingertip at (x, y).
    cairo_save(cr);
    // Moving before turning makes the fingertip the pivot, so it stays exactly at (x, y). The turn
    // swings the palm to the right: its lowest point, 58 down, lands about 20 right of and 54
    // below the tip.
    cairo_translate(cr, x, y);
    cairo_rotate(cr, -0.35);
    cairo_new_path(cr);
    roundRect(cr, -7, 0, 14, 34, 7);
    roundRect(cr, -20, 24, 40, 34, 14);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColor(cr, hex(0x6A3410));
    cairo_set_line_width(cr, 5);
    cairo_stroke_preserve(cr);
    setLinear(cr, 0, 0, 0, 58, {{0, hex(0xFFF0DC)}, {1, hex(0xF8C89A)}});
    cairo_fill(cr);
    // The fill above emptied the path, so only these three short finger lines, at x -14, -4 and 6,
    // are stroked below.
    for (int i = 0; i < 3; ++i) {
        cairo_move_to(cr, -14 + i * 10, 30);
        cairo_line_to(cr, -14 + i * 10, 38);
    }
    setColor(cr, alpha(hex(0x6A3410), 0.5));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// A straight arrow with a head at either end, from (x0, y0) to (x1, y1): "swap these two".
void swapArrow(cairo_t* cr, double x0, double y0, double x1, double y1) {
    // The length is needed before the axes are turned, because the outline is then built flat,
    // from x 0 to x len.
    const double len = std::hypot(x1 - x0, y1 - y0);
    cairo_save(cr);
    cairo_translate(cr, x0, y0);
    cairo_rotate(cr, std::atan2(y1 - y0, x1 - x0));
    // Capping each head at 40% of the length leaves at least a fifth for the shaft. A length of 30
    // gives heads of 12 and a shaft of 6; from 40 upwards the heads stay at 16.
    const double head = std::min(16.0, len * 0.4), shaft = 5.5, wing = 13;
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, head, -wing);
    cairo_line_to(cr, head, -shaft);
    cairo_line_to(cr, len - head, -shaft);
    cairo_line_to(cr, len - head, -wing);
    cairo_line_to(cr, len, 0);
    cairo_line_to(cr, len - head, wing);
    cairo_line_to(cr, len - head, shaft);
    cairo_line_to(cr, head, shaft);
    cairo_line_to(cr, head, wing);
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColor(cr, hex(0x7A3410));
    cairo_set_line_width(cr, 4);
    cairo_stroke_preserve(cr);
    setColor(cr, pal::kWhite);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Shows the board before the swap: the ringed row still holds 0, 0, 1, and the arrow brings down
// the 0 above its third cell to complete the run. Ring, arrow and hand are drawn after the fruits
// so that they lie on top.
Image pagePlay() {
    return draw(kPageW, kPageH, [](cairo_t* cr) {
        card(cr);
        heading(cr, "Swap & Match");
        // Centres a board of four columns: (560 - 4 * 58) / 2 puts its left edge at 164.
        const double cell = 58, gx = (kPageW - 4 * cell) / 2.0, gy = 86;
        cellGrid(cr, gx, gy, help::kBoardCols, help::kBoardRows, cell);
        for (int r = 0; r < help::kBoardRows; ++r)
            for (int c = 0; c < help::kBoardCols; ++c)
                drawFruitAt(cr, help::kBoard[r][c], gx + (c + 0.5) * cell, gy + (r + 0.5) * cell,
                            54);
        // The run the swap lines up, ringed.
        const int runCells = help::kRunLastCol - help::kRunFirstCol + 1;
        // Both run columns are inclusive, so columns 0 to 2 make three cells. The ring sits 3
        // inside them, which makes it 3 * 58 - 6 = 168 wide.
        roundRect(cr, gx + help::kRunFirstCol * cell + 3, gy + help::kRunRow * cell + 3,
                  cell * runCells - 6, cell - 6, 14);
        setColor(cr, alpha(hex(0xFFF27A), 0.95));
        cairo_set_line_width(cr, 3.5);
        cairo_stroke(cr);
        // The swap: an arrow across the edge between the two cells, and the hand on the first.
        auto centre = [&](const help::Cell& c, double* x, double* y) {
            *x = gx + (c.col + 0.5) * cell;
            *y = gy + (c.row + 0.5) * cell;
        };
        double fx, fy, tx, ty;
        centre(help::kSwapFrom, &fx, &fy);
        centre(help::kSwapTo, &tx, &ty);
        // The arrow is centred on the shared edge. The cells' centres are (309, 173) and (309,
        // 115), so the middle is (309, 144) and the arrow runs from about y 165 up to y 123.
        const double mx = (fx + tx) / 2, my = (fy + ty) / 2, span = cell * 0.36;
        // Dividing by the cell size gives a direction of length 1 only because the two cells are
        // neighbours; here it is (0, -1).
        const double ux = (tx - fx) / cell, uy = (ty - fy) / cell;
        swapArrow(cr, mx - ux * span, my - uy * span, mx + ux * span, my + uy * span);
        pointer(cr, fx + 0.05 * cell, fy + 0.1 * cell);
        drawText(cr, "Swap two neighbouring fruits\nto line up 3 or more of a kind!", kPageW / 2.0,
                 318, bodyStyle(25));
        // A goal strip: moves left and what to collect.
        const double sy = 376;
        // Each pill's radius is half its height, 37 of 74 and 33 of 66, which rounds the ends
        // fully and leaves a border of 4.
        roundRect(cr, 90, sy, 380, 74, 37);
        setColor(cr, hex(0xE8862A));
        cairo_fill(cr);
        roundRect(cr, 94, sy + 4, 372, 66, 33);
        setLinear(cr, 0, sy, 0, sy + 70, {{0, hex(0xFFF4D8)}, {1, hex(0xFFD48A)}});
        cairo_fill(cr);
        circle(cr, 134, sy + 37, 28);
        // The gradient starts up and to the left of the disc's centre, so the highlight sits off
        // centre and the disc looks round.
        setRadial(cr, 126, sy + 28, 2, 134, sy + 37, 28,
                  {{0, hex(0xFF9A6A)}, {0.6, hex(0xE8442E)}, {1, hex(0xA82018)}});
        cairo_fill(cr);
        TextStyle num = bodyStyle(26);
        num.top = pal::kWhite;
        num.bottom = hex(0xFFF0C0);
        num.outline = hex(0x6A1208);
        num.outlineWidth = 3;
        drawText(cr, "25", 134, sy + 37, num);
        drawFruitAt(cr, 0, 214, sy + 33, 50);
        drawText(cr, "0/20", 268, sy + 37, bodyStyle(24));
        Image ice = coverPicture(1);
        paintCentered(cr, ice, 350, sy + 35, 0.62);
        drawText(cr, "0/8", 402, sy + 37, bodyStyle(24));
        drawText(cr, "Reach every goal before\nyou run out of moves.", kPageW / 2.0, 494,
                 bodyStyle(25));
    });
}

// Every strip reads left to right in the same columns: the pattern, an arrow from 182 to 230, the
// result centred at 268 and text from 310. The text may be 225 wide, ending at 535, inside the
// strip's right edge at 542.
Image pageBombs() {
    return draw(kPageW, kPageH, [](cairo_t* cr) {
        card(cr);
        heading(cr, "Special Fruits");
        const TextStyle st = bodyStyle(22);
        // Centres of the strips. They are 104 apart and 92 high, so 12 stays free between them,
        // and the last one ends at 480.
        const double rows[4] = {122, 226, 330, 434};
        for (int i = 0; i < 4; ++i) {
            roundRect(cr, 18, rows[i] - 46, kPageW - 36, 92, 22);
            setColor(cr, alpha(hex(0xF4D29A), 0.45));
            cairo_fill(cr);
        }
        // Four in a row.
        for (int k = 0; k < 4; ++k) drawFruitAt(cr, 0, 40 + k * 36, rows[0], 36);
        arrowRight(cr, 182, rows[0], 48);
        paintCentered(cr, bombFruitPicture(0, 1), 268, rows[0], 0.95);
        fitted(cr, "4 in a row: clears\na whole row or column", 310, rows[0], st, 225);
        // L or T shape.
        const double lx[5] = {58, 58, 58, 94, 130}, ly[5] = {-34, 0, 34, 34, 34};
        // Five fruits form the L: three down the column at x 58, then two more to the right of the
        // bottom one. The -4 lifts the whole shape a little in its strip.
        for (int k = 0; k < 5; ++k) drawFruitAt(cr, 1, lx[k], rows[1] + ly[k] - 4, 33);
        arrowRight(cr, 182, rows[1], 48);
        paintCentered(cr, bombFruitPicture(1, 0), 268, rows[1], 0.95);
        fitted(cr, "L or T shape: blasts\nthe fruits around it", 310, rows[1], st, 225);
        // Five in a row.
        for (int k = 0; k < 5; ++k) drawFruitAt(cr, 4, 34 + k * 30, rows[2], 32);
        arrowRight(cr, 182, rows[2], 48);
        // The colour bomb is a kind of its own, so it comes from fruitPicture, while the other
        // specials pair a fruit kind with a second number.
        paintCentered(cr, fruitPicture(kColorBombKind), 268, rows[2], 0.95);
        fitted(cr, "5 in a row: swap it to\nclear one kind of fruit", 310, rows[2], st, 225);
        // Combination.
        paintCentered(cr, bombFruitPicture(5, 2), 66, rows[3], 0.8);
        TextStyle plus = bodyStyle(40);
        plus.top = hex(0xFFB02E);
        plus.bottom = hex(0xE8700E);
        plus.outline = hex(0x7A3410);
        plus.outlineWidth = 3;
        drawText(cr, "+", 108, rows[3], plus);
        paintCentered(cr, bombFruitPicture(3, 0), 150, rows[3], 0.8);
        arrowRight(cr, 182, rows[3], 48);
        star(cr, 268, rows[3], 34, 14, 8, 0, 0.2);
        // The gradient has the star's centre and its radius of 34, so the last colour is reached
        // at the tips.
        setRadial(cr, 268, rows[3], 2, 268, rows[3], 34,
                  {{0, pal::kWhite}, {0.5, hex(0xFFE45A)}, {1, hex(0xFF7A1A)}});
        cairo_fill(cr);
        fitted(cr, "Swap two specials\nfor a giant combo!", 310, rows[3], st, 225);
    });
}

Image pageBoosts() {
    return draw(kPageW, kPageH, [](cairo_t* cr) {
        card(cr);
        heading(cr, "Boosters");
        // Boosters are counted from 1, so slot 0 is an empty filler and the same k picks the name,
        // the text and the button.
        static const char* const kNames[5] = {"", "Hammer", "Row Blast", "Column Blast",
                                              "Colour Bomb"};
        static const char* const kWhat[5] = {"", "Smashes one fruit", "Clears a whole row",
                                             "Clears a whole column",
                                             "Clears every fruit of a kind"};
        TextStyle name;
        name.size = 28;
        name.top = hex(0xFFE45A);
        name.bottom = hex(0xFF8A1A);
        name.outline = hex(0x7A3410);
        name.outlineWidth = 3.5;
        name.shadowDy = 2;
        for (int k = 1; k <= 4; ++k) {
            // Rows are centred at 122, 216, 310 and 404, with the name 16 above and the
            // description 20 below.
            const double y = 28 + k * 94;
            Image b = boosterButton(k);
            paintCentered(cr, b, 84, y, 0.66);
            drawText(cr, kNames[k], 150, y - 16, name, Align::Left);
            drawText(cr, kWhat[k], 150, y + 20, bodyStyle(22), Align::Left);
        }
        drawText(cr, "Tap a booster, then tap a fruit.\nBoosters cost coins.", kPageW / 2.0, 500,
                 bodyStyle(23));
    });
}

// The body leaves 4 free at each side, 3 above and 7 below within the 116 by 92 picture; the extra
// room below is there for the shadow.
Image pageArrow() {
    const Color base = buttonColor(ButtonColor::Orange);
    Image img = draw(116, 92, [&](cairo_t* cr) {
        drawButtonBody(cr, 4, 3, 108, 82, 30, base);
        cairo_new_path(cr);
        cairo_move_to(cr, 34, 30);
        cairo_line_to(cr, 58, 30);
        cairo_line_to(cr, 58, 18);
        cairo_line_to(cr, 84, 40);
        cairo_line_to(cr, 58, 62);
        cairo_line_to(cr, 58, 50);
        cairo_line_to(cr, 34, 50);
        cairo_close_path(cr);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // Derived from the button's own colour, so the arrow's edge follows if the base colour
        // changes.
        setColor(cr, darker(base, 0.6));
        cairo_set_line_width(cr, 5);
        cairo_stroke_preserve(cr);
        setColor(cr, pal::kWhite);
        cairo_fill(cr);
    });
    // Applied once button and arrow are finished, so it works on the whole picture.
    addShadow(img, 2.5, 0, 2.5, Color{0.25, 0.1, 0, 0.45});
    return img;
}

}  // namespace

// Every call draws all four pictures again; nothing is kept between calls.
FrameList helpFrames() {
    FrameList out;
    out.push_back({"manual_play.png", pagePlay()});
    out.push_back({"manual_bombs.png", pageBombs()});
    out.push_back({"manual_boosts.png", pageBoosts()});
    out.push_back({"manual_next.png", pageArrow()});
    return out;
}

}  // namespace artgen::pic
