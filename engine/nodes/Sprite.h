#pragma once
// A picture node: a texture, or a frame of a sprite sheet. Content size = the frame's original
// size; the trimmed region is drawn at its offset. Blend function (alpha by default, additive
// on request), flips, and sampling (linear or nearest) per sprite.

#include <string>

#include "engine/nodes/Node.h"
#include "engine/render/Texture2D.h"

namespace ze {

class Texture2D;
class SpriteFrame;

class Sprite : public Node {
  public:
    static Sprite* create();
    // A picture file found through the search paths; null when missing.
    static Sprite* create(const std::string& fileName);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rectPixels);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // A frame from the sprite-frame cache; null (and a log line) when unknown.
    static Sprite* createWithSpriteFrameName(const std::string& frameName);
    ~Sprite() override;

    bool init() override;
    bool initWithFile(const std::string& fileName);
    bool initWithTexture(Texture2D* texture);
    bool initWithTexture(Texture2D* texture, const Rect& rectPixels);
    bool initWithSpriteFrame(SpriteFrame* frame);
    bool initWithSpriteFrameName(const std::string& frameName);
    const char* getClassName() const override { return "Sprite"; }

    Texture2D* getTexture() const { return m_texture; }
    void setTexture(Texture2D* texture);  // keeps the rect when sizes allow, else whole texture
    void setTextureRect(const Rect& rectPixels);
    void setTextureRect(const Rect& rectPixels, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return m_rect; }

    void setDisplayFrame(SpriteFrame* frame);
    void setSpriteFrame(SpriteFrame* frame) { setDisplayFrame(frame); }
    void setSpriteFrame(const std::string& frameName);  // from the frame cache
    SpriteFrame* displayFrame() const { return m_frame; }
    bool isFrameDisplayed(SpriteFrame* frame) const;
    // The frame-cache name of the displayed frame, or the texture path, or "".
    std::string getDisplayFrameName() const;

    void setFlipX(bool f) {
        if (f != m_flipX) requestRedraw();
        m_flipX = f;
    }
    void setFlipY(bool f) {
        if (f != m_flipY) requestRedraw();
        m_flipY = f;
    }
    bool isFlipX() const { return m_flipX; }
    bool isFlipY() const { return m_flipY; }
    void setBlendFunc(const BlendFunc& b) {
        if (!(b == m_blend)) requestRedraw();
        m_blend = b;
    }
    const BlendFunc& getBlendFunc() const { return m_blend; }
    // Sampling for this sprite; until set, the texture's own filter is used.
    void setFilter(TextureFilter f) {
        m_filter = f;
        m_filterSet = true;
    }
    TextureFilter getFilter() const;

    void draw(Renderer* renderer, const AffineTransform& nodeToWorld) override;

  protected:
    Sprite() = default;
    Texture2D* m_texture = nullptr;  // retained
    SpriteFrame* m_frame = nullptr;  // retained
    Rect m_rect;                     // pixels in the texture, upright size
    bool m_rectRotated = false;
    Vec2 m_offset;  // trimmed centre − original centre, y up
    bool m_flipX = false, m_flipY = false;
    BlendFunc m_blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    TextureFilter m_filter = TextureFilter::Linear;
    bool m_filterSet = false;
};

}  // namespace ze
