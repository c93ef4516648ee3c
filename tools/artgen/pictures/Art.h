#pragma once
// The picture families, and the pictures that more than one family reuses.

#include "tools/artgen/pictures/Draw.h"
#include "tools/artgen/pictures/Sheets.h"

namespace artgen::pic {

// Board geometry in points (one point is one pixel at the shipped resolution).
constexpr int kCell = 69;
constexpr int kBoardMargin = 6;  // how far a frame piece reaches past a closed side
constexpr int kFruitBox = 68;    // fruit pictures: square, fitting one cell
constexpr int kFruitKinds = 7;
constexpr int kDirtStages = 9;
constexpr int kColorBombKind = 7;
constexpr int kAnimalKind = 8;

// Fruit pictures (kFruitBox square). kind 0..6 fruits, 7 colour bomb, 8 animal; dirt 0..8.
Image fruitPicture(int kind, int dirt = 0);
// Special looks: 0 area bomb, 1 row (horizontal stripes), 2 column (vertical stripes).
Image bombFruitPicture(int kind, int look);
Color fruitColor(int kind);
// A fruit drawn at any size (size × size picture, with its soft shadow).
Image fruitPictureSized(int kind, int size);
// Draws a fruit centred at (cx, cy), `size` pixels wide.
void drawFruitAt(cairo_t* cr, int kind, double cx, double cy, double size);

// Cover and obstruction pictures reused by icons and help pages.
Image coverPicture(int type);  // 1 ice, 2 double ice, 3 grass, 4 dust

// Booster kind 1..4: its icon, and its bar button with the price.
void drawBoosterIcon(cairo_t* cr, int kind, double cx, double cy, double size);
Image boosterButton(int kind);

// Shared widgets of the interface.
enum class ButtonColor { Green, Orange, Red, Blue, Purple };
Color buttonColor(ButtonColor c);
// A pill button with a label (and an optional coin price under/after it).
Image textButton(int w, int h, const std::string& label, ButtonColor color);
// A word picture: bold outlined text on a transparent ground, sized to the text.
Image wordPicture(const std::string& text, double size, Color top, Color bottom, Color outline,
                  double outlineWidth, int maxW = 0);
// The white-on-brown title style used on dialog headers.
Image titlePicture(const std::string& text, double size = 60);
// Clear pixels left of a digit's ink in its cell of the level number atlas.
int levelDigitLead(char digit);
// Dark-brown body text on light panels.
Image bodyText(const std::string& text, double size, int maxW, Color color = pal::kBrown);

// The star gauge ring of the play screen.
Image starGaugePicture();

// Families: each returns the frames of one sheet.
FrameList fruitFrames();     // "fruit": fruits, dirt stages, special looks
FrameList effectFrames();    // "fruit2": board frame pieces, covers, bursts, glows
FrameList obstructFrames();  // "fruit3": obstructions, machines, monster, flowers
FrameList buttonFrames();    // "UI"
FrameList dialogFrames();    // "UI2"
FrameList hudFrames();       // "UI3"
FrameList wordFrames();      // "UI4"
FrameList iconFrames();      // "UI5"
FrameList shopFrames();      // "shop"
FrameList helpFrames();      // "help"
FrameList mapFrames();       // "map"
FrameList stageFrames();     // "stageUI"

}  // namespace artgen::pic
