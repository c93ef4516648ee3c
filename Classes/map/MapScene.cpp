/*
 * Builds the scrolling level map with a fixed HUD over it and ties both to the progress, lives and
 * coins kept by DataManager. The pictures, clouds, level buttons and indicator live in one content
 * layer that scrolls, while HUD pieces and dialogs are children of the scene layer and stay put.
 * The build order matters: initMap sets the scale and height that initLevelItems places buttons
 * with, and initMenuUI attaches the menu which that step filled. onEnter then centres the current
 * level, unlocks the next one after a win and offers the daily gift. Dialogs are recognised by
 * their child tags, which the button handlers and the back key check before acting.
 */
#include "Classes/map/MapScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Classes/data/DataManager.h"
#include "Classes/data/TimeUtils.h"
#include "Classes/dialogs/BuyLife.h"
#include "Classes/dialogs/DialogInfo.h"
#include "Classes/dialogs/GameText.h"
#include "Classes/dialogs/GiftLayer.h"
#include "Classes/dialogs/SettingLayer.h"
#include "Classes/host/AdUtilsAndroid.h"
#include "Classes/host/JniUtils.h"
#include "Classes/map/LevelGoalLayer.h"
#include "Classes/ui/GuardedMenu.h"
#include "Classes/ui/NumberChangeTo.h"
#include "Classes/ui/UIUtils.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/ReportOnce.h"
#include "engine/base/Value.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Random.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/text/LabelBMFont.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "services/host/MessageBox.h"

namespace {
// Multiplied by the map scale, this turns a configured position into content coordinates.
// initLevelItems divides its fallback height by the same product, so the two cancel and a level
// halfway through the list lands at half the map height.
constexpr float kPositionFactor = 1.0667f;
const char* const kUnsavedText =
    "Your progress cannot be saved this time. You can play on: what you win is kept until the "
    "game closes.";
// Scheduling and unscheduling must use the same key, or the countdown would keep running after the
// lives are full.
const char* const kLifeTimerKey = "MapScene::updateLifeUI";

// Falls back to an empty sprite when the frame is missing, so callers can measure, place and
// parent the result without a null check.
ze::Sprite* frameSprite(const char* name) {
    ze::Sprite* s = ze::Sprite::createWithSpriteFrameName(name);
    return s ? s : ze::Sprite::create();
}

float rnd() {
    return ze::Random::getInstance()->nextFloat01();
}
}  // namespace

ze::Scene* MapScene::createScene() {
    ze::Scene* scene = ze::Scene::create();
    // If the map cannot be created, the scene is still returned, only without a map in it.
    if (MapScene* layer = MapScene::create()) scene->addChild(layer, 0, kMapLayerTag);
    return scene;
}

MapScene* MapScene::create() {
    return ze::createWithInit<MapScene>();
}

MapScene::~MapScene() {
    // Balances the retain in init. The pointer is still null if init gave up before making the
    // set.
    if (m_pLevelItems) m_pLevelItems->release();
}

// A texture already in the cache marks its sheet as done, frames included. A sheet that fails to
// load is logged and skipped, and frameSprite then yields empty sprites for its frames.
void MapScene::loadMapSheets() {
    auto* textures = ze::TextureCache::getInstance();
    auto* frames = ze::SpriteFrameCache::getInstance();
    for (const char* sheet : {"map", "stageUI"}) {
        std::string texture = std::string(sheet) + ".png";
        if (textures->textureForKey(texture)) continue;  // loaded by an earlier map
        textures->addImage(texture);
        ze::Texture2D* loaded = textures->textureForKey(texture);
        if (!loaded) {
            ZLOGE("sprite sheet %s could not be loaded", sheet);
            continue;
        }
        frames->addSpriteFramesWithFile(std::string(sheet) + ".plist", loaded);
    }
}

