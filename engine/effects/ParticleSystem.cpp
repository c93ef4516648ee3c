/*
 * Emits, moves and draws particles set up from a property list or by code. Loading goes from a
 * name to a full path, a parsed dictionary and then Settings, with a cache at each step so that
 * repeated effects skip the earlier work. Each update emits what is due, drops expired particles
 * and advances the rest; draw turns the survivors into quads of one batch. A particle's position
 * is kept relative to the node, and the node's place at its birth is stored beside it, which lets
 * all position types share one simulation.
 */
#include "engine/effects/ParticleSystem.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>

#include "engine/base/Log.h"
#include "engine/base/Redraw.h"
#include "engine/base/ReportOnce.h"
#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PlistGeometry.h"
#include "engine/platform/Random.h"
#include "engine/render/Texture2D.h"

namespace ze {

namespace {

constexpr float kDegToRad = 0.01745329251994329577f;
// Applies to counts from code and from files alike; setTotalParticles reserves memory for the full
// count at once, so the limit also bounds that.
constexpr unsigned kMaxParticles = 100000;
// A small compressed stream can expand enormously, so inflateData gives up beyond 64 MiB.
constexpr size_t kMaxImageBytes = 64u << 20;

// Effects draw from the engine's own source so that the game's seeded choices do not depend
// on how many particles were emitted.
float rnd() {
    return Random::effects()->nextMinus1To1();
}

float clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}

}  // namespace

