#pragma once
// Opens a level from the map: stores it as the current level, takes a life, records the
// last-play time, reports the level start and replaces the running scene with the level.
// False (with the reason) when the level cannot be loaded; then nothing is charged.

#include <string>

bool startLevel(int level, std::string* error);
