#pragma once
// The validator's board checks (every cell refilled from an entrance, a move after the first
// fill for each seed) need the game's own board set up headless, which takes a moment: they
// run in a child process, `zestoria-levels check` on a copy of the level in a folder of its
// own, and the editor reads its lines without ever waiting for them.

#include <memory>
#include <string>
#include <vector>

namespace zprocess {
class GameProcess;
}

namespace editor {

class BoardCheck {
  public:
    BoardCheck();
    ~BoardCheck();  // ends a check still running
    BoardCheck(const BoardCheck&) = delete;
    BoardCheck& operator=(const BoardCheck&) = delete;

    // The validator's binary: by default `tools/zestoria-levels` beside the running program.
    void setBinary(const std::string& path) { m_binary = path; }
    const std::string& binary() const { return m_binary; }
    void setResources(const std::string& dir) { m_resources = dir; }

    // Starts checking `text` (level `number`, 0 for none); a check still running for an older
    // text is dropped. False with the reason when the check cannot start.
    bool start(const std::string& text, int number, std::string* error);
    // Reads what the check printed so far; never waits. Answers true once, when the check
    // ended: then text() is what it checked and lines() its messages.
    bool poll();
    bool running() const;
    const std::string& text() const { return m_doneText; }
    const std::vector<std::string>& lines() const { return m_doneLines; }
    // Why the last check could not run to its end ("" when it did).
    const std::string& failure() const { return m_failure; }
    void cancel();

  private:
    std::unique_ptr<zprocess::GameProcess> m_process;
    std::string m_binary, m_resources, m_dir;
    std::string m_text, m_doneText;
    std::vector<std::string> m_lines, m_doneLines;
    std::string m_failure;
};

}  // namespace editor
