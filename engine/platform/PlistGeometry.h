#pragma once
// Geometry strings of property lists: a point or size "{a,b}", a rectangle "{{x,y},{w,h}}".
// Braces and spaces are dropped and the rest split on commas; anything else than 2 (point,
// size) or 4 (rectangle) finite numbers is rejected.

#include <string>

#include "engine/base/Types.h"

namespace ze {

bool parsePlistPoint(const std::string& text, Vec2* out);
bool parsePlistSize(const std::string& text, Size* out);
bool parsePlistRect(const std::string& text, Rect* out);

// Folder part of a path ("a/b/c.plist" → "a/b/", "c.plist" → "").
std::string directoryOf(const std::string& path);

}  // namespace ze
