#pragma once
// A particle emitter description and its serialisation as a standard particle property list
// (Apple XML plist, flat keys, as particle designer tools write them).

#include <string>

#include "tools/artgen/particles/ParticleTextures.h"

namespace artgen::particles {

struct Rgba {
    double r = 1, g = 1, b = 1, a = 1;
};

struct Emitter {
    std::string name;  // file stem, also the configName
    Texture texture = Texture::Glow;

    int maxParticles = 50;
    double duration = 0.1;  // seconds; -1 keeps emitting until the node is removed
    double lifespan = 0.5, lifespanVariance = 0.1;
    double angle = 90, angleVariance = 180;
    int emitterType = 0;  // 0 gravity, 1 radial

    // Gravity mode.
    double gravityX = 0, gravityY = 0;
    double speed = 100, speedVariance = 30;
    double radialAccel = 0, radialAccelVariance = 0;
    double tangentialAccel = 0, tangentialAccelVariance = 0;

    // Radial mode.
    double maxRadius = 0, maxRadiusVariance = 0;
    double minRadius = 0, minRadiusVariance = 0;
    double rotatePerSecond = 0, rotatePerSecondVariance = 0;

    double sourceVarianceX = 0, sourceVarianceY = 0;
    double startSize = 32, startSizeVariance = 8;
    double finishSize = 8, finishSizeVariance = 2;  // -1 keeps the start size
    double rotationStart = 0, rotationStartVariance = 0;
    double rotationEnd = 0, rotationEndVariance = 0;
    Rgba startColor, startColorVariance{0, 0, 0, 0};
    Rgba finishColor{1, 1, 1, 0}, finishColorVariance{0, 0, 0, 0};
    int blendSource = 770, blendDestination = 1;  // additive by default
};

// The property list text. `textureData` is embedded as textureImageData (base64 of a gzip of
// the PNG); textureFileName names the PNG written next to the list.
std::string emitterPlist(const Emitter& e, const std::string& textureData);

// gzip (RFC 1952) of `data`; empty on a zlib failure.
std::string gzipBytes(const std::string& data);
std::string base64(const std::string& data);

}  // namespace artgen::particles
