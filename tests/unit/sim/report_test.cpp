// The sweep's pacing figures: the share of the limit a run used, the seconds from the goals met
// to the result, their per-level summary, the bands' medians and the runs.csv round trip.

#include "tools/sim/Report.h"

#include <cJSON.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Builds run results by hand and compares the figures computed from them with exact numbers, so no
// game is played. A run goes to the share of a single run, to the summary per level and, through
// runs.csv or levels.json in the test's temporary folder, out and back in. Level summaries in turn
// feed the figures per band. The helper that makes a run gives it the cause "limit" for any fail,
// and its end seconds stay 0 unless the caller sets them.
sim::RunResult run(int level, int mode, const std::string& outcome, int limit, int left, int moves,
                   double end = 0) {
    sim::RunResult r;
    r.level = level;
    r.mode = mode;
    r.outcome = outcome;
    r.cause = outcome == "fail" ? "limit" : "";
    r.limit = limit;
    r.left = left;
    r.movesUsed = moves;
    r.endSeconds = end;
    return r;
}

// In the rows of modes 1 and 3 the moves used equal the limit less what is left (20 - 12 = 8), so
// the timed rows are the ones that tell the two apart: (60 - 15) / 60 = 0.75, where 30 moves would
// give 0.5.
TEST(PacingFigures, ShareUsedOfEachKindOfRun) {
    struct Case {
        const char* what;
        sim::RunResult r;
        // A real share here lies between 0 and 1; -1 means the run has none.
        double share;
    };
    // A fail counts as the whole limit whatever it used: the row with 7 of 20 moves expects 1, not
    // 0.35.
    const std::vector<Case> cases{
        {"won on moves: moves used over the limit", run(1, 1, "win", 20, 12, 8), 0.4},
        {"ice and dirt count moves too", run(1, 3, "win", 30, 6, 24), 0.8},
        {"timed: seconds used, not moves", run(1, 2, "win", 60, 15, 30), 0.75},
        {"timed ice", run(1, 4, "win", 90, 0, 40), 1.0},
        {"lost on the limit", run(1, 1, "fail", 20, 0, 20), 1.0},
        {"lost to a failed shuffle with moves left", run(1, 1, "fail", 20, 0, 7), 1.0},
        {"a crash has no share", run(1, 1, "crash", 20, 0, 3), -1},
        {"a stall has no share", run(1, 1, "stall", 20, 0, 3), -1},
        {"a win without a recorded limit has none", run(1, 1, "win", 0, 0, 3), -1},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(sim::shareUsed(c.r), c.share) << c.what;
}

// The median needs sorting, as the wins end at 40, 12.5 and 30 in that order. The 99s on the loss
// and the crash would move it from 30 to 40 if they were counted.
TEST(PacingFigures, LevelSummaryAveragesSharesAndTakesTheMedianEndOfTheWins) {
    // Level 3: wins using 5, 10 and 15 of 20 moves, a loss and a crash; the loss counts 1, the
    // crash nothing: (0.25 + 0.5 + 0.75 + 1) / 4. The end seconds are those of the wins only.
    std::vector<sim::RunResult> runs{
        run(3, 1, "win", 20, 15, 5, 40.0),   run(3, 1, "win", 20, 10, 10, 12.5),
        run(3, 1, "win", 20, 5, 15, 30.0),   run(3, 1, "fail", 20, 0, 20, 99.0),
        run(3, 1, "crash", 20, 0, 2, 99.0),  run(4, 2, "win", 100, 30, 9, 7.0),
        run(4, 2, "fail", 100, 0, 30, 99.0),
    };
    std::vector<sim::LevelSummary> s = sim::summarise(runs);
    // Stops the test here on a wrong count, before s[1] could be read past the end.
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].limit, 20);
    EXPECT_DOUBLE_EQ(s[0].share, 0.625);
    EXPECT_DOUBLE_EQ(s[0].endSeconds, 30.0);
    EXPECT_EQ(s[1].limit, 100);
    // Level 4 is timed: its win used 100 - 30 = 70 of 100 seconds, its 9 moves do not matter, and
    // the loss adds 1.
    EXPECT_DOUBLE_EQ(s[1].share, (0.7 + 1.0) / 2);
    EXPECT_DOUBLE_EQ(s[1].endSeconds, 7.0);
}

