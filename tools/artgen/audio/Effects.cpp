/*
 * Synthesises the game's effect sounds as mono buffers. recipes() ties each name to a function and
 * a peak level; renderEffects() runs them and then trims, levels and fades the results. A recipe
 * layers tone glides, filtered noise and the instruments from Voices.h with mixInto. That call
 * never lengthens its destination, so a buffer must have its final length before late layers go
 * in. Levels inside a recipe matter only relative to each other, because the whole is rescaled at
 * the end. The noise here has fixed seeds, which keeps it repeatable.
 */
#include "tools/artgen/audio/Effects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "tools/artgen/audio/Voices.h"

namespace artgen::audio {

namespace {

double timeOf(size_t i) {
    return static_cast<double>(i) / kRate;
}

// Sine glide from f0 to f1 (exponential), amplitude from `env(t)`.
Mono glide(double f0, double f1, double seconds, const std::function<double(double)>& env,
           double harmonics = 0.0) {
    Mono out(samplesFor(seconds));
    double phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        // Equal times give equal pitch ratios: a glide from 500 to 2000 Hz passes 1000 Hz halfway.
        // f0 must not be 0, and both ends need the same sign.
        const double f = f0 * std::pow(f1 / f0, t / seconds);
        // The phase is summed step by step because the frequency keeps changing; f * t would give
        // the wrong pitch during a glide.
        phase += f / kRate;
        double v = fastSin(phase);
        // Adds the second and third harmonic at a half and a quarter of the given strength. The
        // sum may exceed 1, which the later levelling takes care of.
        if (harmonics > 0) v += harmonics * (0.5 * fastSin(2 * phase) + 0.25 * fastSin(3 * phase));
        out[i] = static_cast<float>(v * env(t));
    }
    return out;
}

// Band-passed noise whose centre moves along `centre(t)`.
Mono noiseBand(double seconds, uint32_t seed, double q, const std::function<double(double)>& centre,
               const std::function<double(double)>& env) {
    Mono out(samplesFor(seconds));
    Noise noise(seed);
    Biquad band;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        // Retuning every 32 samples, about 0.7 ms, saves most of the trigonometry and is still
        // smooth. Index 0 is included, so the filter is set before its first sample.
        if (i % 32 == 0) band.setBandPass(centre(t), q);
        out[i] = static_cast<float>(band.process(noise.next()) * env(t));
    }
    return out;
}

// Low-passed noise whose cutoff follows `cutoff(t)`.
Mono noiseLow(double seconds, uint32_t seed, const std::function<double(double)>& cutoff,
              const std::function<double(double)>& env) {
    Mono out(samplesFor(seconds));
    Noise noise(seed);
    Biquad lp;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        // Retuned in blocks as in noiseBand, but with a fixed, mild resonance of 0.8.
        if (i % 32 == 0) lp.setLowPass(cutoff(t), 0.8);
        out[i] = static_cast<float>(lp.process(noise.next()) * env(t));
    }
    return out;
}

// A soft brass-like voice (harmonic stack through a moving low-pass): the "wah" of sad sounds.
Mono wah(const std::vector<double>& notes, double noteSeconds, double lastSeconds, double vibrato) {
    // Needs at least one note, since size() - 1 would wrap round for an empty list. Two notes with
    // 0.16 and 0.3 s give 0.46 s.
    const double total = noteSeconds * (notes.size() - 1) + lastSeconds;
    Mono out(samplesFor(total));
    Biquad lp;
    double phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        // The last note may be longer than the others, so the index is held there. With those
        // lengths, t = 0.4 gives 2, which is cut to 1, and local becomes 0.24 s.
        const size_t k = std::min(notes.size() - 1, static_cast<size_t>(t / noteSeconds));
        const double local = t - k * noteSeconds;
        const double len = (k + 1 == notes.size()) ? lastSeconds : noteSeconds;
        // Only the last note wavers. The depth is in semitones and grows over the first quarter
        // second.
        const double vib = (k + 1 == notes.size()) ? vibrato * std::min(1.0, local / 0.25) : 0.0;
        const double f = midiHz(notes[k] + vib * std::sin(kTwoPi * 5.5 * local));
        // The phase runs on across note changes, so the pitch jumps without a click.
        phase += f / kRate;
        double v = 0;
        // Eight harmonics falling off as 1/h give a bright, sawtooth-like tone for the low-pass to
        // shape.
        for (int h = 1; h <= 8; ++h) v += fastSin(h * phase) / h;
        // Each note opens and closes like a muted trumpet.
        const double open = std::sin(3.14159 * std::min(1.0, local / len));
        // The cutoff rises from 300 Hz to 1900 Hz in the middle of each note and falls back, which
        // makes the vowel-like sound.
        if (i % 16 == 0) lp.setLowPass(300 + 1600 * open, 1.2);
        // 20 ms in and 40 ms out for each note. The max() on the next line keeps the level from
        // dipping below zero at a note's end.
        const double amp = std::min(1.0, local / 0.02) * std::min(1.0, (len - local) / 0.04);
        out[i] = static_cast<float>(lp.process(static_cast<float>(v)) * std::max(0.0, amp));
    }
    return out;
}

