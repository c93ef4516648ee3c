/*
 * Settles a won level and then presents it. Before the panel slides in, init has recordResult work
 * out and store state and reward; the end of the slide starts addStarAnimation, which draws the
 * stars and finishes with the reward label and the coin display. Next and retry then move the
 * panel away and open the level goal dialog beside this layer, while close leaves the level. The
 * state and reward members carry the result from saving to animation, and m_bHandedOver blocks a
 * second choice. A test play stores nothing and skips the goal dialog.
 */
#include "Classes/dialogs/LevelCompleteLayer.h"

#include <cstdio>
#include <string>

#include "Classes/data/DataManager.h"
#include "Classes/dialogs/DialogParts.h"
#include "Classes/host/AdUtilsAndroid.h"
#include "Classes/host/JniUtils.h"
#include "Classes/host/MobClickCpp.h"
#include "Classes/map/LevelGoalLayer.h"
#include "Classes/play/PlayScene.h"
#include "Classes/ui/NumberLabelAtlas.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "services/host/MessageBox.h"

namespace {

std::string levelText(int level) {
    // Sixteen characters hold any 32-bit int: at most eleven with the sign, plus the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", level);
    return text;
}

// The gathered count of fruit kind 6 in the level's gathered list; 0 when it is not there.
int gatheredKind6() {
    ze::Array* gather = DataManager::getInstance()->getCandyGather();
    if (!gather) return 0;
    // The first entry of kind 6 decides; counts are not summed over several entries. An entry
    // without a kind is passed over, but a kind 6 entry without a count ends the search with 0.
    for (const auto& item : *gather) {
        auto* entry = dynamic_cast<ze::Dictionary*>(item.get());
        if (!entry) continue;
        if (!entry->objectForKey("candyType")) {
            ZASSERT(false, "candyType value cannot be NULL!");
            continue;
        }
        if (entry->intForKey("candyType") != 6) continue;
        if (!entry->objectForKey("candyNum")) {
            ZASSERT(false, "candyNum value cannot be NULL!");
            return 0;
        }
        return entry->intForKey("candyNum");
    }
    return 0;
}

}  // namespace

