/*
 * Holds the text side of a sweep: its record, the shard checks, the sbatch argument lists, and the
 * reading of Slurm's listings. The functions touch neither disk nor processes; they turn strings
 * and structs into others and leave the running to their callers. formatSweepInfo and
 * parseSweepInfo are a pair, and identity() is the text by which two records count as one sweep.
 * The three listing parsers yield TaskState lists with ids of one form, which lets mergeTaskStates
 * pair them and summariseTasks count them.
 */
#include "tools/sim/Sweep.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

namespace sim {

namespace {

// Keeps empty lines, so that parseSweepInfo can count line numbers; a newline at the very end adds
// no line. A carriage return before the newline is cut.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// Keeps empty fields, so positions hold: "a||b" gives "a", "" and "b". The result has at least one
// field, even for an empty string.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// Digits only, with no sign or blanks. At most 18 of them always fit a 64-bit long, so strtol
// cannot overflow here. `*out` is written only on success.
bool wholeNumber(const std::string& s, long lo, long hi, long* out) {
    if (s.empty() || s.size() > 18) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    long v = std::strtol(s.c_str(), nullptr, 10);
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

// "4-7" or "9" into `out`; false on anything else.
bool addRange(const std::string& s, std::vector<long>* out) {
    // The first dash splits, so "4-7-9" fails on its second half "7-9". A span over 1000000 is
    // refused because the numbers are stored one by one. Nothing is appended unless the whole
    // range is good.
    size_t dash = s.find('-');
    long a = 0, b = 0;
    if (dash == std::string::npos) {
        if (!wholeNumber(s, 0, 100000000, &a)) return false;
        b = a;
    } else if (!wholeNumber(s.substr(0, dash), 0, 100000000, &a) ||
               !wholeNumber(s.substr(dash + 1), 0, 100000000, &b) || a > b || b - a > 1000000) {
        return false;
    }
    for (long i = a; i <= b; ++i) out->push_back(i);
    return true;
}

// Slurm's states as squeue and sacct print them ("CANCELLED by 0" is CANCELLED).
std::string stateWord(const std::string& s) {
    std::string t = trim(s);
    size_t space = t.find(' ');
    // Later comparisons are with whole words such as "CANCELLED", so what follows the first blank
    // must go.
    return space == std::string::npos ? t : t.substr(0, space);
}

// "12_3" of job 12: the task 3; "12" of job 12: the job itself (-1); anything else: false.
bool taskOf(const std::string& id, const std::string& job, long* task) {
    if (id == job) {
        *task = -1;
        return true;
    }
    // The "_" must stand right after the job's digits: "123_4" begins with 12 but is not of job
    // 12. What follows must be digits alone, which also turns away "12_[4-7]".
    if (id.size() <= job.size() + 1 || id.compare(0, job.size(), job) != 0 || id[job.size()] != '_')
        return false;
    return wholeNumber(id.substr(job.size() + 1), 0, 100000000, task);
}

// The states in which a task ended without completing. Waiting and running states are not among
// them, nor is a state unknown here, so neither marks a job as failed.
bool notCompleted(const std::string& state) {
    return state == "FAILED" || state == "CANCELLED" || state == "TIMEOUT" ||
           state == "PREEMPTED" || state == "NODE_FAIL" || state == "OUT_OF_MEMORY" ||
           state == "BOOT_FAIL" || state == "DEADLINE" || state == "REVOKED";
}

std::string escapePattern(const std::string& path) {
    // sbatch's file names expand %A, %a, %j ...; a % of the folder's own name is written %%.
    std::string out;
    for (char c : path) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

}  // namespace

// Two records are one sweep when these texts are equal, for instance "range 1-50, 200 runs,
// greedy, seed 1, think 1". The shard numbers and the game's path are left out; callers compare
// the shard count themselves. The text is also shown in messages, so a new field changes both.
std::string SweepInfo::identity() const {
    std::string s = "range " + std::to_string(first) + "-" + std::to_string(last) + ", " +
                    std::to_string(runs) + " runs, " + player + ", seed " + std::to_string(seed) +
                    ", think " + think;
    if (!levelDir.empty()) s += ", levels of " + levelDir;
    if (fresh) s += ", fresh games";
    return s;
}

// Writes what parseSweepInfo reads back. A negative shardIndex means the whole sweep and gives
// "shards=10"; shard 3 of it gives "shard=3/10".
std::string formatSweepInfo(const SweepInfo& i) {
    return "range=" + std::to_string(i.first) + "-" + std::to_string(i.last) + "\n" +
           "runs=" + std::to_string(i.runs) + "\n" + "player=" + i.player + "\n" +
           "seed=" + std::to_string(i.seed) + "\n" + "think=" + i.think + "\n" +
           "level-dir=" + i.levelDir + "\n" + "fresh=" + (i.fresh ? "1" : "0") + "\n" +
           "game=" + i.game + "\n" +
           (i.shardIndex < 0
                ? "shards=" + std::to_string(i.shardCount)
                : "shard=" + std::to_string(i.shardIndex) + "/" + std::to_string(i.shardCount)) +
           "\n";
}

// Reads into a local record and copies it at the end, so `*info` is untouched on failure and
// `*error` tells why. A key given twice takes the later value.
bool parseSweepInfo(const std::string& text, SweepInfo* info, std::string* error) {
    SweepInfo i;
    std::set<std::string> seen;
    int number = 0;
    for (const std::string& line : lines(text)) {
        // Counted before empty lines are skipped, so the number in an error is that of the line in
        // the file.
        ++number;
        if (line.empty()) continue;
        size_t eq = line.find('=');
        auto bad = [&](const std::string& why) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (eq == std::string::npos) return bad("not key=value");
        // Cut at the first "=", so a folder name may hold further ones.
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        long a = 0, b = 0;
        if (key == "range") {
            std::vector<std::string> p = split(value, '-');
            if (p.size() != 2 || !wholeNumber(p[0], 1, 250, &a) || !wholeNumber(p[1], 1, 250, &b) ||
                a > b)
                return bad("range is not A-B");
            i.first = static_cast<int>(a), i.last = static_cast<int>(b);
        } else if (key == "runs") {
            if (!wholeNumber(value, 1, 1000000, &i.runs)) return bad("runs is not a number");
        } else if (key == "player") {
            i.player = value;
        } else if (key == "seed") {
            if (!wholeNumber(value, 0, 1L << 40, &a)) return bad("seed is not a number");
            i.seed = static_cast<unsigned long long>(a);
        } else if (key == "think") {
            i.think = value;
        } else if (key == "level-dir") {
            i.levelDir = value;
        } else if (key == "fresh") {
            if (value != "0" && value != "1") return bad("fresh is not 0 or 1");
            i.fresh = value == "1";
        } else if (key == "game") {
            i.game = value;
        } else if (key == "shard") {
            std::vector<std::string> p = split(value, '/');
            // Shards count from 0: of 10 shards 9 is the last, and "10/10" is refused.
            if (p.size() != 2 || !wholeNumber(p[0], 0, 1000000, &a) ||
                !wholeNumber(p[1], 1, 1000000, &b) || a >= b)
                return bad("shard is not I/N");
            i.shardIndex = a, i.shardCount = b;
        } else if (key == "shards") {
            if (!wholeNumber(value, 1, 1000000, &i.shardCount)) return bad("shards is not N");
            i.shardIndex = -1;
            // A whole sweep has no "shard" line; marking it as seen lets the check for required
            // keys accept either form.
            seen.insert("shard");
        } else {
            continue;  // keys of later versions
        }
        seen.insert(key);
    }
    // The remaining keys are optional: without them the record keeps the defaults of SweepInfo.
    for (const char* key : {"range", "runs", "player", "seed", "shard"})
        if (!seen.count(key)) {
            *error = std::string("no ") + key;
            return false;
        }
    *info = i;
    return true;
}

// Lists what keeps the inputs from being one complete sweep, with an empty list when nothing is
// wrong. The first input with a shard record sets the sweep the others must match. Strangers are
// reported first, then shards given twice, then missing ones. `expected` is the number of shards
// asked for; 0 or less takes the number from that first record.
std::vector<std::string> shardProblems(const std::vector<ShardInput>& inputs, long expected) {
    std::vector<std::string> problems;
    const ShardInput* firstInfo = nullptr;
    for (const ShardInput& in : inputs)
        if (in.hasInfo && in.info.shardIndex >= 0) {
            firstInfo = &in;
            break;
        }
    // Without any shard record there is nothing to compare: either the whole expected set is
    // missing or, with no expectation, there is no problem to report.
    if (!firstInfo) {
        if (expected > 0) {
            for (long i = 0; i < expected; ++i)
                problems.push_back("shard " + std::to_string(i) + " of " +
                                   std::to_string(expected) + " is missing");
        }
        return problems;
    }
    const long count = expected > 0 ? expected : firstInfo->info.shardCount;
    std::map<long, std::vector<std::string>> byIndex;
    for (const ShardInput& in : inputs) {
        if (!in.hasInfo || in.info.shardIndex < 0) continue;
        if (in.info.identity() != firstInfo->info.identity()) {
            problems.push_back(in.path + " is a shard of another sweep (" + in.info.identity() +
                               ") than " + firstInfo->path + " (" + firstInfo->info.identity() +
                               ")");
            // A stranger does not fill its place in byIndex, so its number can be reported as
            // missing as well.
            continue;
        }
        if (in.info.shardCount != count) {
            problems.push_back(in.path + " is shard " + std::to_string(in.info.shardIndex) +
                               " of " + std::to_string(in.info.shardCount) + ", not of " +
                               std::to_string(count));
            continue;
        }
        byIndex[in.info.shardIndex].push_back(in.path);
    }
    // The map is ordered by index, so repeated shards are reported in ascending order whatever the
    // order of the inputs.
    for (const auto& [index, paths] : byIndex)
        if (paths.size() > 1) {
            std::string s = "shard " + std::to_string(index) + " of " + std::to_string(count) +
                            " is given " + std::to_string(paths.size()) + " times:";
            for (const std::string& p : paths) s += " " + p;
            problems.push_back(s);
        }
    for (long i = 0; i < count; ++i)
        if (!byIndex.count(i))
            problems.push_back("shard " + std::to_string(i) + " of " + std::to_string(count) +
                               " is missing");
    return problems;
}

// The value of --array: 10 shards give "0-9", as tasks are numbered like shards from 0; a rerun of
// 2, 5 and 7 gives "2,5,7".
std::string arraySpec(const SubmitOptions& o) {
    if (o.onlyShards.empty()) return "0-" + std::to_string(o.sweep.shardCount - 1);
    std::string s;
    for (long i : o.onlyShards) s += (s.empty() ? "" : ",") + std::to_string(i);
    return s;
}

// submitMain's hint for merging by hand spells the same layout as "shards/shard-*", so the two
// must change together.
std::string shardFolder(const std::string& out, long i) {
    return out + "/shards/shard-" + std::to_string(i);
}

// sbatch reads its own options up to the script and hands the rest to the script, so the order
// here matters: options, the user's extra options, the script, then its arguments. Slurm fills %A
// with the array's job id and %a with the task number, which gives each task its own output file.
std::vector<std::string> arrayCommand(const SubmitOptions& o) {
    std::vector<std::string> argv{o.sbatch,
                                  "--parsable",
                                  "--job-name=zestoria-sweep",
                                  "--array=" + arraySpec(o),
                                  "--cpus-per-task=" + std::to_string(o.cpusPerTask),
                                  "--output=" + escapePattern(o.out) + "/slurm/task-%A_%a.out"};
    if (!o.partition.empty()) argv.push_back("--partition=" + o.partition);
    if (!o.time.empty()) argv.push_back("--time=" + o.time);
    argv.insert(argv.end(), o.sbatchArgs.begin(), o.sbatchArgs.end());
    // The script gets the word "task", the sim, the sweep's folder and the shard count in fixed
    // places, then the play options.
    argv.insert(argv.end(), {o.script, "task", o.sim, o.out, std::to_string(o.sweep.shardCount)});
    argv.insert(argv.end(), o.play.begin(), o.play.end());
    return argv;
}

// "afterany" starts the merge once the array has ended, whatever became of its tasks, so a failed
// shard does not leave it waiting. The user's partition, time and extra options apply here as they
// do to the array.
std::vector<std::string> mergeCommand(const SubmitOptions& o, const std::string& arrayJob) {
    std::vector<std::string> argv{o.sbatch,
                                  "--parsable",
                                  "--job-name=zestoria-merge",
                                  "--dependency=afterany:" + arrayJob,
                                  "--cpus-per-task=1",
                                  "--output=" + escapePattern(o.out) + "/slurm/merge-%j.out"};
    if (!o.partition.empty()) argv.push_back("--partition=" + o.partition);
    if (!o.time.empty()) argv.push_back("--time=" + o.time);
    argv.insert(argv.end(), o.sbatchArgs.begin(), o.sbatchArgs.end());
    argv.insert(argv.end(), {o.script, "merge", o.sim, "--out", o.out, "--shards",
                             std::to_string(o.sweep.shardCount)});
    argv.insert(argv.end(), o.mergeArgs.begin(), o.mergeArgs.end());
    // Names the folders of the whole sweep, also on a rerun of a few shards, so the merge takes in
    // the shards that were already there.
    for (long i = 0; i < o.sweep.shardCount; ++i) argv.push_back(shardFolder(o.out, i));
    return argv;
}

// With --parsable sbatch prints the id, followed by ";" and the cluster's name on some set-ups:
// "4711;main" gives "4711". Only the first line counts, and anything but a number gives "", which
// submitMain treats as a refusal.
std::string parsableJobId(const std::string& answer) {
    std::string first = trim(lines(answer).empty() ? "" : lines(answer).front());
    first = first.substr(0, first.find(';'));
    long id = 0;
    return wholeNumber(first, 1, 1L << 40, &id) ? first : "";
}

// "7,2-4,3" gives 2, 3, 4, 7. One bad part, such as the empty one in "1,,2", refuses the whole
// list, and `*out` is written only on success.
bool parseShardList(const std::string& s, long count, std::vector<long>* out) {
    std::vector<long> list;
    for (const std::string& part : split(s, ','))
        if (!addRange(part, &list)) return false;
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    // The list is sorted, so testing the last number covers the upper bound; negative numbers do
    // not get past addRange.
    if (list.empty() || list.back() >= count) return false;
    *out = list;
    return true;
}

// The rows "ID|STATE|THIRD" of a Slurm listing, each as a task state whose third field
// `third` names (the reason or the exit code); rows of fewer than two fields are passed over.
std::vector<TaskState> taskRows(const std::string& text, std::string TaskState::*third) {
    std::vector<TaskState> rows;
    for (const std::string& line : lines(text)) {
        std::vector<std::string> f = split(line, '|');
        if (f.size() < 2) continue;
        TaskState t;
        t.id = trim(f[0]);
        t.state = stateWord(f[1]);
        t.*third = f.size() > 2 ? trim(f[2]) : "";
        rows.push_back(t);
    }
    return rows;
}

// Gives one entry per task, though squeue may put the waiting tasks of an array on a single row.
std::vector<TaskState> parseSqueue(const std::string& text, const std::string& job) {
    std::vector<TaskState> out;
    for (TaskState& t : taskRows(text, &TaskState::reason)) {
        const std::string prefix = job + "_[";
        if (t.id.compare(0, prefix.size(), prefix) == 0 && t.id.back() == ']') {
            // Pending tasks of an array, "12_[4-7,9%2]": %2 is a limit of tasks run at once.
            std::string list = t.id.substr(prefix.size(), t.id.size() - prefix.size() - 1);
            // "4-7,9%2" loses its limit here and becomes the tasks 4, 5, 6, 7 and 9; with "%2"
            // left on, the last part would not be a number.
            list = list.substr(0, list.find('%'));
            std::vector<long> tasks;
            bool ok = true;
            for (const std::string& part : split(list, ',')) ok = ok && addRange(part, &tasks);
            // A row with an unreadable part is passed over whole, so it is not counted in part.
            if (!ok) continue;
            for (long i : tasks) {
                // The copies share the row's state and reason, but each gets the plain id "12_4",
                // the form mergeTaskStates compares.
                TaskState p = t;
                p.id = job + "_" + std::to_string(i);
                p.task = i;
                out.push_back(p);
            }
            continue;
        }
        if (taskOf(t.id, job, &t.task)) out.push_back(t);
    }
    return out;
}

// Rows with a bracketed task list do not pass taskOf, so waiting tasks told that way come from
// squeue alone.
std::vector<TaskState> parseSacct(const std::string& text, const std::string& job) {
    std::vector<TaskState> out;
    for (TaskState& t : taskRows(text, &TaskState::exitCode))
        if (taskOf(t.id, job, &t.task)) out.push_back(t);
    return out;
}

// Reads the completion log, one job a line in fields "Key=value" parted by blanks, and keeps the
// lines of this job.
std::vector<TaskState> parseJobcomp(const std::string& text, const std::string& job) {
    std::vector<TaskState> out;
    for (const std::string& line : lines(text)) {
        std::map<std::string, std::string> kv;
        for (const std::string& field : split(line, ' ')) {
            size_t eq = field.find('=');
            if (eq != std::string::npos) kv[field.substr(0, eq)] = field.substr(eq + 1);
        }
        TaskState t;
        t.state = stateWord(kv["JobState"]);
        t.exitCode = kv["ExitCode"];
        // Presence is tested with count() because reading kv["ArrayJobId"] would insert the key
        // and spoil the test in the next branch. A line that names an array is judged by that
        // array's id alone; its own JobId is looked at only when there is none.
        if (kv.count("ArrayJobId") && kv["ArrayJobId"] == job) {
            if (!wholeNumber(kv["ArrayTaskId"], 0, 100000000, &t.task)) continue;
            t.id = job + "_" + kv["ArrayTaskId"];
        } else if (!kv.count("ArrayJobId") && kv["JobId"] == job) {
            t.id = job;
        } else {
            continue;
        }
        // A task run again (requeued) has a later line; the last one holds.
        auto same =
            std::find_if(out.begin(), out.end(), [&](const TaskState& o) { return o.id == t.id; });
        if (same != out.end())
            *same = t;
        else
            out.push_back(t);
    }
    return out;
}

// `first` holds: its tasks keep their state, and `second` adds the tasks it lacks. An exit code is
// taken over only when both agree on the state. A task running again after a failure is RUNNING in
// squeue and FAILED in the log, and must not be given the old exit code.
std::vector<TaskState> mergeTaskStates(const std::vector<TaskState>& first,
                                       const std::vector<TaskState>& second) {
    std::vector<TaskState> out = first;
    for (const TaskState& t : second) {
        auto same =
            std::find_if(out.begin(), out.end(), [&](const TaskState& o) { return o.id == t.id; });
        if (same == out.end())
            out.push_back(t);
        else if (same->exitCode.empty() && same->state == t.state)
            same->exitCode = t.exitCode;  // squeue does not tell a task's exit code
    }
    return out;
}

// Gives a line of counts followed by one line for each task that ended without completing, such as
// "job 12: 10 tasks: 8 completed, 1 failed, 1 running" and then "  task 3: FAILED exit 1:0".
// `*failed` is set when there is such a task.
std::string summariseTasks(const std::string& job, const std::vector<TaskState>& given,
                           bool* failed) {
    *failed = false;
    std::vector<TaskState> tasks = given;
    // By number, because the tasks of the second source were appended after those of the first.
    std::sort(tasks.begin(), tasks.end(),
              [](const TaskState& a, const TaskState& b) { return a.task < b.task; });
    std::string s;
    // A single entry with a negative task is the job itself, not an array, and gets one line
    // without counts. Its exit code is left out when it is "0:0", the code of a success.
    if (tasks.size() == 1 && tasks[0].task < 0) {
        const TaskState& t = tasks[0];
        *failed = notCompleted(t.state);
        s = "job " + job + ": " + t.state;
        if (!t.reason.empty() && t.reason != "None") s += " (" + t.reason + ")";
        if (!t.exitCode.empty() && t.exitCode != "0:0") s += " exit " + t.exitCode;
        return s + "\n";
    }
    std::map<std::string, int> counts;
    for (const TaskState& t : tasks) ++counts[t.state];
    s = "job " + job + ": " + std::to_string(tasks.size()) + " tasks";
    // The usual states in the order a task goes through them, then any other.
    std::vector<std::string> order{"COMPLETED", "FAILED",    "CANCELLED", "TIMEOUT",
                                   "PREEMPTED", "NODE_FAIL", "RUNNING",   "COMPLETING",
                                   "PENDING",   "REQUEUED",  "SUSPENDED"};
    // A state missing from the list above is still counted, after the usual ones in alphabetical
    // order, so the parts add up to the total.
    for (const auto& [state, n] : counts)
        if (std::find(order.begin(), order.end(), state) == order.end()) order.push_back(state);
    std::string parts;
    for (const std::string& state : order) {
        auto it = counts.find(state);
        if (it == counts.end()) continue;
        std::string word = state;
        // The character is taken as unsigned because tolower is undefined for negative values.
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        parts += (parts.empty() ? "" : ", ") + std::to_string(it->second) + " " + word;
    }
    s += parts.empty() ? "\n" : ": " + parts + "\n";
    for (const TaskState& t : tasks) {
        if (!notCompleted(t.state)) continue;
        *failed = true;
        s += "  task " + std::to_string(t.task) + ": " + t.state;
        if (!t.reason.empty() && t.reason != "None") s += " (" + t.reason + ")";
        if (!t.exitCode.empty()) s += " exit " + t.exitCode;
        s += "\n";
    }
    return s;
}

}  // namespace sim
