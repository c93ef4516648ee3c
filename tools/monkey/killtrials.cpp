// zestoria-killtrials: kills the real game with SIGKILL at random moments of the operations
// that save coins, lives and progress, starts it again on the same data directory and checks
// that nothing is lost or given twice. One line per scenario: trials and their outcomes.
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "tools/monkey/GameProcess.h"

namespace {

using monkey::Game;
using monkey::num;
using monkey::obj;
using monkey::str;

// Each scenario pairs a function that drives a new game to the point before a save and hands back
// the triggering command with one that compares the save before that command and after a restart.
// Trials::run times the command once in an undisturbed game, then spreads the kills over one and a
// half times that duration, with a data directory per trial. The timing pass must come first,
// because the cascade scenario records its move times there and its trials draw from them. One
// generator serves the whole run, so a scenario's kill moments depend on which scenarios ran
// before it.
const char* const kUsage =
    "usage: zestoria-killtrials --trials N --seed S [--only NAME] [--game PATH] [--work DIR]\n"
    "\n"
    "N trials of each scenario (complete, next, cascade, refill, limit, gift, video): the\n"
    "game is brought to the moment, the saving action is sent and the game is killed with\n"
    "SIGKILL after a random delay; then it starts again on the same save and the rules are\n"
    "checked. Exit code 0 when every trial kept them, 1 otherwise, 2 on a bad argument.\n";

// The state must not be zero: shifts and xors of zero give zero again, and each later draw would
// be 0. main() replaces this start value before the first draw.
uint64_t g_rng = 1;
uint64_t nextRandom() {
    g_rng ^= g_rng << 13;
    g_rng ^= g_rng >> 7;
    g_rng ^= g_rng << 17;
    return g_rng;
}

// Milliseconds on the monotonic clock, which a change of the system time does not move, so
// differences are real durations: 2 s and 500,000,000 ns give 2500.0.
double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// The part of a game's state that the rules compare. The counts are whole numbers held as double,
// as JSON gives them, so the judges can compare them with == and exact differences such as 300 or
// 20000.
struct Saved {
    double coins = 0, lives = 0, limit = 0, farthest = 0, level1 = 0, movie = 0;
    double farthestState = 0;  // the stored state of the farthest level
    std::string lastSendDate, curDate;
    bool sendDue = false, opened = false;
};

// Copies what it needs out of the JSON tree, so the caller may free the tree at once. Without a
// `data` object the result keeps its zeros and `opened` stays false, which trial() reports as a
// save that did not open whole.
Saved readSaved(const cJSON* state) {
    Saved s;
    const cJSON* d = obj(state, "data");
    if (!cJSON_IsObject(d)) return s;
    s.opened = true;
    s.coins = num(obj(d, "coins"), "inventory");
    s.lives = num(d, "lives");
    s.limit = num(d, "lifeLimit");
    s.farthest = num(d, "farthest");
    // Level 1 counts as open with no stored entry, hence the 1 here and in the next lookup while
    // the farthest level is 1. A higher farthest level without an entry reads 0, and trial() then
    // calls it locked.
    s.level1 = num(obj(d, "levelStates"), "1", 1);
    s.farthestState = num(obj(d, "levelStates"), std::to_string(int(s.farthest)).c_str(),
                          s.farthest == 1 ? 1 : 0);
    s.movie = num(d, "movieState");
    s.lastSendDate = str(d, "lastSendDate");
    s.curDate = str(d, "curDate");
    s.sendDue = cJSON_IsTrue(obj(d, "isSendCoins"));
    return s;
}

// Splits at line feeds and drops empty pieces, so a trailing line feed adds nothing. The cascade's
// "swap 1 2 1 3\nwait idle 300" gives two commands, which calibrate() must send one by one to read
// a reply for each.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from <= text.size()) {
        size_t nl = text.find('\n', from);
        if (nl == std::string::npos) nl = text.size();
        // An unterminated last piece ends at text.size(); `from` then becomes size + 1, which ends
        // the loop.
        if (nl > from) out.push_back(text.substr(from, nl - from));
        from = nl + 1;
    }
    return out;
}

// Matches by substring, so a name with something added after "save.db.corrupt" counts too. A
// directory that cannot be opened answers false.
bool hasCorruptCopy(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = readdir(d))
        if (std::strstr(e->d_name, "save.db.corrupt")) found = true;
    closedir(d);
    return found;
}

