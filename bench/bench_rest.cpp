// Screens at rest as the window draws them (810 x 1080, its own blits into XRGB pixels, only
// what changed, and only in frames that asked for a redraw): the map with the pin on screen
// and with it off screen (the farthest level 120, the map at level 1), and a level with four
// specials on the board (their light turning and fading), with the turned copies drawn by the
// window's own blits and by SDL.
//
// Counters: median_ms of one frame (the frame's update and, when asked for, its drawing) and
// drawn, the share of frames that drew. For instruction counts run one benchmark under
// callgrind with collection on the frame only:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*restFrame*'
//       build/bench/bench_rest --benchmark_filter=BM_LevelAtRestSpecials/1
// ZESTORIA_BENCH_SHOT=FILE.png saves the last frame of each benchmark (FILE-N.png).

#include <SDL.h>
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
#include "engine/base/Redraw.h"
#include "engine/render/PngFile.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Driver.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#ifndef ZESTORIA_RESOURCES_DIR
#define ZESTORIA_RESOURCES_DIR "resources"
#endif

namespace {

bool startGame() {
    return benchgame::startGameToMap("rest");
}

bool run(const std::string& line) {
    bool quit = false;
    std::string reply = ze::Driver::getInstance()->execute(line, &quit);
    return reply.find("\"ok\":true") != std::string::npos;
}

MapScene* runningMap() {
    ze::Scene* scene = ze::Director::getInstance()->getRunningScene();
    return scene ? dynamic_cast<MapScene*>(scene->getChildByTag(MapScene::kMapLayerTag)) : nullptr;
}

// One frame as the window runs it: the step, then drawing and presenting only when asked.
bool frameAsTheWindow(ze::Renderer* own) {
    auto* director = ze::Director::getInstance();
    ze::Runtime::getInstance()->step();
    if (!ze::takeRedrawRequest()) return false;
    const ze::Size frameSize = director->getFrameSize();
    director->setFrameSize(810, 1080);
    director->drawScene(own);
    own->present();
    director->setFrameSize(frameSize.width, frameSize.height);
    ze::takeRedrawRequest();  // the frame size set back asks for one; nothing changed
    return true;
}

// A measured frame (the settling ones before are not: callgrind's toggle counts only these).
__attribute__((noinline)) bool restFrame(ze::Renderer* own) {
    bool drawn = frameAsTheWindow(own);
    benchmark::DoNotOptimize(drawn);  // a call, not a jump: callgrind sees the frame inside
    return drawn;
}

void atRest(benchmark::State& state, bool turned) {
    auto* director = ze::Director::getInstance();
    director->setDrawingEnabled(false);
    std::unique_ptr<ze::Renderer> own(ze::Renderer::createOffscreen(810, 1080, true));
    own->setPartialRedraw(true);
    own->setTurnedCopies(turned);
    for (int i = 0; i < 30; ++i) frameAsTheWindow(own.get());  // settled, drawn whole once
    std::vector<double> frames;
    int drawn = 0;
    for (auto _ : state) {
        for (int i = 0; i < 120; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            drawn += restFrame(own.get());
            auto t1 = std::chrono::steady_clock::now();
            frames.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
    }
    if (const char* shot = std::getenv("ZESTORIA_BENCH_SHOT")) {
        static int n = 0;
        own->invalidate();
        director->setFrameSize(810, 1080);
        director->drawScene(own.get());
        if (SDL_Surface* s = own->readPixels()) {
            std::string path = std::string(shot) + "-" + std::to_string(++n) + ".png";
            ze::savePngFile(s, path, nullptr);
            SDL_FreeSurface(s);
        }
    }
    if (frames.empty()) return;
    std::sort(frames.begin(), frames.end());
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["drawn"] = static_cast<double>(drawn) / static_cast<double>(frames.size());
}

// Arg 1: the pin on screen (the map at level 1, farthest 1); 0: off screen (farthest 120).
void BM_MapAtRest(benchmark::State& state) {
    if (!startGame()) {
        state.SkipWithError("runtime did not start");
        return;
    }
    bool pinShown = state.range(0) == 1;
    if (!run(pinShown ? "curlevel 1" : "unlock 120") || !run("curlevel 1")) {
        state.SkipWithError("the driver refused");
        return;
    }
    ze::Director::getInstance()->replaceScene(MapScene::createScene());
    ze::Runtime::getInstance()->advance(1);
    MapScene* map = runningMap();
    if (!map) {
        state.SkipWithError("the map is not running");
        return;
    }
    map->removeChildByTag(MapScene::kDailyGiftTag);
    atRest(state, true);
}
BENCHMARK(BM_MapAtRest)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// A level at rest with four specials (a row, a column, an area and a colour bomb); Arg 1: the
// turned copies by the window's own blits, 0: by SDL.
void BM_LevelAtRestSpecials(benchmark::State& state) {
    if (!startGame()) {
        state.SkipWithError("runtime did not start");
        return;
    }
    static bool placed = false;
    if (!placed) {
        placed = true;
        if (!run("lives 5") || !run("play 1")) {
            state.SkipWithError("the level did not start");
            return;
        }
        ze::Runtime::getInstance()->advance(6);  // the board slides in, the goal tip goes
        for (const char* set : {"set 1 1 0 1", "set 4 2 1 2", "set 2 5 2 3", "set 5 6 0 4"})
            if (!run(set)) {
                state.SkipWithError("the driver refused a special");
                return;
            }
        ze::Runtime::getInstance()->advance(1);
    }
    atRest(state, state.range(0) == 1);
}
BENCHMARK(BM_LevelAtRestSpecials)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
