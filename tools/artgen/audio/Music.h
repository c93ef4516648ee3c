#pragma once
// The two background music loops. Each is rendered as a seamless stereo loop: notes and effect
// tails that run past the end wrap round to the start, so the last sample flows into the first.

#include <string>

#include "tools/artgen/audio/Dsp.h"

namespace artgen::audio {

struct StereoLoop {
    Mono left, right;
    double seconds() const { return static_cast<double>(left.size()) / kRate; }
};

// Light, relaxed tune for the level map: marimba melody, plucked arpeggios, walking bass.
StereoLoop renderMapMusic();
// Brighter, faster tune for play: bell lead, off-beat plucks, octave bass, four-on-floor kick.
StereoLoop renderGameMusic();

}  // namespace artgen::audio