// The levels tried are the first and last of each band, so a bound that is off by one shows up.
TEST(PacingFigures, BandsHoldTheirLevelsAndGiveTheMedianShare) {
    struct Case {
        int level, first;
        double winLow, winHigh, shareLow;
    };
    const std::vector<sim::Band> bands = sim::targetBands();
    for (const Case& c : std::vector<Case>{{1, 1, 0.95, 1.0, 0.5},
                                           {10, 1, 0.95, 1.0, 0.5},
                                           {11, 11, 0.70, 1.0, 0.6},
                                           {60, 11, 0.70, 1.0, 0.6},
                                           {61, 61, 0.25, 0.95, 0.7},
                                           {250, 61, 0.25, 0.95, 0.7}}) {
        sim::Band b = sim::bandOf(bands, c.level);
        EXPECT_EQ(b.first, c.first) << c.level;
        EXPECT_DOUBLE_EQ(b.winLow, c.winLow) << c.level;
        EXPECT_DOUBLE_EQ(b.winHigh, c.winHigh) << c.level;
        EXPECT_DOUBLE_EQ(b.shareLow, c.shareLow) << c.level;
    }
    // A level outside the bands still gets a band back, one whose share target of 0 asks for
    // nothing.
    EXPECT_DOUBLE_EQ(sim::bandOf(bands, 251).shareLow, 0) << "no band, no target";

    // Levels 1-3 (win 100 %, 90 %, 100 %; shares 0.2, 0.6, 0.5) and level 11 alone.
    std::vector<sim::LevelSummary> levels(4);
    const double win[] = {1.0, 0.9, 1.0, 0.8}, share[] = {0.2, 0.6, 0.5, 0.65},
                 end[] = {50, 10, 20, 4};
    const int number[] = {1, 2, 3, 11};
    for (int i = 0; i < 4; ++i) {
        // Just the fields that the band figures are checked on are set; the rest keep their
        // defaults.
        levels[i].level = number[i];
        levels[i].winRate = win[i];
        levels[i].share = share[i];
        levels[i].endSeconds = end[i];
    }
    std::vector<sim::BandResult> r = sim::bandResults(levels, bands);
    // Bands without levels are left out, so an index into the results is not an index into the
    // bands.
    ASSERT_EQ(r.size(), 2u) << "the band of 61-250 holds no level here";
    EXPECT_EQ(r[0].levels, 3);
    // Level 2 wins 0.9, below the 0.95 of its band; a rate of 1.0 equals the upper bound and still
    // counts.
    EXPECT_EQ(r[0].winInBand, 2);
    EXPECT_DOUBLE_EQ(r[0].shareMedian, 0.5);
    // The median of 50, 10 and 20 is 20; the mean would be about 26.7.
    EXPECT_DOUBLE_EQ(r[0].endMedian, 20);
    EXPECT_EQ(r[1].levels, 1);
    EXPECT_EQ(r[1].winInBand, 1);
    EXPECT_DOUBLE_EQ(r[1].shareMedian, 0.65);
}

