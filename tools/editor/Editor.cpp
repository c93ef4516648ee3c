/*
 * Runs the one editing session and the ways to steer it from outside, the --edit option and the
 * driver's commands. takeOptions() stores the level asked for, and launch() then adds the commands
 * and opens it. A command that edits checks that a level is open and no test play is running,
 * calls the document and ends in finish(), which restarts the board checks and writes the summary.
 * Session ties the document to the checks, the sweep and the scene; their results arrive only when
 * poll() is called.
 */
#include "tools/editor/Editor.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "Classes/app/GameApp.h"
#include "Classes/app/GameOptions.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/runtime/Driver.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Director.h"
#include "tools/editor/EditorScene.h"
#include "tools/editor/TestPlay.h"

#ifndef ZESTORIA_SOURCE_LEVELS
// This fallback is relative, so it is looked up from the working directory; when the level is not
// there, Session::open() turns to the game's own lookup.
#define ZESTORIA_SOURCE_LEVELS "levels"
#endif

namespace editor {

namespace {

// Carries the --edit value from takeOptions() to launch(); empty means that no level was asked
// for.
std::string& editTarget() {
    static std::string target;
    return target;
}

// Reads a whole decimal number: no spaces, no plus sign, nothing after the digits. `out` is
// written only on success.
bool parseInt(const std::string& s, int* out) {
    // Six characters allow -99999 to 999999, so the sum below cannot overflow an int.
    if (s.empty() || s.size() > 6) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    // A minus sign alone has no digits.
    if (i == s.size()) return false;
    int v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *out = s[0] == '-' ? -v : v;
    return true;
}

// Leading zeros are fine: 007 is 7. `out` can be written although the answer is false, as for 300,
// so use it only after true.
bool levelNumber(const std::string& s, int* out) {
    return parseInt(s, out) && s[0] != '-' && *out >= 1 && *out <= 250;
}

// Row and column of a person's reading (from 1) into the document's (from 0).
void addCell(cJSON* o, int row, int col) {
    // A negative row means that the message names no cell, and both values become null. Otherwise
    // the document's row 0, column 4 is reported as row 1, column 5.
    if (row < 0) {
        cJSON_AddNullToObject(o, "row");
        cJSON_AddNullToObject(o, "column");
    } else {
        cJSON_AddNumberToObject(o, "row", row + 1);
        cJSON_AddNumberToObject(o, "column", col + 1);
    }
}

using Args = std::vector<std::string>;

// The gate of the commands that work on an open level. `edit` tests only for a test play, since it
// is the one that opens a level.
bool needDocument(std::string* error) {
    if (!Session::get().active()) {
        *error = "no level is being edited (edit N|FILE|new first)";
        return false;
    }
    if (inTestPlay()) {
        *error = "a test play is running (leave it first)";
        return false;
    }
    return true;
}

// Reads the document as it stands, so it belongs after the change.
void summary(cJSON* reply) {
    Document& d = Session::get().doc();
    cJSON_AddNumberToObject(reply, "undo", static_cast<double>(d.undoDepth()));
    cJSON_AddNumberToObject(reply, "redo", static_cast<double>(d.redoDepth()));
    cJSON_AddNumberToObject(reply, "messages", static_cast<double>(d.messages().size()));
    cJSON_AddBoolToObject(reply, "dirty", d.dirty());
}

// A document change through the driver: the board checks restart, the reply gets the summary.
bool finish(bool ok, cJSON* reply) {
    // After a failure the reply gets no summary, and the reason set by the document goes back to
    // the driver.
    if (ok) {
        Session::get().changed();
        summary(reply);
    }
    return ok;
}

// The commands keep no document of their own; each asks for the session when it runs and so works
// on whatever level is open then.
void installDriver() {
    ze::Driver* driver = ze::Driver::getInstance();
    driver->addCommand("edit", [](const Args& a, cJSON* reply, std::string* error) {
        if (a.size() != 1) {
            *error = "usage: edit N|FILE|new";
            return false;
        }
        if (inTestPlay()) {
            *error = "a test play is running (leave it first)";
            return false;
        }
        // open() starts the board checks itself, so the reply needs summary() and not finish().
        if (!Session::get().open(a[0], error)) return false;
        Document& d = Session::get().doc();
        cJSON_AddStringToObject(reply, "source", d.source().c_str());
        cJSON_AddNumberToObject(reply, "width", d.level().width);
        cJSON_AddNumberToObject(reply, "height", d.level().height);
        summary(reply);
        return true;
    });
    driver->addCommand("paint", [](const Args& a, cJSON* reply, std::string* error) {
        if (!needDocument(error)) return false;
        int c = 0, r = 0;
        Paint p;
        if (a.size() != 3 || !parseInt(a[0], &c) || !parseInt(a[1], &r)) {
            *error = "usage: paint C R WHAT (column and row from 1, row 1 at the top)";
            return false;
        }
        if (!parsePaint(a[2], &p)) {
            std::string names;
            for (const std::string& n : paintNames()) names += (names.empty() ? "" : ", ") + n;
            *error = "paint: unknown WHAT \"" + a[2] + "\" (" + names + ")";
            return false;
        }
        Document& d = Session::get().doc();
        // Document::paint() would only answer false for a cell off the board; testing here gives
        // the reason.
        if (c < 1 || r < 1 || c > d.level().width || r > d.level().height) {
            *error = "paint: column " + std::to_string(c) + ", row " + std::to_string(r) +
                     " is off the board (" + std::to_string(d.level().width) + " x " +
                     std::to_string(d.level().height) + ")";
            return false;
        }
        // The command takes the column first and counts from 1, the document takes the row first
        // and counts from 0: "paint 5 1 ice" reaches row 0, column 4. A paint that changes nothing
        // still succeeds, with "changed" false.
        bool changedCell = d.paint(r - 1, c - 1, p);
        cJSON_AddBoolToObject(reply, "changed", changedCell);
        return finish(true, reply);
    });
    for (const char* name : {"undo", "redo"}) {
        // The first letter tells the two names apart, and the lambda takes the flag by value so
        // that it does not depend on the loop.
        const bool isUndo = name[0] == 'u';
        driver->addCommand(name, [isUndo](const Args& a, cJSON* reply, std::string* error) {
            if (!needDocument(error)) return false;
            if (!a.empty()) {
                *error = isUndo ? "usage: undo" : "usage: redo";
                return false;
            }
            Document& d = Session::get().doc();
            if (!(isUndo ? d.undo() : d.redo())) {
                *error = isUndo ? "undo: nothing to undo" : "redo: nothing to redo";
                return false;
            }
            return finish(true, reply);
        });
    }
    driver->addCommand("set-goal", [](const Args& a, cJSON* reply, std::string* error) {
        if (!needDocument(error)) return false;
        int kind = 0, count = 0;
        if (a.size() != 2 || !parseInt(a[0], &kind) || !parseInt(a[1], &count)) {
            *error =
                "usage: set-goal KIND COUNT (KIND 0-6 fruit, 8 animal, 11 flower; COUNT 0 "
                "removes)";
            return false;
        }
        // parseInt() lets negative and large numbers through; setGoal() holds the ranges and gives
        // the reason.
        return finish(Session::get().doc().setGoal(kind, count, error), reply);
    });
    driver->addCommand("resize", [](const Args& a, cJSON* reply, std::string* error) {
        if (!needDocument(error)) return false;
        int w = 0, h = 0;
        if (a.size() != 2 || !parseInt(a[0], &w) || !parseInt(a[1], &h)) {
            *error = "usage: resize W H (1 to 9 columns, 1 to 10 rows)";
            return false;
        }
        return finish(Session::get().doc().resize(w, h, error), reply);
    });
    driver->addCommand("mirror", [](const Args& a, cJSON* reply, std::string* error) {
        if (!needDocument(error)) return false;
        Mirror m;
        if (a.size() != 1 || !parseMirror(a[0], &m)) {
            *error = "usage: mirror none|lr|tb|both";
            return false;
        }
        // The mirror steers later paints and is no part of the level, so the checks do not restart
        // and undo does not touch it.
        Session::get().doc().setMirror(m);
        cJSON_AddStringToObject(reply, "mirror", mirrorName(m));
        return true;
    });
    // The three commands differ only in name, setter and usage, so one lambda serves them through
    // a pointer to the Document method.
    struct Setter {
        const char* name;
        bool (Document::*set)(int, std::string*);
        const char* usage;
    };
    for (Setter s : {Setter{"set-mode", &Document::setMode, "usage: set-mode 1-5"},
                     Setter{"set-limit", &Document::setLimit, "usage: set-limit N"},
                     Setter{"set-kinds", &Document::setKinds, "usage: set-kinds 3-7"}}) {
        // Captures the whole row by value, since `s` is gone when the command runs.
        driver->addCommand(s.name, [s](const Args& a, cJSON* reply, std::string* error) {
            if (!needDocument(error)) return false;
            int v = 0;
            if (a.size() != 1 || !parseInt(a[0], &v)) {
                *error = s.usage;
                return false;
            }
            // The inner parentheses are needed: a call binds tighter than .*, so the method has to
            // be picked before it gets its arguments.
            return finish((Session::get().doc().*s.set)(v, error), reply);
        });
    }
    driver->addCommand("save", [](const Args& a, cJSON* reply, std::string* error) {
        if (!needDocument(error)) return false;
        if (a.empty() || a.size() > 2 || (a.size() == 2 && a[1] != "force")) {
            *error = "usage: save FILE [force]";
            return false;
        }
        // Goes through the session and not straight to the document, so that finished board checks
        // are taken in first.
        if (!Session::get().save(a[0], a.size() == 2, error)) return false;
        cJSON_AddStringToObject(reply, "path", a[0].c_str());
        cJSON_AddNumberToObject(reply, "bytes",
                                static_cast<double>(Session::get().doc().text().size()));
        return true;
    });
    // Adding the new tree to `state` hands over its ownership, so nothing is freed here.
    driver->addStateProvider("editor", [](cJSON* state) {
        cJSON_AddItemToObject(state, "editor", Session::get().toJson());
    });
}

}  // namespace

// Picks --edit out and keeps the other arguments in order, with the program's name at index 0.
// `args` is replaced only at the end, so an error leaves it whole and the reference `a` stays good
// through the loop. When the option comes twice, the last value counts.
bool takeOptions(std::vector<std::string>* args, std::string* error) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < args->size(); ++i) {
        const std::string& a = (*args)[i];
        // rfind from position 0 can match only at the start, which makes this a test for the
        // prefix "--edit="; its seven characters are cut off below.
        if (i == 0 || (a != "--edit" && a.rfind("--edit=", 0) != 0)) {
            rest.push_back(a);
            continue;
        }
        std::string value;
        if (a == "--edit") {
            if (i + 1 >= args->size()) {
                *error = "option --edit needs a value (N, FILE or new)";
                return false;
            }
            // Moves the index on, so the value is neither kept in `rest` nor read as an option.
            value = (*args)[++i];
        } else {
            value = a.substr(7);
        }
        if (value.empty()) {
            *error = "--edit needs a level number from 1 to 250, a level file or new";
            return false;
        }
        int n = 0;
        // A value that starts with a digit and has no slash or dot must be a level number: 300 and
        // 12abc are refused here, while 7.txt goes on as a file. Whether a file can be opened
        // shows only in Session::open().
        if (!value.empty() && value[0] >= '0' && value[0] <= '9' &&
            value.find('/') == std::string::npos && value.find('.') == std::string::npos &&
            !levelNumber(value, &n)) {
            *error = "--edit needs a level number from 1 to 250, not '" + value + "'";
            return false;
        }
        editTarget() = value;
    }
    *args = std::move(rest);
    return true;
}

