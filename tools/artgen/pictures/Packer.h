#pragma once
// Rectangle packing for sprite sheets (MaxRects, best-short-side-fit).

#include <vector>

namespace artgen::pic {

struct PackItem {
    int w = 0, h = 0;  // size including the padding to the next frame
    int x = 0, y = 0;  // placement, set by the packer
};

// Places every item inside binW × binH without overlap. Items are placed in the given order.
// Returns false when they do not all fit.
bool packMaxRects(std::vector<PackItem>& items, int binW, int binH);

}  // namespace artgen::pic
