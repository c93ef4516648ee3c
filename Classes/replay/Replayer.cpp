/*
 * Plays a recorded level back through the game's own touch, key, runtime and driver entry points
 * and tells whether it ended as it did when recorded. start() checks the file against this build
 * and level, sets the inventory and random state, starts the level and hooks itself into the
 * director's frames. After each frame step the hook gives the inputs that have come due, until the
 * recorded end step is reached. Then finish() compares the end the Recorder captured in this run
 * with the one in the file. Steps are counted from the Recorder's start frame, so both sides share
 * one count. A replay begins from the driver's "replay" command or from the path given to
 * install().
 */
#include "Classes/replay/Replayer.h"

#include <cJSON.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "Classes/data/DataManager.h"
#include "Classes/play/PlayScene.h"
#include "Classes/replay/Recorder.h"
#include "engine/actions/Actions.h"
#include "engine/base/BuildId.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/Touch.h"
#include "engine/runtime/Driver.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "services/inventory/Inventory.h"

namespace {

constexpr int kRingZ = 100000;  // above every layer of the play scene and its dialogs

// Brings an inventory balance to `target` exactly.
bool setBalance(const std::string& itemId, long long target, std::string* error) {
    zs::Inventory* inv = zs::Inventory::getInstance();
    zs::InventoryError e;
    int now = inv->getBalance(itemId.c_str(), &e);
    if (e.code != zs::InventoryError::Code::None) {
        *error = itemId + ": " + e.message;
        return false;
    }
    bool ok = target >= now ? inv->give(itemId.c_str(), static_cast<int>(target - now), &e)
                            : inv->take(itemId.c_str(), static_cast<int>(now - target), &e);
    if (!ok) *error = itemId + ": " + e.message;
    return ok;
}

}  // namespace

// The instance lives until the program exits, so the hooks that hold its pointer can outlast a
// single replay.
Replayer* Replayer::getInstance() {
    static Replayer instance;
    return &instance;
}

bool Replayer::start(const std::string& path, bool force, std::string* error) {
    // Refusing here also protects dispatchDue(), which holds a reference into m_replay's inputs
    // while it runs a command; a second start would replace that list under it.
    if (m_playing) {
        *error = "a replay is playing already";
        return false;
    }
    replay::Replay r;
    if (!replay::readFile(path, &r, error)) return false;
    DataManager* data = DataManager::getInstance();
    std::string why;
    if (!data->checkLevel(r.level, &why)) {
        *error = "replay refused: " + why;
        return false;
    }
    // The level has to be made current before its config and bytes can be read for the checks
    // below, so the old number is kept and put back when one of them refuses.
    unsigned before = static_cast<unsigned>(data->getCurLevel());
    data->setCurLevel(static_cast<unsigned>(r.level));
    if (!data->getCurLevelConfig()) {
        data->setCurLevel(before);
        *error = "replay refused: level " + std::to_string(r.level) + " cannot be read";
        return false;
    }
    // The hash is taken from the bytes of the level just made current, so this must come after
    // setCurLevel(). m_forced is filled in here and later marks the summary.
    std::string mismatch = replay::checkMatch(
        r, ze::buildId(), replay::hashBytes(data->getCurLevelBytes()), force, &m_forced);
    if (!mismatch.empty()) {
        data->setCurLevel(before);
        *error = "replay refused: " + mismatch;
        return false;
    }
    // The inventory the level started with, and a life to start it.
    if (!setBalance("currency_coin", r.coins, error)) return false;
    for (const auto& [item, count] : r.boosters)
        if (!setBalance(item, count, error)) return false;
    // The recording holds no life count, so lives are raised just when there are none: 0 becomes
    // 1, while 3 stays 3.
    if (DataManager::peekBalance("life_count") < 1 && !setBalance("life_count", 1, error))
        return false;
    data->flushCoins();
    ze::NotificationCenter::getInstance()->postNotification("CoinNumberChanged");

    // Capture and the recorded random state are set before the level starts, so that its first
    // random draws can already follow the recording. If the level does not start, capture is
    // turned off again.
    Recorder* rec = Recorder::getInstance();
    rec->setCapture(true);
    rec->setStartRandom(r.random[0], r.random[1]);
    if (!PlayScene::startLevel(r.level, error)) {
        rec->setCapture(false);
        return false;
    }
    // The replay is kept from here on; r is moved from and must not be read below this line.
    m_replay = std::move(r);
    m_name = std::filesystem::path(path).filename().string();
    m_next = 0;
    m_playing = true;
    m_finished = false;
    m_matched = false;
    m_summary.clear();
    if (m_forced)
        ZLOGW("replay %s was recorded by build %s, not this one (%s): played as forced",
              m_name.c_str(), m_replay.build.c_str(), ze::buildId());
    m_playback = replay::Playback();
    applyPlayback();
    // Space pauses, Right plays one move and any other key the hook gets goes to fast-forward. The
    // step of the next lift goes along with the press, because a single move ends where the finger
    // leaves the board. finish() takes the hook away.
    ze::TouchDispatcher::getInstance()->setKeyHook([this](ze::TouchDispatcher::Key key) {
        using K = ze::TouchDispatcher::Key;
        m_playback.press(key == K::Space   ? replay::Playback::Key::Pause
                         : key == K::Right ? replay::Playback::Key::StepMove
                                           : replay::Playback::Key::Fast,
                         nextUp());
        applyPlayback();
        ZLOGI("replay: %s at step %llu",
              m_playback.steps() == 0                              ? "paused"
              : m_playback.steps() == replay::Playback::kFastSteps ? "fast-forward"
              : key == K::Right                                    ? "playing one move"
                                                                   : "playing",
              static_cast<unsigned long long>(stepNow()));
        return true;
    });
    // Inputs recorded with step 0 came before the first step, so they are given now, before the
    // after-frame hook has run once.
    dispatchDue(0);
    // This hook stays set after the replay ends; afterStep() then returns at once because
    // m_playing is false.
    ze::Director::getInstance()->setAfterFrameHook([this] { afterStep(); });
    return true;
}

