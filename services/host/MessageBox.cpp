/*
 * Records each message box and then shows it through the presenter if one is set, through SDL if
 * native boxes are on, or not at all. record() replaces g_last and raises g_count before anything
 * is shown, and the choice is filled in afterwards. A presenter may answer long after the call has
 * returned, so the value of g_count at showing time ties a late choice to its box.
 */
#include "services/host/MessageBox.h"

#include <SDL.h>

#include <memory>

#include "engine/base/Log.h"
#include "engine/platform/Clock.h"

namespace zs {

namespace {

bool g_native = false;
MessageBoxPresenter g_presenter;
// Owns the latest record. The reference from record() and the pointer from lastMessageBox() are
// valid only until the next box is recorded or clearMessageBoxes() runs.
std::unique_ptr<MessageBoxRecord> g_last;
unsigned g_count = 0;

MessageBoxRecord& record(const std::string& message, const std::string& title,
                         const std::vector<std::string>& buttons) {
    g_last = std::make_unique<MessageBoxRecord>();
    g_last->message = message;
    g_last->title = title;
    g_last->buttons = buttons;
    // Set on the expectation that the box will appear; the show functions turn it back to false
    // when showing fails.
    g_last->native = g_native || g_presenter != nullptr;
    g_last->clock = ze::Clock::get()->millis();
    ++g_count;
    ZLOGI("message box \"%s\": %s", title.c_str(), message.c_str());
    return *g_last;
}

// May be null when no window has the focus; SDL then shows the box without a parent.
SDL_Window* parentWindow() {
    SDL_Window* w = SDL_GetKeyboardFocus();
    return w ? w : SDL_GetMouseFocus();
}

// Hands the box just recorded to the presenter; the choice lands in the record while it is
// still the last one.
bool present(MessageBoxRecord& r, int escapeChoice, std::function<void(int)> onChoice) {
    // Captured by value because the callback can outlive this call. If box 4 is answered after box
    // 5 was recorded, g_count is 5, not 4, and the record of box 5 keeps its own choice; onChoice
    // still runs for box 4.
    unsigned shown = g_count;
    bool ok = g_presenter(r, escapeChoice, [shown, onChoice = std::move(onChoice)](int choice) {
        if (g_last && g_count == shown) g_last->choice = choice;
        if (onChoice) onChoice(choice);
    });
    if (!ok) {
        ZLOGW("message box could not be shown");
        r.native = false;
    }
    return ok;
}

}  // namespace

void setNativeMessageBoxes(bool on) {
    g_native = on;
}
bool isNativeMessageBoxes() {
    return g_native;
}

void setMessageBoxPresenter(MessageBoxPresenter presenter) {
    g_presenter = std::move(presenter);
}

void showMessageBox(const std::string& message, const std::string& title) {
    MessageBoxRecord& r = record(message, title, {});
    if (g_presenter) {
        // Escape answers 1, the same as the OK button of a plain box.
        present(r, 1, nullptr);
        return;
    }
    if (!g_native) return;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), message.c_str(),
                                 parentWindow()) != 0) {
        ZLOGW("message box could not be shown: %s", SDL_GetError());
        r.native = false;
    }
}

int showMessageBoxWithButtons(const std::string& message, const std::string& title,
                              const std::vector<std::string>& buttons, int escapeChoice) {
    MessageBoxRecord& r = record(message, title, buttons);
    if (g_presenter) {
        // The choice comes later and goes nowhere: callers that need it use the async form.
        present(r, escapeChoice, nullptr);
        return 0;
    }
    if (!g_native || buttons.empty()) return 0;
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i) {
        SDL_MessageBoxButtonData b{};
        // Ids start at 1 because 0 means that no choice was made.
        b.buttonid = static_cast<int>(i + 1);
        b.text = buttons[i].c_str();
        if (i == 0) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (static_cast<int>(i + 1) == escapeChoice)
            b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(b);
    }
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window = parentWindow();
    box.title = title.c_str();
    box.message = message.c_str();
    box.numbuttons = static_cast<int>(data.size());
    // SDL gets bare pointers into `data`, `buttons` and the two texts. They are taken after the
    // last push_back, which could move the array, and they stay valid because SDL_ShowMessageBox
    // blocks until the box closes.
    box.buttons = data.data();
    int chosen = -1;
    if (SDL_ShowMessageBox(&box, &chosen) != 0) {
        ZLOGW("message box could not be shown: %s", SDL_GetError());
        r.native = false;
        return 0;
    }
    // An id that belongs to no button, such as the initial -1, counts as the Escape choice.
    if (chosen < 1 || chosen > static_cast<int>(buttons.size())) chosen = escapeChoice;
    r.choice = chosen;
    return chosen;
}

void showMessageBoxAsync(const std::string& message, const std::string& title,
                         const std::vector<std::string>& buttons, int escapeChoice,
                         std::function<void(int choice)> onChoice) {
    // Without a presenter the box blocks and onChoice runs before this function returns. It is not
    // called for 0, so a caller must not count on an answer.
    if (!g_presenter) {
        int choice = showMessageBoxWithButtons(message, title, buttons, escapeChoice);
        if (choice > 0 && onChoice) onChoice(choice);
        return;
    }
    MessageBoxRecord& r = record(message, title, buttons);
    present(r, escapeChoice, std::move(onChoice));
}

const MessageBoxRecord* lastMessageBox() {
    return g_last.get();
}
unsigned messageBoxCount() {
    return g_count;
}

void clearMessageBoxes() {
    g_last.reset();
    g_count = 0;
}

}  // namespace zs
