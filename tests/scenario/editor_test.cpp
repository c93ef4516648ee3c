// The level editor through the real binary and its driver: a level painted and saved passes
// zestoria-levels and is played by the game; undoing every change saves the opened bytes; an
// invalid cell shows the checker's message for it, and a refused level saves only when
// confirmed; the keys as the window delivers them; test play and back.

#include <chrono>
#include <cstdio>
#include <thread>

#include "dialog_game.h"
#include "tests/support/Files.h"

namespace {

using dialogtest::DialogGame;
using dialogtest::Json;

std::string sourceDir() {
    const char* s = std::getenv("ZESTORIA_SOURCE");
    return s ? s : ".";
}

class Editor : public DialogGame {
  protected:
    void SetUp() override {
        DialogGame::SetUp();
        ask("advance 0.5");
    }
    // Opens the editor; its scene runs from the next frame, as a scene replaced does.
    Json edit(const std::string& target) {
        Json r = ask("edit " + target);
        ask("advance 0.1");
        return r;
    }
    std::string out(const std::string& name) { return m_dir + "/" + name; }
    Json editor() {
        Json s = ask("state");
        return Json(cJSON_Duplicate(at(s.get(), "editor"), 1), cJSON_Delete);
    }
    // Runs frames until the board checks of the current text are done (real time: they run
    // in a child process).
    Json checked() {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            ask("advance 0.05");
            Json e = editor();
            if (cJSON_IsTrue(at(e.get(), "boardChecked"))) return e;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the board checks did not end";
        return editor();
    }
    std::vector<std::string> messages(const cJSON* e) {
        std::vector<std::string> v;
        const cJSON* m = nullptr;
        cJSON_ArrayForEach(m, at(e, "messages")) v.push_back(at(m, "text")->valuestring);
        return v;
    }
    int checkExit(const std::string& path, std::string* output) {
        const char* bin = std::getenv("ZESTORIA_BINARY");
        std::string cmd =
            (std::filesystem::path(bin).parent_path() / "tools/zestoria-levels").string() +
            " check --quiet " + path + " 2>&1";
        FILE* f = ::popen(cmd.c_str(), "r");
        char buf[512];
        while (f && std::fgets(buf, sizeof buf, f)) *output += buf;
        int status = f ? ::pclose(f) : -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(Editor, APaintedLevelSavedPassesTheCheckerAndIsPlayed) {
    Json r = edit("new");
    EXPECT_EQ(std::string(at(r.get(), "source")->valuestring), "new");
    EXPECT_EQ(sceneLayer(), "EditorScene");
    ask("resize 7 8");
    ask("mirror lr");
    // Entrances along the top row, a shaped bottom, ice and a cage, mirrored.
    for (int c = 1; c <= 4; ++c) ask("paint " + std::to_string(c) + " 1 entrance");
    ask("paint 1 8 hole");
    ask("paint 2 4 ice");
    ask("paint 3 5 ice2");
    ask("paint 2 6 cage");
    ask("set-mode 3");
    ask("set-limit 25");
    ask("set-kinds 4");
    ask("set-goal 0 0");
    ask("set-goal 2 15");
    Json e = checked();
    EXPECT_EQ(at(e.get(), "width")->valueint, 7);
    EXPECT_EQ(at(e.get(), "height")->valueint, 8);
    EXPECT_EQ(messages(e.get()), std::vector<std::string>{});
    EXPECT_TRUE(cJSON_IsTrue(at(e.get(), "dirty")));
    EXPECT_GT(at(e.get(), "undo")->valueint, 10);

    std::filesystem::create_directories(out("levels"));
    const std::string file = out("levels/level005.txt");
    ask("save " + file);
    EXPECT_FALSE(cJSON_IsTrue(at(editor().get(), "dirty")));
    const std::string bytes = testsupport::readFile(file);
    EXPECT_NE(bytes.find("    [0, 1, 1, 1, 1, 1, 0]\n  ],\n  \"tile_jelly\""), std::string::npos)
        << bytes;
    std::string report;
    EXPECT_EQ(checkExit(file, &report), 0) << report;

    // The game plays it from a level folder of its own.
    stop();
    const char* bin = std::getenv("ZESTORIA_BINARY");
    m_game = std::make_unique<testsupport::Child>(
        std::vector<std::string>{bin, "--headless", "--script", "-", "--seed", "5", "--levels",
                                 out("levels"), "--data-dir", m_dir + "/data2"},
        m_dir + "/stderr-play.txt");
    ASSERT_TRUE(m_game->started());
    ask("advance 0.5");
    ask("play 5");
    ask("advance 6");
    EXPECT_EQ(sceneLayer(), "PlayScene");
    Json p = ask("state player");
    EXPECT_EQ(at(p.get(), "board.width")->valueint, 7);
    EXPECT_EQ(at(p.get(), "board.height")->valueint, 8);
    Json moves = ask("moves");
    EXPECT_GT(cJSON_GetArraySize(at(moves.get(), "moves")), 0);
}

TEST_F(Editor, UndoingEveryChangeSavesTheOpenedBytes) {
    edit("12");
    ask("paint 3 3 stone");
    ask("paint 4 3 grass");
    ask("resize 5 5");
    ask("set-goal 11 2");
    ask("set-limit 40");
    ask("key ctrl+z");
    EXPECT_EQ(at(editor().get(), "undo")->valueint, 4);
    ask("key ctrl+y");
    EXPECT_EQ(at(editor().get(), "undo")->valueint, 5);
    for (int i = 0; i < 10; ++i) try_("undo");
    Json e = editor();
    EXPECT_EQ(at(e.get(), "undo")->valueint, 0);
    EXPECT_EQ(at(e.get(), "redo")->valueint, 5);
    EXPECT_FALSE(cJSON_IsTrue(at(e.get(), "dirty")));
    ask("save " + out("level012.txt"));
    EXPECT_EQ(testsupport::readFile(out("level012.txt")),
              testsupport::readFile(sourceDir() + "/levels/level012.txt"));
}

TEST_F(Editor, AnInvalidCellShowsTheCheckersMessageAndSavesOnlyWhenConfirmed) {
    edit("1");
    ask("paint 4 1 cage");
    Json e = editor();
    bool found = false;
    const cJSON* m = nullptr;
    cJSON_ArrayForEach(m, at(e.get(), "messages")) {
        if (std::string(at(m, "text")->valuestring) ==
            "row 1, column 4: an obstruction on an entrance blocks its column's refill") {
            found = true;
            EXPECT_EQ(at(m, "row")->valueint, 1);
            EXPECT_EQ(at(m, "column")->valueint, 4);
        }
    }
    EXPECT_TRUE(found);
    EXPECT_FALSE(cJSON_IsTrue(at(e.get(), "valid")));
    Json refused = try_("save " + out("bad.txt"));
    EXPECT_TRUE(cJSON_GetObjectItemCaseSensitive(refused.get(), "error"));
    EXPECT_FALSE(std::filesystem::exists(out("bad.txt")));
    ask("save " + out("bad.txt") + " force");
    EXPECT_TRUE(std::filesystem::exists(out("bad.txt")));
    // Ctrl+S in the window asks first; Escape keeps the file as it was.
    ask("paint 5 1 cage");
    ask("key ctrl+s");
    EXPECT_TRUE(cJSON_IsTrue(at(editor().get(), "confirm")));
    ask("key escape");
    EXPECT_FALSE(cJSON_IsTrue(at(editor().get(), "confirm")));
    EXPECT_TRUE(cJSON_IsTrue(at(editor().get(), "dirty")));
    EXPECT_EQ(sceneLayer(), "EditorScene");
}

TEST_F(Editor, PaintNamesPositionsAndRefusals) {
    edit("new");
    for (const char* bad : {"paint 0 1 ice", "paint 10 1 ice", "paint 1 10 ice", "paint 1 1 lava",
                            "paint 1 ice", "set-goal 7 3", "resize 10 3", "set-kinds 2",
                            "mirror diagonal", "key ctrl+nothing", "save"}) {
        Json j = try_(bad);
        EXPECT_TRUE(cJSON_GetObjectItemCaseSensitive(j.get(), "error")) << bad;
    }
    // Column first, row 1 at the top.
    ask("paint 3 1 hole");
    ask("save " + out("new.txt") + " force");
    std::string text = testsupport::readFile(out("new.txt"));
    EXPECT_NE(text.find("\"tile_bg\": [\n    [1, 1, 0, 1, 1, 1, 1, 1, 1],"), std::string::npos)
        << text;
}

TEST_F(Editor, TestPlayFromTheKeyAndBackKeepsTheEdits) {
    edit("3");
    ask("paint 2 2 ice");
    ask("key p");
    ask("advance 3");
    EXPECT_EQ(sceneLayer(), "PlayScene");
    EXPECT_TRUE(cJSON_IsTrue(at(editor().get(), "testPlay")));
    EXPECT_TRUE(cJSON_GetObjectItemCaseSensitive(try_("paint 1 1 ice").get(), "error"));
    ask("back");
    ask("advance 1");
    // The back key leaves a test play at once, for the editor as it was.
    EXPECT_EQ(sceneLayer(), "EditorScene");
    Json e = editor();
    EXPECT_EQ(at(e.get(), "undo")->valueint, 1);
    EXPECT_TRUE(cJSON_IsTrue(at(e.get(), "dirty")));
    EXPECT_FALSE(cJSON_IsTrue(at(e.get(), "testPlay")));
}

}  // namespace

namespace {

// S runs the bot over the level being edited; the state shows its progress, then its figures.
TEST_F(Editor, TheSweepFromTheKeyShowsItsFigures) {
    edit("2");
    Json used = ask("key s");
    EXPECT_TRUE(cJSON_IsTrue(at(used.get(), "used")));
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    Json e = editor();
    while (!cJSON_IsTrue(at(e.get(), "sweep.finished")) && std::chrono::steady_clock::now() < end) {
        EXPECT_TRUE(cJSON_IsTrue(at(e.get(), "sweep.started")));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ask("advance 0.05");
        e = editor();
    }
    ASSERT_TRUE(cJSON_IsTrue(at(e.get(), "sweep.finished")));
    EXPECT_EQ(std::string(at(e.get(), "sweep.error")->valuestring), "");
    EXPECT_EQ(at(e.get(), "sweep.runs")->valueint, 40);
    EXPECT_EQ(at(e.get(), "sweep.done")->valueint, 40);
    EXPECT_EQ(cJSON_GetArraySize(at(e.get(), "sweep.movesUsed")), 40);
    EXPECT_DOUBLE_EQ(at(e.get(), "sweep.winRate")->valuedouble,
                     at(e.get(), "sweep.wins")->valueint / 40.0);
    // Level 2 has a band in the level plan.
    EXPECT_GT(at(e.get(), "sweep.band.winHigh")->valuedouble, 0);
}

}  // namespace