// Gives, in file order, the waiting inputs whose step is at or before the one reached. With inputs
// at 12, 15 and 18 and step 15 reached, the first two go out and m_next stays on the third.
void Replayer::dispatchDue(uint64_t step) {
    auto* touches = ze::TouchDispatcher::getInstance();
    ze::Runtime* runtime = ze::Runtime::getInstance();
    while (m_next < m_replay.inputs.size() && m_replay.inputs[m_next].step <= step) {
        // The index moves on before the input is given, so an input is not given twice even if
        // handling it leads back here.
        const replay::Input& in = m_replay.inputs[m_next++];
        ze::Vec2 p(in.x, in.y);
        showTouch(in.kind, in.x, in.y);
        switch (in.kind) {
            case replay::InputKind::Down:
                // Touches all go in as finger 0, since a replay file holds one finger at a time.
                touches->touchBegan(0, p);
                break;
            case replay::InputKind::Move:
                touches->touchMoved(0, p);
                break;
            case replay::InputKind::Up:
                touches->touchEnded(0, p);
                break;
            case replay::InputKind::Cancel:
                touches->touchCancelled(0, p);
                break;
            case replay::InputKind::Back:
                touches->dispatchKeyBackClicked();
                break;
            case replay::InputKind::Background:
                runtime->enterBackground();
                break;
            case replay::InputKind::Foreground:
                runtime->enterForeground();
                break;
            case replay::InputKind::Command: {
                // As the driver ran it then; an error now (a real clock that cannot be moved
                // in the window) is told and the replay goes on.
                bool quit = false;
                std::string reply = ze::Driver::getInstance()->execute(in.command, &quit);
                // rfind with position 0 tests just the start of the reply, so an "error" further
                // inside it does not count as a failure.
                if (reply.rfind("{\"error\"", 0) == 0)
                    ZLOGW("replay: \"%s\" at step %llu: %s", in.command.c_str(),
                          static_cast<unsigned long long>(in.step), reply.c_str());
                break;
            }
        }
    }
}