bool MapScene::init() {
    if (!ze::Layer::init()) return false;
    loadMapSheets();
    m_pLevelItems = ze::Set::create();
    m_pLevelItems->retain();
    auto* director = ze::Director::getInstance();
    m_winSize = director->getWinSize();
    m_visibleSize = director->getVisibleSize();
    m_origin = director->getVisibleOrigin();
    m_fBannerHeight = DataManager::getInstance()->getBannerHeight();

    m_fStopThreshold = 0.5f;
    m_fDamping = 0.95f;
    m_fEdgeMargin = 20;

    m_pContentLayer = ze::Layer::create();
    m_pContentLayer->setPosition(0, 0);
    addChild(m_pContentLayer);
    setAnchorPoint(ze::Vec2(0, 0));
    setKeypadEnabled(true);
    setTouchEnabled(true);
    // Touches that the map follows for scrolling are left for the menus as well, so a finger can
    // land on a level button and still be seen by both.
    setSwallowsTouches(false);

    initMap();
    initLevelItems();
    initMenuUI();
    DataManager::getInstance()->playMusic("map_bg.mp3");
    // Runs last because the labels come from initMenuUI. It replaces their opening texts "5" and
    // "Full" with the real values.
    updateLifeUI(0);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Building

std::string MapScene::mapPictureName(int i) {
    char name[32];
    // Picture 0 has the first image to itself, and after it odd and even places alternate: 0, 1,
    // 2, 3, 4 give 01, 02, 03, 02, 03.
    std::snprintf(name, sizeof name, "map_bg_%02d.png", i == 0 ? 1 : (i % 2 ? 2 : 3));
    return name;
}

bool MapScene::isMapPictureFlipped(int i) {
    // Pictures are mirrored in pairs: 1 and 2 plain, 3 and 4 flipped, 5 and 6 plain, 7 and 8
    // flipped. The lower limit keeps picture 0 plain, since 0 % 4 is 0 too.
    return i >= 3 && (i % 4 == 3 || i % 4 == 0);
}

float MapScene::mapPictureStep(int i) {
    // The share of the previous picture's height by which picture i is raised above it. Each share
    // is below 1, so neighbours overlap and leave no gap between them.
    return i == 1 ? 0.4f : (i % 2 ? 0.85f : 0.9f);
}

// Stacks the pictures upwards, each placed from the one before. With pictures 1000 high at scale 1
// the bottoms lie at 0, 400, 1300 and 2150. The map height is the sum of these advances, so it
// ends at the bottom edge of the last picture and leaves that picture's own height out.
void MapScene::initMap() {
    std::vector<ze::Sprite*> pictures;
    m_fMapHeight = 0;
    for (int i = 0; i < kPictureCount; ++i) {
        std::string name = mapPictureName(i);
        ze::Sprite* picture = ze::Sprite::create(name);
        if (!picture) {
            ZLOGE("map picture %s missing", name.c_str());
            // An empty sprite fills the slot, so the next picture still has a previous one to be
            // placed from.
            picture = ze::Sprite::create();
        }
        picture->setAnchorPoint(ze::Vec2(0.5f, 0));
        if (isMapPictureFlipped(i)) picture->setFlipX(true);
        if (i == 0) {
            float w = picture->getContentSize().width;
            // The first picture sets the scale for the whole map, buttons included: a picture 800
            // wide on a visible width of 640 gives 0.8. A width of zero leaves the scale as it
            // was, which avoids a division by zero.
            if (w > 0) m_fMapScale = m_visibleSize.width / w;
            picture->setPosition(m_winSize.width * 0.5f, 0);
        } else {
            ze::Sprite* previous = pictures.back();
            float advance = mapPictureStep(i) * previous->getContentSize().height * m_fMapScale;
            picture->setPosition(m_winSize.width * 0.5f, previous->getPositionY() + advance);
            m_fMapHeight += advance;
        }
        picture->setScale(m_fMapScale);
        pictures.push_back(picture);
    }
    // Added from the top down. Children of equal depth draw in the order they were added, so each
    // picture covers the lower edge of the one above it.
    for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) m_pContentLayer->addChild(*it);
    m_fMapWidth = m_winSize.width;
}

ze::Sprite* MapScene::getMapStar() {
    ze::Sprite* bg = frameSprite("map_star_bg.png");
    ze::Sprite* star = frameSprite("map_star.png");
    ze::Size s = bg->getContentSize();
    star->setPosition(s.width * 0.5f, s.height * 0.5f);
    // The star is a child of its backing, so moving or rotating the returned sprite carries both.
    bg->addChild(star);
    return bg;
}

// The label is a child of the button and so scrolls and scales with it. Locked buttons get none
// while the map is built; onEnter adds it when it unlocks the level.
void MapScene::addLevelLabel(ze::MenuItemSprite* button, int level) {
    ze::LabelBMFont* label = ze::LabelBMFont::create(std::to_string(level), "font_5.fnt");
    if (!label) return;
    label->setScale(ze::Director::getInstance()->getContentScaleFactor() *
                    DataManager::getBMScale());
    ze::Size bs = button->getContentSize();
    label->setPosition(bs.width * 0.5f, bs.height * 0.65f);
    button->addChild(label, 2);
}

// Strews three clouds across the map at a button's height: left, right and middle, each up to 10
// units off in both directions. On a window 640 wide the first one lands between x 54 and 74. The
// widths are scaled by 0.6 to 1.5 and the heights by 0.6 to 0.8, so the clouds look different from
// one another.
void MapScene::addClouds(float buttonY) {
    const float xs[3] = {0.1f, 0.9f, 0.5f};
    for (int c = 0; c < 3; ++c) {
        ze::Sprite* cloud = frameSprite("cloud.png");
        float sx = 0.6f + rnd() * 0.9f;
        float sy = 0.6f + rnd() * 0.2f;
        cloud->setScale(sx, sy);
        float x = m_winSize.width * xs[c] + rnd() * 20 - 10;
        float y = buttonY + rnd() * 20 - 10;
        cloud->setPosition(x, y);
        // Hidden until the culling finds it on screen; its sway (moves of (-10, 0), (10, 0),
        // (10, 0), (-10, 0) of 1, 2 or 3 s each, for ever) is worked out from the map's clock
        // while it shows (swayClouds).
        cloud->setVisible(false);
        m_pContentLayer->addChild(cloud, 15);
        // Half the height as drawn, scale included: a cloud 100 high at scale 0.7 gives 35.
        float half = cloud->getContentSize().height * std::fabs(sy) * 0.5f;
        m_clouds.push_back(Cloud{cloud, ze::Vec2(x, y), static_cast<float>(c + 1), half});
    }
}

