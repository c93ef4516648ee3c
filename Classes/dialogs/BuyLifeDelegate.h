#pragma once
// Listens to the lives dialog: it closed, the coins changed, the lives changed.

class BuyLifeDelegate {
  public:
    virtual ~BuyLifeDelegate() = default;
    virtual void onBuyLifeClosed() = 0;
    virtual void updateCoin() = 0;
    virtual void updateLife() = 0;
};
