// The shipped level files: each one read through the game's own level reading and held to
// the structural rules a level must keep (tools/levels/LevelRules.h); and those rules
// themselves, on small levels that break one rule each.

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "Classes/JSON/JsonConverter.h"
#include "tests/unit/game/game_test_support.h"
#include "tools/levels/LevelRules.h"

namespace {

namespace fs = std::filesystem;
using levels::Level;

// Each line gets its own line feed and indent; an empty list gives an empty string. Later tests
// also search this text to find a message anywhere among the problems.
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += "\n  " + l;
    return s;
}

class LevelFilesTest : public gt::GameDataTest {
  protected:
    static std::string source() {
        // getenv gives null for an unset variable, and a std::string must not be built from null;
        // the tests assert that the result is not empty.
        const char* s = std::getenv("ZESTORIA_SOURCE");
        return s ? s : "";
    }
};

TEST_F(LevelFilesTest, EveryShippedLevelLoadsAndKeepsTheRules) {
    ASSERT_FALSE(source().empty()) << "ZESTORIA_SOURCE is not set";
    ze::FileUtils* files = ze::FileUtils::getInstance();
    // Reads the source tree's levels folder, so the rules are applied to the files as edited, not
    // to a built copy.
    files->setResourceRoot(source());
    files->setSearchPaths({"levels"});
    for (int n = 1; n <= DataManager::kLastLevel; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        data()->setCurLevel(static_cast<unsigned>(n));
        ze::Dictionary* config = data()->getCurLevelConfig();
        // A level that does not load ends the test here, while broken rules below are just
        // recorded, so one run lists the problems of many levels.
        ASSERT_NE(config, nullptr) << data()->getLevelLoadError();
        Level level;
        std::string error;
        ASSERT_TRUE(levels::levelFromConfig(config, &level, &error)) << error;
        std::vector<std::string> problems = levels::checkLevel(level, n);
        EXPECT_TRUE(problems.empty()) << joined(problems);
        // Frees the autoreleased objects of this level before the next is read. config must not be
        // used after this; level is the test's own copy.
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
        // Other files may lie in the folder; they are not counted.
        if (name.rfind("level", 0) != 0) continue;
        ++count;
        // Skips the five letters of "level". "level009.txt" gives 9, since atoi reads decimal and
        // stops at the dot; a name without digits gives 0, which the range check refuses.
        int n = std::atoi(name.c_str() + 5);
        EXPECT_TRUE(n >= 1 && n <= DataManager::kLastLevel) << name << " is not on the map";
        fs::path shipped = fs::path(resources) / "level" / name;
        // A byte comparison, so a stale build fails too. The folder is called levels in the source
        // and level in the resources.
        EXPECT_EQ(gt::readFile(shipped.string()), gt::readFile(e.path().string()))
            << name << " differs in the built resources";
    }
    // Together with the range check this shows a missing file, which would leave the count short.
    EXPECT_EQ(count, DataManager::kLastLevel);
}

// A small level that keeps every rule: 7 x 7, entrances on top, exits at the bottom.
Level sound() {
    // The base that the other tests change in one respect, so a reported problem can be traced to
    // that change. Numbers written out elsewhere follow from it: 7 x 7 is 49 cells, and with 25
    // moves the largest quota is 1225.
    Level l;
    l.mode = 1;
    l.width = 7;
    l.height = 7;
    l.colours = 5;
    l.limit = 25;
    auto grid = [](int v) { return std::vector<std::vector<int>>(7, std::vector<int>(7, v)); };
    l.bg = grid(levels::TileNormal);
    l.jelly = grid(0);
    l.candy = grid(levels::ItemFruit);
    l.lock = grid(0);
    // The top row replaces the normal tiles set above; the fruit there stays.
    for (int c = 0; c < 7; ++c) l.bg[0][c] = levels::TileEntrance;
    l.targets = {{0, 10}};
    return l;
}

