// Persisted progress and settings, the daily coins, the advertising timer and the helpers.

#include <sqlite3.h>

#include "Classes/data/StringUtils.h"
#include "engine/audio/Audio.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "game_test_support.h"

namespace {

using gt::GameDataTest;
using gt::LogCapture;

// Adds nothing to GameDataTest and gives these cases their own suite name. The TextHelpers cases
// use plain TEST because they need neither the clock nor the saved data.
class ProgressTest : public GameDataTest {};

// The defaults differ by level: with nothing stored, level 1 reads as unlocked and the others
// tried here as locked. That the daily coins are due also depends on the fixture having set a date
// and a coin count from 1 to 500, since isSendCoins() is false without either.
TEST_F(ProgressTest, FreshInstallDefaults) {
    EXPECT_EQ(data()->getCurLevel(), 1);
    EXPECT_EQ(DataManager::getFarthest(), 1);
    EXPECT_EQ(data()->getLevelState(1), LevelStateUnlocked);
    EXPECT_EQ(data()->getLevelState(2), LevelStateLocked);
    EXPECT_EQ(data()->getLevelState(250), LevelStateLocked);
    EXPECT_EQ(data()->getCurLevelState(), LevelStateUnlocked);
    EXPECT_TRUE(data()->isMusicOn());
    EXPECT_TRUE(data()->isSoundOn());
    EXPECT_TRUE(DataManager::getIsShowRater());
    EXPECT_EQ(data()->getLastSendDate(), "");
    EXPECT_TRUE(data()->isSendCoins());  // no daily coins given yet
    EXPECT_EQ(DataManager::getLastPlayTime(), 0u);
    EXPECT_EQ(data()->getLastCutLifeTime(), 0u);
    EXPECT_EQ(data()->getMovieState(), 0);
    EXPECT_TRUE(data()->getChangedLevelStates().empty());
}

TEST_F(ProgressTest, FarthestOnlyMovesForwardAndStopsAt250) {
    struct Case {
        int farthest;
        unsigned asked;
        int expected;
        // True when setFarthest() is to turn the locked level into an unlocked one.
        bool unlocks;
    } cases[] = {
        {7, 251, 7, false}, {7, 5, 7, false},      {7, 7, 7, false},
        {7, 8, 8, true},    {249, 250, 250, true}, {250, 251, 250, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.farthest << " -> " << c.asked);
        // The cases share one store, so each writes its own starting point over what the last one
        // left.
        ze::UserDefault::getInstance()->setIntegerForKey("farthest", c.farthest);
        int level = static_cast<int>(c.asked);
        // Locking the asked level first makes an unlock visible. In the case 7 -> 7 the level
        // stays locked, which shows that asking for the current farthest level again writes no
        // state. 251 lies past the last level, so it has no state to prepare or check.
        if (level <= 250) data()->setLevelState(level, LevelStateLocked);
        data()->setFarthest(c.asked);
        EXPECT_EQ(DataManager::getFarthest(), c.expected);
        if (level <= 250) {
            EXPECT_EQ(data()->getLevelState(level),
                      c.unlocks ? LevelStateUnlocked : LevelStateLocked);
        }
    }
}

// The farthest level and its unlock land together: when the unlock cannot be saved, neither
// is, so that the farthest level is never left locked.
TEST_F(ProgressTest, AnUnlockIsSavedWholeOrNotAtAll) {
    ze::UserDefault* kv = ze::UserDefault::getInstance();
    kv->setIntegerForKey("farthest", 7);
    // A TEMP trigger belongs to the connection that creates it, so it has to be made on the
    // store's own handle. It refuses the row for levelState8 and lets the one for the farthest
    // level through. ABORT undoes just the failed statement, not earlier ones in the same
    // transaction, so a farthest level written before the unlock goes back to 7 only if
    // setFarthest() sees the failure and rolls back.
    ASSERT_EQ(sqlite3_exec(kv->getDatabase(),
                           "CREATE TEMP TRIGGER refuse_unlock BEFORE INSERT ON main.kv "
                           "WHEN NEW.key = 'levelState8' BEGIN SELECT RAISE(ABORT, 'refused'); "
                           "END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    data()->setFarthest(8);
    EXPECT_EQ(DataManager::getFarthest(), 7);
    EXPECT_EQ(data()->getLevelState(8), LevelStateLocked);
    ASSERT_EQ(
        sqlite3_exec(kv->getDatabase(), "DROP TRIGGER refuse_unlock", nullptr, nullptr, nullptr),
        SQLITE_OK);
    // The same call now succeeds, so the refused attempt left nothing behind that blocks a later
    // one, such as an open transaction.
    data()->setFarthest(8);
    EXPECT_EQ(DataManager::getFarthest(), 8);
    EXPECT_EQ(data()->getLevelState(8), LevelStateUnlocked);
}

// A save whose farthest level is locked (written before the unlock was saved with it) heals at
// launch, with one log line; any other state is left as it is.
TEST_F(ProgressTest, TheLaunchUnlocksALockedFarthestLevel) {
    struct Case {
        int farthest;
        int state;  // stored for the farthest level; -1 for none
        int expected;
    } cases[] = {
        {2, LevelStateLocked, LevelStateUnlocked},   {9, -1, LevelStateUnlocked},
        {250, LevelStateLocked, LevelStateUnlocked}, {9, LevelStateUnlocked, LevelStateUnlocked},
        {9, LevelStateTwoStars, LevelStateTwoStars},
    };
    ze::UserDefault* kv = ze::UserDefault::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "farthest " << c.farthest << " state " << c.state);
        kv->setIntegerForKey("farthest", c.farthest);
        std::string key = "levelState" + std::to_string(c.farthest);
        if (c.state < 0)
            kv->removeKey(key.c_str());
        else
            kv->setIntegerForKey(key.c_str(), c.state);
        // Drops the lines of earlier cases, so that the count below covers this repairSave()
        // alone.
        LogCapture::lines().clear();
        data()->repairSave();
        EXPECT_EQ(data()->getLevelState(c.farthest), c.expected);
        // A repair shows as a difference between the stored and the expected state. The -1 for a
        // missing key matches no state, so farthest 9 with nothing stored counts as a repair with
        // one line, while 9 with two stars expects none.
        EXPECT_EQ(LogCapture::lines().size(), c.expected != c.state ? 1u : 0u) << LogCapture::all();
        EXPECT_EQ(DataManager::getFarthest(), c.farthest);
    }
    // Farthest 1: level 1 is unlocked by default and nothing is written.
    kv->removeKey("farthest");
    kv->removeKey("levelState1");
    data()->repairSave();
    // Asks the store itself, because getLevelState(1) would say unlocked whether or not a value
    // had been written.
    EXPECT_FALSE(kv->hasKey("levelState1"));
}

// Level 4 already holds two stars while the farthest level is 3. Moving the farthest level on must
// still happen, but its unlock may not overwrite the better state, or the player would lose the
// stars.
TEST_F(ProgressTest, UnlockingNeverLowersAStoredState) {
    ze::UserDefault::getInstance()->setIntegerForKey("farthest", 3);
    data()->setLevelState(4, LevelStateTwoStars);
    data()->setFarthest(4);
    EXPECT_EQ(DataManager::getFarthest(), 4);
    EXPECT_EQ(data()->getLevelState(4), LevelStateTwoStars);
}

TEST_F(ProgressTest, CurrentLevelStateFollowsTheCurrentLevel) {
    data()->setCurLevel(12);
    data()->setCurLevelState(LevelStateThreeStars);
    EXPECT_EQ(data()->getLevelState(12), LevelStateThreeStars);
    // Pins the saved form: the key carries the level number and three stars are stored as 4.
    // Changing the numbering of the states would make existing saves read differently.
    EXPECT_EQ(ze::UserDefault::getInstance()->getIntegerForKey("levelState12", -1), 4);
    data()->setCurLevel(13);
    EXPECT_EQ(data()->getCurLevelState(), LevelStateUnlocked);  // the current-level default
    // The write for level 12 is listed once, as the pair of level and stored number. Selecting
    // level 13 and reading its default adds no entry.
    auto changed = data()->getChangedLevelStates();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], std::make_pair(12, 4));
}

