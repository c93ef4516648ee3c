#pragma once
// Labelled thumbnail grids of pictures.

#include <string>
#include <vector>

#include "tools/artgen/pictures/Image.h"

namespace artgen::pic {

struct Thumb {
    std::string label;
    const Image* image;
    int span = 1;  // cells taken in each direction (big pictures take more)
};

struct Section {
    std::string title;
    std::vector<Thumb> thumbs;
};

// Lays the sections out in a grid of `columns` cells of `cell` pixels, pictures scaled down to
// fit (never up unless zoom > 1), names under them; one image per `maxHeight` pixels of grid.
std::vector<Image> contactPages(const std::vector<Section>& sections, int cell, int columns,
                                int maxHeight, double zoom = 1.0);

}  // namespace artgen::pic
