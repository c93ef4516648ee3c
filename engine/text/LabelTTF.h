#pragma once
// A text label drawn with a TrueType font (SDL_ttf). The font is a file name found through the
// search paths like any resource ("DR_Agu.ttf"; ".ttf" is appended when the name has none);
// when it is missing or unreadable, DejaVu Sans is used instead, with a log line.
//
// The text is laid out in lines (at '\n' and, when a width is given, by word wrap) and
// rendered white into the sprite's texture; the label's colour tints it, so setColor and
// setOpacity cost no re-render. Without dimensions the content size is the text's size; with
// dimensions (0 in one direction = fit the text) it is the dimensions, and the text is aligned
// inside horizontally and vertically.

#include <string>

#include "engine/nodes/Sprite.h"
#include "engine/text/LabelProtocol.h"

namespace ze {

class LabelTTF : public Sprite, public LabelProtocol {
  public:
    static LabelTTF* create();
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize);
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment,
                            TextVAlignment vAlignment = TextVAlignment::TOP);
    bool init() override;
    bool initWithString(const std::string& text, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size(),
                        TextHAlignment hAlignment = TextHAlignment::CENTER,
                        TextVAlignment vAlignment = TextVAlignment::TOP);
    const char* getClassName() const override { return "LabelTTF"; }

    void setString(const std::string& text) override;
    std::string getString() const override { return m_string; }

    void setFontName(const std::string& fontName);
    const std::string& getFontName() const { return m_fontName; }
    void setFontSize(float size);
    float getFontSize() const { return m_fontSize; }
    void setDimensions(const Size& dimensions);
    const Size& getDimensions() const { return m_dimensions; }
    void setHorizontalAlignment(TextHAlignment a);
    TextHAlignment getHorizontalAlignment() const { return m_hAlignment; }
    void setVerticalAlignment(TextVAlignment a);
    TextVAlignment getVerticalAlignment() const { return m_vAlignment; }
    // Lines after layout (wrapping included).
    size_t getLineCount() const { return m_lineCount; }

    void draw(Renderer* renderer, const AffineTransform& nodeToWorld) override;

    // Drops the open fonts (tests, shutdown).
    static void purgeFontCache();

  protected:
    LabelTTF() = default;
    void updateTexture();

    std::string m_string;
    std::string m_fontName;
    float m_fontSize = 12;
    Size m_dimensions;
    TextHAlignment m_hAlignment = TextHAlignment::CENTER;
    TextVAlignment m_vAlignment = TextVAlignment::TOP;
    size_t m_lineCount = 0;
    bool m_ready = false;  // set once init has stored every property
};

}  // namespace ze
