/*
 * Draws a rectangle of a texture as a quad, optionally trimmed, stored rotated, or flipped. The
 * factories pass through one of the init methods, which end in setTextureRect or setDisplayFrame;
 * these set the rectangle, rotation, trim offset and content size that draw later turns into four
 * corners. The sprite retains both its texture and the frame it came from, and the setters keep
 * the two consistent. Rectangles are in texture pixels with y down, while the quad is built in the
 * content box with y up.
 */
#include "engine/nodes/Sprite.h"

#include <utility>

#include "engine/base/Log.h"
#include "engine/base/Redraw.h"
#include "engine/base/ReportOnce.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/render/Renderer.h"

namespace ze {

namespace {
// Runs the given init on a new sprite and hands it back autoreleased; on failure the sprite is
// deleted and the caller gets null.
template <class F>
Sprite* makeSprite(Sprite* s, F init) {
    if (init(s)) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}
}  // namespace

Sprite* Sprite::create() {
    return makeSprite(new Sprite(), [](Sprite* s) { return s->init(); });
}
Sprite* Sprite::create(const std::string& fileName) {
    return makeSprite(new Sprite(), [&](Sprite* s) { return s->initWithFile(fileName); });
}
Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return makeSprite(new Sprite(), [&](Sprite* s) { return s->initWithTexture(texture); });
}
Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rectPixels) {
    return makeSprite(new Sprite(),
                      [&](Sprite* s) { return s->initWithTexture(texture, rectPixels); });
}
Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return makeSprite(new Sprite(), [&](Sprite* s) { return s->initWithSpriteFrame(frame); });
}
Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    return makeSprite(new Sprite(),
                      [&](Sprite* s) { return s->initWithSpriteFrameName(frameName); });
}

Sprite::~Sprite() {
    if (m_texture) m_texture->release();
    if (m_frame) m_frame->release();
}

bool Sprite::init() {
    // A sprite without a texture is valid: it has zero size and draw skips it.
    return initWithTexture(nullptr, Rect());
}

bool Sprite::initWithFile(const std::string& fileName) {
    Texture2D* tex = TextureCache::getInstance()->addImage(fileName);
    // The failure makes create(fileName) return null; the warning is keyed by file name, so
    // repeated tries do not flood the log.
    if (!tex) {
        if (firstReport("sprite picture:" + fileName))
            ZLOGW("Sprite: cannot load picture '%s'", fileName.c_str());
        return false;
    }
    return initWithTexture(tex);
}

bool Sprite::initWithTexture(Texture2D* texture) {
    // Takes the whole picture; with a null texture the rectangle stays empty.
    Rect r;
    if (texture)
        r = Rect(0, 0, static_cast<float>(texture->getPixelsWide()),
                 static_cast<float>(texture->getPixelsHigh()));
    return initWithTexture(texture, r);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rectPixels) {
    if (!Node::init()) return false;
    // Sprites are centred on their position, unlike a plain node. This is set first, so a frame
    // with its own anchor can still replace it.
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setRetained(m_texture, texture);
    setTextureRect(rectPixels);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    ZASSERT(frame != nullptr, "Sprite::initWithSpriteFrame: frame is null");
    if (!frame) return false;
    if (!initWithTexture(frame->getTexture(), frame->getRect())) return false;
    // The call above handles only a plain rectangle; this one adds rotation, trim offset, original
    // size and anchor.
    setDisplayFrame(frame);
    return true;
}

namespace {
// A missing frame is reported once per name: a damaged sheet asked for every frame would
// otherwise fill the log.
void warnUnknownFrame(const std::string& frameName) {
    if (firstReport("sprite frame name:" + frameName))
        ZLOGW("Sprite: unknown sprite frame '%s'", frameName.c_str());
}
}  // namespace

bool Sprite::initWithSpriteFrameName(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrame::lookup(frameName);
    if (!frame) {
        warnUnknownFrame(frameName);
        return false;
    }
    return initWithSpriteFrame(frame);
}

// Swaps the picture but keeps the current rectangle if it lies within the new texture; otherwise
// the whole new texture is shown.
void Sprite::setTexture(Texture2D* texture) {
    if (texture == m_texture) return;
    requestRedraw();
    setRetained(m_texture, texture);
    // A frame belonging to another texture no longer describes what is shown, so it is dropped.
    if (m_frame && m_frame->getTexture() != texture)
        setRetained(m_frame, static_cast<SpriteFrame*>(nullptr));
    if (!texture) return;
    float tw = static_cast<float>(texture->getPixelsWide()),
          th = static_cast<float>(texture->getPixelsHigh());
    // m_rect holds the upright size, so a rotated rectangle has its sides exchanged in the
    // texture: 40 by 20 takes up 20 across and 40 down.
    float rw = m_rectRotated ? m_rect.size.height : m_rect.size.width;
    float rh = m_rectRotated ? m_rect.size.width : m_rect.size.height;
    bool fits = rw > 0 && rh > 0 && m_rect.origin.x >= 0 && m_rect.origin.y >= 0 &&
                m_rect.origin.x + rw <= tw && m_rect.origin.y + rh <= th;
    if (!fits) setTextureRect(Rect(0, 0, tw, th));
}

