#pragma once
// What the board asks of the scene it plays in. The board holds its host without retaining
// it; a board made without one (tools, tests) has no limits, banners, bonus stars or result.

#include "engine/base/Types.h"

namespace ze {
class Node;
}

// How a level ended, as the board decides it at completeLevel().
enum class LevelResult {
    Complete,  // every goal reached
    PlayOn,    // the moves ran out: more moves can be bought
    Failed,    // out of time, or no move left to shuffle into
};

// Why a level ended without its goals (None for a level complete).
enum class LevelEndReason {
    None,
    OutOfMoves,  // the moves ran out
    OutOfTime,   // the clock of a timed level ran out
    NoMoves,     // the shuffle gave up: no board with a move could be made
};

// The line the failed and play-on dialogs show for it ("" for None).
inline const char* levelEndReasonText(LevelEndReason reason) {
    switch (reason) {
        case LevelEndReason::OutOfMoves:
            return "Out of moves";
        case LevelEndReason::OutOfTime:
            return "Out of time";
        case LevelEndReason::NoMoves:
            return "No more moves could be made";
        case LevelEndReason::None:
            break;
    }
    return "";
}

class BoardHost {
  public:
    // The layer the board image, the banners and the bonus stars are added to.
    virtual ze::Node* getHostLayer() = 0;

    // The limit: the moves left on a level of moves, the seconds left on a timed one.
    virtual int getMoveLimit() = 0;
    virtual void setMoveLimit(int moves) = 0;
    // Shows the moves left (the limit reached also ends play).
    virtual void updateMoveStep() = 0;
    virtual int getTimeLimit() = 0;
    virtual void setTimeLimit(int seconds) = 0;
    virtual void showTimeLimit() = 0;
    // The bonus phase stops a timed level's clock for good.
    virtual void stopLevelClock() = 0;
    // Where the bonus stars start, in world space.
    virtual ze::Vec2 getCrazyPoint() = 0;

    // The board has left play at the level's end: the sweep of the specials left and the bonus
    // phase follow, then the result.
    virtual void onPlayEnded() {}

    // Whether the result is already shown (a result dialog is open for it).
    virtual bool isShowingResult(LevelResult result) = 0;
    // The level has a result, for a reason (None when complete): the host shows it.
    virtual void onLevelResult(LevelResult result, LevelEndReason reason) = 0;

  protected:
    ~BoardHost() = default;
};
