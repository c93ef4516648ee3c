#pragma once
// Drawing backend on SDL2's renderer (hardware where present, software otherwise, and a
// software renderer on an off-screen surface when headless). Everything is drawn as
// textured/coloured triangles in world coordinates (design points, y up); the view
// transform maps world points to output pixels (y down).

#include <vector>

#include "engine/base/Types.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Surface;
struct SDL_Texture;

namespace ze {

class Texture2D;

struct Vertex {
    Vec2 pos;       // world (design points, y up)
    Color4B color;  // multiplied with the texture
    Vec2 uv;        // normalised texture coordinates (0,0 top-left of the picture)
};

class Renderer {
public:
    // A renderer for a window: accelerated (with vsync when asked) or software fallback.
    static Renderer* createForWindow(SDL_Window* window, bool vsync);
    // A software renderer drawing into its own RGBA surface of the given pixel size.
    static Renderer* createOffscreen(int width, int height);
    ~Renderer();

    SDL_Renderer* getSDLRenderer() const { return m_renderer; }
    int getOutputWidth() const;
    int getOutputHeight() const;
    bool isSoftware() const { return m_software; }

    void setViewTransform(const AffineTransform& worldToPixels) { m_view = worldToPixels; }
    const AffineTransform& getViewTransform() const { return m_view; }

    void clear(Color4B color);
    // Triangles (indices may be null: then every 3 vertices make one triangle).
    void drawTriangles(Texture2D* texture, const Vertex* vertices, int vertexCount,
                       const int* indices, int indexCount, BlendFunc blend);
    // A quad given by its four world corners: bottom-left, bottom-right, top-left, top-right;
    // uv given as a pixel rect in the texture (y down). Null texture fills with the colour.
    void drawQuad(Texture2D* texture, const Vec2 corners[4], const Rect& uvPixels, Color4B color,
                  BlendFunc blend);

    // Render into `target` (an RGBA texture) with its own view transform, until endTarget.
    // Targets nest. The target's pixels are copied back into its surface on endTarget.
    bool beginTarget(Texture2D* target, const AffineTransform& worldToPixels, bool clear,
                     Color4B clearColor);
    void endTarget();

    // Clip to a world rectangle (intersected with the current clip) until popClip.
    void pushClip(const Rect& worldRect);
    void popClip();

    void present();
    // The current output (window or surface) as a new RGBA32 surface; caller frees it.
    SDL_Surface* readPixels();

    // The backend texture for a picture, created or refreshed as needed.
    SDL_Texture* textureFor(Texture2D* texture);

private:
    Renderer() = default;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Surface* m_offscreen = nullptr;
    bool m_software = false;
    AffineTransform m_view;
    struct TargetState;
    std::vector<TargetState*> m_targets;
    std::vector<struct ClipRect> m_clips;
    struct Cached;
    std::vector<Cached*> m_cache;
    void applyClip();
};

}  // namespace ze
