#pragma once
// ClipNode: a node whose children are drawn only inside a rectangle of its own space (by
// default its content rectangle). The rectangle moves, scales and turns with the node; a turned
// node clips to the rectangle's bounding box on the screen. Its own drawing is none.

#include "engine/nodes/Node.h"

namespace ze {

class ClipNode : public Node {
  public:
    static ClipNode* create();
    // Clips to `rect`, given in the node's own space.
    static ClipNode* create(const Rect& rect);
    const char* getClassName() const override { return "ClipNode"; }

    void setClipRect(const Rect& rect);
    // The rectangle children are drawn in: the one set, else the content rectangle.
    Rect getClipRect() const;
    bool hasClipRect() const { return m_hasRect; }

    void visit(Renderer* renderer, const AffineTransform& parentToWorld) override;

  protected:
    ClipNode() = default;

  private:
    Rect m_rect;
    bool m_hasRect = false;
};

}  // namespace ze
