#pragma once
// One run of the real game binary, headless, driven through its automation driver on a pipe:
// one command a line in, one line of JSON out.

#include <string>
#include <vector>

#include "tools/process/GameProcess.h"

namespace sim {

using Json = zprocess::Json;

class GameProcess {
  public:
    GameProcess() = default;
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Starts `binary` with `args` (after --headless --script -); false with the reason.
    bool start(const std::string& binary, const std::vector<std::string>& args, std::string* error);
    // Sends one command and answers its parsed reply; null when the game has gone (crashed,
    // quit, or no answer within `realTimeout` seconds of real time; *why says which).
    Json ask(const std::string& command, double realTimeout, std::string* why);
    // Ends the game (quit, then a kill if it lingers); answers the exit description.
    std::string finish();
    bool running() const { return m_game.running(); }

  private:
    zprocess::GameProcess m_game;
};

}  // namespace sim
