#pragma once
// The dialog over the play scene when a level's targets are met (tag 109, z-order 50). It
// shows the level number and the stars the score earned, and offers the next level, the same
// level again (both through the level goal dialog) or the map.
//
// Everything the win is worth is saved when the dialog is created, in one transaction: the
// life the level took given back, the raised level state, the reward coins (and the
// advertising pause reset when it has run out). A game killed at any moment afterwards keeps
// all of it; one killed before keeps none. The star animation then shows what is saved.

#include "Classes/dialogs/DialogInfo.h"
#include "engine/nodes/Layer.h"

class NumberLabelAtlas;

namespace ze {
class Menu;
class Sprite;
}  // namespace ze

class LevelCompleteLayer : public ze::LayerColor, public DialogInfo {
  public:
    static constexpr int kTag = 109;
    static constexpr int kZOrder = 50;
    // Menu item tags (in the panel's menu).
    static constexpr int kTagNext = 1, kTagRetry = 2, kTagClose = 3;
    static constexpr int kTagReward = 5;  // the reward label, in the inner panel

    static LevelCompleteLayer* create();
    bool init() override;
    const char* getClassName() const override { return "LevelCompleteLayer"; }
    void onExit() override;
    bool ccTouchBegan(ze::Touch* touch, ze::Event* event) override;
    void keyBackClicked() override;

    // The level state a score earns against its goal: 4, 3 or 2 from twice, one and a half
    // times and once the goal; 0 below it.
    static int stateForScore(unsigned score, unsigned goal);
    // The coins a result pays: 5, 10 or 15 for a raised state of 2, 3 or 4, less what the old
    // state 2 or 3 already paid, plus the fruits of kind 6 gathered; 0 when the total is not
    // between 1 and 1000.
    static unsigned rewardFor(int newState, int oldState, int gatheredKind6);

    // Back to the map: a new map scene replaces the running one. Also the close handler of
    // the level goal dialog opened by next and retry.
    void onClose();
    void onNextLevel(ze::Ref* sender);
    void playAgain(ze::Ref* sender);
    void showLevelGoal();
    void addStarAnimation();

    int getNewState() const { return m_nNewState; }
    int getOldState() const { return m_nOldState; }
    unsigned getReward() const { return m_nReward; }
    bool isSaved() const { return m_bSaved; }

  protected:
    LevelCompleteLayer() = default;
    void recordResult();
    void rewardCoins();
    void addStar(ze::Sprite* gray, float delay);
    void askRatingOrShowAd();

    ze::Sprite* m_pBg = nullptr;  // the panel, a child
    ze::Menu* m_pMenu = nullptr;
    NumberLabelAtlas* m_pRewardLabel = nullptr;
    int m_nNewState = 0;
    int m_nOldState = 0;
    unsigned m_nReward = 0;
    bool m_bSaved = false;
    // Set once next, retry or close was chosen: later presses and the back key do nothing
    // (the level goal dialog on top has its own).
    bool m_bHandedOver = false;
};