// Runs scenarios against one game binary. The data directories are made under `work` and stay
// there after the run, so a broken trial can be looked into at the path printed for it.
class Trials {
  public:
    Trials(std::string binary, std::string work) : binary_(std::move(binary)), work_(work) {}

    // One scenario: `prepare` brings a fresh game to the moment and answers the command that
    // saves; `judge` compares the save before and after and answers "" or what broke.
    struct Scenario {
        std::string name;
        // False means the moment was not reached, and the trial then counts as setup-failed. The
        // action may hold several lines, but it must not have been sent yet, because the save
        // before it is still to be read.
        std::function<bool(Game&, std::string* action)> prepare;
        std::function<std::string(const Saved& before, const Saved& after)> judge;
        // When set: how long (ms) the action prepared last takes to answer, used instead of
        // one calibration for all trials (a cascade's length depends on the move).
        std::function<double()> window = nullptr;
    };

    // Runs the trials of one scenario and prints its line. The answer is false as soon as one
    // outcome is "broken", but the remaining trials still run, so the line shows how often it
    // happens.
    bool run(const Scenario& sc, int trials) {
        std::map<std::string, int> outcomes;
        int broken = 0;
        double replyMs = calibrate(sc);
        // The smallest and largest kill windows are gathered by trial(). The huge start value
        // gives way to the first real window; when no trial gets that far, the largest stays 0 and
        // the shorter line below prints 0.0.
        minWindow_ = 1e300;
        maxWindow_ = 0;
        for (int t = 0; t < trials; ++t) {
            std::string dir = work_ + "/" + sc.name + "-" + std::to_string(t);
            Saved before, after;
            std::string why;
            std::string outcome = trial(sc, dir, replyMs, &before, &after, &why);
            ++outcomes[outcome];
            if (outcome == "broken") {
                ++broken;
                fprintf(stderr, "  %s trial %d (%s): %s\n", sc.name.c_str(), t, dir.c_str(),
                        why.c_str());
            }
        }
        // Windows closer than 0.05 ms look the same with one decimal, so a range is printed only
        // beyond that. A scenario timed once has equal ends; the cascade, whose window follows the
        // drawn move, usually has not.
        if (maxWindow_ > minWindow_ + 0.05)
            printf("%-9s %d trials (kill within %.1f to %.1f ms of the action):", sc.name.c_str(),
                   trials, minWindow_, maxWindow_);
        else
            printf("%-9s %d trials (kill within %.1f ms of the action):", sc.name.c_str(), trials,
                   maxWindow_);
        // The map is ordered by name, so the outcomes appear as after, before, broken,
        // setup-failed, leaving out those that did not occur.
        for (const auto& [k, v] : outcomes) printf(" %s %d", k.c_str(), v);
        printf("\n");
        fflush(stdout);
        return broken == 0;
    }

  private:
    // Used for the first start and for the restarts, so an existing directory is expected and
    // mkdir's result is ignored. The game's seed stays 1 whatever --seed says: trials differ in
    // their kill moment, and in the cascade's move, not in the board.
    bool startGame(Game& g, const std::string& dir) {
        mkdir(dir.c_str(), 0755);
        std::vector<std::string> args = {"--script", "-", "--seed", "1", "--data-dir", dir};
        if (!g.start(binary_, args, dir + "/game.log")) return false;
        // The first command also proves that the game is up and answering; no reply means that the
        // start failed.
        cJSON* r = g.send("host exit ok");
        if (!r) return false;
        cJSON_Delete(r);
        return true;
    }

    Saved stateOf(Game& g) {
        cJSON* s = g.send("state");
        Saved v = readSaved(s);
        if (s) cJSON_Delete(s);
        return v;
    }

    // How long the action takes to answer when it is not killed.
    double calibrate(const Scenario& sc) {
        // A directory of its own keeps the save made by this complete run out of the trials' way.
        std::string dir = work_ + "/" + sc.name + "-calibrate";
        Game g;
        std::string action;
        // 20 ms is the duration assumed when the moment cannot be reached. The cascade ends here
        // each time it does its counting run, as its `prepare` then answers false on purpose; its
        // `window` supplies the real times.
        if (!startGame(g, dir) || !sc.prepare(g, &action)) return 20;
        double t0 = nowMs();
        // Waiting for the reply to each line makes the measured time cover the whole action,
        // including a `wait idle` that follows a swap.
        for (const std::string& line : lines(action)) {
            cJSON* r = g.send(line);
            if (r) cJSON_Delete(r);
        }
        double ms = nowMs() - t0;
        g.finish();
        // The floor of 2 ms keeps a very quick action from shrinking the kill window to almost
        // nothing: at least 3 ms remain after the factor 1.5.
        return ms < 2 ? 2 : ms;
    }

