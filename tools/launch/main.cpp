// The zestoria program: command line, then the runtime with the game's application object, and
// the level editor built in (`--edit`) where the tools are built (not in the browser build).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/app/GameApp.h"
#include "Classes/app/GameOptions.h"
#include "engine/runtime/Runtime.h"
#ifdef ZESTORIA_EDITOR
#include "tools/editor/Editor.h"
#endif

#ifndef ZESTORIA_DEFAULT_RESOURCES
#define ZESTORIA_DEFAULT_RESOURCES "resources"
#endif

int main(int argc, char** argv) {
    // The game's own options first; the runtime reads what is left.
    std::vector<std::string> args(argv, argv + argc);
    std::string text;
    bool taken = GameOptions::take(&args, &text);
#ifdef ZESTORIA_EDITOR
    taken = taken && editor::takeOptions(&args, &text);
#endif
    if (!taken) {
        std::fprintf(stderr, "zestoria: %s\nTry 'zestoria --help'.\n", text.c_str());
        return 2;
    }
    std::vector<char*> rest;
    for (std::string& a : args) rest.push_back(a.data());
    rest.push_back(nullptr);

    ze::RuntimeOptions options;
    int parsed = ze::parseCommandLine(GameApp::description(), static_cast<int>(args.size()),
                                      rest.data(), &options, &text);
    if (parsed > 0) {
        std::fputs(text.c_str(), stdout);
        if (text.rfind("Usage:", 0) == 0) {
            std::fputs(GameOptions::helpText(), stdout);
#ifdef ZESTORIA_EDITOR
            std::fputs(editor::helpText(), stdout);
#endif
        }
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
#ifdef ZESTORIA_EDITOR
    GameApp::setLaunchHook(&editor::launch);
#endif
    return ze::Runtime::getInstance()->run(new GameApp(), options);
}
