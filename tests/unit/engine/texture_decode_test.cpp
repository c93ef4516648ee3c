// Pictures from outside: only PNG and JPEG of a sane size are decoded.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/PngFile.h"
#include "engine/render/Texture2D.h"
#include "tests/support/Files.h"

namespace {

// Builds pictures in memory or in temporary folders and checks which of them become textures, and
// with what size or pixels. Some bytes come from SDL_image's own encoders. Others are PNGs
// assembled chunk by chunk, so that a test can leave out the mark, spoil one checksum or cut the
// end off. Decoded pixels are compared with what SDL_image makes of the unspoilt bytes. The
// FileUtils and texture cache used here are shared, so a test that redirects the resource root
// saves the old value first and puts it back at the end.
std::vector<unsigned char> pictureBytes(int w, int h, bool jpeg) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 10, 200, 30, 255));
    // The memory stream cannot grow, so 64 KiB is the ceiling for an encoded picture; the
    // one-colour pictures asked for here, at most 25 x 5, stay far below it.
    std::vector<unsigned char> out(1 << 16);
    SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
    if (jpeg)
        IMG_SaveJPG_RW(s, rw, 0, 90);
    else
        IMG_SavePNG_RW(s, rw, 0);
    // The write position is the encoded length. It can still be asked because the savers were
    // passed 0 and left the stream open, and it must be read before the close.
    out.resize(static_cast<size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return out;
}

TEST(TextureDecode, OnlySaneSizedPngAndJpeg) {
    std::vector<unsigned char> good = pictureBytes(3, 2, false);
    ASSERT_GT(good.size(), 24u);

    std::vector<unsigned char> huge = good;  // IHDR claims 100000 x 100000
    for (int i = 0; i < 2; ++i) {
        // The width starts at byte 16, after the 8-byte signature and the chunk's length and type;
        // the height follows at byte 20.
        unsigned char* p = &huge[16 + 4 * i];
        // Highest byte first: 0x000186A0 = 65536 + 134 * 256 + 160 = 100000.
        p[0] = 0x00, p[1] = 0x01, p[2] = 0x86, p[3] = 0xA0;
    }
    // Keep the header chunk's checksum right, so that only the size is wrong.
    uLong crc = crc32(0L, &huge[12], 17);
    // The checksum covers 17 bytes from byte 12 (4 of type, 13 of header data), so it is stored at
    // bytes 29 to 32, highest byte first.
    for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    // Twenty bytes end right after the width, in the middle of the header chunk.
    std::vector<unsigned char> truncated(good.begin(), good.begin() + 20);
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>";
    const std::string gif = "GIF89a\x10\x27\x10\x27\x00\x00\x00,";
    const std::string bmp = "BM\x3a\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00";

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        bool decodes;
    };
    const std::vector<Case> cases = {
        {"small PNG", good, true},
        {"small JPEG", pictureBytes(3, 2, true), true},
        {"PNG claiming 100000 x 100000", huge, false},
        {"truncated PNG", truncated, false},
        {"SVG", {svg.begin(), svg.end()}, false},
        {"GIF", {gif.begin(), gif.end()}, false},
        {"BMP", {bmp.begin(), bmp.end()}, false},
    };
    for (const Case& c : cases) {
        ze::Texture2D* t = ze::Texture2D::createWithImageData(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(t != nullptr, c.decodes) << c.what;
        // Both pictures that decode were made 3 x 2, so one pair of sizes serves every case that
        // gets here.
        if (t) {
            EXPECT_EQ(t->getPixelsWide(), 3);
            EXPECT_EQ(t->getPixelsHigh(), 2);
        }
    }
    ze::AutoreleasePool::getInstance()->clear();
}

