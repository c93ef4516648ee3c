/*
 * Converts rows of RGBA32 pixels to the output's XRGB order while blending, copying or filling
 * with one colour. The three public row functions choose the routine: on x86 an AVX2 one when the
 * processor has it, otherwise SSE2, or scalar code for fills; elsewhere scalar code. Vector loops
 * take four or eight pixels a step, and the rest of the row goes through the scalar routine (SSE2)
 * or masked lanes (AVX2). The scalar and vector forms give the same bytes, so a change to the
 * arithmetic of one has to be made in the others.
 */
#include "engine/render/SoftwareBlit.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Selects the vector routines below. The AVX2 ones carry their own target attribute and may run
// only after hasAvx2 says yes; the SSE2 ones rely on the build's own instruction set.
#define ZE_BLIT_X86 1
#endif

namespace ze::blit {

namespace {

// 0xAABBGGRR (RGBA32 in memory order) as 0xAARRGGBB.
inline uint32_t swapRB(uint32_t p) {
    // Green and the top byte stay, the outer colours trade places: 0x80112233 becomes 0x80332211.
    return (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
}

// The two early returns are part of the result, not just shortcuts: at alpha 255 the formula would
// turn 255 over 0 into 255 * 255 >> 8 = 254.
inline uint32_t blendPixel(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return swapRB(s);
    const int ia = static_cast<int>(a);
    auto channel = [ia](uint32_t sc, uint32_t dc) {
        // Signed on purpose: s 10 over d 201 at alpha 128 is -191 * 128 = -24448, shifted to -96,
        // giving 105. Dividing would round toward zero and give 106.
        int sv = static_cast<int>(sc & 0xffu), dv = static_cast<int>(dc & 0xffu);
        // Arithmetic shift: the floor of the signed product over 256, as SDL computes it.
        return static_cast<uint32_t>(dv + (((sv - dv) * ia) >> 8));
    };
    // The shifts are crossed because red is the low byte of the source but bits 16 to 23 of the
    // output.
    const uint32_t r = channel(s, d >> 16), g = channel(s >> 8, d >> 8), b = channel(s >> 16, d);
    // Alpha 128 over a top byte of 255 gives 128 + (255 * 127 >> 8) = 254.
    const uint32_t top = a + (((d >> 24) * (255u - a)) >> 8);
    return top << 24 | r << 16 | g << 8 | b;
}

void blendScalar(const uint32_t* src, uint32_t* dst, int n) {
    for (int i = 0; i < n; ++i) dst[i] = blendPixel(src[i], dst[i]);
}

void copyScalar(const uint32_t* src, uint32_t* dst, int n) {
    for (int i = 0; i < n; ++i) dst[i] = swapRB(src[i]) | 0xff000000u;
}

// x * y / 255 rounded down, for bytes (exact, without a division).
inline uint32_t mul255(uint32_t x, uint32_t y) {
    // The two added terms make up for dividing by 256 instead of 255: p = 510 gives (510 + 1 + 1)
    // >> 8 = 2, where p >> 8 alone is 1.
    const uint32_t p = x * y;
    return (p + 1 + (p >> 8)) >> 8;
}

// A one-colour rectangle as SDL blends it (no picture): each colour channel
// s * a / 255 + d * (255 - a) / 255, each part rounded down; the top byte 0.
inline uint32_t fillPixel(uint32_t sr, uint32_t sg, uint32_t sb, uint32_t a, uint32_t d) {
    // The source parts come already multiplied by alpha. Each is at most a and the output's part
    // at most 255 - a, so a sum never exceeds 255 and cannot carry into the next channel.
    const uint32_t ia = 255 - a;
    return (sr + mul255((d >> 16) & 0xffu, ia)) << 16 | (sg + mul255((d >> 8) & 0xffu, ia)) << 8 |
           (sb + mul255(d & 0xffu, ia));
}

#ifdef ZE_BLIT_X86

// The same arithmetic on 16-bit lanes, two pixels a register half: colour lanes get
// d + ((s - d) * a >> 8) (the 17-bit signed product's bits 8..23 from its low and high
// halves), the top-byte lane a + (d * (255 - a) >> 8); alpha 255 takes the source, alpha 0
// keeps the output.
#define ZE_BLIT_CONSTS(V, P, B)                                     \
    const V zero = P##_setzero_si##B();                             \
    const V rbMask = P##_set1_epi32(0x00ff00ff);                    \
    const V agMask = P##_set1_epi32(static_cast<int>(0xff00ff00u)); \
    const V topLanes = P##_set_epi16(SET16);                        \
    const V full = P##_set1_epi16(255);                             \
    const V all255 = P##_set1_epi32(255);

// Blends the pixels of `sp` over `dp` into a new variable `r`, using the constants of
// ZE_BLIT_CONSTS by name. V is the register type, P the intrinsic prefix, B the width. Shuffle
// 0xB1 swaps the 16-bit halves holding red and blue; 0xFF spreads a pixel's alpha over its four
// lanes. For s - d = -191 and alpha 128 the product is 0xFFFFA080: the high half gives 0xFF00, the
// low half 0x00A0, together 0xFFA0 = -96, as in blendPixel. The last two lines put back the exact
// results for alpha 255 and 0.
#define ZE_BLIT_MIX(V, P, B, sp, dp, r)                                                            \
    V r;                                                                                           \
    {                                                                                              \
        V rb = P##_and_si##B(sp, rbMask);                                                          \
        rb = P##_shufflelo_epi16(P##_shufflehi_epi16(rb, 0xB1), 0xB1);                             \
        V sx = P##_or_si##B(P##_and_si##B(sp, agMask), rb);                                        \
        V alpha = P##_srli_epi32(sp, 24);                                                          \
        V opaque = P##_cmpeq_epi32(alpha, all255);                                                 \
        V clear = P##_cmpeq_epi32(alpha, zero);                                                    \
        V slo = P##_unpacklo_epi8(sx, zero), shi = P##_unpackhi_epi8(sx, zero);                    \
        V dlo = P##_unpacklo_epi8(dp, zero), dhi = P##_unpackhi_epi8(dp, zero);                    \
        V alo = P##_shufflehi_epi16(P##_shufflelo_epi16(slo, 0xFF), 0xFF);                         \
        V ahi = P##_shufflehi_epi16(P##_shufflelo_epi16(shi, 0xFF), 0xFF);                         \
        V tlo = P##_sub_epi16(slo, dlo), thi = P##_sub_epi16(shi, dhi);                            \
        V qlo = P##_or_si##B(P##_slli_epi16(P##_mulhi_epi16(tlo, alo), 8),                         \
                             P##_srli_epi16(P##_mullo_epi16(tlo, alo), 8));                        \
        V qhi = P##_or_si##B(P##_slli_epi16(P##_mulhi_epi16(thi, ahi), 8),                         \
                             P##_srli_epi16(P##_mullo_epi16(thi, ahi), 8));                        \
        V clo = P##_add_epi16(dlo, qlo), chi = P##_add_epi16(dhi, qhi);                            \
        V tplo =                                                                                   \
            P##_add_epi16(alo, P##_srli_epi16(P##_mullo_epi16(dlo, P##_sub_epi16(full, alo)), 8)); \
        V tphi =                                                                                   \
            P##_add_epi16(ahi, P##_srli_epi16(P##_mullo_epi16(dhi, P##_sub_epi16(full, ahi)), 8)); \
        clo = P##_or_si##B(P##_andnot_si##B(topLanes, clo), P##_and_si##B(topLanes, tplo));        \
        chi = P##_or_si##B(P##_andnot_si##B(topLanes, chi), P##_and_si##B(topLanes, tphi));        \
        r = P##_packus_epi16(clo, chi);                                                            \
        r = P##_or_si##B(P##_andnot_si##B(opaque, r), P##_and_si##B(opaque, sx));                  \
        r = P##_or_si##B(P##_andnot_si##B(clear, r), P##_and_si##B(clear, dp));                    \
    }

// Needs `src`, `dst`, `n`, `i`, STEP and SET16 at the place of use. It stops when fewer than STEP
// pixels are left, with `i` at the first one not done, and leaves its constants in scope for a
// further ZE_BLIT_MIX.
#define ZE_BLIT_BODY(V, P, B)                                        \
    ZE_BLIT_CONSTS(V, P, B)                                          \
    for (; i + STEP <= n; i += STEP) {                               \
        V sp = P##_loadu_si##B(reinterpret_cast<const V*>(src + i)); \
        V dp = P##_loadu_si##B(reinterpret_cast<const V*>(dst + i)); \
        ZE_BLIT_MIX(V, P, B, sp, dp, r)                              \
        P##_storeu_si##B(reinterpret_cast<V*>(dst + i), r);          \
    }

// Lanes [0, n) of eight, for the masked loads and stores of a row's last pixels.
__attribute__((target("avx2"))) inline __m256i firstLanes(int n) {
    // For n = 3 lanes 0 to 2 are all ones and the rest zero.
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Copies: the source with red and blue swapped, the top byte 0xff.
void copySse2(const uint32_t* src, uint32_t* dst, int n) {
    const __m128i rbMask = _mm_set1_epi32(0x00ff00ff);
    // Green alone, so the source's alpha is discarded before the top byte is set.
    const __m128i gTop = _mm_set1_epi32(0x0000ff00);
    const __m128i top = _mm_set1_epi32(static_cast<int>(0xff000000u));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i rb = _mm_and_si128(sp, rbMask);
        // Swaps the 16-bit halves of each pixel, 0x00BB00RR to 0x00RR00BB.
        rb = _mm_shufflelo_epi16(_mm_shufflehi_epi16(rb, 0xB1), 0xB1);
        __m128i r = _mm_or_si128(_mm_or_si128(_mm_and_si128(sp, gTop), rb), top);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), r);
    }
    // Zero to three pixels are left: of 10, two steps do 8 and this does 2.
    copyScalar(src + i, dst + i, n - i);
}

__attribute__((target("avx2"))) void copyAvx2(const uint32_t* src, uint32_t* dst, int n) {
    // The byte shuffle works within each 128-bit half, hence the same sixteen indices twice; bytes
    // 0 and 2 of each pixel trade places.
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2,
                                           1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    const __m256i top = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_or_si256(_mm256_shuffle_epi8(sp, order), top));
    }
    if (i < n) {
        const __m256i lanes = firstLanes(n - i);
        // A plain load here would read past the end of the row. For n = 11 one full step is done
        // and three lanes remain.
        __m256i sp = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), lanes);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), lanes,
                               _mm256_or_si256(_mm256_shuffle_epi8(sp, order), top));
    }
}

