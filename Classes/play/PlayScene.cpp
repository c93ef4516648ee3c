/*
 * Runs one level on the screen: it checks and starts the level, builds the scene around the board,
 * and carries it through the goal tip, play, and the result dialog. Remaining moves and seconds
 * live in the level session, which this code and the driver both read; labels only show them. The
 * start functions prime the goals before the scene is built, since building it starts the limits
 * and creates the board. Closing the goal tip starts play, and on timed levels the clock, which
 * open dialogs hold. When moves or time run out, the board's state changes and the board goes on
 * from there.
 */
#include "Classes/play/PlayScene.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Classes/board/Box.h"
#include "Classes/board/MyTile.h"
#include "Classes/data/DataManager.h"
#include "Classes/dialogs/HelpLayer.h"
#include "Classes/dialogs/LevelCompleteLayer.h"
#include "Classes/dialogs/LevelFailedLayer.h"
#include "Classes/dialogs/LevelProgressLayer.h"
#include "Classes/dialogs/PauseLayer.h"
#include "Classes/dialogs/QuitLayer.h"
#include "Classes/host/MobClickCpp.h"
#include "Classes/map/MapScene.h"
#include "Classes/play/TargetTipLayer.h"
#include "Classes/replay/Recorder.h"
#include "Classes/ui/GuardedMenu.h"
#include "Classes/ui/NumberChangeTo.h"
#include "Classes/ui/NumberLabelAtlas.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/Value.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/Random.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"