void Sprite::setTextureRect(const Rect& rectPixels) {
    // A plain rectangle has no trim, so an offset left by an earlier frame is cleared; the content
    // size becomes the rectangle's size.
    m_offset = Vec2();
    setTextureRect(rectPixels, false, rectPixels.size);
}

// Leaves m_offset alone, so a caller showing a trimmed frame must set it itself. The content size
// is the untrimmed size, which keeps layout steady between frames trimmed differently.
void Sprite::setTextureRect(const Rect& rectPixels, bool rotated, const Size& untrimmedSize) {
    if (!(rectPixels == m_rect) || rotated != m_rectRotated) requestRedraw();
    m_rect = rectPixels;
    m_rectRotated = rotated;
    setContentSize(untrimmedSize);
}

void Sprite::setDisplayFrame(SpriteFrame* frame) {
    if (!frame) return;
    // Holds the new frame while the old frame and texture are released, as it is still read below.
    RefPtr<SpriteFrame> keep(frame);
    if (frame != m_frame) requestRedraw();
    setRetained(m_frame, frame);
    setRetained(m_texture, frame->getTexture());
    m_offset = frame->getOffset();
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
    // A frame without an anchor leaves the sprite's present one in place.
    if (frame->hasAnchorPoint()) setAnchorPoint(frame->getAnchorPoint());
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrame::lookup(frameName);
    // An unknown name leaves the current picture showing.
    if (!frame) {
        warnUnknownFrame(frameName);
        return;
    }
    setDisplayFrame(frame);
}

// Compares texture, rectangle and rotation rather than the pointer, so two frame objects for the
// same region count as equal.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    return frame && frame->getTexture() == m_texture && frame->getRect() == m_rect &&
           frame->isRotated() == m_rectRotated;
}

std::string Sprite::getDisplayFrameName() const {
    // setTextureRect can change the region without clearing m_frame, so the name is used only
    // while the frame still matches; otherwise the texture's path stands in.
    if (m_frame && !m_frame->getName().empty() && isFrameDisplayed(m_frame))
        return m_frame->getName();
    if (m_texture) return m_texture->getPath();
    return "";
}

TextureFilter Sprite::getFilter() const {
    // A filter set on the sprite wins over the texture's own.
    if (m_filterSet || !m_texture) return m_filter;
    return m_texture->getFilter();
}

void Sprite::draw(Renderer* renderer, const AffineTransform& nodeToWorld) {
    if (!renderer || !m_texture || m_displayedOpacity == 0) return;
    float tw = static_cast<float>(m_texture->getPixelsWide());
    float th = static_cast<float>(m_texture->getPixelsHigh());
    if (tw <= 0 || th <= 0) return;

    // formats.md §1: the trimmed quad in the y-up content box.
    float W = m_contentSize.width, H = m_contentSize.height;
    float w = m_rect.size.width, h = m_rect.size.height;
    // Centres the trimmed part in the content box, then shifts it by the offset: W 100, w 60 and
    // offset 5 give x0 = 25 and x1 = 85.
    float x0 = (W - w) / 2 + m_offset.x, y0 = (H - h) / 2 + m_offset.y;
    float x1 = x0 + w, y1 = y0 + h;
    // Mirrors the quad within the full content box, so the trimmed margins change sides: 25 to 85
    // becomes 15 to 75.
    if (m_flipX) {
        float a = W - x1, b = W - x0;
        x0 = a;
        x1 = b;
    }
    if (m_flipY) {
        float a = H - y1, b = H - y0;
        y0 = a;
        y1 = b;
    }

    // Texture pixels (y down) for the upright picture's corners: BL, BR, TL, TR.
    float fx = m_rect.origin.x, fy = m_rect.origin.y;
    Vec2 uv[4];
    // For a rotated frame, the upright bottom-left corner is the top-left of the stored box. With
    // w 40, h 20 and origin (0, 0), bottom-right is at (0, 40) and top-right at (20, 40).
    if (!m_rectRotated) {
        uv[0] = {fx, fy + h};
        uv[1] = {fx + w, fy + h};
        uv[2] = {fx, fy};
        uv[3] = {fx + w, fy};
    } else {
        // Stored turned 90° clockwise in an h-wide, w-tall box.
        uv[0] = {fx, fy};
        uv[1] = {fx, fy + w};
        uv[2] = {fx + h, fy};
        uv[3] = {fx + h, fy + w};
    }
    // The quad has only moved so far; exchanging left and right texture corners mirrors the
    // picture itself.
    if (m_flipX) {
        std::swap(uv[0], uv[1]);
        std::swap(uv[2], uv[3]);
    }
    if (m_flipY) {
        std::swap(uv[0], uv[2]);
        std::swap(uv[1], uv[3]);
    }

    Color4B c = displayedColor4B(m_blend);
    Vec2 pos[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i].pos = nodeToWorld.apply(pos[i]);
        v[i].color = c;
        // Pixel positions become fractions of the texture size.
        v[i].uv = Vec2(uv[i].x / tw, uv[i].y / th);
    }
    // Two triangles share the edge between bottom-right and top-left.
    static const int kIndices[6] = {0, 1, 2, 2, 1, 3};
    renderer->drawTriangles(m_texture, v, 4, kIndices, 6, m_blend, getFilter());
}

}  // namespace ze