// Mixes `voice(note)` for each note of an arpeggio, `step` seconds apart.
Mono arpeggio(const std::vector<int>& notes, double step,
              const std::function<Mono(int, size_t)>& voice, double tail) {
    // The tail counts from one step after the last note's start. Five notes 0.11 s apart with a
    // tail of 1.6 s make 2.15 s; whatever rings longer is cut.
    Mono out(samplesFor(step * notes.size() + tail));
    for (size_t k = 0; k < notes.size(); ++k)
        mixInto(out, voice(notes[k], k), samplesFor(step * k), 1.0f);
    return out;
}

// A marimba note with a bell an octave above it. The marimba sets the length, and k gives each
// note of a run a different last argument.
Mono chime(int note, size_t k) {
    Mono m = marimba(midiHz(note), 1.0, static_cast<uint32_t>(k + 3));
    mixInto(m, bell(midiHz(note + 12), 0.45, 0.35), 0, 1.0f);
    return m;
}

// Random short high pings: glitter, ice, sparkles.
void sparkle(Mono& out, int count, double start, double spread, double fLo, double fHi, float gain,
             uint32_t seed) {
    // All random values come from this one generator in a fixed order, so adding or moving a draw
    // changes every later ping.
    Noise rnd(seed);
    for (int k = 0; k < count; ++k) {
        // next() lies in [-1, 1]; halving and adding 0.5 maps it to [0, 1]. Pings that fall past
        // the end of out are dropped.
        const double at = start + spread * (rnd.next() * 0.5 + 0.5);
        // Drawn by ratio rather than by difference, so each octave between fLo and fHi is equally
        // likely.
        const double f = fLo * std::pow(fHi / fLo, rnd.next() * 0.5 + 0.5);
        const double tau = 0.02 + 0.05 * (rnd.next() * 0.5 + 0.5);
        // Six time constants bring the ping down to about 0.25% of its level, so its end is not
        // heard as a cut.
        Mono ping(samplesFor(tau * 6));
        for (size_t i = 0; i < ping.size(); ++i)
            ping[i] =
                static_cast<float>(fastSin(f * timeOf(i)) * percussive(timeOf(i), 0.001, tau));
        // The random factor runs from 0.2 to 1.0, so no ping is silent or inverted.
        mixInto(out, ping, samplesFor(at), gain * (0.6f + 0.4f * rnd.next()));
    }
}

// Cuts the sound or pads it with silence. Recipes use it to make room before they add layers that
// start late or ring on.
Mono withLength(Mono m, double seconds) {
    m.resize(samplesFor(seconds), 0.0f);
    return m;
}

// --- the recipes ---

Mono click() {
    // A short tone falling by about an octave, with 10 ms of noise on top for the tap.
    Mono out = glide(1500, 700, 0.06, [](double t) { return percussive(t, 0.0008, 0.012); });
    mixInto(
        out,
        noiseBand(
            0.01, 5, 1.0, [](double) { return 3000.0; }, [](double t) { return 1.0 - t / 0.01; }),
        0, 0.5f);
    return out;
}

// Two ticks, the second higher and 35 ms later. It ends at 85 ms, inside the 100 ms buffer.
Mono clickAlt() {
    Mono out(samplesFor(0.1));
    mixInto(out, glide(1800, 1500, 0.04, [](double t) { return percussive(t, 0.0008, 0.008); }), 0,
            1.0f);
    mixInto(out, glide(2500, 2100, 0.05, [](double t) { return percussive(t, 0.0008, 0.01); }),
            samplesFor(0.035), 0.9f);
    return out;
}

