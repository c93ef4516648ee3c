/*
 * Runs an external checker program on the text of a level and gathers the lines it prints. A run
 * begins in start, which writes the text to a temporary folder and launches the child, and goes on
 * through repeated calls to poll until the child has ended. Results of a finished run are kept
 * apart from those still being collected, so a new or cancelled run leaves the last complete
 * answer in place.
 */
#include "tools/editor/BoardCheck.h"

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tools/process/GameProcess.h"

namespace editor {

namespace {

std::string besideProgram(const std::string& name) {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink adds no terminating zero, which is why a byte of the buffer was held back for it.
    if (n <= 0) return name;
    buf[n] = 0;
    return (std::filesystem::path(buf).parent_path() / name).string();
}

}  // namespace

BoardCheck::BoardCheck() : m_binary(besideProgram("tools/zestoria-levels")) {}

BoardCheck::~BoardCheck() {
    cancel();
    if (!m_dir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
}

bool BoardCheck::running() const {
    return m_process && m_process->running();
}

void BoardCheck::cancel() {
    if (m_process && m_process->running()) m_process->killWith(9);
    m_process.reset();
    m_lines.clear();
}

bool BoardCheck::start(const std::string& text, int number, std::string* error) {
    cancel();
    if (m_dir.empty()) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zestoria-editor-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, so the string is the real folder name only after
        // success. Later runs reuse that folder.
        if (!mkdtemp(pattern.data())) {
            *error = "no temporary folder for the board checks";
            return false;
        }
        m_dir = pattern;
    }
    char name[32];
    // Number 7 gives level007.txt, while 0 or 251 gives edited.txt.
    if (number >= 1 && number <= 250)
        std::snprintf(name, sizeof name, "level%03d.txt", number);
    else
        std::snprintf(name, sizeof name, "edited.txt");
    std::string path = m_dir + "/" + name;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing here brings out a failed write and completes the file before the child opens
        // it.
        if (!out.flush()) {
            *error = "the level could not be written for the board checks";
            return false;
        }
    }
    zprocess::Launch launch;
    launch.binary = m_binary;
    launch.args = {"check", "--quiet"};
    if (!m_resources.empty()) {
        launch.args.push_back("--resources");
        launch.args.push_back(m_resources);
    }
    launch.args.push_back(path);
    launch.dummyDrivers = true;
    m_process = std::make_unique<zprocess::GameProcess>();
    if (!m_process->start(launch, error)) {
        m_process.reset();
        return false;
    }
    m_process->closeInput();
    m_text = text;
    m_lines.clear();
    return true;
}

// Returns true once per finished run; false means no run or one still going.
bool BoardCheck::poll() {
    if (!m_process) return false;
    std::string line, why;
    while (m_process->readLine(&line, 0, &why)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) m_lines.push_back(line);
    }
    // No line now: either nothing yet, or the end of output.
    int status = m_process->wait(0);
    if (status < 0) return false;
    // What it wrote before it ended, to the last line.
    std::string rest = m_process->drain(200);
    // A last piece without a newline still counts: "a\n\nb" yields a and b.
    for (size_t at = 0; at < rest.size();) {
        size_t nl = rest.find('\n', at);
        std::string l = rest.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        if (!l.empty()) m_lines.push_back(l);
        at = nl == std::string::npos ? rest.size() : nl + 1;
    }
    m_process->finish(0);
    // Exit 0: sound; 1: problems listed; anything else: the check itself failed.
    m_failure.clear();
    // WEXITSTATUS has meaning only after a normal exit, so death by signal counts as failure.
    if (!(WIFEXITED(status) && WEXITSTATUS(status) <= 1))
        m_failure = "the board checks failed: " + zprocess::GameProcess::describe(status);
    m_doneText = m_text;
    m_doneLines = m_lines;
    m_process.reset();
    m_lines.clear();
    return true;
}

}  // namespace editor
