/*
 * Plays one level many times with a bot in a child process and turns the table of runs it leaves
 * into figures. start() checks the options and level text, writes the level into a new scratch
 * folder and spawns the bot with its output sent to files there. Progress, the bot's end and the
 * result are only noticed inside poll(), which must therefore be called repeatedly. All state sits
 * in one Impl, where a pid above 0 means a bot is running; starting, cancelling and destroying
 * each end that bot and delete the folder.
 */
#include "tools/editor/EditorSweep.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Classes/data/DataManager.h"
#include "Classes/data/LevelFile.h"
#include "tools/sim/Report.h"
#include "tools/sim/Run.h"

extern char** environ;

namespace fs = std::filesystem;

namespace editor {

namespace {

// The running binary's path, or "" when it cannot be read.
std::string selfPath() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

// zestoria-sim beside the running binary: in its folder or in its tools/ folder (the build's
// layout: build/zestoria, build/tools/zestoria-sim).
std::string defaultSim() {
    std::string self = selfPath();
    if (self.empty()) return "zestoria-sim";
    fs::path dir = fs::path(self).parent_path();
    for (const fs::path& p : {dir / "zestoria-sim", dir / "tools" / "zestoria-sim"})
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    // Neither place has an executable: the path is still returned, so that start() can name it
    // when it refuses.
    return (dir / "tools" / "zestoria-sim").string();
}

// A file that cannot be opened reads as "", which readResult() takes as no error output.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The last lines of the bot's error output, for a message.
std::string tail(const std::string& text, size_t lines) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) all.push_back(line);
    std::string out;
    // The sizes are unsigned, so the subtraction is made only when it cannot wrap. Five lines with
    // a limit of 3 start at index 2.
    for (size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i)
        out += (out.empty() ? "" : "; ") + all[i];
    return out;
}

}  // namespace

// start() resets a sweep by assigning a fresh Impl, so a new field needs only a default value
// here. There is no destructor: cancel() must release the process and folder first.
struct EditorSweep::Impl {
    SweepOptions options;
    int number = 1;   // the file's number in the scratch folder (the level's, or 1)
    std::string dir;  // scratch folder
    pid_t pid = -1;   // the bot, leader of its own process group
    // Set by a failure as well as by a result.
    bool finished = false;
    int done = 0, total = 0;
    std::string error;
    SweepResult result;
    // Output after the last newline, kept until the rest of its line arrives.
    std::string outBuffer;
    std::streamoff outRead = 0;

    // Clearing the name makes a second call harmless, and the error code keeps file system errors
    // from throwing out of the destructor.
    void removeDir() {
        if (dir.empty()) return;
        std::error_code ec;
        fs::remove_all(dir, ec);
        dir.clear();
    }

    void kill() {
        // Needed because the pid is negated below: 0 would signal the editor's own group.
        if (pid <= 0) return;
        // The whole group: the bot and the games it started.
        ::kill(-pid, SIGKILL);
        int status = 0;
        // Reaps the killed bot so that no zombie stays; a wait interrupted by a signal is
        // repeated.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
    }

    void fail(const std::string& why) {
        error = why;
        finished = true;
    }

    // New lines of the bot's standard output: "progress D/T" after every run.
    void readProgress() {
        std::ifstream in(dir + "/sim.out", std::ios::binary);
        if (!in) return;
        in.seekg(outRead);
        std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        outRead += static_cast<std::streamoff>(chunk.size());
        outBuffer += chunk;
        size_t nl;
        // Only whole lines are parsed. If a poll catches "progress 12/4" of "progress 12/40",
        // reading it at once would set the total to 4.
        while ((nl = outBuffer.find('\n')) != std::string::npos) {
            std::string line = outBuffer.substr(0, nl);
            outBuffer.erase(0, nl + 1);
            int d = 0, t = 0;
            if (std::sscanf(line.c_str(), "progress %d/%d", &d, &t) == 2) {
                // The count never steps back: 6/40 read after 7/40 leaves it at 7.
                done = std::max(done, d);
                if (t > 0) total = t;
            }
        }
    }

