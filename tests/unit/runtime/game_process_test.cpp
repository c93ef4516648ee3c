// The child-process library the tools and tests drive the game with, on small stand-ins for
// the game (the shell and cat): lines both ways, time limits, the end of output, kills, the
// quit that is not heeded, and the standard error file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "support/Files.h"
#include "tools/process/GameProcess.h"

namespace {

using zprocess::GameProcess;
using zprocess::Launch;

Launch shell(const std::string& script, const std::string& stderrPath = "") {
    return Launch{"/bin/sh", {"-c", script}, stderrPath, false};
}

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

TEST(GameProcess, AsksAndReadsOneJsonLineAPerCommand) {
    GameProcess p;
    ASSERT_TRUE(p.start(Launch{"/bin/cat", {}, "", false}));
    EXPECT_TRUE(p.running());
    std::string why;
    zprocess::Json j = p.ask(R"({"ok":true,"n":3})", 5000, &why);
    ASSERT_TRUE(j) << why;
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(j.get(), "ok")));
    EXPECT_FALSE(p.ask("not json", 5000, &why));
    EXPECT_EQ(why, "an answer that is not JSON");
    // cat ends at the end of its input: the quit line comes back, then the end.
    EXPECT_EQ(p.finish(5000), 0);
    EXPECT_FALSE(p.running());
}

TEST(GameProcess, ReadsLinesSplitAcrossWritesAndSeveralInOneWrite) {
    GameProcess p;
    ASSERT_TRUE(p.start(shell("printf 'a'; sleep 0.1; printf 'b\\nc\\nd'")));
    std::string line;
    ASSERT_TRUE(p.readLine(&line, 5000));
    EXPECT_EQ(line, "ab");
    ASSERT_TRUE(p.readLine(&line, 5000));
    EXPECT_EQ(line, "c");
    // A last piece without its newline is no line.
    std::string why;
    EXPECT_FALSE(p.readLine(&line, 5000, &why));
    EXPECT_EQ(why, "the game ended");
    EXPECT_EQ(p.wait(5000), 0);
}

// A limit of 0 takes the lines already written without waiting for more: how a caller that
// must never block (the editor's board checks) reads a child every frame.
TEST(GameProcess, ALimitOfZeroTakesWhatHasComeWithoutWaiting) {
    GameProcess p;
    ASSERT_TRUE(p.start(shell("printf 'one\\ntwo\\n'; sleep 5")));
    std::string line, why;
    auto t0 = std::chrono::steady_clock::now();
    while (secondsSince(t0) < 5 && !p.readLine(&line, 0, &why)) {
        EXPECT_EQ(why, "no answer in time");
        ::usleep(10000);
    }
    EXPECT_EQ(line, "one");
    ASSERT_TRUE(p.readLine(&line, 0, &why)) << why;
    EXPECT_EQ(line, "two");
    t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(p.readLine(&line, 0, &why));
    EXPECT_EQ(why, "no answer in time");
    EXPECT_LT(secondsSince(t0), 0.5);
    p.killWith(SIGKILL);
}

TEST(GameProcess, GivesUpOnASilentGameAtItsTimeLimit) {
    GameProcess p;
    ASSERT_TRUE(p.start(shell("sleep 30")));
    std::string line, why;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(p.readLine(&line, 200, &why));
    EXPECT_EQ(why, "no answer in time");
    EXPECT_GE(secondsSince(t0), 0.19);
    EXPECT_LT(secondsSince(t0), 10);
    EXPECT_EQ(p.wait(50), -1) << "still running";
    EXPECT_TRUE(p.running());
}

TEST(GameProcess, KillsAGameThatIgnoresItsQuitAfterTheGraceTime) {
    GameProcess p;
    // The stand-in neither reads its input nor ends.
    ASSERT_TRUE(p.start(shell("trap '' TERM; exec sleep 30")));
    const auto t0 = std::chrono::steady_clock::now();
    int status = p.finish(300);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(GameProcess::describe(status), "killed by signal 9");
    EXPECT_LT(secondsSince(t0), 10);
    EXPECT_FALSE(p.running());
    EXPECT_EQ(p.finish(300), 0) << "nothing left to end";
}

