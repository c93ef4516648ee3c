#pragma once
// A picture drawn turned by any angle (and at any size, mirrored, tinted or faded) straight
// into a window framebuffer of 32-bit XRGB pixels (0xXXRRGGBB): each output pixel whose centre
// falls inside the quad takes the picture's nearest texel, tinted by the quad's colour and
// blended as SDL's software renderer blends. SDL draws such a quad through its generic
// triangle rasteriser, which costs several times more; the pixels differ from its by rounding
// only (a few levels of a channel, at the quad's edges a pixel in or out).

#include <cstdint>

struct SDL_Surface;
struct SDL_Rect;
struct SDL_Vertex;

namespace ze::turned {

// The quad of four vertices in the order bottom-left, bottom-right, top-left, top-right of
// the picture part (output pixel positions; texture coordinates normalised over the whole
// picture of `width` x `height` texels, RGBA32 in memory order, rows `pitch` bytes apart),
// drawn into `out` within `clip` (null: the whole output). `blend` is an SDL_BlendMode: BLEND
// and ADD are drawn. False, with nothing drawn, when the quad is not a parallelogram, its
// corners' colours differ, the blend is another one or the output is not 32-bit XRGB.
bool drawQuad(SDL_Surface* out, const uint32_t* texels, int pitch, int width, int height,
              const SDL_Vertex* vertices, int blend, const SDL_Rect* clip);

}  // namespace ze::turned
