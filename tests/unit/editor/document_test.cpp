// The editor's document: what each paint puts on a cell, mirroring, strokes as undo steps,
// resizing, goals, the level rules' messages with their cells, saving (refused levels only
// with force), the committed files opened and saved byte for byte, and the board checks run
// by the real zestoria-levels in the background.

#include "tools/editor/Document.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/Singletons.h"
#include "tools/editor/BoardCheck.h"

namespace {

using editor::Document;
using editor::Paint;

// Each test builds its own Document, drives it through the calls the editor makes (paint, undo,
// resize, goals, save), and then compares single cells, counters or the whole level text. Reading
// the level back as text is the strongest check, since a single differing byte fails it. Committed
// levels come from the tree that ZESTORIA_SOURCE names, or from the working directory when it is
// unset, and saved or damaged copies go to a temporary folder. The last test also runs a child
// process, polls it to its end and hands its lines to a Document.
std::string source() {
    const char* s = std::getenv("ZESTORIA_SOURCE");
    return s ? s : ".";
}

// The number is padded to three digits, so 12 gives /levels/level012.txt under the source tree.
std::string levelPath(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "/levels/level%03d.txt", n);
    return source() + name;
}

// An unknown name is recorded as a failure and the test goes on: gtest's ASSERT macros return
// without a value, so a function that returns a Paint can't use them.
Paint paintOf(const std::string& name) {
    Paint p;
    EXPECT_TRUE(editor::parsePaint(name, &p)) << name;
    return p;
}

// The tables below fill this by position, so {1, 1, 0, 4} means bg 1, jelly 1, candy 0, lock 4.
// Reordering the fields would still compile and change what every row expects.
struct Cell {
    int bg, jelly, candy, lock;
    bool operator==(const Cell& o) const {
        return bg == o.bg && jelly == o.jelly && candy == o.candy && lock == o.lock;
    }
};

// The singletons are reset on both sides of a test, so neither what ran before nor what this test
// leaves can colour a result.
class EditorDocument : public ::testing::Test {
  protected:
    void SetUp() override { testsupport::resetSingletons(); }
    void TearDown() override { testsupport::resetSingletons(); }
};
using EditorBoardCheck = EditorDocument;

// Row comes first, then column, both from 0 and unchecked, so the caller must stay on the board.
// The values must follow the field order of Cell.
Cell cellOf(const Document& d, int r, int c) {
    const levels::Level& l = d.level();
    return {l.bg[r][c], l.jelly[r][c], l.candy[r][c], l.lock[r][c]};
}

// gtest finds this operator through Cell's namespace and prints a failing cell in the same brace
// form as the tables.
std::ostream& operator<<(std::ostream& o, const Cell& c) {
    return o << "{" << c.bg << ", " << c.jelly << ", " << c.candy << ", " << c.lock << "}";
}

