#include "engine/nodes/ClipNode.h"

#include "engine/render/Renderer.h"

namespace ze {

ClipNode* ClipNode::create() {
    auto* n = new ClipNode();
    if (n->init()) {
        n->autorelease();
        return n;
    }
    delete n;
    return nullptr;
}

ClipNode* ClipNode::create(const Rect& rect) {
    ClipNode* n = create();
    if (n) n->setClipRect(rect);
    return n;
}

void ClipNode::setClipRect(const Rect& rect) {
    if (m_hasRect && m_rect == rect) return;
    m_rect = rect;
    m_hasRect = true;
    changed();
}

Rect ClipNode::getClipRect() const {
    if (m_hasRect) return m_rect;
    return Rect(Vec2(0, 0), getContentSize());
}

void ClipNode::visit(Renderer* renderer, const AffineTransform& parentToWorld) {
    if (!isVisible()) return;
    if (!renderer) {
        Node::visit(renderer, parentToWorld);
        return;
    }
    const AffineTransform toWorld = parentToWorld.concat(nodeToParentTransform());
    renderer->pushClip(rectApplyTransform(getClipRect(), toWorld));
    Node::visit(renderer, parentToWorld);
    renderer->popClip();
}

}  // namespace ze
