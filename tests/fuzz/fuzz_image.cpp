// Image decoding from memory: Texture2D::createWithImageData (SDL_image, converted to RGBA),
// with every pixel of a decoded picture read back.

#include <SDL.h>

#include "engine/render/Texture2D.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::scratchDir();  // quiet logs
    if (ze::Texture2D* t = ze::Texture2D::createWithImageData(data, size)) {
        SDL_Surface* s = t->getSurface();
        uint32_t sum = 0;
        if (s && s->pixels) {
            for (int y = 0; y < s->h; ++y) {
                const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
                for (int x = 0; x < s->w * 4; ++x) sum += row[x];
            }
        }
        fuzz::keep(sum + t->getContentSize().width);
    }
    fuzz::endFrame();
    return 0;
}