// What each paint leaves on a plain cell with a fruit, on an iced cell with a stone, and on a
// hole: the painted layer's value and the neighbours the level rules ask for.
TEST_F(EditorDocument, EachPaintOnAPlainCellAStoneAndAHole) {
    struct Case {
        const char* what;
        Cell onPlain, onStone, onHole;
    };
    // The stone has ice under it, so each row also shows whether a paint keeps the jelly layer.
    // For example, cage turns {1, 1, 0, 4} into {1, 1, 1, 1}: the fruit returns, the lock changes
    // and the ice stays.
    const Cell plain{1, 0, 1, 0}, stone{1, 1, 0, 4}, hole{0, 0, 0, 0};
    // A hole is zero in every layer, so a paint other than hole must first make it a cell. Ice on
    // a hole gives {1, 1, 1, 0}: background and fruit come along with the jelly.
    const Case cases[] = {
        {"hole", hole, hole, hole},
        {"cell", plain, {1, 1, 0, 4}, plain},
        {"entrance", {2, 0, 1, 0}, {2, 1, 0, 4}, {2, 0, 1, 0}},
        {"exit", {3, 0, 1, 0}, {3, 1, 0, 4}, {3, 0, 1, 0}},
        {"ice", {1, 1, 1, 0}, {1, 1, 0, 4}, {1, 1, 1, 0}},
        {"ice2", {1, 2, 1, 0}, {1, 2, 0, 4}, {1, 2, 1, 0}},
        {"grass", {1, 3, 1, 0}, {1, 3, 0, 4}, {1, 3, 1, 0}},
        {"dust", {1, 4, 1, 0}, {1, 4, 0, 4}, {1, 4, 1, 0}},
        // A cage keeps a fruit; the other obstructions fill their cell.
        {"cage", {1, 0, 1, 1}, {1, 1, 1, 1}, {1, 0, 1, 1}},
        {"iceblock", {1, 0, 0, 2}, {1, 1, 0, 2}, {1, 0, 0, 2}},
        {"machine7", {1, 0, 0, 3}, {1, 1, 0, 3}, {1, 0, 0, 3}},
        {"stone", {1, 0, 0, 4}, stone, {1, 0, 0, 4}},
        {"stone2", {1, 0, 0, 5}, {1, 1, 0, 5}, {1, 0, 0, 5}},
        {"machine4", {1, 0, 0, 6}, {1, 1, 0, 6}, {1, 0, 0, 6}},
        {"machine5", {1, 0, 0, 7}, {1, 1, 0, 7}, {1, 0, 0, 7}},
        {"machine6", {1, 0, 0, 8}, {1, 1, 0, 8}, {1, 0, 0, 8}},
        {"icemachine", {1, 0, 0, 9}, {1, 1, 0, 9}, {1, 0, 0, 9}},
        {"monster", {1, 0, 0, 10}, {1, 1, 0, 10}, {1, 0, 0, 10}},
        {"flower", {1, 0, 0, 11}, {1, 1, 0, 11}, {1, 0, 0, 11}},
        // An item put down replaces an obstruction that filled the cell.
        {"fruit", plain, {1, 1, 1, 0}, plain},
        {"animal", {1, 0, 2, 0}, {1, 1, 2, 0}, {1, 0, 2, 0}},
        {"clear", plain, plain, plain},
    };
    // A paint added to the editor without a row here fails at this line instead of going untested.
    ASSERT_EQ(std::size(cases), editor::paintNames().size());
    for (const Case& c : cases) {
        // A fresh document for each row keeps one paint's result from becoming the next one's
        // starting point.
        Document d;
        d.paint(0, 1, paintOf("stone"));
        d.paint(0, 1, paintOf("ice"));
        d.paint(0, 2, paintOf("hole"));
        // The two prepared cells are checked first, so a wrong setup isn't mistaken for a wrong
        // paint.
        ASSERT_EQ(cellOf(d, 0, 1), stone);
        ASSERT_EQ(cellOf(d, 0, 2), hole);
        d.paint(0, 0, paintOf(c.what));
        d.paint(0, 1, paintOf(c.what));
        d.paint(0, 2, paintOf(c.what));
        EXPECT_EQ(cellOf(d, 0, 0), c.onPlain) << c.what << " on a plain cell";
        EXPECT_EQ(cellOf(d, 0, 1), c.onStone) << c.what << " on an iced stone";
        EXPECT_EQ(cellOf(d, 0, 2), c.onHole) << c.what << " on a hole";
        // The parentheses around Cell{...} are needed: the preprocessor would otherwise split the
        // macro's arguments at the commas inside the braces.
        EXPECT_EQ(cellOf(d, 4, 4), (Cell{1, 0, 1, 0})) << c.what << " reached another cell";
    }
    Paint p;
    EXPECT_FALSE(editor::parsePaint("lava", &p));
}

