// Level files, the level cache and the goal counters.

#include "Classes/JSON/JsonConverter.h"
#include "game_test_support.h"

namespace {

using gt::GameDataTest;
using gt::LevelSpec;
using gt::LogCapture;

// Drives DataManager from the outside: most tests write a level's JSON under the resource folder,
// select the level by number and read the result back through the getters. Selecting does not
// report a bad file; loading happens on the first read after it, and a refusal shows as a null
// config, zero sizes and a reason text. The manager keeps the parsed tree of the current level, so
// loops that reuse one level number purge the cache before each round. The JSON tests call
// JsonConverter directly, and the goal tests fill the target and gather lists by hand without any
// file.
class LevelAccessTest : public GameDataTest {};

TEST_F(LevelAccessTest, ByteOrderMarkIsSkipped) {
    LevelSpec spec;
    spec.mode = 3;
    spec.width = 4;
    spec.height = 3;
    // Four cells hold ice, and the goal expected below is 4, not the sum 5: a cell of value 2
    // counts once.
    spec.jelly = {{1, 2, 0, 1}, {0, 0, 1, 0}};
    for (bool bom : {false, true}) {
        SCOPED_TRACE(bom ? "with BOM" : "without BOM");
        // Both rounds use level 5. Without the purge the second would be answered from the first
        // round's tree and the marked text would never be parsed.
        data()->purgeLevelCache();
        useLevel(5, (bom ? "\xEF\xBB\xBF" : "") + spec.json());
        ASSERT_NE(data()->getCurLevelConfig(), nullptr) << data()->getLevelLoadError();
        EXPECT_EQ(data()->getBoxWidth(), 4);
        EXPECT_EQ(data()->getBoxHeight(), 3);
        EXPECT_EQ(data()->getGameMode(), 3);
        EXPECT_EQ(DataManager::getJerryGoal(), 4);
    }
}

TEST_F(LevelAccessTest, FileNameHasThreeDigits) {
    struct Case {
        unsigned level;
        const char* file;
    } cases[] = {
        {1, "level001.txt"}, {7, "level007.txt"}, {120, "level120.txt"}, {250, "level250.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LevelSpec spec;
        // Gives widths 4, 3, 4 and 8 for the four levels, so neighbouring cases differ and a board
        // left over from the previous level fails the width check.
        spec.width = 3 + static_cast<int>(c.level % 7);
        // The path is spelled out here, so the zero padding is checked against a literal name:
        // level 7 must be looked up as level007.txt, while 120 needs no padding.
        gt::writeFile(resPath(std::string("level/") + c.file), spec.json());
        data()->setCurLevel(c.level);
        ASSERT_NE(data()->getCurLevelConfig(), nullptr) << data()->getLevelLoadError();
        EXPECT_EQ(data()->getBoxWidth(), spec.width);
    }
}

// The converter reads numbers truncated and booleans as numbers (below), but a level's numbers
// must be whole: a size of 3.9 or true is refused, a whole number in any JSON spelling is read.
TEST_F(LevelAccessTest, LevelNumbersAreWholeInAnySpelling) {
    struct Case {
        const char* widthText;
        int width;           // 0: refused
        const char* reason;  // when refused
    } cases[] = {{"3.0", 3, ""},
                 {"4e0", 4, ""},
                 {"0.9e1", 9, ""},
                 {"3.9", 0, "\"boxWidth\" must be a whole number"},
                 {"4.999", 0, "\"boxWidth\" must be a whole number"},
                 {"true", 0, "\"boxWidth\" must be a number"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widthText);
        LevelSpec spec;
        // A refused spelling has no usable width, and 0 would itself be refused as a board size,
        // so 3 is used for the rest of the spec. Only the spelling of the number is then at fault.
        spec.width = c.width ? c.width : 3;
        spec.widthText = c.widthText;
        data()->purgeLevelCache();
        useLevel(3, spec.json());
        if (c.width) {
            ASSERT_NE(data()->getCurLevelConfig(), nullptr) << data()->getLevelLoadError();
            EXPECT_EQ(data()->getBoxWidth(), c.width);
        } else {
            EXPECT_EQ(data()->getCurLevelConfig(), nullptr);
            EXPECT_NE(data()->getLevelLoadError().find(c.reason), std::string::npos)
                << data()->getLevelLoadError();
        }
    }
}

// Strict JSON: one value, only JSON white space around its tokens, nothing after it.
TEST_F(LevelAccessTest, StrictSyntaxFindsTheFirstByteAtFault) {
    // syntaxErrorAt returns npos for valid text, otherwise the offset of the offending byte.
    const size_t ok = std::string::npos;
    // The offset names the byte where the text can no longer be valid, not where its token began.
    // In {"a":01} the 0 at offset 5 is already a whole number, so the 1 at 6 is at fault; [1,2
    // fails at 4, its own length, because the text ends too soon. With 600 open brackets the first
    // kMaxDepth are accepted and the next one, at offset kMaxDepth, is refused. Texts holding a
    // NUL carry an explicit length, since a plain literal would be cut there.
    struct Case {
        std::string text;
        size_t at;
        std::string why;
    } cases[] = {
        {R"({"a":1})", ok, ""},
        {" {\"a\":[1,-0,2.5e3,1E-2,true,false,null,\"x\\u00e9\\n\\\"\",{}],\"b\":{}}\r\n\t", ok,
         ""},
        {"[]", ok, ""},
        {std::string("\0{\"a\":1}", 8), 0, "a NUL byte"},
        {std::string("{\"a\":1}\0", 8), 7, "a NUL byte"},
        {std::string("{\"a\":\0 1}", 9), 5, "a NUL byte"},
        {R"({"a":1} x)", 8, "text after the end of the value"},
        {R"({"a":1}}]])", 7, "text after the end of the value"},
        {"\x01{\"a\":1}", 0, ""},
        {R"({"a":01})", 6, ""},
        {R"({"a":+1})", 5, ""},
        {R"({"a":.5})", 5, ""},
        {R"({"a":1.})", 7, ""},
        {R"({"a":1,})", 7, ""},
        {R"([1,2,])", 5, ""},
        {R"({"a" 1})", 5, ""},
        {R"({a:1})", 1, ""},
        {"{\"a\":\"x\ty\"}", 7, ""},
        {R"({"a":"\x"})", 7, ""},
        {R"({"a":"\u12g4"})", 10, ""},
        {R"({"a":tru})", 5, ""},
        {"[1,2", 4, ""},
        {"", 0, ""},
        {std::string(600, '['), JsonConverter::kMaxDepth, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A marker that no real reason equals, to tell "left alone" from "set to an empty reason".
        const char* why = "unset";
        EXPECT_EQ(JsonConverter::syntaxErrorAt(c.text.data(), c.text.size(), &why), c.at);
        // Valid text must leave the caller's pointer untouched. Faulty text must set it, even if
        // only to an empty string, as in the rows without a reason.
        EXPECT_EQ(std::string(why), c.at == ok ? "unset" : c.why);
    }
}

TEST_F(LevelAccessTest, ConverterMapsEveryJsonKind) {
    const std::string text = R"({"a":-2.7,"b":false,"c":null,"d":"x","e":[1,{"f":2}],"g":1,"g":5})";
    ze::Dictionary* d = JsonConverter::dictionaryFrom(text);
    ASSERT_NE(d, nullptr);
    auto* a = d->get<ze::Number>("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->intValue(), -2);  // toward zero
    EXPECT_DOUBLE_EQ(a->doubleValue(), -2.7);
    ASSERT_NE(d->get<ze::Number>("b"), nullptr);
    EXPECT_EQ(d->get<ze::Number>("b")->intValue(), 0);
    // A JSON null is stored as the shared Null object, so the key is present and can be told from
    // a missing one.
    EXPECT_EQ(d->objectForKey("c"), ze::Null::get());
    ASSERT_NE(d->get<ze::String>("d"), nullptr);
    EXPECT_EQ(d->get<ze::String>("d")->getString(), "x");
    ze::Array* e = d->get<ze::Array>("e");
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->count(), 2u);
    EXPECT_EQ(e->at<ze::Dictionary>(1)->intForKey("f"), 2);
    EXPECT_EQ(d->intForKey("g"), 5);  // a repeated name keeps the last value

    // These are all valid JSON, yet the result is null because the top-level value is not an
    // object.
    for (const char* notObject : {"[1,2]", "7", "\"text\"", "null"}) {
        SCOPED_TRACE(notObject);
        EXPECT_EQ(JsonConverter::dictionaryFrom(std::string(notObject)), nullptr);
    }
    // Emptied so that the message found below can only come from the call that follows.
    LogCapture::lines().clear();
    EXPECT_EQ(JsonConverter::dictionaryFrom(std::string("{\"a\": [1, 2,, 3]}")), nullptr);
    EXPECT_TRUE(LogCapture::contains("JSON:")) << LogCapture::all();
}

TEST_F(LevelAccessTest, IceGoalCountsIceOnRealCellsInsideTheBoard) {
    // A cell counts when its jelly value is 1 or 2 and its background is not 0. Jelly 3 and 4 are
    // not ice, so a row of 3, 4, 1 gives 1; backgrounds 2 and 3, the entrance and exit cells,
    // count like ordinary ones.
    struct Case {
        const char* name;
        std::vector<std::vector<int>> bg, jelly;
        int expected;
    } cases[] = {
        {"single and double ice",
         {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
         {{1, 2, 0}, {0, 0, 0}, {0, 0, 0}},
         2},
        {"ice on a hole", {{0, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {{1, 1, 0}, {0, 0, 0}, {0, 0, 0}}, 1},
        {"grass and dust", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {{3, 4, 1}, {0, 0, 0}, {0, 0, 0}}, 1},
        {"entrance and exit cells",
         {{2, 3, 1}, {1, 1, 1}, {1, 1, 1}},
         {{1, 1, 0}, {0, 0, 0}, {0, 0, 0}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelSpec spec;
        spec.mode = 3;
        spec.bg = c.bg;
        spec.jelly = c.jelly;
        data()->purgeLevelCache();
        useLevel(2, spec.json());
        EXPECT_EQ(DataManager::getJerryGoal(), c.expected);
    }
    // Grid values beyond the board's size make the file inconsistent: it is refused.
    data()->purgeLevelCache();
    useLevel(2,
             R"({"gameModeName":3,"boxWidth":3,"boxHeight":3,)"
             R"("tile_bg":[[1,1,1,1],[1,1,1],[1,1,1]],"tile_jelly":[[1,0,0,1],[0,0,0],[0,0,0]],)"
             R"("tile_candy":[[1,1,1,1],[1,1,1],[1,1,1]],"tile_lock":[[0,0,0,0],[0,0,0],[0,0,0]],)"
             R"("numberOfColours":4,"Limit":10,"randomSeed":1,)"
             R"("candyTarget":[{"candyType":1,"candyNum":5}]})");
    EXPECT_EQ(data()->getCurLevelConfig(), nullptr);
    // Rows are numbered from 1 in the message. Other grids in this text also have a long first
    // row, but tile_bg is the one reported.
    EXPECT_NE(data()->getLevelLoadError().find("grid \"tile_bg\" row 1 has 4 values, not 3"),
              std::string::npos)
        << data()->getLevelLoadError();
    // The refused file does hold ice, so 0 shows that nothing of it is used.
    EXPECT_EQ(DataManager::getJerryGoal(), 0);
}

TEST_F(LevelAccessTest, SameLevelIsParsedOnceAndAnotherLevelReplacesTheTree) {
    LevelSpec first;
    first.width = 4;
    useLevel(1, first.json());
    // Our own reference keeps the tree alive after the manager drops it, so its count can still be
    // read at the end.
    ze::RefPtr<ze::Dictionary> tree = data()->getCurLevelConfig();
    ASSERT_TRUE(tree);
    pump();
    EXPECT_EQ(tree->getReferenceCount(), 2u);  // the manager's and ours

    // Replaying the level: the file is not read again, even when it changed on disk.
    LevelSpec changed;
    changed.width = 6;
    writeLevel(1, changed.json());
    // The same pointer, not just equal contents, shows that the level was not parsed a second
    // time.
    EXPECT_EQ(data()->getCurLevelConfig(), tree.get());
    EXPECT_EQ(data()->getBoxWidth(), 4);

    // Another level parses its own file and lets go of the old tree.
    LevelSpec second;
    second.width = 5;
    useLevel(2, second.json());
    EXPECT_EQ(data()->getBoxWidth(), 5);
    pump();
    EXPECT_EQ(tree->getReferenceCount(), 1u);

    // Coming back reads level 1 again, now in its changed form.
    data()->setCurLevel(1);
    EXPECT_EQ(data()->getBoxWidth(), 6);
}

TEST_F(LevelAccessTest, BadLevelFilesAreRefusedWithAReason) {
    LevelSpec good;
    std::string json = good.json();
    // Cuts from the key's opening quote through the comma before the next key. Searching for a
    // comma followed by a quote skips the commas inside the number grids. The key needs another
    // member after it, so candyTarget is cut off separately in the table below.
    auto without = [&](const std::string& key) {
        // Drops "key":value (values here hold no commas at the top level except grids).
        LevelSpec s;
        std::string j = s.json();
        size_t at = j.find("\"" + key + "\"");
        size_t end = j.find(",\"", at + 1);
        return j.substr(0, at) + j.substr(end + 1);
    };
    std::string shortRows = good.json();
    // If the searched text is absent, find gives npos and replace throws, so a change in how
    // LevelSpec writes its grids stops the test instead of leaving a good file in a bad case.
    shortRows.replace(shortRows.find("\"tile_lock\":[[0,0,0],[0,0,0],[0,0,0]]"),
                      std::string("\"tile_lock\":[[0,0,0],[0,0,0],[0,0,0]]").size(),
                      "\"tile_lock\":[[0,0,0],[0,0,0]]");
    std::string shortColumns = good.json();
    shortColumns.replace(shortColumns.find("\"tile_bg\":[[1,1,1]"),
                         std::string("\"tile_bg\":[[1,1,1]").size(), "\"tile_bg\":[[1,1]");
    std::string textCell = good.json();
    textCell.replace(textCell.find("\"tile_candy\":[[1"), std::string("\"tile_candy\":[[1").size(),
                     "\"tile_candy\":[[\"1\"");
    LevelSpec zeroWidth;
    zeroWidth.width = 0;
    LevelSpec tooWide;
    tooWide.width = 40;
    LevelSpec noColours;
    noColours.colours = 0;
    LevelSpec badTarget;
    badTarget.targets = R"([{"candyType":2}])";

    // With write false no file is created, which must give a different reason from an empty file:
    // "not found" against "not valid JSON". Reasons are matched as parts of the full message.
    struct Case {
        const char* name;
        bool write;
        std::string text;
        const char* reason;
    } cases[] = {
        {"missing file", false, "", "not found"},
        {"not JSON", true, "{\"boxWidth\": 3,, }", "not valid JSON"},
        {"empty file", true, "", "not valid JSON"},
        {"top-level array", true, "[" + json + "]", "not a JSON object"},
        {"lacks tile_lock", true, without("tile_lock"), "tile_lock"},
        {"lacks Limit", true, without("Limit"), "Limit"},
        {"lacks candyTarget", true, json.substr(0, json.find(",\"candyTarget\"")) + "}",
         "candyTarget"},
        {"grid with too few rows", true, shortRows, "\"tile_lock\" has fewer rows than"},
        {"row with too few values", true, shortColumns, "row 1 has fewer values than"},
        {"a cell that is text", true, textCell, "other than a whole number"},
        {"zero width", true, zeroWidth.json(), "board size"},
        {"absurd width", true, tooWide.json(), "the board is 40 x 3"},
        {"no fruit kinds", true, noColours.json(), "numberOfColours"},
        {"goal without a count", true, badTarget.json(), "candyNum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case wrote, so that the missing-file case finds nothing; an
        // absent file is no error for remove.
        std::filesystem::remove(resPath("level/level009.txt"));
        if (c.write) writeLevel(9, c.text);
        data()->purgeLevelCache();
        data()->setCurLevel(9);
        // Cleared after the level is selected, so the message checked below must come from the
        // reads that follow.
        LogCapture::lines().clear();
        EXPECT_EQ(data()->getCurLevelConfig(), nullptr);
        EXPECT_EQ(data()->getBoxWidth(), 0);
        EXPECT_EQ(data()->getBoxHeight(), 0);
        EXPECT_EQ(data()->getGameMode(), 0);
        EXPECT_EQ(DataManager::getJerryGoal(), 0);
        EXPECT_FALSE(data()->isCurLevelAvailable());
        EXPECT_NE(data()->getLevelLoadError().find(c.reason), std::string::npos)
            << data()->getLevelLoadError();
        EXPECT_TRUE(LogCapture::contains("Level 9 could not be loaded")) << LogCapture::all();
    }
    EXPECT_EQ(DataManager::levelUnavailableText(9), "Level 9 could not be loaded");

    // A directory where the file should be cannot be read either.
    std::filesystem::remove(resPath("level/level009.txt"));
    std::filesystem::create_directories(resPath("level/level009.txt"));
    // Level 9 is still selected; purging alone makes the next read try the path again.
    data()->purgeLevelCache();
    EXPECT_EQ(data()->getCurLevelConfig(), nullptr);
    EXPECT_FALSE(data()->getLevelLoadError().empty());

    // After a refusal a good level still loads.
    useLevel(10, json);
    EXPECT_NE(data()->getCurLevelConfig(), nullptr);
    // A successful load also clears the reason left by the earlier refusal.
    EXPECT_TRUE(data()->getLevelLoadError().empty());
}

// Builds a list of {"candyType", "candyNum"} entries.
ze::Array* entries(std::initializer_list<std::pair<int, int>> list) {
    ze::Array* a = ze::Array::create();
    for (auto [type, num] : list) {
        ze::Dictionary* d = ze::Dictionary::create();
        d->setObject(ze::Number::create(type), "candyType");
        d->setObject(ze::Number::create(num), "candyNum");
        a->addObject(d);
    }
    return a;
}

// Refills the given array in place, because getCandyGather hands out the manager's own list and
// the tests need the manager to see the new entries.
void fillGather(ze::Array* gather, std::initializer_list<std::pair<int, int>> list) {
    gather->removeAllObjects();
    for (const auto& r : *entries(list)) gather->addObject(r.get());
}

TEST_F(LevelAccessTest, TargetAndGatherLookUps) {
    data()->setCandyTarget(entries({{2, 10}, {4, 5}, {2, 99}}));
    fillGather(data()->getCandyGather(), {{2, 3}, {4, 1}});
    EXPECT_EQ(data()->getCandyTargetNum(2), 10);  // the first entry of a kind listed twice
    EXPECT_EQ(data()->getCandyTargetNum(4), 5);
    // Kinds without an entry give -1, which keeps them apart from a listed kind with a count of 0.
    EXPECT_EQ(data()->getCandyTargetNum(6), -1);
    EXPECT_EQ(data()->getCandyGatherNum(4), 1);
    EXPECT_EQ(data()->getCandyGatherNum(8), -1);
    EXPECT_TRUE(data()->isFruitInTargets(4));
    EXPECT_FALSE(data()->isFruitInTargets(5));

    // The count comes first and the kind second: this sets kind 4 to 7. Swapped, it would look for
    // kind 7 and change nothing.
    data()->setCandyGather(7, 4);
    EXPECT_EQ(data()->getCandyGatherNum(4), 7);
    // Kind 4 was filled in second, so its entry sits at index 1.
    auto* entry = data()->getCandyGather()->at<ze::Dictionary>(1);
    EXPECT_DOUBLE_EQ(entry->get<ze::Number>("candyNum")->doubleValue(), 7.0);
    data()->setCandyGather(7, 6);  // no such entry: nothing changes
    EXPECT_EQ(data()->getCandyGather()->count(), 2u);

    data()->setCandyTarget(ze::Array::create());
    EXPECT_EQ(data()->getCandyTargetNum(2), -1);
    EXPECT_FALSE(data()->isFruitInTargets(2));
}

TEST_F(LevelAccessTest, SettingTheSameTargetArrayKeepsIt) {
    ze::RefPtr<ze::Array> target = entries({{1, 1}});
    data()->setCandyTarget(target.get());
    // Taken after the first set, so it already includes the manager's reference.
    uint32_t held = target->getReferenceCount();
    data()->setCandyTarget(target.get());
    // Setting the array already held must neither add a reference nor lose one.
    EXPECT_EQ(target->getReferenceCount(), held);
    EXPECT_EQ(data()->getCandyTarget(), target.get());
    data()->setCandyTarget(ze::Array::create());
    EXPECT_EQ(target->getReferenceCount(), held - 1);
}

// Each target is compared with the gather entry at the same index, then the cleared ice with its
// goal. Gathered counts 10 and 5 meet targets 10 and 5 even with the kinds swapped; matched by
// kind, kind 2 would have only 5 of 10. A target with no entry at its index counts as not reached,
// and gathering more than asked is fine.
TEST_F(LevelAccessTest, CompleteGatherComparesByPositionThenIce) {
    struct Case {
        const char* name;
        std::initializer_list<std::pair<int, int>> gather;
        unsigned iceGoal, iceClear;
        bool expected;
    } cases[] = {
        {"one short", {{2, 10}, {4, 4}}, 0, 0, false},
        {"all gathered, ice done", {{2, 12}, {4, 5}}, 6, 6, true},
        {"all gathered, ice left", {{2, 12}, {4, 5}}, 6, 5, false},
        {"compared by position, not kind", {{4, 10}, {2, 5}}, 0, 0, true},
        {"gather list shorter", {{2, 10}}, 0, 0, false},
    };
    data()->setCandyTarget(entries({{2, 10}, {4, 5}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillGather(data()->getCandyGather(), c.gather);
        // Both ice counters are set in each round, since they would otherwise carry over from the
        // previous case.
        data()->setCurJerryGoal(c.iceGoal);
        data()->setCurJerryClear(c.iceClear);
        EXPECT_EQ(data()->isCompleteGather(), c.expected);
    }
}

TEST_F(LevelAccessTest, BoosterCatalogue) {
    ze::Array* boosters = data()->getBoosters();
    ASSERT_EQ(boosters->count(), 4u);
    const char* names[] = {"item_removeOne.png", "item_hornBomb.png", "item_vertBomb.png",
                           "item_colorBomb.png"};
    for (size_t i = 0; i < 4; ++i) {
        auto* b = boosters->at<ze::Dictionary>(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->stringForKey("boosterName"), names[i]);
        EXPECT_EQ(b->intForKey("boosterNumber"), 1);
        // The kind is the position plus one, so the order of the catalogue matters:
        // item_removeOne.png at index 0 is kind 1.
        EXPECT_EQ(b->intForKey("boosterKind"), static_cast<int>(i + 1));
    }
}

}  // namespace
