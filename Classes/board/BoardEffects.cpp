/*
 * Creates particle effects that remove themselves, and animations from numbered frame names. The
 * names are formatted once for each format and range and kept for the rest of the run, so repeated
 * bursts skip the formatting but still get an Animation of their own.
 */
#include "Classes/board/BoardEffects.h"

#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Classes/board/BoardTypes.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/sprites/Animation.h"

namespace board {

ze::ParticleSystem* addEffect(ze::Node* parent, const char* plist, float scale,
                              const ze::Vec2& position) {
    if (!parent) return nullptr;
    ze::ParticleSystem* effect = ze::ParticleSystem::create(plist);
    if (!effect) return nullptr;
    effect->setScale(scale);
    effect->setPosition(position);
    effect->setAutoRemoveOnFinish(true);
    parent->addChild(effect, kZEffect);
    return effect;
}

namespace {

// The frame names of each numbered run asked for, formatted once (a burst is made for every
// piece that clears).
const std::vector<std::string>& frameNames(const char* format, int first, int last) {
    // The returned references stay valid as the map grows, because std::map does not move its
    // elements.
    static std::map<std::tuple<std::string, int, int>, std::vector<std::string>> known;
    auto key = std::make_tuple(std::string(format), first, last);
    auto it = known.find(key);
    if (it != known.end()) return it->second;
    std::vector<std::string> names;
    const int stepBy = first <= last ? 1 : -1;
    char name[64];
    // The end is tested after the name is added, so 3 to 1 gives 3, 2, 1 and equal bounds give one
    // frame.
    for (int i = first;; i += stepBy) {
        // The format must take exactly one int; names longer than 63 characters are cut.
        std::snprintf(name, sizeof name, format, i);
        names.emplace_back(name);
        if (i == last) break;
    }
    return known.emplace(std::move(key), std::move(names)).first->second;
}

}  // namespace

ze::Animate* frameAnimation(const char* format, int first, int last, float delay) {
    ze::Animation* animation = ze::Animation::create();
    animation->setDelayPerUnit(delay);
    for (const std::string& name : frameNames(format, first, last))
        animation->addSpriteFrameWithName(name);
    return ze::Animate::create(animation);
}

}  // namespace board
