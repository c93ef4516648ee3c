/*
 * Parses text-format bitmap fonts and lays out and draws labels with them. getConfiguration finds
 * a font file, parses it through createWithString and shares the result between labels by full
 * path; page pictures load later, when draw first asks for them. A label's setters call layout,
 * which decodes the string, wraps it if a width is set, and stores placed glyphs with their source
 * rects. draw then just groups these glyphs by page, so whatever changes the text, font, width or
 * alignment must go through layout first.
 */
#include "engine/text/LabelBMFont.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/base/Redraw.h"
#include "engine/base/ReportOnce.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PlistGeometry.h"
#include "engine/render/Texture2D.h"

namespace ze {

namespace {

// Caps how many glyphs one font file can add; createWithString ignores further char lines without
// a log line.
constexpr size_t kMaxGlyphs = 70000;
// Bound for coordinates and offsets read from a font file, in both directions.
constexpr int kMaxCoordinate = 1 << 16;

// Keyed by full path, so two names that resolve to the same file share one configuration. The
// cache holds a reference until purgeCache.
std::map<std::string, RefPtr<BMFontConfiguration>>& configCache() {
    static std::map<std::string, RefPtr<BMFontConfiguration>> cache;
    return cache;
}

// key=value pairs of one line; values in double quotes may hold spaces.
std::map<std::string, std::string> parsePairs(const std::string& line, size_t from) {
    std::map<std::string, std::string> out;
    size_t i = from, n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t keyStart = i;
        while (i < n && line[i] != '=' && line[i] != ' ' && line[i] != '\t') ++i;
        std::string key = line.substr(keyStart, i - keyStart);
        // No '=' after the word: i stands on a blank or at the end, so the next pass skips the
        // blank and the loop still advances.
        if (i >= n || line[i] != '=') {
            continue;  // a bare word: ignored
        }
        ++i;
        std::string value;
        if (i < n && line[i] == '"') {
            size_t close = line.find('"', i + 1);
            // An unclosed quote takes the rest of the line; i then lands past the end and the loop
            // stops.
            if (close == std::string::npos) close = n;
            value = line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            size_t start = i;
            while (i < n && line[i] != ' ' && line[i] != '\t') ++i;
            value = line.substr(start, i - start);
        }
        // A repeated key keeps its last value; a value with no key before the '=' is dropped.
        if (!key.empty()) out[key] = value;
    }
    return out;
}

// Reads a leading decimal number and leaves *out alone on failure. Text after the digits is
// accepted, so "12px" gives 12. The upper limit is INT_MAX rather than kMaxCoordinate because ids
// pass through here too, and callers cast the result to int.
bool toInt(const std::map<std::string, std::string>& kv, const char* key, long* out) {
    auto it = kv.find(key);
    if (it == kv.end()) return false;
    const char* s = it->second.c_str();
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (end == s || errno == ERANGE || v < -kMaxCoordinate || v > INT_MAX) return false;
    *out = v;
    return true;
}

int intOr(const std::map<std::string, std::string>& kv, const char* key, int fallback) {
    long v;
    // Large values are clamped, but values below -kMaxCoordinate are already refused by toInt and
    // give the fallback: 100000 becomes 65536, -100000 becomes the fallback.
    return toInt(kv, key, &v)
               ? static_cast<int>(std::clamp<long>(v, -kMaxCoordinate, kMaxCoordinate))
               : fallback;
}

// Decodes UTF-8 to code points; invalid bytes pass through as themselves.
std::vector<uint32_t> decodeUtf8(const std::string& s) {
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        size_t len = 1;
        // The lead byte gives the sequence length and the top bits of the code point. For C3 A9
        // the lead leaves 3, and the loop below makes (3 << 6) | 41 = 233.
        if (c >= 0xF0 && c < 0xF8) {
            cp = c & 0x07;
            len = 4;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            len = 2;
        }
        // Tested before the loop so that a sequence cut off by the end of the string is not read
        // past it.
        bool ok = len == 1 || i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Only the lead byte is consumed, so decoding resumes at the very next byte and a valid
        // character there is not lost.
        if (!ok) {
            cp = c;
            len = 1;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- BMFontConfiguration

BMFontConfiguration* BMFontConfiguration::createWithString(const std::string& text,
                                                           const std::string& where) {
    auto* cfg = new BMFontConfiguration();
    // Autoreleased at once, so the failure return below needs no delete. A caller that wants to
    // keep the result must hold a reference, as the cache does.
    cfg->autorelease();
    bool haveCommon = false;
    size_t start = 0;
    size_t lineNo = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        std::string line =
            text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        start = nl == std::string::npos ? text.size() : nl + 1;
        ++lineNo;
        // Drops the carriage return of Windows line ends, which would otherwise stick to the last
        // value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t tagEnd = line.find_first_of(" \t");
        std::string tag = line.substr(0, tagEnd);
        // Skips blank lines, indented lines and a tag with nothing after it.
        if (tag.empty() || tagEnd == std::string::npos) continue;
        auto kv = parsePairs(line, tagEnd);
        if (tag == "common") {
            cfg->m_lineHeight = std::max(0, intOr(kv, "lineHeight", 0));
            cfg->m_base = intOr(kv, "base", 0);
            haveCommon = true;
        } else if (tag == "page") {
            long id;
            auto file = kv.find("file");
            if (!toInt(kv, "id", &id) || file == kv.end() || file->second.empty()) {
                ZLOGW("bitmap font %s line %zu: page without id or file; skipped", where.c_str(),
                      lineNo);
                continue;
            }
            cfg->m_pages[static_cast<int>(id)] = file->second;
        } else if (tag == "char") {
            long id, x, y, w, h;
            // A bad entry costs just that glyph, not the font. Zero width or height is allowed, as
            // for a space that has an advance but no picture.
            if (!toInt(kv, "id", &id) || id < 0 || !toInt(kv, "x", &x) || !toInt(kv, "y", &y) ||
                !toInt(kv, "width", &w) || !toInt(kv, "height", &h) || x < 0 || y < 0 || w < 0 ||
                h < 0 || x > kMaxCoordinate || y > kMaxCoordinate || w > kMaxCoordinate ||
                h > kMaxCoordinate) {
                ZLOGW("bitmap font %s line %zu: bad char entry; skipped", where.c_str(), lineNo);
                continue;
            }
            if (cfg->m_glyphs.size() >= kMaxGlyphs) continue;
            Glyph g;
            g.id = static_cast<uint32_t>(id);
            g.rect = Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                          static_cast<float>(h));
            g.xOffset = intOr(kv, "xoffset", 0);
            g.yOffset = intOr(kv, "yoffset", 0);
            g.xAdvance = intOr(kv, "xadvance", 0);
            g.page = intOr(kv, "page", 0);
            cfg->m_glyphs[g.id] = g;
        } else if (tag == "kerning") {
            long first, second;
            if (!toInt(kv, "first", &first) || !toInt(kv, "second", &second) || first < 0 ||
                second < 0)
                continue;
            // Packs the ordered pair into one key, first id in the upper 32 bits, so (65, 86) and
            // (86, 65) are separate entries. kerning() must build its key the same way.
            uint64_t key = (static_cast<uint64_t>(first) << 32) | static_cast<uint32_t>(second);
            cfg->m_kernings[key] = intOr(kv, "amount", 0);
        }
    }
    // A font needs a common line and at least one glyph; missing pages do not fail here but show
    // up in getPageTexture.
    if (!haveCommon || cfg->m_glyphs.empty()) {
        ZLOGE("bitmap font %s: %s", where.c_str(), !haveCommon ? "no 'common' line" : "no glyphs");
        return nullptr;
    }
    return cfg;
}

// Returns a pointer owned by the cache, or null. Failed loads are not stored, so a later call
// tries the file again.
BMFontConfiguration* BMFontConfiguration::getConfiguration(const std::string& fntFile) {
    FileUtils* fu = FileUtils::getInstance();
    std::string full = fu->isAbsolutePath(fntFile) ? fntFile : fu->fullPathForFilename(fntFile);
    if (full.empty() || !fu->isFileExist(full)) {
        if (firstReport("bitmap font:" + fntFile))
            ZLOGE("bitmap font '%s' not found", fntFile.c_str());
        return nullptr;
    }
    auto& cache = configCache();
    auto it = cache.find(full);
    if (it != cache.end()) return it->second.get();
    std::string text;
    if (!fu->getContents(full, &text)) {
        ZLOGE("bitmap font %s cannot be read", full.c_str());
        return nullptr;
    }
    BMFontConfiguration* cfg = createWithString(text, full);
    if (!cfg) return nullptr;
    // Set before the configuration is handed out, because getPageTexture resolves page pictures
    // relative to this file's folder.
    cfg->m_path = full;
    cache[full] = cfg;
    return cfg;
}

void BMFontConfiguration::purgeCache() {
    // Drops the cache's references; the next getConfiguration call for a font parses its file
    // again.
    configCache().clear();
}

// The pointer refers to an entry inside this configuration, so it must not outlive it. Null means
// the font lacks the character.
const BMFontConfiguration::Glyph* BMFontConfiguration::glyph(uint32_t id) const {
    auto it = m_glyphs.find(id);
    return it == m_glyphs.end() ? nullptr : &it->second;
}

int BMFontConfiguration::kerning(uint32_t first, uint32_t second) const {
    if (m_kernings.empty()) return 0;
    auto it = m_kernings.find((static_cast<uint64_t>(first) << 32) | second);
    return it == m_kernings.end() ? 0 : it->second;
}

// Loads a page picture on first use. A null result is stored as well, so a picture that failed is
// not tried again for this configuration.
Texture2D* BMFontConfiguration::getPageTexture(int page) {
    auto cached = m_pageTextures.find(page);
    if (cached != m_pageTextures.end()) return cached->second.get();
    Texture2D* tex = nullptr;
    auto file = m_pages.find(page);
    if (file != m_pages.end()) {
        std::string full = FileUtils::getInstance()->fullPathForReferencedFile(
            file->second, m_path.empty() ? "" : directoryOf(m_path), "bitmap font " + m_path);
        if (!full.empty()) tex = TextureCache::getInstance()->addImage(full);
        if (!tex)
            ZLOGE("bitmap font %s: page %d picture '%s' cannot be loaded", m_path.c_str(), page,
                  file->second.c_str());
    } else {
        ZLOGE("bitmap font %s: no page %d", m_path.c_str(), page);
    }
    m_pageTextures[page] = tex;  // remembered even when missing: one log line
    return tex;
}

// ---------------------------------------------------------------- LabelBMFont

LabelBMFont* LabelBMFont::create() {
    auto* l = new LabelBMFont();
    if (!l->init()) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

LabelBMFont* LabelBMFont::create(const std::string& text, const std::string& fntFile, float width,
                                 TextHAlignment alignment) {
    auto* l = new LabelBMFont();
    if (!l->initWithString(text, fntFile, width, alignment)) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

bool LabelBMFont::init() {
    // Starts with no font; layout then produces no glyphs until setFntFile supplies one.
    return initWithString("", "", 0, TextHAlignment::LEFT);
}

bool LabelBMFont::initWithString(const std::string& text, const std::string& fntFile, float width,
                                 TextHAlignment alignment) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    m_string = text;
    // Zero means no wrapping, and negative widths are treated as zero.
    m_width = std::max(0.f, width);
    m_alignment = alignment;
    if (!fntFile.empty()) {
        m_fntFile = fntFile;
        m_config = BMFontConfiguration::getConfiguration(fntFile);
        // An unusable font fails the whole init and create returns null, unlike setFntFile, which
        // keeps the current font.
        if (!m_config) return false;
    }
    layout();
    return true;
}

void LabelBMFont::setString(const std::string& text) {
    if (text == m_string) return;
    m_string = text;
    layout();
}

void LabelBMFont::setFntFile(const std::string& fntFile) {
    if (fntFile == m_fntFile) return;
    BMFontConfiguration* cfg = BMFontConfiguration::getConfiguration(fntFile);
    if (!cfg) return;  // logged; keeps the old font
    m_fntFile = fntFile;
    m_config = cfg;
    layout();
}

void LabelBMFont::setAlignment(TextHAlignment a) {
    if (a == m_alignment) return;
    m_alignment = a;
    layout();
}

void LabelBMFont::setWidth(float width) {
    // Clamped before the comparison, so a negative width on a label that already has width 0 does
    // not trigger a new layout.
    width = std::max(0.f, width);
    if (width == m_width) return;
    m_width = width;
    layout();
}

namespace {

// Breaks lines at spaces so that each line's advance fits `width` (greedy; a word wider than the
// width keeps a line of its own). Existing line breaks stay.
std::vector<uint32_t> wrapToWidth(const std::vector<uint32_t>& text, const BMFontConfiguration& cfg,
                                  float width) {
    // Characters without a glyph measure 0, matching layout, which skips them. The measure sums
    // advances alone, without kerning or offsets.
    auto advance = [&cfg](uint32_t c) {
        const BMFontConfiguration::Glyph* g = cfg.glyph(c);
        return g ? static_cast<float>(g->xAdvance) : 0.f;
    };
    std::vector<uint32_t> out;
    out.reserve(text.size());
    float lineWidth = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\n') {
            out.push_back('\n');
            lineWidth = 0;
            ++i;
            continue;
        }
        // The spaces before the next word, then the word.
        size_t spacesStart = i;
        float spaces = 0;
        while (i < text.size() && text[i] == ' ') spaces += advance(text[i++]);
        size_t wordStart = i;
        float word = 0;
        while (i < text.size() && text[i] != ' ' && text[i] != '\n') word += advance(text[i++]);
        // Breaks only if the line already has width, so an overlong first word gets no empty line
        // above it, and only if a word follows, so trailing spaces never cause a break. The spaces
        // at the break are dropped. With advances of 10 and width 50, "abc de f" reaches 30 + 10 +
        // 20 = 60 at "de" and breaks; "f" then fits at 40, giving "abc" and "de f".
        if (lineWidth > 0 && wordStart < i && lineWidth + spaces + word > width) {
            out.push_back('\n');
            lineWidth = word;
        } else {
            out.insert(out.end(), text.begin() + static_cast<long>(spacesStart),
                       text.begin() + static_cast<long>(wordStart));
            lineWidth += spaces + word;
        }
        out.insert(out.end(), text.begin() + static_cast<long>(wordStart),
                   text.begin() + static_cast<long>(i));
    }
    return out;
}

}  // namespace

