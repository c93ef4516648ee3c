/*
 * Turns the options of a sweep into two Slurm jobs, an array that plays the shards and a merge
 * that waits for it, and later tells how such a job fares. submitMain settles the options, checks
 * a rerun against the sweep.txt in its folder, and submits the array first because the merge needs
 * the array's job id. statusMain joins what squeue knows with sacct or, failing that, the job
 * completion log. Both reach Slurm through runCommand and leave the argument lists and the parsing
 * of answers to Sweep. Exit status 2 means a refused command line or an unknown job, 1 a failure.
 */
#include "tools/sim/Submit.h"

#include <fcntl.h>
#include <poll.h>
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

#include "tools/process/GameProcess.h"
#include "tools/sim/Sweep.h"

#ifndef ZESTORIA_SWEEP_SCRIPT
// Used when the build defines no path of its own; defaultScript falls back on it.
#define ZESTORIA_SWEEP_SCRIPT "sweep.sbatch"
#endif

namespace fs = std::filesystem;

namespace sim {

namespace {

// Answers 2 so that a caller can print the message and leave with one `return usage(...)`.
int usage(const std::string& message) {
    std::fprintf(stderr, "zestoria-sim: %s\nTry 'zestoria-sim --help'.\n", message.c_str());
    return 2;
}

// Takes the whole string as a decimal within lo..hi; `*out` is written only on success. errno is
// cleared first because strtol sets it on overflow but does not reset it. The empty string needs
// its own test: strtol reads it as 0 with nothing left over, which would pass wherever lo is 0.
bool number(const std::string& s, long lo, long hi, long* out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || errno || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Leaves `*text` as it was when the file cannot be opened; an empty file is a success with empty
// text.
bool readFile(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

// The array job script: --script, else the one beside this binary, else the source tree's.
std::string defaultScript() {
    fs::path beside = fs::path(zprocess::selfPath("zestoria-sim")).parent_path() / "sweep.sbatch";
    std::error_code ec;
    // The error_code form does not throw: a path that cannot be examined counts as absent, and the
    // fallback is taken.
    if (fs::is_regular_file(beside, ec)) return beside.string();
    return ZESTORIA_SWEEP_SCRIPT;
}

// Joins argv into one line that can be pasted into a shell. An argument that is empty or has a
// character outside the plain set is put in single quotes, and a quote inside it closes, escapes
// and reopens them: it's becomes 'it'\''s'.
std::string shown(const std::vector<std::string>& argv) {
    std::string s;
    for (const std::string& a : argv) {
        bool plain = !a.empty() && a.find_first_not_of(
                                       "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOP"
                                       "QRSTUVWXYZ0123456789-_=./:,%+@") == std::string::npos;
        std::string q = a;
        if (!plain) {
            q = "'";
            for (char c : a) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
            q += "'";
        }
        s += (s.empty() ? "" : " ") + q;
    }
    return s;
}

std::string thinkText(double think) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", think);
    return b;
}

}  // namespace

// Forks, sends the child's output and error into two pipes, and reads both until they close before
// it waits for the child. The texts are appended to `out` and `err`, so a caller that reuses a
// string clears it first. A command that cannot be executed answers 127, with the reason in `err`.
int runCommand(const std::vector<std::string>& argv, std::string* out, std::string* err) {
    int o[2], e[2];
    // Close-on-exec drops the child's original pipe ends at exec; the copies dup2 makes on 1 and 2
    // do not carry the flag and stay open.
    if (pipe2(o, O_CLOEXEC) != 0) return -1;
    if (pipe2(e, O_CLOEXEC) != 0) {
        close(o[0]), close(o[1]);
        return -1;
    }
    // The pointers lead into argv's own strings, which outlive the exec; execvp needs the null at
    // the end.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        close(o[0]), close(o[1]), close(e[0]), close(e[1]);
        return -1;
    }
    if (pid == 0) {
        dup2(o[1], 1);
        dup2(e[1], 2);
        // Standard input is /dev/null, so a command that reads it meets the end of file instead of
        // waiting on the terminal.
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, 0);
        execvp(args[0], args.data());
        std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
        // Reached only when execvp fails. _exit leaves without flushing the stdio buffers copied
        // from the parent, which would print their text twice.
        _exit(127);
    }
    // The parent must drop its write ends, or the reads below would never see the end of file.
    close(o[1]), close(e[1]);
    pollfd fds[2] = {{o[0], POLLIN, 0}, {e[0], POLLIN, 0}};
    std::string* sinks[2] = {out, err};
    int open = 2;
    // Both pipes are served together: reading one to its end first could hang, with the child
    // blocked on the other once that is full.
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll passes over a negative descriptor, so a finished pipe stays in the array
                // without waking the loop.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A command killed by SIGKILL (9) answers 137, as a shell would report it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Works in a fixed order: read the options, complete and check a rerun, check the shards, build
// the play options, then touch the disk and call sbatch. Standard output carries only the job ids
// (or the two commands of a dry run), so a script can capture them; the messages go to standard
// error.
int submitMain(const std::vector<std::string>& args) {
    SubmitOptions o;
    o.sim = zprocess::selfPath("zestoria-sim");
    o.script = defaultScript();
    // 0 stands for "not given"; a rerun may still take the count from its record before the check
    // for at least 1.
    o.sweep.shardCount = 0;
    std::string out = "sim-out", mergeInto, only, game;
    bool fresh = false, dryRun = false;
    double think = 1.0;
    // What was given, to check a rerun against the sweep it completes.
    std::vector<std::string> given;
    long v = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--fresh") {
            fresh = true;
            given.push_back(a);
            continue;
        }
        if (a == "--dry-run") {
            dryRun = true;
            continue;
        }
        if (a.rfind("--", 0) != 0) return usage("submit: unexpected argument " + a);
        if (i + 1 >= args.size()) return usage(a + " needs a value");
        const std::string& value = args[++i];
        // Only the option's name is kept, which is what wasGiven asks for. --dry-run is left out,
        // as it does not change the sweep.
        given.push_back(a);
        if (a == "--range") {
            // Without a dash substr(0, npos) is the whole value, used for both ends: "7" is the
            // range 7-7.
            size_t dash = value.find('-');
            long f = 0, l = 0;
            if (!number(value.substr(0, dash), 1, 250, &f) ||
                !number(dash == std::string::npos ? value.substr(0, dash) : value.substr(dash + 1),
                        1, 250, &l) ||
                f > l)
                return usage("--range takes A-B within 1-250");
            o.sweep.first = static_cast<int>(f), o.sweep.last = static_cast<int>(l);
        } else if (a == "--runs") {
            if (!number(value, 1, 1000000, &o.sweep.runs)) return usage("--runs takes 1 or more");
        } else if (a == "--player") {
            if (value != "greedy" && value != "random")
                return usage("--player is greedy or random");
            o.sweep.player = value;
        } else if (a == "--seed") {
            // The upper bound is the one parseSweepInfo accepts, so a recorded seed can be read
            // back for a rerun.
            if (!number(value, 0, 1L << 40, &v)) return usage("--seed takes a whole number");
            o.sweep.seed = static_cast<unsigned long long>(v);
        } else if (a == "--think") {
            char* end = nullptr;
            think = std::strtod(value.c_str(), &end);
            // Written as a negated "within" so that "nan" is refused too: every comparison with
            // NaN is false.
            if (*end || !(think >= 0 && think <= 60)) return usage("--think takes 0 to 60 seconds");
        } else if (a == "--level-dir") {
            if (!fs::is_directory(value)) return usage("--level-dir " + value + " is not a folder");
            // Made absolute because the tasks need not run in this folder, and normalised so that
            // a rerun naming the same folder another way compares equal.
            o.sweep.levelDir = fs::absolute(value).lexically_normal().string();
        } else if (a == "--game") {
            game = fs::absolute(value).lexically_normal().string();
        } else if (a == "--band") {
            o.mergeArgs = {"--band", value};
        } else if (a == "--out") {
            out = value;
        } else if (a == "--shards") {
            if (!number(value, 1, 100000, &o.sweep.shardCount))
                return usage("--shards takes 1 to 100000");
        } else if (a == "--only-shards") {
            only = value;
        } else if (a == "--merge-into") {
            mergeInto = value;
        } else if (a == "--cpus-per-task") {
            if (!number(value, 1, 1024, &o.cpusPerTask))
                return usage("--cpus-per-task takes 1 to 1024");
        } else if (a == "--partition") {
            o.partition = value;
        } else if (a == "--time") {
            o.time = value;
        } else if (a == "--sbatch-arg") {
            // sbatch takes the first argument that is not an option for the job script, so a value
            // without a leading dash would displace ours.
            if (value.rfind("-", 0) != 0) return usage("--sbatch-arg takes an option of sbatch");
            o.sbatchArgs.push_back(value);
        } else if (a == "--script") {
            o.script = fs::absolute(value).string();
        } else if (a == "--sim") {
            o.sim = value;
        } else if (a == "--sbatch") {
            o.sbatch = value;
        } else {
            return usage("submit: unknown option " + a);
        }
    }
    auto wasGiven = [&](const char* name) {
        return std::find(given.begin(), given.end(), name) != given.end();
    };
    o.sweep.think = thinkText(think);
    o.sweep.fresh = fresh;
    o.sweep.game = game;
    if (!only.empty() && mergeInto.empty())
        return usage("--only-shards needs --merge-into DIR, the sweep the shards complete");
    if (!mergeInto.empty() && wasGiven("--out"))
        return usage("--merge-into DIR is the sweep's folder; leave --out out");

    if (!mergeInto.empty()) {
        // A rerun: the sweep is the one recorded in DIR; what is given must agree with it.
        out = mergeInto;
        std::string text, error;
        SweepInfo recorded;
        if (!readFile(out + "/sweep.txt", &text))
            return usage("--merge-into " + out + " holds no submitted sweep (no sweep.txt)");
        // A whole sweep is recorded with shardIndex -1; the record of a single shard is refused
        // here.
        if (!parseSweepInfo(text, &recorded, &error) || recorded.shardIndex != -1)
            return usage(out + "/sweep.txt is not a submitted sweep: " + error);
        SweepInfo mine = o.sweep;
        // Options left out are filled from the record, while those given stay as typed for the
        // comparison below. With 200 runs recorded, leaving out --runs gives 200, and --runs 100
        // is refused.
        auto keep = [&](const char* option, auto member) {
            if (!wasGiven(option)) mine.*member = recorded.*member;
        };
        keep("--range", &SweepInfo::first);
        keep("--range", &SweepInfo::last);
        keep("--runs", &SweepInfo::runs);
        keep("--player", &SweepInfo::player);
        keep("--seed", &SweepInfo::seed);
        keep("--think", &SweepInfo::think);
        keep("--level-dir", &SweepInfo::levelDir);
        keep("--shards", &SweepInfo::shardCount);
        keep("--fresh", &SweepInfo::fresh);
        keep("--game", &SweepInfo::game);
        // identity() leaves out the shard count, so it is compared apart: shard 3 of 10 is not
        // shard 3 of 20. The game's path is in neither comparison, so a rerun may name another
        // binary.
        if (mine.identity() != recorded.identity() || mine.shardCount != recorded.shardCount)
            return usage("the sweep in " + out + " is " + recorded.identity() + " in " +
                         std::to_string(recorded.shardCount) + " shards, not " + mine.identity() +
                         " in " + std::to_string(mine.shardCount));
        o.sweep = mine;
        if (only.empty()) return usage("--merge-into needs --only-shards I,J");
    }
    if (o.sweep.shardCount < 1) return usage("submit needs --shards N, the number of array tasks");
    if (!only.empty() && !parseShardList(only, o.sweep.shardCount, &o.onlyShards))
        return usage("--only-shards takes shard numbers below " +
                     std::to_string(o.sweep.shardCount) + " (I,J or I-J)");
    // One shard per run is the most that makes sense: levels 1-10 with 5 runs are 50 runs, and a
    // 51st shard would have nothing to play.
    const long totalRuns = (o.sweep.last - o.sweep.first + 1) * o.sweep.runs;
    if (o.sweep.shardCount > totalRuns)
        return usage("--shards " + std::to_string(o.sweep.shardCount) + " is more than the " +
                     std::to_string(totalRuns) + " runs of the sweep");

    // Normalising keeps a trailing slash, which is cut so that the paths built on the folder have
    // single slashes; the root "/" stays.
    o.out = fs::absolute(out).lexically_normal().string();
    while (o.out.size() > 1 && o.out.back() == '/') o.out.pop_back();
    // Spelled out from the settled sweep, not from the command line, so defaults and values taken
    // from the record reach the tasks too.
    o.play = {"--range",  std::to_string(o.sweep.first) + "-" + std::to_string(o.sweep.last),
              "--runs",   std::to_string(o.sweep.runs),
              "--player", o.sweep.player,
              "--seed",   std::to_string(o.sweep.seed),
              "--think",  o.sweep.think};
    if (!o.sweep.levelDir.empty()) o.play.insert(o.play.end(), {"--level-dir", o.sweep.levelDir});
    if (!o.sweep.game.empty()) o.play.insert(o.play.end(), {"--game", o.sweep.game});
    if (o.sweep.fresh) o.play.push_back("--fresh");

    // Stands before the first write, so a dry run leaves the disk untouched. The merge shows
    // ARRAY_JOB where the id sbatch would give belongs.
    if (dryRun) {
        std::printf("%s\n%s\n", shown(arrayCommand(o)).c_str(),
                    shown(mergeCommand(o, "ARRAY_JOB")).c_str());
        return 0;
    }

    std::error_code ec;
    // Only a new sweep writes sweep.txt; a rerun keeps the record it was checked against. A folder
    // with a record or shards is refused, so two sweeps cannot mix in it.
    if (o.onlyShards.empty()) {
        if (fs::exists(o.out + "/sweep.txt", ec) || fs::exists(o.out + "/shards", ec))
            return usage(o.out +
                         " already holds a sweep: give another --out, or rerun shards "
                         "with --merge-into " +
                         o.out + " --only-shards I,J");
        SweepInfo whole = o.sweep;
        // Makes formatSweepInfo write "shards=N", the form a rerun looks for.
        whole.shardIndex = -1;
        fs::create_directories(o.out, ec);
        std::ofstream f(o.out + "/sweep.txt", std::ios::trunc);
        f << formatSweepInfo(whole);
        if (!f) {
            std::fprintf(stderr, "zestoria-sim: cannot write %s/sweep.txt\n", o.out.c_str());
            return 1;
        }
    }
    fs::create_directories(o.out + "/shards", ec);
    // Both jobs send their output files into slurm/, so it is made before either is submitted.
    fs::create_directories(o.out + "/slurm", ec);
    if (ec) {
        std::fprintf(stderr, "zestoria-sim: cannot make %s/slurm: %s\n", o.out.c_str(),
                     ec.message().c_str());
        return 1;
    }

    std::string answer, error;
    int rc = runCommand(arrayCommand(o), &answer, &error);
    std::string job = parsableJobId(answer);
    // An exit of 0 is not enough: without a readable id the merge could not name the job it waits
    // for.
    if (rc != 0 || job.empty()) {
        std::fprintf(stderr, "zestoria-sim: sbatch refused the array job (exit %d): %s%s", rc,
                     error.c_str(), error.empty() || error.back() != '\n' ? "\n" : "");
        return 1;
    }
    answer.clear(), error.clear();
    rc = runCommand(mergeCommand(o, job), &answer, &error);
    std::string mergeJob = parsableJobId(answer);
    // The array is already queued at this point. Its id is still printed, along with the merge
    // command to run by hand, and the exit status is 1.
    if (rc != 0 || mergeJob.empty()) {
        std::fprintf(stderr,
                     "zestoria-sim: job %s submitted, but sbatch refused its merge (exit %d): "
                     "%s%smerge by hand once it ends: zestoria-sim merge --out %s --shards %ld "
                     "%s/shards/shard-*\n",
                     job.c_str(), rc, error.c_str(),
                     error.empty() || error.back() != '\n' ? "\n" : "", o.out.c_str(),
                     o.sweep.shardCount, o.out.c_str());
        std::printf("%s\n", job.c_str());
        return 1;
    }
    std::printf("%s\n%s\n", job.c_str(), mergeJob.c_str());
    std::fprintf(stderr,
                 "zestoria-sim: job %s: %s of %s as shards %s of %ld; merge job %s writes "
                 "%s/levels.csv when they end\n",
                 job.c_str(), o.onlyShards.empty() ? "the sweep" : "a rerun",
                 o.sweep.identity().c_str(), arraySpec(o).c_str(), o.sweep.shardCount,
                 mergeJob.c_str(), o.out.c_str());
    return 0;
}

