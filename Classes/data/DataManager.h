#pragma once
// The game's data singleton: the current level's file and its goal counters, the persisted
// progress and settings (the only code that reads or writes the key-value store; every write
// is committed at once), and the lives and coins kept in the virtual-goods inventory.
//
// A level file that is missing, not a regular file, larger than 1 MiB, not strictly one JSON
// object, or that breaks a rule of a playable level file (Classes/data/LevelFile.h: its keys,
// grid sizes and value ranges) is refused with a log line: getCurLevelConfig() then answers
// null, the size and mode readers answer 0, and getLevelLoadError() says why. Screens show
// levelUnavailableText() and leave, before anything is charged.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Classes/data/LevelSession.h"
#include "engine/base/Value.h"

namespace ze {
class Animation;
}

// The stored state of a level.
enum LevelState {
    LevelStateLocked = 0,
    LevelStateUnlocked = 1,
    LevelStateOneStar = 2,
    LevelStateTwoStars = 3,
    LevelStateThreeStars = 4,
};

class DataManager {
  public:
    static constexpr int kLastLevel = 250;
    static constexpr unsigned kLifeInterval = 300000;  // ms for one life
    static constexpr unsigned kSmallestLifeLimit = 5;
    static constexpr unsigned kDefaultFreeCoins = 200;

    static DataManager* getInstance();
    // Tests only: the instance destroyed; the next getInstance() makes a fresh one (every field
    // as a fresh process has it). Renew the inventory first: the new one listens to it.
    static void renewForTests();

    virtual ~DataManager();

    // --- level file and goal counters ---
    virtual int getBoxWidth();
    virtual int getBoxHeight();
    virtual int getGameMode();
    virtual int getCurLevel();
    virtual void setCurLevel(unsigned level);
    virtual int getCurLevelState();
    virtual void setCurLevelState(LevelState state);
    // The current level's session; the goal counters below are its façade.
    LevelSession& getLevelSession() { return m_session; }
    virtual unsigned getCurLevelGoal() { return m_session.getLevelGoal(); }
    virtual void setCurLevelGoal(unsigned goal) { m_session.setLevelGoal(goal); }
    virtual ze::Array* getCandyTarget() { return m_session.getTargets(); }
    virtual void setCandyTarget(ze::Array* target);
    virtual ze::Array* getCandyGather() { return m_session.getGathered(); }
    virtual unsigned getCurJerryGoal() { return m_session.getIceGoal(); }
    virtual void setCurJerryGoal(unsigned goal) { m_session.setIceGoal(goal); }
    virtual unsigned getCurJerryClear() { return m_session.getIceCleared(); }
    virtual void setCurJerryClear(unsigned clear) { m_session.setIceCleared(clear); }
    virtual unsigned getCurLevelScore() { return m_session.getScore(); }
    virtual void setCurLevelScore(unsigned score) { m_session.setScore(score); }
    virtual std::string getCurDate() { return m_curDate; }
    virtual void setCurDate(const std::string& date) { m_curDate = date; }
    virtual unsigned getFreeCoinsCount() { return m_freeCoinsCount; }
    virtual void setFreeCoinsCount(unsigned count) { m_freeCoinsCount = count; }
    // The current level's parsed file (owned here; callers neither retain nor release it), or
    // null when it could not be loaded. Parsed once while the stored current level stays.
    virtual ze::Dictionary* getCurLevelConfig();
    virtual float getBannerHeight() { return m_bannerHeight; }
    virtual void setBannerHeight(float height) { m_bannerHeight = height; }
    virtual ze::Array* getBoosters() { return m_boosters; }
    virtual void setBoosters(ze::Array* boosters);

    // Number of cells with a cell ("tile_bg" not 0) under single or double ice.
    static int getJerryGoal();

    // "" when the current level loaded; otherwise why it did not.
    const std::string& getLevelLoadError() const { return m_levelError; }
    // The bytes of the current level's file as they were read (empty when it was refused).
    const std::string& getCurLevelBytes() const {
        return m_session.isTestPlay() ? m_testBytes : m_curLevelBytes;
    }
    bool isCurLevelAvailable() { return getCurLevelConfig() != nullptr; }
    // "Level N could not be loaded".
    static std::string levelUnavailableText(int level);
    // Forgets the parsed level, so that the next request reads the file again (for tools
    // that change level files while running, and tests).
    void purgeLevelCache();
    // Whether the file of `level` loads and is complete, without making it the current level
    // or touching the parsed one; *error says why not.
    bool checkLevel(int level, std::string* error);

    // Starts a test play (LevelSession::TestPlay) of a level file's text, shown as level
    // `level` (1-250, or 0): refused, changing nothing, when the text breaks a rule of a
    // playable level file (*error: the game's load-time message). While it runs the current
    // level's readers answer the test level (getCurLevel() its number, the config and bytes
    // its text's, getCurLevelState() unlocked), the stored current level untouched. Choosing
    // a real level (setCurLevel) ends it.
    bool startTestPlay(const std::string& text, int level, std::function<void()> onLeave,
                       std::string* error);
    bool isTestPlay() const { return m_session.isTestPlay(); }

