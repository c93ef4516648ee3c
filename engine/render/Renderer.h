#pragma once
// Drawing backend on SDL2's renderer (hardware where present, software otherwise, and a
// software renderer on an off-screen surface when headless). Everything is drawn as
// textured/coloured triangles in world coordinates (design points, y up); the view
// transform maps world points to output pixels (y down).

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Types.h"
#include "engine/render/Texture2D.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_FRect;
struct SDL_Color;

namespace ze {

struct Vertex {
    Vec2 pos;       // world (design points, y up)
    Color4B color;  // multiplied with the texture
    Vec2 uv;        // normalised texture coordinates (0,0 top-left of the picture)
};

class Renderer {
  public:
    enum class Kind { Auto, Accelerated, Software };
    // A renderer for a window. Accelerated (with vsync when asked) falls back to software
    // when there is none; Auto also takes SDL's software renderer when the accelerated one is
    // a software GL rasteriser (llvmpipe, softpipe, swrast), which is slower and heavier.
    // *why (when given) says which was taken and why. The window should carry
    // SDL_WINDOW_OPENGL unless Software is asked for, or SDL re-creates it. A window
    // renderer lets go of a picture's decoded pixels once it holds its own copy
    // (Texture2D::setPixelsReleasable).
    static Renderer* createForWindow(SDL_Window* window, bool vsync, Kind kind = Kind::Accelerated,
                                     std::string* why = nullptr);
    // A software renderer drawing into its own RGBA surface of the given pixel size; with
    // `windowFormat`, into a surface of 32-bit XRGB pixels, drawn as a software window's
    // framebuffer is (direct blits, below).
    static Renderer* createOffscreen(int width, int height, bool windowFormat = false);
    ~Renderer();

    SDL_Renderer* getSDLRenderer() const { return m_renderer; }
    int getOutputWidth() const;
    int getOutputHeight() const;
    bool isSoftware() const { return m_software; }
    // SDL's name of the renderer ("opengl", "software", ...).
    std::string getName() const;

    void setViewTransform(const AffineTransform& worldToPixels) { m_view = worldToPixels; }
    const AffineTransform& getViewTransform() const { return m_view; }

    void clear(Color4B color);
    // Triangles (indices may be null: then every 3 vertices make one triangle).
    // Blend functions map to SDL's blend modes: (770,771) → BLEND, (1,0) → NONE, others are
    // composed with SDL_ComposeCustomBlendMode; where the renderer refuses a custom mode (the
    // software renderer does) it falls back to ADD when dst is ONE, else BLEND.
    // Sampling follows the texture's filter unless one is given.
    void drawTriangles(Texture2D* texture, const Vertex* vertices, int vertexCount,
                       const int* indices, int indexCount, BlendFunc blend);
    void drawTriangles(Texture2D* texture, const Vertex* vertices, int vertexCount,
                       const int* indices, int indexCount, BlendFunc blend, TextureFilter filter);
    // A quad given by its four world corners: bottom-left, bottom-right, top-left, top-right;
    // uv given as a pixel rect in the texture (y down). Null texture fills with the colour.
    void drawQuad(Texture2D* texture, const Vec2 corners[4], const Rect& uvPixels, Color4B color,
                  BlendFunc blend);

    // Render into `target` (an RGBA texture) with its own view transform, until endTarget.
    // Targets nest. The target's pixels are copied back into its surface on endTarget (and
    // its generation bumped). Without `clear` the target starts from its surface's pixels.
    // The renderer keeps the SDL target texture and sets it as the texture's backend handle;
    // drawing the texture afterwards samples that target texture directly.
    bool beginTarget(Texture2D* target, const AffineTransform& worldToPixels, bool clear,
                     Color4B clearColor);
    void endTarget();

    // Clip to a world rectangle (intersected with the current clip) until popClip.
    void pushClip(const Rect& worldRect);
    void popClip();

