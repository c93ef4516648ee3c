// The level bot's throughput: greedy runs of the first five levels through the real game on one
// core (one game process, reseeded per run, as zestoria-sim plays). The counter
// "virtual_per_real" is virtual seconds of play per real second.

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
    sim::GameProcess game;
    double virtualSeconds = 0, realSeconds = 0;
    unsigned long long seed = 1;
    for (auto _ : state) {
        for (int level = 1; level <= 5; ++level) {
            sim::RunSpec spec;
            spec.level = level;
            spec.seed = seed++;
            spec.binary = ZESTORIA_BINARY;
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
    state.counters["virtual_per_real"] = realSeconds > 0 ? virtualSeconds / realSeconds : 0;
}
BENCHMARK(BM_GreedyRunsOfTheFirstLevels)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
