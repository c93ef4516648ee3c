/*
 * Each test drives a child process over its pipes: a command line goes out, one JSON line comes
 * back, and the helpers pick fields out of that answer. Nearly all readers ask for a fresh `state`
 * or `node`, so a value is only as new as its call. The run counter ties each start to its own
 * stderr file, while the data directory stays the same until TearDown. A test that ends the
 * process must call start() before it asks again, because the ask helpers use the child pointer
 * unchecked.
 */
#pragma once
// The real zestoria binary on a data directory that outlives it, so that a test can kill it,
// start it again and see what was saved; with helpers to read the driver's answers and to
// press the buttons of dialogs through the touch path.

#include <cJSON.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/JsonPath.h"

namespace dialogtest {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

class DialogGame : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep test processes running side by side, and the tests within
        // one, out of each other's saves, as in `zdialogs-4711-KilledBeforeTheDialogKeepsNothing`.
        m_dir = (std::filesystem::temp_directory_path() /
                 ("zdialogs-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                    .string();
        // Leftovers of an aborted run with the same process id would otherwise pass for saved
        // progress.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir + "/data");
        start();
    }
    void TearDown() override {
        stop();
        std::filesystem::remove_all(m_dir);
    }

    // Starts the game (again) on the same data directory.
    void start() {
        const char* bin = std::getenv("ZESTORIA_BINARY");
        ASSERT_NE(bin, nullptr);
        // Counted before the path is built, so the first run writes stderr1.txt, the second
        // stderr2.txt, and log() finds the current one.
        ++m_runs;
        // The new child is created before the old pointer is replaced. Call stop() or killHard()
        // first, or two games share one data directory.
        m_game = std::make_unique<testsupport::Child>(
            std::vector<std::string>{bin, "--headless", "--script", "-", "--seed", "5", "--log",
                                     "debug", "--data-dir", m_dir + "/data"},
            m_dir + "/stderr" + std::to_string(m_runs) + ".txt");
        ASSERT_TRUE(m_game->started());
    }
    void stop() {
        // Makes stop() harmless after killHard() or a failed start, which TearDown relies on.
        if (!m_game) return;
        m_game->send("quit");
        // Waiting for the exit lets the old process finish with the directory before a restart or
        // the removal touches it.
        m_game->wait();
        m_game.reset();
    }
    // As `kill -9`: the process ends at once, between two frames.
    void killHard() {
        ASSERT_TRUE(m_game);
        EXPECT_EQ(m_game->killWith(SIGKILL), SIGKILL);
        m_game.reset();
    }
    void restart() {
        stop();
        start();
    }

    // Strictly one reply is read per line sent; a reply left unread would be taken for the answer
    // to the next command. Bad JSON or an `error` member fails the test but does not end it, so
    // callers must still cope with a null result.
    Json ask(const std::string& line) {
        m_game->send(line);
        std::string reply = m_game->readLine();
        Json j(cJSON_Parse(reply.c_str()), cJSON_Delete);
        EXPECT_TRUE(j) << line << " -> " << reply;
        if (j && cJSON_GetObjectItemCaseSensitive(j.get(), "error"))
            ADD_FAILURE() << line << " -> " << reply;
        return j;
    }
    // The answer, errors allowed.
    Json try_(const std::string& line) {
        m_game->send(line);
        std::string reply = m_game->readLine();
        return Json(cJSON_Parse(reply.c_str()), cJSON_Delete);
    }
    static const cJSON* at(const cJSON* o, const std::string& path) {
        return testsupport::jsonAt(o, path);
    }
    // Gives -1 when the path leads nowhere, after recording a failure.
    int number(const std::string& path) {
        Json s = ask("state");
        const cJSON* v = s ? at(s.get(), path) : nullptr;
        EXPECT_TRUE(cJSON_IsNumber(v)) << path;
        return v ? v->valueint : -1;
    }
    // The platform clock (32 bits; too large for an int).
    unsigned clockNow() {
        Json s = ask("state");
        const cJSON* v = s ? at(s.get(), "clock") : nullptr;
        // cJSON caps `valueint` at the int maximum, whereas a double holds every 32-bit value
        // exactly: 3000000000 would read as 2147483647 through `valueint`.
        return cJSON_IsNumber(v) ? static_cast<unsigned>(v->valuedouble) : 0;
    }
    // The stored state of `level` (the default when the driver does not list it).
    int levelState(int level) {
        Json s = ask("state");
        const cJSON* v = s ? at(s.get(), "data.levelStates." + std::to_string(level)) : nullptr;
        // Level 1 counts as 1 and every other level as 0 when unlisted, so levelState(7) gives 0
        // then.
        return cJSON_IsNumber(v) ? v->valueint : (level == 1 ? 1 : 0);
    }
    // Class names of the open dialogs, in drawing order.
    std::vector<std::string> dialogs() {
        std::vector<std::string> out;
        Json s = ask("state");
        const cJSON* d = nullptr;
        const cJSON* list = s ? at(s.get(), "dialogs") : nullptr;
        // A null list makes no rounds, so a missing `dialogs` gives an empty result. The names are
        // copied because the tree is freed on return.
        cJSON_ArrayForEach(d, list) {
            const cJSON* c = at(d, "class");
            if (cJSON_IsString(c)) out.push_back(c->valuestring);
        }
        return out;
    }
    bool hasDialog(const std::string& cls) {
        for (const auto& d : dialogs())
            if (d == cls) return true;
        return false;
    }
    std::string sceneLayer() {
        Json s = ask("state");
        const cJSON* l = s ? cJSON_GetArrayItem(at(s.get(), "layers"), 0) : nullptr;
        const cJSON* c = l ? at(l, "class") : nullptr;
        return cJSON_IsString(c) ? c->valuestring : "";
    }
    // Presses the node at `path` (driver tags from the running scene) with a tap at its
    // world position.
    void tapNode(const std::string& path) {
        Json n = ask("node " + path);
        const cJSON* w = n ? at(n.get(), "world") : nullptr;
        // Ends only tapNode(); the calling test goes on with the failure recorded.
        ASSERT_TRUE(cJSON_IsArray(w)) << path;
        double x = cJSON_GetArrayItem(w, 0)->valuedouble;
        double y = cJSON_GetArrayItem(w, 1)->valuedouble;
        char line[64];
        // One decimal moves the point by at most 0.05: 100.26 is sent as 100.3.
        std::snprintf(line, sizeof line, "tap %.1f %.1f", x, y);
        ask(line);
    }
    bool hasNode(const std::string& path) {
        // Uses try_() because an absent node answers with an error, which ask() would count as a
        // test failure.
        Json n = try_("node " + path);
        return n && !cJSON_GetObjectItemCaseSensitive(n.get(), "error");
    }
    bool visible(const std::string& path) {
        Json n = ask("node " + path);
        const cJSON* v = n ? at(n.get(), "visible") : nullptr;
        return cJSON_IsTrue(v);
    }
    std::string text(const std::string& path) {
        Json n = ask("node " + path);
        const cJSON* v = n ? at(n.get(), "text") : nullptr;
        return cJSON_IsString(v) ? v->valuestring : "";
    }
    std::string log() const {
        // Covers the current run only; after a restart the earlier output is in the lower-numbered
        // files.
        std::ifstream in(m_dir + "/stderr" + std::to_string(m_runs) + ".txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Counts the array entries whose `key` is a string exactly equal to `value`; a null array
    // gives 0.
    static int count(const cJSON* events, const char* key, const char* value) {
        int n = 0;
        const cJSON* e = nullptr;
        cJSON_ArrayForEach(e, events) {
            const cJSON* v = cJSON_GetObjectItemCaseSensitive(e, key);
            if (cJSON_IsString(v) && std::string(v->valuestring) == value) ++n;
        }
        return n;
    }
    int analytics(const char* event) {
        Json s = ask("state");
        return count(s ? at(s.get(), "analytics.events") : nullptr, "event", event);
    }
    int hostCalls(const char* method) {
        Json s = ask("state");
        return count(s ? at(s.get(), "host.calls") : nullptr, "method", method);
    }
    std::string lastMessage() {
        Json s = ask("state");
        const cJSON* m = s ? at(s.get(), "messageBox.message") : nullptr;
        return cJSON_IsString(m) ? m->valuestring : "";
    }

    std::string m_dir;
    int m_runs = 0;
    // Null whenever no process is running.
    std::unique_ptr<testsupport::Child> m_game;
};

}  // namespace dialogtest
