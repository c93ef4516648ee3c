/*
 * Draws the level editor and turns mouse and key input into edits of the session's Document. Input
 * reaches the document through strokes, panel buttons or shortcuts; refresh() then compares its
 * revision, the check state and the sweep's progress with what was last drawn and rebuilds just
 * the parts that differ. Each clickable area is an entry in m_hits, tagged with a group, so
 * rebuilding a part means dropping its group and adding it again. The session outlives the scene,
 * so the palette choice and the document survive a test play. The nodes made by build() must exist
 * before refresh() fills them.
 */
#include "tools/editor/EditorScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Classes/board/BoardTypes.h"
#include "Classes/board/BoxBg.h"
#include "Classes/board/Candy.h"
#include "Classes/board/CoverItem.h"
#include "Classes/board/Obstruct.h"
#include "engine/actions/Actions.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/text/LabelTTF.h"
#include "tools/editor/Editor.h"

namespace editor {

namespace {

// The editor layer now on screen, or null. It is set in onEnter and cleared in onExit, and is a
// plain pointer that keeps nothing alive.
EditorScene* g_running = nullptr;

const char* const kFont = "DR_Agu.ttf";
constexpr float kW = 852, kH = 1136;
constexpr float kCell = board::kCellSize;
// The board's region: under the tool bar, left of the side panel.
constexpr float kBoardLeft = 6, kBoardRight = 640, kBoardBottom = 378, kBoardTop = 1080;
constexpr float kPanelLeft = 646, kPanelRight = 846;
// Top edge of the two bottom boxes (messages and sweep). The lower palette row starts at 240, so
// raising this runs the boxes into it.
constexpr float kListTop = 236;

const ze::Color4B kBackdrop(22, 27, 38, 255);
const ze::Color4B kBar(34, 41, 58, 255);
const ze::Color4B kPanelBg(40, 48, 68, 235);
const ze::Color4B kButton(62, 74, 102, 255);
const ze::Color4B kButtonOn(226, 150, 40, 255);
const ze::Color3B kText(236, 240, 248);
const ze::Color3B kDim(150, 160, 182);
const ze::Color3B kWarn(255, 176, 80);
const ze::Color3B kGood(120, 220, 130);
const ze::Color3B kBad(255, 110, 100);

// Adds a filled rectangle whose lower left corner is r.origin, in the parent's coordinates.
// Returns null when the layer can't be created; the parent owns the result.
ze::LayerColor* box(ze::Node* parent, const ze::Rect& r, const ze::Color4B& c, int z = 0) {
    ze::LayerColor* l = ze::LayerColor::create(c, r.size.width, r.size.height);
    if (!l) return nullptr;
    l->setPosition(r.origin);
    parent->addChild(l, z);
    return l;
}

// Adds a line of text. With the default anchor, `at` is the middle of its left edge; callers pass
// (1, 0.5) to align right and (0.5, 0.5) to centre.
ze::LabelTTF* label(ze::Node* parent, const std::string& text, float size, ze::Vec2 at,
                    ze::Vec2 anchor = ze::Vec2(0, 0.5f), ze::Color3B colour = kText, int z = 1) {
    ze::LabelTTF* l = ze::LabelTTF::create(text, kFont, size);
    if (!l) return nullptr;
    l->setAnchorPoint(anchor);
    l->setPosition(at);
    l->setColor(colour);
    parent->addChild(l, z);
    return l;
}

// A sprite of the game's art scaled to fit `fit` points (at most its own size).
ze::Sprite* icon(ze::Node* parent, const std::string& frame, ze::Vec2 centre, float fit,
                 int z = 1) {
    // An unknown frame name gives null, so callers that go on to move or tint the sprite test the
    // result first.
    ze::Sprite* s = ze::Sprite::createWithSpriteFrameName(frame);
    if (!s) return nullptr;
    ze::Size size = s->getContentSize();
    float m = std::max(size.width, size.height);
    if (m > fit && m > 0) s->setScale(fit / m);
    s->setPosition(centre);
    parent->addChild(s, z);
    return s;
}

// The picture of one plain cell, framed as the board frames it.
ze::Sprite* cellPicture(ze::Node* parent, ze::Vec2 centre, float fit) {
    // Builds a board of one single cell and takes its picture, so the palette shows the same
    // border art as the board itself.
    BoxBg* bg = BoxBg::createWithShape({{levels::TileNormal}});
    ze::Sprite* s = bg ? bg->getBoardImage() : nullptr;
    if (!s) return nullptr;
    ze::Size size = s->getContentSize();
    float m = std::max(size.width, size.height);
    // Unlike icon(), this scales up as well as down, so the cell fills `fit` whatever size the art
    // has.
    if (m > 0) s->setScale(fit / m);
    s->setPosition(centre);
    parent->addChild(s, 0);
    return s;
}

std::string fruitFrame(int kind) {
    return Candy::frameNameFor(kind, BombNone, false);
}

// The fruit shown on a cell that starts with a random one: a kind in play that varies over
// the board, so that the board reads as a board.
int shownKind(int row, int col, int kinds) {
    // Depends only on position and the number of kinds, so a redraw shows the same fruit again.
    // Row 2, column 3 with 5 kinds gives (4 + 9 + 0) % 5 = 3. With no kinds it returns 0 and
    // avoids a division by zero.
    return kinds > 0 ? (row * 2 + col * 3 + (row * col) % 3) % kinds : 0;
}

// Animal and flower goals have no fruit kind, so they borrow the picture of the animal candy and
// of the flower lock; other values are taken as a fruit kind.
std::string goalFrame(int kind) {
    if (kind == levels::kAnimalGoal) return Candy::frameNameFor(AnimalCandy, BombNone, false);
    if (kind == levels::kFlowerGoal) return Obstruct::frameNameFor(levels::LockFlower);
    return fruitFrame(kind);
}

const char* modeName(int mode) {
    switch (mode) {
        case 1:
            return "moves";
        case 2:
            return "timed";
        case 3:
            return "ice";
        case 4:
            return "timed ice";
        case 5:
            return "dirty fruits";
        default:
            return "?";
    }
}

// Describes a cell for the status line and the `hover` state. Rows and columns are counted from 1
// here and from 0 in the level, so l.bg[0][0] reads "row 1, column 1".
std::string cellWords(const levels::Level& l, int r, int c) {
    std::string s = "row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) + ": ";
    const char* tiles[] = {"hole", "cell", "entrance", "exit"};
    int bg = l.bg[r][c];
    s += bg >= 0 && bg <= 3 ? tiles[bg] : "?";
    // A hole is reported without its other layers, even if the level holds values for them.
    if (bg == levels::TileHole) return s;
    const char* covers[] = {"", "ice", "double ice", "grass", "dust"};
    int j = l.jelly[r][c];
    if (j >= 1 && j <= 4) s += std::string(", ") + covers[j];
    const std::vector<std::string>& names = paintNames();
    int lock = l.lock[r][c];
    // Relies on the order of paintNames(): lock 1 must be entry 8 and lock 11 entry 18. Inserting
    // a paint before the locks shifts these words unless the 7 is changed too.
    if (lock >= 1 && lock <= 11) s += ", " + paintLabel(names[static_cast<size_t>(7 + lock)]);
    int item = l.candy[r][c];
    if (item == levels::ItemFruit) s += ", random fruit";
    if (item == levels::ItemAnimal) s += ", animal";
    return s;
}

std::string percent(double v) {
    char b[16];
    std::snprintf(b, sizeof b, "%.0f %%", v * 100);
    return b;
}

// Formats with one decimal and drops a trailing ".0": 12.5 stays "12.5" and 12.0 becomes "12".
std::string oneDecimal(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", v);
    std::string s = b;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

// The result is at most n characters with the dots included: with n = 24 a longer text keeps 21
// and adds "...". n must be at least 3, since n - 3 is unsigned.
std::string shorten(const std::string& s, size_t n) {
    return s.size() <= n ? s : s.substr(0, n - 3) + "...";
}

}  // namespace

ze::Scene* EditorScene::createScene() {
    ze::Scene* scene = ze::Scene::create();
    EditorScene* layer = create();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

// Two-step creation: a layer whose init() fails is deleted here, while a good one goes to the
// autorelease pool and lives on only if a parent takes it.
EditorScene* EditorScene::create() {
    auto* l = new EditorScene();
    if (l->init()) {
        l->autorelease();
        return l;
    }
    delete l;
    return nullptr;
}

EditorScene* EditorScene::running() {
    return g_running;
}

// `scene` is written in either case, so a reader can tell whether the editor is showing; the other
// fields are left out when it is not.
void EditorScene::addState(cJSON* o) {
    EditorScene* s = g_running;
    cJSON_AddBoolToObject(o, "scene", s != nullptr);
    if (!s) return;
    cJSON_AddStringToObject(o, "paint", Session::get().palette.c_str());
    cJSON_AddStringToObject(o, "hover", s->m_hoverName.c_str());
    cJSON_AddNumberToObject(o, "selectedMessage", s->m_selectedMessage);
    cJSON_AddBoolToObject(o, "confirm", s->m_confirm);
    cJSON_AddStringToObject(o, "status", s->m_status.c_str());
}

// build() makes the empty container nodes and the palette; the forced refresh then fills the
// board, panel, messages and sweep, whatever the stored revision and stamp hold.
bool EditorScene::init() {
    if (!ze::Layer::init()) return false;
    setTouchEnabled(true);
    setKeypadEnabled(true);
    build();
    refresh(true);
    scheduleUpdate();
    return true;
}

// Listeners are registered while the scene is on stage, and onExit removes the same two, so the
// dispatcher isn't left holding a scene that has gone.
void EditorScene::onEnter() {
    ze::Layer::onEnter();
    g_running = this;
    ze::TouchDispatcher::getInstance()->addKeyListener(this);
    ze::TouchDispatcher::getInstance()->addPointerDelegate(this);
}

void EditorScene::onExit() {
    // The document belongs to the session and outlives this scene. A stroke still open when the
    // scene goes, for example when P starts a test play in mid-drag, is closed here so that it
    // doesn't stay open in the document.
    Session::get().doc().endStroke();
    ze::TouchDispatcher::getInstance()->removeKeyListener(this);
    ze::TouchDispatcher::getInstance()->removePointerDelegate(this);
    // If another editor scene has already entered, g_running points to that one and must be left
    // alone.
    if (g_running == this) g_running = nullptr;
    ze::Layer::onExit();
}

void EditorScene::update(float) {
    // Polling first lets refresh() show results of the checks and the sweep in the same frame they
    // are picked up.
    Session::get().poll();
    refresh(false);
}

// ---------------------------------------------------------------------------------------------
// Building

void EditorScene::build() {
    box(this, ze::Rect(0, 0, kW, kH), kBackdrop, -10);
    box(this, ze::Rect(0, 1084, kW, 52), kBar, 0);
    m_title = label(this, "", 22, ze::Vec2(12, 1117));
    m_statusLabel = label(this, "", 14, ze::Vec2(12, 1095), ze::Vec2(0, 0.5f), kDim);
    Session& s = Session::get();
    float x = 436;
    struct Tool {
        const char* text;
        const char* tip;
        std::function<void()> action;
    };
    const Tool tools[] = {
        {"Undo", "undo (Ctrl+Z)", [] { Session::get().doc().undo(), Session::get().changed(); }},
        {"Redo", "redo (Ctrl+Y)", [] { Session::get().doc().redo(), Session::get().changed(); }},
        {"Save", "save (Ctrl+S)", [this] { requestSave(); }},
        {"Play", "test play (P)",
         [this] {
             std::string e;
             if (!Session::get().testPlay(&e)) setStatus("test play: " + e);
         }},
        {"Sweep", "sweep: the bot plays it 40 times (S)",
         [this] {
             std::string e;
             if (!Session::get().startSweep(&e)) setStatus("sweep: " + e);
         }},
    };
    (void)s;
    // The buttons step by 82 from x = 436, so the fifth ends at 436 + 4 * 82 + 78 = 842, inside
    // the window's 852. A sixth would not fit without moving the start.
    for (const Tool& t : tools) {
        addButton(this, Chrome, ze::Rect(x, 1092, 78, 36), t.text, t.action, t.tip);
        x += 82;
    }

    box(this,
        ze::Rect(kPanelLeft, kBoardBottom, kPanelRight - kPanelLeft, kBoardTop - kBoardBottom),
        kPanelBg, 0);
    box(this, ze::Rect(6, 6, 514, kListTop - 6), kPanelBg, 0);
    box(this, ze::Rect(526, 6, 320, kListTop - 6), kPanelBg, 0);

    // One container for each part that is rebuilt on its own. Except for the board and the tip
    // they stay at the origin, so what is drawn in them uses scene coordinates. The tip (20) lies
    // over the parts and the dialog (30) over the tip.
    m_boardNode = ze::Node::create();
    addChild(m_boardNode, 1);
    m_panelNode = ze::Node::create();
    addChild(m_panelNode, 2);
    m_msgNode = ze::Node::create();
    addChild(m_msgNode, 2);
    m_sweepNode = ze::Node::create();
    addChild(m_sweepNode, 2);
    m_paletteNode = ze::Node::create();
    addChild(m_paletteNode, 2);
    m_tip = ze::Node::create();
    addChild(m_tip, 20);
    m_dialogNode = ze::Node::create();
    addChild(m_dialogNode, 30);
    buildPalette();
}

// Draws a button and registers its rectangle for input. The rectangle is compared with touch
// positions in scene coordinates, so the parent must stand at the origin. The caller must clear
// the group before drawing its buttons again.
void EditorScene::addButton(ze::Node* parent, int group, const ze::Rect& r, const std::string& text,
                            std::function<void()> action, const std::string& tip, bool active) {
    box(parent, r, active ? kButtonOn : kButton, 1);
    label(parent, text, r.size.height > 30 ? 18 : 15, ze::Vec2(r.getMidX(), r.getMidY()),
          ze::Vec2(0.5f, 0.5f), kText, 2);
    m_hits.push_back({r, std::move(action), tip, group});
}

// Forgets the clickable areas of one group. Removing the nodes alone would leave invisible
// rectangles that still act. It also destroys the stored actions, possibly the one being run,
// which is why ccTouchBegan and keyPressed call a copy.
void EditorScene::clearGroup(int group) {
    m_hits.erase(std::remove_if(m_hits.begin(), m_hits.end(),
                                [group](const Hit& h) { return h.group == group; }),
                 m_hits.end());
}

// Redraws what has changed since the last call: board, panel, messages and title by the document's
// revision, messages also by the check state, the sweep by its stamp. It is cheap when nothing
// changed, so update() can call it each frame; `force` rebuilds regardless of revision and stamp.
void EditorScene::refresh(bool force) {
    Session& s = Session::get();
    Document& d = s.doc();
    if (force || d.revision() != m_revision) {
        m_revision = d.revision();
        // The new message list may be shorter. With message 4 selected and 3 left, the selection
        // is dropped before buildBoard() and buildMessages() use it.
        if (m_selectedMessage >= static_cast<int>(d.messages().size())) m_selectedMessage = -1;
        buildBoard();
        buildPanel();
        buildMessages();
        std::string name = d.source();
        // Only the file name goes in the title: "levels/12.txt" shows as "12.txt".
        if (name.find('/') != std::string::npos) name = name.substr(name.find_last_of('/') + 1);
        std::string title =
            "Level editor - " + shorten(name, 24) + (d.dirty() ? "  (changed)" : "");
        if (m_title) m_title->setString(title);
        // The save path is the resting text of the status line; once a status has been set it is
        // no longer put back here.
        if (m_status.empty() && m_statusLabel) {
            std::string path = s.savePath();
            // The end of a path says more than its start, so the front is cut: "..." and the last
            // 41 characters make 44.
            if (path.size() > 44) path = "..." + path.substr(path.size() - 41);
            m_statusLabel->setString("saves to " + path);
        }
    }
    bool checking = s.boardChecking();
    // The heading of the message list tells whether the board checks run, so a start or an end of
    // the checks redraws it even when the revision stays the same.
    if (checking != m_checking) {
        m_checking = checking;
        buildMessages();
    }
    const EditorSweep& sw = s.sweep();
    // Packs the count of runs and two flags into one number, so a change in any of them changes
    // the stamp: 12 runs done and still running gives 48 + 2 = 50, 40 done and finished gives 160
    // + 1 = 161. Before the first sweep it is -2, which no count can give.
    int stamp =
        s.sweepStarted() ? sw.done() * 4 + (sw.running() ? 2 : 0) + (sw.finished() ? 1 : 0) : -2;
    if (force || stamp != m_sweepStamp) {
        m_sweepStamp = stamp;
        buildSweep();
    }
}

// Draws the level in two layers: the background picture, kept while the outline stays the same,
// and the pieces on it, made anew on each call. Also sets m_boardOrigin, which cellAt() needs to
// turn a touch into a cell.
void EditorScene::buildBoard() {
    const levels::Level& l = Session::get().doc().level();
    const float pw = 13 + l.width * kCell, ph = 12 + l.height * kCell;
    // Centres the board in its region and rounds down to whole points, so an odd remainder doesn't
    // put it on a half point.
    m_boardOrigin = ze::Vec2(std::floor(kBoardLeft + (kBoardRight - kBoardLeft - pw) / 2),
                             std::floor(kBoardBottom + (kBoardTop - kBoardBottom - ph) / 2));
    m_boardNode->setPosition(m_boardOrigin);
    // A key for the outline: one digit a cell, 0 for a hole and 1 for anything else, then the
    // width. Without the width, full boards of 2 by 3 and 3 by 2 would both read 111111. Painting
    // fruit or locks leaves the key alone, and so does turning a cell into an exit.
    std::string shape;
    for (const auto& row : l.bg)
        for (int v : row) shape += v == levels::TileHole ? '0' : '1';
    shape += std::to_string(l.width);
    if (shape != m_shape) {
        m_shape = shape;
        m_boardNode->removeAllChildren();
        // removeAllChildren() took the pieces node away too, so the pointer must be cleared before
        // the test below uses it.
        m_boardPieces = nullptr;
        BoxBg* bg = BoxBg::createWithShape(l.bg);
        if (ze::Sprite* picture = bg ? bg->getBoardImage() : nullptr) {
            picture->setAnchorPoint(ze::Vec2(0, 0));
            picture->setPosition(0, 0);
            m_boardNode->addChild(picture, 0);
        }
    }
    if (m_boardPieces) m_boardPieces->removeFromParent();
    m_boardPieces = ze::Node::create();
    m_boardNode->addChild(m_boardPieces, 1);
    // Both were children of the old pieces node and went with it. A stale m_hoverCell would be
    // removed a second time in pointerHover().
    m_highlight = nullptr;
    m_hoverCell = nullptr;
    for (int r = 0; r < l.height; ++r)
        for (int c = 0; c < l.width; ++c) {
            int bg = l.bg[r][c];
            if (bg == levels::TileHole) continue;
            // The level counts rows from the top, cellCentre() from the bottom. On a board 9 high,
            // level row 0 is drawn at 8 and row 8 at 0. cellAt() does the reverse, so the two must
            // change together.
            ze::Vec2 p = board::cellCentre(c, l.height - 1 - r);
            if (const char* cover = CoverItem::frameNameFor(l.jelly[r][c]))
                icon(m_boardPieces, cover, p, kCell, 1);
            int lock = l.lock[r][c];
            // The item is drawn only for lock values up to LockCage; under higher ones it is left
            // out, though the level still holds it.
            if (lock <= levels::LockCage) {
                if (l.candy[r][c] == levels::ItemFruit)
                    icon(m_boardPieces, fruitFrame(shownKind(r, c, l.colours)), p, kCell, 2);
                else if (l.candy[r][c] == levels::ItemAnimal)
                    icon(m_boardPieces, goalFrame(levels::kAnimalGoal), p, kCell, 2);
            }
            if (const char* frame = Obstruct::frameNameFor(lock))
                icon(m_boardPieces, frame, p, kCell, 3);
            if (bg == levels::TileExit) {
                // Exit and entrance share one picture: the exit has it at the bottom edge of the
                // cell, the entrance at the top edge and tinted green. setScale() replaces the
                // scale icon() chose.
                if (ze::Sprite* m = icon(m_boardPieces, "exitIndict.png", p, kCell, 4)) {
                    m->setPosition(p.x, p.y - kCell / 2 + 2);
                    m->setScale(0.6f);
                }
            } else if (bg == levels::TileEntrance) {
                if (ze::Sprite* m = icon(m_boardPieces, "exitIndict.png", p, kCell, 4)) {
                    m->setPosition(p.x, p.y + kCell / 2 - 2);
                    m->setScale(0.6f);
                    m->setColor(ze::Color3B(140, 255, 150));
                }
            }
        }
    // The selected message's cell.
    const std::vector<Message>& msgs = Session::get().doc().messages();
    // The document may have changed since the selection was made, and a message without a cell has
    // a negative row, so both the index and the cell are tested before a mark is drawn.
    if (m_selectedMessage >= 0 && m_selectedMessage < static_cast<int>(msgs.size())) {
        const Message& m = msgs[static_cast<size_t>(m_selectedMessage)];
        if (m.row >= 0 && m.row < l.height && m.col < l.width) {
            ze::Vec2 p = board::cellCentre(m.col, l.height - 1 - m.row);
            m_highlight = ze::Node::create();
            m_highlight->setPosition(p);
            // The mark is four bars of 5 points around the cell with a see-through fill between
            // them, so the contents stay visible.
            const float h = kCell / 2, t = 5;
            const ze::Color4B red(255, 60, 60, 255);
            box(m_highlight, ze::Rect(-h, -h, kCell, t), red);
            box(m_highlight, ze::Rect(-h, h - t, kCell, t), red);
            box(m_highlight, ze::Rect(-h, -h, t, kCell), red);
            box(m_highlight, ze::Rect(h - t, -h, t, kCell), red);
            box(m_highlight, ze::Rect(-h + t, -h + t, kCell - 2 * t, kCell - 2 * t),
                ze::Color4B(255, 60, 60, 60));
            m_boardPieces->addChild(m_highlight, 10);
        }
    }
}

// Rebuilds the side panel from top to bottom, with y as the running position that heading() and
// row() move down. The actions capture the session's document by reference, which outlives the
// panel, and most read the current level when clicked.
void EditorScene::buildPanel() {
    m_panelNode->removeAllChildren();
    clearGroup(Panel);
    Document& d = Session::get().doc();
    const levels::Level& l = d.level();
    const float x0 = kPanelLeft + 8, w = kPanelRight - kPanelLeft - 16;
    float y = kBoardTop - 26;
    auto heading = [&](const std::string& t) {
        label(m_panelNode, t, 17, ze::Vec2(x0, y), ze::Vec2(0, 0.5f), kWarn);
        y -= 30;
    };
    // Shared ending of the panel's edits: shows the reason if the edit was refused, then restarts
    // the checks and redraws. The text is taken by reference because the edit fills it while the
    // call's other argument is evaluated; a copy could be made too early.
    auto fail = [this](bool ok, const std::string& e) {
        if (!ok) setStatus(e);
        afterChange();
    };
    // A row: its words, then small buttons from the right (on a line of their own when they
    // are many).
    auto row = [&](const std::string& words,
                   std::vector<std::pair<std::string, std::function<void()>>> buttons) {
        label(m_panelNode, words, 16, ze::Vec2(x0, y));
        // More than two buttons don't fit beside the words. The four of the limit row take 40 + 30
        // + 30 + 40 points and 3 for each gap, 152 of the 184 there are.
        if (buttons.size() > 2) y -= 30;
        float bx = x0 + w;
        // Laid out from the right edge in reverse, so the buttons still read in the order they
        // were given.
        for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
            float bw = it->first.size() > 1 ? 40 : 30;
            bx -= bw + 3;
            addButton(m_panelNode, Panel, ze::Rect(bx, y - 13, bw, 26), it->first, it->second);
        }
        y -= 32;
    };
    std::string e;
    heading("Board");
    row("Columns " + std::to_string(l.width),
        {{"-",
          [&d, fail] {
              std::string e;
              fail(d.resize(d.level().width - 1, d.level().height, &e), e);
          }},
         {"+", [&d, fail] {
              std::string e;
              fail(d.resize(d.level().width + 1, d.level().height, &e), e);
          }}});
    row("Rows " + std::to_string(l.height),
        {{"-",
          [&d, fail] {
              std::string e;
              fail(d.resize(d.level().width, d.level().height - 1, &e), e);
          }},
         {"+", [&d, fail] {
              std::string e;
              fail(d.resize(d.level().width, d.level().height + 1, &e), e);
          }}});
    label(m_panelNode, "Mirror", 16, ze::Vec2(x0, y));
    y -= 30;
    {
        float bx = x0;
        // The position in names[] and the 4 in keyPressed() rely on the Mirror values being 0 to 3
        // in this order.
        for (Mirror m : {Mirror::None, Mirror::LeftRight, Mirror::TopBottom, Mirror::Both}) {
            const char* names[] = {"off", "L|R", "T|B", "both"};
            addButton(
                m_panelNode, Panel, ze::Rect(bx, y - 13, 44, 26), names[static_cast<int>(m)],
                [this, &d, m] {
                    d.setMirror(m);
                    // The button colours depend on the mirror setting, so the panel is redrawn at
                    // once instead of waiting for a new revision.
                    buildPanel();
                },
                "", d.mirror() == m);
            bx += 47;
        }
        y -= 40;
    }
    heading("Level");
    // Drawn ahead of row(), which moves y on; the name of the mode ends up under its number.
    label(m_panelNode, modeName(l.mode), 13, ze::Vec2(x0, y - 17), ze::Vec2(0, 0.5f), kDim);
    row(std::string("Mode ") + std::to_string(l.mode),
        {{"<",
          [&d, fail] {
              std::string e;
              // The modes run in a ring from 1 to 5: down from 1 goes to 5, and up from 5 goes to
              // 1.
              fail(d.setMode(d.level().mode > 1 ? d.level().mode - 1 : 5, &e), e);
          }},
         {">", [&d, fail] {
              std::string e;
              fail(d.setMode(d.level().mode < 5 ? d.level().mode + 1 : 1, &e), e);
          }}});
    y -= 8;
    row((l.timed() ? "Seconds " : "Moves ") + std::to_string(l.limit),
        {{"-5",
          [&d, fail] {
              std::string e;
              // A big step stops at 1: from a limit of 3 it asks for 1, not -2.
              fail(d.setLimit(std::max(1, d.level().limit - 5), &e), e);
          }},
         {"-",
          [&d, fail] {
              std::string e;
              fail(d.setLimit(d.level().limit - 1, &e), e);
          }},
         {"+",
          [&d, fail] {
              std::string e;
              fail(d.setLimit(d.level().limit + 1, &e), e);
          }},
         {"+5", [&d, fail] {
              std::string e;
              fail(d.setLimit(d.level().limit + 5, &e), e);
          }}});
    row("Kinds " + std::to_string(l.colours), {{"-",
                                                [&d, fail] {
                                                    std::string e;
                                                    fail(d.setKinds(d.level().colours - 1, &e), e);
                                                }},
                                               {"+", [&d, fail] {
                                                    std::string e;
                                                    fail(d.setKinds(d.level().colours + 1, &e), e);
                                                }}});
    label(m_panelNode, "seed " + std::to_string(l.seed) + " (kept)", 13, ze::Vec2(x0, y + 6),
          ze::Vec2(0, 0.5f), kDim);
    y -= 30;
    heading("Goals");
    for (const levels::Target& t : l.targets) {
        icon(m_panelNode, goalFrame(t.type), ze::Vec2(x0 + 16, y), 32);
        // Copied because the action outlives `t`, which refers into the document's target list.
        // The count stays right as long as each goal change brings a new revision, and with it a
        // new panel.
        const int kind = t.type, num = t.num;
        label(m_panelNode, "x " + std::to_string(num), 16, ze::Vec2(x0 + 36, y));
        float bx = x0 + w;
        // Placed from the right edge inwards, so on screen they read -5, -, +, +5.
        const std::pair<const char*, int> steps[] = {{"+5", 5}, {"+", 1}, {"-", -1}, {"-5", -5}};
        for (auto [text, step] : steps) {
            float bw = text[1] ? 30 : 24;
            bx -= bw;
            addButton(
                m_panelNode, Panel, ze::Rect(bx, y - 13, bw - 2, 26), text,
                [&d, fail, kind, num, step] {
                    std::string e;
                    // Clamped at 0, so -5 on a goal of 3 asks for 0, which removes the goal, as
                    // the tip says.
                    fail(d.setGoal(kind, std::max(0, num + step), &e), e);
                },
                step < 0 ? "down to 0 removes the goal" : "");
        }
        y -= 38;
    }
    // With the list of goals full, no more are offered. Below that, a kind that already has a goal
    // is skipped, so the icons can't add a second goal of the same kind.
    if (static_cast<int>(l.targets.size()) < levels::kMaxTargets) {
        label(m_panelNode, "add a goal:", 14, ze::Vec2(x0, y), ze::Vec2(0, 0.5f), kDim);
        y -= 28;
        float bx = x0;
        for (int kind : {0, 1, 2, 3, 4, 5, 6, levels::kAnimalGoal, levels::kFlowerGoal}) {
            bool there = std::any_of(l.targets.begin(), l.targets.end(),
                                     [kind](const levels::Target& t) { return t.type == kind; });
            if (there) continue;
            ze::Rect r(bx, y - 15, 30, 30);
            box(m_panelNode, r, kButton, 0);
            icon(m_panelNode, goalFrame(kind), ze::Vec2(r.getMidX(), r.getMidY()), 26);
            std::string tip = kind == levels::kAnimalGoal ? "add a goal: animals"
                              : kind == levels::kFlowerGoal
                                  ? "add a goal: flowers"
                                  : "add a goal: fruit kind " + std::to_string(kind);
            m_hits.push_back({r,
                              [&d, fail, kind] {
                                  std::string e;
                                  // A new goal starts at 10 and is then adjusted with its own
                                  // buttons.
                                  fail(d.setGoal(kind, 10, &e), e);
                              },
                              tip, Panel});
            bx += 33;
            // Starting at 654 and stepping by 33, the sixth icon would end at 849, past the
            // panel's 846, so a line holds five and all nine kinds would take two lines.
            if (bx + 30 > kPanelRight) {
                bx = x0;
                y -= 33;
            }
        }
    }
    (void)e;
}

// Draws one slot for each paint name, 11 to a row, with the chosen one framed. Called when built
// and after each pick; nothing in refresh() redraws it.
void EditorScene::buildPalette() {
    m_paletteNode->removeAllChildren();
    clearGroup(Palette);
    const std::vector<std::string>& names = paintNames();
    const float pitch = 68, slot = 62;
    // Eleven steps of 68 take 748 of the 852 points; half the rest plus half the gap between slots
    // puts the first slot at 52 + 3 = 55.
    const float left = (kW - 11 * pitch) / 2 + (pitch - slot) / 2;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& n = names[i];
        float x = left + static_cast<float>(i % 11) * pitch;
        float y = i < 11 ? 306 : 240;
        ze::Rect r(x, y, slot, slot);
        bool on = n == Session::get().palette;
        if (on) box(m_paletteNode, ze::Rect(x - 3, y - 3, slot + 6, slot + 6), kButtonOn, 0);
        box(m_paletteNode, r, ze::Color4B(52, 62, 86, 255), 0);
        ze::Vec2 c(r.getMidX(), r.getMidY());
        Paint p;
        parsePaint(n, &p);
        switch (p.layer) {
            case Paint::Tile:
                // A hole has no art of its own, so it is shown as a dark square. Entrance and exit
                // are a plain cell with the same marker and tint as on the board.
                if (p.value == levels::TileHole) {
                    box(m_paletteNode, ze::Rect(x + 8, y + 8, slot - 16, slot - 16),
                        ze::Color4B(12, 14, 20, 255), 1);
                } else {
                    cellPicture(m_paletteNode, c, slot - 8);
                    if (p.value != levels::TileNormal) {
                        if (ze::Sprite* m =
                                icon(m_paletteNode, "exitIndict.png", c, slot - 24, 2)) {
                            m->setPosition(c.x,
                                           p.value == levels::TileExit ? y + 12 : y + slot - 12);
                            if (p.value == levels::TileEntrance)
                                m->setColor(ze::Color3B(140, 255, 150));
                        }
                    }
                }
                break;
            case Paint::Cover:
                cellPicture(m_paletteNode, c, slot - 8);
                icon(m_paletteNode, CoverItem::frameNameFor(p.value), c, slot - 10, 2);
                break;
            case Paint::Lock:
                icon(m_paletteNode, Obstruct::frameNameFor(p.value), c, slot - 8, 2);
                break;
            case Paint::Item:
                icon(m_paletteNode,
                     p.value == levels::ItemFruit ? fruitFrame(2) : goalFrame(levels::kAnimalGoal),
                     c, slot - 10, 2);
                if (p.value == levels::ItemFruit)
                    label(m_paletteNode, "?", 18, ze::Vec2(x + slot - 10, y + 12),
                          ze::Vec2(0.5f, 0.5f), kWarn, 3);
                break;
            case Paint::Clear:
                cellPicture(m_paletteNode, c, slot - 8);
                label(m_paletteNode, "clear", 15, c, ze::Vec2(0.5f, 0.5f), kText, 3);
                break;
        }
        // The name is captured by copy. Running the action rebuilds the palette and so destroys
        // this entry, which works because the caller runs a copy of it.
        m_hits.push_back({r,
                          [this, n] {
                              Session::get().palette = n;
                              buildPalette();
                          },
                          paintLabel(n), Palette});
    }
}

// Lists up to seven messages from m_messageScroll on, each line clickable to mark its cell. A
// message tied to no cell is dimmed.
void EditorScene::buildMessages() {
    m_msgNode->removeAllChildren();
    clearGroup(Messages);
    Session& s = Session::get();
    const std::vector<Message>& msgs = s.doc().messages();
    std::string head = msgs.empty() ? "Checks: the level keeps every rule"
                                    : "Checks: " + std::to_string(msgs.size()) +
                                          (msgs.size() == 1 ? " message" : " messages");
    label(m_msgNode, head, 17, ze::Vec2(14, kListTop - 16), ze::Vec2(0, 0.5f),
          msgs.empty() ? kGood : kWarn);
    // First match wins: running, then the reason the checks failed, then done. It stays blank when
    // none of these holds.
    std::string board = s.boardChecking()           ? "board checks running..."
                        : !s.boardFailure().empty() ? s.boardFailure()
                        : s.doc().boardChecked()    ? "board checks done"
                                                    : "";
    label(m_msgNode, board, 13, ze::Vec2(512, kListTop - 16), ze::Vec2(1, 0.5f), kDim);
    const int lines = 7;
    // Clamped here, so the scroll buttons can add or subtract 3 freely and the list may shrink.
    // With 10 messages an offset of 12 becomes 3; with 4 messages it becomes 0.
    m_messageScroll = std::max(0, std::min(m_messageScroll, static_cast<int>(msgs.size()) - lines));
    float y = kListTop - 44;
    for (int i = m_messageScroll; i < static_cast<int>(msgs.size()) && i < m_messageScroll + lines;
         ++i) {
        const Message& m = msgs[static_cast<size_t>(i)];
        ze::Rect r(10, y - 12, 506, 25);
        if (i == m_selectedMessage) box(m_msgNode, r, ze::Color4B(120, 50, 50, 255), 0);
        label(m_msgNode, shorten((m.board ? "[board] " : "") + m.text, 70), 14, ze::Vec2(16, y),
              ze::Vec2(0, 0.5f), m.row >= 0 ? kText : kDim);
        // Captures the index in the whole list, not the line on screen, so the right message is
        // picked after scrolling.
        m_hits.push_back({r, [this, i] { selectMessage(i); }, "", Messages});
        y -= 26;
    }
    if (static_cast<int>(msgs.size()) > lines) {
        addButton(m_msgNode, Messages, ze::Rect(440, kListTop - 28, 30, 24), "^", [this] {
            m_messageScroll = std::max(0, m_messageScroll - 3);
            buildMessages();
        });
        addButton(m_msgNode, Messages, ze::Rect(474, kListTop - 28, 30, 24), "v", [this] {
            m_messageScroll += 3;
            buildMessages();
        });
    }
}

// Shows one of three states: a hint before the first sweep, a progress bar while it works, then
// the result. It holds no buttons, so there is no hit group to clear.
void EditorScene::buildSweep() {
    m_sweepNode->removeAllChildren();
    Session& s = Session::get();
    const EditorSweep& sw = s.sweep();
    const float x0 = 536, right = 838;
    label(m_sweepNode, "Sweep", 17, ze::Vec2(x0, kListTop - 16), ze::Vec2(0, 0.5f), kWarn);
    if (!s.sweepStarted()) {
        label(m_sweepNode, "press S: the greedy bot plays", 14, ze::Vec2(x0, kListTop - 50),
              ze::Vec2(0, 0.5f), kDim);
        label(m_sweepNode, "this level 40 times, every core", 14, ze::Vec2(x0, kListTop - 72),
              ze::Vec2(0, 0.5f), kDim);
        return;
    }
    if (sw.running() || (!sw.finished())) {
        // A total of 0 counts as 1, which keeps the bar's width from dividing by zero. 10 of 40
        // runs fill a quarter of the bar.
        int done = sw.done(), total = std::max(1, sw.total());
        label(m_sweepNode, std::to_string(done) + " / " + std::to_string(total) + " runs", 16,
              ze::Vec2(x0, kListTop - 50));
        box(m_sweepNode, ze::Rect(x0, kListTop - 84, right - x0, 16), ze::Color4B(20, 24, 34, 255),
            0);
        box(m_sweepNode,
            ze::Rect(x0, kListTop - 84,
                     (right - x0) * static_cast<float>(done) / static_cast<float>(total), 16),
            kButtonOn, 1);
        return;
    }
    const SweepResult& r = sw.result();
    if (!sw.error().empty())
        label(m_sweepNode, shorten(sw.error(), 44), 13, ze::Vec2(x0, 20), ze::Vec2(0, 0.5f), kBad,
              3);
    // With no runs there is no rate or histogram to show; an error drawn above remains as the only
    // text.
    if (r.runs == 0) return;
    // A band whose upper end is 0 means none is set. The win rate then counts as inside and shows
    // green.
    bool hasBand = r.winHigh > 0;
    bool inBand = !hasBand || (r.winRate >= r.winLow && r.winRate <= r.winHigh);
    std::string win = "win rate " + percent(r.winRate) + " (" + std::to_string(r.wins) + "/" +
                      std::to_string(r.runs) + ")";
    label(m_sweepNode, win, 16, ze::Vec2(x0, kListTop - 44), ze::Vec2(0, 0.5f),
          inBand ? kGood : kBad);
    if (hasBand)
        label(m_sweepNode, "band " + percent(r.winLow) + "-" + percent(r.winHigh), 13,
              ze::Vec2(right, kListTop - 44), ze::Vec2(1, 0.5f), kDim);
    // On the timed modes 2 and 4 the limit is in seconds, so the bot's move count is labelled
    // swaps and the axis of the histogram is in seconds.
    const bool timed = r.mode == 2 || r.mode == 4;
    label(m_sweepNode,
          std::string(timed ? "swaps" : "moves") + " used: median " + oneDecimal(r.movesMedian) +
              ", best 5 % " + oneDecimal(r.movesBest5),
          14, ze::Vec2(x0, kListTop - 66));
    label(m_sweepNode, "bonus phase " + oneDecimal(r.bonusSeconds) + " s", 14,
          ze::Vec2(x0, kListTop - 86));
    // The histogram of moves used, 0 to the limit, with the band's least share marked.
    const float hx = x0, hy = 28, hw = right - x0, hh = 90;
    box(m_sweepNode, ze::Rect(hx, hy, hw, hh), ze::Color4B(20, 24, 34, 255), 0);
    // What each run used of the limit (moves, or seconds on a timed level; a lost run all).
    int limit = std::max(1, r.limit);
    std::vector<double> used;
    // Shares are turned back into units of the limit: 0.5 of 30 counts as 15. Negative shares are
    // skipped. Without any shares the plain move counts are used.
    if (!r.shareUsed.empty()) {
        for (double share : r.shareUsed)
            if (share >= 0) used.push_back(share * limit);
    } else {
        for (int m : r.movesUsed) used.push_back(m);
    }
    const int bins = std::min(limit, 20);
    std::vector<int> counts(static_cast<size_t>(bins), 0);
    for (double m : used) {
        // Dividing by limit + 1 keeps a run that used the whole limit in the last bin: with a
        // limit of 30 and 20 bins, 30 gives 600 / 31 = 19. The clamp holds values beyond either
        // end in the outer bins.
        int b = std::min(bins - 1, std::max(0, static_cast<int>(m * bins / (limit + 1))));
        ++counts[static_cast<size_t>(b)];
    }
    // At least 1, so the bar heights below don't divide by zero when no run was counted.
    int most = std::max(1, *std::max_element(counts.begin(), counts.end()));
    if (hasBand && r.minShare > 0) {
        // Shades from the least share to the right end: at 0.6 it starts at 536 + 302 * 0.6 =
        // 717.2.
        float bx = hx + hw * static_cast<float>(r.minShare);
        box(m_sweepNode, ze::Rect(bx, hy, hx + hw - bx, hh), ze::Color4B(60, 120, 70, 110), 1);
        label(m_sweepNode, "band: " + percent(r.minShare) + "+ of limit", 11,
              ze::Vec2(bx + 3, hy + hh - 9), ze::Vec2(0, 0.5f), kGood, 3);
    }
    const float bw = hw / static_cast<float>(bins);
    for (int b = 0; b < bins; ++b) {
        int n = counts[static_cast<size_t>(b)];
        if (!n) continue;
        // The tallest bar stops 18 points below the top, which leaves room for the band's label.
        float h = (hh - 18) * static_cast<float>(n) / static_cast<float>(most);
        box(m_sweepNode, ze::Rect(hx + b * bw + 1, hy, std::max(1.f, bw - 2), h),
            ze::Color4B(240, 170, 60, 255), 2);
    }
    label(m_sweepNode, "0", 11, ze::Vec2(hx, hy - 9), ze::Vec2(0, 0.5f), kDim);
    label(m_sweepNode, std::to_string(limit) + (timed ? " s" : " moves"), 11,
          ze::Vec2(hx + hw, hy - 9), ze::Vec2(1, 0.5f), kDim);
    label(m_sweepNode, timed ? "seconds used a run" : "moves used a run", 11,
          ze::Vec2(hx + hw / 2, hy - 9), ze::Vec2(0.5f, 0.5f), kDim);
}

// Opens or closes the question before a save of a faulty level. While m_confirm is set, touches,
// hover and keys reach only the Dialog group, so nothing behind it can change the level.
void EditorScene::showConfirm(bool on) {
    m_confirm = on;
    m_dialogNode->removeAllChildren();
    clearGroup(Dialog);
    if (!on) return;
    box(m_dialogNode, ze::Rect(0, 0, kW, kH), ze::Color4B(0, 0, 0, 160), 0);
    ze::Rect panel(156, 460, 540, 220);
    box(m_dialogNode, panel, kBar, 1);
    size_t n = Session::get().doc().messages().size();
    label(m_dialogNode, "Save a level the rules refuse?", 22, ze::Vec2(panel.getMidX(), 640),
          ze::Vec2(0.5f, 0.5f), kWarn, 2);
    label(m_dialogNode,
          std::to_string(n) + (n == 1 ? " message says" : " messages say") +
              " the game may refuse or misplay it.",
          15, ze::Vec2(panel.getMidX(), 600), ze::Vec2(0.5f, 0.5f), kText, 2);
    // Must be added before Cancel: Return in keyPressed() runs the first action of the Dialog
    // group. The dialog closes first, then the save goes ahead with `force` set.
    addButton(m_dialogNode, Dialog, ze::Rect(196, 490, 200, 48), "Save anyway", [this] {
        std::string e;
        showConfirm(false);
        if (Session::get().save(Session::get().savePath(), true, &e))
            setStatus("saved " + Session::get().savePath());
        else
            setStatus(e);
        refresh(true);
    });
    addButton(m_dialogNode, Dialog, ze::Rect(456, 490, 200, 48), "Cancel",
              [this] { showConfirm(false); });
}

// Keeps the full text for the state field and shows at most 60 characters of it.
void EditorScene::setStatus(const std::string& text) {
    m_status = text;
    if (m_statusLabel) m_statusLabel->setString(shorten(text, 60));
}

// Shows a tip above the point given, or hides it when the text is empty. Text and box are centred
// on the tip node, so moving the node moves both.
void EditorScene::showTip(const std::string& text, ze::Vec2 at) {
    m_tip->removeAllChildren();
    if (text.empty()) return;
    ze::LabelTTF* l = label(m_tip, text, 15, ze::Vec2(0, 0), ze::Vec2(0.5f, 0.5f), kText, 2);
    float w = l ? l->getContentSize().width + 16 : 100;
    // Keeps the whole box inside the window: a tip 200 wide asked for at x = 800 is moved to 852 -
    // 100 - 2 = 750.
    float x = std::max(w / 2 + 2, std::min(kW - w / 2 - 2, at.x));
    float y = std::min(kH - 20, at.y + 44);
    box(m_tip, ze::Rect(-w / 2, -14, w, 28), ze::Color4B(10, 12, 18, 235), 1);
    m_tip->setPosition(x, y);
}

// ---------------------------------------------------------------------------------------------
// Input

bool EditorScene::cellAt(ze::Vec2 at, int* row, int* col) const {
    const levels::Level& l = Session::get().doc().level();
    float lx = at.x - m_boardOrigin.x - board::kMargin,
          ly = at.y - m_boardOrigin.y - board::kMargin;
    // Tested before the casts, which cut towards zero: a point just left of or below the board
    // would otherwise land in column or row 0.
    if (lx < 0 || ly < 0) return false;
    int c = static_cast<int>(lx / kCell), yb = static_cast<int>(ly / kCell);
    if (c >= l.width || yb >= l.height) return false;
    *col = c;
    *row = l.height - 1 - yb;
    return true;
}

// Paints a single cell within the stroke the caller has opened. It doesn't restart the checks; the
// redraw comes from the next refresh(), and the checks follow when the stroke ends.
void EditorScene::paintAt(ze::Vec2 at, bool clear) {
    int r = 0, c = 0;
    if (!cellAt(at, &r, &c)) return;
    Paint p;
    parsePaint(clear ? "clear" : Session::get().palette, &p);
    Session::get().doc().paint(r, c, p);
}

// To be called once an edit is complete. For strokes that means after endStroke(), since changed()
// doesn't start the checks while one is being painted.
void EditorScene::afterChange() {
    Session::get().changed();
    refresh(false);
}

bool EditorScene::ccTouchBegan(ze::Touch* touch, ze::Event*) {
    ze::Vec2 at = touch->getLocation();
    // Searched from the end, so of two overlapping areas the one added later wins.
    for (size_t i = m_hits.size(); i-- > 0;) {
        const Hit& h = m_hits[i];
        if (m_confirm && h.group != Dialog) continue;
        if (h.rect.containsPoint(at)) {
            std::function<void()> action = h.action;  // the action may rebuild m_hits
            if (action) action();
            refresh(false);
            return true;
        }
    }
    // A touch outside the dialog's buttons is swallowed, so the board under it isn't painted.
    if (m_confirm) return true;
    int r = 0, c = 0;
    if (!cellAt(at, &r, &c)) return true;
    m_painting = true;
    // From here to endStroke() the cells painted belong to one stroke; ccTouchEnded and
    // ccTouchCancelled both close it.
    Session::get().doc().beginStroke();
    paintAt(at, false);
    return true;
}

void EditorScene::ccTouchMoved(ze::Touch* touch, ze::Event*) {
    if (m_painting) paintAt(touch->getLocation(), false);
}

void EditorScene::ccTouchEnded(ze::Touch* touch, ze::Event*) {
    if (!m_painting) return;
    // The release point may not have been reported as a move, so it is painted as well.
    paintAt(touch->getLocation(), false);
    m_painting = false;
    Session::get().doc().endStroke();
    afterChange();
}

// Ends the stroke like a release, but without painting a last cell; what was painted so far stays.
void EditorScene::ccTouchCancelled(ze::Touch*, ze::Event*) {
    if (!m_painting) return;
    m_painting = false;
    Session::get().doc().endStroke();
    afterChange();
}

// Right-button strokes clear cells, whatever the palette holds. One doesn't start while a
// left-button stroke or the dialog is open.
void EditorScene::secondaryPressed(ze::Vec2 at) {
    int r = 0, c = 0;
    if (m_confirm || m_painting || !cellAt(at, &r, &c)) return;
    m_clearing = true;
    Session::get().doc().beginStroke();
    paintAt(at, true);
}

void EditorScene::secondaryDragged(ze::Vec2 at) {
    if (m_clearing) paintAt(at, true);
}

void EditorScene::secondaryReleased(ze::Vec2) {
    if (!m_clearing) return;
    m_clearing = false;
    Session::get().doc().endStroke();
    afterChange();
}

// Sets the tip, the cell highlight and the `hover` name for the pointer's position. An area with a
// tip comes first; otherwise the cell below is described.
void EditorScene::pointerHover(ze::Vec2 at) {
    std::string name;
    for (size_t i = m_hits.size(); i-- > 0;) {
        const Hit& h = m_hits[i];
        if (m_confirm && h.group != Dialog) continue;
        if (h.rect.containsPoint(at)) {
            name = h.tip;
            if (!name.empty()) showTip(name, ze::Vec2(h.rect.getMidX(), h.rect.getMaxY()));
            break;
        }
    }
    // Covers both a pointer over no area and one over an area without a tip, so an old tip doesn't
    // linger.
    if (name.empty()) showTip("", at);
    if (m_hoverCell) {
        m_hoverCell->removeFromParent();
        m_hoverCell = nullptr;
    }
    int r = 0, c = 0;
    if (name.empty() && !m_confirm && cellAt(at, &r, &c)) {
        const levels::Level& l = Session::get().doc().level();
        name = cellWords(l, r, c);
        ze::Vec2 p = board::cellCentre(c, l.height - 1 - r);
        m_hoverCell = box(m_boardPieces, ze::Rect(p.x - kCell / 2, p.y - kCell / 2, kCell, kCell),
                          ze::Color4B(255, 255, 255, 50), 9);
        // Writes to the label only and leaves m_status as it is, so passing over cells doesn't
        // replace the last status in the state field.
        if (m_statusLabel) m_statusLabel->setString(shorten(name, 60));
    }
    m_hoverName = name;
}

void EditorScene::keyBackClicked() {
    // The back key closes the confirmation; the editor itself stays (close the window to quit).
    if (m_confirm) showConfirm(false);
}

// Handles the shortcuts; true means the key was used. With the dialog open it takes each key, so
// no shortcut can edit the level behind the question.
bool EditorScene::keyPressed(const ze::KeyPress& key) {
    Session& s = Session::get();
    std::string e;
    if (m_confirm) {
        if (key.name == "return") {
            // Copied out of the list before it is called, because the action closes the dialog and
            // so erases its own entry.
            std::function<void()> confirm;
            for (const Hit& h : m_hits)
                if (h.group == Dialog && !confirm) confirm = h.action;
            if (confirm) confirm();
        } else if (key.name == "escape" || key.name == "back") {
            showConfirm(false);
        }
        return true;
    }
    if (key.ctrl && (key.name == "z" || key.name == "y")) {
        // Redo is Ctrl+Y or Ctrl+Shift+Z.
        bool redo = key.name == "y" || key.shift;
        if (!(redo ? s.doc().redo() : s.doc().undo()))
            setStatus(redo ? "nothing to redo" : "nothing to undo");
        afterChange();
        return true;
    }
    if (key.ctrl && key.name == "s") {
        requestSave();
        return true;
    }
    // Other Ctrl and Alt combinations are passed on, so Ctrl+P, for one, doesn't start a test play
    // through the plain letters below.
    if (key.ctrl || key.alt) return false;
    if (key.name == "p") {
        if (!s.testPlay(&e)) setStatus("test play: " + e);
        return true;
    }
    if (key.name == "s") {
        if (!s.startSweep(&e)) setStatus("sweep: " + e);
        refresh(true);
        return true;
    }
    if (key.name == "m") {
        // Steps off, left-right, top-bottom, both, and back to off.
        Mirror next = static_cast<Mirror>((static_cast<int>(s.doc().mirror()) + 1) % 4);
        s.doc().setMirror(next);
        buildPanel();
        return true;
    }
    return false;
}

// Saves at once when the level is valid and no finished board check has found a fault; otherwise
// asks first. Board checks still running don't hold the save up.
void EditorScene::requestSave() {
    Session& s = Session::get();
    // Takes in check results that came after the last frame, so the decision below rests on the
    // latest ones.
    s.poll();
    Document& d = s.doc();
    bool boardFaults = d.boardChecked() && std::any_of(d.messages().begin(), d.messages().end(),
                                                       [](const Message& m) { return m.board; });
    if (!d.valid() || boardFaults) {
        showConfirm(true);
        return;
    }
    std::string e;
    if (s.save(s.savePath(), false, &e))
        setStatus("saved " + s.savePath());
    else
        setStatus(e);
    refresh(true);
}

// Clicking the selected message again clears the selection. The board is redrawn for the mark on
// its cell, the list for the highlighted line.
void EditorScene::selectMessage(int index) {
    m_selectedMessage = index == m_selectedMessage ? -1 : index;
    const std::vector<Message>& msgs = Session::get().doc().messages();
    if (m_selectedMessage >= 0 && m_selectedMessage < static_cast<int>(msgs.size()))
        setStatus(msgs[static_cast<size_t>(m_selectedMessage)].text);
    buildBoard();
    buildMessages();
}

}  // namespace editor
