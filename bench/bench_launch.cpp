// Launch work: the zestoria program run headless as a process, from its start to a given
// frame, with all sprite sheets loaded. Headless time is virtual, so the loading scene's fixed
// 2.0 s wait and 1.0 s fade cost only their frames: the second case runs past the hand-over
// (1 + 120 + 60 frames, then one of the next scene) and is the launch work up to the scene
// after loading (target under 250 ms). Each run gets a fresh data directory (a first launch)
// and the second repeats on it (a later launch).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void launch(benchmark::State& state, unsigned frames, bool fresh) {
    const std::string data = (std::filesystem::temp_directory_path() /
                              ("zestoria-launch-bench-" + std::to_string(::getpid())))
                                 .string();
    const std::string command = std::string(ZESTORIA_BINARY) + " --headless --seed 1 --frames " +
                                std::to_string(frames) + " --data-dir " + data + " --resources " +
                                ZESTORIA_RESOURCES_DIR + " --log error >/dev/null 2>&1";
    std::filesystem::remove_all(data);
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            std::filesystem::remove_all(data);
            state.ResumeTiming();
        }
        if (std::system(command.c_str()) != 0) {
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
