#pragma once
// The level editor built into the game binary: `zestoria --edit N|FILE|new`, and the driver's
// editor commands (edit, paint, undo, redo, set-goal, resize, mirror, set-mode, set-limit,
// set-kinds, save) with the state field `editor`. One editing session a process: the document,
// its background board checks, the sweep, and the scene that shows them.

#include <cJSON.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/editor/BoardCheck.h"
#include "tools/editor/Document.h"
#include "tools/editor/EditorSweep.h"

namespace editor {

// Takes `--edit N|FILE|new` out of the arguments (args[0] is the program). False with the
// message on a bad value.
bool takeOptions(std::vector<std::string>* args, std::string* error);
const char* helpText();
// The game's launch hook: the driver's editor commands, then --edit's scene.
void launch();

class Session {
  public:
    static Session& get();

    // Opens level N, a level FILE, or `new`, and shows the editor scene. False with the
    // reason (nothing changes) when it cannot be opened.
    bool open(const std::string& target, std::string* error);
    bool active() const { return m_active; }
    Document& doc() { return m_doc; }
    // Shows the editor scene (again, after a test play).
    void show();

    // After every change of the document: the board checks start again on the new text
    // (not while a stroke is being painted).
    void changed();
    // Reads the board checks and the sweep; never blocks. Called every frame.
    void poll();
    bool boardChecking() const { return m_check.running() || m_checkPending; }
    const std::string& boardFailure() const { return m_check.failure(); }

    // Where Ctrl+S writes: the file opened, level N's file where it was read from, or
    // "new-level.txt" in the working directory for a new level.
    const std::string& savePath() const { return m_savePath; }
    bool save(const std::string& path, bool force, std::string* error);

    // P: the level being edited in the real play scene; back to the editor when it ends.
    bool testPlay(std::string* error);
    // S: the bot over the level being edited (greedy player, 40 runs, every core).
    bool startSweep(std::string* error);
    EditorSweep& sweep() { return *m_sweep; }
    bool sweepStarted() const { return m_sweepStarted; }

    // The state field `editor`.
    cJSON* toJson();

    // The palette's choice, kept while a test play runs.
    std::string palette = "cell";

    // The board checks' binary (tests point it at the build's).
    BoardCheck& boardCheck() { return m_check; }

  private:
    Session();
    Document m_doc;
    BoardCheck m_check;
    std::unique_ptr<EditorSweep> m_sweep;
    bool m_active = false;
    bool m_checkPending = false;
    bool m_sweepStarted = false;
    std::string m_savePath;
};

}  // namespace editor