TEST_F(ProgressTest, DamagedStoredValuesFallBackSafely) {
    ze::UserDefault* store = ze::UserDefault::getInstance();
    struct Case {
        const char* key;
        const char* stored;
        // A plain function pointer, so the lambdas below can capture nothing, and data() has to be
        // callable without a test object.
        int (*read)();
        int expected;
    } cases[] = {
        {"curLevel", "abc", [] { return data()->getCurLevel(); }, 1},
        {"curLevel", "0", [] { return data()->getCurLevel(); }, 1},
        {"curLevel", "9999", [] { return data()->getCurLevel(); }, 250},
        {"farthest", "-4", [] { return DataManager::getFarthest(); }, 1},
        {"farthest", "300", [] { return DataManager::getFarthest(); }, 250},
        {"levelState3", "9", [] { return data()->getLevelState(3); }, 0},
        {"levelState1", "-1", [] { return data()->getLevelState(1); }, 1},
    };
    // Text that is no number gives the default, and a number out of range gives the nearest limit:
    // 0 becomes level 1 and 9999 becomes 250. An unknown level state is not clamped but falls back
    // to that level's own default, 0 for level 3 and 1 for level 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
        store->setStringForKey(c.key, c.stored);
        EXPECT_EQ(c.read(), c.expected);
        store->removeKey(c.key);
    }
    store->setStringForKey("lastTime", "junk");
    EXPECT_EQ(data()->getLastCutLifeTime(), 0u);
}

