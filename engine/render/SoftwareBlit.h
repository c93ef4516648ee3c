#pragma once
// Rows of RGBA32 pictures (bytes R, G, B, A) drawn into a window framebuffer of 32-bit XRGB
// pixels (0xXXRRGGBB), pixel for pixel as SDL's software renderer draws them, several times
// quicker: SDL converts and blends such pixels one channel at a time.

#include <cstdint>

namespace ze::blit {

// Blended (SDL_BLENDMODE_BLEND at full colour and alpha): a pixel of alpha 0 leaves the
// output as it is; alpha 255 replaces it; otherwise each colour channel becomes
// d + (((s - d) * a) >> 8) and the top byte a + ((d * (255 - a)) >> 8): the same bytes as SDL's.
void blendRow(const uint32_t* src, uint32_t* dst, int n);
// Copied (SDL_BLENDMODE_NONE): the colour replaced. SDL keeps the top byte, which the window
// does not show; here it becomes 0xff, as SDL's blend makes it for an opaque pixel, so that the
// output need not be read.
void copyRow(const uint32_t* src, uint32_t* dst, int n);

// One colour (an RGBA32 pixel) blended over `n` output pixels as SDL blends a rectangle of
// one colour drawn as triangles (SDL_RenderGeometry without a picture): each colour channel
// s * a / 255 + d * (255 - a) / 255, each part rounded down, and the top byte 0 (alpha 0
// included): the same bytes as SDL's.
void fillRow(uint32_t src, uint32_t* dst, int n);

}  // namespace ze::blit
