#pragma once
// The game's own command-line options, taken out of the arguments before the runtime reads
// the rest:
//   --play N      start straight in level N (1-250) once the sprite sheets are loaded
//   --levels DIR  read the level files from DIR instead of the resources' level folder
//   --record DIR  write a replay of every level played into DIR
//   --replay FILE play a replay back and compare its end; --force plays one from another build

#include <string>
#include <vector>

struct GameOptions {
    int playLevel = 0;  // 0: none
    std::string levelsDir;
    std::string recordDir;
    std::string replayFile;
    bool force = false;

    static GameOptions& get();

    // Removes the game's options from args (args[0] is the program name) and stores them.
    // Answers false with a message in *error on a bad value.
    static bool take(std::vector<std::string>* args, std::string* error);
    // The lines the help text gains for these options.
    static const char* helpText();
};