TEST_F(EditorDocument, MirrorPaintsTheMirroredCellsToo) {
    struct Case {
        const char* mirror;
        // On nine columns the image of column c is 8 - c, so column 2 gives 6; likewise row 1
        // gives 7.
        std::set<std::pair<int, int>> cells;
    };
    // A 9 x 9 board: row 1, column 2 and its images.
    const Case cases[] = {
        {"none", {{1, 2}}},
        {"lr", {{1, 2}, {1, 6}}},
        {"tb", {{1, 2}, {7, 2}}},
        {"both", {{1, 2}, {1, 6}, {7, 2}, {7, 6}}},
    };
    for (const Case& c : cases) {
        Document d;
        editor::Mirror m;
        ASSERT_TRUE(editor::parseMirror(c.mirror, &m));
        d.setMirror(m);
        d.paint(1, 2, paintOf("hole"));
        // The whole board is scanned, so a hole too many fails as surely as one that is missing.
        std::set<std::pair<int, int>> holes;
        for (int r = 0; r < 9; ++r)
            for (int col = 0; col < 9; ++col)
                if (d.level().bg[r][col] == levels::TileHole) holes.insert({r, col});
        EXPECT_EQ(holes, c.cells) << c.mirror;
        EXPECT_EQ(d.undoDepth(), 1u) << c.mirror << ": a mirrored paint is one step";
    }
    // The centre column mirrors onto itself.
    Document d;
    // Column 4 maps to 8 - 4 = 4, so one cell changes and its neighbour must stay normal.
    d.setMirror(editor::Mirror::LeftRight);
    d.paint(0, 4, paintOf("exit"));
    EXPECT_EQ(d.level().bg[0][4], levels::TileExit);
    EXPECT_EQ(d.level().bg[0][3], levels::TileNormal);
}

TEST_F(EditorDocument, AStrokeIsOneUndoStepAndUndoingAllGivesTheOpenedBytes) {
    Document d;
    std::string error;
    ASSERT_TRUE(d.openFile(levelPath(12), &error)) << error;
    const std::string opened = d.text();
    EXPECT_FALSE(d.dirty());
    // Everything painted up to endStroke counts as one step, however many cells it touches.
    d.beginStroke();
    for (int c = 0; c < d.level().width; ++c) d.paint(2, c, paintOf("ice2"));
    d.paint(2, 0, paintOf("ice2"));  // painted again in the same stroke
    d.endStroke();
    EXPECT_EQ(d.undoDepth(), 1u);
    ASSERT_TRUE(d.setGoal(2, 12, &error)) << error;
    // The new limit and width are worked out from the current ones, so each is a real change
    // whatever the level file holds.
    ASSERT_TRUE(d.setLimit(d.level().limit + 3, &error)) << error;
    ASSERT_TRUE(d.resize(d.level().width - 1, d.level().height, &error)) << error;
    ASSERT_TRUE(d.paint(3, 3, paintOf("monster")));
    // The stroke, the goal, the limit, the resize and the single paint make five.
    EXPECT_EQ(d.undoDepth(), 5u);
    EXPECT_TRUE(d.dirty());
    const std::string edited = d.text();
    // A paint that changes nothing is no step.
    EXPECT_FALSE(d.paint(3, 3, paintOf("monster")));
    EXPECT_EQ(d.undoDepth(), 5u);

    // undo() returns false once nothing is left, which ends the loop; redo() does the same below.
    while (d.undo()) {
    }
    EXPECT_EQ(d.text(), opened);
    // Undoing back to the opened state clears the dirty flag without a save.
    EXPECT_FALSE(d.dirty());
    EXPECT_EQ(d.redoDepth(), 5u);
    while (d.redo()) {
    }
    EXPECT_EQ(d.text(), edited);
    // A change after an undo drops what could have been redone.
    ASSERT_TRUE(d.undo());
    d.paint(5, 5, paintOf("grass"));
    EXPECT_EQ(d.redoDepth(), 0u);
    EXPECT_FALSE(d.redo());
}

TEST_F(EditorDocument, ResizeKeepsTheCellsThatStayAndRefusesBeyondTheScreen) {
    Document d;
    std::string error;
    d.paint(0, 0, paintOf("ice"));
    d.paint(8, 8, paintOf("stone"));
    // resize takes width before height, the reverse of paint's row and column: 9, 10 adds a tenth
    // row, whose cells start plain with a fruit.
    ASSERT_TRUE(d.resize(9, 10, &error)) << error;
    EXPECT_EQ(d.level().bg.size(), 10u);
    EXPECT_EQ(d.level().jelly[0][0], levels::CoverIce);
    EXPECT_EQ(d.level().lock[8][8], levels::LockStone);
    EXPECT_EQ(cellOf(d, 9, 3), (Cell{1, 0, 1, 0}));
    ASSERT_TRUE(d.resize(1, 1, &error)) << error;
    EXPECT_EQ(d.level().width, 1);
    EXPECT_EQ(d.level().jelly[0][0], levels::CoverIce);
    // Each pair is one step outside a limit: widths run from 1 to 9 and heights from 1 to 10.
    for (auto [w, h] : {std::pair{0, 5}, {10, 5}, {5, 0}, {5, 11}}) {
        EXPECT_FALSE(d.resize(w, h, &error)) << w << " x " << h;
        EXPECT_EQ(d.level().width, 1);
    }
    // The refused sizes left no undo steps, so a single undo goes from 1 x 1 straight back to 9 x
    // 10.
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.level().height, 10);
}

