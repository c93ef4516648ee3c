/*
 * Holds one level as grids and settings and takes edits along a common path. A setter checks its
 * arguments, closes an open stroke, keeps the old level for undo, changes m_level and calls
 * changed(), which raises the revision and rebuilds the messages. Painting keeps its old level in
 * m_strokeStart instead, and endStroke() turns that into an undo step. The text from
 * levels::toText is the shared yardstick: it decides whether a stroke changed anything, whether
 * the document is dirty and whether board messages still apply.
 */
#include "tools/editor/Document.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Classes/JSON/JsonConverter.h"
#include "engine/platform/FileUtils.h"

namespace editor {

namespace {

using levels::Level;

// One row of the palette table: the name that is typed, the layer and value it sets, and the words
// for a person.
struct PaintName {
    const char* name;
    Paint::Layer layer;
    int value;
    const char* label;
};

// paintNames() returns the names in this order, so moving a row moves it in the palette too. The
// kind in a machine's label is one less than the number in its name. The 0 of "clear" only fills
// the row: applyOne() does not read the value for Paint::Clear.
const PaintName kPaints[] = {
    {"hole", Paint::Tile, levels::TileHole, "hole"},
    {"cell", Paint::Tile, levels::TileNormal, "cell"},
    {"entrance", Paint::Tile, levels::TileEntrance, "entrance"},
    {"exit", Paint::Tile, levels::TileExit, "exit"},
    {"ice", Paint::Cover, levels::CoverIce, "ice"},
    {"ice2", Paint::Cover, levels::CoverTwiceIce, "double ice"},
    {"grass", Paint::Cover, levels::CoverGrass, "grass"},
    {"dust", Paint::Cover, levels::CoverDust, "dust"},
    {"cage", Paint::Lock, levels::LockCage, "cage"},
    {"iceblock", Paint::Lock, levels::LockIceBlock, "ice block"},
    {"machine7", Paint::Lock, levels::LockMachine7, "fruit machine (kind 6)"},
    {"stone", Paint::Lock, levels::LockStone, "stone"},
    {"stone2", Paint::Lock, levels::LockDoubleStone, "double stone"},
    {"machine4", Paint::Lock, levels::LockMachine4, "fruit machine (kind 3)"},
    {"machine5", Paint::Lock, levels::LockMachine5, "fruit machine (kind 4)"},
    {"machine6", Paint::Lock, levels::LockMachine6, "fruit machine (kind 5)"},
    {"icemachine", Paint::Lock, levels::LockIceMachine, "ice machine"},
    {"monster", Paint::Lock, levels::LockMonster, "monster"},
    {"flower", Paint::Lock, levels::LockFlower, "flower"},
    {"fruit", Paint::Item, levels::ItemFruit, "random fruit"},
    {"animal", Paint::Item, levels::ItemAnimal, "animal"},
    {"clear", Paint::Clear, 0, "clear (a plain cell with a fruit)"},
};

// Builds h rows of w cells, so the grids are indexed by row first and column second. Sizes must be
// checked before, since the casts would turn a negative one into a huge one.
std::vector<std::vector<int>> grid(int w, int h, int value) {
    return std::vector<std::vector<int>>(static_cast<size_t>(h),
                                         std::vector<int>(static_cast<size_t>(w), value));
}

// A playable start: mode 1, five fruit kinds, a limit of 30 and one goal of 30 for kind 0.
// resize() builds on it too, which is why cells gained by a larger board are plain ones with a
// random fruit.
Level blankLevel(int w, int h) {
    Level l;
    l.mode = 1;
    l.width = w;
    l.height = h;
    l.colours = 5;
    l.limit = 30;
    l.seed = 1;
    l.bg = grid(w, h, levels::TileNormal);
    l.jelly = grid(w, h, levels::CoverNone);
    l.candy = grid(w, h, levels::ItemFruit);
    l.lock = grid(w, h, levels::LockNone);
    l.targets = {{0, 30}};
    return l;
}

// Compares the saved form instead of each field, so two levels that would write the same file
// count as equal.
bool sameLevel(const Level& a, const Level& b) {
    return levels::toText(a) == levels::toText(b);
}

// Cuts the file's name off so that the text can be compared with the rule messages and read by
// cellOf(). "a/level007.txt: row 3, column 4: x" becomes "row 3, column 4: x". A line that names
// no cell keeps what follows ".txt: ", and a line with neither mark stays whole.
std::string trimFile(const std::string& line) {
    // "FILE: message" as zestoria-levels prints it: the message after the file's name.
    size_t at = line.find(": row ");
    if (at != std::string::npos) return line.substr(at + 2);
    size_t colon = line.find(".txt: ");
    if (colon != std::string::npos) return line.substr(colon + 6);
    return line;
}

}  // namespace

// Looks for the exact name; `out` is left alone when nothing matches, so use it only after true.
bool parsePaint(const std::string& name, Paint* out) {
    for (const PaintName& p : kPaints)
        if (name == p.name) {
            out->layer = p.layer;
            out->value = p.value;
            return true;
        }
    return false;
}

// The list is built on the first call and kept, so the reference stays good until the program
// ends.
const std::vector<std::string>& paintNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const PaintName& p : kPaints) v.push_back(p.name);
        return v;
    }();
    return names;
}

