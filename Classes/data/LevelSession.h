#pragma once
// One level's state while it is played: the moves or seconds left, the goals and the counts
// collected towards them, the ice goal, the score and whether every goal is met. There is one
// session, the current level's (DataManager::getLevelSession()); the play scene starts it, and
// the scene, the board, the goal icons, the boosters and the driver read and change the level
// through it. DataManager's goal counters are its façade.
//
// The goals are kept as the level file lists them: an array of {"candyType", "candyNum"}
// dictionaries; the collected counts are a parallel array of the same entries, one per target
// in the targets' order (the goal panel builds it).

#include <functional>

#include "engine/base/Value.h"

class LevelSession {
  public:
    LevelSession();
    ~LevelSession();
    LevelSession(const LevelSession&) = delete;
    LevelSession& operator=(const LevelSession&) = delete;

    // --- the limit ---
    // A level of moves counts moves, a timed level seconds; the other stays 0.
    void startLimits(int moves, int seconds);
    int getMovesLeft() const { return m_movesLeft; }
    void setMovesLeft(int moves) { m_movesLeft = moves; }
    // A swap that did something: one move fewer (also on a timed level, where it counts
    // nothing down).
    void useMove() { --m_movesLeft; }
    int getSecondsLeft() const { return m_secondsLeft; }
    void setSecondsLeft(int seconds) { m_secondsLeft = seconds; }

    // --- goals ---
    ze::Array* getTargets() const { return m_targets; }
    // Null leaves the level without a target list (getTargets() then answers null).
    void setTargets(ze::Array* targets);
    ze::Array* getGathered() const { return m_gathered; }
    // The first entry's "candyNum" for the kind, or -1.
    int required(int kind) const;
    int collected(int kind) const;
    // Sets the collected count of a kind that has an entry (others are ignored).
    void setCollected(int kind, int count);
    // Whether a kind is one of the level's targets.
    bool isTarget(int kind) const;
    // Every target collected and every ice cover cleared.
    bool allGoalsReached() const;

    unsigned getIceGoal() const { return m_iceGoal; }
    void setIceGoal(unsigned goal) { m_iceGoal = goal; }
    unsigned getIceCleared() const { return m_iceCleared; }
    void setIceCleared(unsigned cleared) { m_iceCleared = cleared; }

    // The sum of the targets' counts: one star's score.
    unsigned getLevelGoal() const { return m_levelGoal; }
    void setLevelGoal(unsigned goal) { m_levelGoal = goal; }
    unsigned getScore() const { return m_score; }
    void setScore(unsigned score) { m_score = score; }
    // The stars the score earns: one at the goal, two at 1.5 times, three at twice it.
    int getStars() const;

    // A report of `count` pieces of `kind` collected: the score and the kind's count grow.
    void collect(int kind, int count);

    // Set once, when a report finds every goal reached; the board then plays on to its end.
    bool getGoalsMet() const { return m_goalsMet; }
    void setGoalsMet(bool met) { m_goalsMet = met; }

    // --- test play ---
    // A level tried out from a tool (a level editor) rather than played: its file's text is
    // given in memory (DataManager::startTestPlay), and nothing of the player's changes while
    // it runs. No life is taken, boosters and play-on cost nothing, no coin is given, and no
    // progress, star, unlock, current level, replay or level analytics event is written. The
    // back key and every result dialog's button that would leave the level call `onLeave`
    // instead (once, from the scheduler); retry plays the same text again.
    struct TestPlay {
        int level = 0;  // the number it is shown and played as (1-250), or 0 for none
        std::function<void()> onLeave;
    };
    bool isTestPlay() const { return m_testPlay; }
    const TestPlay& getTestPlay() const { return m_test; }
    void beginTestPlay(TestPlay test);
    // Ends the test play without calling `onLeave` (a real level was chosen meanwhile).
    void dropTestPlay();
    // The player leaves the test play: the next scheduler frame ends it and calls `onLeave`.
    // Further calls before then do nothing; false when no test play runs or it is leaving.
    bool leaveTestPlay();
    bool isLeavingTestPlay() const { return m_leavingTest; }

  private:
    int m_movesLeft = 0;
    int m_secondsLeft = 0;
    ze::Array* m_targets = nullptr;   // retained
    ze::Array* m_gathered = nullptr;  // retained
    unsigned m_iceGoal = 0;
    unsigned m_iceCleared = 0;
    unsigned m_levelGoal = 0;
    unsigned m_score = 0;
    bool m_goalsMet = false;
    bool m_testPlay = false;
    bool m_leavingTest = false;
    TestPlay m_test;
};
