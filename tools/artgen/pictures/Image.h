#pragma once
// A premultiplied ARGB32 picture backed by a cairo image surface, plus the pixel operations the
// picture families share: blur-based shadows, trimming and PNG encoding.

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace artgen::pic {

class Image {
  public:
    Image() = default;
    Image(int w, int h);  // fully transparent
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Image(Image&& o) noexcept;
    Image& operator=(Image&& o) noexcept;

    bool empty() const { return s_ == nullptr; }
    int width() const { return w_; }
    int height() const { return h_; }
    cairo_surface_t* surface() const { return s_; }

    // Direct pixel access (premultiplied 0xAARRGGBB). Call flush() before reading after cairo
    // drawing and markDirty() after writing, so cairo's caches stay right.
    uint32_t* row(int y);
    const uint32_t* row(int y) const;
    void flush() const;
    void markDirty();

    Image clone() const;

  private:
    cairo_surface_t* s_ = nullptr;
    int w_ = 0;
    int h_ = 0;
};

// A cairo context on an image, destroyed with the scope.
class Canvas {
  public:
    explicit Canvas(Image& img);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    cairo_t* cr() const { return cr_; }
    operator cairo_t*() const { return cr_; }

  private:
    cairo_t* cr_;
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Bounding box of the pixels with non-zero alpha; an empty box for a fully transparent image.
Rect opaqueBounds(const Image& img);

// Copy of a region of an image.
Image crop(const Image& img, const Rect& r);

// Gaussian-like blur (three box passes) of the alpha channel, tinted with a colour: the result is
// the soft shadow of the picture's shape, of the same size.
Image shadowOf(const Image& img, double radius, double r, double g, double b, double a);

// Blurs all four channels in place (three box passes).
void blurImage(Image& img, double radius);

// Multiplies the alpha of every pixel by `a` (0..1).
void fadeImage(Image& img, double a);

// Writes a PNG. With `keepAlpha` false, the alpha channel is dropped (opaque pictures).
// Returns false and fills `error` on failure.
bool writePng(const Image& img, const std::string& path, bool keepAlpha, std::string* error);

// Writes an opaque picture as an 8-bit palette PNG (256 colours chosen by median cut), for
// previews where file size matters more than exact colours.
bool writePalettePng(const Image& img, const std::string& path, std::string* error);

// Writes an opaque picture as a baseline JPEG of the given quality (1-100).
bool writeJpeg(const Image& img, const std::string& path, int quality, std::string* error);

// PNG bytes in memory.
std::vector<unsigned char> encodePng(const Image& img, bool keepAlpha);

// Reads a JPEG written by writeJpeg (an opaque image), an empty image when unreadable.
Image readJpeg(const std::string& path);

// Reads a PNG written by cairo or by writePng; an empty image on failure.
Image readPng(const std::string& path);

bool writeFile(const std::string& path, const std::string& data, std::string* error);
bool makeDirs(const std::string& path, std::string* error);

}  // namespace artgen::pic
