/*
 * Builds menu buttons from two separate sprites of one frame, so the pressed image can be changed
 * without touching the normal one.
 */
#include "Classes/ui/UIUtils.h"

#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"

const ze::Color3B UIUtils::kPressedColor(166, 166, 166);

namespace {
ze::Sprite* frameSprite(const char* frameName) {
    if (!frameName) {
        ZASSERT(false, "Sprite frame name cannot be NULL!");
        return nullptr;
    }
    return ze::Sprite::createWithSpriteFrameName(frameName);
}
}  // namespace

ze::MenuItemSprite* UIUtils::createMenuItemSpriteWithAnim(const char* frameName,
                                                          ze::MenuCallback callback) {
    ze::Sprite* normal = frameSprite(frameName);
    // Asked for only once the first sprite exists, so a null name meets the assertion once, not
    // twice.
    ze::Sprite* pressed = normal ? frameSprite(frameName) : nullptr;
    if (!normal || !pressed) return nullptr;
    pressed->setColor(kPressedColor);
    ze::MenuItemSprite* item = ze::MenuItemSprite::create(normal, pressed, std::move(callback));
    if (!item) return nullptr;
    // The item places its images by their bottom-left corner; the pressed one grows about the
    // button's centre instead.
    const ze::Size size = normal->getContentSize();
    // Anchor and position must change together: a 100 × 40 image is centred on (50, 20), and scale
    // 1.05 then adds 2.5 at each side and 1 above and below.
    pressed->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
    pressed->setPosition(size.width * 0.5f, size.height * 0.5f);
    pressed->setScale(kPressedScale);
    return item;
}

ze::MenuItemSprite* UIUtils::createMenuItemSprite(const char* frameName) {
    ze::Sprite* normal = frameSprite(frameName);
    ze::Sprite* pressed = normal ? frameSprite(frameName) : nullptr;
    if (!normal || !pressed) return nullptr;
    return ze::MenuItemSprite::create(normal, pressed, ze::MenuCallback(nullptr));
}
