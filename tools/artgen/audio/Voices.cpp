/*
 * Each function synthesises one note or drum hit into a new mono buffer, sized from its decay or
 * hold time so that the sound has mostly died away by the end. Pitched voices sum or modulate
 * sines, the pluck feeds noise round a tuned delay line, and clap, hat and shaker shape filtered
 * noise. Noise comes from the caller's seed, so equal arguments give equal sound. Velocity scales
 * the finished sample and leaves the timbre alone. Bass and pad rely on their envelope to end
 * smoothly; the others finish with fadeEdges.
 */
#include "tools/artgen/audio/Voices.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace artgen::audio {

Mono marimba(double hz, double velocity, uint32_t seed) {
    // Bar partial ratios of a tuned marimba bar: 1 : 3.93 : 9.54.
    const double tau = 0.55 * std::pow(262.0 / hz, 0.35);
    // Higher notes die sooner: tau is 0.55 s at 262 Hz and about 0.34 s two octaves up. The low
    // note would need 2.5 s, so the cap cuts it at 1.6 s and the closing fade hides the cut.
    const double len = std::min(1.6, tau * 4.5);
    Mono out(samplesFor(len));
    // Multiplying by an odd constant modulo 2^32 keeps different seeds different while moving
    // neighbouring ones far apart.
    Noise noise(seed * 2654435761u + 17u);
    OnePole knockFilter;
    knockFilter.setLowPass(std::min(hz * 6.0, 9000.0));
    struct Partial {
        double ratio, gain, decay;
    };
    const Partial partials[] = {{1.0, 1.0, 1.0}, {3.932, 0.32, 0.22}, {9.538, 0.10, 0.07}};
    std::vector<Rotor> osc;
    std::vector<double> amp, fall;
    for (const Partial& p : partials) {
        // Partials close to or above half the sample rate would alias, so they are left out. The
        // three vectors are filled together because the loop below shares one index among them.
        if (hz * p.ratio > kRate * 0.45) continue;
        osc.emplace_back(hz * p.ratio);
        amp.push_back(p.gain);
        // A factor applied once per sample, which brings the partial to 1/e after tau * decay
        // seconds. At 262 Hz that is 0.55, 0.12 and 0.04 s, so the tone mellows as it rings.
        fall.push_back(std::exp(-1.0 / (tau * p.decay * kRate)));
    }
    const int attack = samplesFor(0.0015), knockEnd = samplesFor(0.012);
    for (size_t i = 0; i < out.size(); ++i) {
        double v = 0;
        for (size_t k = 0; k < osc.size(); ++k) {
            v += amp[k] * osc[k].next();
            amp[k] *= fall[k];
        }
        if (static_cast<int>(i) < attack) v *= static_cast<double>(i) / attack;
        // The mallet: a few milliseconds of dull noise.
        if (static_cast<int>(i) < knockEnd)
            v += 0.35 * (1.0 - static_cast<double>(i) / knockEnd) *
                 knockFilter.lowPass(noise.next());
        out[i] = static_cast<float>(v * velocity * 0.8);
    }
    fadeEdges(out, 0.5, 30);
    return out;
}

Mono bell(double hz, double velocity, double decaySeconds) {
    const double len = decaySeconds * 3.5;
    Mono out(samplesFor(len));
    const double ratio = 3.5;
    Rotor modulator(hz * ratio), octave(2.0 * hz);
    double index = 1.6, amp = 1.0, octaveAmp = 0.18;
    const double indexFall = std::exp(-1.0 / (decaySeconds * 0.35 * kRate));
    const double ampFall = std::exp(-1.0 / (decaySeconds * kRate));
    const double octaveFall = std::exp(-1.0 / (decaySeconds * 0.3 * kRate));
    const int attack = samplesFor(0.002);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double mod = index * modulator.next();
        // fastSin counts phase in cycles, as hz * t shows, so the modulation in radians is divided
        // by kTwoPi: an index of 1.6 is about a quarter cycle.
        double v = fastSin(hz * t + mod / kTwoPi) + octaveAmp * octave.next();
        // amp stays at 1 until the attack ramp reaches 1, so the decay takes over without a step.
        v *= static_cast<int>(i) < attack ? static_cast<double>(i) / attack : amp;
        if (static_cast<int>(i) >= attack) amp *= ampFall;
        index *= indexFall;
        octaveAmp *= octaveFall;
        out[i] = static_cast<float>(v * velocity * 0.75);
    }
    fadeEdges(out, 0.5, 60);
    return out;
}

