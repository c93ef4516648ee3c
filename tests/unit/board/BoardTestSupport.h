#pragma once
// Fixture of the board tests: the generated art loaded, a scene running, a store of its own,
// level files written by the test, the goals' "CandySumChanged" posts collected, and a board
// image node on the scene that the pieces are put on.

#include <string>
#include <vector>

#include "Classes/board/GoalReport.h"
#include "Classes/data/DataManager.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "support/ArtFixture.h"
#include "support/Files.h"

namespace boardtest {

struct GoalPost {
    int candyType = 0, candySum = 0;
    float x = 0, y = 0;
};

class BoardTest : public artfixture::ArtTest {
  protected:
    void SetUp() override {
        ArtTest::SetUp();
        if (HasFatalFailure()) return;
        ze::UserDefault::getInstance()->open(m_tmp / "save.db");
        ze::FileUtils::getInstance()->addSearchPath(m_tmp / "level", true);
        DataManager* data = DataManager::getInstance();
        data->purgeLevelCache();
        data->setSoundOn(true);
        data->setCurJerryClear(0);
        setTargets({});
        m_board = ze::Node::create();
        m_board->setPosition(100, 50);
        m_scene->addChild(m_board);
        ze::NotificationCenter::getInstance()->addObserver(
            this, "CandySumChanged", [this](ze::Ref* object) {
                auto* report = dynamic_cast<GoalReport*>(object);
                ASSERT_NE(report, nullptr);
                m_posts.push_back({report->getKind(), report->getCount(), report->getPosition().x,
                                   report->getPosition().y});
            });
    }

    void TearDown() override {
        ze::NotificationCenter::getInstance()->removeAllObservers(this);
        DataManager::getInstance()->purgeLevelCache();
        ArtTest::TearDown();
        ze::UserDefault::getInstance()->close();
    }

    // The level's fruit targets: one entry per kind.
    static void setTargets(const std::vector<int>& kinds) {
        ze::Array* targets = ze::Array::create();
        for (int kind : kinds) {
            ze::Dictionary* entry = ze::Dictionary::create();
            entry->setObject(ze::Number::create(kind), "candyType");
            entry->setObject(ze::Number::create(10), "candyNum");
            targets->addObject(entry);
        }
        DataManager::getInstance()->setCandyTarget(targets);
    }

    // Puts level 1 in play with the board shape given as rows of "tile_bg" values, the top
    // row first, as a level file lists them, in game mode `mode`.
    void useShape(const std::vector<std::vector<int>>& topRowFirst, int mode = 1) {
        const size_t h = topRowFirst.size(), w = h ? topRowFirst[0].size() : 0;
        std::string grid = "[", zeros = "[";
        for (size_t r = 0; r < h; ++r) {
            grid += r ? ",[" : "[";
            zeros += r ? ",[" : "[";
            for (size_t c = 0; c < w; ++c) {
                grid += (c ? "," : "") + std::to_string(topRowFirst[r][c]);
                zeros += c ? ",0" : "0";
            }
            grid += "]";
            zeros += "]";
        }
        grid += "]";
        zeros += "]";
        const std::string json =
            "{\"gameModeName\":" + std::to_string(mode) + ",\"boxWidth\":" + std::to_string(w) +
            ",\"boxHeight\":" + std::to_string(h) + ",\"tile_bg\":" + grid +
            ",\"tile_jelly\":" + zeros + ",\"tile_candy\":" + grid + ",\"tile_lock\":" + zeros +
            ",\"numberOfColours\":5,\"Limit\":20,\"randomSeed\":7,"
            "\"candyTarget\":[{\"candyType\":2,\"candyNum\":10}]}";
        testsupport::writeFile(m_tmp / "level/level001.txt", json);
        DataManager* data = DataManager::getInstance();
        data->purgeLevelCache();
        data->setCurLevel(1);
        ASSERT_NE(data->getCurLevelConfig(), nullptr) << data->getLevelLoadError();
    }

    // Children of the board image of a class, e.g. "ParticleSystem".
    std::vector<ze::Node*> boardChildren(const std::string& className) const {
        std::vector<ze::Node*> found;
        for (ze::Node* n : m_board->getChildren())
            if (className == n->getClassName()) found.push_back(n);
        return found;
    }

    static ze::Vec2 cellCentre(int x, int y) {
        return ze::Vec2(6 + (x + 0.5f) * 69, 6 + (y + 0.5f) * 69);
    }

    testsupport::TempDir m_tmp{"zboard"};
    ze::Node* m_board = nullptr;  // child of the scene
    std::vector<GoalPost> m_posts;
};

}  // namespace boardtest
