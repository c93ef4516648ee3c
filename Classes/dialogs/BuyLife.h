#pragma once
// The lives dialog: refill the lives to the limit (300 coins) or raise the limit by three and
// refill (20000 coins). A purchase closes it; with too few coins it stays open and says
// "Not enough coins" for a moment; with full lives the refill shows "You life is full!".
// Whoever opened it may listen through BuyLifeDelegate (not owned).

#include "Classes/dialogs/DialogInfo.h"
#include "engine/nodes/Layer.h"

class BuyLifeDelegate;

namespace ze {
class Sprite;
}

class BuyLife : public ze::LayerColor, public DialogInfo {
  public:
    static constexpr unsigned kFillPrice = 300;
    static constexpr unsigned kLimitPrice = 20000;
    static constexpr int kMessageTag = 20;  // the "Not enough coins" label, on the layer

    static BuyLife* create();
    bool init() override;
    void onExit() override;
    const char* getClassName() const override { return "BuyLife"; }

    void setBuyLifeDelegate(BuyLifeDelegate* delegate) { m_pDelegate = delegate; }
    void setShouldPlayOn(bool flag) { m_bShouldPlayOn = flag; }

    void onAddLimitLife(ze::Ref* sender);
    void onFillLife(ze::Ref* sender);
    void onClose(ze::Ref* sender);
    void checkShouldPlayOn();
    void onAfterClose();

    bool ccTouchBegan(ze::Touch* touch, ze::Event* event) override;
    void keyBackClicked() override;

  private:
    void slideOut();
    // After a purchase: the delegate shows the new lives and coins, then the play-on check.
    void afterPurchase();
    void showNotEnoughCoins();

    ze::Size m_winSize;
    ze::Sprite* m_pBg = nullptr;  // child
    BuyLifeDelegate* m_pDelegate = nullptr;
    bool m_bShouldPlayOn = false;
};
