#pragma once
// Small signal-processing kit for the generated sounds: a fast sine, noise, envelopes, filters,
// a reverb and a delay line. Everything works on float samples in [-1, 1] at kRate.

#include <cmath>
#include <cstdint>
#include <vector>

namespace artgen::audio {

constexpr int kRate = 44100;
constexpr double kTwoPi = 6.283185307179586;

using Mono = std::vector<float>;

// Frequency of a MIDI note number (69 = A4 = 440 Hz).
inline double midiHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

inline int samplesFor(double seconds) {
    return static_cast<int>(std::lround(seconds * kRate));
}

// Sine of a phase given in cycles (any real number), from a table with linear interpolation.
float fastSin(double phaseCycles);

// A sine oscillator of fixed frequency as a rotating phasor: no table, no drift worth hearing
// over a few seconds. `phaseCycles` is the starting phase.
class Rotor {
  public:
    explicit Rotor(double hz, double phaseCycles = 0.0)
        : m_re(std::cos(kTwoPi * phaseCycles)),
          m_im(std::sin(kTwoPi * phaseCycles)),
          m_cos(std::cos(kTwoPi * hz / kRate)),
          m_sin(std::sin(kTwoPi * hz / kRate)) {}
    // The current sample, then one step on.
    double next() {
        const double out = m_im;
        const double re = m_re * m_cos - m_im * m_sin;
        m_im = m_im * m_cos + m_re * m_sin;
        m_re = re;
        return out;
    }

  private:
    double m_re, m_im, m_cos, m_sin;
};

// Deterministic white noise (xorshift), uniform in [-1, 1].
class Noise {
  public:
    explicit Noise(uint32_t seed = 0x9E3779B9u) : m_state(seed ? seed : 1u) {}
    float next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return static_cast<float>(m_state) * (2.0f / 4294967295.0f) - 1.0f;
    }
    // Uniform in [lo, hi].
    float range(float lo, float hi) { return lo + (hi - lo) * (next() * 0.5f + 0.5f); }

  private:
    uint32_t m_state;
};

// Attack-decay-sustain-release level at time t (seconds) of a note held for `hold` seconds.
struct Adsr {
    double attack = 0.005, decay = 0.1, sustain = 0.7, release = 0.1;
    double level(double t, double hold) const;
    double length(double hold) const { return hold + release; }
};

// Exponential decay with time constant tau, after a short linear attack.
inline double percussive(double t, double attack, double tau) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}

// One-pole low-pass and high-pass.
class OnePole {
  public:
    void setLowPass(double cutoffHz);
    float lowPass(float x) { return m_y = m_y + m_a * (x - m_y); }
    float highPass(float x) { return x - lowPass(x); }

  private:
    float m_a = 1.0f, m_y = 0.0f;
};

// Biquad (RBJ cookbook) with settable coefficients; call set* per sample for sweeps.
class Biquad {
  public:
    void setLowPass(double hz, double q);
    void setHighPass(double hz, double q);
    void setBandPass(double hz, double q);  // 0 dB peak gain
    float process(float x) {
        const double y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
        return static_cast<float>(y);
    }

  private:
    void normalise(double b0, double b1, double b2, double a0, double a1, double a2);
    double m_b0 = 1, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    double m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

// Stereo room reverb (parallel damped combs into series all-passes, Schroeder/Moorer style).
class Reverb {
  public:
    Reverb(double roomSize, double damping);
    // Adds the reverberated input (mono in) into outL/outR.
    void process(float in, float& outL, float& outR);

  private:
    struct Comb {
        std::vector<float> buf;
        size_t pos = 0;
        float store = 0;
    };
    struct AllPass {
        std::vector<float> buf;
        size_t pos = 0;
    };
    float comb(Comb& c, float in);
    static float allPass(AllPass& a, float in);
    std::vector<Comb> m_combL, m_combR;
    std::vector<AllPass> m_apL, m_apR;
    float m_feedback, m_damp;
};

// Ping-pong echo: a mono input alternates between the left and the right channel.
class PingPong {
  public:
    PingPong(double delaySeconds, double feedback, double toneHz);
    void process(float in, float& outL, float& outR);

  private:
    std::vector<float> m_l, m_r;
    size_t m_pos = 0;
    float m_feedback;
    OnePole m_toneL, m_toneR;
};

// Multiplies the first and last `inMs`/`outMs` milliseconds by a raised-cosine ramp.
void fadeEdges(Mono& s, double inMs, double outMs);
// Scales so that the absolute peak equals `peak` (a silent signal stays silent).
void normalisePeak(Mono& s, float peak);
float peakOf(const Mono& s);

// Adds `src` into `dst` starting at `offset`, scaled by `gain`; samples past the end are dropped.
void mixInto(Mono& dst, const Mono& src, int offset, float gain);

}  // namespace artgen::audio
