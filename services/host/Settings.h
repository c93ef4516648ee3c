#pragma once
// Settings of the platform services, read from "settings.json" in the writable directory
// (a JSON object; every member is optional, unknown members are reported and ignored):
//
//   "analyticsAppKey"  text, 24 hexadecimal characters, "" = none (default ""). Kept in memory
//                      only; it is never written to the log, the analytics table or the
//                      driver's state.
//   "configBaseUrl"    text, "http://host[:port]" or "https://host[:port][/path]", "" = none
//                      (default ""): the remote-configuration server.
//   "contactAddress"   text, a "mailto:" or "http(s)://" address opened by the host's
//                      "contact" (default "mailto:support@vellmora.com").
//   "bannerHeight"     integer 0..2000, device pixels answered by "getBannerHeight" (default 0).
//   "interstitial"     bool: "displayInterstitial" shows a short overlay (default true).
//   "videosPerDay"     integer 0..1000: rewarded videos the desktop host plays a day; beyond
//                      them "showRewardedVideo" answers false (default 5).
//   "keepReplays"      bool: the game keeps the replays of the last 50 levels played in the
//                      data directory's replays/ (default false).
//
// A value of the wrong type or out of range is logged (without its content) and the default
// kept; a file that is not JSON leaves every default.

#include <string>

namespace zs {

struct Settings {
    std::string analyticsAppKey;
    std::string configBaseUrl;
    std::string contactAddress = "mailto:support@vellmora.com";
    int bannerHeight = 0;
    bool interstitial = true;
    int videosPerDay = 5;
    bool keepReplays = false;

    // The process-wide settings (defaults until load).
    static Settings& get();
    // Resets to the defaults, then reads `path`. A missing file is not an error (defaults);
    // false when the file exists but cannot be read or parsed.
    static bool load(const std::string& path);
    // Same, from text; `origin` names the source in log lines.
    static bool loadFromString(const std::string& json, const std::string& origin);

    // Checks used by load (and by anyone setting values in code).
    static bool isValidAppKey(const std::string& key);
    static bool isValidBaseUrl(const std::string& url);
    static bool isValidContactAddress(const std::string& address);
};

}  // namespace zs
