#pragma once
// The loading scene: shows the splash picture, loads the shared sprite sheets while it is
// being created, and two seconds later hands over to the next scene.

#include <functional>

#include "engine/nodes/Layer.h"

namespace ze {
class Scene;
}

class IntroLayer : public ze::Layer {
  public:
    static constexpr int kSheetCount = 10;
    static const char* const kSheets[kSheetCount];

    static ze::Scene* createScene();
    static IntroLayer* create();
    bool init() override;
    const char* getClassName() const override { return "IntroLayer"; }

    // The splash picture for a visible area: the tall one from a height/width ratio of 1.775.
    static const char* splashFileFor(float visibleWidth, float visibleHeight);

    void loadTexture();
    void onLoadTextureEnd();

    // The scene shown after loading (the map). Until it is set, the splash stays up.
    using SceneFactory = std::function<ze::Scene*()>;
    static void setNextSceneFactory(SceneFactory factory);
};
