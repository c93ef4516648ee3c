/*
 * Runs a child program with its stdin and stdout on pipes and its stderr in a file or /dev/null,
 * and talks to it in text lines. A command goes out through send, and readLine gathers output in
 * m_buffer until a full line is there; ask joins the two and parses the reply as JSON. The methods
 * share m_pid, the two pipe ends and m_buffer, where a negative pid or descriptor means there is
 * none. start comes first, and finish or the destructor ends the child and collects its exit
 * status.
 */
#include "tools/process/GameProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace zprocess {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left before `deadline`; -1 (no limit) when there is none.
int leftMs(bool limited, Clock::time_point deadline) {
    if (!limited) return -1;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Setting -1 makes a second close harmless, which lets the closing paths overlap.
void closeFd(int* fd) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
}

}  // namespace

GameProcess::~GameProcess() {
    closeInput();
    if (m_pid > 0) killWith(SIGKILL);
    closeOutput();
}

// Returns true once the fork succeeds. A binary that cannot be executed shows up later, as exit
// code 127.
bool GameProcess::start(const Launch& launch, std::string* error) {
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    if (m_pid > 0) {
        if (error) *error = "the game is already running";
        return false;
    }
    // Everything the child needs is made before the fork: after it only calls that are safe
    // in a child of a program with threads.
    std::vector<std::string> argv{launch.binary};
    argv.insert(argv.end(), launch.args.begin(), launch.args.end());
    // These pointers refer to the strings inside argv, so they are taken only once argv is
    // complete; adding to it later could move the strings. The same holds for rawEnv and env. Both
    // lists end in a null pointer, as execve requires.
    std::vector<char*> rawArgv;
    for (std::string& a : argv) rawArgv.push_back(a.data());
    rawArgv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    if (launch.dummyDrivers) {
        for (const char* name : {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER"})
            if (!std::getenv(name)) env.push_back(std::string(name) + "=dummy");
    }
    // A variable already set in this process wins over the launch entry. "A=1" is added if A is
    // unset; "A" without an equals sign and "=1" without a name are dropped.
    for (const std::string& entry : launch.env) {
        const std::string name = entry.substr(0, entry.find('='));
        if (!name.empty() && entry.size() > name.size() && !std::getenv(name.c_str()))
            env.push_back(entry);
    }
    std::vector<char*> rawEnv;
    for (std::string& e : env) rawEnv.push_back(e.data());
    rawEnv.push_back(nullptr);

    const std::string errPath = launch.stderrPath.empty() ? "/dev/null" : launch.stderrPath;
    const int errFlags = O_WRONLY | O_CLOEXEC | (launch.stderrPath.empty() ? 0 : O_CREAT | O_TRUNC);
    int errFd = ::open(errPath.c_str(), errFlags, 0644);
    if (errFd < 0) return fail(errPath.c_str());
    // Close-on-exec keeps the child from holding spare pipe ends. If it kept the write end of its
    // own stdin, it would not see end of input after closeInput.
    int toGame[2], fromGame[2];
    if (::pipe2(toGame, O_CLOEXEC) != 0) {
        ::close(errFd);
        return fail("pipe");
    }
    if (::pipe2(fromGame, O_CLOEXEC) != 0) {
        ::close(errFd);
        ::close(toGame[0]);
        ::close(toGame[1]);
        return fail("pipe");
    }
    pid_t pid = ::fork();
    if (pid < 0) {
        for (int fd : {errFd, toGame[0], toGame[1], fromGame[0], fromGame[1]}) ::close(fd);
        return fail("fork");
    }
    // The copies made by dup2 do not carry close-on-exec, so descriptors 0, 1 and 2 stay open in
    // the new program.
    if (pid == 0) {
        ::dup2(toGame[0], 0);
        ::dup2(fromGame[1], 1);
        ::dup2(errFd, 2);
        ::execve(launch.binary.c_str(), rawArgv.data(), rawEnv.data());
        ::_exit(127);
    }
    ::close(errFd);
    ::close(toGame[0]);
    ::close(fromGame[1]);
    m_pid = pid;
    m_in = toGame[1];
    m_out = fromGame[0];
    m_buffer.clear();
    return true;
}

bool GameProcess::send(const std::string& line) {
    if (m_in < 0) return false;
    const std::string data = line + "\n";
    size_t done = 0;
    // A pipe may accept only part of the data, so the loop goes on from the first unwritten byte.
    while (done < data.size()) {
        ssize_t n = ::write(m_in, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A negative timeout waits without limit. Bytes after the newline stay for the next call: with
// "a\nb" buffered, this returns "a" and keeps "b".
bool GameProcess::readLine(std::string* line, int timeoutMs, std::string* why) {
    const bool limited = timeoutMs >= 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    bool looked = false;
    while (true) {
        size_t nl = m_buffer.find('\n');
        if (nl != std::string::npos) {
            *line = m_buffer.substr(0, nl);
            m_buffer.erase(0, nl + 1);
            return true;
        }
        if (m_out < 0) return fail("the game ended");
        int left = leftMs(limited, deadline);
        // A limit of 0 still takes what is already there: one look that does not wait.
        if (left == 0 && looked) return fail("no answer in time");
        looked = true;
        pollfd p{m_out, POLLIN, 0};
        int r = ::poll(&p, 1, left);
        if (r < 0 && errno == EINTR) continue;
        // After a timeout the next round finds 0 ms left and, with looked set, gives up at the
        // check above.
        if (r <= 0) continue;
        char chunk[65536];
        ssize_t n = ::read(m_out, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            closeOutput();
            return fail("the game ended");
        }
        m_buffer.append(chunk, static_cast<size_t>(n));
    }
}

// Returns the buffered text plus what arrives before the deadline, newlines included. It does not
// stop at a pause in the output, only at the deadline, at end of output or on an error.
std::string GameProcess::drain(int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string all;
    all.swap(m_buffer);
    while (m_out >= 0) {
        int left = leftMs(true, deadline);
        if (left == 0) break;
        pollfd p{m_out, POLLIN, 0};
        int r = ::poll(&p, 1, left);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char chunk[65536];
        ssize_t n = ::read(m_out, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            closeOutput();
            break;
        }
        all.append(chunk, static_cast<size_t>(n));
    }
    return all;
}

// The next output line is taken as the reply, so earlier output still unread would be read first.
// The result is null on failure.
Json GameProcess::ask(const std::string& command, int timeoutMs, std::string* why) {
    Json none(nullptr, cJSON_Delete);
    if (m_pid <= 0) {
        if (why) *why = "the game is not running";
        return none;
    }
    if (!send(command)) {
        if (why) *why = "the game ended";
        return none;
    }
    std::string reply;
    if (!readLine(&reply, timeoutMs, why)) return none;
    Json j(cJSON_Parse(reply.c_str()), cJSON_Delete);
    if (!j && why) *why = "an answer that is not JSON";
    return j;
}

void GameProcess::closeInput() {
    closeFd(&m_in);
}

void GameProcess::closeOutput() {
    closeFd(&m_out);
}

// Blocks until the child has ended, so the signal has to be one that ends it. Returns the raw wait
// status, or -1 without a child.
int GameProcess::killWith(int signal) {
    if (m_pid <= 0) return -1;
    ::kill(m_pid, signal);
    int status = 0;
    pid_t r;
    do r = ::waitpid(m_pid, &status, 0);
    while (r < 0 && errno == EINTR);
    if (r != m_pid) return -1;
    // Once collected, the pid may be reused by the system, so it must not be signalled again.
    m_pid = -1;
    return status;
}

int GameProcess::wait(int timeoutMs) {
    if (m_pid <= 0) return -1;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        int status = 0;
        // WNOHANG returns 0 while the child still runs, which leads to another try after 5 ms
        // until the deadline.
        pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_pid = -1;
            return status;
        }
        if (Clock::now() >= deadline) return -1;
        ::usleep(5000);
    }
}

// Asks first, then closes stdin, and kills only if the child outlasts graceMs. With no child it
// still clears the pipes and buffer, and returns 0.
int GameProcess::finish(int graceMs) {
    if (m_pid <= 0) {
        closeInput();
        closeOutput();
        m_buffer.clear();
        return 0;
    }
    if (m_in >= 0) send("quit");
    closeInput();
    int status = wait(graceMs);
    if (status < 0) status = killWith(SIGKILL);
    closeOutput();
    m_buffer.clear();
    return status < 0 ? 0 : status;
}

long GameProcess::residentKiB() const {
    if (m_pid <= 0) return -1;
    FILE* f = std::fopen(("/proc/" + std::to_string(m_pid) + "/status").c_str(), "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

// Takes a raw wait status, not an exit code. A normal exit with code 0 gives an empty string.
std::string GameProcess::describe(int status) {
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "exit code " + std::to_string(WEXITSTATUS(status));
    return "";
}

std::string selfPath(const std::string& fallback) {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink adds no terminating zero, so the length comes from n.
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : fallback;
}

// "/opt/game/run" gives "/opt/game"; a bare name such as "run" gives ".".
std::string selfDir(const std::string& fallback) {
    std::string path = selfPath(fallback);
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace zprocess
