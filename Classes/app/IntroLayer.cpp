/*
 * Builds the splash scene and loads the shared sprite sheets into the texture and frame caches.
 * Everything is loaded inside init(), so the sheets that could be read are in the caches when
 * createScene() returns, and GameApp relies on this when it starts a level directly. A delayed
 * action then asks the stored factory for the next scene and fades to it.
 */
#include "Classes/app/IntroLayer.h"

#include <string>
#include <vector>

#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace {
IntroLayer::SceneFactory& nextSceneFactory() {
    static IntroLayer::SceneFactory factory;
    return factory;
}
}  // namespace

// Each name stands for a .png and a .plist. The list must fill kSheetCount: a missing entry would
// be a null pointer, from which loadTexture() would build a string.
const char* const IntroLayer::kSheets[kSheetCount] = {"UI",   "UI2",  "UI3",   "UI4",    "UI5",
                                                      "shop", "help", "fruit", "fruit2", "fruit3"};

ze::Scene* IntroLayer::createScene() {
    ze::Scene* scene = ze::Scene::create();
    IntroLayer* layer = IntroLayer::create();
    if (layer) scene->addChild(layer);
    return scene;
}

IntroLayer* IntroLayer::create() {
    return ze::createWithInit<IntroLayer>();
}

// A visible area of 852 x 1515 has a ratio of about 1.778 and gets the tall picture; 852 x 1136,
// at 1.333, gets the other. A width of zero is tested first to avoid the division.
const char* IntroLayer::splashFileFor(float visibleWidth, float visibleHeight) {
    if (visibleWidth > 0 && visibleHeight / visibleWidth >= 1.775f) return "Default-568h@2x.png";
    return "Default-Portrait.png";
}

bool IntroLayer::init() {
    if (!ze::Layer::init()) return false;
    auto* director = ze::Director::getInstance();
    ze::Size visible = director->getVisibleSize();
    ze::Vec2 origin = director->getVisibleOrigin();

    if (ze::Sprite* splash = ze::Sprite::create(splashFileFor(visible.width, visible.height))) {
        splash->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
        splash->setPosition(origin + ze::Vec2(visible.width * 0.5f, visible.height * 0.5f));
        ze::Size pic = splash->getContentSize();
        if (pic.width > 0 && pic.height > 0) {
            // Picks the larger of the two scales so the picture covers the whole area and may
            // overflow on one axis: a 400 x 800 picture in 800 x 1000 is scaled by 2 to 800 x
            // 1600.
            bool wider = visible.width / visible.height >= pic.width / pic.height;
            splash->setScale(wider ? visible.width / pic.width : visible.height / pic.height);
        }
        addChild(splash, 100);
    } else {
        ZLOGE("splash picture missing");
    }
    loadTexture();
    return true;
}

void IntroLayer::loadTexture() {
    // Sheets ship as PNG atlases with their frame lists; nothing is encrypted.
    auto* textures = ze::TextureCache::getInstance();
    auto* frames = ze::SpriteFrameCache::getInstance();
    std::vector<std::string> pictures;
    for (const char* sheet : kSheets) pictures.push_back(std::string(sheet) + ".png");
    textures->preloadImages(pictures);  // decoded side by side; the loop below finds them cached
    for (const char* sheet : kSheets) {
        std::string textureFile = std::string(sheet) + ".png";
        std::string plist = std::string(sheet) + ".plist";
        textures->addImage(textureFile);
        ze::Texture2D* texture = textures->textureForKey(textureFile);
        if (!texture) {
            ZLOGE("sprite sheet %s could not be loaded", sheet);
            // One missing sheet does not stop the others from loading.
            continue;
        }
        frames->addSpriteFramesWithFile(plist, texture);
    }
    // The delay is queued after the loading loop, so the two seconds do not include the time spent
    // loading.
    runAction(ze::Sequence::create(
        {ze::DelayTime::create(2.0f), ze::CallFunc::create([this] { onLoadTextureEnd(); })}));
}

void IntroLayer::onLoadTextureEnd() {
    // Looked up only now, so the factory may be set after the scene was created, as long as the
    // delay has not ended.
    SceneFactory& factory = nextSceneFactory();
    if (!factory) {
        ZLOGW("no scene to hand over to after loading");
        return;
    }
    // A factory that returns null leaves the splash on screen.
    if (ze::Scene* next = factory()) ze::Director::getInstance()->replaceSceneWithFade(next, 1.0f);
}

void IntroLayer::setNextSceneFactory(SceneFactory factory) {
    nextSceneFactory() = std::move(factory);
}
