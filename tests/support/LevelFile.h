#pragma once
// A level file written by tests: the size, limits and goals, and the four grids, given top row
// first as the file lists them; a grid or a row left short is filled with its default.

#include <string>
#include <vector>

namespace testsupport {

using Grid = std::vector<std::vector<int>>;

struct LevelFile {
    int mode = 1, width = 5, height = 5, colours = 5, limit = 20, seed = 1;
    std::string widthText, heightText;  // raw JSON for the size, when set
    Grid bg, jelly, candy, lock;
    std::string targets = R"([{"candyType":0,"candyNum":10},{"candyType":2,"candyNum":5}])";
    // Without a `candy` grid: holes and obstructed cells hold nothing (false: a fruit on every
    // cell, as the grid's default).
    bool emptyHolesAndLocks = true;

    static std::string grid(const Grid& g, int w, int h, int fill) {
        std::string s = "[";
        for (int r = 0; r < h; ++r) {
            s += r ? ",[" : "[";
            for (int c = 0; c < w; ++c) {
                int v = (r < static_cast<int>(g.size()) && c < static_cast<int>(g[r].size()))
                            ? g[r][c]
                            : fill;
                s += (c ? "," : "") + std::to_string(v);
            }
            s += "]";
        }
        return s + "]";
    }

    std::string json() const {
        Grid items = candy;
        if (items.empty() && emptyHolesAndLocks) {
            items.assign(height, std::vector<int>(width, 1));
            for (int r = 0; r < height; ++r)
                for (int c = 0; c < width; ++c) {
                    bool hole = r < static_cast<int>(bg.size()) &&
                                c < static_cast<int>(bg[r].size()) && bg[r][c] == 0;
                    bool locked = r < static_cast<int>(lock.size()) &&
                                  c < static_cast<int>(lock[r].size()) && lock[r][c] != 0 &&
                                  lock[r][c] != 1;
                    if (hole || locked) items[r][c] = 0;
                }
        }
        return std::string("{\"gameModeName\":") + std::to_string(mode) +
               ",\"boxWidth\":" + (widthText.empty() ? std::to_string(width) : widthText) +
               ",\"boxHeight\":" + (heightText.empty() ? std::to_string(height) : heightText) +
               ",\"tile_bg\":" + grid(bg, width, height, 1) +
               ",\"tile_jelly\":" + grid(jelly, width, height, 0) +
               ",\"tile_candy\":" + grid(items, width, height, 1) +
               ",\"tile_lock\":" + grid(lock, width, height, 0) +
               ",\"numberOfColours\":" + std::to_string(colours) +
               ",\"Limit\":" + std::to_string(limit) + ",\"randomSeed\":" + std::to_string(seed) +
               ",\"candyTarget\":" + targets + "}";
    }
};

}  // namespace testsupport
