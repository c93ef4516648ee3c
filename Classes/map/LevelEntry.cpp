/*
 * Makes the level current before testing it, because the availability check and the error text
 * both refer to the data store's current level; a refused level therefore stays selected there.
 */
#include "Classes/map/LevelEntry.h"

#include "Classes/data/DataManager.h"
#include "Classes/host/MobClickCpp.h"
#include "Classes/play/PlayScene.h"
#include "engine/2d/Scene.h"
#include "engine/base/Director.h"

bool startLevel(int level, std::string* error) {
    DataManager* data = DataManager::getInstance();
    data->setCurLevel(static_cast<unsigned>(level));
    if (!data->isCurLevelAvailable()) {
        if (error) *error = data->getLevelLoadError();
        return false;
    }
    data->takeLife(1);
    data->setLastPlayTime();
    umeng::MobClickCpp::startLevel(std::to_string(level).c_str());
    ze::Director::getInstance()->replaceScene(PlayScene::createScene());
    return true;
}
