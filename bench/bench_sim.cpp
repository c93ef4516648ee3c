// The level bot's throughput: greedy runs of the first five levels through the real game, as
// zestoria-sim plays them (one game process a worker, reseeded per run), with 1, 2, 4 and 8
// workers at once (`--benchmark_filter=/threads:1$` for one). The counter "virtual_per_real"
// is virtual seconds of play per real second and worker (the average of the workers).
// $ZESTORIA_BINARY plays another build of the game.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/sim/GameProcess.h"
#include "tools/sim/Run.h"

static void BM_GreedyRunsOfTheFirstLevels(benchmark::State& state) {
    char dir[] = "/tmp/zestoria-bench-sim.XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const char* binary = std::getenv("ZESTORIA_BINARY");
    sim::GameProcess game;
    double virtualSeconds = 0, realSeconds = 0;
    // Each worker plays seeds of its own.
    unsigned long long seed = 1 + 100000ull * static_cast<unsigned>(state.thread_index());
    for (auto _ : state) {
        for (int level = 1; level <= 5; ++level) {
            sim::RunSpec spec;
            spec.level = level;
            spec.seed = seed++;
            spec.binary = binary && binary[0] ? binary : ZESTORIA_BINARY;
            sim::RunResult r = sim::playRun(spec, game, dir);
            if (!r.ended()) {
                state.SkipWithError(("run " + r.outcome + ": " + r.cause).c_str());
                break;
            }
            virtualSeconds += r.duration;
            realSeconds += r.realSeconds;
        }
    }
    game.finish();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    state.counters["virtual_per_real"] = benchmark::Counter(
        realSeconds > 0 ? virtualSeconds / realSeconds : 0, benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_GreedyRunsOfTheFirstLevels)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime()
    ->Threads(1)
    ->Threads(2)
    ->Threads(4)
    ->Threads(8);

BENCHMARK_MAIN();
