// Writes of the progress store and the inventory saved together in one transaction.

#include <sqlite3.h>

#include "game_test_support.h"
#include "services/inventory/Inventory.h"

namespace {

using gt::GameDataTest;

// Checks are made after the database has been closed and opened again, so they see what was
// committed and not what was merely pending.
class SaveTogetherTest : public GameDataTest {
  protected:
    // Closes and reopens the save database, as a restart does.
    void reopen() {
        ze::UserDefault::getInstance()->close();
        ze::UserDefault::getInstance()->open(dbPath());
    }
};

TEST_F(SaveTogetherTest, StoreAndInventoryWritesLandTogether) {
    setBalance("currency_coin", 100);
    setBalance("life_count", 3);
    data()->setCurLevel(7);
    // The group writes to both sides: the level state goes to the progress store, the life and the
    // coins to the inventory.
    bool saved = data()->saveTogether([] {
        DataManager* d = DataManager::getInstance();
        d->giveLife(1);
        d->setCurLevelState(LevelStateTwoStars);
        d->giveCurCoins(10);
    });
    EXPECT_TRUE(saved);
    EXPECT_FALSE(ze::UserDefault::getInstance()->isInTransaction());
    reopen();
    EXPECT_EQ(data()->getLevelState(7), LevelStateTwoStars);
    EXPECT_EQ(balance("currency_coin"), 110);
    EXPECT_EQ(balance("life_count"), 4);
    EXPECT_EQ(data()->flushCoins(), 110u);
}

// 50 + 15 coins cannot cover a charge of 1000, so the last write fails and takes the two good ones
// with it. Level 3 stays locked and the balance stays 50.
TEST_F(SaveTogetherTest, OneFailedWriteSavesNothing) {
    setBalance("currency_coin", 50);
    data()->setCurLevel(3);
    data()->flushCoins();
    bool saved = data()->saveTogether([] {
        DataManager* d = DataManager::getInstance();
        d->setCurLevelState(LevelStateThreeStars);
        d->giveCurCoins(15);
        d->takeCurCoins(1000);  // more than the balance: the inventory refuses
    });
    EXPECT_FALSE(saved);
    reopen();
    EXPECT_EQ(data()->getLevelState(3), LevelStateLocked);
    EXPECT_EQ(balance("currency_coin"), 50);
    EXPECT_EQ(data()->getCurCoins(), 50u) << "the cached coins are read again";
    // The store is usable again afterwards, one write at a time.
    data()->setCurLevelState(LevelStateOneStar);
    EXPECT_EQ(data()->getLevelState(3), LevelStateOneStar);
}

TEST_F(SaveTogetherTest, NestedGroupsCommitOnceAtTheOutside) {
    setBalance("currency_coin", 0);
    data()->setCurLevel(2);
    // The raw handle lets the test ask SQLite itself. sqlite3_get_autocommit gives 0 while a
    // transaction is open and another value once it has ended. The handle is used only before
    // reopen().
    sqlite3* db = ze::UserDefault::getInstance()->getDatabase();
    bool inner = false;
    bool outer = data()->saveTogether([&] {
        DataManager* d = DataManager::getInstance();
        // The inner group reports success but must leave the commit to the outer one, or the level
        // state written next would fall outside the transaction.
        inner = d->saveTogether([&] { d->giveCurCoins(5); });
        // Still one open transaction: nothing is committed yet.
        EXPECT_EQ(sqlite3_get_autocommit(db), 0);
        d->setCurLevelState(LevelStateOneStar);
    });
    EXPECT_TRUE(inner);
    EXPECT_TRUE(outer);
    EXPECT_NE(sqlite3_get_autocommit(db), 0);
    reopen();
    EXPECT_EQ(balance("currency_coin"), 5);
    EXPECT_EQ(data()->getLevelState(2), LevelStateOneStar);
}

TEST_F(SaveTogetherTest, ClosingInsideAGroupDropsItsWrites) {
    setBalance("currency_coin", 20);
    data()->setCurLevel(4);
    ze::UserDefault* kv = ze::UserDefault::getInstance();
    // Without an open transaction the writes below would be stored one by one and the test would
    // prove nothing, so a failure stops it here.
    ASSERT_TRUE(kv->beginTransaction());
    data()->setCurLevelState(LevelStateThreeStars);
    data()->giveCurCoins(15);
    kv->close();  // as a crash before the commit
    EXPECT_FALSE(kv->isInTransaction());
    // Opened directly because the store is already closed. reopen() would close it a second time.
    kv->open(dbPath());
    EXPECT_EQ(data()->getLevelState(4), LevelStateLocked);
    EXPECT_EQ(balance("currency_coin"), 20);
}

}  // namespace
