#pragma once
// Pictures the game loads by file name rather than as sheet frames, and the data files that
// go with the pictures.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/artgen/pictures/Image.h"

namespace artgen::pic {

struct PlainPicture {
    std::string file;  // name under xhdpi/
    std::function<Image()> make;
    bool alpha;  // false: opaque picture, written without an alpha channel
};

// Splash pictures, play backgrounds, the banner strip, the map backgrounds and the pictures
// the game may also load from files. Files named .jpg are written as JPEG.
std::vector<PlainPicture> plainPictures();

// number_moves.png, number_level.png, number_bonus.png: one row of equal glyph cells from '0'.
bool writeNumberAtlases(const std::string& dir, std::string* error);

// font_5.fnt (BMFont text format) and its page picture font_5.png.
bool writeBitmapFont(const std::string& dir, std::string* error);

// levelConfig.plist: the map positions of the level buttons.
bool writeLevelConfig(const std::string& dir, std::string* error);

// Map backgrounds 1..3 (map_bg_01 … map_bg_03).
Image mapBackground(int index);
// Level button centres in map picture units (x from the left, y from the bottom of the map).
std::vector<std::pair<double, double>> levelPositions();

// Map geometry shared by the backgrounds and the level positions.
constexpr int kMapWidth = 852;
constexpr int kMapLevels = 250;

}  // namespace artgen::pic
