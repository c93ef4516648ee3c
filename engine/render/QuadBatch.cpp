/*
 * Turns quads into vertices and indices and hands them to the renderer in a single call. addQuad
 * maps a rect to four world corners and passes them to addWorldQuad, which works out the texture
 * coordinates and appends to both arrays. Drawing leaves the arrays as they are, so quads pile up
 * until clear().
 */
#include "engine/render/QuadBatch.h"

#include "engine/render/Texture2D.h"

namespace ze {

void QuadBatch::addWorldQuad(const Vec2 corners[4], const Rect& r, bool rotated, Color4B color,
                             Texture2D* texture, bool flipY) {
    // Sizes of at least 1 keep the divisions below defined, with no texture or an empty one.
    float tw = texture ? static_cast<float>(texture->getPixelsWide()) : 1.f;
    float th = texture ? static_cast<float>(texture->getPixelsHigh()) : 1.f;
    if (tw <= 0) tw = 1;
    if (th <= 0) th = 1;
    // uv of the upright picture's corners: bl, br, tl, tr.
    Vec2 uv[4];
    if (!rotated) {
        float l = r.origin.x / tw, t = r.origin.y / th;
        float rr = (r.origin.x + r.size.width) / tw, b = (r.origin.y + r.size.height) / th;
        uv[0] = {l, b};
        uv[1] = {rr, b};
        uv[2] = {l, t};
        uv[3] = {rr, t};
    } else {
        // Stored turned clockwise: the upright top-left sits at the stored top-right.
        float l = r.origin.x / tw, t = r.origin.y / th;
        // Width and height trade places: a 30 x 50 picture stored at (10, 20) in a 100 x 100
        // texture spans u 0.1 to 0.6 and v 0.2 to 0.5.
        float rr = (r.origin.x + r.size.height) / tw, b = (r.origin.y + r.size.width) / th;
        uv[0] = {l, t};   // upright bottom-left
        uv[1] = {l, b};   // upright bottom-right
        uv[2] = {rr, t};  // upright top-left
        uv[3] = {rr, b};  // upright top-right
    }
    if (flipY) {
        std::swap(uv[0], uv[2]);
        std::swap(uv[1], uv[3]);
    }
    int base = static_cast<int>(m_vertices.size());
    for (int i = 0; i < 4; ++i) m_vertices.push_back(Vertex{corners[i], color, uv[i]});
    // Two triangles sharing the edge from bottom-right to top-left; the second quad, with base 4,
    // gets 4, 5, 6, 6, 5, 7.
    const int idx[6] = {0, 1, 2, 2, 1, 3};
    for (int i : idx) m_indices.push_back(base + i);
}

void QuadBatch::addQuad(const Rect& q, const AffineTransform& m, const Rect& texPixels,
                        bool rotated, Color4B color, Texture2D* texture) {
    // Each corner is mapped on its own, so a turned or skewed node keeps its shape.
    Vec2 corners[4] = {m.apply({q.getMinX(), q.getMinY()}), m.apply({q.getMaxX(), q.getMinY()}),
                       m.apply({q.getMinX(), q.getMaxY()}), m.apply({q.getMaxX(), q.getMaxY()})};
    addWorldQuad(corners, texPixels, rotated, color, texture);
}

void QuadBatch::draw(Renderer* renderer, Texture2D* texture, BlendFunc blend) const {
    if (!renderer || m_vertices.empty()) return;
    renderer->drawTriangles(texture, m_vertices.data(), static_cast<int>(m_vertices.size()),
                            m_indices.data(), static_cast<int>(m_indices.size()), blend);
}

}  // namespace ze
