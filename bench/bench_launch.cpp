// Launch work: the zestoria program run headless as a process, from its start to a given
// frame, with all sprite sheets loaded. Headless time is virtual, so the loading scene's fixed
// 2.0 s wait and 1.0 s fade cost only their frames: the second case runs past the hand-over
// (1 + 120 + 60 frames, then one of the map on its own: the map is made at the end of the wait
// and fades in) and is the launch work up to the map's first frame (target under 250 ms). Each run
// gets a fresh data directory (a first launch) and the second repeats on it (a later launch).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tools/process/GameProcess.h"

namespace {

void launch(benchmark::State& state, unsigned frames, bool fresh) {
    const std::string data = (std::filesystem::temp_directory_path() /
                              ("zestoria-launch-bench-" + std::to_string(::getpid())))
                                 .string();
    zprocess::Launch how;
    how.binary = ZESTORIA_BINARY;
    how.args = {"--headless",           "--seed",     "1",    "--frames",
                std::to_string(frames), "--data-dir", data,   "--resources",
                ZESTORIA_RESOURCES_DIR, "--log",      "error"};
    std::filesystem::remove_all(data);
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            std::filesystem::remove_all(data);
            state.ResumeTiming();
        }
        zprocess::GameProcess game;
        bool ran = game.start(how);
        if (ran) {
            game.closeInput();
            game.drain(60000);
            ran = game.wait(60000) == 0;
        }
        if (!ran) {
            state.SkipWithError("zestoria failed");
            break;
        }
    }
    std::filesystem::remove_all(data);
}

void BM_LaunchToFirstFrame(benchmark::State& state) {
    launch(state, 1, state.range(0) != 0);
}
BENCHMARK(BM_LaunchToFirstFrame)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("fresh")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();

void BM_LaunchPastTheHandOver(benchmark::State& state) {
    launch(state, 1 + 120 + 60 + 1, state.range(0) != 0);
}
BENCHMARK(BM_LaunchPastTheHandOver)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("fresh")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
