#pragma once
// resetSingletons(): every process-wide object of the libraries the test binary links, put
// back as a fresh process has it, so that nothing one test leaves in a singleton reaches the
// next. Fixtures call it first in SetUp (and in TearDown), then set up what they need.
//
// The game's data singletons (DataManager, Inventory) are destroyed and constructed again in
// place, so that a field added to them later starts fresh without being listed here. The
// engine's are emptied through their own calls: a singleton added to the engine or the game
// gets its line here.
//
// ZESTORIA_TEST_LAYER (set by tests/CMakeLists.txt from the libraries a binary links) keeps
// out what the binary does not link: 1 engine core, 2 + media (sprite sheets, labels,
// particles, audio, HTTP), 3 + runtime, 4 + services and the game.

#include "engine/base/Ref.h"
#include "engine/base/Touch.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Random.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#if ZESTORIA_TEST_LAYER >= 2
#include "engine/audio/Audio.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/network/HttpClient.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/text/LabelBMFont.h"
#include "engine/text/LabelTTF.h"
#endif
#if ZESTORIA_TEST_LAYER >= 4
#include "Classes/data/DataManager.h"
#include "Classes/replay/Recorder.h"
#include "services/analytics/Analytics.h"
#include "services/host/HostRegistry.h"
#include "services/inventory/Inventory.h"
#endif

namespace testsupport {

inline void drainAutoreleasePool() {
    // Releasing an object can autorelease others; a few rounds empty the pool.
    for (int i = 0; i < 8 && ze::AutoreleasePool::getInstance()->size() > 0; ++i)
        ze::AutoreleasePool::getInstance()->clear();
}

inline void resetSingletons() {
#if ZESTORIA_TEST_LAYER >= 2
    // No transfer may call back into what is reset below.
    ze::HttpClient::getInstance()->cancelAll();
    ze::HttpClient::getInstance()->waitAll();
#endif
    ze::Director::getInstance()->reset();  // scenes, scheduler, actions, renderer
    drainAutoreleasePool();
    ze::TouchDispatcher* touch = ze::TouchDispatcher::getInstance();
    touch->removeAllDelegates();
    touch->removeAllKeypadDelegates();
    touch->setDispatchEvents(true);
    touch->setInputObserver(nullptr);
#if ZESTORIA_TEST_LAYER >= 2
    ze::SpriteFrameCache::destroyInstance();
    ze::AnimationCache::getInstance()->removeAllAnimations();
    ze::BMFontConfiguration::purgeCache();
    ze::LabelTTF::purgeFontCache();
    ze::ParticleSystem::purgeCachedData();
    ze::Audio* audio = ze::Audio::getInstance();
    audio->shutdown();
    audio->clearRecord();
#endif
    drainAutoreleasePool();
    ze::TextureCache::getInstance()->removeAllTextures();
    *ze::Random::getInstance() = ze::Random();
    *ze::Random::effects() = ze::Random();
    ze::FileUtils* files = ze::FileUtils::getInstance();
    files->setResourceRoot("");
    files->setSearchPaths({});
    files->setWritablePath("");
    files->setDataFolderName("app-data");
#if ZESTORIA_TEST_LAYER >= 4
    zs::HostRegistry* host = zs::HostRegistry::getInstance();
    host->undefineAll();
    host->clearAllScripts();
    host->clearCalls();
    zs::Analytics::getInstance()->clearRecent();
    Recorder::getInstance()->reset();
    // The inventory first: the data manager's constructor listens to it.
    zs::Inventory::renewForTests();
#endif
    ze::UserDefault::getInstance()->close();
#if ZESTORIA_TEST_LAYER >= 4
    DataManager::renewForTests();
#endif
    drainAutoreleasePool();
}

}  // namespace testsupport
