// zestoria-monkey: drives the real game headless through its automation driver with random
// player input and checks the game's invariants after every event. A run is fixed by its seed:
// the game gets the same seed and a fresh data directory, so the same command line replays the
// same run, and the commands sent are kept in monkey-script.txt for `zestoria --script`.
#include <cjson/cJSON.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Classes/board/BoardTypes.h"
#include "tools/monkey/GameProcess.h"

namespace {

using monkey::Game;
using monkey::num;
using monkey::obj;
using monkey::str;

// Random or scripted play is sent to one game process as text commands, and the JSON replies
// decide whether the run may go on. In a random run, Monkey keeps the last state reply and a short
// digest of it; the digest steers the next event, so it is read once before the first event and
// again after each one. Events are recorded before they are checked, which puts the failing one
// into the printed history. A soak takes another path: it plays levels in order and compares
// resident memory. The game's own exit status can fail either kind of run.
const char* const kUsage =
    "usage: zestoria-monkey --events N --seed S [--data-dir DIR] [--game PATH] [--levels DIR]\n"
    "                       [--max-rss MB]\n"
    "       zestoria-monkey --soak LEVELS --seed S [--data-dir DIR] [--game PATH]\n"
    "\n"
    "Drives the real game headless with N random events (taps biased towards buttons and\n"
    "board cells, slides, long presses, back keys, background and foreground, time passing and\n"
    "clock jumps) and checks the invariants after each. S is the seed of the run and of the\n"
    "game. DIR is the game's data directory: it must be empty or absent for an exact replay\n"
    "(default: a new temporary directory). PATH is the game binary (default: $ZESTORIA_BINARY,\n"
    "else ../zestoria next to this program).\n"
    "\n"
    "--max-rss MB samples the game's resident memory after event 1,000 and after every event\n"
    "from then on, and fails when it exceeds that first sample by more than MB MiB.\n"
    "\n"
    "--soak plays LEVELS levels one after another in one game process (level n is 1 + (n-1)\n"
    "mod 250: started, up to 5 moves played, won through the complete dialog, closed to the\n"
    "map) and prints the game's resident memory after each; it fails when an assertion is\n"
    "logged or the memory after level 10 grows by more than 8 MiB.\n"
    "\n"
    "Exit code 0 when every invariant held (a summary line is printed), 1 when one failed (the\n"
    "seed, the event number and the last 50 events are printed), 2 on a bad argument.\n";

// A small generator whose sequence is the same on every platform.
struct Rng {
    uint64_t s;
    // The added constant gives seed 0 a state other than zero, which the xorshift in next() could
    // not leave again.
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
    // Arithmetic on uint64_t wraps the same way everywhere, so one seed gives one sequence. An
    // extra draw shifts all later choices, which is why a new draw in randomEvent() changes the
    // runs of old seeds.
    uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    // In [0, n).
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }
    // Both ends are included: range(1, 40) is 1 + below(40), so 1 to 40.
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    // below(100) gives 0 to 99, so chance(30) is true for 0 to 29 and chance(0) is never true.
    bool chance(int percent) { return below(100) < percent; }
};

// One step of the run as it is printed after a failure: its number from 1, what was chosen, and
// the commands sent for it.
struct Event {
    long number = 0;
    std::string kind;
    std::vector<std::string> commands;
};

// Moves the soak plays in each level before winning it through the complete dialog.
constexpr int kSoakMoves = 5;

// Buttons of the map, the play scene and every dialog, by their picture.
const char* const kButtons[] = {
    "button_close.png",   "button_play.png",   "button_next.png",      "button_retry.png",
    "button_resume.png",  "button_quit.png",   "button_playon.png",    "button_pause.png",
    "button_setting.png", "button_gift.png",   "button_buy.png",       "button_right.png",
    "quit_sure.png",      "quit_cancel.png",   "sound_on.png",         "sound_off.png",
    "music_on.png",       "music_off.png",     "settings_contact.png", "manual_next.png",
    "help.png",           "get_live_fill.png", "get_live_upgrade.png", "heart.png",
    "free_coins.png",     "button_buy_bg.png", "store_button.png",     "levelenabled.png",
};
// The dialog event draws an index below 8, the length of this list. A name added here is not drawn
// until that number is raised too.
const char* const kDialogs[] = {"complete", "failed", "playon", "pause",
                                "quit",     "help",   "gift",   "settings"};
// LayerColor: the fade between two scenes.
const std::set<std::string> kScenes = {"MapScene", "PlayScene", "IntroLayer", "LayerColor"};
// The game's coordinates run from 0 to just under these sizes, so random points are drawn from 0
// to 851 and from 0 to 1135.
constexpr double kDesignW = 852, kDesignH = 1136;
// The largest signed 32-bit value, kept as a double so that a reading above it can still be
// represented and reported.
constexpr double kMaxCoins = 2147483647.0;

// What the last state reply said, reduced to what choosing and checking events needs. refresh()
// replaces it as a whole, so a field that the reply lacks falls back to the default here and does
// not keep an old value.
struct Snapshot {
    std::string scene;
    bool mapClear = false;  // the map runs with no dialog over it
    bool board = false, locked = false;
    int boardW = 0, boardH = 0, level = 0, farthest = 1, dialogs = 0;
    double bannerHeight = 0;
    std::vector<std::string> dialogClasses;
};

// Plays the random events and holds the run's counters. The game and the script stream are
// references and must outlive it; the last state tree is its own.
class Monkey {
  public:
    Monkey(Game& game, uint64_t seed, std::ofstream& script, long maxRssMiB)
        : game_(game), rng_(seed), seed_(seed), script_(script), maxRssMiB_(maxRssMiB) {}
    ~Monkey() {
        if (state_) cJSON_Delete(state_);
    }
    // A copy would hold the same state_ pointer, and both destructors would free it.
    Monkey(const Monkey&) = delete;
    Monkey& operator=(const Monkey&) = delete;

