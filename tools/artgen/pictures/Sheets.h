#pragma once
// Sprite sheets: trims each frame, packs the frames into one atlas (at most 2048 × 2048, 2 px
// between frames) and writes the atlas PNG with its frame property list (format 2).

#include <string>
#include <vector>

#include "tools/artgen/pictures/Image.h"

namespace artgen::pic {

struct Frame {
    std::string name;  // frame name as the game asks for it, e.g. "fruit_0_0.png"
    Image image;       // untrimmed picture; its size is the frame's source size
};

using FrameList = std::vector<Frame>;

constexpr int kMaxSheetSide = 2048;
constexpr int kSheetPadding = 2;

// Writes dir/<name>.png and dir/<name>.plist. Returns false with a message when the frames do
// not fit one atlas or a file cannot be written.
bool writeSheet(const std::string& dir, const std::string& name, const FrameList& frames,
                std::string* error);

}  // namespace artgen::pic
