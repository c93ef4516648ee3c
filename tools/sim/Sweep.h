#pragma once
// Sweeps split into shards and run on a Slurm cluster: the description of a sweep each shard
// keeps beside its runs (sweep.txt), the checks a merge makes on its shards, the sbatch commands
// of a submission and the reading of the scheduler's answers for `status`.

#include <map>
#include <string>
#include <vector>

namespace sim {

// What makes two shards parts of the same sweep, and which part each one is.
struct SweepInfo {
    int first = 1, last = 250;
    long runs = 10;
    std::string player = "greedy";
    unsigned long long seed = 1;
    std::string think = "1";
    std::string levelDir;
    bool fresh = false;  // a new game process for every run
    std::string game;    // the game binary given (not part of the identity: a rerun may differ)
    long shardIndex = 0, shardCount = 1;  // shardIndex -1: the whole sweep of shardCount shards

    // Everything but the shard, as one line to compare and to show.
    std::string identity() const;
};

// sweep.txt: one key=value a line (range, runs, player, seed, think, level-dir, fresh, game,
// and shard=I/N
// for a shard or shards=N for a whole sweep submitted in N shards).
std::string formatSweepInfo(const SweepInfo& info);
// False with the reason when a line is not understood or a key is missing.
bool parseSweepInfo(const std::string& text, SweepInfo* info, std::string* error);

// A folder (or runs.csv) given to merge; `hasInfo` when its sweep.txt was read.
struct ShardInput {
    std::string path;
    bool hasInfo = false;
    SweepInfo info;
};

// The reasons a merge refuses these shards: shards of different sweeps, a shard missing
// (`expected` > 0 is the number of shards the sweep was split in; 0 takes it from the shards),
// a shard given twice, a shard number out of range. Empty when they make one whole sweep.
// Inputs without a sweep.txt (older sweeps), or of a whole sweep, are not checked here.
std::vector<std::string> shardProblems(const std::vector<ShardInput>& inputs, long expected);

// The options of a sweep submitted to Slurm.
struct SubmitOptions {
    SweepInfo sweep;                // the sweep (shardCount = number of array tasks)
    std::vector<std::string> play;  // the play options passed to every task, in order
    std::string out;                // the sweep's folder (absolute): shards/, slurm/, the merge
    std::vector<long> onlyShards;   // a rerun of these shards only; empty: all of them
    std::string sim;                // zestoria-sim as the nodes run it
    std::string script;             // the array job script (sweep.sbatch)
    std::string sbatch = "sbatch";
    long cpusPerTask = 1;
    std::string partition, time;
    std::vector<std::string> sbatchArgs;  // passed on to both sbatch commands
    std::vector<std::string> mergeArgs;   // passed on to merge (--band)
};

// "0-7", or "3,5" for a rerun of shards 3 and 5.
std::string arraySpec(const SubmitOptions& o);
// The folder of shard i of the sweep in `out`.
std::string shardFolder(const std::string& out, long i);
// The argv of the sbatch command of the array job, and of the merge job that waits for
// `arrayJob` (afterany: it runs whatever the tasks' outcome, and refuses when a shard is
// missing). No shell is involved: every argument is one element.
std::vector<std::string> arrayCommand(const SubmitOptions& o);
std::vector<std::string> mergeCommand(const SubmitOptions& o, const std::string& arrayJob);
// The job id of sbatch --parsable's answer ("123" or "123;cluster"); "" when there is none.
std::string parsableJobId(const std::string& answer);

// A list of shard numbers, "3" or "1,4,7" or "2-5"; false when one is not below `count`.
bool parseShardList(const std::string& s, long count, std::vector<long>* out);

// One task (or a whole job) as the scheduler reports it.
struct TaskState {
    std::string id;     // "12_3", "12" (a job without an array), "12_[4-7]" pending tasks
    long task = -1;     // the array index; -1 for a job that is not an array task
    std::string state;  // PENDING, RUNNING, COMPLETED, FAILED, CANCELLED, TIMEOUT, ...
    std::string reason, exitCode;
};

// squeue -h -t all -o '%i|%T|%r' for one job: pending ranges ("12_[4-7,9%2]") are expanded into
// one entry per task.
std::vector<TaskState> parseSqueue(const std::string& text, const std::string& job);
// sacct -n -P -X -o JobID,State,ExitCode: "12_3|FAILED|1:0"; "CANCELLED by 0" is CANCELLED.
std::vector<TaskState> parseSacct(const std::string& text, const std::string& job);
// The job completion log of jobcomp/filetxt: one line per finished job, fields "Key=Value".
std::vector<TaskState> parseJobcomp(const std::string& text, const std::string& job);

// The summary `status` prints: counts by state, and one line for each task that did not
// complete. `failed` is set when a task failed, was cancelled, timed out or was pre-empted.
std::string summariseTasks(const std::string& job, const std::vector<TaskState>& tasks,
                           bool* failed);
// Merges two reports of the same tasks, the first winning (squeue knows live tasks better than
// the completion log).
std::vector<TaskState> mergeTaskStates(const std::vector<TaskState>& first,
                                       const std::vector<TaskState>& second);

}  // namespace sim
