#include "engine/audio/Audio.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace fs = std::filesystem;
using ze::Audio;
using ze::AudioRequest;
using ze::FileUtils;

namespace {

// A temporary resource root; FileUtils' root and search paths are restored afterwards.
class AudioFiles : public ::testing::Test {
  protected:
    // The old root and paths are read before the assertion, because GoogleTest still calls
    // TearDown after a fatal failure in SetUp and would otherwise restore empty values.
    void SetUp() override {
        FileUtils* fu = FileUtils::getInstance();
        m_savedRoot = fu->getResourceRoot();
        m_savedPaths = fu->getSearchPaths();
        std::string pattern = (fs::temp_directory_path() / "ze_audio_XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so the string must be writable and
        // afterwards holds the real directory name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        fu->setResourceRoot(m_root.string());
        fu->setSearchPaths({"sound"});
    }

    void TearDown() override {
        FileUtils* fu = FileUtils::getInstance();
        fu->setResourceRoot(m_savedRoot);
        fu->setSearchPaths(m_savedPaths);
        std::error_code ec;
        // The overload with an error code does not throw, so a failed clean-up cannot break off
        // the tear-down.
        fs::remove_all(m_root, ec);
    }

    // The default content is one byte, enough wherever only the file's existence matters. Tests
    // that decode must pass real data.
    void makeFile(const std::string& rel, const std::string& bytes = "x") {
        fs::path p = m_root / rel;
        fs::create_directories(p.parent_path());
        // The temporary stream is closed at the end of the statement, so the bytes are written out
        // before the caller goes on.
        std::ofstream(p, std::ios::binary) << bytes;
    }

    // `rel` under the root, or "" for none; compared as filesystem locations.
    void expectResolves(const std::string& got, const std::string& rel) {
        if (rel.empty()) {
            EXPECT_EQ(got, "");
            return;
        }
        // A fatal failure here leaves only this helper, and the calling test continues.
        ASSERT_FALSE(got.empty()) << "expected " << rel;
        // The weak form also accepts paths that no longer exist, which is needed where a
        // remembered path outlives its file. It also evens out symbolic links in the temporary
        // directory's path.
        EXPECT_EQ(fs::weakly_canonical(got), fs::weakly_canonical(m_root / rel));
    }

    fs::path m_root;
    std::string m_savedRoot;
    std::vector<std::string> m_savedPaths;
};

// A short 16-bit mono PCM WAV of a sine tone.
std::string makeWav(double seconds) {
    const uint32_t rate = 22050;
    // For 0.5 seconds this gives 11025 samples, or 22050 bytes of sound data.
    const uint32_t samples = static_cast<uint32_t>(rate * seconds);
    std::string out;
    // WAV numbers are little-endian, so the lowest byte goes first whatever the machine's own
    // order.
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&out](uint16_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>(v >> 8));
    };
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36, plus two bytes per sample.
    u32(36 + samples * 2);
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    // Bytes per second, then bytes per sample frame, then bits per sample. All three must agree
    // with 16-bit mono.
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(samples * 2);
    // The amplitude of 8000 stays well inside the 16-bit range. The value passes through a signed
    // type first, because converting a negative double straight to an unsigned type is undefined.
    for (uint32_t i = 0; i < samples; ++i)
        u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.1))));
    return out;
}

struct ResolveCase {
    const char* label;
    std::vector<std::string> files;
    std::vector<std::string> searchPaths;
    std::string request;
    std::string expected;  // relative to the root, "" = nothing
};

