#pragma once
// The dialog over the play scene when a level is lost for good (tag 107, z-order 50): the
// level's targets with the progress reached, a retry (one life; the lives dialog when there is
// none) and the way back to the map.

#include "Classes/board/BoardHost.h"
#include "Classes/dialogs/DialogInfo.h"
#include "engine/nodes/Layer.h"

namespace ze {
class Menu;
class Sprite;
}  // namespace ze

class LevelFailedLayer : public ze::LayerColor, public DialogInfo {
  public:
    static constexpr int kTag = 107;
    static constexpr int kZOrder = 50;
    static constexpr int kTagClose = 1, kTagRetry = 2;  // menu items
    static constexpr int kTagBuyLife = 101;             // the lives dialog, a child

    // `reason` is said in one line on the panel (none for None).
    static LevelFailedLayer* create(LevelEndReason reason = LevelEndReason::None);
    LevelEndReason getEndReason() const { return m_reason; }
    bool init() override;
    const char* getClassName() const override { return "LevelFailedLayer"; }
    void onExit() override;
    bool ccTouchBegan(ze::Touch* touch, ze::Event* event) override;
    void keyBackClicked() override;

    void playAgain(ze::Ref* sender);
    void onClose(ze::Ref* sender);

  protected:
    LevelFailedLayer() = default;

    ze::Sprite* m_pBg = nullptr;
    bool m_bClosing = false;
    LevelEndReason m_reason = LevelEndReason::None;
};