Mono whoosh(bool down) {
    const double len = 0.38;
    // Zero at both ends, with the peak in the middle. The base must not be negative, because pow
    // with 1.5 would then give NaN; 3.14159 lies just under pi and keeps it positive up to the
    // end.
    auto env = [len](double t) { return std::pow(std::sin(3.14159 * t / len), 1.5); };
    Mono out = noiseBand(
        len, down ? 21 : 22, 1.8,
        [down, len](double t) {
            const double u = t / len;
            // The noise sweeps between 3200 and 600 Hz in either direction, passing about 1386 Hz
            // halfway. The quiet tone mixed in afterwards moves an octave the same way.
            return down ? 3200 * std::pow(600.0 / 3200.0, u) : 600 * std::pow(3200.0 / 600.0, u);
        },
        env);
    mixInto(out, glide(down ? 880 : 440, down ? 440 : 880, len, env), 0, 0.18f);
    return out;
}

Mono combo(int n) {
    static const int kNotes[] = {72, 74, 76, 79, 81, 84};
    // The clamp guards the table only; the layers below use n as it is.
    const int note = kNotes[std::clamp(n, 1, 6) - 1];
    Mono out = withLength(chime(note, n), 0.7);
    // Higher combos get a grace note a fourth below and a little glitter.
    if (n >= 3) mixInto(out, marimba(midiHz(note - 5), 0.5, 90u + n), 0, 0.5f);
    // The glitter grows with the combo: 3 pings at 4, 6 at 5 and 9 at 6.
    if (n >= 4) sparkle(out, 3 * (n - 3), 0.02, 0.25, 3000, 6000, 0.12f, 40u + n);
    return out;
}

Mono praise(int n) {
    static const std::vector<int> kRuns[] = {
        {72, 76, 79}, {72, 76, 79, 84}, {72, 76, 79, 84, 88}, {67, 72, 76, 79, 84}};
    const auto& run = kRuns[std::clamp(n, 1, 4) - 1];
    // Better praise runs faster: 81 ms between notes for 1, 69 ms for 4.
    const double step = 0.085 - 0.004 * n;
    Mono out = arpeggio(run, step, chime, 0.9);
    if (n >= 3) {
        const int top = run.back();
        // Three bells, an octave above these notes, strike together where the next note of the run
        // would fall. For n = 3 that is 5 * 0.073 = 0.365 s.
        for (int t : {top, top - 5, top - 8})
            mixInto(out, bell(midiHz(t + 12), 0.4, 0.6), samplesFor(step * run.size()), 0.5f);
    }
    if (n == 4) {
        const double at = step * run.size();
        // The top level adds a plucked chord, an octave below these notes, at the same moment as
        // the bells. t also serves as the last argument, so each string gets its own value.
        for (int t : {84, 88, 91})
            mixInto(out, pluck(midiHz(t - 12), 0.8, 0.6, 0.7, t), samplesFor(at), 0.6f);
        sparkle(out, 10, at, 0.5, 3000, 7000, 0.15f, 77);
    }
    return out;
}

// Falling phrases of two or three notes. Any number but 1 and 2 gives the three-note one.
Mono sad(int n) {
    switch (n) {
        case 1:
            return wah({67, 64}, 0.16, 0.3, 0.3);
        case 2:
            return wah({64, 60}, 0.14, 0.34, 0.35);
        default:
            return wah({69, 65, 62}, 0.12, 0.3, 0.3);
    }
}

// The noise rises from 1500 to 4300 Hz and back while a quiet tone climbs underneath; both swell
// and fade over the same 0.17 s.
Mono swap() {
    const double len = 0.17;
    Mono out = noiseBand(
        len, 31, 2.0, [len](double t) { return 1500 + 2800 * std::sin(3.14159 * t / len); },
        [len](double t) { return std::sin(3.14159 * t / len); });
    mixInto(out,
            glide(500, 900, len, [len](double t) { return 0.25 * std::sin(3.14159 * t / len); }), 0,
            1.0f);
    return out;
}

// A low thump with some harmonics. The 20 ms of dull noise adds the touch of the surface.
Mono land() {
    Mono out = glide(
        240, 150, 0.09, [](double t) { return percussive(t, 0.001, 0.02); }, 0.3);
    mixInto(out,
            noiseLow(
                0.02, 41, [](double) { return 2500.0; }, [](double t) { return 1.0 - t / 0.02; }),
            0, 0.25f);
    return out;
}