    std::string trial(const Scenario& sc, const std::string& dir, double replyMs, Saved* before,
                      Saved* after, std::string* why) {
        {
            // This block ends the life of the first Game object before another one is started on
            // the same directory.
            Game g;
            std::string action;
            if (!startGame(g, dir) || !sc.prepare(g, &action)) return "setup-failed";
            *before = stateOf(g);
            // Asked after `prepare`, because the cascade draws there which move comes next, and
            // its time is the one wanted.
            if (sc.window) replyMs = sc.window();
            minWindow_ = std::min(minWindow_, replyMs * 1.5);
            maxWindow_ = std::max(maxWindow_, replyMs * 1.5);
            // A uniform draw from 0 up to 1.5 times the reply time. With a reply of 20 ms, a draw
            // of 5000 gives 0.5 * 30 = 15 ms, inside the action; draws from 6667 on fall after the
            // usual reply, so the finished save is tried as well.
            double delay = (nextRandom() % 10000) / 10000.0 * replyMs * 1.5;
            // Sent without waiting for the reply: waiting would let the action finish, and the
            // kill could no longer land in the middle of it.
            g.sendOnly(action);
            double t0 = nowMs();
            // Spins instead of sleeping, since a sleep may wake late by a good part of a window
            // that is only a few milliseconds wide.
            while (nowMs() - t0 < delay) {
            }
            g.killNow();
        }
        Game g;
        if (!startGame(g, dir)) return "broken";
        *after = stateOf(g);
        // A second start: nothing changes by itself (a gift is not paid again on reopening).
        g.finish();
        Game again;
        Saved third;
        if (startGame(again, dir)) {
            cJSON* r = again.send("advance 4");
            if (r) cJSON_Delete(r);
            third = stateOf(again);
            again.finish();
        }
        // These rules hold for all scenarios and come before the scenario's own judge. A copy set
        // aside as corrupt counts as broken even when the game opened with some save, because what
        // it opened may then be a new one.
        if (!after->opened || hasCorruptCopy(dir)) {
            *why = "the save did not open whole";
            return "broken";
        }
        // Equal values pass here: a kill before the save leaves progress where it was. Only a step
        // back, such as farthest 2 becoming 1, is refused.
        if (after->farthest < before->farthest || after->level1 < before->level1) {
            *why = "progress went back";
            return "broken";
        }
        // Catches a farthest level written without its unlock: farthest 2 with state 0 would leave
        // the player with a current level that cannot be opened.
        if (after->farthest > 1 && after->farthestState < 1) {
            *why = "the farthest level " + std::to_string(int(after->farthest)) + " is locked";
            return "broken";
        }
        std::string verdict = sc.judge(*before, *after);
        if (verdict.empty() && third.opened && third.coins > after->coins && sc.name == "gift" &&
            after->coins > before->coins)
            verdict = "the gift was paid twice";
        // The judges answer "before" when nothing of the action was kept and "after" when the
        // whole of it was. Both are allowed, since the kill may fall on either side of the save;
        // other text describes a mixture and goes to `why`.
        if (verdict == "before" || verdict == "after") return verdict;
        *why = verdict;
        return "broken";
    }

    std::string binary_, work_;
    double minWindow_ = 0, maxWindow_ = 0;
};

// Finds a picture on the screen and taps it while preparing a scenario. False covers a game that
// does not answer as well as a picture that is not there, so the setup stops in both cases.
bool tapButton(Game& g, const char* frame) {
    cJSON* r = g.send(std::string("locate ") + frame);
    if (!r) return false;
    bool ok = cJSON_IsTrue(obj(r, "ok"));
    double x = num(r, "x"), y = num(r, "y");
    cJSON_Delete(r);
    if (!ok) return false;
    char line[80];
    snprintf(line, sizeof line, "tap %.1f %.1f", x, y);
    cJSON* t = g.send(line);
    if (!t) return false;
    cJSON_Delete(t);
    return true;
}

