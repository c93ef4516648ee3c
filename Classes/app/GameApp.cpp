/*
 * Runs the launch sequence and the switches between foreground and background. The launch starts
 * the services, sets up the screen and search paths, runs the intro scene, and then installs the
 * recorder, the optional start level and the replayer. Its order matters: the search paths must be
 * in place before the intro scene, because creating that scene loads the sprite sheets. The
 * background and foreground handlers form a pair, the second restarting the animation and music
 * that the first stopped.
 */
#include "Classes/app/GameApp.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

#include "Classes/app/GameOptions.h"
#include "Classes/app/IntroLayer.h"
#include "Classes/data/ConfigManager.h"
#include "Classes/data/DataManager.h"
#include "Classes/data/StoreAssets.h"
#include "Classes/dialogs/DialogInfo.h"
#include "Classes/host/GameServices.h"
#include "Classes/host/JniUtils.h"
#include "Classes/host/MobClickCpp.h"
#include "Classes/host/MobClickCppDelegate.h"
#include "Classes/map/MapDriver.h"
#include "Classes/map/MapScene.h"
#include "Classes/play/PlayScene.h"
#include "Classes/replay/Recorder.h"
#include "Classes/replay/Replayer.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "services/host/Settings.h"

const ResourceProfile kSmallResource = {480, 854, "hdpi"};
const ResourceProfile kMediumResource = {852, 1136, "xhdpi"};
const ResourceProfile kLargeResource = {1080, 1920, "xxhdpi"};

namespace {
// A function-local static is built on first use, so the hook can be set at any point before the
// launch without depending on the order of static initialisation.
std::function<void()>& launchHook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

// Only one hook is held: a second call replaces the first, and a hook set after the launch does
// not run.
void GameApp::setLaunchHook(std::function<void()> hook) {
    launchHook() = std::move(hook);
}

ze::AppDescription GameApp::description() {
    ze::AppDescription d;
    d.programName = "zestoria";
    d.version = ZESTORIA_VERSION;
    d.title = "Zestoria";
    d.dataFolder = "zestoria";
    d.summary = "Zestoria, a match-3 game. Without options it opens a window.";
    d.designWidth = kDesignWidth;
    d.designHeight = kDesignHeight;
    return d;
}

bool GameApp::applicationDidFinishLaunching() {
    // Settings, the host application and the driver's data commands come first: everything
    // below may ask them.
    GameServices::start();

    auto* director = ze::Director::getInstance();
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    initSearchPath();

    MapDriver::install();
    DialogInfo::registerDriverState();
    // Only stored here; the intro layer calls the factory when its two-second delay ends.
    IntroLayer::setNextSceneFactory(&MapScene::createScene);
    director->runWithScene(IntroLayer::createScene());

    initThirdPartyModules();
    initLifeWhenFirstLaunch();

    ConfigManager::getInstanse()->update();
    ConfigManager::getInstanse()->setupConfigFile();

    PlayScene::installDriver();
    {
        // With keepReplays off the second folder passed to the recorder is an empty string.
        std::string kept = zs::Settings::get().keepReplays
                               ? ze::FileUtils::getInstance()->getWritablePath() + "replays"
                               : std::string();
        Recorder::install(GameOptions::get().recordDir, kept);
    }
    // --play N: straight into the level (the sprite sheets are loaded by now).
    if (int level = GameOptions::get().playLevel) {
        std::string error;
        // A level that cannot start is logged and the launch carries on.
        if (!PlayScene::startLevel(level, &error)) ZLOGE("--play %d: %s", level, error.c_str());
    }
    Replayer::install(GameOptions::get().replayFile, GameOptions::get().force);
    // Calling an empty std::function throws, so a launch without a hook has to be tested for.
    if (launchHook()) launchHook()();
    return true;
}

void GameApp::initSearchPath() {
    auto* director = ze::Director::getInstance();
    ze::Size frame = director->getFrameSize();
    ZLOG("frameSize:%f,%f", frame.width, frame.height);

    // Comes before the banner conversion, which works in units of the visible size.
    director->setDesignResolutionSize(kDesignWidth, kDesignHeight, ze::ResolutionPolicy::FullWidth);

    int bannerPixels = JniUtils::callJavaBackInt("getBannerHeight");
    // Converts the banner from screen pixels to visible units: with a frame 1920 high and a
    // visible height of 1536, 100 pixels become 80 units. A frame without height gives 0 instead
    // of a division by zero.
    float banner = frame.height > 0 ? static_cast<float>(bannerPixels) / frame.height *
                                          director->getVisibleSize().height
                                    : 0.f;
    DataManager::getInstance()->setBannerHeight(banner);
    ZLOG("bannerHeight %f", banner);

    // The medium profile has the same size as the design, so both ratios, 1136/1136 and 852/852,
    // are 1.
    float scale =
        std::min(kMediumResource.height / kDesignHeight, kMediumResource.width / kDesignWidth);
    director->setContentScaleFactor(scale);
    ZLOG("scaleFactor:%f", scale);

    // --levels DIR takes the place of the resources' level folder.
    std::string levels = "level";
    const std::string& dir = GameOptions::get().levelsDir;
    if (!dir.empty()) {
        levels = dir;
        // A relative folder is joined to the working directory: "mine" started from /tmp becomes
        // /tmp/mine. If getcwd fails, the default level folder stays in use.
        if (dir[0] != '/') {
            char cwd[4096];
            if (getcwd(cwd, sizeof cwd)) levels = std::string(cwd) + "/" + dir;
        }
        ZLOG("level files from %s", levels.c_str());
    }
    ze::FileUtils::getInstance()->setSearchPaths(
        {kMediumResource.directory, "font", "sound", levels, "effect", "numbers"});
}

void GameApp::initThirdPartyModules() {
    umeng::MobClickCppDelegate::installMainLoop();
    umeng::MobClickCpp::doNotCallItFromYourCode(zs::Settings::get().analyticsAppKey.c_str(), "1");
    StoreAssets::startInventory();
}

void GameApp::initLifeWhenFirstLaunch() {
    DataManager* data = DataManager::getInstance();
    // Runs before the life limit is read, so the logged value is the one the repair leaves.
    data->repairSave();
    ZLOG("Life Limit=%d", static_cast<int>(data->getLifeLimit()));
    data->flushCoins();
}

void GameApp::applicationDidEnterBackground() {
    // Recorded before anything reacts, so the event goes in ahead of whatever the pause below
    // causes.
    Recorder::getInstance()->input(replay::InputKind::Background);
    auto* director = ze::Director::getInstance();
    director->stopAnimation();
    umeng::MobClickCpp::applicationDidEnterBackground();
    // A running level opens its pause dialog (which it refuses while the board is busy).
    if (PlayScene* play = PlayScene::running()) play->onPause();
    ze::Audio::getInstance()->pauseBackgroundMusic();
}

// Nothing here undoes onPause: a level paused on the way out is not resumed by this method.
void GameApp::applicationWillEnterForeground() {
    Recorder::getInstance()->input(replay::InputKind::Foreground);
    ze::Director::getInstance()->startAnimation();
    ConfigManager::getInstanse()->update();
    ze::Audio::getInstance()->resumeBackgroundMusic();
    umeng::MobClickCpp::applicationWillEnterForeground();
}