    // Goal look-ups by candy type: the first entry's "candyNum", or -1.
    int getCandyTargetNum(int candyType);
    int getCandyGatherNum(int candyType);
    void setCandyGather(int num, int candyType);
    bool isFruitInTargets(int candyType);
    template <class CandyT>
    bool isFruitInTargets(const CandyT* candy) {
        return candy && isFruitInTargets(static_cast<int>(candy->getCandyType()));
    }
    bool isCompleteGather();

    // --- progress ---
    int getLevelState(int level);
    // Writes the state of any level (0-4; other values are refused).
    void setLevelState(int level, int state);
    static int getFarthest();
    // Stores the farthest level and unlocks it, in one transaction.
    void setFarthest(unsigned level);
    // Run once at launch, after the inventory has started: unlocks the farthest level when the
    // save holds it locked, and brings balances the game cannot pay or show into range (coins
    // 0 to 2^31 - 1; a life limit beyond any balance the smallest limit; the lives 0 to the
    // limit); each repair logs one line.
    void repairSave();
    // Levels whose stored state differs from the default, in level order.
    std::vector<std::pair<int, int>> getChangedLevelStates();

    // --- settings and sounds ---
    bool isMusicOn();
    void setMusicOn(bool on);
    bool isSoundOn();
    void setSoundOn(bool on);
    void playMusic(const std::string& file);
    void playEffect(const std::string& file);
    static bool getIsShowRater();
    void setIsShowRater(bool show);

    // --- daily free coins ---
    bool isSendCoins();
    void resetLastSendDate();
    std::string getLastSendDate();

    // --- advertising pause timer ---
    static unsigned getLastPlayTime();
    void setLastPlayTime();
    void resetLastPlayTime();
    static bool getIsShowAd();

    // --- video reward ---
    int getMovieState();
    void setMovieState(int state);

    // --- other helpers ---
    static float getBMScale() { return 0.5f; }
    // Frames "<prefix><i>.png" for i = first..last, each shown `delay` seconds (autoreleased).
    ze::Animation* animationWithFrame(const std::string& prefix, int first, int last, float delay);

    // --- coins ---
    unsigned getCurCoins() { return m_curCoins > 0 ? static_cast<unsigned>(m_curCoins) : 0; }
    int getCurCoinsFromDatabase();
    unsigned flushCoins();
    void takeCurCoins(unsigned n);
    void giveCurCoins(unsigned n);
    void giveCurCoinsToDatabase(unsigned n);
    // Buys a good of the catalogue (price taken and good given together); on an error logs it
    // under `caller` and answers false. The cached coins are refreshed either way.
    bool buyGood(const std::string& itemId, const char* caller);

    // --- lives ---
    unsigned getLifeLimit();
    void giveLifeLimit(unsigned n);
    void takeLifeLimit(unsigned n);
    void giveLife(unsigned n);
    void takeLife(unsigned n);
    unsigned getLifeCount();
    unsigned getLastCutLifeTime();
    // The wall clock (ms since the epoch) stored beside "lastTime"; none in a save from before
    // it was kept. When the wall clock reads earlier than it, the clock was set back: no time
    // has passed and the life timer starts again from now.
    std::optional<int64_t> getLastCutLifeWallTime();

    // Runs `writes` (any of the progress, settings, lives and coins writers above) as one
    // durable transaction of the save database that holds both the store and the inventory:
    // after a crash either all of them are saved or none. When one of them fails, nothing is
    // saved, the cached coins are read again, and the answer is false.
    bool saveTogether(const std::function<void()>& writes);

    // Raw inventory balances, without the regeneration and limit rules (driver, tests); 0 on
    // an error.
    static int peekBalance(const char* itemId);
    // Stores a clock value under "lastTime" / "lastPlayTime" (driver, tests); the wall clock
    // beside "lastTime" becomes the latest past moment the value stands for (none for 0).
    void setLastCutLifeTime(unsigned clock);
    void setLastPlayTimeValue(unsigned clock);

  protected:
    DataManager();

  private:
    ze::Dictionary* loadLevel(unsigned level, std::string* error);
    void onCurrencyBalanceChanged(int balance);
    static void storeClock(const char* key, unsigned clock);
    static unsigned readClock(const char* key);

    unsigned m_curLevel = 1;
    // The sound setting as last read for the effects (a board's landing pieces play one each):
    // read again after any change made through the store, and at least every
    // kSoundReadFrames frames, so that another connection's change is heard within half a
    // second.
    static constexpr unsigned kSoundReadFrames = 30;
    struct SoundRead {
        bool known = false;
        bool value = false;
        unsigned frame = 0;
        uint64_t storeChanges = 0;
    };
    SoundRead m_soundRead;
    LevelSession m_session;
    std::string m_curDate;
    unsigned m_freeCoinsCount = kDefaultFreeCoins;
    ze::Dictionary* m_curLevelConfig = nullptr;  // retained
    float m_bannerHeight = 0;
    ze::Array* m_boosters = nullptr;  // retained
    int m_curCoins = 0;
    std::string m_levelError;
    std::string m_curLevelBytes, m_loadedLevelBytes;
    // The test play's level (its session says whether one runs).
    ze::Dictionary* m_testConfig = nullptr;  // retained
    std::string m_testBytes;

    // The level number whose file m_curLevelConfig holds (0: none yet).
    static unsigned s_cacheLevel;
};
