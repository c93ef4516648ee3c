/*
 * Checks the text form of a replay and the helpers around it. sample() supplies one well-formed
 * recording; toJson writes it, and parse must either give it back whole or fail with a reason. The
 * refusal tests damage that same text, by cutting its end or swapping one fragment, so they depend
 * on exactly how toJson spells sample(). The remaining tests cover whether a recording fits the
 * build and level at hand, the hash used for that, and how replay files are named and thinned out
 * on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "Classes/replay/ReplayFile.h"

namespace replay {
namespace {

// Keeps the rules parse enforces: steps do not go down, a move or lift comes while a finger is
// down, and the end step 1200 is not before the last input at 401. A value changed here must be
// changed in the refusal cases too, which look for fragments such as [90,"back"] in the written
// text.
Replay sample() {
    Replay r;
    r.build = "0123abcd";
    r.level = 3;
    r.levelHash = hashBytes("{\"level\":3}");
    r.random[0] = 0xfedcba9876543210ull;  // beyond a double's 53 bits: kept exactly
    r.random[1] = 1;
    r.coins = 120;
    r.boosters = {{"prop_hammer", 2}, {"prop_refresh", 0}};
    // Two inputs share step 200, so equal steps count as in order. 320.5 has an exact float form,
    // so the value read back can be compared with ==.
    r.inputs = {{12, InputKind::Down, 320.5f, 410},
                {15, InputKind::Move, 400, 410},
                {18, InputKind::Up, 400, 410},
                {90, InputKind::Back},
                {200, InputKind::Background},
                {200, InputKind::Foreground},
                {250, InputKind::Command, 0, 0, "coins 500"},
                {300, InputKind::Down, 10, 20},
                {301, InputKind::Up, 10, 20},
                {400, InputKind::Down, 30, 40},
                {401, InputKind::Cancel, 30, 40}};
    r.end = {1200, "complete", 5400, 2, 150, "1110000111000000---00"};
    return r;
}

TEST(ReplayFile, WrittenAndReadBackWhole) {
    Replay r = sample();
    std::string text = toJson(r);
    Replay back;
    std::string error;
    ASSERT_TRUE(parse(text, &back, &error)) << error;
    EXPECT_EQ(back.build, r.build);
    EXPECT_EQ(back.level, 3);
    EXPECT_EQ(back.levelHash, r.levelHash);
    EXPECT_EQ(back.random[0], r.random[0]);
    EXPECT_EQ(back.random[1], r.random[1]);
    EXPECT_EQ(back.coins, 120);
    EXPECT_EQ(back.boosters, r.boosters);
    ASSERT_EQ(back.inputs.size(), r.inputs.size());
    for (size_t i = 0; i < r.inputs.size(); ++i) {
        EXPECT_EQ(back.inputs[i].step, r.inputs[i].step) << i;
        EXPECT_EQ(back.inputs[i].kind, r.inputs[i].kind) << i;
        EXPECT_EQ(back.inputs[i].x, r.inputs[i].x) << i;
        EXPECT_EQ(back.inputs[i].y, r.inputs[i].y) << i;
        EXPECT_EQ(back.inputs[i].command, r.inputs[i].command) << i;
    }
    EXPECT_EQ(back.end.step, 1200u);
    EXPECT_EQ(back.end.result, "complete");
    EXPECT_EQ(back.end.score, 5400);
    EXPECT_EQ(back.end.stars, 2);
    EXPECT_EQ(back.end.coins, 150);
    EXPECT_EQ(back.end.board, r.end.board);
    // Catches a difference in anything the field checks above do not look at, such as the order of
    // writing.
    EXPECT_EQ(toJson(back), text) << "the same replay writes the same bytes";
}

TEST(ReplayFile, EveryCutShortCopyIsRefused) {
    std::string text = toJson(sample());
    // Every prefix but the whole file (and its last newline) is refused, never half-read.
    for (size_t n = 0; n + 1 < text.size(); ++n) {
        Replay r;
        std::string error;
        EXPECT_FALSE(parse(text.substr(0, n), &r, &error)) << n;
        EXPECT_FALSE(error.empty()) << n;
    }
}

TEST(ReplayFile, BrokenFilesAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        std::string from, to, message;
    };
    // An error may name a later input than the edited one: with the down at step 12 turned into a
    // back, the move at step 15 is the first input without a finger. Step 1401 lies past the end
    // step 1200 but keeps the inputs ascending, so just the end rule is broken. In the control
    // character case the file holds a backslash and an n, which JSON decoding turns into a line
    // feed.
    const Case cases[] = {
        {"steps backwards", "[90,\"back\"]", "[10,\"back\"]",
         "out of order (step 10 after step 18)"},
        {"a second down", "[15,\"move\",400,410]", "[15,\"down\",400,410]",
         "out of order (down while a finger is down)"},
        {"an up with no finger", "[12,\"down\",320.5,410]", "[12,\"back\"]",
         "out of order (move with no finger down)"},
        {"an input after the end", "[401,\"cancel\",30,40]", "[1401,\"cancel\",30,40]",
         "after the level's end"},
        {"no end", ",\"end\":{", ",\"ending\":{", "cut short"},
        {"a touch without its point", "[18,\"up\",400,410]", "[18,\"up\",400]",
         "a touch needs its point"},
        {"a key with a point", "[90,\"back\"]", "[90,\"back\",1,2]", "takes no point"},
        {"an unknown input", "[90,\"back\"]", "[90,\"jump\"]", "not [step, kind, ...]"},
        {"a broken random state", "\"fedcba9876543210\"", "\"fedcba98765432\"", "random"},
        {"an all-zero random state", "[\"fedcba9876543210\",\"0000000000000001\"]",
         "[\"0000000000000000\",\"0000000000000000\"]", "random"},
        {"a later format", "\"zestoriaReplay\":1", "\"zestoriaReplay\":2", "format 2"},
        {"a fractional step", "[90,\"back\"]", "[90.5,\"back\"]", "not [step, kind, ...]"},
        {"a command a replay does not give", "\"coins 500\"", "\"screenshot /tmp/x.png\"",
         "\"screenshot\" is not a command a replay gives"},
        {"a command that starts a level", "\"coins 500\"", "\"play 3\"", "\"play\" is not"},
        {"a command without its words", "[250,\"command\",\"coins 500\"]", "[250,\"command\"]",
         "a command needs its words"},
        {"a command of no words", "\"coins 500\"", "\"\"", "1 to 1024 characters"},
        {"a command with a control character", "\"coins 500\"", "\"coins\\n500\"",
         "control character"},
        {"a command that is no text", "\"coins 500\"", "500", "a command needs its words"},
    };
    std::string good = toJson(sample());
    for (const Case& c : cases) {
        std::string text = good;
        size_t at = text.find(c.from);
        // Guards the replace below, which throws when given npos, and shows when sample() and a
        // case have drifted apart.
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, c.from.size(), c.to);
        Replay r;
        std::string error;
        EXPECT_FALSE(parse(text, &r, &error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

// checkMatch answers an empty string when the replay may run and a reason otherwise. Its fourth
// argument forces past a different build but not past a different level file.
TEST(ReplayFile, ALevelFileOrBuildThatDiffersIsNamed) {
    Replay r = sample();
    // Starts true so that the check below proves checkMatch clears it, not just leaves it alone.
    bool forced = true;
    EXPECT_EQ(checkMatch(r, r.build, r.levelHash, false, &forced), "");
    EXPECT_FALSE(forced);

    // One added space means the same JSON but another hash: the bytes are compared, not the parsed
    // level.
    std::string changed = hashBytes("{\"level\":3 }");
    EXPECT_NE(changed, r.levelHash);
    std::string why = checkMatch(r, r.build, changed, true, &forced);
    EXPECT_NE(why.find("level 3 file differs"), std::string::npos) << why;
    EXPECT_NE(why.find(changed), std::string::npos) << why;
    EXPECT_FALSE(forced) << "a changed level is refused even with --force";

    why = checkMatch(r, "99999999", r.levelHash, false, &forced);
    EXPECT_NE(why.find("build differs"), std::string::npos) << why;
    EXPECT_NE(why.find("0123abcd recorded, 99999999 here"), std::string::npos) << why;
    EXPECT_EQ(checkMatch(r, "99999999", r.levelHash, true, &forced), "");
    EXPECT_TRUE(forced);
}

TEST(ReplayFile, HashOfTheLevelBytes) {
    EXPECT_EQ(hashBytes(""), "fnv1a64:cbf29ce484222325");
    EXPECT_EQ(hashBytes("a"), "fnv1a64:af63dc4c8601ec8c");
    EXPECT_NE(hashBytes("ab"), hashBytes("ba"));
}

TEST(ReplayFile, NamesAndTheLastFiftyKept) {
    // The time is written in UTC, so the name does not depend on the machine's time zone. The next
    // case is 61 seconds later, hence 000101, and its slash becomes an underscore, which keeps the
    // name a single path component.
    EXPECT_EQ(fileName(12, 1798761600, "complete"), "level-12-20270101-000000-complete.json");
    EXPECT_EQ(fileName(1, 1798761661, "fail/ed"), "level-1-20270101-000101-fail_ed.json");

    namespace fs = std::filesystem;
    // Just the address of dir is used in its own initializer, since its value does not exist yet.
    fs::path dir =
        fs::temp_directory_path() /
        ("zestoria-replays-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + std::to_string(reinterpret_cast<uintptr_t>(&dir)));
    fs::create_directories(dir);
    // 60 levels a minute apart, the level numbers against the dates' order.
    for (int i = 0; i < 60; ++i)
        std::ofstream(dir / fileName(100 - i, 1798761600 + 60 * i, "failed")) << "{}";
    std::ofstream(dir / "notes.txt") << "kept";
    EXPECT_EQ(prune(dir.string(), 50), 10);
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.insert(e.path().filename().string());
    // 60 replays less 10 leaves 50, plus notes.txt, which prune neither counts nor removes.
    EXPECT_EQ(left.size(), 51u);
    EXPECT_TRUE(left.count("notes.txt"));
    EXPECT_FALSE(left.count(fileName(100, 1798761600, "failed"))) << "the oldest went";
    // i = 10 is level 90 at 600 seconds: the oldest survivor, as i = 0 to 9 went.
    EXPECT_TRUE(left.count(fileName(90, 1798761600 + 600, "failed"))) << "the 50 newest stay";
    EXPECT_EQ(prune(dir.string(), 50), 0);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace replay
