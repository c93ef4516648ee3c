// Digit pictures: the three number atlases (one row of equal cells starting at '0', read by
// the game's character-map labels) and the bitmap font of the map's level numbers.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/artgen/pictures/Art.h"
#include "tools/artgen/pictures/Plain.h"

namespace artgen::pic {

namespace {

// Characters of the atlases: the labels only ever show whole numbers.
const char kAtlasChars[] = "0123456789";
// Pixels left clear at either side of a digit in its cell.
constexpr double kDigitMargin = 1.5;

// The glyph sizes are those of the whole cell, not of the drawn digit. An atlas is ten cells wide,
// so number_moves.png measures 900 by 102.
struct AtlasSpec {
    const char* file;
    int glyphW, glyphH;
    Color top, bottom, outline;
};

const AtlasSpec kAtlases[] = {
    {"number_moves.png", 90, 102, pal::kWhite, hex(0xFFF0C0), hex(0x5A1408)},
    {"number_level.png", 74, 86, pal::kWhite, hex(0xFFE9A0), hex(0x7A3410)},
    {"number_bonus.png", 96, 100, hex(0xFFF070), hex(0xFF8A1A), hex(0x6A2A08)},
};

// Outline and shadow offset grow with the size, so atlas has to build the style again for each
// size it tries.
TextStyle digitStyle(const AtlasSpec& a, double size) {
    TextStyle st;
    st.size = size;
    st.top = a.top;
    st.bottom = a.bottom;
    st.outline = a.outline;
    st.outlineWidth = size * 0.09;
    st.shadow = alpha(darker(a.outline, 0.5), 0.55);
    st.shadowDy = size * 0.05;
    st.gloss = true;
    return st;
}

Image atlas(const AtlasSpec& a) {
    const int n = static_cast<int>(sizeof kAtlasChars) - 1;
    // The largest size at which every digit fits its cell, outline and shadow included.
    double size = a.glyphH;
    for (int i = 0; i < 80; ++i) {
        TextStyle st = digitStyle(a, size);
        double widest = 0;
        for (int c = 0; c < n; ++c)
            widest = std::max(widest, measureText(std::string(1, kAtlasChars[c]), st).width);
        const double tall = measureText("0", st).height + st.shadowDy;
        if (widest <= a.glyphW - 4 && tall <= a.glyphH - 6) break;
        size *= 0.97;
    }
    const TextStyle st = digitStyle(a, size);
    // The labels put each glyph one cell after the last, so the digits are stretched across
    // their cells: a run of digits then reads as one number, with no gap but the outlines'
    // margin. Every digit takes the stretch that makes the "0" fill its cell; one that would
    // then not fit (the "4") is stretched less. The "1" stands on a foot as wide as the "0",
    // so that it fills its cell too.
    const double fill = a.glyphW - 2.0 * kDigitMargin;
    const double zeroW = measureText("0", st).width;
    const double common = fill / zeroW;
    const double stem = measureText("l", st).width - 2 * st.outlineWidth;
    const TextShapes foot = [&](cairo_t* cr, double inkLeft, double inkRight, double baseline) {
        const double half = zeroW / 2 - st.outlineWidth, mid = (inkLeft + inkRight) / 2;
        const double thick = stem * 0.8;
        cairo_new_sub_path(cr);
        roundRect(cr, mid - half, baseline - thick, 2 * half, thick, thick / 2);
    };
    return draw(a.glyphW * n, a.glyphH, [&](cairo_t* cr) {
        for (int c = 0; c < n; ++c) {
            const std::string digit(1, kAtlasChars[c]);
            const double stretch = std::min(common, fill / measureText(digit, st).width);
            cairo_save(cr);
            cairo_rectangle(cr, c * a.glyphW, 0, a.glyphW, a.glyphH);
            cairo_clip(cr);
            cairo_translate(cr, c * a.glyphW + a.glyphW / 2.0, 0);
            cairo_scale(cr, stretch, 1.0);
            drawTextWith(cr, digit, 0, a.glyphH / 2.0 - st.shadowDy / 2, st, Align::Center,
                         digit == "1" ? foot : TextShapes());
            cairo_restore(cr);
        }
    });
}

}  // namespace

int levelDigitLead(char digit) {
    const AtlasSpec& a = kAtlases[1];
    const int c = digit - '0';
    if (c < 0 || c > 9) return 0;
    const Image cell = crop(atlas(a), Rect{c * a.glyphW, 0, a.glyphW, a.glyphH});
    return opaqueBounds(cell).x;
}

bool writeNumberAtlases(const std::string& dir, std::string* error) {
    // Stops at the first failure with error set by writePng; atlases written before it stay on
    // disk.
    for (const AtlasSpec& a : kAtlases)
        if (!writePng(atlas(a), dir + "/" + a.file, true, error)) return false;
    return true;
}

bool writeBitmapFont(const std::string& dir, std::string* error) {
    // The map writes level numbers and the life count with this font.
    const std::string chars = " 0123456789";
    const double size = 76;
    TextStyle st;
    st.size = size;
    st.top = pal::kWhite;
    st.bottom = hex(0xFFF0C8);
    st.outline = hex(0x6A2A08);
    st.outlineWidth = 6;
    st.shadow = alpha(hex(0x3A1404), 0.5);
    st.shadowDy = 3;
    st.gloss = true;

    // Line metrics from the face.
    double ascent = 0, descent = 0, capH = 0;
    {
        // The small image is just a target for measuring text; nothing is drawn on it.
        Image probe(8, 8);
        Canvas c(probe);
        cairo_select_font_face(c, st.face, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(c, size);
        cairo_font_extents_t fe;
        cairo_font_extents(c, &fe);
        ascent = fe.ascent;
        descent = fe.descent;
        cairo_text_extents_t e;
        cairo_text_extents(c, "H", &e);
        capH = -e.y_bearing;
    }
    // Room for the outline around the text, 6 + 2 = 8 pixels. It goes into the line height twice
    // and into the base once, and is taken off again in xoffset.
    const int pad = static_cast<int>(std::ceil(st.outlineWidth)) + 2;
    const int lineHeight = static_cast<int>(std::lround(ascent + descent)) + 2 * pad;
    const int base = static_cast<int>(std::lround(ascent)) + pad;

    struct Glyph {
        int id;
        Image img;
        Rect box;  // inside img
        double advance;
    };
    std::vector<Glyph> glyphs;
    for (char ch : chars) {
        const std::string s(1, ch);
        Image probe(8, 8);
        double adv = 0;
        {
            Canvas c(probe);
            cairo_select_font_face(c, st.face, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
            cairo_set_font_size(c, size);
            cairo_text_extents_t e;
            cairo_text_extents(c, s.c_str(), &e);
            adv = e.x_advance;
        }
        // Draw with the pen at (pad, base): drawText centres the caps block, so shift it.
        const int cw = static_cast<int>(std::ceil(adv)) + 2 * pad + 8;
        Image img(cw, lineHeight + 4);
        if (ch != ' ') {
            Canvas c(img);
            drawText(c, s, pad, base - capH / 2, st, Align::Left);
        }
        // Has to be measured before the image is moved into the list on the next line. The space
        // is left undrawn, so its box is empty and it keeps nothing but its advance.
        const Rect box = opaqueBounds(img);
        glyphs.push_back({static_cast<unsigned char>(ch), std::move(img), box, adv});
    }
    // One row of glyphs with two pixels between them.
    int pageW = 2, pageH = 0;
    for (const Glyph& g : glyphs) {
        // Must match the step of x in the drawing loop, or glyphs would run off the page. An empty
        // box still takes one pixel, so the space uses 3 pixels of the row.
        pageW += std::max(1, g.box.w) + 2;
        pageH = std::max(pageH, g.box.h + 4);
    }
    Image page(pageW, pageH);
    std::string fnt;
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "info face=\"Comfortaa\" size=%d bold=1 italic=0 charset=\"\" unicode=1 "
                  "stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=2,2 outline=0\n",
                  static_cast<int>(size));
    fnt += buf;
    std::snprintf(buf, sizeof buf,
                  "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0 "
                  "alphaChnl=0 redChnl=0 greenChnl=0 blueChnl=0\n",
                  lineHeight, base, pageW, pageH);
    fnt += buf;
    fnt += "page id=0 file=\"font_5.png\"\n";
    std::snprintf(buf, sizeof buf, "chars count=%zu\n", glyphs.size());
    fnt += buf;
    int x = 2;
    {
        Canvas c(page);
        for (const Glyph& g : glyphs) {
            const int w = g.box.w, h = g.box.h;
            if (w > 0) {
                cairo_save(c);
                cairo_rectangle(c, x, 2, w, h);
                cairo_clip(c);
                // Shifts the glyph's picture so that the corner of its box lands on (x, 2). With a
                // box at (12, 9) and x = 2 the offset is (-10, -7).
                cairo_set_source_surface(c, g.img.surface(), x - g.box.x, 2 - g.box.y);
                cairo_paint(c);
                cairo_restore(c);
            }
            // Widens the advance by 6 * 0.8 = 4.8 to make room for the outline, so an advance of
            // 45.3 becomes 50.
            const int xadv = static_cast<int>(std::lround(g.advance + st.outlineWidth * 0.8));
            std::snprintf(buf, sizeof buf,
                          "char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d "
                          "xadvance=%d page=0 chnl=15\n",
                          g.id, w > 0 ? x : 0, w > 0 ? 2 : 0, w, h, w > 0 ? g.box.x - pad : 0,
                          w > 0 ? g.box.y : 0, xadv);
            fnt += buf;
            x += std::max(1, w) + 2;
        }
    }
    // The description is written after the picture has succeeded, so a failed PNG leaves no new
    // .fnt file behind.
    if (!writePng(page, dir + "/font_5.png", true, error)) return false;
    return writeFile(dir + "/font_5.fnt", fnt, error);
}

}  // namespace artgen::pic
