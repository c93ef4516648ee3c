#pragma once
// The map's settings dialog (tag 103): music and sound switches (saved at once, so they hold
// across restarts), the contact button and the version text.

#include "Classes/dialogs/CommonLayer.h"

class SettingLayer : public CommonLayer {
  public:
    static constexpr int kTag = 103;
    // Menu items: the switches, contact, close; the version label on the panel.
    static constexpr int kTagSound = 1, kTagMusic = 2, kTagContact = 3, kTagClose = 4;
    static constexpr int kTagMenu = 20, kTagVersion = 21;

    static SettingLayer* create();
    const char* getClassName() const override { return "SettingLayer"; }

    bool initInner() override;
    void onCloseAnimEnd() override;
    const char* getLayerBGSpriteFrameName() override { return "common_bg.png"; }
    virtual void onMusic(ze::Ref* sender);
    virtual void onSound(ze::Ref* sender);
    virtual void onContact(ze::Ref* sender);

  protected:
    SettingLayer() = default;
    void addVersionName();
};
