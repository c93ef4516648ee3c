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
#include "engine/base/Ref.h"
#include "engine/nodes/Sprite.h"

namespace replay {

// The playback keys of a window replay, as steps run per step real time asks for (the
// window's Director::setStepsPerFrame): Space pauses and resumes, F toggles fast-forward,
// Right plays on until the next recorded touch-up has been given (one move), then pauses.
// Only how fast the steps run changes, never what a step holds: the inputs go in by step
// number, so the end is the same at any speed.
class Playback {
  public:
    static constexpr unsigned kFastSteps = 8;
    enum class Key { Pause, StepMove, Fast };
    void press(Key key) {
        switch (key) {
            case Key::Pause:
                m_steps = m_steps == 0 ? 1 : 0;
                m_toUp = false;
                break;
            case Key::StepMove:
                m_steps = 1;
                m_toUp = true;
                break;
            case Key::Fast:
                m_steps = m_steps == kFastSteps ? 1 : kFastSteps;
                m_toUp = false;
                break;
        }
    }
    // A recorded touch-up was given: the end of a move.
    void upGiven() {
        if (m_toUp) m_steps = 0;
        m_toUp = false;
    }
    unsigned steps() const { return m_steps; }

  private:
    unsigned m_steps = 1;
    bool m_toUp = false;
};

}  // namespace replay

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
    // The ring that shows a replayed touch in the window (none headless).
    void showTouch(replay::InputKind kind, float x, float y);

    replay::Replay m_replay;
    std::string m_name;
    size_t m_next = 0;
    bool m_playing = false, m_finished = false, m_matched = false, m_forced = false;
    bool m_quitAtEnd = false;
    replay::Playback m_playback;
    ze::RefPtr<ze::Sprite> m_ring;
    std::string m_summary;
};