// The sideways offset at time t, going 0, -10, 0, 10, 0 over four moves of step seconds. With step
// 2 and t 5, u is 2.5, so the third move is half done and the offset is 5. A step or time that is
// zero, negative or not a number gives 0.
float MapScene::cloudSwayOffset(float t, float step) {
    if (!(step > 0) || !(t > 0)) return 0;
    float u = std::fmod(t, 4 * step) / step;  // [0, 4): which move, and how far into it
    // Rounding in the division could bring u up to 4, so the move is held to the last of the four.
    int move = std::min(static_cast<int>(u), 3);
    float f = u - static_cast<float>(move);
    switch (move) {
        case 0:
            return -10 * f;
        case 1:
            return -10 + 10 * f;
        case 2:
            return 10 * f;
        default:
            return 10 - 10 * f;
    }
}

void MapScene::swayClouds() {
    for (size_t i : m_shownClouds) {
        const Cloud& c = m_clouds[i];
        // Worked out from the cloud's fixed place and not from where it is now, so errors do not
        // add up. A cloud that was hidden for a while also reappears where its sway should be by
        // then.
        c.sprite->setPosition(c.place.x + cloudSwayOffset(m_fSwayTime, c.step), c.place.y);
    }
}

int MapScene::getShownCloudCount() const {
    return static_cast<int>(m_shownClouds.size());
}

// Returns a level's position in the config's own units, before any scaling. Levels count from 1
// and entries from 0, so level n is entry n - 1. Without a usable entry the level goes to x 320 at
// the caller's fallback height.
ze::Vec2 MapScene::levelPosition(ze::Array* config, int n, float fallbackY) {
    ze::Dictionary* pos =
        config && n >= 1 ? config->at<ze::Dictionary>(static_cast<size_t>(n - 1)) : nullptr;
    ZASSERT(pos, "pPosDict cannot be NULL!");
    // Checked as well as asserted, so a level still gets a place where the assert does not stop
    // the run.
    if (!pos) return ze::Vec2(320.f, fallbackY);
    double x = pos->numberForKey("xPos"), y = pos->numberForKey("yPos");
    // A number no map can hold (not finite, or far off any map) counts as no entry.
    constexpr double kFarthest = 1e6;
    // The finite test is needed beside the range test, because a NaN compares false with any limit
    // and would slip through.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kFarthest ||
        std::fabs(y) > kFarthest) {
        // The key contains the level number, so one bad entry does not silence the report for
        // another.
        if (ze::firstReport("level position:" + std::to_string(n)))
            ZLOGW("level %d: position (%g, %g) is off the map; placed by its number", n, x, y);
        return ze::Vec2(320.f, fallbackY);
    }
    return ze::Vec2(static_cast<float>(x), static_cast<float>(y));
}

// Creates one button per level, with its look taken from the saved state, and files it under its
// level number. The buttons go into a menu that initMenuUI later puts on the content layer.
void MapScene::initLevelItems() {
    DataManager* data = DataManager::getInstance();
    ze::RefPtr<ze::Array> config =
        ze::FileUtils::getInstance()->createArrayWithContentsOfFile("levelConfig.plist");
    ZASSERT(config, "pLevelConfig cannot be NULL!");
    // Level buttons can scroll beneath the HUD panels, so the menu is given a test for touches
    // that lie on a HUD piece. The test reads the list of pieces at touch time, which is why it
    // may be set before initMenuUI fills that list.
    m_pLevelMenu =
        GuardedMenu::create([this](ze::Touch* touch) { return isOnHud(touch->getLocation()); });
    m_pLevelMenu->setPosition(0, 0);
    // Both lists are sized up front, because the loop writes to slot n - 1 by index.
    m_buttons.assign(kLevelCount, nullptr);
    m_shownStates.assign(kLevelCount, 0);
    int farthest = DataManager::getFarthest();
    for (int n = 1; n <= kLevelCount; ++n) {
        int state = data->getLevelState(n);
        // Each image is a sprite of its own even where the frame repeats, since a node can have
        // only one parent.
        ze::MenuItemSprite* button = ze::MenuItemSprite::create(
            frameSprite("levelenabled.png"), frameSprite("levelenabled.png"),
            frameSprite("levelDisabled.png"), ze::menuCallback(this, &MapScene::onPlay));
        button->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
        button->setScale(m_fMapScale);
        m_pLevelItems->addObject(button);
        // A level without a position is stacked evenly up the map rather than lost.
        ze::Vec2 at = levelPosition(
            config.get(), n,
            static_cast<float>(n) * m_fMapHeight / kLevelCount / (kPositionFactor * m_fMapScale));
        // On the map's pictures: they start at the content's bottom and span the visible width.
        button->setPosition(m_origin.x + at.x * kPositionFactor * m_fMapScale,
                            at.y * kPositionFactor * m_fMapScale);
        ze::Size bs = button->getContentSize();
        // px counts star widths from the button's middle: on a button 100 wide with a star 40
        // wide, -1 puts the star at x 10. A high star is centred half its height above the
        // button's top edge, the others a quarter.
        auto badge = [&](int tag, float rotation, float px, bool high) {
            ze::Sprite* star = getMapStar();
            ze::Size ss = star->getContentSize();
            star->setRotation(rotation);
            star->setPosition(bs.width * 0.5f + px * ss.width,
                              bs.height + ss.height * (high ? 0.5f : 0.25f));
            button->addChild(star, 1, tag);
        };
        // State 0 is locked and 1 is open without stars. States 2, 3 and 4 carry one, two and
        // three stars, filled in the order left, middle, right.
        switch (state) {
            case 0:
                button->setEnabled(false);
                // The ten levels after the farthest one are locked but stay in clear view. With
                // farthest 5, levels 6 to 15 have no clouds and 16 is the first that does.
                if (n > farthest + 10) addClouds(button->getPositionY());
                break;
            case 1:
                addLevelLabel(button, n);
                break;
            case 2:
            case 3:
            case 4:
                badge(12, -30, -1, false);
                if (state >= 3) badge(11, 0, 0, true);
                if (state >= 4) badge(13, 30, 1, false);
                addLevelLabel(button, n);
                break;
            default:
                break;
        }
        m_shownStates[static_cast<size_t>(n - 1)] = state;
        // The tag is the level number, and onPlay has nothing else to tell which button was
        // pressed.
        button->setTag(n);
        m_pLevelMenu->addChild(button);
        m_buttons[static_cast<size_t>(n - 1)] = button;
    }
}

