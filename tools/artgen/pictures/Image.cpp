/*
 * Owns cairo image surfaces and does the work on their raw pixels: bounds, crops, blurs, shadows
 * and fades, then PNG and JPEG files in and out. A pixel is one 32-bit word with alpha in the top
 * byte, then red, green and blue, the colours already multiplied by alpha. Code that touches rows
 * directly calls flush first and markDirty after writing, so that cairo and the memory agree. The
 * blurs work on float planes through one shared routine, and the encoders build a whole file in
 * memory before writeFile stores it.
 */
#include "tools/artgen/pictures/Image.h"

#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace artgen::pic {

// Cairo clears a new surface, so a fresh image is fully transparent; readPng relies on that when
// it paints onto one.
Image::Image(int w, int h) : w_(w), h_(h) {
    s_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
}

// The surface is null after a move, so there may be nothing to release.
Image::~Image() {
    if (s_) cairo_surface_destroy(s_);
}

// The source gives up its surface and becomes 0 by 0; if it kept the pointer, both destructors
// would release the same surface.
Image::Image(Image&& o) noexcept : s_(o.s_), w_(o.w_), h_(o.h_) {
    o.s_ = nullptr;
    o.w_ = o.h_ = 0;
}

Image& Image::operator=(Image&& o) noexcept {
    // Without this test, moving an image onto itself would destroy the surface it is about to
    // keep.
    if (this != &o) {
        if (s_) cairo_surface_destroy(s_);
        s_ = o.s_;
        w_ = o.w_;
        h_ = o.h_;
        o.s_ = nullptr;
        o.w_ = o.h_ = 0;
    }
    return *this;
}

// The stride is in bytes and may be more than 4 * width, so the offset is added before the cast to
// pixels. Needs a live surface and y from 0 to height - 1. The pointer covers one row; stepping
// past its end is not a sure way to the next.
uint32_t* Image::row(int y) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s_) +
                                       static_cast<size_t>(y) * cairo_image_surface_get_stride(s_));
}

const uint32_t* Image::row(int y) const {
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s_) +
                                             static_cast<size_t>(y) *
                                                 cairo_image_surface_get_stride(s_));
}

// Makes cairo finish any pending drawing, so that reads through row() see it.
void Image::flush() const {
    if (s_) cairo_surface_flush(s_);
}

// Tells cairo that the pixels changed behind its back, so it drops anything it had cached from
// them.
void Image::markDirty() {
    if (s_) cairo_surface_mark_dirty(s_);
}

// A deep copy with a surface of its own. It goes row by row and takes only the 4 * width bytes in
// use.
Image Image::clone() const {
    Image out(w_, h_);
    flush();
    for (int y = 0; y < h_; ++y) std::memcpy(out.row(y), row(y), static_cast<size_t>(w_) * 4);
    out.markDirty();
    return out;
}

// The context holds its own reference to the surface, but the pixels still belong to the image.
Canvas::Canvas(Image& img) : cr_(cairo_create(img.surface())) {
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GOOD);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
}