TEST_F(AudioFiles, ResolvesTheShippedFileWithTheSameStem) {
    // The extension decides before the place: .ogg is tried in each search path and then in the
    // root, next .wav in the same way, and last the name as given. The extension is cut from the
    // final path component only, as cutting fx.d/pop at its dot would look for fx.ogg. An empty
    // name finds nothing even when a file called just .ogg exists.
    const ResolveCase cases[] = {
        {"ogg for mp3", {"sound/click.ogg"}, {"sound"}, "click.mp3", "sound/click.ogg"},
        {"only wav", {"sound/click.wav"}, {"sound"}, "click.mp3", "sound/click.wav"},
        {"ogg before wav",
         {"sound/click.wav", "sound/click.ogg"},
         {"sound"},
         "click.mp3",
         "sound/click.ogg"},
        {"as given last", {"sound/click.mp3"}, {"sound"}, "click.mp3", "sound/click.mp3"},
        {"as given loses to ogg",
         {"sound/click.mp3", "sound/click.ogg"},
         {"sound"},
         "click.mp3",
         "sound/click.ogg"},
        {"other stem only", {"sound/clack.ogg", "sound/click2.wav"}, {"sound"}, "click.mp3", ""},
        {"nothing at all", {}, {"sound"}, "click.mp3", ""},
        {"first search path wins",
         {"a/click.ogg", "b/click.ogg"},
         {"b", "a"},
         "click.mp3",
         "b/click.ogg"},
        {"extension before path order",
         {"a/click.wav", "b/click.ogg"},
         {"a", "b"},
         "click.mp3",
         "b/click.ogg"},
        {"root after search paths", {"click.ogg"}, {"sound"}, "click.mp3", "click.ogg"},
        {"dots inside the stem",
         {"sound/music.v2.ogg"},
         {"sound"},
         "music.v2.mp3",
         "sound/music.v2.ogg"},
        {"directory in the name",
         {"sound/fx/pop.wav"},
         {"sound"},
         "fx/pop.mp3",
         "sound/fx/pop.wav"},
        {"dot in a directory only",
         {"sound/fx.d/pop.ogg"},
         {"sound"},
         "fx.d/pop",
         "sound/fx.d/pop.ogg"},
        {"no extension", {"sound/theme.ogg"}, {"sound"}, "theme", "sound/theme.ogg"},
        {"empty name", {"sound/.ogg"}, {"sound"}, "", ""},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::error_code ec;
        // Files left over from an earlier case could satisfy this one, so the tree is emptied each
        // time.
        fs::remove_all(m_root, ec);
        fs::create_directories(m_root);
        for (const std::string& f : c.files) makeFile(f);
        FileUtils::getInstance()->setSearchPaths(c.searchPaths);
        // Resolving needs no init call, and a new object starts without remembered names.
        Audio audio;
        expectResolves(audio.resolve(c.request), c.expected);
    }
}

TEST_F(AudioFiles, AFoundFileIsKeptUntilTheSearchPathsChange) {
    makeFile("sound/click.ogg");
    FileUtils::getInstance()->setSearchPaths({"sound"});
    Audio audio;
    // Asked for before the file exists, to show later that a failed lookup is not remembered.
    EXPECT_EQ(audio.resolve("missing.mp3"), "");
    expectResolves(audio.resolve("click.mp3"), "sound/click.ogg");
    // Found once, the name is not looked up again while the search paths stay...
    makeFile("click.wav");
    // The remembered path is returned although its file is now gone and another match lies in the
    // root, which shows that the disk is not consulted again.
    fs::remove(m_root / "sound/click.ogg");
    expectResolves(audio.resolve("click.mp3"), "sound/click.ogg");
    // ...and is looked up again once they change; a missing name is looked for every time.
    makeFile("other/click.ogg");
    makeFile("sound/missing.wav");
    FileUtils::getInstance()->setSearchPaths({"other", "sound"});
    expectResolves(audio.resolve("click.mp3"), "other/click.ogg");
    expectResolves(audio.resolve("missing.mp3"), "sound/missing.wav");
    // The flag puts the new path in front, as the last check shows. The file is created only
    // afterwards, which is early enough because the lookup happens at the next resolve.
    FileUtils::getInstance()->addSearchPath("first", true);
    makeFile("first/click.wav");
    expectResolves(audio.resolve("click.mp3"), "other/click.ogg");  // .ogg before .wav
    makeFile("first/click.ogg");
    // Adding the same path again counts as a change and drops what was remembered. Without it the
    // answer would remain other/click.ogg.
    FileUtils::getInstance()->addSearchPath("first", true);
    expectResolves(audio.resolve("click.mp3"), "first/click.ogg");
}

