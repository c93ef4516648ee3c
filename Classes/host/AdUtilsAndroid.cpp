/*
 * Gates the advertisement request on progress: a farthest level of 10 asks nothing, 11 asks.
 */
#include "Classes/host/AdUtilsAndroid.h"

#include "Classes/data/DataManager.h"
#include "Classes/host/JniUtils.h"

void AdUtilsAndroid::showAdmob() {
    if (DataManager::getFarthest() > 10) JniUtils::callJava("displayInterstitial", nullptr);
}