// The returned layer is autoreleased, so the caller has to add it to a parent or retain it. When
// init fails, the half-built layer is deleted here and the caller gets null.
LevelCompleteLayer* LevelCompleteLayer::create() {
    auto* layer = new LevelCompleteLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

int LevelCompleteLayer::stateForScore(unsigned score, unsigned goal) {
    // Doubles keep goal * 2 from wrapping as an unsigned and keep the half in goal * 1.5. With a
    // goal of 1000, a score of 2000 gives 4, 1500 gives 3, 1000 gives 2 and 999 gives 0. With a
    // goal of 3 the second star needs 4.5, so a score of 4 still earns one. The highest threshold
    // is tested first because a higher score passes the lower tests too.
    double s = score, g = goal;
    if (s >= g * 2) return LevelStateThreeStars;
    if (s >= g * 1.5) return LevelStateTwoStars;
    if (s >= g) return LevelStateOneStar;
    return 0;
}

// Pays the difference between two states, so improving a level in steps earns the same as doing it
// at once. From state 2 to 4 with three fruits of kind 6 the total is 15 - 5 + 3 = 13. Without a
// raised state just the fruits count, and a total above 1000 pays nothing rather than being cut to
// 1000.
unsigned LevelCompleteLayer::rewardFor(int newState, int oldState, int gatheredKind6) {
    long long total = 0;
    if (newState > oldState) {
        static const int kPay[] = {0, 0, 5, 10, 15};
        // The table is indexed by the state itself; the range test keeps an unexpected state from
        // reading past its end.
        if (newState >= 2 && newState <= 4) total += kPay[newState];
        if (oldState == 2) total -= 5;
        if (oldState == 3) total -= 10;
    }
    total += gatheredKind6 > 0 ? gatheredKind6 : 0;
    return total >= 1 && total <= 1000 ? static_cast<unsigned>(total) : 0;
}

bool LevelCompleteLayer::init() {
    DataManager* data = DataManager::getInstance();
    // 1. Colour, touches, back key; the old state.
    if (!initWithColor({0, 0, 0, 0})) return false;
    setTouchEnabled(true);
    setTouchMode(0);
    setTouchPriority(-128);
    setKeypadEnabled(true);
    // Has to be read before recordResult runs, since that may overwrite the level's state and the
    // reward depends on the difference.
    m_nOldState = data->getCurLevelState();
    int level = data->getCurLevel();

    // 2. The panel, off screen to the left.
    m_pBg = DialogParts::addPanel(this, "LevelCompleteLayer");
    ze::Size p = m_pBg->getContentSize();

    // 3. Title and level number.
    DialogParts::addLevelTitle(m_pBg, level);

    // 4. The inner panel with the reward picture.
    ze::Sprite* inner = ze::Sprite::createWithSpriteFrameName("common_inner_bg.png");
    if (inner) {
        inner->setPosition({p.width * 0.5f, p.height * 0.38f});
        m_pBg->addChild(inner, 0, DialogParts::kTagInner);
        ze::Size in = inner->getContentSize();
        if (ze::Sprite* reward = ze::Sprite::createWithSpriteFrameName("complete_reward.png")) {
            reward->setPosition({in.width * 0.5f, in.height * 0.5f});
            inner->addChild(reward, 0);
        }
    }

    // 5. Buttons.
    m_pMenu = ze::Menu::create();
    m_pMenu->setPosition({0, 0});
    m_pBg->addChild(m_pMenu, 2, DialogParts::kTagMenu);
    if (auto* next = DialogParts::button(
            "button_next.png", true, ze::menuCallback(this, &LevelCompleteLayer::onNextLevel))) {
        next->setPosition({p.width * 0.7f, p.height * 0.15f});
        m_pMenu->addChild(next, 0, kTagNext);
    }
    if (auto* retry = DialogParts::button("button_retry.png", true,
                                          ze::menuCallback(this, &LevelCompleteLayer::playAgain))) {
        retry->setPosition({p.width * 0.3f, p.height * 0.15f});
        m_pMenu->addChild(retry, 0, kTagRetry);
    }
    // A lambda drops the sender here, because onClose takes no argument: it also has to fit the
    // goal dialog's close selector.
    if (auto* close =
            DialogParts::button("button_close.png", false, [this](ze::Ref*) { onClose(); })) {
        ze::Size c = close->getContentSize();
        close->setPosition({p.width - c.width * 0.4f, p.height - c.height * 1.7f});
        m_pMenu->addChild(close, 0, kTagClose);
    }

    // 6. The reward label, "0" until the stars are shown.
    if (inner) {
        // The glyph cell is given in picture pixels and divided by the scale factor: at a factor
        // of 2, 96 by 100 becomes 48 by 50.
        float csf = ze::Director::getInstance()->getContentScaleFactor();
        m_pRewardLabel =
            NumberLabelAtlas::create("0", "number_bonus.png", static_cast<unsigned>(96 / csf),
                                     static_cast<unsigned>(100 / csf), '0');
        if (m_pRewardLabel) {
            ze::Size in = inner->getContentSize();
            m_pRewardLabel->setAnchorPoint({0.5f, 0.5f});
            m_pRewardLabel->setPosition({in.width * 0.55f, in.height * 0.315f});
            inner->addChild(m_pRewardLabel, 1, kTagReward);
        }
    }

    // 7, 8 and the result: saved together, before anything moves.
    recordResult();

    // 9. Slide in; the stars follow.
    DialogParts::slideIn(this, m_pBg, 0.5f, DialogParts::Ease::BackInOut, [this] {
        setDialogPhase(Phase::Open);
        addStarAnimation();
    });

    // 10. Analytics; 11. rating or an interstitial (neither in a test play).
    if (PlayScene::isTestPlay()) return true;
    // Reached in a real play alone, and after recordResult, so neither the report nor the
    // advertisement can come between the win and its saving.
    umeng::MobClickCpp::finishLevel(levelText(level).c_str());
    askRatingOrShowAd();
    return true;
}

// Compares the score with the goal, fills in the new state and the reward, and writes both through
// DataManager. It needs m_nOldState to be set already. The members it leaves behind are what
// addStarAnimation and rewardCoins read later.
void LevelCompleteLayer::recordResult() {
    DataManager* data = DataManager::getInstance();
    m_nNewState = stateForScore(data->getCurLevelScore(), data->getCurLevelGoal());
    m_nReward = rewardFor(m_nNewState, m_nOldState, gatheredKind6());
    int newState = m_nNewState, oldState = m_nOldState;
    if (PlayScene::isTestPlay()) {
        // The stars are shown; no life, coin or state is given or stored.
        m_nReward = 0;
        // Nothing had to be stored, so isSaved answers true for a test play as well.
        m_bSaved = true;
        ZLOG("test play of level %d complete: %d stars", data->getCurLevel(),
             newState > 0 ? newState - 1 : 0);
        return;
    }
    unsigned reward = m_nReward;
    // The changes go into one callback so that they are stored together. The state is written when
    // it went up, which means a weaker replay keeps the better result from before.
    m_bSaved = data->saveTogether([data, newState, oldState, reward] {
        data->giveLife(1);
        if (DataManager::getIsShowAd()) data->resetLastPlayTime();
        if (newState > oldState) data->setCurLevelState(static_cast<LevelState>(newState));
        if (reward > 0) data->giveCurCoins(reward);
    });
    if (!m_bSaved) {
        ZLOGE("LevelCompleteLayer: the result of level %d could not be saved", data->getCurLevel());
        // With the reward at 0, rewardCoins returns early and the label stays at "0", so no coins
        // are shown that were not stored. m_nNewState is kept, and the stars still appear.
        m_nReward = 0;
    }
    ZLOG("level %d complete: state %d -> %d, reward %u", data->getCurLevel(), oldState, newState,
         m_nReward);
}

void LevelCompleteLayer::askRatingOrShowAd() {
    int level = DataManager::getInstance()->getCurLevel();
    // True for level 9 and then 15, 20, 25 and so on; level 10 is left out by the lower bound of
    // 11. On other levels, or when the rater is not to be shown, the advertisement takes its
    // place.
    bool ratingLevel = level == 9 || (level >= 11 && level % 5 == 0);
    if (DataManager::getIsShowRater() && ratingLevel)
        JniUtils::callJava("rateNow");
    else
        AdUtilsAndroid::showAdmob();
}

// Lays a coloured star over a gray one. It stays hidden for the delay, then appears at 2.5 times
// its size and shrinks to normal in a quarter of a second. A null gray star, from a missing
// picture, is simply skipped.
void LevelCompleteLayer::addStar(ze::Sprite* gray, float delay) {
    ze::Sprite* star = ze::Sprite::createWithSpriteFrameName("complete_star_center.png");
    if (!star || !gray) return;
    ze::Size g = gray->getContentSize();
    star->setPosition({g.width * 0.5f, g.height * 0.5f});
    star->setVisible(false);
    star->setScale(2.5f);
    gray->addChild(star, 1);
    star->runAction(ze::Sequence::create(
        {ze::DelayTime::create(delay), ze::Show::create(),
         ze::EaseOut::create(ze::ScaleTo::create(0.25f, 1.f), 2.f),
         ze::CallFuncN::create([](ze::Node* node) {
             // The callback receives the star as its node, so the effects become children of the
             // star and are centred on it. The appear effect removes itself when it ends, while
             // the sparkle is given no such setting.
             ze::Size s = node->getContentSize();
             if (auto* sparkle = ze::ParticleSystemQuad::create("randomStar.plist")) {
                 sparkle->setPosition({s.width * 0.5f, s.height * 0.5f});
                 node->addChild(sparkle, 1);
             }
             if (auto* appear = ze::ParticleSystemQuad::create("starAppear.plist")) {
                 appear->setPosition({s.width * 0.5f, s.height * 0.5f});
                 appear->setScale(2.f);
                 appear->setAutoRemoveOnFinish(true);
                 node->addChild(appear, 2);
             }
         })}));
}

// Puts up three gray stars and covers those that were earned. The outer two stand one star width
// from the middle and lean 15 degrees outward; the middle one sits higher by a tenth of its height
// (0.4 against 0.5).
void LevelCompleteLayer::addStarAnimation() {
    ze::Size p = m_pBg->getContentSize();
    float a = p.height * 0.75f;
    ze::Sprite* left = ze::Sprite::createWithSpriteFrameName("complete_star_gray.png");
    ze::Sprite* centre = ze::Sprite::createWithSpriteFrameName("complete_star_gray.png");
    ze::Sprite* right = ze::Sprite::createWithSpriteFrameName("complete_star_gray.png");
    if (left) {
        ze::Size s = left->getContentSize();
        left->setRotation(-15);
        left->setPosition({p.width * 0.5f - s.width, a - s.height * 0.5f});
        m_pBg->addChild(left, 1, 21);
    }
    if (centre) {
        ze::Size s = centre->getContentSize();
        centre->setPosition({p.width * 0.5f, a - s.height * 0.4f});
        m_pBg->addChild(centre, 1, 22);
    }
    if (right) {
        ze::Size s = right->getContentSize();
        right->setRotation(15);
        right->setPosition({p.width * 0.5f + s.width, a - s.height * 0.5f});
        m_pBg->addChild(right, 1, 23);
    }
    // The stars the score earned (already saved with the result).
    if (m_nNewState >= LevelStateOneStar) addStar(left, 0);
    // The delays step by 0.25 seconds, the length of one shrink, so each star starts as the one
    // before it lands.
    if (m_nNewState >= LevelStateTwoStars) addStar(centre, 0.25f);
    if (m_nNewState >= LevelStateThreeStars) addStar(right, 0.5f);
    rewardCoins();
}

// Only displays: the coins were added in recordResult, and adding them here would pay twice. The
// play scene is found as the parent, and with a different parent its coin display is left alone.
void LevelCompleteLayer::rewardCoins() {
    if (m_nReward == 0) return;
    if (m_pRewardLabel) m_pRewardLabel->setNumber(static_cast<int>(m_nReward));
    if (auto* play = dynamic_cast<PlayScene*>(getParent())) play->updateCoinUI();
}

void LevelCompleteLayer::onNextLevel(ze::Ref*) {
    if (m_bHandedOver) return;
    // A test play has no next level: back to its tool.
    if (PlayScene::isTestPlay()) {
        onClose();
        return;
    }
    DataManager* data = DataManager::getInstance();
    int level = data->getCurLevel();
    // True on the last level or beyond, where there is nothing to advance to. The layer is already
    // out of the tree when the message appears, but onClose has left its release to the
    // autorelease pool.
    if (level > DataManager::kLastLevel - 1) {
        onClose();
        zs::showMessageBox("Congratulations! You have passed all levels! new levels coming soon!",
                           "You Win");
        return;
    }
    // Asks DataManager for the level's state rather than using m_nNewState. It comes before
    // m_bHandedOver is set, so a refusal leaves the other buttons working, and before setCurLevel,
    // after which it would ask about the next level.
    if (data->getCurLevelState() < LevelStateOneStar) return;
    m_bHandedOver = true;
    setDialogPhase(Phase::Out);
    int next = level + 1;
    data->setCurLevel(static_cast<unsigned>(next));
    // Moves up by one and never back: finishing level 7 with the farthest at 7 makes it 8, while a
    // farthest of 12 stays when an old level is replayed.
    if (DataManager::getFarthest() < next)
        data->setFarthest(static_cast<unsigned>(DataManager::getFarthest() + 1));
    data->playEffect("remind_up.mp3");
    ze::Size win = ze::Director::getInstance()->getWinSize();
    // Only the panel slides out to the right. The layer itself stays in the scene, since the
    // callback and the goal dialog's close handler both need it.
    m_pBg->runAction(ze::Sequence::create(
        {ze::EaseBackInOut::create(ze::MoveTo::create(0.5f, {win.width * 1.8f, win.height * 0.5f})),
         ze::CallFunc::create([this] { showLevelGoal(); })}));
}

void LevelCompleteLayer::playAgain(ze::Ref*) {
    if (m_bHandedOver) return;
    m_bHandedOver = true;
    setDialogPhase(Phase::Out);
    // A test play starts again at once: the level goal dialog would start the stored level.
    if (PlayScene::isTestPlay()) {
        // The layer holds itself across its own removal, because the restart still has to be
        // called from this handler.
        retain();
        removeFromParent();
        PlayScene::restartTestPlay();
        autorelease();
        return;
    }
    DataManager::getInstance()->playEffect("remind_up.mp3");
    ze::Size win = ze::Director::getInstance()->getWinSize();
    // The panel moves to the centre while shrinking to nothing, and the goal dialog follows 0.05
    // seconds after that.
    m_pBg->runAction(ze::Sequence::create(
        {ze::Spawn::create({ze::EaseBackInOut::create(
                                ze::MoveTo::create(0.5f, {win.width * 0.5f, win.height * 0.5f})),
                            ze::ScaleTo::create(0.5f, 0.f)}),
         ze::DelayTime::create(0.05f), ze::CallFunc::create([this] { showLevelGoal(); })}));
}

// Adds the goal dialog to this layer's parent, as a sibling, and names onClose as its close
// handler. This layer therefore has to remain in the tree until the goal dialog is done with it.
void LevelCompleteLayer::showLevelGoal() {
    ze::Node* parent = getParent();
    if (!parent) return;
    LevelGoalLayer* goal = LevelGoalLayer::create();
    if (!goal) return;
    goal->setPosition({0, 0});
    goal->setOnCloseSelector(this, &LevelCompleteLayer::onClose);
    parent->addChild(goal, kZOrder);
}

// Does not test m_bHandedOver: next and retry have already set it when the goal dialog calls this,
// and an early return would leave the player with no way back to the map. The callers that need
// the guard, such as the back key, test it themselves.
void LevelCompleteLayer::onClose() {
    m_bHandedOver = true;
    setDialogPhase(Phase::Out);
    PlayScene::leaveLevel();
    retain();  // removing it must not end it while its own handler runs
    removeFromParent();
    autorelease();
}

// Claims the touch wherever it lands, on the panel or beside it.
bool LevelCompleteLayer::ccTouchBegan(ze::Touch*, ze::Event*) {
    return true;
}

void LevelCompleteLayer::keyBackClicked() {
    if (m_bHandedOver) return;
    onClose();
}

void LevelCompleteLayer::onExit() {
    setTouchEnabled(false);
    ze::LayerColor::onExit();
}