    // Redrawing only what changed (software renderers; off by default, a software window
    // renderer turns it on). Between beginFrame and endFrame the draws into the output (not
    // into render targets) are kept instead of drawn; endFrame compares them with the last
    // frame's and draws only the rectangles where the two differ, each repainted whole from
    // the frame's first draw, so the pixels are the same as a full redraw's. present() then
    // shows only those rectangles. A draw whose pixels would depend on how it is clipped
    // (scaled, turned, or triangles with a texture) is never cut by a rectangle's edge: the
    // rectangle grows to hold it. When most of the output changed it is drawn whole.
    void setPartialRedraw(bool on);
    bool isPartialRedraw() const { return m_partial; }
    void beginFrame();
    void endFrame();
    // The next frame is drawn and shown whole (the window was exposed or resized).
    void invalidate() { m_invalid = true; }
    struct FrameStats {
        int draws = 0;         // draws of the frame
        int rects = 0;         // rectangles redrawn (0: nothing changed)
        long long pixels = 0;  // pixels of those rectangles
        bool whole = false;    // drawn whole
        int direct = 0;        // plain copies the renderer blitted itself
        int underlays = 0;     // rectangles redrawn from the pixels kept under their changes
    };
    const FrameStats& getLastFrameStats() const { return m_stats; }

    // Prepared copies (below) are on by default; off, every draw goes to SDL as it comes (to
    // compare the two).
    void setPreparedCopies(bool on) { m_preparedCopies = on; }
    // A software window renderer draws plain copies (unscaled, at full colour, blended or
    // not) into a framebuffer of 32-bit XRGB pixels itself: the same pixels as SDL's, quicker.
    // On where it can be used; off, SDL draws them (to compare the two).
    void setDirectBlits(bool on) { m_directOn = on; }
    bool usesDirectBlits() const { return m_direct && m_directOn; }
    // Turned quads (a sprite at an angle that is no quarter turn) drawn by those blits too
    // (engine/render/TurnedCopy.h): within a few levels of SDL's pixels, not the same bytes.
    // On for a window renderer, off (SDL draws them) for one made off screen.
    void setTurnedCopies(bool on) { m_turnedOn = on; }

    void present();
    // The current output (window or surface) as a new RGBA32 surface; caller frees it.
    SDL_Surface* readPixels();

    // The backend texture for a picture, created or refreshed as needed.
    SDL_Texture* textureFor(Texture2D* texture);

    // Called by ~Texture2D: every renderer drops its backend copy of the texture.
    static void forgetTexture(Texture2D* texture);
    // After the device or its targets were reset: every backend copy is dropped, so each
    // texture is uploaded again from its pixels the next time it is drawn.
    void reloadAllTextures();

    // Of one row of a picture: its pixels from `lo` to `hi` are the ones that show (alpha
    // above 0), those from `opaqueLo` to `opaqueHi` its longest opaque run.
    struct RowSpan {
        int16_t lo, opaqueLo, opaqueHi, hi;
    };

  private:
    struct ClipRect {
        int x, y, w, h;
    };
    struct Cached;
    struct Draw;
    Renderer();
    SDL_Renderer* m_renderer = nullptr;
    SDL_Surface* m_offscreen = nullptr;
    bool m_software = false;
    bool m_releasePixels = false;  // frees releasable pictures' pixels after the upload
    bool m_direct = false;         // textures are streaming and plain copies may be blitted here
    bool m_directOn = true;
    bool m_turnedOn = false;
    AffineTransform m_view;
    struct TargetState;
    std::vector<TargetState*> m_targets;
    std::vector<ClipRect> m_clips;
    std::unordered_map<const Texture2D*, Cached*> m_cache;
    std::map<uint64_t, int> m_blendModes;  // BlendFunc → resolved SDL_BlendMode
    std::vector<unsigned char> m_vertexBuffer;

    // Prepared copies: a picture (or a part of it) drawn mirrored or at another size is kept,
    // mirrored and resampled to the pixel size it is drawn at, so that drawing it is a plain
    // copy. SDL's software renderer otherwise makes a mirrored copy of the whole source on
    // every draw, and a scaled blended draw resamples through two new surfaces each time.
    // Mirrored copies are made on the first draw, resampled ones on the second draw of the same
    // size (a size that changes every frame is not worth keeping). Kept within a byte budget
    // (the least recently drawn go first, never one drawn in the frame being kept); dropped
    // with their picture, when its pixels change and when a target is drawn into again.
    struct Prepared {
        SDL_Texture* texture = nullptr;
        size_t bytes = 0;
        uint64_t lastUsed = 0;
        const uint32_t* pixels = nullptr;  // for the window's own blits
        int pitch = 0;
        std::vector<RowSpan> spans;
        mutable int opaqueTop = -1, opaqueBottom = -1;  // its opaque rows, once worked out
    };
    struct PreparedKey {
        SDL_Texture* source;
        int x, y, w, h, flip, outW, outH, scale;
        bool operator<(const PreparedKey& o) const;
    };
    bool m_preparedCopies = true;
    std::map<PreparedKey, Prepared> m_prepared;
    std::map<PreparedKey, uint64_t> m_sightings;  // sizes drawn once, by frame
    size_t m_preparedBytes = 0;
    uint64_t m_frame = 0;  // frames presented
    const Prepared* preparedCopy(SDL_Texture* tex, const SDL_Rect& src, int flip, int outW,
                                 int outH, int scale);
    void dropPrepared(SDL_Texture* source);
    void destroyTexture(SDL_Texture* t);
    void retireSpans(std::vector<RowSpan>* spans);