    // Answers false at the first failure, with the reason in failure_ and the event's number left
    // in event_ for printFailure().
    bool run(long events) {
        // The quit dialog's "sure" on the map asks the host to end the application: recorded,
        // so that the run goes on.
        if (!doCmd("host exit ok") || !refresh()) return false;
        for (event_ = 1; event_ <= events; ++event_) {
            current_ = Event{event_, "", {}};
            // Every 40 events, and at the end, prove the map can be reached.
            if (event_ % 40 == 0 || event_ == events) {
                current_.kind = "home";
                // The comma records the failing event before answering false; without that, the
                // history would stop one event short of the failure.
                if (!home()) return record(), false;
            } else if (!randomEvent()) {
                return record(), false;
            }
            record();
            // check() refreshes snap_, so the next event is chosen from the screen as this one
            // left it. The commands it sends are in the script file but not in the history,
            // because the event was copied before.
            if (!check() || !checkResident()) return false;
        }
        return true;
    }

    void printFailure() const {
        fprintf(stderr, "zestoria-monkey: FAILED at event %ld of seed %llu: %s\n", event_,
                static_cast<unsigned long long>(seed_), failure_.c_str());
        fprintf(stderr, "last %zu events (replay: the same --seed and --events %ld):\n",
                history_.size(), event_);
        for (const Event& e : history_) {
            fprintf(stderr, "  #%ld %s:", e.number, e.kind.c_str());
            for (const auto& c : e.commands) fprintf(stderr, " [%s]", c.c_str());
            fprintf(stderr, "\n");
        }
    }

    // Printed after a run that held. Besides the result it shows how far the random play reached,
    // so a run that met few scenes, dialogs or modes can be told from a thorough one.
    void printSummary(long events) const {
        std::string scenes, dialogs;
        for (const auto& s : scenesSeen_) scenes += (scenes.empty() ? "" : ",") + s;
        for (const auto& d : dialogsSeen_) dialogs += (dialogs.empty() ? "" : ",") + d;
        printf(
            "zestoria-monkey: seed %llu: %ld events, all invariants held; scenes %s; "
            "dialogs %zu (%s); levels started %d (%zu different, modes %zu), finished %d; "
            "returns to the map %d\n",
            static_cast<unsigned long long>(seed_), events, scenes.c_str(), dialogsSeen_.size(),
            dialogs.c_str(), levelsStarted_, levelsSeen_.size(), modesSeen_.size(), levelsFinished_,
            homes_);
        // The base stays -1 in a run that ends before event 1,000, and this line is then left out.
        if (rssBaseKiB_ >= 0)
            printf(
                "zestoria-monkey: resident memory %.1f MiB after event %ld, at most %.1f MiB "
                "after it (event %ld)\n",
                rssBaseKiB_ / 1024.0, rssBaseEvent_, rssPeakKiB_ / 1024.0, rssPeakEvent_);
    }

  private:
    // The caller owns the reply and must free it. The command is noted before it is sent, so the
    // one on which the game died is in the history and the script; null comes with failure_
    // already set.
    cJSON* cmd(const std::string& c) {
        current_.commands.push_back(c);
        script_ << c << '\n';
        cJSON* reply = game_.send(c);
        if (!reply) {
            failure_ = "the game stopped answering (crashed or exited) after \"" + c + "\"";
            return nullptr;
        }
        return reply;
    }
    // Sends a command whose answer only matters for being there.
    bool doCmd(const std::string& c) {
        cJSON* r = cmd(c);
        if (!r) return false;
        cJSON_Delete(r);
        return true;
    }
    bool advance(double s) {
        char b[64];
        // Three decimals are kept, so one frame of 1/60 s is sent as "advance 0.017".
        snprintf(b, sizeof b, "advance %.3f", s);
        return doCmd(b);
    }
    std::string xy(const char* verb, double x, double y) {
        char b[96];
        snprintf(b, sizeof b, "%s %.1f %.1f", verb, x, y);
        return b;
    }

    void record() {
        history_.push_back(current_);
        // Keeps the newest 50 events, the number that the usage text promises after a failure.
        if (history_.size() > 50) history_.pop_front();
    }

    // Reads the state into snap_ and checks nothing.
    bool refresh() {
        current_.commands.push_back("state");
        script_ << "state\n";
        cJSON* s = game_.send("state");
        if (!s) {
            failure_ = "the game stopped answering (crashed or exited) at \"state\"";
            return false;
        }
        if (state_) cJSON_Delete(state_);
        state_ = s;
        Snapshot n;
        n.scene = "";
        const cJSON* layers = obj(s, "layers");
        // The scene's main layer; a dialog opened before it may be drawn below.
        if (cJSON_IsArray(layers) && cJSON_GetArraySize(layers) > 0)
            n.scene = str(cJSON_GetArrayItem(layers, 0), "class");
        const cJSON* layer;
        cJSON_ArrayForEach(layer, layers) {
            if (kScenes.count(str(layer, "class"))) {
                n.scene = str(layer, "class");
                break;
            }
        }
        const cJSON* dl = obj(s, "dialogs");
        n.dialogs = cJSON_IsArray(dl) ? cJSON_GetArraySize(dl) : 0;
        for (int i = 0; i < n.dialogs; ++i)
            n.dialogClasses.push_back(str(cJSON_GetArrayItem(dl, i), "class"));
        n.mapClear = n.scene == "MapScene" && n.dialogs == 0;
        const cJSON* board = obj(s, "board");
        n.board = cJSON_IsObject(board);
        if (n.board) {
            n.boardW = static_cast<int>(num(board, "width"));
            n.boardH = static_cast<int>(num(board, "height"));
            n.locked = cJSON_IsTrue(obj(board, "isLocked"));
        }
        const cJSON* play = obj(s, "play");
        if (cJSON_IsObject(play)) {
            n.level = static_cast<int>(num(play, "level"));
            modesSeen_.insert(static_cast<int>(num(play, "mode")));
        }
        const cJSON* data = obj(s, "data");
        n.farthest = static_cast<int>(num(data, "farthest", 1));
        n.bannerHeight = num(data, "bannerHeight");
        // Levels started and finished, from what the screen shows.
        if (n.scene == "PlayScene" &&
            (snap_.scene != "PlayScene" || playStartSeen_ != n.level || fresh_)) {
            ++levelsStarted_;
            levelsSeen_.insert(n.level);
            playStartSeen_ = n.level;
            finishedCounted_ = false;
        }
        fresh_ = false;
        // The flag stops later refreshes from counting the same play again while its result dialog
        // stays open. The start of another level clears it.
        if (n.scene == "PlayScene" && !finishedCounted_) {
            for (const auto& d : n.dialogClasses)
                if (d == "LevelCompleteLayer" || d == "LevelFailedLayer" ||
                    d == "LevelProgressLayer") {
                    ++levelsFinished_;
                    finishedCounted_ = true;
                }
        }
        if (!n.scene.empty()) scenesSeen_.insert(n.scene);
        for (const auto& d : n.dialogClasses) dialogsSeen_.insert(d);
        snap_ = n;
        return true;
    }

