#pragma once
// The game for benchmarks: started headless as the real program starts it, on a level file of
// the benchmark's own, and driven through the automation driver.

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Classes/app/GameApp.h"
#include "Classes/app/GameOptions.h"
#include "Classes/play/PlayScene.h"
#include "engine/runtime/Driver.h"
#include "engine/runtime/Runtime.h"
#include "tests/support/Files.h"

namespace benchgame {

// Writes `level` as level 1 under `dir` and starts the runtime headless on it with `seed`,
// errors only in the log, on $ZESTORIA_RESOURCES or else the generated resources.
inline void startGame(const testsupport::TempDir& dir, const std::string& level, uint64_t seed) {
    testsupport::writeFile(dir / "levels/level001.txt", level);
    GameOptions::get().levelsDir = dir / "levels";
    ze::RuntimeOptions options;
    options.headless = true;
    options.seedSet = true;
    options.seed = seed;
    options.dataDir = dir / "data";
    const char* res = std::getenv("ZESTORIA_RESOURCES");
    options.resourcesDir = res ? res : ZESTORIA_BENCH_RESOURCES;
    options.logLevel = ze::LogLevel::Error;
    ze::Runtime::getInstance()->init(new GameApp(), options);
}

// The whole game started headless once per process, on a fresh data folder of its own (named
// after `tag`), seed 1, and run to the map (loading, fade); false when it did not start.
// `dataDir`, when given, receives the folder.
inline bool startGameToMap(const char* tag, std::string* dataDir = nullptr) {
    static bool started = false, ok = false;
    static std::string dir;
    if (!started) {
        started = true;
        std::string tmpl =
            (std::filesystem::temp_directory_path() / (std::string("ze-bench-") + tag + "-XXXXXX"))
                .string();
        dir = ::mkdtemp(tmpl.data()) ? tmpl : "/tmp";
        ze::RuntimeOptions o;
        o.headless = true;
        o.seedSet = true;
        o.seed = 1;
        o.dataDir = dir;
        const char* env = std::getenv("ZESTORIA_RESOURCES");
        o.resourcesDir = env && env[0] ? env : ZESTORIA_BENCH_RESOURCES;
        o.logLevel = ze::LogLevel::Error;
        ok = ze::Runtime::getInstance()->init(new GameApp(), o);
        if (ok) ze::Runtime::getInstance()->advance(4);  // loading, fade, the map
    }
    if (dataDir) *dataDir = dir;
    return ok;
}

// One driver command; its reply.
inline std::string ask(const std::string& line) {
    bool quit = false;
    return ze::Driver::getInstance()->execute(line, &quit);
}

// The running play scene, or null.
inline PlayScene* playScene() {
    return PlayScene::running();
}

// Level 1 opened with lives to spare, the board at rest.
inline void startLevel() {
    ask("lives 5");
    ask("play 1");
    ask("advance 0.02");
    ask("wait idle 30");
}

}  // namespace benchgame
