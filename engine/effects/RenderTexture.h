#pragma once
// An off-screen picture that nodes can be drawn into:
//
//     RenderTexture* rt = RenderTexture::create(w, h);
//     rt->beginWithClear(0, 0, 0, 0);
//     rt->visitNode(node);      // the node and its children, at the node's own position
//     rt->end();
//
// Visiting applies the node's own transform only (not its parents'), so a node at (x, y)
// lands on picture point (x, y); 1 point = content-scale-factor pixels.
//
// Storage is upside down, as in the engines this one follows: the texture's first pixel row
// holds world y = 0 (the bottom). A sprite made from getSprite()->getTexture() therefore shows
// the picture upside down until it is flipped with setFlipY(true). getSprite() itself is that
// flipped sprite: drawing the render texture node (or the sprite) shows the picture upright,
// centred on the node's position. saveToFile writes the picture upright.
//
// Drawing goes through the director's renderer (Director::getRenderer()).

#include <string>

#include "engine/nodes/Node.h"

namespace ze {

class Renderer;
class Sprite;
class Texture2D;

class RenderTexture : public Node {
  public:
    // Size in points; null (and a log line) when it cannot be made.
    static RenderTexture* create(int width, int height);
    bool initWithWidthAndHeight(int width, int height);
    ~RenderTexture() override;
    const char* getClassName() const override { return "RenderTexture"; }

    // Starts drawing into the texture, keeping what it holds.
    bool begin();
    // Starts drawing after filling the texture with the colour (components 0..1).
    bool beginWithClear(float r, float g, float b, float a);
    // Ends drawing; the pixels are in the texture's surface afterwards.
    void end();
    bool isDrawing() const { return m_drawing; }
    // Draws `node` (and its subtree) into the texture; only between begin and end.
    void visitNode(Node* node);
    // The renderer in use between begin and end (for calling visit yourself), else null.
    Renderer* getDrawingRenderer() const { return m_drawing ? m_renderer : nullptr; }
    // Fills the texture with the colour (begin with clear + end).
    void clear(float r, float g, float b, float a);

    Sprite* getSprite() const { return m_sprite; }
    Texture2D* getTexture() const { return m_texture; }

    // PNG of the picture, upright. A relative path goes into the writable directory.
    bool saveToFile(const std::string& path) const;

    void visit(Renderer* renderer, const AffineTransform& parentToWorld) override;

  protected:
    RenderTexture() = default;
    bool start(bool clear, Color4B color);
    Texture2D* m_texture = nullptr;  // retained
    Sprite* m_sprite = nullptr;      // retained, drawn when the node is visited
    Renderer* m_renderer = nullptr;  // while drawing
    bool m_drawing = false;
    int m_pixelsWide = 0, m_pixelsHigh = 0;
};

}  // namespace ze
