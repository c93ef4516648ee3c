#pragma once
// The host application on the desktop: defines the host methods the game calls (class paths
// under "com/vellmora/Zestoria") in the host registry.
//
//   Zestoria.getBannerHeight ()I      the "bannerHeight" setting (pixels, default 0)
//   Zestoria.exit ()V                 quits (ends the director)
//   Zestoria.rateNow ()V              a box "Rate now" / "Later" / "Never" whose choice is
//                                     reported through completeRateChoice (1, 2, 3);
//                                     headless the box is only recorded and nothing answers
//   Zestoria.contact ()V              opens the "contactAddress" setting with xdg-open;
//                                     headless it is only recorded
//   Utils.getVersionName ()Ljava/lang/String;   the project's version
//   Zestoria.showRewardedVideo (I)Z   a sponsored-break overlay for kVideoSeconds, then
//                                     completeRewardVideo; answers true (false while another
//                                     overlay runs, and once the "videosPerDay" setting's
//                                     videos were watched today: counted in kVideoFile)
//   Zestoria.displayInterstitial ()V  a short overlay when the "interstitial" setting is on
//
// Scripted answers (tests, the driver's "host" command) replace these per method.

#include <string>

namespace zs {

class DesktopHost {
  public:
    static constexpr const char* kPackage = "com/vellmora/Zestoria";
    static constexpr float kVideoSeconds = 3.0f;
    static constexpr float kInterstitialSeconds = 1.5f;
    // The day's count of watched videos, in the data directory.
    static constexpr const char* kVideoFile = "hostvideos.json";

    // (Re)defines every method; headless means no native boxes and no opener.
    static void install(bool headless);
    static bool isHeadless();
    static std::string mainClass();   // "com/vellmora/Zestoria/Zestoria"
    static std::string utilsClass();  // "com/vellmora/Zestoria/Utils"

    // The last address "contact" opened (or, headless, would have opened); "" before.
    static const std::string& lastContactAddress();

    // Scripts what `method` answers, from text: "missing" (absent), "default" (the desktop
    // behaviour again), or per method:
    //   getBannerHeight N | getVersionName TEXT | exit ok | contact ok | displayInterstitial ok
    //   rateNow 1|2|3|none (the choice is reported at once; none: no answer)
    //   showRewardedVideo true (report the watched video in the next frame) | started (true,
    //   never reported) | false
    static bool scriptAnswer(const std::string& method, const std::string& value,
                             std::string* error);
    // Videos the desktop host has played to the end today (scripted answers do not count).
    static int videosWatchedToday();
    // Forgets the count held in memory: the next question reads the file again (tests).
    static void forgetVideoCount();
    // The method names scriptAnswer knows.
    static const char* const* methodNames();
};

}  // namespace zs
