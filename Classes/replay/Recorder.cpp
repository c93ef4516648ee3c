/*
 * Builds a replay in memory while a level is played and writes it out when the level ends.
 * Observers on the touch dispatcher and the driver feed input and command, which stamp each entry
 * with its step since the level's start. levelStarting opens a recording, levelResult notes a
 * result and the state at that moment, and sceneLeft leads to finish, which saves the file.
 * m_active marks an open recording, and outside one the inputs, commands and results are ignored.
 */
#include "Classes/replay/Recorder.h"

#include <cJSON.h>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "Classes/data/DataManager.h"
#include "engine/base/BuildId.h"
#include "engine/base/Log.h"
#include "engine/base/Touch.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Random.h"
#include "engine/runtime/Driver.h"
#include "engine/scene/Director.h"
#include "services/inventory/Inventory.h"

namespace {

unsigned frameNow() {
    return ze::Director::getInstance()->getTotalFrames();
}

// On failure returns false with the reason in `why`, which must not be null, and tries to remove
// the partial file.
bool writeWhole(const std::string& path, const std::string& text, std::string* why) {
    // Written beside and renamed, so that a replay file is whole or absent.
    std::string tmp = path + ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Pushes the buffered bytes out before the check, so that a full disk shows up here and
        // not when the stream closes.
        out.flush();
        if (!out) {
            *why = "cannot write " + tmp;
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    // The stream's block has ended, so the file is closed by the time it is renamed.
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        *why = "cannot rename " + tmp + ": " + ec.message();
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace

// Lives until the program ends, so the observers and the driver command may hold on to it.
Recorder* Recorder::getInstance() {
    static Recorder instance;
    return &instance;
}

void Recorder::install(const std::string& recordDir, const std::string& keptDir) {
    Recorder* r = getInstance();
    r->setDirectory(recordDir);
    r->setKeptDirectory(keptDir);
    if (!recordDir.empty()) ZLOGI("recording a replay of every level into %s", recordDir.c_str());
    // Static because the command's lambda reads it long after install has returned.
    static std::string s_defaultDir;
    s_defaultDir =
        recordDir.empty() ? ze::FileUtils::getInstance()->getWritablePath() + "replays" : recordDir;
    ze::Driver::getInstance()->addCommand(
        "record", [](const std::vector<std::string>& args, cJSON* reply, std::string* error) {
            Recorder* rec = getInstance();
            if (args.size() == 1 && args[0] == "off") {
                // The level in play ends its recording here, as it stands.
                if (rec->m_active) rec->finish();
                // Comes after finish: with the directory emptied first, the level in play would
                // have nowhere to go, and installObserver could drop it.
                rec->setDirectory("");
                // Can still be true after "off", when a kept directory or the capture keeps the
                // recorder on.
                cJSON_AddBoolToObject(reply, "recording", rec->isOn());
                cJSON_AddStringToObject(reply, "file", rec->getLastFile().c_str());
                return true;
            }
            if (args.empty() || args.size() > 2 || args[0] != "on") {
                *error = "record: on [DIR] or off";
                return false;
            }
            rec->setDirectory(args.size() == 2 ? args[1] : s_defaultDir);
            cJSON_AddBoolToObject(reply, "recording", true);
            cJSON_AddStringToObject(reply, "dir", rec->getDirectory().c_str());
            return true;
        });
}

// The observers sit in other objects and are taken off by hand; the assignment then puts each
// field back to its default.
void Recorder::reset() {
    ze::TouchDispatcher::getInstance()->setInputObserver(nullptr);
    ze::Driver::getInstance()->setCommandObserver(nullptr);
    *this = Recorder();
}

void Recorder::setDirectory(const std::string& dir) {
    m_dir = dir;
    installObserver();
}

void Recorder::setKeptDirectory(const std::string& dir) {
    m_keptDir = dir;
    installObserver();
}

// Run after each change to what isOn depends on. Switching the last reason off abandons the level
// being recorded without writing it; call finish first to keep it.
void Recorder::installObserver() {
    auto* touches = ze::TouchDispatcher::getInstance();
    if (!isOn()) {
        touches->setInputObserver(nullptr);
        ze::Driver::getInstance()->setCommandObserver(nullptr);
        m_active = false;
        return;
    }
    ze::Driver::getInstance()->setCommandObserver(
        [this](const std::vector<std::string>& words) { command(words); });
    touches->setInputObserver([this](ze::TouchDispatcher::InputKind kind, int, ze::Vec2 p) {
        using K = ze::TouchDispatcher::InputKind;
        switch (kind) {
            case K::Began:
                input(replay::InputKind::Down, p.x, p.y);
                break;
            case K::Moved:
                input(replay::InputKind::Move, p.x, p.y);
                break;
            case K::Ended:
                input(replay::InputKind::Up, p.x, p.y);
                break;
            case K::Cancelled:
                input(replay::InputKind::Cancel, p.x, p.y);
                break;
            case K::Back:
                input(replay::InputKind::Back);
                break;
        }
    });
}

// Opens the recording of the current level. The order matters: a recording still open is finished
// with its own data before m_replay is replaced, and the random state is set before it is read.
void Recorder::levelStarting() {
    if (!isOn()) return;
    if (m_active) finish();  // a retry makes the next scene before the last one leaves
    DataManager* data = DataManager::getInstance();
    ze::Dictionary* config = data->getCurLevelConfig();
    // Used up by this level even if the checks below decide not to record it, so it cannot leak
    // into a later one.
    if (m_haveStartRandom) {
        m_haveStartRandom = false;
        ze::Random::getInstance()->setState({m_startRandom[0], m_startRandom[1]});
    }
    // A test play's level is no level file: its replay could not be played back.
    if (!config || data->isTestPlay()) return;
    m_replay = replay::Replay();
    m_replay.build = ze::buildId();
    m_replay.level = data->getCurLevel();
    m_replay.levelHash = replay::hashBytes(data->getCurLevelBytes());
    ze::Random::State state = ze::Random::getInstance()->getState();
    m_replay.random[0] = state.s0;
    m_replay.random[1] = state.s1;
    m_replay.coins = DataManager::peekBalance("currency_coin");
    // Notes the balance of each good in the catalogue, lives aside, as the level's starting stock.
    for (const auto& g : zs::Inventory::getInstance()->getCatalogue().goods)
        if (g.itemId != "life_count" && g.itemId != "life_limit")
            m_replay.boosters[g.itemId] = DataManager::peekBalance(g.itemId.c_str());
    m_startFrame = frameNow();
    m_result.clear();
    // Until setScene names the new scene, the old one leaving after a retry matches nothing in
    // sceneLeft and cannot end this recording.
    m_scene = nullptr;
    m_active = true;
}

void Recorder::input(replay::InputKind kind, float x, float y) {
    if (!m_active) return;
    replay::Input in;
    in.step = frameNow() - m_startFrame;
    in.kind = kind;
    in.x = x;
    in.y = y;
    // A touch that does not follow the last one (a finger already down at the level's start)
    // is left out, so that the file keeps its order.
    bool touch = kind == replay::InputKind::Down || kind == replay::InputKind::Move ||
                 kind == replay::InputKind::Up || kind == replay::InputKind::Cancel;
    if (touch) {
        // Works out from the inputs kept so far whether a finger is down. A Down is kept only when
        // none is, the other touches only when one is: after Down, Up a stray Move finds no finger
        // and is dropped. replay::parse refuses a file that breaks this rule.
        bool down = false;
        for (const replay::Input& i : m_replay.inputs) {
            if (i.kind == replay::InputKind::Down) down = true;
            if (i.kind == replay::InputKind::Up || i.kind == replay::InputKind::Cancel)
                down = false;
        }
        if ((kind == replay::InputKind::Down) == down) return;
    }
    m_replay.inputs.push_back(in);
}

// Keeps a driver command as one line, its words joined by single spaces: "coins" and "5" become
// "coins 5".
void Recorder::command(const std::vector<std::string>& words) {
    if (!m_active || words.empty() || !replay::isRecordedCommand(words[0])) return;
    replay::Input in;
    in.step = frameNow() - m_startFrame;
    in.kind = replay::InputKind::Command;
    for (const std::string& w : words) in.command += (in.command.empty() ? "" : " ") + w;
    // The same check that replay::parse makes when it reads the line back.
    std::string why = replay::checkCommand(in.command);
    if (!why.empty()) {
        // Kept, the file could not be read back; left out, the replay may end differently.
        ZLOGW("replay: a driver command is not kept: %s", why.c_str());
        return;
    }
    m_replay.inputs.push_back(in);
}

// May come several times in a level; the last result stands, with the board and score of that
// moment. A null or empty result counts as none, so the level ends as "quit" unless another
// follows.
void Recorder::levelResult(const char* result) {
    if (!m_active) return;
    m_result = result ? result : "";
    captureEnd();
}

// Takes the end from the player state the driver builds. When a part is missing the cJSON lookups
// pass the null along: the board becomes empty, while the score and stars keep their earlier
// values.
void Recorder::captureEnd() {
    cJSON* view = ze::Driver::getInstance()->buildPlayerState();
    const cJSON* board = cJSON_GetObjectItemCaseSensitive(view, "board");
    const cJSON* play = cJSON_GetObjectItemCaseSensitive(view, "play");
    const char* cells = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(board, "cells"));
    // Copied here, as the characters belong to `view` and go with it below.
    m_replay.end.board = cells ? cells : "";
    const cJSON* score = cJSON_GetObjectItemCaseSensitive(play, "score");
    const cJSON* stars = cJSON_GetObjectItemCaseSensitive(play, "stars");
    if (cJSON_IsNumber(score)) m_replay.end.score = static_cast<long long>(score->valuedouble);
    if (cJSON_IsNumber(stars)) m_replay.end.stars = stars->valueint;
    cJSON_Delete(view);
    m_replay.end.coins = DataManager::peekBalance("currency_coin");
    m_replay.end.step = frameNow() - m_startFrame;
}

// While a level is open and has no result, each call takes the state afresh. m_result is left
// empty, so asking does not end the recording or fix its result.
const replay::Replay& Recorder::current() {
    if (m_active) {
        if (m_result.empty()) captureEnd();
        m_replay.end.result = m_result.empty() ? "quit" : m_result;
        uint64_t now = frameNow() - m_startFrame;
        // Inputs may have come since the result was captured, and replay::parse refuses an input
        // later than the end's step.
        if (m_replay.end.step < now) m_replay.end.step = now;
    }
    return m_replay;
}

void Recorder::sceneLeft(const PlayScene* scene) {
    if (m_active && scene && scene == m_scene) finish();
}

// Closes the recording and writes it to each directory set. With capture alone no file is written,
// and the replay stays readable through current.
void Recorder::finish() {
    m_active = false;
    if (m_result.empty()) {
        m_result = "quit";
        captureEnd();
    }
    // Inputs after the captured end (taps on the result dialog) belong to the level too.
    uint64_t last = frameNow() - m_startFrame;
    m_replay.end.result = m_result;
    if (m_replay.end.step < last) m_replay.end.step = last;
    std::string text = replay::toJson(m_replay);
    std::string name =
        replay::fileName(m_replay.level, ze::Clock::get()->epochMillis() / 1000, m_result);
    m_lastFile.clear();
    // A failure in one directory is logged and does not keep the other from getting its copy.
    for (const std::string* dir : {&m_dir, &m_keptDir}) {
        if (dir->empty()) continue;
        std::error_code ec;
        std::filesystem::create_directories(*dir, ec);
        std::string path = (std::filesystem::path(*dir) / name).string();
        // Two levels ended in the same second with the same result: the second gets a number.
        for (int n = 2; std::filesystem::exists(path, ec) && n < 1000; ++n)
            path = (std::filesystem::path(*dir) /
                    (name.substr(0, name.size() - 5) + "-" + std::to_string(n) + ".json"))
                       .string();
        std::string why;
        if (!writeWhole(path, text, &why)) {
            ZLOGE("replay not saved: %s", why.c_str());
            continue;
        }
        ZLOGI("replay of level %d saved to %s (%zu bytes)", m_replay.level, path.c_str(),
              text.size());
        if (m_lastFile.empty()) m_lastFile = path;
        // Compares the member's address, not the path, so the directory given for recording is not
        // thinned out, only the kept one.
        if (dir == &m_keptDir) replay::prune(*dir, kKept);
    }
}
