// The first help page's picture played on the real board: the pictured swap is a legal move
// there, and it clears exactly the run the page rings.

#include <gtest/gtest.h>

#include "tests/play/BoardScenario.h"
#include "tools/artgen/pictures/HelpPictures.h"

using namespace mt;
namespace help = artgen::pic::help;

TEST(HelpPicture, ThePicturedSwapMakesThePicturedRun) {
    // The board of the picture (a level without entrances, so nothing refills before the check);
    // the picture's top row is the board's top row.
    const int w = help::kBoardCols, h = help::kBoardRows;
    PlayScene* s = start(241, closedLevel(w, h), Until::TipGone);
    ASSERT_NE(s, nullptr);
    Box* box = s->getBox();
    auto boardRow = [h](int pictureRow) { return h - 1 - pictureRow; };
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) set(c, boardRow(r), help::kBoard[r][c]);
    const help::Cell from = help::kSwapFrom, to = help::kSwapTo;
    ASSERT_EQ(std::abs(from.col - to.col) + std::abs(from.row - to.row), 1) << "neighbours";
    ASSERT_TRUE(started(swap(from.col, boardRow(from.row), to.col, boardRow(to.row))));
    Cells expected;
    for (int c = help::kRunFirstCol; c <= help::kRunLastCol; ++c)
        expected.insert({c, boardRow(help::kRunRow)});
    const Clears cleared = recordUntilFall(box);
    EXPECT_EQ(cleared.cells(), expected) << show(cleared.cells()) << " vs " << show(expected);
}
