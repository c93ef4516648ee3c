#pragma once
// One headless game per test binary, started as the real program starts (GameApp on the
// headless runtime) with its level files read from a temporary folder the tests write into.
// Tests drive it through the automation driver and look at the real scene graph.

#include <cJSON.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/play/PlayScene.h"
#include "tests/support/Files.h"
#include "tests/support/LevelFile.h"

namespace pt {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;
using Grid = testsupport::Grid;

// A level file: grids are given top row first (as in the file); missing grids are filled.
using Level = testsupport::LevelFile;

// The game: started once, shared by every test of the binary.
class Game {
  public:
    static Game& get();
    const std::string& levelsDir() const { return m_levels; }
    // Writes level N into the levels folder; the next `play N` reads it.
    void writeLevel(int n, const Level& level);
    // One driver command; the parsed answer.
    Json ask(const std::string& line);
    // `play N` after giving a life; fails the test when refused.
    PlayScene* play(int n);
    PlayScene* scene() const;
    // Every log line since the last call.
    std::vector<std::string> takeLog();

  private:
    Game();
    testsupport::TempDir m_dir{"zplay"};
    std::string m_levels;
};

const cJSON* at(const cJSON* o, const std::string& path);
double num(const cJSON* o, const std::string& path);

}  // namespace pt
