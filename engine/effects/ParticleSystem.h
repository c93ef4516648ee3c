#pragma once
// Particle emitters, configured from particle property lists (every key of the Particle
// Designer format) or by code.
//
// Emission: rate = totalParticles / life per second. Each update, while the pool has room, dt
// is added to a counter and ⌊counter × rate⌋ particles are spawned (at most the free slots);
// emission stops once `duration` seconds have passed (−1: never). Then every particle ages by
// dt and moves (gravity or radius mode); particles whose life is over are removed. The
// simulation is y up, in the emitter's own units (its scale and rotation apply when drawn).
// Randomness comes from ze::Random, so a seeded run repeats exactly.
//
// Position types: FREE particles stay where they were spawned in the world when the emitter
// (or anything above it) moves; RELATIVE particles stay put in the emitter's parent (they move
// with the parent, not with the emitter); GROUPED particles move with the emitter.
//
// The system updates itself every frame while it is in a running scene. With auto-remove on,
// it takes itself out of its parent once emission is over and no particle is left.
//
// The plist's sourcePositionx/y become the node's position (games usually set their own);
// the texture is the file named by textureFileName (beside the plist, then through the search
// paths), else the embedded textureImageData (base64 of a gzip-compressed image), else none
// (particles are drawn as plain squares). yCoordFlipped −1 draws the texture upside down.

#include <string>
#include <vector>

#include "engine/nodes/Node.h"
#include "engine/render/QuadBatch.h"
#include "engine/render/Texture2D.h"

namespace ze {

class Dictionary;

class ParticleSystem : public Node {
  public:
    enum class Mode { GRAVITY = 0, RADIUS = 1 };
    enum class PositionType { FREE, RELATIVE, GROUPED };
    static constexpr float DURATION_INFINITY = -1;
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1;
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1;

    struct Particle {
        Vec2 pos;       // relative to the emitter's origin, emitter units
        Vec2 startPos;  // where the emitter was at spawn (world or parent space, by type)
        Color4F color, deltaColor;
        float size = 0, deltaSize = 0;
        float rotation = 0, deltaRotation = 0;  // degrees, clockwise
        float timeToLive = 0;
        // gravity mode
        Vec2 dir;
        float radialAccel = 0, tangentialAccel = 0;
        // radius mode
        float angle = 0, degreesPerSecond = 0;  // radians
        float radius = 0, deltaRadius = 0;
    };

    // A system from a particle plist found through the search paths; null (and a log line)
    // when the file cannot be used.
    static ParticleSystem* create(const std::string& plistFile);
    static ParticleSystem* createWithTotalParticles(unsigned count);
    bool initWithFile(const std::string& plistFile);
    // `directory` is where relative texture names are looked up (with a trailing '/').
    bool initWithDictionary(Dictionary* dict, const std::string& directory);
    bool initWithTotalParticles(unsigned count);
    const char* getClassName() const override { return "ParticleSystem"; }

    // Restarts emission from nothing (live particles are dropped).
    void resetSystem();
    // Ends emission; live particles finish their lives.
    void stopSystem();
    // Emitting (false once the duration is over or after stopSystem).
    bool isActive() const { return m_active; }
    bool isFull() const { return m_particles.size() >= m_totalParticles; }
    unsigned getParticleCount() const { return static_cast<unsigned>(m_particles.size()); }
    const std::vector<Particle>& getParticles() const { return m_particles; }
    // Where particle i is drawn, in world space.
    Vec2 getParticleWorldPosition(size_t i) const;
    void setAutoRemoveOnFinish(bool on) { m_autoRemoveOnFinish = on; }
    bool isAutoRemoveOnFinish() const { return m_autoRemoveOnFinish; }

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const AffineTransform& nodeToWorld) override;