// A name outside the table comes back as it is, so there is still something to show.
std::string paintLabel(const std::string& name) {
    for (const PaintName& p : kPaints)
        if (name == p.name) return p.label;
    return name;
}

// Compares with what mirrorName() returns, so the spellings live in that one switch. A new mirror
// has to join the list here as well.
bool parseMirror(const std::string& name, Mirror* out) {
    for (Mirror m : {Mirror::None, Mirror::LeftRight, Mirror::TopBottom, Mirror::Both})
        if (name == mirrorName(m)) {
            *out = m;
            return true;
        }
    return false;
}

const char* mirrorName(Mirror m) {
    switch (m) {
        case Mirror::LeftRight:
            return "lr";
        case Mirror::TopBottom:
            return "tb";
        case Mirror::Both:
            return "both";
        default:
            return "none";
    }
}

void cellOf(const std::string& text, int* row, int* col) {
    *row = *col = -1;
    int r = 0, c = 0, used = 0;
    // sscanf answers 2 once both numbers are read, even without the colon; %n is stored only after
    // the colon matched, so used > 0 proves the whole prefix. "row 3, column 4: x" gives row 2 and
    // column 3, while "row 0, column 4: x" leaves both at -1.
    if (std::sscanf(text.c_str(), "row %d, column %d:%n", &r, &c, &used) == 2 && used > 0 &&
        r >= 1 && c >= 1) {
        *row = r - 1;
        *col = c - 1;
    }
}

Document::Document() {
    openNew();
}

bool Document::openLevel(int number, std::string* error) {
    if (number < 1 || number > 250) {
        *error = "level " + std::to_string(number) + " is outside 1 to 250";
        return false;
    }
    char name[32];
    // Padded to three digits: 7 becomes level007.txt.
    std::snprintf(name, sizeof name, "level%03d.txt", number);
    std::string path = ze::FileUtils::getInstance()->fullPathForFilename(name);
    std::string bytes, why;
    if (path.empty() || !levels::readFile(path, &bytes, &why)) {
        *error = std::string("the file ") + name + (path.empty() ? " was not found" : " " + why);
        return false;
    }
    return openText(bytes, number, "level " + std::to_string(number), error);
}

bool Document::openFile(const std::string& path, std::string* error) {
    std::string bytes, why;
    if (!levels::readFile(path, &bytes, &why)) {
        *error = path + " " + why;
        return false;
    }
    // A file named as the game names its levels carries that level's number (its own rules).
    std::string base =
        path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    int number = 0;
    // Twelve characters are "level", three more and ".txt". atoi() starts after "level" and stops
    // at the dot: level042.txt gives 42, levelabc.txt gives 0 and level300.txt is put back to 0,
    // so the last two open without a number.
    if (base.size() == 12 && base.rfind("level", 0) == 0 && base.substr(8) == ".txt") {
        number = std::atoi(base.c_str() + 5);
        if (number < 1 || number > 250) number = 0;
    }
    return openText(bytes, number, path, error);
}

// The blank level's own text counts as saved, so a new document is not dirty until it is edited.
void Document::openNew() {
    m_level = blankLevel(9, 9);
    m_number = 0;
    m_source = "new";
    m_savedText = text();
    m_undo.clear();
    m_redo.clear();
    m_inStroke = false;
    changed();
}

