// Sweeps on Slurm: the sweep.txt each shard keeps, the shard checks of a merge, the sbatch
// commands of a submission and the reading of squeue, sacct and the job completion log.

#include "tools/sim/Sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Checks the bookkeeping of a sweep as plain text and argument lists; the replies of Slurm are
// fixed strings. The helpers describe one sweep (levels 1 to 20, 4 runs, seed 7), and what they
// leave unset shows up in the expected texts as the greedy player and think 1. That description is
// written and parsed back, compared between the shards of a merge, or turned into sbatch commands.
// The replies are parsed into task states, which may be merged and are then summed up in a text
// and a failed flag.
sim::SweepInfo shard(long index, long count) {
    sim::SweepInfo i;
    i.first = 1, i.last = 20, i.runs = 4, i.seed = 7;
    i.shardIndex = index, i.shardCount = count;
    return i;
}

// Marks the input as one that has a sweep description; without that flag the shard is not checked.
sim::ShardInput input(const std::string& path, const sim::SweepInfo& info) {
    sim::ShardInput in;
    in.path = path;
    in.hasInfo = true;
    in.info = info;
    return in;
}

// Puts each problem on a line of its own, so a whole list compares with one string and an empty
// list gives an empty one.
std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += x + "\n";
    return s;
}

// Covers both directions: a description with many fields set must survive formatting and parsing,
// and a broken text must be refused with a message that names its line.
TEST(SweepInfo, RoundTripsAndRefusesBrokenFiles) {
    sim::SweepInfo a = shard(3, 8);
    a.player = "random";
    a.think = "0.5";
    a.levelDir = "/shared/levels";
    a.fresh = true;
    a.game = "/shared/build/zestoria";
    sim::SweepInfo b;
    std::string error;
    ASSERT_TRUE(sim::parseSweepInfo(sim::formatSweepInfo(a), &b, &error)) << error;
    EXPECT_EQ(b.identity(), a.identity());
    EXPECT_TRUE(b.fresh);
    EXPECT_EQ(b.game, a.game);
    EXPECT_EQ(b.shardIndex, 3);
    EXPECT_EQ(b.shardCount, 8);

    // An index of -1 stands for the whole sweep rather than one shard, and the count is kept
    // beside it. The target still holds index 3 from the first parse, so the -1 must really be
    // written over it.
    sim::SweepInfo whole = a;
    whole.shardIndex = -1;
    ASSERT_TRUE(sim::parseSweepInfo(sim::formatSweepInfo(whole), &b, &error)) << error;
    EXPECT_EQ(b.shardIndex, -1);
    EXPECT_EQ(b.shardCount, 8);

    struct Case {
        const char* text;
        const char* error;
    };
    // Lines count from 1, and a key that is absent has no line to name. Shard 8/8 is refused
    // because the indexes of eight shards run from 0 to 7. The last two texts lack other keys as
    // well, but the bad line is what gets reported.
    for (const Case& c : std::vector<Case>{
             {"range=1-20\nruns=4\nplayer=greedy\nseed=1\n", "no shard"},
             {"range=1-20\nruns=4\nplayer=greedy\nseed=1\nshard=8/8\n", "line 5: shard is not I/N"},
             {"range=20-1\nruns=4\nplayer=greedy\nseed=1\nshard=0/1\n", "line 1: range is not A-B"},
             {"range=1-20\nruns=x\n", "line 2: runs is not a number"},
             {"range=1-20\nnonsense\n", "line 2: not key=value"},
         }) {
        // Cleared so that a message left from the case before cannot pass for this one.
        error.clear();
        EXPECT_FALSE(sim::parseSweepInfo(c.text, &b, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(MergeShards, AWholeSweepPassesInAnyOrder) {
    std::vector<sim::ShardInput> in{input("s/2", shard(2, 3)), input("s/0", shard(0, 3)),
                                    input("s/1", shard(1, 3))};
    // With 0 the number of shards comes from the shards themselves; the next line gives it from
    // outside, and both must agree.
    EXPECT_EQ(joined(sim::shardProblems(in, 0)), "");
    EXPECT_EQ(joined(sim::shardProblems(in, 3)), "");
}

TEST(MergeShards, NamesTheShardMissingGivenTwiceOrOfAnotherSweep) {
    // Differs from the others in its seed, which is enough to make it another sweep.
    sim::SweepInfo other = shard(1, 4);
    other.seed = 8;
    // A game kept for several runs plays differently from a fresh one for each.
    sim::SweepInfo fresh = shard(1, 2);
    fresh.fresh = true;
    struct Case {
        const char* what;
        std::vector<sim::ShardInput> inputs;
        // The number of shards asked for, or 0 to take it from the inputs. With no inputs at all
        // it has to be given, since nothing else tells how many are missing.
        long expected;
        std::string problems;
    };
    // The first input sets the sweep and the split that the others are held against. A shard that
    // does not fit leaves its place empty: shard 1 of 3 beside shard 0 of 2 is reported itself,
    // and shard 1 of 2 is then reported missing as well.
    const std::vector<Case> cases{
        {"a shard missing",
         {input("s/0", shard(0, 4)), input("s/1", shard(1, 4)), input("s/3", shard(3, 4))},
         0,
         "shard 2 of 4 is missing\n"},
        {"the count from --shards: the last two missing",
         {input("s/0", shard(0, 4)), input("s/1", shard(1, 4))},
         4,
         "shard 2 of 4 is missing\nshard 3 of 4 is missing\n"},
        {"a shard given twice",
         {input("s/0", shard(0, 2)), input("s/1", shard(1, 2)), input("t/1", shard(1, 2))},
         0,
         "shard 1 of 2 is given 2 times: s/1 t/1\n"},
        {"a shard of a split in another number",
         {input("s/0", shard(0, 2)), input("s/1", shard(1, 3))},
         0,
         "s/1 is shard 1 of 3, not of 2\nshard 1 of 2 is missing\n"},
        {"a shard of another sweep",
         {input("s/0", shard(0, 4)), input("x/1", other), input("s/2", shard(2, 4)),
          input("s/3", shard(3, 4))},
         0,
         "x/1 is a shard of another sweep (range 1-20, 4 runs, greedy, seed 8, think 1) than "
         "s/0 (range 1-20, 4 runs, greedy, seed 7, think 1)\nshard 1 of 4 is missing\n"},
        {"fresh games and kept ones",
         {input("s/0", shard(0, 2)), input("f/1", fresh)},
         0,
         "f/1 is a shard of another sweep (range 1-20, 4 runs, greedy, seed 7, think 1, fresh "
         "games) than s/0 (range 1-20, 4 runs, greedy, seed 7, think 1)\nshard 1 of 2 is "
         "missing\n"},
        {"no shard there at all", {}, 2, "shard 0 of 2 is missing\nshard 1 of 2 is missing\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joined(sim::shardProblems(c.inputs, c.expected)), c.problems) << c.what;
}

// Neither input may raise a problem: the same folder twice without a description, and a merged
// sweep with index -1, which must not be taken for one of eight shards with seven missing.
TEST(MergeShards, FoldersWithoutASweepFileAreNotChecked) {
    sim::ShardInput old;
    old.path = "old/runs.csv";
    EXPECT_EQ(joined(sim::shardProblems({old, old}, 0)), "");
    sim::SweepInfo whole = shard(0, 8);
    whole.shardIndex = -1;
    EXPECT_EQ(joined(sim::shardProblems({input("merged", whole)}, 0)), "");
}

// The output folder has a space in its name on purpose, so the expected commands show that a path
// stays one argument.
sim::SubmitOptions options() {
    sim::SubmitOptions o;
    o.sweep = shard(0, 8);
    o.out = "/shared/sweep 1";
    o.sim = "/shared/build/tools/zestoria-sim";
    o.script = "/shared/tools/sim/slurm/sweep.sbatch";
    o.play = {"--range", "1-20", "--runs", "4", "--seed", "7"};
    return o;
}

// The command is a list of arguments and not a shell line, so the extra argument with a semicolon
// and spaces must come out as one element. Options for sbatch stand before the script, because
// sbatch passes whatever follows the script on to it. Eight shards give the array 0-7, and sbatch
// fills in %A and %a with the array's job id and the task's index.
TEST(SubmitCommands, TheArrayJobIsOneArgumentAnElement) {
    sim::SubmitOptions o = options();
    o.cpusPerTask = 4;
    o.partition = "short";
    o.sbatchArgs = {"--account=levels; rm -rf /"};
    const std::vector<std::string> expected{"sbatch",
                                            "--parsable",
                                            "--job-name=zestoria-sweep",
                                            "--array=0-7",
                                            "--cpus-per-task=4",
                                            "--output=/shared/sweep 1/slurm/task-%A_%a.out",
                                            "--partition=short",
                                            "--account=levels; rm -rf /",
                                            "/shared/tools/sim/slurm/sweep.sbatch",
                                            "task",
                                            "/shared/build/tools/zestoria-sim",
                                            "/shared/sweep 1",
                                            "8",
                                            "--range",
                                            "1-20",
                                            "--runs",
                                            "4",
                                            "--seed",
                                            "7"};
    EXPECT_EQ(sim::arrayCommand(o), expected);
}

// The dependency afterany lets the merge start once every task has ended, failed ones included, so
// a failed task does not hold it back for good.
TEST(SubmitCommands, TheMergeWaitsForTheWholeArrayAndListsEveryShard) {
    sim::SubmitOptions o = options();
    o.sweep.shardCount = 3;
    // sbatch reads a percent sign in --output as the start of a pattern, so it is doubled there
    // and there alone; --out and the shard folders keep the plain path.
    o.out = "/data/100%";
    o.mergeArgs = {"--band", "20-80"};
    const std::vector<std::string> expected{"sbatch",
                                            "--parsable",
                                            "--job-name=zestoria-merge",
                                            "--dependency=afterany:4242",
                                            "--cpus-per-task=1",
                                            "--output=/data/100%%/slurm/merge-%j.out",
                                            "/shared/tools/sim/slurm/sweep.sbatch",
                                            "merge",
                                            "/shared/build/tools/zestoria-sim",
                                            "--out",
                                            "/data/100%",
                                            "--shards",
                                            "3",
                                            "--band",
                                            "20-80",
                                            "/data/100%/shards/shard-0",
                                            "/data/100%/shards/shard-1",
                                            "/data/100%/shards/shard-2"};
    // The id is that of the array job, which therefore has to be submitted first.
    EXPECT_EQ(sim::mergeCommand(o, "4242"), expected);
}

TEST(SubmitCommands, ARerunIsAnArrayOfTheGivenShards) {
    sim::SubmitOptions o = options();
    // The 8 is the number of shards, which bounds the indexes. The result is sorted and without
    // repeats: 5,3-4,3 becomes 3, 4, 5.
    ASSERT_TRUE(sim::parseShardList("5,3-4,3", 8, &o.onlyShards));
    EXPECT_EQ(sim::arraySpec(o), "3,4,5");
    // Element 3 is the --array option, after sbatch, --parsable and the job name.
    EXPECT_EQ(sim::arrayCommand(o)[3], "--array=3,4,5");
    // The merge still takes every shard of the sweep.
    std::vector<std::string> merge = sim::mergeCommand(o, "9");
    EXPECT_EQ(merge.back(), "/shared/sweep 1/shards/shard-7");
    // The one "8" is the value of --shards: the full count, not the three shards that are run
    // again.
    EXPECT_EQ(std::count(merge.begin(), merge.end(), "8"), 1);

    std::vector<long> list;
    // In turn: an index past the last shard, an empty text, an empty item, a negative number, a
    // range that runs backwards, a letter and a trailing space.
    for (const char* bad : {"8", "", "1,,2", "-1", "3-1", "a", "2 "})
        EXPECT_FALSE(sim::parseShardList(bad, 8, &list)) << bad;
}

// With --parsable sbatch prints the id, followed on some setups by a semicolon and the cluster's
// name. Anything else must give an empty id, so that an error text is never used as one.
TEST(SubmitCommands, ReadsTheJobIdOfSbatch) {
    EXPECT_EQ(sim::parsableJobId("123\n"), "123");
    EXPECT_EQ(sim::parsableJobId("123;cluster\n"), "123");
    EXPECT_EQ(sim::parsableJobId(""), "");
    EXPECT_EQ(sim::parsableJobId("sbatch: error: Batch job submission failed\n"), "");
}

TEST(SweepStatus, ReadsSqueueWithPendingRanges) {
    // One pending line can stand for many tasks: [5-7,9%2] is the tasks 5, 6, 7 and 9, while %2
    // limits how many run at once and is no task.
    const std::string text =
        "12_[5-7,9%2]|PENDING|Resources\n"
        "12_3|RUNNING|None\n"
        "12_1|FAILED|NonZeroExitCode\n"
        "12_0|COMPLETED|None\n"
        "120_0|RUNNING|None\n"  // another job, with the same leading digits
        "13|PENDING|Dependency\n";
    std::vector<sim::TaskState> t = sim::parseSqueue(text, "12");
    // Four pending tasks and three single ones; 120_0 must not match job 12.
    ASSERT_EQ(t.size(), 7u);
    std::vector<long> pending;
    for (const sim::TaskState& s : t)
        if (s.state == "PENDING") pending.push_back(s.task);
    EXPECT_EQ(pending, (std::vector<long>{5, 6, 7, 9}));
    bool failed = false;
    // The counts follow a fixed order, not that of the input, and of these states only the failed
    // one gets a line of its own.
    EXPECT_EQ(sim::summariseTasks("12", t, &failed),
              "job 12: 7 tasks: 1 completed, 1 failed, 1 running, 4 pending\n"
              "  task 1: FAILED (NonZeroExitCode)\n");
    EXPECT_TRUE(failed);

    std::vector<sim::TaskState> merge = sim::parseSqueue(text, "13");
    ASSERT_EQ(merge.size(), 1u);
    // A job without task numbers is summed up by its state alone, without counts.
    EXPECT_EQ(sim::summariseTasks("13", merge, &failed), "job 13: PENDING (Dependency)\n");
    // The flag is still true from job 12, so the call must set it back itself.
    EXPECT_FALSE(failed);
}

// The state decides what counts as failed, not the exit code: task 2 timed out with 0:0 and is
// still listed. "CANCELLED by 0" is cut down to its first word.
TEST(SweepStatus, ReadsSacctAndTheCompletionLog) {
    std::vector<sim::TaskState> a = sim::parseSacct(
        "12_0|COMPLETED|0:0\n12_1|CANCELLED by "
        "0|0:15\n12_2|TIMEOUT|0:0\n12_3|OUT_OF_MEMORY|0:125\n",
        "12");
    bool failed = false;
    EXPECT_EQ(sim::summariseTasks("12", a, &failed),
              "job 12: 4 tasks: 1 completed, 1 cancelled, 1 timeout, 1 out_of_memory\n"
              "  task 1: CANCELLED exit 0:15\n  task 2: TIMEOUT exit 0:0\n"
              "  task 3: OUT_OF_MEMORY exit 0:125\n");
    EXPECT_TRUE(failed);

    // jobcomp/filetxt: the array's last task carries the array's own id as its JobId; a task
    // run again has a later line.
    const std::string log =
        "JobId=5 UserId=root(0) Name=zestoria-sweep JobState=FAILED ArrayJobId=1 ArrayTaskId=2 "
        "DerivedExitCode=0:0 ExitCode=1:0\n"
        "JobId=1 UserId=root(0) Name=zestoria-sweep JobState=COMPLETED ArrayJobId=1 "
        "ArrayTaskId=3 ExitCode=0:0\n"
        "JobId=2 UserId=root(0) Name=zestoria-merge JobState=FAILED ExitCode=1:0\n"
        "JobId=5 UserId=root(0) Name=zestoria-sweep JobState=COMPLETED ArrayJobId=1 "
        "ArrayTaskId=2 ExitCode=0:0\n"
        "JobId=6 JobState=COMPLETED ArrayJobId=11 ArrayTaskId=0 ExitCode=0:0\n";
    // Array tasks are found by ArrayJobId, matched whole, so array 11 stays out. Task 2 has two
    // lines and the later, completed one holds; with task 3 that makes two tasks.
    std::vector<sim::TaskState> c = sim::parseJobcomp(log, "1");
    EXPECT_EQ(sim::summariseTasks("1", c, &failed), "job 1: 2 tasks: 2 completed\n");
    EXPECT_FALSE(failed);
    // The merge job is in no array, so here its own JobId has to match.
    std::vector<sim::TaskState> m = sim::parseJobcomp(log, "2");
    EXPECT_EQ(sim::summariseTasks("2", m, &failed), "job 2: FAILED exit 1:0\n");
    EXPECT_TRUE(failed);
}

// Each source knows something the other lacks: squeue the reason for task 2, the log its exit code
// and the whole of task 1. Merged, task 2 is still one task, with the reason and the code on the
// same line.
TEST(SweepStatus, SqueueWinsAndTheLogAddsExitCodesAndOlderTasks) {
    std::vector<sim::TaskState> live = sim::parseSqueue("1_2|FAILED|NonZeroExitCode\n", "1");
    std::vector<sim::TaskState> log = sim::parseJobcomp(
        "JobId=5 JobState=FAILED ArrayJobId=1 ArrayTaskId=2 ExitCode=3:0\n"
        "JobId=4 JobState=COMPLETED ArrayJobId=1 ArrayTaskId=1 ExitCode=0:0\n",
        "1");
    bool failed = false;
    // The live states go first and the log second; the two arguments have the same type, so
    // swapping them would still compile.
    EXPECT_EQ(sim::summariseTasks("1", sim::mergeTaskStates(live, log), &failed),
              "job 1: 2 tasks: 1 completed, 1 failed\n  task 2: FAILED (NonZeroExitCode) exit "
              "3:0\n");
}

}  // namespace
