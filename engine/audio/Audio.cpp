#include "engine/audio/Audio.h"

#include <cmath>
#include <memory>
#include <set>
#include <unordered_map>

#include "engine/audio/AudioBackend.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace ze {

struct Audio::Impl {
    // Starts silent and is null only inside init(), between the reset and the replacement, so
    // other methods use it unchecked.
    std::unique_ptr<AudioBackend> backend = createSilentAudioBackend();
    // Shared by music and effects: a name reported once as missing music is not reported again as
    // a missing effect.
    std::set<std::string> missingLogged;  // names already reported as missing
    float musicVolume = 1.f;
    float effectsVolume = 1.f;
    unsigned nextEffectId = 1;
    // Names already found, with the file lookup they were found under (an effect is looked up
    // through every search path and both extensions each time it plays otherwise).
    std::unordered_map<std::string, std::string> found;
    unsigned foundGeneration = 0;
    bool openPending = false;  // initLater() left the device to open
};

namespace {

// The name without its extension; a dot inside a directory part is not an extension.
std::string stemOf(const std::string& name) {
    // "sfx/click.mp3" gives "sfx/click", while "pack.v2/click" stays whole because its last dot
    // (4) comes before its slash (7).
    size_t slash = name.find_last_of('/');
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
    if (dot == (slash == std::string::npos ? 0 : slash + 1)) return name;  // ".hidden"
    return name.substr(0, dot);
}

float clampVolume(float v, const char* what) {
    // NaN fails both comparisons below and would pass through unclamped. The -1 returned instead
    // can't be a clamped result, so the setters take it as "leave the volume alone".
    if (std::isnan(v)) {
        ZLOGW("Audio: %s volume is not a number; ignored", what);
        return -1.f;
    }
    return v < 0.f ? 0.f : (v > 1.f ? 1.f : v);
}

}  // namespace

Audio* Audio::getInstance() {
    static Audio* instance = new Audio();
    return instance;
}

Audio::~Audio() {
    delete m_impl;
}

Audio::Impl& Audio::impl() {
    if (!m_impl) m_impl = new Impl();
    return *m_impl;
}

Audio::Impl& Audio::device() {
    openPending();
    return impl();
}

void Audio::initLater() {
    init(true);
    // Must follow init(true), which clears this flag.
    impl().openPending = true;
    m_silent = true;
}

void Audio::openPending() {
    if (!m_impl || !m_impl->openPending) return;
    m_impl->openPending = false;
    init(false);
}

bool Audio::isOpenPending() const {
    return m_impl && m_impl->openPending;
}

// False means a real device was wanted but the silent one had to take over; asking for silence
// returns true.
bool Audio::init(bool silent) {
    Impl& d = impl();
    d.openPending = false;
    // Re-opening drops whatever the old device was playing.
    d.backend.reset();
    m_musicPlaying = m_musicPaused = false;
    m_currentMusic.clear();
    if (!silent) d.backend = createMixerAudioBackend();
    if (!d.backend) {
        if (!silent) ZLOGI("Audio: no output device; using the silent device");
        d.backend = createSilentAudioBackend();
    }
    // A new backend knows nothing of volumes set earlier, including those set while opening was
    // postponed.
    d.backend->setMusicVolume(d.musicVolume);
    d.backend->setEffectsVolume(d.effectsVolume);
    m_silent = d.backend->isSilent();
    return !m_silent || silent;
}

void Audio::checkDevice() {
    if (!m_impl || m_impl->backend->isSilent()) return;
    double open = m_impl->backend->secondsOpen(), taken = m_impl->backend->secondsTaken();
    // After 0.5 s open the limit is 2 s of sound taken; after 10 s it is 21 s. The constant part
    // leaves room for buffering early on.
    if (open < 0.5 || taken <= 2.0 * open + 1.0) return;
    ZLOGI(
        "Audio: the output device took %.1f s of sound in %.1f s: it plays nowhere; using the "
        "silent device",
        taken, open);
    m_impl->backend = createSilentAudioBackend();
    m_silent = true;
}

// Volumes, resolved names and the request log survive, and a later init() can open a device again.
void Audio::shutdown() {
    if (!m_impl) return;
    m_impl->openPending = false;
    m_impl->backend = createSilentAudioBackend();
    m_silent = true;
    m_musicPlaying = m_musicPaused = false;
    m_currentMusic.clear();
}

