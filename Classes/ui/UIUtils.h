#pragma once
// Button factories shared by the screens. Both answer null (and log
// "Sprite frame name cannot be NULL!") for a null frame name, and null when the frame is not in
// the sprite-frame cache.

#include "engine/ui/MenuItem.h"

class UIUtils {
  public:
    // Normal image: a sprite of `frameName`. Pressed image: a second sprite of the same frame
    // at scale 1.05 (grown about its centre) tinted (166, 166, 166). Pressing the item calls
    // `selector` on `target`.
    template <class T>
    static ze::MenuItemSprite* createMenuItemSpriteWithAnim(const char* frameName, T* target,
                                                            void (T::*selector)(ze::Ref*)) {
        return createMenuItemSpriteWithAnim(frameName, ze::menuCallback(target, selector));
    }
    static ze::MenuItemSprite* createMenuItemSpriteWithAnim(const char* frameName,
                                                            ze::MenuCallback callback);

    // The same frame as normal and pressed image, no callback (the caller sets one).
    static ze::MenuItemSprite* createMenuItemSprite(const char* frameName);

    static constexpr float kPressedScale = 1.05f;
    static const ze::Color3B kPressedColor;
};