TEST_F(AudioFiles, SilentDeviceRecordsEveryRequestInOrder) {
    makeFile("sound/bg.ogg");
    makeFile("sound/click.wav");
    Audio audio;
    ASSERT_TRUE(audio.init(true));
    EXPECT_TRUE(audio.isSilent());

    audio.playBackgroundMusic("bg.mp3", true);
    EXPECT_NE(audio.playEffect("click.mp3"), 0u);
    // A missing effect returns the id 0 but is still recorded, with its loop flag and an empty
    // path.
    EXPECT_EQ(audio.playEffect("gone.mp3", true), 0u);
    audio.pauseBackgroundMusic();
    audio.resumeBackgroundMusic();
    audio.playBackgroundMusic("bg.mp3", false);
    audio.preloadEffect("click.mp3");  // not a request to play: not recorded
    audio.setEffectsVolume(0.5f);      // nor is a volume change
    audio.stopAllEffects();
    audio.stopBackgroundMusic();

    struct Expected {
        const char* kind;
        const char* name;
        bool loop;
        const char* path;  // relative to the root, "" = none
    };
    const Expected expected[] = {
        {"music", "bg.mp3", true, "sound/bg.ogg"},
        {"effect", "click.mp3", false, "sound/click.wav"},
        {"effect", "gone.mp3", true, ""},
        {"pauseMusic", "", false, ""},
        {"resumeMusic", "", false, ""},
        {"music", "bg.mp3", false, "sound/bg.ogg"},
        {"stopAllEffects", "", false, ""},
        {"stopMusic", "", false, ""},
    };
    const auto& record = audio.getRecord();
    // The loop below indexes the expected table by the record's length, so a mismatch has to end
    // the test here.
    ASSERT_EQ(record.size(), std::size(expected));
    for (size_t i = 0; i < record.size(); ++i) {
        SCOPED_TRACE("request " + std::to_string(i));
        EXPECT_EQ(record[i].kind, expected[i].kind);
        EXPECT_EQ(record[i].name, expected[i].name);
        EXPECT_EQ(record[i].loop, expected[i].loop);
        expectResolves(record[i].path, expected[i].path);
    }

    audio.clearRecord();
    EXPECT_TRUE(audio.getRecord().empty());
    audio.playEffect("click.mp3");
    ASSERT_EQ(audio.getRecord().size(), 1u);
    EXPECT_EQ(audio.getRecord()[0].kind, "effect");

    // A long run keeps only the latest requests, in order.
    audio.playBackgroundMusic("bg.mp3");
    // The odd clicks loop and the even ones do not, which lets the front entry show where the
    // record was cut.
    for (size_t i = 0; i < 3 * Audio::kRecordLimit; ++i) audio.playEffect("click.mp3", i % 2);
    audio.stopBackgroundMusic();
    ASSERT_EQ(audio.getRecord().size(), Audio::kRecordLimit);
    EXPECT_EQ(audio.getRecord().back().kind, "stopMusic");
    // The record ends with the stop request preceded by kRecordLimit − 1 clicks. The oldest click
    // left therefore has i = 2 * kRecordLimit + 1, which is odd whatever the limit is.
    EXPECT_EQ(audio.getRecord().front().kind, "effect");
    EXPECT_TRUE(audio.getRecord().front().loop);  // the 601st click: an odd one
}

TEST_F(AudioFiles, EffectIdsAreDistinctAndNonZero) {
    makeFile("sound/click.ogg");
    Audio audio;
    audio.init(true);
    unsigned a = audio.playEffect("click.mp3");
    unsigned b = audio.playEffect("click.mp3");
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    // Playing the same file twice gives two ids, so one playing instance can be told from another.
    // Zero is kept for failure.
    EXPECT_NE(a, b);
}

// Ops: P play a present tune, Q play another present tune, M play a missing one, p pause,
// r resume, s stop. States after each op: T playing, Z paused, - no music.
struct MusicCase {
    const char* ops;
    const char* states;
    // The name survives a pause but is empty after a stop or a failed start.
    const char* finalMusic;  // getCurrentMusic() at the end
};

