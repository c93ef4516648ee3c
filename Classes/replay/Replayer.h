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

#include <cstdint>
#include <string>

#include "Classes/replay/ReplayFile.h"
#include "engine/base/Ref.h"
#include "engine/nodes/Sprite.h"

namespace replay {

// The playback keys of a window replay, as steps run per step real time asks for (the
// window's Director::setStepsPerFrame): Space pauses and resumes, F toggles fast-forward,
// Right plays on until the next recorded touch-up has been given and the step after it has
// run (one move), then pauses. Only how fast the steps run changes, never what a step holds:
// the inputs go in by step number, so the end is the same at any speed.
class Playback {
  public:
    static constexpr unsigned kFastSteps = 8;
    static constexpr uint64_t kNoStop = ~uint64_t{0};
    enum class Key { Pause, StepMove, Fast };
    // `nextUp`: for Right, the step the next recorded touch-up is given before (kNoStop when
    // none is left: it plays to the end).
    void press(Key key, uint64_t nextUp = kNoStop) {
        m_stop = kNoStop;
        switch (key) {
            case Key::Pause:
                m_steps = m_steps == 0 ? 1 : 0;
                break;
            case Key::StepMove:
                m_steps = 1;
                if (nextUp != kNoStop) m_stop = nextUp + 1;
                break;
            case Key::Fast:
                m_steps = m_steps == kFastSteps ? 1 : kFastSteps;
                break;
        }
    }
    // `step` steps have run: a move played with Right holds here once it is whole.
    void stepped(uint64_t step) {
        if (step < m_stop) return;
        m_steps = 0;
        m_stop = kNoStop;
    }
    unsigned steps() const { return m_steps; }
    // The most steps the next frame may run when `step` have run: up to the stop of a move
    // played with Right, else no cap (kNoStop), so that a frame catching up does not overrun.
    uint64_t cap(uint64_t step) const {
        if (m_stop == kNoStop) return kNoStop;
        return m_stop > step ? m_stop - step : 0;
    }

  private:
    unsigned m_steps = 1;
    uint64_t m_stop = kNoStop;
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
    // Steps run since the level started.
    uint64_t stepNow() const;
    // The step the next touch-up not given yet comes before (Playback::kNoStop: none).
    uint64_t nextUp() const;
    // The playback's speed and cap into the director, for the frames to come.
    void applyPlayback();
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
