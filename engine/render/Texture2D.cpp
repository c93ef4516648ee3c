#include "engine/render/Texture2D.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

#include "engine/base/Log.h"
#include "engine/base/ReportOnce.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/PngFile.h"
#include "engine/render/Renderer.h"

namespace ze {

namespace {
// Pictures are PNG or JPEG. Other formats SDL_image knows are refused: their decoders are not
// meant for outside files, and some allocate whatever size a header claims.
constexpr int kMaxPictureSide = 8192;

// Takes ownership of the surface: it comes back unchanged or is freed after conversion, so the
// caller must go on with the result alone. A failed conversion also frees it and gives null.
SDL_Surface* toRGBA32(SDL_Surface* s) {
    if (!s) return nullptr;
    if (s->format->format == SDL_PIXELFORMAT_RGBA32) return s;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    return c;
}

// Reads at most four bytes, highest first: 00 00 02 80 gives 640.
uint32_t bigEndian(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// The picture size from a PNG or JPEG header; false when the header does not say.
bool headerSize(SDL_RWops* rw, bool png, uint32_t* w, uint32_t* h) {
    // The position is kept because the decoder must later start from the first byte again; the
    // seek at the end restores it whether or not a size was found.
    Sint64 start = SDL_RWtell(rw);
    unsigned char buf[10];
    bool found = false;
    if (png) {
        // Signature (8), IHDR length and type (8), then width and height.
        unsigned char head[24];
        // A short read leaves the size unset and reports failure. Width lies at offset 16 because
        // IHDR is the first chunk of a PNG.
        if (SDL_RWread(rw, head, 1, sizeof head) == sizeof head) {
            *w = bigEndian(head + 16, 4);
            *h = bigEndian(head + 20, 4);
            found = true;
        }
    } else if (SDL_RWseek(rw, start + 2, RW_SEEK_SET) >= 0) {
        // Walk the JPEG markers to the first start-of-frame.
        while (SDL_RWread(rw, buf, 1, 4) == 4 && buf[0] == 0xFF) {
            unsigned marker = buf[1];
            uint32_t length = bigEndian(buf + 2, 2);
            // Start-of-frame markers fill 0xC0 to 0xCF except for three codes that mean other
            // things (0xC4, for one, holds Huffman tables), whose contents would be misread as a
            // size.
            bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                       marker != 0xCC;
            if (sof) {
                // After the length come one byte of sample precision, then height before width.
                if (SDL_RWread(rw, buf, 1, 5) == 5) {
                    *h = bigEndian(buf + 1, 2);
                    *w = bigEndian(buf + 3, 2);
                    found = true;
                }
                break;
            }
            // The length counts its own two bytes, already read, so a segment of length 16 has 14
            // left to skip. Below 2 the unsigned subtraction would wrap to a huge offset.
            if (length < 2 || SDL_RWseek(rw, length - 2, RW_SEEK_CUR) < 0) break;
        }
    }
    SDL_RWseek(rw, start, RW_SEEK_SET);
    return found;
}

// Whether a picture file lies in the game's resource folder (a PNG there that carries the art
// generator's mark is read without its checksum checks).
bool inResources(const std::string& fullPath) {
    return isInsideFolder(fullPath, FileUtils::getInstance()->getResourceRoot());
}

// Decodes a PNG or JPEG (closing `rw`); null with a reason in *why otherwise. `inResources`:
// the picture is a file in the resource folder.
SDL_Surface* decodePicture(SDL_RWops* rw, std::string* why, bool inResources = false) {
    if (!rw) {
        *why = SDL_GetError();
        return nullptr;
    }
    bool png = IMG_isPNG(rw) != 0;
    bool jpg = !png && IMG_isJPG(rw) != 0;
    SDL_Surface* s = nullptr;
    uint32_t w = 0, h = 0;
    if (!png && !jpg) {
        *why = "not a PNG or JPEG picture";
    } else if (!headerSize(rw, png, &w, &h)) {
        *why = "truncated picture header";
    } else if (w == 0 || h == 0 || w > kMaxPictureSide || h > kMaxPictureSide) {
        *why = "picture size " + std::to_string(w) + "x" + std::to_string(h) + " out of range";
    } else if (png && inResources && hasBuildPngMark(rw)) {
        s = decodeBuildPng(rw, why);
    } else {
        s = toRGBA32(IMG_LoadTyped_RW(rw, 0, png ? "PNG" : "JPG"));
        if (!s) *why = IMG_GetError();
    }
    SDL_RWclose(rw);
    return s;
}
}  // namespace

Texture2D* Texture2D::createWithFile(const std::string& fullPath) {
    std::string why;
    SDL_Surface* s =
        decodePicture(SDL_RWFromFile(fullPath.c_str(), "rb"), &why, inResources(fullPath));
    if (!s) {
        ZLOGW("Texture2D: cannot decode '%s': %s", fullPath.c_str(), why.c_str());
        return nullptr;
    }
    Texture2D* t = createWithSurface(s);
    if (t) t->setPath(fullPath);
    return t;
}

Texture2D* Texture2D::createWithImageData(const void* data, size_t size) {
    // SDL takes the size as an int, so anything above 0x7fffffff is refused before the cast.
    if (!data || size == 0 || size > 0x7fffffff) return nullptr;
    std::string why;
    SDL_Surface* s = decodePicture(SDL_RWFromConstMem(data, static_cast<int>(size)), &why);
    if (!s) {
        ZLOGW("Texture2D: cannot decode image data: %s", why.c_str());
        return nullptr;
    }
    return createWithSurface(s);
}

// Owns the surface from the call on, even when it returns null. The texture is autoreleased: a
// caller that keeps it must retain it.
Texture2D* Texture2D::createWithSurface(SDL_Surface* surface) {
    surface = toRGBA32(surface);
    if (!surface) return nullptr;
    auto* t = new Texture2D();
    t->m_surface = surface;
    // The size is copied so that it can still be answered after releasePixels().
    t->m_width = surface->w;
    t->m_height = surface->h;
    t->autorelease();
    return t;
}

Texture2D* Texture2D::createEmpty(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        ZLOGE("Texture2D: cannot create a %dx%d surface: %s", width, height, SDL_GetError());
        return nullptr;
    }
    SDL_FillRect(s, nullptr, 0);
    return createWithSurface(s);
}

Texture2D::~Texture2D() {
    // Renderers key their copies by this object's address, so the entry must go before the address
    // can be reused by another texture.
    Renderer::forgetTexture(this);
    if (m_surface) SDL_FreeSurface(m_surface);
}

void Texture2D::releasePixels() {
    if (!m_surface) return;
    SDL_FreeSurface(m_surface);
    m_surface = nullptr;
}

bool Texture2D::restorePixels() {
    if (m_surface) return true;
    if (m_path.empty()) return false;
    std::string why;
    SDL_Surface* s = decodePicture(SDL_RWFromFile(m_path.c_str(), "rb"), &why, inResources(m_path));
    if (!s || s->w != m_width || s->h != m_height) {
        ZLOGW("Texture2D: cannot decode '%s' again: %s", m_path.c_str(),
              s ? "its size changed" : why.c_str());
        if (s) SDL_FreeSurface(s);
        return false;
    }
    m_surface = s;
    return true;
}

int Texture2D::getPixelsWide() const {
    return m_width;
}
int Texture2D::getPixelsHigh() const {
    return m_height;
}
Size Texture2D::getContentSize() const {
    return Size(static_cast<float>(getPixelsWide()), static_cast<float>(getPixelsHigh()));
}

// --- TextureCache ---

namespace {
std::map<std::string, Texture2D*>& cacheMap() {
    // Allocated once and never deleted, so the map stays usable while other static objects are
    // destroyed at exit.
    static auto* m = new std::map<std::string, Texture2D*>();
    return *m;
}
}  // namespace

TextureCache* TextureCache::getInstance() {
    static TextureCache* c = new TextureCache();
    return c;
}

Texture2D* TextureCache::addImage(const std::string& name) {
    if (name.empty()) return nullptr;
    auto& m = cacheMap();
    auto it = m.find(name);
    if (it != m.end()) return it->second;
    // The path a name was found at, while the search paths stay (a bonus score's digits are
    // asked for by name for every number shown): a picture still in the cache is handed out
    // without looking through the search paths again.
    static unsigned foundGeneration = 0;
    static std::map<std::string, std::string> found;
    FileUtils* files = FileUtils::getInstance();
    if (foundGeneration != files->getLookupGeneration()) {
        found.clear();
        foundGeneration = files->getLookupGeneration();
    }
    if (auto f = found.find(name); f != found.end()) {
        it = m.find(f->second);
        if (it != m.end()) return it->second;
    }
    std::string full = files->fullPathForFilename(name);
    if (!full.empty()) found[name] = full;
    if (full.empty()) {
        if (firstReport("picture:" + name))
            ZLOGW("TextureCache: picture '%s' not found", name.c_str());
        return nullptr;
    }
    it = m.find(full);
    if (it != m.end()) return it->second;
    Texture2D* t = Texture2D::createWithFile(full);
    if (!t) return nullptr;
    t->setPixelsReleasable(true);
    t->retain();
    m[full] = t;
    return t;
}

void TextureCache::preloadImages(const std::vector<std::string>& names) {
    auto& m = cacheMap();
    struct Job {
        std::string full;
        SDL_Surface* surface = nullptr;
        std::string why;
        uint64_t pixels = 0;  // from the header; the decode time goes with it
        bool inResources = false;
    };
    std::vector<Job> jobs;
    for (const std::string& name : names) {
        if (name.empty() || m.count(name)) continue;
        std::string full = FileUtils::getInstance()->fullPathForFilename(name);
        if (full.empty() || m.count(full)) continue;  // addImage below reports a missing file
        bool queued = false;
        for (const Job& j : jobs) queued = queued || j.full == full;
        if (!queued) jobs.push_back(Job{full, nullptr, "", 0, inResources(full)});
    }
    if (jobs.size() > 1) {
        // The largest pictures first, so that no worker starts a long decode when the others
        // are nearly done (the cache and the reports below keep the caller's order).
        for (Job& j : jobs) {
            uint32_t w = 0, h = 0;
            SDL_RWops* rw = SDL_RWFromFile(j.full.c_str(), "rb");
            if (!rw) continue;
            bool png = IMG_isPNG(rw) != 0;
            if ((png || IMG_isJPG(rw) != 0) && headerSize(rw, png, &w, &h))
                j.pixels = uint64_t(w) * h;
            SDL_RWclose(rw);
        }
        std::vector<size_t> order(jobs.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return jobs[a].pixels > jobs[b].pixels; });
        unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
        // SDL shares one pixel-format description between the surfaces of a format, kept in a
        // list behind a lock of its own. The formats the decoders make are taken here, before
        // the workers start, so that a worker only adds a reference to one made on this
        // thread, and never reads one another worker has just made (a race checker does not
        // see SDL's lock).
        std::vector<SDL_PixelFormat*> shared;
        for (Uint32 f : {SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_BGRA32, SDL_PIXELFORMAT_ARGB32,
                         SDL_PIXELFORMAT_ABGR32, SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_BGR24,
                         SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_BGR888})
            if (SDL_PixelFormat* format = SDL_AllocFormat(f)) shared.push_back(format);
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t i = next++; i < jobs.size(); i = next++) {
                Job& j = jobs[order[i]];
                j.surface =
                    decodePicture(SDL_RWFromFile(j.full.c_str(), "rb"), &j.why, j.inResources);
            }
        };
        std::vector<std::thread> threads;
        for (unsigned i = 1; i < workers && i < jobs.size(); ++i) threads.emplace_back(work);
        work();
        for (std::thread& t : threads) t.join();
        for (SDL_PixelFormat* format : shared) SDL_FreeFormat(format);
        for (Job& j : jobs) {
            if (!j.surface) {
                ZLOGW("Texture2D: cannot decode '%s': %s", j.full.c_str(), j.why.c_str());
                continue;
            }
            Texture2D* t = Texture2D::createWithSurface(j.surface);
            if (!t) continue;
            t->setPath(j.full);
            t->setPixelsReleasable(true);
            t->retain();
            m[j.full] = t;
        }
    }
    for (const std::string& name : names) addImage(name);
}

