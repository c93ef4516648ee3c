/*
 * Turns calls from the host into game state: a finished video becomes a notification, and a rating
 * answer can switch off the prompt.
 */
#include "Classes/host/HostCallbacks.h"

#include "Classes/data/DataManager.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"

extern "C" {

void Java_com_vellmora_Zestoria_Zestoria_completeRewardVideo() {
    ZLOG("completeRewardVideo");
    ze::NotificationCenter::getInstance()->postNotification("VideoStateChanged");
}

bool Java_com_vellmora_Zestoria_Zestoria_checkNeedBanner() {
    return true;
}

void Java_com_vellmora_Zestoria_Zestoria_completeRateChoice(int choice) {
    ZLOG("completeRateChoice %d", choice);
    // An answer of 2, for one, leaves the flag as it was.
    if (choice == 1 || choice == 3) DataManager::getInstance()->setIsShowRater(false);
}
}