// Works on the local `read` until nothing can be refused any more, so a failure leaves the level,
// its history and its messages as they were.
bool Document::openText(const std::string& bytes, int number, const std::string& source,
                        std::string* error) {
    Level read;
    if (!levels::checkFileText(bytes, &read).empty()) {
        // A file the game would refuse opens still when it can be read at all: the editor is
        // where it gets mended, and the messages say what is wrong.
        size_t skip = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
        std::string at;
        // A UTF-8 byte order mark is three bytes and no part of the JSON, so parsing starts after
        // it.
        ze::Dictionary* config =
            JsonConverter::dictionaryFrom(bytes.data() + skip, bytes.size() - skip, &at);
        std::string why;
        if (!config) {
            *error = source + " is not a level file: not valid JSON" +
                     (at.empty() ? std::string() : " at " + at);
            return false;
        }
        if (!levels::levelFromConfig(config, &read, &why)) {
            *error = source + " is not a level file: " + why;
            return false;
        }
        // A board above the largest size is refused outright, while other rule faults of a
        // readable level only turn into messages.
        if (read.width > levels::kMaxWidth || read.height > levels::kMaxHeight) {
            *error = source + ": " + levels::boardSizeMessage(read);
            return false;
        }
        read.shapeProblems.clear();
    }
    m_level = std::move(read);
    m_number = number;
    m_source = source;
    // Keeps the level as toText() writes it, not the bytes read, so a file with other spacing does
    // not open as dirty.
    m_savedText = text();
    m_undo.clear();
    m_redo.clear();
    m_inStroke = false;
    m_boardText.clear();
    m_boardLines.clear();
    changed();
    return true;
}

// Must run before the level changes, since it copies the present one. Redo is cleared because the
// undone levels no longer follow from what comes next.
void Document::snapshot() {
    m_undo.push_back(m_level);
    m_redo.clear();
}

// A stroke left open is closed first and keeps its own undo step. The whole level is copied
// because paint() alters it in place.
void Document::beginStroke() {
    if (m_inStroke) endStroke();
    m_inStroke = true;
    m_strokeChanged = false;
    m_strokeStart = m_level;
}

void Document::endStroke() {
    if (!m_inStroke) return;
    m_inStroke = false;
    // The flag spares the text comparison when no cell changed; the comparison catches a stroke
    // that painted cells and put them back. Either way no undo step is added and redo stays
    // usable.
    if (m_strokeChanged && !sameLevel(m_strokeStart, m_level)) {
        m_undo.push_back(std::move(m_strokeStart));
        m_redo.clear();
    }
    m_strokeStart = Level();
}

// Sets one cell so that its four values agree. `any` is raised here but never lowered, so one flag
// gathers the answer for a cell and its mirror images.
void Document::applyOne(int r, int c, const Paint& what, bool* any) {
    Level& l = m_level;
    if (r < 0 || c < 0 || r >= l.height || c >= l.width) return;
    int& bg = l.bg[r][c];
    int& jelly = l.jelly[r][c];
    int& candy = l.candy[r][c];
    int& lock = l.lock[r][c];
    const int before[4] = {bg, jelly, candy, lock};
    // Other cells than holes are left alone. The fruit matters: ice painted on a hole would
    // otherwise cover an empty cell.
    auto plainIfHole = [&] {
        if (bg == levels::TileHole) {
            bg = levels::TileNormal;
            candy = levels::ItemFruit;
        }
    };
    switch (what.layer) {
        case Paint::Tile:
            if (what.value == levels::TileHole) {
                bg = levels::TileHole;
                jelly = candy = lock = 0;
            } else {
                // Must come before the tile is set. Painting an entrance on a hole first puts a
                // fruit there; with the tile set first, the cell would no longer look like a hole
                // and would stay empty.
                plainIfHole();
                bg = what.value;
            }
            break;
        case Paint::Cover:
            plainIfHole();
            jelly = what.value;
            break;
        case Paint::Lock:
            plainIfHole();
            lock = what.value;
            // A cage gets a random fruit whatever stood there, even an animal.
            candy = what.value == levels::LockCage ? levels::ItemFruit : levels::ItemNone;
            break;
        case Paint::Item:
            plainIfHole();
            candy = what.value;
            // A cage keeps a fruit; any other obstruction filled the cell and goes.
            if (lock != levels::LockNone &&
                !(lock == levels::LockCage && what.value == levels::ItemFruit))
                lock = levels::LockNone;
            break;
        case Paint::Clear:
            bg = levels::TileNormal;
            jelly = levels::CoverNone;
            candy = levels::ItemFruit;
            lock = levels::LockNone;
            break;
    }
    // Painting what is already there counts as no change.
    if (before[0] != bg || before[1] != jelly || before[2] != candy || before[3] != lock)
        *any = true;
}

