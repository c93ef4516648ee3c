#pragma once
// Instrument voices: each call renders one note as a mono buffer that starts at the note's onset
// and includes its natural decay. Levels are around 0 dBFS at velocity 1; the caller mixes.

#include <cstdint>

#include "tools/artgen/audio/Dsp.h"

namespace artgen::audio {

// Struck wooden bar: three inharmonic partials, the upper ones dying fast, and a mallet knock.
Mono marimba(double hz, double velocity, uint32_t seed = 1);
// Glockenspiel-like bell from two-operator FM with a decaying modulation index.
Mono bell(double hz, double velocity, double decaySeconds = 0.9);
// Plucked string (Karplus-Strong, tuned with an all-pass); `brightness` 0..1 colours the pluck.
Mono pluck(double hz, double velocity, double holdSeconds, double brightness = 0.6,
           uint32_t seed = 7);
// Round bass with a little growl, held `holdSeconds` then released.
Mono bass(double hz, double velocity, double holdSeconds);
// Soft detuned pad, slow attack, for chord beds.
Mono pad(double hz, double velocity, double holdSeconds);

// Percussion.
Mono kick(double velocity);
Mono clap(double velocity, uint32_t seed);
Mono hat(double velocity, uint32_t seed, bool open = false);
Mono shaker(double velocity, uint32_t seed);
Mono woodBlock(double hz, double velocity);

}  // namespace artgen::audio