namespace {

// Scheduling, unscheduling and the running test all go by this key, so the three must use the same
// one.
const char* const kUpdateTime = "updateTime";
const char* const kBackKeyEnd = "onKeyBackClickedEnd";
// The result dialogs' z-order.
constexpr int kResultZ = 50;

// The longest int, "-2147483648", takes 11 characters and the closing zero, so 16 are enough.
std::string number(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    return text;
}

// A sprite of a sheet frame, else of a picture file of that name.
ze::Sprite* frameSprite(const char* name, float scale = 1.f) {
    // Returns null when neither a frame nor a picture of that name exists. Where init needs a node
    // for its layout, it puts an empty sprite in its place.
    ze::Sprite* s = ze::SpriteFrameCache::getInstance()->getSpriteFrameByName(name)
                        ? ze::Sprite::createWithSpriteFrameName(name)
                        : ze::Sprite::create(name);
    if (s) s->setScale(scale);
    return s;
}

// Puts a new play scene on the screen: in place of the running scene, or as the first one.
void show(ze::Scene* scene) {
    ze::Director* director = ze::Director::getInstance();
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Starting a level

bool PlayScene::startLevel(int level, std::string* error) {
    // All refusals come before the first change, so a level that is not allowed costs no life and
    // leaves the current level as it was.
    DataManager* data = DataManager::getInstance();
    if (level < 1 || level > DataManager::kLastLevel) {
        *error = "level " + std::to_string(level) + " is outside 1 to 250";
        return false;
    }
    if (!data->checkLevel(level, error)) return false;
    if (data->getLifeCount() == 0) {
        *error = "no life is left";
        return false;
    }
    data->setCurLevel(static_cast<unsigned>(level));
    // Needs the current level set just before, because it reads that level's config, and has to
    // run before the scene is built.
    primeLevelGoals();
    // Only a normal start takes a life; startTestLevel leaves the lives alone.
    data->takeLife(1);
    data->setLastPlayTime();
    umeng::MobClickCpp::startLevel(number(level).c_str());
    ze::Scene* scene = createScene();
    if (!scene) {
        *error = "the play scene could not be created";
        return false;
    }
    show(scene);
    return true;
}

// Starts a level from the given text. Unlike startLevel it does not look at lives, set the last
// play time or report the start to the analytics library. The session holds the test play, and
// isTestPlay answers from there.
bool PlayScene::startTestLevel(const std::string& text, int level, std::function<void()> onLeave,
                               std::string* error) {
    DataManager* data = DataManager::getInstance();
    if (!data->startTestPlay(text, level, std::move(onLeave), error)) return false;
    primeLevelGoals();
    ZLOG("test play of level %d", level);
    ze::Scene* scene = createScene();
    if (!scene) {
        // The test play has already begun in the session, so it is dropped again; otherwise
        // isTestPlay would go on answering yes without a scene.
        data->getLevelSession().dropTestPlay();
        *error = "the play scene could not be created";
        return false;
    }
    show(scene);
    return true;
}

bool PlayScene::isTestPlay() {
    return DataManager::getInstance()->isTestPlay();
}

// A test play has no map to return to: the session handles its end. A normal level replaces the
// scene with the map.
void PlayScene::leaveLevel() {
    if (isTestPlay()) {
        DataManager::getInstance()->getLevelSession().leaveTestPlay();
        return;
    }
    ze::Director::getInstance()->replaceScene(MapScene::createScene());
}

void PlayScene::restartTestPlay() {
    // While the test play is already being left, a restart would put a new play scene in the way.
    if (!isTestPlay() || DataManager::getInstance()->getLevelSession().isLeavingTestPlay()) return;
    ze::Director::getInstance()->replaceScene(createScene());
}

// Resets what the level asks for from the current config. A missing config or a missing target
// list gives an empty array and not null. Modes 3 and 4 have an ice goal; other modes get 0, so a
// goal from the level before does not carry over.
void PlayScene::primeLevelGoals() {
    DataManager* data = DataManager::getInstance();
    ze::Dictionary* config = data->getCurLevelConfig();
    ze::Array* targets = config ? config->get<ze::Array>("candyTarget") : nullptr;
    LevelSession& level = session();
    level.setTargets(targets ? targets : ze::Array::create());
    int mode = data->getGameMode();
    level.setIceGoal(mode == 3 || mode == 4 ? static_cast<unsigned>(DataManager::getJerryGoal())
                                            : 0u);
    level.setIceCleared(0);
}

// ---------------------------------------------------------------------------------------------
// Creation and layout

ze::Scene* PlayScene::createScene() {
    ze::Scene* scene = ze::Scene::create();
    // The recorder is told before the layer is made, because init already draws a random number
    // and builds the board.
    Recorder::getInstance()->levelStarting();
    PlayScene* layer = PlayScene::create();
    Recorder::getInstance()->setScene(layer);
    // When the layer cannot be made, the caller still gets a scene, but an empty one, in which
    // running() finds no play scene.
    if (!layer) return scene;
    layer->setTag(kLayerTag);
    scene->addChild(layer);
    return scene;
}

namespace {
// The play scene that is leaving, while the recorder takes its end: the director may no longer
// hold it as the running scene then (a shutdown purges it first).
PlayScene* s_leaving = nullptr;
}  // namespace

PlayScene* PlayScene::running() {
    // A scene on its way out takes precedence, so code called by the recorder still finds it.
    if (s_leaving) return s_leaving;
    ze::Scene* scene = ze::Director::getInstance()->getRunningScene();
    // The layer is found by its tag, so createScene must set the tag. On any other screen the
    // result is null.
    return scene ? ze::castTo<PlayScene>(scene->getChildByTag(kLayerTag)) : nullptr;
}

PlayScene* PlayScene::create() {
    PlayScene* p = new PlayScene();
    if (p->init()) {
        // From here the object belongs to the autorelease pool; it lives on only if a parent takes
        // it, as createScene does at once.
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

PlayScene::~PlayScene() {
    // A scene dropped before it ran never saw onExit: its observers go with it.
    ze::NotificationCenter::getInstance()->removeAllObservers(this);
    // Gives up the reference that init took on the array.
    ze::setRetained<ze::Array>(m_pMarkedTiles, nullptr);
}

// Builds the whole screen in an order that matters: panel sizes are known before what is placed by
// them, the session's limits are started before the limit label reads them, and the board exists
// before the goal tip locks it. Missing pictures are skipped or replaced by empty sprites, so the
// layout goes on without them.
bool PlayScene::init() {
    if (!ze::Layer::init()) return false;
    DataManager* data = DataManager::getInstance();
    ze::Director* director = ze::Director::getInstance();

    // 1. Input, booster state, screen quantities.
    setTouchEnabled(true);
    setTouchMode(1);
    setKeypadEnabled(true);
    ze::setRetained(m_pMarkedTiles, ze::Array::create());
    m_bShowBanner = true;
    m_fBannerHeight = data->getBannerHeight();
    ze::Size win = director->getWinSize();
    m_visibleSize = director->getVisibleSize();
    m_visibleOrigin = director->getVisibleOrigin();
    const float W = win.width, H = win.height;
    const float ox = m_visibleOrigin.x, oy = m_visibleOrigin.y;
    const float vw = m_visibleSize.width, vh = m_visibleSize.height;
    const float B = m_fBannerHeight;

    // 2. Background, covering the visible area.
    char bgName[32];
    // The lowest bit of a random number picks the picture: an even number gives game_bg_1.jpg, an
    // odd one game_bg_2.jpg. The number is drawn whether or not the picture loads, so the random
    // sequence stays the same.
    std::snprintf(bgName, sizeof bgName, "game_bg_%u.jpg",
                  (ze::Random::getInstance()->next() & 1u) + 1u);
    if (ze::Sprite* bg = ze::Sprite::create(bgName)) {
        bg->setPosition(W * 0.5f, H * 0.5f);
        ze::Size s = bg->getContentSize();
        // The larger ratio fills both directions and lets the picture overhang in one. For a
        // visible area of 800 × 1000 and a picture of 400 × 800 the ratios are 2 and 1.25; with 2
        // the picture becomes 800 × 1600.
        if (s.width > 0 && s.height > 0) bg->setScale(std::max(vw / s.width, vh / s.height));
        addChild(bg, 0);
    }

    // 3. Dimming layer.
    m_pGreyLayer = ze::LayerColor::create(ze::Color4B(0, 0, 0, 50));
    m_pGreyLayer->setContentSize(m_visibleSize);
    m_pGreyLayer->setPosition(m_visibleOrigin);
    addChild(m_pGreyLayer, 0);

    // 4. Board size and the level.
    m_nBoxWidth = data->getBoxWidth();
    m_nBoxHeight = data->getBoxHeight();
    ze::Dictionary* levelConfig = data->getCurLevelConfig();
    ZASSERT(levelConfig != nullptr, "Current level config cannot be NULL");

    // 5. Goal panel.
    m_pGoalBg = frameSprite("topBtnBgOrange.png");
    if (!m_pGoalBg) m_pGoalBg = ze::Sprite::create();
    m_pGoalBg->setPosition(W * 5 / 10, oy + vh - m_pGoalBg->getContentSize().height * 0.5f);
    addChild(m_pGoalBg, 1);

    // 6. Limit panel.
    m_nGameMode = data->getGameMode();
    // A missing config counts as a limit of 0 here, and further down no board is made for it.
    int limit = levelConfig ? levelConfig->intForKey("Limit") : 0;
    ze::Sprite* limitBg;
    if (isTimedLevel()) {
        limitBg = frameSprite("timesLeft.png");
        // The first argument is moves, the second seconds. The config's single "Limit" means one
        // or the other depending on the mode, and the unused one is set to 0.
        session().startLimits(0, limit);
    } else {
        limitBg = frameSprite("moveLeft.png");
        session().startLimits(limit, 0);
    }
    if (!limitBg) limitBg = ze::Sprite::create();

    // 7. Limit number.
    float csf = director->getContentScaleFactor();
    // The digit size below is in pixels and is divided by the scale factor to get points: at a
    // factor of 2, 90 × 102 becomes 45 × 51. The guard avoids a division by zero.
    if (csf <= 0) csf = 1;
    m_pLimitLabel = NumberLabelAtlas::create(number(getMoveLimit()), "number_moves.png",
                                             static_cast<unsigned>(90 / csf),
                                             static_cast<unsigned>(102 / csf), '0');
    if (m_pLimitLabel) {
        m_pLimitLabel->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
        ze::Size ps = limitBg->getContentSize();
        m_pLimitLabel->setPosition(0.35f * ps.width, ps.height * 6 / 10);
        // Multiplies the scale the label already has, instead of replacing it.
        m_pLimitLabel->setScale(0.7f * m_pLimitLabel->getScaleX());
        limitBg->addChild(m_pLimitLabel);
    }

    // 8. Limit panel at the top-left corner of the visible area.
    {
        ze::Size s = limitBg->getContentSize();
        limitBg->setPosition(ox + s.width * 0.5f, oy + vh - s.height * 0.5f);
        addChild(limitBg, 1);
    }

    // 9. Advertising strip.
    if (ze::Sprite* ad = ze::Sprite::create("ad_banner.jpg")) {
        ze::Size s = ad->getContentSize();
        if (s.width > 0 && s.height > 0) ad->setScale(std::max(vw / s.width, B / s.height));
        ad->setPosition(ox + vw * 0.5f, oy + B * 0.5f);
        addChild(ad, 0);
    }

    // 10. Booster bar (the boosters on it are built by the booster logic).
    ze::Sprite* boosterBar = frameSprite("btnBgOrange.png");
    if (!boosterBar) boosterBar = ze::Sprite::create();
    boosterBar->setPosition(W * 5 / 10, oy + boosterBar->getContentSize().height * 0.5f + B);
    addChild(boosterBar, 0);
    initBoosters(boosterBar);

    // 11. The board between the panels.
    float boxW = m_nBoxWidth * board::kCellSize, boxH = m_nBoxHeight * board::kCellSize;
    // Centres the board across the window, and between the advertising strip and the top, raised
    // by 5. With W 640, H 960, B 100 and a board of 560 × 560 the origin is x = 40 and y = 100 +
    // 150 + 5 = 255.
    m_fBoxX = (W - boxW) * 0.5f;
    m_fBoxY = B + (H - B - boxH) * 0.5f + 5;
    if (levelConfig) {
        m_pBox = Box::create(ze::Rect(m_fBoxX, m_fBoxY, boxW, boxH), this, 2);
        if (m_pBox) addChild(m_pBox, -1);
    }

    // 12. Goals and the star gauge.
    initLevelGoals(levelConfig);
    initLevelProgress();
    initFeedback();

    // 13. Observers.
    auto* centre = ze::NotificationCenter::getInstance();
    // The callbacks hold a bare `this`, so the observers must be gone before the scene is. onExit
    // removes them, and the destructor covers a scene that never ran.
    centre->addObserver(this, "CandySumChanged", [this](ze::Ref* o) { updateCandySum(o); });
    centre->addObserver(this, "CoinNumberChanged", [this](ze::Ref*) { updateCoinUI(); });

    // 14, 15. Pause and help buttons.
    m_pPauseItem = ze::MenuItemSprite::create(frameSprite("button_pause.png", 0.95f),
                                              frameSprite("button_pause.png", 1.f),
                                              [this](ze::Ref*) { onPause(); });
    ze::MenuItemSprite* helpItem = ze::MenuItemSprite::create(
        frameSprite("help.png"), frameSprite("help.png", 1.05f), [this](ze::Ref*) { onHelp(); });

    // 16. Coin panel.
    ze::Sprite* coinBg = frameSprite("play_coin_bg.png");
    if (!coinBg) coinBg = ze::Sprite::create();
    ze::Size cs = coinBg->getContentSize();
    if (ze::Sprite* coin = frameSprite("map_coin.png")) {
        coin->setScale(0.85f);
        coin->setPosition(coin->getBoundingBox().size.width / 10, cs.height * 0.5f);
        coinBg->addChild(coin);
    }
    m_pCoinLabel =
        ze::LabelTTF::create(number(static_cast<int>(data->getCurCoins())), "DR_Agu.ttf", 31);
    if (m_pCoinLabel) {
        m_pCoinLabel->setColor(ze::Color3B(100, 0, 0));
        m_pCoinLabel->setPosition(cs.width * 0.5f, cs.height * 0.5f);
        coinBg->addChild(m_pCoinLabel);
    }

    // 17. Booster-tip close button, just above the visible area.
    m_pBoosterTipClose = ze::MenuItemSprite::create(frameSprite("button_close.png"),
                                                    frameSprite("button_close.png", 1.05f),
                                                    [this](ze::Ref* o) { onBoosterTips(o); });
    if (m_pBoosterTipClose) {
        ze::Size s = m_pBoosterTipClose->getContentSize();
        m_pBoosterTipClose->setPosition(ox + vw - s.width * 0.5f, oy + vh + s.height * 0.6f);
    }

    // 18. Menus and the coin panel.
    ze::Menu* menu = GuardedMenu::create(hudRefusal(), {m_pPauseItem, helpItem});
    menu->setPosition(0, 0);
    addChild(menu, 2);
    ze::Menu* closeMenu = GuardedMenu::create(hudRefusal(), {m_pBoosterTipClose});
    closeMenu->setPosition(0, 0);
    addChild(closeMenu, 3);
    addChild(coinBg, 3);
    m_pCoinBg = coinBg;

    // 19. Positions of the buttons and the coin panel.
    if (m_pPauseItem) {
        ze::Size s = m_pPauseItem->getContentSize();
        m_pPauseItem->setPosition(ox + vw - s.width * 0.6f,
                                  m_pGoalBg->getPositionY() + s.height * 0.1f);
    }
    if (helpItem) {
        ze::Size s = helpItem->getContentSize();
        helpItem->setPosition(ox + vw - s.width * 0.55f,
                              oy + boosterBar->getContentSize().height * 1.1f + B);
    }
    // The panel starts above the top edge, out of sight.
    coinBg->setPosition(ox + vw * 0.5f, oy + vh + cs.height * 1.1f);

    // 20. The opening goal tip.
    initTargetTips();

    // 21. Music.
    data->playMusic("game_bg.mp3");
    return true;
}

void PlayScene::onEnter() {
    ze::Layer::onEnter();
    // Registered on entering and not in init; onExit removes it together with the two from init.
    ze::NotificationCenter::getInstance()->addObserver(
        this, "onCurrencyBalanceChanged", [this](ze::Ref* o) { updateCurrencyBalance(o); });
}

void PlayScene::onExit() {
    // A fast-forward is ended first. The recorder comes next, while the board, the timers and the
    // observers are still as the level left them; only then are they taken down.
    endLevelEndSkip();
    s_leaving = this;
    Recorder::getInstance()->sceneLeft(this);
    // Must be cleared as soon as the recorder is done, or running() would keep returning a scene
    // that may already be destroyed.
    s_leaving = nullptr;
    if (m_pBox) m_pBox->stopTipsTimer();
    unschedule(kUpdateTime);
    auto* centre = ze::NotificationCenter::getInstance();
    centre->removeObserver(this, "CandySumChanged");
    centre->removeObserver(this, "CoinNumberChanged");
    centre->removeObserver(this, "onCurrencyBalanceChanged");
    ze::Layer::onExit();
}

// ---------------------------------------------------------------------------------------------
// Goal tip and the start of play

void PlayScene::initTargetTips() {
    GoalType kind = (m_nGameMode == 3 || m_nGameMode == 4) ? GoalMud : GoalCollect;
    // The mode picks the function called when the tip closes: V1 also starts the clock, V2 only
    // starts play.
    TargetTipLayer* tip = isTimedLevel()
                              ? TargetTipLayer::create(kind, this, &PlayScene::onTargetTipsCloseV1)
                              : TargetTipLayer::create(kind, this, &PlayScene::onTargetTipsCloseV2);
    ZASSERT(tip != nullptr, "Target tips layer cannot be NULL!");
    if (tip) addChild(tip, 5, kTargetTipTag);
    // No swap can be made while the goal tip is up. The lock goes away through initCandyValue,
    // which the closing tip calls.
    if (m_pBox) m_pBox->lock();
}

// Timed levels run the same start-of-play pass as move levels (the first cascade check ends
// by unlocking the board), then their clock starts.
void PlayScene::onTargetTipsCloseV1() {
    if (m_pBox) m_pBox->initCandyValue();
    // A dialog open at that moment lets the clock start when it closes.
    if (m_nClockHolds > 0)
        m_bClockResumes = true;
    else
        startClock();
}

void PlayScene::onTargetTipsCloseV2() {
    if (m_pBox) m_pBox->initCandyValue();
}

// ---------------------------------------------------------------------------------------------
// Limit and clock

void PlayScene::startClock() {
    // Calls updateTime once a second, so the first second is taken off one second after the start.
    schedule([this](float dt) { updateTime(dt); }, 1.0f, kUpdateTime);
}

void PlayScene::stopClock() {
    unschedule(kUpdateTime);
}

bool PlayScene::isClockRunning() const {
    return isScheduled(kUpdateTime);
}

// Ends the clock for good: clearing the flag keeps a dialog that closes later from starting it
// again.
void PlayScene::stopLevelClock() {
    stopClock();
    m_bClockResumes = false;
}

void PlayScene::holdClock() {
    // Only the first hold notes whether the clock was running; a second one would find it stopped
    // and note the wrong answer. With help opened over pause the count goes 1, 2, and after both
    // close 1, 0, where the clock starts again. Each hold needs its release, or the clock stays
    // stopped.
    if (m_nClockHolds++ == 0) m_bClockResumes = isClockRunning();
    stopClock();
}

void PlayScene::releaseClock() {
    // A release without a hold is ignored, which keeps the count from dropping below zero.
    if (m_nClockHolds == 0) return;
    if (--m_nClockHolds > 0 || !m_bClockResumes) return;
    m_bClockResumes = false;
    startClock();
}

// One tick of the clock. With 1 second left the tick takes it to 0, shows 0 and goes on to end the
// level in the same call, without a further second at zero.
void PlayScene::updateTime(float) {
    LevelSession& level = session();
    if (level.getSecondsLeft() > 0) {
        level.setSecondsLeft(level.getSecondsLeft() - 1);
        if (m_pLimitLabel) m_pLimitLabel->setString(number(level.getSecondsLeft()));
    }
    if (level.getSecondsLeft() <= 0) {
        // Stops before anything else happens, so the end is not run a second time by the next
        // tick.
        stopLevelClock();
        if (!m_pBox) return;
        // Only a level still in play changes state here, so onPlayEnded is not called again for
        // one that has already ended.
        if (m_pBox->getGameState() == StatePlaying) {
            m_pBox->setGameState(StateLimitReached);
            onPlayEnded();
        }
        // A board at rest has to be told to go on, which haveMore does. A locked board does not
        // get that call: it is busy, and just has its new state.
        if (!m_pBox->getIsLocked()) {
            m_pBox->stopTipsTimer();
            m_pBox->haveMore(0);
        }
    }
}

LevelSession& PlayScene::session() {
    return DataManager::getInstance()->getLevelSession();
}

int PlayScene::getTimeLimit() {
    return session().getSecondsLeft();
}

void PlayScene::setTimeLimit(int v) {
    session().setSecondsLeft(v);
}

int PlayScene::getMoveLimit() {
    return session().getMovesLeft();
}

void PlayScene::setMoveLimit(int v) {
    session().setMovesLeft(v);
}

void PlayScene::updateMoveStep() {
    // On a timed level the clock is the limit: the moves count nothing down and end nothing
    // (the moves are not a limit there, and the label shows the seconds).
    if (isTimedLevel()) return;
    // At 0 moves both conditions hold: the label shows 0 and the level ends. A negative count also
    // ends it but is not written to the label. The state test keeps a repeated call from ending
    // the level twice.
    const int moves = getMoveLimit();
    if (moves >= 0 && m_pLimitLabel) m_pLimitLabel->setString(number(moves));
    if (moves <= 0 && m_pBox && m_pBox->getGameState() == StatePlaying) {
        m_pBox->setGameState(StateLimitReached);
        onPlayEnded();
    }
}

void PlayScene::showTimeLimit() {
    if (m_pLimitLabel) m_pLimitLabel->setString(number(std::max(getTimeLimit(), 0)));
}

ze::Vec2 PlayScene::getCrazyPoint() {
    // Without a label in the scene the answer is the origin. Otherwise it is the limit number's
    // place in world coordinates, converted through the panel that holds it.
    if (!m_pLimitLabel || !m_pLimitLabel->getParent()) return ze::Vec2();
    return m_pLimitLabel->getParent()->convertToWorldSpace(m_pLimitLabel->getPosition());
}

// ---------------------------------------------------------------------------------------------
// Dialogs and the back key

std::function<bool(ze::Touch*)> PlayScene::hudRefusal() {
    // At the level's end a touch on the HUD (but on the pause button) goes on to the scene,
    // where it skips to the result.
    return [this](ze::Touch* touch) {
        // True means the button does not take the touch. Under a result dialog that goes for every
        // button. Without a touch to look at, only the dialog test counts, since there is no
        // location to compare with the pause button.
        return hasResultDialog() ||
               (touch && canSkipLevelEnd() && !isOnPauseButton(touch->getLocation()));
    };
}

int PlayScene::resultTag(LevelResult result) {
    switch (result) {
        case LevelResult::Complete:
            return kCompleteTag;
        case LevelResult::PlayOn:
            return kPlayOnTag;
        case LevelResult::Failed:
            break;
    }
    // Failed leaves the switch and ends here, so a value outside the three would also be treated
    // as failed.
    return kFailedTag;
}

bool PlayScene::isShowingResult(LevelResult result) {
    return getChildByTag(resultTag(result)) != nullptr;
}

// Puts up the dialog for the level's outcome. The fast-forward stops first, so the dialog comes in
// at normal speed. If no dialog can be made, nothing is added and the recorder is not told of a
// result.
void PlayScene::onLevelResult(LevelResult result, LevelEndReason reason) {
    endLevelEndSkip();
    const int tag = resultTag(result);
    ze::Node* dialog = nullptr;
    if (result == LevelResult::Complete)
        dialog = LevelCompleteLayer::create();
    else if (result == LevelResult::PlayOn)
        dialog = LevelProgressLayer::create(reason);
    else
        dialog = LevelFailedLayer::create(reason);
    if (!dialog) {
        ZLOGI("Box::completeLevel: the result dialog %d could not be made", tag);
        return;
    }
    dialog->setPosition(0, 0);
    onBoosterTips(nullptr);  // a booster chosen during the last move is not used
    // The tag is what makes this a result for the rest of the code: hasResultDialog, the back key
    // and the driver look for it. Its z-order lies above the other dialogs, which use 4 and 5.
    addChild(dialog, kResultZ, tag);
    Recorder::getInstance()->levelResult(result == LevelResult::Complete ? "complete"
                                         : result == LevelResult::PlayOn ? "playon"
                                                                         : "failed");
}

bool PlayScene::hasResultDialog() const {
    return getChildByTag(kFailedTag) || getChildByTag(kPlayOnTag) || getChildByTag(kCompleteTag);
}

void PlayScene::addChild(ze::Node* child, int zOrder, int tag) {
    // Catches result dialogs from every caller that adds them through this function, not only from
    // onLevelResult. A null argument means no button was pressed.
    if (isResultTag(tag)) onBoosterTips(nullptr);
    ze::Layer::addChild(child, zOrder, tag);
}

void PlayScene::onPause() {
    // Refused while the board is busy, when a pause dialog is already up, and under a result
    // dialog. Help has only the last of these tests.
    if ((m_pBox && m_pBox->getIsLocked()) || getChildByTag(kPauseTag) || hasResultDialog()) return;
    DataManager::getInstance()->playEffect("click.mp3");
    PauseLayer* pause = PauseLayer::create();
    if (!pause) return;
    ZLOG("pause dialog, banner %d", m_bShowBanner ? 1 : 0);
    pause->setIsShowBanner(m_bShowBanner);
    // The flag flips with each pause, so the banner shows on every other one: the first has it,
    // the second does not. The back key flips the same flag.
    m_bShowBanner = !m_bShowBanner;
    pause->setPosition(0, 0);
    addChild(pause, 4, kPauseTag);
    if (isTimedLevel()) {
        // The hold is paired with onPauseLayerClose, which releases it. On move levels neither is
        // set up, since there is no clock.
        holdClock();
        pause->setOnCloseSelector(this, &PlayScene::onPauseLayerClose);
    }
}

// Help opens over a busy board too, but not under a result dialog (the play-on dialog claims
// no touches, so help would open beneath it, unseen, and take the next touches).
void PlayScene::onHelp() {
    if (hasResultDialog()) return;
    HelpLayer* help = HelpLayer::create();
    if (!help) return;
    addChild(help, 4, kHelpTag);
    if (isTimedLevel()) {
        holdClock();
        // The delegate call onHelpLayerClosed releases the hold taken above.
        help->setDelegate(this);
    }
}

void PlayScene::onPauseLayerClose() {
    releaseClock();
}

void PlayScene::onHelpLayerClosed() {
    releaseClock();
}

// Makes no test of its own for open dialogs or a busy board; keyBackClicked does that before it
// calls.
void PlayScene::openQuitDialog() {
    QuitLayer* quit = QuitLayer::create();
    if (!quit) return;
    addChild(quit, 4, kQuitTag);
    if (isTimedLevel()) {
        holdClock();
        quit->setOnCloseSelector(this, &PlayScene::onQuitLayerClose);
    }
}

void PlayScene::onQuitLayerClose() {
    releaseClock();
}

void PlayScene::keyBackClicked() {
    // While one of these is open, the key is not handled here.
    for (int tag : {kQuitTag, kHelpTag, kPauseTag, kFailedTag, kPlayOnTag})
        if (getChildByTag(tag)) return;
    // A test play goes back to its tool at once, also while the board moves; the level
    // complete dialog answers the key itself.
    if (isTestPlay()) {
        if (!getChildByTag(kCompleteTag)) leaveLevel();
        return;
    }
    if (m_pBox && m_pBox->getIsLocked()) return;
    if (m_bBackKeyBusy) return;
    // For one second after a press that opened the quit dialog, further presses are ignored. The
    // timer clears the flag whether or not the dialog is still open.
    m_bBackKeyBusy = true;
    scheduleOnce([this](float dt) { onKeyBackClickedEnd(dt); }, 1.0f, kBackKeyEnd);
    openQuitDialog();
    m_bShowBanner = !m_bShowBanner;
}

void PlayScene::onKeyBackClickedEnd(float) {
    m_bBackKeyBusy = false;
}

// ---------------------------------------------------------------------------------------------
// Coins

void PlayScene::updateCoinUI() {
    // The label's own text serves as the old amount. A rise is animated: the panel grows for 0.5
    // s, stays large for 1 s and shrinks for 0.5 s, while the number waits 0.5 s and then counts
    // for 1 s, so it runs just while the panel is large. A drop is shown at once, and an equal
    // amount changes nothing.
    if (!m_pCoinLabel) return;
    unsigned shown =
        static_cast<unsigned>(std::strtoul(m_pCoinLabel->getString().c_str(), nullptr, 10));
    unsigned balance = DataManager::getInstance()->getCurCoins();
    if (balance > shown) {
        if (ze::Node* panel = m_pCoinLabel->getParent())
            panel->runAction(
                ze::Sequence::create({ze::ScaleTo::create(0.5f, 1.25f), ze::DelayTime::create(1.0f),
                                      ze::ScaleTo::create(0.5f, 1.0f)}));
        m_pCoinLabel->runAction(
            ze::Sequence::create({ze::DelayTime::create(0.5f),
                                  NumberChangeTo::create(1.0f, static_cast<int>(balance))}));
    } else if (balance < shown) {
        m_pCoinLabel->setString(number(static_cast<int>(balance)));
    }
}

void PlayScene::updateCurrencyBalance(ze::Ref*) {
    updateCoinUI();
}

// ---------------------------------------------------------------------------------------------
// Operations other screens call

void PlayScene::playOnGame() {
    // Adds to what is left, so from 0 the player goes on with 5 moves. The label is written here
    // directly, without the end-of-level test in updateMoveStep.
    setMoveLimit(getMoveLimit() + 5);
    if (m_pLimitLabel) m_pLimitLabel->setString(number(getMoveLimit()));
    if (!m_pBox) return;
    // Back to StatePlaying before the board is checked again: updateMoveStep ends a level only
    // from that state, so without it the extra moves could run out unnoticed.
    m_pBox->setGameState(StatePlaying);
    m_pBox->isHaveAnyMatched(0);
}

void PlayScene::candyMoveAway() {
    if (m_pBox) m_pBox->moveToOutside();
}

void PlayScene::clearBox(float) {
    if (m_pBox) m_pBox->clearBombs();
}

// Counts iced tiles, not layers of ice: three tiles with CoverIce and two with CoverTwiceIce give
// 5. Without a board or its content the count is 0. The session's ice goal does not come from here
// but from DataManager::getJerryGoal.
int PlayScene::jerryGoal() {
    if (!m_pBox || !m_pBox->getContent()) return 0;
    int count = 0;
    for (const auto& item : *m_pBox->getContent()) {
        auto* tile = dynamic_cast<MyTile*>(item.get());
        if (tile && (tile->getCoverType() == CoverIce || tile->getCoverType() == CoverTwiceIce))
            ++count;
    }
    return count;
}
