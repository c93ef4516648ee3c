#include "Classes/dialogs/DialogInfo.h"

#include <cJSON.h>

#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "engine/base/Director.h"
#include "engine/runtime/Driver.h"

namespace {
constexpr int kPlayLayerTag = 110;

void collect(ze::Node* parent, std::vector<ze::Node*>* out) {
    for (ze::Node* child : parent->getChildren()) {
        bool dialog = dynamic_cast<DialogInfo*>(child) != nullptr;
        if (dialog || DialogInfo::isDialogTag(child->getTag())) out->push_back(child);
        if (child->getTag() == kPlayLayerTag) collect(child, out);
    }
}
}  // namespace

const char* DialogInfo::phaseName(Phase phase) {
    switch (phase) {
        case Phase::In:
            return "in";
        case Phase::Open:
            return "open";
        case Phase::Out:
            return "out";
    }
    return "open";
}

bool DialogInfo::isDialogTag(int tag) {
    return tag == 10 || (tag >= 101 && tag <= 109 && tag != 102);
}

std::vector<ze::Node*> DialogInfo::openDialogs() {
    std::vector<ze::Node*> out;
    if (ze::Scene* scene = ze::Director::getInstance()->getRunningScene()) collect(scene, &out);
    return out;
}

bool DialogInfo::hasOpenDialog() {
    return !openDialogs().empty();
}

void DialogInfo::registerDriverState() {
    ze::Driver::getInstance()->addStateProvider("dialogs", [](cJSON* state) {
        cJSON* list = cJSON_AddArrayToObject(state, "dialogs");
        for (ze::Node* node : openDialogs()) {
            cJSON* d = cJSON_CreateObject();
            cJSON_AddNumberToObject(d, "tag", node->getTag());
            cJSON_AddStringToObject(d, "class", node->getClassName());
            auto* info = dynamic_cast<DialogInfo*>(node);
            cJSON_AddStringToObject(d, "phase",
                                    phaseName(info ? info->getDialogPhase() : Phase::Open));
            cJSON_AddItemToArray(list, d);
        }
    });
}
