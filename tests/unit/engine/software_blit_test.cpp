// The window's own blits against SDL's software renderer: for every alpha, every source and
// output value of each channel and a mix of top bytes, the same 32-bit pixels (but for the
// top byte of copies), on rows of every length and start (the vector loops' tails included).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/render/SoftwareBlit.h"

namespace {

constexpr int kSide = 256;

struct SdlTarget {
    SDL_Surface* out = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;
    SdlTarget() {
        out = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_RGB888);
        renderer = SDL_CreateSoftwareRenderer(out);
        picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                    kSide, kSide);
    }
    ~SdlTarget() {
        SDL_DestroyTexture(picture);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(out);
    }
    // SDL's pixels for `src` drawn over `dst` with `mode`.
    std::vector<uint32_t> draw(const std::vector<uint32_t>& src, const std::vector<uint32_t>& dst,
                               SDL_BlendMode mode) {
        SDL_UpdateTexture(picture, nullptr, src.data(), kSide * 4);
        SDL_SetTextureBlendMode(picture, mode);
        for (int y = 0; y < kSide; ++y)
            std::memcpy(static_cast<uint8_t*>(out->pixels) + y * out->pitch, &dst[y * kSide],
                        kSide * 4);
        SDL_RenderCopy(renderer, picture, nullptr, nullptr);
        SDL_RenderFlush(renderer);
        std::vector<uint32_t> got(dst.size());
        for (int y = 0; y < kSide; ++y)
            std::memcpy(&got[y * kSide], static_cast<uint8_t*>(out->pixels) + y * out->pitch,
                        kSide * 4);
        return got;
    }
};

// Row y of the picture: source channel values x, x ^ y and 255 - x (R, G, B) at alpha `a`;
// the output's channels y, 255 - y and (7x + y) & 255, with a top byte that varies.
void fill(int a, std::vector<uint32_t>* src, std::vector<uint32_t>* dst) {
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint32_t r = x, g = (x ^ y) & 255, b = 255 - x;
            (*src)[y * kSide + x] = r | g << 8 | b << 16 | static_cast<uint32_t>(a) << 24;
            uint32_t top = static_cast<uint32_t>((x * 37 + y * 11) & 255);
            (*dst)[y * kSide + x] =
                top << 24 | static_cast<uint32_t>(y) << 16 | (255u - y) << 8 | ((7u * x + y) & 255);
        }
}

TEST(SoftwareBlitTest, SamePixelsAsSdlForEveryAlphaAndValue) {
    SdlTarget sdl;
    ASSERT_NE(sdl.picture, nullptr) << SDL_GetError();
    std::vector<uint32_t> src(kSide * kSide), dst(kSide * kSide);
    for (SDL_BlendMode mode : {SDL_BLENDMODE_BLEND, SDL_BLENDMODE_NONE}) {
        long mismatches = 0;
        for (int a = 0; a < 256; ++a) {
            if (mode == SDL_BLENDMODE_NONE && a % 51 != 0) continue;
            fill(a, &src, &dst);
            std::vector<uint32_t> want = sdl.draw(src, dst, mode);
            // A copy's top byte, which the window does not show, is 0xff where SDL keeps it.
            if (mode == SDL_BLENDMODE_NONE)
                for (uint32_t& p : want) p |= 0xff000000u;
            std::vector<uint32_t> mine = dst;
            for (int y = 0; y < kSide; ++y) {
                // Each row from a different start to a different end: every tail length.
                int from = y % 9, to = kSide - (y * 5) % 11;
                uint32_t* row = &mine[y * kSide];
                if (mode == SDL_BLENDMODE_BLEND)
                    ze::blit::blendRow(&src[y * kSide + from], row + from, to - from);
                else
                    ze::blit::copyRow(&src[y * kSide + from], row + from, to - from);
                for (int x = 0; x < from; ++x) row[x] = want[y * kSide + x];
                for (int x = to; x < kSide; ++x) row[x] = want[y * kSide + x];
            }
            for (size_t i = 0; i < want.size(); ++i)
                if (want[i] != mine[i] && ++mismatches <= 5)
                    ADD_FAILURE() << "mode " << mode << " alpha " << a << " at " << i % kSide << ","
                                  << i / kSide << ": SDL " << std::hex << want[i] << ", ours "
                                  << mine[i] << " (source " << src[i] << ", output " << dst[i]
                                  << ")";
        }
        EXPECT_EQ(mismatches, 0) << "mode " << mode;
    }
}

