/*
 * Gives the driver two commands: one opens a dialog by name on the running scene, the other finds
 * a button by its picture and reports where it is. Opening checks the arguments, picks a parent
 * and makes sure the tag is free before it creates anything. On a play scene, pause, help and quit
 * go through the scene's own methods, which add the dialog themselves; the rest are created here
 * and added at the end. Both commands either fill the reply and return true, or set the error text
 * and return false.
 */
#include "Classes/dialogs/DialogDriver.h"

#include <cJSON.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/data/DataManager.h"
#include "Classes/dialogs/GiftLayer.h"
#include "Classes/dialogs/HelpLayer.h"
#include "Classes/dialogs/LevelCompleteLayer.h"
#include "Classes/dialogs/LevelFailedLayer.h"
#include "Classes/dialogs/LevelProgressLayer.h"
#include "Classes/dialogs/PauseLayer.h"
#include "Classes/dialogs/QuitLayer.h"
#include "Classes/dialogs/SettingLayer.h"
#include "Classes/map/MapDriver.h"
#include "Classes/map/MapScene.h"
#include "Classes/play/PlayScene.h"
#include "engine/nodes/Sprite.h"
#include "engine/runtime/Driver.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/MenuItem.h"

namespace {

constexpr int kPlayLayerTag = 110;

// Takes one to nine digits and nothing else, so the largest value, 999999999, fits a 32-bit
// unsigned. A sign, a space or a tenth digit fails and leaves `out` untouched.
bool parseCount(const std::string& s, unsigned* out) {
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *out = static_cast<unsigned>(std::strtoul(s.c_str(), nullptr, 10));
    return true;
}

bool cmdDialog(const std::vector<std::string>& a, cJSON* reply, std::string* error) {
    static const char* kUsage =
        "dialog: NAME is complete [SCORE GOAL], failed [REASON], playon [REASON], pause, quit, "
        "help, gift or settings; REASON is moves, time or nomoves";
    if (a.empty()) {
        *error = kUsage;
        return false;
    }
    ze::Scene* scene = ze::Director::getInstance()->getRunningScene();
    if (!scene) {
        *error = "dialog: no scene is running";
        return false;
    }
    // The parent is the play layer if there is one, then the running map, then the scene itself.
    // `play` stays null unless that parent is a PlayScene, and this decides below who opens pause,
    // help and quit.
    ze::Node* parent = scene->getChildByTag(kPlayLayerTag);
    if (!parent) parent = MapDriver::runningMap();
    if (!parent) parent = scene;
    auto* play = dynamic_cast<PlayScene*>(parent);
    const std::string& name = a[0];
    const bool withReason = name == "failed" || name == "playon";
    // "complete" is left out here because its own branch checks its count. The reason dialogs take
    // one extra word, the others none: "pause now" fails with the usage text.
    if ((name != "complete" && !withReason && a.size() > 1) || (withReason && a.size() > 2)) {
        *error = kUsage;
        return false;
    }
    // Why the level ended, for the failed and play-on dialogs (none said by default).
    LevelEndReason reason = LevelEndReason::None;
    if (withReason && a.size() == 2) {
        if (a[1] == "moves") {
            reason = LevelEndReason::OutOfMoves;
        } else if (a[1] == "time") {
            reason = LevelEndReason::OutOfTime;
        } else if (a[1] == "nomoves") {
            reason = LevelEndReason::NoMoves;
        } else {
            *error = kUsage;
            return false;
        }
    }
    struct Entry {
        const char* name;
        int tag, z;
    };
    // Tag and z-order for each name. A name that is not in this table is refused below, so the
    // last branch of the creation chain is reached for "settings" alone.
    static const Entry kEntries[] = {
        {"complete", LevelCompleteLayer::kTag, LevelCompleteLayer::kZOrder},
        {"failed", LevelFailedLayer::kTag, LevelFailedLayer::kZOrder},
        {"playon", LevelProgressLayer::kTag, LevelProgressLayer::kZOrder},
        {"pause", PauseLayer::kTag, PauseLayer::kZOrder},
        {"quit", QuitLayer::kTag, 4},
        {"help", HelpLayer::kTag, HelpLayer::kZOrder},
        {"gift", GiftLayer::kTag, 40},
        {"settings", SettingLayer::kTag, 40},
    };
    const Entry* entry = nullptr;
    for (const Entry& e : kEntries)
        if (name == e.name) entry = &e;
    if (!entry) {
        *error = kUsage;
        return false;
    }
    // The check goes by tag, not by class, so two dialogs that share a tag keep each other out. It
    // must come before the play scene's methods are called: an older dialog under the tag would
    // otherwise be found afterwards and reported as the new one.
    if (parent->getChildByTag(entry->tag)) {
        *error = "dialog: a child with tag " + std::to_string(entry->tag) + " is already open";
        return false;
    }
    ze::Node* dialog = nullptr;
    if (name == "complete") {
        // The name counts as an argument, so the valid sizes are 1 and 3: "complete 500" has size
        // 2 and fails.
        if (a.size() != 1 && a.size() != 3) {
            *error = "dialog complete: give both SCORE and GOAL, or neither";
            return false;
        }
        if (a.size() == 3) {
            unsigned score = 0, goal = 0;
            // Both numbers are parsed before either is stored, so a bad GOAL does not leave a new
            // SCORE behind.
            if (!parseCount(a[1], &score) || !parseCount(a[2], &goal)) {
                *error = "dialog complete: SCORE and GOAL are whole numbers below 10^9";
                return false;
            }
            // Stored before the dialog is created, so that the values are in place while it builds
            // itself. Without numbers the current score and goal stay as they are.
            DataManager::getInstance()->setCurLevelScore(score);
            DataManager::getInstance()->setCurLevelGoal(goal);
        }
        dialog = LevelCompleteLayer::create();
    } else if (name == "failed") {
        dialog = LevelFailedLayer::create(reason);
    } else if (name == "playon") {
        dialog = LevelProgressLayer::create(reason);
    } else if (name == "pause" && play) {
        play->onPause();  // the pause button's own path (refused while the board is busy)
        // onPause() returns nothing to go by, so whether it worked is read from the parent: a
        // child under the tag means the dialog opened.
        dialog = parent->getChildByTag(entry->tag);
        if (!dialog) {
            *error = "dialog pause: the play scene did not open it (the board is busy)";
            return false;
        }
    } else if (name == "pause") {
        dialog = PauseLayer::create();
    } else if (name == "help" && play) {
        play->onHelp();  // the help button's own path (refused under a result dialog)
        dialog = parent->getChildByTag(entry->tag);
        if (!dialog) {
            *error = "dialog help: the play scene did not open it (a result dialog is open)";
            return false;
        }
    } else if (name == "help") {
        dialog = HelpLayer::create();
    } else if (name == "quit" && play) {
        play->openQuitDialog();  // as the back key opens it: a timed level's clock stops
        // A refusal has no message of its own here; the null falls through to the general error
        // below.
        dialog = parent->getChildByTag(entry->tag);
    } else if (name == "quit") {
        dialog = QuitLayer::create();
    } else if (name == "gift") {
        dialog = GiftLayer::create();
    } else {
        dialog = SettingLayer::create();
    }
    if (!dialog) {
        *error = "dialog: " + name + " could not be made";
        return false;
    }
    // Dialogs opened by the play scene already have a parent and keep the place it gave them. The
    // ones made here still need adding, with the table's z-order and tag.
    if (!dialog->getParent()) {
        dialog->setPosition({0, 0});
        parent->addChild(dialog, entry->z, entry->tag);
    }
    cJSON_AddStringToObject(reply, "dialog", dialog->getClassName());
    cJSON_AddNumberToObject(reply, "tag", entry->tag);
    return true;
}

// A node is shown only if it and its whole chain of parents are visible, so a button in a hidden
// panel does not count.
bool shownOnScreen(const ze::Node* node) {
    for (; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

// Menu items whose normal image shows `frame` (by its picture's name), in drawing order.
void findButtons(ze::Node* node, const std::string& frame, std::vector<ze::MenuItem*>* out) {
    for (ze::Node* child : node->getChildren()) {
        if (auto* item = dynamic_cast<ze::MenuItemSprite*>(child)) {
            auto* image = dynamic_cast<ze::Sprite*>(item->getNormalImage());
            std::string name = image ? image->getDisplayFrameName() : "";
            // Only the part after the last slash is compared: "ui/button_close.png" matches
            // "button_close.png".
            size_t slash = name.find_last_of('/');
            if (slash != std::string::npos) name = name.substr(slash + 1);
            if (name == frame && item->isEnabled() && shownOnScreen(item)) out->push_back(item);
        }
        // The search also goes into the children of a menu item, and adds the item before them.
        // cmdLocate relies on this order when it takes the last match as the top one.
        findButtons(child, frame, out);
    }
}

bool cmdLocate(const std::vector<std::string>& a, cJSON* reply, std::string* error) {
    if (a.size() != 1) {
        *error = "locate: needs the picture name of a button, e.g. button_close.png";
        return false;
    }
    ze::Scene* scene = ze::Director::getInstance()->getRunningScene();
    std::vector<ze::MenuItem*> found;
    if (scene) findButtons(scene, a[0], &found);
    if (found.empty()) {
        *error = "locate: no button showing " + a[0] + " is on screen";
        return false;
    }
    // The one drawn last is the one on top.
    ze::MenuItem* item = found.back();
    ze::Size s = item->getContentSize();
    // The centre is given in the item's own coordinates and converted through its parents. While a
    // panel is still sliding, the result is the position at this moment, so a tap should wait
    // until the dialog is open.
    ze::Vec2 centre = item->convertToWorldSpace({s.width * 0.5f, s.height * 0.5f});
    // Rounds to one decimal: 123.456 becomes 1234.56, then 1235, then 123.5.
    cJSON_AddNumberToObject(reply, "x", std::round(centre.x * 10) / 10);
    cJSON_AddNumberToObject(reply, "y", std::round(centre.y * 10) / 10);
    // A count above 1 tells the caller that other buttons show the same picture and that the
    // position belongs to the last one.
    cJSON_AddNumberToObject(reply, "count", static_cast<double>(found.size()));
    return true;
}

}  // namespace

void DialogDriver::install() {
    ze::Driver::getInstance()->addCommand("dialog", cmdDialog);
    ze::Driver::getInstance()->addCommand("locate", cmdLocate);
}
