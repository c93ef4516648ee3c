#include "Classes/dialogs/DialogInfo.h"

#include <cJSON.h>

#include "Classes/play/TargetTipLayer.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/Sprite.h"
#include "engine/runtime/Driver.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace {

// Dialogs opened from a dialog (the lives dialog over the goal or failed dialog) are its
// children: listed after it, as they are drawn above it.
void collectNested(ze::Node* dialog, std::vector<ze::Node*>* out) {
    for (ze::Node* child : dialog->getChildren()) {
        if (dynamic_cast<DialogInfo*>(child) == nullptr) continue;
        out->push_back(child);
        collectNested(child, out);
    }
}
// Dialogs sit on the running scene or on its main layer (the map, the play layer).
void collect(ze::Node* parent, std::vector<ze::Node*>* out, bool recurse) {
    for (ze::Node* child : parent->getChildren()) {
        bool dialog = dynamic_cast<DialogInfo*>(child) != nullptr;
        if (dialog || DialogInfo::isDialogTag(child->getTag())) {
            out->push_back(child);
            collectNested(child, out);
        } else if (recurse) {
            collect(child, out, false);
        }
    }
}
// The phase of a dialog node: its own report, or what the target tip's state says.
DialogInfo::Phase phaseOf(ze::Node* node) {
    if (auto* info = dynamic_cast<DialogInfo*>(node)) return info->getDialogPhase();
    if (auto* tip = dynamic_cast<TargetTipLayer*>(node)) {
        if (tip->isMovingAway()) return DialogInfo::Phase::Out;
        ze::Node* picture = tip->getTipSprite();
        if (picture && picture->getNumberOfRunningActions() > 0) return DialogInfo::Phase::In;
    }
    return DialogInfo::Phase::Open;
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
    if (ze::Scene* scene = ze::Director::getInstance()->getRunningScene())
        collect(scene, &out, true);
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
            cJSON_AddStringToObject(d, "phase", phaseName(phaseOf(node)));
            cJSON_AddItemToArray(list, d);
        }
    });
}
