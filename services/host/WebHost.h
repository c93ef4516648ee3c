#pragma once
// The host application in a browser page: the desktop host's methods (DesktopHost.h) with what
// a page does instead of a window.
//
//   Zestoria.exit ()V      saves (starts the storage sync), then lets the browser's back
//                          navigation go on: the page is left, or an installed app closes; a page
//                          with nothing to go back to stays on the map
//   Zestoria.rateNow ()V   an HTML dialog "Rate now" / "Later" / "Never"; the choice is reported
//                          through completeRateChoice (1, 2, 3) when the player makes it
//   Zestoria.contact ()V   opens the "contactAddress" setting with window.open
//   message boxes          HTML dialogs (recorded as shown)
// Rewarded videos and sponsor overlays are the desktop's stand-ins.

namespace zs {

class WebHost {
  public:
    // Installs the desktop host without native boxes or opener, then the page's methods.
    static void install();
};

}  // namespace zs