TEST_F(EditorDocument, GoalsAddChangeRemoveAndAtMostFour) {
    Document d;
    std::string error;
    ASSERT_EQ(d.level().targets.size(), 1u);
    ASSERT_TRUE(d.setGoal(8, 3, &error));
    // A second call for the same type changes its count in place, so the starting goal plus types
    // 8, 11 and 3 make four.
    ASSERT_TRUE(d.setGoal(8, 5, &error));
    ASSERT_TRUE(d.setGoal(11, 2, &error));
    ASSERT_TRUE(d.setGoal(3, 20, &error));
    ASSERT_EQ(d.level().targets.size(), 4u);
    EXPECT_EQ(d.level().targets[1].type, 8);
    EXPECT_EQ(d.level().targets[1].num, 5);
    EXPECT_FALSE(d.setGoal(4, 10, &error));
    EXPECT_NE(error.find("at most 4"), std::string::npos) << error;
    EXPECT_FALSE(d.setGoal(7, 10, &error));
    EXPECT_FALSE(d.setGoal(2, -1, &error));
    // A count of 0 removes the goal and the later ones move up, which brings type 11 to index 1.
    ASSERT_TRUE(d.setGoal(8, 0, &error));
    ASSERT_EQ(d.level().targets.size(), 3u);
    EXPECT_EQ(d.level().targets[1].type, 11);
    // Neither the accepted nor the refused mode and kinds changes may touch the seed.
    const int seed = d.level().seed;
    ASSERT_TRUE(d.setMode(2, &error));
    ASSERT_TRUE(d.setKinds(6, &error));
    EXPECT_FALSE(d.setKinds(8, &error));
    EXPECT_FALSE(d.setMode(6, &error));
    EXPECT_EQ(d.level().seed, seed);
}

// The rules run after every change; a message that names a cell carries it.
TEST_F(EditorDocument, AnInvalidCellShowsTheCheckersMessageForThatCell) {
    Document d;
    std::string error;
    ASSERT_TRUE(d.openFile(levelPath(1), &error)) << error;
    ASSERT_TRUE(d.valid());
    ASSERT_TRUE(d.messages().empty());
    // Level 1's first row is entrances: a cage there blocks the column's refill.
    ASSERT_EQ(d.level().bg[0][3], levels::TileEntrance);
    d.paint(0, 3, paintOf("cage"));
    EXPECT_FALSE(d.valid());
    // Without this flag the loop would pass when the message never came.
    bool found = false;
    for (const editor::Message& m : d.messages())
        if (m.text == "row 1, column 4: an obstruction on an entrance blocks its column's refill") {
            found = true;
            // The wording counts from 1 and the fields from 0, so row 1, column 4 is 0 and 3.
            EXPECT_EQ(m.row, 0);
            EXPECT_EQ(m.col, 3);
        }
    EXPECT_TRUE(found);
    // Saving is refused, then forced.
    testsupport::TempDir dir;
    const std::string out = dir / "edited.txt";
    EXPECT_FALSE(d.save(out, false, &error));
    EXPECT_FALSE(std::filesystem::exists(out));
    ASSERT_TRUE(d.save(out, true, &error)) << error;
    EXPECT_EQ(testsupport::readFile(out), d.text());
    // A forced save clears the dirty flag even though the level is still invalid, and the cage can
    // still be undone afterwards.
    EXPECT_FALSE(d.dirty());
    ASSERT_TRUE(d.undo());
    EXPECT_TRUE(d.valid());
}

TEST_F(EditorDocument, MessageCellsAreReadFromTheRulesWording) {
    // Starting from 0 shows that the -1 pair below is really written when the text names no cell,
    // even though it holds other numbers.
    int r = 0, c = 0;
    editor::cellOf("row 3, column 7: a hole must hold 0 in every grid", &r, &c);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(c, 6);
    editor::cellOf("the board has 4 cells; at least 20 are needed", &r, &c);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(c, -1);
}

