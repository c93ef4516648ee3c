// zestoria-sim: plays levels through the real game, headless, and reports how hard they are.
// See `zestoria-sim --help`.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/sim/GameProcess.h"
#include "tools/sim/Report.h"
#include "tools/sim/Run.h"
#include "tools/sim/Submit.h"
#include "tools/sim/Sweep.h"

#ifndef ZESTORIA_BINARY
// Used when the build defines no path of its own. The value is the last choice, after --game and
// the environment variable of the same name. A bare name is looked for in the working folder,
// because the access() check in main does not search PATH.
#define ZESTORIA_BINARY "zestoria"
#endif

namespace fs = std::filesystem;

namespace {

// Printed with fputs, so the percent signs in the text stand as they are; printf would read them
// as conversions. The defaults and limits named here are written a second time in main's option
// parsing, so a change to one has to be made in the other.
const char* const kHelp =
    "usage: zestoria-sim [play] [options]\n"
    "       zestoria-sim merge --out DIR [--band LO-HI] [--shards N] DIR...\n"
    "       zestoria-sim submit --shards N [play options] [--out DIR] [slurm options]\n"
    "       zestoria-sim submit --merge-into DIR --only-shards I,J [options]\n"
    "       zestoria-sim status JOBID\n"
    "\n"
    "play (the default) plays every level of the range --runs times through the real game\n"
    "(headless, through its automation driver; one seed per run, lives\n"
    "topped up before each run, never a booster) and writes into --out:\n"
    "  runs.csv                       one line per run\n"
    "  levels.csv, levels.json        per level: win rate, stars, moves (seconds) left, moves\n"
    "                                 used (median, best 5 %), bonus, duration in virtual\n"
    "                                 seconds, failures by cause, crashes, stalls, limit,\n"
    "                                 share of the limit used (a lost run counts 1), seconds\n"
    "                                 from the goals met to the result (median of the wins)\n"
    "  winrate.svg, moves.svg         win rate by level with the target bands; moves used\n"
    "  share.svg, end.svg             share of the limit used with the bands; end seconds\n"
    "  sweep.txt                      the sweep: range, runs, player, seed, think, level\n"
    "                                 folder, fresh games, shard\n"
    "merge reads the runs.csv of each DIR (the shards of a sweep) and writes the same files;\n"
    "it refuses shards of different sweeps, a shard missing (--shards N: the sweep had N) or\n"
    "given twice, and a run found twice.\n"
    "submit sends the sweep to Slurm as an array job of N tasks (sbatch, tools/sim/slurm/\n"
    "sweep.sbatch), one shard each, into DIR/shards/shard-I, and a merge job that waits for\n"
    "all of them (afterany) and writes the report into DIR; it prints the array's job id and\n"
    "the merge's. --only-shards I,J --merge-into DIR runs those shards of DIR's sweep again,\n"
    "with a new merge. Slurm options: --cpus-per-task C (the --jobs of each task, default 1),\n"
    "--partition P, --time T, --sbatch-arg ARG (repeatable), --script PATH, --sim PATH\n"
    "(zestoria-sim on the nodes), --dry-run (print the sbatch commands).\n"
    "status summarises the tasks of a job from squeue and sacct (or the job completion log\n"
    "when the cluster keeps no accounting); exit status 1 when a task failed.\n"
    "\n"
    "  --range A-B       levels A to B (default 1-250); a single number is one level\n"
    "  --runs N          runs per level (default 10)\n"
    "  --player P        greedy (default): specials first (colour bomb, area, line), then goal\n"
    "                    pieces cleared, then cells cleared, random tie-breaks; random: any\n"
    "                    legal swap (the lower bound)\n"
    "  --level-dir DIR   level files to play (passed on as the game's --levels)\n"
    "  --jobs N          games played at once (default: all cores)\n"
    "  --out DIR         where the outputs go (default sim-out)\n"
    "  --shard I/N       play only the runs i with i mod N = I (0 <= I < N); without it the\n"
    "                    shard comes from SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT\n"
    "                    when both are set\n"
    "  --seed S          seed of the first run (default 1); run r of level L gets\n"
    "                    S + (L - 1) * 100000 + r\n"
    "  --think S         virtual seconds the player takes between moves on timed levels\n"
    "                    (default 1)\n"
    "  --band LO-HI      target band of every level's win rate, in percent (default: the\n"
    "                    levels' targets: 1-10 95-100, 11-60 70-100, 61-250 25-95)\n"
    "  --game PATH       the game binary (default: $ZESTORIA_BINARY, else the build's)\n"
    "  --fresh           a new game process for every run (default: one per worker, reseeded\n"
    "                    with the driver's seed command before every run)\n"
    "  --quiet           no progress bar and no summary\n"
    "  --progress        a line \"progress D/T\" on standard output after every run (D runs\n"
    "                    of T done), for a program that runs the sweep\n"
    "  --replays DIR     keep the replay of every lost, stalled or crashed run in DIR, as\n"
    "                    level-L-run-R-OUTCOME.json (levels.json lists each level's lost ones)\n"
    "\n"
    "A stall is a move that does not reach idle or a result within 60 virtual seconds, or a\n"
    "level end that takes more than 300 from the limit to the result. Exit status 0, or 1\n"
    "when a run crashed or stalled, 2 on a usage error.\n";

// Reads "A-B" or a single "A", which sets both ends to the same number. The first dash is the
// separator, so a negative A leaves an empty left part and is refused. Order and limits are not
// checked: each caller tests those for itself. On false, *a may already have been overwritten.
bool parseRange(const std::string& s, int* a, int* b) {
    size_t dash = s.find('-');
    try {
        size_t used = 0;
        *a = std::stoi(s.substr(0, dash), &used);
        // stoi stops quietly at the first character that is no digit, so the count it used must
        // match the length of the part. In "1x-5" it uses 1 character while the dash is at 2, and
        // the range is refused.
        if (used != (dash == std::string::npos ? s.size() : dash)) return false;
        *b = *a;
        if (dash != std::string::npos) {
            std::string rest = s.substr(dash + 1);
            *b = std::stoi(rest, &used);
            if (used != rest.size()) return false;
        }
    } catch (const std::exception&) {
        // stoi throws on a part without digits, as in "5-", and on a number too large for an int.
        // Both count as a malformed range.
        return false;
    }
    return true;
}

// Takes a whole decimal number between lo and hi, both included, and leaves *out alone on failure,
// so a default held there survives. The *end test refuses trailing characters such as "12x"; the
// empty string needs its own test because strtol gives 0 for it with *end at the terminator.
bool parseInt(const std::string& s, long lo, long hi, long* out) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Returns the exit status for a wrong command line, so that a caller can report and leave in one
// statement: return usage(...).
int usage(const std::string& message) {
    std::fprintf(stderr, "zestoria-sim: %s\nTry 'zestoria-sim --help'.\n", message.c_str());
    return 2;
}

// Shared by all the workers of a sweep. `done` is atomic because workers raise it without the
// lock; the mutex keeps the output of two workers from mixing. `on`, `lines` and `total` are set
// before the threads start and only read afterwards.
struct Progress {
    bool on = false;
    size_t total = 0;
    std::atomic<size_t> done{0};
    std::mutex mutex;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool lines = false;  // --progress: a line "progress D/T" on standard output per run
    void draw() {
        if (!on && !lines) return;
        std::lock_guard<std::mutex> lock(mutex);
        // Read under the lock, so the numbers printed never go backwards. Two workers that finish
        // close together may print the same number, but the last draw shows the full total.
        const size_t d = done.load();
        if (lines) {
            std::printf("progress %zu/%zu\n", d, total);
            std::fflush(stdout);
        }
        if (!on) return;
        const int width = 40;
        // With 25 of 100 runs done, 40 * 25 / 100 fills 10 places. The multiplication has to come
        // first, as d / total in whole numbers would be 0 until the end. A total of 0 gives a full
        // bar instead of a division by zero.
        int filled = total ? static_cast<int>(width * d / total) : width;
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Average time per finished run times the runs left: 25 of 100 done in 50 s is 2 s a run,
        // so about 150 s remain. The average is over wall time, so games played at once are
        // already accounted for.
        double eta = d ? elapsed / d * (total - d) : 0;
        std::fprintf(stderr, "\r[%s%s] %zu/%zu runs  %.0fs, about %.0fs left ",
                     std::string(filled, '#').c_str(), std::string(width - filled, '.').c_str(), d,
                     total, elapsed, eta);
        std::fflush(stderr);
    }
};

// The targets table, with the win band of every level replaced by --band when it was given.
std::vector<sim::Band> bandsFor(double bandLow, double bandHigh) {
    std::vector<sim::Band> bands = sim::targetBands();
    // A negative bandLow stands for "no --band". 0 cannot serve for that, since a band may start
    // at 0 percent.
    if (bandLow >= 0)
        for (sim::Band& b : bands) b.winLow = bandLow, b.winHigh = bandHigh;
    return bands;
}

// The common end of a played sweep and of a merge: writes the outputs, names the bad runs and
// gives the exit status. The status is 1 when a file could not be written or when a run crashed or
// stalled; lost runs do not affect it.
int finishReport(const std::string& out, const std::vector<sim::RunResult>& runs, double bandLow,
                 double bandHigh, bool quiet, double wall, int jobs) {
    std::error_code ec;
    // The error_code form does not throw. A folder that cannot be made is not reported here but
    // left to the writes that follow.
    fs::create_directories(out, ec);
    std::string error;
    if (!sim::writeRuns(out + "/runs.csv", runs, &error) ||
        !sim::writeReport(out, runs, bandsFor(bandLow, bandHigh), &error)) {
        std::fprintf(stderr, "zestoria-sim: %s\n", error.c_str());
        return 1;
    }
    int bad = 0, wins = 0;
    double virtualSeconds = 0, realSeconds = 0;
    for (const sim::RunResult& r : runs) {
        // These lines go to standard error even with --quiet, with level, run and seed, which is
        // what is needed to play the same run again.
        if (r.outcome == "crash" || r.outcome == "stall") {
            ++bad;
            std::fprintf(stderr, "zestoria-sim: level %d run %d (seed %llu): %s, %s\n", r.level,
                         r.run, r.seed, r.outcome.c_str(), r.cause.c_str());
        }
        wins += r.outcome == "win";
        virtualSeconds += r.duration;
        realSeconds += r.realSeconds;
    }
    if (!quiet) {
        std::printf("zestoria-sim: %zu runs, %d won, %d crashed or stalled; outputs in %s\n",
                    runs.size(), wins, bad, out.c_str());
        // realSeconds adds up the time of each run, not the wall time, so the ratio is the speed
        // of one game: 6000 virtual seconds in 20 real ones is 300, however many games ran side by
        // side. The test also avoids dividing by zero. A wall of 0, as merge passes, leaves out
        // the part in brackets.
        if (realSeconds > 0)
            std::printf(
                "zestoria-sim: %.0f virtual seconds in %.1f real seconds of play: %.0f "
                "times real time per game%s\n",
                virtualSeconds, realSeconds, virtualSeconds / realSeconds,
                wall > 0 ? (" (" + std::to_string(jobs) + " at once, " +
                            std::to_string(static_cast<int>(wall)) + " s wall)")
                               .c_str()
                         : "");
    }
    return bad ? 1 : 0;
}

// Collects every problem it can before refusing, so that one attempt shows them all. Nothing is
// written to --out until the list of problems has turned out empty. A runs.csv that cannot be read
// ends the merge at once.
int merge(const std::vector<std::string>& args) {
    std::string out;
    double bandLow = -1, bandHigh = -1;
    // 0 means that --shards was not given; shardProblems then takes the number of shards from the
    // sweep.txt files.
    long shards = 0;
    std::vector<std::string> dirs;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--out" && i + 1 < args.size()) {
            out = args[++i];
        } else if (args[i] == "--shards" && i + 1 < args.size()) {
            if (!parseInt(args[++i], 1, 1000000, &shards)) return usage("--shards takes 1 or more");
        } else if (args[i] == "--band" && i + 1 < args.size()) {
            int lo = 0, hi = 0;
            if (!parseRange(args[++i], &lo, &hi) || lo < 0 || hi > 100 || lo > hi)
                return usage("--band takes LO-HI in percent");
            bandLow = lo / 100.0, bandHigh = hi / 100.0;
        } else if (args[i].rfind("--", 0) == 0) {
            return usage("merge: unknown option " + args[i]);
        } else {
            dirs.push_back(args[i]);
        }
    }
    if (out.empty() || dirs.empty()) return usage("merge needs --out DIR and the shard folders");
    std::vector<sim::RunResult> runs;
    std::vector<sim::ShardInput> inputs;
    std::vector<std::string> problems;
    // Maps each (level, run) to the first folder it was found in.
    std::map<std::pair<int, int>, std::string> runFrom;
    for (const std::string& d : dirs) {
        std::string error;
        // An argument may be a shard's folder or its runs.csv itself; `path` is the file in both
        // cases.
        const bool folder = fs::is_directory(d);
        std::string path = folder ? d + "/runs.csv" : d;
        // A shard of a sweep of known size that is not there is named below, with the others.
        if (shards > 0 && !fs::exists(path)) {
            problems.push_back(
                d + " has no runs.csv" +
                (fs::exists(d + ".failed") ? " (its task failed: see " + d + ".failed)" : ""));
            continue;
        }
        std::vector<sim::RunResult> mine;
        if (!sim::readRuns(path, &mine, &error)) {
            std::fprintf(stderr, "zestoria-sim: %s\n", error.c_str());
            return 1;
        }
        sim::ShardInput input;
        input.path = d;
        // sweep.txt is looked for next to the runs.csv, whichever way the argument named it. When
        // there is none, hasInfo stays false and the input is still merged, with only the check
        // for duplicate runs below to cover it.
        std::ifstream info(fs::path(path).parent_path() / "sweep.txt");
        if (info) {
            std::stringstream text;
            text << info.rdbuf();
            input.hasInfo = sim::parseSweepInfo(text.str(), &input.info, &error);
            if (!input.hasInfo) problems.push_back(d + "/sweep.txt: " + error);
        }
        inputs.push_back(input);
        for (const sim::RunResult& r : mine) {
            // emplace keeps an existing entry, so it->second is still the first folder when the
            // same run turns up again. The limit of 20 stops a shard given twice from printing a
            // line for each of its runs; the merge is refused all the same, as the list is not
            // empty by then.
            auto [it, fresh] = runFrom.emplace(std::pair{r.level, r.run}, d);
            if (!fresh && problems.size() < 20)
                problems.push_back("level " + std::to_string(r.level) + " run " +
                                   std::to_string(r.run) + " is in both " + it->second + " and " +
                                   d);
        }
        runs.insert(runs.end(), mine.begin(), mine.end());
    }
    for (const std::string& p : sim::shardProblems(inputs, shards)) problems.push_back(p);
    if (!problems.empty()) {
        for (const std::string& p : problems) std::fprintf(stderr, "zestoria-sim: %s\n", p.c_str());
        std::fprintf(stderr, "zestoria-sim: not merged: the shards do not make one whole sweep\n");
        return 1;
    }
    // Shards interleave the runs, so joining them leaves levels and runs out of order. No two
    // entries compare equal here, because a duplicate has already ended the merge, so the result
    // does not depend on the order of the folders.
    std::sort(runs.begin(), runs.end(), [](const sim::RunResult& a, const sim::RunResult& b) {
        return a.level != b.level ? a.level < b.level : a.run < b.run;
    });
    return finishReport(out, runs, bandLow, bandHigh, false, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
    // Writing to a pipe whose reader has gone now fails with an error in that one call. By default
    // the signal would end the whole process, and every other worker's game with it.
    signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "merge") return merge({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "submit")
        return sim::submitMain({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "status")
        return sim::statusMain({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "play") args.erase(args.begin());

    int first = 1, last = 250;
    // hardware_concurrency may return 0 when the number of cores is unknown, hence the minimum of
    // 1.
    long runs = 10, jobs = std::max(1u, std::thread::hardware_concurrency());
    long shardIndex = 0, shardCount = 1;
    bool shardGiven = false, quiet = false, fresh = false, progressLines = false;
    unsigned long long seed = 1;
    double think = 1.0, bandLow = -1, bandHigh = -1;
    std::string player = "greedy", levelDir, out = "sim-out", replayDir;
    const char* envGame = std::getenv("ZESTORIA_BINARY");
    // An empty variable counts as unset. --game, parsed below, replaces either value.
    std::string game = envGame && envGame[0] ? envGame : ZESTORIA_BINARY;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (a == "--quiet") {
            quiet = true;
            continue;
        }
        if (a == "--fresh") {
            fresh = true;
            continue;
        }
        if (a == "--progress") {
            progressLines = true;
            continue;
        }
        // The options without a value have been dealt with above, so whatever gets here must start
        // with "--" and takes the next argument as its value, whatever that looks like. A new
        // option without a value belongs above this line.
        if (a.rfind("--", 0) != 0) return usage("unexpected argument " + a);
        if (i + 1 >= args.size()) return usage(a + " needs a value");
        const std::string& v = args[++i];
        if (a == "--range") {
            if (!parseRange(v, &first, &last) || first < 1 || last > 250 || first > last)
                return usage("--range takes A-B within 1-250");
        } else if (a == "--runs") {
            if (!parseInt(v, 1, 1000000, &runs)) return usage("--runs takes 1 or more");
        } else if (a == "--player") {
            if (v != "greedy" && v != "random") return usage("--player is greedy or random");
            player = v;
        } else if (a == "--level-dir") {
            if (!fs::is_directory(v)) return usage("--level-dir " + v + " is not a folder");
            // Made absolute because the path is passed to the game and also recorded in sweep.txt:
            // it then means the same from any working folder.
            levelDir = fs::absolute(v).string();
        } else if (a == "--replays") {
            std::error_code ec;
            fs::create_directories(v, ec);
            // create_directories also returns false when the folder already exists, so the test is
            // whether there is a folder afterwards.
            if (!fs::is_directory(v)) return usage("--replays " + v + " cannot be made");
            replayDir = fs::absolute(v).string();
        } else if (a == "--jobs") {
            if (!parseInt(v, 1, 1024, &jobs)) return usage("--jobs takes 1 to 1024");
        } else if (a == "--out") {
            out = v;
        } else if (a == "--shard") {
            size_t slash = v.find('/');
            if (slash == std::string::npos ||
                !parseInt(v.substr(0, slash), 0, 1000000, &shardIndex) ||
                !parseInt(v.substr(slash + 1), 1, 1000000, &shardCount) || shardIndex >= shardCount)
                return usage("--shard takes I/N with 0 <= I < N");
            // An explicit --shard wins: the Slurm variables are then not read at all.
            shardGiven = true;
        } else if (a == "--seed") {
            long s = 0;
            if (!parseInt(v, 0, 1L << 40, &s)) return usage("--seed takes a whole number");
            seed = static_cast<unsigned long long>(s);
        } else if (a == "--think") {
            char* end = nullptr;
            think = std::strtod(v.c_str(), &end);
            // Written as a negated range so that "nan", which strtod accepts, is refused too:
            // every comparison with it is false.
            if (*end || !(think >= 0 && think <= 60)) return usage("--think takes 0 to 60 seconds");
        } else if (a == "--band") {
            int lo = 0, hi = 0;
            if (!parseRange(v, &lo, &hi) || lo < 0 || hi > 100 || lo > hi)
                return usage("--band takes LO-HI in percent");
            bandLow = lo / 100.0, bandHigh = hi / 100.0;
        } else if (a == "--game") {
            game = v;
        } else {
            return usage("unknown option " + a);
        }
    }
    if (!shardGiven) {
        const char* id = std::getenv("SLURM_ARRAY_TASK_ID");
        const char* count = std::getenv("SLURM_ARRAY_TASK_COUNT");
        if (id && count && id[0] && count[0]) {
            if (!parseInt(id, 0, 1000000, &shardIndex) || !parseInt(count, 1, 1000000, &shardCount))
                return usage("SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT must be numbers");
            // Array indices usually run from 0; an array numbered from 1 ends at the count.
            if (shardIndex >= shardCount) shardIndex %= shardCount;
        }
    }
    if (access(game.c_str(), X_OK) != 0) return usage("the game " + game + " cannot be run");

    std::vector<sim::RunSpec> specs;
    // Numbers the runs of the whole sweep, not of this shard, and also moves on past the runs
    // skipped below. All shards must be given the same range and number of runs, or their parts
    // will not fit together.
    size_t index = 0;
    for (int level = first; level <= last; ++level)
        for (long r = 0; r < runs; ++r, ++index) {
            // With levels 1-2, 3 runs each and shard 1/2, the indices 1, 3 and 5 are kept: level 1
            // run 1, level 2 runs 0 and 2. Dealing runs out in turn spreads each level over the
            // shards, whose sizes differ by one run at most.
            if (static_cast<long>(index % static_cast<size_t>(shardCount)) != shardIndex) continue;
            sim::RunSpec s;
            s.level = level;
            s.run = static_cast<int>(r);
            // Depends on level and run only, never on the shard or worker, so a run gets the same
            // seed however the sweep is split. With --seed 1, level 3 run 4 gets 1 + 200000 + 4 =
            // 200005. Seeds of neighbouring levels stay apart up to 100000 runs a level.
            s.seed = seed + static_cast<unsigned long long>(level - 1) * 100000ull +
                     static_cast<unsigned long long>(r);
            s.player = player;
            s.binary = game;
            s.levelDir = levelDir;
            s.think = think;
            s.replayDir = replayDir;
            specs.push_back(s);
        }

    // Sized before the threads start and never resized, so each worker can write its own slot
    // without a lock. A slot that nobody played keeps an empty outcome, which is what the check
    // after the join looks for.
    std::vector<sim::RunResult> results(specs.size());
    Progress progress;
    progress.on = !quiet && isatty(2);
    progress.lines = progressLines;
    progress.total = specs.size();
    // The queue of the sweep: each worker takes the next index, so a long run holds up one worker
    // and not the others.
    std::atomic<size_t> next{0};
    auto wallStart = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    // No more workers than runs, but at least one. A shard without runs starts one worker, which
    // finds nothing to do, and still writes its report and sweep.txt.
    const long threads = std::min<long>(jobs, static_cast<long>(std::max<size_t>(1, specs.size())));
    for (long t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            // One game per worker, reseeded for every run (a fresh one after a crash or stall,
            // or for every run with --fresh).
            const char* tmp = std::getenv("TMPDIR");
            // mkdtemp replaces the X's in place, so the path is copied below into a writable
            // buffer with its own terminator.
            std::string pattern =
                std::string(tmp && tmp[0] ? tmp : "/tmp") + "/zestoria-sim.XXXXXX";
            std::vector<char> name(pattern.begin(), pattern.end());
            name.push_back('\0');
            // A worker that gets no folder leaves before taking an index, so the other workers
            // play its share. Runs stay unplayed only if no worker got a folder.
            if (!mkdtemp(name.data())) {
                std::fprintf(stderr, "zestoria-sim: cannot make %s\n", pattern.c_str());
                return;
            }
            const std::string dataDir = name.data();
            sim::GameProcess game;
            for (size_t i; (i = next.fetch_add(1)) < specs.size();) {
                results[i] = sim::playRun(specs[i], game, dataDir);
                if (fresh) {
                    // The game is ended before its data folder is emptied, so that it is not using
                    // files as they vanish. The folder is then made again under the same name,
                    // since dataDir serves this worker until the end.
                    game.finish();
                    std::error_code ec;
                    fs::remove_all(dataDir, ec);
                    fs::create_directories(dataDir, ec);
                }
                // Counted before drawing, so the line for the last run shows the full total.
                progress.done.fetch_add(1);
                progress.draw();
            }
            game.finish();
            std::error_code ec;
            fs::remove_all(dataDir, ec);
        });
    // The workers hold references to main's locals, so they must all have ended before results is
    // read or main returns.
    for (std::thread& w : workers) w.join();
    for (const sim::RunResult& r : results)
        if (r.outcome.empty()) {
            std::fprintf(stderr, "zestoria-sim: some runs could not be played\n");
            // Leaves before any output is written, so an incomplete sweep does not pass for a
            // whole one.
            return 1;
        }
    if (progress.on) std::fputs("\n", stderr);
    double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // The status is kept rather than returned, because sweep.txt has to be written for a sweep
    // with crashed or stalled runs too. It comes after the report since finishReport makes the
    // output folder.
    const int status =
        finishReport(out, results, bandLow, bandHigh, quiet, wall, static_cast<int>(threads));
    // What this sweep (or shard) was, for merge to check its shards by.
    sim::SweepInfo info;
    info.first = first, info.last = last, info.runs = runs, info.player = player;
    info.seed = seed, info.levelDir = levelDir, info.fresh = fresh;
    char thinkText[32];
    // %g drops trailing zeros, so 1 and 1.0 on the command line both give "1", the default text in
    // SweepInfo, and shards started with either spelling agree.
    std::snprintf(thinkText, sizeof thinkText, "%g", think);
    info.think = thinkText;
    info.shardIndex = shardIndex, info.shardCount = shardCount;
    std::ofstream sweepFile(out + "/sweep.txt", std::ios::trunc);
    sweepFile << sim::formatSweepInfo(info);
    if (!sweepFile) {
        std::fprintf(stderr, "zestoria-sim: cannot write %s/sweep.txt\n", out.c_str());
        return 1;
    }
    return status;
}
