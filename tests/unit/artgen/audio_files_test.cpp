// The generated sounds: each name the game plays resolves to a well-formed WAV or Ogg Vorbis
// file that the audio library decodes to audible, unclipped sound; effects start and end
// without a click; the music loops are 20-40 s long and their end runs into their start.

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Classes/resources/ResourceNames.h"
#include "generated_resources.h"

namespace {

namespace fs = std::filesystem;

// Every resource name becomes one test parameter. The fixture finds that name's file, reads its
// bytes, parses the container header by hand and then has SDL_mixer decode the same bytes, so the
// tests can hold two independent readings against each other. The mixer must be open before
// decoding, because it converts each sound to the format the device was opened with, and splitting
// the samples into left and right relies on that format. Effects and music share the loading and
// the level checks and differ in their name lists and in what is asked of their first and last
// samples.
constexpr int kDecodeRate = 44100;

// Each byte goes through uint8_t because a plain char may be signed and would spread its sign over
// the higher bits. The top byte is widened to unsigned before the shift by 24 so that it cannot
// land in an int's sign bit. Bytes 44 AC 00 00 (hex) give 0xAC44 = 44100. The caller makes sure
// that at + 3 is inside the string.
uint32_t le32(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
           static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t le16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1])
                                                                   << 8);
}

struct Header {
    std::string error;  // empty when valid
    int channels = 0;
    int rate = 0;
    double seconds = 0;  // from the container
};

// Walks the chunks in file order until the data chunk, skipping ids it does not know. Errors that
// leave the layout readable are only noted and the walk goes on; the others return at once.
Header parseWav(const std::string& b) {
    Header h;
    // 44 bytes is the smallest complete layout: 12 for the RIFF header, 8 + 16 for a PCM fmt chunk
    // and 8 for the data chunk's header.
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        h.error = "not a RIFF/WAVE file";
        return h;
    }
    // The RIFF size does not count the id and the size field themselves, hence the 8.
    if (le32(b, 4) != b.size() - 8) h.error = "RIFF size does not match the file size";
    size_t at = 12;
    bool fmt = false;
    while (at + 8 <= b.size()) {
        const std::string id = b.substr(at, 4);
        const uint32_t size = le32(b, at + 4);
        if (at + 8 + size > b.size()) {
            h.error = "chunk " + id + " runs past the end";
            return h;
        }
        if (id == "fmt ") {
            fmt = true;
            const int format = le16(b, at + 8);
            h.channels = le16(b, at + 10);
            h.rate = static_cast<int>(le32(b, at + 12));
            const int bits = le16(b, at + 22);
            if (format != 1 || bits != 16) h.error = "not 16-bit PCM";
            // A frame is one 16-bit sample per channel, so mono at 44100 needs block align 2 and
            // byte rate 88200, stereo 4 and 176400.
            if (le16(b, at + 20) != h.channels * 2 ||
                le32(b, at + 16) != static_cast<uint32_t>(h.rate * h.channels * 2))
                h.error = "inconsistent block align or byte rate";
        } else if (id == "data") {
            // The length below divides by the channel count, so fmt must have come first and named
            // at least one channel.
            if (!fmt || h.channels == 0) {
                h.error = "data before fmt";
                return h;
            }
            if (size == 0) h.error = "empty data chunk";
            // 176400 bytes of stereo at 44100 are 44100 frames of 4 bytes, which is 1 second.
            h.seconds = static_cast<double>(size) / (h.channels * 2) / h.rate;
            return h;
        }
        // Chunks are padded to an even length and the pad byte is not in their size: a 5-byte
        // chunk advances by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    h.error = "no data chunk";
    return h;
}

// Looks only at the first and last pages: the first gives channels and rate, the last the length.
// The pages between are left to the decoder.
Header parseOgg(const std::string& b) {
    Header h;
    // First page: capture pattern, version 0, beginning-of-stream flag, one Vorbis id packet.
    if (b.size() < 58 || b.compare(0, 4, "OggS") != 0 || b[4] != 0 || !(b[5] & 0x02)) {
        h.error = "no Ogg beginning-of-stream page";
        return h;
    }
    // Byte 26 counts the entries of the segment table that follows the 27-byte page header. With
    // one entry the packet starts at 28, and its 30 bytes end at 58, the minimum size checked
    // above.
    const size_t segments = static_cast<uint8_t>(b[26]);
    const size_t packet = 27 + segments;
    if (packet + 30 > b.size() || b.compare(packet, 7, "\x01vorbis") != 0) {
        h.error = "first packet is not a Vorbis identification header";
        return h;
    }
    h.channels = static_cast<uint8_t>(b[packet + 11]);
    h.rate = static_cast<int>(le32(b, packet + 12));
    // Last page: end-of-stream flag; its granule position is the stream's length in samples.
    const size_t last = b.rfind("OggS");
    if (last == std::string::npos || last + 27 > b.size() || !(b[last + 5] & 0x04)) {
        h.error = "no end-of-stream page";
        return h;
    }
    uint64_t granule = 0;
    // The granule position is a little-endian 64-bit number at offset 6, so the loop starts at its
    // highest byte and shifts each lower one in.
    for (int i = 7; i >= 0; --i) granule = granule << 8 | static_cast<uint8_t>(b[last + 6 + i]);
    if (h.rate > 0) h.seconds = static_cast<double>(granule) / h.rate;
    return h;
}