void MapScene::addBanner() {
    ze::Sprite* banner = ze::Sprite::create("ad_banner.jpg");
    if (!banner) return;
    ze::Size s = banner->getContentSize();
    // Takes the larger ratio so that the picture fills the strip both ways and may stick out in
    // one. A picture 320 by 50 for a strip 640 by 120 gives 2 and 2.4, and 2.4 is used.
    if (s.width > 0 && s.height > 0)
        banner->setScale(std::max(m_visibleSize.width / s.width, m_fBannerHeight / s.height));
    banner->setPosition(m_origin.x + m_visibleSize.width * 0.5f,
                        m_origin.y + m_fBannerHeight * 0.5f);
    addChild(banner);
    m_hudPieces.push_back(banner);
}

// Attaches the level menu and the indicator to the scrolling content, then builds the HUD on the
// scene layer. Pieces along the bottom are raised by the banner's height. Each one is also entered
// in m_hudPieces, without which isOnHud would not count it and a touch there could be taken for
// the map.
void MapScene::initMenuUI() {
    const float B = m_fBannerHeight;
    // Depth 12 puts the buttons above the pictures, which were added at the default depth, and
    // below the clouds at 15. The indicator goes between them at 13.
    m_pContentLayer->addChild(m_pLevelMenu, 12);

    m_pIndicator = frameSprite("indicate.png");
    if (ze::MenuItemSprite* far = getLevelButton(DataManager::getFarthest()))
        m_pIndicator->setPosition(far->getPositionX(),
                                  far->getPositionY() + m_pIndicator->getContentSize().height);
    m_pContentLayer->addChild(m_pIndicator, 13);
    // The pulse changes only the scale, so it can go on while onEnter slides the indicator to a
    // newly opened level.
    m_pIndicator->runAction(ze::RepeatForever::create(
        ze::Sequence::create({ze::ScaleTo::create(0.5f, 0.8f), ze::ScaleTo::create(0.5f, 1.0f)})));

    ze::Sprite* top = frameSprite("topBtnBgOrange.png");
    top->setPosition(m_winSize.width * 0.5f,
                     m_origin.y + m_visibleSize.height - top->getContentSize().height * 0.5f);
    addChild(top);
    m_hudPieces.push_back(top);
    addBanner();
    ze::Sprite* bottom = frameSprite("btnBgOrange.png");
    bottom->setPosition(m_winSize.width * 0.5f,
                        m_origin.y + bottom->getContentSize().height * 0.5f + B);
    addChild(bottom);
    m_hudPieces.push_back(bottom);

    ze::MenuItemSprite* setting = UIUtils::createMenuItemSpriteWithAnim(
        "button_setting.png", ze::menuCallback(this, &MapScene::onSetting));
    ze::MenuItemSprite* gift = UIUtils::createMenuItemSpriteWithAnim(
        "button_gift.png", ze::menuCallback(this, &MapScene::onGift));

    // Lives panel.
    ze::Sprite* livesBg = frameSprite("button_buy_bg.png");
    ze::Size lb = livesBg->getContentSize();
    ze::Sprite* heart = frameSprite("heart.png");
    // The centre sits a tenth of the heart's width inside the panel's left edge, so most of its
    // left half hangs outside.
    heart->setPosition(heart->getBoundingBox().size.width / 10, lb.height * 0.5f);
    livesBg->addChild(heart, 1);
    float cs = ze::Director::getInstance()->getContentScaleFactor();
    m_pLifeCountLabel = ze::LabelBMFont::create("5", "font_5.fnt");
    if (m_pLifeCountLabel) {
        m_pLifeCountLabel->setScale(cs * DataManager::getBMScale() * 1.2f);
        ze::Size hs = heart->getContentSize();
        m_pLifeCountLabel->setPosition(hs.width * 0.5f, hs.height * 0.5f);
        heart->addChild(m_pLifeCountLabel, 1, 1);
    }
    m_pLifeTimerLabel = ze::LabelTTF::create("Full", "DR_Agu.ttf", 30);
    if (m_pLifeTimerLabel) {
        m_pLifeTimerLabel->setPosition(lb.width * 0.5f, lb.height * 0.5f);
        livesBg->addChild(m_pLifeTimerLabel, 1, 2);
    }
    ze::Sprite* plus = frameSprite("button_buy.png");
    plus->setPosition(lb.width - plus->getContentSize().width / 10, lb.height * 0.5f);
    livesBg->addChild(plus, 1);
    // The whole panel is the button's image. The heart, the timer and the plus sign are its
    // children, so a touch on any of them within the panel opens the lives dialog.
    ze::MenuItemSprite* lives = ze::MenuItemSprite::create(
        livesBg, nullptr, nullptr, ze::menuCallback(this, &MapScene::onBuyLife));
    lives->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
    // Normally at 30 percent of the window width, but never nearer to the visible left edge than
    // three quarters of the panel's width, which leaves room for the overhanging heart. With a
    // window 640 wide and a panel 200 wide, an edge at 0 gives 192 and an edge at 60 gives 210.
    lives->setPosition(std::max(m_winSize.width * 0.3f, m_origin.x + lb.width * 0.75f),
                       m_origin.y + m_visibleSize.height - lb.height * 0.7f);

    // Coin panel.
    m_pCoinPanel = frameSprite("button_buy_bg.png");
    ze::Size cb = m_pCoinPanel->getContentSize();
    ze::Sprite* coin = frameSprite("map_coin.png");
    coin->setScale(0.95f);
    coin->setPosition(coin->getBoundingBox().size.width / 10, cb.height * 0.5f);
    m_pCoinPanel->addChild(coin, 1);
    // Starts from the balance at build time. Until a target has been set, updateCoinUI reads this
    // text back to learn which number is on show.
    m_pCoinLabel = ze::LabelTTF::create(std::to_string(DataManager::getInstance()->getCurCoins()),
                                        "DR_Agu.ttf", 28);
    if (m_pCoinLabel) {
        m_pCoinLabel->setPosition(cb.width * 0.5f, cb.height * 0.5f);
        m_pCoinPanel->addChild(m_pCoinLabel, 1, 1);
    }
    // The same limit as for the lives panel, seen from the right: the smaller value keeps the
    // panel clear of the visible right edge.
    m_pCoinPanel->setPosition(
        std::min(m_winSize.width * 0.7f, m_origin.x + m_visibleSize.width - cb.width * 0.75f),
        m_origin.y + m_visibleSize.height - cb.height * 0.7f);
    addChild(m_pCoinPanel, 0, 2);
    m_hudPieces.push_back(m_pCoinPanel);

    m_pHudMenu = ze::Menu::create();
    m_pHudMenu->setPosition(0, 0);
    m_pHudMenu->addChild(lives, 0, 1);
    if (setting) {
        setting->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
        ze::Size ss = setting->getContentSize();
        setting->setPosition(
            std::min(m_winSize.width * 0.8f, m_origin.x + m_visibleSize.width - ss.width * 0.6f),
            m_origin.y + ss.height * 0.5f + B);
        m_pHudMenu->addChild(setting, 0, 3);
    }
    if (gift) {
        gift->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
        gift->setPosition(m_winSize.width * 0.5f,
                          m_origin.y + gift->getContentSize().height * 0.5f + B);
        m_pHudMenu->addChild(gift, 0, 4);
    }
    addChild(m_pHudMenu, 0, 1);
    // The items are entered one by one, since isOnHud compares bounding boxes and the buttons lie
    // far apart. This has to come after the last item is added.
    for (ze::Node* item : m_pHudMenu->getChildren()) m_hudPieces.push_back(item);
}

