// The automation driver's moves: `swap C1 R1 C2 R2` (the finger through the real touch
// handlers), `wait idle [TIMEOUT]` and `moves` (see README, "Moves").

#include <cJSON.h>

#include <cmath>
#include <string>
#include <vector>

#include "Classes/board/Box.h"
#include "Classes/board/MyTile.h"
#include "Classes/dialogs/DialogInfo.h"
#include "Classes/play/PlayScene.h"
#include "engine/base/Touch.h"
#include "engine/runtime/Driver.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Director.h"

namespace {

using Args = std::vector<std::string>;

// Both limits are in seconds of the runtime's elapsed time, the clock waitCommand measures with.
constexpr double kDefaultIdleTimeout = 60;
constexpr double kLongestIdleTimeout = 86400;
// The driver's own finger is touch 0; the swap finger is another one.
constexpr int kSwapFinger = 7;

// Takes one to four digits and no sign, so the largest value is 9999 and std::stoi cannot
// overflow. Whether the cell is on the board is for the caller to test.
bool parseCell(const std::string& s, int* out) {
    if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *out = std::stoi(s);
    return true;
}

void addTime(cJSON* reply, unsigned frame, double time) {
    cJSON_AddNumberToObject(reply, "frame", frame);
    cJSON_AddNumberToObject(reply, "time", std::round(time * 1e6) / 1e6);
}

// Drags a finger from the centre of the first cell to the centre of the second over two frames.
// Success only means that the touches were delivered: the cells need not be neighbours, and
// `started` tells whether the scene began a swap. The swap may still be running on return; `wait
// idle` sees it through.
bool swapCommand(const Args& args, cJSON* reply, std::string* error) {
    if (args.size() != 4) {
        *error = "usage: swap C1 R1 C2 R2";
        return false;
    }
    int c[4];
    for (int i = 0; i < 4; ++i)
        if (!parseCell(args[i], &c[i])) {
            *error = "swap: C1 R1 C2 R2 must be whole numbers (column, row)";
            return false;
        }
    ze::Runtime* runtime = ze::Runtime::getInstance();
    // The command steps the frames itself.
    if (!runtime->isHeadless()) {
        *error = "swap: only in headless mode";
        return false;
    }
    PlayScene* play = PlayScene::running();
    Box* box = play ? play->getBox() : nullptr;
    if (!box) {
        *error = "swap: no board is in play";
        return false;
    }
    if (!box->getTile(c[0], c[1]) || !box->getTile(c[2], c[3])) {
        *error = "swap: a cell is off the board";
        return false;
    }
    // A selection left from earlier touches is cleared first, so the drag alone decides what
    // happens.
    play->dropSelection();
    auto centre = [&](int col, int row) {
        ze::Vec2 p = box->convertToPosition(col, row);
        ze::Rect r = box->getRect();
        // The board image's cell centres are 6 points in from the grid's origin.
        return ze::Vec2(r.origin.x + p.x - board::kMargin, r.origin.y + p.y - board::kMargin);
    };
    // The count is compared after the drag, so swaps made before this command do not set
    // `started`. Frame and time are also taken here and thus name the moment the finger went down.
    const int before = play->getSwapsStarted();
    ze::TouchDispatcher* touches = ze::TouchDispatcher::getInstance();
    const unsigned frame = ze::Director::getInstance()->getTotalFrames();
    const double time = runtime->getElapsedSeconds();
    touches->touchBegan(kSwapFinger, centre(c[0], c[1]));
    // One frame runs after the touch begins and another after it moves, so the scene gets the
    // three touch events in separate frames.
    runtime->step();
    touches->touchMoved(kSwapFinger, centre(c[2], c[3]));
    runtime->step();
    touches->touchEnded(kSwapFinger, centre(c[2], c[3]));
    // The scene may have been replaced meanwhile; ask the one that took the touches.
    PlayScene* now = PlayScene::running();
    // The comparison must stay first: if the scene was replaced during the steps, `play` may be
    // gone and must not be followed.
    cJSON_AddBoolToObject(reply, "started", now == play && play->getSwapsStarted() > before);
    addTime(reply, frame, time);
    return true;
}

// A result dialog that has finished coming in (a dialog that reports no phase: once it runs
// no action any more).
bool resultShown(PlayScene* play) {
    // The first child with each of the three tags, in one walk of the scene's children (this
    // runs before every frame of a wait).
    const int tags[] = {PlayScene::kFailedTag, PlayScene::kPlayOnTag, PlayScene::kCompleteTag};
    // One flag for each tag, so that a later dialog with the same tag is passed over even if it is
    // open.
    bool seen[3] = {false, false, false};
    for (ze::Node* dialog : play->getChildren()) {
        int which = 0;
        while (which < 3 && tags[which] != dialog->getTag()) ++which;
        if (which == 3 || seen[which]) continue;
        seen[which] = true;
        if (auto* info = dynamic_cast<DialogInfo*>(dialog)) {
            // A dialog that is still coming in, or already leaving, is not in phase Open and does
            // not count.
            if (info->getDialogPhase() == DialogInfo::Phase::Open) return true;
        } else if (dialog->getNumberOfRunningActions() == 0) {
            return true;
        }
    }
    return false;
}

// All conditions must hold together. A board that has reached its limit is no longer in
// StatePlaying, so it is not idle even when nothing moves; a wait then ends with the result dialog
// or the timeout.
bool boardIdle(PlayScene* play) {
    Box* box = play->getBox();
    return box && !box->getIsLocked() && box->getGameState() == StatePlaying &&
           !box->hasPendingStep() && !box->hasMovingPiece() && !play->getIsSwapping();
}

// Steps frames until a result dialog is open, the board is idle or the time is up. Running out of
// time is not an error: the command succeeds and `until` says "timeout".
bool waitCommand(const Args& args, cJSON* reply, std::string* error) {
    if (args.empty() || args[0] != "idle" || args.size() > 2) {
        *error = "usage: wait idle [TIMEOUT]";
        return false;
    }
    double timeout = kDefaultIdleTimeout;
    if (args.size() == 2) {
        char* end = nullptr;
        timeout = std::strtod(args[1].c_str(), &end);
        // Rejects text without a number, text after the number, and values out of range. Writing
        // !(timeout >= 0) also catches NaN, which a plain timeout < 0 would let through.
        if (end == args[1].c_str() || *end || !(timeout >= 0) || timeout > kLongestIdleTimeout) {
            *error = "wait: TIMEOUT must be a number of seconds from 0 to 86400";
            return false;
        }
    }
    ze::Runtime* runtime = ze::Runtime::getInstance();
    if (!runtime->isHeadless()) {
        *error = "wait: only in headless mode";
        return false;
    }
    const double start = runtime->getElapsedSeconds();
    const char* until = "timeout";
    while (true) {
        PlayScene* play = PlayScene::running();
        // Both goals are tested before the time and before the first step, so `wait idle 0` on a
        // quiet board answers "idle" without running a frame. The result comes first because it
        // says more than an idle board. The scene is fetched anew each round, since a step may
        // replace it.
        if (play && resultShown(play)) {
            until = "result";
            break;
        }
        if (play && boardIdle(play)) {
            until = "idle";
            break;
        }
        // The small margin absorbs rounding in the summed frame times; without it a wait could run
        // one frame too long.
        if (runtime->getElapsedSeconds() - start >= timeout - 1e-9) break;
        // A runtime that will not step any more also ends the wait as "timeout", with `waited`
        // below the limit.
        if (!runtime->step()) break;
    }
    cJSON_AddStringToObject(reply, "until", until);
    const double waited = runtime->getElapsedSeconds() - start;
    cJSON_AddNumberToObject(reply, "waited", std::round(waited * 1e6) / 1e6);
    addTime(reply, ze::Director::getInstance()->getTotalFrames(), runtime->getElapsedSeconds());
    return true;
}

// The array belongs to the caller, which must attach it to a reply or free it.
cJSON* cellPair(int x, int y) {
    cJSON* a = cJSON_CreateArray();
    cJSON_AddItemToArray(a, cJSON_CreateNumber(x));
    cJSON_AddItemToArray(a, cJSON_CreateNumber(y));
    return a;
}

// Only asks the board for its list and plays nothing. With no move available the reply still has
// `moves`, as an empty array. The board is not tested for being idle here.
bool movesCommand(const Args& args, cJSON* reply, std::string* error) {
    if (!args.empty()) {
        *error = "usage: moves";
        return false;
    }
    PlayScene* play = PlayScene::running();
    Box* box = play ? play->getBox() : nullptr;
    if (!box) {
        *error = "moves: no board is in play";
        return false;
    }
    cJSON* list = cJSON_AddArrayToObject(reply, "moves");
    for (const Box::MoveInfo& m : box->listMoves()) {
        cJSON* o = cJSON_CreateObject();
        cJSON_AddItemToObject(o, "from", cellPair(m.fromX, m.fromY));
        cJSON_AddItemToObject(o, "to", cellPair(m.toX, m.toY));
        cJSON* clears = cJSON_AddArrayToObject(o, "clears");
        for (auto [x, y] : m.clears) cJSON_AddItemToArray(clears, cellPair(x, y));
        cJSON* specials = cJSON_AddArrayToObject(o, "specials");
        for (const auto& s : m.specials) {
            cJSON* so = cJSON_CreateObject();
            cJSON_AddItemToObject(so, "cell", cellPair(s.x, s.y));
            cJSON_AddNumberToObject(so, "bombType", s.bombType);
            cJSON_AddItemToArray(specials, so);
        }
        cJSON_AddItemToArray(list, o);
    }
    return true;
}

}  // namespace

void PlayScene::installMoveDriver() {
    ze::Driver* driver = ze::Driver::getInstance();
    driver->addCommand("swap", swapCommand);
    driver->addCommand("wait", waitCommand);
    driver->addCommand("moves", movesCommand);
}