// Pixels per register; it has to agree with the register type given to ZE_BLIT_BODY.
#define STEP 4
// Listed from the highest lane down: the -1 entries select lanes 7 and 3, the top byte of each
// pixel.
#define SET16 -1, 0, 0, 0, -1, 0, 0, 0
void blendSse2(const uint32_t* src, uint32_t* dst, int n) {
    int i = 0;
    ZE_BLIT_BODY(__m128i, _mm, 128)
    blendScalar(src + i, dst + i, n - i);
}
#undef STEP
#undef SET16

#define STEP 8
#define SET16 -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0
__attribute__((target("avx2"))) void blendAvx2(const uint32_t* src, uint32_t* dst, int n) {
    int i = 0;
    // Unpacking and packing both stay within 128-bit halves, so the pixels come back in their
    // original order without a permute.
    ZE_BLIT_BODY(__m256i, _mm256, 256)
    if (i < n) {
        // The last pixels in one more step, the lanes beyond the row neither read nor written.
        const __m256i lanes = firstLanes(n - i);
        __m256i sp = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), lanes);
        // Lanes past the row load as zero; the store's mask keeps their results out of memory.
        __m256i dp = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), lanes);
        ZE_BLIT_MIX(__m256i, _mm256, 256, sp, dp, r)
        _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), lanes, r);
    }
}
#undef STEP
#undef SET16

