// Headless runtime speed: how many seconds of virtual game time run per second of real time,
// for a scene of 200 sprites moving with actions and a per-frame update, 60 virtual seconds a
// run. The target is at least 200× real time (the level bot and the scenario tests depend on
// it).
//
// Reported counters: virtual_x_real (virtual seconds per real second) and frames_per_s.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/actions/ActionInterval.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace {

constexpr int kSprites = 200;

// Sprites bounce around the design area: half of them moved by a per-frame update, half by
// repeating move actions (the two ways the game moves things).
class MoverLayer : public ze::Layer {
  public:
    static MoverLayer* create() { return ze::createWithInit<MoverLayer>(); }
    bool init() override {
        if (!Layer::init()) return false;
        ze::Texture2D* tex = ze::Texture2D::createEmpty(64, 64);
        for (int i = 0; i < kSprites; ++i) {
            ze::Sprite* s = tex ? ze::Sprite::createWithTexture(tex) : ze::Sprite::create();
            s->setPosition(static_cast<float>(40 + (i * 37) % 770),
                           static_cast<float>(40 + (i * 53) % 1050));
            addChild(s, i % 5, i);
            if (i % 2 == 0) {
                m_bouncers.push_back(
                    {s, static_cast<float>(60 + i % 90), static_cast<float>(45 + (i * 7) % 80)});
            } else {
                auto* there = ze::MoveBy::create(0.5f + (i % 7) * 0.1f,
                                                 ze::Vec2(static_cast<float>(30 + i % 50), 25));
                s->runAction(ze::RepeatForever::create(
                    ze::Sequence::createWithTwoActions(there, there->reverse())));
            }
        }
        scheduleUpdate();
        return true;
    }
    void update(float dt) override {
        for (Bouncer& b : m_bouncers) {
            ze::Vec2 p = b.sprite->getPosition() + ze::Vec2(b.vx, b.vy) * dt;
            if (p.x < 0 || p.x > 852) b.vx = -b.vx;
            if (p.y < 0 || p.y > 1136) b.vy = -b.vy;
            b.sprite->setPosition(p);
            b.sprite->setRotation(b.sprite->getRotation() + dt * 90);
        }
    }

  private:
    struct Bouncer {
        ze::Sprite* sprite;
        float vx, vy;
    };
    std::vector<Bouncer> m_bouncers;
};

class BenchApp : public ze::Application {
  public:
    bool applicationDidFinishLaunching() override {
        ze::Director* d = ze::Director::getInstance();
        d->setAnimationInterval(1.0 / 60);
        d->setDesignResolutionSize(852, 1136, ze::ResolutionPolicy::NoBorder);
        ze::Scene* scene = ze::Scene::create();
        scene->addChild(ze::LayerColor::create(ze::Color4B(40, 60, 90, 255)));
        scene->addChild(MoverLayer::create());
        d->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

std::string tempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ze-bench-XXXXXX").string();
    return ::mkdtemp(tmpl.data()) ? tmpl : "/tmp";
}

void runHeadless(benchmark::State& state, bool drawEveryFrame, double virtualSeconds) {
    std::string dir = tempDir();
    BenchApp app;
    ze::RuntimeOptions o;
    o.headless = true;
    o.seedSet = true;
    o.seed = 1;
    o.dataDir = dir;
    o.resourcesDir = dir;
    o.logLevel = ze::LogLevel::Error;
    ze::Runtime* rt = ze::Runtime::getInstance();
    if (!rt->init(&app, o)) {
        state.SkipWithError("runtime did not start");
        return;
    }
    ze::Director::getInstance()->setDrawingEnabled(drawEveryFrame);
    if (drawEveryFrame) ze::Director::getInstance()->getRenderer();
    double virtualTotal = 0, realTotal = 0;
    unsigned frames0 = ze::Director::getInstance()->getTotalFrames();
    ze::Node* movers = ze::Director::getInstance()->getRunningScene()->getChildren().back();
    ze::Vec2 before = movers->getChildByTag(0)->getPosition();
    for (auto _ : state) {
        double v0 = rt->getElapsedSeconds();
        auto t0 = std::chrono::steady_clock::now();
        rt->advance(virtualSeconds);
        auto t1 = std::chrono::steady_clock::now();
        virtualTotal += rt->getElapsedSeconds() - v0;
        realTotal += std::chrono::duration<double>(t1 - t0).count();
    }
    unsigned frames = ze::Director::getInstance()->getTotalFrames() - frames0;
    // A benchmark of a scene that does not move would measure nothing.
    if (movers->getChildByTag(0)->getPosition() == before ||
        movers->getChildByTag(1)->getNumberOfRunningActions() != 1)
        state.SkipWithError("the sprites did not move");
    state.counters["virtual_x_real"] = realTotal > 0 ? virtualTotal / realTotal : 0;
    state.counters["frames_per_s"] = realTotal > 0 ? frames / realTotal : 0;
    rt->shutdown();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// The headless shape as tests and the bot use it: no drawing.
void BM_Headless200Sprites(benchmark::State& state) {
    runHeadless(state, false, 60);
}
BENCHMARK(BM_Headless200Sprites)->Unit(benchmark::kMillisecond)->Iterations(3);

// For comparison: the same scene drawn into the off-screen (software) renderer every frame.
void BM_Headless200SpritesDrawn(benchmark::State& state) {
    runHeadless(state, true, 5);
}
BENCHMARK(BM_Headless200SpritesDrawn)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