TEST_F(ProgressTest, DailyCoinsAreDueOncePerDay) {
    struct Case {
        const char* name;
        unsigned coins;
        const char* curDate;
        bool expected;
    } cases[] = {
        {"none today", 0, "2027-03-10", false}, {"too many", 501, "2027-03-10", false},
        {"the most", 500, "2027-03-10", true},  {"the least", 1, "2027-03-10", true},
        {"no date yet", 200, "", false},
    };
    // Nothing has been paid yet in this loop, so the result depends on the count and the date
    // alone. The count must be from 1 to 500, both included, and a date must be known.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data()->setFreeCoinsCount(c.coins);
        data()->setCurDate(c.curDate);
        EXPECT_EQ(data()->isSendCoins(), c.expected);
    }
    data()->setFreeCoinsCount(500);
    data()->setCurDate("2027-03-10");
    // Records the current date as the last paid one, so the same day is no longer due and the next
    // day is.
    data()->resetLastSendDate();
    EXPECT_FALSE(data()->isSendCoins());
    data()->setCurDate("2027-03-11");
    EXPECT_TRUE(data()->isSendCoins());
}

TEST_F(ProgressTest, DailyCoinsAreDueOnlyOnALaterDateThanTheLastPaid) {
    struct Case {
        const char* paid;  // "" : never paid
        const char* today;
        bool due;
    } cases[] = {
        {"2027-01-02", "2027-01-01", false},  // the clock went back a day
        {"2027-01-02", "2027-01-02", false},
        {"2027-01-02", "2027-01-03", true},
        {"2027-01-31", "2027-02-01", true},
        {"2027-12-31", "2028-01-01", true},
        {"2028-01-01", "2027-12-31", false},
        {"2027-02-10", "2027-10-02", true},
        {"2027-10-02", "2027-02-10", false},
        {"2099-06-30", "2027-06-30", false},
        {"", "2027-01-01", true},
        {"junk", "2027-01-01", true},
    };
    data()->setFreeCoinsCount(200);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.paid) + " then " + c.today);
        // resetLastSendDate() takes the date from setCurDate(), so the paid date is set as today
        // first and replaced by the real today afterwards.
        data()->setCurDate(c.paid);
        data()->resetLastSendDate();
        data()->setCurDate(c.today);
        EXPECT_EQ(data()->isSendCoins(), c.due);
    }
}