// The bell is set to 0.4 s, and a quick upward chirp sharpens its start.
Mono addition() {
    Mono out = withLength(bell(midiHz(88), 1.0, 0.18), 0.4);
    mixInto(out, glide(1200, 2400, 0.05, [](double t) { return percussive(t, 0.002, 0.02); }), 0,
            0.4f);
    return out;
}

Mono stripeCreate() {
    const double len = 0.35;
    Mono out = glide(
        500, 2000, len,
        [len](double t) {
            // A flutter of 28 beats per second between 0.4 and 1.0 of the level, under one overall
            // swell.
            return std::sin(3.14159 * t / len) * (0.7 + 0.3 * std::sin(kTwoPi * 28 * t));
        },
        0.4);
    // The glide lasts only 0.35 s; without this the bell at 0.3 s would be cut off after 50 ms.
    out = withLength(out, 0.6);
    mixInto(out, bell(midiHz(91), 0.7, 0.25), samplesFor(0.3), 0.6f);
    sparkle(out, 8, 0.05, 0.4, 2500, 6000, 0.25f, 51);
    return out;
}

Mono bombCreate() {
    const double len = 0.3;
    // The tone only falls to half its level by the end, while the noise below grows, so the
    // tension lasts until the kick.
    Mono out = glide(
        110, 330, len, [len](double t) { return std::min(1.0, t / 0.02) * (1.0 - 0.5 * t / len); },
        0.6);
    mixInto(out,
            noiseBand(
                len, 61, 1.5, [len](double t) { return 400 + 2000 * t / len; },
                [len](double t) { return 0.6 * t / len; }),
            0, 1.0f);
    // Makes room for the kick and the bell, which start at 0.3 s, just where the rising part ends.
    out = withLength(out, 0.8);
    mixInto(out, kick(0.9), samplesFor(len), 0.7f);
    mixInto(out, bell(midiHz(84), 0.6, 0.3), samplesFor(len), 0.45f);
    return out;
}

// A tone dropping from 2600 to 260 Hz over noise whose centre falls from 5000 to 600 Hz (5000 *
// 0.12).
Mono stripeActive() {
    const double len = 0.45;
    Mono out = glide(
        2600, 260, len, [](double t) { return percussive(t, 0.002, 0.12); }, 0.8);
    mixInto(out,
            noiseBand(
                len, 71, 1.2, [len](double t) { return 5000 * std::pow(0.12, t / len); },
                [](double t) { return percussive(t, 0.004, 0.1); }),
            0, 0.8f);
    return withLength(out, 0.55);
}

Mono bombActive() {
    const double len = 0.95;
    Mono out(samplesFor(len));
    double phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        // The pitch starts at 108 Hz and settles towards 38 Hz with a time constant of 50 ms.
        // glide() cannot make this curve, as it keeps falling at a constant ratio.
        phase += (38 + 70 * std::exp(-t / 0.05)) / kRate;
        out[i] = static_cast<float>(fastSin(phase) * percussive(t, 0.002, 0.2));
    }
    // The noise opens at 4500 Hz and closes to a rumble near 300 Hz. It is mixed louder than the
    // tone and gives the blast its body.
    mixInto(out,
            noiseLow(
                len, 81, [](double t) { return 300 + 4200 * std::exp(-t / 0.09); },
                [](double t) { return percussive(t, 0.003, 0.16); }),
            0, 1.3f);
    return out;
}

Mono magicCube() {
    static const int kPentatonic[] = {0, 2, 4, 7, 9};
    std::vector<int> run;
    // Five notes per octave, moving up 12 semitones after each five: k = 0 gives 67, k = 5 gives
    // 79 and k = 13 gives 67 + 24 + 7 = 98.
    for (int k = 0; k < 14; ++k) run.push_back(67 + 12 * (k / 5) + kPentatonic[k % 5]);
    // The notes are only 35 ms apart, so the bells overlap into a shimmer. The buffer is 14 *
    // 0.035 + 1.0 = 1.49 s long, enough for the rising noise and the glitter added below.
    Mono out = arpeggio(
        run, 0.035, [](int note, size_t k) { return bell(midiHz(note), 0.7, 0.3 + 0.02 * k); },
        1.0);
    mixInto(out,
            noiseBand(
                1.0, 91, 3.0, [](double t) { return 3000 + 3000 * t; },
                [](double t) { return 0.4 * std::sin(3.14159 * std::min(1.0, t)); }),
            0, 1.0f);
    mixInto(out, kick(1.0), 0, 0.6f);
    sparkle(out, 14, 0.3, 0.7, 3000, 8000, 0.18f, 93);
    return out;
}

