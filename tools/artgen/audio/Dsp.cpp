/*
 * Computes the table sine, envelope levels, filter coefficients, reverb, echo and buffer
 * operations behind the sound generators. Filters and delay lines carry state from one sample to
 * the next, so an object serves one signal, fed in time order. Reverb and echo add to the caller's
 * outputs, which must hold a value beforehand. The buffer helpers work in place.
 */
#include "tools/artgen/audio/Dsp.h"

#include <algorithm>
#include <array>

namespace artgen::audio {

namespace {

constexpr int kSineTableSize = 4096;

// Built on the first call. The extra last entry closes the circle, so interpolation can read t[i +
// 1] even at the last index.
const std::array<float, kSineTableSize + 1>& sineTable() {
    static const auto table = [] {
        std::array<float, kSineTableSize + 1> t{};
        for (int i = 0; i <= kSineTableSize; ++i)
            t[i] = static_cast<float>(std::sin(kTwoPi * i / kSineTableSize));
        return t;
    }();
    return table;
}

}  // namespace

float fastSin(double phaseCycles) {
    const auto& t = sineTable();
    // Subtracting the floor also brings negative phases into range: -0.25 becomes 0.75, position
    // 3072 in the table, where the sine is -1.
    double frac = phaseCycles - std::floor(phaseCycles);
    const double pos = frac * kSineTableSize;
    const int i = static_cast<int>(pos);
    const float f = static_cast<float>(pos - i);
    return t[i] + (t[i + 1] - t[i]) * f;
}

// The release fades from the level reached at the end of the hold, even if that falls inside the
// attack. With the default values and a hold of 0.2 s, t = 0.25 is halfway through the release:
// 0.7 * 0.5 = 0.35.
double Adsr::level(double t, double hold) const {
    if (t < 0) return 0;
    // An attack or decay of 0 fails its comparison, so it is skipped and never divided by.
    auto held = [this](double u) {
        if (u < attack) return u / attack;
        u -= attack;
        if (u < decay) return 1.0 - (1.0 - sustain) * (u / decay);
        return sustain;
    };
    if (t < hold) return held(t);
    const double r = t - hold;
    if (r >= release) return 0;
    return held(hold) * (1.0 - r / release);
}

void OnePole::setLowPass(double cutoffHz) {
    // The share of the gap to the input that is closed per sample. 1000 Hz gives about 0.13; a
    // higher cutoff gives more and follows faster.
    m_a = static_cast<float>(1.0 - std::exp(-kTwoPi * cutoffHz / kRate));
}

// Dividing by a0 here spares process() the division. The stored samples are left alone, so a
// filter can be retuned in mid-signal.
void Biquad::normalise(double b0, double b1, double b2, double a0, double a1, double a2) {
    m_b0 = b0 / a0;
    m_b1 = b1 / a0;
    m_b2 = b2 / a0;
    m_a1 = a1 / a0;
    m_a2 = a2 / a0;
}

void Biquad::setLowPass(double hz, double q) {
    // Limits the frequency to 10 to 19845 Hz, below half the sample rate, where these formulas
    // hold. q must not be 0, since alpha divides by it.
    hz = std::clamp(hz, 10.0, kRate * 0.45);
    const double w = kTwoPi * hz / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    normalise((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::setHighPass(double hz, double q) {
    hz = std::clamp(hz, 10.0, kRate * 0.45);
    const double w = kTwoPi * hz / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    normalise((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::setBandPass(double hz, double q) {
    hz = std::clamp(hz, 10.0, kRate * 0.45);
    const double w = kTwoPi * hz / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    normalise(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

// A roomSize of 0 to 1 gives a feedback of 0.7 to 0.98. It has to stay below 1, or the tail would
// never die away.
Reverb::Reverb(double roomSize, double damping)
    : m_feedback(static_cast<float>(0.7 + 0.28 * roomSize)),
      m_damp(static_cast<float>(0.4 * damping)) {
    static constexpr int kCombs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr int kAllPasses[] = {556, 441, 341, 225};
    // The right channel's lines are 23 samples longer, so a mono input comes out different on each
    // side.
    constexpr int kSpread = 23;
    for (int len : kCombs) {
        m_combL.push_back({std::vector<float>(len, 0.0f)});
        m_combR.push_back({std::vector<float>(len + kSpread, 0.0f)});
    }
    for (int len : kAllPasses) {
        m_apL.push_back({std::vector<float>(len, 0.0f)});
        m_apR.push_back({std::vector<float>(len + kSpread, 0.0f)});
    }
}

float Reverb::comb(Comb& c, float in) {
    const float out = c.buf[c.pos];
    // A low-pass inside the loop: each pass loses some treble, so high tones fade sooner than low
    // ones.
    c.store = out * (1.0f - m_damp) + c.store * m_damp;
    c.buf[c.pos] = in + c.store * m_feedback;
    if (++c.pos == c.buf.size()) c.pos = 0;
    return out;
}

float Reverb::allPass(AllPass& a, float in) {
    const float buffered = a.buf[a.pos];
    a.buf[a.pos] = in + buffered * 0.5f;
    if (++a.pos == a.buf.size()) a.pos = 0;
    return buffered - in;
}

void Reverb::process(float in, float& outL, float& outR) {
    const float x = in * 0.015f;
    float l = 0, r = 0;
    // The combs run side by side on the same input and are summed; the all-passes then run one
    // after another on that sum.
    for (auto& c : m_combL) l += comb(c, x);
    for (auto& c : m_combR) r += comb(c, x);
    for (auto& a : m_apL) l = allPass(a, l);
    for (auto& a : m_apR) r = allPass(a, r);
    outL += l;
    outR += r;
}

// At least one sample per line, so that the index is valid even for a delay of 0. Both lines have
// the same length and share m_pos.
PingPong::PingPong(double delaySeconds, double feedback, double toneHz)
    : m_l(std::max(1, samplesFor(delaySeconds)), 0.0f),
      m_r(std::max(1, samplesFor(delaySeconds)), 0.0f),
      m_feedback(static_cast<float>(feedback)) {
    m_toneL.setLowPass(toneHz);
    m_toneR.setLowPass(toneHz);
}

void PingPong::process(float in, float& outL, float& outR) {
    // Both echoes are read before either slot is overwritten. A single click is heard left after
    // one delay, right after two, and left again after three, scaled by the feedback.
    const float dl = m_l[m_pos], dr = m_r[m_pos];
    // The left line is fed by the input and the right echo; the right line by the left echo.
    m_l[m_pos] = m_toneL.lowPass(in + dr * m_feedback);
    m_r[m_pos] = m_toneR.lowPass(dl);
    if (++m_pos == m_l.size()) m_pos = 0;
    outL += dl;
    outR += dr;
}

void fadeEdges(Mono& s, double inMs, double outMs) {
    const int n = static_cast<int>(s.size());
    // Fades are cut to the signal's length; in a very short signal they overlap and multiply.
    const int fin = std::min(n, samplesFor(inMs / 1000.0));
    const int fout = std::min(n, samplesFor(outMs / 1000.0));
    for (int i = 0; i < fin; ++i)
        s[i] *= static_cast<float>(0.5 - 0.5 * std::cos(kTwoPi * 0.5 * i / fin));
    for (int i = 0; i < fout; ++i)
        s[n - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(kTwoPi * 0.5 * i / fout));
}

float peakOf(const Mono& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
}

void normalisePeak(Mono& s, float peak) {
    const float p = peakOf(s);
    // Leaves a silent or empty signal alone and avoids dividing by zero.
    if (p <= 0) return;
    const float g = peak / p;
    for (float& v : s) v *= g;
}

void mixInto(Mono& dst, const Mono& src, int offset, float gain) {
    const int n = static_cast<int>(dst.size());
    for (size_t i = 0; i < src.size(); ++i) {
        const int j = offset + static_cast<int>(i);
        // A negative offset skips the start of src: with -2, src[2] lands on dst[0].
        if (j < 0) continue;
        if (j >= n) break;
        dst[j] += src[i] * gain;
    }
}

}  // namespace artgen::audio