// Several pictures at once are decoded on worker threads: every one that decodes lands in the
// cache with its own size (once, however often it is named), a broken one is left out, and a
// later addImage answers the cached texture.
TEST(TextureDecode, PreloadDecodesEveryPictureOnWorkers) {
    testsupport::TempDir dir("ztexture");
    ASSERT_FALSE(dir.path().empty());
    ze::FileUtils* files = ze::FileUtils::getInstance();
    // Kept so that later tests do not go on looking for their files in this test's folder.
    const std::string oldRoot = files->getResourceRoot();
    const std::vector<std::string> oldPaths = files->getSearchPaths();
    files->setResourceRoot(dir.path());
    files->setSearchPaths({});
    ze::TextureCache* cache = ze::TextureCache::getInstance();
    // The count below is compared exactly, so nothing may be left in the cache from before.
    cache->removeAllTextures();

    std::vector<std::string> names;
    // Every third picture is a JPEG, which makes 8 JPEGs and 16 PNGs. The width 2 + i differs for
    // each, so a picture filed under another's name shows up: p7.png is 9 x 3.
    for (int i = 0; i < 24; ++i) {
        std::string name = "p" + std::to_string(i) + (i % 3 ? ".png" : ".jpg");
        std::vector<unsigned char> bytes = pictureBytes(2 + i, 1 + i % 5, i % 3 == 0);
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the preload reads it.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        names.push_back(name);
    }
    std::ofstream(dir / "broken.png") << "not a picture";
    std::vector<std::string> asked = names;
    asked.push_back("broken.png");
    asked.push_back("missing.png");
    asked.push_back(names[5]);  // named twice

    cache->preloadImages(asked);
    // 27 names were asked for, but the broken file, the missing one and the repeated p5.png add
    // nothing to the 24.
    EXPECT_EQ(cache->count(), names.size());
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        ze::Texture2D* t = cache->textureForKey(names[i]);
        ASSERT_NE(t, nullptr) << names[i];
        EXPECT_EQ(t->getPixelsWide(), 2 + i) << names[i];
        EXPECT_EQ(t->getPixelsHigh(), 1 + i % 5) << names[i];
        // The same pointer, not merely an equal picture: a second decode would give another
        // texture.
        EXPECT_EQ(cache->addImage(names[i]), t) << names[i];
    }
    EXPECT_EQ(cache->textureForKey("broken.png"), nullptr);

    // The textures are keyed by names that mean files in the temporary folder, so they go before
    // the old root returns.
    cache->removeAllTextures();
    files->setResourceRoot(oldRoot);
    files->setSearchPaths(oldPaths);
    ze::AutoreleasePool::getInstance()->clear();
}

// A PNG written chunk by chunk as the art generator writes it: unfiltered rows, optionally
// the build's mark right after the header.
struct PngSpec {
    int colourType = 6;  // 6 RGBA, 2 RGB, 3 palette (with a transparency chunk)
    bool marked = true;
};

// Appends the value highest byte first, as PNG stores its numbers: 5 becomes 0, 0, 0, 5.
void putBe32(std::vector<unsigned char>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

void putChunk(std::vector<unsigned char>& out, const char* type,
              const std::vector<unsigned char>& data) {
    putBe32(out, static_cast<uint32_t>(data.size()));
    // Taken after the length field, because the checksum covers the type and the data but not the
    // length.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The 4 is the type, so even the empty IEND chunk has four bytes to sum.
    putBe32(out, static_cast<uint32_t>(crc32(0L, &out[start], static_cast<uInt>(data.size() + 4))));
}

constexpr int kW = 5, kH = 4;

std::vector<unsigned char> buildPng(const PngSpec& spec) {
    const int channels = spec.colourType == 6 ? 4 : spec.colourType == 2 ? 3 : 1;
    std::vector<unsigned char> rows;
    for (int y = 0; y < kH; ++y) {
        // Each row opens with its filter type, 0 for none; an RGBA row is thus 1 + 5 * 4 = 21
        // bytes.
        rows.push_back(0);
        // Palette indexes (x + y) % 3 stay within the three entries written below. Otherwise every
        // channel varies, alpha included: x = 2, y = 1, c = 3 gives 340 % 256 = 84.
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < channels; ++c)
                rows.push_back(static_cast<unsigned char>(
                    channels == 1 ? (x + y) % 3 : (x * 50 + y * 30 + c * 70) % 256));
    }
    uLongf zlen = compressBound(static_cast<uLong>(rows.size()));
    std::vector<unsigned char> z(zlen);
    compress2(z.data(), &zlen, rows.data(), static_cast<uLong>(rows.size()), 9);
    // compress2 has replaced the upper bound in zlen with the real length, so this drops the
    // unused tail.
    z.resize(zlen);

    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<unsigned char> ihdr;
    putBe32(ihdr, kW);
    putBe32(ihdr, kH);
    // Bit depth 8, the colour type, then compression, filter and interlace methods, all 0.
    for (int b : {8, spec.colourType, 0, 0, 0}) ihdr.push_back(static_cast<unsigned char>(b));
    putChunk(out, "IHDR", ihdr);
    if (spec.marked)
        putChunk(out, ze::kBuildPngChunk,
                 {ze::kBuildPngMark, ze::kBuildPngMark + std::strlen(ze::kBuildPngMark)});
    if (spec.colourType == 3) {
        putChunk(out, "PLTE", {200, 10, 10, 10, 200, 10, 10, 10, 200});
        // One alpha for each palette entry, in order: opaque, half transparent, fully transparent.
        // Both palette chunks have to come before the image data.
        putChunk(out, "tRNS", {255, 128, 0});
    }
    putChunk(out, "IDAT", z);
    putChunk(out, "IEND", {});
    return out;
}

