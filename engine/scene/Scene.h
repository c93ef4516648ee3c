#pragma once
#include "engine/nodes/Node.h"

namespace ze {

// The root of what the director runs. Its content size is the design size; the anchor does
// not move it.
class Scene : public Node {
  public:
    static Scene* create();
    bool init() override;
    const char* getClassName() const override { return "Scene"; }
    // The director's visible rectangle when the scene was made: what its content is laid out
    // for. A frame that changes shape later shows this rectangle whole (see Director).
    Vec2 getLaidOutOrigin() const { return m_laidOutOrigin; }
    Size getLaidOutSize() const { return m_laidOutSize; }

  protected:
    Scene() = default;

  private:
    Vec2 m_laidOutOrigin;
    Size m_laidOutSize;
};

}  // namespace ze
