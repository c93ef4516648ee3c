#pragma once
// The rule for interstitial advertisements.

class AdUtilsAndroid {
  public:
    // Asks the host for an interstitial ("displayInterstitial") once the player has unlocked
    // level 11 or beyond; before that it does nothing.
    static void showAdmob();
};
