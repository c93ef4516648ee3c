#pragma once
// The real game binary as a child process: its standard input and output on pipes (the
// automation driver's `--script -`: one command a line in, one line of JSON out), its standard
// error in a file or thrown away. Sending, reading with a time limit, killing and reaping, for
// every tool, test and benchmark that starts the game.

#include <cJSON.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace zprocess {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// How a game is started.
struct Launch {
    std::string binary;
    std::vector<std::string> args;  // after the binary's name
    std::string stderrPath;         // truncated and written; empty: /dev/null
    bool dummyDrivers = false;      // SDL's dummy video and audio drivers unless already set
    // NAME=VALUE entries added to the inherited environment, each unless NAME is already set.
    std::vector<std::string> env{};
};

class GameProcess {
  public:
    GameProcess() = default;
    // Kills and reaps a game still running.
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Starts the game; false with the reason (a binary that cannot be run exits with 127).
    bool start(const Launch& launch, std::string* error = nullptr);
    bool running() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // Writes `line` and a newline; false when the game no longer reads.
    bool send(const std::string& line);
    // The next line of output; false at the end of output or when none came within
    // `timeoutMs` (negative: no limit; 0: only what has already come, without waiting), with
    // the reason in *why.
    bool readLine(std::string* line, int timeoutMs, std::string* why = nullptr);
    // Everything written up to the end of output, or until `timeoutMs` passed.
    std::string drain(int timeoutMs);
    // Sends one command and answers its parsed reply; null when the game has gone, no answer
    // came in time or the answer is not JSON (*why says which).
    Json ask(const std::string& command, int timeoutMs, std::string* why = nullptr);
    // Closes the game's standard input (the driver reads an end of script).
    void closeInput();

    // Sends `signal` and waits for the end; answers the wait status, or -1.
    int killWith(int signal);
    // Waits up to `timeoutMs` for the game to end by itself; answers the wait status, or -1
    // when it still runs.
    int wait(int timeoutMs);
    // Asks the game to quit (`quit`, then the end of input), gives it `graceMs` to end and kills
    // it after that; answers the wait status (0 when no game ran).
    int finish(int graceMs);

    // Resident memory of the game in KiB (from /proc), -1 when unknown.
    long residentKiB() const;

    // "" for a clean exit, else "killed by signal N" or "exit code N".
    static std::string describe(int status);

  private:
    void closeOutput();

    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    std::string m_buffer;
};

// The running program's own path (from /proc/self/exe), or `fallback` when it cannot be read.
std::string selfPath(const std::string& fallback);
// The folder of the running program, where the tools find the game beside them ("../zestoria"):
// the folder of selfPath(fallback), "." when that has none.
std::string selfDir(const std::string& fallback = "");

}  // namespace zprocess
