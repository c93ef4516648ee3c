#pragma once
// Saving a surface as a PNG file, and reading the PNG files the build's art generator wrote.
//
// Saving: the picture is encoded in memory first and then written out; a write that fails (a
// full disk, /dev/full, a missing folder) is reported as a failure, and a partly written
// regular file is removed rather than left behind.
//
// Reading: the generator marks its files with a private chunk right after the header
// (kBuildPngChunk, holding kBuildPngMark). A picture that carries the mark and lies in the
// game's resource folder is decoded without checking its chunk and stream checksums (the
// build wrote it; the checks cost a fifth of its decode); every other picture keeps the full
// checks of the general decoder.

#include <string>

struct SDL_Surface;
struct SDL_RWops;

namespace ze {

// False, with the reason in `error`, when the picture could not be encoded or written.
bool savePngFile(SDL_Surface* surface, const std::string& path, std::string* error);

inline constexpr char kBuildPngChunk[] = "zeSt";
inline constexpr char kBuildPngMark[] = "zestoria artgen";  // without its terminating zero

// Whether `fullPath` names a file inside `resourceRoot` (both made absolute and canonical; a
// root that does not exist holds nothing).
bool isInsideFolder(const std::string& fullPath, const std::string& resourceRoot);

// Whether the PNG in `rw` (at its current position, which is kept) carries the build's mark.
bool hasBuildPngMark(SDL_RWops* rw);

// Decodes a PNG without its checksum checks into an RGBA32 surface (the caller owns it); null,
// with the reason in `why`, when it does not decode. For files the build wrote only.
SDL_Surface* decodeBuildPng(SDL_RWops* rw, std::string* why);

}  // namespace ze