// Looks up like addImage() but never loads: a picture not yet cached gives null.
Texture2D* TextureCache::textureForKey(const std::string& name) const {
    auto& m = cacheMap();
    auto it = m.find(name);
    if (it != m.end()) return it->second;
    std::string full = FileUtils::getInstance()->fullPathForFilename(name);
    if (full.empty()) return nullptr;
    it = m.find(full);
    return it != m.end() ? it->second : nullptr;
}

void TextureCache::addTexture(Texture2D* tex, const std::string& key) {
    if (!tex || key.empty()) return;
    auto& m = cacheMap();
    auto it = m.find(key);
    if (it != m.end()) {
        // Adding the same texture again must not take a second reference, since removal releases
        // just one.
        if (it->second == tex) return;
        tex->retain();
        it->second->release();
        it->second = tex;
        return;
    }
    tex->retain();
    m[key] = tex;
}

// The key is tried as given, then as a file name resolved to its full path. Unknown keys are
// ignored.
void TextureCache::removeTextureForKey(const std::string& key) {
    auto& m = cacheMap();
    auto it = m.find(key);
    if (it == m.end()) {
        std::string full = FileUtils::getInstance()->fullPathForFilename(key);
        it = full.empty() ? m.end() : m.find(full);
    }
    if (it == m.end()) return;
    Texture2D* t = it->second;
    m.erase(it);
    t->release();
}

void TextureCache::removeUnusedTextures() {
    auto& m = cacheMap();
    for (auto it = m.begin(); it != m.end();) {
        // A count of 1 means the cache's own reference is the last one, so releasing it destroys
        // the texture.
        if (it->second->getReferenceCount() == 1) {
            Texture2D* t = it->second;
            it = m.erase(it);
            t->release();
        } else {
            ++it;
        }
    }
}

void TextureCache::removeAllTextures() {
    auto& m = cacheMap();
    std::map<std::string, Texture2D*> old;
    // The map is emptied before any release, so it never holds a pointer to a destroyed texture.
    // Textures retained elsewhere live on outside the cache.
    old.swap(m);
    for (auto& kv : old) kv.second->release();
}

size_t TextureCache::count() const {
    return cacheMap().size();
}

}  // namespace ze
