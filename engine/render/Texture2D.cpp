#include "engine/render/Texture2D.h"

#include <SDL.h>
#include <SDL_image.h>

#include <map>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"

namespace ze {

namespace {
SDL_Surface* toRGBA32(SDL_Surface* s) {
    if (!s) return nullptr;
    if (s->format->format == SDL_PIXELFORMAT_RGBA32) return s;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    return c;
}
}  // namespace

Texture2D* Texture2D::createWithFile(const std::string& fullPath) {
    SDL_Surface* s = toRGBA32(IMG_Load(fullPath.c_str()));
    if (!s) {
        ZLOGW("Texture2D: cannot decode '%s': %s", fullPath.c_str(), IMG_GetError());
        return nullptr;
    }
    Texture2D* t = createWithSurface(s);
    if (t) t->setPath(fullPath);
    return t;
}

Texture2D* Texture2D::createWithImageData(const void* data, size_t size) {
    if (!data || size == 0 || size > 0x7fffffff) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    SDL_Surface* s = toRGBA32(rw ? IMG_Load_RW(rw, 1) : nullptr);
    if (!s) {
        ZLOGW("Texture2D: cannot decode image data: %s", IMG_GetError());
        return nullptr;
    }
    return createWithSurface(s);
}

Texture2D* Texture2D::createWithSurface(SDL_Surface* surface) {
    surface = toRGBA32(surface);
    if (!surface) return nullptr;
    auto* t = new Texture2D();
    t->m_surface = surface;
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
    Renderer::forgetTexture(this);
    if (m_surface) SDL_FreeSurface(m_surface);
}

int Texture2D::getPixelsWide() const {
    return m_surface ? m_surface->w : 0;
}
int Texture2D::getPixelsHigh() const {
    return m_surface ? m_surface->h : 0;
}
Size Texture2D::getContentSize() const {
    return Size(static_cast<float>(getPixelsWide()), static_cast<float>(getPixelsHigh()));
}

// --- TextureCache ---

namespace {
std::map<std::string, Texture2D*>& cacheMap() {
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
    std::string full = FileUtils::getInstance()->fullPathForFilename(name);
    if (full.empty()) {
        ZLOGW("TextureCache: picture '%s' not found", name.c_str());
        return nullptr;
    }
    it = m.find(full);
    if (it != m.end()) return it->second;
    Texture2D* t = Texture2D::createWithFile(full);
    if (!t) return nullptr;
    t->retain();
    m[full] = t;
    return t;
}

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
        if (it->second == tex) return;
        tex->retain();
        it->second->release();
        it->second = tex;
        return;
    }
    tex->retain();
    m[key] = tex;
}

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
    old.swap(m);
    for (auto& kv : old) kv.second->release();
}

size_t TextureCache::count() const {
    return cacheMap().size();
}

}  // namespace ze
