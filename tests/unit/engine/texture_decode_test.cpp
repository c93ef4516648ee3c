// Pictures from outside: only PNG and JPEG of a sane size are decoded.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture2D.h"
#include "tests/support/Files.h"

namespace {

std::vector<unsigned char> pictureBytes(int w, int h, bool jpeg) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 10, 200, 30, 255));
    std::vector<unsigned char> out(1 << 16);
    SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
    if (jpeg)
        IMG_SaveJPG_RW(s, rw, 0, 90);
    else
        IMG_SavePNG_RW(s, rw, 0);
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
        unsigned char* p = &huge[16 + 4 * i];
        p[0] = 0x00, p[1] = 0x01, p[2] = 0x86, p[3] = 0xA0;
    }
    // Keep the header chunk's checksum right, so that only the size is wrong.
    uLong crc = crc32(0L, &huge[12], 17);
    for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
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
    const std::string oldRoot = files->getResourceRoot();
    const std::vector<std::string> oldPaths = files->getSearchPaths();
    files->setResourceRoot(dir.path());
    files->setSearchPaths({});
    ze::TextureCache* cache = ze::TextureCache::getInstance();
    cache->removeAllTextures();

    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i) {
        std::string name = "p" + std::to_string(i) + (i % 3 ? ".png" : ".jpg");
        std::vector<unsigned char> bytes = pictureBytes(2 + i, 1 + i % 5, i % 3 == 0);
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
    EXPECT_EQ(cache->count(), names.size());
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        ze::Texture2D* t = cache->textureForKey(names[i]);
        ASSERT_NE(t, nullptr) << names[i];
        EXPECT_EQ(t->getPixelsWide(), 2 + i) << names[i];
        EXPECT_EQ(t->getPixelsHigh(), 1 + i % 5) << names[i];
        EXPECT_EQ(cache->addImage(names[i]), t) << names[i];
    }
    EXPECT_EQ(cache->textureForKey("broken.png"), nullptr);

    cache->removeAllTextures();
    files->setResourceRoot(oldRoot);
    files->setSearchPaths(oldPaths);
    ze::AutoreleasePool::getInstance()->clear();
}

}  // namespace
