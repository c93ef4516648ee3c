// The board's set-up cost of its framed background (BoxBg composed into one texture) for
// shapes of several sizes, and of creating a board's worth of fruits.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Classes/board/BoxBg.h"
#include "Classes/board/Candy.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/scene/Director.h"
#include "tools/screens/Engine.h"

namespace {

// Times two pieces of board set-up, the composed background and the fruits. Both cases go through
// engineReady first: its static initialiser starts the engine, then loads the sheets, once per
// process, and keeps the result, so a failed start makes every case skip. Each iteration clears
// the autorelease pool inside the timed part, so releasing pooled objects counts in the figures.
bool engineReady() {
    static bool ready = [] {
        ze::setLogLevel(ze::LogLevel::Error);
        std::string error;
        return screens::startEngine(ZESTORIA_RESOURCES_DIR, 7, &error) &&
               screens::loadSheets(&error);
    }();
    return ready;
}

std::vector<std::vector<int>> shapeOf(int side, bool holes) {
    std::vector<std::vector<int>> rows(static_cast<size_t>(side),
                                       std::vector<int>(static_cast<size_t>(side), 1));
    // A cell becomes a hole where x and y differ by a multiple of 5, since 7x + 3y has the same
    // remainder as 2(x - y): at side 9 that cuts 17 of the 81 cells, (0,0) and (5,0) among them.
    if (holes)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if ((x * 7 + y * 3) % 5 == 0)
                    rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = 0;
    return rows;
}

void BM_BoxBgCompose(benchmark::State& state) {
    if (!engineReady()) {
        state.SkipWithError("resources not found");
        return;
    }
    const auto shape = shapeOf(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        BoxBg* bg = BoxBg::createWithShape(shape);
        benchmark::DoNotOptimize(bg->getBoardImage());
        ze::AutoreleasePool::getInstance()->clear();
    }
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(0)) +
                   (state.range(1) ? " with holes" : ""));
}
BENCHMARK(BM_BoxBgCompose)
    ->Args({9, 0})
    ->Args({9, 1})
    ->Args({16, 1})
    ->Unit(benchmark::kMillisecond);

void BM_CandiesForABoard(benchmark::State& state) {
    if (!engineReady()) {
        state.SkipWithError("resources not found");
        return;
    }
    for (auto _ : state) {
        // 81 fruits fill a 9 x 9 board; i % 7 gives types 0 to 3 twelve times and 4 to 6 eleven
        // times.
        for (int i = 0; i < 81; ++i)
            benchmark::DoNotOptimize(Candy::create(static_cast<CandyType>(i % 7), BombNone, false));
        ze::AutoreleasePool::getInstance()->clear();
    }
}
BENCHMARK(BM_CandiesForABoard)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