// True when a reply came and it carries no `error` member, so a refused command stops the setup
// just as a lost game does.
bool say(Game& g, const std::string& line) {
    cJSON* r = g.send(line);
    bool ok = r && !cJSON_GetObjectItemCaseSensitive(r, "error");
    if (r) cJSON_Delete(r);
    return ok;
}

// Builds the tap without sending it, for use as the action under test; tapButton() would already
// trigger the save. An empty string means that the picture was not found, and the scenarios turn
// that into a failed setup.
std::string locateTap(Game& g, const char* frame) {
    cJSON* r = g.send(std::string("locate ") + frame);
    if (!r) return "";
    bool ok = cJSON_IsTrue(obj(r, "ok"));
    char line[80];
    snprintf(line, sizeof line, "tap %.1f %.1f", num(r, "x"), num(r, "y"));
    cJSON_Delete(r);
    return ok ? line : "";
}

// Brings the game to the map with the daily gift already taken (or left when `keepGift`).
bool toMap(Game& g, bool keepGift) {
    if (!say(g, "advance 5")) return false;
    if (!keepGift) {
        // Taking the gift first puts its coins into the save read before the action, so a later
        // change in coins comes from the action being tried.
        if (!tapButton(g, "store_button.png")) return false;
        if (!say(g, "advance 2")) return false;
    }
    return true;
}