    // Lets a check set the reason and answer false in one return statement.
    bool fail(const std::string& why) {
        failure_ = why;
        return false;
    }

    // The resident memory after event 1,000 is the base, sampled again after every later event
    // (one read of /proc); with --max-rss, a sample past the base by more than the cap fails.
    bool checkResident() {
        // Earlier samples would include memory that the game takes while it meets its scenes for
        // the first time, which would count as growth.
        if (event_ < kRssBaseEvent) return true;
        long kb = game_.residentKiB();
        // A reading that failed is passed over, not taken for a memory fault; the next event tries
        // again.
        if (kb < 0) return true;
        if (rssBaseKiB_ < 0) {  // event 1,000, or the first later sample that could be read
            rssBaseKiB_ = rssPeakKiB_ = kb;
            rssBaseEvent_ = rssPeakEvent_ = event_;
        } else if (kb > rssPeakKiB_) {
            rssPeakKiB_ = kb;
            rssPeakEvent_ = event_;
        }
        if (maxRssMiB_ >= 0 && event_ % 5000 == 0) {
            printf("zestoria-monkey: event %ld: resident memory %.1f MiB\n", event_, kb / 1024.0);
            fflush(stdout);
        }
        // The samples are in KiB and the cap in MiB. With a base of 204,800 KiB (200 MiB) and a
        // cap of 50, growth may reach 51,200 KiB, so the first failing sample is 256,001 KiB.
        if (maxRssMiB_ >= 0 && kb - rssBaseKiB_ > maxRssMiB_ * 1024) {
            char b[200];
            snprintf(b, sizeof b,
                     "resident memory %.1f MiB, more than %ld MiB above the %.1f MiB after "
                     "event %ld",
                     kb / 1024.0, maxRssMiB_, rssBaseKiB_ / 1024.0, rssBaseEvent_);
            return fail(b);
        }
        return true;
    }

    // Applies the rules in a set order: the log first, then a new state, the scene, the coins, the
    // lives and last a board at rest. The first broken rule ends the check, so failure_ names one
    // cause.
    bool check() {
        for (const auto& line : game_.newLogLines())
            if (line.find("Assert failed") != std::string::npos)
                return fail("the game logged: " + line);
        if (!refresh()) return false;
        // The tree stays owned by state_. The commands sent further down return trees of their own
        // and leave this one in place, so `s` can be used to the end of the function.
        const cJSON* s = state_;
        if (!kScenes.count(snap_.scene))
            return fail("unknown running scene \"" + snap_.scene + "\"");
        const cJSON* data = obj(s, "data");
        if (!cJSON_IsObject(data)) return fail("state has no data");
        const cJSON* coins = obj(data, "coins");
        // A missing field reads as -1 and so fails the range test below instead of passing as 0
        // coins.
        double cached = num(coins, "cached", -1), inventory = num(coins, "inventory", -1);
        char b[256];
        if (cached < 0 || inventory < 0 || cached > kMaxCoins || inventory > kMaxCoins) {
            snprintf(b, sizeof b, "coins out of range: cached %.0f, inventory %.0f", cached,
                     inventory);
            return fail(b);
        }
        double lives = num(data, "lives", -1), limit = num(data, "lifeLimit", -1);
        // A won level gives back the life it took even when the lives have refilled since;
        // the next reading trims them to the limit, so the screens never show more.
        double shown = -1;
        if (const cJSON* map = obj(s, "map"); cJSON_IsObject(map))
            shown = atof(str(map, "lifeCount").c_str());
        // With a limit of 5, a stored value of 6 passes because of the returned life and 7 fails,
        // while a shown 6 fails already. Missing fields read as -1 and fail as well.
        if (limit < 5 || limit > 100000 || lives < 0 || lives > limit + 1 || shown > limit) {
            snprintf(b, sizeof b, "lives out of range: %.0f (shown %.0f) of %.0f", lives, shown,
                     limit);
            return fail(b);
        }
        // A locked board is still moving, and its cells may rightly be empty or half filled, so
        // the cell rules wait for a later event.
        if (snap_.board && !snap_.locked) {
            // At rest: the board waits for the player (`wait idle 0` runs no frame).
            cJSON* w = cmd("wait idle 0");
            if (!w) return false;
            bool idle = str(w, "until") == "idle";
            cJSON_Delete(w);
            // Both must agree: the driver answers idle and the board's own state is 0. The state
            // read earlier still fits, because the zero wait has run no frame since.
            if (idle && num(obj(s, "board"), "gameState") == 0) {
                // The cells as a player sees them (`state player`); readyToRemove at rest
                // holds the hint's cells, so it is not checked.
                cJSON* view = cmd("state player");
                if (!view) return false;
                const cJSON* board = obj(view, "board");
                std::string bad =
                    boardFault(str(board, "cells"), static_cast<int>(num(board, "width")));
                cJSON_Delete(view);
                if (!bad.empty()) return fail("board at rest: " + bad);
            }
        }
        return true;
    }

