#pragma once
// A menu that leaves alone the touches its refusal test picks out: a touch it refuses goes on
// to whatever lies below, as a touch beside every item does. The play scene's HUD refuses
// every touch while a result dialog is up; the map's level buttons refuse the touches that
// land on the HUD bars drawn over them.

#include <functional>
#include <utility>
#include <vector>

#include "engine/base/Touch.h"
#include "engine/ui/Menu.h"

class GuardedMenu : public ze::Menu {
  public:
    using Refusal = std::function<bool(ze::Touch*)>;

    static GuardedMenu* create(Refusal refuses, const std::vector<ze::MenuItem*>& items = {}) {
        auto* menu = new GuardedMenu();
        if (!menu->initWithArray(items)) {
            delete menu;
            return nullptr;
        }
        menu->m_refuses = std::move(refuses);
        menu->autorelease();
        return menu;
    }
    const char* getClassName() const override { return "GuardedMenu"; }

    bool ccTouchBegan(ze::Touch* touch, ze::Event* event) override {
        if (m_refuses && m_refuses(touch)) return false;
        return ze::Menu::ccTouchBegan(touch, event);
    }

  protected:
    GuardedMenu() = default;

  private:
    Refusal m_refuses;
};
