/*
 * Passes the engine's frame time to the analytics library, using the address of one static integer
 * as the scheduler key.
 */
#include "Classes/host/MobClickCppDelegate.h"

#include "Classes/host/MobClickCpp.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"

namespace umeng {

namespace {

int g_hookTarget;  // identifies the hook on the scheduler

}  // namespace

void MobClickCppDelegate::installMainLoop() {
    ze::Scheduler* scheduler = ze::Director::getInstance()->getScheduler();
    // Removed by that key first, so installing again replaces the hook.
    scheduler->unscheduleUpdate(&g_hookTarget);
    scheduler->scheduleUpdate([](float dt) { MobClickCpp::mainloop(dt); }, &g_hookTarget, 0, false);
}

}  // namespace umeng
