// The zestoria program: command line, then the runtime with the game's application object.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Classes/app/GameApp.h"
#include "engine/runtime/Runtime.h"

#ifndef ZESTORIA_DEFAULT_RESOURCES
#define ZESTORIA_DEFAULT_RESOURCES "resources"
#endif

int main(int argc, char** argv) {
    ze::RuntimeOptions options;
    std::string text;
    int parsed = ze::parseCommandLine(GameApp::description(), argc, argv, &options, &text);
    if (parsed > 0) {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    if (parsed < 0) {
        std::fputs(text.c_str(), stderr);
        return 2;
    }
    // --resources wins, then $ZESTORIA_RESOURCES, then the build's own resources.
    if (options.resourcesDir.empty()) {
        const char* env = std::getenv("ZESTORIA_RESOURCES");
        options.resourcesDir = env && env[0] ? env : ZESTORIA_DEFAULT_RESOURCES;
    }
    return ze::Runtime::getInstance()->run(new GameApp(), options);
}
