// The automation driver's view of a level's end: the state field `levelEnd` (see README,
// "Level end").

#include <cJSON.h>

#include <string>
#include <vector>

#include "Classes/board/Box.h"
#include "Classes/play/PlayScene.h"
#include "engine/runtime/Driver.h"

namespace {

void addLevelEnd(cJSON* state) {
    PlayScene* play = PlayScene::running();
    Box* box = play ? play->getBox() : nullptr;
    if (!box) return;
    cJSON* o = cJSON_AddObjectToObject(state, "levelEnd");
    int result = 0;
    for (int tag : {PlayScene::kCompleteTag, PlayScene::kPlayOnTag, PlayScene::kFailedTag})
        if (play->getChildByTag(tag)) {
            result = tag;
            break;
        }
    if (result)
        cJSON_AddNumberToObject(o, "result", result);
    else
        cJSON_AddNullToObject(o, "result");
    int results = 0;
    for (ze::Node* child : play->getChildren()) {
        if (PlayScene::isResultTag(child->getTag())) ++results;
    }
    cJSON_AddNumberToObject(o, "resultCount", results);
    cJSON_AddBoolToObject(o, "bonusStarted", box->getBonusStarted());
    cJSON_AddNumberToObject(o, "bonusBatch", box->getBonusBatch());
    cJSON_AddNumberToObject(o, "shuffleTries", box->getShuffleTries());
    cJSON_AddBoolToObject(o, "canSkip", play->canSkipLevelEnd());
    cJSON_AddBoolToObject(o, "skipping", play->isSkippingLevelEnd());
}

// `skip`: what a tap on the play scene does at the level's end. The answer says whether the
// fast-forward runs (false when the board is still in play or the result is already shown).
bool skipCommand(const std::vector<std::string>& args, cJSON* reply, std::string* error) {
    if (!args.empty()) {
        *error = "usage: skip";
        return false;
    }
    PlayScene* play = PlayScene::running();
    if (!play || !play->getBox()) {
        *error = "skip: no level is being played";
        return false;
    }
    const bool started = play->skipLevelEnd();
    cJSON_AddBoolToObject(reply, "skipped", started);
    cJSON_AddBoolToObject(reply, "skipping", play->isSkippingLevelEnd());
    return true;
}

}  // namespace

void PlayScene::installLevelEndDriver() {
    ze::Driver::getInstance()->addStateProvider("levelEnd", addLevelEnd);
    ze::Driver::getInstance()->addCommand("skip", skipCommand);
}
