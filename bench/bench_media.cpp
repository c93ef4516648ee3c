// Media benchmarks: loading a 2048 × 2048 sprite sheet, creating TTF labels, updating and
// drawing 1,000 particles. The sheet and the effect are generated in a scratch folder first.

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/base/Ref.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Random.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/text/LabelTTF.h"

using namespace ze;

namespace {

// Measures sheet loading, text rendering and particle work on files it writes itself. Each
// benchmark calls setUpFiles first, which makes the scratch files on first use and points
// FileUtils at them, so the short names sheet.plist and fx.plist resolve there. The frame cache,
// texture cache, autorelease pool and random generator are shared by the whole process, so the
// sheet cases empty the caches when they finish and the particle cases reseed before they start.
constexpr int kSheet = 2048;
constexpr int kCell = 32;  // 64 × 64 = 4,096 frames

// The static initialiser writes the files once per process, and later calls return the same path.
// mkdtemp fills in the X characters of tmpl in place, which is why tmpl itself becomes the path;
// if it fails, the files go straight into /tmp.
std::string scratchDir() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/zbench-media-XXXXXX";
        std::string d = mkdtemp(tmpl) ? tmpl : "/tmp";
        // Sheet picture: a pattern, so the PNG is not trivially small.
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormat(0, kSheet, kSheet, 32, SDL_PIXELFORMAT_RGBA32);
        for (int y = 0; y < kSheet; ++y) {
            auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
            for (int x = 0; x < kSheet; ++x) {
                row[x * 4 + 0] = static_cast<uint8_t>(x * 7 + y);
                row[x * 4 + 1] = static_cast<uint8_t>(y * 3);
                row[x * 4 + 2] = static_cast<uint8_t>((x ^ y) & 0xFF);
                // Cells whose column and row add up to a multiple of 3 are fully transparent, the
                // others opaque: cell (0,0) is clear, (1,0) is solid.
                row[x * 4 + 3] = ((x / kCell + y / kCell) % 3) ? 255 : 0;
            }
        }
        IMG_SavePNG(s, (d + "/sheet.png").c_str());
        SDL_FreeSurface(s);
        std::ostringstream p;
        p << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>";
        int n = 0;
        // Frames are numbered row by row, so frame_65 is cell (1,1), at {32,32} with size {30,28}.
        // The trim values must agree: a 30 x 28 picture at {2,4} in a 32 x 32 source has its
        // centre at (17,18) against (16,16), which gives the offset {1,-2} with y pointing up.
        // Every fifth frame is marked rotated, so that path is loaded too.
        for (int cy = 0; cy < kSheet / kCell; ++cy)
            for (int cx = 0; cx < kSheet / kCell; ++cx, ++n)
                p << "<key>frame_" << n << ".png</key><dict><key>frame</key><string>{{"
                  << cx * kCell << "," << cy * kCell << "},{" << kCell - 2 << "," << kCell - 4
                  << "}}</string><key>offset</key><string>{1,-2}</string><key>rotated</key>"
                  << (n % 5 == 0 ? "<true/>" : "<false/>") << "<key>sourceColorRect</key>"
                  << "<string>{{2,4},{" << kCell - 2 << "," << kCell - 4 << "}}</string>"
                  << "<key>sourceSize</key><string>{" << kCell << "," << kCell
                  << "}</string></dict>";
        p << "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
             "<key>textureFileName</key><string>sheet.png</string><key>size</key><string>{"
          << kSheet << "," << kSheet << "}</string></dict></dict></plist>";
        // The temporary stream closes at the end of this statement, so the plist is on disk before
        // anything reads it.
        std::ofstream(d + "/sheet.plist") << p.str();
        std::ofstream fx(d + "/fx.plist");
        fx << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
              "<key>maxParticles</key><integer>1000</integer>"
              "<key>particleLifespan</key><real>2</real>"
              "<key>particleLifespanVariance</key><real>0.5</real>"
              "<key>duration</key><real>-1</real><key>emitterType</key><integer>0</integer>"
              "<key>angle</key><real>90</real><key>angleVariance</key><real>60</real>"
              "<key>speed</key><real>120</real><key>speedVariance</key><real>40</real>"
              "<key>gravityy</key><real>-150</real>"
              "<key>radialAcceleration</key><real>10</real>"
              "<key>tangentialAcceleration</key><real>5</real>"
              "<key>startParticleSize</key><real>12</real>"
              "<key>finishParticleSize</key><real>2</real>"
              "<key>rotationEnd</key><real>180</real>"
              "<key>startColorRed</key><real>1</real><key>startColorAlpha</key><real>1</real>"
              "<key>finishColorAlpha</key><real>0</real>"
              "<key>blendFuncSource</key><integer>770</integer>"
              "<key>blendFuncDestination</key><integer>1</integer></dict></plist>";
        return d;
    }();
    return dir;
}

void setUpFiles() {
    // The last argument 0 keeps a video driver already set in the environment; dummy is only the
    // default, so no display is needed.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    FileUtils::getInstance()->setResourceRoot(scratchDir());
    FileUtils::getInstance()->setSearchPaths({});
}