// A bounding box is given in its parent's space, so the point is converted for each piece before
// the test. Hidden or detached pieces do not count. The test is by rectangle, so the transparent
// corners of a piece count as HUD.
bool MapScene::isOnHud(const ze::Vec2& world) const {
    for (ze::Node* piece : m_hudPieces) {
        ze::Node* parent = piece->getParent();
        if (!parent || !piece->isVisible()) continue;
        if (piece->getBoundingBox().containsPoint(parent->convertToNodeSpace(world))) return true;
    }
    return false;
}

ze::MenuItemSprite* MapScene::getLevelButton(int level) const {
    // Levels outside the list give null, and so does any level before the buttons are built.
    if (level < 1 || level > static_cast<int>(m_buttons.size())) return nullptr;
    return m_buttons[static_cast<size_t>(level - 1)];
}

// ---------------------------------------------------------------------------------------------
// HUD

void MapScene::updateLifeUI(float dt) {
    (void)dt;
    // Runs once a second while lives are missing, and is called directly after changes. When the
    // count has reached the limit it takes its own timer off the schedule.
    DataManager* data = DataManager::getInstance();
    unsigned count = data->getLifeCount();
    unsigned limit = data->getLifeLimit();
    if (m_pLifeCountLabel) m_pLifeCountLabel->setString(std::to_string(count));
    if (count < limit) {
        // Kept in 32 unsigned bits, so a millisecond counter that wraps round to zero between the
        // two times still gives the true difference.
        uint32_t elapsed = getCurrentTimeMills() - data->getLastCutLifeTime();
        // A life takes 300 seconds: after 65000 ms, 235 seconds remain and the label reads 03:55.
        // The clamp keeps the text between 00:00 and 05:00 if the clock has jumped or the life is
        // overdue.
        long remaining = 300 - static_cast<long>(elapsed / 1000);
        remaining = std::clamp(remaining, 0L, 300L);
        char text[32];  // "05:00"; room for any long, so the format is never cut
        std::snprintf(text, sizeof text, "%02ld:%02ld", remaining / 60, remaining % 60);
        if (m_pLifeTimerLabel) m_pLifeTimerLabel->setString(text);
    } else {
        if (m_pLifeTimerLabel) m_pLifeTimerLabel->setString("Full");
        unschedule(kLifeTimerKey);
    }
}

