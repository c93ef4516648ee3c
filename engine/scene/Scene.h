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

  protected:
    Scene() = default;
};

}  // namespace ze
