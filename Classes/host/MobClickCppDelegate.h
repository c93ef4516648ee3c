#pragma once
// Hooks the analytics library into the engine's frame loop.

namespace umeng {

class MobClickCppDelegate {
  public:
    // Schedules MobClickCpp::mainloop(dt) on the director's scheduler every frame, never
    // paused. Installing twice keeps one hook.
    static void installMainLoop();
};

}  // namespace umeng