void BM_SpriteSheetLoad2048(benchmark::State& state) {
    setUpFiles();
    for (auto _ : state) {
        // Emptying both caches makes every pass read and decode the PNG again; with the texture
        // still cached, only the plist work would be timed. The emptying is part of the measured
        // time.
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        TextureCache::getInstance()->removeAllTextures();
        AutoreleasePool::getInstance()->clear();
        bool ok = SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
        if (!ok) state.SkipWithError("sheet did not load");
        benchmark::DoNotOptimize(ok);
    }
    state.counters["frames"] = static_cast<double>(SpriteFrameCache::getInstance()->count());
    SpriteFrameCache::destroyInstance();
    TextureCache::getInstance()->removeAllTextures();
    AutoreleasePool::getInstance()->clear();
}
BENCHMARK(BM_SpriteSheetLoad2048)->Unit(benchmark::kMillisecond);

// The plist part alone (texture already cached).
void BM_SpriteSheetFramesOnly(benchmark::State& state) {
    setUpFiles();
    for (auto _ : state) {
        // TextureCache is left alone here, so once a pass has loaded the texture, the following
        // ones repeat only the plist parsing and the building of frames.
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        AutoreleasePool::getInstance()->clear();
        benchmark::DoNotOptimize(
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist"));
    }
    SpriteFrameCache::destroyInstance();
    TextureCache::getInstance()->removeAllTextures();
    AutoreleasePool::getInstance()->clear();
}
BENCHMARK(BM_SpriteSheetFramesOnly)->Unit(benchmark::kMillisecond);

void BM_LabelTTFCreate(benchmark::State& state) {
    setUpFiles();
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    int n = 0;
    for (auto _ : state) {
        // The running number makes each text different, so no pass asks for the same string twice.
        LabelTTF* l = LabelTTF::create("Coins " + std::to_string(n++), font, 31);
        benchmark::DoNotOptimize(l);
        // The pool is emptied after every 64 labels, which bounds memory while spreading the cost
        // of the clearing; the call after the loop drops the remainder.
        if ((n & 63) == 0) AutoreleasePool::getInstance()->clear();
    }
    AutoreleasePool::getInstance()->clear();
}
BENCHMARK(BM_LabelTTFCreate)->Unit(benchmark::kMicrosecond);

void BM_LabelTTFSetStringWrapped(benchmark::State& state) {
    setUpFiles();
    // The RefPtr keeps this one label alive while the loop clears the pool. Its width is fixed at
    // 400, so each new string goes through line wrapping as well as its own line breaks.
    RefPtr<LabelTTF> l = LabelTTF::create("", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 38,
                                          Size(400, 0), TextHAlignment::CENTER);
    int n = 0;
    for (auto _ : state) {
        l->setString("You have got " + std::to_string(n++) + " coins\n of daily gift!\n");
        AutoreleasePool::getInstance()->clear();
    }
}
BENCHMARK(BM_LabelTTFSetStringWrapped)->Unit(benchmark::kMicrosecond);

// Needs setUpFiles to have run, as fx.plist is looked up by its short name. The fixed seed gives
// both particle benchmarks the same starting state.
RefPtr<ParticleSystem> steadyThousand() {
    Random::getInstance()->seed(7);
    RefPtr<ParticleSystem> p = ParticleSystemQuad::create("fx.plist");
    p->setPosition(400, 300);
    p->setEmissionRate(5000);  // fill the pool at once, then keep it full
    // At 5000 a second, a step of 1/60 s emits about 83 particles, so the 1000 are reached in
    // about 12 steps. The 30 steps cover 0.5 s, less than the shortest life of 1.5 s, so none has
    // died when timing starts.
    for (int i = 0; i < 30; ++i) p->update(1 / 60.f);
    return p;
}

void BM_ParticleUpdate1000(benchmark::State& state) {
    setUpFiles();
    RefPtr<ParticleSystem> p = steadyThousand();
    for (auto _ : state) {
        p->update(1 / 60.f);
        benchmark::DoNotOptimize(p->getParticleCount());
    }
    state.counters["particles"] = p->getParticleCount();
    AutoreleasePool::getInstance()->clear();
}
BENCHMARK(BM_ParticleUpdate1000)->Unit(benchmark::kMicrosecond);

void BM_ParticleDraw1000(benchmark::State& state) {
    setUpFiles();
    RefPtr<ParticleSystem> p = steadyThousand();
    Renderer* r = Renderer::createOffscreen(852, 1136);
    // Turns y upside down, from y up in the scene to y down in the picture: the emitter at y = 300
    // lands on row 1136 - 300 = 836.
    r->setViewTransform(AffineTransform{1, 0, 0, -1, 0, 1136});
    for (auto _ : state) {
        // The update is timed together with the drawing, so the cost of drawing alone is this
        // result less that of BM_ParticleUpdate1000.
        p->update(1 / 60.f);
        p->visit(r, AffineTransform::identity());
    }
    state.counters["particles"] = p->getParticleCount();
    // The renderer is held by a plain pointer, so it has to be deleted by hand once the last visit
    // is done.
    delete r;
    AutoreleasePool::getInstance()->clear();
}
BENCHMARK(BM_ParticleDraw1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