// The image data's chunk checksum, spoilt.
std::vector<unsigned char> withBadChecksum(std::vector<unsigned char> png) {
    // Walks from chunk to chunk, starting after the signature. The 12 is what surrounds the data:
    // length, type and checksum, so the 13-byte header at 8 leads on to 33.
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t len = (uint32_t(png[at]) << 24) | (uint32_t(png[at + 1]) << 16) |
                       (uint32_t(png[at + 2]) << 8) | png[at + 3];
        // The first checksum byte lies just past the data. XOR with a non-zero value is sure to
        // change it, while the compressed pixels stay intact for a decoder that does not check.
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) png[at + 8 + len] ^= 0x5A;
        at += 12 + len;
    }
    return png;
}

std::vector<unsigned char> pixelsOf(SDL_Surface* s) {
    std::vector<unsigned char> out;
    // A null surface gives an empty result. Rows are copied one at a time because the pitch may be
    // wider than the w * 4 bytes of pixels.
    for (int y = 0; s && y < s->h; ++y) {
        const auto* row = static_cast<const unsigned char*>(s->pixels) + y * s->pitch;
        out.insert(out.end(), row, row + s->w * 4);
    }
    return out;
}

// What SDL_image makes of a picture, as RGBA.
std::vector<unsigned char> referencePixels(const std::vector<unsigned char>& png) {
    // The final 1 hands the stream to SDL_image, which closes it whether or not the load succeeds.
    SDL_Surface* raw = IMG_Load_RW(SDL_RWFromConstMem(png.data(), static_cast<int>(png.size())), 1);
    SDL_Surface* s = raw ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (raw) SDL_FreeSurface(raw);
    std::vector<unsigned char> out = pixelsOf(s);
    if (s) SDL_FreeSurface(s);
    return out;
}

