/*
 * Implements pressable nodes that hold a callback plus pressed and enabled flags, and that change
 * their look when those flags change. The create functions build an item, run its init method and
 * hand back an autoreleased object, or null when init fails. The base class stores the flags and
 * runs the callback; the sprite, label and toggle variants override the state setters, call the
 * base version and then update their children. Images and labels are owned as children, so a node
 * that already has a parent is refused, while toggle entries are also retained because they leave
 * the tree when not shown.
 */
#include "engine/ui/MenuItem.h"

#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/text/LabelProtocol.h"

namespace ze {

namespace {
// Tags given to the image children by role. The item itself reaches its images through its member
// pointers.
constexpr int kNormalTag = 0x7A01;
constexpr int kSelectedTag = 0x7A02;
constexpr int kDisabledTag = 0x7A03;
}  // namespace

// ---------------------------------------------------------------- MenuItem

MenuItem* MenuItem::create() {
    // A null callback becomes an empty std::function, which activate() detects and skips.
    return create(nullptr);
}

MenuItem* MenuItem::create(MenuCallback callback) {
    auto* item = new MenuItem();
    if (!item->initWithCallback(std::move(callback))) {
        // The item has not been autoreleased yet, so a failed init has to delete it directly.
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

bool MenuItem::initWithCallback(MenuCallback callback) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    m_callback = std::move(callback);
    m_enabled = true;
    m_selected = false;
    return true;
}

void MenuItem::activate() {
    // A disabled item or an empty callback makes this a no-op; calling an empty std::function
    // would throw.
    if (!m_enabled || !m_callback) return;
    RefPtr<MenuItem> keep(this);  // the callback may remove the item
    // Runs a copy, because the callback may call setCallback() on this item and so destroy the
    // function object while it is executing.
    MenuCallback callback = m_callback;
    callback(this);
}

// Works from position, anchor and unscaled content size. At position (100, 50), size 40 × 20 and
// anchor (0.5, 0.5), the origin is (80, 40).
Rect MenuItem::rect() const {
    return Rect(m_position.x - m_contentSize.width * m_anchorPoint.x,
                m_position.y - m_contentSize.height * m_anchorPoint.y, m_contentSize.width,
                m_contentSize.height);
}

bool MenuItem::containsWorldPoint(const Vec2& worldPoint) const {
    // Moving the point into the item's own space undoes the node's transform, so a plain box
    // starting at (0, 0) is enough for the test.
    Vec2 local = convertToNodeSpace(worldPoint);
    return Rect(0, 0, m_contentSize.width, m_contentSize.height).containsPoint(local);
}

// ---------------------------------------------------------------- MenuItemSprite

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled) {
    return create(normal, selected, disabled, nullptr);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, MenuCallback callback) {
    return create(normal, selected, nullptr, std::move(callback));
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled,
                                       MenuCallback callback) {
    auto* item = new MenuItemSprite();
    if (!item->initWithNormalSprite(normal, selected, disabled, std::move(callback))) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled,
                                          MenuCallback callback) {
    if (!normal) {
        ZLOGW("MenuItemSprite: no normal image");
        return false;
    }
    // Must come before the image setters: it resets the enabled and pressed flags that
    // updateImagesVisibility() reads.
    if (!initWithCallback(std::move(callback))) return false;
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    return true;
}

// Swaps the child held in one of the three image slots. A null image empties the slot; an image
// that already has a parent is refused and the slot keeps its old child. One node therefore cannot
// serve as both the normal and the selected image.
void MenuItemSprite::replaceImage(Node** slot, Node* image, int tag) {
    // Without this test, setting the current image again would reach the parent check and log a
    // warning, since the item is already its parent.
    if (*slot == image) return;
    if (image) {
        if (image->getParent()) {
            ZLOGW("MenuItemSprite: the image already has a parent; not used");
            return;
        }
        addChild(image, 0, tag);
        image->setAnchorPoint(Vec2(0, 0));
    }
    // The old child goes only after the new one has been accepted, so a refusal leaves the item as
    // it was.
    if (*slot) removeChild(*slot, true);
    *slot = image;
}

void MenuItemSprite::setNormalImage(Node* image) {
    replaceImage(&m_normal, image, kNormalTag);
    // Reads the slot, not the argument, because replaceImage() may have kept the old image. With
    // the normal image cleared, the previous content size stays.
    if (m_normal) setContentSize(m_normal->getContentSize());
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image) {
    replaceImage(&m_selectedImage, image, kSelectedTag);
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image) {
    replaceImage(&m_disabled, image, kDisabledTag);
    updateImagesVisibility();
}

// Picks one image and hides the others. Disabled takes precedence over pressed: an item that is
// both shows the disabled image, or the normal one if there is none, even when a selected image
// exists.
void MenuItemSprite::updateImagesVisibility() {
    Node* shown = m_normal;
    if (!m_enabled) {
        if (m_disabled) shown = m_disabled;
    } else if (m_selected && m_selectedImage) {
        shown = m_selectedImage;
    }
    for (Node* n : {m_normal, m_selectedImage, m_disabled})
        if (n) n->setVisible(n == shown);
}

void MenuItemSprite::selected() {
    // The base call sets the flag first, since the visibility update depends on it.
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool on) {
    MenuItem::setEnabled(on);
    updateImagesVisibility();
}

// ---------------------------------------------------------------- MenuItemImage

namespace {
// An empty name yields null, which initWithNormalSprite() accepts for the selected and disabled
// images.
Sprite* spriteFromFile(const std::string& name) {
    return name.empty() ? nullptr : Sprite::create(name);
}
Sprite* spriteFromFrame(const std::string& name) {
    return name.empty() ? nullptr : Sprite::createWithSpriteFrameName(name);
}
}  // namespace

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile, MenuCallback callback) {
    // The normal picture is loaded before the item is allocated, so a failure here leaves nothing
    // to delete. The other two may come back null, and the normal image then stands in for them.
    Sprite* normal = spriteFromFile(normalFile);
    if (!normal) {
        ZLOGW("MenuItemImage: picture '%s' cannot be loaded", normalFile.c_str());
        return nullptr;
    }
    auto* item = new MenuItemImage();
    if (!item->initWithNormalSprite(normal, spriteFromFile(selectedFile),
                                    spriteFromFile(disabledFile), std::move(callback))) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

MenuItemImage* MenuItemImage::createWithFrameNames(const std::string& normalFrame,
                                                   const std::string& selectedFrame,
                                                   const std::string& disabledFrame,
                                                   MenuCallback callback) {
    Sprite* normal = spriteFromFrame(normalFrame);
    if (!normal) {
        ZLOGW("MenuItemImage: frame '%s' is unknown", normalFrame.c_str());
        return nullptr;
    }
    auto* item = new MenuItemImage();
    if (!item->initWithNormalSprite(normal, spriteFromFrame(selectedFrame),
                                    spriteFromFrame(disabledFrame), std::move(callback))) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

// ---------------------------------------------------------------- MenuItemLabel

MenuItemLabel* MenuItemLabel::create(Node* label, MenuCallback callback) {
    auto* item = new MenuItemLabel();
    if (!item->initWithLabel(label, std::move(callback))) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

bool MenuItemLabel::initWithLabel(Node* label, MenuCallback callback) {
    if (!label) {
        ZLOGW("MenuItemLabel: no label");
        return false;
    }
    if (!initWithCallback(std::move(callback))) return false;
    setLabel(label);
    // setLabel() refuses a label that has a parent, leaving m_label null; comparing the pointers
    // turns that into a failed init, and create() returns null.
    return label == m_label;
}

// Replaces the label child and fits the item's content size to it. Null removes the label but
// leaves the content size unchanged.
void MenuItemLabel::setLabel(Node* label) {
    if (label == m_label) return;
    if (label) {
        if (label->getParent()) {
            ZLOGW("MenuItemLabel: the label already has a parent; not used");
            return;
        }
        addChild(label);
        label->setAnchorPoint(Vec2(0, 0));
        label->setPosition(Vec2(0, 0));
        setContentSize(label->getContentSize());
        // Remembers the new label's own colour, which setEnabled(true) puts back after a disabled
        // period.
        m_colorBackup = label->getColor();
    }
    if (m_label) removeChild(m_label, true);
    m_label = label;
}

void MenuItemLabel::setString(const std::string& text) {
    // The cast gives null for a missing label or a node without LabelProtocol, and the call then
    // does nothing. After a text change the item's size has to follow the label's.
    if (auto* l = dynamic_cast<LabelProtocol*>(m_label)) {
        l->setString(text);
        setContentSize(m_label->getContentSize());
    }
}

void MenuItemLabel::selected() {
    if (!m_enabled) return;
    // The scale is saved on the first press alone. A repeated call would otherwise save the
    // enlarged value and grow again: 1 to 1.2, then 1.44.
    if (!m_selected) m_originalScale = getScaleX();
    MenuItem::selected();
    setScale(m_originalScale * 1.2f);
}

void MenuItemLabel::unselected() {
    if (!m_enabled) return;
    // Restores the scale just for a pressed item; before any press m_originalScale holds its
    // default, not the node's scale.
    if (m_selected) setScale(m_originalScale);
    MenuItem::unselected();
}

void MenuItemLabel::setEnabled(bool on) {
    // Disabling twice would otherwise back up the disabled colour and lose the real one.
    if (on == m_enabled) return;
    if (m_label) {
        if (!on) {
            m_colorBackup = m_label->getColor();
            m_label->setColor(m_disabledColor);
        } else {
            m_label->setColor(m_colorBackup);
        }
    }
    MenuItem::setEnabled(on);
}

// ---------------------------------------------------------------- MenuItemToggle

MenuItemToggle* MenuItemToggle::create() {
    return create(std::vector<MenuItem*>{}, nullptr);
}

MenuItemToggle* MenuItemToggle::create(const std::vector<MenuItem*>& items, MenuCallback callback) {
    auto* item = new MenuItemToggle();
    if (!item->initWithItems(items, std::move(callback))) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

MenuItemToggle::~MenuItemToggle() {
    // Balances the retain in addSubItem(); an item added twice was retained twice and is released
    // twice.
    for (MenuItem* m : m_subItems) m->release();
}

bool MenuItemToggle::initWithItems(const std::vector<MenuItem*>& items, MenuCallback callback) {
    if (!initWithCallback(std::move(callback))) return false;
    // The first addSubItem() already shows item 0, so the setSelectedIndex(0) that follows
    // normally returns early. An empty list is accepted and shows nothing.
    for (MenuItem* m : items) addSubItem(m);
    if (!m_subItems.empty()) setSelectedIndex(0);
    return true;
}

// Takes a reference so the item survives while it is out of the tree. The first item added is
// shown at once; null is ignored.
void MenuItemToggle::addSubItem(MenuItem* item) {
    if (!item) return;
    item->retain();
    m_subItems.push_back(item);
    if (!m_hasShown) setSelectedIndex(0);
}

MenuItem* MenuItemToggle::getSelectedItem() const {
    // Null while the toggle is empty, when index 0 is not yet valid.
    return m_selectedIndex < m_subItems.size() ? m_subItems[m_selectedIndex] : nullptr;
}

// Takes the old item out of the tree, then adds the new one, adopts its content size and centres
// it. m_hasShown separates "index 0 is showing" from the initial index 0 with nothing shown.
void MenuItemToggle::setSelectedIndex(unsigned index) {
    if (index >= m_subItems.size()) {
        ZLOGW("MenuItemToggle: index %u out of range (%zu items)", index, m_subItems.size());
        return;
    }
    if (m_hasShown && index == m_selectedIndex) return;
    if (m_hasShown) {
        MenuItem* old = m_subItems[m_selectedIndex];
        // The parent is checked because an item owned by another node can be the selected one
        // without being a child here. The toggle's own reference keeps the removed item alive.
        if (old->getParent() == this) removeChild(old, false);
    }
    m_selectedIndex = index;
    m_hasShown = true;
    MenuItem* item = m_subItems[index];
    if (item->getParent() && item->getParent() != this) {
        ZLOGW("MenuItemToggle: item %u already has another parent", index);
        return;
    }
    if (!item->getParent()) addChild(item, 0);
    Size s = item->getContentSize();
    setContentSize(s);
    // Half the size is the centre: an 80 × 30 item goes to (40, 15).
    item->setPosition(Vec2(s.width / 2, s.height / 2));
}

void MenuItemToggle::activate() {
    // Advances before the callback runs, so the callback reads the new index. With three items,
    // index 2 gives (2 + 1) % 3 = 0. The empty check also prevents a modulo by zero.
    if (m_enabled && !m_subItems.empty())
        setSelectedIndex((m_selectedIndex + 1) % static_cast<unsigned>(m_subItems.size()));
    MenuItem::activate();
}

void MenuItemToggle::selected() {
    MenuItem::selected();
    // Passes the pressed state on, so the shown item displays its own pressed look.
    if (MenuItem* item = getSelectedItem()) item->selected();
}

void MenuItemToggle::unselected() {
    MenuItem::unselected();
    if (MenuItem* item = getSelectedItem()) item->unselected();
}

void MenuItemToggle::setEnabled(bool on) {
    if (on == m_enabled) return;
    MenuItem::setEnabled(on);
    // Covers hidden items too, so one that is shown later already has the right state.
    for (MenuItem* m : m_subItems) m->setEnabled(on);
}

}  // namespace ze
