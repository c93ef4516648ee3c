#pragma once
// A picture in memory. Pixels are kept as an RGBA surface (straight alpha) so that a texture
// can be drawn by any renderer backend; the backend creates and caches its own GPU copy
// lazily. Sizes are in pixels; with the content scale factor 1 a pixel is a design point.
// A releasable texture (pictures loaded through the texture cache) gives its pixels up once a
// window renderer holds its own copy: getSurface() is then null, and the size stays.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Redraw.h"
#include "engine/base/Ref.h"
#include "engine/base/Types.h"

struct SDL_Surface;

namespace ze {

enum class TextureFilter { Linear, Nearest };

class Texture2D : public Ref {
  public:
    // Decodes a PNG/JPEG file (full path). Null (and a log line) on failure.
    static Texture2D* createWithFile(const std::string& fullPath);
    // Decodes an in-memory image file.
    static Texture2D* createWithImageData(const void* data, size_t size);
    // Takes ownership of an RGBA32 surface.
    static Texture2D* createWithSurface(SDL_Surface* surface);
    // Uninitialised RGBA pixels (all transparent).
    static Texture2D* createEmpty(int width, int height);
    ~Texture2D() override;

    int getPixelsWide() const;
    int getPixelsHigh() const;
    Size getContentSize() const;  // in points
    SDL_Surface* getSurface() const { return m_surface; }
    // Whether a window renderer may free the pixels once it has uploaded them (only for
    // pictures nothing reads back).
    void setPixelsReleasable(bool on) { m_releasable = on; }
    bool isPixelsReleasable() const { return m_releasable; }
    // Frees the decoded pixels (called by the renderer after its upload).
    void releasePixels();
    // Decodes released pixels again from the texture's file (a renderer that lost its copy,
    // or a second renderer); false when there is no file or it no longer decodes to the
    // same size.
    bool restorePixels();
    // Changes whenever the pixels change, so backends know to re-upload. Drawn from one
    // counter for all textures, so no two pictures (even one made where another was freed)
    // ever show the same generation.
    uint64_t getGeneration() const { return m_generation; }
    void markDirty() {
        m_generation = nextGeneration();
        requestRedraw();
    }
    void setFilter(TextureFilter f) { m_filter = f; }
    TextureFilter getFilter() const { return m_filter; }
    // Set by RenderTexture: the backend draws the texture from its render target instead.
    void* getBackendHandle() const { return m_backendHandle; }
    void setBackendHandle(void* h) { m_backendHandle = h; }
    const std::string& getPath() const { return m_path; }
    void setPath(const std::string& p) { m_path = p; }

  private:
    Texture2D() = default;
    SDL_Surface* m_surface = nullptr;
    int m_width = 0, m_height = 0;
    bool m_releasable = false;
    static uint64_t nextGeneration() {
        static uint64_t counter = 0;
        return ++counter;
    }
    uint64_t m_generation = nextGeneration();
    TextureFilter m_filter = TextureFilter::Linear;
    void* m_backendHandle = nullptr;
    std::string m_path;
};

// Textures by key (usually the full path). Holds a reference to each.
class TextureCache {
  public:
    static TextureCache* getInstance();
    // Looks the name up through the file utilities' search paths, loads once, then answers
    // the cached texture. Null when the file is missing or unreadable.
    Texture2D* addImage(const std::string& name);
    // addImage for several names at once, the files decoded in parallel; the cache holds
    // every one that loads when it returns (main thread; decoding only runs on workers).
    void preloadImages(const std::vector<std::string>& names);
    Texture2D* textureForKey(const std::string& name) const;
    void addTexture(Texture2D* tex, const std::string& key);
    void removeTextureForKey(const std::string& key);
    void removeUnusedTextures();
    void removeAllTextures();
    size_t count() const;
};

}  // namespace ze
