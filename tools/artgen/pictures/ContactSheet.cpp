/*
 * Turns a resource folder into numbered PNG pages of labelled thumbnails. Each listed atlas is cut
 * into frames with the help of its plist, each frame is rebuilt at its untrimmed size, and loose
 * pictures are gathered into one last section. The sections then go to the page builder, which
 * packs thumbnails into cells, spreads whole sections over pages and draws them with Cairo.
 * Thumbnails hold bare pointers to their pictures, so the list that owns the pictures has to
 * outlive the drawing.
 */
#include "tools/artgen/pictures/ContactSheet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <pugixml.hpp>

#include "tools/artgen/pictures/Draw.h"
#include "tools/artgen/pictures/Pictures.h"

namespace artgen::pic {

namespace {

constexpr int kLabel = 14;   // label strip under each picture
constexpr int kHeader = 30;  // section title strip

// Draws text centred on x with its baseline at y, shrinking it in 8% steps until it is at most
// maxW wide.
void label(cairo_t* cr, const std::string& text, double x, double y, double maxW, double size,
           Color c) {
    cairo_save(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    double s = size;
    cairo_text_extents_t e;
    for (;;) {
        cairo_set_font_size(cr, s);
        cairo_text_extents(cr, text.c_str(), &e);
        // Below size 6 the shrinking stops even if the text is still too wide: from 10 the last
        // size tried is about 5.58, after seven steps.
        if (e.x_advance <= maxW || s < 6) break;
        s *= 0.92;
    }
    cairo_move_to(cr, x - e.x_advance / 2, y);
    setColor(cr, c);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
}

// Picks the cell column/row layout of one section: a simple row-major flow with multi-cell
// thumbs, wrapping when a row is full.
struct Slot {
    int col, row, span;
};

// First fit: the search restarts at row 0 for each thumb, so a small one can fill a gap left
// beside a bigger one. Slots come out in the order of s.thumbs, which contactPages relies on to
// pair them by index. columns must be at least 1.
std::vector<Slot> flow(const Section& s, int columns, int* rows) {
    std::vector<Slot> out;
    std::vector<std::vector<bool>> used;
    auto isFree = [&](int c, int r, int span) {
        if (c + span > columns) return false;
        for (int y = r; y < r + span; ++y) {
            // Rows not yet allocated count as free.
            if (y >= static_cast<int>(used.size())) continue;
            for (int x = c; x < c + span; ++x)
                if (used[y][x]) return false;
        }
        return true;
    };
    int maxRow = 0;
    for (const Thumb& t : s.thumbs) {
        // A span wider than the grid would fail the column test in each row and the search would
        // not end.
        const int span = std::min(t.span, columns);
        // Needs no upper bound, because the first row past the allocated ones has room at column
        // 0.
        for (int r = 0;; ++r) {
            bool placed = false;
            for (int c = 0; c < columns; ++c) {
                if (!isFree(c, r, span)) continue;
                while (static_cast<int>(used.size()) < r + span)
                    used.emplace_back(static_cast<size_t>(columns), false);
                for (int y = r; y < r + span; ++y)
                    for (int x = c; x < c + span; ++x) used[y][x] = true;
                out.push_back({c, r, span});
                // Tracks the bottom edge: a span of 3 placed at row 2 makes 5 rows.
                maxRow = std::max(maxRow, r + span);
                placed = true;
                break;
            }
            if (placed) break;
        }
    }
    *rows = maxRow;
    return out;
}

}  // namespace

// Sections are not split across pages, so one taller than maxHeight gets a page taller than that.
// Each page is cropped to the height of its sections.
std::vector<Image> contactPages(const std::vector<Section>& sections, int cell, int columns,
                                int maxHeight, double zoom) {
    struct Block {
        const Section* s;
        std::vector<Slot> slots;
        int height;
    };
    std::vector<Block> blocks;
    for (const Section& s : sections) {
        int rows = 0;
        auto slots = flow(s, columns, &rows);
        // With cells of 88, five rows take 30 + 5 * (88 + 14) = 540 pixels.
        blocks.push_back({&s, slots, kHeader + rows * (cell + kLabel)});
    }
    // Pages point into blocks, which must not grow from here on.
    std::vector<std::vector<const Block*>> pages(1);
    int h = 0;
    for (const Block& b : blocks) {
        // The h > 0 test keeps an oversized section from leaving an empty page before it.
        if (h > 0 && h + b.height > maxHeight) {
            pages.emplace_back();
            h = 0;
        }
        pages.back().push_back(&b);
        h += b.height;
    }
    std::vector<Image> out;
    const int width = columns * cell;
    for (const auto& page : pages) {
        int ph = 0;
        for (const Block* b : page) ph += b->height;
        // With no sections the single page has height 0, so it is raised to one pixel.
        Image img(width, std::max(1, ph));
        Canvas c(img);
        setColor(c, hex(0x6E6470));
        cairo_paint(c);
        int y0 = 0;
        for (const Block* b : page) {
            cairo_rectangle(c, 0, y0, width, kHeader);
            setColor(c, hex(0x3A3040));
            cairo_fill(c);
            label(c, b->s->title, width / 2.0, y0 + 21, width - 20, 16, pal::kWhite);
            const int top = y0 + kHeader;
            for (size_t i = 0; i < b->slots.size(); ++i) {
                const Slot& sl = b->slots[i];
                const Thumb& t = b->s->thumbs[i];
                const double x = sl.col * cell, y = top + sl.row * (cell + kLabel);
                const double w = sl.span * cell;
                // A tile swallows the label strips between its rows and leaves the last one free:
                // a span of 2 with cells of 88 is 2 * 102 - 14 = 190 high and 176 wide.
                const double hh = sl.span * (cell + kLabel) - kLabel;
                cairo_save(c);
                roundRect(c, x + 2, y + 2, w - 4, hh - 4, 6);
                setColor(c, hex(0x938999));
                cairo_fill_preserve(c);
                // Keeps the picture inside the rounded tile. The label lies below the tile, so it
                // is drawn after the restore lifts this clip.
                cairo_clip(c);
                const Image& im = *t.image;
                const double avail = std::min(w, hh) - 8;
                // Fits the picture into a square: with 80 pixels available, a 160x40 picture gets
                // min(0.5, 2) = 0.5. The next line caps the factor at zoom, so small pictures are
                // not blown up.
                double s = std::min(avail / im.width(), avail / im.height());
                s = std::min(s, zoom);
                paintCentered(c, im, x + w / 2, y + hh / 2, s);
                cairo_restore(c);
                label(c, t.label, x + w / 2, y + hh + kLabel - 4, w - 4, 10, hex(0xF4ECF6));
            }
            y0 += b->height;
        }
        out.push_back(std::move(img));
    }
    return out;
}

}  // namespace artgen::pic

namespace artgen {

namespace {

struct Geometry {
    double v[4] = {0, 0, 0, 0};
};

// Flattens nested braces into one comma list: "{{2,3},{40,50}}" gives 2, 3, 40, 50, and "{64,48}"
// gives 64, 48 with the other two left at 0.
Geometry parseNumbers(const std::string& s) {
    Geometry g;
    std::string clean;
    for (char ch : s)
        if (ch != '{' && ch != '}' && ch != ' ') clean += ch;
    size_t i = 0, start = 0;
    while (i < 4 && start <= clean.size()) {
        const size_t end = clean.find(',', start);
        g.v[i++] = std::atof(clean.substr(start, end - start).c_str());
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return g;
}

// Orders "x2" before "x10".
bool naturalLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Two digit runs are compared as numbers, which must fit a long or std::stol throws. The
        // casts are needed because std::isdigit is undefined for negative char values.
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ie = i, je = j;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
            const long na = std::stol(a.substr(i, ie - i)), nb = std::stol(b.substr(j, je - j));
            if (na != nb) return na < nb;
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // One name has run out, so the one with less left comes first; equal remainders give false, as
    // sorting requires.
    return a.size() - i < b.size() - j;
}

// A plist dict is a flat run of key, value, key, value, so the value is the sibling right after
// the matching key. If the key is absent the result is empty and *node stays untouched.
std::string valueAfter(const pugi::xml_node& dict, const char* key, pugi::xml_node* node) {
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
        if (std::string(k.text().get()) == key) {
            pugi::xml_node v = k.next_sibling();
            if (node) *node = v;
            return v.text().get();
        }
    }
    return {};
}

}  // namespace

// An unreadable plist or atlas ends the run before anything is written, while an unreadable loose
// picture is skipped. error may be null for the read failures.
bool writeContactSheets(const std::string& resourcesDir, const std::string& outDir,
                        std::string* error) {
    namespace fs = std::filesystem;
    using pic::Image;
    const std::string xhdpi = resourcesDir + "/xhdpi";
    // Sets the order of the sections and also serves below to keep these atlases out of the loose
    // pictures.
    const char* sheetOrder[] = {"fruit", "fruit2", "fruit3", "UI",   "UI2", "UI3",
                                "UI4",   "UI5",    "shop",   "help", "map", "stageUI"};
    // Owns the pictures behind the Thumb pointers. Holding them by unique_ptr keeps their
    // addresses fixed while the vector grows.
    std::vector<std::unique_ptr<Image>> keep;
    std::vector<pic::Section> sections;
    for (const char* sheet : sheetOrder) {
        pugi::xml_document doc;
        const std::string plist = xhdpi + "/" + sheet + ".plist";
        if (!doc.load_file(plist.c_str())) {
            if (error) *error = "cannot read " + plist;
            return false;
        }
        Image atlas = pic::readPng(xhdpi + "/" + sheet + ".png");
        if (atlas.empty()) {
            if (error) *error = std::string("cannot read atlas of ") + sheet;
            return false;
        }
        pugi::xml_node root = doc.child("plist").child("dict");
        pugi::xml_node frames;
        valueAfter(root, "frames", &frames);
        pic::Section sec{std::string(sheet) + ".png  (" + std::to_string(atlas.width()) + "x" +
                             std::to_string(atlas.height()) + ")",
                         {}};
        for (pugi::xml_node k = frames.child("key"); k; k = k.next_sibling("key")) {
            pugi::xml_node d = k.next_sibling("dict");
            // frame is the place and size inside the atlas, sourceColorRect the place of that
            // piece in the full picture, and sourceSize the full picture's size.
            const Geometry f = parseNumbers(valueAfter(d, "frame", nullptr));
            const Geometry src = parseNumbers(valueAfter(d, "sourceColorRect", nullptr));
            const Geometry size = parseNumbers(valueAfter(d, "sourceSize", nullptr));
            auto img =
                std::make_unique<Image>(static_cast<int>(size.v[0]), static_cast<int>(size.v[1]));
            {
                pic::Canvas c(*img);
                // Without this clip, neighbouring frames of the atlas would show in the trimmed
                // margins.
                cairo_rectangle(c, src.v[0], src.v[1], f.v[2], f.v[3]);
                cairo_clip(c);
                // Shifts the atlas so the frame lands on its old place: a frame at (100,50) with a
                // source offset of (6,4) puts the atlas origin at (-94,-46).
                cairo_set_source_surface(c, atlas.surface(), src.v[0] - f.v[0], src.v[1] - f.v[1]);
                cairo_paint(c);
            }
            const int big = std::max(img->width(), img->height());
            // The longer side decides: up to 150 pixels takes 1 cell, 151 to 300 takes 2, more
            // takes 3.
            const int span = big > 300 ? 3 : big > 150 ? 2 : 1;
            sec.thumbs.push_back({k.text().get(), img.get(), span});
            keep.push_back(std::move(img));
        }
        // Big thumbs go first so that flow can fill the gaps beside them with small ones.
        std::stable_sort(sec.thumbs.begin(), sec.thumbs.end(),
                         [](const pic::Thumb& a, const pic::Thumb& b) {
                             if (a.span != b.span) return a.span > b.span;
                             return naturalLess(a.label, b.label);
                         });
        sections.push_back(std::move(sec));
    }
    // Plain pictures and the atlases of numbers and the bitmap font.
    pic::Section plain{"files in xhdpi/, numbers/, font/", {}};
    std::vector<std::string> files;
    for (const char* dir : {"xhdpi", "numbers", "font"}) {
        // With the error code, a folder that cannot be opened yields no entries instead of
        // throwing.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(resourcesDir + "/" + dir, ec)) {
            const std::string name = e.path().filename().string();
            const std::string ext = e.path().extension().string();
            if (ext != ".png" && ext != ".jpg") continue;
            bool isSheet = false;
            for (const char* s : sheetOrder) isSheet = isSheet || name == std::string(s) + ".png";
            if (!isSheet) files.push_back(std::string(dir) + "/" + name);
        }
    }
    // Directory order is unspecified, so sorting keeps the pages the same from run to run.
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) {
        const bool jpeg = f.size() > 4 && f.compare(f.size() - 4, 4, ".jpg") == 0;
        auto img = std::make_unique<Image>(jpeg ? pic::readJpeg(resourcesDir + "/" + f)
                                                : pic::readPng(resourcesDir + "/" + f));
        if (img->empty()) continue;
        plain.thumbs.push_back({f, img.get(), 3});
        keep.push_back(std::move(img));
    }
    sections.push_back(std::move(plain));

    // Pages are 16 * 88 = 1408 pixels wide.
    const std::vector<Image> pages = pic::contactPages(sections, 88, 16, 1700);
    if (!pic::makeDirs(outDir, error)) return false;
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string path = outDir + "/art-contact-sheet-" + std::to_string(i + 1) + ".png";
        if (!pic::writePalettePng(pages[i], path, error)) return false;
    }
    return true;
}

}  // namespace artgen
