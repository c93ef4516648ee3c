#pragma once
// The application object: the launch sequence, and what happens when the application goes to
// the background and comes back.

#include <functional>

#include "engine/runtime/Application.h"

class GameApp : public ze::Application {
  public:
    static constexpr float kDesignWidth = 852;
    static constexpr float kDesignHeight = 1136;

    // The game's names, data folder, usage text and design size, for the runtime.
    static ze::AppDescription description();
    ze::AppDescription describe() const override { return description(); }

    bool applicationDidFinishLaunching() override;
    // Runs once at the end of the launch, the sprite sheets loaded and every driver command in
    // place: what the program builds around the game (its level editor) starts from there.
    static void setLaunchHook(std::function<void()> hook);
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // Design resolution, banner height, content scale factor and search paths.
    void initSearchPath();
    // The analytics session, then the virtual-goods inventory.
    void initThirdPartyModules();
    // Makes sure the life limit exists and refreshes the cached coin balance.
    void initLifeWhenFirstLaunch();
};

// A resource profile: a screen size in pixels and the directory of its pictures.
struct ResourceProfile {
    float width;
    float height;
    char directory[100];
};

extern const ResourceProfile kSmallResource;   // 480 x 854, "hdpi"
extern const ResourceProfile kMediumResource;  // 852 x 1136, "xhdpi"
extern const ResourceProfile kLargeResource;   // 1080 x 1920, "xxhdpi"