    // A board at rest: whole cells of known kinds, and no empty cell that the board could still
    // fill. A cell under an obstruction (an ice block, a stone ...) that no piece can reach stays
    // empty until the obstruction breaks, as the level files allow; an empty entrance, or an
    // empty cell right under a piece free to fall, is a board that stopped too early.
    // `cells` is the board of `state player`: seven characters a cell in content order
    // (tileType, itemType, candyType, bombType, isDirty, coverType, obstructType; 0-9 then a-z,
    // '-' for the piece fields of a cell without a piece and for a place without a tile).
    std::string boardFault(const std::string& cells, int width) {
        char b[200];
        // The width is used as a divisor below, and a length that is no multiple of 7 would shift
        // the fields of the cells that follow.
        if (width <= 0 || cells.size() % 7 != 0) return "the cells do not fill the board's rows";
        const int count = static_cast<int>(cells.size() / 7);
        // One character becomes 0 to 35, or -1 for '-' and other signs. With a width of 9, cell 12
        // is column 3 of row 1 and its fields start at character 84; an obstruction 'b' reads as
        // 11.
        auto field = [&](int i, int k) {
            char ch = cells[static_cast<size_t>(i) * 7 + static_cast<size_t>(k)];
            if (ch >= '0' && ch <= '9') return ch - '0';
            if (ch >= 'a' && ch <= 'z') return ch - 'a' + 10;
            return -1;
        };
        // True when the cell holds a piece that nothing keeps in place. Places outside the board
        // and places without a tile answer false, so the caller can ask about the row above the
        // top one.
        auto falls = [&](int x, int y) {
            int i = x + y * width;
            if (x < 0 || x >= width || y < 0 || i >= count || field(i, 0) < 0) return false;
            return field(i, 0) != 0 && field(i, 1) != 0 && field(i, 6) == 0;
        };
        for (int i = 0; i < count; ++i) {
            if (field(i, 0) < 0) continue;  // no tile here
            int x = i % width, y = i / width;
            int tile = field(i, 0), item = field(i, 1);
            int obstruct = field(i, 6);
            int cover = field(i, 5);
            int k = field(i, 2), bt = field(i, 3);
            auto at = [&](const char* what) {
                snprintf(b, sizeof b, "cell (%d, %d) %s (tile %d, item %d, obstruct %d)", x, y,
                         what, tile, item, obstruct);
                return std::string(b);
            };
            // The limits are the known kinds of each field: tiles 0 to 3, obstructions 0 to 11,
            // covers 0 to 4. A new kind in the game has to be added here, or its first appearance
            // fails the run.
            if (tile < 0 || tile > 3 || obstruct < 0 || obstruct > 11 || cover < 0 || cover > 4)
                return at("has an unknown tile, cover or obstruction");
            if (tile == 0 && item != 0) return at("is a hole holding a piece");
            // Only an unobstructed empty cell can be a fault. Tile 2 is an entrance, where a new
            // piece should have come in; for other tiles it matters whether the piece in row y +
            // 1, the one above, could have dropped.
            if (item == 0) {
                if (tile == 2 && obstruct == 0) return at("is an empty entrance");
                if (tile != 0 && obstruct == 0 && falls(x, y + 1))
                    return at("is empty under a piece free to fall");
                // A cell without a piece has '-' in its piece fields, which the tests below would
                // take for a fault.
                continue;
            }
            if (k < 0 || bt < 0) return at("has no piece fields");
            // Fruits use the kinds 0 to 7 and the animal the single kind 8, so the kind must agree
            // with the item and not merely lie between 0 and 8.
            if (item == 1 && (k < 0 || k > 7)) return at("holds a fruit of an unknown kind");
            if (item == 2 && k != 8) return at("holds an animal of another kind");
            if (item > 2 || bt < 0 || bt > 7) return at("holds an unknown piece");
        }
        return "";
    }

    // Taps the top-most button showing one of a few random pictures; false on a lost game.
    bool tapButton(bool* tapped) {
        *tapped = false;
        // Up to four pictures are tried, and the same one may be drawn twice. Trying several makes
        // a hit likelier, as most of the pictures are missing from any one screen.
        for (int i = 0; i < 4 && !*tapped; ++i) {
            const char* frame = kButtons[rng_.below(sizeof kButtons / sizeof *kButtons)];
            cJSON* r = cmd(std::string("locate ") + frame);
            if (!r) return false;
            double x = num(r, "x"), y = num(r, "y");
            // A picture can be found outside the visible area, for instance on a part of the
            // scrolled map; a player could not touch it there, so it counts as not found.
            if (cJSON_IsTrue(obj(r, "ok")) && onScreen(x, y)) {
                cJSON_Delete(r);
                // The picture's name joins the event's kind, so the history shows "button
                // button_next.png".
                current_.kind += std::string(" ") + frame;
                if (!doCmd(xy("tap", x, y))) return false;
                *tapped = true;
            } else {
                cJSON_Delete(r);
            }
        }
        return true;
    }

    static bool onScreen(double x, double y) {
        return x >= 0 && x < kDesignW && y >= 0 && y < kDesignH;
    }

    // The centre of board cell (c, r) on screen.
    void cellPoint(int c, int r, double* x, double* y) {
        const double cell = board::kCellSize;
        double w = snap_.boardW * cell, h = snap_.boardH * cell, B = snap_.bannerHeight;
        double bx = (kDesignW - w) * 0.5, by = B + (kDesignH - B - h) * 0.5 + 5;
        *x = bx + (c + 0.5) * cell;
        *y = by + (r + 0.5) * cell;
    }