namespace {

// What a system made of a file is set up with, without its dictionary.
struct FileSetup {
    // The settings include the texture, so a cached setup keeps it alive until the setup is
    // replaced or purged.
    ParticleSystem::Settings settings;
    unsigned totalParticles = 0;
    Vec2 position;
};

// One entry per full path. The dictionary stays valid when the search paths change, but the
// finished setup does not, because its texture was located through them.
struct CachedFile {
    RefPtr<Dictionary> dict;
    std::string directory;
    // Once a system was made of it, while the search paths that found its texture stay.
    std::shared_ptr<const FileSetup> system;
    // The lookup generation under which the setup was made; a different current one makes
    // initWithFile build it again.
    unsigned settingsGeneration = 0;
};

std::map<std::string, CachedFile>& fileCache() {
    static std::map<std::string, CachedFile> cache;
    return cache;
}

// Paths found for a particle file's name and for the textures the files name (each new effect
// would otherwise look through every search path again), kept while the search paths stay;
// names not found are looked for again.
struct FoundPaths {
    unsigned generation = 0;
    std::map<std::string, std::string> files;
    std::map<std::pair<std::string, std::string>, std::string> textures;  // (folder, name)
    // The generation is compared for equality only, so any change of it empties both maps.
    void follow(unsigned current) {
        if (generation == current) return;
        files.clear();
        textures.clear();
        generation = current;
    }
};

FoundPaths& foundPaths() {
    static FoundPaths paths;
    // Checked on each access, so paths found under earlier search paths are gone before the caller
    // sees the maps.
    paths.follow(FileUtils::getInstance()->getLookupGeneration());
    return paths;
}

bool isKnownFactor(int f) {
    // Besides the factors named in BlendFactor this admits 776, which is GL's
    // source-alpha-saturate.
    return f == 0 || f == 1 || (f >= 768 && f <= 776);
}

// Standard base64 (whitespace ignored); false on any other character.
bool decodeBase64(const std::string& in, std::string* out) {
    static const auto table = [] {
        std::array<int8_t, 256> t{};
        // -1 marks characters outside the alphabet; digit values run from 0 to 63.
        t.fill(-1);
        const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(a[i])] = static_cast<int8_t>(i);
        return t;
    }();
    out->clear();
    out->reserve(in.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    for (char ch : in) {
        auto c = static_cast<unsigned char>(ch);
        // Padding ends the data. Up to that point fewer than 8 bits may be left over, and they are
        // dropped.
        if (c == '=') break;
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        int v = table[c];
        if (v < 0) return false;
        // Each character adds 6 bits and a byte leaves as soon as 8 are waiting. For "TW", 19 and
        // 22 make 1238 in 12 bits; shifting off the lowest 4 gives 77, the letter M, and those 4
        // bits wait for the next character. Bits already written stay in acc, which is why the
        // output is masked.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out->push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    // Input that decodes to nothing is a failure as well.
    return !out->empty();
}

// gzip or zlib stream → bytes, capped at kMaxImageBytes.
bool inflateData(const std::string& in, std::string* out) {
    z_stream s{};
    // 15 allows the largest window, and adding 32 tells zlib to recognise a gzip or zlib header by
    // itself.
    if (inflateInit2(&s, 15 + 32) != Z_OK) return false;
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    s.avail_in = static_cast<uInt>(in.size());
    out->clear();
    char buf[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        s.next_out = reinterpret_cast<Bytef*>(buf);
        s.avail_out = sizeof buf;
        rc = inflate(&s, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        // Only the filled part of the buffer is taken. The size is checked after the append, so
        // the output can pass the cap by at most one buffer before the loop stops.
        out->append(buf, sizeof buf - s.avail_out);
        if (out->size() > kMaxImageBytes) {
            // rc may already be Z_STREAM_END here, and the return value is judged by rc, so it has
            // to be overwritten for the oversized result to fail.
            rc = Z_MEM_ERROR;
            break;
        }
        if (rc == Z_OK && s.avail_in == 0 && s.avail_out != 0) break;  // truncated input
    }
    // Failures leave the loop by break rather than return so that zlib's state is released on
    // every path.
    inflateEnd(&s);
    return rc == Z_STREAM_END;
}

Texture2D* textureFromEmbedded(const std::string& base64, const std::string& key,
                               const std::string& where) {
    TextureCache* cache = TextureCache::getInstance();
    // Looked up before decoding, so the costly work is done once per key; the key therefore has to
    // identify the image.
    if (Texture2D* t = cache->textureForKey(key)) return t;
    std::string raw, image;
    if (!decodeBase64(base64, &raw)) {
        ZLOGW("particles %s: textureImageData is not base64", where.c_str());
        return nullptr;
    }
    // A gzip stream starts with 1f 8b, and a zlib stream with the usual 32K window starts with 78.
    // Anything else, such as a PNG with its leading 89, is passed on as image data unchanged.
    bool compressed = raw.size() > 2 && ((static_cast<unsigned char>(raw[0]) == 0x1f &&
                                          static_cast<unsigned char>(raw[1]) == 0x8b) ||
                                         static_cast<unsigned char>(raw[0]) == 0x78);
    if (compressed) {
        if (!inflateData(raw, &image)) {
            ZLOGW("particles %s: textureImageData does not inflate", where.c_str());
            return nullptr;
        }
    } else {
        image = std::move(raw);
    }
    Texture2D* tex = Texture2D::createWithImageData(image.data(), image.size());
    if (!tex) {
        ZLOGW("particles %s: textureImageData is not a readable image", where.c_str());
        return nullptr;
    }
    cache->addTexture(tex, key);
    return tex;
}

}  // namespace

// ---------------------------------------------------------------- creation

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    auto* p = new ParticleSystem();
    if (!p->initWithFile(plistFile)) {
        // The object is not in the autorelease pool yet, so it is deleted directly.
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

ParticleSystem* ParticleSystem::createWithTotalParticles(unsigned count) {
    auto* p = new ParticleSystem();
    if (!p->initWithTotalParticles(count)) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile) {
    auto* p = new ParticleSystemQuad();
    if (!p->initWithFile(plistFile)) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

ParticleSystemQuad* ParticleSystemQuad::create() {
    // With room for no particles, nothing is emitted until setTotalParticles raises the limit.
    return createWithTotalParticles(0);
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(unsigned count) {
    auto* p = new ParticleSystemQuad();
    if (!p->initWithTotalParticles(count)) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

void ParticleSystem::purgeCachedData() {
    // Living systems hold their own copies of the settings and carry on; the next one made from a
    // file reads that file again. Textures in TextureCache are not touched.
    fileCache().clear();
    foundPaths().files.clear();
    foundPaths().textures.clear();
}

bool ParticleSystem::initWithTotalParticles(unsigned count) {
    if (!Node::init()) return false;
    setTotalParticles(count);
    m_active = true;
    m_elapsed = 0;
    m_emitCounter = 0;
    // Of the settings only the blend is reset, so callers must fill in m_settings after this call,
    // not before.
    m_settings.blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    return true;
}

void ParticleSystem::setTotalParticles(unsigned n) {
    if (n > kMaxParticles) {
        ZLOGW("ParticleSystem: %u particles requested; limited to %u", n, kMaxParticles);
        n = kMaxParticles;
    }
    m_totalParticles = n;
    // Lowering the limit drops the surplus particles at once, from the end of the list. The
    // emission rate is left as it was.
    if (m_particles.size() > n) m_particles.resize(n);
    // Emission stays within this limit, so adding particles during update does not reallocate.
    m_particles.reserve(n);
}

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    FileUtils* fu = FileUtils::getInstance();
    auto& found = foundPaths().files;
    // Absolute paths bypass the cache of found names: they need no search, only the check that the
    // file exists.
    auto known = fu->isAbsolutePath(plistFile) ? found.end() : found.find(plistFile);
    std::string full = known != found.end() ? known->second
                       : fu->isAbsolutePath(plistFile)
                           ? (fu->isFileExist(plistFile) ? plistFile : "")
                           : fu->fullPathForFilename(plistFile);
    if (!full.empty() && known == found.end() && !fu->isAbsolutePath(plistFile))
        found.emplace(plistFile, full);
    if (full.empty()) {
        if (firstReport("particles:" + plistFile))
            ZLOGE("particles: '%s' not found", plistFile.c_str());
        return false;
    }
    auto& cache = fileCache();
    auto it = cache.find(full);
    if (it == cache.end()) {
        RefPtr<Dictionary> dict = fu->createDictionaryWithContentsOfFile(full);
        if (!dict) {
            ZLOGE("particles %s: not a readable property list", full.c_str());
            return false;
        }
        // Stored before the dictionary is interpreted, so the file is not parsed again even if
        // setting up this system fails.
        it = cache.emplace(full, CachedFile{dict, directoryOf(full), nullptr, 0}).first;
    }
    // Set before initWithDictionary, which uses it to say who is asking for a texture.
    m_sourceFile = full;
    const unsigned generation = fu->getLookupGeneration();
    CachedFile& file = it->second;
    // The quick path for repeated effects: no dictionary reads and no texture lookup, just a copy
    // of the finished settings.
    if (file.system && file.settingsGeneration == generation)
        return initWithSettings(file.system->settings, file.system->totalParticles,
                                file.system->position);
    if (!initWithDictionary(file.dict.get(), file.directory)) return false;
    // Taken straight after loading, before the caller can alter this system, so later systems
    // start from the file's values. The count is the limited one.
    file.system =
        std::make_shared<const FileSetup>(FileSetup{m_settings, m_totalParticles, getPosition()});
    file.settingsGeneration = generation;
    return true;
}

bool ParticleSystem::initWithSettings(const Settings& s, unsigned totalParticles,
                                      const Vec2& position) {
    // Must come before the settings are copied, because it resets the blend.
    if (!initWithTotalParticles(totalParticles)) return false;
    m_settings = s;
    setPosition(position);
    return true;
}

bool ParticleSystem::initWithDictionary(Dictionary* dict, const std::string& directory) {
    if (!dict) return false;
    auto num = [dict](const char* key, double fallback = 0) {
        // Text values are converted too, and text such as "nan" parses as a number; replacing
        // non-finite results keeps them out of every later position and colour.
        double v = dict->numberForKey(key, fallback);
        if (!std::isfinite(v)) v = fallback;
        constexpr double kLimit = 1e30;  // far beyond any sane value, well inside float range
        return static_cast<float>(std::clamp(v, -kLimit, kLimit));
    };
    auto color = [&num](const char* prefix, float fallback) {
        std::string p(prefix);
        // The fallback applies to each channel separately, so a file may give only some of them.
        return Color4F(num((p + "Red").c_str(), fallback), num((p + "Green").c_str(), fallback),
                       num((p + "Blue").c_str(), fallback), num((p + "Alpha").c_str(), fallback));
    };
    float maxParticles = num("maxParticles");
    if (!(maxParticles >= 0)) maxParticles = 0;
    // Limited while still a float, since casting a value beyond the unsigned range is undefined; a
    // fraction is cut off, 12.7 giving 12. This call also resets the blend, so it precedes the
    // reading of the settings.
    if (!initWithTotalParticles(
            static_cast<unsigned>(std::min<float>(maxParticles, kMaxParticles))))
        return false;
    if (m_totalParticles == 0) ZLOGW("particles %s: maxParticles is 0", directory.c_str());

    m_settings.configName = dict->stringForKey("configName");
    m_settings.angle = num("angle");
    m_settings.angleVar = num("angleVariance");
    m_settings.duration = num("duration", DURATION_INFINITY);
    int src = dict->intForKey("blendFuncSource", BF_SRC_ALPHA);
    int dst = dict->intForKey("blendFuncDestination", BF_ONE_MINUS_SRC_ALPHA);
    // The two factors stand or fall together: one unknown number replaces the pair, since half a
    // blend from the file would mix with a default it was not meant for.
    if (isKnownFactor(src) && isKnownFactor(dst)) {
        m_settings.blend = BlendFunc{static_cast<uint32_t>(src), static_cast<uint32_t>(dst)};
    } else {
        ZLOGW("particles %s: unknown blend factors (%d, %d); normal alpha used",
              m_settings.configName.c_str(), src, dst);
        m_settings.blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
    m_settings.startColor = color("startColor", 1);
    m_settings.startColorVar = color("startColorVariance", 0);
    m_settings.endColor = color("finishColor", 1);
    m_settings.endColorVar = color("finishColorVariance", 0);
    m_settings.startSize = num("startParticleSize");
    m_settings.startSizeVar = num("startParticleSizeVariance");
    // Without this key the marker value stays in place and addParticle keeps each particle at its
    // starting size.
    m_settings.endSize = num("finishParticleSize", START_SIZE_EQUAL_TO_END_SIZE);
    m_settings.endSizeVar = num("finishParticleSizeVariance");
    setPosition(Vec2(num("sourcePositionx"), num("sourcePositiony")));
    m_settings.posVar = Vec2(num("sourcePositionVariancex"), num("sourcePositionVariancey"));
    m_settings.startSpin = num("rotationStart");
    m_settings.startSpinVar = num("rotationStartVariance");
    m_settings.endSpin = num("rotationEnd");
    m_settings.endSpinVar = num("rotationEndVariance");
    int mode = dict->intForKey("emitterType");
    if (mode != 0 && mode != 1) {
        ZLOGW("particles %s: emitterType %d unknown; gravity mode used",
              m_settings.configName.c_str(), mode);
        mode = 0;
    }
    m_settings.mode = mode == 0 ? Mode::GRAVITY : Mode::RADIUS;
    m_settings.gravity = Vec2(num("gravityx"), num("gravityy"));
    m_settings.speed = num("speed");
    m_settings.speedVar = num("speedVariance");
    m_settings.radialAccel = num("radialAcceleration");
    m_settings.radialAccelVar = num("radialAccelVariance");
    m_settings.tangentialAccel = num("tangentialAcceleration");
    m_settings.tangentialAccelVar = num("tangentialAccelVariance");
    // In radius mode particles travel from the maximum radius to the minimum, so the file's
    // maximum is the start.
    m_settings.startRadius = num("maxRadius");
    m_settings.startRadiusVar = num("maxRadiusVariance");
    m_settings.endRadius = num("minRadius");
    m_settings.endRadiusVar = num("minRadiusVariance");
    m_settings.rotatePerSecond = num("rotatePerSecond");
    m_settings.rotatePerSecondVar = num("rotatePerSecondVariance");
    m_settings.life = std::max(0.f, num("particleLifespan"));
    m_settings.lifeVar = num("particleLifespanVariance");
    // This rate keeps the system just full: 100 particles living 2 seconds need 50 new ones a
    // second. With a zero lifespan the division is avoided and the count itself is the rate.
    m_settings.emissionRate = m_settings.life > 0
                                  ? static_cast<float>(m_totalParticles) / m_settings.life
                                  : static_cast<float>(m_totalParticles);
    // Only a negative value flips; a missing key counts as 1.
    m_settings.textureFlipY = num("yCoordFlipped", 1) < 0;

    // Texture: the file beside the plist, then through the search paths, then embedded.
    m_settings.texture = nullptr;
    std::string texName = dict->stringForKey("textureFileName");
    FileUtils* fu = FileUtils::getInstance();
    if (!texName.empty()) {
        auto& found = foundPaths().textures;
        // The folder is part of the key because the same texture name beside two particle files
        // can mean two different images.
        auto known = found.find({directory, texName});
        std::string full =
            known != found.end()
                ? known->second
                : fu->fullPathForReferencedFile(texName, directory,
                                                "particles " + (!m_sourceFile.empty() ? m_sourceFile
                                                                : directory.empty()   ? "(no file)"
                                                                                      : directory));
        if (!full.empty() && known == found.end())
            found.emplace(std::make_pair(directory, texName), full);
        if (!full.empty()) m_settings.texture = TextureCache::getInstance()->addImage(full);
    }
    // Reached with no texture when no file was named, found or loaded, so embedded data serves as
    // the last resort.
    if (!m_settings.texture) {
        std::string data = dict->stringForKey("textureImageData");
        if (!data.empty())
            m_settings.texture = textureFromEmbedded(data, "particle-data:" + directory + texName,
                                                     directory + texName);
    }
    if (!m_settings.texture)
        ZLOGW("particles %s: no texture ('%s'); drawn as squares", directory.c_str(),
              texName.c_str());
    return true;
}

// ---------------------------------------------------------------- running

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit() {
    // Undoes onEnter in reverse order, so a system outside the running scene gets no updates.
    unscheduleUpdate();
    Node::onExit();
}

void ParticleSystem::resetSystem() {
    m_active = true;
    m_elapsed = 0;
    m_emitCounter = 0;
    // Living particles vanish at once, unlike in stopSystem; the settings stay, so emission begins
    // again from the start.
    m_particles.clear();
}

void ParticleSystem::stopSystem() {
    // Only emission stops. Particles already out live to their end, and update removes the system
    // afterwards if it was asked to.
    m_active = false;
    m_elapsed = m_settings.duration;
    m_emitCounter = 0;
}

Vec2 ParticleSystem::currentAnchor() const {
    // Gives the place a new particle remembers as its birth anchor: the node's origin in world
    // space for FREE, in the parent's space for RELATIVE, and nothing for GROUPED, whose particles
    // simply follow the node.
    switch (m_positionType) {
        case PositionType::FREE:
            return nodeToWorldTransform().apply(Vec2());
        case PositionType::RELATIVE:
            return nodeToParentTransform().apply(Vec2());
        case PositionType::GROUPED:
            break;
    }
    return Vec2();
}

Vec2 ParticleSystem::anchorShift(const Particle& p, const AffineTransform& nodeToWorld) const {
    switch (m_positionType) {
        case PositionType::FREE:
            // Cancels the node's movement since birth. If the node was at x = 100 and is now at
            // 130, the shift is -30, so a particle at local x = 5 is drawn at 105, where it would
            // have been without the move.
            return p.startPos - nodeToWorld.apply(Vec2());
        case PositionType::RELATIVE: {
            // Undoing the node's own transform on the right of nodeToWorld leaves the parent's
            // transform, in the same space the caller draws in.
            AffineTransform parentToWorld = nodeToWorld.concat(parentToNodeTransform());
            Vec2 d = p.startPos - nodeToParentTransform().apply(Vec2());
            // d is a difference between two points, so only the linear part applies; adding the
            // translation would displace every particle by the parent's position.
            return Vec2(parentToWorld.a * d.x + parentToWorld.c * d.y,
                        parentToWorld.b * d.x + parentToWorld.d * d.y);
        }
        case PositionType::GROUPED:
            break;
    }
    return Vec2();
}

Vec2 ParticleSystem::getParticleWorldPosition(size_t i) const {
    if (i >= m_particles.size()) return Vec2();
    AffineTransform toWorld = nodeToWorldTransform();
    // The same sum that draw uses for the quad's corners, here for the particle's centre.
    return toWorld.apply(m_particles[i].pos) + anchorShift(m_particles[i], toWorld);
}

void ParticleSystem::addParticle(const Vec2& anchor) {
    Particle p;
    // Most properties below are a base value plus its variance times a fresh random draw. A
    // lifespan that falls below zero becomes zero, and such a particle expires in the update that
    // emitted it.
    p.timeToLive = std::max(0.f, m_settings.life + m_settings.lifeVar * rnd());
    float life = p.timeToLive;
    // Changes per second are total changes times this. Zero for a particle without life, which
    // avoids dividing by zero.
    float inv = life > 0 ? 1.f / life : 0.f;

    p.pos = Vec2(m_sourcePosition.x + m_settings.posVar.x * rnd(),
                 m_sourcePosition.y + m_settings.posVar.y * rnd());

    // Both end colours are clamped before the change is worked out, so the fade runs between
    // displayable values.
    Color4F start(clamp01(m_settings.startColor.r + m_settings.startColorVar.r * rnd()),
                  clamp01(m_settings.startColor.g + m_settings.startColorVar.g * rnd()),
                  clamp01(m_settings.startColor.b + m_settings.startColorVar.b * rnd()),
                  clamp01(m_settings.startColor.a + m_settings.startColorVar.a * rnd()));
    Color4F end(clamp01(m_settings.endColor.r + m_settings.endColorVar.r * rnd()),
                clamp01(m_settings.endColor.g + m_settings.endColorVar.g * rnd()),
                clamp01(m_settings.endColor.b + m_settings.endColorVar.b * rnd()),
                clamp01(m_settings.endColor.a + m_settings.endColorVar.a * rnd()));
    p.color = start;
    // For example, alpha going from 1 to 0 over 2 seconds changes by -0.5 per second.
    p.deltaColor = Color4F((end.r - start.r) * inv, (end.g - start.g) * inv,
                           (end.b - start.b) * inv, (end.a - start.a) * inv);

    float startSize = std::max(0.f, m_settings.startSize + m_settings.startSizeVar * rnd());
    p.size = startSize;
    // The marker is looked for in the setting itself, since adding a variance would hide it.
    if (m_settings.endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        p.deltaSize = 0;
    } else {
        float endSize = std::max(0.f, m_settings.endSize + m_settings.endSizeVar * rnd());
        p.deltaSize = (endSize - startSize) * inv;
    }

    float startSpin = m_settings.startSpin + m_settings.startSpinVar * rnd();
    float endSpin = m_settings.endSpin + m_settings.endSpinVar * rnd();
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) * inv;

    p.startPos = anchor;
    float a = (m_settings.angle + m_settings.angleVar * rnd()) * kDegToRad;
    if (m_settings.mode == Mode::GRAVITY) {
        float speed = m_settings.speed + m_settings.speedVar * rnd();
        p.dir = Vec2(std::cos(a), std::sin(a)) * speed;
        p.radialAccel = m_settings.radialAccel + m_settings.radialAccelVar * rnd();
        p.tangentialAccel = m_settings.tangentialAccel + m_settings.tangentialAccelVar * rnd();
    } else {
        float startRadius = m_settings.startRadius + m_settings.startRadiusVar * rnd();
        float endRadius = m_settings.endRadius + m_settings.endRadiusVar * rnd();
        p.radius = startRadius;
        // As with the size, the marker is compared before any variance is added.
        p.deltaRadius = m_settings.endRadius == START_RADIUS_EQUAL_TO_END_RADIUS
                            ? 0.f
                            : (endRadius - startRadius) * inv;
        p.angle = a;
        // Converted here, so despite its name the field holds radians per second, which update
        // adds straight to the angle.
        p.degreesPerSecond =
            (m_settings.rotatePerSecond + m_settings.rotatePerSecondVar * rnd()) * kDegToRad;
        // Replaces the position drawn above, so the source position and its variance have no
        // effect in this mode. With the minus signs, angle 0 and radius 10 give (-10, 0); update
        // uses the same formula, which prevents a jump on the first step.
        p.pos = Vec2(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
    }
    m_particles.push_back(p);
}

void ParticleSystem::update(float dt) {
    // Written as a negation so that NaN is refused along with negative steps.
    if (!(dt >= 0) || !std::isfinite(dt)) return;
    // Asked before particles expire, so the frame in which the last one disappears is drawn too. A
    // finished, empty system asks for nothing.
    if (m_active || !m_particles.empty()) requestRedraw();
    if (m_active && m_settings.emissionRate > 0) {
        // Time is saved up only while there is room; otherwise a full system would release a burst
        // as soon as particles died.
        if (m_particles.size() < m_totalParticles) {
            // The counter holds seconds, not particles. At a rate of 50, a step of 0.05 makes 2.5
            // due: 2 are emitted, costing 0.04, and 0.01 seconds carry over to the next update.
            m_emitCounter += dt;
            // A tiny allowance so sums of frame steps that should make a whole particle do.
            auto due =
                static_cast<unsigned>(std::floor(m_emitCounter * m_settings.emissionRate + 1e-4f));
            unsigned room = m_totalParticles - static_cast<unsigned>(m_particles.size());
            unsigned n = std::min(due, room);
            if (n > 0) {
                // All particles of one step share the anchor, so the transforms are worked out
                // once.
                Vec2 anchor = currentAnchor();
                for (unsigned i = 0; i < n; ++i) addParticle(anchor);
                // The allowance can emit a particle slightly early, which would leave the counter
                // just below zero.
                m_emitCounter =
                    std::max(0.f, m_emitCounter - static_cast<float>(n) / m_settings.emissionRate);
            }
        }
        m_elapsed += dt;
        // Checked after emitting, so even a duration of 0 lets the first update emit.
        if (m_settings.duration != DURATION_INFINITY && m_settings.duration < m_elapsed)
            stopSystem();
    }

    for (size_t i = 0; i < m_particles.size();) {
        Particle& p = m_particles[i];
        // Particles emitted a moment ago are advanced by this step as well.
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // The last particle fills the gap, so removal needs no shifting but does change the
            // order. The index stays where it is, because the particle moved in has not been
            // advanced yet.
            p = m_particles.back();
            m_particles.pop_back();
            continue;
        }
        if (m_settings.mode == Mode::GRAVITY) {
            Vec2 radial;
            float len = p.pos.length();
            // A particle exactly at the node's origin has no outward direction; radial and
            // tangential pulls are then zero and gravity alone acts.
            if (len > 0) radial = p.pos / len;
            // The outward direction turned a quarter counterclockwise: (1, 0) becomes (0, 1).
            Vec2 tangential(-radial.y, radial.x);
            Vec2 accel =
                radial * p.radialAccel + tangential * p.tangentialAccel + m_settings.gravity;
            // Velocity is updated first and the position then uses the new velocity; swapping the
            // two lines would alter every effect's paths.
            p.dir += accel * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            // The position follows entirely from angle and radius, so gravity and speed play no
            // part in this mode.
            p.pos = Vec2(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }

    // Emission must have stopped too, since a system that is still active can be empty between two
    // particles.
    if (!m_active && m_particles.empty() && m_autoRemoveOnFinish && m_parent) {
        unscheduleUpdate();
        // Freed at the end of the frame, not inside its own update.
        retain();
        // The parent may hold the last reference, so the retain above keeps this object alive
        // through the call; the autorelease below gives that reference back.
        removeFromParentAndCleanup(true);
        autorelease();
    }
}

void ParticleSystem::draw(Renderer* renderer, const AffineTransform& nodeToWorld) {
    if (!renderer || m_particles.empty() || m_displayedOpacity == 0) return;
    Texture2D* tex = m_settings.texture.get();
    // Untextured squares still need a texture rectangle, so a unit one stands in.
    Rect texRect = tex ? Rect(0, 0, static_cast<float>(tex->getPixelsWide()),
                              static_cast<float>(tex->getPixelsHigh()))
                       : Rect(0, 0, 1, 1);
    // A source factor of one adds the colour as it is, so the fade has to be multiplied into red,
    // green and blue here or it would not show.
    bool premultiply = m_settings.blend.src == BF_ONE;
    float nodeAlpha = m_displayedOpacity / 255.f;
    float cr = m_displayedColor.r / 255.f, cg = m_displayedColor.g / 255.f,
          cb = m_displayedColor.b / 255.f;
    m_batch.clear();
    const AffineTransform& m = nodeToWorld;
    for (const Particle& p : m_particles) {
        if (p.size <= 0) continue;
        float alpha = clamp01(p.color.a) * nodeAlpha;
        float k = premultiply ? alpha : 1.f;
        // Adding 0.5 before the truncating cast rounds to the nearest byte. White at alpha 0.5
        // gives 128 per channel when premultiplied and 255 otherwise, with alpha 128 in both
        // cases.
        Color4B c(static_cast<uint8_t>(clamp01(p.color.r) * cr * k * 255.f + 0.5f),
                  static_cast<uint8_t>(clamp01(p.color.g) * cg * k * 255.f + 0.5f),
                  static_cast<uint8_t>(clamp01(p.color.b) * cb * k * 255.f + 0.5f),
                  static_cast<uint8_t>(alpha * 255.f + 0.5f));
        if (c.a == 0 && !premultiply) continue;
        Vec2 shift = anchorShift(p, m);
        float h = p.size * 0.5f;
        float r = p.rotation * kDegToRad;
        float cs = std::cos(r), sn = std::sin(r);
        // Clockwise rotation of the corner offsets.
        auto corner = [&](float x, float y) {
            // At 90 degrees the offset (0, 1) becomes (1, 0), clockwise with y up. Only the offset
            // is turned, not the particle's position.
            Vec2 local(p.pos.x + x * cs + y * sn, p.pos.y - x * sn + y * cs);
            // The shift is already in world units, so it is added after the transform; inside it,
            // the node's scale and rotation would distort it.
            return m.apply(local) + shift;
        };
        // Bottom-left, bottom-right, top-left, top-right, before rotation.
        Vec2 corners[4] = {corner(-h, -h), corner(h, -h), corner(-h, h), corner(h, h)};
        m_batch.addWorldQuad(corners, texRect, false, c, tex, m_settings.textureFlipY);
    }
    // All particles share one texture and blend, so a single call draws the whole batch.
    m_batch.draw(renderer, tex, m_settings.blend);
}

}  // namespace ze
