// Replays: a level recorded in one headless game plays back in another to the same end, and a
// replay that does not fit (a changed level file, a file cut short or out of order) is refused
// without playing anything.

#include <cJSON.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Files.h"
#include "tests/support/JsonPath.h"

namespace {

using JsonPtr = std::unique_ptr<cJSON, void (*)(cJSON*)>;

// A 9 × 9 level of three kinds and one move, whose goal needs more than one move brings: it
// fails, is played on, and ends complete with moves left for the bonus.
std::string level() {
    std::string row = "[1,1,1,1,1,1,1,1,1]", zeros = "[0,0,0,0,0,0,0,0,0]";
    auto grid = [](const std::string& r) {
        std::string g = "[";
        for (int i = 0; i < 9; ++i) g += (i ? "," : "") + r;
        return g + "]";
    };
    return "{\"gameModeName\":1,\"boxWidth\":9,\"boxHeight\":9,\"tile_bg\":" + grid(row) +
           ",\"tile_jelly\":" + grid(zeros) + ",\"tile_candy\":" + grid(row) +
           ",\"tile_lock\":" + grid(zeros) +
           ",\"numberOfColours\":3,\"Limit\":1,\"randomSeed\":1,"
           "\"candyTarget\":[{\"candyType\":1,\"candyNum\":26}]}";
}

class Game {
  public:
    Game(testsupport::TempDir& dir, const std::string& name, const std::string& seed)
        : m_child({std::getenv("ZESTORIA_BINARY"), "--headless", "--script", "-", "--seed", seed,
                   "--data-dir", dir / (name + "-data"), "--levels", dir / "levels"},
                  dir / (name + "-stderr.txt")) {}
    bool started() const { return m_child.started(); }
    JsonPtr ask(const std::string& line) {
        m_child.send(line);
        std::string reply = m_child.readLine();
        JsonPtr j(cJSON_Parse(reply.c_str()), cJSON_Delete);
        if (!j) ADD_FAILURE() << line << ": " << reply;
        if (!j) j.reset(cJSON_CreateObject());
        return j;
    }
    // The answer, which must not be an error.
    JsonPtr ok(const std::string& line) {
        JsonPtr j = ask(line);
        const cJSON* e = cJSON_GetObjectItem(j.get(), "error");
        EXPECT_EQ(e, nullptr) << line << ": " << cJSON_GetStringValue(e);
        return j;
    }
    int quit() {
        m_child.send("quit");
        return m_child.wait();
    }

