/*
 * Loads property lists that cut textures into named sprite frames, and serves the frames by name
 * or alias. A load resolves the list to a full path, returns early if that path is recorded, picks
 * a texture, then turns each entry into a FrameInfo and that into a SpriteFrame kept in m_frames.
 * Unusable entries are skipped without failing the list. m_aliases maps an alias to a frame name,
 * not to a frame, so an alias lookup takes a second step through m_frames. getInstance also
 * installs the lookup that SpriteFrame uses, and destroyInstance takes it out again.
 */
#include "engine/sprites/SpriteFrameCache.h"

#include <cmath>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/ReportOnce.h"
#include "engine/base/Value.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PlistGeometry.h"
#include "engine/render/Texture2D.h"

namespace ze {

namespace {

SpriteFrameCache* s_instance = nullptr;

// Goes through findSpriteFrame rather than getSpriteFrameByName, so a miss here is not logged by
// the cache.
SpriteFrame* lookupForSprites(const std::string& name) {
    return SpriteFrameCache::getInstance()->findSpriteFrame(name);
}

std::string stringOf(Dictionary* d, const char* key) {
    return d->stringForKey(key);
}

// Reports whether the text under the key parsed; readFrame turns a false into a skipped entry.
bool rectOf(Dictionary* d, const char* key, Rect* out) {
    return parsePlistRect(stringOf(d, key), out);
}

bool pointOf(Dictionary* d, const char* key, Vec2* out) {
    return parsePlistPoint(stringOf(d, key), out);
}

bool sizeOf(Dictionary* d, const char* key, Size* out) {
    return parsePlistSize(stringOf(d, key), out);
}

// One frame's geometry in any format; false when the entry is unusable.
struct FrameInfo {
    // The size is that of the upright sprite even when rotated is set; fitsTexture swaps the
    // sides.
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size original;
    // A negative x stands for no anchor given, and the loaders then leave the frame's anchor
    // untouched.
    Vec2 anchor{-1, -1};
    std::vector<std::string> aliases;
};

// Fills info by the rules of the list's format and returns whether the entry can be used. Optional
// text keys may be absent, but one that is present and does not parse rejects the frame. The
// anchor is the exception: if unreadable, it just stays unset.
bool readFrame(Dictionary* d, int format, const std::string& name, const std::string& where,
               FrameInfo* info) {
    bool ok = true;
    switch (format) {
        // Format 0 holds plain numbers, so ok stays true here and bad rects are left to the check
        // after the switch.
        case 0: {
            info->rect = Rect(static_cast<float>(d->numberForKey("x")),
                              static_cast<float>(d->numberForKey("y")),
                              static_cast<float>(d->numberForKey("width")),
                              static_cast<float>(d->numberForKey("height")));
            info->offset = Vec2(static_cast<float>(d->numberForKey("offsetX")),
                                static_cast<float>(d->numberForKey("offsetY")));
            // The sign is dropped, so a stored width of -64 gives 64.
            info->original = Size(std::fabs(static_cast<float>(d->numberForKey("originalWidth"))),
                                  std::fabs(static_cast<float>(d->numberForKey("originalHeight"))));
            break;
        }
        case 1:
        // Both formats share these keys; only format 2 has its rotation flag read.
        case 2: {
            ok = rectOf(d, "frame", &info->rect);
            if (d->objectForKey("offset") && !pointOf(d, "offset", &info->offset)) ok = false;
            if (d->objectForKey("sourceSize") && !sizeOf(d, "sourceSize", &info->original))
                ok = false;
            if (format == 2) info->rotated = d->boolForKey("rotated");
            break;
        }
        case 3: {
            Rect textureRect;
            ok = rectOf(d, "textureRect", &textureRect);
            // The position comes from textureRect; so does the size, unless a spriteSize is given,
            // which then replaces it.
            Size spriteSize = textureRect.size;
            if (d->objectForKey("spriteSize") && !sizeOf(d, "spriteSize", &spriteSize)) ok = false;
            info->rect = Rect(textureRect.origin, spriteSize);
            if (d->objectForKey("spriteOffset") && !pointOf(d, "spriteOffset", &info->offset))
                ok = false;
            if (d->objectForKey("spriteSourceSize") &&
                !sizeOf(d, "spriteSourceSize", &info->original))
                ok = false;
            info->rotated = d->boolForKey("textureRotated");
            if (d->objectForKey("anchor")) {
                Vec2 a;
                if (pointOf(d, "anchor", &a)) info->anchor = a;
            }
            if (Array* aliases = d->get<Array>("aliases")) {
                for (size_t i = 0; i < aliases->count(); ++i)
                    if (String* s = aliases->at<String>(i)) info->aliases.push_back(s->getString());
            }
            break;
        }
        default:
            ok = false;
    }
    if (!ok) {
        ZLOGW("sprite frames %s: frame '%s' has unreadable geometry; skipped", where.c_str(),
              name.c_str());
        return false;
    }
    // Applies to all formats: a frame must have some area and must not begin before the texture's
    // origin.
    if (info->rect.size.width <= 0 || info->rect.size.height <= 0 || info->rect.origin.x < 0 ||
        info->rect.origin.y < 0) {
        ZLOGW("sprite frames %s: frame '%s' has an empty or negative rect; skipped", where.c_str(),
              name.c_str());
        return false;
    }
    // With no usable source size the frame counts as untrimmed: a 40 × 30 rect gets an original
    // size of 40 × 30.
    if (info->original.width <= 0 || info->original.height <= 0) info->original = info->rect.size;
    return true;
}

// A rotated frame lies on its side in the texture: 30 × 50 takes up 50 × 30 there, so with its
// origin at x = 10 it needs a texture 60 pixels wide. Half a pixel of slack allows for fractional
// rects. loadList only warns on false and still adds the frame.
bool fitsTexture(const FrameInfo& info, Texture2D* texture) {
    float w = info.rotated ? info.rect.size.height : info.rect.size.width;
    float h = info.rotated ? info.rect.size.width : info.rect.size.height;
    return info.rect.origin.x + w <= texture->getPixelsWide() + 0.5f &&
           info.rect.origin.y + h <= texture->getPixelsHigh() + 0.5f;
}

// The texture named by a list: relative to the list's folder first, then through the search
// paths; only inside the resources.
Texture2D* loadTextureNear(const std::string& listPath, const std::string& name) {
    if (name.empty()) return nullptr;
    std::string full = FileUtils::getInstance()->fullPathForReferencedFile(
        name, directoryOf(listPath), "sprite frames " + listPath);
    return full.empty() ? nullptr : TextureCache::getInstance()->addImage(full);
}

// Swaps the extension for .png, or appends it when the file name has none. A dot before the last
// slash belongs to a folder, so a.b/list becomes a.b/list.png, and a.b/list.plist gives the same.
std::string withPngExtension(const std::string& path) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ".png";
    return path.substr(0, dot) + ".png";
}

}  // namespace

