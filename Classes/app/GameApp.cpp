#include "Classes/app/GameApp.h"

#include "engine/2d/Layer.h"
#include "engine/2d/Scene.h"
#include "engine/audio/Audio.h"
#include "engine/base/Director.h"

bool GameApp::applicationDidFinishLaunching() {
    auto* director = ze::Director::getInstance();
    director->setAnimationInterval(1.0 / 60);
    director->setDesignResolutionSize(852, 1136, ze::ResolutionPolicy::NoBorder);
    auto* scene = ze::Scene::create();
    scene->addChild(ze::LayerColor::create(ze::Color4B(250, 214, 165, 255)));
    director->runWithScene(scene);
    return true;
}

void GameApp::applicationDidEnterBackground() {
    ze::Director::getInstance()->stopAnimation();
    ze::Audio::getInstance()->pauseBackgroundMusic();
}

void GameApp::applicationWillEnterForeground() {
    ze::Director::getInstance()->startAnimation();
    ze::Audio::getInstance()->resumeBackgroundMusic();
}