// Works in two passes. The first walks the text with a pen at cx, cy, y down, recording each
// glyph's line and each line's width. The second runs once the widest line and total height are
// known, shifts glyphs for alignment and flips them to y up.
void LabelBMFont::layout() {
    requestRedraw();
    m_glyphs.clear();
    // Without a font or text the label keeps its set width but has no height.
    if (!m_config || m_string.empty()) {
        setContentSize(Size(m_width, 0));
        return;
    }
    const BMFontConfiguration& cfg = *m_config;
    struct Pending {
        PlacedGlyph g;
        size_t line;
        float yDown;  // top of the glyph, y down from the label's top
    };
    std::vector<Pending> pending;
    // Starts with one entry, so back() is valid from the first glyph on, and the entry count is
    // the number of lines.
    std::vector<float> lineWidths(1, 0.f);
    float cx = 0, cy = 0;
    uint32_t prev = 0;
    bool havePrev = false;
    std::string missing;
    std::vector<uint32_t> text = decodeUtf8(m_string);
    if (m_width > 0) text = wrapToWidth(text, cfg, m_width);
    for (uint32_t c : text) {
        if (c == '\n') {
            cx = 0;
            cy += static_cast<float>(cfg.getLineHeight());
            lineWidths.push_back(0.f);
            // Prevents kerning between the last glyph of one line and the first of the next.
            havePrev = false;
            continue;
        }
        // Skipped without touching prev, so text with Windows line ends lays out like text without
        // them.
        if (c == '\r') continue;
        const BMFontConfiguration::Glyph* g = cfg.glyph(c);
        // A missing character takes no room and leaves prev alone, so the glyphs on either side of
        // it are kerned as neighbours.
        if (!g) {
            if (missing.size() < 64)
                missing +=
                    (c < 128 ? std::string(1, static_cast<char>(c)) : "U+" + std::to_string(c)) +
                    " ";
            continue;
        }
        // Applied before the glyph is placed, so it moves this glyph and those after it on the
        // line.
        if (havePrev) cx += static_cast<float>(cfg.kerning(prev, c));
        Pending p;
        p.g.id = c;
        p.g.source = g->rect;
        p.g.page = g->page;
        // y stays 0 for now; it depends on the label's height, which is known only after the last
        // line.
        p.g.rect =
            Rect(cx + static_cast<float>(g->xOffset), 0, g->rect.size.width, g->rect.size.height);
        p.line = lineWidths.size() - 1;
        p.yDown = cy + static_cast<float>(g->yOffset);
        float right = p.g.rect.getMaxX();
        cx += static_cast<float>(g->xAdvance);
        float& lw = lineWidths.back();
        // A picture may reach past its advance: offset 2, width 12 and advance 10 from pen 0 end
        // at 14, so the line is 14 wide, not 10. Glyphs without a picture count by their advance
        // alone.
        lw = std::max({lw, cx, g->rect.size.width > 0 ? right : 0.f});
        pending.push_back(p);
        prev = c;
        havePrev = true;
    }
    if (!missing.empty())
        ZLOGW("LabelBMFont %s: characters not in the font skipped: %s", m_fntFile.c_str(),
              missing.c_str());
    float widest = *std::max_element(lineWidths.begin(), lineWidths.end());
    // Alignment works within the set width, but an overlong word widens the box instead of
    // sticking out of it.
    float width = std::max(widest, m_width);
    // Empty lines count too, so a trailing line break adds one line height.
    float height = static_cast<float>(cfg.getLineHeight()) * static_cast<float>(lineWidths.size());
    for (Pending& p : pending) {
        float shift = 0;
        // For a 150 wide line in a 200 wide label the shift is 25 when centred and 50 when right
        // aligned; left alignment keeps 0.
        if (m_alignment == TextHAlignment::CENTER) shift = (width - lineWidths[p.line]) / 2;
        if (m_alignment == TextHAlignment::RIGHT) shift = width - lineWidths[p.line];
        p.g.rect.origin.x += shift;
        // Converts the top edge, y down, into a bottom edge, y up. With two lines of height 20, a
        // 12 high glyph at offset 3 on the second line has yDown 23, so its y is 40 - 35 = 5.
        p.g.rect.origin.y = height - (p.yDown + p.g.rect.size.height);
        m_glyphs.push_back(p.g);
    }
    setContentSize(Size(width, height));
}

void LabelBMFont::draw(Renderer* renderer, const AffineTransform& nodeToWorld) {
    if (!renderer || !m_config || m_glyphs.empty() || m_displayedOpacity == 0) return;
    Color4B color(m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity);
    // One batch per page, in page order.
    std::vector<int> pages;
    for (const PlacedGlyph& g : m_glyphs)
        if (std::find(pages.begin(), pages.end(), g.page) == pages.end()) pages.push_back(g.page);
    // Sorting fixes the draw order, so overlapping glyphs from different pages do not change order
    // with the text.
    std::sort(pages.begin(), pages.end());
    for (int page : pages) {
        Texture2D* tex = m_config->getPageTexture(page);
        // Glyphs on a page without a picture are left out; the other pages still draw.
        if (!tex) continue;
        // The batch is shared by the pages, so it must be emptied before each one or earlier quads
        // would be drawn with the wrong texture.
        m_batch.clear();
        for (const PlacedGlyph& g : m_glyphs)
            if (g.page == page && g.rect.size.width > 0 && g.rect.size.height > 0)
                m_batch.addQuad(g.rect, nodeToWorld, g.source, false, color, tex);
        m_batch.draw(renderer, tex, m_blend);
    }
}

}  // namespace ze