Mono colorBombEffect() {
    const double len = 0.32;
    Mono out(samplesFor(len));
    Noise rnd(101);
    double phase = 0, mod = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        // The base pitch swings between 200 and 1600 Hz nine times a second.
        const double f = 900 + 700 * std::sin(kTwoPi * 9 * t);
        mod += f * 2.01 / kRate;
        // Frequency modulation: the second term shifts the pitch by up to 0.8 * 200 = 160 Hz
        // either way, at about twice the base frequency, which makes the tone buzz.
        phase += f / kRate + 0.8 * fastSin(mod) / kRate * 200;
        out[i] =
            static_cast<float>((fastSin(phase) + 0.15 * rnd.next()) * percussive(t, 0.003, 0.08));
    }
    // Lengthened before the bell is mixed in, so that it can ring on after the buzz.
    out = withLength(out, 0.45);
    mixInto(out, bell(midiHz(96), 0.6, 0.15), samplesFor(0.05), 0.5f);
    return out;
}

// A burst of high noise for the crack, dense pings for the splinters and a short low tone for
// weight.
Mono iceCrush() {
    Mono out = noiseBand(
        0.3, 111, 0.7, [](double) { return 6000.0; },
        [](double t) { return percussive(t, 0.001, 0.05); });
    sparkle(out, 14, 0.0, 0.22, 2200, 7500, 0.55f, 113);
    mixInto(out, glide(420, 250, 0.08, [](double t) { return percussive(t, 0.001, 0.02); }), 0,
            0.5f);
    return withLength(out, 0.5);
}

Mono mudCrush() {
    const double len = 0.36;
    // The cutoff wobbles between 350 and 1250 Hz 14 times a second, which makes the noise sound
    // wet. The squared fade reaches zero at the end.
    Mono out = noiseLow(
        len, 121, [](double t) { return 350 + 900 * (0.5 + 0.5 * std::sin(kTwoPi * 14 * t)); },
        [len](double t) { return std::min(1.0, t / 0.01) * std::pow(1.0 - t / len, 2.0); });
    mixInto(out,
            glide(
                200, 85, 0.2, [](double t) { return percussive(t, 0.003, 0.05); }, 0.5),
            0, 0.9f);
    return out;
}

// Two bells seven semitones apart, 80 ms one after the other, with glitter starting on the second.
Mono getStar() {
    Mono out(samplesFor(1.0));
    mixInto(out, bell(midiHz(88), 1.0, 0.35), 0, 0.8f);
    mixInto(out, bell(midiHz(95), 1.0, 0.4), samplesFor(0.08), 0.8f);
    sparkle(out, 10, 0.08, 0.5, 4000, 8000, 0.15f, 131);
    return out;
}

Mono coins() {
    auto ping = [](double f) {
        Mono m(samplesFor(0.45));
        for (size_t i = 0; i < m.size(); ++i) {
            const double t = timeOf(i);
            // Upper tones at 2.76 and 5.4 times the base are not harmonics, so the ping sounds
            // like metal. They die out sooner than the base tone, leaving a clean ring.
            const double v = fastSin(f * t) + 0.6 * fastSin(f * 2.76 * t) * std::exp(-t / 0.04) +
                             0.3 * fastSin(f * 5.4 * t) * std::exp(-t / 0.02);
            m[i] = static_cast<float>(v * percussive(t, 0.0008, 0.09));
        }
        return m;
    };
    Mono out(samplesFor(0.55));
    mixInto(out, ping(1976), 0, 0.6f);
    // The second coin is five semitones higher and follows after 65 ms. It lasts until 0.515 s,
    // inside the 0.55 s buffer.
    mixInto(out, ping(2637), samplesFor(0.065), 0.6f);
    return out;
}

// Four rising chimes in a buffer of 0.09 * 4 + 0.8 = 1.16 s. The glitter begins with the last of
// them and spreads over the tail.
Mono newStage() {
    Mono out = arpeggio({79, 84, 88, 91}, 0.09, chime, 0.8);
    sparkle(out, 8, 0.3, 0.5, 3500, 7500, 0.12f, 141);
    return out;
}