const char* helpText() {
    return "Editor options:\n"
           "  --edit N|FILE|new       open level N, a level file or a new 9 x 9 level in the "
           "level editor\n";
}

// Comes after takeOptions(), which fills the target. The commands are added first, so when the
// level cannot be opened this is logged and `edit` can still open another.
void launch() {
    installDriver();
    if (!editTarget().empty()) {
        std::string error;
        if (!Session::get().open(editTarget(), &error)) ZLOGE("--edit: %s", error.c_str());
    }
}

// Created on the first call and shared by the commands and the callback that ends a test play.
Session& Session::get() {
    static Session session;
    return session;
}

Session::Session() : m_sweep(std::make_unique<EditorSweep>()) {}

// Tries "new", then a level number, then a file. The document is opened before the rest of the
// session changes, so a refused target leaves the save path, the sweep and the scene as they were.
bool Session::open(const std::string& target, std::string* error) {
    int n = 0;
    std::string path;
    if (target == "new") {
        m_doc.openNew();
        path = "new-level.txt";
    } else if (levelNumber(target, &n)) {
        // The committed files are the source of truth: without --levels, level N is read from
        // and saved to the source tree's levels/ folder when the build has one, not to the
        // build's copy of it.
        char name[32];
        std::snprintf(name, sizeof name, "level%03d.txt", n);
        // With an error code, is_regular_file() answers false on a failure instead of throwing,
        // and the other lookup gets its turn.
        std::error_code ec;
        std::string committed = std::string(ZESTORIA_SOURCE_LEVELS) + "/" + name;
        if (GameOptions::get().levelsDir.empty() &&
            std::filesystem::is_regular_file(committed, ec)) {
            std::string bytes, why;
            if (!levels::readFile(committed, &bytes, &why)) {
                *error = committed + " " + why;
                return false;
            }
            if (!m_doc.openText(bytes, n, "level " + std::to_string(n), error)) return false;
            path = committed;
        } else {
            if (!m_doc.openLevel(n, error)) return false;
            path = ze::FileUtils::getInstance()->fullPathForFilename(name);
        }
    } else {
        if (!m_doc.openFile(target, error)) return false;
        path = target;
    }
    m_savePath = path;
    m_active = true;
    // The sweep was for the level just replaced, so it ends here.
    m_sweep->cancel();
    m_sweepStarted = false;
    const std::string& resources = ze::Runtime::getInstance()->getOptions().resourcesDir;
    if (!resources.empty()) m_check.setResources(resources);
    // Starts the board checks on the new text before the scene is built.
    changed();
    show();
    return true;
}