    // One draw from 0 to 999 picks the kind of event, and the thresholds are running totals: below
    // 300 is 30 percent, 960 and above is 4 percent. False means that the game was lost, or that
    // home() failed.
    bool randomEvent() {
        int roll = rng_.below(1000);
        // The width is tested as well because it bounds the random column.
        bool inPlay = snap_.scene == "PlayScene" && snap_.board && snap_.boardW > 0;
        if (roll < 300) {  // a button
            current_.kind = "button";
            bool tapped = false;
            if (!tapButton(&tapped)) return false;
            if (!tapped) {
                // The empty tap still uses the event for something, and the text tells a reader
                // that none of the tried pictures was there.
                current_.kind = "tap (no button found)";
                if (!doCmd(xy("tap", rng_.range(0, 851), rng_.range(0, 1135)))) return false;
            }
            // The pause is 0.05 to 2 s, so the next event may come in the middle of an animation
            // or after it has ended.
            return advance(rng_.range(1, 40) / 20.0);
        }
        // Outside a level these 150 draws fall through to the slide below, which rises from 7 to
        // 22 percent of the events and scrolls the map more often.
        if (roll < 450 && inPlay) {  // a board cell, or a slide to a neighbour
            double x, y;
            int c = rng_.below(snap_.boardW), r = rng_.below(snap_.boardH);
            cellPoint(c, r, &x, &y);
            if (rng_.chance(50)) {
                current_.kind = "cell tap";
                if (!doCmd(xy("tap", x, y))) return false;
            } else {
                current_.kind = "cell slide";
                static const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                const int* dir = d[rng_.below(4)];
                // The finger goes down, moves a third of a cell per frame and goes up on the
                // neighbour's centre, so the game sees a drag over several frames and not a jump.
                // From an edge cell the neighbour may lie off the board, which tries that case
                // too.
                if (!doCmd(xy("down", x, y))) return false;
                if (!advance(1 / 60.0)) return false;
                const double cell = board::kCellSize, third = cell / 3;
                for (int step = 1; step <= 3; ++step)
                    if (!doCmd(xy("move", x + dir[0] * third * step, y + dir[1] * third * step)) ||
                        !advance(1 / 60.0))
                        return false;
                if (!doCmd(xy("up", x + dir[0] * cell, y + dir[1] * cell))) return false;
            }
            return advance(rng_.range(1, 60) / 20.0);
        }
        if (roll < 520) {  // a slide anywhere (the map scrolls)
            current_.kind = "slide";
            double x = rng_.range(0, 851), y = rng_.range(0, 1135);
            // The end point may lie off the screen: from x = 800 a dx of 400 leads to 1200. The
            // points divide the way evenly, so a dx of 200 in 4 steps moves by 50 each frame.
            double dx = rng_.range(-400, 400), dy = rng_.range(-900, 900);
            int steps = rng_.range(1, 8);
            if (!doCmd(xy("down", x, y)) || !advance(1 / 60.0)) return false;
            for (int i = 1; i <= steps; ++i)
                if (!doCmd(xy("move", x + dx * i / steps, y + dy * i / steps)) ||
                    !advance(1 / 60.0))
                    return false;
            if (!doCmd(xy("up", x + dx, y + dy))) return false;
            return advance(rng_.range(1, 40) / 20.0);
        }
        if (roll < 570) {  // a long press
            current_.kind = "long press";
            double x = rng_.range(0, 851), y = rng_.range(0, 1135);
            // Half of the presses during play land on a cell. Elsewhere the random point stays,
            // and the hold of 0.5 to 3 s comes from the draw in the next line.
            if (inPlay && rng_.chance(50))
                cellPoint(rng_.below(snap_.boardW), rng_.below(snap_.boardH), &x, &y);
            if (!doCmd(xy("down", x, y)) || !advance(rng_.range(10, 60) / 20.0)) return false;
            return doCmd(xy("up", x, y)) && advance(0.1);
        }
        if (roll < 640) {  // a random tap
            current_.kind = "tap";
            return doCmd(xy("tap", rng_.range(0, 851), rng_.range(0, 1135))) &&
                   advance(rng_.range(1, 30) / 20.0);
        }
        if (roll < 700) {
            current_.kind = "back";
            return doCmd("back") && advance(rng_.range(1, 30) / 20.0);
        }
        if (roll < 730) {
            current_.kind = "background";
            // One time in five the foreground call is left out, so the following events reach a
            // game that is still in the background. home() sends it in any case and so ends that
            // state.
            return doCmd("background") && advance(rng_.range(0, 40) / 10.0) &&
                   (rng_.chance(20) || doCmd("foreground")) && advance(0.2);
        }
        if (roll < 760) {
            current_.kind = "foreground";
            return doCmd("foreground") && advance(0.2);
        }
        if (roll < 800) {  // a clock jump: minutes or days
            current_.kind = "clock";
            // Seven times in ten the clock jumps by 1 to 90 minutes, which concerns the lives;
            // otherwise by 1 to 9 days, which concerns the daily gift. Nine days are 777,600,000
            // ms.
            long ms = rng_.chance(70) ? rng_.range(1, 90) * 60000L : rng_.range(1, 9) * 86400000L;
            return doCmd("clock +" + std::to_string(ms)) && advance(rng_.range(1, 30) / 10.0);
        }
        if (roll < 860) {  // time passing
            current_.kind = "wait";
            // Mostly 0.1 to 5 s; one time in five 10 to 90 s, long enough for slow timers to run
            // out.
            return advance(rng_.chance(80) ? rng_.range(1, 50) / 10.0 : rng_.range(10, 90));
        }
        if (roll < 900) {  // a level from the map: an open button, or any level
            if (snap_.mapClear && rng_.chance(70)) {
                current_.kind = "map level";
                // Picks among the farthest level and the five before it: 7 to 12 when the farthest
                // is 12, and 1 to 3 when it is 3, since max() keeps the lower end at 1.
                int n = rng_.range(std::max(1, snap_.farthest - 5), snap_.farthest);
                return doCmd("level " + std::to_string(n)) && advance(rng_.range(5, 40) / 10.0);
            }
            current_.kind = "play";
            int n = rng_.range(1, 250);
            // Its result can be ignored: if the game is gone, the play command right after it
            // fails and sets the reason again.
            if (rng_.chance(30)) doCmd("lives 5");
            return doCmd("play " + std::to_string(n)) && advance(rng_.range(5, 60) / 10.0);
        }
        if (roll < 940) {  // a dialog as its opener shows it
            current_.kind = "dialog";
            std::string name = kDialogs[rng_.below(8)];
            if (name == "complete") {
                int goal = rng_.range(1, 5000);
                // The score reaches three times the goal, so results below the goal, just above it
                // and far beyond it all come up. A goal of 1000 gives scores from 0 to 3000.
                name += " " + std::to_string(rng_.range(0, goal * 3)) + " " + std::to_string(goal);
            }
            return doCmd("dialog " + name) && advance(rng_.range(1, 30) / 10.0);
        }
        if (roll < 960) {  // the economy: coins to spend, a video to claim, a gift due
            current_.kind = "economy";
            // These commands let no time pass, so their effect meets whatever the next event does.
            // The lives stay at 5 or fewer, the smallest limit that check() accepts.
            switch (rng_.below(5)) {
                case 0:
                    return doCmd("coins " + std::to_string(rng_.range(0, 50000)));
                case 1:
                    return doCmd("movie 1");
                case 2:
                    return doCmd("host showRewardedVideo true");
                case 3:
                    return doCmd("lives " + std::to_string(rng_.range(0, 5)));
                default:
                    return doCmd("curdate 2026-12-" + std::to_string(rng_.range(10, 28)));
            }
        }
        current_.kind = "home";
        return home();
    }

