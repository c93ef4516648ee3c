#pragma once
// Drawing vocabulary shared by all picture families: colours of the game's palette, paths,
// gradients, outlined text and the small glossy motifs (coins, stars, hearts, buttons) that
// recur on many pictures.

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "tools/artgen/pictures/Image.h"

namespace artgen::pic {

constexpr double kPi = 3.14159265358979323846;

struct Color {
    double r = 0, g = 0, b = 0, a = 1;
};

Color hex(uint32_t rgb, double a = 1.0);
Color mix(Color a, Color b, double t);
Color lighter(Color c, double t);
Color darker(Color c, double t);
Color alpha(Color c, double a);
void setColor(cairo_t* cr, Color c);

// The warm palette every picture draws from.
namespace pal {
inline const Color kWhite{1, 1, 1, 1};
inline const Color kBlack{0, 0, 0, 1};
inline const Color kCream = hex(0xFFF6E2);
inline const Color kCreamDark = hex(0xF7DDAE);
inline const Color kBrown = hex(0x7A3E17);
inline const Color kBrownDark = hex(0x4E230B);
inline const Color kOrange = hex(0xFF9A2E);
inline const Color kOrangeDark = hex(0xD9641A);
inline const Color kGold = hex(0xFFC93A);
inline const Color kGoldDark = hex(0xE08A12);
inline const Color kGreen = hex(0x5CC23A);
inline const Color kGreenDark = hex(0x2F8A22);
inline const Color kRed = hex(0xF0483C);
inline const Color kRedDark = hex(0xAE2222);
inline const Color kPink = hex(0xFF7BA8);
inline const Color kSky = hex(0x7FD0F5);
inline const Color kIce = hex(0xBFE9FF);
inline const Color kGrey = hex(0xA9A3A0);
inline const Color kPlum = hex(0x5B3560);
}  // namespace pal

using Stops = std::initializer_list<std::pair<double, Color>>;

// Gradient sources (set on the context; the pattern is released right away).
void setLinear(cairo_t* cr, double x0, double y0, double x1, double y1, Stops stops);
void setRadial(cairo_t* cr, double cx0, double cy0, double r0, double cx1, double cy1, double r1,
               Stops stops);

// Paths (they start a new sub-path; nothing is filled).
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r);
void circle(cairo_t* cr, double cx, double cy, double r);
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
// A star with rounded tips; `round` (0..1) softens the points.
void star(cairo_t* cr, double cx, double cy, double rOut, double rIn, int points, double rot,
          double round = 0.0);
void heart(cairo_t* cr, double cx, double cy, double size);

// Fill then stroke the current path.
void fillStroke(cairo_t* cr, Color fill, Color line, double width);

// A new image of the given size drawn by `fn`.
Image draw(int w, int h, const std::function<void(cairo_t*)>& fn);
// Adds a soft drop shadow beneath the existing content (same size; leave a margin for it).
void addShadow(Image& img, double blur, double dx, double dy, Color c);
// Adds a soft glow of colour c around the content.
void addGlow(Image& img, double blur, Color c, double strength = 1.0);
// Paints an image at (x, y) with an optional scale and opacity.
void paintImage(cairo_t* cr, const Image& img, double x, double y, double scale = 1.0,
                double opacity = 1.0);
// Paints an image centred at (cx, cy).
void paintCentered(cairo_t* cr, const Image& img, double cx, double cy, double scale = 1.0,
                   double opacity = 1.0, double rotation = 0.0);

// Text in the game's round bold face.
struct TextStyle {
    double size = 40;
    Color top = pal::kWhite;
    Color bottom = pal::kWhite;
    Color outline = pal::kBrown;
    double outlineWidth = 5;  // each side of the glyph
    Color shadow{0, 0, 0, 0.35};
    double shadowDy = 3;
    double lineGap = 1.12;  // line spacing, in font sizes
    bool gloss = false;     // soft white sheen over the upper half of the glyphs
    const char* face = "Comfortaa";
};

enum class Align { Left, Center, Right };

struct TextMetrics {
    double width = 0;   // widest line, ink
    double height = 0;  // cap top of the first line to baseline of the last
};

TextMetrics measureText(const std::string& text, const TextStyle& st);
// Largest size not above st.size at which the text fits in maxW × maxH (outline included).
double fitText(const std::string& text, const TextStyle& st, double maxW, double maxH);
// Draws (possibly multi-line, '\n') text; (x, cy): anchor point for the alignment and the
// vertical centre of the caps block.
void drawText(cairo_t* cr, const std::string& text, double x, double cy, const TextStyle& st,
              Align align = Align::Center);
// drawText, with shapes of the caller's added to the glyphs' outline, fill and shadow:
// `addShapes(cr, inkLeft, inkRight, baseline)` adds them to the path, given the first line's
// ink and baseline.
using TextShapes = std::function<void(cairo_t*, double, double, double)>;
void drawTextWith(cairo_t* cr, const std::string& text, double x, double cy, const TextStyle& st,
                  Align align, const TextShapes& addShapes);

// Deterministic random numbers (splitmix64).
class Rng {
  public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next();
    double uniform();                    // [0, 1)
    double range(double lo, double hi);  // [lo, hi)

  private:
    uint64_t s_;
};

// Motifs.
void drawCoin(cairo_t* cr, double cx, double cy, double r);
void drawGoldStar(cairo_t* cr, double cx, double cy, double r, double rot = 0.0);
void drawGreyStar(cairo_t* cr, double cx, double cy, double r, double rot = 0.0);
void drawHeartIcon(cairo_t* cr, double cx, double cy, double size);
void drawSparkle(cairo_t* cr, double cx, double cy, double r, Color c);
void snowflake(cairo_t* cr, double cx, double cy, double r, Color c, double width);
// Glossy candy-like pill/rounded button body filling (x, y, w, h) with a darker lip below.
void drawButtonBody(cairo_t* cr, double x, double y, double w, double h, double radius, Color base);
// Glossy round button body.
void drawRoundButton(cairo_t* cr, double cx, double cy, double r, Color base);

}  // namespace artgen::pic
