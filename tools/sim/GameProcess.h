#pragma once
// One run of the real game binary, headless, driven through its automation driver on a pipe:
// one command a line in, one line of JSON out.

#include <cJSON.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace sim {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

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
    bool running() const { return m_pid >= 0; }

  private:
    bool readLine(std::string* line, double realTimeout, std::string* why);
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    std::string m_buffer;
};

}  // namespace sim
