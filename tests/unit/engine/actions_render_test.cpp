// Sprites moved by actions, drawn off screen: the pixels show up where the actions put them.

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "TestHelpers.h"
#include "engine/actions/Actions.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using namespace ze;
using ze::test::makeColorTexture;
using ze::test::pixelAt;

namespace {

constexpr int kW = 240, kH = 200;

class ActionsRenderTest : public test::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        renderer.reset(Renderer::createOffscreen(kW, kH));
        ASSERT_NE(renderer, nullptr);
        // World points (y up) to surface pixels (y down), one to one.
        AffineTransform view;
        view.d = -1;
        view.ty = kH;
        renderer->setViewTransform(view);
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
    }
    void TearDown() override {
        if (shot) SDL_FreeSurface(shot);
        renderer.reset();
        EngineTest::TearDown();
    }

    Sprite* square(Color4B color, Vec2 pos) {
        Sprite* s = Sprite::createWithTexture(makeColorTexture(16, 16, color));
        s->setPosition(pos);
        scene->addChild(s);
        return s;
    }
    // Draws the scene and keeps the picture for pixel reads at world points.
    void draw() {
        renderer->clear(Color4B(0, 0, 0, 255));
        scene->visit(renderer.get(), AffineTransform::identity());
        if (shot) SDL_FreeSurface(shot);
        shot = renderer->readPixels();
        ASSERT_NE(shot, nullptr);
    }
    Color4B at(float x, float y) const {
        return pixelAt(shot, static_cast<int>(x), kH - 1 - static_cast<int>(y));
    }

    std::unique_ptr<Renderer> renderer;
    Scene* scene = nullptr;
    SDL_Surface* shot = nullptr;
};

const Color4B kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255),
    kBlack(0, 0, 0, 255);

TEST_F(ActionsRenderTest, SpritesAppearWhereTheirActionsMovedThem) {
    Sprite* mover = square(kRed, Vec2(30, 150));
    mover->runAction(MoveTo::create(1, Vec2(210, 150)));
    Sprite* late = square(kGreen, Vec2(120, 40));
    late->runAction(Sequence::create({DelayTime::create(0.5f), MoveBy::create(0.5f, Vec2(0, 60))}));
    Sprite* grower = square(kBlue, Vec2(40, 50));
    grower->runAction(ScaleTo::create(1, 3));
    Sprite* fader = square(kRed, Vec2(200, 40));
    fader->runAction(FadeOut::create(0.5f));

    test::step(30);  // 0.5 s through the director's scheduler
    draw();
    EXPECT_EQ(at(120, 150), kRed);      // half way
    EXPECT_EQ(at(30, 150), kBlack);     // no longer at the start
    EXPECT_EQ(at(120, 40), kGreen);     // still waiting
    EXPECT_EQ(at(200, 40), kBlack);     // faded out
    EXPECT_EQ(at(40 + 14, 50), kBlue);  // scale 2: 32 points wide
    EXPECT_EQ(at(40 + 20, 50), kBlack);

    test::step(30);  // 1.0 s
    draw();
    EXPECT_EQ(at(210, 150), kRed);
    EXPECT_EQ(at(120, 150), kBlack);
    EXPECT_EQ(at(120, 100), kGreen);
    EXPECT_EQ(at(120, 40), kBlack);
    EXPECT_EQ(at(40 + 20, 50), kBlue);  // scale 3: 48 points wide
    EXPECT_EQ(at(40 + 26, 50), kBlack);
}

}  // namespace
