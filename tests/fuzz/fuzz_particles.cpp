// Particle property lists: the bytes are written to a file and loaded with
// ParticleSystemQuad::create (every Particle Designer key, texture by name or embedded), then
// the emitter runs a few frames in gravity or radius mode and is drawn off screen.

#include <string>

#include "engine/effects/ParticleSystem.h"
#include "engine/platform/Random.h"
#include "engine/render/Texture2D.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::scratchDir() + "/effect.plist";
    fuzz::writeFile(path, data, size);
    ze::Random::getInstance()->seed(7);
    {
        ze::RefPtr<ze::ParticleSystemQuad> fx = ze::ParticleSystemQuad::create(path);
        if (fx) {
            double sum = 0;
            for (int frame = 0; frame < 6; ++frame) {
                fx->update(frame == 3 ? 0.5f : 1.f / 30);
                sum += fx->getParticleCount();
            }
            if (fx->getParticleCount() > 0) sum += fx->getParticleWorldPosition(0).x;
            // Drawing costs about a quad per particle; huge pools are only simulated.
            if (fx->getParticleCount() <= 4000)
                fx->visit(fuzz::offscreen(), ze::AffineTransform::identity());
            fx->stopSystem();
            fx->update(1.f / 30);
            fx->resetSystem();
            fx->update(1.f / 30);
            if (ze::Texture2D* t = fx->getTexture()) sum += t->getPixelsWide() * t->getPixelsHigh();
            fuzz::keep(sum);
        }
    }
    ze::ParticleSystem::purgeCachedData();
    ze::TextureCache::getInstance()->removeAllTextures();
    fuzz::endFrame();
    return 0;
}
