/*
 * Makes the running map visible to the engine's driver and lets the driver press its level
 * buttons. A state provider writes a JSON snapshot of the map, and a command scrolls to one level
 * and taps it through the touch dispatcher. Both look the map up afresh through runningMap on each
 * call and keep no pointer to it, so neither is left holding a map whose scene has gone.
 */
#include "Classes/map/MapDriver.h"

#include <cJSON.h>

#include <cmath>
#include <string>

#include "Classes/dialogs/DialogInfo.h"
#include "Classes/map/MapScene.h"
#include "engine/base/Touch.h"
#include "engine/runtime/Driver.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/MenuItem.h"

namespace {

double round3(double v) {
    return std::round(v * 1000.0) / 1000.0;
}

// Writes an explicit null when no map runs, so the field is present either way.
void addMapState(cJSON* state) {
    MapScene* map = MapDriver::runningMap();
    if (!map) {
        cJSON_AddNullToObject(state, "map");
        return;
    }
    cJSON* m = cJSON_AddObjectToObject(state, "map");
    // Heights from the visible bottom: on a frame taller than the design the layer itself sits
    // lower by the visible origin.
    const float base = ze::Director::getInstance()->getVisibleOrigin().y;
    ze::Vec2 scroll = map->getContentLayer()->getPosition();
    scroll.y -= base;
    cJSON* s = cJSON_AddArrayToObject(m, "scroll");
    cJSON_AddItemToArray(s, cJSON_CreateNumber(round3(scroll.x)));
    cJSON_AddItemToArray(s, cJSON_CreateNumber(round3(scroll.y)));
    auto [first, last] = map->getVisibleLevels();
    cJSON* v = cJSON_AddArrayToObject(m, "visibleLevels");
    cJSON_AddItemToArray(v, cJSON_CreateNumber(first));
    cJSON_AddItemToArray(v, cJSON_CreateNumber(last));
    cJSON* b = cJSON_AddArrayToObject(m, "buttons");
    for (int shown : map->getShownStates()) cJSON_AddItemToArray(b, cJSON_CreateNumber(shown));
    cJSON* bounds = cJSON_AddArrayToObject(m, "bounds");
    // The same base is taken off as for scroll, so the two can be compared directly.
    cJSON_AddItemToArray(bounds, cJSON_CreateNumber(round3(map->getLowestY() - base)));
    cJSON_AddItemToArray(bounds, cJSON_CreateNumber(round3(map->getHighestY() - base)));
    cJSON_AddBoolToObject(m, "dragging", map->isDragging());
    cJSON_AddBoolToObject(m, "coasting", map->isCoasting());
    cJSON_AddBoolToObject(m, "springing", map->isSpringing());
    cJSON_AddNumberToObject(m, "velocity", round3(map->getVelocity()));
    cJSON_AddStringToObject(m, "lifeCount", map->getLifeCountText().c_str());
    cJSON_AddStringToObject(m, "lifeTimer", map->getLifeTimerText().c_str());
    cJSON_AddStringToObject(m, "coins", map->getCoinText().c_str());
}

bool levelCommand(const std::vector<std::string>& args, cJSON* reply, std::string* error) {
    if (args.size() != 1) {
        *error = "level: needs a level number (1-250)";
        return false;
    }
    char* end = nullptr;
    // strtol stops at the first character it cannot use, so "12a" leaves end on the 'a' and is
    // refused. An empty text parses as 0, and a number too big for long comes back as the largest
    // long, which the range test refuses.
    long n = std::strtol(args[0].c_str(), &end, 10);
    if (args[0].empty() || *end != '\0' || n < 1 || n > MapScene::kLevelCount) {
        *error = "level: needs a level number (1-250), not '" + args[0] + "'";
        return false;
    }
    MapScene* map = MapDriver::runningMap();
    if (!map) {
        *error = "level: the map is not running";
        return false;
    }
    if (map->isCovered() || DialogInfo::hasOpenDialog()) {
        *error = "level: a dialog covers the map";
        return false;
    }
    ze::MenuItemSprite* button = map->getLevelButton(static_cast<int>(n));
    if (!button || !button->isEnabled()) {
        *error = "level: level " + args[0] + " is locked";
        return false;
    }
    ze::Size win = ze::Director::getInstance()->getWinSize();
    // Content height that brings the button to mid-screen: with a window 960 high and a button at
    // 700 it is 480 - 700 = -220. The clamp keeps it within the map's bounds, so buttons near
    // either end stay off centre and the press point has to be read after the scroll.
    float y = win.height * 0.5f - button->getPositionY();
    y = std::fmax(map->getLowestY(), std::fmin(map->getHighestY(), y));
    map->scrollContentTo(y);
    map->updateCulling();
    ze::Vec2 at = button->getParent()->convertToWorldSpace(button->getPosition());
    auto* touches = ze::TouchDispatcher::getInstance();
    // Press and release use the same touch id and the same point, so the pair is a tap with no
    // drag in it.
    touches->touchBegan(0, at);
    if (ze::Runtime::getInstance()->isHeadless()) ze::Runtime::getInstance()->step();
    touches->touchEnded(0, at);
    cJSON_AddNumberToObject(reply, "level", static_cast<double>(n));
    cJSON* p = cJSON_AddArrayToObject(reply, "position");
    cJSON_AddItemToArray(p, cJSON_CreateNumber(round3(at.x)));
    cJSON_AddItemToArray(p, cJSON_CreateNumber(round3(at.y)));
    return true;
}

}  // namespace

MapScene* MapDriver::runningMap() {
    ze::Scene* scene = ze::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    // Only direct children of the scene are searched, which is where createScene puts the map.
    for (ze::Node* child : scene->getChildren())
        if (auto* map = dynamic_cast<MapScene*>(child)) return map;
    return nullptr;
}

void MapDriver::install() {
    ze::Driver* driver = ze::Driver::getInstance();
    driver->addStateProvider("map", addMapState);
    driver->addCommand("level", levelCommand);
}
