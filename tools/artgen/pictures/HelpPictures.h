#pragma once
// What the first help page pictures: a small board, the swap the hand makes on it and the run
// that swap lines up. The page is drawn from these, and the tests play them on a real board.

namespace artgen::pic::help {

// Fruit kinds of the pictured board, its top row first (kinds as the board's fruit kinds).
constexpr int kBoardCols = 4, kBoardRows = 3;
constexpr int kBoard[kBoardRows][kBoardCols] = {{2, 4, 0, 6}, {0, 0, 1, 3}, {5, 3, 4, 2}};

// A cell of the picture: column from the left, row from the top.
struct Cell {
    int col, row;
};

// The swap: the orange with the apple above it.
constexpr Cell kSwapFrom{2, 1}, kSwapTo{2, 0};

// The run it lines up: three apples along the middle row.
constexpr int kRunRow = 1, kRunFirstCol = 0, kRunLastCol = 2;

}  // namespace artgen::pic::help
