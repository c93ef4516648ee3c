#pragma once
// Menu items: buttons that a Menu selects while a finger is on them and activates when the
// finger is lifted inside them. Activation runs the item's callback with the item as sender.
//
//  - MenuItemSprite: three image nodes (normal, selected, disabled; the last two optional),
//    children of the item at (0, 0) with anchor (0, 0). The item's content size is the normal
//    image's. The selected image shows while pressed (the normal one when there is none), the
//    disabled image while disabled (the normal one when there is none).
//  - MenuItemImage: the same from picture files or sprite-frame names.
//  - MenuItemLabel: a label (any node) that grows to 1.2× while pressed and takes the
//    disabled colour while disabled.
//  - MenuItemToggle: shows one of several items; each activation advances to the next (wrapping
//    at the end) and then runs the toggle's callback.

#include <functional>
#include <string>
#include <vector>

#include "engine/nodes/Node.h"

namespace ze {

class MenuItem;
using MenuCallback = std::function<void(Ref* sender)>;

// A callback calling a member function (`void T::handler(Ref*)`) of a target.
template <class T>
MenuCallback menuCallback(T* target, void (T::*handler)(Ref*)) {
    return [target, handler](Ref* sender) { (target->*handler)(sender); };
}

class MenuItem : public Node {
  public:
    static MenuItem* create();
    static MenuItem* create(MenuCallback callback);
    bool init() override { return initWithCallback(nullptr); }
    bool initWithCallback(MenuCallback callback);
    const char* getClassName() const override { return "MenuItem"; }

    // Runs the callback (when enabled).
    virtual void activate();
    virtual void selected() { m_selected = true; }
    virtual void unselected() { m_selected = false; }
    bool isSelected() const { return m_selected; }
    virtual void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }

    void setCallback(MenuCallback callback) { m_callback = std::move(callback); }
    template <class T>
    void setTarget(T* target, void (T::*handler)(Ref*)) {
        m_callback = menuCallback(target, handler);
    }
    const MenuCallback& getCallback() const { return m_callback; }

    // The item's area in its parent's space.
    Rect rect() const;
    // True when the world point lies in the item's content box (rotation and scale included).
    bool containsWorldPoint(const Vec2& worldPoint) const;

  protected:
    MenuItem() = default;
    MenuCallback m_callback;
    bool m_selected = false;
    bool m_enabled = true;
};

class MenuItemSprite : public MenuItem {
  public:
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr);
    static MenuItemSprite* create(Node* normal, Node* selected, MenuCallback callback);
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled,
                                  MenuCallback callback);
    template <class T>
    static MenuItemSprite* create(Node* normal, Node* selected, T* target,
                                  void (T::*handler)(Ref*)) {
        return create(normal, selected, nullptr, menuCallback(target, handler));
    }
    template <class T>
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, T* target,
                                  void (T::*handler)(Ref*)) {
        return create(normal, selected, disabled, menuCallback(target, handler));
    }
    bool initWithNormalSprite(Node* normal, Node* selected, Node* disabled, MenuCallback callback);
    const char* getClassName() const override { return "MenuItemSprite"; }

    Node* getNormalImage() const { return m_normal; }
    Node* getSelectedImage() const { return m_selectedImage; }
    Node* getDisabledImage() const { return m_disabled; }
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);

    void selected() override;
    void unselected() override;
    void setEnabled(bool on) override;

  protected:
    MenuItemSprite() = default;
    void updateImagesVisibility();
    void replaceImage(Node** slot, Node* image, int tag);
    Node* m_normal = nullptr;  // children of the item
    Node* m_selectedImage = nullptr;
    Node* m_disabled = nullptr;
};

class MenuItemImage : public MenuItemSprite {
  public:
    // Picture files found through the search paths (the disabled one may be ""). Null (and a
    // log line) when the normal picture is missing.
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 const std::string& disabledFile = "",
                                 MenuCallback callback = nullptr);
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 MenuCallback callback) {
        return create(normalFile, selectedFile, "", std::move(callback));
    }
    // The same from sprite-frame names.
    static MenuItemImage* createWithFrameNames(const std::string& normalFrame,
                                               const std::string& selectedFrame,
                                               const std::string& disabledFrame = "",
                                               MenuCallback callback = nullptr);
    const char* getClassName() const override { return "MenuItemImage"; }

  protected:
    MenuItemImage() = default;
};

class MenuItemLabel : public MenuItem {
  public:
    static MenuItemLabel* create(Node* label, MenuCallback callback = nullptr);
    bool initWithLabel(Node* label, MenuCallback callback);
    const char* getClassName() const override { return "MenuItemLabel"; }

    Node* getLabel() const { return m_label; }
    void setLabel(Node* label);
    // Sets the text when the label is one of the engine's labels.
    void setString(const std::string& text);
    const Color3B& getDisabledColor() const { return m_disabledColor; }
    void setDisabledColor(const Color3B& c) { m_disabledColor = c; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool on) override;

  protected:
    MenuItemLabel() = default;
    Node* m_label = nullptr;  // child
    Color3B m_colorBackup = Color3B::WHITE;
    Color3B m_disabledColor{126, 126, 126};
    float m_originalScale = 1;
};

class MenuItemToggle : public MenuItem {
  public:
    static MenuItemToggle* create();
    static MenuItemToggle* create(const std::vector<MenuItem*>& items,
                                  MenuCallback callback = nullptr);
    template <class T>
    static MenuItemToggle* create(const std::vector<MenuItem*>& items, T* target,
                                  void (T::*handler)(Ref*)) {
        return create(items, menuCallback(target, handler));
    }
    bool initWithItems(const std::vector<MenuItem*>& items, MenuCallback callback);
    ~MenuItemToggle() override;
    const char* getClassName() const override { return "MenuItemToggle"; }

    void addSubItem(MenuItem* item);
    const std::vector<MenuItem*>& getSubItems() const { return m_subItems; }
    // Out-of-range indices are ignored (with a log line).
    void setSelectedIndex(unsigned index);
    unsigned getSelectedIndex() const { return m_selectedIndex; }
    MenuItem* getSelectedItem() const;

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool on) override;

  protected:
    MenuItemToggle() = default;
    std::vector<MenuItem*> m_subItems;  // retained
    unsigned m_selectedIndex = 0;
    bool m_hasShown = false;
};

}  // namespace ze
