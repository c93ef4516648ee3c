#pragma once
// The dialog before a level: the level number, the stars already earned, the level's targets
// and a play button. Building it primes the data store with the level's targets. Starting
// takes a life and replaces the running scene with the level; without a life it hands over to
// the lives dialog (added to this dialog's parent) and waits behind it, and when that closes a
// fresh goal dialog replaces this one.
//
// The creator places it at (0, 0) (the map uses tag 105).

#include <functional>

#include "Classes/dialogs/BuyLifeDelegate.h"
#include "Classes/dialogs/DialogInfo.h"
#include "engine/nodes/Layer.h"

namespace ze {
class Sprite;
}

class LevelGoalLayer : public ze::LayerColor, public BuyLifeDelegate, public DialogInfo {
  public:
    static constexpr int kLivesDialogTag = 101;

    static LevelGoalLayer* create();
    bool init() override;
    void onExit() override;
    const char* getClassName() const override { return "LevelGoalLayer"; }

    // When set, closing calls `operation` on `target` instead of removing the dialog.
    template <class T>
    void setOnCloseSelector(T* target, void (T::*operation)()) {
        m_closeHandler =
            target && operation
                ? std::function<void()>([target, operation] { (target->*operation)(); })
                : nullptr;
    }

    void onStart(ze::Ref* sender);
    void onClose(ze::Ref* sender);
    void onAfterClose();
    void onShowBuyLife();
    void keyBackClicked() override;
    bool ccTouchBegan(ze::Touch* touch, ze::Event* event) override;

    // BuyLifeDelegate
    void onBuyLifeClosed() override;
    void updateCoin() override;
    void updateLife() override;

  private:
    void moveToCenter();
    void addTargets(ze::Sprite* inner);

    ze::Size m_winSize;
    ze::Sprite* m_pBg = nullptr;  // child
    std::function<void()> m_closeHandler;
};