// Compares the balance with the number on show and picks one of three ways. A higher balance sends
// coins flying and counts up, a lower one is written at once, and an equal one leaves a running
// count alone. If the label is heading for 150 and has reached 120, a second call with 150
// therefore starts nothing new.
void MapScene::updateCoinUI() {
    unsigned balance = DataManager::getInstance()->getCurCoins();
    // The number the label is heading to, not the one it passes while counting up: the same
    // change told twice flies its coins once.
    long shown = m_nCoinTarget >= 0 ? m_nCoinTarget
                 : m_pCoinLabel     ? std::strtol(m_pCoinLabel->getString().c_str(), nullptr, 10)
                                    : 0;
    // Set only after the old target has been read into shown; the other way round, a rise would
    // never be noticed.
    if (m_pCoinLabel) m_nCoinTarget = static_cast<long>(balance);
    if (m_pCoinLabel && static_cast<long>(balance) > shown) {
        ze::Size label = m_pCoinLabel->getContentSize();
        ze::Vec2 target(m_winSize.width * 0.7f - label.width * 0.9f,
                        m_winSize.height - label.height * 0.8f);
        for (int i = 0; i < 5; ++i) {
            ze::Sprite* coin = frameSprite("map_coin.png");
            coin->setPosition(m_winSize.width * 0.5f, m_winSize.height * 0.5f);
            addChild(coin, 20);
            // A fifth of a full turn per coin, so the five spread evenly on a circle of radius 150
            // around the screen's middle. The control points trail the end point by about 45 and
            // 22 degrees, which bends the flight. The growing delay separates the arrivals: the
            // first coin lands after 0.75 s and the last after 1.15 s.
            float t = static_cast<float>(i) * 1.2566370614359172f;
            ze::BezierConfig bezier;
            bezier.endPosition = ze::Vec2(150 * std::sin(t), 150 * std::cos(t));
            bezier.controlPoint_1 =
                ze::Vec2(150 * std::sin(t - 0.785f), 150 * std::cos(t - 0.785f));
            bezier.controlPoint_2 = ze::Vec2(212.13203435596427f * std::sin(t - 0.3925f),
                                             212.13203435596427f * std::cos(t - 0.3925f));
            coin->runAction(ze::Sequence::create(
                {ze::BezierBy::create(0.5f, bezier), ze::DelayTime::create(i * 0.1f),
                 ze::Spawn::create(
                     {ze::ScaleTo::create(0.25f, 0.7f), ze::MoveTo::create(0.25f, target)}),
                 ze::CallFunc::create([] { DataManager::getInstance()->playEffect("coins.mp3"); }),
                 ze::RemoveSelf::create()}));
        }
        // An earlier pulse is dropped so that two do not pull at the scale together. The scales
        // are absolute, so a pulse cut short still leads back to 1.0.
        m_pCoinPanel->stopAllActions();
        m_pCoinPanel->runAction(
            ze::Sequence::create({ze::ScaleTo::create(0.5f, 1.25f), ze::DelayTime::create(1.0f),
                                  ze::ScaleTo::create(0.5f, 1.0f)}));
        m_pCoinLabel->stopAllActions();
        // The count begins after half a second, when the coins have spread out, and takes one
        // second to reach the balance.
        m_pCoinLabel->runAction(
            ze::Sequence::create({ze::DelayTime::create(0.5f),
                                  NumberChangeTo::create(1.0f, static_cast<int>(balance))}));
    } else if (m_pCoinLabel && (static_cast<long>(balance) != shown ||
                                m_pCoinLabel->getNumberOfRunningActions() == 0)) {
        // Lower at once; the same balance again leaves a running count-up alone.
        m_pCoinLabel->stopAllActions();
        // A count-up has to be stopped before this, or its next step would overwrite the text.
        m_pCoinLabel->setString(std::to_string(balance));
    }
    updateLifeUI(0);
}

void MapScene::updateCoin() {
    ZLOG("MapScene::updateCoin called!");
    updateCoinUI();
}

void MapScene::updateLife() {
    ZLOG("MapScene::updateLife called!");
    updateLifeUI(0);
}

// Nothing to rebuild here: the lives dialog lay over the map, which stayed in place underneath.
void MapScene::onBuyLifeClosed() {}

// ---------------------------------------------------------------------------------------------
// Entering

