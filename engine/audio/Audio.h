#pragma once
// Music and sound effects on SDL_mixer. A requested name such as "click.mp3" resolves through
// the search paths to the shipped file with the same stem (.ogg, then .wav, then the name as
// given). Without an audio device (headless, or none present) a silent device is used; every
// request is recorded in order so that tests and the driver can read it (the latest
// kRecordLimit requests are kept).
//
// Music state: playing from a successful play request until stop (or until a one-shot tune
// ends on a real device; the silent device keeps it playing until stopped); pause and resume
// only act on playing music. A name that resolves to no file logs a warning once per name,
// plays nothing (a music request then leaves no music playing) and is still recorded.
// Main thread only.

#include <cstddef>
#include <deque>
#include <string>

namespace ze {

struct AudioRequest {
    // "music", "stopMusic", "pauseMusic", "resumeMusic", "effect", "stopAllEffects"
    std::string kind;
    std::string name;  // the name as requested ("" for stop/pause/resume)
    bool loop = false;
    std::string path;  // the file it resolved to ("" when none, or for kinds without a name)
};

class Audio {
  public:
    static constexpr size_t kRecordLimit = 300;

    static Audio* getInstance();
    // Separate instances are for tests; the game uses getInstance().
    Audio() = default;
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Opens the device; `silent` forces the recording-only device.
    bool init(bool silent);
    // Opens the device later: at openPending(), or at the first request that needs it
    // (music, an effect, a preload, stopping effects), whichever comes first. Until then it is
    // silent; volumes set meanwhile apply once it opens. Opening takes 15-20 ms (the system's
    // sound configuration), which the window's first picture need not wait for.
    void initLater();
    // Opens the device now if initLater() left it to open.
    void openPending();
    bool isOpenPending() const;
    // Called by the runtime now and then: a device that has taken over a second more sound
    // than twice the time it has been open (checked from half a second on) plays it nowhere (ALSA's
    // null device, what a machine without a sound card often gets) and only spins the mixer; it is
    // closed and the silent device takes over, with the music state kept.
    void checkDevice();
    void shutdown();

    void playBackgroundMusic(const std::string& name, bool loop = true);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    bool isBackgroundMusicPaused() const { return m_musicPlaying && m_musicPaused; }
    // The name of the current music as requested ("" when none).
    const std::string& getCurrentMusic() const { return m_currentMusic; }
    void preloadEffect(const std::string& name);
    // A non-zero id when the effect started (or would have, on the silent device); 0 when the
    // name resolves to nothing or the device refused it.
    unsigned playEffect(const std::string& name, bool loop = false);
    void stopAllEffects();
    void setMusicVolume(float v);    // 0..1
    void setEffectsVolume(float v);  // 0..1
    float getMusicVolume() const;
    float getEffectsVolume() const;

    // The file a requested name resolves to ("" when none).
    std::string resolve(const std::string& name) const;
    // The latest kRecordLimit requests, oldest first.
    const std::deque<AudioRequest>& getRecord() const { return m_record; }
    void clearRecord() { m_record.clear(); }
    bool isSilent() const { return m_silent; }

  private:
    std::deque<AudioRequest> m_record;
    void record(AudioRequest r);
    bool m_silent = true;
    bool m_musicPlaying = false;
    bool m_musicPaused = false;
    std::string m_currentMusic;
    struct Impl;
    Impl* m_impl = nullptr;
    Impl& impl();    // created on first use (a silent device until init)
    Impl& device();  // impl(), with a device left to open opened first
};

}  // namespace ze