  private:
    testsupport::Child m_child;
};

double num(const cJSON* o, const std::string& path) {
    return cJSON_GetNumberValue(testsupport::jsonAt(o, path));
}

std::string print(const cJSON* o) {
    if (!o) return "null";
    char* t = cJSON_PrintUnformatted(o);
    std::string s = t;
    cJSON_free(t);
    return s;
}

// (field, value) of every field the end is compared on; clock values are left out.
using EndState = std::vector<std::pair<std::string, std::string>>;

EndState endState(Game& g) {
    JsonPtr s = g.ok("state");
    EndState out;
    const cJSON* play = testsupport::jsonAt(s.get(), "play");
    for (const char* f : {"level", "score", "moveLimit", "timeLimit", "goals", "starsLit"})
        out.emplace_back(std::string("play.") + f, print(cJSON_GetObjectItem(play, f)));
    out.emplace_back("board.cells", print(testsupport::jsonAt(s.get(), "board.cells")));
    out.emplace_back("board.gameState", print(testsupport::jsonAt(s.get(), "board.gameState")));
    out.emplace_back("levelEnd", print(testsupport::jsonAt(s.get(), "levelEnd")));
    for (const char* f : {"coins", "lives", "goods", "levelStates", "farthest"})
        out.emplace_back(std::string("data.") + f,
                         print(testsupport::jsonAt(s.get(), std::string("data.") + f)));
    JsonPtr p = g.ok("state player");
    out.emplace_back("play.stars", print(testsupport::jsonAt(p.get(), "play.stars")));
    out.emplace_back("play.result", print(testsupport::jsonAt(p.get(), "play.result")));
    return out;
}

// "swap C1 R1 C2 R2" of the first move `moves` lists; "" when there is none.
std::string firstMove(Game& g) {
    JsonPtr moves = g.ok("moves");
    const cJSON* m = cJSON_GetArrayItem(cJSON_GetObjectItem(moves.get(), "moves"), 0);
    if (!m) return "";
    const cJSON* from = cJSON_GetObjectItem(m, "from");
    const cJSON* to = cJSON_GetObjectItem(m, "to");
    char line[64];
    std::snprintf(line, sizeof line, "swap %d %d %d %d", cJSON_GetArrayItem(from, 0)->valueint,
                  cJSON_GetArrayItem(from, 1)->valueint, cJSON_GetArrayItem(to, 0)->valueint,
                  cJSON_GetArrayItem(to, 1)->valueint);
    return line;
}

void setUp(Game& g) {
    ASSERT_TRUE(g.started());
    g.ok("advance 3");
    g.ok("coins 1000");
    g.ok("unlock 3");
}

// Plays the fixture level with a booster, a swap, play-on and the bonus; the replay's path.
std::string recordLevel(Game& g, const std::string& dir, EndState* end) {
    JsonPtr on = g.ok("record on " + dir);
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(on.get(), "recording")));
    g.ok("play 3");
    g.ok("advance 2");
    g.ok("wait idle 60");
    // The first booster on the middle cell (a 9 × 9 board's cells are 69 points from
    // (184.5, 331.5)).
    JsonPtr s = g.ok("state");
    const cJSON* b = cJSON_GetArrayItem(testsupport::jsonAt(s.get(), "play.boosters"), 0);
    g.ok("tap " + std::to_string(static_cast<int>(num(b, "x"))) + " " +
         std::to_string(static_cast<int>(num(b, "y"))));
    g.ok("advance 0.5");
    g.ok("tap 495 642");
    g.ok("advance 0.2");
    EXPECT_EQ(num(g.ok("state").get(), "data.coins.inventory"), 850) << "the booster was used";
    bool playedOn = false;
    for (int i = 0; i < 40; ++i) {
        g.ok("wait idle 60");
        JsonPtr p = g.ok("state player");
        const cJSON* result = testsupport::jsonAt(p.get(), "play.result");
        if (cJSON_IsNumber(result) && result->valueint == 108 && !playedOn) {
            g.ok("advance 1.5");
            JsonPtr at = g.ok("locate button_playon.png");
            g.ok("tap " + std::to_string(static_cast<int>(num(at.get(), "x"))) + " " +
                 std::to_string(static_cast<int>(num(at.get(), "y"))));
            g.ok("advance 1.5");
            playedOn = true;
            continue;
        }
        if (cJSON_IsNumber(result)) break;
        std::string move = firstMove(g);
        if (move.empty()) break;
        g.ok(move);
    }
    EXPECT_TRUE(playedOn);
    g.ok("advance 3");
    JsonPtr s2 = g.ok("state");
    EXPECT_TRUE(cJSON_IsTrue(testsupport::jsonAt(s2.get(), "levelEnd.bonusStarted")))
        << "the level ended with its bonus";
    *end = endState(g);
    JsonPtr off = g.ok("record off");
    return cJSON_GetStringValue(cJSON_GetObjectItem(off.get(), "file"));
}

// A fresh folder with the fixture level in its levels/.
struct Fixture {
    testsupport::TempDir dir{"zreplay"};
    Fixture() { testsupport::writeFile(dir / "levels/level003.txt", level()); }
};

// Records the fixture level in a game of its own (seed 3); the replay's path.
std::string recordInAGame(testsupport::TempDir& dir, EndState* end) {
    Game a(dir, "a", "3");
    setUp(a);
    std::string file = recordLevel(a, dir / "replays", end);
    EXPECT_EQ(a.quit(), 0);
    return file;
}

