#pragma once
// The icons the browser's install prompt shows (web/ under the resources root).

#include <string>

namespace artgen::pic {

// Writes icon-192.png, icon-512.png and icon-maskable-512.png into `dir`.
bool writeAppIcons(const std::string& dir, std::string* error);

}  // namespace artgen::pic
