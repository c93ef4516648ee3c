/*
 * Follows one finger at a time over a layer of items and activates the item it is lifted from.
 * ccTouchBegan claims the touch and selects an item, ccTouchMoved shifts the selection, and
 * ccTouchEnded or ccTouchCancelled closes the tracking. m_tracking says a touch is claimed, while
 * m_selectedItem may be null meanwhile, when the finger is off the items. Removing children or
 * leaving the scene clears the selection, so the plain pointer does not outlive its item.
 */
#include "engine/ui/Menu.h"

#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/ui/MenuItem.h"

namespace ze {

Menu* Menu::create() {
    return createWithArray({});
}

Menu* Menu::createWithItem(MenuItem* item) {
    return createWithArray({item});
}

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
    auto* menu = new Menu();
    if (!menu->initWithArray(items)) {
        delete menu;
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

bool Menu::init() {
    return initWithArray({});
}

bool Menu::initWithArray(const std::vector<MenuItem*>& items) {
    if (!Layer::init()) return false;
    // The priority has to be set before touches are enabled, because registerWithTouchDispatcher
    // reads it.
    m_touchPriority = HANDLER_PRIORITY;
    m_swallowsTouches = true;
    setTouchEnabled(true);
    m_enabled = true;
    Size win = Director::getInstance()->getWinSize();
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(win);
    setPosition(Vec2(win.width / 2, win.height / 2));
    int z = 0;
    for (MenuItem* item : items) {
        // Null entries use up no z value, so the items get 0, 1, 2 and so on in list order.
        if (!item) continue;
        addChild(item, z);
        ++z;
    }
    m_selectedItem = nullptr;
    m_tracking = false;
    return true;
}

void Menu::registerWithTouchDispatcher() {
    TouchDispatcher::getInstance()->addTargetedDelegate(this, m_touchPriority, true);
}

bool Menu::isShownOnScreen() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

MenuItem* Menu::itemForTouch(Touch* touch) const {
    Vec2 p = touch->getLocation();
    const auto& children = getChildren();
    // Runs from the last child to the first, so where two items overlap the later one gets the
    // touch.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        if (item->containsWorldPoint(p)) return item;
    }
    return nullptr;
}

bool Menu::ccTouchBegan(Touch* touch, Event* event) {
    (void)event;
    // A second finger is refused while the first is tracked.
    if (m_tracking || !m_enabled || !isShownOnScreen()) return false;
    MenuItem* item = itemForTouch(touch);
    if (!item) return false;
    m_selectedItem = item;
    m_tracking = true;
    item->selected();
    return true;
}

void Menu::ccTouchMoved(Touch* touch, Event* event) {
    (void)event;
    if (!m_tracking) return;
    MenuItem* item = itemForTouch(touch);
    // Also true when both are null, as the finger moves over empty space.
    if (item == m_selectedItem) return;
    if (m_selectedItem) m_selectedItem->unselected();
    m_selectedItem = item;
    if (m_selectedItem) m_selectedItem->selected();
}

void Menu::ccTouchEnded(Touch* touch, Event* event) {
    (void)event;
    if (!m_tracking) return;
    // The state is cleared before the callback runs, so a callback that removes items or the menu
    // finds no press in progress.
    m_tracking = false;
    MenuItem* item = m_selectedItem;
    m_selectedItem = nullptr;
    if (!item) return;
    RefPtr<Menu> keepMenu(this);  // the callback may take the menu off the screen
    RefPtr<MenuItem> keepItem(item);
    item->unselected();
    // Hit-tested again at the lifting point, so an item that was hidden or disabled during the
    // press is not activated.
    if (itemForTouch(touch) == item) item->activate();
}

void Menu::ccTouchCancelled(Touch* touch, Event* event) {
    (void)touch;
    (void)event;
    if (!m_tracking) return;
    m_tracking = false;
    if (m_selectedItem) m_selectedItem->unselected();
    m_selectedItem = nullptr;
}

void Menu::removeChild(Node* child, bool cleanup) {
    // Tracking goes on after the removal, so the same finger can still slide onto another item.
    if (child && child == m_selectedItem) {
        m_selectedItem->unselected();
        m_selectedItem = nullptr;
    }
    Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup) {
    if (m_selectedItem) m_selectedItem->unselected();
    m_selectedItem = nullptr;
    Layer::removeAllChildrenWithCleanup(cleanup);
}

void Menu::onExit() {
    if (m_tracking) {
        if (m_selectedItem) m_selectedItem->unselected();
        m_selectedItem = nullptr;
        // Left set, it would make ccTouchBegan refuse touches once the menu is shown again.
        m_tracking = false;
    }
    Layer::onExit();
}

void Menu::alignItemsVertically(float padding) {
    // Starts at −padding because the loop adds one gap too many. Heights 40 and 20 with padding 5
    // give 65: y starts at 32.5, and the children are placed at 12.5 and −22.5.
    float height = -padding;
    for (Node* child : getChildren())
        height += child->getContentSize().height * child->getScaleY() + padding;
    float y = height / 2.f;
    for (Node* child : getChildren()) {
        float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(Vec2(0, y - h / 2.f));
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontally(float padding) {
    float width = -padding;
    for (Node* child : getChildren())
        width += child->getContentSize().width * child->getScaleX() + padding;
    // Goes from the left edge rightwards: widths 40 and 20 with padding 5 start at −32.5 and put
    // the children at −12.5 and 22.5.
    float x = -width / 2.f;
    for (Node* child : getChildren()) {
        float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(Vec2(x + w / 2.f, 0));
        x += w + padding;
    }
}

}  // namespace ze