    // --- configuration ---
    unsigned getTotalParticles() const { return m_totalParticles; }
    void setTotalParticles(unsigned n);
    float getDuration() const { return m_settings.duration; }
    void setDuration(float d) { m_settings.duration = d; }
    float getEmissionRate() const { return m_settings.emissionRate; }
    void setEmissionRate(float r) { m_settings.emissionRate = r < 0 ? 0 : r; }
    Mode getEmitterMode() const { return m_settings.mode; }
    void setEmitterMode(Mode m) { m_settings.mode = m; }
    PositionType getPositionType() const { return m_positionType; }
    void setPositionType(PositionType t) { m_positionType = t; }
    const Vec2& getSourcePosition() const { return m_sourcePosition; }
    void setSourcePosition(const Vec2& p) { m_sourcePosition = p; }
    const Vec2& getPosVar() const { return m_settings.posVar; }
    void setPosVar(const Vec2& v) { m_settings.posVar = v; }
    float getLife() const { return m_settings.life; }
    void setLife(float v) { m_settings.life = v; }
    float getLifeVar() const { return m_settings.lifeVar; }
    void setLifeVar(float v) { m_settings.lifeVar = v; }
    float getAngle() const { return m_settings.angle; }
    void setAngle(float v) { m_settings.angle = v; }
    float getAngleVar() const { return m_settings.angleVar; }
    void setAngleVar(float v) { m_settings.angleVar = v; }
    float getStartSize() const { return m_settings.startSize; }
    void setStartSize(float v) { m_settings.startSize = v; }
    float getStartSizeVar() const { return m_settings.startSizeVar; }
    void setStartSizeVar(float v) { m_settings.startSizeVar = v; }
    float getEndSize() const { return m_settings.endSize; }
    void setEndSize(float v) { m_settings.endSize = v; }
    float getEndSizeVar() const { return m_settings.endSizeVar; }
    void setEndSizeVar(float v) { m_settings.endSizeVar = v; }
    float getStartSpin() const { return m_settings.startSpin; }
    void setStartSpin(float v) { m_settings.startSpin = v; }
    float getStartSpinVar() const { return m_settings.startSpinVar; }
    void setStartSpinVar(float v) { m_settings.startSpinVar = v; }
    float getEndSpin() const { return m_settings.endSpin; }
    void setEndSpin(float v) { m_settings.endSpin = v; }
    float getEndSpinVar() const { return m_settings.endSpinVar; }
    void setEndSpinVar(float v) { m_settings.endSpinVar = v; }
    const Color4F& getStartColor() const { return m_settings.startColor; }
    void setStartColor(const Color4F& c) { m_settings.startColor = c; }
    const Color4F& getStartColorVar() const { return m_settings.startColorVar; }
    void setStartColorVar(const Color4F& c) { m_settings.startColorVar = c; }
    const Color4F& getEndColor() const { return m_settings.endColor; }
    void setEndColor(const Color4F& c) { m_settings.endColor = c; }
    const Color4F& getEndColorVar() const { return m_settings.endColorVar; }
    void setEndColorVar(const Color4F& c) { m_settings.endColorVar = c; }
    // gravity mode
    const Vec2& getGravity() const { return m_settings.gravity; }
    void setGravity(const Vec2& g) { m_settings.gravity = g; }
    float getSpeed() const { return m_settings.speed; }
    void setSpeed(float v) { m_settings.speed = v; }
    float getSpeedVar() const { return m_settings.speedVar; }
    void setSpeedVar(float v) { m_settings.speedVar = v; }
    float getTangentialAccel() const { return m_settings.tangentialAccel; }
    void setTangentialAccel(float v) { m_settings.tangentialAccel = v; }
    float getTangentialAccelVar() const { return m_settings.tangentialAccelVar; }
    void setTangentialAccelVar(float v) { m_settings.tangentialAccelVar = v; }
    float getRadialAccel() const { return m_settings.radialAccel; }
    void setRadialAccel(float v) { m_settings.radialAccel = v; }
    float getRadialAccelVar() const { return m_settings.radialAccelVar; }
    void setRadialAccelVar(float v) { m_settings.radialAccelVar = v; }
    // radius mode
    float getStartRadius() const { return m_settings.startRadius; }
    void setStartRadius(float v) { m_settings.startRadius = v; }
    float getStartRadiusVar() const { return m_settings.startRadiusVar; }
    void setStartRadiusVar(float v) { m_settings.startRadiusVar = v; }
    float getEndRadius() const { return m_settings.endRadius; }
    void setEndRadius(float v) { m_settings.endRadius = v; }
    float getEndRadiusVar() const { return m_settings.endRadiusVar; }
    void setEndRadiusVar(float v) { m_settings.endRadiusVar = v; }
    float getRotatePerSecond() const { return m_settings.rotatePerSecond; }
    void setRotatePerSecond(float v) { m_settings.rotatePerSecond = v; }
    float getRotatePerSecondVar() const { return m_settings.rotatePerSecondVar; }
    void setRotatePerSecondVar(float v) { m_settings.rotatePerSecondVar = v; }
    // drawing
    Texture2D* getTexture() const { return m_settings.texture.get(); }
    void setTexture(Texture2D* t) { m_settings.texture = t; }
    const BlendFunc& getBlendFunc() const { return m_settings.blend; }
    void setBlendFunc(const BlendFunc& b) { m_settings.blend = b; }
    bool isTextureFlippedY() const { return m_settings.textureFlipY; }
    void setTextureFlippedY(bool on) { m_settings.textureFlipY = on; }
    const std::string& getConfigName() const { return m_settings.configName; }