// A rectangle of one colour (as a LayerColor draws it: two triangles, no picture) over every
// output value, blended by SDL and by fillRow, for every alpha and many colours.
TEST(SoftwareBlitTest, OneColourFillsAreSdlsForEveryAlphaAndValue) {
    SdlTarget sdl;
    ASSERT_NE(sdl.renderer, nullptr) << SDL_GetError();
    std::vector<uint32_t> src(kSide * kSide), dst(kSide * kSide);
    long mismatches = 0;
    for (int a = 0; a < 256; ++a) {
        fill(a, &src, &dst);
        const auto r = static_cast<uint8_t>(a ^ 0x5a), g = static_cast<uint8_t>(255 - a),
                   b = static_cast<uint8_t>((a * 7 + 3) & 255);
        const uint32_t pixel = r | g << 8 | b << 16 | static_cast<uint32_t>(a) << 24;
        for (int y = 0; y < kSide; ++y)
            std::memcpy(static_cast<uint8_t*>(sdl.out->pixels) + y * sdl.out->pitch,
                        &dst[y * kSide], kSide * 4);
        const auto side = static_cast<float>(kSide);
        const SDL_Color c{r, g, b, static_cast<uint8_t>(a)};
        const SDL_Vertex quad[4] = {{{0, side}, c, {0, 0}},
                                    {{side, side}, c, {0, 0}},
                                    {{0, 0}, c, {0, 0}},
                                    {{side, 0}, c, {0, 0}}};
        const int indices[6] = {0, 1, 2, 2, 1, 3};
        SDL_SetRenderDrawBlendMode(sdl.renderer, SDL_BLENDMODE_BLEND);
        ASSERT_EQ(SDL_RenderGeometry(sdl.renderer, nullptr, quad, 4, indices, 6), 0)
            << SDL_GetError();
        SDL_RenderFlush(sdl.renderer);
        std::vector<uint32_t> want(dst.size());
        for (int y = 0; y < kSide; ++y)
            std::memcpy(&want[y * kSide],
                        static_cast<uint8_t*>(sdl.out->pixels) + y * sdl.out->pitch, kSide * 4);
        std::vector<uint32_t> mine = dst;
        for (int y = 0; y < kSide; ++y) {
            int from = y % 9, to = kSide - (y * 5) % 11;  // every tail length
            uint32_t* row = &mine[y * kSide];
            ze::blit::fillRow(pixel, row + from, to - from);
            for (int x = 0; x < from; ++x) row[x] = want[y * kSide + x];
            for (int x = to; x < kSide; ++x) row[x] = want[y * kSide + x];
        }
        for (size_t i = 0; i < want.size(); ++i)
            if (want[i] != mine[i] && ++mismatches <= 5)
                ADD_FAILURE() << "alpha " << a << " at " << i % kSide << "," << i / kSide
                              << ": SDL " << std::hex << want[i] << ", ours " << mine[i]
                              << " (colour " << pixel << ", output " << dst[i] << ")";
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(SoftwareBlitTest, RowsOutsideTheGivenLengthAreUntouched) {
    std::vector<uint32_t> src(40, 0x80ff0000u), dst(40, 0x12345678u);
    ze::blit::blendRow(src.data() + 3, dst.data() + 3, 29);
    ze::blit::copyRow(src.data() + 3, dst.data() + 3, 0);
    ze::blit::fillRow(0x80ff0000u, dst.data() + 3, 29);
    ze::blit::fillRow(0xff00ff00u, dst.data() + 3, 0);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(dst[i] == 0x12345678u, i < 3 || i >= 32) << "pixel " << i;
}

}  // namespace
