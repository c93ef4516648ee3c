/*
 * Chord names and note strings are turned into timed notes and mixed into one circular buffer of
 * fixed length. A Loop is sized at one bar per chord, then melody, chords, bass and drums are
 * added at positions counted in beats. The voices return finished mono buffers, which Loop::add
 * places, pans and feeds to the effect sends. Loop::render comes last, as it reads the mixed
 * buses, runs echo and reverb and sets the final level. A melody with more bars than chords would
 * wrap onto the start.
 */
#include "tools/artgen/audio/Music.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tools/artgen/audio/Voices.h"

namespace artgen::audio {

namespace {

// A loop of whole bars in 4/4 with a dry stereo bus and two effect sends.
class Loop {
  public:
    // The length is rounded once for the whole loop: 12 bars at 100 BPM are 48 beats of 0.6 s, or
    // 28.8 s. Both arguments must be above zero, because add() takes positions modulo m_length.
    Loop(double bpm, int bars)
        : m_beat(60.0 / bpm * kRate),
          m_length(static_cast<int>(std::lround(bars * 4 * m_beat))),
          m_dryL(m_length, 0.0f),
          m_dryR(m_length, 0.0f),
          m_reverbSend(m_length, 0.0f),
          m_echoSend(m_length, 0.0f) {}

    double beatSeconds() const { return m_beat / kRate; }

    // Mixes a note in at `beat` (from the loop start); what runs past the end wraps round.
    void add(const Mono& note, double beat, float gain, float pan, float reverb = 0.0f,
             float echo = 0.0f) {
        // Constant-power panning: -1 gives angle 0 and all signal on the left, 0 gives about 0.707
        // on both sides, 1 gives all on the right.
        const double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * 0.25 * 3.141592653589793;
        const float gl = static_cast<float>(std::cos(angle)) * gain;
        const float gr = static_cast<float>(std::sin(angle)) * gain;
        // Rounding from the exact beat, not from the previous note, keeps errors from piling up. A
        // negative beat leaves a negative remainder, which the next line moves back into the loop.
        int j = static_cast<int>(std::lround(beat * m_beat)) % m_length;
        if (j < 0) j += m_length;
        for (float v : note) {
            m_dryL[j] += v * gl;
            m_dryR[j] += v * gr;
            // The sends take the note before panning, so its stereo position does not change how
            // much effect it gets.
            m_reverbSend[j] += v * gain * reverb;
            m_echoSend[j] += v * gain * echo;
            if (++j == m_length) j = 0;
        }
    }

    // Runs the effects over the loop twice, so that their state at the start of the second
    // pass is the state the end of the loop leaves behind, and keeps the second pass.
    StereoLoop render(double room, double damping, double echoBeats, double echoFeedback,
                      float peak) const {
        Reverb reverb(room, damping);
        PingPong echo(echoBeats * beatSeconds(), echoFeedback, 3500.0);
        OnePole dcL, dcR;
        dcL.setLowPass(22.0);
        dcR.setLowPass(22.0);
        StereoLoop out{Mono(m_length), Mono(m_length)};
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < m_length; ++i) {
                float el = 0, er = 0;
                echo.process(m_echoSend[i], el, er);
                float l = m_dryL[i] + el, r = m_dryR[i] + er;
                reverb.process(m_reverbSend[i] + 0.3f * (el + er), l, r);
                l = dcL.highPass(l);
                r = dcR.highPass(r);
                if (pass == 1) {
                    out.left[i] = l;
                    out.right[i] = r;
                }
            }
        }
        float p = std::max(peakOf(out.left), peakOf(out.right));
        // One gain for both channels keeps the stereo balance, and the test avoids dividing by the
        // zero peak of a silent loop. A peak of 0.79 is about 2 dB below full scale.
        if (p > 0) {
            const float g = peak / p;
            for (float& v : out.left) v *= g;
            for (float& v : out.right) v *= g;
        }
        return out;
    }

  private:
    // Must stay declared before m_length, and m_length before the buses: members are initialised
    // in declaration order, and the later ones are computed from the earlier.
    double m_beat;  // samples per beat
    int m_length;
    Mono m_dryL, m_dryR, m_reverbSend, m_echoSend;
};

struct Chord {
    int root;  // MIDI note of the root in the octave from C4 (60)
    bool minor;
    int third() const { return root + (minor ? 3 : 4); }
    int fifth() const { return root + 7; }
};