SpriteFrameCache::SpriteFrameCache() = default;

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (!s_instance) {
        s_instance = new SpriteFrameCache();
        // Installed together with the instance, so sprites have this lookup only once something
        // has called getInstance.
        SpriteFrame::setLookup(&lookupForSprites);
    }
    return s_instance;
}

void SpriteFrameCache::destroyInstance() {
    if (!s_instance) return;
    // The lookup must go too: left in place, the next name looked up would create a new cache
    // through getInstance.
    SpriteFrame::setLookup(nullptr);
    delete s_instance;
    s_instance = nullptr;
}

// Gives the full path that m_loadedLists is keyed by, so two spellings that resolve to the same
// path count as one list. An absolute path bypasses the filename search and is only checked for
// existence. An empty result means not found.
std::string SpriteFrameCache::resolveList(const std::string& plist) const {
    FileUtils* fu = FileUtils::getInstance();
    if (fu->isAbsolutePath(plist)) return fu->isFileExist(plist) ? plist : std::string();
    return fu->fullPathForFilename(plist);
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    std::string full = resolveList(plist);
    return !full.empty() && m_loadedLists.count(full) > 0;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    return addSpriteFramesWithFile(plist, std::string());
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    std::string full = resolveList(plist);
    if (full.empty()) {
        ZLOGE("sprite frames: list '%s' not found", plist.c_str());
        return false;
    }
    // Tested before the texture, so a list already loaded succeeds even with a null texture, and
    // passing another texture does not rebuild its frames.
    if (m_loadedLists.count(full)) return true;
    if (!texture) {
        ZLOGE("sprite frames %s: no texture given", full.c_str());
        return false;
    }
    return loadList(full, texture, "");
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist,
                                               const std::string& textureFileName) {
    std::string full = resolveList(plist);
    if (full.empty()) {
        ZLOGE("sprite frames: list '%s' not found", plist.c_str());
        return false;
    }
    if (m_loadedLists.count(full)) return true;
    return loadList(full, nullptr, textureFileName);
}

