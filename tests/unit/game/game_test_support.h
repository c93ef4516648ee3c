#pragma once
// Fixture for the game-data tests: a temporary data directory with its own save database,
// a resources root with small level files written by the test, a virtual clock, the
// inventory started with the game's catalogue, and a log capture.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/data/DataManager.h"
#include "Classes/data/StoreAssets.h"
#include "Classes/data/TimeUtils.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "tests/support/Files.h"
#include "tests/support/LevelFile.h"
#include "tests/support/Singletons.h"

namespace gt {

struct TempDir : testsupport::TempDir {
    TempDir() : testsupport::TempDir("zgame") {}
};
using testsupport::readFile;
using testsupport::writeFile;

// Every log line, whatever the level.
class LogCapture {
  public:
    static std::vector<std::string>& lines() {
        static std::vector<std::string> all;
        return all;
    }
    static void install() {
        lines().clear();
        ze::setLogSink([](ze::LogLevel, const char* line) { lines().push_back(line); });
    }
    static void uninstall() { ze::setLogSink(nullptr); }
    static bool contains(const std::string& part) {
        for (const auto& l : lines())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    static std::string all() {
        std::string s;
        for (const auto& l : lines()) s += l + "\n";
        return s;
    }
};

// A level file of 3 × 3 fruits by default, with the given overrides.
struct LevelSpec : testsupport::LevelFile {
    LevelSpec() {
        width = height = 3;
        seed = 7;
        targets = R"([{"candyType":2,"candyNum":10}])";
        emptyHolesAndLocks = false;
    }
};

class GameDataTest : public ::testing::Test {
  protected:
    // 2027-03-10 12:00 UTC; the clock's milliseconds start well away from 0.
    static constexpr int64_t kEpoch = 1804680000;
    static constexpr uint32_t kStartMillis = 5000000;

    void SetUp() override {
        testsupport::resetSingletons();
        ze::setLogLevel(ze::LogLevel::Warning);
        LogCapture::install();
        m_clock = std::make_unique<ze::VirtualClock>(kStartMillis, kEpoch);
        ze::Clock::set(m_clock.get());
        ze::FileUtils* files = ze::FileUtils::getInstance();
        files->setResourceRoot(m_tmp / "res");
        files->setSearchPaths({"level"});
        files->setWritablePath(m_tmp / "data");
        ze::UserDefault::getInstance()->open(dbPath());
        ASSERT_TRUE(StoreAssets::startInventory());
        pump();  // events left over from an earlier test
        DataManager* d = data();
        d->purgeLevelCache();
        d->flushCoins();
        d->setCurDate(getCurrentDate());
        d->setFreeCoinsCount(200);
        d->setCurLevelGoal(0);
        d->setCurJerryGoal(0);
        d->setCurJerryClear(0);
        d->setCurLevelScore(0);
        d->getCandyGather()->removeAllObjects();
        d->setCandyTarget(ze::Array::create());
        LogCapture::lines().clear();
    }

    void TearDown() override {
        pump();
        data()->purgeLevelCache();
        ze::UserDefault::getInstance()->close();
        ze::Clock::set(nullptr);
        LogCapture::uninstall();
        testsupport::resetSingletons();
    }

    static DataManager* data() { return DataManager::getInstance(); }
    std::string dbPath() const { return m_tmp / "data/save.db"; }
    std::string resPath(const std::string& name) const { return m_tmp / ("res/" + name); }

    // Frames without drawing: the scheduler runs (queued hand-overs and inventory events are
    // delivered), then the autorelease pool is drained.
    static void pump(int frames = 1, float dt = 0.f) {
        for (int i = 0; i < frames; ++i) {
            ze::Director::getInstance()->getScheduler()->update(dt);
            ze::AutoreleasePool::getInstance()->clear();
        }
    }

    void writeLevel(unsigned level, const std::string& text) {
        char name[32];
        std::snprintf(name, sizeof name, "level/level%03u.txt", level);
        writeFile(resPath(name), text);
    }

    // Puts level N in play (stored current level) with the given file text.
    void useLevel(unsigned level, const std::string& text) {
        writeLevel(level, text);
        data()->setCurLevel(level);
    }

    void setBalance(const char* item, int value) {
        zs::Inventory* inv = zs::Inventory::getInstance();
        int now = inv->getBalance(item);
        if (value > now) {
            ASSERT_TRUE(inv->give(item, value - now));
        } else if (value < now) {
            ASSERT_TRUE(inv->take(item, now - value));
        }
    }
    static int balance(const char* item) { return zs::Inventory::getInstance()->getBalance(item); }

    TempDir m_tmp;
    std::unique_ptr<ze::VirtualClock> m_clock;
};

}  // namespace gt
