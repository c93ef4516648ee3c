/*
 * Builds autoreleased frames that hold a reference on their texture until they are destroyed, and
 * answers name look-ups through one installed function shared by the whole process.
 */
#include "engine/nodes/SpriteFrame.h"

#include "engine/render/Texture2D.h"

namespace ze {

namespace {
SpriteFrame::Lookup g_lookup = nullptr;
}

void SpriteFrame::setLookup(Lookup fn) {
    g_lookup = fn;
}
SpriteFrame* SpriteFrame::lookup(const std::string& name) {
    return g_lookup ? g_lookup(name) : nullptr;
}

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect) {
    // With nothing trimmed, the offset is zero and the rect's own size is the original size.
    return create(texture, rect, false, Vec2(), rect.size);
}

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize) {
    auto* f = new SpriteFrame();
    setRetained(f->m_texture, texture);
    f->m_rect = rect;
    f->m_rotated = rotated;
    f->m_offset = offset;
    f->m_originalSize = originalSize;
    f->autorelease();
    return f;
}

SpriteFrame::~SpriteFrame() {
    if (m_texture) m_texture->release();
}

}  // namespace ze
