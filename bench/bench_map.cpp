// The level map: building the map scene with its 23 pictures and 250 level buttons, and the
// cost of one frame while the map coasts after a flick (the per-frame culling of 250 buttons
// and the glide), without drawing and drawn into the off-screen software renderer.
//
// Counters of the coasting benchmarks: median_ms and p99_ms of one frame. The drawn ones draw
// whole frames at the design size (852 x 1136); the Window ones as the window does at
// 810 x 1080 (its own blits into XRGB pixels, only what changed since the last frame), also
// over two seconds at rest after the flick (the pin pulsing, the clouds drifting).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes/app/GameApp.h"
#include "Classes/map/MapScene.h"
#include "bench/BenchGame.h"
#include "engine/base/Touch.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#ifndef ZESTORIA_RESOURCES_DIR
#define ZESTORIA_RESOURCES_DIR "resources"
#endif

namespace {

std::string g_dir;

// One runtime for the whole program: the real launch (sheets loaded), then the map.
bool startGame() {
    return benchgame::startGameToMap("map", &g_dir);
}

void BM_MapSceneCreate(benchmark::State& state) {
    if (!startGame()) {
        state.SkipWithError("runtime did not start");
        return;
    }
    for (auto _ : state) {
        ze::Scene* scene = MapScene::createScene();
        scene->retain();
        benchmark::DoNotOptimize(scene);
        state.PauseTiming();
        // The scene never runs: its actions and timers (the clouds, the pin) are stopped here,
        // or the action manager would keep every repetition's nodes, and step them in the
        // benchmarks after this one.
        scene->cleanup();
        scene->release();
        ze::Director::getInstance()->mainLoop(0);  // drains the autorelease pool
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MapSceneCreate)->Unit(benchmark::kMillisecond)->Iterations(30);

MapScene* runningMap() {
    ze::Scene* scene = ze::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    return dynamic_cast<MapScene*>(scene->getChildByTag(MapScene::kMapLayerTag));
}

void coastFrames(benchmark::State& state, bool drawn, bool windowLike = false) {
    if (!startGame()) {
        state.SkipWithError("runtime did not start");
        return;
    }
    MapScene* map = runningMap();
    if (!map) {
        state.SkipWithError("the map is not running");
        return;
    }
    map->removeChildByTag(MapScene::kDailyGiftTag);  // the first launch's gift panel
    auto* director = ze::Director::getInstance();
    director->setDrawingEnabled(drawn && !windowLike);
    if (drawn) director->getRenderer();
    ze::Runtime* rt = ze::Runtime::getInstance();
    std::unique_ptr<ze::Renderer> own;
    if (windowLike) {
        own.reset(ze::Renderer::createOffscreen(810, 1080, true));  // as a software window
        own->setPartialRedraw(true);
    }
    const ze::Size frameSize = director->getFrameSize();
    auto frame = [&] {
        rt->step();
        if (!windowLike) return;
        director->setFrameSize(810, 1080);
        director->drawScene(own.get());
        own->present();
        director->setFrameSize(frameSize.width, frameSize.height);
    };
    auto* touches = ze::TouchDispatcher::getInstance();
    std::vector<double> frames;
    float direction = -1;
    for (auto _ : state) {
        map->scrollContentTo(-14000);  // the middle of the map
        // A quick flick: two moves and the release in the same instant.
        touches->touchBegan(0, ze::Vec2(400, 700));
        touches->touchMoved(0, ze::Vec2(400, 700 + direction * 40));
        touches->touchMoved(0, ze::Vec2(400, 700 + direction * 100));
        touches->touchEnded(0, ze::Vec2(400, 700 + direction * 100));
        direction = -direction;
        if (!map->isCoasting()) {
            state.SkipWithError("the flick did not coast");
            break;
        }
        for (int rest = windowLike ? 120 : 0; map->isCoasting() || rest-- > 0;) {
            auto t0 = std::chrono::steady_clock::now();
            frame();
            auto t1 = std::chrono::steady_clock::now();
            frames.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
    }
    director->setDrawingEnabled(false);
    if (frames.empty()) return;
    std::sort(frames.begin(), frames.end());
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["p99_ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
}

void BM_MapCoastFrame(benchmark::State& state) {
    coastFrames(state, false);
}
BENCHMARK(BM_MapCoastFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MapCoastFrameDrawn(benchmark::State& state) {
    coastFrames(state, true);
}
BENCHMARK(BM_MapCoastFrameDrawn)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MapCoastFrameWindow(benchmark::State& state) {
    coastFrames(state, true, true);
}
BENCHMARK(BM_MapCoastFrameWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