// "Am" loses its m and matches "A" at index 9, giving root 69 and minor. Names must be spelled as
// in the table: "Db" is not found and, like other unknown names, becomes C major.
Chord chordNamed(const std::string& name) {
    static const char* kNames[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    bool minor = !name.empty() && name.back() == 'm';
    const std::string base = minor ? name.substr(0, name.size() - 1) : name;
    for (int i = 0; i < 12; ++i)
        if (base == kNames[i]) return {60 + i, minor};
    return {60, false};
}

// "C5", "F#4", "Bb5" -> MIDI number; -1 when not a note.
int parseNote(const std::string& s) {
    static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') return -1;
    int n = kSteps[s[0] - 'A'];
    size_t i = 1;
    if (s[i] == '#') {
        ++n;
        ++i;
    } else if (s[i] == 'b') {
        --n;
        ++i;
    }
    if (i >= s.size()) return -1;
    // C4 is 60, so "F#4" gives 6 + 12 * 5 = 66 and "Bb5" gives 10 + 12 * 6 = 82. std::stoi throws
    // if no number follows the letter and accidental.
    return n + 12 * (std::stoi(s.substr(i)) + 1);
}

struct NoteEvent {
    double beat;
    double beats;
    int midi;
};

// A melody written as one string per bar of eight eighth-note slots: a note name starts a
// note, "-" holds the previous one, "." is a rest.
std::vector<NoteEvent> parseMelody(const std::vector<std::string>& bars) {
    std::vector<NoteEvent> events;
    bool holding = false;
    for (size_t b = 0; b < bars.size(); ++b) {
        std::istringstream in(bars[b]);
        std::string tok;
        int slot = 0;
        while (in >> tok && slot < 8) {
            const double beat = b * 4.0 + slot * 0.5;
            if (tok == "-") {
                // holding survives the bar line, so a bar that opens with "-" lengthens the note
                // before it; after a rest the hold does nothing. It becomes true only after a
                // push_back, which keeps back() valid. In "C6 - G5" the C6 grows to 1.0 beat and
                // G5 starts at beat 1.0.
                if (holding) events.back().beats += 0.5;
            } else if (tok == ".") {
                holding = false;
            } else if (int m = parseNote(tok); m >= 0) {
                events.push_back({beat, 0.5, m});
                holding = true;
            }
            // An unreadable token still uses up its slot, so the rest of the bar keeps its timing.
            ++slot;
        }
    }
    return events;
}

}  // namespace

StereoLoop renderMapMusic() {
    const std::vector<std::string> chords = {"C", "Am", "F",  "G", "C",  "Em",
                                             "F", "G",  "Am", "F", "Dm", "G"};
    const std::vector<std::string> melody = {
        "E5 . G5 . C6 - G5 E5",    "A5 - G5 E5 C5 - . .",   "F5 . A5 . C6 - A5 G5",
        "G5 - - - D5 E5 F5 D5",    "E5 . G5 . C6 - D6 E6",  "D6 - B5 G5 E5 - . .",
        "F5 A5 C6 A5 F5 A5 C6 D6", "B5 - G5 - D5 - . .",    "C6 . B5 A5 E5 - A5 B5",
        "C6 - A5 F5 C5 - F5 G5",   "A5 . F5 D5 A5 - G5 F5", "E5 - D5 - G5 . . ."};
    Loop loop(100.0, static_cast<int>(chords.size()));
    const double beat = loop.beatSeconds();

    // The fixed start makes the noise repeatable, and counting up varies it from hit to hit.
    // Inserting another seeded voice shifts the seeds of those rendered after it.
    uint32_t seed = 1;
    for (const NoteEvent& n : parseMelody(melody)) {
        // The marimba rings out by its own decay, so n.beats plays no part here.
        loop.add(marimba(midiHz(n.midi), 1.0, seed++), n.beat, 0.50f, 0.15f, 0.22f, 0.16f);
    }
    for (size_t b = 0; b < chords.size(); ++b) {
        const Chord c = chordNamed(chords[b]);
        const double bar = b * 4.0;
        // A bell sparkle opens each four-bar phrase.
        if (b % 4 == 0)
            loop.add(bell(midiHz(c.root + 24), 1.0, 0.8), bar, 0.16f, -0.2f, 0.4f, 0.3f);
        // Plucked arpeggio in eighths.
        const int tones[4] = {c.root, c.third(), c.fifth(), c.root + 12};
        // Indexes into tones: over C this plays 60, 64, 67, 72, 67, 64, 67, 64.
        const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 1};
        for (int s = 0; s < 8; ++s) {
            loop.add(pluck(midiHz(tones[pattern[s]]), 1.0, beat * 0.45, 0.4, seed++), bar + s * 0.5,
                     0.20f, -0.35f, 0.25f);
        }
        // Soft chord bed.
        for (int t : {c.root, c.third(), c.fifth()})
            loop.add(pad(midiHz(t), 1.0, beat * 3.6), bar, 0.05f, 0.0f, 0.5f);
        // Bouncy bass.
        const int r = c.root - 24;
        struct B {
            double slot;
            int note;
            double len;
            float gain;
        };
        // Slots are eighths and lengths are beats. Over C, r is 36: 36 on beat 0, 48 on 1.5, 43 on
        // 2, 36 on 3 and 48 on 3.5.
        const B line[] = {{0, r, 0.8, 0.55f},
                          {3, r + 12, 0.3, 0.35f},
                          {4, r + 7, 0.8, 0.5f},
                          {6, r, 0.4, 0.45f},
                          {7, r + 12, 0.3, 0.3f}};
        for (const B& n : line)
            loop.add(bass(midiHz(n.note), 1.0, beat * n.len), bar + n.slot * 0.5, n.gain, 0.0f);
        // Light percussion.
        loop.add(kick(1.0), bar, 0.45f, 0.0f);
        loop.add(kick(0.8), bar + 2, 0.40f, 0.0f);
        loop.add(woodBlock(1900, 1.0), bar + 1, 0.14f, 0.3f, 0.2f);
        loop.add(woodBlock(1900, 1.0), bar + 3, 0.14f, 0.3f, 0.2f);
        for (int s = 0; s < 8; ++s)
            loop.add(shaker(1.0, seed++), bar + s * 0.5, s % 2 ? 0.16f : 0.09f, -0.25f, 0.1f);
    }
    // An echo of 0.75 beats lasts 0.45 s at this tempo, which keeps the repeats on the
    // sixteenth-note grid.
    return loop.render(0.55, 0.5, 0.75, 0.32, 0.79f);
}

