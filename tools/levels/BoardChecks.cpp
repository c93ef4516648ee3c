/*
 * Runs the game headless in this process and puts questions to its real board that a level's text
 * cannot answer. The calls have an order: start() makes the scratch folder and launches the game,
 * load() writes a level there and makes it current in DataManager, and the two checks then build
 * boards from that current level. The scratch path and the game's singletons are shared state, so
 * one level is loaded at a time.
 */
#include "tools/levels/BoardChecks.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Classes/app/GameApp.h"
#include "Classes/app/GameOptions.h"
#include "Classes/board/Box.h"
#include "Classes/board/Candy.h"
#include "Classes/board/MyTile.h"
#include "Classes/board/Obstruct.h"
#include "Classes/data/DataManager.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/Random.h"
#include "engine/runtime/Runtime.h"
#include "tools/levels/LevelRules.h"

namespace fs = std::filesystem;

namespace levels {

namespace {

// Empty until start() has made its folder, so it also serves as the sign that start() has been
// here before.
std::string& labDir() {
    static std::string dir;
    return dir;
}

void removeLab() {
    if (!labDir().empty()) {
        std::error_code ec;
        fs::remove_all(labDir(), ec);
    }
}

// A board of the current level, off screen and outside any scene.
ze::RefPtr<Box> makeBox() {
    DataManager* data = DataManager::getInstance();
    const float w = data->getBoxWidth() * board::kCellSize,
                h = data->getBoxHeight() * board::kCellSize;
    return ze::RefPtr<Box>(Box::create(ze::Rect(0, 0, w, h), nullptr, 0));
}

// The action manager keeps nodes with running actions alive: a board thrown away must stop
// its slide, its exit markers and its falls first.
void stopEverything(ze::Node* node) {
    node->stopAllActions();
    node->unscheduleAllSelectors();
    for (ze::Node* child : node->getChildren()) stopEverything(child);
}

// Actions are stopped while the box is still held. Clearing the pool afterwards releases what was
// autoreleased, which would otherwise pile up over a run of many seeds.
void discard(ze::RefPtr<Box>& box) {
    if (box) stopEverything(box.get());
    box = nullptr;
    ze::AutoreleasePool::getInstance()->clear();
}

// The cast relies on the board's obstruction types having the same numbers as the lock values of
// the level file, which isHard() compares with.
bool canEmpty(MyTile* t) {
    return t->getTileType() != ::TileNone && !isHard(static_cast<int>(t->getObstructType()));
}

}  // namespace

bool BoardLab::start(const std::string& resources, std::string* error) {
    if (!labDir().empty()) return true;
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp overwrites the X's in place, so once it succeeds this string is the folder's real
    // path.
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/zestoria-levels.XXXXXX";
    if (!mkdtemp(pattern.data())) {
        *error = "cannot make a scratch folder under " + pattern;
        return false;
    }
    labDir() = pattern;
    // Registered after the static string in labDir() was built, so at exit the handler runs before
    // that string is destroyed.
    std::atexit(removeLab);
    fs::create_directories(labDir() + "/level");
    GameOptions::get().levelsDir = labDir() + "/level";
    ze::RuntimeOptions options;
    options.headless = true;
    options.seedSet = true;
    options.seed = 1;
    options.dataDir = labDir() + "/data";
    options.resourcesDir = resources;
    options.logLevel = ze::LogLevel::None;
    if (!ze::Runtime::getInstance()->init(new GameApp(), options)) {
        *error = "the headless game did not start";
        return false;
    }
    ze::Runtime::getInstance()->step();  // the launch loads the sprite sheets
    return true;
}

bool BoardLab::load(const std::string& text, int number, std::string* error) {
    char name[32];
    std::snprintf(name, sizeof name, "/level/level%03d.txt", number);
    {
        std::ofstream out(labDir() + name, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            *error = "cannot write the scratch copy of the level";
            return false;
        }
    }
    DataManager* data = DataManager::getInstance();
    data->setCurLevel(static_cast<unsigned>(number));
    // Files without a usable number in their name share number 1; without the purge a later one
    // could be answered from the earlier one's cached level.
    data->purgeLevelCache();
    if (!data->getCurLevelConfig()) {
        *error = "the game refuses it: " + data->getLevelLoadError();
        return false;
    }
    return true;
}

std::vector<std::pair<int, int>> BoardLab::unreachableCells() {
    std::vector<std::pair<int, int>> out;
    ze::RefPtr<Box> box = makeBox();
    if (!box) return out;
    const int w = box->getBoxWidth(), h = box->getBoxHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            MyTile* t = box->getTile(x, y);
            if (!canEmpty(t)) continue;
            if (Obstruct* o = t->getObstruct()) o->removeFromParent();
            t->setObstruct(nullptr);
            t->setObstructType(::ObstructNone);
            if (Candy* c = t->getCandy()) c->removeFromParent();
            t->setCandy(nullptr);
            t->setItemType(::ItemNone);
        }
    auto emptyCells = [&] {
        std::vector<std::pair<int, int>> cells;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                MyTile* t = box->getTile(x, y);
                if (canEmpty(t) && t->getItemType() == ::ItemNone) cells.push_back({x, y});
            }
        return cells;
    };
    // Each wave moves pieces down and drops new ones in; a cell that stays empty once the waves
    // change nothing is out of every entrance's reach.
    std::vector<std::pair<int, int>> before = emptyCells();
    // Ends when nothing is empty or a wave changes nothing. The count caps the loop should neither
    // happen, at 92 waves for a board of 9 by 10.
    for (int wave = 0; wave < w * h + 2 && !before.empty(); ++wave) {
        box->repair();
        std::vector<std::pair<int, int>> after = emptyCells();
        if (after == before) break;
        before = std::move(after);
    }
    // Board y counts up from the bottom, file rows down from the top: with h = 10, y = 9 becomes
    // row 0 and y = 0 becomes row 9. The sort then puts the cells in reading order.
    for (auto [x, y] : before) out.push_back({h - 1 - y, x});
    std::sort(out.begin(), out.end());
    discard(box);
    return out;
}

std::vector<int> BoardLab::seedsWithoutMove(int seeds) {
    std::vector<int> out;
    for (int s = 1; s <= seeds; ++s) {
        // Seeding comes before the board is built, because the first fill happens during set-up. A
        // board that cannot be made counts as a seed without a move.
        ze::Random::getInstance()->seed(static_cast<uint64_t>(s));
        ze::RefPtr<Box> box = makeBox();
        if (!box || !box->simulateHaveAnyMatched()) out.push_back(s);
        discard(box);
    }
    return out;
}

}  // namespace levels
