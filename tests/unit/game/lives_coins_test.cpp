// Lives regeneration, the life limit, coins and the inventory behind them.

#include <sqlite3.h>

#include <iterator>

#include "engine/base/NotificationCenter.h"
#include "game_test_support.h"
#include "services/analytics/Analytics.h"

namespace {

using gt::GameDataTest;
using gt::LogCapture;

// Checks lives, coins and purchases by seeding balances, moving a manual clock, calling the
// manager or the inventory, and reading back both the answer and what was stored. Reads are not
// passive: asking for the life limit or the life count also stores the corrected value, so the
// order of the checks matters. Coins live in two places, the inventory's row and the manager's
// cache, which flushCoins brings back in line after a balance was seeded behind it. Inventory
// events wait for the next frame, so tests call pump() to deliver them, and also beforehand to
// drain the events of their own setup. The later tests work on the inventory and its database
// directly, with raw SQL for states its own calls refuse.
class LivesCoinsTest : public GameDataTest {
  protected:
    // Records the notifications posted under `name`.
    struct Observer {
        // The callback holds a raw `this`, which is also the key for removal, so an Observer has
        // to stay where it was built: a copy or a move would leave the centre calling the old
        // address.
        explicit Observer(const std::string& n) : name(n) {
            ze::NotificationCenter::getInstance()->addObserver(this, name, [this](ze::Ref* o) {
                // Every post is counted, but only a ze::Number payload adds to `values`. Comparing
                // the two sizes therefore shows whether each post carried a number.
                ++count;
                if (auto* number = dynamic_cast<ze::Number*>(o))
                    values.push_back(number->intValue());
            });
        }
        // Removal runs in the destructor body, while `name` still exists, and ends the callback
        // before the counters it writes to are gone.
        ~Observer() { ze::NotificationCenter::getInstance()->removeObserver(this, name); }
        std::string name;
        int count = 0;
        std::vector<int> values;
    };
};

TEST_F(LivesCoinsTest, FirstLaunchGivesFiveOfFive) {
    // The raw balances have to be read before the getters, because the getters write the defaults:
    // after getLifeLimit the row holds 5, no longer 0.
    EXPECT_EQ(balance("life_limit"), 0);
    EXPECT_EQ(balance("life_count"), 0);
    EXPECT_EQ(data()->getLifeLimit(), 5u);
    EXPECT_EQ(balance("life_limit"), 5);
    // Nothing has been spent in a fresh save, so the count is filled to the limit at once instead
    // of growing from 0 by one life per interval.
    EXPECT_EQ(data()->getLifeCount(), 5u);
    EXPECT_EQ(balance("life_count"), 5);
}

// The count grows by the whole intervals of 300 000 ms since the stored time, up to the limit.
// With 3 lives and 650 000 ms that is 650 000 / 300 000 = 2, so 5. In the wrap row the elapsed
// time is 100 000 ms up to the wrap plus 250 000 after it, 350 000 in all, which gives one life.
TEST_F(LivesCoinsTest, LivesRegenerateOnePerFiveMinutes) {
    struct Case {
        const char* name;
        int lives, limit;
        uint32_t now;
        // Filling up from a stored 0 leaves it at 0, so "never spent" stays true after the read.
        uint32_t lastTime;  // 0: never spent
        unsigned answer;
        // True only where the elapsed time granted a life. Trimming 7 lives to a limit of 5
        // changes the count but leaves the stored time alone.
        bool clockStored;
    } cases[] = {
        {"650 000 ms: two lives", 3, 5, kStartMillis, kStartMillis - 650000, 5, true},
        {"299 999 ms: none yet", 3, 5, kStartMillis, kStartMillis - 299999, 3, false},
        {"300 000 ms: one", 3, 5, kStartMillis, kStartMillis - 300000, 4, true},
        {"capped at the limit", 4, 5, kStartMillis, kStartMillis - 900000, 5, true},
        {"never spent", 3, 5, kStartMillis, 0, 5, false},
        {"above the limit is trimmed", 7, 5, kStartMillis, kStartMillis - 10, 5, false},
        {"across the clock's wrap", 2, 8, 250000, 0xFFFFFFFFu - 99999u, 3, true},
        {"a raised limit", 5, 8, kStartMillis, kStartMillis - 600000, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setBalance("life_limit", c.limit);
        setBalance("life_count", c.lives);
        data()->setLastCutLifeTime(c.lastTime);
        m_clock->setMillis(c.now);
        // This read does the regeneration and stores its result, so it must come before the checks
        // of the balance and the stored time.
        EXPECT_EQ(data()->getLifeCount(), c.answer);
        EXPECT_EQ(balance("life_count"), static_cast<int>(c.answer));
        // The stored time becomes now, not the old time plus the intervals used, so the 50 000 ms
        // left over in the first row are dropped.
        EXPECT_EQ(data()->getLastCutLifeTime(), c.clockStored ? c.now : c.lastTime);
    }
}

TEST_F(LivesCoinsTest, RegenerationMeasuresAcrossTheClockWrap) {
    // The stored clock and the platform clock are 32-bit millisecond values: the elapsed time
    // is their difference modulo 2^32. A stored 0 means "never spent", so a step taken when the
    // clock reads exactly 0 is stored as 1.
    constexpr uint32_t kTop = 0xFFFFFFFFu;
    // The rows sit on both sides of one interval. From kTop - 149999 to the wrap are 150 000 ms,
    // so a clock of 149 999 gives 299 999 ms and no life, while 150 000 gives exactly one. From 1
    // to the top of the clock are 4 294 967 294 ms, worth 14 316 lives, which the limit cuts to 5.
    struct Case {
        const char* name;
        uint32_t lastTime, now;
        unsigned answer;
        // Equals `now` wherever a life was granted, except at clock 0, where 1 is stored, and
        // equals `lastTime` where none was.
        uint32_t storedAfter;
    } cases[] = {
        {"299 999 ms across the wrap", kTop - 149999u, 149999u, 2, kTop - 149999u},
        {"300 000 ms across the wrap", kTop - 149999u, 150000u, 3, 150000u},
        {"900 000 ms across the wrap", kTop - 99999u, 800000u, 5, 800000u},
        {"a step landing on clock 0", kTop - 299999u, 0u, 3, 1u},
        {"just below the top, nothing yet", kTop - 299998u, kTop, 2, kTop - 299998u},
        {"from 1 ms to the top of the clock", 1u, kTop, 5, kTop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setBalance("life_limit", 5);
        setBalance("life_count", 2);
        data()->setLastCutLifeTime(c.lastTime);
        m_clock->setMillis(c.now);
        EXPECT_EQ(data()->getLifeCount(), c.answer);
        EXPECT_EQ(balance("life_count"), static_cast<int>(c.answer));
        EXPECT_EQ(data()->getLastCutLifeTime(), c.storedAfter);
    }

    // Dropping from full while the clock reads 0 still starts the clock.
    setBalance("life_count", 5);
    // Back to "never spent", so the value found after takeLife can only come from that call.
    data()->setLastCutLifeTime(0);
    m_clock->setMillis(0);
    data()->takeLife(1);
    EXPECT_EQ(data()->getLastCutLifeTime(), 1u);
    m_clock->setMillis(299999);
    EXPECT_EQ(data()->getLifeCount(), 4u);  // 299 998 ms: not yet, and not refilled as "never"
    // Counted from the stored 1, this is exactly 300 000 ms, so the fifth life arrives.
    m_clock->setMillis(300001);
    EXPECT_EQ(data()->getLifeCount(), 5u);
}

// The 32-bit difference alone cannot tell a clock set back from a long absence: a minute back
// looks like 2^32 - 60 000 ms, enough to fill all lives, and one full turn plus a minute looks
// like 60 000 ms, enough for none. The wall-clock time stored beside it decides both cases. Going
// back grants nothing and restarts the timer, while going forward counts in full.
TEST_F(LivesCoinsTest, AClockSetBackRestartsTheLifeTimerAndAnyHonestAbsenceCounts) {
    constexpr int64_t kDay = 86400000;
    struct Case {
        const char* name;
        // Needs 64 bits: 60 days are 5 184 000 000 ms, more than a 32-bit counter can hold.
        int64_t move;  // ms the clock moves after three lives were taken; below 0: set back
        unsigned answer;
        bool restarted;  // the timer starts over from now
    } cases[] = {
        {"a minute back", -60000, 2, true},
        {"a day back", -kDay, 2, true},
        {"a year back", -365 * kDay, 2, true},
        {"an honest eleven minutes", 660000, 4, false},
        {"an honest 60 days", 60 * kDay, 5, false},
        {"one turn of the 32-bit clock and a minute", (int64_t{1} << 32) + 60000, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setBalance("life_limit", 5);
        setBalance("life_count", 5);
        // Only the first take leaves a full count and so starts the timer. The other two bring the
        // count to 2, the base for every answer in the table: eleven minutes hold two whole
        // intervals, so 4.
        for (int i = 0; i < 3; ++i) data()->takeLife(1);
        // The cases below mean nothing unless the wall-clock time of the spend was stored, so the
        // test stops here if it was not.
        ASSERT_EQ(data()->getLastCutLifeWallTime(), m_clock->epochMillis());
        if (c.move >= 0) {
            m_clock->advanceMillis(static_cast<uint64_t>(c.move));
        } else {  // the counter keeps to the low 32 bits of the wall clock
            // Casting a negative move to uint32_t wraps modulo 2^32, so this addition moves the
            // counter back, even for a move of a year that is far larger than the counter's range.
            m_clock->setMillis(m_clock->millis() + static_cast<uint32_t>(c.move));
            // The wall clock is set in whole seconds. The negative moves are multiples of 1000 ms,
            // so the division loses nothing of them.
            m_clock->setEpochSeconds((m_clock->epochMillis() + c.move) / 1000);
        }
        EXPECT_EQ(data()->getLifeCount(), c.answer);
        EXPECT_EQ(balance("life_count"), static_cast<int>(c.answer));
        // The rest applies to a restarted timer only. It runs from the moment of the read, so 299
        // 999 ms bring nothing and one more millisecond brings the third life.
        if (!c.restarted) continue;
        EXPECT_EQ(data()->getLastCutLifeTime(), m_clock->millis());
        EXPECT_EQ(data()->getLastCutLifeWallTime(), m_clock->epochMillis());
        m_clock->advanceMillis(299999);
        EXPECT_EQ(data()->getLifeCount(), 2u);
        m_clock->advanceMillis(1);
        EXPECT_EQ(data()->getLifeCount(), 3u);
    }
}

TEST_F(LivesCoinsTest, ASaveWithoutTheWallClockKeepsRegeneratingAndGainsIt) {
    // Written by a version that kept "lastTime" alone: 650 000 ms ago.
    setBalance("life_limit", 5);
    setBalance("life_count", 3);
    // Written under its key directly, because spending a life through the manager would store the
    // wall-clock time as well, and this save must lack it.
    ze::UserDefault::getInstance()->setStringForKey("lastTime",
                                                    std::to_string(kStartMillis - 650000));
    EXPECT_EQ(data()->getLastCutLifeWallTime(), std::nullopt);
    // Without a wall-clock time the 32-bit difference is trusted as it stands: 650 000 ms give two
    // lives, 3 + 2 = 5.
    EXPECT_EQ(data()->getLifeCount(), 5u);
    // 100 000 ms ago: nothing yet, and the wall clock of that moment is kept from now on, so a
    // clock set back is told from a long absence.
    setBalance("life_count", 3);
    ze::UserDefault::getInstance()->setStringForKey("lastTime",
                                                    std::to_string(kStartMillis - 100000));
    ze::UserDefault::getInstance()->setStringForKey("lastTimeWall", "");
    EXPECT_EQ(data()->getLifeCount(), 3u);
    // The missing time is worked out from the counter: the present wall clock less the 100 000 ms
    // that the 32-bit difference shows.
    EXPECT_EQ(data()->getLastCutLifeWallTime(), m_clock->epochMillis() - 100000);
    // Both clocks go back by the same 200 seconds, to 100 seconds before the stored spend. By the
    // counter alone this would be an absence of nearly 2^32 ms and would fill the lives. The
    // wall-clock time gained above shows the step back, so the count stays at 3 and the timer
    // restarts.
    m_clock->setMillis(kStartMillis - 200000);
    m_clock->setEpochSeconds(kEpoch - 200);
    EXPECT_EQ(data()->getLifeCount(), 3u);
    EXPECT_EQ(data()->getLastCutLifeTime(), kStartMillis - 200000);
}

TEST_F(LivesCoinsTest, PartOfAnIntervalIsNotCarriedOver) {
    setBalance("life_limit", 5);
    setBalance("life_count", 2);
    // 450 000 ms hold one whole interval, so 2 becomes 3 and the other 150 000 ms are lost. If
    // they were kept, the next life would come 150 000 ms from now and the check at 299 999 ms
    // would find 4.
    data()->setLastCutLifeTime(kStartMillis - 450000);  // one and a half lives
    EXPECT_EQ(data()->getLifeCount(), 3u);
    m_clock->advanceMillis(299999);
    EXPECT_EQ(data()->getLifeCount(), 3u);  // the next life needs a full interval from now
    m_clock->advanceMillis(1);
    EXPECT_EQ(data()->getLifeCount(), 4u);
}

// Below the limit the timer is already running, so a further take must leave it alone. Restarting
// it on every take would push the next life further away each time a life is spent.
TEST_F(LivesCoinsTest, TakingALifeFromFullStartsTheClock) {
    struct Case {
        int lives;
        bool stored;
    } cases[] = {{5, true}, {4, false}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lives);
        setBalance("life_limit", 5);
        setBalance("life_count", c.lives);
        // A marker that differs from the present clock, so an untouched timer can be told from one
        // that was started again.
        data()->setLastCutLifeTime(123);
        data()->takeLife(1);
        EXPECT_EQ(balance("life_count"), c.lives - 1);
        EXPECT_EQ(data()->getLastCutLifeTime(), c.stored ? kStartMillis : 123u);
    }
}

// A stored limit under 5 is raised when it is read, and the raised value is written back. Larger
// limits pass unchanged.
TEST_F(LivesCoinsTest, LifeLimitIsNeverBelowFive) {
    struct Case {
        // `read` is what the getter answers and `after` is the balance found in the inventory once
        // it has answered.
        int stored, read, after;
    } cases[] = {{0, 5, 5}, {3, 5, 5}, {4, 5, 5}, {5, 5, 5}, {8, 8, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        setBalance("life_limit", c.stored);
        EXPECT_EQ(data()->getLifeLimit(), static_cast<unsigned>(c.read));
        EXPECT_EQ(balance("life_limit"), c.after);
    }
    // The last row of the table left a limit of 8, so the steps are 8 + 3 = 11 and 11 - 2 = 9.
    data()->giveLifeLimit(3);
    EXPECT_EQ(data()->getLifeLimit(), 11u);
    data()->takeLifeLimit(2);
    EXPECT_EQ(data()->getLifeLimit(), 9u);
}

TEST_F(LivesCoinsTest, GivingCoinsReportsABonusAndPostsTheChange) {
    Observer changed("CoinNumberChanged");
    // Counts in the stored events, so a bonus is seen only once it has been recorded. Comparing
    // with a count taken beforehand keeps earlier events out of the result.
    auto bonuses = [] {
        int n = 0;
        for (const auto& e : zs::Analytics::getInstance()->readStored())
            if (e.name == "bonus") ++n;
        return n;
    };
    int before = bonuses();
    // A gift of 0 still posts the change, but it reports no bonus and leaves the balance alone.
    data()->giveCurCoins(0);
    EXPECT_EQ(changed.count, 1);
    EXPECT_EQ(balance("currency_coin"), 0);
    EXPECT_EQ(bonuses(), before);

    data()->giveCurCoins(50);
    EXPECT_EQ(changed.count, 2);
    EXPECT_EQ(balance("currency_coin"), 50);
    EXPECT_EQ(data()->getCurCoins(), 50u);
    auto stored = zs::Analytics::getInstance()->readStored(1);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "bonus");
    // The whole text is compared, so the order of the keys and the spacing count as well as the
    // values.
    EXPECT_EQ(stored[0].args, R"({"coins":50,"source":1})");

    // The inventory's balance event arrives in the next frame and keeps the cache in step.
    pump();
    EXPECT_EQ(data()->getCurCoins(), 50u);
    EXPECT_EQ(changed.count, 3);
}

TEST_F(LivesCoinsTest, TakingCoinsKeepsTheCacheTrue) {
    // Seeding goes past the manager's cache, so the cache is refreshed and the resulting event
    // drained before the takes are measured.
    setBalance("currency_coin", 400);
    data()->flushCoins();
    pump();
    data()->takeCurCoins(150);
    EXPECT_EQ(data()->getCurCoins(), 250u);
    EXPECT_EQ(balance("currency_coin"), 250);

    // More than the balance: the inventory refuses; the cache shows what is really there.
    LogCapture::lines().clear();
    // The take is refused as a whole, not cut down to the 250 coins held. The cache must follow
    // the inventory here, or it would show coins as spent that are still there.
    data()->takeCurCoins(1000);
    EXPECT_TRUE(LogCapture::contains("DataManager::takeCurCoins")) << LogCapture::all();
    EXPECT_EQ(balance("currency_coin"), 250);
    EXPECT_EQ(data()->getCurCoins(), 250u);
}

TEST_F(LivesCoinsTest, CoinChangesPostAtOnceAndAgainWithTheInventoryEvent) {
    struct Case {
        const char* name;
        int start;
        // A plain function pointer, so the operations capture nothing and can use only what is
        // reachable without the test object, such as the static data().
        void (*op)();
        int postedAtOnce;                // "CoinNumberChanged" during the call
        // Stays empty where the balance does not move: amounts of 0 and refused takes cause no
        // inventory event.
        std::vector<int> eventBalances;  // "onCurrencyBalanceChanged" payloads, next frame
        // Giving and taking post once during the call, and each inventory event adds one more
        // post. Buying posts nothing by itself, so a booster shows 0 during the call and 1 after
        // the frame.
        int postedInAll;                 // "CoinNumberChanged" once the frame has run
        unsigned cached;
    } cases[] = {
        {"give 50", 0, [] { data()->giveCurCoins(50); }, 1, {50}, 2, 50},
        {"give 0", 20, [] { data()->giveCurCoins(0); }, 1, {}, 1, 20},
        {"take 150", 400, [] { data()->takeCurCoins(150); }, 1, {250}, 2, 250},
        {"take more than held", 250, [] { data()->takeCurCoins(1000); }, 1, {}, 1, 250},
        {"take 0", 90, [] { data()->takeCurCoins(0); }, 1, {}, 1, 90},
        {"buy a booster", 300, [] { data()->buyGood("remove_one", "test"); }, 0, {150}, 1, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setBalance("currency_coin", c.start);
        data()->flushCoins();
        // Delivers the event caused by seeding before the observers exist. Otherwise it would
        // arrive in the later pump() and be counted as the operation's.
        pump();
        Observer changed("CoinNumberChanged");
        Observer currency("onCurrencyBalanceChanged");
        c.op();
        EXPECT_EQ(changed.count, c.postedAtOnce);
        // The inventory's event must not arrive inside the call, even where the manager has
        // already posted its own change.
        EXPECT_EQ(currency.count, 0);
        // The cache is right as soon as the call returns and must still be right after the event,
        // which is why it is checked on both sides of pump().
        EXPECT_EQ(data()->getCurCoins(), c.cached);
        pump();
        EXPECT_EQ(currency.values, c.eventBalances);
        EXPECT_EQ(currency.count, static_cast<int>(c.eventBalances.size()));  // always a number
        EXPECT_EQ(changed.count, c.postedInAll);
        EXPECT_EQ(data()->getCurCoins(), c.cached);
        EXPECT_EQ(balance("currency_coin"), static_cast<int>(c.cached));
    }
}

TEST_F(LivesCoinsTest, CurrencyEventPostsTheNewBalance) {
    Observer currency("onCurrencyBalanceChanged");
    Observer changed("CoinNumberChanged");
    // Goes past the manager, so the cache can learn of the 75 coins only through the event, and
    // there is one "CoinNumberChanged" instead of the two that giveCurCoins leads to.
    ASSERT_TRUE(zs::Inventory::getInstance()->give("currency_coin", 75));
    EXPECT_EQ(currency.count, 0);  // delivered on the next frame
    pump();
    ASSERT_EQ(currency.values, std::vector<int>{75});
    EXPECT_EQ(changed.count, 1);
    EXPECT_EQ(data()->getCurCoins(), 75u);
}

TEST_F(LivesCoinsTest, BuyingAGoodThroughTheManagerRefreshesTheCoins) {
    setBalance("currency_coin", 300);
    data()->flushCoins();
    // The 300 coins are exactly the price of one life_count, so the first purchase empties the
    // balance and the second has nothing to pay with. The second argument names the caller and
    // turns up in the log line of the refusal.
    EXPECT_TRUE(data()->buyGood("life_count", "BuyLife::onFillLife"));
    // Read without a pump(): buyGood refreshes the cache itself and does not wait for the
    // inventory's event.
    EXPECT_EQ(data()->getCurCoins(), 0u);
    EXPECT_EQ(balance("life_count"), 1);
    LogCapture::lines().clear();
    EXPECT_FALSE(data()->buyGood("life_count", "BuyLife::onFillLife"));
    EXPECT_TRUE(LogCapture::contains("BuyLife::onFillLife")) << LogCapture::all();
    EXPECT_EQ(balance("life_count"), 1);
}

// --- the inventory itself ---

class InventoryTest : public GameDataTest {
  protected:
    zs::Inventory* inv() { return zs::Inventory::getInstance(); }
    // The same connection that the store uses, so raw SQL acts on the live tables and the
    // autocommit check sees a transaction left open by the inventory.
    sqlite3* db() { return ze::UserDefault::getInstance()->getDatabase(); }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // after a statement that did not run.
    void sql(const char* statement) {
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(db(), statement, nullptr, nullptr, &err), SQLITE_OK)
            << (err ? err : "");
    }
};

// A balance stored outside what the game can pay and show (a save written elsewhere, a table
// without its check) is brought into range once at launch, in one log line; the arithmetic on
// such a balance is checked and refused, never wrapped.
TEST_F(InventoryTest, BalancesOutOfRangeAreRepairedOnceAtLaunch) {
    // A table without its check, as an older or foreign save may have.
    sql("DROP TABLE inventory_balances; CREATE TABLE inventory_balances(item_id TEXT PRIMARY "
        "KEY, balance INTEGER NOT NULL)");
    struct Case {
        const char* item;
        long long stored;
        // Coins and boosters above the range come down to 2147483647, life_limit and life_count
        // fall back to 5, and the lifetime good to 1. Negative values become 0, except for
        // life_limit, which never goes below 5.
        long long repaired;
    } cases[] = {
        {"currency_coin", 2147483648LL, 2147483647LL},
        {"currency_coin", 9223372036854775807LL, 2147483647LL},
        {"currency_coin", -5, 0},
        {"currency_coin", 1000, 1000},
        {"life_limit", 1LL << 40, 5},
        {"life_limit", -2, 5},
        {"life_limit", 8, 8},
        {"life_count", -3, 0},
        {"life_count", 1LL << 35, 5},
        {"remove_one", -1, 0},
        {"unlock_levels", 1LL << 33, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " " << c.stored);
        // With a single row in the table, the number of log lines below depends on this case
        // alone.
        sql("DELETE FROM inventory_balances");
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db(),
                                     "INSERT INTO inventory_balances(item_id, balance) "
                                     "VALUES(?1, ?2)",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        sqlite3_bind_text(st, 1, c.item, -1, SQLITE_TRANSIENT);
        // Bound as a 64-bit value straight into the table, since some of the values do not fit in
        // an int and the inventory would refuse to store them.
        sqlite3_bind_int64(st, 2, c.stored);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        if (c.stored != c.repaired) {
            // Before the repair a change on it is refused with an error, the balance kept.
            zs::InventoryError e;
            // The refusal matters at both ends: 15 added to 9223372036854775807 would overflow 64
            // bits, and 15 added to -5 would quietly turn a bad balance into 10.
            EXPECT_FALSE(inv()->give(c.item, 15, &e));
            EXPECT_EQ(e.code, zs::InventoryError::Code::Storage);
            long long kept = 0;
            // Read in 64 bits and unrepaired, so the check sees the exact number in the row.
            ASSERT_TRUE(inv()->getStoredBalance(c.item, &kept));
            EXPECT_EQ(kept, c.stored);
        }
        LogCapture::lines().clear();
        data()->repairSave();
        long long now = 0;
        ASSERT_TRUE(inv()->getStoredBalance(c.item, &now));
        EXPECT_EQ(now, c.repaired);
        // A balance that was already in range must not be logged, so those rows expect no line at
        // all.
        EXPECT_EQ(LogCapture::lines().size(), c.stored != c.repaired ? 1u : 0u)
            << LogCapture::all();
        LogCapture::lines().clear();
        data()->repairSave();  // once: a second launch finds nothing to do
        EXPECT_TRUE(LogCapture::lines().empty()) << LogCapture::all();
    }
    // A reward after a negative balance is repaired pays in full.
    sql("DELETE FROM inventory_balances; INSERT INTO inventory_balances VALUES('currency_coin', "
        "-5)");
    // The repair lifts -5 to 0 first, so the player gets the full 15 and not 10.
    data()->repairSave();
    data()->flushCoins();
    data()->giveCurCoins(15);
    EXPECT_EQ(balance("currency_coin"), 15);
    EXPECT_EQ(data()->getCurCoins(), 15u);
    // A reward at the largest balance keeps what fits, and the win saved with it lands.
    sql("DELETE FROM inventory_balances; INSERT INTO inventory_balances VALUES('currency_coin', "
        "2147483640)");
    data()->flushCoins();
    // Only 7 of the 15 coins fit: 2147483640 + 7 = 2147483647. The manager trims the reward
    // instead of passing on an amount the inventory would refuse as an overflow, so the level
    // state grouped with it is saved too.
    EXPECT_TRUE(data()->saveTogether([this] {
        data()->setLevelState(1, LevelStateThreeStars);
        data()->giveCurCoins(15);
    }));
    EXPECT_EQ(data()->getLevelState(1), LevelStateThreeStars);
    EXPECT_EQ(balance("currency_coin"), 2147483647);
    EXPECT_EQ(data()->getCurCoins(), 2147483647u);
    // At the ceiling nothing of the reward fits, and the group still counts as saved.
    EXPECT_TRUE(data()->saveTogether([this] { data()->giveCurCoins(15); }));
    EXPECT_EQ(balance("currency_coin"), 2147483647);
    // Several balances out of range: still one line.
    sql("DELETE FROM inventory_balances; INSERT INTO inventory_balances VALUES('currency_coin', "
        "-1), ('life_limit', 4294967296), ('remove_row', 8589934592)");
    LogCapture::lines().clear();
    data()->repairSave();
    ASSERT_EQ(LogCapture::lines().size(), 1u) << LogCapture::all();
    // The single line lists each item with its old and new value, so a repair can be traced from
    // the log.
    EXPECT_NE(LogCapture::lines()[0].find("life_limit 4294967296 -> 5"), std::string::npos);
    EXPECT_EQ(balance("remove_row"), 2147483647);
}

TEST_F(InventoryTest, PurchasesAtCataloguePrices) {
    struct Case {
        const char* item;
        int price;
    } cases[] = {{"life_limit", 20000}, {"life_count", 300},    {"add_move", 300},
                 {"remove_one", 150},   {"remove_row", 250},    {"remove_col", 250},
                 {"remove_color", 300}, {"unlock_levels", 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Exactly the price, so the purchase must leave 0. One coin less is tried below, which
        // pins the price from both sides.
        setBalance("currency_coin", c.price);
        int owned = balance(c.item);
        zs::InventoryError e;
        ASSERT_TRUE(inv()->buy(c.item, &e)) << e.message;
        EXPECT_EQ(balance("currency_coin"), 0);
        EXPECT_EQ(balance(c.item), owned + 1);
        // One coin short: nothing changes.
        setBalance("currency_coin", c.price - 1);
        // Read again because the purchase above raised it by one.
        owned = balance(c.item);
        EXPECT_FALSE(inv()->buy(c.item, &e));
        // unlock_levels was bought a moment ago and can be refused as already owned. The other
        // goods can be bought repeatedly, so for them the missing coin is the reason.
        EXPECT_TRUE(e.code == zs::InventoryError::Code::InsufficientFunds ||
                    e.code == zs::InventoryError::Code::AlreadyOwned);
        EXPECT_EQ(balance("currency_coin"), c.price - 1);
        EXPECT_EQ(balance(c.item), owned);
    }
}

// Ownership blocks both ways of getting a second one. Only the first purchase is paid for, 5000 -
// 1000 = 4000, although the coins would cover more.
TEST_F(InventoryTest, LifetimeGoodIsOwnedOnce) {
    setBalance("currency_coin", 5000);
    ASSERT_TRUE(inv()->buy("unlock_levels"));
    zs::InventoryError e;
    EXPECT_FALSE(inv()->buy("unlock_levels", &e));
    EXPECT_EQ(e.code, zs::InventoryError::Code::AlreadyOwned);
    EXPECT_FALSE(inv()->give("unlock_levels", 1, &e));
    EXPECT_EQ(balance("currency_coin"), 4000);
    EXPECT_EQ(balance("unlock_levels"), 1);
}

TEST_F(InventoryTest, RefusedChangesLeaveBalancesAlone) {
    // Small enough that taking 11 is one too many, and above 0, so that adding 2147483647 goes
    // past the largest balance.
    setBalance("currency_coin", 10);
    struct Case {
        const char* name;
        bool (*op)(zs::Inventory*, zs::InventoryError*);
        zs::InventoryError::Code code;
    } cases[] = {
        {"take more than held",
         [](zs::Inventory* i, zs::InventoryError* e) { return i->take("currency_coin", 11, e); },
         zs::InventoryError::Code::InsufficientBalance},
        {"negative give",
         [](zs::Inventory* i, zs::InventoryError* e) { return i->give("currency_coin", -5, e); },
         zs::InventoryError::Code::BadAmount},
        {"negative take",
         [](zs::Inventory* i, zs::InventoryError* e) { return i->take("currency_coin", -5, e); },
         zs::InventoryError::Code::BadAmount},
        {"past the largest balance",
         [](zs::Inventory* i, zs::InventoryError* e) {
             return i->give("currency_coin", 2147483647LL, e);
         },
         zs::InventoryError::Code::Overflow},
        {"unknown item",
         [](zs::Inventory* i, zs::InventoryError* e) { return i->give("gold_bar", 1, e); },
         zs::InventoryError::Code::UnknownItem},
        {"buying the currency",
         [](zs::Inventory* i, zs::InventoryError* e) { return i->buy("currency_coin", e); },
         zs::InventoryError::Code::UnknownItem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zs::InventoryError e;
        EXPECT_FALSE(c.op(inv(), &e));
        EXPECT_EQ(e.code, c.code);
        // A refusal has to come with a text as well as a code, since callers print the message.
        EXPECT_FALSE(e.message.empty());
        EXPECT_EQ(balance("currency_coin"), 10);
    }
    zs::InventoryError e;
    // An unknown item reads as 0, just like an item that is known but not held. Only the error
    // code tells them apart.
    EXPECT_EQ(inv()->getBalance("gold_bar", &e), 0);
    EXPECT_EQ(e.code, zs::InventoryError::Code::UnknownItem);
}

TEST_F(InventoryTest, APurchaseCannotHalfHappen) {
    // The database refuses the second write of the purchase (the good, or the price): the
    // first must be rolled back with it.
    struct Case {
        const char* name;
        // RAISE(ABORT) undoes just the failing statement and leaves the transaction open, so the
        // rollback of the other write is up to the inventory. Updates and inserts are both covered
        // because a balance may be written either way. In the second case the insert trigger never
        // fires and exists so that the same DROP statement fits both cases.
        const char* trigger;
    } cases[] = {
        {"the good cannot be written",
         "CREATE TRIGGER fail_write BEFORE UPDATE ON inventory_balances WHEN NEW.item_id = "
         "'remove_row' BEGIN SELECT RAISE(ABORT, 'disk trouble'); END;"
         "CREATE TRIGGER fail_insert BEFORE INSERT ON inventory_balances WHEN NEW.item_id = "
         "'remove_row' BEGIN SELECT RAISE(ABORT, 'disk trouble'); END;"},
        {"the price cannot be written",
         "CREATE TRIGGER fail_write BEFORE UPDATE ON inventory_balances WHEN NEW.item_id = "
         "'currency_coin' AND NEW.balance < OLD.balance BEGIN SELECT RAISE(ABORT, 'disk trouble'); "
         "END;"
         "CREATE TRIGGER fail_insert BEFORE INSERT ON inventory_balances WHEN 0 BEGIN SELECT 1; "
         "END;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setBalance("currency_coin", 1000);
        setBalance("remove_row", 2);
        // The events from seeding are delivered before the listener is added, so the count of 0
        // below speaks for the failed purchase alone.
        pump();
        sql(c.trigger);
        int events = 0;
        // The listener holds a reference to the local `events`, so it has to be removed before
        // this pass of the loop ends.
        int id = inv()->addListener([&](const zs::BalanceChange&) { ++events; });
        zs::InventoryError e;
        EXPECT_FALSE(inv()->buy("remove_row", &e));
        EXPECT_EQ(e.code, zs::InventoryError::Code::Storage);
        EXPECT_NE(e.message.find("disk trouble"), std::string::npos) << e.message;
        // The triggers go before the balances are checked and before the second purchase, which
        // would otherwise fail in the same way.
        sql("DROP TRIGGER fail_write; DROP TRIGGER fail_insert;");
        EXPECT_EQ(balance("currency_coin"), 1000);
        EXPECT_EQ(balance("remove_row"), 2);
        EXPECT_TRUE(sqlite3_get_autocommit(db()));  // no transaction left open
        // A rolled-back purchase must not announce balances that never came to be, even in the
        // next frame.
        pump();
        EXPECT_EQ(events, 0);
        inv()->removeListener(id);
        // And the next purchase goes through whole.
        EXPECT_TRUE(inv()->buy("remove_row"));
        // 1000 - 250 = 750 and 2 + 1 = 3, counted from the seeded values, so the failed attempt
        // left no trace.
        EXPECT_EQ(balance("currency_coin"), 750);
        EXPECT_EQ(balance("remove_row"), 3);
    }
}

TEST_F(InventoryTest, BalanceEventsForCurrencyAndGoods) {
    setBalance("currency_coin", 500);
    pump();
    std::vector<zs::BalanceChange> seen;
    // Copies each change into a local vector, so the checks can run after the listener is gone.
    int id = inv()->addListener([&](const zs::BalanceChange& c) { seen.push_back(c); });
    ASSERT_TRUE(inv()->buy("remove_one"));
    ASSERT_TRUE(inv()->give("life_count", 2));
    EXPECT_TRUE(seen.empty());
    pump();
    inv()->removeListener(id);
    // A purchase makes two events, first the price and then the good, and the gift adds the third.
    // They arrive in the order of the changes.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].itemId, "currency_coin");
    EXPECT_TRUE(seen[0].currency);
    EXPECT_EQ(seen[0].balance, 350);
    // The amount is signed: the price shows as -150 beside the balance that remains, 500 - 150 =
    // 350.
    EXPECT_EQ(seen[0].amountAdded, -150);
    EXPECT_EQ(seen[1].itemId, "remove_one");
    EXPECT_FALSE(seen[1].currency);
    EXPECT_EQ(seen[1].balance, 1);
    EXPECT_EQ(seen[2].itemId, "life_count");
    EXPECT_EQ(seen[2].amountAdded, 2);
}

// Needs no save or fixture, as the catalogue is built by a plain call. The order of the goods is
// part of the check, since they are compared by index.
TEST(StoreCatalogue, GoodsInOrderWithTheirTextsAndPrices) {
    zs::Catalogue c = StoreAssets::catalogue();
    ASSERT_EQ(c.currencies.size(), 1u);
    EXPECT_EQ(c.currencies[0].name, "Coins");
    EXPECT_EQ(c.currencies[0].description, "");
    EXPECT_EQ(c.currencies[0].itemId, "currency_coin");

    using K = zs::GoodKind;
    struct Good {
        const char *name, *description, *itemId;
        int price;
        zs::GoodKind kind;
    } expected[] = {
        {"Add Life Limit", "Permanently increase 3 of your maximum lives!", "life_limit", 20000,
         K::SingleUse},
        {"Full Fill Lives", "Full fill your lives!", "life_count", 300, K::SingleUse},
        {"Add Moves Tool", "Add moves!", "add_move", 300, K::SingleUse},
        {"Remove One Tool", "Remove one fruit!", "remove_one", 150, K::SingleUse},
        {"Remove Row Tool", "Remove all the fruits in a selected row!", "remove_row", 250,
         K::SingleUse},
        {"Remove Column Tool", "Remove all the fruits in a selected column!", "remove_col", 250,
         K::SingleUse},
        {"Remove Color Tool", "Remove all the fruits of the selected color!", "remove_color", 300,
         K::SingleUse},
        {"Unlock levels", "Unlock levels", "unlock_levels", 1000, K::Lifetime},
    };
    // Has to stop the test on a mismatch, because the loop indexes `expected` by the size of the
    // goods.
    ASSERT_EQ(c.goods.size(), std::size(expected));
    for (size_t i = 0; i < c.goods.size(); ++i) {
        SCOPED_TRACE(expected[i].itemId);
        EXPECT_EQ(c.goods[i].name, expected[i].name);
        EXPECT_EQ(c.goods[i].description, expected[i].description);
        EXPECT_EQ(c.goods[i].itemId, expected[i].itemId);
        EXPECT_EQ(c.goods[i].price, expected[i].price);
        EXPECT_EQ(c.goods[i].priceItemId, "currency_coin");
        EXPECT_TRUE(c.goods[i].kind == expected[i].kind);
    }
    ASSERT_EQ(c.categories.size(), 2u);
    EXPECT_EQ(c.categories[0].name, "tools");
    // The category keeps its own order, with life_count ahead of life_limit, the reverse of their
    // order among the goods.
    EXPECT_EQ(c.categories[0].goodItemIds,
              (std::vector<std::string>{"life_count", "life_limit", "add_move", "remove_one",
                                        "remove_row", "remove_col", "remove_color"}));
    EXPECT_EQ(c.categories[1].name, "Unlock");
    EXPECT_EQ(c.categories[1].goodItemIds, std::vector<std::string>{"unlock_levels"});
}

TEST_F(InventoryTest, CatalogueIsRegisteredInTheDatabase) {
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db(),
                                 "SELECT item_id, kind, name, price, category FROM inventory_items "
                                 "ORDER BY item_id",
                                 -1, &s, nullptr),
              SQLITE_OK);
    std::vector<std::string> rows;
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::string row;
        for (int col = 0; col < 5; ++col) {
            // SQLite turns the integer price into text here and returns null for a NULL column,
            // which becomes an empty field. The pointer lasts only until the next step, so the
            // text is copied into `row` at once.
            const unsigned char* t = sqlite3_column_text(s, col);
            row += std::string(col ? "|" : "") + (t ? reinterpret_cast<const char*>(t) : "");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(s);
    // In the order of item_id, matching the query. The currency has a row too, with price 0 and an
    // empty category, which is why its line ends in a bar.
    std::vector<std::string> expected = {
        "add_move|single_use|Add Moves Tool|300|tools",
        "currency_coin|currency|Coins|0|",
        "life_count|single_use|Full Fill Lives|300|tools",
        "life_limit|single_use|Add Life Limit|20000|tools",
        "remove_col|single_use|Remove Column Tool|250|tools",
        "remove_color|single_use|Remove Color Tool|300|tools",
        "remove_one|single_use|Remove One Tool|150|tools",
        "remove_row|single_use|Remove Row Tool|250|tools",
        "unlock_levels|lifetime|Unlock levels|1000|Unlock",
    };
    EXPECT_EQ(rows, expected);
}

}  // namespace
