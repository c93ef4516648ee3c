// Starting straight in a level from the command line, with level files from another folder.

#include <cJSON.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Files.h"

namespace {

// The values the first test reads back through the running game: boxWidth 4 must come out as the
// board's width and Limit 17 as the move limit, so a change here needs the same change in the
// checks.
const char* const kLevel =
    R"({"gameModeName":1,"boxWidth":4,"boxHeight":4,"tile_bg":[[2,2,2,2],[1,1,1,1],[1,1,1,1],[1,1,1,1]],
"tile_jelly":[[0,0,0,0],[0,0,0,0],[0,0,0,0],[0,0,0,0]],"tile_candy":[[1,1,1,1],[1,1,1,1],[1,1,1,1],[1,1,1,1]],
"tile_lock":[[0,0,0,0],[0,0,0,0],[0,0,0,0],[0,0,0,0]],"numberOfColours":4,"Limit":17,"randomSeed":1,
"candyTarget":[{"candyType":3,"candyNum":9}]})";

TEST(PlayOption, StartsInTheLevelFromTheLevelsFolder) {
    const char* bin = std::getenv("ZESTORIA_BINARY");
    ASSERT_NE(bin, nullptr);
    testsupport::TempDir dir("zplayopt");
    // The number in the file name, 003, has to match the 3 given to --play.
    testsupport::writeFile(dir / "levels/level003.txt", kLevel);
    testsupport::Child game({bin, "--headless", "--script", "-", "--seed", "2", "--data-dir",
                             dir / "data", "--levels", dir / "levels", "--play", "3"},
                            dir / "stderr.txt");
    ASSERT_TRUE(game.started());
    game.send("advance 0.1");
    // Takes the reply to advance off the pipe; left unread, it would be parsed below as the answer
    // to state.
    game.readLine();
    game.send("state");
    std::string reply = game.readLine();
    cJSON* s = cJSON_Parse(reply.c_str());
    ASSERT_NE(s, nullptr) << reply;
    cJSON* play = cJSON_GetObjectItem(s, "play");
    ASSERT_NE(play, nullptr) << reply;
    EXPECT_EQ(cJSON_GetObjectItem(play, "level")->valueint, 3);
    EXPECT_EQ(cJSON_GetObjectItem(play, "moveLimit")->valueint, 17);
    EXPECT_EQ(cJSON_GetObjectItem(cJSON_GetObjectItem(s, "board"), "width")->valueint, 4);
    cJSON_Delete(s);
    game.send("quit");
    EXPECT_EQ(game.wait(), 0);
}

TEST(PlayOption, BadValuesAreRefused) {
    const char* bin = std::getenv("ZESTORIA_BINARY");
    ASSERT_NE(bin, nullptr);
    testsupport::TempDir dir("zplayopt");
    // The first entry spells out its type because the list's element type can't be deduced from
    // bare braces; the others convert to it.
    for (std::vector<std::string> args : {std::vector<std::string>{"--play", "0"},
                                          {"--play", "251"},
                                          {"--play", "x"},
                                          {"--play"},
                                          {"--levels="}}) {
        std::vector<std::string> full{bin, "--headless", "--data-dir", dir / "data"};
        // The case goes last so that a bare --play really ends the command line, with no later
        // argument to be taken as its value.
        full.insert(full.end(), args.begin(), args.end());
        testsupport::Child game(full, dir / "stderr.txt");
        ASSERT_TRUE(game.started());
        // Waiting for the exit comes before reading stderr.txt, so the message has been written by
        // then.
        EXPECT_EQ(game.wait(), 2) << args[0];
        EXPECT_NE(testsupport::readFile(dir / "stderr.txt").find("zestoria: "), std::string::npos);
    }
}

}  // namespace