Mono pluck(double hz, double velocity, double holdSeconds, double brightness, uint32_t seed) {
    const double release = 0.08;
    const double tau = std::clamp(0.9 * std::pow(220.0 / hz, 0.5), 0.15, 1.6);
    // After four time constants the string is below 2% of its level, so a longer hold would add
    // near silence.
    const double len = std::min(holdSeconds, tau * 4.0) + release;
    Mono out(samplesFor(len));
    // Loop delay = N samples + 0.5 (averaging filter) + d (all-pass), d in [0.1, 1.1).
    const double period = kRate / hz;
    // With a period of 100.3 samples, n is 99, d is 0.8 and c is 0.11; 99 + 0.5 + 0.8 restores the
    // period. Taking off 0.6 keeps d away from 0, where c would be 1 and the all-pass would ring
    // on undamped.
    int n = static_cast<int>(std::floor(period - 0.6));
    n = std::max(n, 2);
    const double d = period - 0.5 - n;
    const double c = (1.0 - d) / (1.0 + d);
    const double loss = std::exp(-period / (tau * kRate));
    std::vector<float> line(n);
    Noise noise(seed * 747796405u + 1u);
    OnePole colour;
    // Brightness sets how dull the starting burst is: 0.4 gives a cutoff of 3100 Hz, 0.7 gives
    // 5200 Hz.
    colour.setLowPass(300.0 + brightness * 7000.0);
    for (int i = 0; i < n; ++i) line[i] = colour.lowPass(noise.next());
    // Remove the burst's offset so that the string does not ring with a DC component.
    double mean = 0;
    for (float v : line) mean += v;
    mean /= n;
    for (float& v : line) v -= static_cast<float>(mean);
    size_t pos = 0;
    float prev = 0, apx = 0, apy = 0;
    const int holdEnd = samplesFor(std::min(holdSeconds, tau * 4.0));
    for (size_t i = 0; i < out.size(); ++i) {
        const float y = line[pos];
        // Averaging neighbouring samples weakens the high frequencies on each trip round the line,
        // so the string starts bright and turns soft. The result goes back into the slot just read
        // and is heard again one line length later.
        const float avg = 0.5f * (y + prev);
        prev = y;
        const float ap = static_cast<float>(c) * avg + apx - static_cast<float>(c) * apy;
        apx = avg;
        apy = ap;
        line[pos] = ap * static_cast<float>(loss);
        if (++pos == line.size()) pos = 0;
        double env = 1.0;
        if (static_cast<int>(i) > holdEnd)
            env = std::max(0.0, 1.0 - static_cast<double>(i - holdEnd) / (release * kRate));
        out[i] = static_cast<float>(y * env * velocity * 1.1);
    }
    fadeEdges(out, 1.0, 5);
    return out;
}

Mono bass(double hz, double velocity, double holdSeconds) {
    const Adsr env{0.004, 0.22, 0.55, 0.07};
    Mono out(samplesFor(env.length(holdSeconds)));
    double phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // A slight downward pitch bend on the attack makes the note bounce.
        const double f = hz * (1.0 + 0.06 * std::exp(-t / 0.018));
        // The pitch changes over time, so phase is summed step by step; hz * t would not follow
        // the bend. The harmonics use multiples of the same phase and bend with it.
        phase += f / kRate;
        const double bright = 0.35 + 0.4 * std::exp(-t / 0.08);
        double v =
            fastSin(phase) + bright * 0.5 * fastSin(2 * phase) + bright * 0.22 * fastSin(3 * phase);
        // Soft saturation, divided by tanh(1.3) so that an input of 1 still gives 1.
        v = std::tanh(1.3 * v) / std::tanh(1.3);
        out[i] = static_cast<float>(v * env.level(t, holdSeconds) * velocity * 0.8);
    }
    return out;
}

