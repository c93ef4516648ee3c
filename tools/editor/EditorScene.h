#pragma once
// The editor's screen, fitted to the portrait design area (852 x 1136): a tool bar on top, the
// board drawn with the game's own frame (BoxBg) and pieces at the play screen's scale, the
// side panel (size, mode, limit, fruit kinds, mirror, goals), the palette under the board with
// each entry's name on hover, the message list (a click highlights the message's cell) and the
// sweep's figures with a histogram of the moves used.
//
// Mouse: click or drag paints the palette's choice, a right click (or right drag) clears.
// Keys: Ctrl+Z undo, Ctrl+Y (or Ctrl+Shift+Z) redo, Ctrl+S save, P test play, S sweep,
// M the next mirror, Escape closes the confirmation.

#include <cJSON.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Touch.h"
#include "engine/nodes/Layer.h"

namespace ze {
class Scene;
class LabelTTF;
class LayerColor;
}  // namespace ze

namespace editor {

class EditorScene : public ze::Layer, public ze::KeyListener, public ze::PointerDelegate {
  public:
    static ze::Scene* createScene();
    static EditorScene* create();
    // The running editor screen, or null.
    static EditorScene* running();
    // Adds the screen's own state (palette choice, hover, highlighted message, confirmation)
    // to the driver's `editor` field.
    static void addState(cJSON* editor);

    bool init() override;
    const char* getClassName() const override { return "EditorScene"; }
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    bool ccTouchBegan(ze::Touch* touch, ze::Event* event) override;
    void ccTouchMoved(ze::Touch* touch, ze::Event* event) override;
    void ccTouchEnded(ze::Touch* touch, ze::Event* event) override;
    void ccTouchCancelled(ze::Touch* touch, ze::Event* event) override;
    void keyBackClicked() override;
    bool keyPressed(const ze::KeyPress& key) override;
    void pointerHover(ze::Vec2 at) override;
    void secondaryPressed(ze::Vec2 at) override;
    void secondaryDragged(ze::Vec2 at) override;
    void secondaryReleased(ze::Vec2 at) override;

    // Ctrl+S: saves to the session's file, asking first when the rules refuse the level.
    void requestSave();
    void selectMessage(int index);
    const std::string& status() const { return m_status; }

  private:
    struct Hit {
        ze::Rect rect;
        std::function<void()> action;
        std::string tip;
        int group = 0;
    };
    enum Group { Chrome = 0, Panel = 1, Messages = 2, Palette = 3, Dialog = 4 };

    void build();
    void refresh(bool force);
    void buildBoard();
    void buildPanel();
    void buildMessages();
    void buildSweep();
    void buildPalette();
    void showConfirm(bool on);
    void setStatus(const std::string& text);
    void showTip(const std::string& text, ze::Vec2 at);
    void addButton(ze::Node* parent, int group, const ze::Rect& rect, const std::string& text,
                   std::function<void()> action, const std::string& tip = "", bool active = false);
    void clearGroup(int group);
    bool cellAt(ze::Vec2 at, int* row, int* col) const;
    void paintAt(ze::Vec2 at, bool clear);
    void afterChange();

    std::vector<Hit> m_hits;
    ze::Node* m_boardNode = nullptr;
    ze::Node* m_boardPieces = nullptr;
    ze::Node* m_panelNode = nullptr;
    ze::Node* m_msgNode = nullptr;
    ze::Node* m_sweepNode = nullptr;
    ze::Node* m_paletteNode = nullptr;
    ze::Node* m_dialogNode = nullptr;
    ze::Node* m_highlight = nullptr;
    ze::Node* m_hoverCell = nullptr;
    ze::Node* m_tip = nullptr;
    ze::LabelTTF* m_title = nullptr;
    ze::LabelTTF* m_statusLabel = nullptr;
    ze::Vec2 m_boardOrigin;
    std::string m_shape;  // the "tile_bg" the board picture was drawn for
    unsigned m_revision = ~0u;
    int m_sweepStamp = -1;
    bool m_checking = false;
    int m_selectedMessage = -1;
    int m_messageScroll = 0;
    bool m_painting = false;
    bool m_clearing = false;
    bool m_confirm = false;
    std::string m_hoverName;
    std::string m_status;
};

}  // namespace editor
