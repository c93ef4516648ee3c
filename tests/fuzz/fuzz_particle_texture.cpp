// The embedded texture of particle lists: the bytes are the gzip (or zlib, or plain) image
// stream that a list stores base64-encoded in "textureImageData". They are encoded, put in a
// minimal list and loaded through ParticleSystem::initWithDictionary, which decodes, inflates
// and hands the image to Texture2D::createWithImageData.

#include <string>

#include "engine/effects/ParticleSystem.h"
#include "engine/render/Texture2D.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string base64(const uint8_t* data, size_t size) {
    static const char* kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        uint32_t v = static_cast<uint32_t>(data[i]) << 16;
        if (i + 1 < size) v |= static_cast<uint32_t>(data[i + 1]) << 8;
        if (i + 2 < size) v |= data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < size ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < size ? kAlphabet[v & 63] : '=';
        if (i % 57 == 54) out += '\n';  // lists wrap their data lines every 76 characters
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string dir = fuzz::scratchDir() + "/";
    {
        ze::RefPtr<ze::Dictionary> list = ze::Dictionary::create();
        list->setObject(ze::Number::create(4), "maxParticles");
        list->setObject(ze::Number::create(1), "particleLifespan");
        list->setObject(ze::Number::create(8), "startParticleSize");
        list->setObject(ze::String::create("embedded.png"), "textureFileName");
        list->setObject(ze::String::create(base64(data, size)), "textureImageData");
        ze::RefPtr<ze::ParticleSystemQuad> fx = ze::ParticleSystemQuad::create();
        if (fx && fx->initWithDictionary(list.get(), dir)) {
            if (ze::Texture2D* t = fx->getTexture())
                fuzz::keep(t->getPixelsWide() + t->getPixelsHigh());
            fx->update(0.5f);
            fx->visit(fuzz::offscreen(), ze::AffineTransform::identity());
        }
    }
    ze::TextureCache::getInstance()->removeAllTextures();
    fuzz::endFrame();
    return 0;
}