// Exits 1 when a task has failed, 2 when no source knows the job, and 0 otherwise, also while
// tasks still run or wait.
int statusMain(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].empty() ||
        args[0].find_first_not_of("0123456789") != std::string::npos)
        return usage("status takes the job id that submit printed");
    const std::string job = args[0];
    std::string out, err;
    std::vector<TaskState> live, done;
    std::string from;
    // "-t all" includes ended jobs that squeue still remembers; the format gives the id, state and
    // reason columns parseSqueue splits on "|".
    if (runCommand({"squeue", "-h", "-t", "all", "-j", job, "-o", "%i|%T|%r"}, &out, &err) == 0) {
        live = parseSqueue(out, job);
        from = "squeue";
    }
    out.clear(), err.clear();
    // -n drops the heading, -P separates the fields with "|", and -X lists the jobs without their
    // steps.
    int rc = runCommand({"sacct", "-n", "-P", "-X", "-j", job, "-o", "JobID,State,ExitCode"}, &out,
                        &err);
    // The text is tested as well as the status, so a sacct that exits 0 while saying accounting is
    // disabled still leads to the log.
    if (rc == 0 && err.find("disabled") == std::string::npos) {
        done = parseSacct(out, job);
        from += from.empty() ? "sacct" : " and sacct";
    } else {
        // No accounting database (sacct: "accounting storage is disabled"): the job completion
        // log, when the cluster keeps one in a file.
        std::string config, e2;
        runCommand({"scontrol", "show", "config"}, &config, &e2);
        std::string type, location;
        std::istringstream in(config);
        for (std::string line; std::getline(in, line);) {
            size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            // The lines are padded, as in "JobCompLoc   = /var/log/jobs": the key ends at the
            // first space or "=", and the blanks before the value are dropped.
            std::string key = line.substr(0, line.find_first_of(" =")), value = line.substr(eq + 1);
            value.erase(0, value.find_first_not_of(' '));
            if (key == "JobCompType") type = value;
            if (key == "JobCompLoc") location = value;
        }
        std::string text;
        if (type == "jobcomp/filetxt" && readFile(location, &text)) {
            done = parseJobcomp(text, job);
            from += from.empty() ? "the job completion log" : " and the job completion log";
        }
    }
    // squeue's list goes first because its state holds where both sources know a task.
    std::vector<TaskState> tasks = mergeTaskStates(live, done);
    if (tasks.empty()) {
        std::fprintf(stderr,
                     "zestoria-sim: job %s is not known to %s (it may have ended longer ago "
                     "than the cluster keeps jobs)\n",
                     job.c_str(), from.empty() ? "squeue" : from.c_str());
        return 2;
    }
    bool failed = false;
    std::fputs(summariseTasks(job, tasks, &failed).c_str(), stdout);
    std::printf("(from %s)\n", from.c_str());
    return failed ? 1 : 0;
}

}  // namespace sim