void MapScene::onEnter() {
    ze::Layer::onEnter();
    // The callback holds a bare pointer to this layer, so onExit must remove it before the layer
    // can go away.
    ze::NotificationCenter::getInstance()->addObserver(this, "CoinNumberChanged",
                                                       [this](ze::Ref*) { updateCoinUI(); });
    ze::TouchDispatcher::getInstance()->addWheelDelegate(this);
    scheduleUpdate();

    DataManager* data = DataManager::getInstance();
    unsigned count = data->getLifeCount();
    // With more lives than the limit no countdown is needed. At exactly the limit the timer is
    // still scheduled, but updateCoinUI below calls updateLifeUI, which takes it off again.
    if (count > data->getLifeLimit()) {
        if (m_pLifeCountLabel) m_pLifeCountLabel->setString(std::to_string(count));
        unschedule(kLifeTimerKey);
        if (m_pLifeTimerLabel) m_pLifeTimerLabel->setString("Full");
    } else {
        schedule([this](float dt) { updateLifeUI(dt); }, 1.0f, kLifeTimerKey);
    }
    updateCoinUI();
    if (count == 0) data->resetLastPlayTime();

    int cur = data->getCurLevel();
    ze::MenuItemSprite* curItem = getLevelButton(cur);
    ZASSERT(curItem, "pCurItem cannot be NULL");
    if (curItem) {
        // Moves the content so that the current level sits at mid-height, without showing anything
        // beyond the map's ends. With a visible height of 960 and a map of 10000, a button at 700
        // gives -220, one at 100 gives 0, and one at 9900 is held at -9040. The visible origin and
        // the banner's height are added after that.
        float y = m_visibleSize.height * 0.5f - curItem->getPositionY();
        float contentY = y > 0 ? 0 : std::max(y, m_visibleSize.height - m_fMapHeight);
        m_pContentLayer->setPosition(m_pContentLayer->getPositionX(),
                                     m_origin.y + contentY + m_fBannerHeight);
    }
    // Has to follow the move above, since which clouds are in view depends on the content's
    // position.
    updateCloudCulling();

    // Opens the next level when the current one has at least one star and is the farthest reached.
    // The last level has no successor. Raising the farthest level makes the condition false on the
    // next entry, so the unlock and its sound happen once.
    if (curItem && data->getCurLevelState() > 1 && cur == DataManager::getFarthest() &&
        cur != kLevelCount) {
        data->setFarthest(static_cast<unsigned>(cur + 1));
        if (ze::MenuItemSprite* next = getLevelButton(cur + 1)) {
            // The buttons were built while this level was still locked, so the existing one is
            // changed in place.
            next->setEnabled(true);
            addLevelLabel(next, cur + 1);
            // Slots count from 0, so index cur belongs to level cur + 1.
            m_shownStates[static_cast<size_t>(cur)] = 1;
            m_pIndicator->runAction(ze::Sequence::create(
                {ze::MoveTo::create(
                     0.5f, ze::Vec2(next->getPositionX(),
                                    next->getPositionY() + m_pIndicator->getContentSize().height)),
                 ze::CallFunc::create(
                     [] { DataManager::getInstance()->playEffect("new_stage.mp3"); })}));
        }
    }

    if (data->isSendCoins()) showDailyGift();
    if (count == 0) AdUtilsAndroid::showAdmob();
    // The save cannot be written this run (the store logged why): the player is told once.
    if (ze::UserDefault::getInstance()->claimUnsavedNotice()) zs::showMessageBox(kUnsavedText, "");
}

// Takes back what onEnter registered. The layer can enter again, and registrations left behind
// would then be doubled.
void MapScene::onExit() {
    ze::NotificationCenter::getInstance()->removeObserver(this, "CoinNumberChanged");
    ze::TouchDispatcher::getInstance()->removeWheelDelegate(this);
    unscheduleUpdate();
    ze::Layer::onExit();
}

// ---------------------------------------------------------------------------------------------
// Daily free coins

void MapScene::showDailyGift() {
    ze::Sprite* panel = frameSprite("guide_bg.png");
    // Starts two visible widths to the right and later slides back by one and a half, which ends
    // in the middle: at width 640 it goes from 1280 to 320.
    panel->setPosition(2 * m_visibleSize.width + m_origin.x, m_winSize.height * 0.5f);
    // While a child with this tag exists, the map's buttons open no dialog and the back key does
    // not leave the game.
    addChild(panel, 30, kDailyGiftTag);
    ze::Size ps = panel->getContentSize();
    char text[96];
    std::snprintf(text, sizeof text, "You have got %u coins\n of daily gift!\n",
                  DataManager::getInstance()->getFreeCoinsCount());
    if (ze::Node* words = dialogs::gameText(text, 38, 0, 0, 0)) {
        words->setPosition(ps.width * 0.45f, ps.height * 0.5f);
        panel->addChild(words, 1, 1);
    }
    // Called twice because the normal and the pressed image must be separate nodes. They differ
    // only in the darker tint of the button sprite.
    auto makeClaim = [](bool pressed) {
        ze::Sprite* s = frameSprite("store_button.png");
        if (pressed) s->setColor(ze::Color3B{166, 166, 166});
        ze::Size bs = s->getContentSize();
        if (ze::Node* label = dialogs::gameText("Claim", 38, 255, 255, 255)) {
            label->setPosition(bs.width * 0.51f, bs.height * 0.52f);
            s->addChild(label);
        }
        return s;
    };
    ze::MenuItemSprite* claim =
        ze::MenuItemSprite::create(makeClaim(false), makeClaim(true), nullptr,
                                   ze::menuCallback(this, &MapScene::onGiveFreeCoin));
    claim->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
    float bw = claim->getContentSize().width;
    // A panel wider than the screen runs off both sides, so the button is placed from the screen's
    // right edge instead of the panel's. With a panel of 800, a screen of 640 and a button of 100
    // its centre is at 660, just inside the screen edge, which lies at 720 in the panel's
    // coordinates.
    if (ps.width > m_visibleSize.width)
        claim->setPosition(m_visibleSize.width * 0.5f + ps.width * 0.5f - bw * 0.6f,
                           ps.height * 0.5f);
    else
        claim->setPosition(ps.width - bw * 0.6f, ps.height * 0.5f);
    ze::Menu* menu = ze::Menu::create();
    menu->setPosition(0, 0);
    menu->addChild(claim, 0, 1);
    panel->addChild(menu, 2, 2);
    panel->runAction(ze::Sequence::create(
        {ze::DelayTime::create(1.0f), ze::EaseBackInOut::create(ze::MoveBy::create(
                                          0.5f, ze::Vec2(-1.5f * m_visibleSize.width, 0)))}));
}