    // The table decides, not the exit status: readable runs are accepted however the bot ended,
    // and the status only words the failure message.
    void readResult(int status) {
        const std::string err = tail(readAll(dir + "/sim.err"), 3);
        std::vector<sim::RunResult> runs;
        std::string why;
        if (!fs::exists(dir + "/out/runs.csv") ||
            !sim::readRuns(dir + "/out/runs.csv", &runs, &why)) {
            fail("the bot did not finish (" +
                 (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                      : "exit status " + std::to_string(WEXITSTATUS(status))) +
                 ")" + (err.empty() ? "" : ": " + err));
            return;
        }
        // Puts movesUsed and shareUsed in run order, whatever order the table's rows have.
        std::sort(runs.begin(), runs.end(),
                  [](const sim::RunResult& a, const sim::RunResult& b) { return a.run < b.run; });
        std::vector<sim::LevelSummary> levels = sim::summarise(runs);
        SweepResult r;
        if (!levels.empty()) {
            const sim::LevelSummary& s = levels.front();
            r.runs = s.runs;
            r.wins = s.wins;
            r.winRate = s.winRate;
            r.movesMedian = s.movesMedian;
            r.movesBest5 = s.movesBest5;
            r.bonusSeconds = s.endSeconds;
            r.limit = s.limit;
            r.mode = s.mode;
            r.shareMean = s.share;
            r.crashes = s.crashes;
            r.stalls = s.stalls;
        }
        for (const sim::RunResult& run : runs) {
            r.movesUsed.push_back(run.movesUsed);
            r.shareUsed.push_back(sim::shareUsed(run));
        }
        // Tests the level asked for, not the file's number: level 0 is played as file 1 but must
        // not get level 1's target band.
        if (options.level >= 1 && options.level <= DataManager::kLastLevel) {
            sim::Band band = sim::bandOf(sim::targetBands(), options.level);
            r.winLow = band.winLow;
            r.winHigh = band.winHigh;
            r.minShare = band.shareLow;
        }
        result = r;
        done = total = r.runs;
        finished = true;
        // The figures stay available beside this error. Two crashes and one stall in 40 runs give
        // "3 of 40 runs crashed or stalled".
        if (r.crashes || r.stalls)
            error = std::to_string(r.crashes + r.stalls) + " of " + std::to_string(r.runs) +
                    " runs crashed or stalled" + (err.empty() ? "" : ": " + err);
    }
};

EditorSweep::EditorSweep() : m_impl(new Impl) {}

EditorSweep::~EditorSweep() {
    cancel();
    delete m_impl;
}

