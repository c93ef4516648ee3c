#pragma once
// A named region of a texture: the rect in the atlas (pixels, y down; when rotated the pixels
// are stored turned 90° clockwise and occupy h wide × w tall), the offset of the trimmed rect's
// centre from the original's centre (y up), and the original (untrimmed) size.

#include <string>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace ze {

class Texture2D;

class SpriteFrame : public Ref {
  public:
    static SpriteFrame* create(Texture2D* texture, const Rect& rect);  // whole, untrimmed
    static SpriteFrame* create(Texture2D* texture, const Rect& rect, bool rotated,
                               const Vec2& offset, const Size& originalSize);
    ~SpriteFrame() override;

    Texture2D* getTexture() const { return m_texture; }
    const Rect& getRect() const { return m_rect; }  // trimmed size, upright
    bool isRotated() const { return m_rotated; }
    const Vec2& getOffset() const { return m_offset; }
    const Size& getOriginalSize() const { return m_originalSize; }
    // Optional anchor carried by the frame list (format 3); negative when absent.
    const Vec2& getAnchorPoint() const { return m_anchor; }
    void setAnchorPoint(const Vec2& a) { m_anchor = a; }
    bool hasAnchorPoint() const { return m_anchor.x >= 0; }
    // The name it was registered under in the frame cache (for the driver and debugging).
    const std::string& getName() const { return m_name; }
    void setName(const std::string& n) { m_name = n; }

    // Name → frame look-up used by Sprite::createWithSpriteFrameName and friends. The sprite
    // frame cache (media library) installs it; until then every look-up answers null.
    using Lookup = SpriteFrame* (*)(const std::string& name);
    static void setLookup(Lookup fn);
    static SpriteFrame* lookup(const std::string& name);

  private:
    SpriteFrame() = default;
    Texture2D* m_texture = nullptr;  // retained
    Rect m_rect;
    bool m_rotated = false;
    Vec2 m_offset;
    Size m_originalSize;
    Vec2 m_anchor{-1, -1};
    std::string m_name;
};

}  // namespace ze
