#pragma once
// A layer of menu items. It takes touches at priority −128 and swallows the ones it claims:
//  - a touch that begins on an item (enabled, visible, with the menu and all its ancestors
//    visible) is claimed and selects that item; elsewhere it is left to others;
//  - moving off the item unselects it, moving onto another item selects that one;
//  - lifting the finger over the selected item activates it (its callback runs); lifting it
//    elsewhere, or a cancelled touch, only unselects.
// Items are the menu's children; a child added that is no MenuItem is drawn but never pressed.
// The menu starts at the centre of the window with its anchor ignored; place it with
// setPosition (usually (0, 0)).

#include <vector>

#include "engine/nodes/Layer.h"

namespace ze {

class MenuItem;

class Menu : public Layer {
  public:
    static constexpr int HANDLER_PRIORITY = -128;

    static Menu* create();
    static Menu* createWithItem(MenuItem* item);
    static Menu* createWithArray(const std::vector<MenuItem*>& items);
    // Menu::create(a, b, c) (a trailing nullptr, as older code writes it, is accepted).
    template <class... Items>
    static Menu* create(MenuItem* first, Items... rest) {
        return createWithArray(std::vector<MenuItem*>{first, static_cast<MenuItem*>(rest)...});
    }
    bool init() override;
    bool initWithArray(const std::vector<MenuItem*>& items);
    const char* getClassName() const override { return "Menu"; }

    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }
    // The item being pressed, or null.
    MenuItem* getSelectedItem() const { return m_selectedItem; }

    // Lines the items up through the centre of the menu, in child order.
    void alignItemsVertically(float padding = 5.f);
    void alignItemsHorizontally(float padding = 5.f);

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(Touch* touch, Event* event) override;
    void ccTouchMoved(Touch* touch, Event* event) override;
    void ccTouchEnded(Touch* touch, Event* event) override;
    void ccTouchCancelled(Touch* touch, Event* event) override;

    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onExit() override;

  protected:
    Menu() = default;
    MenuItem* itemForTouch(Touch* touch) const;
    bool isShownOnScreen() const;
    bool m_enabled = true;
    bool m_tracking = false;
    MenuItem* m_selectedItem = nullptr;  // one of the children
};

}  // namespace ze
