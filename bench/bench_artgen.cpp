// Whole resource generation: the artgen program run as a process into a fresh folder, as the
// build runs it. The target is under 20 s on two cores (run with `taskset -c 0,1` to check).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void BM_ArtgenWholeRun(benchmark::State& state) {
    const std::string out = (std::filesystem::temp_directory_path() /
                             ("zestoria-artgen-bench-" + std::to_string(::getpid())))
                                .string();
    const std::string command = std::string(ZESTORIA_ARTGEN) + " --out " + out + " >/dev/null";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(out);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("artgen failed");
            break;
        }
    }
    std::filesystem::remove_all(out);
}
BENCHMARK(BM_ArtgenWholeRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
