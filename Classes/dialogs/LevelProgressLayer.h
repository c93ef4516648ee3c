#pragma once
// The play-on dialog over the play scene when a level runs out of moves (tag 108, z-order
// 50): the targets with the progress reached, five more moves for 300 coins, or giving up
// (which leads to the level failed dialog). It dims from the start and claims no touches.
// With too few coins it says so and stays open.

#include "Classes/board/BoardHost.h"
#include "Classes/dialogs/DialogInfo.h"
#include "engine/nodes/Layer.h"

namespace ze {
class Sprite;
}

class LevelProgressLayer : public ze::LayerColor, public DialogInfo {
  public:
    static constexpr int kTag = 108;
    static constexpr int kZOrder = 50;
    static constexpr int kTagPlayOn = 1, kTagClose = 2;  // menu items
    static constexpr int kTagMessage = 20;  // the "Not enough coins" label, on the layer
    static constexpr unsigned kPlayOnPrice = 300;

    // `reason` is said in one line on the panel, and by the failed dialog a give-up opens.
    static LevelProgressLayer* create(LevelEndReason reason = LevelEndReason::OutOfMoves);
    LevelEndReason getEndReason() const { return m_reason; }
    bool init() override;
    const char* getClassName() const override { return "LevelProgressLayer"; }
    void keyBackClicked() override;

    void onPlayOn(ze::Ref* sender);
    void onGiveUp(ze::Ref* sender);

  protected:
    LevelProgressLayer() = default;
    void showNotEnoughCoins();

    ze::Sprite* m_pBg = nullptr;
    bool m_bClosing = false;
    LevelEndReason m_reason = LevelEndReason::OutOfMoves;
};