TEST(GameProcess, ReportsExitCodesSignalsAndAMissingBinary) {
    {
        GameProcess p;
        ASSERT_TRUE(p.start(shell("exit 3")));
        int status = p.wait(5000);
        EXPECT_EQ(GameProcess::describe(status), "exit code 3");
    }
    {
        GameProcess p;
        ASSERT_TRUE(p.start(shell("sleep 30")));
        int status = p.killWith(SIGTERM);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
        EXPECT_EQ(p.killWith(SIGTERM), -1) << "reaped once";
    }
    {
        GameProcess p;
        ASSERT_TRUE(p.start(Launch{"/nonexistent/zestoria", {}, "", false}));
        int status = p.wait(5000);
        EXPECT_EQ(GameProcess::describe(status), "exit code 127");
        std::string why;
        EXPECT_FALSE(p.ask("state", 1000, &why));
        EXPECT_EQ(why, "the game is not running");
    }
}

TEST(GameProcess, WritesStandardErrorToItsFile) {
    testsupport::TempDir dir("zprocess");
    const std::string err = dir / "err.log";
    {
        std::ofstream(err) << "an older run\n";
        GameProcess p;
        ASSERT_TRUE(p.start(shell("echo to-stderr >&2; echo to-stdout", err)));
        std::string line;
        ASSERT_TRUE(p.readLine(&line, 5000));
        EXPECT_EQ(line, "to-stdout");
        EXPECT_EQ(p.wait(5000), 0);
    }
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "to-stderr\n");
}

// The dummy drivers are a default: a driver the caller set is kept.
TEST(GameProcess, SetsTheDummyDriversOnlyWhenAskedAndNotOverAGivenOne) {
    const char* saved = std::getenv("SDL_VIDEODRIVER");
    const std::string keep = saved ? saved : "";
    auto driverSeen = [](bool dummy) {
        GameProcess p;
        Launch l = shell("echo \"[$SDL_VIDEODRIVER]\"");
        l.dummyDrivers = dummy;
        std::string line;
        if (!p.start(l) || !p.readLine(&line, 5000)) return std::string("(none)");
        return line;
    };
    ::unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(driverSeen(true), "[dummy]");
    EXPECT_EQ(driverSeen(false), "[]");
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_EQ(driverSeen(true), "[offscreen]");
    if (saved)
        ::setenv("SDL_VIDEODRIVER", keep.c_str(), 1);
    else
        ::unsetenv("SDL_VIDEODRIVER");
}

TEST(GameProcess, AddsItsEnvironmentEntriesOnlyWhereTheNameIsNotSet) {
    ::unsetenv("ZPROCESS_TEST_A");
    ::setenv("ZPROCESS_TEST_B", "given", 1);
    GameProcess p;
    Launch l = shell("echo \"[$ZPROCESS_TEST_A][$ZPROCESS_TEST_B][${ZPROCESS_TEST_C-unset}]\"");
    l.env = {"ZPROCESS_TEST_A=x=1", "ZPROCESS_TEST_B=ours", "ZPROCESS_TEST_C", "=no name"};
    std::string line;
    ASSERT_TRUE(p.start(l));
    ASSERT_TRUE(p.readLine(&line, 5000));
    // A value may hold '='; an entry without one, or without a name, is left out.
    EXPECT_EQ(line, "[x=1][given][unset]");
    ::unsetenv("ZPROCESS_TEST_B");
}

TEST(GameProcess, DrainsAllOutputToItsEnd) {
    GameProcess p;
    ASSERT_TRUE(p.start(shell("echo one; echo two")));
    std::string line;
    ASSERT_TRUE(p.readLine(&line, 5000));
    EXPECT_EQ(line, "one");
    EXPECT_EQ(p.drain(5000), "two\n");
    EXPECT_EQ(p.wait(5000), 0);
}

TEST(GameProcess, FindsTheRunningProgramAndItsFolder) {
    const std::string path = zprocess::selfPath("fallback");
    ASSERT_NE(path, "fallback") << "/proc/self/exe is readable here";
    EXPECT_EQ(path.substr(path.find_last_of('/') + 1), "test_runtime");
    EXPECT_EQ(zprocess::selfDir(), path.substr(0, path.find_last_of('/')));
    EXPECT_TRUE(std::ifstream(zprocess::selfDir() + "/test_runtime").good());
}

}  // namespace