std::vector<Trials::Scenario> scenarios() {
    std::vector<Trials::Scenario> v;
    // The level-complete dialog saves the win when it is made.
    v.push_back({"complete",
                 [](Game& g, std::string* action) {
                     // The level has to be started before the dialog is made: starting it takes a
                     // life, and the judge below looks for that life coming back with the win.
                     if (!toMap(g, false) || !say(g, "play 1") || !say(g, "advance 3"))
                         return false;
                     *action = "dialog complete 5000 1000";
                     return true;
                 },
                 [](const Saved& b, const Saved& a) -> std::string {
                     // The next level opens when the dialog is left, not with the win.
                     bool won = a.level1 > b.level1, paid = a.coins > b.coins,
                          life = a.lives > b.lives;
                     // The test for equal coins is stricter than !paid: coins that went down are
                     // also "not paid", and they must not pass as untouched.
                     if (!won && !paid && !life && a.coins == b.coins) return "before";
                     // The win, the coins and the life belong together. A save with the level won
                     // and the coins paid but no life returned falls through to the message below.
                     if (won && paid && life) return "after";
                     return "half a win saved (state " + std::to_string(int(a.level1)) +
                            ", coins " + std::to_string(int(b.coins)) + "->" +
                            std::to_string(int(a.coins)) + ", lives " +
                            std::to_string(int(b.lives)) + "->" + std::to_string(int(a.lives)) +
                            ")";
                 }});
    // The level-complete dialog's next button: the next level becomes the current one and is
    // unlocked (the farthest level and its state).
    v.push_back({"next",
                 [](Game& g, std::string* action) {
                     // The dialog saves the win during this setup, so the save read before the
                     // action already holds it and the judge has only the unlock left to look at.
                     if (!toMap(g, false) || !say(g, "play 1") || !say(g, "advance 3") ||
                         !say(g, "dialog complete 5000 1000") || !say(g, "advance 3"))
                         return false;
                     *action = locateTap(g, "button_next.png");
                     return !action->empty();
                 },
                 [](const Saved& b, const Saved& a) -> std::string {
                     if (a.farthest == b.farthest) return "before";
                     // Both halves must be there: from farthest 1 the save must reach 2, and level
                     // 2 must have a state of at least 1.
                     if (a.farthest == b.farthest + 1 && a.farthestState >= 1) return "after";
                     return "half an unlock saved (farthest " + std::to_string(int(b.farthest)) +
                            "->" + std::to_string(int(a.farthest)) + ", its state " +
                            std::to_string(int(a.farthestState)) + ")";
                 }});
    // A move's cascade in level 1, up to and through the move that ends the level (its bonus
    // phase and the result dialog saving a win). The game's seed fixes the board, so the first
    // listed move is played each time and the same moves come in every trial: a first run
    // counts the moves to the level's end and times each; a trial then plays a random number of
    // them and is killed within the next one's cascade.
    struct Cascade {
        // Filled once, by the counting run, and then read by the trials. Its length is the number
        // of moves played up to the level's end, with the ending move as the last entry.
        std::vector<double> ms;  // real time of each move, from the swap to the board at rest
        size_t next = 0;         // the move a trial is killed in
    };
    // Shared ownership, because `prepare` and `window` both use the record and outlive this
    // function inside the returned scenarios.
    auto cascade = std::make_shared<Cascade>();
    auto firstMove = [](Game& g) -> std::string {
        cJSON* r = g.send("moves");
        const cJSON* list = obj(r, "moves");
        const cJSON* m = cJSON_IsArray(list) ? cJSON_GetArrayItem(list, 0) : nullptr;
        const cJSON* from = obj(m, "from");
        const cJSON* to = obj(m, "to");
        std::string line;
        // With no move listed, `from` and `to` are null, and cJSON gives a null array the size 0.
        // The line then stays empty, which callers take as the end of the setup.
        if (cJSON_GetArraySize(from) == 2 && cJSON_GetArraySize(to) == 2) {
            char b[80];
            snprintf(b, sizeof b, "swap %d %d %d %d", cJSON_GetArrayItem(from, 0)->valueint,
                     cJSON_GetArrayItem(from, 1)->valueint, cJSON_GetArrayItem(to, 0)->valueint,
                     cJSON_GetArrayItem(to, 1)->valueint);
            line = b;
        }
        if (r) cJSON_Delete(r);
        return line;
    };
    // Plays one move to its end; answers what the board waited for ("idle", "result", ...).
    auto playMove = [](Game& g, const std::string& swap) -> std::string {
        if (!say(g, swap)) return "";
        cJSON* w = g.send("wait idle 300");
        std::string until = str(w, "until");
        if (w) cJSON_Delete(w);
        return until;
    };
    v.push_back({"cascade",
                 [cascade, firstMove, playMove](Game& g, std::string* action) {
                     if (!toMap(g, false) || !say(g, "play 1") || !say(g, "advance 3"))
                         return false;
                     // The board must be at rest before the first move; otherwise the list of
                     // moves could come from a board that is still changing.
                     cJSON* w = g.send("wait idle 60");
                     bool idle = str(w, "until") == "idle";
                     if (w) cJSON_Delete(w);
                     if (!idle) return false;
                     if (cascade->ms.empty()) {
                         // The counting run (the calibration's game).
                         for (int i = 0; i < 100; ++i) {
                             std::string swap = firstMove(g);
                             if (swap.empty()) return false;
                             double t0 = nowMs();
                             std::string until = playMove(g, swap);
                             // The time is added before the test for the end, so the move that
                             // ends the level has an entry and can be drawn for a kill as well.
                             cascade->ms.push_back(std::max(2.0, nowMs() - t0));
                             if (until != "idle") {
                                 printf(
                                     "cascade   level 1 ends in move %zu (the board waits for "
                                     "\"%s\")\n",
                                     cascade->ms.size(), until.c_str());
                                 break;
                             }
                         }
                         // The level has been played out, so there is no action left to time.
                         // False sends calibrate() to its default, and later calls find the times
                         // filled in.
                         return false;
                     }
                     // With 12 times recorded this draws 0 to 11. A draw of 4 plays moves 0 to 3
                     // to their end, and the kill comes within move 4, whose time is
                     // cascade->ms[4].
                     cascade->next = nextRandom() % cascade->ms.size();
                     for (size_t i = 0; i < cascade->next; ++i) {
                         std::string swap = firstMove(g);
                         // Each of these moves comes before the level's last one, so the board
                         // must be idle after it. Another answer means that the game did not
                         // repeat the counted run.
                         if (swap.empty() || playMove(g, swap) != "idle") return false;
                     }
                     std::string swap = firstMove(g);
                     if (swap.empty()) return false;
                     *action = swap + "\nwait idle 300";
                     return true;
                 },
                 [](const Saved& b, const Saved& a) -> std::string {
                     bool won = a.level1 > b.level1, paid = a.coins > b.coins,
                          life = a.lives > b.lives;
                     // Most moves save none of the three values, so this is the usual answer. Only
                     // the move that wins the level can change them, and then they must change
                     // together.
                     if (!won && a.coins == b.coins && a.lives == b.lives) return "before";
                     if (won && paid && life) return "after";
                     return "a cascade left a half-saved state (state " +
                            std::to_string(int(b.level1)) + "->" + std::to_string(int(a.level1)) +
                            ", coins " + std::to_string(int(b.coins)) + "->" +
                            std::to_string(int(a.coins)) + ", lives " +
                            std::to_string(int(b.lives)) + "->" + std::to_string(int(a.lives)) +
                            ")";
                 },
                 [cascade] { return cascade->ms.empty() ? 20.0 : cascade->ms[cascade->next]; }});
    // The lives dialog: full refill for 300 coins.
    auto livesDialog = [](Game& g, const char* item, int coins, std::string* action) {
        // Sets up enough coins and too few lives for the purchase: 1000 coins leave 700 after a
        // refill at 300, and 25000 leave 5000 after the larger limit at 20000.
        if (!toMap(g, false) || !say(g, "coins " + std::to_string(coins)) || !say(g, "lives 2"))
            return false;
        cJSON* s = g.send("state");
        if (!s) return false;
        // The time comes from the game's own clock rather than this program's, because the game is
        // what compares it later.
        double clock = num(s, "clock");
        cJSON_Delete(s);
        if (!say(g, "lasttime " + std::to_string(static_cast<uint32_t>(clock))) ||
            !say(g, "advance 1.5") || !tapButton(g, "button_buy_bg.png") || !say(g, "advance 2"))
            return false;
        *action = locateTap(g, item);
        return !action->empty();
    };
    v.push_back({"refill",
                 [livesDialog](Game& g, std::string* action) {
                     return livesDialog(g, "get_live_fill.png", 1000, action);
                 },
                 [](const Saved& b, const Saved& a) -> std::string {
                     if (a.coins == b.coins && a.lives == b.lives) return "before";
                     // The refill is compared with the limit in the reopened save. From 1000 coins
                     // and 2 lives with a limit of 5, only 700 coins with 5 lives count as
                     // finished.
                     if (a.coins == b.coins - 300 && a.lives == a.limit) return "after";
                     return "a purchase half made (coins " + std::to_string(int(b.coins)) + "->" +
                            std::to_string(int(a.coins)) + ", lives " +
                            std::to_string(int(b.lives)) + "->" + std::to_string(int(a.lives)) +
                            ")";
                 }});
    v.push_back({"limit",
                 [livesDialog](Game& g, std::string* action) {
                     return livesDialog(g, "get_live_upgrade.png", 25000, action);
                 },
                 [](const Saved& b, const Saved& a) -> std::string {
                     if (a.coins == b.coins && a.limit == b.limit) return "before";
                     // A limit of 5 must become 8 together with the 20000 coins taken. The lives
                     // are not compared, as the rule concerns the price and the limit.
                     if (a.coins == b.coins - 20000 && a.limit == b.limit + 3) return "after";
                     return "a purchase half made (coins " + std::to_string(int(b.coins)) + "->" +
                            std::to_string(int(a.coins)) + ", limit " +
                            std::to_string(int(b.limit)) + "->" + std::to_string(int(a.limit)) +
                            ")";
                 }});
    // The daily gift panel of the first start: Claim.
    v.push_back({"gift",
                 [](Game& g, std::string* action) {
                     // The gift is left in place here, since its claim is the action; the other
                     // scenarios take it during setup.
                     if (!toMap(g, true)) return false;
                     *action = locateTap(g, "store_button.png");
                     return !action->empty();
                 },
                 [](const Saved& b, const Saved& a) -> std::string {
                     // Two empty strings are equal too, so the current date must be present before
                     // equal dates count as a gift given.
                     bool dated = a.lastSendDate == a.curDate && !a.curDate.empty();
                     if (a.coins == b.coins && !dated) return "before";
                     // The coins and the date must be saved together. 200 coins without the date
                     // would let the gift be given again, and the date without the coins would
                     // lose it.
                     if (a.coins == b.coins + 200 && dated) return "after";
                     return "the gift half claimed (coins " + std::to_string(int(b.coins)) + "->" +
                            std::to_string(int(a.coins)) + ", given on \"" + a.lastSendDate + "\")";
                 }});
    // The gift dialog's video reward: claim the coins of a watched video.
    v.push_back({"video",
                 [](Game& g, std::string* action) {
                     // Movie state 1 stands for a watched video whose coins are still to be
                     // claimed. It is set before the dialog is made, and the claim brings it back
                     // to 0.
                     if (!toMap(g, false) || !say(g, "movie 1") || !say(g, "dialog gift") ||
                         !say(g, "advance 2"))
                         return false;
                     cJSON* n = g.send("node 100/104/1/20/10");
                     if (!n) return false;
                     const cJSON* w = obj(n, "world");
                     // The node is reached by its place in the tree, not by a picture, so a change
                     // in the dialog's layout shows here as a failed setup. Both coordinates must
                     // be present before a tap is built.
                     bool ok = cJSON_IsArray(w) && cJSON_GetArraySize(w) == 2;
                     char line[80];
                     if (ok)
                         snprintf(line, sizeof line, "tap %.1f %.1f",
                                  cJSON_GetArrayItem(w, 0)->valuedouble,
                                  cJSON_GetArrayItem(w, 1)->valuedouble);
                     cJSON_Delete(n);
                     if (!ok) return false;
                     *action = line;
                     return true;
                 },
                 [](const Saved& b, const Saved& a) -> std::string {
                     if (a.coins == b.coins && a.movie == 1) return "before";
                     // The 50 coins and the cleared state must come together: coins with state 1
                     // could be claimed a second time, and state 0 without coins would lose the
                     // reward.
                     if (a.coins == b.coins + 50 && a.movie == 0) return "after";
                     return "the video reward half claimed (coins " + std::to_string(int(b.coins)) +
                            "->" + std::to_string(int(a.coins)) + ", state " +
                            std::to_string(int(a.movie)) + ")";
                 }});
    return v;
}

}  // namespace

