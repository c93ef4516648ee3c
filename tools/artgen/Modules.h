#pragma once
// The generator's parts. Each writes its files under ctx.outDir in the folder the game's
// search paths expect: xhdpi/ (sheets and plain pictures), font/, sound/, effect/, numbers/.

#include <string>

namespace artgen {

struct Context {
    std::string outDir;  // resources root
};

// Creates ctx.outDir/<sub> and answers its path; "" (and a message on stderr) on failure.
std::string makeOutputDir(const Context& ctx, const char* sub);

bool generatePictures(
    const Context& ctx);  // sheets, plain pictures, number atlases, bitmap font, map data
bool generateSounds(const Context& ctx);     // effects and music loops
bool generateParticles(const Context& ctx);  // particle property lists with their textures
bool generateFonts(const Context& ctx);      // TTF fonts under the game's names, with licences
bool generateConfig(const Context& ctx);     // default yrkconfig.json

}  // namespace artgen
