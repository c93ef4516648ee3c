#pragma once
// The application object the runtime drives: launch, background, foreground.

#include "engine/runtime/AppDescription.h"

namespace ze {

class Application {
  public:
    Application();
    virtual ~Application();
    static Application* getInstance();  // the one created, or null

    // The game's names and design size (see AppDescription); the default declares none.
    virtual AppDescription describe() const { return {}; }

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
};

}  // namespace ze