// Builds a new scene on each call; the level, its history and the checks live in the session and
// carry over.
void Session::show() {
    ze::Scene* scene = EditorScene::createScene();
    if (!scene) return;
    ze::Director* director = ze::Director::getInstance();
    // The first scene has to be run and later ones replace it, so this serves both at launch and
    // on the way back from a test play.
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
}

// Call it after a change of the document. During a stroke it does nothing, so dragging over many
// cells does not start a check for each; the caller has to call again once the stroke has ended.
void Session::changed() {
    if (m_doc.inStroke()) return;
    // The messages for this very text are in already, for instance after an undo, so a check still
    // running for another text is dropped.
    if (m_doc.boardChecked()) {
        m_check.cancel();
        return;
    }
    // A check that cannot start is only logged, and editing goes on without it.
    std::string error;
    if (!m_check.start(m_doc.text(), m_doc.number(), &error))
        ZLOGW("editor: the board checks cannot run: %s", error.c_str());
}

void Session::poll() {
    // The check answers true once for each run, so its lines must be taken now. They go in with
    // the text they were made from, because the level may have moved on since.
    if (m_check.poll()) m_doc.setBoardMessages(m_check.text(), m_check.lines());
    m_sweep->poll();
}

bool Session::save(const std::string& path, bool force, std::string* error) {
    // Takes in a check that has ended since the last poll, so its faults can still hold back the
    // save. One still running is not waited for.
    poll();
    if (!m_doc.save(path, force, error)) return false;
    ZLOGI("editor: saved %s", path.c_str());
    return true;
}

