#pragma once
// The pause menu of the play scene (tag 106, z-order 4): music and sound switches, quit (asks
// through the quit dialog) and resume. It slides in when it enters the scene. An optional
// close handler runs once it has closed (the play scene restarts a timed level's clock there).

#include <functional>

#include "Classes/dialogs/DialogInfo.h"
#include "engine/nodes/Layer.h"

namespace ze {
class Sprite;
}

class PauseLayer : public ze::LayerColor, public DialogInfo {
  public:
    static constexpr int kTag = 106;
    static constexpr int kZOrder = 4;
    // Menu items: the switches, quit, resume, close.
    static constexpr int kTagSound = 1, kTagMusic = 2, kTagQuit = 3, kTagResume = 4, kTagClose = 5;

    static PauseLayer* create();
    bool init() override;
    const char* getClassName() const override { return "PauseLayer"; }
    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(ze::Touch* touch, ze::Event* event) override;
    void keyBackClicked() override;

    template <class T>
    void setOnCloseSelector(T* target, void (T::*operation)()) {
        m_onClose = target && operation ? [target, operation] { (target->*operation)(); }
                                        : std::function<void()>();
    }
    bool hasCloseHandler() const { return static_cast<bool>(m_onClose); }
    // Stored only (the host draws its banner whatever the value).
    void setIsShowBanner(bool show) { m_bIsShowBanner = show; }
    bool getIsShowBanner() const { return m_bIsShowBanner; }

    void onMusic(ze::Ref* sender);
    void onSound(ze::Ref* sender);
    void onQuit(ze::Ref* sender);
    void onResume(ze::Ref* sender);
    void onClose(ze::Ref* sender);

  protected:
    PauseLayer() = default;

    ze::Sprite* m_pBg = nullptr;
    std::function<void()> m_onClose;
    bool m_bIsShowBanner = false;
};