TEST(PacingFigures, RunsKeepTheirLimitAndEndThroughRunsCsv) {
    const std::string path = ::testing::TempDir() + "pacing_runs.csv";
    std::vector<sim::RunResult> runs{run(7, 2, "win", 85, 20, 31, 12.25),
                                     run(7, 2, "fail", 85, 0, 50)};
    std::string error;
    ASSERT_TRUE(sim::writeRuns(path, runs, &error)) << error;
    std::vector<sim::RunResult> back;
    ASSERT_TRUE(sim::readRuns(path, &back, &error)) << error;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].limit, 85);
    EXPECT_DOUBLE_EQ(back[0].endSeconds, 12.25);
    // Worked out from the values read back, (85 - 20) / 85, so the mode, outcome, limit and
    // seconds left must all have survived the file.
    EXPECT_DOUBLE_EQ(sim::shareUsed(back[0]), 65.0 / 85);

    // A runs.csv of the earlier fourteen columns still reads, without limits.
    {
        // Replaces the file just read. The block closes the stream, so the row is on disk before
        // it is read again.
        std::ofstream old(path, std::ios::trunc);
        old << "level,run,seed,player,mode,outcome,cause,stars,left,moves_used,bonus,score,"
               "duration,real_seconds\n"
               "5,1,400001,greedy,1,win,,3,20,9,100,5000,70.5,0.2\n";
    }
    // Emptied first, so the size checked below is that of this read alone.
    back.clear();
    ASSERT_TRUE(sim::readRuns(path, &back, &error)) << error;
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].limit, 0);
    // The missing limit reads as 0, which must give no share rather than a division by zero.
    EXPECT_DOUBLE_EQ(sim::shareUsed(back[0]), -1);
    std::remove(path.c_str());
}

// A path gets into the lost replays when the run is a fail and the path is not empty, and the
// paths keep the order of the runs.
TEST(RunReplays, TheLostRunsReplaysAreListedPerLevelAndKeptThroughRunsCsv) {
    // Takes the run by value and hands back the changed copy, so it can wrap a call in the list
    // below.
    auto with = [](sim::RunResult r, const std::string& replay) {
        r.replay = replay;
        return r;
    };
    // Level 2: two losses with replays, one without (the game wrote none), a stall with one
    // (kept, but not a lost run), a win; level 5: a win only.
    std::vector<sim::RunResult> runs{
        with(run(2, 1, "fail", 10, 0, 10), "/r/level-2-run-0-fail.json"),
        with(run(2, 1, "win", 10, 3, 7), ""),
        with(run(2, 1, "stall", 10, 0, 4), "/r/level-2-run-2-stall.json"),
        with(run(2, 1, "fail", 10, 0, 10), ""),
        with(run(2, 1, "fail", 10, 0, 10), "/r/level-2-run-4-fail.json"),
        run(5, 1, "win", 10, 3, 7),
    };
    std::vector<sim::LevelSummary> s = sim::summarise(runs);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].lostReplays, (std::vector<std::string>{"/r/level-2-run-0-fail.json",
                                                          "/r/level-2-run-4-fail.json"}));
    EXPECT_TRUE(s[1].lostReplays.empty());

    const std::string dir = ::testing::TempDir() + "replay_report";
    std::string error;
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(sim::writeReport(dir, runs, sim::targetBands(), &error)) << error;
    std::ifstream in(dir + "/levels.json");
    // The extra parentheses round the first iterator keep this from being read as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    cJSON* levels = cJSON_Parse(text.c_str());
    ASSERT_TRUE(cJSON_IsArray(levels)) << text;
    // Points into the parsed tree, so it may be used only until the tree is deleted below.
    const cJSON* two = cJSON_GetObjectItem(cJSON_GetArrayItem(levels, 0), "replays");
    ASSERT_EQ(cJSON_GetArraySize(two), 2) << text;
    EXPECT_STREQ(cJSON_GetArrayItem(two, 0)->valuestring, "/r/level-2-run-0-fail.json");
    EXPECT_STREQ(cJSON_GetArrayItem(two, 1)->valuestring, "/r/level-2-run-4-fail.json");
    EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(cJSON_GetArrayItem(levels, 1), "replays")), 0);
    cJSON_Delete(levels);

    // A merge reads the replays back from the shards' runs.csv.
    const std::string path = dir + "/runs.csv";
    ASSERT_TRUE(sim::writeRuns(path, runs, &error)) << error;
    std::vector<sim::RunResult> back;
    ASSERT_TRUE(sim::readRuns(path, &back, &error)) << error;
    // The sizes must agree before the loop indexes both lists. Runs without a replay must come
    // back with an empty path too.
    ASSERT_EQ(back.size(), runs.size());
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(back[i].replay, runs[i].replay) << i;
}

}  // namespace
