// The sheets the art generator writes are encoded for a fast load: every row unfiltered, so
// the decoder only inflates, and marked as the build's right after the header, so that the
// game reads them without checking their checksums. A sheet decodes to exactly the scanlines
// it stores.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/PngFile.h"
#include "generated_resources.h"

namespace {

namespace fs = std::filesystem;
using generated::readFile;
using generated::resourcesRoot;

// Each name is read as xhdpi/<name>.png under the resources root; a missing picture fails an
// ASSERT and ends the test before the names after it.
const char* const kSheets[] = {"UI",   "UI2",  "UI3",   "UI4",    "UI5",
                               "shop", "help", "fruit", "fruit2", "fruit3"};

// Reads through unsigned char so that bytes above 127 are not sign-extended. The caller must make
// sure four bytes exist at `at`; 00 00 08 00 gives 2048.
uint32_t be32(const std::string& s, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data() + at);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// An empty error means that scanlines holds exactly height rows; the other fields may be partly
// filled when parsing fails.
struct Png {
    uint32_t width = 0, height = 0;
    int colourType = -1;
    std::string secondChunk;  // the type of the chunk after the header
    std::string secondChunkData;
    std::vector<unsigned char> scanlines;  // inflated image data, one filter byte a row
    std::string error;
};

// Walks the chunks once, gathering the compressed image data, and inflates it at the end. Chunk
// checksums are skipped over, not compared.
Png parsePng(const std::string& bytes) {
    Png png;
    if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        png.error = "no PNG signature";
        return png;
    }
    std::string idat;
    // A chunk takes 12 bytes besides its data: length, type and checksum, 4 each.
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint32_t len = be32(bytes, at);
        const std::string type = bytes.substr(at + 4, 4);
        if (at + 12 + len > bytes.size()) {
            png.error = "truncated chunk " + type;
            return png;
        }
        if (type == "IHDR") {
            png.width = be32(bytes, at + 8);
            png.height = be32(bytes, at + 12);
            // The chunk's data starts at +8: width and height take 8 bytes, the bit depth one, so
            // the colour type is at +17.
            png.colourType = static_cast<unsigned char>(bytes[at + 17]);
        } else if (at == 33) {
            // The header chunk ends at 8 (signature) + 12 + 13 (its data) = 33, where the second
            // chunk starts.
            png.secondChunk = type;
            png.secondChunkData = bytes.substr(at + 8, len);
        }
        if (type == "IDAT") {
            // One zlib stream may be split over several IDAT chunks, so they are joined before
            // inflating.
            idat += bytes.substr(at + 8, len);
        }
        at += 12 + len;
    }
    const int channels = png.colourType == 6 ? 4 : png.colourType == 2 ? 3 : 1;
    // Assumes 8 bits per channel: a 2 x 3 RGBA picture needs (2 * 4 + 1) * 3 = 27 bytes.
    uLongf size = static_cast<uLongf>((png.width * channels + 1) * png.height);
    png.scanlines.resize(size);
    // uncompress fails if the data outgrows the buffer and sets size to the length written, so the
    // comparison below catches data that is too short.
    if (uncompress(png.scanlines.data(), &size, reinterpret_cast<const Bytef*>(idat.data()),
                   static_cast<uLong>(idat.size())) != Z_OK ||
        size != png.scanlines.size())
        png.error = "image data does not inflate to its rows";
    return png;
}

TEST(GeneratedPng, SheetsAreMarkedUnfilteredAndDecodeToTheirScanlines) {
    const fs::path root = resourcesRoot();
    ASSERT_FALSE(root.empty()) << "ZESTORIA_RESOURCES not set";
    for (const char* sheet : kSheets) {
        SCOPED_TRACE(sheet);
        const fs::path path = root / "xhdpi" / (std::string(sheet) + ".png");
        std::string bytes;
        ASSERT_TRUE(readFile(path, &bytes)) << path;
        const Png png = parsePng(bytes);
        ASSERT_TRUE(png.error.empty()) << png.error;
        // Fatal because the stride below counts four bytes a pixel.
        ASSERT_EQ(png.colourType, 6) << "sheets keep their alpha";
        EXPECT_EQ(png.secondChunk, ze::kBuildPngChunk);
        EXPECT_EQ(png.secondChunkData, ze::kBuildPngMark);
        const size_t stride = png.width * 4 + 1;
        int filtered = 0;
        // The first byte of a row is its filter type; 0 means none.
        for (uint32_t y = 0; y < png.height; ++y) filtered += png.scanlines[y * stride] != 0;
        EXPECT_EQ(filtered, 0) << "rows with a filter, of " << png.height;

        SDL_Surface* raw = IMG_Load(path.c_str());
        ASSERT_NE(raw, nullptr) << IMG_GetError();
        // RGBA32 puts the bytes in R, G, B, A order on any platform, as PNG stores them.
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(static_cast<uint32_t>(s->w), png.width);
        ASSERT_EQ(static_cast<uint32_t>(s->h), png.height);
        long differing = 0;
        for (uint32_t y = 0; y < png.height; ++y) {
            // Surface rows may be padded, so they are stepped by pitch, while stored rows are
            // stepped by stride, skipping the filter byte.
            const auto* decoded = static_cast<const unsigned char*>(s->pixels) + y * s->pitch;
            const unsigned char* stored = &png.scanlines[y * stride + 1];
            for (uint32_t i = 0; i < png.width * 4; ++i) differing += decoded[i] != stored[i];
        }
        SDL_FreeSurface(s);
        EXPECT_EQ(differing, 0) << "bytes that decode differently from the stored rows";
    }
}

}  // namespace
