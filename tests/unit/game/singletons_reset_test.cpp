// resetSingletons() leaves nothing of one test for the next: what a test changed in the game's
// and the engine's process-wide objects is gone, and they work again afterwards.

#include <gtest/gtest.h>

#include <string>

#include "Classes/data/DataManager.h"
#include "Classes/data/StoreAssets.h"
#include "engine/base/Ref.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Random.h"
#include "engine/platform/UserDefault.h"
#include "services/host/HostRegistry.h"
#include "services/inventory/Inventory.h"
#include "tests/support/Files.h"
#include "tests/support/Singletons.h"

namespace {

// The store and paths of a test, in `dir`.
void startStore(const testsupport::TempDir& dir, const std::string& db) {
    // ASSERT needs a function returning void, and a failure here leaves just this helper, not the
    // calling test.
    ze::FileUtils* files = ze::FileUtils::getInstance();
    files->setResourceRoot(dir.path());
    files->setSearchPaths({"level"});
    files->setWritablePath(dir / "");
    ASSERT_TRUE(ze::UserDefault::getInstance()->open(dir / db));
    ASSERT_TRUE(StoreAssets::startInventory());
}

TEST(SingletonsReset, EverythingATestChangedIsFreshAgain) {
    testsupport::TempDir dir("zreset");
    ASSERT_FALSE(dir.path().empty());
    // Clears what earlier tests in the same process left, so the values taken next are those of a
    // fresh start.
    testsupport::resetSingletons();
    startStore(dir, "fresh.db");
    // Later checks compare with these two values instead of fixed numbers, so a different starting
    // balance or seed does not break the test.
    const unsigned freshCoins = DataManager::getInstance()->getFreeCoinsCount();
    const uint32_t firstDraw = ze::Random::getInstance()->next();
    testsupport::resetSingletons();

    startStore(dir, "save.db");
    DataManager* data = DataManager::getInstance();
    int events = 0;
    // The listener holds a reference to a local variable, so one that outlived this test would
    // write to a dead object.
    zs::Inventory::getInstance()->addListener([&](const zs::BalanceChange&) { ++events; });
    data->setFreeCoinsCount(freshCoins + 7);
    data->setCurLevelScore(1234);
    data->setBannerHeight(50.f);
    data->setCurJerryGoal(9);
    auto* targets = ze::Array::create();
    targets->addObject(ze::Dictionary::create());
    data->setCandyTarget(targets);
    ze::Random::getInstance()->seed(99);
    zs::HostRegistry::getInstance()->define(
        "org/test/Host", "answer", "()I",
        [](const std::vector<zs::HostValue>&) { return zs::HostValue::ofInt(42); });

    testsupport::resetSingletons();
    // These checks come before the next startStore, which would open the store and set the paths
    // again.
    EXPECT_FALSE(ze::UserDefault::getInstance()->isOpen());
    EXPECT_FALSE(zs::Inventory::getInstance()->isInitialized());
    ze::FileUtils* files = ze::FileUtils::getInstance();
    EXPECT_EQ(files->getResourceRoot(), ".");
    EXPECT_TRUE(files->getSearchPaths().empty());
    EXPECT_FALSE(zs::HostRegistry::getInstance()->has("org/test/Host", "answer", "()I"));
    EXPECT_EQ(ze::Random::getInstance()->next(), firstDraw);

    // Everything starts again as in a fresh process, without the old listener.
    startStore(dir, "again.db");
    data = DataManager::getInstance();
    EXPECT_EQ(data->getFreeCoinsCount(), freshCoins);
    EXPECT_EQ(data->getCurLevelScore(), 0u);
    EXPECT_EQ(data->getBannerHeight(), 0.f);
    EXPECT_EQ(data->getCurJerryGoal(), 0u);
    EXPECT_EQ(data->getCandyTarget()->count(), 0u);
    EXPECT_TRUE(zs::Inventory::getInstance()->give("currency_coin", 5));
    // The counter is not set back anywhere, so zero means the old listener was not called by this
    // gift or by the earlier coin change.
    EXPECT_EQ(events, 0);
    // Runs while dir still exists, as dir is destroyed when the test's scope ends.
    testsupport::resetSingletons();
}

}  // namespace