// The pause is 4 * 60 * 1000 = 240000 ms and is over at exactly that point, not one millisecond
// later. Elapsed time has to be taken as an unsigned 32-bit difference: a start of 4294966295 plus
// 240000 ms leaves the clock at 238999, which is smaller than the start, yet the difference still
// comes out as 240000.
TEST_F(ProgressTest, AdvertisingPauseLastsFourMinutes) {
    struct Case {
        uint32_t start;
        uint64_t after;
        bool expected;
    } cases[] = {
        {kStartMillis, 239999, false},
        {kStartMillis, 240000, true},
        {0xFFFFFFFFu - 1000u, 239999, false},  // the clock wraps in between
        {0xFFFFFFFFu - 1000u, 240000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " +" << c.after);
        m_clock->setMillis(c.start);
        // setLastPlayTime() keeps a start that is already set, so without this reset the second
        // case would go on with the first one's time.
        data()->resetLastPlayTime();
        data()->setLastPlayTime();
        EXPECT_EQ(DataManager::getLastPlayTime(), c.start);
        // Stops one millisecond short to call setLastPlayTime() in the middle of the pause. If
        // that call restarted the pause, only 1 ms would have passed at the check and the 240000
        // cases would fail.
        m_clock->advanceMillis(c.after - 1);
        data()->setLastPlayTime();  // a pause already runs: unchanged
        EXPECT_EQ(DataManager::getLastPlayTime(), c.start);
        m_clock->advanceMillis(1);
        EXPECT_EQ(DataManager::getIsShowAd(), c.expected);
    }
    data()->resetLastPlayTime();
    EXPECT_EQ(ze::UserDefault::getInstance()->getStringForKey("lastPlayTime"), "0");
}

TEST_F(ProgressTest, MusicAndSoundSwitches) {
    ze::Audio* audio = ze::Audio::getInstance();
    // Flattens the audio record to "kind:name" strings, so that one comparison checks the calls,
    // their order and that there are no others.
    auto kinds = [&] {
        std::vector<std::string> k;
        for (const auto& r : audio->getRecord()) k.push_back(r.kind + ":" + r.name);
        return k;
    };
    audio->clearRecord();
    data()->playMusic("map_bg.mp3");
    EXPECT_EQ(kinds(), (std::vector<std::string>{"stopMusic:", "music:map_bg.mp3"}));
    // back() on an empty vector is undefined, so the test stops here if nothing was recorded.
    ASSERT_FALSE(audio->getRecord().empty());
    EXPECT_TRUE(audio->getRecord().back().loop);

    data()->setMusicOn(false);
    audio->clearRecord();
    data()->playMusic("game_bg.mp3");  // still stops the music that was playing
    EXPECT_EQ(kinds(), (std::vector<std::string>{"stopMusic:"}));

    audio->clearRecord();
    data()->playEffect("click.mp3");
    EXPECT_EQ(kinds(), (std::vector<std::string>{"effect:click.mp3"}));
    data()->setSoundOn(false);
    audio->clearRecord();
    data()->playEffect("click.mp3");
    EXPECT_TRUE(kinds().empty());
    EXPECT_FALSE(data()->isSoundOn());
    EXPECT_FALSE(data()->isMusicOn());
}

