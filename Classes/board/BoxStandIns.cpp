// The least behaviour of the board's rules of play that lets a level open and be looked at:
// the cascade check settles at once, the move search unlocks the board, the marked specials
// are not set off. Each call says so in the log. The rules replace these one by one.

#include "Classes/board/Box.h"
#include "engine/base/Log.h"

namespace {
const char* const kTipsTimer = "onTimerTick";
}

void Box::haveMore(float) {
    ZLOGI("Box::haveMore (stand-in): the board is taken as settled");
    isHaveAnyMatched(0);
}

bool Box::isHaveAnyMatched(float) {
    ZLOGI("Box::isHaveAnyMatched (stand-in): the board is unlocked without a move search");
    m_isLocked = false;
    addTipsTimer();
    return true;
}

void Box::addTipsTimer() {
    stopTipsTimer();
    schedule([](float) {}, 5.0f, kTipsTimer);
}

void Box::stopTipsTimer() {
    unschedule(kTipsTimer);
}

void Box::clearBombs() {
    ZLOGI("Box::clearBombs (stand-in): nothing is cleared");
}
