// The zestoria binary end to end: command line and an automation session over pipes.

#include <SDL.h>
#include <SDL_image.h>
#include <cJSON.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// A file that cannot be opened reads as an empty string, so callers need no check of their own.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

using testsupport::Child;

// Each test runs the program named by ZESTORIA_BINARY as a child process and keeps its data,
// scripts, screenshots and stderr in a temporary directory of its own. Commands go in through
// start() and ask(), and the tests judge the replies, the exit code and the files left behind.
class Binary : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* bin = std::getenv("ZESTORIA_BINARY");
        ASSERT_TRUE(bin && *bin) << "ZESTORIA_BINARY is not set (run the tests through ctest)";
        m_binary = bin;
        std::string tmpl = (std::filesystem::temp_directory_path() / "ze-binary-XXXXXX").string();
        // mkdtemp() overwrites the X characters in place, so it needs the writable buffer, and
        // tmpl holds the real path only after the call.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override {
        // The child's log has to be printed before the directory that holds it is removed.
        if (HasFailure()) std::cerr << "--- stderr of zestoria:\n" << readAll(errPath()) << "---\n";
        // With an error_code, remove_all() reports a failed cleanup there instead of throwing out
        // of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string errPath() const { return m_dir + "/stderr.log"; }
    std::unique_ptr<Child> start(std::vector<std::string> args) {
        args.insert(args.begin(), m_binary);
        auto c = std::make_unique<Child>(args, errPath());
        EXPECT_TRUE(c->started());
        return c;
    }
    // One command line is answered by one line of JSON, and the two are matched only by order, so
    // a stray reply would shift all later ones. If no reply comes or it doesn't parse, the result
    // is a null Json, which num(), isOk() and isError() accept.
    Json ask(Child& c, const std::string& line) {
        EXPECT_TRUE(c.send(line)) << line;
        std::string reply = c.readLine();
        Json j(cJSON_Parse(reply.c_str()), cJSON_Delete);
        EXPECT_TRUE(j) << line << " → " << (reply.empty() ? "(no reply)" : reply);
        return j;
    }
    // A missing or non-numeric value fails the test here and yields -1e300, a number far from any
    // expected one, so the caller can go on without touching a null item.
    static double num(const Json& j, const char* key) {
        cJSON* item = j ? cJSON_GetObjectItemCaseSensitive(j.get(), key) : nullptr;
        EXPECT_TRUE(cJSON_IsNumber(item)) << key;
        return cJSON_IsNumber(item) ? item->valuedouble : -1e300;
    }
    static bool isOk(const Json& j) {
        return j && cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(j.get(), "ok"));
    }
    static bool isError(const Json& j) {
        return j && cJSON_IsString(cJSON_GetObjectItemCaseSensitive(j.get(), "error"));
    }
    std::string m_binary, m_dir;
};

TEST_F(Binary, DriverRoundTrip) {
    std::string data = m_dir + "/data";
    auto c = start({"--headless", "--script", "-", "--data-dir", data, "--seed", "5"});

    Json s = ask(*c, "state");
    ASSERT_TRUE(isOk(s));
    cJSON* scene = cJSON_GetObjectItemCaseSensitive(s.get(), "scene");
    EXPECT_TRUE(cJSON_IsString(scene) || cJSON_IsNull(scene));
    cJSON* layers = cJSON_GetObjectItemCaseSensitive(s.get(), "layers");
    ASSERT_TRUE(cJSON_IsArray(layers));
    double frame0 = num(s, "frame"), time0 = num(s, "time");

    Json a = ask(*c, "advance 1");
    ASSERT_TRUE(isOk(a));
    // The session runs at 60 frames per simulated second, so advancing by 1 gives exactly 60
    // frames. A tap, checked below, takes one.
    EXPECT_EQ(num(a, "frame") - frame0, 60);
    EXPECT_NEAR(num(a, "time") - time0, 1.0, 1e-6);

    // The point is the middle of the 852 by 1136 picture that the screenshot below must have.
    Json t = ask(*c, "tap 426 568");
    ASSERT_TRUE(isOk(t));
    EXPECT_EQ(num(t, "frame") - num(a, "frame"), 1);

    // Whatever the game shows, the driver finds the running scene's first child by its tag.
    s = ask(*c, "state");
    // Assigning the new reply to s freed the old tree together with the array that layers pointed
    // into, so it has to be looked up again.
    layers = cJSON_GetObjectItemCaseSensitive(s.get(), "layers");
    if (cJSON_GetArraySize(layers) > 0) {
        cJSON* first = cJSON_GetArrayItem(layers, 0);
        int tag = cJSON_GetObjectItemCaseSensitive(first, "tag")->valueint;
        Json n = ask(*c, "node " + std::to_string(tag));
        ASSERT_TRUE(isOk(n));
        EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(n.get(), "class")->valuestring,
                     cJSON_GetObjectItemCaseSensitive(first, "class")->valuestring);
    }

    EXPECT_TRUE(isError(ask(*c, "fly away")));
    // A well-formed command for a tag that no node has is an error as well, just like an unknown
    // command.
    EXPECT_TRUE(isError(ask(*c, "node 987654")));
    EXPECT_TRUE(isOk(ask(*c, "state"))) << "the session goes on after errors";

    std::string shot = m_dir + "/shot.png";
    ASSERT_TRUE(isOk(ask(*c, "screenshot " + shot)));
    SDL_Surface* img = IMG_Load(shot.c_str());
    ASSERT_NE(img, nullptr) << IMG_GetError();
    EXPECT_EQ(img->w, 852);
    EXPECT_EQ(img->h, 1136);
    SDL_FreeSurface(img);

    EXPECT_TRUE(isOk(ask(*c, "quit")));
    EXPECT_EQ(c->readLine(5000), "") << "nothing after quit";
    EXPECT_EQ(c->wait(), 0);
    EXPECT_TRUE(std::filesystem::exists(data + "/save.db")) << "the store lives in the data dir";
}

