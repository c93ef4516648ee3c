// One full move on a 9 x 9 board: a swap through the real touch path until the board rests
// again (clear, falls, refills, cascades), in virtual time. The game runs headless as the real
// program starts it; moves are taken from the board's own move list.
//
// Reported: CPU time per move, virtual seconds per CPU second ("virtual_s_per_s") and CPU
// milliseconds per virtual second ("cpu_ms_per_virtual_s").

#include <benchmark/benchmark.h>
#include <cJSON.h>

#include <ctime>
#include <string>

#include "Classes/board/Box.h"
#include "Classes/play/PlayScene.h"
#include "bench/BenchGame.h"
#include "engine/runtime/Runtime.h"
#include "tests/support/Files.h"

namespace {

using benchgame::ask;
using benchgame::playScene;
using benchgame::startLevel;

std::string grid(int fill) {
    std::string g = "[";
    for (int r = 0; r < 9; ++r) {
        g += r ? ",[" : "[";
        for (int c = 0; c < 9; ++c)
            g += (c ? "," : "") + std::to_string(r == 0 && fill == 1 ? 2 : fill);
        g += "]";
    }
    return g + "]";
}

// 9 x 9, entrances along the top, five kinds, a goal that is never met and moves enough.
std::string level() {
    std::string ones = grid(1);
    std::string fruit = ones;
    for (char& ch : fruit)
        if (ch == '2') ch = '1';
    return "{\"gameModeName\":1,\"boxWidth\":9,\"boxHeight\":9,\"tile_bg\":" + ones +
           ",\"tile_jelly\":" + grid(0) + ",\"tile_candy\":" + fruit + ",\"tile_lock\":" + grid(0) +
           ",\"numberOfColours\":5,\"Limit\":9999,\"randomSeed\":1,"
           "\"candyTarget\":[{\"candyType\":1,\"candyNum\":99999}]}";
}

void BM_FullMove(benchmark::State& state) {
    static testsupport::TempDir dir("zbench-move");
    static bool started = false;
    if (!started) {
        started = true;
        benchgame::startGame(dir, level(), 9);
        startLevel();
    }
    double virtualSeconds = 0, cpuSeconds = 0;
    for (auto _ : state) {
        PlayScene* play = playScene();
        Box* box = play ? play->getBox() : nullptr;
        std::vector<Box::MoveInfo> moves;
        if (box) moves = box->listMoves();
        if (moves.empty() || play->getMoveLimit() < 2) {
            state.PauseTiming();
            startLevel();
            state.ResumeTiming();
            continue;
        }
        const Box::MoveInfo& m = moves[moves.size() / 2];
        const double t0 = ze::Runtime::getInstance()->getElapsedSeconds();
        const std::clock_t c0 = std::clock();
        ask("swap " + std::to_string(m.fromX) + " " + std::to_string(m.fromY) + " " +
            std::to_string(m.toX) + " " + std::to_string(m.toY));
        ask("wait idle 60");
        virtualSeconds += ze::Runtime::getInstance()->getElapsedSeconds() - t0;
        cpuSeconds += static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    }
    state.counters["virtual_s_per_s"] = cpuSeconds > 0 ? virtualSeconds / cpuSeconds : 0;
    state.counters["cpu_ms_per_virtual_s"] =
        virtualSeconds > 0 ? 1000.0 * cpuSeconds / virtualSeconds : 0;
    state.counters["virtual_s_per_move"] =
        state.iterations() ? virtualSeconds / static_cast<double>(state.iterations()) : 0;
}
BENCHMARK(BM_FullMove)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