StereoLoop renderGameMusic() {
    const std::vector<std::string> chords = {"F",  "C",  "Dm", "Bb", "F",  "C",  "Bb", "C",
                                             "Dm", "Bb", "F",  "C",  "Gm", "Bb", "F",  "C"};
    const std::vector<std::string> melody = {
        "C6 . A5 C6 . A5 F5 G5",   "E5 . G5 . C6 - . .",    "D6 . A5 D6 . A5 F5 A5",
        "D6 - C6 - Bb5 - A5 G5",   "A5 . C6 . F6 - E6 D6",  "C6 . G5 . E5 - G5 .",
        "F5 G5 Bb5 D6 - C6 Bb5 .", "C6 - - - G5 - E5 G5",   "F5 . A5 D6 . A5 F5 .",
        "D5 F5 Bb5 - A5 - G5 F5",  "A5 . C6 . A5 F5 C6 .",  "E6 - D6 - C6 - G5 -",
        "Bb5 . D6 . G5 Bb5 D6 .",  "F6 - D6 - Bb5 - F5 G5", "A5 C6 F6 - E6 - C6 .",
        "D6 - C6 - Bb5 A5 G5 E5"};
    Loop loop(128.0, static_cast<int>(chords.size()));
    const double beat = loop.beatSeconds();

    uint32_t seed = 11;
    for (const NoteEvent& n : parseMelody(melody)) {
        // The bell's decay follows the written length: an eighth gives about 0.51 s, a two-beat
        // note about 0.68 s.
        loop.add(bell(midiHz(n.midi), 1.0, 0.45 + 0.25 * n.beats * beat), n.beat, 0.30f, 0.2f, 0.2f,
                 0.14f);
        loop.add(marimba(midiHz(n.midi - 12), 1.0, seed++), n.beat, 0.38f, -0.1f, 0.15f);
    }
    for (size_t b = 0; b < chords.size(); ++b) {
        const Chord c = chordNamed(chords[b]);
        const double bar = b * 4.0;
        // Off-beat chord plucks.
        for (int s = 1; s < 8; s += 2) {
            // s takes 1, 3, 5 and 7, so the plucks alternate left and right.
            const float pan = (s % 4 == 1) ? -0.35f : 0.35f;
            for (int t : {c.root, c.third(), c.fifth()})
                loop.add(pluck(midiHz(t), 1.0, beat * 0.3, 0.7, seed++), bar + s * 0.5, 0.11f, pan,
                         0.2f);
        }
        for (int t : {c.root, c.third(), c.fifth()})
            loop.add(pad(midiHz(t - 12), 1.0, beat * 3.7), bar, 0.035f, 0.0f, 0.5f);
        // Octave-bouncing bass in eighths.
        const int r = c.root - 24;
        const int line[8] = {r, r + 12, r, r + 12, r, r + 12, r + 7, r + 12};
        for (int s = 0; s < 8; ++s)
            loop.add(bass(midiHz(line[s]), 1.0, beat * 0.38), bar + s * 0.5, s % 2 ? 0.32f : 0.45f,
                     0.0f);
        // Drums.
        for (int k = 0; k < 4; ++k) loop.add(kick(1.0), bar + k, 0.5f, 0.0f);
        loop.add(clap(1.0, seed++), bar + 1, 0.26f, 0.05f, 0.25f);
        loop.add(clap(1.0, seed++), bar + 3, 0.26f, 0.05f, 0.25f);
        if (b % 4 == 3) loop.add(clap(0.8, seed++), bar + 3.5, 0.16f, -0.1f, 0.25f);
        for (int s = 0; s < 16; ++s) {
            // The sixteenth halfway through each beat is the loudest; those on the beat get 0.07
            // and the odd ones 0.045. In every second bar the loud ones are open hats.
            const float g = (s % 4 == 2) ? 0.12f : (s % 2 ? 0.045f : 0.07f);
            loop.add(hat(1.0, seed++, s % 4 == 2 && b % 2 == 1), bar + s * 0.25, g, 0.3f, 0.05f);
        }
    }
    return loop.render(0.5, 0.45, 0.75, 0.28, 0.79f);
}

}  // namespace artgen::audio
