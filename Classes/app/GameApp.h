#pragma once
// The application object: launch, background and foreground handling.

#include "engine/runtime/Application.h"

class GameApp : public ze::Application {
public:
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
