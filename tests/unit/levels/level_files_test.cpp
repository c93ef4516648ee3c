// The shipped level files: each one read through the game's own level reading and held to
// the structural rules a level must keep (tools/levels/LevelRules.h); and those rules
// themselves, on small levels that break one rule each.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Classes/JSON/JsonConverter.h"
#include "tests/unit/game/game_test_support.h"
#include "tools/levels/LevelRules.h"

namespace {

namespace fs = std::filesystem;
using levels::Level;

// Starts each line on a new indented row, so that a list of problems reads well below a failure
// message. An empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += "\n  " + l;
    return s;
}

class LevelFilesTest : public gt::GameDataTest {
  protected:
    // An unset variable becomes an empty string, since building a std::string from a null pointer
    // is undefined. The tests assert on the empty case before using the path.
    static std::string source() {
        const char* s = std::getenv("ZESTORIA_SOURCE");
        return s ? s : "";
    }
};

TEST_F(LevelFilesTest, EveryShippedLevelLoadsAndKeepsTheRules) {
    ASSERT_FALSE(source().empty()) << "ZESTORIA_SOURCE is not set";
    ze::FileUtils* files = ze::FileUtils::getInstance();
    files->setResourceRoot(source());
    // Together with the root this makes the loader read the level files of the source tree.
    files->setSearchPaths({"levels"});
    for (int n = 1; n <= DataManager::kLastLevel; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        // getCurLevelConfig loads whichever level is current, so the level has to be selected
        // first.
        data()->setCurLevel(static_cast<unsigned>(n));
        ze::Dictionary* config = data()->getCurLevelConfig();
        ASSERT_NE(config, nullptr) << data()->getLevelLoadError();
        Level level;
        std::string error;
        ASSERT_TRUE(levels::levelFromConfig(config, &level, &error)) << error;
        std::vector<std::string> problems = levels::checkLevel(level, n);
        // A broken rule is only an EXPECT, so the loop goes on and reports later levels too. A
        // level that cannot be loaded ends the test.
        EXPECT_TRUE(problems.empty()) << joined(problems);
        // Frees the objects autoreleased for this level, which would otherwise pile up over the
        // whole loop. config must not be used after this.
        ze::AutoreleasePool::getInstance()->clear();
    }
}

TEST_F(LevelFilesTest, TheFolderHoldsExactlyTheMapsLevelsAndTheBuildShipsThem) {
    ASSERT_FALSE(source().empty());
    const char* resources = std::getenv("ZESTORIA_RESOURCES");
    ASSERT_NE(resources, nullptr);
    int count = 0;
    for (auto& e : fs::directory_iterator(fs::path(source()) / "levels")) {
        std::string name = e.path().filename().string();
        // rfind with position 0 can match only at the start of the name, so this skips files that
        // do not begin with "level".
        if (name.rfind("level", 0) != 0) continue;
        ++count;
        // Skips the five letters of "level". atoi stops at the first character that is no digit
        // and gives 0 when there is none, which the range check below refuses.
        int n = std::atoi(name.c_str() + 5);
        EXPECT_TRUE(n >= 1 && n <= DataManager::kLastLevel) << name << " is not on the map";
        // The source folder is called "levels", the built one "level".
        fs::path shipped = fs::path(resources) / "level" / name;
        EXPECT_EQ(gt::readFile(shipped.string()), gt::readFile(e.path().string()))
            << name << " differs in the built resources";
    }
    EXPECT_EQ(count, DataManager::kLastLevel);
}

// A small level that keeps every rule: 7 x 7, entrances on top, exits at the bottom.
Level sound() {
    Level l;
    l.mode = 1;
    l.width = 7;
    l.height = 7;
    l.colours = 5;
    l.limit = 25;
    // Builds 7 rows of 7 equal cells. The grids are indexed by row, then column, with row 0 at the
    // top.
    auto grid = [](int v) { return std::vector<std::vector<int>>(7, std::vector<int>(7, v)); };
    l.bg = grid(levels::TileNormal);
    l.jelly = grid(0);
    l.candy = grid(levels::ItemFruit);
    l.lock = grid(0);
    for (int c = 0; c < 7; ++c) l.bg[0][c] = levels::TileEntrance;
    // One target: ten fruits of kind 0. With five colours the kinds in play are 0 to 4, which is
    // why the case below picks kind 5 as the bad one.
    l.targets = {{0, 10}};
    return l;
}