bool Session::testPlay(std::string* error) {
    // Closes an open stroke, so that it becomes an undo step before the level is left. The test
    // play gets the level as text, unsaved changes included, and its callback shows the editor
    // again.
    m_doc.endStroke();
    return startTestPlay(
        m_doc.text(), m_doc.number(), [] { Session::get().show(); }, error);
}

// The sweep gets a copy of the level's text, so later edits do not reach it. The number of runs
// and the seed are fixed, which sets up sweeps of two versions of a level alike.
bool Session::startSweep(std::string* error) {
    m_doc.endStroke();
    SweepOptions o;
    o.levelText = m_doc.text();
    o.level = m_doc.number();
    o.runs = 40;
    o.jobs = 0;
    o.seed = 1;
    m_sweepStarted = true;
    return m_sweep->start(o, error);
}

// The caller owns the object returned. Asking for the state also polls, so a script that does
// nothing else still sees the checks and the sweep move on.
cJSON* Session::toJson() {
    cJSON* o = cJSON_CreateObject();
    cJSON_AddBoolToObject(o, "active", m_active);
    // Before a level is opened the object holds only "active", so a reader must test that first.
    if (!m_active) return o;
    poll();
    const levels::Level& l = m_doc.level();
    cJSON_AddStringToObject(o, "source", m_doc.source().c_str());
    if (m_doc.number() > 0)
        cJSON_AddNumberToObject(o, "level", m_doc.number());
    else
        cJSON_AddNullToObject(o, "level");
    cJSON_AddStringToObject(o, "file", m_savePath.c_str());
    cJSON_AddNumberToObject(o, "width", l.width);
    cJSON_AddNumberToObject(o, "height", l.height);
    cJSON_AddNumberToObject(o, "mode", l.mode);
    cJSON_AddNumberToObject(o, "limit", l.limit);
    cJSON_AddNumberToObject(o, "kinds", l.colours);
    cJSON_AddNumberToObject(o, "randomSeed", l.seed);
    cJSON* goals = cJSON_AddArrayToObject(o, "goals");
    for (const levels::Target& t : l.targets) {
        cJSON* g = cJSON_CreateObject();
        cJSON_AddNumberToObject(g, "kind", t.type);
        cJSON_AddNumberToObject(g, "count", t.num);
        cJSON_AddItemToArray(goals, g);
    }
    cJSON_AddStringToObject(o, "mirror", mirrorName(m_doc.mirror()));
    cJSON* messages = cJSON_AddArrayToObject(o, "messages");
    for (const Message& m : m_doc.messages()) {
        cJSON* j = cJSON_CreateObject();
        cJSON_AddStringToObject(j, "text", m.text.c_str());
        addCell(j, m.row, m.col);
        cJSON_AddBoolToObject(j, "board", m.board);
        cJSON_AddItemToArray(messages, j);
    }
    cJSON_AddBoolToObject(o, "valid", m_doc.valid());
    cJSON_AddBoolToObject(o, "boardChecking", m_check.running());
    cJSON_AddBoolToObject(o, "boardChecked", m_doc.boardChecked());
    cJSON_AddStringToObject(o, "boardFailure", m_check.failure().c_str());
    cJSON_AddNumberToObject(o, "undo", static_cast<double>(m_doc.undoDepth()));
    cJSON_AddNumberToObject(o, "redo", static_cast<double>(m_doc.redoDepth()));
    cJSON_AddBoolToObject(o, "dirty", m_doc.dirty());
    cJSON_AddBoolToObject(o, "testPlay", inTestPlay());
    EditorScene::addState(o);

    cJSON* s = cJSON_AddObjectToObject(o, "sweep");
    const EditorSweep& sw = *m_sweep;
    cJSON_AddBoolToObject(s, "started", m_sweepStarted);
    cJSON_AddBoolToObject(s, "running", sw.running());
    cJSON_AddNumberToObject(s, "done", sw.done());
    cJSON_AddNumberToObject(s, "total", sw.total());
    cJSON_AddBoolToObject(s, "finished", sw.finished());
    cJSON_AddStringToObject(s, "error", sw.error().c_str());
    // Both are needed: open() clears m_sweepStarted, so a result left from the level before is not
    // shown under the new one.
    if (sw.finished() && m_sweepStarted) {
        const SweepResult& r = sw.result();
        cJSON_AddNumberToObject(s, "runs", r.runs);
        cJSON_AddNumberToObject(s, "wins", r.wins);
        cJSON_AddNumberToObject(s, "winRate", r.winRate);
        cJSON_AddNumberToObject(s, "movesMedian", r.movesMedian);
        cJSON_AddNumberToObject(s, "movesBest5", r.movesBest5);
        cJSON_AddNumberToObject(s, "bonusSeconds", r.bonusSeconds);
        cJSON_AddNumberToObject(s, "limit", r.limit);
        cJSON* used = cJSON_AddArrayToObject(s, "movesUsed");
        // A cJSON array holds items, so each number is wrapped in one that the array then owns.
        for (int m : r.movesUsed) cJSON_AddItemToArray(used, cJSON_CreateNumber(m));
        cJSON* band = cJSON_AddObjectToObject(s, "band");
        cJSON_AddNumberToObject(band, "winLow", r.winLow);
        cJSON_AddNumberToObject(band, "winHigh", r.winHigh);
        cJSON_AddNumberToObject(band, "minShare", r.minShare);
    }
    return o;
}

}  // namespace editor
