// The page's side of the host (WebHost.h). The dialogs and the way out are drawn by the page
// (web/zestoria-page.js, Module.zestoriaPage); a choice made there comes back through
// zestoria_web_dialog_choice and runs in the next frame, like any hand-over.

#ifdef __EMSCRIPTEN__

#include "services/host/WebHost.h"

#include <emscripten.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/StoreSyncWeb.h"
#include "engine/scene/Director.h"
#include "services/host/DesktopHost.h"
#include "services/host/HostRegistry.h"
#include "services/host/MessageBox.h"
#include "services/host/Settings.h"

namespace zs {

namespace {

std::map<int, std::function<void(int)>> g_waiting;  // dialog id -> what its choice calls
int g_nextDialog = 1;

// buttons: the labels joined by '\n' ("" for a plain box with its OK).
EM_JS(int, zw_dialog,
      (int id, const char* title, const char* message, const char* buttons, int escapeChoice), {
          var page = Module['zestoriaPage'];
          if (!page || !page.dialog) return 0;
          var labels = UTF8ToString(buttons);
          return page.dialog(id, UTF8ToString(title), UTF8ToString(message),
                             labels ? labels.split('\n') : [], escapeChoice)
                     ? 1
                     : 0;
      });

EM_JS(void, zw_leave, (), {
    var page = Module['zestoriaPage'];
    if (page && page.leave) page.leave();
});

EM_JS(int, zw_open, (const char* address), {
    var w = window.open(UTF8ToString(address), '_blank', 'noopener');
    return 1;
});

bool presentInPage(const MessageBoxRecord& box, int escapeChoice,
                   std::function<void(int)> onChoice) {
    int id = g_nextDialog++;
    std::string labels;
    for (size_t i = 0; i < box.buttons.size(); ++i) {
        if (i) labels += '\n';
        labels += box.buttons[i];
    }
    if (!zw_dialog(id, box.title.c_str(), box.message.c_str(), labels.c_str(), escapeChoice))
        return false;
    g_waiting[id] = std::move(onChoice);
    return true;
}

HostValue rateNow(const std::vector<HostValue>&) {
    showMessageBoxAsync("Do you enjoy Zestoria? Would you rate it now?", "Rate Zestoria",
                        {"Rate now", "Later", "Never"}, 2, [](int choice) {
                            if (choice < 1) return;
                            if (choice == 1) ZLOGI("host: the player chose to rate the game");
                            HostRegistry::getInstance()->completeRateChoice(choice);
                        });
    return HostValue::none();
}

}  // namespace

void WebHost::install() {
    DesktopHost::install(true);
    setMessageBoxPresenter(presentInPage);
    HostRegistry* r = HostRegistry::getInstance();
    std::string main = DesktopHost::mainClass();
    r->define(main, "exit", "()V", [](const std::vector<HostValue>&) {
        ZLOGI("host: leaving the page");
        ze::storeSyncNow();
        zw_leave();
        return HostValue::none();
    });
    r->define(main, "rateNow", "()V", rateNow);
    r->define(main, "contact", "()V", [](const std::vector<HostValue>&) {
        const std::string& address = Settings::get().contactAddress;
        if (!Settings::isValidContactAddress(address)) {
            ZLOGE("host: the contact address is not a mailto: or http(s):// address; not opened");
        } else {
            ZLOGI("host: opening the contact address");
            zw_open(address.c_str());
        }
        return HostValue::none();
    });
}

}  // namespace zs

extern "C" {

// The page's dialog `id` was answered with button `choice` (1-based; the escape choice when
// it was dismissed).
EMSCRIPTEN_KEEPALIVE void zestoria_web_dialog_choice(int id, int choice) {
    auto it = zs::g_waiting.find(id);
    if (it == zs::g_waiting.end()) return;
    std::function<void(int)> onChoice = std::move(it->second);
    zs::g_waiting.erase(it);
    if (!onChoice) return;
    ze::Scheduler* scheduler = ze::Director::getInstance()->getScheduler();
    if (scheduler) scheduler->performInMainThread([onChoice, choice] { onChoice(choice); });
}
}

#endif  // __EMSCRIPTEN__