TEST(LevelRulesTest, EachBrokenRuleIsReported) {
    // The unbroken level has to pass first, or a problem found below might not come from the
    // change made there.
    ASSERT_TRUE(levels::checkLevel(sound(), 1).empty()) << joined(levels::checkLevel(sound(), 1));
    struct Case {
        const char* name;
        void (*breakIt)(Level&);
        int number;
        // Part of a message that must appear. The grids count from 0 but these row and column
        // messages count from 1, so bg[3][3] is reported as row 4, column 4.
        const char* expected;
    } cases[] = {
        {"fruit in a hole", [](Level& l) { l.bg[3][3] = 0; }, 1, "row 4, column 4: a hole"},
        {"obstruction on an entrance",
         [](Level& l) { l.lock[0][2] = levels::LockStone, l.candy[0][2] = 0; }, 1,
         "row 1, column 3: an obstruction on an entrance"},
        {"animal without an exit",
         [](Level& l) {
             // sound() sets no exit tile, so adding an animal and a target for it is enough to
             // break the rule.
             l.candy[1][3] = levels::ItemAnimal, l.targets.push_back({8, 1});
         },
         1, "an animal target without an exit cell"},
        {"animal walled off from its exit",
         [](Level& l) {
             l.candy[1][3] = levels::ItemAnimal;
             l.targets.push_back({8, 1});
             // The exit is in column 0 and the animal in column 3. The machines placed next fill
             // column 1 and cut one side off from the other.
             l.bg[6][0] = levels::TileExit;
             for (int r = 0; r < 7; ++r) l.lock[r][1] = levels::LockMachine4, l.candy[r][1] = 0;
             // The top cell is an entrance, where an obstruction would break a different rule. It
             // becomes an empty hole, which keeps the wall closed.
             l.lock[0][1] = 0, l.candy[0][1] = 1;
             l.bg[0][1] = levels::TileHole, l.candy[0][1] = 0;
         },
         1, "row 2, column 4: this animal cannot reach an exit"},
        {"more flowers asked than placed",
         [](Level& l) {
             // The fruit is cleared along with placing the flower, because an obstruction that
             // fills its cell may not share it with a fruit.
             l.lock[3][3] = levels::LockFlower, l.candy[3][3] = 0, l.targets.push_back({11, 2});
         },
         1, "2 flowers asked, 1 on the board"},
        {"fruit kind not in play", [](Level& l) { l.targets[0].type = 5; }, 1,
         "fruit kind 5 is not in play"},
        {"ice goal without ice", [](Level& l) { l.mode = 3; }, 1, "has an ice goal but no ice"},
        {"no targets", [](Level& l) { l.targets.clear(); }, 1, "\"candyTarget\" is empty"},
        {"target listed twice",
         [](Level& l) {
             // Kind 0 is already a target of sound(), so this entry is the duplicate.
             l.targets.push_back({0, 3});
         },
         1, "listed twice"},
        {"too many seconds", [](Level& l) { l.mode = 2, l.limit = 400; }, 1,
         "\"Limit\" is 400 seconds"},
        {"level 4 without its scripted fruits", [](Level& l) { l.lock[2][3] = levels::LockCage; },
         4, "level 4 needs a plain fruit here (column 3, row 4"},
        {"stone holding a fruit", [](Level& l) { l.lock[4][4] = levels::LockStone; }, 1,
         "this obstruction fills its cell"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level l = sound();
        c.breakIt(l);
        std::vector<std::string> problems = levels::checkLevel(l, c.number);
        bool found = false;
        // One change may break several rules, so it is enough that one of the problems holds the
        // expected text.
        for (const std::string& p : problems) found |= p.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << "expected \"" << c.expected << "\" in:" << joined(problems);
    }
    // A machine's kind may be a target even when the level does not deal that kind.
    Level machine = sound();
    machine.lock[3][3] = levels::LockMachine7, machine.candy[3][3] = 0;
    // Kind 6 is outside the five kinds dealt, yet the target is accepted because the matching
    // machine stands on the board.
    machine.targets = {{6, 5}};
    EXPECT_TRUE(levels::checkLevel(machine, 1).empty()) << joined(levels::checkLevel(machine, 1));
}

TEST(LevelRulesTest, WrittenTextReadsBackAndExtraRowsAreCaught) {
    Level l = sound();
    // Mode 3 has an ice goal, so the board needs some ice for the check on the re-read level to
    // pass.
    l.jelly[6][2] = levels::CoverTwiceIce;
    l.mode = 3;
    std::string text = levels::toText(l);
    ze::Dictionary* config = JsonConverter::dictionaryFrom(text);
    ASSERT_NE(config, nullptr);
    Level back;
    std::string error;
    ASSERT_TRUE(levels::levelFromConfig(config, &back, &error)) << error;
    EXPECT_EQ(back.bg, l.bg);
    EXPECT_EQ(back.jelly, l.jelly);
    EXPECT_EQ(back.mode, 3);
    EXPECT_EQ(back.targets.size(), 1u);
    EXPECT_TRUE(levels::checkLevel(back, 1).empty());
    // One grid row a line: every row of the text is one grid row.
    EXPECT_NE(text.find("    [2, 2, 2, 2, 2, 2, 2],\n"), std::string::npos);

    std::string longer = text;
    // The opening text searched for is 15 characters long, so the new row lands just after it. The
    // length of 0 makes replace insert without removing anything.
    longer.replace(longer.find("\"tile_lock\": [\n") + 15, 0, "    [0, 0, 0, 0, 0, 0, 0],\n");
    config = JsonConverter::dictionaryFrom(longer);
    ASSERT_NE(config, nullptr);
    // Reading accepts the eighth row without an error. It is checkLevel that reports it, as the
    // first problem.
    ASSERT_TRUE(levels::levelFromConfig(config, &back, &error)) << error;
    std::vector<std::string> problems = levels::checkLevel(back, 1);
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems[0].find("grid \"tile_lock\" has 8 rows, not 7"), std::string::npos);
    ze::AutoreleasePool::getInstance()->clear();
}

}  // namespace

