#pragma once
// The application object the runtime drives: launch, background, foreground.

namespace ze {

class Application {
public:
    Application();
    virtual ~Application();
    static Application* getInstance();  // the one created, or null

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
};

}  // namespace ze