// Effects keep the sound setting they read for a few frames (a board's pieces each play one
// as they land): a change through the store is heard at once, one made by another connection
// within half a second.
TEST_F(ProgressTest, EffectsHearTheSoundSettingChangedThroughTheStoreOrElsewhere) {
    ze::Audio* audio = ze::Audio::getInstance();
    ze::Director* director = ze::Director::getInstance();
    // Clears the record first, so the result tells whether this one effect reached the audio
    // engine.
    auto played = [&] {
        audio->clearRecord();
        data()->playEffect("click.mp3");
        return !audio->getRecord().empty();
    };
    // Writes through a second SQLite connection, so the store's own write calls, which would make
    // the change known at once, are bypassed. The ASSERT inside leaves only this lambda and not
    // the test, and it compiles because the lambda returns nothing.
    auto writeElsewhere = [&](const char* value) {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath().c_str(), &other), SQLITE_OK);
        const std::string sql =
            std::string("INSERT OR REPLACE INTO kv(key, type, value) VALUES('soundOn', 'bool', '") +
            value + "')";
        EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(other);
        sqlite3_close(other);
    };
    ASSERT_TRUE(played());
    writeElsewhere("false");
    // 30 frames of 1/60 s make the half second within which a change from outside must be heard.
    for (int i = 0; i < 30; ++i) director->mainLoop(1.f / 60);
    EXPECT_FALSE(played());
    // No frame runs between this write and the next effect, so the change cannot be picked up by
    // waiting.
    data()->setSoundOn(true);
    EXPECT_TRUE(played());
    writeElsewhere("false");
    // The effect just played has read the setting as on, and no frame runs after the outside
    // change. Only this write, though it is to another key, can make the next effect read the
    // setting again.
    data()->setIsShowRater(true);  // any write through the store
    EXPECT_FALSE(played());
}

