#pragma once
// Records every level played into a replay file (Classes/replay/ReplayFile.h): the level's
// start (build, level file hash, random state, coins and goods), each input that reaches the
// play scene with the step it came before, and the end. A level starts when its play scene is
// made and ends when that scene leaves; its result is the last result dialog it showed
// ("complete", "failed", "playon"), "quit" when none.
//
// Replays go to the directory given with --record DIR (or the driver's `record on`), and, when
// settings.json's "keepReplays" is true, to the data directory's replays/, where the newest 50
// are kept.

#include <string>
#include <vector>

#include "Classes/replay/ReplayFile.h"

class PlayScene;

class Recorder {
  public:
    static Recorder* getInstance();
    // At launch: --record's directory and the kept one ("" for none), and the driver's
    // `record on [DIR]|off` command.
    static void install(const std::string& recordDir, const std::string& keptDir);
    static constexpr size_t kKept = 50;

    // Where replays are written: "" stops. Each is named by level, date and result.
    void setDirectory(const std::string& dir);
    const std::string& getDirectory() const { return m_dir; }
    // Also keep them in `dir` (the data directory's replays/), the newest kKept; "" stops.
    void setKeptDirectory(const std::string& dir);
    bool isOn() const { return m_capture || !m_dir.empty() || !m_keptDir.empty(); }
    // Records levels in memory even with no directory (a replay compares its end so).
    void setCapture(bool on) {
        m_capture = on;
        installObserver();
    }
    // The next level starts from this random state (a replay's), once.
    void setStartRandom(uint64_t s0, uint64_t s1) {
        m_startRandom[0] = s0;
        m_startRandom[1] = s1;
        m_haveStartRandom = true;
    }
    // The level recorded now (or last): its start, inputs, and end as it stands (the last
    // result, or "quit" with the board and score of this moment when there was none).
    const replay::Replay& current();
    unsigned getStartFrame() const { return m_startFrame; }

    // The play scene is being made for the current level (before it draws anything).
    void levelStarting();
    // The scene made for it (its leaving ends the recording).
    void setScene(const PlayScene* scene) { m_scene = scene; }
    // A result dialog was shown: "complete", "failed" or "playon".
    void levelResult(const char* result);
    // A play scene leaves: ends the recording when it is the recorded level's.
    void sceneLeft(const PlayScene* scene);
    // Background and foreground while a level is recorded.
    void input(replay::InputKind kind, float x = 0, float y = 0);
    // A driver command that changes the game's state (replay::isRecordedCommand), with its
    // words, ran while a level is recorded.
    void command(const std::vector<std::string>& words);

    bool isRecordingLevel() const { return m_active; }
    // The last file written (the first of the two when both directories are set).
    const std::string& getLastFile() const { return m_lastFile; }
    // For tests: forget everything and stop.
    void reset();

  private:
    void installObserver();
    void finish();
    void captureEnd();

    std::string m_dir, m_keptDir, m_lastFile;
    bool m_active = false;
    bool m_capture = false;
    bool m_haveStartRandom = false;
    uint64_t m_startRandom[2] = {0, 0};
    const PlayScene* m_scene = nullptr;
    unsigned m_startFrame = 0;
    std::string m_result;
    replay::Replay m_replay;
};
