#include "Classes/app/GameApp.h"

#include <algorithm>

#include "Classes/app/IntroLayer.h"
#include "Classes/data/ConfigManager.h"
#include "Classes/data/DataManager.h"
#include "Classes/data/StoreAssets.h"
#include "Classes/host/GameServices.h"
#include "Classes/host/JniUtils.h"
#include "Classes/host/MobClickCpp.h"
#include "Classes/host/MobClickCppDelegate.h"
#include "engine/2d/Scene.h"
#include "engine/audio/Audio.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "services/host/Settings.h"

const ResourceProfile kSmallResource = {480, 854, "hdpi"};
const ResourceProfile kMediumResource = {852, 1136, "xhdpi"};
const ResourceProfile kLargeResource = {1080, 1920, "xxhdpi"};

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

    director->runWithScene(IntroLayer::createScene());

    initThirdPartyModules();
    initLifeWhenFirstLaunch();

    ConfigManager::getInstanse()->update();
    ConfigManager::getInstanse()->setupConfigFile();
    return true;
}

void GameApp::initSearchPath() {
    auto* director = ze::Director::getInstance();
    ze::Size frame = director->getFrameSize();
    ZLOG("frameSize:%f,%f", frame.width, frame.height);

    director->setDesignResolutionSize(kDesignWidth, kDesignHeight, ze::ResolutionPolicy::NoBorder);

    int bannerPixels = JniUtils::callJavaBackInt("getBannerHeight");
    float banner = frame.height > 0 ? static_cast<float>(bannerPixels) / frame.height *
                                          director->getVisibleSize().height
                                    : 0.f;
    DataManager::getInstance()->setBannerHeight(banner);
    ZLOG("bannerHeight %f", banner);

    float scale =
        std::min(kMediumResource.height / kDesignHeight, kMediumResource.width / kDesignWidth);
    director->setContentScaleFactor(scale);
    ZLOG("scaleFactor:%f", scale);

    ze::FileUtils::getInstance()->setSearchPaths(
        {kMediumResource.directory, "font", "sound", "level", "effect", "numbers"});
}

void GameApp::initThirdPartyModules() {
    umeng::MobClickCppDelegate::installMainLoop();
    umeng::MobClickCpp::doNotCallItFromYourCode(zs::Settings::get().analyticsAppKey.c_str(), "1");
    StoreAssets::startInventory();
}

void GameApp::initLifeWhenFirstLaunch() {
    DataManager* data = DataManager::getInstance();
    ZLOG("Life Limit=%d", static_cast<int>(data->getLifeLimit()));
    data->flushCoins();
}

void GameApp::applicationDidEnterBackground() {
    ze::Director::getInstance()->stopAnimation();
    umeng::MobClickCpp::applicationDidEnterBackground();
    // The play layer (tag 110) is paused here once the play scene exists.
    ze::Audio::getInstance()->pauseBackgroundMusic();
}

void GameApp::applicationWillEnterForeground() {
    ze::Director::getInstance()->startAnimation();
    ConfigManager::getInstanse()->update();
    ze::Audio::getInstance()->resumeBackgroundMusic();
    umeng::MobClickCpp::applicationWillEnterForeground();
}
