#include "Classes/map/LevelEntry.h"

#include "Classes/data/DataManager.h"
#include "Classes/host/MobClickCpp.h"
#include "Classes/map/MapScene.h"
#include "engine/2d/Layer.h"
#include "engine/2d/Scene.h"
#include "engine/base/Director.h"
#include "engine/media/LabelTTF.h"

namespace {
// Until the board lands: a plain screen naming the level; the back key returns to the map.
class LevelPlaceholder : public ze::LayerColor {
  public:
    const char* getClassName() const override { return "LevelPlaceholder"; }
    bool init() override {
        if (!ze::LayerColor::initWithColor(ze::Color4B{40, 90, 60, 255})) return false;
        setKeypadEnabled(true);
        ze::Size win = ze::Director::getInstance()->getWinSize();
        std::string text = "Level " + std::to_string(DataManager::getInstance()->getCurLevel());
        if (ze::LabelTTF* label = ze::LabelTTF::create(text, "DR_Agu.ttf", 60)) {
            label->setPosition(win.width * 0.5f, win.height * 0.5f);
            addChild(label);
        }
        return true;
    }
    void keyBackClicked() override {
        ze::Director::getInstance()->replaceScene(MapScene::createScene());
    }
};
}  // namespace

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
    ze::Scene* scene = ze::Scene::create();
    if (auto* layer = ze::createWithInit<LevelPlaceholder>()) scene->addChild(layer, 0, 110);
    ze::Director::getInstance()->replaceScene(scene);
    return true;
}