TEST(LevelRulesTest, EachBrokenRuleIsReported) {
    // If the base itself broke a rule, a case below could pass or fail for the wrong reason.
    ASSERT_TRUE(levels::checkLevel(sound(), 1).empty()) << joined(levels::checkLevel(sound(), 1));
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*breakIt)(Level&);
        // Some rules hold for one level number alone, such as the fruits level 4 needs, so most
        // cases pass 1 to stay clear of them.
        int number;
        // Most messages count rows and columns from 1, so bg[3][3] is "row 4, column 4". The level
        // 4 message fits counting from 0 with rows from the bottom: lock[2][3] is column 3, row 6
        // - 2 = 4.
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
             // The animal stands in column index 3 and the exit in column index 0; the full column
             // between them is the wall.
             l.candy[1][3] = levels::ItemAnimal;
             l.targets.push_back({8, 1});
             l.bg[6][0] = levels::TileExit;
             // An obstruction fills its cell, so the fruit is taken out too; leaving it would
             // break another rule.
             for (int r = 0; r < 7; ++r) l.lock[r][1] = levels::LockMachine4, l.candy[r][1] = 0;
             // The top cell is an entrance, where an obstruction is not allowed. It loses the
             // machine and becomes an empty hole instead, which keeps the wall closed.
             l.lock[0][1] = 0, l.candy[0][1] = 1;
             l.bg[0][1] = levels::TileHole, l.candy[0][1] = 0;
         },
         1, "row 2, column 4: this animal cannot reach an exit"},
        {"more flowers asked than placed",
         [](Level& l) {
             // One flower on the board against a quota of two.
             l.lock[3][3] = levels::LockFlower, l.candy[3][3] = 0, l.targets.push_back({11, 2});
         },
         1, "2 flowers asked, 1 on the board"},
        {"fruit kind not in play", [](Level& l) { l.targets[0].type = 5; }, 1,
         "fruit kind 5 is not in play"},
        {"ice goal without ice", [](Level& l) { l.mode = 3; }, 1, "has an ice goal but no ice"},
        {"no targets", [](Level& l) { l.targets.clear(); }, 1, "\"candyTarget\" is empty"},
        {"target listed twice",
         [](Level& l) {
             // sound() already asks for type 0, so this second entry repeats it even though its
             // quota differs.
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
        // One change may break several rules, so the expected text may be in any of the problems,
        // not just the first.
        for (const std::string& p : problems) found |= p.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << "expected \"" << c.expected << "\" in:" << joined(problems);
    }
    // A machine's kind may be a target even when the level does not deal that kind.
    Level machine = sound();
    // With 5 colours the fruit kinds in play are 0 to 4, which is why kind 5 is refused above.
    // Kind 6 passes here because the machine on the board supplies it.
    machine.lock[3][3] = levels::LockMachine7, machine.candy[3][3] = 0;
    machine.targets = {{6, 5}};
    EXPECT_TRUE(levels::checkLevel(machine, 1).empty()) << joined(levels::checkLevel(machine, 1));
}

TEST(LevelRulesTest, WrittenTextReadsBackAndExtraRowsAreCaught) {
    Level l = sound();
    // The ice goes with mode 3 set next: an ice goal without any ice would be reported, and the
    // read-back level must keep all the rules.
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
    // 15 is the length of the searched text including its line feed, so the new row goes in just
    // before the first one; a length of 0 inserts without overwriting.
    longer.replace(longer.find("\"tile_lock\": [\n") + 15, 0, "    [0, 0, 0, 0, 0, 0, 0],\n");
    config = JsonConverter::dictionaryFrom(longer);
    ASSERT_NE(config, nullptr);
    // Reading still succeeds with 8 rows: levelFromConfig keeps what the file holds, and it is
    // checkLevel that compares the row count with the stated height.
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
    // The three bytes are the UTF-8 byte-order mark, which must be skipped and not taken for
    // broken JSON.
    EXPECT_TRUE(levels::checkText("\xEF\xBB\xBF" + text, 1).empty());

    // Replaces the first occurrence and returns the problems as one text. The lambda returns a
    // value, so ASSERT cannot be used; a missing fragment is recorded with EXPECT and the replace,
    // which would throw, is skipped.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) t.replace(at, from.size(), to);
        return joined(levels::checkText(t, 1));
    };
    EXPECT_NE(with("\"boxWidth\": 7", "\"boxWidth\": 1e300").find("board size is out of range"),
              std::string::npos);
    // The old 25 ends up as the value of a spare key "x", so the text stays valid JSON. The huge
    // negative number is brought to the smallest int, which the message then shows.
    EXPECT_NE(with("\"Limit\": ", "\"Limit\": -1e300, \"x\": ").find("\"Limit\" is -2147483648;"),
              std::string::npos);
    EXPECT_NE(with("\"boxWidth\": 7", "\"boxWidth\": 7.5").find("\"boxWidth\" must be a whole"),
              std::string::npos);
    // The first row of 2s is the top background row, hence row 1; the changed entry is the third.
    // 1e300 is held at the largest int, 2147483647, and so is still refused as out of range.
    EXPECT_NE(with("[2, 2, 2, 2, 2, 2, 2]", "[2, 2, 1e300, 2, 2, 2, 2]")
                  .find("row 1, column 3: \"tile_bg\" 2147483647 is not 0 to 3"),
              std::string::npos);
    EXPECT_NE(joined(levels::checkText("{\"boxWidth\": ", 1)).find("not valid JSON"),
              std::string::npos);
    ze::AutoreleasePool::getInstance()->clear();
}

}  // namespace

