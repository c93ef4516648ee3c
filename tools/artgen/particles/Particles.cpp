// generateParticles: the particle effects in effect/, one property list each, with their
// textures as PNG files beside them and embedded in the lists.
//
// Sizes and speeds are in points of the node the effect is added to; most board effects are
// shown at scale 2 (a cell is 69 points), so a row blast spans about ±160 points here.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "tools/artgen/Modules.h"
#include "tools/artgen/particles/Emitter.h"

namespace artgen {

namespace {

namespace fs = std::filesystem;
using particles::Emitter;
using particles::Rgba;
using particles::Texture;

constexpr int kAdditive = 1;
constexpr int kAlpha = 771;  // with source 770: ordinary alpha blending

// A short burst: `count` particles emitted over `duration` seconds. The emission rate is
// maxParticles / lifespan, so the pool is sized to give that count.
void burst(Emitter& e, int count, double duration, double lifespan) {
    e.duration = duration;
    e.lifespan = lifespan;
    e.maxParticles = std::max(1, static_cast<int>(count * lifespan / duration + 0.5));
}

// A trail that keeps emitting while its node lives: `rate` particles a second.
void stream(Emitter& e, double rate, double lifespan) {
    e.duration = -1;
    e.lifespan = lifespan;
    e.maxParticles = std::max(1, static_cast<int>(rate * lifespan + 0.5));
}

// Row blast: light streaks flying left and right along a band. The streaks add up where they
// cross, so each is half transparent and low in blue: the band burns yellow in the middle and
// orange at its ends instead of turning into a white bar.
Emitter lineBlast(const std::string& name, bool horizontal) {
    Emitter e;
    e.name = name;
    e.texture = horizontal ? Texture::StreakH : Texture::StreakV;
    burst(e, 44, 0.12, 0.38);
    e.lifespanVariance = 0.1;
    e.angle = horizontal ? 0 : 90;
    e.angleVariance = 0;
    e.speed = 0;  // the variance gives speeds of both signs: both directions along the line
    e.speedVariance = 340;
    (horizontal ? e.sourceVarianceX : e.sourceVarianceY) = 150;
    (horizontal ? e.sourceVarianceY : e.sourceVarianceX) = 4;
    e.startSize = 52;
    e.startSizeVariance = 12;
    e.finishSize = 20;
    e.finishSizeVariance = 6;
    e.startColor = {1.0, 0.72, 0.2, 0.5};
    e.startColorVariance = {0, 0.12, 0.06, 0.1};
    e.finishColor = {1.0, 0.38, 0.05, 0.0};
    return e;
}

std::vector<Emitter> emitters() {
    std::vector<Emitter> list;

    list.push_back(lineBlast("hornExplode", true));
    list.push_back(lineBlast("vertExplode", false));

    {  // Area bomb: a round fiery blast. The glows add up, so each one is faint and carries
       // almost no blue: where many overlap the sum climbs to yellow, not to white, and the
       // rim stays orange.
        Emitter e;
        e.name = "explode";
        e.texture = Texture::Glow;
        burst(e, 46, 0.1, 0.6);
        e.lifespanVariance = 0.12;
        e.speed = 125;
        e.speedVariance = 50;
        e.radialAccel = -100;
        e.sourceVarianceX = e.sourceVarianceY = 10;
        e.startSize = 42;
        e.startSizeVariance = 10;
        e.finishSize = 22;
        e.finishSizeVariance = 6;
        e.startColor = {1.0, 0.5, 0.05, 0.42};
        e.startColorVariance = {0, 0.16, 0.04, 0.08};
        e.finishColor = {0.9, 0.2, 0.0, 0.0};
        list.push_back(e);
    }
    {  // Colour bomb: a swirling burst of stars in every colour. Drawn with ordinary alpha
       // blending: added together, stars of every colour would only ever sum to white.
        Emitter e;
        e.name = "colorExplode";
        e.texture = Texture::Star;
        burst(e, 64, 0.15, 0.7);
        e.lifespanVariance = 0.2;
        e.speed = 190;
        e.speedVariance = 80;
        e.tangentialAccel = 80;
        e.tangentialAccelVariance = 40;
        e.startSize = 30;
        e.startSizeVariance = 10;
        e.finishSize = 8;
        e.finishSizeVariance = 3;
        e.rotationStartVariance = 180;
        e.rotationEnd = 360;
        e.rotationEndVariance = 180;
        e.startColor = {0.7, 0.7, 0.7, 1.0};
        e.startColorVariance = {0.3, 0.3, 0.3, 0};
        e.finishColor = {0.8, 0.8, 0.8, 0.0};
        e.finishColorVariance = {0.2, 0.2, 0.2, 0};
        e.blendDestination = kAlpha;
        list.push_back(e);
    }
    {  // A fruit turning special: a small puff of sparkles.
        Emitter e;
        e.name = "disappear";
        e.texture = Texture::Sparkle;
        burst(e, 36, 0.1, 0.4);
        e.lifespanVariance = 0.1;
        e.speed = 70;
        e.speedVariance = 30;
        e.radialAccel = -90;
        e.sourceVarianceX = e.sourceVarianceY = 6;
        e.startSize = 22;
        e.startSizeVariance = 8;
        e.finishSize = 4;
        e.finishSizeVariance = 2;
        e.rotationEnd = 180;
        e.rotationEndVariance = 90;
        e.startColor = {1, 1, 1, 1};
        e.finishColor = {1.0, 0.9, 0.5, 0.0};
        list.push_back(e);
    }
    {  // Mud cover cleared: brown drops thrown up and falling.
        Emitter e;
        e.name = "mudDrop";
        e.texture = Texture::Drop;
        burst(e, 26, 0.06, 0.55);
        e.lifespanVariance = 0.1;
        e.angleVariance = 55;
        e.speed = 120;
        e.speedVariance = 40;
        e.gravityY = -420;
        e.sourceVarianceX = e.sourceVarianceY = 10;
        e.startSize = 19;
        e.startSizeVariance = 6;
        e.finishSize = 11;
        e.finishSizeVariance = 3;
        e.startColor = {0.47, 0.31, 0.16, 1.0};
        e.startColorVariance = {0.05, 0.04, 0.03, 0};
        e.finishColor = {0.36, 0.23, 0.11, 0.0};
        e.blendDestination = kAlpha;
        list.push_back(e);
    }
    // Breaking obstructions: shards thrown up and falling.
    struct ShardLook {
        const char* name;
        int count;
        double speed, gravity, size;
        Rgba start, startVar, finish;
    };
    const ShardLook shards[] = {
        // Cage: pale ice bars dropping away.
        {"iceDrop",
         26,
         110,
         -520,
         18,
         {0.82, 0.94, 1.0, 1.0},
         {0.08, 0.04, 0, 0},
         {0.7, 0.88, 1.0, 0.0}},
        // Ice block: a bigger, brighter burst of ice.
        {"iceCrush",
         36,
         160,
         -450,
         22,
         {0.9, 0.97, 1.0, 1.0},
         {0.1, 0.03, 0, 0},
         {0.6, 0.85, 1.0, 0.0}},
        // Stone: heavy grey-brown chips.
        {"stoneCrush",
         30,
         150,
         -720,
         18,
         {0.58, 0.53, 0.47, 1.0},
         {0.03, 0.03, 0.03, 0},
         {0.45, 0.4, 0.35, 0.0}},
    };
    for (const ShardLook& s : shards) {
        Emitter e;
        e.name = s.name;
        e.texture = Texture::Shard;
        burst(e, s.count, 0.08, 0.65);
        e.lifespanVariance = 0.15;
        e.angleVariance = 70;
        e.speed = s.speed;
        e.speedVariance = s.speed * 0.4;
        e.gravityY = s.gravity;
        e.sourceVarianceX = e.sourceVarianceY = 14;
        e.startSize = s.size;
        e.startSizeVariance = s.size * 0.4;
        e.finishSize = s.size * 0.6;
        e.finishSizeVariance = s.size * 0.2;
        e.rotationStartVariance = 180;
        e.rotationEnd = 360;
        e.rotationEndVariance = 240;
        e.startColor = s.start;
        e.startColorVariance = s.startVar;
        e.finishColor = s.finish;
        e.blendDestination = kAlpha;
        list.push_back(e);
    }
    {  // Bonus star in flight: a golden sparkle trail.
        Emitter e;
        e.name = "NewTail2";
        e.texture = Texture::Glow;
        stream(e, 200, 0.3);
        e.lifespanVariance = 0.1;
        e.speed = 12;
        e.speedVariance = 10;
        e.sourceVarianceX = e.sourceVarianceY = 3;
        e.startSize = 30;
        e.startSizeVariance = 8;
        e.finishSize = 4;
        e.finishSizeVariance = 2;
        e.startColor = {1.0, 0.9, 0.45, 1.0};
        e.startColorVariance = {0, 0.05, 0.1, 0};
        e.finishColor = {1.0, 0.5, 0.1, 0.0};
        list.push_back(e);
    }
    {  // Lightning head: a bright blue-white sparkle trail.
        Emitter e;
        e.name = "NewTail3";
        e.texture = Texture::Sparkle;
        stream(e, 200, 0.35);
        e.lifespanVariance = 0.1;
        e.speed = 20;
        e.speedVariance = 15;
        e.sourceVarianceX = e.sourceVarianceY = 4;
        e.startSize = 24;
        e.startSizeVariance = 6;
        e.finishSize = 2;
        e.finishSizeVariance = 1;
        e.rotationEnd = 180;
        e.rotationEndVariance = 180;
        e.startColor = {0.75, 0.92, 1.0, 1.0};
        e.startColorVariance = {0.2, 0.08, 0, 0};
        e.finishColor = {0.4, 0.6, 1.0, 0.0};
        list.push_back(e);
    }
    {  // Lightning halo: large soft violet glow behind the head.
        Emitter e;
        e.name = "NewTailOut";
        e.texture = Texture::Glow;
        stream(e, 110, 0.45);
        e.lifespanVariance = 0.1;
        e.speed = 0;
        e.speedVariance = 8;
        e.startSize = 64;
        e.startSizeVariance = 10;
        e.finishSize = 20;
        e.finishSizeVariance = 6;
        e.startColor = {0.62, 0.5, 1.0, 0.7};
        e.startColorVariance = {0.15, 0.15, 0, 0.1};
        e.finishColor = {0.3, 0.3, 1.0, 0.0};
        list.push_back(e);
    }
    {  // Bonus phase launch point: a golden star burst.
        Emitter e;
        e.name = "BonusExplosion";
        e.texture = Texture::Star;
        burst(e, 44, 0.1, 0.6);
        e.lifespanVariance = 0.2;
        e.speed = 240;
        e.speedVariance = 80;
        e.radialAccel = -180;
        e.startSize = 34;
        e.startSizeVariance = 10;
        e.finishSize = 8;
        e.finishSizeVariance = 3;
        e.rotationStartVariance = 180;
        e.rotationEnd = 270;
        e.rotationEndVariance = 180;
        // Faint and low in blue, so the stars add up to gold where they crowd, not to white.
        e.startColor = {1.0, 0.74, 0.05, 0.55};
        e.startColorVariance = {0, 0.1, 0.04, 0.1};
        e.finishColor = {1.0, 0.42, 0.0, 0.0};
        list.push_back(e);
    }
    {  // A dialog star lands: a ring of stars spinning outwards (radial mode).
        Emitter e;
        e.name = "starAppear";
        e.texture = Texture::Star;
        burst(e, 50, 0.1, 0.6);
        e.lifespanVariance = 0.1;
        e.emitterType = 1;
        e.angle = 0;
        e.angleVariance = 180;
        e.maxRadius = 8;
        e.maxRadiusVariance = 4;
        e.minRadius = 90;
        e.minRadiusVariance = 15;
        e.rotatePerSecond = 90;
        e.rotatePerSecondVariance = 30;
        e.startSize = 24;
        e.startSizeVariance = 8;
        e.finishSize = 4;
        e.finishSizeVariance = 2;
        e.rotationEnd = 180;
        e.startColor = {1.0, 1.0, 0.75, 1.0};
        e.finishColor = {1.0, 0.8, 0.2, 0.0};
        list.push_back(e);
    }
    {  // Twinkles that keep glittering round a dialog star.
        Emitter e;
        e.name = "randomStar";
        e.texture = Texture::Sparkle;
        stream(e, 16, 0.8);
        e.lifespanVariance = 0.3;
        e.speed = 8;
        e.speedVariance = 6;
        e.sourceVarianceX = e.sourceVarianceY = 45;
        e.startSize = 6;
        e.startSizeVariance = 4;
        e.finishSize = 26;
        e.finishSizeVariance = 8;
        e.rotationEnd = 90;
        e.rotationEndVariance = 45;
        e.startColor = {1.0, 1.0, 0.85, 1.0};
        e.finishColor = {1.0, 0.9, 0.5, 0.0};
        list.push_back(e);
    }
    {  // Row and column booster: glowing arrow heads left behind the moving sprite.
        Emitter e;
        e.name = "jiantou";
        e.texture = Texture::Arrow;
        stream(e, 260, 0.3);
        e.lifespanVariance = 0.08;
        e.speed = 0;
        e.speedVariance = 20;
        e.sourceVarianceX = 4;
        e.sourceVarianceY = 12;
        e.startSize = 40;
        e.startSizeVariance = 8;
        e.finishSize = 12;
        e.finishSizeVariance = 4;
        e.startColor = {1.0, 1.0, 0.8, 0.7};
        e.finishColor = {1.0, 0.6, 0.2, 0.0};
        list.push_back(e);
    }
    return list;
}

bool writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

bool generateParticles(const Context& ctx) {
    const std::string made = makeOutputDir(ctx, "effect");
    if (made.empty()) return false;
    const fs::path dir = made;
    bool ok = true;
    std::map<Texture, std::string> embedded;  // texture -> base64 of its gzipped PNG
    for (const Emitter& e : emitters()) {
        auto it = embedded.find(e.texture);
        if (it == embedded.end()) {
            const std::string png = particles::renderTexturePng(e.texture);
            const std::string packed = particles::gzipBytes(png);
            if (png.empty() || packed.empty() ||
                !writeFile(dir / particles::textureFileName(e.texture), png)) {
                std::fprintf(stderr, "artgen: cannot make texture %s\n",
                             particles::textureFileName(e.texture));
                ok = false;
                continue;
            }
            it = embedded.emplace(e.texture, particles::base64(packed)).first;
        }
        const fs::path path = dir / (e.name + ".plist");
        if (!writeFile(path, particles::emitterPlist(e, it->second))) {
            std::fprintf(stderr, "artgen: cannot write %s\n", path.string().c_str());
            ok = false;
        }
    }
    return ok;
}

}  // namespace artgen
