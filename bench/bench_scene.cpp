// Frame work of a busy scene without rendering: 2,000 sprites, each looping an eased
// sequence of moves, scales and fades. Measures what the director does per frame apart from
// drawing: the scheduler update (which runs the action manager), a visit of the whole tree
// with no renderer (transforms and traversal), and the autorelease-pool drain.
// Target: well under 1 ms a frame.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "engine/actions/Actions.h"
#include "engine/base/Scheduler.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using namespace ze;

namespace {

constexpr float kFrame = 1.f / 60.f;

// One looping animation; durations vary per sprite so that runs end on different frames.
ActionInterval* loopFor(int i) {
    float d = 0.5f + 0.05f * static_cast<float>(i % 10);
    Vec2 step(10.f + static_cast<float>(i % 7), 6.f);
    auto* there =
        Spawn::create({EaseSineInOut::create(MoveBy::create(d, step)),
                       EaseOut::create(ScaleTo::create(d, 1.25f), 2), FadeTo::create(d, 128)});
    auto* back = Spawn::create({EaseBackOut::create(MoveBy::create(d, -step)),
                                EaseIn::create(ScaleTo::create(d, 1.f), 2), FadeTo::create(d, 255),
                                RotateBy::create(d, 30)});
    return RepeatForever::create(Sequence::create({there, back}));
}

class BusyScene {
  public:
    explicit BusyScene(int sprites) {
        Director* director = Director::getInstance();
        director->reset();
        director->setDrawingEnabled(false);
        Texture2D* tex = Texture2D::createEmpty(32, 32);
        scene = Scene::create();
        director->runWithScene(scene);
        // A few layers of nesting, as a real board has (scene → board → cells).
        for (int g = 0; g < sprites / 100; ++g) {
            Node* group = Node::create();
            group->setPosition(static_cast<float>(g % 8) * 100.f, static_cast<float>(g / 8) * 50.f);
            scene->addChild(group);
            for (int i = 0; i < 100; ++i) {
                Sprite* s = Sprite::createWithTexture(tex);
                s->setPosition(static_cast<float>(i % 10) * 9.f, static_cast<float>(i / 10) * 5.f);
                group->addChild(s);
                s->runAction(loopFor(g * 100 + i));
            }
        }
        AutoreleasePool::getInstance()->clear();
    }
    ~BusyScene() { Director::getInstance()->reset(); }

    void frame() {
        Director::getInstance()->getScheduler()->update(kFrame);
        scene->visit(nullptr, AffineTransform::identity());
        AutoreleasePool::getInstance()->clear();
    }

    Scene* scene = nullptr;
};

void BM_SceneFrame2000(benchmark::State& state) {
    BusyScene busy(static_cast<int>(state.range(0)));
    for (int i = 0; i < 120; ++i) busy.frame();  // warm up: every loop has restarted
    for (auto _ : state) busy.frame();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SceneFrame2000)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The two halves on their own.
void BM_ActionsOnly2000(benchmark::State& state) {
    BusyScene busy(2000);
    for (auto _ : state) Director::getInstance()->getScheduler()->update(kFrame);
}
BENCHMARK(BM_ActionsOnly2000)->Unit(benchmark::kMicrosecond);

void BM_VisitOnly2000(benchmark::State& state) {
    BusyScene busy(2000);
    for (auto _ : state) busy.scene->visit(nullptr, AffineTransform::identity());
}
BENCHMARK(BM_VisitOnly2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
