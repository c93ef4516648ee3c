/*
 * Keeps a record of the latest message box and a running count, and puts a modal SDL box on screen
 * when native boxes are switched on. Both show functions go through record() first, so the stored
 * state changes even when nothing appears. The flag, the record and the count are plain globals
 * without a lock, so calls must not overlap across threads.
 */
#include "services/host/MessageBox.h"

#include <SDL.h>

#include <memory>

#include "engine/base/Log.h"
#include "engine/platform/Clock.h"

namespace zs {

namespace {

bool g_native = false;
std::unique_ptr<MessageBoxRecord> g_last;
unsigned g_count = 0;

// The returned reference lasts only until the next record() or clearMessageBoxes(), since both
// destroy the object behind it.
MessageBoxRecord& record(const std::string& message, const std::string& title,
                         const std::vector<std::string>& buttons) {
    g_last = std::make_unique<MessageBoxRecord>();
    g_last->message = message;
    g_last->title = title;
    g_last->buttons = buttons;
    g_last->native = g_native;
    g_last->clock = ze::Clock::get()->millis();
    ++g_count;
    ZLOGI("message box \"%s\": %s", title.c_str(), message.c_str());
    return *g_last;
}

SDL_Window* parentWindow() {
    SDL_Window* w = SDL_GetKeyboardFocus();
    return w ? w : SDL_GetMouseFocus();
}

}  // namespace

void setNativeMessageBoxes(bool on) {
    g_native = on;
}
bool isNativeMessageBoxes() {
    return g_native;
}

void showMessageBox(const std::string& message, const std::string& title) {
    MessageBoxRecord& r = record(message, title, {});
    if (!g_native) return;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), message.c_str(),
                                 parentWindow()) != 0) {
        ZLOGW("message box could not be shown: %s", SDL_GetError());
        // record() copied the flag before the attempt, so a failed box has to be corrected here.
        r.native = false;
    }
}

int showMessageBoxWithButtons(const std::string& message, const std::string& title,
                              const std::vector<std::string>& buttons, int escapeChoice) {
    MessageBoxRecord& r = record(message, title, buttons);
    if (!g_native || buttons.empty()) return 0;
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i) {
        SDL_MessageBoxButtonData b{};
        // Ids start at 1, which leaves 0 free to mean no choice. With buttons {"Yes", "No"} and
        // escapeChoice 2, Return answers 1 and Escape answers 2.
        b.buttonid = static_cast<int>(i + 1);
        // Borrowed pointer: `buttons` outlives the modal call below.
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
    box.buttons = data.data();
    int chosen = -1;
    if (SDL_ShowMessageBox(&box, &chosen) != 0) {
        ZLOGW("message box could not be shown: %s", SDL_GetError());
        r.native = false;
        return 0;
    }
    // A box closed without a button leaves an id outside 1..size, such as the initial -1, and
    // counts as Escape.
    if (chosen < 1 || chosen > static_cast<int>(buttons.size())) chosen = escapeChoice;
    r.choice = chosen;
    return chosen;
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