    // Presses close buttons and back keys until the map shows without a dialog.
    bool home() {
        for (int step = 0; step < 60; ++step) {
            // Read anew on each step, since a tap may close one dialog and show another beneath
            // it.
            if (!refresh()) return false;
            if (snap_.mapClear) {
                ++homes_;
                return true;
            }
            const cJSON* host = obj(state_, "host");
            if (cJSON_IsString(obj(host, "overlay"))) {
                // The overlay runs on while the application is in front.
                if (!doCmd("foreground") || !advance(3.5)) return false;
                // An overlay covers the buttons, so the step is spent on waiting for it to end and
                // not on tapping.
                continue;
            }
            bool tapped = false;
            // Two steps look for buttons and the third uses the back key. Without that turn, a
            // button that is found but does not respond would be tapped until the steps ran out.
            if (step % 3 != 2) {
                // The order matters: the confirmation comes before the button that asks for it, so
                // an open question is answered first. The loop taps the first picture found and
                // leaves the rest for the next step.
                static const char* const order[] = {"quit_sure.png", "button_quit.png",
                                                    "button_close.png", "store_button.png"};
                for (const char* frame : order) {
                    cJSON* r = cmd(std::string("locate ") + frame);
                    if (!r) return false;
                    double x = num(r, "x"), y = num(r, "y");
                    bool ok = cJSON_IsTrue(obj(r, "ok")) && onScreen(x, y);
                    cJSON_Delete(r);
                    if (ok) {
                        if (!doCmd(xy("tap", x, y))) return false;
                        tapped = true;
                        break;
                    }
                }
            }
            if (!tapped && !doCmd("back")) return false;
            // The game may have been left in the background by an earlier event, so it is brought
            // forward before the second of animation time.
            if (!doCmd("foreground") || !advance(1.0)) return false;
        }
        std::string dl;
        for (const auto& d : snap_.dialogClasses) dl += " " + d;
        return fail("the map could not be reached by back keys and close buttons (scene " +
                    snap_.scene + ", dialogs:" + dl + ")");
    }

    Game& game_;
    Rng rng_;
    uint64_t seed_;
    std::ofstream& script_;
    // Null until the first refresh(), then the newest state reply, freed when it is replaced or
    // when this object ends.
    cJSON* state_ = nullptr;
    Snapshot snap_;
    long event_ = 0;
    Event current_;
    std::deque<Event> history_;
    std::string failure_;
    std::set<std::string> scenesSeen_, dialogsSeen_;
    std::set<int> levelsSeen_, modesSeen_;
    // playStartSeen_ is not a count like its neighbours: it holds the number of the level last
    // counted as started.
    int levelsStarted_ = 0, levelsFinished_ = 0, homes_ = 0, playStartSeen_ = 0;
    // fresh_ is true only until the first refresh(), so a game that already shows a level at that
    // point has it counted.
    bool finishedCounted_ = false, fresh_ = true;
    static constexpr long kRssBaseEvent = 1000;
    long maxRssMiB_ = -1;  // --max-rss; -1: no cap
    // -1 KiB marks a base that has not been taken; from then on the base stays fixed and only the
    // peak moves.
    long rssBaseKiB_ = -1, rssPeakKiB_ = -1, rssBaseEvent_ = 0, rssPeakEvent_ = 0;
};

