// Interface building blocks shared by the buttons, dialogs, words and help pages.

#include <algorithm>
#include <cmath>

#include "tools/artgen/pictures/Art.h"

namespace artgen::pic {

// Draws the shared interface pieces: push buttons with a label, and lines of lettering on a canvas
// cut to their size. Lettering follows one path: fill a TextStyle, let fitText shrink it to the
// width allowed, measure the result, then draw it centred. The order matters, since the canvas
// size and the text position both come from the style as it stands after fitting.
Color buttonColor(ButtonColor c) {
    switch (c) {
        case ButtonColor::Green:
            return hex(0x58C43A);
        case ButtonColor::Orange:
            return hex(0xFF9A2A);
        case ButtonColor::Red:
            return hex(0xF04A3E);
        case ButtonColor::Blue:
            return hex(0x3FA8E8);
        case ButtonColor::Purple:
            return hex(0xA060E0);
    }
    // Reached when c holds a value outside the listed enumerators, since every case returns.
    return hex(0x58C43A);
}

Image textButton(int w, int h, const std::string& label, ButtonColor color) {
    const Color base = buttonColor(color);
    Image img = draw(w, h, [&](cairo_t* cr) {
        drawButtonBody(cr, 4, 3, w - 8, h - 9, (h - 9) / 2.0, base);
        if (label.empty()) return;
        TextStyle st;
        st.size = h * 0.42;
        st.outline = darker(base, 0.6);
        st.outlineWidth = std::max(2.5, h * 0.045);
        st.shadow = alpha(darker(base, 0.7), 0.6);
        st.shadowDy = std::max(2.0, h * 0.03);
        st.top = pal::kWhite;
        st.bottom = hex(0xFFF6D8);
        st.size = fitText(label, st, w * 0.78, h * 0.5);
        // The outline is worked out again from the fitted size, so a long label that had to shrink
        // does not keep the heavy outline of a full-size one.
        st.outlineWidth = std::max(2.5, st.size * 0.1);
        // Centres the label a little above the middle of the body. With h = 100 the body is 91
        // high, 7.28 is taken off, and the text centre lands at y = 45.86.
        const double faceH = h - 9 - std::max(4.0, (h - 9) * 0.08);
        drawText(cr, label, w / 2.0, 3 + faceH / 2.0 + 1, st);
    });
    addShadow(img, 2.5, 0, 2.5, Color{0.25, 0.1, 0.0, 0.45});
    return img;
}

Image wordPicture(const std::string& text, double size, Color top, Color bottom, Color outline,
                  double outlineWidth, int maxW) {
    TextStyle st;
    st.size = size;
    st.top = top;
    st.bottom = bottom;
    st.outline = outline;
    st.outlineWidth = outlineWidth;
    st.shadow = alpha(darker(outline, 0.4), 0.5);
    st.shadowDy = std::max(2.0, size * 0.06);
    st.gloss = outlineWidth > 0;
    if (maxW > 0) {
        // The huge height leaves the width as the one real limit.
        const double s = fitText(text, st, maxW - 8, 1e9);
        // Keeps the outline in proportion: size 100 with outline 11, fitted to 50, gets 5.5.
        st.outlineWidth = outlineWidth * s / size;
        st.size = s;
    }
    const TextMetrics m = measureText(text, st);
    const int w = static_cast<int>(std::ceil(m.width + 10));
    // Text is centred 5 plus half its height from the top, so the extra for size and shadow falls
    // below it.
    const int h = static_cast<int>(std::ceil(m.height + st.size * 0.32 + st.shadowDy + 10));
    return draw(w, h, [&](cairo_t* cr) { drawText(cr, text, w / 2.0, 5 + m.height / 2.0, st); });
}

Image titlePicture(const std::string& text, double size) {
    return wordPicture(text, size, pal::kWhite, hex(0xFFE9A0), hex(0x7A3410), size * 0.11);
}

Image bodyText(const std::string& text, double size, int maxW, Color color) {
    TextStyle st;
    st.size = size;
    st.top = color;
    st.bottom = darker(color, 0.15);
    st.outline = alpha(pal::kWhite, 0.8);
    st.outlineWidth = std::max(1.5, size * 0.06);
    // No shadow here, which is why the height below has no shadow term.
    st.shadow.a = 0;
    st.shadowDy = 0;
    if (maxW > 0) st.size = fitText(text, st, maxW - 6, 1e9);
    const TextMetrics m = measureText(text, st);
    const int w = static_cast<int>(std::ceil(m.width + 8));
    const int h = static_cast<int>(std::ceil(m.height + st.size * 0.32 + 8));
    return draw(w, h, [&](cairo_t* cr) { drawText(cr, text, w / 2.0, 4 + m.height / 2.0, st); });
}

}  // namespace artgen::pic