namespace {

// The file text as the validator reads it: numbers far beyond any integer (which once made the
// whole-number check undefined), fractions, a byte-order mark and text that is not JSON.
TEST(LevelRulesTest, FileTextChecksRefuseHugeAndBrokenNumbers) {
    const std::string text = levels::toText(sound());
    ASSERT_TRUE(levels::checkText(text, 1).empty()) << joined(levels::checkText(text, 1));
    // The three bytes are the UTF-8 byte-order mark. Text that starts with it must pass just as
    // the plain text does.
    EXPECT_TRUE(levels::checkText("\xEF\xBB\xBF" + text, 1).empty());

    // Replaces the first match of one piece of the valid text and returns all problems found as
    // one string.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        size_t at = t.find(from);
        // ASSERT cannot be used in a lambda that returns a value, so a missing piece is reported
        // here and the replacement is skipped by the if below.
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) t.replace(at, from.size(), to);
        return joined(levels::checkText(t, 1));
    };
    EXPECT_NE(with("\"boxWidth\": 7", "\"boxWidth\": 1e300").find("board size is out of range"),
              std::string::npos);
    // The original limit becomes the value of an extra key "x", so the text stays valid JSON
    // whatever that number is. -1e300 is held at the smallest 32-bit integer, as the message
    // shows.
    EXPECT_NE(
        with("\"Limit\": ", "\"Limit\": -1e300, \"x\": ").find("\"Limit\" is -2147483648 moves"),
        std::string::npos);
    // A fraction is refused, not rounded to 7.
    EXPECT_NE(with("\"boxWidth\": 7", "\"boxWidth\": 7.5").find("\"boxWidth\" must be a whole"),
              std::string::npos);
    // The first row of 2s in the text is row 1 of "tile_bg". 1e300 is held at the largest 32-bit
    // integer, which then fails the check for 0 to 3.
    EXPECT_NE(with("[2, 2, 2, 2, 2, 2, 2]", "[2, 2, 1e300, 2, 2, 2, 2]")
                  .find("row 1, column 3: \"tile_bg\" 2147483647 is not 0 to 3"),
              std::string::npos);
    EXPECT_NE(joined(levels::checkText("{\"boxWidth\": ", 1)).find("not valid JSON"),
              std::string::npos);
    ze::AutoreleasePool::getInstance()->clear();
}

}  // namespace