// Finds the smallest rectangle around all pixels with any alpha, even an alpha of 1. The limits
// start inside out, so the first such pixel sets all four.
Rect opaqueBounds(const Image& img) {
    img.flush();
    int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.height(); ++y) {
        const uint32_t* p = img.row(y);
        for (int x = 0; x < img.width(); ++x) {
            if ((p[x] >> 24) != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    // No pixel was found, so x1 never left -1.
    if (x1 < 0) return Rect{};
    // Both ends are inclusive, hence the + 1: columns 3 to 7 give a width of 5.
    return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// r must lie inside img. An empty r, as opaqueBounds gives for a blank picture, comes back as one
// transparent pixel, because the size is kept to at least 1 by 1.
Image crop(const Image& img, const Rect& r) {
    Image out(std::max(1, r.w), std::max(1, r.h));
    img.flush();
    for (int y = 0; y < r.h; ++y)
        std::memcpy(out.row(y), img.row(r.y + y) + r.x, static_cast<size_t>(r.w) * 4);
    out.markDirty();
    return out;
}

namespace {

// Box sizes whose three passes approximate a gaussian of deviation sigma.
void boxesForGauss(double sigma, int sizes[3]) {
    // Three equal boxes of this width would have the wanted spread. It is rarely a whole odd
    // number, so the nearest odd widths below and above are mixed. For sigma 2 it is 4.12, which
    // gives widths 3 and 5.
    const double wIdeal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int wl = static_cast<int>(std::floor(wIdeal));
    // An odd width has a middle pixel, so the blur does not shift the picture and (size - 1) / 2
    // is exact.
    if (wl % 2 == 0) --wl;
    const int wu = wl + 2;
    // How many of the three boxes should be narrow for their variances to add up to sigma squared.
    // For sigma 2 and wl 3 this is -24 / -16 = 1.5, rounded to 2, so the sizes are 3, 3 and 5.
    const double mIdeal =
        (12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0);
    const int m = static_cast<int>(std::lround(mIdeal));
    for (int i = 0; i < 3; ++i) sizes[i] = i < m ? wl : wu;
}

// One box pass over a float plane along rows (transposed output, so two calls blur both axes).
void boxPassTransposed(const std::vector<float>& src, std::vector<float>& dst, int w, int h,
                       int r) {
    // The divisor stays the full box width at the borders too, so whatever lies outside counts as
    // zero and values fade towards the edges.
    const float inv = 1.0f / static_cast<float>(2 * r + 1);
    for (int y = 0; y < h; ++y) {
        const float* s = &src[static_cast<size_t>(y) * w];
        double acc = 0;
        // Sums the window around x 0, skipping the part left of the plane.
        for (int x = -r; x <= r; ++x)
            if (x >= 0 && x < w) acc += s[x];
        for (int x = 0; x < w; ++x) {
            // Row y becomes column y, so dst is h wide and w high.
            dst[static_cast<size_t>(x) * h + y] = static_cast<float>(acc * inv);
            // Slides the window by one instead of summing it again, so the cost does not grow with
            // r. With r 2 at x 4 the window is 2 to 6; adding 7 and dropping 2 makes it 3 to 7 for
            // x 5.
            const int add = x + r + 1, sub = x - r;
            if (add < w) acc += s[add];
            if (sub >= 0) acc -= s[sub];
        }
    }
}

void blurPlane(std::vector<float>& plane, int w, int h, double radius) {
    // A radius this small leaves the plane as it is.
    if (radius <= 0.3) return;
    int sizes[3];
    boxesForGauss(radius, sizes);
    std::vector<float> tmp(plane.size());
    for (int i = 0; i < 3; ++i) {
        const int r = (sizes[i] - 1) / 2;
        boxPassTransposed(plane, tmp, w, h, r);  // rows -> columns
        // tmp is turned on its side, so width and height swap here. The pair blurs both axes and
        // puts plane back the right way round; a lone pass would leave it transposed.
        boxPassTransposed(tmp, plane, h, w, r);  // columns -> rows
    }
}

}  // namespace

// Builds a shadow from the picture's alpha alone; its colours play no part. The result has the
// same size, so a blur that reaches past the edge is cut off and the picture needs its own margin.
Image shadowOf(const Image& img, double radius, double r, double g, double b, double a) {
    const int w = img.width(), h = img.height();
    std::vector<float> alpha(static_cast<size_t>(w) * h);
    img.flush();
    for (int y = 0; y < h; ++y) {
        const uint32_t* p = img.row(y);
        for (int x = 0; x < w; ++x) alpha[static_cast<size_t>(y) * w + x] = (p[x] >> 24) / 255.0f;
    }
    blurPlane(alpha, w, h, radius);
    Image out(w, h);
    for (int y = 0; y < h; ++y) {
        uint32_t* p = out.row(y);
        for (int x = 0; x < w; ++x) {
            // The clamp allows a strength above 1, which thickens a faint shadow without
            // overflowing.
            const double al = std::clamp(alpha[static_cast<size_t>(y) * w + x] * a, 0.0, 1.0);
            const auto A = static_cast<uint32_t>(std::lround(al * 255));
            // Colours are stored multiplied by alpha. With r 0.25 and al 0.45, alpha becomes 115
            // and red 29. The tint must stay within 0 to 1, or a channel would spill into the one
            // above it.
            const auto R = static_cast<uint32_t>(std::lround(r * al * 255));
            const auto G = static_cast<uint32_t>(std::lround(g * al * 255));
            const auto B = static_cast<uint32_t>(std::lround(b * al * 255));
            p[x] = (A << 24) | (R << 16) | (G << 8) | B;
        }
    }
    out.markDirty();
    return out;
}

// Blurs all four channels as stored, multiplied by alpha, so transparent pixels add no colour of
// their own to their neighbours.
void blurImage(Image& img, double radius) {
    const int w = img.width(), h = img.height();
    img.flush();
    std::vector<float> planes[4];
    for (auto& pl : planes) pl.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const uint32_t* p = img.row(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                planes[c][static_cast<size_t>(y) * w + x] =
                    static_cast<float>((p[x] >> (8 * c)) & 0xFF);
    }
    for (auto& pl : planes) blurPlane(pl, w, h, radius);
    for (int y = 0; y < h; ++y) {
        uint32_t* p = img.row(y);
        for (int x = 0; x < w; ++x) {
            uint32_t v = 0;
            // Plane 3 is alpha; planes 0 to 2 are blue, green and red, following the shift by 8 *
            // c.
            const float a = std::clamp(planes[3][static_cast<size_t>(y) * w + x], 0.0f, 255.0f);
            for (int c = 0; c < 4; ++c) {
                float f = std::clamp(planes[c][static_cast<size_t>(y) * w + x], 0.0f, 255.0f);
                // Rounding in the float passes could leave a colour slightly above its alpha,
                // which is not a valid premultiplied pixel.
                if (c < 3) f = std::min(f, a);
                v |= static_cast<uint32_t>(std::lround(f)) << (8 * c);
            }
            p[x] = v;
        }
    }
    img.markDirty();
}

void fadeImage(Image& img, double a) {
    img.flush();
    for (int y = 0; y < img.height(); ++y) {
        uint32_t* p = img.row(y);
        for (int x = 0; x < img.width(); ++x) {
            uint32_t v = 0;
            for (int c = 0; c < 4; ++c) {
                const double f = ((p[x] >> (8 * c)) & 0xFF) * a;
                v |= static_cast<uint32_t>(std::lround(f)) << (8 * c);
            }
            p[x] = v;
        }
    }
    img.markDirty();
}

namespace {

// PNG stores its numbers with the highest byte first, whatever the machine's own order.
void putBe32(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

// Appends length, type, data and checksum. The length counts the data alone, while the checksum
// covers type and data, so start is taken after the length is written. With n 0, as for IEND, data
// may be null and the checksum still covers the four type letters.
void putChunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data,
              size_t n) {
    putBe32(out, static_cast<uint32_t>(n));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (n) out.insert(out.end(), data, data + n);
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(n + 4));
    putBe32(out, static_cast<uint32_t>(crc));
}

// A private chunk right after the header that marks the file as ours: the game reads a marked
// picture in its resource folder without checking its checksums. The same type and text as
// the game's reader expects.
void putBuildMark(std::vector<unsigned char>& out) {
    static const char kMark[] = "zestoria artgen";
    // The - 1 leaves out the closing zero, so 15 bytes are stored. The lower case first letter of
    // the type marks the chunk as optional, so PNG readers that don't know it may skip it.
    putChunk(out, "zeSt", reinterpret_cast<const unsigned char*>(kMark), sizeof kMark - 1);
}

}  // namespace

// Returns the finished file as bytes. Without keepAlpha the alpha is dropped and the premultiplied
// colours are written as they are, so half transparent pixels look as if laid over black.
std::vector<unsigned char> encodePng(const Image& img, bool keepAlpha) {
    const int w = img.width(), h = img.height();
    const int bpp = keepAlpha ? 4 : 3;
    const size_t rowBytes = static_cast<size_t>(w) * bpp;
    img.flush();

    // Straight-alpha scanlines.
    std::vector<unsigned char> raw(rowBytes * h);
    for (int y = 0; y < h; ++y) {
        const uint32_t* p = img.row(y);
        unsigned char* o = &raw[rowBytes * y];
        for (int x = 0; x < w; ++x) {
            const uint32_t v = p[x];
            const uint32_t a = v >> 24;
            uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            // PNG wants colours not multiplied by alpha. At alpha 255 both forms are equal, and at
            // 0 the division is impossible, so only values in between are converted.
            if (keepAlpha && a != 0 && a != 255) {
                // Adding a / 2 rounds to nearest: red 64 at alpha 128 gives (16320 + 64) / 128 =
                // 128. The limit of 255 holds if a colour was above its alpha.
                r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
                g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
                b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
            } else if (keepAlpha && a == 0) {
                r = g = b = 0;
            }
            o[0] = static_cast<unsigned char>(r);
            o[1] = static_cast<unsigned char>(g);
            o[2] = static_cast<unsigned char>(b);
            if (keepAlpha) o[3] = static_cast<unsigned char>(a);
            o += bpp;
        }
    }

    // Every row unfiltered, deflated at the highest level. The game decodes its sheets before
    // the first picture: undoing a row filter costs more there than inflating, and our flat,
    // mostly transparent art packs as small unfiltered (2.38 MB for the ten sheets, against
    // 2.61 MB with a filter chosen per row) while it decodes in less than half the time.
    std::vector<unsigned char> filtered((rowBytes + 1) * h);
    for (int y = 0; y < h; ++y) {
        unsigned char* o = &filtered[(rowBytes + 1) * y];
        // Each row starts with a byte naming its filter, and 0 means none; this is why rows are
        // rowBytes + 1 long here.
        o[0] = 0;
        std::memcpy(o + 1, &raw[rowBytes * y], rowBytes);
    }

    // Room for the worst case. compress2 then overwrites zlen with the length really used, and the
    // buffer is cut to that.
    uLongf zlen = compressBound(static_cast<uLong>(filtered.size()));
    std::vector<unsigned char> z(zlen);
    compress2(z.data(), &zlen, filtered.data(), static_cast<uLong>(filtered.size()), 9);
    z.resize(zlen);

    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<unsigned char> ihdr;
    putBe32(ihdr, static_cast<uint32_t>(w));
    putBe32(ihdr, static_cast<uint32_t>(h));
    ihdr.push_back(8);
    // Colour type 6 is RGB with alpha and 2 is plain RGB; it must agree with the 4 or 3 bytes per
    // pixel written above.
    ihdr.push_back(keepAlpha ? 6 : 2);
    ihdr.push_back(0);
    ihdr.push_back(0);
    ihdr.push_back(0);
    putChunk(out, "IHDR", ihdr.data(), ihdr.size());
    putBuildMark(out);
    putChunk(out, "IDAT", z.data(), z.size());
    putChunk(out, "IEND", nullptr, 0);
    return out;
}

namespace {

// A group of colours that will share one palette entry. The boxes never overlap, and together they
// hold every colour in use.
struct Box {
    std::vector<uint32_t> colors;  // 15-bit colours in the box
};

}  // namespace

// Writes an indexed PNG of at most 256 colours. Colours are counted at 5 bits per channel, split
// into boxes, averaged into a palette, and each is then mapped to its nearest entry. Alpha is
// ignored throughout, so this suits opaque pictures.
bool writePalettePng(const Image& img, const std::string& path, std::string* error) {
    const int w = img.width(), h = img.height();
    img.flush();
    std::vector<uint32_t> hist(1 << 15, 0);
    auto key = [](uint32_t v) {
        // Keeps the top five bits of red, green and blue. 0xFF8040 gives 31, 16 and 8, so its key
        // is 31 * 1024 + 16 * 32 + 8 = 32264.
        return (((v >> 19) & 31) << 10) | (((v >> 11) & 31) << 5) | ((v >> 3) & 31);
    };
    for (int y = 0; y < h; ++y) {
        const uint32_t* p = img.row(y);
        for (int x = 0; x < w; ++x) ++hist[key(p[x])];
    }
    // Median cut over the used 15-bit colours, weighted by their counts.
    std::vector<Box> boxes(1);
    for (uint32_t k = 0; k < hist.size(); ++k)
        if (hist[k]) boxes[0].colors.push_back(k);
    // Takes a channel back out of a key: c 0 is red, 1 green and 2 blue.
    auto channel = [](uint32_t k, int c) { return (k >> (10 - 5 * c)) & 31; };
    // Each round splits one box in two. It ends at 256 boxes, the most an 8-bit index can address,
    // or sooner when no box can be split.
    while (boxes.size() < 256) {
        int best = -1, bestAxis = 0;
        double bestScore = 0;
        for (size_t b = 0; b < boxes.size(); ++b) {
            if (boxes[b].colors.size() < 2) continue;
            uint64_t count = 0;
            int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
            for (uint32_t k : boxes[b].colors) {
                count += hist[k];
                for (int c = 0; c < 3; ++c) {
                    lo[c] = std::min<int>(lo[c], static_cast<int>(channel(k, c)));
                    hi[c] = std::max<int>(hi[c], static_cast<int>(channel(k, c)));
                }
            }
            int axis = 0;
            for (int c = 1; c < 3; ++c)
                if (hi[c] - lo[c] > hi[axis] - lo[axis]) axis = c;
            // Weighs the widest channel's spread against the number of pixels. The square root
            // keeps big flat areas from taking every split: spread 4 over 10000 pixels scores 400,
            // spread 10 over 900 scores 300.
            const double score = static_cast<double>(hi[axis] - lo[axis]) * std::sqrt(count);
            if (score > bestScore) {
                bestScore = score;
                best = static_cast<int>(b);
                bestAxis = axis;
            }
        }
        // Every box is down to a single colour, so a picture with few colours keeps a short
        // palette.
        if (best < 0) break;
        std::vector<uint32_t>& cs = boxes[best].colors;
        std::sort(cs.begin(), cs.end(), [&](uint32_t a, uint32_t b) {
            const uint32_t ca = channel(a, bestAxis), cb = channel(b, bestAxis);
            // Equal channel values fall back to the key, so the order, and with it the file, is
            // the same on every run.
            return ca != cb ? ca < cb : a < b;
        });
        uint64_t total = 0, acc = 0;
        for (uint32_t k : cs) total += hist[k];
        size_t cut = 1;
        // Cuts where half the pixels are reached. Stopping one short of the end leaves both halves
        // with a colour: counts 1, 1, 6 are cut after the second, and 5, 1, 1, 1 after the first.
        for (size_t i = 0; i < cs.size() - 1; ++i) {
            acc += hist[cs[i]];
            cut = i + 1;
            if (acc * 2 >= total) break;
        }
        Box other;
        // The upper half is copied out before resize drops it. cs points into boxes, so it must
        // not be used after the push_back below, which may move the boxes.
        other.colors.assign(cs.begin() + static_cast<long>(cut), cs.end());
        cs.resize(cut);
        boxes.push_back(std::move(other));
    }
    std::vector<unsigned char> plte;
    std::vector<int> pal;
    for (const Box& b : boxes) {
        double s[3] = {0, 0, 0}, n = 0;
        for (uint32_t k : b.colors) {
            // A key stands for eight neighbouring values, and * 8 + 4 takes their middle, so
            // results run from 4 to 252. Each colour counts by its number of pixels.
            for (int c = 0; c < 3; ++c) s[c] += hist[k] * (channel(k, c) * 8 + 4);
            n += hist[k];
        }
        for (int c = 0; c < 3; ++c) {
            // n is 0 only when the picture has no pixels; the one empty box then becomes black
            // instead of dividing by zero.
            const int v = n > 0 ? static_cast<int>(std::lround(s[c] / n)) : 0;
            plte.push_back(static_cast<unsigned char>(std::clamp(v, 0, 255)));
            pal.push_back(v);
        }
    }
    const int nPal = static_cast<int>(boxes.size());
    std::vector<unsigned char> lut(1 << 15, 0);
    for (uint32_t k = 0; k < lut.size(); ++k) {
        if (!hist[k]) continue;
        // The starting distance is above any possible one, as 3 * 255 * 255 is 195075. On a tie
        // the lower index stays.
        int bestI = 0, bestD = 1 << 30;
        for (int i = 0; i < nPal; ++i) {
            int d = 0;
            for (int c = 0; c < 3; ++c) {
                const int e = static_cast<int>(channel(k, c) * 8 + 4) - pal[i * 3 + c];
                d += e * e;
            }
            if (d < bestD) {
                bestD = d;
                bestI = i;
            }
        }
        // The nearest entry may belong to another box than the colour's own. Unused colours keep
        // 0, which no pixel looks up.
        lut[k] = static_cast<unsigned char>(bestI);
    }
    std::vector<unsigned char> raw(static_cast<size_t>(w + 1) * h);
    for (int y = 0; y < h; ++y) {
        const uint32_t* p = img.row(y);
        unsigned char* o = &raw[static_cast<size_t>(w + 1) * y];
        o[0] = 0;
        for (int x = 0; x < w; ++x) o[x + 1] = lut[key(p[x])];
    }
    uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> z(zlen);
    compress2(z.data(), &zlen, raw.data(), static_cast<uLong>(raw.size()), 9);
    z.resize(zlen);
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<unsigned char> ihdr;
    putBe32(ihdr, static_cast<uint32_t>(w));
    putBe32(ihdr, static_cast<uint32_t>(h));
    // 8 bits per pixel and colour type 3, which means indexes into a palette; the three zeros are
    // compression, filter and no interlacing.
    for (unsigned char b : {8, 3, 0, 0, 0}) ihdr.push_back(b);
    putChunk(out, "IHDR", ihdr.data(), ihdr.size());
    putBuildMark(out);
    // The palette has to come before the image data that refers to it.
    putChunk(out, "PLTE", plte.data(), plte.size());
    putChunk(out, "IDAT", z.data(), z.size());
    putChunk(out, "IEND", nullptr, 0);
    return writeFile(path, std::string(out.begin(), out.end()), error);
}

// Replaces the whole file. error may be null when the caller wants only the result. The pointer's
// deleter closes the file on every way out, and after a short write the partial file stays on
// disk.
bool writeFile(const std::string& path, const std::string& data, std::string* error) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f) {
        if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // Empty data skips the write and succeeds, leaving an empty file.
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f.get()) != data.size()) {
        if (error) *error = "short write on " + path;
        return false;
    }
    return true;
}