TEST_F(AudioFiles, MusicPauseResumeState) {
    makeFile("sound/bg.ogg");
    makeFile("sound/game_bg.wav");
    // In PpM the tune plays, is paused, and then the missing tune clears both the pause and the
    // current name, giving TZ- and an empty name.
    const MusicCase cases[] = {
        {"Pprs", "TZT-", ""},
        {"pr", "--", ""},               // nothing to pause or resume
        {"PpQ", "TZT", "game_bg.mp3"},  // a new tune starts unpaused
        {"Ppsr", "TZ--", ""},           // resume after stop does not restart
        {"Pppr", "TZZT", "bg.mp3"},
        {"Prr", "TTT", "bg.mp3"},  // resume while playing changes nothing
        {"M", "-", ""},
        {"PM", "T-", ""},  // a missing tune replaces (stops) the current one
        {"PpM", "TZ-", ""},
        {"MP", "-T", "bg.mp3"},
    };
    for (const MusicCase& c : cases) {
        SCOPED_TRACE(c.ops);
        Audio audio;
        audio.init(true);
        std::string states;
        for (const char* op = c.ops; *op; ++op) {
            switch (*op) {
                case 'P':
                    audio.playBackgroundMusic("bg.mp3");
                    break;
                case 'Q':
                    audio.playBackgroundMusic("game_bg.mp3");
                    break;
                case 'M':
                    audio.playBackgroundMusic("missing.mp3");
                    break;
                case 'p':
                    audio.pauseBackgroundMusic();
                    break;
                case 'r':
                    audio.resumeBackgroundMusic();
                    break;
                case 's':
                    audio.stopBackgroundMusic();
                    break;
            }
            bool playing = audio.isBackgroundMusicPlaying();
            bool paused = audio.isBackgroundMusicPaused();
            // Playing and paused exclude each other, which is what allows one letter to describe
            // the state.
            EXPECT_FALSE(playing && paused);
            states += playing ? 'T' : (paused ? 'Z' : '-');
        }
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(audio.getCurrentMusic(), c.finalMusic);
        // Every operation adds one entry, including those with no effect, such as a resume with
        // nothing paused, and a tune that is missing.
        EXPECT_EQ(audio.getRecord().size(), std::strlen(c.ops));
    }
}

// The log sink is a plain function pointer that cannot capture anything, so the collected lines
// have to live in a global.
std::vector<std::string> g_warnings;
void collectWarnings(ze::LogLevel level, const char* line) {
    if (level == ze::LogLevel::Warning) g_warnings.emplace_back(line);
}

TEST_F(AudioFiles, MissingFileIsReportedOncePerName) {
    Audio audio;
    audio.init(true);
    g_warnings.clear();
    // Set after init so that messages from starting the device are not collected.
    ze::setLogSink(collectWarnings);
    audio.playEffect("nowhere.mp3");
    audio.playEffect("nowhere.mp3");
    audio.preloadEffect("nowhere.mp3");
    audio.playBackgroundMusic("lost.mp3");
    audio.playBackgroundMusic("lost.mp3");
    audio.playEffect("other.mp3");
    // Taken out before the assertions, because a fatal one returns at once and would leave the
    // sink in place for later tests.
    ze::setLogSink(nullptr);

    // Six calls use three different names, so there are three warnings, in order of first use. The
    // record holds five entries because the preload is not a request to play.
    ASSERT_EQ(g_warnings.size(), 3u);
    EXPECT_NE(g_warnings[0].find("nowhere.mp3"), std::string::npos);
    EXPECT_NE(g_warnings[1].find("lost.mp3"), std::string::npos);
    EXPECT_NE(g_warnings[2].find("other.mp3"), std::string::npos);
    // Still recorded every time.
    EXPECT_EQ(audio.getRecord().size(), 5u);
}

TEST(AudioVolume, ClampsToUnitRangeAndIgnoresNaN) {
    struct Case {
        float in;
        float expected;
    };
    // Both ends of the range are included, so 0 and 1 must come back unchanged, while 1.5 becomes
    // 1 and −0.5 becomes 0.
    const Case cases[] = {{0.25f, 0.25f}, {1.5f, 1.f}, {-0.5f, 0.f}, {0.f, 0.f}, {1.f, 1.f}};
    for (const Case& c : cases) {
        Audio audio;
        audio.init(true);
        audio.setMusicVolume(c.in);
        audio.setEffectsVolume(c.in);
        EXPECT_FLOAT_EQ(audio.getMusicVolume(), c.expected) << c.in;
        EXPECT_FLOAT_EQ(audio.getEffectsVolume(), c.expected) << c.in;
    }
    // This object is never initialised, so the volume must be stored even without a device. NaN
    // fails every comparison and could slip through a plain clamp, hence the check that the
    // earlier 0.3 stays.
    Audio audio;
    audio.setMusicVolume(0.3f);
    audio.setMusicVolume(std::nanf(""));
    EXPECT_FLOAT_EQ(audio.getMusicVolume(), 0.3f);
}

