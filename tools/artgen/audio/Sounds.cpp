// generateSounds: the effects as mono WAV and the two music loops as stereo Ogg Vorbis, in
// sound/. The game asks for "name.mp3"; the engine resolves that to name.ogg or name.wav.

#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <system_error>

#include "tools/artgen/Modules.h"
#include "tools/artgen/audio/AudioFiles.h"
#include "tools/artgen/audio/Effects.h"
#include "tools/artgen/audio/Music.h"

namespace artgen {

namespace {

namespace fs = std::filesystem;

// Removes name.ogg / name.wav of a stem when it is written in the other container, so that a
// stale file from an earlier run never shadows the new one.
void removeOther(const fs::path& dir, const std::string& stem, const char* keptExt) {
    for (const char* ext : {".ogg", ".wav"}) {
        if (std::string(ext) == keptExt) continue;
        std::error_code ec;
        fs::remove(dir / (stem + ext), ec);
    }
}

bool writeMusic(const fs::path& dir, const std::string& stem, audio::StereoLoop (*render)()) {
    const audio::StereoLoop loop = render();
    removeOther(dir, stem, ".ogg");
    const fs::path path = dir / (stem + ".ogg");
    if (!audio::writeOggVorbis(path.string(), loop.left, loop.right, 0.35f)) {
        std::fprintf(stderr, "artgen: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

}  // namespace

bool generateSounds(const Context& ctx) {
    const std::string made = makeOutputDir(ctx, "sound");
    if (made.empty()) return false;
    const fs::path dir = made;

    // The two loops take most of the time; each gets its own thread while the effects render.
    auto mapMusic =
        std::async(std::launch::async, writeMusic, dir, "map_bg", audio::renderMapMusic);
    auto gameMusic =
        std::async(std::launch::async, writeMusic, dir, "game_bg", audio::renderGameMusic);

    bool ok = true;
    for (const audio::EffectSound& e : audio::renderEffects()) {
        removeOther(dir, e.stem, ".wav");
        const fs::path path = dir / (e.stem + ".wav");
        if (!audio::writeWav(path.string(), e.samples)) {
            std::fprintf(stderr, "artgen: cannot write %s\n", path.string().c_str());
            ok = false;
        }
    }
    ok = mapMusic.get() && ok;
    ok = gameMusic.get() && ok;
    return ok;
}

}  // namespace artgen
