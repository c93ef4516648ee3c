// Driver command lines: the input is cut into lines and each goes to the automation driver of a
// real game started headless in this process (every built-in command and every command the game
// adds: play, level, set, dialog, locate, coins, lives, host ...). The game lives on from input
// to input, so an input runs in whatever state the ones before left.
//
// Left out, because they act outside the game rather than parse: `screenshot` (writes a file
// where it is told), `quit`, and asking the host to exit. `advance` runs at most a quarter of a
// second, so that a long wait does not stall the run (its number is still parsed by the driver).

#include <cmath>
#include <cstdlib>
#include <string>

#include "Classes/app/GameApp.h"
#include "engine/runtime/Driver.h"
#include "engine/runtime/Runtime.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

ze::Driver* startGame() {
    static ze::Driver* driver = [] {
        const std::string& dir = fuzz::scratchDir();
        ze::RuntimeOptions options;
        options.headless = true;
        options.seedSet = true;
        options.seed = 5;
        options.dataDir = dir + "/data";
        const char* res = std::getenv("ZESTORIA_RESOURCES");
        options.resourcesDir = res ? res : "build/resources";
        options.logLevel = ze::LogLevel::None;
        ze::Runtime::getInstance()->init(new GameApp(), options);
        ze::Driver* d = ze::Driver::getInstance();
        bool quit = false;
        d->execute("host exit ok", &quit);
        d->execute("advance 4", &quit);
        return d;
    }();
    return driver;
}

std::string firstWord(const std::string& line, size_t* end) {
    size_t a = line.find_first_not_of(" \t\r\n\v\f");
    if (a == std::string::npos) {
        *end = line.size();
        return "";
    }
    size_t b = line.find_first_of(" \t\r\n\v\f", a);
    *end = b == std::string::npos ? line.size() : b;
    return line.substr(a, *end - a);
}

bool allowed(const std::string& line) {
    size_t end = 0;
    std::string word = firstWord(line, &end);
    if (word == "screenshot" || word == "quit") return false;
    if (word == "host" && line.find("exit", end) != std::string::npos) return false;
    if (word == "advance") {
        double s = std::strtod(line.c_str() + end, nullptr);
        if (s > 0.25) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ze::Driver* driver = startGame();
    std::string input = fuzz::text(data, size);
    size_t start = 0;
    int lines = 0;
    while (start <= input.size() && lines < 64) {
        size_t nl = input.find('\n', start);
        std::string line =
            input.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        start = nl == std::string::npos ? input.size() + 1 : nl + 1;
        ++lines;
        if (!allowed(line)) continue;
        bool quit = false;
        std::string reply = driver->execute(line, &quit);
        fuzz::keep(static_cast<double>(reply.size()));
    }
    fuzz::endFrame();
    return 0;
}
