#pragma once
// What the runtime needs to know about the game it runs: names for the command line, the
// window and the data folder, and the design size. The game hands one to the runtime
// (Application::describe, parseCommandLine); the engine itself knows no game.

#include <string>

namespace ze {

struct AppDescription {
    std::string programName;  // the command, in the usage text and the --version answer
    std::string version;      // the --version answer after the program name
    std::string title;        // window title
    std::string dataFolder;   // folder of the default data directory (under XDG data home)
    std::string summary;      // the paragraph after the usage line of --help ("" for none)
    // The design size in points: the window's default aspect and the headless frame size.
    // 0 means none declared: the director's design resolution is used.
    float designWidth = 0;
    float designHeight = 0;
};

}  // namespace ze
