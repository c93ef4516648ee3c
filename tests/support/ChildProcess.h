#pragma once
// The real zestoria binary as a child process with its standard input and output on pipes and
// its standard error in a file: how tests drive it through the automation driver.

#include <sys/wait.h>

#include <string>
#include <vector>

#include "tools/process/GameProcess.h"

namespace testsupport {

// `args` holds the binary first, then its arguments.
class Child {
  public:
    Child(const std::vector<std::string>& args, const std::string& stderrPath) {
        if (args.empty()) return;
        zprocess::Launch launch;
        launch.binary = args.front();
        launch.args.assign(args.begin() + 1, args.end());
        launch.stderrPath = stderrPath;
        m_game.start(launch);
    }
    bool started() const { return m_game.running(); }
    bool send(const std::string& line) { return m_game.send(line); }
    void closeInput() { m_game.closeInput(); }
    // The next line of output; "" on end of output or time-out.
    std::string readLine(int timeoutMs = 30000) {
        std::string line;
        return m_game.readLine(&line, timeoutMs) ? line : "";
    }
    // Everything up to the end of output (or the time-out).
    std::string drain(int timeoutMs = 30000) { return m_game.drain(timeoutMs); }
    // Sends `signal` (as `kill -9` does for SIGKILL) and waits for the end; answers the
    // wait status's signal number, or -1.
    int killWith(int signal) {
        int status = m_game.killWith(signal);
        return status >= 0 && WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }
    // The exit code (128 + the signal for a killed one), or -1 when it did not exit in time
    // (then it is killed when the Child goes).
    int wait(int timeoutMs = 30000) {
        int status = m_game.wait(timeoutMs);
        if (status < 0) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    zprocess::GameProcess m_game;
};

}  // namespace testsupport
