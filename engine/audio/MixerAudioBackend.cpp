/*
 * Plays music and effects through SDL_mixer. The factory starts SDL audio, opens the device and
 * only then builds the backend, whose constructor hooks a byte counter into the mixer. Music is
 * one stream, loaded on each play and freed on stop, while effects are decoded once and kept until
 * the backend is destroyed. The counter runs on the audio thread and, set against the time since
 * opening, shows how fast the device takes sound.
 */
#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <chrono>
#include <set>
#include <unordered_map>

#include "engine/audio/AudioBackend.h"
#include "engine/base/Log.h"

namespace ze {

namespace {

constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
// In sample frames: 1024 at 44100 Hz is about 23 ms per buffer.
constexpr int kChunkSize = 1024;
// The number of effects that can sound at once; with all of them busy, playEffect returns false.
constexpr int kMixChannels = 16;

// Scales 0..1 to SDL_mixer's 0..128, rounding to nearest: 0.7 gives 89.6 + 0.5, cut to 90.
int toMixVolume(float v) {
    return static_cast<int>(v * MIX_MAX_VOLUME + 0.5f);
}

class MixerAudioBackend final : public AudioBackend {
  public:
    // Takes over an opened device; `ownsSubsystem` when SDL's audio part was started for it.
    MixerAudioBackend() : m_opened(std::chrono::steady_clock::now()) {
        Mix_AllocateChannels(kMixChannels);
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        // Uses the format the mixer reports. At 44100 Hz, 2 channels and 16 bits this is 44100 * 2
        // * 2 = 176400 bytes a second. If the query fails the rate stays 0 and secondsTaken
        // reports 0.
        if (Mix_QuerySpec(&frequency, &format, &channels) != 0 && frequency > 0 && channels > 0)
            m_bytesPerSecond =
                static_cast<double>(frequency) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
        Mix_SetPostMix(&MixerAudioBackend::countTaken, this);
    }

    ~MixerAudioBackend() override {
        // Playback is halted before the music and chunks it reads from are freed, and the hook is
        // removed because it holds a pointer to this object.
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        if (m_music) Mix_FreeMusic(m_music);
        for (auto& entry : m_chunks) Mix_FreeChunk(entry.second);
        Mix_SetPostMix(nullptr, nullptr);
        Mix_CloseAudio();
        Mix_Quit();
        // SDL's audio part stays up: quitting it waits on its device-watch thread (about a
        // tenth of a second with ALSA); the process end takes it down.
    }

    double secondsTaken() const override {
        return m_bytesPerSecond > 0 ? static_cast<double>(m_bytesTaken.load()) / m_bytesPerSecond
                                    : 0;
    }
    double secondsOpen() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_opened).count();
    }

    bool isSilent() const override { return false; }

    bool playMusic(const std::string& path, bool loop) override {
        // The old piece goes first, so a failed load or start leaves no music playing.
        stopMusic();
        m_music = Mix_LoadMUS(path.c_str());
        if (!m_music) {
            reportOnce(path, "cannot load music");
            return false;
        }
        // For music the count is the number of plays: 1 plays once, -1 repeats without end.
        if (Mix_PlayMusic(m_music, loop ? -1 : 1) != 0) {
            ZLOGW("Audio: cannot play music %s: %s", path.c_str(), Mix_GetError());
            Mix_FreeMusic(m_music);
            m_music = nullptr;
            return false;
        }
        Mix_VolumeMusic(toMixVolume(m_musicVolume));
        return true;
    }

    void stopMusic() override {
        Mix_HaltMusic();
        if (m_music) Mix_FreeMusic(m_music);
        m_music = nullptr;
    }

    void pauseMusic() override { Mix_PauseMusic(); }
    void resumeMusic() override { Mix_ResumeMusic(); }
    // SDL_mixer counts paused music as playing; Audio keeps the paused state itself.
    bool isMusicActive() const override { return m_music && Mix_PlayingMusic() != 0; }

    bool preloadEffect(const std::string& path) override { return chunk(path) != nullptr; }

    bool playEffect(const std::string& path, bool loop) override {
        Mix_Chunk* c = chunk(path);
        if (!c) return false;
        // Here the count is extra repeats, so 0 plays once, unlike the music call. Channel -1
        // picks the first free one.
        if (Mix_PlayChannel(-1, c, loop ? -1 : 0) < 0) {
            ZLOG("Audio: no free channel for %s: %s", path.c_str(), Mix_GetError());
            return false;
        }
        return true;
    }

    void stopAllEffects() override { Mix_HaltChannel(-1); }

    void setMusicVolume(float v) override {
        m_musicVolume = v;
        Mix_VolumeMusic(toMixVolume(v));
    }

    // Channel -1 sets all channels, so effects already sounding change too.
    void setEffectsVolume(float v) override { Mix_Volume(-1, toMixVolume(v)); }

  private:
    // The decoded effect, loaded once; null when the file cannot be decoded.
    Mix_Chunk* chunk(const std::string& path) {
        auto it = m_chunks.find(path);
        if (it != m_chunks.end()) return it->second;
        // A file that failed once is not read again on later plays.
        if (m_broken.count(path)) return nullptr;
        Mix_Chunk* c = Mix_LoadWAV(path.c_str());
        if (!c) {
            reportOnce(path, "cannot load effect");
            m_broken.insert(path);
            return nullptr;
        }
        m_chunks.emplace(path, c);
        return c;
    }

    void reportOnce(const std::string& path, const char* what) {
        // Must be called right after the failing call, since Mix_GetError gives the latest error.
        if (m_reported.insert(path).second)
            ZLOGW("Audio: %s %s: %s", what, path.c_str(), Mix_GetError());
    }

    // Runs on the audio thread after each buffer is mixed.
    static void countTaken(void* self, Uint8*, int len) {
        if (len > 0) static_cast<MixerAudioBackend*>(self)->m_bytesTaken.fetch_add(len);
    }

    std::chrono::steady_clock::time_point m_opened;
    double m_bytesPerSecond = 0;
    // Atomic because the audio thread adds to it while secondsTaken reads it from another thread.
    std::atomic<unsigned long long> m_bytesTaken{0};
    Mix_Music* m_music = nullptr;
    float m_musicVolume = 1.f;
    // Owns the chunks by path; they must outlive any channel playing them, so they are freed only
    // in the destructor.
    std::unordered_map<std::string, Mix_Chunk*> m_chunks;
    std::set<std::string> m_broken;
    std::set<std::string> m_reported;
};

}  // namespace

std::unique_ptr<AudioBackend> createMixerAudioBackend() {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        ZLOGI("Audio: SDL audio unavailable: %s", SDL_GetError());
        return nullptr;
    }
    int wanted = MIX_INIT_OGG;
    // Missing Ogg support only warns, as WAV files can still play.
    if ((Mix_Init(wanted) & wanted) != wanted) ZLOGW("Audio: no Ogg support: %s", Mix_GetError());
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kChannels, kChunkSize) != 0) {
        ZLOGI("Audio: cannot open the output device: %s", Mix_GetError());
        Mix_Quit();  // SDL's audio part stays up (see ~MixerAudioBackend)
        return nullptr;
    }
    return std::make_unique<MixerAudioBackend>();
}

}  // namespace ze
