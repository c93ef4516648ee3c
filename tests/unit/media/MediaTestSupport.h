#pragma once
// Shared fixture of the media tests: a scratch resources folder, an off-screen renderer of
// 256 × 256 pixels whose view maps world (x, y) to pixel (x, 256 − y), pictures written in
// code, and captured log lines.

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace ze {
class Node;
class Renderer;
}  // namespace ze

namespace mediatest {

constexpr int kScreen = 256;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

using PixelFn = std::function<ze::Color4B(int x, int y)>;

ze::Color4B pixelAt(SDL_Surface* s, int x, int yFromTop);
// Pixel under a world point (y up) of a screenshot.
inline ze::Color4B worldPixel(SDL_Surface* s, float x, float y) {
    return pixelAt(s, static_cast<int>(x), kScreen - 1 - static_cast<int>(y));
}
bool near(ze::Color4B a, ze::Color4B b, int tolerance = 8);
std::string describe(ze::Color4B c);

// A PNG file's bytes for a picture given pixel by pixel (x right, y down).
std::string pngBytes(int w, int h, const PixelFn& fn);
std::string gzipBytes(const std::string& data);
std::string base64(const std::string& data);

class MediaTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& dir() const { return m_dir; }
    std::string path(const std::string& rel) const { return m_dir + "/" + rel; }
    void writeFile(const std::string& rel, const std::string& content) const;
    void writePng(const std::string& rel, int w, int h, const PixelFn& fn) const;
    void writeSolidPng(const std::string& rel, int w, int h, ze::Color4B c) const {
        writePng(rel, w, h, [c](int, int) { return c; });
    }

    ze::Renderer* renderer() const;
    // Clears to `background`, draws the node (its own transform only) and reads the pixels.
    Surface render(ze::Node* node, ze::Color4B background = {0, 0, 0, 255}) const;

    bool logged(const std::string& fragment) const;
    void clearLog();

  private:
    std::string m_dir;
};

}  // namespace mediatest