// Interleaved stereo 16-bit at kDecodeRate, as the audio library hands it to the device.
struct Decoded {
    std::vector<int16_t> left, right;
    double seconds() const { return static_cast<double>(left.size()) / kDecodeRate; }
};

// Needs the mixer open as 16-bit stereo. On failure the output is left untouched and the mixer's
// message is handed back.
bool decode(const std::string& bytes, Decoded* out, std::string* error) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 makes the mixer close the stream itself, also when loading fails.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
    if (!chunk) {
        *error = Mix_GetError();
        return false;
    }
    const auto* s = reinterpret_cast<const int16_t*>(chunk->abuf);
    // One frame is two channels of 2 bytes each.
    const size_t frames = chunk->alen / 4;
    out->left.resize(frames);
    out->right.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        out->left[i] = s[2 * i];
        out->right[i] = s[2 * i + 1];
    }
    Mix_FreeChunk(chunk);
    return true;
}

// The sum stops at the end of the signal but is still divided by the full count, so a range should
// lie inside the signal. A count of 0 gives 0.
double rmsOf(const std::vector<int16_t>& s, size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count && i < s.size(); ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / std::max<size_t>(count, 1)) / 32768.0;
}

double dbfs(double level) {
    // The floor keeps digital silence at a finite -180 dB, since the logarithm of 0 is minus
    // infinity.
    return 20.0 * std::log10(std::max(level, 1e-9));
}

std::vector<std::string> namesOf(ResourceKind kind) {
    std::vector<std::string> names;
    for (const ResourceName& r : allResourceNames())
        if (r.kind == kind) names.push_back(r.name);
    return names;
}