std::string Audio::resolve(const std::string& name) const {
    if (name.empty()) return "";
    FileUtils* fu = FileUtils::getInstance();
    // The method is const to callers but fills the lookup cache, creating Impl if needed.
    Impl& d = const_cast<Audio*>(this)->impl();
    // A changed generation means that cached paths may no longer match the current lookup, so all
    // are dropped.
    if (d.foundGeneration != fu->getLookupGeneration()) {
        d.found.clear();
        d.foundGeneration = fu->getLookupGeneration();
    }
    auto known = d.found.find(name);
    if (known != d.found.end()) return known->second;
    std::string full;
    const std::string stem = stemOf(name);
    for (const char* ext : {".ogg", ".wav"}) {
        full = fu->fullPathForFilename(stem + ext);
        if (!full.empty()) break;
    }
    if (full.empty()) full = fu->fullPathForFilename(name);
    if (!full.empty()) d.found.emplace(name, full);  // a missing file is looked for again
    return full;
}

void Audio::record(AudioRequest r) {
    m_record.push_back(std::move(r));
    if (m_record.size() > kRecordLimit) m_record.pop_front();
}

void Audio::playBackgroundMusic(const std::string& name, bool loop) {
    Impl& d = device();
    std::string path = resolve(name);
    record({"music", name, loop, path});
    m_musicPaused = false;
    if (path.empty()) {
        // insert().second is true only the first time a name is added, which limits the warning to
        // one per name.
        if (d.missingLogged.insert(name).second) ZLOGW("Audio: music not found: %s", name.c_str());
        d.backend->stopMusic();
        m_musicPlaying = false;
        m_currentMusic.clear();
        return;
    }
    m_musicPlaying = d.backend->playMusic(path, loop);
    // If the backend refuses the file, no music counts as current.
    m_currentMusic = m_musicPlaying ? name : std::string();
}

void Audio::stopBackgroundMusic() {
    record({"stopMusic", "", false, ""});
    device().backend->stopMusic();
    m_musicPlaying = m_musicPaused = false;
    m_currentMusic.clear();
}

void Audio::pauseBackgroundMusic() {
    record({"pauseMusic", "", false, ""});
    // Playing music implies that the device was already opened, so impl() is enough here and in
    // resume.
    if (!m_musicPlaying || m_musicPaused) return;
    impl().backend->pauseMusic();
    m_musicPaused = true;
}

void Audio::resumeBackgroundMusic() {
    record({"resumeMusic", "", false, ""});
    if (!m_musicPlaying || !m_musicPaused) return;
    impl().backend->resumeMusic();
    m_musicPaused = false;
}

bool Audio::isBackgroundMusicPlaying() const {
    // The flag stays set when a one-shot tune runs out, so the backend is asked as well.
    return m_musicPlaying && !m_musicPaused && m_impl && m_impl->backend->isMusicActive();
}

// Opens a postponed device like a play request, but leaves no entry in the request log.
void Audio::preloadEffect(const std::string& name) {
    Impl& d = device();
    std::string path = resolve(name);
    if (path.empty()) {
        if (d.missingLogged.insert(name).second) ZLOGW("Audio: effect not found: %s", name.c_str());
        return;
    }
    d.backend->preloadEffect(path);
}

unsigned Audio::playEffect(const std::string& name, bool loop) {
    Impl& d = device();
    std::string path = resolve(name);
    record({"effect", name, loop, path});
    if (path.empty()) {
        if (d.missingLogged.insert(name).second) ZLOGW("Audio: effect not found: %s", name.c_str());
        return 0;
    }
    if (!d.backend->playEffect(path, loop)) return 0;
    unsigned id = d.nextEffectId++;
    // When the counter wraps round to 0 it moves on to 1, since 0 tells the caller that nothing
    // started.
    if (d.nextEffectId == 0) d.nextEffectId = 1;
    return id;
}

void Audio::stopAllEffects() {
    record({"stopAllEffects", "", false, ""});
    device().backend->stopAllEffects();
}

void Audio::setMusicVolume(float v) {
    float c = clampVolume(v, "music");
    if (c < 0.f) return;
    // Goes through impl(), so changing a volume does not open a postponed device; init() passes
    // the stored value on later.
    impl().musicVolume = c;
    impl().backend->setMusicVolume(c);
}

void Audio::setEffectsVolume(float v) {
    float c = clampVolume(v, "effects");
    if (c < 0.f) return;
    impl().effectsVolume = c;
    impl().backend->setEffectsVolume(c);
}

float Audio::getMusicVolume() const {
    // Before Impl exists this matches its initial volume.
    return m_impl ? m_impl->musicVolume : 1.f;
}
float Audio::getEffectsVolume() const {
    return m_impl ? m_impl->effectsVolume : 1.f;
}

}  // namespace ze
