#pragma once
// Helpers shared by the board pieces: self-removing particle effects on the board image, and
// frame animations built from numbered frame names.

#include <string>

#include "engine/base/Types.h"

namespace ze {
class Animate;
class Node;
class ParticleSystem;
}  // namespace ze

namespace board {

// A particle effect from `plist` at `position` on `parent` (z-order 10), removing itself when
// finished. Null (nothing added) when the file cannot be loaded or there is no parent.
ze::ParticleSystem* addEffect(ze::Node* parent, const char* plist, float scale,
                              const ze::Vec2& position);

// Frames printf(format, i) for i from `first` to `last` (either direction), each shown for
// `delay` seconds. Frames missing from the cache are skipped (with a log line).
ze::Animate* frameAnimation(const char* format, int first, int last, float delay);

}  // namespace board
