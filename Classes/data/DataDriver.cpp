/*
 * Exposes the game data to the automation driver: a writer that fills the "data" object of the
 * state JSON, and a table of text commands that change progress, balances, settings and clocks.
 * install() registers both with ze::Driver, and a command then runs through one shared wrapper,
 * which matches the argument count, calls the handler from the table and compares the store's
 * failure counter before and after. Handlers that take arguments check them before they write, so
 * a refused value changes nothing, and then go through DataManager, zs::Inventory or ze::Random
 * and put the result into the reply.
 */
#include "Classes/data/DataDriver.h"

#include <cJSON.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/data/ConfigManager.h"
#include "Classes/data/DataManager.h"
#include "engine/base/NotificationCenter.h"
#include "engine/platform/Random.h"
#include "engine/platform/UserDefault.h"
#include "engine/runtime/Driver.h"
#include "services/inventory/Inventory.h"

namespace {

using Args = std::vector<std::string>;

// Takes plain decimal digits, so a sign, a space or a point is refused, and leaves *out untouched
// on failure. The length test comes before strtoll: the longest accepted text, 999999999999, fits
// a long long, so the conversion cannot overflow. `max` is inclusive, and leading zeros count
// towards the length ("007" reads as 7).
bool parseCount(const std::string& s, long long max, long long* out) {
    if (s.empty() || s.size() > 12 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (v > max) return false;
    *out = v;
    return true;
}

// The match is exact and lower case: "On" or "yes" returns false and leaves *out as it was.
bool parseSwitch(const std::string& s, bool* out) {
    if (s == "on" || s == "true" || s == "1") {
        *out = true;
        return true;
    }
    if (s == "off" || s == "false" || s == "0") {
        *out = false;
        return true;
    }
    return false;
}

// Lives and the life limit are read with peekBalance because getLifeCount() and getLifeLimit() can
// write: the first applies regrown lives, the second raises a small limit. During a test play
// getCurLevel() gives the level of that test play, so "curLevel" may differ from the stored one.
void addState(cJSON* state) {
    DataManager* data = DataManager::getInstance();
    cJSON* o = cJSON_AddObjectToObject(state, "data");
    cJSON_AddNumberToObject(o, "curLevel", data->getCurLevel());
    cJSON_AddNumberToObject(o, "farthest", DataManager::getFarthest());
    cJSON* levels = cJSON_AddObjectToObject(o, "levelStates");
    // Levels whose state equals the default do not appear here, so a fresh save gives an empty
    // object.
    for (const auto& [level, value] : data->getChangedLevelStates())
        cJSON_AddNumberToObject(levels, std::to_string(level).c_str(), value);
    // Both coin counts are written so that a reader can tell when DataManager's own count and the
    // inventory's balance have drifted apart.
    cJSON* coins = cJSON_AddObjectToObject(o, "coins");
    cJSON_AddNumberToObject(coins, "cached", data->getCurCoins());
    cJSON_AddNumberToObject(coins, "inventory", DataManager::peekBalance("currency_coin"));
    cJSON_AddNumberToObject(o, "lives", DataManager::peekBalance("life_count"));
    cJSON_AddNumberToObject(o, "lifeLimit", DataManager::peekBalance("life_limit"));
    cJSON_AddNumberToObject(o, "lastTime", data->getLastCutLifeTime());
    // Null stands for "no wall clock stored". A present-day time in ms is far below 2^53, so the
    // double holds it exactly.
    if (std::optional<int64_t> wall = data->getLastCutLifeWallTime())
        cJSON_AddNumberToObject(o, "lastTimeWall", static_cast<double>(*wall));
    else
        cJSON_AddNullToObject(o, "lastTimeWall");
    cJSON_AddNumberToObject(o, "lastPlayTime", DataManager::getLastPlayTime());
    cJSON_AddBoolToObject(o, "musicOn", data->isMusicOn());
    cJSON_AddBoolToObject(o, "soundOn", data->isSoundOn());
    cJSON_AddNumberToObject(o, "freeCoinsCount", data->getFreeCoinsCount());
    cJSON_AddStringToObject(o, "curDate", data->getCurDate().c_str());
    cJSON_AddStringToObject(o, "lastSendDate", data->getLastSendDate().c_str());
    cJSON_AddBoolToObject(o, "isSendCoins", data->isSendCoins());
    cJSON_AddNumberToObject(o, "movieState", data->getMovieState());
    cJSON_AddBoolToObject(o, "isShowRater", DataManager::getIsShowRater());
    cJSON_AddNumberToObject(o, "bannerHeight", data->getBannerHeight());
    cJSON_AddStringToObject(o, "levelError", data->getLevelLoadError().c_str());
    ze::UserDefault* store = ze::UserDefault::getInstance();
    cJSON_AddBoolToObject(o, "saving", store->isPersistent());
    cJSON_AddBoolToObject(o, "lastWriteFailed", store->lastWriteFailed());
    cJSON_AddStringToObject(o, "lastWriteError", store->lastWriteError().c_str());
    cJSON* goods = cJSON_AddObjectToObject(o, "goods");
    // These two goods already have their own fields above.
    for (const auto& g : zs::Inventory::getInstance()->getCatalogue().goods)
        if (g.itemId != "life_count" && g.itemId != "life_limit")
            cJSON_AddNumberToObject(goods, g.itemId.c_str(),
                                    DataManager::peekBalance(g.itemId.c_str()));
}

// Brings an inventory balance to `target` exactly.
bool setBalance(const char* itemId, long long target, std::string* error) {
    // Works by difference: with a balance of 30, a target of 100 gives 70 and a target of 10 takes
    // 20. A failed read must end here, since the difference would be worked out from a number that
    // means nothing.
    zs::Inventory* inv = zs::Inventory::getInstance();
    zs::InventoryError e;
    int now = inv->getBalance(itemId, &e);
    if (e.code != zs::InventoryError::Code::None) {
        *error = e.message;
        return false;
    }
    bool ok =
        target >= now ? inv->give(itemId, target - now, &e) : inv->take(itemId, now - target, &e);
    if (!ok) *error = e.message;
    return ok;
}

using Handler = bool (*)(const Args&, cJSON*, std::string*);

// One row of the command table. `args` is the exact count the wrapper in install() demands, and
// `usage` is the text sent back when the count differs.
struct CommandDef {
    const char* name;
    const char* usage;
    size_t args;
    Handler handler;
};

// The inventory is changed directly, so DataManager's count has to be read again with
// flushCoins(). That happens before the notification, so that observers who ask for the coins get
// the new number.
bool cmdCoins(const Args& a, cJSON* reply, std::string* error) {
    long long n = 0;
    if (!parseCount(a[0], INT_MAX, &n)) {
        *error = "coins: N must be a whole number from 0 to 2147483647";
        return false;
    }
    if (!setBalance("currency_coin", n, error)) return false;
    DataManager* data = DataManager::getInstance();
    cJSON_AddNumberToObject(reply, "coins", data->flushCoins());
    ze::NotificationCenter::getInstance()->postNotification("CoinNumberChanged");
    return true;
}

// The reply uses the plain balance because getLifeCount() would cut it to the limit. With a limit
// of 5, "lives 9" answers 9, and the next getLifeCount() takes 4 of them away.
bool cmdLives(const Args& a, cJSON* reply, std::string* error) {
    long long n = 0;
    if (!parseCount(a[0], 1000000, &n)) {
        *error = "lives: N must be a whole number from 0 to 1000000";
        return false;
    }
    if (!setBalance("life_count", n, error)) return false;
    cJSON_AddNumberToObject(reply, "lives", DataManager::peekBalance("life_count"));
    return true;
}

// A limit of 4 or less is stored as given, but holds just until getLifeLimit() next reads it and
// raises it to kSmallestLifeLimit.
bool cmdLifeLimit(const Args& a, cJSON* reply, std::string* error) {
    long long n = 0;
    if (!parseCount(a[0], 1000000, &n)) {
        *error = "lifelimit: N must be a whole number from 0 to 1000000";
        return false;
    }
    if (!setBalance("life_limit", n, error)) return false;
    cJSON_AddNumberToObject(reply, "lifeLimit", DataManager::peekBalance("life_limit"));
    return true;
}

// parseCount lets 0 through, so the extra test refuses it; setCurLevel() would otherwise turn it
// into 1. As setCurLevel() also ends a running test play, the reply shows the stored level.
bool cmdCurLevel(const Args& a, cJSON* reply, std::string* error) {
    long long n = 0;
    if (!parseCount(a[0], DataManager::kLastLevel, &n) || n < 1) {
        *error = "curlevel: N must be a level from 1 to 250";
        return false;
    }
    DataManager* data = DataManager::getInstance();
    data->setCurLevel(static_cast<unsigned>(n));
    cJSON_AddNumberToObject(reply, "curLevel", data->getCurLevel());
    return true;
}

bool cmdUnlock(const Args& a, cJSON* reply, std::string* error) {
    long long n = 0;
    if (!parseCount(a[0], DataManager::kLastLevel, &n) || n < 1) {
        *error = "unlock: N must be a level from 1 to 250";
        return false;
    }
    DataManager* data = DataManager::getInstance();
    // setFarthest() unlocks just the level it is given, so the loop climbs one level at a time.
    // With the farthest at 3, "unlock 6" sets 4, 5 and 6; a single call with 6 would leave 4 and 5
    // as they were. For N at or below the farthest level nothing changes.
    for (int level = DataManager::getFarthest() + 1; level <= n; ++level)
        data->setFarthest(static_cast<unsigned>(level));
    cJSON_AddNumberToObject(reply, "farthest", DataManager::getFarthest());
    return true;
}

// Both arguments are checked before the write. The state may also go down here, unlike in
// setFarthest(), which raises it.
bool cmdLevelState(const Args& a, cJSON* reply, std::string* error) {
    long long level = 0, s = 0;
    if (!parseCount(a[0], DataManager::kLastLevel, &level) || level < 1 ||
        !parseCount(a[1], LevelStateThreeStars, &s)) {
        *error = "levelstate: LEVEL must be 1 to 250 and STATE 0 to 4";
        return false;
    }
    DataManager* data = DataManager::getInstance();
    data->setLevelState(static_cast<int>(level), static_cast<int>(s));
    cJSON_AddNumberToObject(reply, "state", data->getLevelState(static_cast<int>(level)));
    return true;
}

// The range is enforced here, as setMovieState() stores whatever int it gets.
bool cmdMovie(const Args& a, cJSON* reply, std::string* error) {
    long long s = 0;
    if (!parseCount(a[0], 1, &s)) {
        *error = "movie: STATE must be 0 or 1";
        return false;
    }
    DataManager::getInstance()->setMovieState(static_cast<int>(s));
    cJSON_AddNumberToObject(reply, "movieState", static_cast<double>(s));
    return true;
}

// The range is that of an unsigned; isSendCoins() pays nothing for a count outside 1 to 500.
bool cmdFreeCoins(const Args& a, cJSON* reply, std::string* error) {
    long long n = 0;
    if (!parseCount(a[0], UINT_MAX, &n)) {
        *error = "freecoins: N must be a whole number";
        return false;
    }
    DataManager::getInstance()->setFreeCoinsCount(static_cast<unsigned>(n));
    cJSON_AddNumberToObject(reply, "freeCoinsCount", static_cast<double>(n));
    return true;
}

// Checks the characters and the length, not the calendar. Text such as "2027-13-40" passes, and
// isSendCoins() then compares it as plain text; an empty date passes too and means no coins are
// due.
bool cmdCurDate(const Args& a, cJSON* reply, std::string* error) {
    const std::string& d = a[0];
    if (d.size() > 16 || d.find_first_not_of("0123456789-") != std::string::npos) {
        *error = "curdate: DATE must look like 2027-01-05 (digits and '-')";
        return false;
    }
    DataManager::getInstance()->setCurDate(d);
    cJSON_AddStringToObject(reply, "curDate", d.c_str());
    return true;
}

// setLastCutLifeTime() also stores a matching wall clock. A value of 0 means "never", which makes
// the next getLifeCount() fill the lives up to the limit.
bool cmdLastTime(const Args& a, cJSON* reply, std::string* error) {
    long long n = 0;
    if (!parseCount(a[0], UINT_MAX, &n)) {
        *error = "lasttime: MS must be a clock value from 0 to 4294967295";
        return false;
    }
    DataManager::getInstance()->setLastCutLifeTime(static_cast<unsigned>(n));
    cJSON_AddNumberToObject(reply, "lastTime", static_cast<double>(n));
    return true;
}

// After a 0, setLastPlayTime() will store the current clock again; other values make it leave the
// entry alone.
bool cmdLastPlayTime(const Args& a, cJSON* reply, std::string* error) {
    long long n = 0;
    if (!parseCount(a[0], UINT_MAX, &n)) {
        *error = "lastplaytime: MS must be a clock value from 0 to 4294967295";
        return false;
    }
    DataManager::getInstance()->setLastPlayTimeValue(static_cast<unsigned>(n));
    cJSON_AddNumberToObject(reply, "lastPlayTime", static_cast<double>(n));
    return true;
}

// `name` picks the setting, starts the error text and is the key in the reply. A name other than
// "music" or "sound" falls through to the rater, so a new switch needs its own branch before the
// last one.
bool cmdSwitch(const char* name, const Args& a, cJSON* reply, std::string* error) {
    bool on = false;
    if (!parseSwitch(a[0], &on)) {
        *error = std::string(name) + ": VALUE must be on or off";
        return false;
    }
    DataManager* data = DataManager::getInstance();
    std::string n = name;
    if (n == "music")
        data->setMusicOn(on);
    else if (n == "sound")
        data->setSoundOn(on);
    else
        data->setIsShowRater(on);
    cJSON_AddBoolToObject(reply, name, on);
    return true;
}

// Handler is a plain function pointer and cannot carry the name, hence one small function per
// switch.
bool cmdMusic(const Args& a, cJSON* r, std::string* e) {
    return cmdSwitch("music", a, r, e);
}
bool cmdSound(const Args& a, cJSON* r, std::string* e) {
    return cmdSwitch("sound", a, r, e);
}
bool cmdRater(const Args& a, cJSON* r, std::string* e) {
    return cmdSwitch("rater", a, r, e);
}

// The result of update() is not looked at: the reply tells which URL is asked for, not whether an
// answer came.
bool cmdConfig(const Args&, cJSON* reply, std::string*) {
    ConfigManager::getInstanse()->update();
    std::string url = ConfigManager::requestUrl();
    cJSON_AddStringToObject(reply, "url", url.c_str());
    return true;
}

// Reseeds the game's random source, so that one game process can play runs of known seeds.
bool cmdSeed(const Args& a, cJSON* reply, std::string* error) {
    long long n = 0;
    // The bound is the largest 12-digit number, the longest text parseCount takes, and a double
    // holds it exactly.
    if (!parseCount(a[0], 999999999999LL, &n)) {
        *error = "seed: N must be a whole number from 0 to 999999999999";
        return false;
    }
    ze::Random::getInstance()->seed(static_cast<uint64_t>(n));
    cJSON_AddNumberToObject(reply, "seed", static_cast<double>(n));
    return true;
}

// `args` must cover the highest index its handler reads, because handlers use a[0] and a[1]
// without looking at the size.
const CommandDef kCommands[] = {
    {"coins", "coins N", 1, cmdCoins},
    {"lives", "lives N", 1, cmdLives},
    {"lifelimit", "lifelimit N", 1, cmdLifeLimit},
    {"curlevel", "curlevel N", 1, cmdCurLevel},
    {"unlock", "unlock N", 1, cmdUnlock},
    {"levelstate", "levelstate LEVEL STATE", 2, cmdLevelState},
    {"movie", "movie STATE", 1, cmdMovie},
    {"freecoins", "freecoins N", 1, cmdFreeCoins},
    {"curdate", "curdate DATE", 1, cmdCurDate},
    {"lasttime", "lasttime MS", 1, cmdLastTime},
    {"lastplaytime", "lastplaytime MS", 1, cmdLastPlayTime},
    {"music", "music on|off", 1, cmdMusic},
    {"sound", "sound on|off", 1, cmdSound},
    {"rater", "rater on|off", 1, cmdRater},
    {"config", "config", 0, cmdConfig},
    {"seed", "seed N", 1, cmdSeed},
};

}  // namespace

void DataDriver::install() {
    ze::Driver* driver = ze::Driver::getInstance();
    driver->addStateProvider("data", addState);
    for (const CommandDef& c : kCommands) {
        // The row is copied into the closure, which outlives the loop; the pointers in it lead to
        // string literals and functions that last as long as the program.
        driver->addCommand(c.name, [c](const Args& args, cJSON* reply, std::string* error) {
            if (args.size() != c.args) {
                *error = std::string("usage: ") + c.usage;
                return false;
            }
            // A command whose writes were not all saved fails, whatever it set in memory.
            ze::UserDefault* store = ze::UserDefault::getInstance();
            // A counter is compared, not the outcome of the last write, so a failure followed by a
            // successful write in the same command is still noticed.
            uint64_t failuresBefore = store->writeFailures();
            if (!c.handler(args, reply, error)) return false;
            if (store->writeFailures() != failuresBefore) {
                *error = std::string(c.name) + ": not saved: " + store->lastWriteError();
                return false;
            }
            return true;
        });
    }
}
