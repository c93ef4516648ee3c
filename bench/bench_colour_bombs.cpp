// Frame cost while two colour bombs swapped together clear a 9 x 9 board with all their
// effects (lightning with its particle tails, rings, bursts, the fall and refill after), headless
// as the real program runs. Each iteration paints the board, swaps the two bombs through the
// real touch path and runs frames until the board rests again.
//
// Reported per frame, over every frame of every iteration: the update (scheduler, actions,
// particles; drawing off) and the draw submission (the scene visited into the headless
// software renderer), each as median and 99th percentile in microseconds. Argument 0 draws
// whole frames at the design size (852 x 1136); argument 1 draws as the window does at
// 810 x 1080 (its own blits into XRGB pixels, only what changed since the last frame).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Classes/board/Box.h"
#include "Classes/play/PlayScene.h"
#include "bench/BenchGame.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Director.h"
#include "tests/support/Files.h"

namespace {

using benchgame::ask;
using benchgame::playScene;

constexpr int N = 9;

std::string grid(int fill, bool entrances) {
    std::string g = "[";
    for (int r = 0; r < N; ++r) {
        g += r ? ",[" : "[";
        for (int c = 0; c < N; ++c)
            g += (c ? "," : "") + std::to_string(entrances && r == 0 ? 2 : fill);
        g += "]";
    }
    return g + "]";
}

std::string level() {
    return "{\"gameModeName\":1,\"boxWidth\":9,\"boxHeight\":9,\"tile_bg\":" + grid(1, true) +
           ",\"tile_jelly\":" + grid(0, false) + ",\"tile_candy\":" + grid(1, false) +
           ",\"tile_lock\":" + grid(0, false) +
           ",\"numberOfColours\":5,\"Limit\":9999,\"randomSeed\":1,"
           "\"candyTarget\":[{\"candyType\":1,\"candyNum\":99999}]}";
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void BM_TwoColourBombsClearTheBoard(benchmark::State& state) {
    static testsupport::TempDir dir("zbench-colour");
    static bool started = false;
    ze::Runtime* rt = ze::Runtime::getInstance();
    if (!started) {
        started = true;
        benchgame::startGame(dir, level(), 9);
        benchgame::startLevel();
    }
    ze::Director* director = ze::Director::getInstance();
    const bool windowLike = state.range(0) == 1;
    std::unique_ptr<ze::Renderer> own;
    if (windowLike) {
        own.reset(ze::Renderer::createOffscreen(810, 1080, true));  // as a software window
        own->setPartialRedraw(true);
    }
    ze::Renderer* renderer = windowLike ? own.get() : director->getRenderer();
    const ze::Size frameSize = director->getFrameSize();
    std::vector<double> update, draw;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        state.PauseTiming();
        ask("wait idle 30");
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x)
                ask("set " + std::to_string(x) + " " + std::to_string(y) + " " +
                    std::to_string((x + 2 * y) % 5));
        ask("set 4 4 0 4");
        ask("set 4 5 0 4");
        state.ResumeTiming();
        ask("swap 4 4 4 5");
        Box* box = playScene()->getBox();
        director->setDrawingEnabled(false);
        bool cleared = false;  // the swap locks the board at 0.28 s; it rests after the fall
        for (int frame = 0; frame < 600; ++frame) {
            const auto t0 = Clock::now();
            rt->step();
            const auto t1 = Clock::now();
            if (windowLike) director->setFrameSize(810, 1080);
            director->drawScene(renderer);
            renderer->present();
            const auto t2 = Clock::now();
            if (windowLike) director->setFrameSize(frameSize.width, frameSize.height);
            update.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            draw.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
            cleared = cleared || box->hasPendingStep();
            if (cleared && !box->getIsLocked() && !box->hasPendingStep() && !box->hasMovingPiece())
                break;
        }
        director->setDrawingEnabled(true);
    }
    state.counters["frames"] = static_cast<double>(update.size());
    state.counters["update_median_us"] = percentile(update, 0.5);
    state.counters["update_p99_us"] = percentile(update, 0.99);
    state.counters["draw_median_us"] = percentile(draw, 0.5);
    state.counters["draw_p99_us"] = percentile(draw, 0.99);
}
BENCHMARK(BM_TwoColourBombsClearTheBoard)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
