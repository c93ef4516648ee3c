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
    float getDuration() const { return m_duration; }
    void setDuration(float d) { m_duration = d; }
    float getEmissionRate() const { return m_emissionRate; }
    void setEmissionRate(float r) { m_emissionRate = r < 0 ? 0 : r; }
    Mode getEmitterMode() const { return m_mode; }
    void setEmitterMode(Mode m) { m_mode = m; }
    PositionType getPositionType() const { return m_positionType; }
    void setPositionType(PositionType t) { m_positionType = t; }
    const Vec2& getSourcePosition() const { return m_sourcePosition; }
    void setSourcePosition(const Vec2& p) { m_sourcePosition = p; }
    const Vec2& getPosVar() const { return m_posVar; }
    void setPosVar(const Vec2& v) { m_posVar = v; }
    float getLife() const { return m_life; }
    void setLife(float v) { m_life = v; }
    float getLifeVar() const { return m_lifeVar; }
    void setLifeVar(float v) { m_lifeVar = v; }
    float getAngle() const { return m_angle; }
    void setAngle(float v) { m_angle = v; }
    float getAngleVar() const { return m_angleVar; }
    void setAngleVar(float v) { m_angleVar = v; }
    float getStartSize() const { return m_startSize; }
    void setStartSize(float v) { m_startSize = v; }
    float getStartSizeVar() const { return m_startSizeVar; }
    void setStartSizeVar(float v) { m_startSizeVar = v; }
    float getEndSize() const { return m_endSize; }
    void setEndSize(float v) { m_endSize = v; }
    float getEndSizeVar() const { return m_endSizeVar; }
    void setEndSizeVar(float v) { m_endSizeVar = v; }
    float getStartSpin() const { return m_startSpin; }
    void setStartSpin(float v) { m_startSpin = v; }
    float getStartSpinVar() const { return m_startSpinVar; }
    void setStartSpinVar(float v) { m_startSpinVar = v; }
    float getEndSpin() const { return m_endSpin; }
    void setEndSpin(float v) { m_endSpin = v; }
    float getEndSpinVar() const { return m_endSpinVar; }
    void setEndSpinVar(float v) { m_endSpinVar = v; }
    const Color4F& getStartColor() const { return m_startColor; }
    void setStartColor(const Color4F& c) { m_startColor = c; }
    const Color4F& getStartColorVar() const { return m_startColorVar; }
    void setStartColorVar(const Color4F& c) { m_startColorVar = c; }
    const Color4F& getEndColor() const { return m_endColor; }
    void setEndColor(const Color4F& c) { m_endColor = c; }
    const Color4F& getEndColorVar() const { return m_endColorVar; }
    void setEndColorVar(const Color4F& c) { m_endColorVar = c; }
    // gravity mode
    const Vec2& getGravity() const { return m_gravity; }
    void setGravity(const Vec2& g) { m_gravity = g; }
    float getSpeed() const { return m_speed; }
    void setSpeed(float v) { m_speed = v; }
    float getSpeedVar() const { return m_speedVar; }
    void setSpeedVar(float v) { m_speedVar = v; }
    float getTangentialAccel() const { return m_tangentialAccel; }
    void setTangentialAccel(float v) { m_tangentialAccel = v; }
    float getTangentialAccelVar() const { return m_tangentialAccelVar; }
    void setTangentialAccelVar(float v) { m_tangentialAccelVar = v; }
    float getRadialAccel() const { return m_radialAccel; }
    void setRadialAccel(float v) { m_radialAccel = v; }
    float getRadialAccelVar() const { return m_radialAccelVar; }
    void setRadialAccelVar(float v) { m_radialAccelVar = v; }
    // radius mode
    float getStartRadius() const { return m_startRadius; }
    void setStartRadius(float v) { m_startRadius = v; }
    float getStartRadiusVar() const { return m_startRadiusVar; }
    void setStartRadiusVar(float v) { m_startRadiusVar = v; }
    float getEndRadius() const { return m_endRadius; }
    void setEndRadius(float v) { m_endRadius = v; }
    float getEndRadiusVar() const { return m_endRadiusVar; }
    void setEndRadiusVar(float v) { m_endRadiusVar = v; }
    float getRotatePerSecond() const { return m_rotatePerSecond; }
    void setRotatePerSecond(float v) { m_rotatePerSecond = v; }
    float getRotatePerSecondVar() const { return m_rotatePerSecondVar; }
    void setRotatePerSecondVar(float v) { m_rotatePerSecondVar = v; }
    // drawing
    Texture2D* getTexture() const { return m_texture.get(); }
    void setTexture(Texture2D* t) { m_texture = t; }
    const BlendFunc& getBlendFunc() const { return m_blend; }
    void setBlendFunc(const BlendFunc& b) { m_blend = b; }
    bool isTextureFlippedY() const { return m_textureFlipY; }
    void setTextureFlippedY(bool on) { m_textureFlipY = on; }
    const std::string& getConfigName() const { return m_configName; }

    // Drops the parsed files kept for reuse (tests).
    static void purgeCachedData();

    // What a file configures, kept with the parsed file so that each new system of it is set
    // up without reading its dictionary again.
    struct Settings;

  protected:
    ParticleSystem() = default;
    Settings settings() const;
    bool initWithSettings(const Settings& s);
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

    float m_duration = DURATION_INFINITY;
    float m_emissionRate = 0;
    Mode m_mode = Mode::GRAVITY;
    PositionType m_positionType = PositionType::FREE;
    Vec2 m_sourcePosition, m_posVar;
    float m_life = 0, m_lifeVar = 0;
    float m_angle = 0, m_angleVar = 0;
    float m_startSize = 0, m_startSizeVar = 0, m_endSize = 0, m_endSizeVar = 0;
    float m_startSpin = 0, m_startSpinVar = 0, m_endSpin = 0, m_endSpinVar = 0;
    Color4F m_startColor, m_startColorVar{0, 0, 0, 0}, m_endColor, m_endColorVar{0, 0, 0, 0};
    Vec2 m_gravity;
    float m_speed = 0, m_speedVar = 0;
    float m_tangentialAccel = 0, m_tangentialAccelVar = 0;
    float m_radialAccel = 0, m_radialAccelVar = 0;
    float m_startRadius = 0, m_startRadiusVar = 0, m_endRadius = 0, m_endRadiusVar = 0;
    float m_rotatePerSecond = 0, m_rotatePerSecondVar = 0;

    RefPtr<Texture2D> m_texture;
    BlendFunc m_blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    bool m_textureFlipY = false;
    std::string m_configName;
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