// Opening a committed level and saving it unchanged gives the same bytes, for every level.
TEST_F(EditorDocument, EveryCommittedLevelSavesByteForByte) {
    testsupport::TempDir dir;
    const std::string out = dir / "roundtrip.txt";
    for (int n = 1; n <= 250; ++n) {
        const std::string bytes = testsupport::readFile(levelPath(n));
        Document d;
        std::string error;
        ASSERT_TRUE(d.openFile(levelPath(n), &error)) << n << ": " << error;
        EXPECT_EQ(d.number(), n);
        EXPECT_FALSE(d.dirty()) << n;
        // Saving is forced because this test is about bytes, so a level with messages must not
        // stop it.
        ASSERT_TRUE(d.save(out, true, &error)) << n << ": " << error;
        ASSERT_EQ(testsupport::readFile(out), bytes) << "level " << n;
    }
}

TEST_F(EditorDocument, AFileThatIsNoLevelIsNotOpened) {
    Document d;
    // This edit makes the text differ from a new document's, so a failed open that reset the board
    // would show.
    d.paint(0, 0, paintOf("hole"));
    const std::string before = d.text();
    std::string error;
    testsupport::TempDir dir;
    const std::string path = dir / "broken.txt";
    testsupport::writeFile(path, "{\"gameModeName\": 1,");
    EXPECT_FALSE(d.openFile(path, &error));
    EXPECT_NE(error.find("not valid JSON"), std::string::npos) << error;
    EXPECT_FALSE(d.openFile(path + ".missing", &error));
    EXPECT_EQ(d.text(), before);
    // A file the game refuses for a value out of range opens, with the message.
    std::string bytes = testsupport::readFile(levelPath(3));
    size_t at = bytes.find("\"numberOfColours\": ");
    ASSERT_NE(at, std::string::npos);
    // The 20 characters are the 19 of the key, colon and space plus one digit, so the text keeps
    // its length and only the value becomes 9.
    bytes.replace(at, 20, "\"numberOfColours\": 9");
    testsupport::writeFile(path, bytes);
    ASSERT_TRUE(d.openFile(path, &error)) << error;
    EXPECT_FALSE(d.valid());
}

// The board checks: the real validator on the level's text, read without waiting.
TEST_F(EditorBoardCheck, TheValidatorsBoardMessagesArriveInTheBackground) {
    const char* bin = std::getenv("ZESTORIA_BINARY");
    ASSERT_NE(bin, nullptr);
    editor::BoardCheck check;
    // The validator is looked up in a tools folder beside the game binary, so ZESTORIA_BINARY has
    // to be set, while the resources folder is optional.
    check.setBinary((std::filesystem::path(bin).parent_path() / "tools/zestoria-levels").string());
    const char* res = std::getenv("ZESTORIA_RESOURCES");
    if (res) check.setResources(res);
    const std::string text = testsupport::readFile(source() + "/tests/levels/bad/level001.txt");
    std::string error;
    ASSERT_TRUE(check.start(text, 1, &error)) << error;
    EXPECT_TRUE(check.running());
    // The deadline turns a child that never ends into a failure instead of a hung test.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < end) {
        auto before = std::chrono::steady_clock::now();
        done = check.poll();
        // A poll never waits for the child.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(check.failure(), "");
    EXPECT_EQ(check.text(), text);
    Document d;
    ASSERT_TRUE(d.openText(text, 1, "bad", &error)) << error;
    // The lines are handed over with the text they were made from, which here is also the
    // document's current text.
    d.setBoardMessages(check.text(), check.lines());
    bool found = false;
    for (const editor::Message& m : d.messages())
        if (m.board &&
            m.text == "row 5, column 1: no entrance refills this cell along the drop paths") {
            found = true;
            EXPECT_EQ(m.row, 4);
            EXPECT_EQ(m.col, 0);
        }
    EXPECT_TRUE(found);
    // A newer text drops the old messages.
    d.paint(0, 0, paintOf("ice"));
    // Only messages from the board check carry the board flag; those of the level rules may remain
    // after the paint.
    for (const editor::Message& m : d.messages()) EXPECT_FALSE(m.board) << m.text;
}

}  // namespace
