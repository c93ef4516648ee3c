#pragma once
// Message boxes ("You Win", "You life is full!", "The video is unavailable !"): one operation.
// In the window a native, modal box is shown; headless nothing is shown. Either way the box is
// recorded, and the driver's state shows the last one.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zs {

struct MessageBoxRecord {
    std::string message;
    std::string title;
    std::vector<std::string> buttons;  // empty for a plain box (one "OK")
    int choice = 0;       // 1-based button chosen; 0 for none (headless, plain box, failure)
    bool native = false;  // shown in the window
    uint32_t clock = 0;   // platform milliseconds
};

// Shows `message` with `title` ("" for none) and an OK button.
void showMessageBox(const std::string& message, const std::string& title);

// Shows a box with the given buttons and answers the 1-based index chosen; 0 headless or when
// the box could not be shown. `escapeChoice` is answered for the Escape key.
int showMessageBoxWithButtons(const std::string& message, const std::string& title,
                              const std::vector<std::string>& buttons, int escapeChoice);

// A box whose choice arrives later (the page's dialogs cannot wait): `onChoice` gets the
// 1-based button chosen, at once where boxes are modal, never headless.
void showMessageBoxAsync(const std::string& message, const std::string& title,
                         const std::vector<std::string>& buttons, int escapeChoice,
                         std::function<void(int choice)> onChoice);

// Shows boxes somewhere else than in native boxes (the page's dialogs): the presenter gets each
// box as recorded and a function to call with the choice once made (for a plain box, 1 for its
// OK); it answers false when it could not show the box. Null: native boxes or none.
using MessageBoxPresenter = std::function<bool(const MessageBoxRecord& box, int escapeChoice,
                                               std::function<void(int choice)> onChoice)>;
void setMessageBoxPresenter(MessageBoxPresenter presenter);

// Native boxes on (window) or off (headless, the default).
void setNativeMessageBoxes(bool on);
bool isNativeMessageBoxes();

// The last box shown (null before the first) and how many have been shown.
const MessageBoxRecord* lastMessageBox();
unsigned messageBoxCount();
void clearMessageBoxes();

}  // namespace zs
