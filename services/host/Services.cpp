/*
 * Connects the services to the automation driver and starts them up. The three state functions
 * each add one member to the JSON object they are given, reading live data from the host registry,
 * the analytics and the last message box. The two command functions check their words, call the
 * host and answer with true and a reply, or with false and an error text. initServices loads the
 * settings first, then installs a host, then registers these hooks. JSON nodes built on the way
 * are handed to a parent, which owns them from then on.
 */
#include "services/host/Services.h"

#include <cJSON.h>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/runtime/Driver.h"
#include "services/analytics/Analytics.h"
#include "services/host/DesktopHost.h"
#include "services/host/HostRegistry.h"
#include "services/host/MessageBox.h"
#include "services/host/Settings.h"
#include "services/host/SponsorOverlay.h"
#include "services/host/WebHost.h"

namespace zs {

namespace {

constexpr size_t kStateCalls = 50;
constexpr size_t kStateEvents = 50;

// Returns a new node that the caller must attach to a parent or delete. Void breaks out of the
// switch instead of returning, so it becomes JSON null.
cJSON* valueToJson(const HostValue& v) {
    switch (v.kind) {
        case HostValue::Kind::Int:
            return cJSON_CreateNumber(v.i);
        case HostValue::Kind::Bool:
            return cJSON_CreateBool(v.b);
        case HostValue::Kind::String:
            return cJSON_CreateString(v.s.c_str());
        case HostValue::Kind::Void:
            break;
    }
    return cJSON_CreateNull();
}

void addHostState(cJSON* state) {
    HostRegistry* r = HostRegistry::getInstance();
    cJSON* host = cJSON_AddObjectToObject(state, "host");
    cJSON_AddBoolToObject(host, "headless", DesktopHost::isHeadless());
    cJSON* calls = cJSON_AddArrayToObject(host, "calls");
    const auto& all = r->getCalls();
    // Starts at the last 50 entries: with 53 calls, from is 3 and indexes 3 to 52 are written. The
    // comparison must come before the subtraction because size_t is unsigned; 10 - 50 would wrap
    // to a huge index and the loop would write nothing.
    size_t from = all.size() > kStateCalls ? all.size() - kStateCalls : 0;
    for (size_t i = from; i < all.size(); ++i) {
        const HostCall& c = all[i];
        cJSON* o = cJSON_CreateObject();
        cJSON_AddStringToObject(o, "class", c.classPath.c_str());
        cJSON_AddStringToObject(o, "method", c.method.c_str());
        cJSON_AddStringToObject(o, "signature", c.signature.c_str());
        cJSON* args = cJSON_AddArrayToObject(o, "args");
        for (const HostValue& a : c.args) cJSON_AddItemToArray(args, valueToJson(a));
        cJSON_AddBoolToObject(o, "found", c.found);
        cJSON_AddBoolToObject(o, "scripted", c.scripted);
        cJSON_AddItemToObject(o, "result", valueToJson(c.result));
        cJSON_AddNumberToObject(o, "clock", c.clock);
        cJSON_AddItemToArray(calls, o);
    }
    cJSON* scripted = cJSON_AddObjectToObject(host, "scripted");
    // Methods without a script are left out, so an empty object means that nothing is scripted.
    for (const auto& m : r->methods())
        if (m.scripted)
            cJSON_AddStringToObject(scripted, m.method.c_str(), m.missing ? "missing" : "scripted");
    std::string overlay = SponsorOverlay::currentKind();
    if (overlay.empty())
        cJSON_AddNullToObject(host, "overlay");
    else
        cJSON_AddStringToObject(host, "overlay", overlay.c_str());
    cJSON_AddStringToObject(host, "lastContact", DesktopHost::lastContactAddress().c_str());
    cJSON_AddNumberToObject(host, "videosToday", DesktopHost::videosWatchedToday());
    cJSON_AddNumberToObject(host, "videosPerDay", Settings::get().videosPerDay);
}

void addAnalyticsState(cJSON* state) {
    Analytics* a = Analytics::getInstance();
    cJSON* analytics = cJSON_AddObjectToObject(state, "analytics");
    cJSON_AddBoolToObject(analytics, "session", a->isSessionStarted());
    // Tells only whether a key is set; the key itself must stay out of the driver's state.
    cJSON_AddBoolToObject(analytics, "appKeySet", a->hasAppKey());
    cJSON* events = cJSON_AddArrayToObject(analytics, "events");
    const auto& recent = a->getRecent();
    size_t from = recent.size() > kStateEvents ? recent.size() - kStateEvents : 0;
    for (size_t i = from; i < recent.size(); ++i) {
        const AnalyticsEvent& e = recent[i];
        cJSON* o = cJSON_CreateObject();
        cJSON_AddStringToObject(o, "event", e.name.c_str());
        // The arguments are stored as JSON text and parsed again here, so that they nest as JSON
        // instead of appearing as one escaped string. cJSON_Parse gives null for text it cannot
        // read, and an empty object then takes its place, so "args" is present in each event.
        cJSON* args = cJSON_Parse(e.args.c_str());
        cJSON_AddItemToObject(o, "args", args ? args : cJSON_CreateObject());
        cJSON_AddNumberToObject(o, "clock", e.clock);
        cJSON_AddStringToObject(o, "time", e.time.c_str());
        cJSON_AddItemToArray(events, o);
    }
}

void addMessageBoxState(cJSON* state) {
    const MessageBoxRecord* box = lastMessageBox();
    if (!box) {
        cJSON_AddNullToObject(state, "messageBox");
        return;
    }
    cJSON* o = cJSON_AddObjectToObject(state, "messageBox");
    cJSON_AddStringToObject(o, "message", box->message.c_str());
    cJSON_AddStringToObject(o, "title", box->title.c_str());
    cJSON* buttons = cJSON_AddArrayToObject(o, "buttons");
    for (const auto& b : box->buttons) cJSON_AddItemToArray(buttons, cJSON_CreateString(b.c_str()));
    cJSON_AddNumberToObject(o, "choice", box->choice);
    cJSON_AddNumberToObject(o, "count", messageBoxCount());
    cJSON_AddNumberToObject(o, "clock", box->clock);
}

// Joins the words after the method with single blanks: the words m, a, b script method "m" with
// the answer "a b". The reply is filled only after scriptAnswer has accepted the value; on refusal
// the error pointer has already been passed to it.
bool hostCommand(const std::vector<std::string>& args, cJSON* reply, std::string* error) {
    if (args.size() < 2) {
        *error = "usage: host METHOD VALUE (VALUE: an answer, missing or default)";
        return false;
    }
    std::string value = args[1];
    for (size_t i = 2; i < args.size(); ++i) value += " " + args[i];
    if (!DesktopHost::scriptAnswer(args[0], value, error)) return false;
    cJSON_AddStringToObject(reply, "method", args[0].c_str());
    cJSON_AddStringToObject(reply, "answer", value.c_str());
    return true;
}

bool callbackCommand(const std::vector<std::string>& args, cJSON* reply, std::string* error) {
    HostRegistry* r = HostRegistry::getInstance();
    if (args.size() == 1 && args[0] == "completeRewardVideo") {
        r->completeRewardVideo();
        return true;
    }
    if (args.size() == 1 && args[0] == "checkNeedBanner") {
        cJSON_AddBoolToObject(reply, "result", r->checkNeedBanner());
        return true;
    }
    if (args.size() == 2 && args[0] == "completeRateChoice") {
        const std::string& n = args[1];
        // Nine digits at most keep std::stoi from throwing: 999999999 fits a 32-bit int, while ten
        // digits can pass 2147483647. Empty text needs its own test, because find_first_not_of
        // finds nothing wrong in it. A sign is refused as well.
        bool digits =
            !n.empty() && n.size() <= 9 && n.find_first_not_of("0123456789") == std::string::npos;
        if (!digits) {
            *error = "callback completeRateChoice: CHOICE must be a whole number";
            return false;
        }
        r->completeRateChoice(std::stoi(n));
        return true;
    }
    *error = "usage: callback completeRewardVideo | checkNeedBanner | completeRateChoice N";
    return false;
}

}  // namespace

void installServiceDriverHooks() {
    ze::Driver* d = ze::Driver::getInstance();
    d->addStateProvider("host", addHostState);
    d->addStateProvider("analytics", addAnalyticsState);
    d->addStateProvider("messageBox", addMessageBoxState);
    d->addCommand("host", hostCommand);
    d->addCommand("callback", callbackCommand);
}

void initServices(bool headless, const std::string& settingsPath) {
    std::string path = settingsPath.empty()
                           ? ze::FileUtils::getInstance()->getWritablePath() + "settings.json"
                           : settingsPath;
    // The result is not used: a file that cannot be read or parsed leaves the defaults, and
    // start-up goes on with them. Loading replaces the shared settings, so it comes before the
    // host that reads them.
    Settings::load(path);
#ifdef __EMSCRIPTEN__
    // In a browser build the else takes the DesktopHost line below as its branch, so exactly one
    // host is installed. Elsewhere that line stands alone and runs for both values of headless.
    if (!headless)
        WebHost::install();
    else
#endif
        DesktopHost::install(headless);
    installServiceDriverHooks();
}

}  // namespace zs
