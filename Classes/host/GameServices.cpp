/*
 * Brings up the platform services in order: the host first, then the callbacks handed to it, then
 * the driver commands.
 */
#include "Classes/host/GameServices.h"

#include "Classes/data/DataDriver.h"
#include "Classes/dialogs/DialogDriver.h"
#include "Classes/host/JniUtils.h"
#include "engine/runtime/Runtime.h"
#include "services/host/Services.h"

void GameServices::start() {
    zs::initServices(ze::Runtime::getInstance()->isHeadless());
    JniUtils::registerNatives();
    DataDriver::install();
    DialogDriver::install();
}
