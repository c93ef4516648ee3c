#pragma once
// Plays a replay file back (Classes/replay/ReplayFile.h): checks that it was recorded from this
// level file (and build, unless forced), puts the inventory and the random source where the
// level started, starts the level, and hands each recorded input to the game before the step
// it came before, as the player's did. At the recorded end it compares the result, score,
// stars, board and coins with the recording and prints one line:
//
//   replay level-3-….json: level 3 complete, score 5400, 2 stars, coins 150, 1200 steps: same end
//
// (or "… : DIFFERENT END (score 5100 here, 5400 recorded; …)"). Headless the run goes as fast
// as it can; in the window at the speed of its steps.

#include <string>

#include "Classes/replay/ReplayFile.h"

class Replayer {
  public:
    static Replayer* getInstance();

    // Reads and checks the file and starts the level; false with the reason (nothing played)
    // when it is refused.
    bool start(const std::string& path, bool force, std::string* error);
    bool isPlaying() const { return m_playing; }
    bool isFinished() const { return m_finished; }
    bool matched() const { return m_matched; }
    const std::string& summary() const { return m_summary; }
    // When set, the end prints the summary on standard output and ends the run (exit code 1
    // when the end differs): --replay.
    void setQuitAtEnd(bool on) { m_quitAtEnd = on; }

    // --replay FILE [--force] at launch, and the driver's `replay FILE [--force]`.
    static void install(const std::string& path, bool force);

  private:
    void afterStep();
    void dispatchDue(uint64_t step);
    void finish();

    replay::Replay m_replay;
    std::string m_name;
    size_t m_next = 0;
    bool m_playing = false, m_finished = false, m_matched = false, m_forced = false;
    bool m_quitAtEnd = false;
    std::string m_summary;
};