// The SDL_mixer device on SDL's dummy output: real decoding without a sound card.
TEST_F(AudioFiles, MixerDeviceDecodesAndPlaysFiles) {
    // The final 0 means an existing value is not overwritten, so a driver chosen from outside
    // still applies.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Audio audio;
    if (!audio.init(false)) GTEST_SKIP() << "no SDL audio output, not even the dummy one";
    ASSERT_FALSE(audio.isSilent());
    makeFile("sound/tone.wav", makeWav(0.5));
    makeFile("sound/blip.wav", makeWav(0.05));
    // The name resolves, so the failure has to come from decoding and not from the lookup.
    makeFile("sound/broken.ogg", "this is not an ogg stream");

    audio.preloadEffect("tone.mp3");
    EXPECT_NE(audio.playEffect("tone.mp3"), 0u);
    // Id 0 covers a file that cannot be decoded as well as one that is absent.
    EXPECT_EQ(audio.playEffect("broken.mp3"), 0u);  // present but undecodable

    audio.playBackgroundMusic("tone.mp3", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.pauseBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_TRUE(audio.isBackgroundMusicPaused());
    audio.resumeBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());

    // A tune that fails to decode stops the one before it, just as a missing one does, and leaves
    // no current name.
    audio.playBackgroundMusic("broken.mp3", true);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(audio.getCurrentMusic(), "");

    // A one-shot tune ends by itself.
    audio.playBackgroundMusic("blip.mp3", false);
    // The clip lasts 0.05 seconds. The limit of 5 seconds turns a tune that never ends into a
    // failed check and not an endless wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (audio.isBackgroundMusicPlaying() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());

    audio.stopAllEffects();
    audio.stopBackgroundMusic();
    // Two effects, four changes to the tone's music state or tune up to the broken one, the
    // one-shot tune and two stops make nine. The preload is left out.
    EXPECT_EQ(audio.getRecord().size(), 9u);
    audio.shutdown();
    EXPECT_TRUE(audio.isSilent());
}