// Replays `file` in `g` through the driver: it must end the same, with every compared field
// as recorded.
void expectSameEnd(Game& g, const std::string& file, const EndState& recorded) {
    JsonPtr r = g.ok("replay " + file);
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(r.get(), "same")))
        << cJSON_GetStringValue(cJSON_GetObjectItem(r.get(), "summary"));
    g.ok("advance 3");
    EndState replayed = endState(g);
    ASSERT_EQ(replayed.size(), recorded.size());
    for (size_t i = 0; i < recorded.size(); ++i)
        EXPECT_EQ(replayed[i].second, recorded[i].second) << recorded[i].first;
}

// `zestoria --headless --replay FILE` in a data folder of its own: its exit status, and its
// one line in *line.
int replayFromTheCommandLine(testsupport::TempDir& dir, const std::string& name,
                             const std::string& file, std::string* line) {
    testsupport::Child c({std::getenv("ZESTORIA_BINARY"), "--headless", "--data-dir",
                          dir / (name + "-data"), "--levels", dir / "levels", "--replay", file},
                         dir / (name + "-stderr.txt"));
    *line = c.readLine();
    return c.wait();
}

TEST(Replay, ARecordedLevelReplaysToTheSameEnd) {
    Fixture f;
    testsupport::TempDir& dir = f.dir;
    EndState recorded;
    std::string file = recordInAGame(dir, &recorded);
    ASSERT_FALSE(file.empty());
    EXPECT_NE(file.find("level-3-"), std::string::npos);
    EXPECT_NE(file.find("-complete.json"), std::string::npos);
    EXPECT_EQ(recorded[0].second, "3") << "play.level";

    // Another game, another seed: the replay brings its own random state.
    Game b(dir, "b", "99");
    setUp(b);
    expectSameEnd(b, file, recorded);
    EXPECT_EQ(b.quit(), 0);

    // The same file from the command line: one line, exit 0.
    std::string line;
    EXPECT_EQ(replayFromTheCommandLine(dir, "c", file, &line), 0);
    EXPECT_NE(line.find("level 3 complete"), std::string::npos) << line;
    EXPECT_NE(line.find(": same end"), std::string::npos) << line;

    // A copy whose recorded end differs: exit 1, naming what differs.
    std::string text = testsupport::readFile(file);
    size_t at = text.find("\"score\":");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 8, "1");
    testsupport::writeFile(dir / "other-end.json", text);
    EXPECT_EQ(replayFromTheCommandLine(dir, "d", dir / "other-end.json", &line), 1);
    EXPECT_NE(line.find("DIFFERENT END (score"), std::string::npos) << line;
}

// What the driver changed in the level (coins, the clock) is given again at its step: the
// replay ends with the coins the level ended with, and a swap after a clock jump draws the same.
TEST(Replay, DriverCommandsInTheLevelReplayAtTheirSteps) {
    Fixture f;
    testsupport::TempDir& dir = f.dir;
    EndState recorded;
    std::string file;
    {
        Game a(dir, "a", "3");
        setUp(a);
        a.ok("record on " + (dir / "replays"));
        a.ok("play 3");
        a.ok("advance 2");
        a.ok("wait idle 60");
        a.ok("coins 28111");
        a.ok("advance 0.5");
        a.ok("clock +90000000");
        a.ok("lives 2");
        std::string move = firstMove(a);
        ASSERT_FALSE(move.empty());
        a.ok(move);
        a.ok("advance 4");
        EXPECT_GT(num(a.ok("state").get(), "play.score"), 0) << "the swap matched";
        file = cJSON_GetStringValue(cJSON_GetObjectItem(a.ok("record off").get(), "file"));
        a.ok("advance 3");
        recorded = endState(a);
        EXPECT_EQ(a.quit(), 0);
    }
    ASSERT_FALSE(file.empty());
    std::string text = testsupport::readFile(file);
    for (const char* c : {"\"command\",\"coins 28111\"]", "\"command\",\"clock +90000000\"]",
                          "\"command\",\"lives 2\"]"})
        EXPECT_NE(text.find(c), std::string::npos) << c << " in " << text;
    EXPECT_EQ(text.find("\"command\",\"advance"), std::string::npos) << "advance is no input";

    Game b(dir, "b", "99");
    setUp(b);
    expectSameEnd(b, file, recorded);
    EXPECT_EQ(b.quit(), 0);
}

