#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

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
constexpr int kChunkSize = 1024;
constexpr int kMixChannels = 16;

// SDL_mixer is opened when the audio device is, not linked: it brings some 30 shared libraries
// (FluidSynth with GLib, JACK, D-Bus, libsndfile, PulseAudio...) whose loading and linking
// cost every launch about 5 ms before main, and the window opens its device only after its
// first picture. These are the functions the backend calls, each Mix_NAME.
#define ZE_MIX_FUNCTIONS(X) \
    X(AllocateChannels)     \
    X(CloseAudio)           \
    X(FreeChunk)            \
    X(FreeMusic)            \
    X(HaltChannel)          \
    X(HaltMusic)            \
    X(Init)                 \
    X(LoadMUS)              \
    X(LoadWAV)              \
    X(OpenAudio)            \
    X(PauseMusic)           \
    X(PlayChannel)          \
    X(PlayMusic)            \
    X(PlayingMusic)         \
    X(QuerySpec)            \
    X(Quit)                 \
    X(ResumeMusic)          \
    X(SetPostMix)           \
    X(Volume)               \
    X(VolumeMusic)

struct MixApi {
#define ZE_MIX_MEMBER(name) decltype(&Mix_##name) name = nullptr;
    ZE_MIX_FUNCTIONS(ZE_MIX_MEMBER)
#undef ZE_MIX_MEMBER
};

MixApi g_mix;
std::string g_mixerLibrary = "libSDL2_mixer-2.0.so.0";
int g_mixerState = 0;  // 0 not tried, 1 loaded, -1 unusable

const MixApi& mix() {
    return g_mix;
}

#ifndef __EMSCRIPTEN__
template <typename F>
bool bind(void* handle, const char* symbol, F* to) {
    *to = reinterpret_cast<F>(dlsym(handle, symbol));
    if (!*to) ZLOGW("Audio: %s has no %s", g_mixerLibrary.c_str(), symbol);
    return *to != nullptr;
}
#endif

// Loads the library once; false (with the reason logged once) when it cannot be used.
bool loadMixer() {
    if (g_mixerState != 0) return g_mixerState > 0;
#ifdef __EMSCRIPTEN__  // the browser build has SDL_mixer compiled in
#define ZE_MIX_DIRECT(name) g_mix.name = &Mix_##name;
    ZE_MIX_FUNCTIONS(ZE_MIX_DIRECT)
#undef ZE_MIX_DIRECT
    g_mixerState = 1;
    return true;
#else
    g_mixerState = -1;
    const char* name = g_mixerLibrary.c_str();
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        ZLOGW("Audio: cannot load %s: %s", name, why ? why : "unknown error");
        return false;
    }
    MixApi api;
    bool ok = true;
#define ZE_MIX_BIND(name) ok = bind(handle, "Mix_" #name, &api.name) && ok;
    ZE_MIX_FUNCTIONS(ZE_MIX_BIND)
#undef ZE_MIX_BIND
    if (!ok) {
        dlclose(handle);
        return false;
    }
    g_mix = api;
    g_mixerState = 1;
    return true;
#endif
}

// Scales 0..1 to SDL_mixer's 0..128, rounding to nearest: 0.7 gives 89.6 + 0.5, cut to 90.
int toMixVolume(float v) {
    return static_cast<int>(v * MIX_MAX_VOLUME + 0.5f);
}

class MixerAudioBackend final : public AudioBackend {
  public:
    // Takes over an opened device; `ownsSubsystem` when SDL's audio part was started for it.
    MixerAudioBackend() : m_opened(std::chrono::steady_clock::now()) {
        mix().AllocateChannels(kMixChannels);
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        if (mix().QuerySpec(&frequency, &format, &channels) != 0 && frequency > 0 && channels > 0)
            m_bytesPerSecond =
                static_cast<double>(frequency) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
        mix().SetPostMix(&MixerAudioBackend::countTaken, this);
    }

    ~MixerAudioBackend() override {
        mix().HaltChannel(-1);
        mix().HaltMusic();
        if (m_music) mix().FreeMusic(m_music);
        for (auto& entry : m_chunks) mix().FreeChunk(entry.second);
        mix().SetPostMix(nullptr, nullptr);
        mix().CloseAudio();
        mix().Quit();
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
        stopMusic();
        m_music = mix().LoadMUS(path.c_str());
        if (!m_music) {
            reportOnce(path, "cannot load music");
            return false;
        }
        if (mix().PlayMusic(m_music, loop ? -1 : 1) != 0) {
            ZLOGW("Audio: cannot play music %s: %s", path.c_str(), Mix_GetError());
            mix().FreeMusic(m_music);
            m_music = nullptr;
            return false;
        }
        mix().VolumeMusic(toMixVolume(m_musicVolume));
        return true;
    }

    void stopMusic() override {
        mix().HaltMusic();
        if (m_music) mix().FreeMusic(m_music);
        m_music = nullptr;
    }

    void pauseMusic() override { mix().PauseMusic(); }
    void resumeMusic() override { mix().ResumeMusic(); }
    // SDL_mixer counts paused music as playing; Audio keeps the paused state itself.
    bool isMusicActive() const override { return m_music && mix().PlayingMusic() != 0; }

    bool preloadEffect(const std::string& path) override { return chunk(path) != nullptr; }

    bool playEffect(const std::string& path, bool loop) override {
        Mix_Chunk* c = chunk(path);
        if (!c) return false;
        if (mix().PlayChannel(-1, c, loop ? -1 : 0) < 0) {
            ZLOG("Audio: no free channel for %s: %s", path.c_str(), Mix_GetError());
            return false;
        }
        return true;
    }

    void stopAllEffects() override { mix().HaltChannel(-1); }

    void setMusicVolume(float v) override {
        m_musicVolume = v;
        mix().VolumeMusic(toMixVolume(v));
    }

    void setEffectsVolume(float v) override { mix().Volume(-1, toMixVolume(v)); }

  private:
    // The decoded effect, loaded once; null when the file cannot be decoded.
    Mix_Chunk* chunk(const std::string& path) {
        auto it = m_chunks.find(path);
        if (it != m_chunks.end()) return it->second;
        if (m_broken.count(path)) return nullptr;
        Mix_Chunk* c = mix().LoadWAV(path.c_str());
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

void setMixerLibraryName(const std::string& name) {
    if (name == g_mixerLibrary) return;
    g_mixerLibrary = name;  // a library already loaded stays so (its device may be open)
    g_mixerState = 0;
}

std::unique_ptr<AudioBackend> createMixerAudioBackend() {
    if (!loadMixer()) return nullptr;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        ZLOGI("Audio: SDL audio unavailable: %s", SDL_GetError());
        return nullptr;
    }
    int wanted = MIX_INIT_OGG;
    if ((mix().Init(wanted) & wanted) != wanted) ZLOGW("Audio: no Ogg support: %s", Mix_GetError());
    if (mix().OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kChannels, kChunkSize) != 0) {
        ZLOGI("Audio: cannot open the output device: %s", Mix_GetError());
        mix().Quit();  // SDL's audio part stays up (see ~MixerAudioBackend)
        return nullptr;
    }
    return std::make_unique<MixerAudioBackend>();
}

}  // namespace ze
