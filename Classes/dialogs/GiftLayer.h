#pragma once
// The map's gift dialog (tag 104): one offer row in which the player watches a rewarded video
// through the host and then claims 50 coins. The button reads "GO " until a video has been
// watched and "CLAIM " afterwards; that state is saved ("movieState"), so a watched video
// stays claimable after closing the dialog or restarting the game.

#include "Classes/dialogs/CommonLayer.h"

namespace ze {
class Menu;
}

class GiftLayer : public CommonLayer {
  public:
    static constexpr int kTag = 104;
    static constexpr int kTagOffer = 10;  // the offer button, in the menu
    static constexpr int kTagClose = 11;
    static constexpr int kTagMenu = 20;
    static constexpr int kTagHint = 21;              // the word under the row, on the panel
    static constexpr int kTagHolder = 7;             // the label holder, in the offer button
    static constexpr int kTagClaim = 5, kTagGo = 6;  // the labels, in the holder
    static constexpr unsigned kMovieCoins = 50;

    static GiftLayer* create();
    const char* getClassName() const override { return "GiftLayer"; }
    void onExit() override;
    void keyBackClicked() override;

    bool initInner() override;
    void onCloseAnimEnd() override;
    const char* getLayerBGSpriteFrameName() override { return "common_bg.png"; }

    void onMenuItemClicked(ze::Ref* sender);
    void watchMovie();
    void claimMovieCoin();
    void flushMovieItemState();
    void createWatchMovieItem();
    void onMovieStateChange();

  protected:
    GiftLayer() = default;

    int m_nItemCount = 0;
    ze::Node* m_pLabelHolder = nullptr;  // a child of the offer button
    ze::Menu* m_pMenu = nullptr;
    bool m_bClosed = false;
};
