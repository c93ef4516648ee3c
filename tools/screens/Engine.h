#pragma once
// The engine started off-screen for pictures and tests: the resources of the 852 x 1136 design
// profile, every sprite sheet loaded, a scene shown, frames stepped by hand and the drawn frame
// read back; half-size previews and PNG files.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/nodes/Sprite.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Random.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace screens {

constexpr float kDesignWidth = 852.f;
constexpr float kDesignHeight = 1136.f;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const {
        if (s) SDL_FreeSurface(s);
    }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Things that went wrong while composing (missing frames, unreadable files), for the caller to
// print. Composition goes on with an empty node in place of what is missing.
inline std::vector<std::string>& problems() {
    static std::vector<std::string> list;
    return list;
}

inline void noteProblem(const std::string& text) {
    auto& list = problems();
    if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

// ----------------------------------------------------------------------------------------
// Engine set-up

// Every sprite sheet the screens use: the ten of the loading scene and the map's two.
inline const std::vector<std::string>& sheetNames() {
    static const std::vector<std::string> names{"UI",     "UI2",    "UI3",  "UI4",
                                                "UI5",    "shop",   "help", "fruit",
                                                "fruit2", "fruit3", "map",  "stageUI"};
    return names;
}

// Points the engine at a resources folder the way the game's launch does for the 852 × 1136
// profile (xhdpi pictures, content scale 1) and gives the director an off-screen renderer of
// the design size. Drawing in the frame step stays off: screens are drawn by capture().
inline bool startEngine(const std::string& resources, uint64_t seed, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(fs::path(resources) / "xhdpi", ec)) {
        if (error) *error = "no xhdpi folder in " + resources;
        return false;
    }
    ze::FileUtils* files = ze::FileUtils::getInstance();
    files->setResourceRoot(resources);
    files->setSearchPaths({"xhdpi", "font", "sound", "level", "effect", "numbers"});
    ze::Director* director = ze::Director::getInstance();
    director->setFrameSize(kDesignWidth, kDesignHeight);
    director->setDesignResolutionSize(kDesignWidth, kDesignHeight, ze::ResolutionPolicy::NoBorder);
    director->setContentScaleFactor(1.f);
    director->setDrawingEnabled(false);
    ze::Renderer* renderer = ze::Renderer::createOffscreen(static_cast<int>(kDesignWidth),
                                                           static_cast<int>(kDesignHeight));
    if (!renderer) {
        if (error) *error = "no off-screen renderer";
        return false;
    }
    director->setRenderer(renderer);
    ze::Random::getInstance()->seed(seed);
    // The game's pieces read settings (the sound switch): a store of this run only, so that
    // previews and tests never touch a player's save.
    ze::UserDefault::getInstance()->open(":memory:");
    return true;
}

// Loads the sprite sheets as the loading scene does (texture first, then its frame list).
inline bool loadSheets(std::string* error) {
    ze::TextureCache* textures = ze::TextureCache::getInstance();
    ze::SpriteFrameCache* frames = ze::SpriteFrameCache::getInstance();
    bool ok = true;
    for (const std::string& sheet : sheetNames()) {
        ze::Texture2D* texture = textures->addImage(sheet + ".png");
        if (!texture || !frames->addSpriteFramesWithFile(sheet + ".plist", texture)) {
            if (error) *error += "sheet " + sheet + " could not be loaded; ";
            ok = false;
        }
    }
    return ok;
}

// Makes `scene` the director's running scene (the previous one exits).
inline void show(ze::Scene* scene) {
    ze::Director* director = ze::Director::getInstance();
    if (!director->getRunningScene()) {
        director->runWithScene(scene);
    } else {
        director->replaceScene(scene);
        director->mainLoop(0.f);
    }
}

// Runs frame steps of 1/60 s for `seconds` (timers, actions and particles move on).
inline void advance(float seconds) {
    ze::Director* director = ze::Director::getInstance();
    const float dt = 1.f / 60.f;
    for (float t = 0; t < seconds - 1e-4f; t += dt) director->mainLoop(dt);
}

// Draws the running scene and answers its pixels (RGBA, design size, top row first).
inline Surface capture() {
    ze::Director* director = ze::Director::getInstance();
    ze::Renderer* renderer = director->getRenderer();
    director->drawScene(renderer);
    return Surface(renderer->readPixels());
}

// Averages 2 × 2 blocks: the half-size picture written for previews.
inline Surface halfSize(SDL_Surface* src) {
    if (!src) return nullptr;
    int w = src->w / 2, h = src->h / 2;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) return nullptr;
    Surface converted(SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0));
    if (!converted) {
        SDL_FreeSurface(out);
        return nullptr;
    }
    for (int y = 0; y < h; ++y) {
        const auto* r0 =
            static_cast<const uint8_t*>(converted->pixels) + (2 * y) * converted->pitch;
        const auto* r1 = r0 + converted->pitch;
        auto* to = static_cast<uint8_t*>(out->pixels) + y * out->pitch;
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = r0[8 * x + c] + r0[8 * x + 4 + c] + r1[8 * x + c] + r1[8 * x + 4 + c];
                to[4 * x + c] = static_cast<uint8_t>((sum + 2) / 4);
            }
    }
    return Surface(out);
}

inline bool savePng(SDL_Surface* picture, const std::string& path, std::string* error) {
    if (!picture || IMG_SavePNG(picture, path.c_str()) != 0) {
        if (error) *error = "cannot write " + path + ": " + IMG_GetError();
        return false;
    }
    return true;
}

// A sprite of a picture file found through the search paths; empty when missing.
inline ze::Sprite* fileSprite(const std::string& name) {
    if (ze::Sprite* s = ze::Sprite::create(name)) return s;
    noteProblem("missing picture file " + name);
    return ze::Sprite::create();
}

}  // namespace screens
