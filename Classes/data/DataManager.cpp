/*
 * Keeps the player's save and the current level behind one instance: progress, settings, dates and
 * clocks live in ze::UserDefault, coins, lives and goods in zs::Inventory, and level files are
 * found, checked and cached here. Stored levels, states and balances are checked when read or
 * repaired by repairSave(). Coins have a second copy in m_curCoins, which flushCoins() reads again
 * from the inventory, and "CoinNumberChanged" tells the screens to redraw. While a test play runs,
 * the current level, its config and its state come from the session, and the real level's state is
 * not written. Lives grow back lazily: getLifeCount() turns the time passed into lives when it is
 * asked.
 */
#include "Classes/data/DataManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "Classes/data/EffectLog.h"
#include "Classes/data/LevelFile.h"
#include "Classes/data/StringUtils.h"
#include "Classes/data/TimeUtils.h"
#include "Classes/host/MobClickCpp.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Animation.h"
#include "services/inventory/Inventory.h"

namespace {

// These ids must match the inventory's catalogue. DataDriver.cpp spells the same ids out as
// literals, so a change has to be made in both places.
const char* const kCoin = "currency_coin";
const char* const kLifeCount = "life_count";
const char* const kLifeLimit = "life_limit";
// Beside "lastTime": the wall clock of the same moment, in ms since the epoch as decimal text.
const char* const kLastTimeWall = "lastTimeWall";

ze::UserDefault* store() {
    return ze::UserDefault::getInstance();
}
zs::Inventory* inventory() {
    return zs::Inventory::getInstance();
}

// The number is not padded: level 7 gives "levelState7". getChangedLevelStates() takes these keys
// apart again and relies on the same prefix. The buffer has room for the 10 letters, the longest
// int and the end mark.
std::string levelStateKey(int level) {
    char key[32];
    std::snprintf(key, sizeof key, "levelState%d", level);
    return key;
}

// Reads a balance; an error is logged under `caller` and counts as 0.
int balanceOf(const char* itemId, const char* caller) {
    zs::InventoryError error;
    int v = inventory()->getBalance(itemId, &error);
    if (error.code != zs::InventoryError::Code::None) {
        ZLOGE("%s: %s", caller, error.message.c_str());
        return 0;
    }
    return v;
}

// Storage failures are logged by the store, once per kind; others here.
void logChangeError(const char* caller, const zs::InventoryError& error) {
    if (error.code != zs::InventoryError::Code::Storage)
        ZLOGE("%s: %s", caller, error.message.c_str());
}

// The error is logged here, so callers may drop the result; giveCurCoinsToDatabase() uses it to
// decide whether its own coin count may move.
bool giveItem(const char* itemId, long long n, const char* caller) {
    zs::InventoryError error;
    if (inventory()->give(itemId, n, &error)) return true;
    logChangeError(caller, error);
    return false;
}

bool takeItem(const char* itemId, long long n, const char* caller) {
    zs::InventoryError error;
    if (inventory()->take(itemId, n, &error)) return true;
    logChangeError(caller, error);
    return false;
}

// A stored clock of 0 means "never"; a clock that reads 0 is stored as 1 ms instead.
unsigned nowForStorage() {
    unsigned now = getCurrentTimeMills();
    return now ? now : 1u;
}

// A date "%d-%02d-%02d" as year, month, day (compared in that order); none when it is not one.
std::optional<std::array<int, 3>> readDate(const std::string& text) {
    // %n stores how many characters were read and does not count towards sscanf's result, so 3
    // means all three numbers were found. Comparing `used` with the size refuses trailing text:
    // "2027-01-05x" stops at 10 of 11 characters. Days go up to 31 in every month, which is enough
    // for putting dates in order.
    int y = 0, m = 0, d = 0, used = 0;
    if (std::sscanf(text.c_str(), "%5d-%2d-%2d%n", &y, &m, &d, &used) != 3 ||
        used != static_cast<int>(text.size()) || y < 1 || m < 1 || m > 12 || d < 1 || d > 31)
        return std::nullopt;
    return std::array<int, 3>{y, m, d};
}

// Reads the wall clock stored beside "lastTime"; none when never written (a save from before
// it was kept) or unreadable.
std::optional<int64_t> readLifeWallClock() {
    // The digit test shuts out signs and spaces. Nineteen digits can exceed the int64 range;
    // strtoll then returns the largest value instead of wrapping.
    std::string text = store()->getStringForKey(kLastTimeWall, "");
    if (text.empty() || text.size() > 19 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return static_cast<int64_t>(std::strtoll(text.c_str(), nullptr, 10));
}

// "lastTime" (the 32-bit clock) and the wall clock of the same moment beside it.
void storeLifeClock(unsigned clock, std::optional<int64_t> wall) {
    // Both entries are written together so that they describe one moment. With no wall clock an
    // empty text replaces the old one, which readLifeWallClock() reads as none; an old wall clock
    // left beside a new "lastTime" would give a wrong elapsed time.
    store()->setStringForKey("lastTime", unsignedLong2Str(clock));
    store()->setStringForKey(kLastTimeWall, wall && *wall >= 0 ? std::to_string(*wall) : "");
    store()->flush();
}

ze::Dictionary* makeBooster(const char* name, int number, int kind) {
    ze::Dictionary* d = ze::Dictionary::create();
    d->setObject(ze::String::create(name), "boosterName");
    d->setObject(ze::Number::create(number), "boosterNumber");
    d->setObject(ze::Number::create(kind), "boosterKind");
    return d;
}

// The file a level name stands for: the first entry of that name through the search paths, as
// FileUtils looks files up, but whatever its kind, so that a link to a device, a FIFO or a
// folder in the level folder is refused as such (the look-up would pass it over).
std::string levelFileEntry(const std::string& name) {
    // Relative search paths are taken from the resource root: root "res" and path "levels" give
    // "res/levels/level007.txt". The root itself is tried last.
    ze::FileUtils* files = ze::FileUtils::getInstance();
    auto join = [](const std::string& dir, const std::string& n) {
        if (dir.empty() || dir == ".") return n;
        return dir.back() == '/' ? dir + n : dir + "/" + n;
    };
    std::vector<std::string> candidates;
    for (const std::string& sp : files->getSearchPaths())
        candidates.push_back(
            join(files->isAbsolutePath(sp) ? sp : join(files->getResourceRoot(), sp), name));
    candidates.push_back(join(files->getResourceRoot(), name));
    for (const std::string& c : candidates) {
        // lstat does not follow links, so even a link that leads nowhere counts as the entry and
        // is handed to the reader, which then gives the reason.
        struct stat st {};
        if (::lstat(c.c_str(), &st) == 0) return c;
    }
    // No direct entry was found, so the ordinary look-up has the last word. loadLevel() takes an
    // empty path as "not found".
    return files->fullPathForFilename(name);
}

}  // namespace

// The level that m_curLevelConfig belongs to, or 0 for none; real levels start at 1, so 0 cannot
// match one. The two have to change together.
unsigned DataManager::s_cacheLevel = 0;

namespace {
DataManager* s_instance = nullptr;
}  // namespace

// s_instance is set after the constructor has returned, so code reached from the constructor must
// not call getInstance(): it would start building a second one.
DataManager* DataManager::getInstance() {
    if (!s_instance) s_instance = new DataManager();  // never destroyed, except by tests
    return s_instance;
}

// s_cacheLevel is static and outlives the instance. Left as it was, it would make the new instance
// take its empty config for the cached level and return null.
void DataManager::renewForTests() {
    delete s_instance;
    s_instance = nullptr;
    s_cacheLevel = 0;
}

DataManager::DataManager() {
    m_curLevelConfig = nullptr;
    m_freeCoinsCount = kDefaultFreeCoins;
    m_curDate = getCurrentDate();
    m_bannerHeight = 0;

    // The instance keeps its own reference to the array; the destructor lets go of it with
    // setRetained.
    m_boosters = ze::Array::create();
    m_boosters->retain();
    m_boosters->addObject(makeBooster("item_removeOne.png", 1, 1));
    m_boosters->addObject(makeBooster("item_hornBomb.png", 1, 2));
    m_boosters->addObject(makeBooster("item_vertBomb.png", 1, 3));
    m_boosters->addObject(makeBooster("item_colorBomb.png", 1, 4));

    // getCurLevelState() and setCurLevelState() use m_curLevel without reading the store, so it
    // needs a valid value from the start.
    m_curLevel = static_cast<unsigned>(getCurLevel());
    // Before the inventory has started this reads 0; launch refreshes it (flushCoins).
    zs::InventoryError error;
    m_curCoins = inventory()->getBalance(kCoin, &error);

    // When the inventory reports a change of the coin balance, the count is read again and the
    // screens are told; changes of other items are passed over.
    inventory()->addListener([this](const zs::BalanceChange& change) {
        if (change.itemId == kCoin) onCurrencyBalanceChanged(change.balance);
    });
}

DataManager::~DataManager() {
    ze::setRetained<ze::Array>(m_boosters, nullptr);
    ze::setRetained<ze::Dictionary>(m_testConfig, nullptr);
    ze::setRetained<ze::Dictionary>(m_curLevelConfig, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Level file

std::string DataManager::levelUnavailableText(int level) {
    return "Level " + std::to_string(level) + " could not be loaded";
}

// Number, config and error are cleared together. A number left behind would make
// getCurLevelConfig() return the emptied config without reading the file.
void DataManager::purgeLevelCache() {
    s_cacheLevel = 0;
    ze::setRetained<ze::Dictionary>(m_curLevelConfig, nullptr);
    m_levelError.clear();
}

// Tells whether a level can be opened without making it the current one: the cached config and its
// number stay as they are. A level that is already cached passes without another look at its file.
bool DataManager::checkLevel(int level, std::string* error) {
    if (level < 1 || level > kLastLevel) {
        *error =
            "level " + std::to_string(level) + " is outside 1 to " + std::to_string(kLastLevel);
        return false;
    }
    if (static_cast<unsigned>(level) == s_cacheLevel && m_curLevelConfig) return true;
    std::string why;
    ze::Dictionary* config = loadLevel(static_cast<unsigned>(level), &why);
    if (!config) {
        *error = levelUnavailableText(level) + ": " + why;
        return false;
    }
    return true;
}

// Unlike checkLevel(), this accepts level 0. The text is checked in full before a member changes,
// so a refused text leaves the session and an earlier test config alone.
bool DataManager::startTestPlay(const std::string& text, int level, std::function<void()> onLeave,
                                std::string* error) {
    if (level < 0 || level > kLastLevel) {
        *error =
            "level " + std::to_string(level) + " is outside 0 to " + std::to_string(kLastLevel);
        return false;
    }
    ze::Dictionary* config = nullptr;
    std::vector<std::string> problems = levels::checkFileText(text, nullptr, &config);
    if (!problems.empty()) {
        *error = levelUnavailableText(level) + ": " + problems.front();
        // The first problem is quoted and the rest are counted: three problems end in "(and 2 more
        // problems)", two in "(and 1 more problem)".
        if (problems.size() > 1)
            *error += " (and " + std::to_string(problems.size() - 1) + " more " +
                      (problems.size() > 2 ? "problems)" : "problem)");
        return false;
    }
    ze::setRetained(m_testConfig, config);
    m_testBytes = text;
    // The session starts last, because from then on getCurLevelConfig() hands out m_testConfig,
    // which must already be in place.
    m_session.beginTestPlay({level, std::move(onLeave)});
    return true;
}

// Returns the config of the level being played, or null when it cannot be loaded. A test play goes
// past the cache, so the real level's config is still there afterwards. The object belongs to this
// class and is released when another level is loaded or the cache is purged, so a caller that
// keeps it longer needs its own reference.
ze::Dictionary* DataManager::getCurLevelConfig() {
    if (m_session.isTestPlay()) return m_testConfig;
    unsigned level = static_cast<unsigned>(getCurLevel());
    if (level == s_cacheLevel) return m_curLevelConfig;
    s_cacheLevel = level;
    ze::setRetained<ze::Dictionary>(m_curLevelConfig, nullptr);
    m_levelError.clear();
    std::string error;
    ze::Dictionary* config = loadLevel(level, &error);
    // The bytes are copied because checkLevel() also runs loadLevel(), which overwrites
    // m_loadedLevelBytes with those of another level. m_curLevelBytes must stay in step with the
    // current config.
    m_curLevelBytes = config ? m_loadedLevelBytes : std::string();
    if (!config) {
        m_levelError = error;
        ZLOGE("%s: %s", levelUnavailableText(static_cast<int>(level)).c_str(), error.c_str());
        // A refusal is not kept: the next ask reads the file again, so a level whose file
        // comes back (or is repaired) opens without a restart.
        s_cacheLevel = 0;
    }
    ze::setRetained(m_curLevelConfig, config);
    return m_curLevelConfig;
}

// Finds, reads and checks a level file, with a separate reason for each way to fail. Level 7 is
// "level007.txt". The cache is left to the caller, who must retain the config to keep it.
ze::Dictionary* DataManager::loadLevel(unsigned level, std::string* error) {
    char name[32];
    std::snprintf(name, sizeof name, "level%03u.txt", level);
    std::string path = levelFileEntry(name);
    if (path.empty()) {
        *error = std::string("the file ") + name + " was not found";
        return nullptr;
    }
    std::string bytes, why;
    if (!levels::readFile(path, &bytes, &why)) {
        *error = std::string("the file ") + name + " " + why;
        return nullptr;
    }
    ze::Dictionary* config = nullptr;
    std::vector<std::string> problems = levels::checkFileText(bytes, nullptr, &config);
    if (!problems.empty()) {
        *error = std::string("the file ") + name + ": " + problems.front();
        if (problems.size() > 1)
            *error += " (and " + std::to_string(problems.size() - 1) + " more " +
                      (problems.size() > 2 ? "problems)" : "problem)");
        return nullptr;
    }
    // Reached after all checks have passed, so the kept bytes are those of a file that was
    // accepted.
    m_loadedLevelBytes = std::move(bytes);
    return config;
}

// This and the two getters below return 0 without a config. As a failed load is not cached, each
// such call tries the file again and logs the failure again.
int DataManager::getBoxWidth() {
    ze::Dictionary* c = getCurLevelConfig();
    return c ? c->intForKey("boxWidth") : 0;
}

int DataManager::getBoxHeight() {
    ze::Dictionary* c = getCurLevelConfig();
    return c ? c->intForKey("boxHeight") : 0;
}

int DataManager::getGameMode() {
    ze::Dictionary* c = getCurLevelConfig();
    return c ? c->intForKey("gameModeName") : 0;
}

// Counts the cells that have a tile and a cover of 1 or 2. For a background row 1 0 1 and a jelly
// row 2 1 0 the answer is 1: the second cell has no tile and the third no cover. A cover of 2
// counts once. Rows and cells are read without a null check, so both grids must be at least
// boxHeight by boxWidth.
int DataManager::getJerryGoal() {
    ze::Dictionary* c = getInstance()->getCurLevelConfig();
    if (!c) return 0;
    int width = c->intForKey("boxWidth");
    int height = c->intForKey("boxHeight");
    ze::Array* bg = c->get<ze::Array>("tile_bg");
    ze::Array* jelly = c->get<ze::Array>("tile_jelly");
    int count = 0;
    for (int r = 0; r < height; ++r) {
        ze::Array* bgRow = bg->at<ze::Array>(static_cast<size_t>(r));
        ze::Array* jellyRow = jelly->at<ze::Array>(static_cast<size_t>(r));
        for (int col = 0; col < width; ++col) {
            int tile = bgRow->at<ze::Number>(static_cast<size_t>(col))->intValue();
            int cover = jellyRow->at<ze::Number>(static_cast<size_t>(col))->intValue();
            if (tile != 0 && (cover == 1 || cover == 2)) ++count;
        }
    }
    return count;
}

// A stored level out of range is corrected in the answer and in m_curLevel, not in the store, so
// the warning returns until setCurLevel() writes a good one. During a test play m_curLevel is not
// touched and still names the last real level.
int DataManager::getCurLevel() {
    if (m_session.isTestPlay()) return m_session.getTestPlay().level;
    int level = store()->getIntegerForKey("curLevel", 1);
    if (level < 1 || level > kLastLevel) {
        int fixed = level < 1 ? 1 : kLastLevel;
        ZLOGW("stored \"curLevel\" %d is outside 1 to %d; using %d", level, kLastLevel, fixed);
        level = fixed;
    }
    m_curLevel = static_cast<unsigned>(level);
    return level;
}

// Values out of range are stored as the nearest valid level, 0 as 1. Dropping the test play first
// matters: getCurLevel() would otherwise go on answering with the test level.
void DataManager::setCurLevel(unsigned level) {
    // A real level chosen: a test play still running ends here.
    if (m_session.isTestPlay()) m_session.dropTestPlay();
    if (level < 1 || level > static_cast<unsigned>(kLastLevel)) {
        unsigned fixed = level < 1 ? 1u : static_cast<unsigned>(kLastLevel);
        ZLOGW("setCurLevel(%u) is outside 1 to %d; storing %u", level, kLastLevel, fixed);
        level = fixed;
    }
    m_curLevel = level;
    store()->setIntegerForKey("curLevel", static_cast<int>(level));
    store()->flush();
}

// ---------------------------------------------------------------------------------------------
// Goal counters

void DataManager::setCandyTarget(ze::Array* target) {
    m_session.setTargets(target);
}

void DataManager::setBoosters(ze::Array* boosters) {
    ze::setRetained(m_boosters, boosters);
    ZLOG("Set boosters!");
}

int DataManager::getCandyTargetNum(int candyType) {
    return m_session.required(candyType);
}

int DataManager::getCandyGatherNum(int candyType) {
    return m_session.collected(candyType);
}

// Note the order of the arguments: the number comes first here, while the session takes the type
// first.
void DataManager::setCandyGather(int num, int candyType) {
    m_session.setCollected(candyType, num);
}

bool DataManager::isFruitInTargets(int candyType) {
    return m_session.isTarget(candyType);
}

bool DataManager::isCompleteGather() {
    return m_session.allGoalsReached();
}

// ---------------------------------------------------------------------------------------------
// Progress

int DataManager::getLevelState(int level) {
    int fallback = level == 1 ? LevelStateUnlocked : LevelStateLocked;
    std::string key = levelStateKey(level);
    int state = store()->getIntegerForKey(key.c_str(), fallback);
    if (state < LevelStateLocked || state > LevelStateThreeStars) {
        ZLOGW("stored \"%s\" %d is not a level state; using %d", key.c_str(), state, fallback);
        return fallback;
    }
    return state;
}

// Writes a valid state even when it is lower than the stored one; callers that must not take
// progress away, as setFarthest(), compare first.
void DataManager::setLevelState(int level, int state) {
    if (level < 1 || level > kLastLevel || state < LevelStateLocked ||
        state > LevelStateThreeStars) {
        ZLOGW("level state %d for level %d refused", state, level);
        return;
    }
    store()->setIntegerForKey(levelStateKey(level).c_str(), state);
    store()->flush();
}

// A missing or invalid entry reads as unlocked here, whereas getLevelState() calls levels past the
// first locked. It goes by m_curLevel, so it follows the last getCurLevel() or setCurLevel().
int DataManager::getCurLevelState() {
    if (m_session.isTestPlay()) return LevelStateUnlocked;
    std::string key = levelStateKey(static_cast<int>(m_curLevel));
    int state = store()->getIntegerForKey(key.c_str(), LevelStateUnlocked);
    if (state < LevelStateLocked || state > LevelStateThreeStars) {
        ZLOGW("stored \"%s\" %d is not a level state; using 1", key.c_str(), state);
        return LevelStateUnlocked;
    }
    return state;
}

// m_curLevel still names a real level during a test play, so without this test the result would be
// saved over that level's own state.
void DataManager::setCurLevelState(LevelState state) {
    if (m_session.isTestPlay()) {
        ZLOGW("a test play writes no level state");
        return;
    }
    setLevelState(static_cast<int>(m_curLevel), state);
}

// As with the current level, a value out of range is corrected in the answer and left in the
// store. The result is at least 1.
int DataManager::getFarthest() {
    int farthest = store()->getIntegerForKey("farthest", 1);
    if (farthest < 1 || farthest > kLastLevel) {
        int fixed = farthest < 1 ? 1 : kLastLevel;
        ZLOGW("stored \"farthest\" %d is outside 1 to %d; using %d", farthest, kLastLevel, fixed);
        return fixed;
    }
    return farthest;
}

// Moves forward and not back: a level at or below the stored one, 0 included, is ignored. Levels
// skipped by a jump are not unlocked, so a caller who wants them open has to go up step by step,
// as cmdUnlock does.
void DataManager::setFarthest(unsigned level) {
    if (level > static_cast<unsigned>(kLastLevel) || level <= static_cast<unsigned>(getFarthest()))
        return;
    // The farthest level and its unlock are saved together: a crash between them would leave
    // the farthest level locked for good (the map only unlocks past it). A failure is logged by
    // the store, once per kind.
    if (!store()->beginTransaction()) return;
    store()->setIntegerForKey("farthest", static_cast<int>(level));
    // Unlock it; a state already above "unlocked" stays (states are only raised).
    if (getLevelState(static_cast<int>(level)) < LevelStateUnlocked)
        setLevelState(static_cast<int>(level), LevelStateUnlocked);
    store()->commitTransaction();
    store()->flush();
}

// Goes over the save in a fixed order: the farthest level, then coins and goods, then the life
// limit and last the lives, whose upper bound depends on the limit. It works from the inventory's
// catalogue and stored balances, so these must be available by then.
void DataManager::repairSave() {
    // The farthest level is always playable (a save written before its unlock was saved
    // together with it may lack it).
    int farthest = getFarthest();
    // Level 1 needs no repair for a missing entry, since it is unlocked by default.
    if (farthest > 1 && getLevelState(farthest) == LevelStateLocked) {
        setLevelState(farthest, LevelStateUnlocked);
        ZLOGW("save: level %d, the farthest, was locked; it is unlocked again", farthest);
    }

    // Balances outside what the game can pay and show (a save written elsewhere) are brought
    // into range once: coins and goods 0 to 2^31 - 1 (a lifetime good 0 or 1), the life limit
    // at least the smallest limit, the lives 0 to the limit.
    std::string repaired;
    // clampBalance reports the value it found in `before`; the new value is worked out again here
    // for the log, for example "currency_coin -20 -> 0". When an item fails, the error is logged
    // and the others still get their turn.
    auto clamp = [&repaired](const std::string& itemId, long long lowest, long long highest) {
        zs::InventoryError error;
        long long before = 0;
        if (!inventory()->clampBalance(itemId, lowest, highest, &before, &error)) {
            logChangeError("DataManager::repairSave", error);
            return;
        }
        long long after = before < lowest ? lowest : before > highest ? highest : before;
        if (after != before)
            repaired += (repaired.empty() ? "" : ", ") + itemId + " " + std::to_string(before) +
                        " -> " + std::to_string(after);
    };
    const long long most = zs::Inventory::kMaxBalance;
    for (const auto& c : inventory()->getCatalogue().currencies) clamp(c.itemId, 0, most);
    for (const auto& g : inventory()->getCatalogue().goods) {
        if (g.itemId == kLifeCount || g.itemId == kLifeLimit) continue;
        clamp(g.itemId, 0, g.kind == zs::GoodKind::Lifetime ? 1 : most);
    }
    // The life limit as the game used it (an unreadable limit works as the smallest one), and
    // the lives within it; a limit below the smallest one is raised when it is read.
    zs::InventoryError error;
    // Stored balances are read as 64-bit numbers, so values that an int cannot hold can be
    // recognised.
    long long limit = 0, lives = 0;
    if (inventory()->getStoredBalance(kLifeLimit, &limit, &error) && (limit < 0 || limit > most)) {
        // Equal bounds force the balance to exactly this value, whatever it was.
        clamp(kLifeLimit, kSmallestLifeLimit, kSmallestLifeLimit);
        limit = kSmallestLifeLimit;
    }
    // Just lives below 0 or above the largest balance are handled: 3000000000 lives with a limit
    // of 8 become 8. Lives merely above the limit are left for getLifeCount() to cut.
    if (inventory()->getStoredBalance(kLifeCount, &lives, &error) && (lives < 0 || lives > most))
        clamp(kLifeCount, 0, std::max<long long>(limit, kSmallestLifeLimit));
    if (!repaired.empty())
        ZLOGW("save: balances out of range were brought into range: %s", repaired.c_str());
}

// Works in two passes: the first marks the levels that have an entry, the second walks them in
// rising order. The result is therefore sorted by level, whatever order the store uses. The vector
// has one extra place so that a level number can be its index.
std::vector<std::pair<int, int>> DataManager::getChangedLevelStates() {
    std::vector<std::pair<int, int>> out;
    std::vector<bool> present(kLastLevel + 1, false);
    for (const auto& [key, value] : store()->allEntries()) {
        if (key.rfind("levelState", 0) != 0) continue;
        // 10 is the length of "levelState". At most three digits are let through, so atoi stays
        // far from overflow.
        std::string digits = key.substr(10);
        if (digits.empty() || digits.size() > 3 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        int level = std::atoi(digits.c_str());
        if (level >= 1 && level <= kLastLevel) present[static_cast<size_t>(level)] = true;
    }
    for (int level = 1; level <= kLastLevel; ++level) {
        if (!present[static_cast<size_t>(level)]) continue;
        // Reading through getLevelState() applies its check, so an invalid entry comes back as the
        // default and is left out, like an entry that holds the default itself.
        int state = getLevelState(level);
        int fallback = level == 1 ? LevelStateUnlocked : LevelStateLocked;
        if (state != fallback) out.emplace_back(level, state);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Settings and sounds

bool DataManager::isMusicOn() {
    return store()->getBoolForKey("musicOn", true);
}

void DataManager::setMusicOn(bool on) {
    store()->setBoolForKey("musicOn", on);
    store()->flush();
}

bool DataManager::isSoundOn() {
    return store()->getBoolForKey("soundOn", true);
}

void DataManager::setSoundOn(bool on) {
    store()->setBoolForKey("soundOn", on);
    store()->flush();
}

// The old track is stopped before the setting is looked at, so with music off the call still
// brings silence.
void DataManager::playMusic(const std::string& file) {
    ze::Audio* audio = ze::Audio::getInstance();
    audio->stopBackgroundMusic();
    if (isMusicOn()) audio->playBackgroundMusic(file, true);
}

// Effects can come many times a second, so the setting is kept in m_soundRead and read again after
// kSoundReadFrames frames, when the frame counter has gone back, or when the store's change count
// has moved. Because of the last test, setSoundOn() counts from the next effect on. A muted effect
// is neither played nor recorded.
void DataManager::playEffect(const std::string& file) {
    const unsigned frame = ze::Director::getInstance()->getTotalFrames();
    const uint64_t changes = store()->getChangeCount();
    SoundRead& read = m_soundRead;
    if (!read.known || frame - read.frame >= kSoundReadFrames || frame < read.frame ||
        read.storeChanges != changes) {
        read.value = isSoundOn();
        read.frame = frame;
        read.storeChanges = changes;
        read.known = true;
    }
    if (!read.value) return;
    ze::Audio::getInstance()->playEffect(file);
    EffectLog::get().record(file);
}

bool DataManager::getIsShowRater() {
    return store()->getBoolForKey("isShowRater", true);
}

void DataManager::setIsShowRater(bool show) {
    ZLOG("setShowRater");
    store()->setBoolForKey("isShowRater", show);
    store()->flush();
}

// ---------------------------------------------------------------------------------------------
// Daily free coins

std::string DataManager::getLastSendDate() {
    return store()->getStringForKey("lastSendDate", "");
}

// With 2027-01-05 last paid, coins are due on the 6th but not on the 5th or the 4th. An empty last
// date does not read as a date, so it is compared as text, differs from today and makes the first
// payment due.
bool DataManager::isSendCoins() {
    if (m_curDate.empty()) return false;
    if (m_freeCoinsCount < 1 || m_freeCoinsCount > 500) return false;
    std::string last = getLastSendDate();
    // Due only on a later date than the one last paid, so that a clock moved back and forth
    // does not pay again; dates that do not read as dates are merely compared.
    std::optional<std::array<int, 3>> lastDay = readDate(last), today = readDate(m_curDate);
    if (lastDay && today) return *today > *lastDay;
    return last != m_curDate;
}

// Marks the date held in m_curDate as paid, after which isSendCoins() returns false for that date.
void DataManager::resetLastSendDate() {
    store()->setStringForKey("lastSendDate", m_curDate);
    store()->flush();
}

// ---------------------------------------------------------------------------------------------
// Stored clock values

void DataManager::storeClock(const char* key, unsigned clock) {
    store()->setStringForKey(key, unsignedLong2Str(clock));
    store()->flush();
}

// A missing entry reads as 0, the same as "never".
unsigned DataManager::readClock(const char* key) {
    return str2UnsignedLong(store()->getStringForKey(key, "0"));
}

unsigned DataManager::getLastPlayTime() {
    return readClock("lastPlayTime");
}

// Sets the clock when none is stored, so later calls keep the first moment until
// resetLastPlayTime() clears it. nowForStorage() does not return 0, which would look like a
// cleared entry.
void DataManager::setLastPlayTime() {
    if (getLastPlayTime() == 0) storeClock("lastPlayTime", nowForStorage());
}

void DataManager::resetLastPlayTime() {
    storeClock("lastPlayTime", 0);
}

void DataManager::setLastPlayTimeValue(unsigned clock) {
    storeClock("lastPlayTime", clock);
}

// True from 240000 ms, four minutes, after the stored clock. The unsigned subtraction also holds
// across a wrap of the 32-bit clock: from 4294967000 to 500 it gives 796. With nothing stored, the
// bare clock value is compared.
bool DataManager::getIsShowAd() {
    unsigned last = getLastPlayTime();
    unsigned now = getCurrentTimeMills();
    ZLOG("last%lu,now%lu", static_cast<unsigned long>(last), static_cast<unsigned long>(now));
    return static_cast<uint32_t>(now - last) > 239999u;
}

unsigned DataManager::getLastCutLifeTime() {
    return readClock("lastTime");
}

void DataManager::setLastCutLifeTime(unsigned clock) {
    // The clock value is read as the latest moment in the past it can stand for.
    std::optional<int64_t> wall;
    // With the clock at 10000, a value of 4000 lies 6000 ms back. A value ahead of the clock, such
    // as 12000, wraps and stands for 4294965296 ms ago, nearly one full turn. For 0 no wall clock
    // is stored.
    if (clock != 0)
        wall = getWallClockMillis() - static_cast<uint32_t>(getCurrentTimeMills() - clock);
    storeLifeClock(clock, wall);
}

std::optional<int64_t> DataManager::getLastCutLifeWallTime() {
    return readLifeWallClock();
}

// ---------------------------------------------------------------------------------------------
// Video reward

int DataManager::getMovieState() {
    ZLOG("getMovieState");
    return store()->getIntegerForKey("movieState", 0);
}

void DataManager::setMovieState(int state) {
    store()->setIntegerForKey("movieState", state);
    store()->flush();
}

// ---------------------------------------------------------------------------------------------
// Helpers

ze::Animation* DataManager::animationWithFrame(const std::string& prefix, int first, int last,
                                               float delay) {
    ze::Animation* animation = ze::Animation::create();
    // `last` is included: prefix "run_" with 1 to 3 adds run_1.png, run_2.png and run_3.png. With
    // `last` below `first` the animation has no frames.
    for (int i = first; i <= last; ++i) {
        char name[256];
        std::snprintf(name, sizeof name, "%s%i.png", prefix.c_str(), i);
        animation->addSpriteFrameWithName(name);
    }
    animation->setDelayPerUnit(delay);
    return animation;
}

// ---------------------------------------------------------------------------------------------
// Coins

int DataManager::getCurCoinsFromDatabase() {
    int coins = balanceOf(kCoin, "DataManager::getCurCoinsFromDatabase");
    ZLOG("coins from database %d", coins);
    return coins;
}

// Reads the coin count again from the inventory. A failed read is logged and sets the count to 0,
// whereas the failure branches of takeCurCoins() and giveCurCoinsToDatabase() keep the old count.
unsigned DataManager::flushCoins() {
    m_curCoins = getCurCoinsFromDatabase();
    return getCurCoins();
}

void DataManager::takeCurCoins(unsigned n) {
    if (takeItem(kCoin, n, "DataManager::takeCurCoins")) {
        // `n` can be as large as 4294967295, so the difference is taken in 64 bits and held at
        // INT_MIN instead of overflowing.
        long long next = static_cast<long long>(m_curCoins) - n;
        m_curCoins = static_cast<int>(next < INT_MIN ? INT_MIN : next);
    } else {
        // Nothing was taken: show the balance the inventory really holds.
        zs::InventoryError error;
        int coins = inventory()->getBalance(kCoin, &error);
        if (error.code == zs::InventoryError::Code::None) m_curCoins = coins;
    }
    ze::NotificationCenter::getInstance()->postNotification("CoinNumberChanged");
}

// A gain of 0 skips the inventory but still posts the notification, so the screens refresh either
// way.
void DataManager::giveCurCoins(unsigned n) {
    ZLOG("获得金币:%u", n);
    if (n != 0) giveCurCoinsToDatabase(n);
    ze::NotificationCenter::getInstance()->postNotification("CoinNumberChanged");
}

void DataManager::giveCurCoinsToDatabase(unsigned n) {
    umeng::MobClickCpp::bonus(static_cast<double>(n), 1);
    // Coins past the largest balance cannot be held: a gain at the top keeps what fits, so that
    // the win or gift saved with it still lands.
    zs::InventoryError held;
    long long coins = inventory()->getBalance(kCoin, &held);
    // With 2147483600 coins held and a gain of 100, the room is 47 and 47 coins are kept. The
    // bonus event above has already reported the full 100.
    long long room = zs::Inventory::kMaxBalance - coins;
    long long amount = n;
    if (held.code == zs::InventoryError::Code::None && amount > room) {
        ZLOGW(
            "DataManager::giveCurCoinsToDatabase: the balance is at its largest; %lld of %u "
            "coins are kept",
            room, n);
        amount = room;
    }
    // When nothing fits, the give is skipped and counts as done. If the balance could not be read,
    // the whole amount is tried and the inventory decides.
    if (amount == 0 || giveItem(kCoin, amount, "DataManager::giveCurCoinsToDatabase")) {
        long long next = static_cast<long long>(m_curCoins) + amount;
        m_curCoins = static_cast<int>(next > INT_MAX ? INT_MAX : next);
    } else {
        zs::InventoryError error;
        int coins = inventory()->getBalance(kCoin, &error);
        if (error.code == zs::InventoryError::Code::None) m_curCoins = coins;
    }
    ZLOG("获得金币从数据库:%u", n);
}

// The coins are read again whether or not the purchase went through, so the count matches the
// inventory after a refusal too. `caller` may be null and serves the log.
bool DataManager::buyGood(const std::string& itemId, const char* caller) {
    zs::InventoryError error;
    bool bought = inventory()->buy(itemId, &error);
    if (!bought) logChangeError(caller ? caller : "DataManager::buyGood", error);
    flushCoins();
    return bought;
}

// The first notification goes out before the count is refreshed, so its observers should use the
// number sent with it. "CoinNumberChanged" carries none and therefore has to wait for
// flushCoins().
void DataManager::onCurrencyBalanceChanged(int balance) {
    ze::NotificationCenter* nc = ze::NotificationCenter::getInstance();
    nc->postNotification("onCurrencyBalanceChanged", ze::Number::create(balance));
    flushCoins();
    nc->postNotification("CoinNumberChanged");
}

// Runs `writes` inside one transaction, so its changes are saved all together or not at all. If
// the transaction cannot start, `writes` is not called. False tells the caller that nothing was
// saved.
bool DataManager::saveTogether(const std::function<void()>& writes) {
    ze::UserDefault* kv = store();
    if (!kv->beginTransaction()) {
        ZLOGE("DataManager::saveTogether: the save database cannot start a transaction");
        return false;
    }
    writes();
    if (kv->commitTransaction()) return true;
    ZLOGE("DataManager::saveTogether: a write failed; none of them was saved");
    // `writes` may have moved m_curCoins for coins that were not saved, so the count is read
    // again. Other values it changed in memory are not put back here.
    flushCoins();
    ze::NotificationCenter::getInstance()->postNotification("CoinNumberChanged");
    return false;
}

// Reads without logging or changing anything. An error gives 0, which a caller cannot tell from an
// empty balance.
int DataManager::peekBalance(const char* itemId) {
    zs::InventoryError error;
    int v = inventory()->getBalance(itemId, &error);
    return error.code == zs::InventoryError::Code::None ? v : 0;
}

// ---------------------------------------------------------------------------------------------
// Lives

unsigned DataManager::getLifeLimit() {
    int limit = balanceOf(kLifeLimit, "DataManager::getLifeLimit");
    if (limit > 4) return static_cast<unsigned>(limit);
    giveItem(kLifeLimit, static_cast<long long>(kSmallestLifeLimit) - limit,
             "DataManager::getLifeLimit");
    return kSmallestLifeLimit;
}

void DataManager::giveLifeLimit(unsigned n) {
    giveItem(kLifeLimit, n, "DataManager::giveLifeLimit");
}

void DataManager::takeLifeLimit(unsigned n) {
    takeItem(kLifeLimit, n, "DataManager::takeLifeLimit");
}

void DataManager::giveLife(unsigned n) {
    ZLOG("giveLife=%d", static_cast<int>(n));
    giveItem(kLifeCount, n, "DataManager::giveLife");
    ZLOG("lifeCount = %d", balanceOf(kLifeCount, "DataManager::giveLife"));
}

void DataManager::takeLife(unsigned n) {
    ZLOG("takeLife=%d", static_cast<int>(n));
    takeItem(kLifeCount, n, "DataManager::takeLife");
    // The count is read after the take. With a limit of 5, going from 5 to 4 starts the clock,
    // while going from 4 to 3 leaves it running, so the time already waited for the next life is
    // kept.
    unsigned count = static_cast<unsigned>(balanceOf(kLifeCount, "DataManager::takeLife"));
    // The lives just dropped from full: the regeneration clock starts now.
    if (count == getLifeLimit() - 1) storeLifeClock(nowForStorage(), getWallClockMillis());
}

// Works out the number of lives due now, stores the difference and returns the result, so asking
// is also what makes lives grow back. With the lives at or above the limit the clocks are not
// consulted, and a surplus is taken away at the end.
unsigned DataManager::getLifeCount() {
    ZLOG("Start DataManager::getLifeCount");
    unsigned count = static_cast<unsigned>(balanceOf(kLifeCount, "DataManager::getLifeCount"));
    unsigned limit = getLifeLimit();
    unsigned answer = count;
    if (count < limit) {
        unsigned last = getLastCutLifeTime();
        uint32_t now = getCurrentTimeMills();
        int64_t wallNow = getWallClockMillis();
        std::optional<int64_t> wallLast = readLifeWallClock();
        if (last != 0 && !wallLast) {
            // A save from before the wall clock was kept: "lastTime" stands for the latest
            // past moment it can, and that moment is kept from now on.
            wallLast = wallNow - static_cast<uint32_t>(now - last);
            storeLifeClock(last, wallLast);
        }
        // No life clock was ever started, so there is nothing to wait for and the lives are filled
        // up.
        if (last == 0) {
            answer = limit;
        } else if (wallLast && wallNow < *wallLast) {
            // The clock was set back before the last life change: no time has passed, and the
            // next life needs a whole interval from now.
            ZLOGW(
                "DataManager::getLifeCount: the clock is earlier than the last life change; "
                "the life timer starts again");
            storeLifeClock(now ? now : 1u, wallNow);
        } else {
            // The subtraction in 32 bits stays right across one wrap of the clock, but it cannot
            // see whole turns of about 49.7 days.
            uint64_t elapsed = static_cast<uint32_t>(now - last);
            // An absence longer than one turn of the 32-bit clock only the wall clock measures.
            if (wallLast && static_cast<uint64_t>(wallNow - *wallLast) > UINT32_MAX)
                elapsed = static_cast<uint64_t>(wallNow - *wallLast);
            if (elapsed >= kLifeInterval) {
                // Uses the `now` and `wallNow` read above, so that the stored pair is the moment
                // the elapsed time was measured to. The next interval counts from here.
                storeLifeClock(now ? now : 1u, wallNow);
                uint64_t lives = elapsed / kLifeInterval;
                // Two full intervals with 1 life and a limit of 5 give 3. The comparison with the
                // limit comes before the narrowing cast, so a very long absence cannot overflow
                // it.
                answer = lives >= limit ? limit : count + static_cast<unsigned>(lives);
            }
        }
    }
    // The sum can pass the limit: 4 lives plus 3 intervals make 7, cut to 5 here.
    if (answer > limit) answer = limit;
    // The change goes to the inventory as a difference, so the next call starts from the updated
    // balance.
    if (answer > count)
        giveLife(answer - count);
    else if (answer < count)
        takeLife(count - answer);
    return answer;
}
