#pragma once
// Internal to the runtime: the platform side of a run, one implementation a file (the window
// in WindowBackend.cpp, headless in HeadlessBackend.cpp, the browser page in WebBackend.cpp). The
// runtime keeps what every shape shares: options, services, elapsed time, screenshots and
// the background state.

#include <memory>

#include "engine/runtime/Runtime.h"

namespace ze {

class RuntimeBackend {
  public:
    virtual ~RuntimeBackend() = default;

    // Sets the platform clock and the frame: a window with its renderer, or the off-screen
    // frame size. False when the shape cannot run here (logged).
    virtual bool open(const RuntimeOptions& options, const AppDescription& app) = 0;

    struct Frame {
        double seconds = 0;    // time the frame covered (virtual headless, real in a window)
        bool stepped = false;  // whether the director ran a frame step
    };
    // One frame: events, the director step, pacing. When nothing is pending a backend may wait
    // for input, but for at most `wakeWithin` seconds (a deadline of the runtime).
    virtual Frame frame(Runtime& runtime, double wakeWithin) = 0;
    // The application came back to the foreground: no time passed while it was away.
    virtual void resumed() {}
    // Releases the window and the clock (the director's renderer is gone already).
    virtual void close() = 0;
};

std::unique_ptr<RuntimeBackend> createHeadlessBackend();
std::unique_ptr<RuntimeBackend> createWindowBackend();
#ifdef __EMSCRIPTEN__
// The page's canvas, driven by the browser's animation frames (WebBackend.cpp).
std::unique_ptr<RuntimeBackend> createWebBackend();
// Hands the frame loop to the browser: the runtime's step() runs once an animation frame until
// it answers false, then the runtime shuts down. Returns at once (the page keeps running).
void runWebFrames(Runtime& runtime);
#endif

}  // namespace ze
