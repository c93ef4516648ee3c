#pragma once
// The native callbacks the host application calls, exported with C linkage under the names
// the host looks for. The host calls them on the engine's main thread.

extern "C" {

// A rewarded video was watched to the end: posts "VideoStateChanged" (no payload).
__attribute__((visibility("default"))) void
Java_com_vellmora_Zestoria_Zestoria_completeRewardVideo();

// Whether the game wants the advertising banner: always true.
__attribute__((visibility("default"))) bool Java_com_vellmora_Zestoria_Zestoria_checkNeedBanner();

// The player's answer to the rating prompt: 1 (rate) and 3 (never) stop the game from asking
// again; other values change nothing.
__attribute__((visibility("default"))) void Java_com_vellmora_Zestoria_Zestoria_completeRateChoice(
    int choice);
}
