#pragma once
// Collects textured quads given in a node's space and draws them as one triangle list
// (labels, particles). Texture rects are pixels, y down; a rotated rect holds the picture
// turned 90° clockwise (h wide × w tall), as sprite sheets store it.

#include <vector>

#include "engine/base/Types.h"
#include "engine/render/Renderer.h"

namespace ze {

class Texture2D;

class QuadBatch {
  public:
    void clear() {
        m_vertices.clear();
        m_indices.clear();
    }
    bool empty() const { return m_vertices.empty(); }
    size_t quadCount() const { return m_vertices.size() / 4; }

    // Corners in world space: bottom-left, bottom-right, top-left, top-right. `flipY` swaps the
    // picture's top and bottom.
    void addWorldQuad(const Vec2 corners[4], const Rect& texPixels, bool rotated, Color4B color,
                      Texture2D* texture, bool flipY = false);
    // An axis-aligned rect of node space, mapped to world space with `nodeToWorld`.
    void addQuad(const Rect& nodeRect, const AffineTransform& nodeToWorld, const Rect& texPixels,
                 bool rotated, Color4B color, Texture2D* texture);

    void draw(Renderer* renderer, Texture2D* texture, BlendFunc blend) const;

  private:
    std::vector<Vertex> m_vertices;
    std::vector<int> m_indices;
};

}  // namespace ze
