/*
 * Renders a text into a white picture with transparent ground, which the sprite base then shows
 * and tints. The setters store a changed property and call updateTexture, which finds a font,
 * looks for a ready picture, and otherwise breaks the text into lines, draws them on one SDL
 * surface and makes a texture of it. Two caches shared by the whole process hold the open fonts
 * and the small finished pictures. The picture keys contain font pointers, so the two caches are
 * emptied together.
 */
#include "engine/text/LabelTTF.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Redraw.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture2D.h"

namespace ze {

namespace {

constexpr const char* kFallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kMaxFontSize = 512;
constexpr int kMaxTextureSide = 4096;

struct FontCache {
    // Holds the fallback path too when a name could not be used, so the search and its warning
    // happen once per name until clear().
    std::map<std::string, std::string> resolved;  // font name → file used
    // SDL_ttf opens a font at one point size, so each pair of file and size has a handle of its
    // own, owned here.
    std::map<std::pair<std::string, int>, TTF_Font*> open;
    // Only limits the log to one warning per path; a failed file is still tried again at the next
    // request.
    std::set<std::string> failedFiles;
    ~FontCache() { clear(); }
    void clear() {
        // After TTF_Quit the fonts are gone with the library.
        if (TTF_WasInit())
            for (auto& entry : open)
                if (entry.second) TTF_CloseFont(entry.second);
        open.clear();
        resolved.clear();
        failedFiles.clear();
    }
};

FontCache& fontCache() {
    static FontCache cache;
    return cache;
}

// Small texts rendered once are shared by every label that shows the same text in the same
// font, size, box and alignment (a piece's "0", the counters' numbers): the pixels would come
// out the same. Only small pictures are kept, and only the latest few.
constexpr int kSharedTextMaxPixels = 64 * 64;
// With the pixel limit above, the cache holds at most 256 × 4096 = 1,048,576 pixels.
constexpr size_t kSharedTextEntries = 256;

struct RenderedText {
    RefPtr<Texture2D> texture;
    int width = 0, height = 0;
    size_t lines = 0;
};

using RenderedTextKey = std::tuple<TTF_Font*, std::string, float, float, int, int>;

// Both members hold the same keys. Entries leave in the order they were added; a hit does not make
// an entry younger.
struct RenderedTextCache {
    std::map<RenderedTextKey, RenderedText> entries;
    std::deque<RenderedTextKey> order;  // oldest first
    void clear() {
        entries.clear();
        order.clear();
    }
    void add(const RenderedTextKey& key, RenderedText text) {
        // A key already present must not be queued twice: when its older copy reached the front,
        // the entry would be erased while the newer copy stayed queued.
        if (!entries.emplace(key, std::move(text)).second) return;
        order.push_back(key);
        while (order.size() > kSharedTextEntries) {
            // Erase first: front() is a reference into the deque and is gone after pop_front().
            entries.erase(order.front());
            order.pop_front();
        }
    }
};

// Never destroyed: its textures outlive the renderers that may still know them at exit.
RenderedTextCache& renderedTexts() {
    static auto* cache = new RenderedTextCache;
    return *cache;
}

// Starts SDL_ttf on first need. After a failure the next request tries again.
bool ensureTTF() {
    if (TTF_WasInit()) return true;
    if (TTF_Init() != 0) {
        ZLOGE("LabelTTF: SDL_ttf cannot start: %s", TTF_GetError());
        return false;
    }
    return true;
}

// Returns a handle owned by the cache, so callers must not close it. Null results are not stored
// in the open map.
TTF_Font* openFile(const std::string& path, int size) {
    FontCache& cache = fontCache();
    auto key = std::make_pair(path, size);
    auto it = cache.open.find(key);
    if (it != cache.open.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(path.c_str(), size);
    if (!font) {
        if (cache.failedFiles.insert(path).second)
            ZLOGW("LabelTTF: font file %s cannot be opened: %s", path.c_str(), TTF_GetError());
        return nullptr;
    }
    cache.open[key] = font;
    return font;
}

// The font for a name: found through the search paths, else the fallback.
TTF_Font* fontFor(const std::string& name, float pointSize) {
    if (!ensureTTF()) return nullptr;
    // Sizes are whole points: 12.4 opens 12, 0.3 rounds to 0 and is raised to 1, and 600 is
    // lowered to 512.
    int size = std::clamp(static_cast<int>(std::lround(pointSize)), 1, kMaxFontSize);
    FontCache& cache = fontCache();
    auto known = cache.resolved.find(name);
    if (known != cache.resolved.end()) {
        // The file is known but may not be open at this size yet. If it fails now, the fallback
        // serves this call and the resolved entry stays as it is; when the known file already is
        // the fallback, there is nothing further to try.
        if (TTF_Font* f = openFile(known->second, size)) return f;
        return known->second == kFallbackFont ? nullptr : openFile(kFallbackFont, size);
    }
    FileUtils* fu = FileUtils::getInstance();
    std::string path;
    if (!name.empty()) {
        path = fu->isAbsolutePath(name) ? (fu->isFileExist(name) ? name : "")
                                        : fu->fullPathForFilename(name);
        // The second search needs a name without any dot, so "a.b" is not tried as "a.b.ttf".
        if (path.empty() && name.find('.') == std::string::npos)
            path = fu->fullPathForFilename(name + ".ttf");
    }
    TTF_Font* font = path.empty() ? nullptr : openFile(path, size);
    if (!font) {
        ZLOGW("LabelTTF: font '%s' %s; using %s", name.c_str(),
              path.empty() ? "not found" : "unreadable", kFallbackFont);
        path = kFallbackFont;
        font = openFile(path, size);
        if (!font) ZLOGE("LabelTTF: no usable font for '%s'", name.c_str());
    }
    // Stored even when the fallback failed as well. A font file added later under this name is
    // therefore noticed only after the cache is purged.
    cache.resolved[name] = path;
    return font;
}

int textWidth(TTF_Font* font, const std::string& s) {
    if (s.empty()) return 0;
    int w = 0, h = 0;
    // A string that cannot be measured counts as width 0, so the line breaking treats it as
    // fitting.
    if (TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0;
    return w;
}

// Byte length of the UTF-8 sequence starting with `c` (1 for stray bytes).
size_t utf8Length(unsigned char c) {
    if (c >= 0xF0) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

// Splits a word wider than maxWidth into pieces that fit (at least one character each).
void breakLongWord(TTF_Font* font, std::string word, int maxWidth, std::vector<std::string>* lines,
                   std::string* rest) {
    // Each round cuts off the longest beginning that fits. With 10 pixels per character and
    // maxWidth 25, "abcdef" gives the lines "ab" and "cd", and "ef" goes to rest so that the next
    // word can follow it.
    while (textWidth(font, word) > maxWidth) {
        size_t cut = 0, next = 0;
        while (next < word.size()) {
            // The length is cut to what is left, so a sequence broken off at the end of the text
            // does not reach past it.
            size_t len =
                std::min(utf8Length(static_cast<unsigned char>(word[next])), word.size() - next);
            // The cut > 0 test lets the first character through whatever its width. Without it a
            // very narrow box would give empty pieces and the outer loop would never end.
            if (cut > 0 && textWidth(font, word.substr(0, next + len)) > maxWidth) break;
            next += len;
            cut = next;
        }
        // The remainder is a single character wider than the box; it cannot be split and becomes
        // rest.
        if (cut >= word.size()) break;
        lines->push_back(word.substr(0, cut));
        word = word.substr(cut);
    }
    *rest = word;
}

// Gives at least one line, and a '\n' at the end adds an empty one: "a\n" has two. A maxWidth of 0
// or less turns wrapping off.
std::vector<std::string> layoutLines(TTF_Font* font, const std::string& text, int maxWidth) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        std::string para =
            text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        // Texts with "\r\n" line ends would otherwise carry the '\r' into measuring and rendering.
        if (!para.empty() && para.back() == '\r') para.pop_back();
        if (maxWidth <= 0 || textWidth(font, para) <= maxWidth) {
            lines.push_back(para);
        } else {
            std::string current;
            size_t pos = 0;
            // Greedy filling: with 10 pixels per character and maxWidth 50, "aa bb cc" keeps "aa
            // bb" (50) and moves "cc" to the next line. The bound includes para.size() because a
            // space at the end leaves one last, empty word there.
            while (pos <= para.size()) {
                size_t sp = para.find(' ', pos);
                std::string word =
                    para.substr(pos, sp == std::string::npos ? std::string::npos : sp - pos);
                // An empty word, from two spaces in a row, still adds its space, so inner spacing
                // survives. At the start of a line current is empty and the space is dropped.
                std::string candidate = current.empty() ? word : current + " " + word;
                if (textWidth(font, candidate) <= maxWidth) {
                    current = candidate;
                } else {
                    if (!current.empty()) lines.push_back(current);
                    // A word that fits by itself comes back unchanged in current; a longer one
                    // adds its full pieces to lines and leaves its tail in current.
                    breakLongWord(font, word, maxWidth, &lines, &current);
                }
                if (sp == std::string::npos) break;
                pos = sp + 1;
            }
            lines.push_back(current);
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

}  // namespace

LabelTTF* LabelTTF::create() {
    auto* l = new LabelTTF();
    if (!l->init()) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize) {
    return create(text, fontName, fontSize, Size(), TextHAlignment::CENTER, TextVAlignment::TOP);
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment,
                           TextVAlignment vAlignment) {
    auto* l = new LabelTTF();
    if (!l->initWithString(text, fontName, fontSize, dimensions, hAlignment, vAlignment)) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

bool LabelTTF::init() {
    return initWithString("", "", 12);
}

bool LabelTTF::initWithString(const std::string& text, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlignment,
                              TextVAlignment vAlignment) {
    if (!Sprite::init()) return false;
    m_string = text;
    m_fontName = fontName;
    // Sizes of 0 or less become 12 here, whereas setFontSize ignores them and keeps the old size.
    m_fontSize = fontSize > 0 ? fontSize : 12;
    // Negative sides become 0, which means fitting the text in that direction.
    m_dimensions = Size(std::max(0.f, dimensions.width), std::max(0.f, dimensions.height));
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;
    // Must come after the properties are stored and before the first render: until it is set,
    // updateTexture only asks for a redraw.
    m_ready = true;
    updateTexture();
    return true;
}

void LabelTTF::setString(const std::string& text) {
    // An unchanged value returns early, here and in the other setters, because updateTexture may
    // render the whole text anew.
    if (text == m_string) return;
    m_string = text;
    updateTexture();
}

void LabelTTF::setFontName(const std::string& fontName) {
    if (fontName == m_fontName) return;
    m_fontName = fontName;
    updateTexture();
}

void LabelTTF::setFontSize(float size) {
    if (size <= 0 || size == m_fontSize) return;
    m_fontSize = size;
    updateTexture();
}

void LabelTTF::setDimensions(const Size& dimensions) {
    Size d(std::max(0.f, dimensions.width), std::max(0.f, dimensions.height));
    if (d == m_dimensions) return;
    m_dimensions = d;
    updateTexture();
}

void LabelTTF::setHorizontalAlignment(TextHAlignment a) {
    if (a == m_hAlignment) return;
    m_hAlignment = a;
    updateTexture();
}

void LabelTTF::setVerticalAlignment(TextVAlignment a) {
    if (a == m_vAlignment) return;
    m_vAlignment = a;
    updateTexture();
}

void LabelTTF::updateTexture() {
    // Asked for before any of the early returns, so each outcome below reaches the screen.
    requestRedraw();
    if (!m_ready) return;
    m_lineCount = 0;
    TTF_Font* font = fontFor(m_fontName, m_fontSize);
    // The font pointer stands for file and rounded size. Colour is not in the key, since the
    // pixels are white whatever the label's tint.
    RenderedTextKey key(font, m_string, m_dimensions.width, m_dimensions.height,
                        static_cast<int>(m_hAlignment), static_cast<int>(m_vAlignment));
    if (font && !m_string.empty()) {
        auto& shared = renderedTexts().entries;
        auto it = shared.find(key);
        if (it != shared.end()) {
            m_lineCount = it->second.lines;
            setTexture(it->second.texture.get());
            setTextureRect(Rect(0, 0, static_cast<float>(it->second.width),
                                static_cast<float>(it->second.height)));
            return;
        }
    }
    std::vector<std::string> lines;
    if (font && !m_string.empty())
        lines = layoutLines(font, m_string, static_cast<int>(m_dimensions.width));
    // Stays 0 without a font or text, which leads to the empty branch below.
    m_lineCount = lines.size();

    int lineSkip = font ? std::max(1, TTF_FontLineSkip(font)) : 0;
    int textW = 0;
    for (const std::string& l : lines) textW = std::max(textW, textWidth(font, l));
    int textH = static_cast<int>(lines.size()) * lineSkip;
    // A given side is rounded up while wrapping uses it rounded down: a width of 100.6 wraps at
    // 100 in a picture 101 wide, so a wrapped line is not cut by the rounding.
    int W = m_dimensions.width > 0 ? static_cast<int>(std::ceil(m_dimensions.width)) : textW;
    int H = m_dimensions.height > 0 ? static_cast<int>(std::ceil(m_dimensions.height)) : textH;
    // Text beyond the largest side is clipped when the lines are copied.
    W = std::min(W, kMaxTextureSide);
    H = std::min(H, kMaxTextureSide);

    // Nothing to draw, but the box still counts for layout: an empty label with dimensions 200×50
    // keeps that content size, and one without dimensions gets 0×0.
    if (W <= 0 || H <= 0 || lines.empty()) {
        setTexture(nullptr);
        setTextureRect(Rect(0, 0, 0, 0));
        setContentSize(
            Size(static_cast<float>(std::max(W, 0)), static_cast<float>(std::max(H, 0))));
        return;
    }

    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        ZLOGE("LabelTTF: no surface of %dx%d: %s", W, H, SDL_GetError());
        return;
    }
    SDL_FillRect(surface, nullptr, 0);
    // TOP keeps 0. Text taller than the box gives a negative start: with H 40 and textH 60, CENTER
    // starts at −10 and cuts both ends, BOTTOM at −20 and cuts the top.
    int yStart = 0;
    if (m_vAlignment == TextVAlignment::CENTER) yStart = (H - textH) / 2;
    if (m_vAlignment == TextVAlignment::BOTTOM) yStart = H - textH;
    const SDL_Color white{255, 255, 255, 255};
    for (size_t i = 0; i < lines.size(); ++i) {
        // SDL_ttf does not render empty text. The line keeps its height all the same, since y is
        // computed from the index i.
        if (lines[i].empty()) continue;
        SDL_Surface* line = TTF_RenderUTF8_Blended(font, lines[i].c_str(), white);
        if (!line) {
            ZLOGW("LabelTTF: line %zu cannot be rendered: %s", i, TTF_GetError());
            continue;
        }
        int x = 0;
        // In a picture 100 wide, a line of 60 starts at 20 when centred and at 40 when aligned
        // right.
        if (m_hAlignment == TextHAlignment::CENTER) x = (W - line->w) / 2;
        if (m_hAlignment == TextHAlignment::RIGHT) x = W - line->w;
        SDL_Rect dst{x, yStart + static_cast<int>(i) * lineSkip, line->w, line->h};
        // Blending keeps what is already there where a line picture is taller than lineSkip and
        // overlaps its neighbour.
        SDL_SetSurfaceBlendMode(line, SDL_BLENDMODE_BLEND);
        SDL_BlitSurface(line, nullptr, surface, &dst);
        SDL_FreeSurface(line);
    }
    // The glyphs are white: keep only their coverage, so edges do not darken when tinted.
    if (SDL_LockSurface(surface) == 0) {
        for (int y = 0; y < H; ++y) {
            // Rows are reached through pitch because SDL may pad them beyond W × 4 bytes.
            auto* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
            for (int x = 0; x < W; ++x) {
                // RGBA32 puts red, green and blue in bytes 0 to 2 on any byte order; byte 3, the
                // coverage, is left alone.
                row[x * 4 + 0] = 255;
                row[x * 4 + 1] = 255;
                row[x * 4 + 2] = 255;
            }
        }
        SDL_UnlockSurface(surface);
    }
    Texture2D* tex = Texture2D::createWithSurface(surface);
    if (!tex) {
        ZLOGE("LabelTTF: texture for the text cannot be made");
        return;
    }
    setTexture(tex);
    setTextureRect(Rect(0, 0, static_cast<float>(W), static_cast<float>(H)));
    // 128×32 is exactly 4096 pixels and is shared; 128×33 is not.
    if (W * H <= kSharedTextMaxPixels)
        renderedTexts().add(key, RenderedText{tex, W, H, m_lineCount});
}

void LabelTTF::draw(Renderer* renderer, const AffineTransform& nodeToWorld) {
    if (!m_texture || m_string.empty()) return;
    Sprite::draw(renderer, nodeToWorld);
}

// The pictures must go too: a font opened later could get the address of a closed one, and an old
// key would then match the wrong picture. Labels keep only the font's name and look it up again at
// their next update.
void LabelTTF::purgeFontCache() {
    renderedTexts().clear();
    fontCache().clear();
}

}  // namespace ze
