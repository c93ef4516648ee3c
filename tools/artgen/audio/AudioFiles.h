#pragma once
// Writers for the two sound containers the game ships: 16-bit PCM WAV and Ogg Vorbis.

#include <string>

#include "tools/artgen/audio/Dsp.h"

namespace artgen::audio {

// Mono 16-bit PCM WAV at kRate. Samples are clipped to [-1, 1]. False on an I/O error.
bool writeWav(const std::string& path, const Mono& samples);

// Stereo Ogg Vorbis at kRate, variable bit rate with libvorbisenc quality `quality`
// (-0.1 .. 1.0). Both channels must have the same length. False on an encoder or I/O error.
bool writeOggVorbis(const std::string& path, const Mono& left, const Mono& right, float quality);

}  // namespace artgen::audio