// A device left to open later is silent and records nothing until it is needed; the first
// request that needs it (or openPending) opens it, and that request plays on it.
TEST_F(AudioFiles, ADeviceLeftToOpenLaterOpensAtTheFirstSoundAskedFor) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    makeFile("sound/tone.wav", makeWav(0.2));
    {
        Audio probe;
        if (!probe.init(false)) GTEST_SKIP() << "no SDL audio output, not even the dummy one";
        probe.shutdown();
    }
    struct Case {
        const char* what;
        void (*trigger)(Audio&);
        bool musicPlays;
    };
    const Case cases[] = {
        {"an effect", [](Audio& a) { EXPECT_NE(a.playEffect("tone.mp3"), 0u); }, false},
        {"music", [](Audio& a) { a.playBackgroundMusic("tone.mp3", true); }, true},
        {"a preload", [](Audio& a) { a.preloadEffect("tone.mp3"); }, false},
        {"stopping effects", [](Audio& a) { a.stopAllEffects(); }, false},
        {"stopping music", [](Audio& a) { a.stopBackgroundMusic(); }, false},
        {"the runtime's call", [](Audio& a) { a.openPending(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Audio audio;
        audio.initLater();
        EXPECT_TRUE(audio.isOpenPending());
        EXPECT_TRUE(audio.isSilent());
        // Volumes and queries do not open it.
        audio.setMusicVolume(0.25f);
        audio.setEffectsVolume(0.5f);
        EXPECT_FALSE(audio.isBackgroundMusicPlaying());
        audio.checkDevice();
        EXPECT_TRUE(audio.isOpenPending());
        EXPECT_TRUE(audio.getRecord().empty());

        c.trigger(audio);
        EXPECT_FALSE(audio.isOpenPending());
        EXPECT_FALSE(audio.isSilent());
        EXPECT_EQ(audio.isBackgroundMusicPlaying(), c.musicPlays);
        EXPECT_FLOAT_EQ(audio.getMusicVolume(), 0.25f);
        EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 0.5f);
        // Open now: later sounds play on the same device.
        EXPECT_NE(audio.playEffect("tone.mp3"), 0u);
        audio.openPending();
        EXPECT_FALSE(audio.isSilent());
        audio.shutdown();
        EXPECT_FALSE(audio.isOpenPending());
        EXPECT_TRUE(audio.isSilent());
    }
}

// SDL_mixer is loaded with the device: when it cannot be, the silent device takes over and every
// request is still recorded, as without an output device.
TEST_F(AudioFiles, AMixerThatCannotBeLoadedLeavesTheSilentDevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    makeFile("sound/tone.wav", makeWav(0.2));
    ze::setMixerLibraryName("libzestoria-no-such-mixer.so.0");
    Audio audio;
    audio.initLater();
    EXPECT_NE(audio.playEffect("tone.mp3"), 0u);
    EXPECT_TRUE(audio.isSilent());
    EXPECT_FALSE(audio.isOpenPending());
    audio.playBackgroundMusic("tone.mp3", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());  // the silent device keeps it playing
    ASSERT_EQ(audio.getRecord().size(), 2u);
    EXPECT_FALSE(audio.init(false));
    audio.shutdown();

    ze::setMixerLibraryName("libSDL2_mixer-2.0.so.0");
    if (!audio.init(false)) GTEST_SKIP() << "no SDL audio output, not even the dummy one";
    EXPECT_FALSE(audio.isSilent());
    EXPECT_NE(audio.playEffect("tone.mp3"), 0u);
    audio.shutdown();
}

// A device that is never needed is never opened: shutting down leaves nothing to open.
TEST(AudioLater, ShutdownBeforeTheFirstSoundOpensNothing) {
    Audio audio;
    audio.initLater();
    audio.shutdown();
    EXPECT_FALSE(audio.isOpenPending());
    audio.openPending();
    EXPECT_TRUE(audio.isSilent());
}

// A device that takes sound faster than it could play it (SDL's disk output into /dev/null
// with no delay, as ALSA's null device does) gives way to the silent one with the music state
// kept; a device that keeps time (the same output at its real pace) stays.
TEST_F(AudioFiles, ADeviceThatPlaysNowhereGivesWayToTheSilentOne) {
    makeFile("sound/tone.wav", makeWav(0.5));
    // Later setenv calls may invalidate the returned pointer, so the text is copied at once. After
    // that the pointer is only tested for null.
    const char* savedDriver = std::getenv("SDL_AUDIODRIVER");
    std::string driver = savedDriver ? savedDriver : "";
    struct Case {
        const char* delayMs;  // SDL_DISKAUDIODELAY; null = the real pace
        bool replaced;
    };
    for (Case c : {Case{"0", true}, Case{nullptr, false}}) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);  // the driver is chosen when SDL's audio starts
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        // The delay has to be removed for the second case, or the 0 set by the first would still
        // be in force.
        if (c.delayMs)
            setenv("SDL_DISKAUDIODELAY", c.delayMs, 1);
        else
            unsetenv("SDL_DISKAUDIODELAY");
        Audio audio;
        if (!audio.init(false)) GTEST_SKIP() << "SDL has no disk audio output here";
        // Looping matters because the tone lasts 0.5 seconds and the wait below 0.7, so a single
        // play could end before the final checks.
        audio.playBackgroundMusic("tone.mp3", true);
        // A check straight after the start has too little elapsed time to judge the pace by, so it
        // must leave the device in place.
        audio.checkDevice();
        EXPECT_FALSE(audio.isSilent()) << "too early to tell";
        // Gives the device time in which its consumption of sound can be compared with the clock.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        audio.checkDevice();
        EXPECT_EQ(audio.isSilent(), c.replaced) << (c.delayMs ? c.delayMs : "real pace");
        // Holds in both cases: the change to the silent device must be invisible to a caller
        // asking about the music.
        EXPECT_TRUE(audio.isBackgroundMusicPlaying());
        EXPECT_EQ(audio.getCurrentMusic(), "tone.mp3");
        audio.shutdown();
    }
    // SDL's audio is closed again so that the next user starts it with the restored driver setting
    // and not with the disk one.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    if (savedDriver)
        setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
