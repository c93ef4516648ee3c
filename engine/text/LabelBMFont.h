#pragma once
// A label in a bitmap font: an AngelCode BMFont text file (".fnt") and its page pictures
// (found beside the .fnt, then through the search paths).
//
// Layout, with the cursor starting at the top-left of the first line (y down): each glyph is
// placed at cursor + (xoffset, yoffset) after moving the cursor by the kerning amount of the
// pair (previous, this); the cursor then advances by xadvance. '\n' starts a new line
// lineHeight below. Characters the font lacks are skipped (one log line per label text).
// Content size: the widest line (advances, or glyph extents when they reach further) by
// lineHeight × lines. With a width set, lines are broken at spaces to fit it (a longer word
// keeps a line of its own), the content is at least that wide and lines are aligned inside it
// (left, centre or right); without, lines are aligned within the widest.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/nodes/Node.h"
#include "engine/render/QuadBatch.h"
#include "engine/render/Texture2D.h"
#include "engine/text/LabelProtocol.h"

namespace ze {

// A parsed .fnt file. Shared by every label of that font (see getConfiguration).
class BMFontConfiguration : public Ref {
  public:
    struct Glyph {
        uint32_t id = 0;
        Rect rect;  // pixels in the page, y down
        int xOffset = 0, yOffset = 0, xAdvance = 0;
        int page = 0;
    };

    // Parses the text of a .fnt; `where` names it in log lines. Null when unusable (no common
    // line or no glyphs).
    static BMFontConfiguration* createWithString(const std::string& text, const std::string& where);
    // Cached by full path; null (and a log line) when missing or unusable.
    static BMFontConfiguration* getConfiguration(const std::string& fntFile);
    static void purgeCache();

    const Glyph* glyph(uint32_t id) const;
    int kerning(uint32_t first, uint32_t second) const;
    int getLineHeight() const { return m_lineHeight; }
    int getBase() const { return m_base; }
    const std::map<int, std::string>& getPageFiles() const { return m_pages; }
    // The page textures, loaded on first use relative to the .fnt's folder.
    Texture2D* getPageTexture(int page);
    size_t glyphCount() const { return m_glyphs.size(); }
    const std::string& getPath() const { return m_path; }

  private:
    BMFontConfiguration() = default;
    std::map<uint32_t, Glyph> m_glyphs;
    std::map<uint64_t, int> m_kernings;
    std::map<int, std::string> m_pages;
    std::map<int, RefPtr<Texture2D>> m_pageTextures;
    int m_lineHeight = 0;
    int m_base = 0;
    std::string m_path;  // full path of the .fnt ("" when parsed from text)
};

class LabelBMFont : public Node, public LabelProtocol {
  public:
    struct PlacedGlyph {
        uint32_t id;
        Rect rect;    // in the label's space, y up
        Rect source;  // pixels in the page
        int page;
    };

    static LabelBMFont* create();
    static LabelBMFont* create(const std::string& text, const std::string& fntFile, float width = 0,
                               TextHAlignment alignment = TextHAlignment::LEFT);
    bool init() override;
    bool initWithString(const std::string& text, const std::string& fntFile, float width,
                        TextHAlignment alignment);
    const char* getClassName() const override { return "LabelBMFont"; }

    void setString(const std::string& text) override;
    std::string getString() const override { return m_string; }
    void setFntFile(const std::string& fntFile);
    const std::string& getFntFile() const { return m_fntFile; }
    void setAlignment(TextHAlignment a);
    void setWidth(float width);

    // The glyphs as laid out (skipped characters absent).
    const std::vector<PlacedGlyph>& getGlyphs() const { return m_glyphs; }
    BMFontConfiguration* getConfiguration() const { return m_config.get(); }

    void setBlendFunc(const BlendFunc& b) { m_blend = b; }
    const BlendFunc& getBlendFunc() const { return m_blend; }
    void draw(Renderer* renderer, const AffineTransform& nodeToWorld) override;

  protected:
    LabelBMFont() = default;
    void layout();

    std::string m_string;
    std::string m_fntFile;
    RefPtr<BMFontConfiguration> m_config;
    float m_width = 0;
    TextHAlignment m_alignment = TextHAlignment::LEFT;
    std::vector<PlacedGlyph> m_glyphs;
    BlendFunc m_blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    QuadBatch m_batch;
};

}  // namespace ze
