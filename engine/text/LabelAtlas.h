#pragma once
// A label drawn from a character map: one picture of equal-sized glyphs in rows, left to right
// and top to bottom, the first being `startChar`. Character c uses cell (c − startChar).
// Characters outside the map are skipped (with a log line) and take no room. Glyph sizes are
// in points; the picture's cells are points × the content scale factor in pixels.
// Content size: drawn glyphs × itemWidth by itemHeight.

#include <string>

#include "engine/nodes/Node.h"
#include "engine/render/QuadBatch.h"
#include "engine/text/LabelProtocol.h"

namespace ze {

class Texture2D;

class LabelAtlas : public Node, public LabelProtocol {
  public:
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile,
                              unsigned itemWidth, unsigned itemHeight, unsigned startChar);
    static LabelAtlas* create(const std::string& text, Texture2D* texture, unsigned itemWidth,
                              unsigned itemHeight, unsigned startChar);
    bool initWithString(const std::string& text, const std::string& charMapFile, unsigned itemWidth,
                        unsigned itemHeight, unsigned startChar);
    bool initWithString(const std::string& text, Texture2D* texture, unsigned itemWidth,
                        unsigned itemHeight, unsigned startChar);
    ~LabelAtlas() override;
    const char* getClassName() const override { return "LabelAtlas"; }

    void setString(const std::string& text) override;
    std::string getString() const override { return m_string; }

    Texture2D* getTexture() const { return m_texture; }
    unsigned getItemWidth() const { return m_itemWidth; }
    unsigned getItemHeight() const { return m_itemHeight; }
    unsigned getStartChar() const { return m_startChar; }
    // Cells in the map (columns × rows).
    unsigned getCapacity() const { return m_columns * m_rows; }
    // Map cell of each drawn glyph, in order.
    const std::vector<unsigned>& getGlyphCells() const { return m_cells; }
    // Source rect of a cell, pixels in the picture (y down).
    Rect cellRect(unsigned cell) const;

    void setBlendFunc(const BlendFunc& b) { m_blend = b; }
    void draw(Renderer* renderer, const AffineTransform& nodeToWorld) override;

  protected:
    LabelAtlas() = default;
    void layout();

    std::string m_string;
    Texture2D* m_texture = nullptr;  // retained
    unsigned m_itemWidth = 0, m_itemHeight = 0, m_startChar = 0;
    unsigned m_columns = 0, m_rows = 0;
    std::vector<unsigned> m_cells;
    BlendFunc m_blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    QuadBatch m_batch;
};

}  // namespace ze