TEST_F(ProgressTest, AnimationTakesTheNumberedFramesInclusive) {
    ze::SpriteFrameCache* cache = ze::SpriteFrameCache::getInstance();
    std::vector<ze::SpriteFrame*> frames;
    for (int i = 0; i <= 12; ++i) {
        // The frames need no texture, because the test compares their pointers and draws nothing.
        ze::SpriteFrame* f = ze::SpriteFrame::create(nullptr, ze::Rect(0, 0, 1, 1));
        cache->addSpriteFrame(f, "boom" + std::to_string(i) + ".png");
        frames.push_back(f);
    }
    struct Case {
        int first, last;
        float delay;
    } cases[] = {{1, 3, 0.1f}, {9, 12, 0.05f}, {0, 0, 1.f}, {4, 3, 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        ze::Animation* a = data()->animationWithFrame("boom", c.first, c.last, c.delay);
        ASSERT_NE(a, nullptr);
        // The order is checked before the cast, since a negative difference turned into size_t
        // would become a huge count.
        size_t expected = c.last >= c.first ? static_cast<size_t>(c.last - c.first + 1) : 0;
        ASSERT_EQ(a->getFrameCount(), expected);
        for (size_t i = 0; i < expected; ++i)
            EXPECT_EQ(a->getFrames()[i]->getSpriteFrame(),
                      frames[static_cast<size_t>(c.first) + i]);
        EXPECT_FLOAT_EQ(a->getDelayPerUnit(), c.delay);
    }
    // The cache is a shared instance, so the frames are taken out again to keep them from later
    // tests.
    for (int i = 0; i <= 12; ++i)
        cache->removeSpriteFrameByName("boom" + std::to_string(i) + ".png");
}

// Level numbers are pulled to the nearest limit, while an unknown state is refused and the old one
// stays. Reading applies limits too, as the damaged values show, so these checks pin what is read
// back and not what the store holds.
TEST_F(ProgressTest, CurrentLevelWritesAreRangeChecked) {
    data()->setCurLevel(17);
    EXPECT_EQ(data()->getCurLevel(), 17);
    data()->setCurLevel(0);
    EXPECT_EQ(data()->getCurLevel(), 1);
    data()->setCurLevel(251);
    EXPECT_EQ(data()->getCurLevel(), 250);
    data()->setLevelState(3, 7);  // not a level state: refused
    EXPECT_EQ(data()->getLevelState(3), LevelStateLocked);
}

// Leading blanks are skipped, digits are read up to the first other character, and values too
// large stop at 4294967295. A minus sign is no number here, unlike in strtoul, which would wrap
// "-5" round to a huge value. Since "0" and "abc" both give 0, startsWithUnsigned() is what tells
// them apart.
TEST(TextHelpers, ReadUnsignedNumbers) {
    struct Case {
        const char* text;
        unsigned value;
        bool startsWithNumber;
    } cases[] = {
        {" 150\r", 150, true},
        {"150", 150, true},
        {"\t42abc", 42, true},
        {"", 0, false},
        {"abc", 0, false},
        {"-5", 0, false},
        {"0", 0, true},
        {"4294967295", 4294967295u, true},
        {"99999999999", 4294967295u, true},
        {"  7 8", 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(str2UnsignedLong(c.text), c.value);
        EXPECT_EQ(startsWithUnsigned(c.text), c.startsWithNumber);
    }
    EXPECT_EQ(unsignedLong2Str(0), "0");
    EXPECT_EQ(unsignedLong2Str(4294967295u), "4294967295");
}

// A text with n delimiters gives n + 1 pieces, so a trailing delimiter adds an empty last piece
// and an empty text gives one empty piece, never an empty list.
TEST(TextHelpers, SplitKeepsEmptyPieces) {
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a\nb", {"a", "b"}}, {"a\n\nb", {"a", "", "b"}}, {"a\n", {"a", ""}},
        {"", {""}},           {"\n", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitString(c.text, "\n"), c.pieces);
    }
    EXPECT_EQ(splitString("a--b--", "--"), (std::vector<std::string>{"a", "b", ""}));

    // A delimiter that could overlap the end of the text never eats the text's last characters:
    // the pieces always join back to the text.
    struct Overlap {
        std::string text, delimiter;
        std::vector<std::string> pieces;
    } overlaps[] = {
        {"a", "aa", {"a"}},           {"xa", "aa", {"xa"}},     {"aaa", "aa", {"", "a"}},
        {"aaaa", "aa", {"", "", ""}}, {"k\r", "\r\n", {"k\r"}}, {"abab", "bab", {"a", ""}},
    };
    // Matches are taken from the left and do not overlap: "aaa" by "aa" matches at 0 and leaves
    // "a". Part of a delimiter at the end, such as the "\r" of "\r\n", stays in the piece.
    for (const Overlap& c : overlaps) {
        SCOPED_TRACE(c.text + " by " + c.delimiter);
        std::vector<std::string> pieces = splitString(c.text, c.delimiter);
        EXPECT_EQ(pieces, c.pieces);
        std::string joined;
        // Puts the delimiter before each piece except the first, the reverse of the split.
        for (size_t i = 0; i < pieces.size(); ++i) joined += (i ? c.delimiter : "") + pieces[i];
        EXPECT_EQ(joined, c.text);
    }
}

// The added zero counts in size(), so "hi" becomes three bytes, while an empty list stays empty
// and gets none. The expected string needs its explicit length 3, because building it from the
// literal alone would stop at the zero.
TEST(TextHelpers, CharsToStringAppendsOneZero) {
    EXPECT_EQ(chars2String({}), "");
    std::string s = chars2String({'h', 'i'});
    EXPECT_EQ(s.size(), 3u);
    EXPECT_EQ(s, std::string("hi\0", 3));
}

TEST_F(ProgressTest, DateAndClockComeFromThePlatformClock) {
    ze::LocalDate d = m_clock->localDate();
    char expected[32];
    std::snprintf(expected, sizeof expected, "%d-%02d-%02d", d.year, d.month, d.day);
    EXPECT_EQ(getCurrentDate(), expected);
    EXPECT_EQ(getCurrentTimeMills(), kStartMillis);

    // Month and day always take two digits, the year none extra. Noon UTC is the same date in
    // every time zone from -11 to +11 hours.
    struct Day {
        int64_t noonUtc;
        const char* text;
    } days[] = {
        {1799150400, "2027-01-05"},
        {1826971200, "2027-11-23"},
        {kEpoch, "2027-03-10"},
    };
    for (const Day& day : days) {
        SCOPED_TRACE(day.text);
        m_clock->setEpochSeconds(day.noonUtc);
        EXPECT_EQ(getCurrentDate(), day.text);
    }
    m_clock->setEpochSeconds(kEpoch);

    // The millisecond clock is 32 bits wide: five past 0xFFFFFFFF is 2^32 + 4, which reads as 4.
    m_clock->setMillis(0xFFFFFFFFu);
    m_clock->advanceMillis(5);
    EXPECT_EQ(getCurrentTimeMills(), 4u);
}

}  // namespace