// Plays `levels` levels in one process and samples its resident memory after each.
int soak(Game& game, long levels) {
    auto say = [&](const std::string& line) {
        cJSON* r = game.send(line);
        if (!r) return static_cast<cJSON*>(nullptr);
        return r;
    };
    auto run = [&](const std::string& line) {
        cJSON* r = say(line);
        if (r) cJSON_Delete(r);
        return r != nullptr;
    };
    // A picture that is not on the screen counts as success; only a lost game answers false. The
    // gift panel and the close button may rightly be missing.
    auto tapFrame = [&](const char* frame) {
        cJSON* r = say(std::string("locate ") + frame);
        if (!r) return false;
        bool ok = cJSON_IsTrue(obj(r, "ok"));
        char line[80];
        snprintf(line, sizeof line, "tap %.1f %.1f", num(r, "x"), num(r, "y"));
        cJSON_Delete(r);
        return !ok || run(line);
    };
    // The setup of the whole soak: the start screen passes, a waiting daily gift is taken, and the
    // map is then free for the first level.
    if (!run("host exit ok") || !run("advance 5") || !tapFrame("store_button.png") ||
        !run("advance 2"))
        return fprintf(stderr, "zestoria-monkey: the game stopped answering\n"), 1;
    long base = -1, peak = 0;
    int finished = 0;
    long soakMoves = 0;
    printf("level rss_mib\n");
    for (long i = 1; i <= levels; ++i) {
        // Levels go round after 250: step 250 plays level 250 and step 251 plays level 1 again.
        int n = static_cast<int>((i - 1) % 250 + 1);
        // Setting the lives before each level keeps a long soak from running out of them, which
        // would stop the levels from starting.
        if (!run("lives 5") || !run("play " + std::to_string(n)) || !run("advance 4"))
            return fprintf(stderr, "zestoria-monkey: the game stopped answering at level %ld\n", i),
                   1;
        // A few real moves (the first the board lists), each played to its end.
        for (int m = 0; m < kSoakMoves; ++m) {
            cJSON* w = say("wait idle 120");
            bool idle = w && str(w, "until") == "idle";
            if (w) cJSON_Delete(w);
            // The board may be waiting for something other than a move, such as the result of a
            // finished level. That ends the moves but not the level's turn, and a lost game is
            // noticed by the next command after the loop.
            if (!idle) break;
            cJSON* mv = say("moves");
            if (!mv) break;
            const cJSON* first = cJSON_GetArrayItem(obj(mv, "moves"), 0);
            const cJSON* from = obj(first, "from");
            const cJSON* to = obj(first, "to");
            // Stays empty when the board lists no move, because cJSON gives a null array the size
            // 0; the test below then ends the moves.
            char line[80] = "";
            if (cJSON_GetArraySize(from) == 2 && cJSON_GetArraySize(to) == 2)
                snprintf(line, sizeof line, "swap %d %d %d %d",
                         cJSON_GetArrayItem(from, 0)->valueint,
                         cJSON_GetArrayItem(from, 1)->valueint, cJSON_GetArrayItem(to, 0)->valueint,
                         cJSON_GetArrayItem(to, 1)->valueint);
            cJSON_Delete(mv);
            if (!line[0] || !run(line)) break;
            ++soakMoves;
        }
        // The win comes through the dialog whatever the moves achieved, so each level closes in
        // the same way and the samples can be compared.
        if (!run("wait idle 120") || !run("dialog complete 5000 1000") || !run("advance 2") ||
            !tapFrame("button_close.png") || !run("advance 3"))
            return fprintf(stderr, "zestoria-monkey: the game stopped answering at level %ld\n", i),
                   1;
        for (const auto& line : game.newLogLines())
            if (line.find("Assert failed") != std::string::npos)
                return fprintf(stderr, "zestoria-monkey: level %ld: %s\n", i, line.c_str()), 1;
        cJSON* s = say("state player");
        if (!s) return 1;
        std::string scene = str(s, "screen");
        cJSON_Delete(s);
        // Counted for the summary only; a level that ends elsewhere does not fail the soak.
        if (scene == "MapScene") ++finished;
        long rss = game.residentMiB();
        printf("%ld %ld\n", i, rss);
        // The first ten levels may fill caches and load pictures, so their growth is left out. A
        // soak of fewer than ten levels has no base and passes as flat.
        if (i == 10) base = rss;
        if (i > 10) peak = std::max(peak, rss);
    }
    fflush(stdout);
    // Both figures are whole MiB. From a base of 120, a peak of 128 is still flat and 129 is
    // growth; only the highest sample counts, not the last.
    bool flat = base < 0 || peak - base <= 8;
    printf(
        "zestoria-monkey: soak of %ld levels (%ld moves), %d back on the map; resident memory "
        "%ld MiB after level 10, at most %ld MiB after (%s)\n",
        levels, soakMoves, finished, base, peak, flat ? "flat" : "GROWING");
    return flat ? 0 : 1;
}

