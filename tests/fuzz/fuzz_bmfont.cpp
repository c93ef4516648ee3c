// Bitmap fonts (.fnt text): BMFontConfiguration::createWithString on the bytes, glyph and
// kerning look-ups, then the same bytes as a font file behind LabelBMFont, laying out a
// fixed text and the start of the input itself in each alignment.

#include <algorithm>
#include <string>

#include "engine/text/LabelBMFont.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::scratchDir() + "/font.fnt";
    const std::string text = fuzz::text(data, size);
    double sum = 0;
    {
        ze::RefPtr<ze::BMFontConfiguration> cfg =
            ze::BMFontConfiguration::createWithString(text, "fuzz.fnt");
        if (cfg) {
            sum += cfg->getLineHeight() + cfg->getBase() + static_cast<double>(cfg->glyphCount());
            for (uint32_t c : {0u, 32u, 65u, 97u, 0xE9u, 0x2605u, 0xFFFFFFFFu}) {
                if (const auto* g = cfg->glyph(c)) sum += g->rect.size.width + g->xAdvance;
                sum += cfg->kerning(c, 65u) + cfg->kerning(65u, c);
            }
            sum += static_cast<double>(cfg->getPageFiles().size());
        }
    }
    fuzz::writeFile(path, data, size);
    {
        ze::RefPtr<ze::LabelBMFont> label = ze::LabelBMFont::create(
            "Level 12\nScore: 4,096 \xE2\x98\x85 caf\xC3\xA9", path, 0, ze::TextHAlignment::LEFT);
        if (label) {
            sum += label->getContentSize().width + static_cast<double>(label->getGlyphs().size());
            label->setWidth(200);
            label->setAlignment(ze::TextHAlignment::CENTER);
            label->setString(text.substr(0, std::min<size_t>(text.size(), 256)));
            label->setAlignment(ze::TextHAlignment::RIGHT);
            for (const auto& g : label->getGlyphs()) sum += g.rect.origin.x + g.rect.origin.y;
            sum += label->getContentSize().height;
        }
    }
    fuzz::keep(sum);
    ze::BMFontConfiguration::purgeCache();
    fuzz::endFrame();
    return 0;
}
