// Opening a level: creating the play scene for a 9 x 9 level with holes, covers and
// obstructions, the board frame rendered included (as the level goal dialog's play button
// does it, minus the scene change). The game runs headless as the real program starts it.
//
// Reported: the time per scene created.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "Classes/data/DataManager.h"
#include "Classes/play/PlayScene.h"
#include "bench/BenchGame.h"
#include "engine/base/Ref.h"
#include "engine/scene/Scene.h"
#include "tests/support/Files.h"

namespace {

const char* const kLevel = R"({"gameModeName":3,"boxWidth":9,"boxHeight":9,
"tile_bg":[[0,2,2,2,2,2,2,2,0],[2,1,1,1,1,1,1,1,2],[1,1,0,1,1,1,0,1,1],[1,1,1,0,0,0,1,1,1],
[1,1,1,0,0,0,1,1,1],[1,1,1,0,0,0,1,1,1],[1,1,0,1,1,1,0,1,1],[0,1,1,1,1,1,1,1,0],[0,0,1,1,3,1,1,0,0]],
"tile_jelly":[[0,0,0,0,0,0,0,0,0],[0,1,1,1,1,1,1,1,0],[2,2,0,0,0,0,0,2,2],[0,0,0,0,0,0,0,0,0],
[3,3,0,0,0,0,0,4,4],[0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0],[0,1,1,1,1,1,1,1,0],[0,0,0,0,0,0,0,0,0]],
"tile_candy":[[0,1,1,1,1,1,1,1,0],[1,1,1,1,1,1,1,1,1],[1,1,0,1,1,1,0,1,1],[1,1,1,0,0,0,1,1,1],
[1,1,1,0,0,0,1,1,1],[0,1,1,0,0,0,1,1,0],[1,1,0,1,1,1,0,1,1],[0,1,1,1,1,1,1,1,0],[0,0,1,1,1,1,1,0,0]],
"tile_lock":[[0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0],[0,1,0,0,0,0,0,1,0],[0,0,0,0,0,0,0,0,0],
[0,0,0,0,0,0,0,0,0],[4,0,0,0,0,0,0,0,5],[0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0]],
"numberOfColours":6,"Limit":25,"randomSeed":1,"candyTarget":[{"candyType":1,"candyNum":20}]})";

void BM_CreatePlayScene(benchmark::State& state) {
    static testsupport::TempDir dir("zbench-play");
    static bool started = false;
    if (!started) {
        started = true;
        benchgame::startGame(dir, kLevel, 5);
        DataManager::getInstance()->setCurLevel(1);
    }
    for (auto _ : state) {
        ze::Scene* scene = PlayScene::createScene();
        benchmark::DoNotOptimize(scene);
        ze::AutoreleasePool::getInstance()->clear();  // the scene, its board and its frame go
    }
}
BENCHMARK(BM_CreatePlayScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