// Accepts a plain decimal number and leaves *out untouched otherwise. "12x" fails because text is
// left over, and a number beyond 64 bits fails through errno, which must be 0 before the call as
// strtoull does not clear it.
bool parseNumber(const char* s, uint64_t* out) {
    if (!s || !*s) return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = strtoull(s, &end, 10);
    // strtoull takes a minus sign and wraps the value, so "-5" would become a huge count without
    // this test.
    if (errno || *end || s[0] == '-') return false;
    *out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t events = 0, seed = 0, soakLevels = 0, maxRss = 0;
    bool haveEvents = false, haveSeed = false, haveMaxRss = false;
    std::string dataDir, game, levels;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string value;
        bool inlineValue = false;
        // Splits --name=value at the first equals sign, so the value itself may contain more of
        // them. Only text that begins with two dashes is split.
        if (size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            inlineValue = true;
        }
        // Gives the value after the equals sign, or else moves on to the next argument. It must
        // follow the name test in the chain below, since && then calls it only for the option that
        // matched and no other argument is skipped.
        auto take = [&](std::string* out) {
            if (inlineValue) {
                *out = value;
                return true;
            }
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            fputs(kUsage, stdout);
            return 0;
        }
        std::string v;
        // Each branch tests the name, fetches the value and checks it in one condition, so the
        // branches with an empty body have done their work already. After a bad value `i` may
        // stand on the value, and "--seed abc" is reported as "abc".
        if (a == "--events" && take(&v) && parseNumber(v.c_str(), &events) && events > 0) {
            haveEvents = true;
        } else if (a == "--soak" && take(&v) && parseNumber(v.c_str(), &soakLevels) &&
                   soakLevels > 0) {
        } else if (a == "--seed" && take(&v) && parseNumber(v.c_str(), &seed)) {
            haveSeed = true;
        } else if (a == "--data-dir" && take(&dataDir) && !dataDir.empty()) {
        } else if (a == "--game" && take(&game) && !game.empty()) {
        } else if (a == "--levels" && take(&levels) && !levels.empty()) {
        } else if (a == "--max-rss" && take(&v) && parseNumber(v.c_str(), &maxRss) &&
                   maxRss <= 1000000) {
            haveMaxRss = true;
        } else {
            fprintf(stderr, "zestoria-monkey: bad argument \"%s\"\n%s", argv[i], kUsage);
            return 2;
        }
    }
    // A soak needs no event count, but a seed must be given in both modes, so that the command
    // line alone is enough to repeat a run.
    if ((!haveEvents && soakLevels == 0) || !haveSeed) {
        fprintf(stderr, "zestoria-monkey: --events and --seed are needed\n%s", kUsage);
        return 2;
    }
    if (game.empty()) {
        const char* env = getenv("ZESTORIA_BINARY");
        game = env && *env ? env : zprocess::selfDir(argv[0]) + "/../zestoria";
    }
    if (dataDir.empty()) {
        // A writable array, because mkdtemp puts the chosen name into it. The directory is left in
        // place afterwards for the log and the script.
        char tmpl[] = "/tmp/zestoria-monkey-XXXXXX";
        if (!mkdtemp(tmpl)) {
            perror("zestoria-monkey: mkdtemp");
            return 2;
        }
        dataDir = tmpl;
    } else {
        // The result is ignored, as the directory may exist already. It has to be there before the
        // script and the log are opened inside it.
        mkdir(dataDir.c_str(), 0755);
    }
    // If the game dies between two commands, the next write to its pipe then returns an error that
    // can be reported, instead of ending this program without a message.
    signal(SIGPIPE, SIG_IGN);

    std::vector<std::string> args = {"--script",           "-",          "--seed",
                                     std::to_string(seed), "--data-dir", dataDir};
    // The level directory is passed on only when it was given; otherwise the game uses its own.
    if (!levels.empty()) args.insert(args.end(), {"--levels", levels});
    std::ofstream script(dataDir + "/monkey-script.txt");
    Game g;
    if (!g.start(game, args, dataDir + "/monkey-game.log")) {
        fprintf(stderr, "zestoria-monkey: cannot start %s\n", game.c_str());
        return 2;
    }
    // A soak ends the program in this block, so it takes precedence when --events is given as
    // well.
    if (soakLevels > 0) {
        int rc = soak(g, static_cast<long>(soakLevels));
        // A leak checker reports at the end and makes the exit status non-zero.
        int status = g.finish();
        bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        printf("zestoria-monkey: the game %s (status %d; its log: %s/monkey-game.log)\n",
               clean ? "ended cleanly" : "ENDED BADLY", status, dataDir.c_str());
        // A game that ended badly gives 1 even when the memory stayed flat; otherwise the soak's
        // own result stands.
        return clean ? rc : 1;
    }
    // Every level is recorded (recording changes nothing the game draws or does); the replay
    // of the level in play is kept when a check fails, the others are removed.
    const std::string recordDir = dataDir + "/monkey-replays";
    // Sent before the first event so that the first level is covered too. The reply is freed
    // unread, and cJSON_Delete accepts the null of a game that did not answer.
    cJSON_Delete(g.send("record on " + recordDir));
    Monkey monkey(g, seed, script, haveMaxRss ? static_cast<long>(maxRss) : -1);
    bool ok = monkey.run(static_cast<long>(events));
    // The failure text below names the script file, so the commands should be on disk by then.
    script.flush();
    std::error_code ec;
    if (!ok) {
        monkey.printFailure();
        // The level in play ends its recording here (a game that is gone has written none).
        std::string replay;
        // Has to come before finish(), while the game can still answer. A crashed game gives null
        // here, and the failure is then reported without a replay.
        if (cJSON* off = g.send("record off")) {
            const cJSON* file = cJSON_GetObjectItemCaseSensitive(off, "file");
            if (cJSON_IsString(file) && file->valuestring[0]) {
                replay = dataDir + "/monkey-replay.json";
                // The file is moved out of the recording directory because that directory is
                // deleted a few lines further down. If the move fails, the name is cleared so that
                // no missing file is announced.
                std::filesystem::rename(file->valuestring, replay, ec);
                if (ec) replay.clear();
            }
            cJSON_Delete(off);
        }
        // With an error_code, a directory that cannot be removed raises no exception, and the
        // report below is still printed.
        std::filesystem::remove_all(recordDir, ec);
        fprintf(stderr, "game log: %s/monkey-game.log, commands sent: %s/monkey-script.txt\n",
                dataDir.c_str(), dataDir.c_str());
        if (!replay.empty())
            fprintf(stderr, "replay of the last level played: %s\n", replay.c_str());
        g.finish();
        return 1;
    }
    std::filesystem::remove_all(recordDir, ec);
    int status = g.finish();
    // A run whose checks held still fails if the game was ended by a signal or returned a status
    // other than 0 when it quit, so faults during shutdown are seen as well.
    if (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0)) {
        fprintf(stderr, "zestoria-monkey: the game ended badly at quit (status %d)\n", status);
        return 1;
    }
    // Comes after the exit status is known, so the line saying that the invariants held is not
    // printed for a game that ended badly.
    monkey.printSummary(static_cast<long>(events));
    return 0;
}
