#pragma once
// Music and sound effects on SDL_mixer. A requested name such as "click.mp3" resolves through
// the search paths to the shipped file with the same stem (.ogg, then .wav, then the name as
// given). Without an audio device (headless, or none present) a silent device is used; every
// request is recorded in order so that tests and the driver can read it.

#include <string>
#include <vector>

namespace ze {

struct AudioRequest {
    std::string kind;  // "music", "effect", "stopMusic", "pauseMusic", "resumeMusic", ...
    std::string name;  // the name as requested
    bool loop = false;
};

class Audio {
public:
    static Audio* getInstance();
    // Opens the device; `silent` forces the recording-only device.
    bool init(bool silent);
    void shutdown();

    void playBackgroundMusic(const std::string& name, bool loop = true);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    void preloadEffect(const std::string& name);
    unsigned playEffect(const std::string& name, bool loop = false);
    void stopAllEffects();
    void setMusicVolume(float v);   // 0..1
    void setEffectsVolume(float v); // 0..1

    // The file a requested name resolves to ("" when none).
    std::string resolve(const std::string& name) const;
    const std::vector<AudioRequest>& getRecord() const { return m_record; }
    void clearRecord() { m_record.clear(); }
    bool isSilent() const { return m_silent; }

private:
    std::vector<AudioRequest> m_record;
    bool m_silent = true;
    bool m_musicPlaying = false;
    bool m_musicPaused = false;
    std::string m_currentMusic;
    struct Impl;
    Impl* m_impl = nullptr;
};

}  // namespace ze
