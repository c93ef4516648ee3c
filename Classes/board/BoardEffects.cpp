/*
 * Builds particle effects and numbered frame animations for the board pieces, so that callers
 * supply only names, places and timing.
 */
#include "Classes/board/BoardEffects.h"

#include <cstdio>

#include "Classes/board/BoardTypes.h"
#include "engine/media/Animation.h"
#include "engine/media/ParticleSystem.h"

namespace board {

ze::ParticleSystem* addEffect(ze::Node* parent, const char* plist, float scale,
                              const ze::Vec2& position) {
    if (!parent) return nullptr;
    ze::ParticleSystem* effect = ze::ParticleSystem::create(plist);
    if (!effect) return nullptr;
    effect->setScale(scale);
    effect->setPosition(position);
    // The effect leaves its parent when it finishes, so a caller must not use the returned pointer
    // after that without retaining it.
    effect->setAutoRemoveOnFinish(true);
    parent->addChild(effect, kZEffect);
    return effect;
}

ze::Animate* frameAnimation(const char* format, int first, int last, float delay) {
    ze::Animation* animation = ze::Animation::create();
    animation->setDelayPerUnit(delay);
    // Counting works both ways: 5 to 2 gives 5, 4, 3, 2. The end test follows the frame, so equal
    // bounds give one frame.
    const int stepBy = first <= last ? 1 : -1;
    char name[64];
    for (int i = first;; i += stepBy) {
        std::snprintf(name, sizeof name, format, i);
        animation->addSpriteFrameWithName(name);
        if (i == last) break;
    }
    return ze::Animate::create(animation);
}

}  // namespace board
