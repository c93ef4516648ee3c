// The editor's sweep: the bot over a level given as text, run as a child process that the
// caller polls. The same figures as zestoria-sim run directly on the same seeds, a level the
// game refuses reported before any bot starts, and a cancel that leaves no process behind.

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/LevelFile.h"
#include "tests/support/Singletons.h"
#include "tools/editor/EditorSweep.h"
#include "tools/sim/Report.h"
#include "tools/sim/Run.h"

#ifndef ZESTORIA_SIM
#define ZESTORIA_SIM "zestoria-sim"
#endif

namespace {

std::string shippedLevel(int n) {
    const char* src = std::getenv("ZESTORIA_SOURCE");
    char name[32];
    std::snprintf(name, sizeof name, "/levels/level%03d.txt", n);
    return testsupport::readFile(std::string(src ? src : ".") + name);
}

// Polls until the sweep has finished or `seconds` of real time passed.
bool pollUntilFinished(editor::EditorSweep& sweep, double seconds, std::vector<int>* progress) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!sweep.finished()) {
        if (std::chrono::steady_clock::now() > end) return false;
        sweep.poll();
        if (progress && (progress->empty() || progress->back() != sweep.done()))
            progress->push_back(sweep.done());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The state letter of a process in /proc (R, S, Z, ...), 0 when there is none.
char processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 ? line[close + 2] : 0;
}

// Whether SIGKILL waits to be delivered to the process (its pending signal masks in /proc).
bool killPending(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const unsigned long long kill = 1ull << (SIGKILL - 1);
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
            if (std::strtoull(line.c_str() + 7, nullptr, 16) & kill) return true;
    return false;
}