// The same on 16-bit lanes, eight pixels at a time (`sr`, `sg`, `sb` already times a / 255).
__attribute__((target("avx2"))) void fillAvx2(uint32_t sr, uint32_t sg, uint32_t sb, uint32_t a,
                                              uint32_t* dst, int n) {
    const __m256i zero = _mm256_setzero_si256();
    // Lanes of one pixel, low to high: B, G, R, top.
    const __m256i sv = _mm256_set1_epi64x(static_cast<long long>(
        (static_cast<uint64_t>(sr) << 32) | (static_cast<uint64_t>(sg) << 16) | sb));
    const __m256i iav = _mm256_set1_epi16(static_cast<short>(255 - a));
    const __m256i one = _mm256_set1_epi16(1);
    // Clears the fourth lane of each pixel, which makes the top byte 0 as in fillPixel.
    const __m256i colourLanes = _mm256_set1_epi64x(0x0000ffffffffffffll);
    // Shared by the full steps and the masked last one, so both use the same arithmetic.
    auto step = [&](__m256i dp) __attribute__((always_inline, target("avx2"))) {
        // mul255 on 16-bit lanes. The largest product is 65025, and 65025 + 1 + 254 = 65280 still
        // fits when read as unsigned, so the shifts have to be logical ones.
        __m256i plo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(dp, zero), iav);
        __m256i phi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(dp, zero), iav);
        plo = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(plo, one), _mm256_srli_epi16(plo, 8)), 8);
        phi = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(phi, one), _mm256_srli_epi16(phi, 8)), 8);
        plo = _mm256_and_si256(_mm256_add_epi16(plo, sv), colourLanes);
        phi = _mm256_and_si256(_mm256_add_epi16(phi, sv), colourLanes);
        return _mm256_packus_epi16(plo, phi);
    };
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), step(dp));
    }
    if (i < n) {
        const __m256i lanes = firstLanes(n - i);
        __m256i dp = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), lanes);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), lanes, step(dp));
    }
}

