#pragma once
// Particle textures drawn with cairo: white shapes on transparent ground, so that the emitter's
// colours tint them. Each is returned as PNG file bytes.

#include <string>

namespace artgen::particles {

enum class Texture {
    Glow,     // soft round glow
    Star,     // five-pointed star with a halo
    Sparkle,  // four-rayed twinkle
    Shard,    // jagged splinter (ice, stone)
    StreakH,  // horizontal light streak
    StreakV,  // vertical light streak
    Drop,     // round drop with a highlight (mud)
    Arrow,    // glowing arrow head pointing right (+x)
};

// File name of the texture inside effect/ ("fx_glow.png", ...).
const char* textureFileName(Texture t);

// PNG bytes of the texture (size × size pixels); empty on a cairo failure.
std::string renderTexturePng(Texture t, int size = 64);

}  // namespace artgen::particles
