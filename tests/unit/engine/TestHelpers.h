#pragma once
// Helpers shared by the engine tests (and usable by other test binaries):
//  - resetEngine(): a clean director, scheduler, actions, touch dispatcher and pool;
//  - EngineTest: a fixture that resets before and after each test;
//  - makeColorTexture / setPixel / pixelAt: small textures made in code and pixel reads;
//  - step(): run director frames.

#include <SDL.h>
#include <gtest/gtest.h>

#include <ostream>

#include "engine/base/Ref.h"
#include "engine/base/Touch.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "tests/support/Singletons.h"

namespace ze {
inline void PrintTo(const Color4B& c, std::ostream* os) {
    *os << "rgba(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}
inline void PrintTo(const Vec2& v, std::ostream* os) {
    *os << "(" << v.x << "," << v.y << ")";
}
}  // namespace ze

namespace ze::test {

inline void resetEngine() {
    testsupport::resetSingletons();
}

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override { resetEngine(); }
    void TearDown() override { resetEngine(); }
};

// Runs `frames` director frames of `dt` seconds each.
inline void step(int frames = 1, float dt = 1.f / 60.f) {
    for (int i = 0; i < frames; ++i) Director::getInstance()->mainLoop(dt);
}

inline void setPixel(Texture2D* tex, int x, int y, Color4B c) {
    SDL_Surface* s = tex->getSurface();
    auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    p[0] = c.r;  // SDL_PIXELFORMAT_RGBA32: bytes r, g, b, a
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
    tex->markDirty();
}

// An autoreleased w×h texture filled with one colour.
inline Texture2D* makeColorTexture(int w, int h, Color4B c) {
    Texture2D* t = Texture2D::createEmpty(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) setPixel(t, x, y, c);
    return t;
}

// Reads a pixel of an RGBA32 surface (y down).
inline Color4B pixelAt(SDL_Surface* s, int x, int y) {
    auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return Color4B(p[0], p[1], p[2], p[3]);
}

}  // namespace ze::test