// Loads the file the engine would play for the requested name (same stem, .ogg before .wav),
// checks its container header and decodes it.
class DecodedSound : public ::testing::TestWithParam<std::string> {
  protected:
    // Runs once for each of the two derived suites, so the device is opened and closed separately
    // for effects and for music.
    static void SetUpTestSuite() {
        // Decoding needs no sound card: the silent driver is enough.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        s_ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
                  Mix_OpenAudio(kDecodeRate, AUDIO_S16SYS, 2, 1024) == 0;
        if (!s_ready) s_error = SDL_GetError();
    }
    static void TearDownTestSuite() {
        if (s_ready) Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // A failed ASSERT here keeps the test body from running, so the tests may use the first and
    // last samples without checking for an empty signal.
    void SetUp() override {
        ASSERT_TRUE(s_ready) << "audio library not ready: " << s_error;
        const fs::path root = generated::resourcesRoot();
        ASSERT_FALSE(root.empty()) << "ZESTORIA_RESOURCES is not set";
        // The requested extension is dropped, so a name ending in .wav can be met by an .ogg file.
        const std::string stem = GetParam().substr(0, GetParam().rfind('.'));
        for (const char* ext : {".ogg", ".wav"}) {
            const fs::path p = root / "sound" / (stem + ext);
            if (fs::is_regular_file(p)) {
                m_path = p;
                break;
            }
        }
        ASSERT_FALSE(m_path.empty()) << "no file for " << GetParam();
        ASSERT_TRUE(generated::readFile(m_path, &m_bytes));
        m_header = m_path.extension() == ".ogg" ? parseOgg(m_bytes) : parseWav(m_bytes);
        ASSERT_EQ(m_header.error, "") << m_path;
        std::string error;
        ASSERT_TRUE(decode(m_bytes, &m_pcm, &error)) << m_path << ": " << error;
        ASSERT_FALSE(m_pcm.left.empty()) << m_path;
    }

    void expectPlayableHeader() const {
        EXPECT_TRUE(m_header.rate == 44100 || m_header.rate == 22050) << m_header.rate;
        EXPECT_TRUE(m_header.channels == 1 || m_header.channels == 2) << m_header.channels;
        // The container's length and the decoded length agree (within one Vorbis block).
        EXPECT_NEAR(m_header.seconds, m_pcm.seconds(), 0.05) << m_path;
    }

    void expectAudibleUnclipped() const {
        int peak = 0;
        size_t clipped = 0;
        for (const auto* ch : {&m_pcm.left, &m_pcm.right})
            for (int16_t v : *ch) {
                peak = std::max(peak, std::abs(static_cast<int>(v)));
                clipped += (v >= 32767 || v <= -32768) ? 1 : 0;
            }
        EXPECT_EQ(clipped, 0u) << m_path << " reaches full scale";
        // -20 dB is a tenth of full scale, a peak of about 3277. The RMS limit below, -45 dB, is
        // about 0.0056 of full scale and is measured on the left channel only.
        EXPECT_GT(dbfs(peak / 32768.0), -20.0) << m_path << " is too quiet";
        EXPECT_GT(dbfs(rmsOf(m_pcm.left, 0, m_pcm.left.size())), -45.0)
            << m_path << " is nearly silent";
    }

    static inline bool s_ready = false;
    static inline std::string s_error;
    fs::path m_path;
    std::string m_bytes;
    Header m_header;
    Decoded m_pcm;
};

// Separate fixture types let each suite have its own tests and its own list of names.
class EffectFile : public DecodedSound {};
class MusicFile : public DecodedSound {};

TEST_P(EffectFile, HeaderDescribesPlayableAudio) {
    expectPlayableHeader();
}
TEST_P(EffectFile, IsAudibleAndNeverClips) {
    expectAudibleUnclipped();
}

TEST_P(EffectFile, StartsAndEndsWithoutAClick) {
    const double s = m_pcm.seconds();
    EXPECT_GT(s, 0.03) << m_path;
    EXPECT_LT(s, 4.0) << m_path;
    for (const auto* ch : {&m_pcm.left, &m_pcm.right}) {
        // 328 is about 1% of full scale (32768), small enough for a jump from or to silence.
        EXPECT_LE(std::abs(ch->front()), 328) << m_path << " starts off zero";
        EXPECT_LE(std::abs(ch->back()), 328) << m_path << " stops off zero";
    }
}

TEST_P(MusicFile, HeaderDescribesPlayableAudio) {
    expectPlayableHeader();
}
TEST_P(MusicFile, IsAudibleAndNeverClips) {
    expectAudibleUnclipped();
}

TEST_P(MusicFile, LoopLastsTwentyToFortySecondsAndRunsIntoItsStart) {
    const double s = m_pcm.seconds();
    EXPECT_GE(s, 20.0) << m_path;
    EXPECT_LE(s, 40.0) << m_path;
    const size_t window = kDecodeRate / 100;  // 10 ms each side of the seam
    // Keeps n - window from wrapping below zero, and keeps the two 5-window stretches measured at
    // the end from overlapping.
    ASSERT_GT(m_pcm.left.size(), 10 * window);
    for (const auto* ch : {&m_pcm.left, &m_pcm.right}) {
        const auto& x = *ch;
        const size_t n = x.size();
        // The jump from the last sample to the first is no bigger than the signal's own steps
        // around the seam, so the wrap is inaudible.
        double step = 0;
        for (size_t i = n - window; i + 1 < n; ++i) step += std::abs(x[i + 1] - x[i]);
        for (size_t i = 0; i + 1 < window; ++i) step += std::abs(x[i + 1] - x[i]);
        // Each loop adds window - 1 = 440 differences, so this is the mean over 880 steps.
        step /= 2.0 * (window - 1);
        const double seam = std::abs(static_cast<int>(x.front()) - static_cast<int>(x.back()));
        // The allowance follows the music: a mean step of 50 permits a jump of 300. The fixed 100
        // keeps very smooth passages from failing on a tiny jump.
        EXPECT_LE(seam, 4.0 * step + 100.0)
            << m_path << ": seam jump " << seam << ", typical step " << step;
        // Neither side fades to silence: the loop plays on through the seam.
        EXPECT_GT(dbfs(rmsOf(x, 0, 5 * window)), -50.0) << m_path << " starts silent";
        EXPECT_GT(dbfs(rmsOf(x, n - 5 * window, 5 * window)), -50.0) << m_path << " ends silent";
    }
}

// GoogleTest accepts only letters, digits and underscores here, and the names must be unique
// within a suite: "a-b.wav" becomes "a_b", so it would collide with "a_b.ogg".
std::string testName(const ::testing::TestParamInfo<std::string>& info) {
    std::string n = info.param.substr(0, info.param.rfind('.'));
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(AllEffects, EffectFile, ::testing::ValuesIn(namesOf(ResourceKind::Sound)),
                         testName);
INSTANTIATE_TEST_SUITE_P(AllMusic, MusicFile, ::testing::ValuesIn(namesOf(ResourceKind::Music)),
                         testName);

}  // namespace