// Reads the options, seeds the generator and runs the chosen scenarios. A bad argument or an
// unknown scenario name gives 2, which keeps such mistakes apart from a broken rule, which gives
// 1.
int main(int argc, char** argv) {
    int trials = 0;
    uint64_t seed = 0;
    std::string only, game, work;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            fputs(kUsage, stdout);
            return 0;
        }
        // Apart from help, the options take a value, so a name in the last place is refused before
        // it is looked at.
        if (i + 1 >= argc) {
            fprintf(stderr, "zestoria-killtrials: bad argument \"%s\"\n%s", a.c_str(), kUsage);
            return 2;
        }
        std::string v = argv[++i];
        if (a == "--trials") {
            trials = atoi(v.c_str());
        } else if (a == "--seed") {
            seed = strtoull(v.c_str(), nullptr, 10);
        } else if (a == "--only") {
            only = v;
        } else if (a == "--game") {
            game = v;
        } else if (a == "--work") {
            work = v;
        } else {
            fprintf(stderr, "zestoria-killtrials: bad argument \"%s\"\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    // atoi answers 0 for text without a number, so this refuses a missing count, a negative one
    // and a word alike.
    if (trials <= 0) {
        fprintf(stderr, "zestoria-killtrials: --trials N is needed\n%s", kUsage);
        return 2;
    }
    // The product spreads small seeds over the 64 bits, and the added constant keeps seed 0 away
    // from the zero state described at g_rng.
    g_rng = seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull;
    if (game.empty()) {
        const char* env = getenv("ZESTORIA_BINARY");
        game = env && *env ? env : zprocess::selfDir() + "/../zestoria";
    }
    if (work.empty()) {
        // mkdtemp writes the chosen name over the X characters, so this must be an array that can
        // be written and not a pointer to a literal.
        char tmpl[] = "/tmp/zestoria-killtrials-XXXXXX";
        if (!mkdtemp(tmpl)) return 2;
        work = tmpl;
    }
    mkdir(work.c_str(), 0755);
    // Games are killed on purpose here. With the signal ignored, writing to a pipe whose reader is
    // gone returns an error instead of ending this program.
    signal(SIGPIPE, SIG_IGN);
    Trials t(game, work);
    bool all = true, any = false;
    for (const auto& sc : scenarios()) {
        if (!only.empty() && sc.name != only) continue;
        any = true;
        // run() stands on the left so that it is called even when an earlier scenario has already
        // made `all` false.
        all = t.run(sc, trials) && all;
    }
    if (!any) {
        fprintf(stderr, "zestoria-killtrials: no scenario \"%s\"\n", only.c_str());
        return 2;
    }
    printf("zestoria-killtrials: %s (work folder %s)\n",
           all ? "every trial kept the rules" : "RULES BROKEN", work.c_str());
    return all ? 0 : 1;
}