// Checksums are skipped only for a marked PNG in the resource folder, and such a picture
// decodes to the same pixels as through the general decoder; a spoilt checksum anywhere else
// (outside the folder, unmarked, or from memory) still refuses the picture.
TEST(TextureDecode, ChecksumsSkippedOnlyForMarkedPicturesInTheResourceFolder) {
    testsupport::TempDir root("zresources");
    testsupport::TempDir elsewhere("zelsewhere");
    ASSERT_FALSE(root.path().empty());
    ASSERT_FALSE(elsewhere.path().empty());
    ze::FileUtils* files = ze::FileUtils::getInstance();
    const std::string oldRoot = files->getResourceRoot();
    files->setResourceRoot(root.path());
    std::filesystem::create_directories(root / "xhdpi");

    struct Case {
        const char* what;
        PngSpec spec;
        // Whether the IDAT checksum is altered before the file is written.
        bool spoilt;
        bool inRoot;
        bool decodes;
    };
    const std::vector<Case> cases = {
        {"marked RGBA in the folder", {6, true}, false, true, true},
        {"marked RGB in the folder", {2, true}, false, true, true},
        {"marked palette in the folder", {3, true}, false, true, true},
        {"marked RGBA in the folder, spoilt checksum", {6, true}, true, true, true},
        {"marked palette in the folder, spoilt checksum", {3, true}, true, true, true},
        {"marked RGBA elsewhere, spoilt checksum", {6, true}, true, false, false},
        {"unmarked RGBA in the folder, spoilt checksum", {6, false}, true, true, false},
        {"unmarked RGBA in the folder", {6, false}, false, true, true},
    };
    // Numbers the files, so that no case finds a picture written by an earlier one.
    int n = 0;
    for (const Case& c : cases) {
        const std::vector<unsigned char> good = buildPng(c.spec);
        const std::vector<unsigned char> bytes = c.spoilt ? withBadChecksum(good) : good;
        const std::string path =
            (c.inRoot ? root / "xhdpi" : elsewhere.path()) + "/p" + std::to_string(n++) + ".png";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        ze::Texture2D* t = ze::Texture2D::createWithFile(path);
        EXPECT_EQ(t != nullptr, c.decodes) << c.what;
        if (!t) continue;
        // Made from the unspoilt bytes, since SDL_image would refuse the spoilt ones; a picture
        // with a bad checksum must still show these pixels.
        const std::vector<unsigned char> expected = referencePixels(good);
        // 5 * 4 * 4 = 80 bytes. Without this check a failed reference and a missing surface would
        // both be empty and compare equal.
        ASSERT_EQ(expected.size(), size_t(kW * kH * 4)) << c.what;
        EXPECT_EQ(pixelsOf(t->getSurface()), expected) << c.what;
    }
    // From memory, as an embedded texture arrives, a spoilt checksum is refused however marked.
    const std::vector<unsigned char> spoilt = withBadChecksum(buildPng({6, true}));
    EXPECT_EQ(ze::Texture2D::createWithImageData(spoilt.data(), spoilt.size()), nullptr);
    // A marked picture cut short in the folder is refused, not read past its end.
    std::vector<unsigned char> cut = buildPng({6, true});
    // The 20 bytes are the whole IEND chunk (12), the IDAT checksum (4) and the last 4 bytes of
    // compressed data, so IDAT claims more than the file holds.
    cut.resize(cut.size() - 20);
    const std::string cutPath = root / "xhdpi" + "/cut.png";
    std::ofstream(cutPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(cut.data()), static_cast<long>(cut.size()));
    EXPECT_EQ(ze::Texture2D::createWithFile(cutPath), nullptr);

    files->setResourceRoot(oldRoot);
    ze::AutoreleasePool::getInstance()->clear();
}

TEST(TextureDecode, InsideFolderTakesWholeNamesOnly) {
    testsupport::TempDir dir("zfolder");
    // "res" is also the start of "resources", so a plain comparison of leading text would take the
    // second folder for part of the first.
    std::filesystem::create_directories(dir / "res/sub");
    std::filesystem::create_directories(dir / "resources");
    for (const char* f : {"res/sub/a.png", "resources/b.png", "c.png"})
        std::ofstream(dir / f) << "x";
    EXPECT_TRUE(ze::isInsideFolder(dir / "res/sub/a.png", dir / "res"));
    // The dots are resolved and a trailing slash on the folder makes no difference.
    EXPECT_TRUE(ze::isInsideFolder(dir / "res/sub/../sub/a.png", dir / "res/"));
    EXPECT_FALSE(ze::isInsideFolder(dir / "resources/b.png", dir / "res"));
    // Starts with the folder's name but leads out of it again.
    EXPECT_FALSE(ze::isInsideFolder(dir / "res/../c.png", dir / "res"));
    EXPECT_FALSE(ze::isInsideFolder(dir / "res", dir / "res"));
    // This file was never created: a path that does not exist counts as outside, even though its
    // folder is inside.
    EXPECT_FALSE(ze::isInsideFolder(dir / "res/sub/missing.png", dir / "res"));
    EXPECT_FALSE(ze::isInsideFolder(dir / "c.png", ""));
}

}  // namespace
