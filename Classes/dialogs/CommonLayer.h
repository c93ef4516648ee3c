#pragma once
// The dialog base: a full-window colour layer that dims the scene behind it (to opacity 125)
// and swallows every touch, with one panel sprite that slides in from the left and out to
// the right. Subclasses name the panel's frame, build their content on it and decide what
// happens when the closing fade ends (as a rule: remove the dialog).
//
// The creator adds the dialog to a scene with the tag the scene looks it up by; it places
// itself. The back key closes it like its close button.

#include "Classes/dialogs/DialogInfo.h"
#include "engine/nodes/Layer.h"

namespace ze {
class Sprite;
}

class CommonLayer : public ze::LayerColor, public DialogInfo {
  public:
    bool init() override;
    void onExit() override;
    bool ccTouchBegan(ze::Touch* touch, ze::Event* event) override;
    void keyBackClicked() override;
    const char* getClassName() const override { return "CommonLayer"; }

    // Slides the panel in (0.4 s, back-out) while the layer dims.
    virtual void moveToCenter();
    // Slides the panel out to the right (0.4 s, back-in) and fades, then onCloseAnimEnd().
    // A second call while closing does nothing.
    virtual void onClose(ze::Ref* sender);
    virtual void onAfterMoveToCenter();
    virtual void initLayerBG();
    virtual bool initInner() = 0;
    virtual void onCloseAnimEnd() = 0;
    virtual const char* getLayerBGSpriteFrameName() = 0;

    ze::Sprite* getLayerBG() const { return m_pLayerBG; }

  protected:
    ze::Size m_winSize;
    ze::Sprite* m_pLayerBG = nullptr;  // child
};