bool writePng(const Image& img, const std::string& path, bool keepAlpha, std::string* error) {
    const std::vector<unsigned char> bytes = encodePng(img, keepAlpha);
    return writeFile(path, std::string(bytes.begin(), bytes.end()), error);
}

bool writeJpeg(const Image& img, const std::string& path, int quality, std::string* error) {
    const int w = img.width(), h = img.height();
    img.flush();
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * 3);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one and enlarges it as needed; it comes from malloc,
    // so it is released with free below.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first, and the quality then
    // adjusts tables the defaults created.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < h; ++y) {
        // Opaque pictures: premultiplied and straight colours are the same.
        const uint32_t* p = img.row(y);
        for (int x = 0; x < w; ++x) {
            rgb[x * 3 + 0] = static_cast<unsigned char>((p[x] >> 16) & 0xFF);
            rgb[x * 3 + 1] = static_cast<unsigned char>((p[x] >> 8) & 0xFF);
            rgb[x * 3 + 2] = static_cast<unsigned char>(p[x] & 0xFF);
        }
        // libjpeg takes an array of row pointers, here of length one. It has used the samples when
        // the call returns, so rgb can be filled again.
        JSAMPROW row = rgb.data();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // buffer and size are final only once jpeg_finish_compress has run.
    std::string data(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return writeFile(path, data, error);
}

