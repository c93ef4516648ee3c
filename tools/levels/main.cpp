// zestoria-levels: checks level files before they ship. See `zestoria-levels --help`.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Value.h"
#include "tools/levels/BoardChecks.h"
#include "tools/levels/LevelRules.h"

#ifndef ZESTORIA_DEFAULT_RESOURCES
// Used when the build defines no path. Being relative, it is looked up from the working directory.
#define ZESTORIA_DEFAULT_RESOURCES "resources"
#endif

namespace fs = std::filesystem;

namespace {

const char* const kHelp =
    "usage: zestoria-levels check [--seeds N] [--resources DIR] [--baseline FILE] [--quiet]\n"
    "                             [FILE|DIR...]\n"
    "\n"
    "Checks level files (a directory: every level*.txt in it; none given: the level folder\n"
    "of the resources) and prints one line per problem, \"FILE: row R, column C: ...\" where a\n"
    "cell is at fault (rows and columns counted from 1, row 1 being the file's first grid\n"
    "row, the board's top row). Exit status 0 when every file is sound, 1 on any problem,\n"
    "2 on a usage error.\n"
    "\n"
    "The checks the game itself refuses a level file by: a regular file of at most 1 MiB\n"
    "(checked before it is read); strict JSON, one object to the end of the text; the keys\n"
    "with their types; grids of exactly the declared size; value ranges (mode 1-5, at most\n"
    "9 columns and 10 rows, 3-7 fruit kinds, a limit of at least 1, cell values, 1-4 targets,\n"
    "each quota at most the board's cells times the limit). Then the content rules: at least\n"
    "3 columns and 3 rows, moves 10-60 or seconds 30-300, 0 in every grid at holes, cages,\n"
    "entrances, flowers; targets that can be met (fruit kinds in play or thrown by a machine,\n"
    "exits animals can reach, enough flowers, ice for an ice goal); then, on the game's own\n"
    "board set up headless: every cell that can empty is refilled from an entrance along the\n"
    "board's drop paths, and the first fill leaves a move for each of N seeds (default 100).\n"
    "\n"
    "  --seeds N       set-ups per level for the move check (0 skips it)\n"
    "  --resources DIR the game's resources (default: $ZESTORIA_RESOURCES, else the build's)\n"
    "  --baseline FILE known problems, one \"levelNNN.txt: message\" a line (# comments):\n"
    "                  they are printed as known and do not fail the check; a listed problem\n"
    "                  that is no longer found fails it (the list must shrink with the fixes)\n"
    "  --quiet         no summary line\n";

// Takes the digits after "level" and stops at the first other character: "level012.txt" gives 12.
// Names without that prefix or with a number outside 1 to 250 fall back to 1. The number matters
// because level 4 has rules of its own.
int numberOf(const std::string& path) {
    std::string n = fs::path(path).filename().string();
    if (n.rfind("level", 0) != 0) return 1;
    int v = std::atoi(n.c_str() + 5);
    return v >= 1 && v <= 250 ? v : 1;
}

// Goes from cheap to costly and stops at the first stage that finds something: reading, the text
// rules, then the board. Board problems of a file therefore show up only once its text is sound.
// The board stage needs BoardLab::start() to have succeeded.
std::vector<std::string> checkFile(const std::string& path, int seeds, bool boardChecks) {
    std::vector<std::string> out;
    std::string text, error;
    // Only a regular file, its size checked before it is read (a link to a device or a FIFO
    // is refused, never read).
    if (!levels::readFile(path, &text, &error)) return {error};
    const int number = numberOf(path);
    out = levels::checkText(text, number);
    if (!out.empty() || !boardChecks) return out;

    if (!levels::BoardLab::load(text, number, &error)) return {error};
    for (auto [r, c] : levels::BoardLab::unreachableCells())
        out.push_back("row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) +
                      ": no entrance refills this cell along the drop paths");
    // With 0 seeds this comes back empty, which is how --seeds 0 skips the move check.
    std::vector<int> stuck = levels::BoardLab::seedsWithoutMove(seeds);
    if (!stuck.empty()) {
        std::string list;
        // Lists at most ten seeds to keep the message to a readable line; the total before the
        // list still counts them all.
        for (size_t i = 0; i < stuck.size() && i < 10; ++i)
            list += (i ? ", " : "") + std::to_string(stuck[i]);
        if (stuck.size() > 10) list += ", ...";
        // The seed count is part of the message, and baseline lines are matched by their exact
        // text. A problem recorded with 100 seeds is therefore not recognised in a run with 50.
        out.push_back("the first fill leaves no move for " + std::to_string(stuck.size()) + " of " +
                      std::to_string(seeds) + " seeds (" + list + ")");
    }
    return out;
}

// Looks at the folder itself, not at its subfolders. One that cannot be opened gives an empty
// list, which main() reports as having no level files.
std::vector<std::string> levelFilesIn(const std::string& dir) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind("level", 0) == 0 && e.path().extension() == ".txt")
            files.push_back(e.path().string());
    }
    // Directory iteration has no set order; sorting keeps the output the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

