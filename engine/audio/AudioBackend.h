#pragma once
// Internal: the device side of Audio. Audio resolves names, keeps the request record and the
// music state; a backend only plays files it is given as full paths. The SDL_mixer backend is
// used on desktop; the silent one when there is no device (headless runs, no output present).
// Another platform (a web build) plugs in its own backend behind the same interface.

#include <memory>
#include <string>

namespace ze {

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual bool isSilent() const = 0;

    // Starts `path` (replacing the current music); false when it cannot be loaded or started.
    virtual bool playMusic(const std::string& path, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    // False once started music has ended by itself (a one-shot tune that finished).
    virtual bool isMusicActive() const = 0;

    virtual bool preloadEffect(const std::string& path) = 0;
    virtual bool playEffect(const std::string& path, bool loop) = 0;
    virtual void stopAllEffects() = 0;

    // Seconds of sound the device has taken since it opened, and the real seconds since it
    // opened; both 0 for a backend without a device. A device that takes sound much faster
    // than real time plays it nowhere (ALSA's null device) and only spins the mixer.
    virtual double secondsTaken() const { return 0; }
    virtual double secondsOpen() const { return 0; }

    virtual void setMusicVolume(float v) = 0;    // 0..1, already clamped
    virtual void setEffectsVolume(float v) = 0;  // 0..1, already clamped
};

// Plays nothing; every call succeeds.
std::unique_ptr<AudioBackend> createSilentAudioBackend();
// Opens the SDL_mixer device; null (with a log line) when no output can be opened, or when
// SDL_mixer itself cannot be loaded (it is loaded here, at the first device opened, not at
// launch).
std::unique_ptr<AudioBackend> createMixerAudioBackend();
// The file SDL_mixer is loaded from ("libSDL2_mixer-2.0.so.0"); for tests of a missing library.
// Takes effect at the next device opened. Main thread only.
void setMixerLibraryName(const std::string& name);

}  // namespace ze
