#pragma once
// The play scene's help dialog (tag 105, z-order 4): three pages of instructions paged with
// arrows that wrap around in both directions. Its delegate (not owned) is told when it has
// closed.

#include "Classes/dialogs/CommonLayer.h"

class HelpLayerDelegate;

class HelpLayer : public CommonLayer {
  public:
    static constexpr int kTag = 105;
    static constexpr int kZOrder = 4;
    static constexpr int kPages = 3;                                    // page nodes tagged 1 to 3
    static constexpr int kTagClose = 11, kTagPrev = 12, kTagNext = 13;  // menu items
    static constexpr int kTagMenu = 20;

    static HelpLayer* create();
    const char* getClassName() const override { return "HelpLayer"; }

    bool initInner() override;
    void onCloseAnimEnd() override;
    const char* getLayerBGSpriteFrameName() override { return "common_bg.png"; }
    virtual void onPrev(ze::Ref* sender);
    virtual void onNext(ze::Ref* sender);

    void setDelegate(HelpLayerDelegate* delegate) { m_pDelegate = delegate; }
    int getPage() const { return m_nPage; }

  protected:
    HelpLayer() = default;
    void showPage(int page);

    int m_nPage = 1;
    HelpLayerDelegate* m_pDelegate = nullptr;
};
