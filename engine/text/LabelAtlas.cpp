/*
 * Draws text as a row of equal cells cut from one picture. Both create functions end in the
 * texture form of initWithString, which works out how many whole cells fit and then calls layout.
 * layout turns the string into cell numbers and sets the content size; draw turns those numbers
 * into quads, so the string is not parsed again per frame. A new string runs layout again, while
 * the grid stays as initWithString computed it.
 */
#include "engine/text/LabelAtlas.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/Redraw.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"

namespace ze {

namespace {
// Falls back to 1 for a scale of zero or less, since the grid computation divides by it.
float contentScale() {
    float s = Director::getInstance()->getContentScaleFactor();
    return s > 0 ? s : 1.f;
}
}  // namespace

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile,
                               unsigned itemWidth, unsigned itemHeight, unsigned startChar) {
    auto* l = new LabelAtlas();
    if (!l->initWithString(text, charMapFile, itemWidth, itemHeight, startChar)) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

LabelAtlas* LabelAtlas::create(const std::string& text, Texture2D* texture, unsigned itemWidth,
                               unsigned itemHeight, unsigned startChar) {
    auto* l = new LabelAtlas();
    if (!l->initWithString(text, texture, itemWidth, itemHeight, startChar)) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

LabelAtlas::~LabelAtlas() {
    // Gives up the reference taken through setRetained in initWithString; after a failed init the
    // pointer may still be null.
    if (m_texture) m_texture->release();
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& charMapFile,
                                unsigned itemWidth, unsigned itemHeight, unsigned startChar) {
    Texture2D* tex = TextureCache::getInstance()->addImage(charMapFile);
    if (!tex) {
        ZLOGE("LabelAtlas: character map '%s' cannot be loaded", charMapFile.c_str());
        return false;
    }
    return initWithString(text, tex, itemWidth, itemHeight, startChar);
}

bool LabelAtlas::initWithString(const std::string& text, Texture2D* texture, unsigned itemWidth,
                                unsigned itemHeight, unsigned startChar) {
    if (!Node::init()) return false;
    if (!texture || itemWidth == 0 || itemHeight == 0) {
        ZLOGE("LabelAtlas: needs a texture and a glyph size above 0 (got %ux%u)", itemWidth,
              itemHeight);
        return false;
    }
    setAnchorPoint(Vec2(0, 0));
    setRetained(m_texture, texture);
    m_itemWidth = itemWidth;
    m_itemHeight = itemHeight;
    m_startChar = startChar;
    float cs = contentScale();
    // Rounds down to whole cells: a 100 pixel wide map with 12 point glyphs at scale 2 gives 100 /
    // 24, so 4 columns, and the remaining 4 pixels are unused.
    m_columns = static_cast<unsigned>(static_cast<float>(texture->getPixelsWide()) /
                                      (static_cast<float>(itemWidth) * cs));
    m_rows = static_cast<unsigned>(static_cast<float>(texture->getPixelsHigh()) /
                                   (static_cast<float>(itemHeight) * cs));
    // Init still succeeds here, but the capacity is 0, so layout skips every character and the
    // label stays empty.
    if (m_columns == 0 || m_rows == 0)
        ZLOGW("LabelAtlas: %ux%u glyphs do not fit the %dx%d map '%s'", itemWidth, itemHeight,
              texture->getPixelsWide(), texture->getPixelsHigh(), texture->getPath().c_str());
    m_string = text;
    layout();
    return true;
}

void LabelAtlas::setString(const std::string& text) {
    if (text == m_string) return;
    m_string = text;
    layout();
}

Rect LabelAtlas::cellRect(unsigned cell) const {
    float cs = contentScale();
    float w = static_cast<float>(m_itemWidth) * cs, h = static_cast<float>(m_itemHeight) * cs;
    // Without columns the modulo would divide by zero, so cell 0 is used. With 4 columns, cell 9
    // is column 1, row 2.
    unsigned col = m_columns ? cell % m_columns : 0, row = m_columns ? cell / m_columns : 0;
    return Rect(static_cast<float>(col) * w, static_cast<float>(row) * h, w, h);
}

void LabelAtlas::layout() {
    requestRedraw();
    m_cells.clear();
    unsigned capacity = getCapacity();
    std::string skipped;
    for (char ch : m_string) {
        // Plain char may be signed; the cast keeps bytes from 128 up positive. Text is read byte
        // by byte, not as UTF-8.
        auto c = static_cast<unsigned char>(ch);
        // With startChar 48 and 10 cells, '7' (55) becomes cell 7, while 'A' (65) gives 17 and is
        // skipped.
        if (c < m_startChar || c - m_startChar >= capacity) {
            if (skipped.size() < 32) skipped += ch;
            continue;
        }
        m_cells.push_back(c - m_startChar);
    }
    if (!skipped.empty())
        ZLOGW("LabelAtlas '%s': characters outside the map skipped: \"%s\"",
              m_texture ? m_texture->getPath().c_str() : "", skipped.c_str());
    setContentSize(
        Size(static_cast<float>(m_cells.size() * m_itemWidth), static_cast<float>(m_itemHeight)));
}

void LabelAtlas::draw(Renderer* renderer, const AffineTransform& nodeToWorld) {
    if (!renderer || !m_texture || m_cells.empty() || m_displayedOpacity == 0) return;
    Color4B color(m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity);
    m_batch.clear();
    float w = static_cast<float>(m_itemWidth), h = static_cast<float>(m_itemHeight);
    // Target quads are in points along the baseline y = 0, source rects in pixels.
    for (size_t i = 0; i < m_cells.size(); ++i)
        m_batch.addQuad(Rect(static_cast<float>(i) * w, 0, w, h), nodeToWorld, cellRect(m_cells[i]),
                        false, color, m_texture);
    m_batch.draw(renderer, m_texture, m_blend);
}

}  // namespace ze