bool SpriteFrameCache::loadList(const std::string& fullPath, Texture2D* texture,
                                const std::string& textureName) {
    RefPtr<Dictionary> dict =
        FileUtils::getInstance()->createDictionaryWithContentsOfFile(fullPath);
    if (!dict) {
        ZLOGE("sprite frames %s: not a readable property list", fullPath.c_str());
        return false;
    }
    if (!texture) {
        std::string metaName;
        if (Dictionary* meta = dict->get<Dictionary>("metadata")) {
            metaName = meta->stringForKey("textureFileName");
            if (metaName.empty()) metaName = meta->stringForKey("realTextureFileName");
        }
        if (!textureName.empty()) {
            texture = TextureCache::getInstance()->addImage(textureName);
            if (!texture)
                ZLOGW("sprite frames %s: texture '%s' not loadable; trying the list's own",
                      fullPath.c_str(), textureName.c_str());
        }
        if (!texture && !metaName.empty()) texture = loadTextureNear(fullPath, metaName);
        if (!texture && metaName.empty()) {
            std::string guess = withPngExtension(fullPath);
            texture = TextureCache::getInstance()->addImage(guess);
        }
        if (!texture) {
            ZLOGE("sprite frames %s: texture '%s' cannot be loaded", fullPath.c_str(),
                  (textureName.empty() ? metaName : textureName).c_str());
            return false;
        }
    }
    Dictionary* frames = dict->get<Dictionary>("frames");
    if (!frames) {
        ZLOGE("sprite frames %s: no 'frames' dictionary", fullPath.c_str());
        return false;
    }
    // A list without metadata is read as format 0.
    int format = 0;
    if (Dictionary* meta = dict->get<Dictionary>("metadata")) format = meta->intForKey("format");
    if (format < 0 || format > 3) {
        ZLOGE("sprite frames %s: format %d is not supported", fullPath.c_str(), format);
        return false;
    }
    size_t added = 0;
    for (const auto& [name, value] : *frames) {
        auto* entry = dynamic_cast<Dictionary*>(value.get());
        if (!entry) {
            ZLOGW("sprite frames %s: frame '%s' is not a dictionary; skipped", fullPath.c_str(),
                  name.c_str());
            continue;
        }
        FrameInfo info;
        if (!readFrame(entry, format, name, fullPath, &info)) continue;
        if (!fitsTexture(info, texture))
            ZLOGW("sprite frames %s: frame '%s' reaches outside its %dx%d texture",
                  fullPath.c_str(), name.c_str(), texture->getPixelsWide(),
                  texture->getPixelsHigh());
        SpriteFrame* frame =
            SpriteFrame::create(texture, info.rect, info.rotated, info.offset, info.original);
        if (!frame) continue;
        if (info.anchor.x >= 0) frame->setAnchorPoint(info.anchor);
        addSpriteFrame(frame, name);
        for (const std::string& alias : info.aliases) {
            // An alias equal to its own frame's name would do nothing, since findSpriteFrame tries
            // m_frames first.
            if (alias == name) continue;
            if (m_aliases.count(alias))
                ZLOGW("sprite frames %s: alias '%s' is already taken; replaced", fullPath.c_str(),
                      alias.c_str());
            m_aliases[alias] = name;
        }
        ++added;
    }
    // Recorded even if some entries were skipped, so a second load returns at once and does not
    // retry them.
    m_loadedLists.insert(fullPath);
    ZLOG("sprite frames %s: %zu frames", fullPath.c_str(), added);
    return true;
}