// True means the bot was spawned, not that it has finished. On false the reason is in error() and,
// if given, in *error.
bool EditorSweep::start(const SweepOptions& options, std::string* error) {
    cancel();
    Impl& m = *m_impl;
    // Must follow cancel(): this overwrites the pid and folder name needed to clean up the
    // previous sweep.
    m = Impl();
    m.options = options;
    auto refuse = [&](const std::string& why) {
        m.removeDir();
        m.fail(why);
        if (error) *error = why;
        return false;
    };
    if (options.runs < 1) return refuse("a sweep needs at least one run");
    if (options.level < 0 || options.level > DataManager::kLastLevel)
        return refuse("level " + std::to_string(options.level) + " is outside 0 to " +
                      std::to_string(DataManager::kLastLevel));
    // The game's own load-time check: a level it refuses is never handed to the bot.
    std::vector<std::string> problems = levels::checkFileText(options.levelText);
    if (!problems.empty())
        return refuse(
            DataManager::levelUnavailableText(options.level) + ": " + problems.front() +
            (problems.size() > 1 ? " (and " + std::to_string(problems.size() - 1) + " more)" : ""));
    m.number = options.level >= 1 ? options.level : 1;

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/zestoria-sweep.XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (!::mkdtemp(pattern.data())) return refuse("cannot make a scratch folder " + pattern);
    m.dir = pattern;
    std::error_code ec;
    fs::create_directories(m.dir + "/levels", ec);
    char name[32];
    std::snprintf(name, sizeof name, "/levels/level%03d.txt", m.number);
    {
        // The block closes the file, and so flushes it, before the bot is spawned to read it.
        std::ofstream out(m.dir + name, std::ios::binary | std::ios::trunc);
        out << options.levelText;
        if (!out) return refuse("cannot write the scratch copy of the level into " + m.dir);
    }

    const std::string sim = options.simBinary.empty() ? defaultSim() : options.simBinary;
    if (::access(sim.c_str(), X_OK) != 0) return refuse("the bot " + sim + " cannot be run");
    // hardware_concurrency() may return 0, hence the minimum of 1. The cap below gives 4 runs on
    // 16 threads 4 jobs.
    int jobs = options.jobs > 0
                   ? options.jobs
                   : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    jobs = std::min(jobs, options.runs);
    std::vector<std::string> args{sim,           "play",
                                  "--range",     std::to_string(m.number),
                                  "--runs",      std::to_string(options.runs),
                                  "--player",    "greedy",
                                  "--jobs",      std::to_string(jobs),
                                  "--seed",      std::to_string(options.seed),
                                  "--level-dir", m.dir + "/levels",
                                  "--out",       m.dir + "/out",
                                  "--quiet",     "--progress"};
    // The game the bot plays: this one, when the editor runs in the game's binary.
    std::string self = selfPath();
    if (!self.empty() && fs::path(self).filename() == "zestoria") {
        args.push_back("--game");
        args.push_back(self);
    }
    // These pointers lead into the strings of args, which must not change from here until the
    // spawn. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Output goes to files rather than pipes, so the bot cannot block on a full pipe between polls
    // and its error text remains for readResult().
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    const std::string outPath = m.dir + "/sim.out", errPath = m.dir + "/sim.err";
    posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A group of its own, so that cancelling reaches the games it starts; default signals.
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // Without its flag, each attribute set above would be ignored.
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, sim.c_str(), &files, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number instead of setting errno.
    if (rc != 0) return refuse("cannot start " + sim + ": " + std::strerror(rc));
    m.pid = pid;
    m.total = options.runs;
    return true;
}

void EditorSweep::poll() {
    Impl& m = *m_impl;
    if (m.pid <= 0) return;
    m.readProgress();
    // Whether the bot has ended, without reaping it yet: while it is not reaped its group
    // cannot be another's, so a game it left behind is killed with it.
    siginfo_t info{};
    // WNOHANG keeps the editor from waiting. As info starts zeroed, a si_pid of 0 means that the
    // bot is still running.
    if (::waitid(P_PID, static_cast<id_t>(m.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno == EINTR) return;
        m.pid = -1;
        m.fail("the bot was lost");
        m.removeDir();
        return;
    }
    if (info.si_pid == 0) return;
    ::kill(-m.pid, SIGKILL);
    int status = 0;
    // Now reaps the bot and fetches its status, which the kill above cannot alter because the bot
    // had already ended.
    while (::waitpid(m.pid, &status, 0) < 0 && errno == EINTR) {
    }
    m.pid = -1;
    // Picks up lines written between the first read and the bot's end. This and readResult() need
    // the folder, so it is removed last.
    m.readProgress();
    m.readResult(status);
    m.removeDir();
}

// Only a running sweep has its finished flag and error reset; one that has ended keeps its
// outcome.
void EditorSweep::cancel() {
    Impl& m = *m_impl;
    if (m.pid > 0) {
        m.kill();
        m.finished = false;
        m.error.clear();
    }
    m.removeDir();
}

bool EditorSweep::running() const {
    return m_impl->pid > 0;
}

bool EditorSweep::finished() const {
    return m_impl->finished;
}

int EditorSweep::done() const {
    return m_impl->done;
}

// Is 0 until a bot has been spawned, so dividing by it needs a check.
int EditorSweep::total() const {
    return m_impl->total;
}

const std::string& EditorSweep::error() const {
    return m_impl->error;
}

// Holds default values until a table of runs has been read. The reference stays valid for the
// object's life, but start() resets what it shows.
const SweepResult& EditorSweep::result() const {
    return m_impl->result;
}

}  // namespace editor