// Marks the replayed finger on screen for someone watching; it has no part in what the game
// receives. A headless run draws nothing.
void Replayer::showTouch(replay::InputKind kind, float x, float y) {
    if (ze::Runtime::getInstance()->isHeadless()) return;
    ze::Scene* scene = ze::Director::getInstance()->getRunningScene();
    switch (kind) {
        case replay::InputKind::Down: {
            // A ring still held from an earlier touch is removed first, so that two are not shown
            // as held at once.
            if (m_ring) m_ring->removeFromParent();
            m_ring = nullptr;
            if (!scene) return;
            ze::Sprite* ring = ze::Sprite::createWithSpriteFrameName("select_ring.png");
            if (!ring) return;  // the picture is missing: the touches go unmarked
            ring->setScale(0.6f);
            ring->setPosition(scene->convertToNodeSpace(ze::Vec2(x, y)));
            scene->addChild(ring, kRingZ);
            m_ring = ring;
            break;
        }
        case replay::InputKind::Move:
            // The ring's own parent is used, not the running scene, because the scene may have
            // changed since the finger went down.
            if (m_ring && m_ring->getParent())
                m_ring->setPosition(m_ring->getParent()->convertToNodeSpace(ze::Vec2(x, y)));
            break;
        case replay::InputKind::Up:
        case replay::InputKind::Cancel:
            if (m_ring && m_ring->getParent())
                m_ring->runAction(
                    ze::Sequence::create({ze::FadeOut::create(0.3f), ze::RemoveSelf::create()}));
            // Letting go of the ring now leaves it to fade and remove itself. A new touch within
            // those 0.3 seconds gets its own ring and does not cut the fade short.
            m_ring = nullptr;
            break;
        default:
            break;
    }
}

uint64_t Replayer::stepNow() const {
    return ze::Director::getInstance()->getTotalFrames() - Recorder::getInstance()->getStartFrame();
}

// Looks from the first input not yet given for the step where the finger is lifted or the touch
// cancelled. With a down at 12, a move at 15 and an up at 18 still waiting it returns 18; with no
// lift left it returns kNoStop.
uint64_t Replayer::nextUp() const {
    for (size_t i = m_next; i < m_replay.inputs.size(); ++i)
        if (m_replay.inputs[i].kind == replay::InputKind::Up ||
            m_replay.inputs[i].kind == replay::InputKind::Cancel)
            return m_replay.inputs[i].step;
    return replay::Playback::kNoStop;
}

// Must be called after every change to m_playback, since the director keeps its own copy of the
// speed and the cap.
void Replayer::applyPlayback() {
    ze::Director* director = ze::Director::getInstance();
    director->setStepsPerFrame(m_playback.steps());
    uint64_t cap = m_playback.cap(stepNow());
    // The cap is narrowed to unsigned just when it is below kNoStepCap; a larger 64-bit value
    // means no cap and would otherwise be cut to some small number.
    director->setFrameStepCap(cap < ze::Director::kNoStepCap ? static_cast<unsigned>(cap)
                                                             : ze::Director::kNoStepCap);
}

void Replayer::afterStep() {
    if (!m_playing) return;
    uint64_t step = stepNow();
    // The end is tested before the inputs, so nothing more is dispatched once the recorded end
    // step has been reached.
    if (step >= m_replay.end.step) {
        finish();
        return;
    }
    // Inputs go before the playback's own update, so if it pauses at this step, what was due by
    // now has already been given.
    dispatchDue(step);
    unsigned before = m_playback.steps();
    m_playback.stepped(step);
    applyPlayback();
    // Logs the change to paused once, not again while it stays paused.
    if (before != 0 && m_playback.steps() == 0)
        ZLOGI("replay: paused at step %llu", static_cast<unsigned long long>(step));
}

