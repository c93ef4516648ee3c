/*
 * Runs the game as a child process and talks to it over two pipes, one JSON answer line for each
 * command line. start creates the pipes and the child, ask writes a command and has readLine
 * collect the answer, and finish ends the child and describes how it ended. m_buffer keeps bytes
 * that arrived beyond the current line for the next read.
 */
#include "tools/sim/GameProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace sim {

// Harmless after an explicit finish, which leaves m_pid at -1 so that the second call returns at
// once.
GameProcess::~GameProcess() {
    finish();
}

bool GameProcess::start(const std::string& binary, const std::vector<std::string>& args,
                        std::string* error) {
    int toGame[2], fromGame[2];
    // Close-on-exec drops the original pipe ends when the game starts. The copies dup2 makes do
    // not inherit the flag, so they stay open as its standard input and output.
    if (pipe2(toGame, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(fromGame, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        close(toGame[0]);
        close(toGame[1]);
        return false;
    }
    std::vector<std::string> argv{binary, "--headless", "--script", "-"};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers refer to the strings in argv, which must stay unchanged until execv; the
    // closing null marks the end of the list.
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        *error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        dup2(toGame[0], 0);
        dup2(fromGame[1], 1);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 2);
        execv(binary.c_str(), raw.data());
        // Reached only when execv fails. start has already returned true in the parent by then, so
        // the failure shows up later, as "exit code 127" from finish.
        _exit(127);
    }
    close(toGame[0]);
    // The parent must give up its copy of the write end, or read would never report end of file
    // after the game exits.
    close(fromGame[1]);
    m_pid = pid;
    m_in = toGame[1];
    m_out = fromGame[0];
    return true;
}

bool GameProcess::readLine(std::string* line, double realTimeout, std::string* why) {
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<long>(realTimeout * 1000));
    while (true) {
        // The buffer is searched before the deadline is checked, so a line that has already
        // arrived is returned even with a timeout of 0.
        size_t nl = m_buffer.find('\n');
        if (nl != std::string::npos) {
            *line = m_buffer.substr(0, nl);
            m_buffer.erase(0, nl + 1);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            *why = "no answer in time";
            return false;
        }
        pollfd p{m_out, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        // After a poll timeout the loop goes round again and the deadline check above ends it.
        if (r <= 0) continue;
        char chunk[65536];
        ssize_t n = read(m_out, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *why = "the game ended";
            return false;
        }
        m_buffer.append(chunk, static_cast<size_t>(n));
    }
}

// On failure the returned pointer is null and why holds the reason.
Json GameProcess::ask(const std::string& command, double realTimeout, std::string* why) {
    Json none(nullptr, cJSON_Delete);
    if (m_pid < 0) {
        *why = "the game is not running";
        return none;
    }
    std::string line = command + "\n";
    size_t done = 0;
    // write may accept only part of the line, so the loop continues from the first unsent byte.
    while (done < line.size()) {
        ssize_t n = write(m_in, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *why = "the game ended";
            return none;
        }
        done += static_cast<size_t>(n);
    }
    std::string reply;
    if (!readLine(&reply, realTimeout, why)) return none;
    Json j(cJSON_Parse(reply.c_str()), cJSON_Delete);
    if (!j) *why = "an answer that is not JSON";
    return j;
}

std::string GameProcess::finish() {
    if (m_pid < 0) return "";
    if (m_in >= 0) {
        ssize_t ignored = write(m_in, "quit\n", 5);
        (void)ignored;
        close(m_in);
        m_in = -1;
    }
    int status = 0;
    pid_t r = 0;
    // waitpid with WNOHANG gives 0 while the child still runs, so it gets up to 200 waits of 10
    // ms, about 2 seconds, to quit before it is killed.
    for (int i = 0; i < 200 && (r = waitpid(m_pid, &status, WNOHANG)) == 0; ++i) usleep(10000);
    if (r == 0) {
        kill(m_pid, SIGKILL);
        // Blocks until the killed child is reaped, so no zombie is left and status is filled in
        // for the text below.
        waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
    if (m_out >= 0) close(m_out);
    m_out = -1;
    m_buffer.clear();
    if (WIFSIGNALED(status))
        return std::string("killed by signal ") + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "exit code " + std::to_string(WEXITSTATUS(status));
    return "";
}

}  // namespace sim