    // Drops the parsed files kept for reuse (tests).
    static void purgeCachedData();

    // What a particle file configures besides the particle count and the position: one value,
    // kept with the parsed file so that each new system of it is set up by copying it, without
    // reading the dictionary again.
    struct Settings {
        float duration = DURATION_INFINITY;
        float emissionRate = 0;
        Mode mode = Mode::GRAVITY;
        Vec2 posVar;
        float life = 0, lifeVar = 0;
        float angle = 0, angleVar = 0;
        float startSize = 0, startSizeVar = 0, endSize = 0, endSizeVar = 0;
        float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
        Color4F startColor, startColorVar{0, 0, 0, 0}, endColor, endColorVar{0, 0, 0, 0};
        Vec2 gravity;
        float speed = 0, speedVar = 0;
        float tangentialAccel = 0, tangentialAccelVar = 0;
        float radialAccel = 0, radialAccelVar = 0;
        float startRadius = 0, startRadiusVar = 0, endRadius = 0, endRadiusVar = 0;
        float rotatePerSecond = 0, rotatePerSecondVar = 0;
        RefPtr<Texture2D> texture;
        BlendFunc blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        bool textureFlipY = false;
        std::string configName;
    };

  protected:
    ParticleSystem() = default;
    bool initWithSettings(const Settings& s, unsigned totalParticles, const Vec2& position);
    void addParticle(const Vec2& anchor);
    Vec2 currentAnchor() const;
    // World offset between where a particle's anchor was and where it is now.
    Vec2 anchorShift(const Particle& p, const AffineTransform& nodeToWorld) const;

    std::vector<Particle> m_particles;
    unsigned m_totalParticles = 0;
    bool m_active = true;
    bool m_autoRemoveOnFinish = false;
    float m_elapsed = 0;
    float m_emitCounter = 0;

    PositionType m_positionType = PositionType::FREE;
    Vec2 m_sourcePosition;
    Settings m_settings;
    std::string m_sourceFile;  // the file it was loaded from ("" when built from a dictionary)
    QuadBatch m_batch;
};

// The quad-drawing emitter (the only kind this engine has; kept as its own name for callers).
class ParticleSystemQuad : public ParticleSystem {
  public:
    static ParticleSystemQuad* create(const std::string& plistFile);
    static ParticleSystemQuad* create();
    static ParticleSystemQuad* createWithTotalParticles(unsigned count);
    const char* getClassName() const override { return "ParticleSystemQuad"; }

  protected:
    ParticleSystemQuad() = default;
};

}  // namespace ze