TEST_F(Binary, EndOfInputEndsTheSessionAndMissingResourcesAreSurvived) {
    auto c = start({"--script", "-", "--data-dir", m_dir + "/data", "--resources",
                    m_dir + "/no-such-resources"});
    EXPECT_TRUE(isOk(ask(*c, "advance 0.5")));
    // Closing the pipe without a quit is a regular way to end the session, so the exit code is 0.
    c->closeInput();
    EXPECT_EQ(c->wait(), 0);
    EXPECT_NE(readAll(errPath()).find("no-such-resources"), std::string::npos)
        << "a clear log line names the missing resources";
}

TEST_F(Binary, ScriptFileAndCommandLineAnswers) {
    std::string script = m_dir + "/script.txt";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the child reads it. The comment and the empty line get no reply and the state
    // after quit is never run, which leaves three: advance, state and quit.
    std::ofstream(script) << "# a comment\n\nadvance 0.25\nstate\nquit\nstate\n";
    std::string out = m_dir + "/out.txt";
    {
        auto c = start({"--script", script, "--data-dir", m_dir + "/data"});
        std::vector<std::string> lines;
        for (std::string l; !(l = c->readLine()).empty();) lines.push_back(l);
        EXPECT_EQ(lines.size(), 3u);
        EXPECT_EQ(c->wait(), 0);
    }
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string stdoutHas, stderrHas;
    };
    // Bad arguments and a script that cannot be opened both exit with 2, while --help, --version
    // and a finished run exit with 0.
    const std::vector<Case> cases = {
        {{"--version"}, 0, "zestoria " ZESTORIA_VERSION, ""},
        {{"--help"}, 0, "--headless", ""},
        {{"--seed", "abc"}, 2, "", "--seed"},
        {{"--frobnicate"}, 2, "", "--frobnicate"},
        {{"--script", m_dir + "/missing.txt", "--data-dir", m_dir + "/data"}, 2, "", "missing.txt"},
        {{"--headless", "--frames", "3", "--data-dir", m_dir + "/data"}, 0, "", ""},
    };
    for (const Case& k : cases) {
        auto c = start(k.args);
        c->closeInput();
        // The output is read before waiting for the exit, because a child blocked on a full pipe
        // would never get there.
        std::string text = c->drain();
        EXPECT_EQ(c->wait(), k.code) << k.args[0];
        EXPECT_NE(text.find(k.stdoutHas), std::string::npos) << k.args[0] << ": " << text;
        EXPECT_NE(readAll(errPath()).find(k.stderrHas), std::string::npos) << k.args[0];
    }
}

// A screenshot that cannot be written whole is a failure: an error answer, or exit code 1.
TEST_F(Binary, ScreenshotsToAFullDeviceFail) {
    // Linux offers this device for tests: opening it works, but writing fails as if the disk were
    // full. The failure therefore shows up only while the picture is being written.
    ASSERT_TRUE(std::filesystem::exists("/dev/full"));
    auto c = start({"--headless", "--script", "-", "--data-dir", m_dir + "/data"});
    EXPECT_TRUE(isError(ask(*c, "screenshot /dev/full")));
    EXPECT_TRUE(isOk(ask(*c, "quit")));
    // In a session the error answer is the whole consequence, so quit still leads to exit code 0.
    // The run below has nobody to answer and reports through its exit code.
    EXPECT_EQ(c->wait(), 0);

    auto after = start(
        {"--headless", "--data-dir", m_dir + "/data", "--screenshot-after", "0.1", "/dev/full"});
    after->closeInput();
    after->drain();
    EXPECT_EQ(after->wait(), 1);
    EXPECT_NE(readAll(errPath()).find("screenshot failed"), std::string::npos);
}

// A line of only a form feed is blank (it once crashed the binary); a data directory that cannot
// be used is said once, and the run goes on.
TEST_F(Binary, BlankLinesOfOtherWhitespaceAndAnUnusableDataDirectory) {
    // A regular file stands where a parent directory is needed, so the data directory cannot be
    // created whatever permissions the user running the tests has.
    std::ofstream(m_dir + "/file") << "x";
    auto c = start({"--headless", "--script", "-", "--data-dir", m_dir + "/file/data"});
    // Neither line may be answered. If one were, the ask() below would read that reply instead of
    // its own.
    ASSERT_TRUE(c->send("\f"));
    ASSERT_TRUE(c->send("\v"));
    EXPECT_TRUE(isOk(ask(*c, "advance 0.5")));
    EXPECT_TRUE(isOk(ask(*c, "quit")));
    EXPECT_EQ(c->wait(), 0);
    std::istringstream log(readAll(errPath()));
    std::vector<std::string> errors;
    bool claimsFine = false;
    for (std::string line; std::getline(log, line);) {
        // Lines that begin with "[E]" are the errors, and exactly one is expected. Any line that
        // speaks of the "data directory" would present the unusable one as if it were in use.
        if (line.rfind("[E]", 0) == 0) errors.push_back(line);
        claimsFine = claimsFine || line.find("data directory") != std::string::npos;
    }
    ASSERT_EQ(errors.size(), 1u) << readAll(errPath());
    EXPECT_NE(errors[0].find("progress will not be saved this run"), std::string::npos);
    EXPECT_FALSE(claimsFine) << readAll(errPath());
}

}  // namespace
