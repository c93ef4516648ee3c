#pragma once
// Starts the engine on the generated resources (ZESTORIA_RESOURCES) the way the game's launch
// does for the design profile, with every sprite sheet loaded, a scene running and the silent
// audio device recording. Time moves only through step()/advance().

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "tests/support/Singletons.h"
#include "tools/screens/Engine.h"

namespace artfixture {

class ArtTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const char* root = std::getenv("ZESTORIA_RESOURCES");
        error().clear();
        if (!root) {
            error() = "ZESTORIA_RESOURCES is not set";
            return;
        }
        testsupport::resetSingletons();
        ze::setLogLevel(ze::LogLevel::Warning);
        std::string why;
        if (!screens::startEngine(root, 7, &why) || !screens::loadSheets(&why)) error() = why;
        ze::Audio::getInstance()->init(true);
    }

    static void TearDownTestSuite() { testsupport::resetSingletons(); }

    void SetUp() override {
        ASSERT_TRUE(error().empty()) << error();
        m_scene = ze::Scene::create();
        screens::show(m_scene.get());
        ze::Audio::getInstance()->clearRecord();
    }

    void TearDown() override {
        m_scene->removeAllChildren();
        step(0.f);
        ze::AutoreleasePool::getInstance()->clear();
    }

    // One frame of the director (scheduler and actions) with time step dt.
    static void step(float dt) { ze::Director::getInstance()->mainLoop(dt); }
    // Frames of 1/60 s covering `seconds`.
    static void advance(float seconds) {
        const int frames = static_cast<int>(seconds * 60.f + 0.5f);
        for (int i = 0; i < frames; ++i) step(1.f / 60.f);
    }

    // The names of the effects played since the test started, in order.
    static std::vector<std::string> effects() {
        std::vector<std::string> names;
        for (const ze::AudioRequest& r : ze::Audio::getInstance()->getRecord())
            if (r.kind == "effect") names.push_back(r.name);
        return names;
    }

    static std::string& error() {
        static std::string e;
        return e;
    }

    ze::RefPtr<ze::Scene> m_scene;
};

}  // namespace artfixture
