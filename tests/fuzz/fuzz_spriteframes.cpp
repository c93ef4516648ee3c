// Sprite-frame lists: the list is written to a file and loaded by SpriteFrameCache (formats
// 0 to 3, aliases), once with the texture the list names (or its own name with ".png"; a
// 128 x 128 "sheet.png" lies beside it) and once onto a given 128 x 128 sheet. Every frame and
// alias is then looked up, a few are drawn as sprites, and the frames are removed by name and
// by file. The same bytes also go through addSpriteFramesWithDictionary.

#include <SDL.h>
#include <SDL_image.h>

#include <string>
#include <vector>

#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture2D.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The picture beside the list, for lists that name "sheet.png" or none.
void writeSheetPicture() {
    static const bool written = [] {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 128, 128, 32, SDL_PIXELFORMAT_RGBA32);
        if (!s) std::abort();
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 60, 90, 255));
        std::string path = fuzz::scratchDir() + "/sheet.png";
        if (IMG_SavePNG(s, path.c_str()) != 0) std::abort();
        SDL_FreeSurface(s);
        return true;
    }();
    (void)written;
}

ze::Texture2D* sheet() {
    static ze::Texture2D* texture = [] {
        ze::Texture2D* t = ze::Texture2D::createEmpty(128, 128);
        if (!t) std::abort();
        t->retain();
        return t;
    }();
    return texture;
}

// Frame names and aliases as the list spells them (read from the parsed list itself).
std::vector<std::string> namesIn(ze::Dictionary* list) {
    std::vector<std::string> names;
    auto* frames = list ? list->get<ze::Dictionary>("frames") : nullptr;
    if (!frames) return names;
    for (const auto& [name, value] : *frames) {
        names.push_back(name);
        auto* entry = dynamic_cast<ze::Dictionary*>(value.get());
        auto* aliases = entry ? entry->get<ze::Array>("aliases") : nullptr;
        for (size_t i = 0; aliases && i < aliases->count() && names.size() < 256; ++i)
            if (auto* s = aliases->at<ze::String>(i)) names.push_back(s->getString());
        if (names.size() >= 256) break;
    }
    return names;
}

double useFrames(const std::vector<std::string>& names) {
    ze::SpriteFrameCache* cache = ze::SpriteFrameCache::getInstance();
    double sum = static_cast<double>(cache->count());
    int drawn = 0;
    for (const std::string& name : names) {
        ze::SpriteFrame* frame = cache->findSpriteFrame(name);
        if (!frame) continue;
        const ze::Rect& r = frame->getRect();
        sum += r.origin.x + r.size.width + frame->getOriginalSize().height + frame->getOffset().x;
        if (drawn < 4) {
            if (ze::Sprite* sprite = ze::Sprite::createWithSpriteFrameName(name)) {
                sprite->setPosition(ze::Vec2(32, 32));
                sprite->visit(fuzz::offscreen(), ze::AffineTransform::identity());
                ++drawn;
            }
        }
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::scratchDir() + "/sheet.plist";
    writeSheetPicture();
    fuzz::writeFile(path, data, size);
    {
        ze::RefPtr<ze::Dictionary> list =
            ze::FileUtils::getInstance()->createDictionaryWithContentsOfString(
                fuzz::text(data, size));
        std::vector<std::string> names = namesIn(list.get());
        ze::SpriteFrameCache* cache = ze::SpriteFrameCache::getInstance();

        cache->addSpriteFramesWithFile(path);
        fuzz::keep(useFrames(names));
        cache->removeSpriteFramesFromFile(path);

        cache->addSpriteFramesWithFile(path, sheet());
        fuzz::keep(useFrames(names));
        for (size_t i = 0; i < names.size(); i += 2) cache->removeSpriteFrameByName(names[i]);
        fuzz::keep(useFrames(names));
        cache->removeSpriteFramesFromFile(path);
        cache->removeSpriteFrames();

        cache->addSpriteFramesWithDictionary(list.get(), sheet());
        fuzz::keep(useFrames(names));
        cache->removeUnusedSpriteFrames();
        ze::SpriteFrameCache::destroyInstance();
    }
    fuzz::endFrame();
    return 0;
}
