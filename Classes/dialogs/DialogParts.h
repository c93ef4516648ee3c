#pragma once
// Pieces shared by the dialogs that lay themselves out on the "common_bg.png" panel: the panel
// itself, the level title with its number, the row of a level's targets, pressable buttons, the
// sound and music switches and the slide in and out of the panel. Every piece is a child of the
// node given; a missing picture is logged and the piece is skipped.

#include <functional>
#include <string>

#include "engine/base/Types.h"
#include "engine/nodes/Node.h"
#include "engine/ui/MenuItem.h"

namespace ze {
class LayerColor;
class Sprite;
}  // namespace ze

class DialogParts {
  public:
    // Child tags used inside the panels, so that the driver's `node` command reaches them:
    // the panel is tag 1 of the dialog, its menu tag 2 of the panel, the inner panel tag 3.
    static constexpr int kTagPanel = 1;
    static constexpr int kTagMenu = 2;
    static constexpr int kTagInner = 3;
    static constexpr int kTagTitle = 4;
    static constexpr int kTagTick = 11;
    static constexpr int kTagReason = 5;  // the line saying why a level ended

    // The "common_bg.png" panel as tag kTagPanel of `layer`, off screen to the left, ready to
    // slide in. A missing picture is logged under `owner` and an empty sprite stands in.
    static ze::Sprite* addPanel(ze::Node* layer, const char* owner);

    // "level_goal_title.png" at (w × 0.4 − a, h × 0.915) of the panel with the level number
    // in "number_level.png" in it; a = 0 up to level 100, the title width × 0.12 above.
    static ze::Sprite* addLevelTitle(ze::Node* panel, int level);

    // The current level's targets on `inner` at height inner h × `rowY`, one slot per target
    // (plus the ice cover in game modes 3 and 4). With `withProgress`, each shows
    // "gathered/wanted" and a tick once reached; otherwise the wanted count.
    static void addTargets(ze::Node* inner, float rowY, bool withProgress);

    // `text` in one line of the game's font on `panel`, centred at height `y` of the panel
    // (where it covers none of the target counters). Nothing for "".
    static ze::Node* addReasonLine(ze::Node* panel, const std::string& text, float y);

    // A button of `frameName` whose pressed image is a copy scaled 1.05, tinted
    // (166, 166, 166) when `tinted`. Null when the frame is missing.
    static ze::MenuItemSprite* button(const char* frameName, bool tinted,
                                      ze::MenuCallback callback);

    // A switch showing the current setting first (`onFrame` when `on`): a tap turns it to the
    // other picture. Null when a frame is missing.
    static ze::MenuItemToggle* toggle(const char* onFrame, const char* offFrame, bool on,
                                      ze::MenuCallback callback);
    // The saved sound setting turned over.
    static void toggleSound();
    // The saved music setting turned over: off stops the music, on plays `music`.
    static void toggleMusic(const char* music);

    // The panel's way in from the left and out to the right (positions of the dialog
    // pattern), `ease` being one of the easing kinds below; `then` runs when the layer's
    // fade ends (may be empty).
    enum class Ease { BackOut, BackIn, BackInOut };
    static void slideIn(ze::LayerColor* layer, ze::Node* panel, float duration, Ease ease,
                        std::function<void()> then = nullptr);
    static void slideOut(ze::LayerColor* layer, ze::Node* panel, float moveDuration,
                         float fadeDuration, Ease ease, std::function<void()> then = nullptr);
    static ze::Vec2 offLeft(ze::Node* panel);
    static ze::Vec2 offRight(ze::Node* panel);
};