bool Document::paint(int row, int col, const Paint& what) {
    // A paint outside a stroke opens its own before touching a cell, so the copy kept for undo is
    // the level from before.
    bool own = !m_inStroke;
    if (own) beginStroke();
    bool any = false;
    const int w = m_level.width, h = m_level.height;
    const bool lr = m_mirror == Mirror::LeftRight || m_mirror == Mirror::Both;
    const bool tb = m_mirror == Mirror::TopBottom || m_mirror == Mirror::Both;
    // On a 9 x 9 board, row 2, column 1 is joined by row 2, column 7 for left-right, by row 6,
    // column 1 for top-bottom, and by both of these and row 6, column 7 for Both. A cell on the
    // middle line is painted twice, and the second time changes nothing.
    if (row >= 0 && col >= 0 && row < h && col < w) {
        applyOne(row, col, what, &any);
        if (lr) applyOne(row, w - 1 - col, what, &any);
        if (tb) applyOne(h - 1 - row, col, what, &any);
        if (lr && tb) applyOne(h - 1 - row, w - 1 - col, what, &any);
    }
    if (any) {
        m_strokeChanged = true;
        changed();
    }
    if (own) endStroke();
    return any;
}

bool Document::resize(int width, int height, std::string* error) {
    if (width < 1 || width > levels::kMaxWidth || height < 1 || height > levels::kMaxHeight) {
        *error = "the board must be 1 to " + std::to_string(levels::kMaxWidth) +
                 " columns and 1 to " + std::to_string(levels::kMaxHeight) + " rows";
        return false;
    }
    if (width == m_level.width && height == m_level.height) return true;
    // The stroke ends before the snapshot, so undo meets the two as separate steps in the order
    // they were made.
    endStroke();
    snapshot();
    Level n = blankLevel(width, height);
    n.mode = m_level.mode;
    n.colours = m_level.colours;
    n.limit = m_level.limit;
    n.seed = m_level.seed;
    n.targets = m_level.targets;
    // Cells keep their place counted from the top left. Going from 9 x 9 to 7 columns by 10 rows
    // keeps columns 0 to 6 of rows 0 to 8, loses columns 7 and 8 and leaves row 9 plain. Lost
    // cells come back only through undo.
    for (int r = 0; r < std::min(height, m_level.height); ++r)
        for (int c = 0; c < std::min(width, m_level.width); ++c) {
            n.bg[r][c] = m_level.bg[r][c];
            n.jelly[r][c] = m_level.jelly[r][c];
            n.candy[r][c] = m_level.candy[r][c];
            n.lock[r][c] = m_level.lock[r][c];
        }
    m_level = std::move(n);
    changed();
    return true;
}

bool Document::setMode(int mode, std::string* error) {
    if (mode < 1 || mode > 5) {
        *error = "the mode is 1 (moves), 2 (timed), 3 (ice), 4 (timed ice) or 5 (dirty fruits)";
        return false;
    }
    // As in the other setters, the present value is a success without an undo step, and a refused
    // value does not end a stroke.
    if (mode == m_level.mode) return true;
    endStroke();
    snapshot();
    m_level.mode = mode;
    changed();
    return true;
}

bool Document::setLimit(int limit, std::string* error) {
    if (limit < 1 || limit > 9999) {
        *error = "the limit is 1 to 9999 (moves, or seconds on a timed level)";
        return false;
    }
    if (limit == m_level.limit) return true;
    endStroke();
    snapshot();
    m_level.limit = limit;
    changed();
    return true;
}

bool Document::setKinds(int kinds, std::string* error) {
    if (kinds < levels::kMinColours || kinds > levels::kMaxColours) {
        *error = "the number of fruit kinds is " + std::to_string(levels::kMinColours) + " to " +
                 std::to_string(levels::kMaxColours);
        return false;
    }
    if (kinds == m_level.colours) return true;
    endStroke();
    snapshot();
    m_level.colours = kinds;
    changed();
    return true;
}