namespace {

// The level resized to W x H, every cell a fruit.
void resize(Level& l, int w, int h) {
    // Replaces the four grids whole, so the old size does not matter. The entrances that sound()
    // puts in the top row are gone afterwards.
    l.width = w, l.height = h;
    for (auto* g : {&l.bg, &l.jelly, &l.candy, &l.lock}) {
        // Compares addresses to tell the grids apart: background and candy are filled with 1,
        // jelly and lock with 0.
        int v = g == &l.bg || g == &l.candy ? 1 : 0;
        g->assign(h, std::vector<int>(w, v));
    }
}

// One set of rules: every file the rules of a playable level file refuse, the game refuses
// too, with the same message, before it becomes the level in play; the checker reports it.
TEST_F(LevelFilesTest, TheGameRefusesWhatTheFileRulesRefuseWithTheirMessage) {
    // Gives the changed level as file text, since both the checker and the game are fed text here.
    auto edit = [](void (*change)(Level&)) {
        Level l = sound();
        change(l);
        return levels::toText(l);
    };
    const std::string text = levels::toText(sound());
    std::string embedded = text;
    // Built by length because a literal "\0" would be read as an empty C string and insert
    // nothing.
    embedded.insert(embedded.find("\"Limit\""), std::string(1, '\0'));
    std::string fraction = text;
    // 11 is the length of the searched text up to and including 25, so that number is replaced
    // whole by 25.5.
    fraction.replace(fraction.find("\"Limit\": 25"), 11, "\"Limit\": 25.5");
    // The text ends with a line feed: what follows it starts the next line.
    const std::string afterEnd = "line " +
                                 std::to_string(std::count(text.begin(), text.end(), '\n') + 1) +
                                 ", column 1: not valid JSON (text after the end of the value)";
    struct Case {
        const char* name;
        // A std::string keeps its length, so the cases with a NUL byte reach the checker uncut.
        std::string text;
        // May point into afterEnd, which is declared before the cases and so outlives them.
        const char* message;
    } cases[] = {
        {"a 16 x 16 board", edit([](Level& l) { resize(l, 16, 16); }),
         "the board is 16 x 16; it must be 3 to 9 columns and 3 to 10 rows"},
        {"10 columns", edit([](Level& l) { resize(l, 10, 7); }), "the board is 10 x 7"},
        {"11 rows", edit([](Level& l) { resize(l, 7, 11); }), "the board is 7 x 11"},
        {"no targets", edit([](Level& l) { l.targets.clear(); }), "\"candyTarget\" is empty"},
        {"a quota of -5", edit([](Level& l) {
             l.targets = {{0, -5}};
         }),
         "target 0: \"candyNum\" must be at least 1"},
        {"1000 targets", edit([](Level& l) {
             l.targets.assign(1000, {0, 1});
         }),
         "1000 targets; at most 4 fit the goal bar"},
        {"one fruit kind", edit([](Level& l) { l.colours = 1; }),
         "\"numberOfColours\" is 1, not 3 to 7"},
        {"two fruit kinds", edit([](Level& l) { l.colours = 2; }),
         "\"numberOfColours\" is 2, not 3 to 7"},
        {"tile_bg 9", edit([](Level& l) { l.bg[3][3] = 9; }),
         "row 4, column 4: \"tile_bg\" 9 is not 0 to 3"},
        {"tile_bg -1", edit([](Level& l) { l.bg[3][3] = -1; }),
         "row 4, column 4: \"tile_bg\" -1 is not 0 to 3"},
        {"tile_candy 7", edit([](Level& l) { l.candy[2][5] = 7; }),
         "row 3, column 6: \"tile_candy\" 7 is not 0 to 2"},
        {"tile_jelly 5", edit([](Level& l) { l.jelly[0][0] = 5; }),
         "\"tile_jelly\" 5 is not 0 to 4"},
        {"tile_lock 12", edit([](Level& l) { l.lock[6][6] = 12; }),
         "\"tile_lock\" 12 is not 0 to 11"},
        {"mode 7", edit([](Level& l) { l.mode = 7; }), "\"gameModeName\" is 7, not 1 to 5"},
        {"no move", edit([](Level& l) { l.limit = 0; }),
         "\"Limit\" is 0; a level needs at least 1 move"},
        {"no second", edit([](Level& l) { l.mode = 4, l.jelly[1][1] = 1, l.limit = -3; }),
         "\"Limit\" is -3; a level needs at least 1 second"},
        {"a quota of 100000 in 29 moves", edit([](Level& l) {
             // 49 cells x 29 moves = 1421, the number the message must give.
             l.limit = 29, l.targets = {{0, 100000}};
         }),
         "target 0: \"candyNum\" 100000 is more than 1421, the board's 49 cells times the limit "
         "of 29"},
        {"one piece beyond the bound", edit([](Level& l) {
             // 49 x 25 = 1225 is the largest quota allowed, so 1226 is the smallest one refused;
             // 1225 itself is accepted further down.
             l.targets = {{2, 49 * 25 + 1}};
         }),
         "\"candyNum\" 1226 is more than 1225"},
        {"the bound of a timed level counts its seconds", edit([](Level& l) {
             // In mode 2 the limit is in seconds and takes the place of the moves: 49 x 40 = 1960,
             // one less than asked.
             l.mode = 2, l.limit = 40, l.targets = {{0, 49 * 40 + 1}};
         }),
         "\"candyNum\" 1961 is more than 1960"},
        {"a leading NUL", std::string(1, '\0') + text,
         "line 1, column 1: not valid JSON (a NUL byte)"},
        {"an embedded NUL", embedded, "not valid JSON (a NUL byte)"},
        {"text after the object", text + "}}}]]] not json", afterEnd.c_str()},
        {"a control byte taken for space", "\x01" + text, "line 1, column 1: not valid JSON"},
        {"a fraction", fraction, "\"Limit\" must be a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The checker gets the text directly, while the game reads it below from the file written
        // for level 9; both must give the same message.
        std::string checker = joined(levels::checkText(c.text, 9));
        EXPECT_NE(checker.find(c.message), std::string::npos) << checker;
        writeLevel(9, c.text);
        // All cases use level 9, so what was kept from the case before must be dropped or the new
        // file would not be read.
        data()->purgeLevelCache();
        data()->setCurLevel(9);
        EXPECT_EQ(data()->getCurLevelConfig(), nullptr);
        // A board width of 0 shows that nothing of the refused level came into play.
        EXPECT_EQ(data()->getBoxWidth(), 0);
        const std::string& error = data()->getLevelLoadError();
        // rfind with position 0 tests just the start of the text: the game puts the file name
        // before the rule's own message.
        EXPECT_EQ(error.rfind("the file level009.txt: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        ze::AutoreleasePool::getInstance()->clear();
    }
    // The bands a shipped level keeps are the checker's alone: the game plays a small board or
    // a short or long limit soundly (a board without a move fails the level by the shuffle).
    struct Band {
        const char* name;
        void (*change)(Level&);
        const char* message;
    } bands[] = {
        {"a 2 x 2 board", [](Level& l) { resize(l, 2, 2); }, "the board is 2 x 2"},
        {"5 moves", [](Level& l) { l.limit = 5; }, "\"Limit\" is 5 moves, outside 10 to 60"},
        {"400 seconds", [](Level& l) { l.mode = 2, l.limit = 400; },
         "\"Limit\" is 400 seconds, outside 30 to 300"},
        // The bound is figured in 64 bits: 49 cells times this limit overflow an int.
        {"a limit of a billion moves",
         [](Level& l) {
             // 49 x 1000000000 is 49000000000, well above the quota of 2000000000, so the file
             // rules pass. Cut to 32 bits the product would be 1755359744, below the quota, and
             // the level would be refused.
             l.limit = 1000000000, l.targets = {{0, 2000000000}};
         },
         "\"Limit\" is 1000000000 moves, outside 10 to 60"},
    };
    for (const Band& b : bands) {
        SCOPED_TRACE(b.name);
        Level l = sound();
        b.change(l);
        std::string t = levels::toText(l);
        // checkFileText holds the rules the game shares and must find nothing here; checkText adds
        // the bands and must report one.
        EXPECT_TRUE(levels::checkFileText(t).empty()) << joined(levels::checkFileText(t));
        std::string checker = joined(levels::checkText(t, 9));
        EXPECT_NE(checker.find(b.message), std::string::npos) << checker;
        writeLevel(9, t);
        data()->purgeLevelCache();
        data()->setCurLevel(9);
        // The same text the checker complains about still loads in the game.
        EXPECT_NE(data()->getCurLevelConfig(), nullptr) << data()->getLevelLoadError();
        ze::AutoreleasePool::getInstance()->clear();
    }
    // The bound itself is a quota a level may ask for; so are the largest board and limits.
    for (auto change : {+[](Level& l) {
                            // Exactly 1225, one less than the quota refused above. The plus before
                            // each lambda turns it into a function pointer, which gives both
                            // entries of the list the same type.
                            l.targets = {{2, 49 * 25}};
                        },
                        +[](Level& l) {
                            // 9 columns by 10 rows is the largest board, 90 cells; with 60 moves
                            // the bound is 5400, which the first target asks for in full. Four
                            // targets are the most the goal bar takes.
                            resize(l, 9, 10);
                            l.limit = 60;
                            l.targets = {{0, 90 * 60}, {1, 1}, {2, 1}, {3, 1}};
                        }}) {
        Level l = sound();
        change(l);
        std::string t = levels::toText(l);
        EXPECT_TRUE(levels::checkFileText(t).empty()) << joined(levels::checkFileText(t));
        writeLevel(9, t);
        data()->purgeLevelCache();
        data()->setCurLevel(9);
        EXPECT_NE(data()->getCurLevelConfig(), nullptr) << data()->getLevelLoadError();
        ze::AutoreleasePool::getInstance()->clear();
    }
}

// Only regular files are read, and their size is checked before any byte is: a link to the
// zero or the random device, a FIFO (whose open would wait for a writer) and a folder are
// refused, by the checker's reading and by the game's.
TEST_F(LevelFilesTest, OnlyRegularFilesOfAtMostOneMebibyteAreRead) {
    const fs::path dir = resPath("level");
    // The name under which the game looks for level 9, so readFile and the game meet the same
    // object.
    const fs::path file = dir / "level009.txt";
    fs::create_directories(dir);
    // Clears the path first, as creating a link, FIFO or folder fails where something exists
    // already. remove_all also takes a folder, and removes a link itself without touching its
    // target.
    auto replaceWith = [&](const std::function<void()>& make) {
        fs::remove_all(file);
        make();
    };
    struct Case {
        const char* name;
        // std::function is needed because these lambdas capture file and dir.
        std::function<void()> make;
        const char* message;
    } cases[] = {
        {"a link to the zero device", [&] { fs::create_symlink("/dev/zero", file); },
         "is not a regular file"},
        {"a link to the random device", [&] { fs::create_symlink("/dev/urandom", file); },
         "is not a regular file"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "is not a regular file"},
        {"a folder", [&] { fs::create_directories(file); }, "is a folder, not a regular file"},
        {"a file over 1 MiB",
         [&] {
             // Begins with a sound level and then grows it to one byte over the limit; the message
             // shows that the size is judged before the content.
             gt::writeFile(file.string(), levels::toText(sound()));
             fs::resize_file(file, levels::kMaxFileBytes + 1);
         },
         "is larger than 1 MiB"},
        {"a link to nowhere", [&] { fs::create_symlink(dir / "gone.txt", file); },
         "cannot be read: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replaceWith(c.make);
        // Starts filled so that the check below proves a failed read empties it.
        std::string bytes = "left over", error;
        EXPECT_FALSE(levels::readFile(file.string(), &bytes, &error));
        EXPECT_EQ(error, c.message);
        EXPECT_TRUE(bytes.empty());
        data()->purgeLevelCache();
        data()->setCurLevel(9);
        EXPECT_EQ(data()->getCurLevelConfig(), nullptr);
        // Here the file name is followed by the reason without a colon; the colon in the test
        // above marks a problem in the content.
        EXPECT_EQ(data()->getLevelLoadError(), std::string("the file level009.txt ") + c.message);
    }
    // A link to a sound level file is read as the file.
    gt::writeFile((dir / "real.txt").string(), levels::toText(sound()));
    // What counts is the kind of file the link leads to, not that it is a link: the device links
    // above failed by their targets.
    replaceWith([&] { fs::create_symlink(dir / "real.txt", file); });
    std::string bytes, error;
    EXPECT_TRUE(levels::readFile(file.string(), &bytes, &error)) << error;
    EXPECT_EQ(bytes, levels::toText(sound()));
    // Level 9 is still the current level from the loop, so dropping the kept result is enough to
    // have the file read again.
    data()->purgeLevelCache();
    EXPECT_NE(data()->getCurLevelConfig(), nullptr) << data()->getLevelLoadError();
    fs::remove_all(file);
}

}  // namespace
