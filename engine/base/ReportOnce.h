#pragma once
// Missing resources are logged once per name: a damaged or missing picture, font or list that
// the game asks for every time it builds a screen would otherwise fill the log.

#include <string>

namespace ze {

// True the first time `key` (a kind and a name, e.g. "frame:heart.png") is passed in this
// process, false after.
bool firstReport(const std::string& key);

}  // namespace ze
