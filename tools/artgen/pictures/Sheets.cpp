/*
 * Turns a list of named pictures into one atlas PNG and a property list that tells where each
 * frame lies in it. writeSheet trims the transparent border of each picture, sorts the frames by
 * size, tries several atlas widths and keeps the packing with the smallest area, then copies the
 * pixels and writes the text. The vector of Placed records links these steps: trimming fills in
 * the rectangles, packing the positions, and both outputs read them. The PNG is written before the
 * list, so a failure at the list leaves the PNG on disk.
 */
#include "tools/artgen/pictures/Sheets.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "tools/artgen/pictures/Packer.h"

namespace artgen::pic {

namespace {

// %g keeps six significant digits and drops trailing zeros. Values here are whole or end in .5 and
// stay small, so 12 prints as "12" and -20.5 as "-20.5" without loss.
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string xmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Points into the caller's FrameList, so a record is valid only while that list stays unchanged.
struct Placed {
    const Frame* frame;
    Rect trim;  // trimmed rect inside the source picture
    int x = 0, y = 0;
};

}  // namespace

bool writeSheet(const std::string& dir, const std::string& name, const FrameList& frames,
                std::string* error) {
    std::vector<Placed> placed;
    placed.reserve(frames.size());
    for (const Frame& f : frames) {
        Rect r = opaqueBounds(f.image);
        if (r.w == 0) r = Rect{0, 0, 1, 1};  // fully transparent: keep one pixel
        placed.push_back(Placed{&f, r});
    }
    // Big frames first; names break ties so the layout never depends on the input order.
    std::vector<size_t> order(placed.size());
    std::iota(order.begin(), order.end(), 0);
    // Compares the longer side first, then the area, then the name: 100 x 10 goes before 90 x 90
    // although its area is smaller.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Rect& ra = placed[a].trim;
        const Rect& rb = placed[b].trim;
        const int ma = std::max(ra.w, ra.h), mb = std::max(rb.w, rb.h);
        if (ma != mb) return ma > mb;
        if (ra.w * ra.h != rb.w * rb.h) return ra.w * ra.h > rb.w * rb.h;
        return placed[a].frame->name < placed[b].frame->name;
    });

    int bestW = 0, bestH = 0;
    long bestArea = -1;
    std::vector<PackItem> best;
    for (int binW : {256, 512, 768, 1024, 1536, 2048}) {
        std::vector<PackItem> items;
        for (size_t i : order)
            items.push_back(
                PackItem{placed[i].trim.w + kSheetPadding, placed[i].trim.h + kSheetPadding});
        // Each item carries its padding on the right and bottom, so the bin is enlarged by the
        // same amount and the last frame's padding may hang over the edge. A 256 px frame becomes
        // 258 and still fits the 256 bin. A width that cannot hold the frames is skipped.
        if (!packMaxRects(items, binW + kSheetPadding, kMaxSheetSide + kSheetPadding)) continue;
        int usedW = 0, usedH = 0;
        for (const PackItem& it : items) {
            usedW = std::max(usedW, it.x + it.w - kSheetPadding);
            usedH = std::max(usedH, it.y + it.h - kSheetPadding);
        }
        const long area = static_cast<long>(usedW) * usedH;
        // The strict comparison lets the earlier, narrower width win when two areas are equal.
        if (bestArea < 0 || area < bestArea) {
            bestArea = area;
            bestW = usedW;
            bestH = usedH;
            best = items;
        }
    }
    if (bestArea < 0) {
        if (error) *error = "sheet " + name + ": frames do not fit a 2048x2048 atlas";
        return false;
    }
    for (size_t k = 0; k < order.size(); ++k) {
        // `best` was built in the sorted sequence, so its k-th item belongs to placed[order[k]].
        // This relies on the packer leaving the items in place.
        placed[order[k]].x = best[k].x;
        placed[order[k]].y = best[k].y;
    }

    Image atlas(bestW, bestH);
    {
        Canvas c(atlas);
        // SOURCE replaces pixels, alpha included, instead of blending. The clip keeps parts of the
        // picture outside the trim from overwriting neighbours.
        cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
        for (const Placed& p : placed) {
            cairo_save(c);
            cairo_rectangle(c, p.x, p.y, p.trim.w, p.trim.h);
            cairo_clip(c);
            cairo_set_source_surface(c, p.frame->image.surface(), p.x - p.trim.x, p.y - p.trim.y);
            cairo_paint(c);
            cairo_restore(c);
        }
    }
    if (!writePng(atlas, dir + "/" + name + ".png", true, error)) return false;

    std::vector<const Placed*> byName;
    for (const Placed& p : placed) byName.push_back(&p);
    std::sort(byName.begin(), byName.end(),
              [](const Placed* a, const Placed* b) { return a->frame->name < b->frame->name; });

    std::string x;
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    x += "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
    x += "<plist version=\"1.0\">\n<dict>\n    <key>frames</key>\n    <dict>\n";
    for (const Placed* p : byName) {
        const int W = p->frame->image.width(), H = p->frame->image.height();
        const Rect& r = p->trim;
        // The offset goes from the centre of the source picture to the centre of the trimmed part,
        // with y pointing up. For a 100 x 100 picture trimmed to {10, 10, 40, 60} it is {-20, 10}.
        const double ox = r.x + r.w / 2.0 - W / 2.0;
        const double oy = H / 2.0 - (r.y + r.h / 2.0);
        x += "        <key>" + xmlEscape(p->frame->name) + "</key>\n        <dict>\n";
        x += "            <key>frame</key>\n            <string>{{" + num(p->x) + "," + num(p->y) +
             "},{" + num(r.w) + "," + num(r.h) + "}}</string>\n";
        x += "            <key>offset</key>\n            <string>{" + num(ox) + "," + num(oy) +
             "}</string>\n";
        x += "            <key>rotated</key>\n            <false/>\n";
        x += "            <key>sourceColorRect</key>\n            <string>{{" + num(r.x) + "," +
             num(r.y) + "},{" + num(r.w) + "," + num(r.h) + "}}</string>\n";
        x += "            <key>sourceSize</key>\n            <string>{" + num(W) + "," + num(H) +
             "}</string>\n";
        x += "        </dict>\n";
    }
    x += "    </dict>\n    <key>metadata</key>\n    <dict>\n";
    x += "        <key>format</key>\n        <integer>2</integer>\n";
    x += "        <key>realTextureFileName</key>\n        <string>" + name + ".png</string>\n";
    x += "        <key>size</key>\n        <string>{" + num(bestW) + "," + num(bestH) +
         "}</string>\n";
    x += "        <key>textureFileName</key>\n        <string>" + name + ".png</string>\n";
    x += "    </dict>\n</dict>\n</plist>\n";
    return writeFile(dir + "/" + name + ".plist", x, error);
}

}  // namespace artgen::pic