bool parseCount(const char* s, int* out) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    // Rejects an empty value, trailing characters as in "12x", negatives and anything above
    // 100000. Numbers too big for a long are caught as well, since strtol clamps them to its
    // limits. *out keeps its old value on failure.
    if (!s[0] || *end || v < 0 || v > 100000) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (args.empty() || args[0] != "check") {
        std::fputs(kHelp, stderr);
        return 2;
    }
    int seeds = 100;
    bool quiet = false;
    const char* env = std::getenv("ZESTORIA_RESOURCES");
    // An empty variable counts as unset. A --resources option read later replaces this choice.
    std::string resources = env && env[0] ? env : ZESTORIA_DEFAULT_RESOURCES;
    std::vector<std::string> paths;
    std::string baselinePath;
    // Starts at 1 because args[0] is the word "check".
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--seeds" || a == "--resources" || a == "--baseline") {
            // The three options that take a value share this test, which must come before ++i
            // moves on to that value.
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "zestoria-levels: %s needs a value\n", a.c_str());
                return 2;
            }
            const std::string& v = args[++i];
            if (a == "--resources") {
                resources = v;
            } else if (a == "--baseline") {
                baselinePath = v;
            } else if (!parseCount(v.c_str(), &seeds)) {
                std::fprintf(stderr, "zestoria-levels: --seeds takes 0 to 100000\n");
                return 2;
            }
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a.rfind("--", 0) == 0) {
            std::fprintf(stderr, "zestoria-levels: unknown option %s\n", a.c_str());
            return 2;
        } else {
            paths.push_back(a);
        }
    }
    std::vector<std::string> files;
    // Filled in after all options are read, so --resources works wherever it stands on the command
    // line.
    if (paths.empty()) paths.push_back(resources + "/level");
    for (const std::string& p : paths) {
        if (fs::is_directory(p)) {
            std::vector<std::string> in = levelFilesIn(p);
            // An empty folder is a failure, so that a wrong path does not pass as a run without
            // problems.
            if (in.empty()) {
                std::fprintf(stderr, "%s: no level*.txt files in this folder\n", p.c_str());
                return 1;
            }
            files.insert(files.end(), in.begin(), in.end());
        } else {
            // Anything that is not a directory is passed on as a file, whatever its name;
            // checkFile() reports it if it cannot be read.
            files.push_back(p);
        }
    }
    std::string error;
    // One start serves all files; checkFile() then loads them one after another into the same
    // running game.
    if (!levels::BoardLab::start(resources, &error)) {
        std::fprintf(stderr, "zestoria-levels: %s\n", error.c_str());
        return 1;
    }
    std::set<std::string> known;
    if (!baselinePath.empty()) {
        std::ifstream in(baselinePath);
        if (!in) {
            std::fprintf(stderr, "zestoria-levels: cannot read the baseline %s\n",
                         baselinePath.c_str());
            return 2;
        }
        // Lines are kept whole and compared as they are, so a stray space at the end is enough to
        // stop an entry from matching.
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#') known.insert(line);
    }
    int bad = 0, problems = 0, knownFound = 0;
    std::set<std::string> seen;
    for (const std::string& f : files) {
        std::vector<std::string> found = checkFile(f, seeds, true);
        bool fileBad = false;
        for (const std::string& m : found) {
            // Built from the bare file name, for example "level012.txt: row 1, column 3: ...", so
            // a baseline holds wherever the folder lies. Files of the same name in different
            // folders share their entries.
            std::string key = fs::path(f).filename().string() + ": " + m;
            if (known.count(key)) {
                // Remembered so that the stale check below can tell which baseline entries still
                // occur.
                seen.insert(key);
                ++knownFound;
                std::printf("%s: known: %s\n", f.c_str(), m.c_str());
                continue;
            }
            std::printf("%s: %s\n", f.c_str(), m.c_str());
            ++problems;
            fileBad = true;
        }
        if (fileBad) ++bad;
        // Releases what loading and checking this file left in the pool before the next file
        // starts.
        ze::AutoreleasePool::getInstance()->clear();
    }
    int stale = 0;
    std::set<std::string> checkedNames;
    for (const std::string& f : files) checkedNames.insert(fs::path(f).filename().string());
    for (const std::string& k : known) {
        // The file name ends at the first colon of the entry; later colons belong to the message.
        std::string name = k.substr(0, k.find(':'));
        // Entries for files outside this run are passed over, so checking a single level does not
        // call the rest of the baseline stale.
        if (checkedNames.count(name) && !seen.count(k)) {
            std::printf("%s: the baseline lists a problem no longer found: %s\n",
                        baselinePath.c_str(), k.c_str());
            ++stale;
        }
    }
    if (!quiet)
        std::printf(
            "zestoria-levels: %zu files checked, %d with problems (%d problems, %d known, "
            "%d stale baseline lines)\n",
            files.size(), bad, problems, knownFound, stale);
    std::fflush(stdout);
    // Known problems do not count towards bad: a run with two known problems and no stale entry
    // exits with 0, while one stale entry alone gives 1.
    return bad || stale ? 1 : 0;
}
