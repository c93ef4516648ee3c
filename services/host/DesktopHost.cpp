/*
 * Defines the desktop's answers to the host methods the game calls, and lets text commands put a
 * scripted answer on top of each. The handlers registered by install() read Settings at the time
 * of the call, show boxes or overlays, and report results to the game through HostRegistry. The
 * number of rewarded videos watched is held in g_videoDay and mirrored in a file, checked before a
 * video starts and raised when its completion callback runs. scriptAnswer() takes class and
 * signature from kSignatures, so a script lands on the same registry key as the definition it
 * covers.
 */
#include "services/host/DesktopHost.h"

#include <cJSON.h>
#ifndef __EMSCRIPTEN__
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "services/host/HostRegistry.h"
#include "services/host/MessageBox.h"
#include "services/host/Settings.h"
#include "services/host/SponsorOverlay.h"

#ifndef ZESTORIA_VERSION
// Used when the build does not define a version; getVersionName then answers this text.
#define ZESTORIA_VERSION "0.0.0"
#endif

#ifndef __EMSCRIPTEN__
// Handed to posix_spawnp so that the opener inherits this process's environment.
extern char** environ;
#endif

namespace zs {

namespace {

// True until install() says otherwise, so no opener is started before then.
bool g_headless = true;
std::string g_lastContact;

// The null entry ends the list for callers that walk it without a count. scriptAnswer() searches
// kSignatures instead, so a new method has to be added to both tables.
const char* const kMethods[] = {
    "getBannerHeight",     "exit", "rateNow", "contact", "getVersionName", "showRewardedVideo",
    "displayInterstitial", nullptr};

// `utils` selects utilsClass() instead of mainClass(). The signature must match the one given to
// define() in install(): the registry keys on class, method and signature, and a script under a
// different signature would leave the defined method answering.
struct MethodSig {
    const char* method;
    bool utils;
    const char* signature;
};

const MethodSig kSignatures[] = {
    {"getBannerHeight", false, "()I"},
    {"exit", false, "()V"},
    {"rateNow", false, "()V"},
    {"contact", false, "()V"},
    {"getVersionName", true, "()Ljava/lang/String;"},
    {"showRewardedVideo", false, "(I)Z"},
    {"displayInterstitial", false, "()V"},
};

const MethodSig* findSig(const std::string& method) {
    for (const MethodSig& s : kSignatures)
        if (method == s.method) return &s;
    return nullptr;
}

void openAddress(const std::string& address) {
    g_lastContact = address;
    if (!Settings::isValidContactAddress(address)) {
        ZLOGE("host: the contact address is not a mailto: or http(s):// address; not opened");
        return;
    }
    if (g_headless) {
        ZLOGI("host: contact would open %s", address.c_str());
        return;
    }
#ifdef __EMSCRIPTEN__
    // A page has no opener to start (the page's host opens addresses with window.open).
    ZLOGW("host: no opener for %s in this build", address.c_str());
#else
    // No shell: the address is one argument of the opener, and it cannot start with '-'.
    const char* argv[] = {"xdg-open", address.c_str(), nullptr};
    pid_t pid = 0;
    int rc =
        posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    // posix_spawnp returns the error number itself, so the message is built from rc and not from
    // errno.
    if (rc != 0) {
        ZLOGE("host: cannot start xdg-open: %s", std::strerror(rc));
        return;
    }
    // A child that has ended stays a zombie until it is waited for. The detached thread does that
    // without holding up the main thread, and waits again when a signal interrupts it. The pid is
    // captured by value because this function returns first.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
#endif
}

// The box blocks until it is answered, so the choice is reported before this method returns.
// Escape counts as button 2, "Later". A result of 0 means that no choice was made, and nothing is
// reported.
HostValue rateNow(const std::vector<HostValue>&) {
    int choice = showMessageBoxWithButtons("Do you enjoy Zestoria? Would you rate it now?",
                                           "Rate Zestoria", {"Rate now", "Later", "Never"}, 2);
    if (choice > 0) {
        if (choice == 1) ZLOGI("host: the player chose to rate the game");
        HostRegistry::getInstance()->completeRateChoice(choice);
    }
    return HostValue::none();
}

// The rewarded videos watched on one local date, kept in the data directory so that the daily
// cap holds across restarts. A date earlier than the one kept (a clock set back) counts as that
// later day, so moving the clock does not make room for more videos.
struct VideoDay {
    std::string path;  // the file the count belongs to
    std::string date;  // "%04d-%02d-%02d": compares as text
    int watched = 0;
};
VideoDay g_videoDay;
bool g_videoSaveFailed = false;

// The zero padding makes text order equal date order: month 9 is written 09 and sorts before 10,
// where a bare 9 would sort after it.
std::string todayText() {
    ze::LocalDate d = ze::Clock::get()->localDate();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

// Checks the shape only: ten characters, dashes at positions 4 and 7, digits elsewhere. videoDay()
// needs that shape for its text comparison.
bool isDateText(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (i != 4 && i != 7 && (s[i] < '0' || s[i] > '9')) return false;
    return true;
}

// Today's count, read again whenever the data directory changed.
VideoDay& videoDay() {
    ze::FileUtils* files = ze::FileUtils::getInstance();
    std::string path = files->getWritablePath() + DesktopHost::kVideoFile;
    if (g_videoDay.path != path) {
        // The path is stored before the file is read, so a missing or unreadable file is not tried
        // again at each call.
        g_videoDay = VideoDay{path, "", 0};
        std::string text;
        if (files->isFileExist(path) && files->getContents(path, &text)) {
            cJSON* root = cJSON_ParseWithLength(text.data(), text.size());
            const cJSON* date = cJSON_GetObjectItemCaseSensitive(root, "date");
            const cJSON* watched = cJSON_GetObjectItemCaseSensitive(root, "watched");
            // A text that does not parse gives a null root, the lookups then give null, and the
            // checks fail into the warning below. The upper bound keeps the cast to int in range.
            if (cJSON_IsString(date) && isDateText(date->valuestring) && cJSON_IsNumber(watched) &&
                watched->valuedouble >= 0 && watched->valuedouble <= 1e6) {
                g_videoDay.date = date->valuestring;
                g_videoDay.watched = static_cast<int>(watched->valuedouble);
            } else {
                ZLOGW("host: %s is not a video count; counting from 0", path.c_str());
            }
            cJSON_Delete(root);
        }
    }
    std::string today = todayText();
    // An empty date sorts before any other, so a fresh count takes today's date here. The count
    // restarts only when today is later than the date kept; an earlier or equal date leaves it
    // alone.
    if (today > g_videoDay.date) {
        g_videoDay.date = today;
        g_videoDay.watched = 0;
    }
    return g_videoDay;
}

void noteVideoWatched() {
    // Going through videoDay() first moves the count to the new day if midnight passed while the
    // video ran.
    VideoDay& day = videoDay();
    ++day.watched;
    // The date needs no escaping: it comes from todayText() or has passed isDateText().
    std::string text =
        "{\"date\":\"" + day.date + "\",\"watched\":" + std::to_string(day.watched) + "}\n";
    // The write is tried after each video, but a failure is logged only once a run. The count in
    // memory is already raised, so the cap still holds until the program ends.
    if (!ze::FileUtils::getInstance()->writeFileAtomically(day.path, text) && !g_videoSaveFailed) {
        g_videoSaveFailed = true;
        ZLOGW("host: the video count cannot be saved in %s; it holds for this run only",
              day.path.c_str());
    }
}

HostValue showRewardedVideo(const std::vector<HostValue>&) {
    int cap = Settings::get().videosPerDay;
    // With a cap of 3 the fourth request is refused; a cap of 0 refuses the first one.
    if (videoDay().watched >= cap) {
        ZLOGI("host: %d rewarded videos today, the most a day; no video until tomorrow", cap);
        return HostValue::ofBool(false);
    }
    bool shown = SponsorOverlay::show("video", "Sponsored break", DesktopHost::kVideoSeconds, [] {
        // Counted before the game is told, so a request made from inside the game's callback
        // already sees the new count.
        noteVideoWatched();
        HostRegistry::getInstance()->completeRewardVideo();
    });
    return HostValue::ofBool(shown);
}

HostValue displayInterstitial(const std::vector<HostValue>&) {
    if (Settings::get().interstitial)
        SponsorOverlay::show("interstitial", "Advertisement", DesktopHost::kInterstitialSeconds,
                             nullptr);
    return HostValue::none();
}

// Accepts a text only if the whole of it is a number that fits an int; *out is left alone
// otherwise.
bool parseInt(const std::string& s, int* out) {
    if (s.empty() || s.size() > 10) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    // The end check rejects "12x". The explicit bounds matter where long has 64 bits: 9999999999
    // fits there without ERANGE but does not fit an int.
    if (*end != '\0' || errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

std::string DesktopHost::mainClass() {
    return std::string(kPackage) + "/Zestoria";
}
std::string DesktopHost::utilsClass() {
    return std::string(kPackage) + "/Utils";
}
bool DesktopHost::isHeadless() {
    return g_headless;
}
const std::string& DesktopHost::lastContactAddress() {
    return g_lastContact;
}
int DesktopHost::videosWatchedToday() {
    return videoDay().watched;
}

// The empty path differs from the real one, which makes videoDay() load the file again. A count
// that could not be saved is lost.
void DesktopHost::forgetVideoCount() {
    g_videoDay = VideoDay();
}

const char* const* DesktopHost::methodNames() {
    return kMethods;
}

// Can be called again to change the mode. The flag for the opener and the one for message boxes
// are set together so that both follow the same mode.
void DesktopHost::install(bool headless) {
    g_headless = headless;
    setNativeMessageBoxes(!headless);
    HostRegistry* r = HostRegistry::getInstance();
    std::string main = mainClass();
    r->define(main, "getBannerHeight", "()I", [](const std::vector<HostValue>&) {
        return HostValue::ofInt(Settings::get().bannerHeight);
    });
    r->define(main, "exit", "()V", [](const std::vector<HostValue>&) {
        ZLOGI("host: leaving the application");
        ze::Director::getInstance()->end();
        return HostValue::none();
    });
    r->define(main, "rateNow", "()V", rateNow);
    r->define(main, "contact", "()V", [](const std::vector<HostValue>&) {
        openAddress(Settings::get().contactAddress);
        return HostValue::none();
    });
    r->define(utilsClass(), "getVersionName", "()Ljava/lang/String;",
              [](const std::vector<HostValue>&) { return HostValue::ofString(ZESTORIA_VERSION); });
    r->define(main, "showRewardedVideo", "(I)Z", showRewardedVideo);
    r->define(main, "displayInterstitial", "()V", displayInterstitial);
}

bool DesktopHost::scriptAnswer(const std::string& method, const std::string& value,
                               std::string* error) {
    // Returns false in each case, so callers can write `return fail(...)`; the error pointer may
    // be null.
    auto fail = [&](const std::string& msg) {
        if (error) *error = msg;
        return false;
    };
    const MethodSig* sig = findSig(method);
    if (!sig) return fail("host: unknown method \"" + method + "\"");
    HostRegistry* r = HostRegistry::getInstance();
    std::string cls = sig->utils ? utilsClass() : mainClass();
    // These two words are taken before the values of the single methods, so getVersionName cannot
    // be scripted to answer the text "missing" or "default".
    if (value == "missing") {
        r->scriptMissing(cls, method, sig->signature);
        return true;
    }
    if (value == "default") {
        r->clearScript(cls, method, sig->signature);
        return true;
    }
    HostMethod fn;
    if (method == "getBannerHeight") {
        int v = 0;
        if (!parseInt(value, &v) || v < 0 || v > 2000)
            return fail("host getBannerHeight: VALUE must be a whole number from 0 to 2000");
        fn = [v](const std::vector<HostValue>&) { return HostValue::ofInt(v); };
    } else if (method == "getVersionName") {
        if (value.empty() || value.size() > 64)
            return fail("host getVersionName: VALUE must be a text of 1 to 64 characters");
        fn = [value](const std::vector<HostValue>&) { return HostValue::ofString(value); };
    } else if (method == "rateNow") {
        // Stays 0 for "none", and the scripted method then reports nothing.
        int choice = 0;
        if (value != "none" && (!parseInt(value, &choice) || choice < 1 || choice > 3))
            return fail("host rateNow: VALUE must be 1 (rate), 2 (later), 3 (never) or none");
        fn = [choice](const std::vector<HostValue>&) {
            if (choice) HostRegistry::getInstance()->completeRateChoice(choice);
            return HostValue::none();
        };
    } else if (method == "showRewardedVideo") {
        if (value == "true") {
            fn = [](const std::vector<HostValue>&) {
                // The report is queued and not made here, so the game has its answer true before
                // the callback arrives. noteVideoWatched() is not involved, so the daily count
                // stays as it is.
                ze::Director::getInstance()->getScheduler()->performInMainThread(
                    [] { HostRegistry::getInstance()->completeRewardVideo(); });
                return HostValue::ofBool(true);
            };
        } else if (value == "started" || value == "false") {
            bool answer = value == "started";
            fn = [answer](const std::vector<HostValue>&) { return HostValue::ofBool(answer); };
        } else {
            return fail("host showRewardedVideo: VALUE must be true, started or false");
        }
    } else {
        // What remains is exit, contact and displayInterstitial. Scripted with ok they do nothing:
        // the application does not end and no address is opened.
        if (value != "ok") return fail("host " + method + ": VALUE must be ok, missing or default");
        fn = [](const std::vector<HostValue>&) { return HostValue::none(); };
    }
    // Reached only with an accepted value; a rejected one has returned above and leaves an earlier
    // script in place.
    r->script(cls, method, sig->signature, std::move(fn));
    return true;
}

}  // namespace zs
