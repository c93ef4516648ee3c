#pragma once
// The level being edited: its file's values, painting (with mirroring), resizing, the panel's
// values and goals, unlimited undo and redo (one stroke a step), the level rules after every
// change, and saving in the committed format (levels::toText, one grid row a line, as levelgen
// writes it).
//
// Rows and columns are counted from 0 here, row 0 being the first grid row of the file (the
// board's top row); what a person reads (messages, the driver) counts both from 1.

#include <string>
#include <vector>

#include "tools/levels/LevelRules.h"

namespace editor {

// What a paint puts on a cell: one layer's value. Painting a cover, an obstruction or an item
// on a hole makes it a plain cell first; the cell's other values follow the level rules
// (a hole holds nothing, a cage holds a fruit, the other obstructions fill their cell, an item
// put down replaces an obstruction that fills its cell).
struct Paint {
    enum Layer { Tile, Cover, Lock, Item, Clear };
    Layer layer = Clear;
    int value = 0;
};

// One paint name (see paintNames), or false.
bool parsePaint(const std::string& name, Paint* out);
// The names in palette order: "hole", "cell", "entrance", "exit", "ice", "ice2", "grass",
// "dust", the obstructions ("cage", "iceblock", "machine7", "stone", "stone2", "machine4",
// "machine5", "machine6", "icemachine", "monster", "flower"), "fruit", "animal", "clear".
const std::vector<std::string>& paintNames();
// The words a person reads for a paint name ("double ice", "fruit machine (kind 6)", ...).
std::string paintLabel(const std::string& name);

enum class Mirror { None, LeftRight, TopBottom, Both };
bool parseMirror(const std::string& name, Mirror* out);
const char* mirrorName(Mirror m);

// A validation message; row and column are -1 when the message names no cell.
struct Message {
    std::string text;
    int row = -1, col = -1;
    bool board = false;  // from the board checks (the background run), not the file's rules
};
// The cell a message names ("row R, column C: ...", counted from 1), 0-based, or -1.
void cellOf(const std::string& text, int* row, int* col);

class Document {
  public:
    Document();

    // Level N (1-250) from the game's level folder, any level file, or a new blank 9 x 9
    // level. False with the reason when nothing could be opened (the document is unchanged).
    bool openLevel(int number, std::string* error);
    bool openFile(const std::string& path, std::string* error);
    void openNew();
    // Opens a level file's text; `number` 0 for a level without a number.
    bool openText(const std::string& text, int number, const std::string& source,
                  std::string* error);

    const levels::Level& level() const { return m_level; }
    int number() const { return m_number; }
    // "level 7", the file's path, or "new".
    const std::string& source() const { return m_source; }
    // The level file's text as it would be saved.
    std::string text() const { return levels::toText(m_level); }

    // Painting: a stroke is one undo step; a paint outside a stroke is a stroke of its own.
    // Answers whether any cell changed (a paint outside the board changes nothing).
    void beginStroke();
    bool paint(int row, int col, const Paint& what);
    void endStroke();
    bool inStroke() const { return m_inStroke; }
    void setMirror(Mirror m) { m_mirror = m; }
    Mirror mirror() const { return m_mirror; }

    // 1 x 1 to 9 x 10; cells kept where they stay on the board, new ones plain.
    bool resize(int width, int height, std::string* error);
    bool setMode(int mode, std::string* error);
    bool setLimit(int limit, std::string* error);
    bool setKinds(int kinds, std::string* error);
    // Adds or changes the goal of `kind` (0-6 fruit, 8 animal, 11 flower); count 0 removes it.
    bool setGoal(int kind, int count, std::string* error);

    bool undo();
    bool redo();
    size_t undoDepth() const { return m_undo.size(); }
    size_t redoDepth() const { return m_redo.size(); }
    // Whether the level differs from the file as last opened or saved.
    bool dirty() const { return text() != m_savedText; }
    // Counts every change (painting, panel, undo, redo), to see that something moved.
    unsigned revision() const { return m_revision; }

    // The level rules on the current level (run after every change), then the board checks'
    // messages of the last background run, when it ran on this very text.
    const std::vector<Message>& messages() const { return m_messages; }
    bool valid() const { return m_ruleMessages == 0; }
    void setBoardMessages(const std::string& forText, const std::vector<std::string>& lines);
    bool boardChecked() const { return m_boardText == text(); }

    // Writes the level file (whole, atomically). A level the rules refuse is written only with
    // `force`; false with the reason otherwise.
    bool save(const std::string& path, bool force, std::string* error);

  private:
    void changed();
    void validate();
    void applyOne(int row, int col, const Paint& what, bool* any);
    void snapshot();

    levels::Level m_level;
    int m_number = 0;
    std::string m_source;
    std::string m_savedText;
    std::vector<levels::Level> m_undo, m_redo;
    levels::Level m_strokeStart;
    bool m_inStroke = false;
    bool m_strokeChanged = false;
    Mirror m_mirror = Mirror::None;
    unsigned m_revision = 0;
    std::vector<Message> m_messages;
    size_t m_ruleMessages = 0;
    std::string m_boardText;
    std::vector<std::string> m_boardLines;
};

}  // namespace editor