// The caller supplies the texture and nothing goes into m_loadedLists, so a repeated call builds
// the frames again and replaces the earlier ones. True means that a 'frames' dictionary was found,
// not that each entry was usable.
bool SpriteFrameCache::addSpriteFramesWithDictionary(Dictionary* dict, Texture2D* texture) {
    if (!dict || !texture) return false;
    Dictionary* frames = dict->get<Dictionary>("frames");
    if (!frames) return false;
    int format = 0;
    if (Dictionary* meta = dict->get<Dictionary>("metadata")) format = meta->intForKey("format");
    for (const auto& [name, value] : *frames) {
        auto* entry = dynamic_cast<Dictionary*>(value.get());
        FrameInfo info;
        if (!entry || !readFrame(entry, format, name, "(dictionary)", &info)) continue;
        SpriteFrame* frame =
            SpriteFrame::create(texture, info.rect, info.rotated, info.offset, info.original);
        if (!frame) continue;
        if (info.anchor.x >= 0) frame->setAnchorPoint(info.anchor);
        addSpriteFrame(frame, name);
        for (const std::string& alias : info.aliases)
            if (alias != name) m_aliases[alias] = name;
    }
    return true;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    // The name is written into the frame itself, so a frame added under two names carries the
    // later one.
    frame->setName(name);
    m_frames[name] = frame;
}

// A real frame name wins over an alias of the same text. The second search can fail, as an alias
// may outlast the frame it names; the result is then null.
SpriteFrame* SpriteFrameCache::findSpriteFrame(const std::string& name) const {
    auto it = m_frames.find(name);
    if (it != m_frames.end()) return it->second.get();
    auto alias = m_aliases.find(name);
    if (alias != m_aliases.end()) {
        it = m_frames.find(alias->second);
        if (it != m_frames.end()) return it->second.get();
    }
    return nullptr;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    SpriteFrame* frame = findSpriteFrame(name);
    // Only the log line depends on firstReport; the null result is the same for each miss.
    if (!frame && firstReport("sprite frame:" + name))
        ZLOGW("sprite frame '%s' not found", name.c_str());
    return frame;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    auto alias = m_aliases.find(name);
    if (alias != m_aliases.end()) {
        // Copied first, because erasing the entry destroys the string that alias->second refers
        // to.
        std::string target = alias->second;
        m_aliases.erase(alias);
        m_frames.erase(target);
    } else {
        m_frames.erase(name);
    }
    for (auto it = m_aliases.begin(); it != m_aliases.end();)
        it = it->second == name ? m_aliases.erase(it) : std::next(it);
}

// Reads the list again to learn its frame names, as the cache does not record which list a frame
// came from. Dropping the path from m_loadedLists lets the list be loaded anew.
void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    std::string full = resolveList(plist);
    if (full.empty()) return;
    RefPtr<Dictionary> dict = FileUtils::getInstance()->createDictionaryWithContentsOfFile(full);
    if (dict) {
        if (Dictionary* frames = dict->get<Dictionary>("frames"))
            for (const auto& entry : *frames) removeSpriteFrameByName(entry.first);
    }
    m_loadedLists.erase(full);
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture) {
    // Names are collected first, because removing inside the loop would erase from m_frames while
    // it is being walked.
    std::vector<std::string> names;
    for (const auto& [name, frame] : m_frames)
        if (frame->getTexture() == texture) names.push_back(name);
    for (const std::string& n : names) removeSpriteFrameByName(n);
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    std::vector<std::string> names;
    // A count of 1 means that only m_frames still holds the frame.
    for (const auto& [name, frame] : m_frames)
        if (frame->getReferenceCount() == 1) names.push_back(name);
    for (const std::string& n : names) removeSpriteFrameByName(n);
    // Which lists lost frames is not known, so all are forgotten. Otherwise
    // addSpriteFramesWithFile would return early and the removed frames could not come back that
    // way.
    if (!names.empty()) m_loadedLists.clear();
}

// Drops only the cache's own references: a frame that is retained elsewhere lives on but can no
// longer be found by name.
void SpriteFrameCache::removeSpriteFrames() {
    m_frames.clear();
    m_aliases.clear();
    m_loadedLists.clear();
}

}  // namespace ze
