#pragma once
// Saving a surface as a PNG file. The picture is encoded in memory first and then written out;
// a write that fails (a full disk, /dev/full, a missing folder) is reported as a failure, and a
// partly written regular file is removed rather than left behind.

#include <string>

struct SDL_Surface;

namespace ze {

// False, with the reason in `error`, when the picture could not be encoded or written.
bool savePngFile(SDL_Surface* surface, const std::string& path, std::string* error);

}  // namespace ze
