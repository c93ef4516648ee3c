// The installed page's icons: three of the board's fruits on the page's plum background, at the
// sizes the install prompts ask for, plus a full-bleed one whose picture keeps to the centre
// circle that launchers' masks leave whole.

#include "tools/artgen/pictures/AppIcon.h"

#include <string>

#include "tools/artgen/pictures/Art.h"
#include "tools/artgen/pictures/Draw.h"
#include "tools/artgen/pictures/Image.h"

namespace artgen::pic {

namespace {

// The page's background and theme colour.
const Color kPagePlum = hex(0x2B1846);

// The maskable icon is painted to its edges and keeps its fruits inside the centre circle.
Image appIcon(int size, bool fullBleed) {
    return draw(size, size, [&](cairo_t* cr) {
        const double s = size;
        if (fullBleed)
            cairo_rectangle(cr, 0, 0, s, s);
        else
            roundRect(cr, 0, 0, s, s, 0.22 * s);
        setRadial(cr, 0.5 * s, 0.42 * s, 0, 0.5 * s, 0.5 * s, 0.75 * s,
                  {{0, lighter(kPagePlum, 0.35)}, {1, kPagePlum}});
        cairo_fill(cr);
        const double k = fullBleed ? 0.62 : 0.8;  // share of the side the fruits take
        const double f = 0.5 * k * s;             // one fruit's size
        const double cx = 0.5 * s, cy = 0.5 * s;
        drawFruitAt(cr, 1, cx - 0.26 * k * s, cy + 0.16 * k * s, f);
        drawFruitAt(cr, 2, cx + 0.26 * k * s, cy + 0.16 * k * s, f);
        drawFruitAt(cr, 0, cx, cy - 0.2 * k * s, 1.1 * f);
    });
}

}  // namespace

bool writeAppIcons(const std::string& dir, std::string* error) {
    struct Spec {
        const char* file;
        int size;
        bool fullBleed;
    };
    const Spec specs[] = {
        {"icon-192.png", 192, false},
        {"icon-512.png", 512, false},
        {"icon-maskable-512.png", 512, true},
    };
    for (const Spec& sp : specs) {
        const Image img = appIcon(sp.size, sp.fullBleed);
        if (!writePng(img, dir + "/" + sp.file, true, error)) return false;
    }
    return true;
}

}  // namespace artgen::pic