Mono levelComplete() {
    const std::vector<int> run = {60, 64, 67, 72, 76};
    Mono out = arpeggio(run, 0.11, chime, 1.6);
    // The chord starts one step after the last note of the run, at 0.55 s. The glitter's start
    // time below is the same moment written out, so a change of the step or the run has to be made
    // there too.
    const int at = samplesFor(0.11 * run.size());
    // Each chord note is layered from a pluck and a pad an octave below and a bell an octave
    // above.
    for (int t : {72, 76, 79, 84}) {
        mixInto(out, pluck(midiHz(t - 12), 0.9, 1.0, 0.6, t), at, 0.45f);
        mixInto(out, bell(midiHz(t + 12), 0.5, 0.6), at, 0.3f);
        mixInto(out, pad(midiHz(t - 12), 0.9, 0.7), at, 0.25f);
    }
    mixInto(out, kick(1.0), at, 0.4f);
    sparkle(out, 16, 0.55, 0.9, 3000, 8000, 0.1f, 151);
    return out;
}

Mono fail() {
    return wah({67, 66, 65, 64}, 0.3, 0.9, 0.5);
}

// Holds the function, not the samples, so building the list renders nothing.
struct Recipe {
    std::string stem;
    std::function<Mono()> render;
    float peak;  // target peak level
};

std::vector<Recipe> recipes() {
    std::vector<Recipe> r = {
        {"click", click, 0.70f},
        {"click22222", clickAlt, 0.70f},
        {"remind_down", [] { return whoosh(true); }, 0.65f},
        {"remind_up", [] { return whoosh(false); }, 0.65f},
        {"fruit_change", swap, 0.60f},
        {"fruit_land", land, 0.45f},
        {"addition", addition, 0.60f},
        {"stripe_create", stripeCreate, 0.75f},
        {"bomb_create", bombCreate, 0.70f},
        {"stripe_active", stripeActive, 0.80f},
        {"bomb_active", bombActive, 0.89f},
        {"magic_cube_stripe", magicCube, 0.85f},
        {"color_bomb_effect", colorBombEffect, 0.70f},
        {"ice_crush", iceCrush, 0.75f},
        {"mudCrush", mudCrush, 0.70f},
        {"getstar", getStar, 0.75f},
        {"coins", coins, 0.70f},
        {"new_stage", newStage, 0.75f},
        {"last_fling_start", levelComplete, 0.85f},
        {"fail", fail, 0.50f},
    };
    // n is captured by value because the functions run only after these loops have ended.
    for (int n = 1; n <= 6; ++n)
        r.push_back({"combo_" + std::to_string(n), [n] { return combo(n); }, 0.80f});
    for (int n = 1; n <= 4; ++n)
        r.push_back({"praise_" + std::to_string(n), [n] { return praise(n); }, 0.82f});
    for (int n = 1; n <= 3; ++n) {
        char stem[16];
        // The number is padded to two digits, so the names are sad_01 to sad_03, unlike the combo
        // and praise names.
        std::snprintf(stem, sizeof stem, "sad_%02d", n);
        r.push_back({stem, [n] { return sad(n); }, 0.45f});
    }
    return r;
}

}  // namespace

// The order of steps matters: the trim has to come before the fade, or the closing fade would fall
// on silence and the audible end would stay abrupt.
std::vector<EffectSound> renderEffects() {
    std::vector<EffectSound> out;
    for (const Recipe& r : recipes()) {
        Mono s = r.render();
        // Trim trailing near-silence, then fade both ends so nothing clicks.
        const float floor = peakOf(s) * 1e-3f;
        // The threshold is a thousandth of the sound's own peak, so quiet and loud recipes are
        // trimmed alike. At least one sample is kept.
        size_t end = s.size();
        while (end > 1 && std::fabs(s[end - 1]) < floor) --end;
        // Keeps up to 10 ms after the last audible sample but never lengthens the sound. Most of
        // the 12 ms closing fade falls on this rest.
        s.resize(std::min(s.size(), end + static_cast<size_t>(samplesFor(0.01))));
        // Levelled before fading, so a peak within the first 3 ms can end up a little below the
        // target.
        normalisePeak(s, r.peak);
        fadeEdges(s, 3, 12);
        out.push_back({r.stem, std::move(s)});
    }
    return out;
}

}  // namespace artgen::audio