bool Document::setGoal(int kind, int count, std::string* error) {
    if (!((kind >= 0 && kind <= 6) || kind == levels::kAnimalGoal || kind == levels::kFlowerGoal)) {
        *error = "a goal kind is 0 to 6 (a fruit kind), 8 (animals) or 11 (flowers)";
        return false;
    }
    if (count < 0 || count > 9999) {
        *error = "a goal count is 1 to 9999 (0 removes the goal)";
        return false;
    }
    // The goals are changed in a copy, so a refusal, or a request that changes nothing, leaves the
    // level and its history alone.
    std::vector<levels::Target> t = m_level.targets;
    auto it =
        std::find_if(t.begin(), t.end(), [&](const levels::Target& x) { return x.type == kind; });
    if (count == 0) {
        if (it == t.end()) return true;
        t.erase(it);
    } else if (it != t.end()) {
        if (it->num == count) return true;
        it->num = count;
    } else {
        // Only a kind not yet in the list can meet this maximum; an existing goal keeps its place
        // when its count changes.
        if (static_cast<int>(t.size()) >= levels::kMaxTargets) {
            *error = "a level has at most " + std::to_string(levels::kMaxTargets) + " goals";
            return false;
        }
        t.push_back({kind, count});
    }
    endStroke();
    snapshot();
    m_level.targets = std::move(t);
    changed();
    return true;
}

bool Document::undo() {
    // Ending the stroke makes it the newest step, so undo in the middle of a stroke takes back
    // that stroke.
    endStroke();
    if (m_undo.empty()) return false;
    m_redo.push_back(std::move(m_level));
    m_level = std::move(m_undo.back());
    m_undo.pop_back();
    changed();
    return true;
}

bool Document::redo() {
    // An open stroke that changed the level clears redo as it ends, and then there is nothing to
    // bring back.
    endStroke();
    if (m_redo.empty()) return false;
    m_undo.push_back(std::move(m_level));
    m_level = std::move(m_redo.back());
    m_redo.pop_back();
    changed();
    return true;
}

// Has to follow a change of m_level, or the revision and the messages still describe the old
// level.
void Document::changed() {
    ++m_revision;
    validate();
}

void Document::validate() {
    m_messages.clear();
    for (const std::string& line : levels::checkText(text(), m_number)) {
        Message m;
        m.text = line;
        cellOf(line, &m.row, &m.col);
        m_messages.push_back(m);
    }
    // Rule messages come first and this count marks where they end; valid() looks at it alone.
    m_ruleMessages = m_messages.size();
    // Board messages belong to one exact text. An edit makes them drop out, and an undo back to
    // that text brings them in again without another run.
    if (m_boardText == text()) {
        for (const std::string& line : m_boardLines) {
            Message m;
            m.text = trimFile(line);
            // A line that repeats a rule message is left out, so those marked `board` add
            // something new.
            if (std::any_of(m_messages.begin(), m_messages.end(),
                            [&](const Message& x) { return x.text == m.text; }))
                continue;
            m.board = true;
            cellOf(m.text, &m.row, &m.col);
            m_messages.push_back(m);
        }
    }
}

void Document::setBoardMessages(const std::string& forText, const std::vector<std::string>& lines) {
    m_boardText = forText;
    m_boardLines = lines;
    // The level is the same, but the messages may differ, so whoever watches the revision must see
    // it move.
    ++m_revision;
    validate();
}

bool Document::save(const std::string& path, bool force, std::string* error) {
    endStroke();
    if (path.empty()) {
        *error = "no file to save to";
        return false;
    }
    // Board faults count only when their run was on the present text: with 2 rule messages and 3
    // in all, one came from the board. A level still waiting for its check is judged by the rules
    // alone.
    const bool boardFaults = boardChecked() && m_messages.size() > m_ruleMessages;
    if ((!valid() || boardFaults) && !force) {
        *error = "the level rules refuse this level (" + std::to_string(m_messages.size()) +
                 " messages); save it anyway with force";
        return false;
    }
    // The string written is also the one remembered, so dirty() turns false after a good write and
    // keeps its answer after a failed one.
    std::string bytes = text();
    if (!ze::FileUtils::getInstance()->writeFileAtomically(path, bytes)) {
        *error = path + " could not be written";
        return false;
    }
    m_savedText = bytes;
    return true;
}

}  // namespace editor
