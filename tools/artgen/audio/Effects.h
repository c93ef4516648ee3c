#pragma once
// The game's sound effects, each rendered from a recipe of oscillators, noise and filters.

#include <string>
#include <vector>

#include "tools/artgen/audio/Dsp.h"

namespace artgen::audio {

struct EffectSound {
    std::string stem;  // file name without extension, as the game asks for it ("click")
    Mono samples;      // mono at kRate, faded at both ends, peak below 0 dBFS
};

// Every effect the game plays: clicks, dialog whooshes, combo and praise chimes, the fruit's
// sad sounds, swap and landing, special-fruit creation and blasts, obstruction breaks, stars,
// coins, level unlock, level complete and level failed.
std::vector<EffectSound> renderEffects();

}  // namespace artgen::audio
