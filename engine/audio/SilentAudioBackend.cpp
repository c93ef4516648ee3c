/*
 * Stands in for a sound device: requests are accepted and report success but nothing is played, so
 * Audio's own state runs on as usual.
 */
#include "engine/audio/AudioBackend.h"

namespace ze {

namespace {

class SilentAudioBackend final : public AudioBackend {
  public:
    bool isSilent() const override { return true; }
    bool playMusic(const std::string&, bool) override { return true; }
    void stopMusic() override {}
    void pauseMusic() override {}
    void resumeMusic() override {}
    // No playback position exists here, so even a one-shot tune counts as active until Audio stops
    // it.
    bool isMusicActive() const override { return true; }
    bool preloadEffect(const std::string&) override { return true; }
    bool playEffect(const std::string&, bool) override { return true; }
    void stopAllEffects() override {}
    void setMusicVolume(float) override {}
    void setEffectsVolume(float) override {}
};

}  // namespace

std::unique_ptr<AudioBackend> createSilentAudioBackend() {
    return std::make_unique<SilentAudioBackend>();
}

}  // namespace ze