void Replayer::finish() {
    m_playing = false;
    m_finished = true;
    // The game after the replay runs at its own speed, and the keys are its own again.
    ze::TouchDispatcher::getInstance()->setKeyHook({});
    if (m_ring) m_ring->removeFromParent();
    m_ring = nullptr;
    ze::Director::getInstance()->setStepsPerFrame(1);
    ze::Director::getInstance()->setFrameStepCap(ze::Director::kNoStepCap);
    const replay::Replay& here = Recorder::getInstance()->current();
    const replay::End& a = here.end;
    const replay::End& b = m_replay.end;
    std::vector<std::string> diffs;
    if (a.result != b.result)
        diffs.push_back("result " + a.result + " here, " + b.result + " recorded");
    if (a.score != b.score)
        diffs.push_back("score " + std::to_string(a.score) + " here, " + std::to_string(b.score) +
                        " recorded");
    if (a.stars != b.stars)
        diffs.push_back("stars " + std::to_string(a.stars) + " here, " + std::to_string(b.stars) +
                        " recorded");
    if (a.coins != b.coins)
        diffs.push_back("coins " + std::to_string(a.coins) + " here, " + std::to_string(b.coins) +
                        " recorded");
    if (a.board != b.board) {
        // Finds the first character that differs, or the end of the shorter text if one is the
        // beginning of the other. A difference at character 15 is told as cell 2, from 15 / 7.
        size_t at = 0;
        while (at < a.board.size() && at < b.board.size() && a.board[at] == b.board[at]) ++at;
        diffs.push_back("board differs from cell " + std::to_string(at / 7));
    }
    m_matched = diffs.empty();
    Recorder::getInstance()->setCapture(false);
    char head[256];
    // The figures are the recorded ones; what this run reached instead shows up in the
    // differences. A result text too long for the buffer is cut, not written past its end.
    std::snprintf(head, sizeof head, "level %d %s, score %lld, %d stars, coins %lld, %llu steps",
                  m_replay.level, b.result.c_str(), b.score, b.stars, b.coins,
                  static_cast<unsigned long long>(b.step));
    m_summary = "replay " + m_name + ": " + head +
                (m_forced ? " (forced: recorded by build " + m_replay.build + ")" : "");
    if (m_matched) {
        m_summary += ": same end";
    } else {
        m_summary += ": DIFFERENT END (";
        for (size_t i = 0; i < diffs.size(); ++i) m_summary += (i ? "; " : "") + diffs[i];
        m_summary += ")";
    }
    ZLOGI("%s", m_summary.c_str());
    if (m_quitAtEnd) {
        std::printf("%s\n", m_summary.c_str());
        std::fflush(stdout);
        // The exit code tells a calling script the outcome: 0 for the same end, 1 for a different
        // one, and 2, set in install(), for a replay that did not start.
        ze::Runtime::getInstance()->setExitCode(m_matched ? 0 : 1);
        ze::Runtime::getInstance()->requestQuit();
    }
}

void Replayer::install(const std::string& path, bool force) {
    ze::Driver::getInstance()->addCommand(
        "replay", [](const std::vector<std::string>& args, cJSON* reply, std::string* error) {
            bool forced = args.size() == 2 && args[1] == "--force";
            if (args.empty() || (args.size() == 2 && !forced) || args.size() > 2) {
                *error = "replay: FILE [--force]";
                return false;
            }
            Replayer* p = getInstance();
            if (!p->start(args[0], forced, error)) return false;
            ze::Runtime* runtime = ze::Runtime::getInstance();
            // The command runs the whole replay before it replies, stepping the runtime itself.
            // The loop also stops when the runtime has no further step, and m_finished then tells
            // the two cases apart.
            while (p->isPlaying() && runtime->step()) {
            }
            if (!p->isFinished()) {
                *error = "replay: the run ended before the replay did";
                return false;
            }
            cJSON_AddBoolToObject(reply, "same", p->matched());
            cJSON_AddBoolToObject(reply, "forced", p->m_forced);
            cJSON_AddStringToObject(reply, "summary", p->summary().c_str());
            return true;
        });
    // Without a path just the driver command is installed, and a replay run through it does not
    // quit the game at its end.
    if (path.empty()) return;
    Replayer* p = getInstance();
    p->setQuitAtEnd(true);
    std::string error;
    if (!p->start(path, force, &error)) {
        std::printf("replay %s: %s\n", path.c_str(), error.c_str());
        std::fflush(stdout);
        ZLOGE("%s", error.c_str());
        ze::Runtime::getInstance()->setExitCode(2);
        ze::Runtime::getInstance()->requestQuit();
    }
}