TEST(Replay, AReplayThatDoesNotFitIsRefusedAndNothingIsPlayed) {
    Fixture f;
    testsupport::TempDir& dir = f.dir;
    EndState recorded;
    std::string file = recordInAGame(dir, &recorded);
    ASSERT_FALSE(file.empty());
    std::string text = testsupport::readFile(file);
    // Cut short; inputs out of order (a back key at step 1 after the first input, later).
    testsupport::writeFile(dir / "cut.json", text.substr(0, text.size() / 2));
    std::string swapped = text;
    size_t inputs = swapped.find("\"inputs\":[[");
    ASSERT_NE(inputs, std::string::npos);
    size_t first = swapped.find("],", inputs);
    ASSERT_NE(first, std::string::npos);
    ASSERT_GT(swapped.compare(inputs + 10, 3, "[1,"), 0) << "the first input comes after step 1";
    swapped.insert(first + 2, "[1,\"back\"],");
    testsupport::writeFile(dir / "order.json", swapped);

    struct Case {
        std::string file, message;
        bool changedLevel;
    };
    const Case cases[] = {
        {dir / "cut.json", "cut short", false},
        {dir / "order.json", "out of order", false},
        {file, "the level 3 file differs from the one recorded", true},
    };
    for (const Case& c : cases) {
        if (c.changedLevel) testsupport::writeFile(dir / "levels/level003.txt", level() + " ");
        Game b(dir, "b", "5");
        setUp(b);
        JsonPtr before = b.ok("state");
        JsonPtr r = b.ask("replay " + c.file);
        std::string error = cJSON_GetStringValue(cJSON_GetObjectItem(r.get(), "error"))
                                ? cJSON_GetStringValue(cJSON_GetObjectItem(r.get(), "error"))
                                : "";
        EXPECT_NE(error.find(c.message), std::string::npos) << c.file << ": " << error;
        JsonPtr after = b.ok("state player");
        EXPECT_FALSE(cJSON_IsString(testsupport::jsonAt(after.get(), "screen")) &&
                     std::string(testsupport::jsonAt(after.get(), "screen")->valuestring) ==
                         "PlayScene")
            << c.file << ": no level was started";
        EXPECT_EQ(print(testsupport::jsonAt(b.ok("state").get(), "data.coins")),
                  "{\"cached\":1000,\"inventory\":1000}")
            << "nothing of the inventory changed";
        EXPECT_EQ(b.quit(), 0);
    }
}

}  // namespace

namespace {

TEST(Replay, KeepReplaysKeepsEachLevelInTheDataDirectory) {
    Fixture f;
    testsupport::TempDir& dir = f.dir;
    testsupport::writeFile(dir / "k-data/settings.json", R"({"keepReplays":true})");
    {
        Game g(dir, "k", "4");
        setUp(g);
        g.ok("play 3");
        g.ok("advance 2");
        g.ok("wait idle 60");
        g.ok("swap 0 0 1 0");
        g.ok("advance 1");
        EXPECT_EQ(g.quit(), 0);  // the level leaves with the game: written as "quit"
    }
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir / "k-data/replays"))
        files.push_back(e.path().filename().string());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("level-3-", 0), 0u) << files[0];
    EXPECT_NE(files[0].find("-quit.json"), std::string::npos) << files[0];
    std::string text = testsupport::readFile(dir / ("k-data/replays/" + files[0]));
    EXPECT_NE(text.find("\"down\""), std::string::npos) << "the swap's touches are in it";
}

}  // namespace
