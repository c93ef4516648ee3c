#pragma once
// A plain modal panel standing in for the pause, help and quit dialogs until they exist: it
// dims the scene, shows its title, swallows every touch (priority -128) and closes on a tap
// or the back key, calling its close handler (when set) before it removes itself.

#include <functional>
#include <string>

#include "engine/2d/Layer.h"

class StandInDialog : public ze::LayerColor {
  public:
    static StandInDialog* create(const std::string& title, std::function<void()> onClose);
    bool init(const std::string& title, std::function<void()> onClose);
    const char* getClassName() const override { return "StandInDialog"; }

    bool ccTouchBegan(ze::Touch* touch, ze::Event* event) override;
    void keyBackClicked() override { close(); }
    void close();

  private:
    std::function<void()> m_onClose;
    bool m_closed = false;
};