// The processes whose parent is `parent`.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> out;
    DIR* proc = ::opendir("/proc");
    if (!proc) return out;
    while (dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (*end || pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            out.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
    return out;
}

class Sweep : public ::testing::Test {
  protected:
    void SetUp() override { testsupport::resetSingletons(); }
    void TearDown() override { testsupport::resetSingletons(); }
};

TEST_F(Sweep, GivesTheFiguresOfTheBotRunDirectlyOnTheSameSeeds) {
    const std::string text = shippedLevel(2);
    ASSERT_FALSE(text.empty());
    testsupport::TempDir dir("zsweep");
    testsupport::writeFile(dir / "levels/level002.txt", text);
    const std::string direct = std::string(ZESTORIA_SIM) +
                               " --range 2 --runs 4 --jobs 2 --seed 9 --quiet --level-dir " +
                               (dir / "levels") + " --out " + (dir / "out");
    ASSERT_EQ(std::system(direct.c_str()), 0) << direct;
    std::vector<sim::RunResult> runs;
    std::string why;
    ASSERT_TRUE(sim::readRuns(dir / "out/runs.csv", &runs, &why)) << why;
    const std::vector<sim::LevelSummary> levels = sim::summarise(runs);
    ASSERT_EQ(levels.size(), 1u);
    const sim::LevelSummary& expected = levels.front();

    editor::EditorSweep sweep;
    editor::SweepOptions options;
    options.levelText = text;
    options.level = 2;
    options.runs = 4;
    options.jobs = 2;
    options.seed = 9;
    options.simBinary = ZESTORIA_SIM;
    std::string error;
    ASSERT_TRUE(sweep.start(options, &error)) << error;
    // start() hands back at once: the bot runs beside the caller.
    EXPECT_TRUE(sweep.running());
    EXPECT_FALSE(sweep.finished());
    EXPECT_EQ(sweep.total(), 4);
    std::vector<int> progress;
    ASSERT_TRUE(pollUntilFinished(sweep, 120, &progress));
    EXPECT_EQ(sweep.error(), "");
    EXPECT_FALSE(sweep.running());
    EXPECT_EQ(sweep.done(), 4);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    const editor::SweepResult& r = sweep.result();
    EXPECT_EQ(r.runs, 4);
    EXPECT_EQ(r.wins, expected.wins);
    EXPECT_DOUBLE_EQ(r.winRate, expected.winRate);
    EXPECT_DOUBLE_EQ(r.movesMedian, expected.movesMedian);
    EXPECT_DOUBLE_EQ(r.movesBest5, expected.movesBest5);
    EXPECT_DOUBLE_EQ(r.bonusSeconds, expected.endSeconds);
    EXPECT_DOUBLE_EQ(r.shareMean, expected.share);
    EXPECT_EQ(r.limit, expected.limit);
    EXPECT_GT(r.limit, 0);
    ASSERT_EQ(r.movesUsed.size(), runs.size());
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(r.movesUsed[i], runs[i].movesUsed) << i;
    // Level 2's band: 1-10 win 95 % or more and use half their limit.
    EXPECT_DOUBLE_EQ(r.winLow, 0.95);
    EXPECT_DOUBLE_EQ(r.winHigh, 1.0);
    EXPECT_DOUBLE_EQ(r.minShare, 0.5);
}

// A level without a number plays as file 1 of its scratch folder and has no band.
TEST_F(Sweep, ALevelWithoutANumberHasNoBand) {
    testsupport::LevelFile level;
    level.limit = 20;
    level.targets = R"([{"candyType":0,"candyNum":4}])";
    editor::EditorSweep sweep;
    editor::SweepOptions options;
    options.levelText = level.json();
    options.runs = 2;
    options.jobs = 2;
    options.simBinary = ZESTORIA_SIM;
    std::string error;
    ASSERT_TRUE(sweep.start(options, &error)) << error;
    ASSERT_TRUE(pollUntilFinished(sweep, 120, nullptr));
    EXPECT_EQ(sweep.error(), "");
    EXPECT_EQ(sweep.result().runs, 2);
    EXPECT_EQ(sweep.result().limit, 20);
    EXPECT_EQ(sweep.result().movesUsed.size(), 2u);
    EXPECT_EQ(sweep.result().winLow, 0);
    EXPECT_EQ(sweep.result().winHigh, 0);
    EXPECT_EQ(sweep.result().minShare, 0);
}

TEST_F(Sweep, ALevelTheGameRefusesIsReportedWithoutStartingTheBot) {
    testsupport::LevelFile wide;
    wide.width = 12;
    struct Case {
        std::string text;
        int level;
        const char* message;
    };
    const Case cases[] = {
        {wide.json(), 30, "Level 30 could not be loaded: the board is 12 x 5"},
        {"{\"gameModeName\":", 4, "Level 4 could not be loaded: line 1, column 17"},
        {testsupport::LevelFile().json(), 251, "level 251 is outside 0 to 250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        editor::EditorSweep sweep;
        editor::SweepOptions options;
        options.levelText = c.text;
        options.level = c.level;
        options.simBinary = ZESTORIA_SIM;
        std::string error;
        EXPECT_FALSE(sweep.start(options, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(sweep.error(), error);
        EXPECT_TRUE(sweep.finished());
        EXPECT_FALSE(sweep.running());
        EXPECT_TRUE(childrenOf(::getpid()).empty());
    }
    // A bot that cannot be run is named.
    editor::EditorSweep sweep;
    editor::SweepOptions options;
    options.levelText = testsupport::LevelFile().json();
    options.simBinary = "/nonexistent/zestoria-sim";
    std::string error;
    EXPECT_FALSE(sweep.start(options, &error));
    EXPECT_NE(error.find("/nonexistent/zestoria-sim cannot be run"), std::string::npos) << error;
}

TEST_F(Sweep, CancelEndsTheBotAndEveryGameItStarted) {
    editor::EditorSweep sweep;
    editor::SweepOptions options;
    options.levelText = shippedLevel(120);
    options.level = 120;
    options.runs = 200;
    options.jobs = 2;
    options.simBinary = ZESTORIA_SIM;
    std::string error;
    ASSERT_TRUE(sweep.start(options, &error)) << error;
    // Wait until the bot has its games running.
    std::vector<pid_t> bots;
    std::vector<pid_t> games;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (games.size() < 2 && std::chrono::steady_clock::now() < end) {
        sweep.poll();
        bots = childrenOf(::getpid());
        games.clear();
        for (pid_t b : bots)
            for (pid_t g : childrenOf(b)) games.push_back(g);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(bots.size(), 1u);
    ASSERT_GE(games.size(), 2u);
    ASSERT_TRUE(sweep.running());
    sweep.cancel();
    EXPECT_FALSE(sweep.running());
    EXPECT_FALSE(sweep.finished());
    EXPECT_TRUE(childrenOf(::getpid()).empty());
    // Every game was killed with it (its group, not only the bot): at once each is gone, dead
    // or has the kill pending; a game left to see the end of its input would still run.
    for (pid_t g : games)
        EXPECT_TRUE(::kill(g, 0) != 0 || processState(g) == 'Z' || processState(g) == 'X' ||
                    killPending(g))
            << "game " << g << " was not killed";
}

}  // namespace