Mono pad(double hz, double velocity, double holdSeconds) {
    const Adsr env{0.35, 0.4, 0.8, 0.6};
    Mono out(samplesFor(env.length(holdSeconds)));
    // Three slightly detuned voices of three harmonics each.
    const double detune[3] = {-0.0035, 0.0, 0.0041};
    std::vector<Rotor> osc;
    std::vector<double> gain;
    for (double dt : detune)
        for (int k = 1; k <= 3; ++k) {
            // The outer voices sit slightly below and above the pitch: at 200 Hz they are 0.7 Hz
            // low and 0.82 Hz high, which makes the sum beat slowly.
            osc.emplace_back(hz * (1.0 + dt) * k, dt * 40 * k);
            gain.push_back(1.0 / (k * k));
        }
    for (size_t i = 0; i < out.size(); ++i) {
        double v = 0;
        for (size_t k = 0; k < osc.size(); ++k) v += gain[k] * osc[k].next();
        const double t = static_cast<double>(i) / kRate;
        // The nine gains add up to about 4.08, so dividing by 4 keeps the sum near 1.
        out[i] = static_cast<float>(v / 4.0 * env.level(t, holdSeconds) * velocity);
    }
    return out;
}

Mono kick(double velocity) {
    Mono out(samplesFor(0.32));
    double phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The pitch drops from 158 Hz towards 48 Hz and is near 88 Hz after 28 ms, which gives the
        // thump.
        const double f = 48.0 + 110.0 * std::exp(-t / 0.028);
        phase += f / kRate;
        const double amp = percussive(t, 0.001, 0.11);
        out[i] = static_cast<float>(fastSin(phase) * amp * velocity);
    }
    fadeEdges(out, 0.3, 20);
    return out;
}

Mono clap(double velocity, uint32_t seed) {
    Mono out(samplesFor(0.25));
    // The offset differs from those in hat and shaker, so equal seeds do not give these voices the
    // same noise.
    Noise noise(seed + 101u);
    Biquad band;
    band.setBandPass(1400, 0.9);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Three quick hand hits, then the room tail.
        double amp = 0;
        // Hits start at 0, 9 and 18 ms. Taking the maximum lets their envelopes overlap without
        // adding up to a louder peak.
        for (int k = 0; k < 3; ++k) amp = std::max(amp, percussive(t - k * 0.009, 0.0005, 0.006));
        amp = std::max(amp, 0.55 * percussive(t - 0.02, 0.001, 0.06));
        out[i] = static_cast<float>(band.process(noise.next()) * amp * velocity * 2.2);
    }
    fadeEdges(out, 0.2, 20);
    return out;
}

Mono hat(double velocity, uint32_t seed, bool open) {
    const double tau = open ? 0.12 : 0.022;
    // Six time constants leave about 0.25% of the level: 0.72 s for an open hat, 0.13 s for a
    // closed one.
    Mono out(samplesFor(tau * 6));
    Noise noise(seed + 303u);
    Biquad hp;
    hp.setHighPass(7500, 0.7);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        out[i] =
            static_cast<float>(hp.process(noise.next()) * percussive(t, 0.0005, tau) * velocity);
    }
    fadeEdges(out, 0.2, 5);
    return out;
}

Mono shaker(double velocity, uint32_t seed) {
    Mono out(samplesFor(0.09));
    Noise noise(seed + 505u);
    Biquad band;
    band.setBandPass(5200, 1.2);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The linear rise reaches 1 at 12 ms, just where the exponential starts from 1, so there
        // is no jump.
        const double amp = t < 0.012 ? t / 0.012 : std::exp(-(t - 0.012) / 0.018);
        out[i] = static_cast<float>(band.process(noise.next()) * amp * velocity * 1.8);
    }
    fadeEdges(out, 0.2, 5);
    return out;
}

Mono woodBlock(double hz, double velocity) {
    Mono out(samplesFor(0.12));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The second tone, at 2.7 times the pitch (5130 Hz for 1900), is not a harmonic and fades
        // faster, leaving a short wooden knock.
        const double v = fastSin(hz * t) * percussive(t, 0.0008, 0.018) +
                         0.4 * fastSin(hz * 2.7 * t) * percussive(t, 0.0005, 0.008);
        out[i] = static_cast<float>(v * velocity);
    }
    fadeEdges(out, 0.2, 10);
    return out;
}

}  // namespace artgen::audio