// The processor is asked once, on the first call; later calls read the stored answer, which suits
// a check made for each row.
bool hasAvx2() {
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
}
void kBlend(const uint32_t* src, uint32_t* dst, int n) {
    if (hasAvx2())
        blendAvx2(src, dst, n);
    else
        blendSse2(src, dst, n);
}
void kCopy(const uint32_t* src, uint32_t* dst, int n) {
    if (hasAvx2())
        copyAvx2(src, dst, n);
    else
        copySse2(src, dst, n);
}

#else

// The same names as the x86 wrappers, so the public functions need no condition of their own.
const auto kBlend = blendScalar;
const auto kCopy = copyScalar;

#endif

}  // namespace

// Both rows must hold `n` pixels; no vector alignment is needed, and `n` of zero or less writes
// nothing.
void blendRow(const uint32_t* src, uint32_t* dst, int n) {
    kBlend(src, dst, n);
}

// Source alpha is ignored, so even a fully clear pixel overwrites: 0x00112233 is written as
// 0xff332211.
void copyRow(const uint32_t* src, uint32_t* dst, int n) {
    kCopy(src, dst, n);
}

// The source products are the same for the whole row, so they are worked out once here. White at
// alpha 128 over black gives 0x00808080. Alpha 0 keeps the colours but still writes the row,
// clearing the top bytes, so skipping it would change the output.
void fillRow(uint32_t src, uint32_t* dst, int n) {
    const uint32_t a = src >> 24;
    const uint32_t sr = mul255(src & 0xffu, a), sg = mul255((src >> 8) & 0xffu, a),
                   sb = mul255((src >> 16) & 0xffu, a);
#ifdef ZE_BLIT_X86
    if (hasAvx2()) {
        fillAvx2(sr, sg, sb, a, dst, n);
        return;
    }
#endif
    // Also the path for x86 processors without AVX2, as fills have no SSE2 form.
    for (int i = 0; i < n; ++i) dst[i] = fillPixel(sr, sg, sb, a, dst[i]);
}

}  // namespace ze::blit