void MapScene::onGiveFreeCoin(ze::Ref* sender) {
    (void)sender;
    // The panel stays on screen for half a second while it slides away, and a second tap in that
    // time must not pay again.
    if (m_bIsClaimed) return;
    m_bIsClaimed = true;
    DataManager* data = DataManager::getInstance();
    // Read before the send date is reset, so the amount paid cannot be affected by that change.
    unsigned coins = data->getFreeCoinsCount();
    // The date and the coins are saved together: a crash between them neither loses the
    // gift nor pays it twice.
    data->saveTogether([data, coins] {
        data->resetLastSendDate();
        data->giveCurCoins(coins);
    });
    if (ze::Node* panel = getChildByTag(kDailyGiftTag)) {
        float w = panel->getContentSize().width;
        // The tag stays in place until the slide ends and the panel is removed, so the other
        // buttons remain blocked until then.
        panel->runAction(ze::Sequence::create(
            {ze::EaseBackInOut::create(ze::MoveBy::create(0.5f, ze::Vec2(-w, 0))),
             ze::RemoveSelf::create()}));
    }
}

// ---------------------------------------------------------------------------------------------
// Buttons

void MapScene::onPlay(ze::Ref* sender) {
    // An open gift panel or goal dialog swallows the tap without a sound. This matters because the
    // level buttons are still there underneath.
    if (getChildByTag(kDailyGiftTag)) return;
    auto* button = dynamic_cast<ze::Node*>(sender);
    if (!button || getChildByTag(kLevelGoalTag)) return;
    DataManager* data = DataManager::getInstance();
    data->playEffect("click.mp3");
    // Must come first: both the availability check and the goal dialog work on the current level,
    // not on a number passed to them.
    data->setCurLevel(static_cast<unsigned>(button->getTag()));
    if (!data->isCurLevelAvailable()) {
        // Nothing is charged and the map stays: the player is told why.
        std::string error = data->getLevelLoadError();
        std::string message = DataManager::levelUnavailableText(button->getTag());
        if (!error.empty()) message += "\n" + error;
        zs::showMessageBox(message, "");
        return;
    }
    if (LevelGoalLayer* goal = LevelGoalLayer::create()) {
        // Depth 40 puts the dialog above the HUD, the flying coins at 20 and the gift panel at 30.
        goal->setPosition(0, 0);
        addChild(goal, 40, kLevelGoalTag);
    }
}

void MapScene::onBuyLife(ze::Ref* sender) {
    (void)sender;
    // The check for its own tag keeps a quick second tap from stacking another dialog on the
    // first.
    if (getChildByTag(kDailyGiftTag) || getChildByTag(kLivesDialogTag)) return;
    DataManager::getInstance()->playEffect("click.mp3");
    if (BuyLife* dialog = BuyLife::create()) {
        dialog->setPosition(0, 0);
        // Makes the map the receiver of the dialog's updateCoin and updateLife calls, which
        // refresh the HUD labels.
        dialog->setBuyLifeDelegate(this);
        addChild(dialog, 40, kLivesDialogTag);
    }
}

void MapScene::onSetting(ze::Ref* sender) {
    (void)sender;
    if (getChildByTag(kDailyGiftTag) || getChildByTag(kSettingTag)) return;
    DataManager::getInstance()->playEffect("click22222.mp3");
    if (auto* dialog = SettingLayer::create()) addChild(dialog, 40, kSettingTag);
}

void MapScene::onGift(ze::Ref* sender) {
    (void)sender;
    // Comes before the checks, so the ad call is made on each tap, even when no gift dialog is
    // opened.
    AdUtilsAndroid::showAdmob();
    if (getChildByTag(kDailyGiftTag) || getChildByTag(kGiftTag)) return;
    DataManager::getInstance()->playEffect("click.mp3");
    if (auto* dialog = GiftLayer::create()) addChild(dialog, 40, kGiftTag);
}

void MapScene::keyBackClicked() {
    ZLOG("--------------------innerC++ keyBackCliked");
    // With a dialog or the gift panel open the map ignores the key; only a bare map passes the
    // exit request to Java.
    for (int tag : {kDailyGiftTag, kLivesDialogTag, kSettingTag, kGiftTag, kLevelGoalTag})
        if (getChildByTag(tag)) return;
    JniUtils::callJava("exit");
}

// Uses the same tags as keyBackClicked, so a new dialog has to be added to both lists. The
// driver's level command relies on this to refuse a press while something lies over the map.
bool MapScene::isCovered() const {
    for (int tag : {kDailyGiftTag, kLivesDialogTag, kSettingTag, kGiftTag, kLevelGoalTag})
        if (getChildByTag(tag)) return true;
    return false;
}

std::string MapScene::getLifeCountText() const {
    // Gives the text as shown on screen, or an empty one if the label could not be created.
    return m_pLifeCountLabel ? m_pLifeCountLabel->getString() : "";
}

std::string MapScene::getLifeTimerText() const {
    return m_pLifeTimerLabel ? m_pLifeTimerLabel->getString() : "";
}

std::string MapScene::getCoinText() const {
    // During a count-up this is the number the label is passing, which can be lower than the real
    // balance.
    return m_pCoinLabel ? m_pCoinLabel->getString() : "";
}