    // Partial redraw.
    bool m_partial = false;
    bool m_recording = false;
    bool m_invalid = true;
    int m_lastW = 0, m_lastH = 0;
    std::vector<Draw> m_frameDraws;
    std::vector<unsigned char> m_frameVertices;  // SDL_Vertex
    std::vector<int> m_frameIndices;
    struct Drawn {
        uint64_t hash;
        int x, y, w, h;
    };
    std::vector<Drawn> m_lastDraws;
    std::vector<SDL_Texture*> m_graveyard;              // destroyed once the kept frame is drawn
    std::vector<std::vector<RowSpan>> m_spanGraveyard;  // the same for row spans
    std::vector<int> m_presentRects;  // x, y, w, h of what present() shows; empty: all
    bool m_presentNothing = false;
    FrameStats m_stats;
    struct Scratch {
        std::vector<unsigned char> dirty;
        std::vector<std::pair<uint64_t, int>> last, now;
        std::vector<char> lastUsed, inOrder;
        std::vector<int> matched, tails, tailAt, parent;
        std::vector<char> changed;  // of this frame's draws, those that changed
    } m_scratch;
    // A redrawn rectangle's pixels as its unchanged draws left them, before its first changed
    // draw (a software window's own output only): the next frame that redraws the same
    // rectangle over the same draws starts from them instead of drawing those again.
    struct Underlay;
    std::vector<Underlay> m_underlays;
    int m_frameNumber = 0;

    void applyClip();
    int resolveBlend(BlendFunc blend);
    Cached* cachedFor(Texture2D* texture, bool asTarget);
    void drop(const Texture2D* texture);
    bool planQuad(SDL_Texture* tex, const void* sdlVertices, Draw* d);
    void prepareCopy(Cached* c, Draw* d);
    void submit(Draw& d, const void* sdlVertices, const int* indices);
    void execute(const Draw& d, const void* sdlVertices, const int* indices,
                 const SDL_Rect* within);
    // Partial redraw, by phase: the tiles the frame's changes touch, the rectangles made of
    // them grown around the draws they must not cut, then the draws within those.
    void drawChanged();
    bool markChangedTiles(int cols, int rows);
    void growAroundInexact(std::vector<SDL_Rect>& rects);
    void drawFrame(const SDL_Rect* within);
    void drawFrameWhole();
    void keepFrame();
    void fillUncovered(size_t index, const SDL_Rect& screen, const SDL_Rect* within);
    // For a rectangle redrawn in part: where its draws resume (an underlay put back) or
    // where an underlay is to be kept (SIZE_MAX: none), and which.
    void planUnderlay(const SDL_Rect& within, size_t* resumeAt, size_t* keepAt, Underlay** kept);
    void keepUnderlay(Underlay* u, const SDL_Rect& within);
    void dropOldUnderlays();
    SDL_Surface* directOutput();
    void blitDirect(const Draw& d, SDL_Surface* out, const SDL_Rect* clip);
    // A turned quad drawn by the window's own blits (engine/render/TurnedCopy.h); false when
    // it cannot be, and SDL draws it.
    bool turnedCopy(const Draw& d, const void* sdlVertices, const SDL_Rect* clip);
    // A blended rectangle of one colour (a LayerColor) on whole pixels, drawn by the window's
    // own blended rows: the same bytes as SDL's; false when it cannot be, and SDL draws it.
    bool solidFill(const Draw& d, const void* sdlVertices, const SDL_Rect* clip);
};

}  // namespace ze