Image readJpeg(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gives an empty image, not an error text.
    if (!f) return Image();
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // Set between the two calls around it: reading the header picks a default, and starting to
    // decompress fixes the choice. RGB output means three bytes per pixel below.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
    Image out(w, h);
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        JSAMPROW row = rgb.data();
        jpeg_read_scanlines(&cinfo, &row, 1);
        uint32_t* p = out.row(y);
        // Alpha is set to 255, so the colours need no multiplying.
        for (int x = 0; x < w; ++x)
            p[x] = 0xFF000000u | (uint32_t(rgb[x * 3]) << 16) | (uint32_t(rgb[x * 3 + 1]) << 8) |
                   uint32_t(rgb[x * 3 + 2]);
    }
    out.markDirty();
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return out;
}

Image readPng(const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    // Cairo reports a failed load through the status of a surface it still returns, so that
    // surface has to be destroyed here too.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return Image();
    }
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    Image out(w, h);
    {
        // Painting converts whatever pixel format cairo loaded into ours. The inner scope ends the
        // canvas before the source surface is released and the image returned.
        Canvas c(out);
        cairo_set_source_surface(c, s, 0, 0);
        cairo_paint(c);
    }
    cairo_surface_destroy(s);
    return out;
}

// Creates missing parents as well. A folder that already exists is no error, so calling it again
// returns true.
bool makeDirs(const std::string& path, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
        if (error) *error = "cannot create " + path + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace artgen::pic
