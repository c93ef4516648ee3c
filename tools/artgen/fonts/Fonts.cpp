// generateFonts: the two TrueType faces the game names, in font/, taken unmodified from free
// fonts installed by the system's font packages, each with the package's licence beside it.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "tools/artgen/Modules.h"

namespace artgen {

namespace {

namespace fs = std::filesystem;

struct FontSource {
    const char* file;     // TrueType file
    const char* package;  // Debian package that ships it (its copyright file is the licence)
    const char* face;     // human-readable face name for the licence header
};

// Pairs the name a font gets in the output with the installed file it is copied from. The two
// names differ, so "DR_Agu.ttf" really holds the bytes of Comfortaa-Bold.ttf.
struct FontTarget {
    const char* name;  // file name the game asks for
    FontSource source;
};

// Round, bold, friendly display faces.
const FontTarget kFonts[] = {
    {"DR_Agu.ttf",
     {"/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf", "fonts-comfortaa",
      "Comfortaa Bold"}},
    {"cooprblk.ttf",
     {"/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf", "fonts-quicksand",
      "Quicksand Bold"}},
};

const FontSource kFallback = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                              "fonts-dejavu-core", "DejaVu Sans Bold"};

// Reads the whole file into `out`. An empty file still counts as read and gives an empty string,
// which is why generateFonts tests for emptiness as well as for the result.
bool readFile(const fs::path& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return static_cast<bool>(in) || in.eof();
}

bool writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string stemOf(const char* name) {
    return fs::path(name).stem().string();
}

}  // namespace

// Handles each target on its own: a failure clears `ok` and the loop moves on, so one run reports
// the trouble with both fonts. Using the fallback face only prints a warning and does not make the
// result false.
bool generateFonts(const Context& ctx) {
    const std::string made = makeOutputDir(ctx, "font");
    if (made.empty()) return false;
    const fs::path dir = made;
    bool ok = true;
    for (const FontTarget& t : kFonts) {
        // A copy, because the fallback below replaces it as a whole: file, package and face must
        // change together for the licence path and the header to match the font.
        FontSource src = t.source;
        std::string font;
        if (!readFile(src.file, &font) || font.empty()) {
            std::fprintf(stderr,
                         "artgen: warning: %s not found (install %s); %s falls back to %s\n",
                         src.file, src.package, t.name, kFallback.face);
            src = kFallback;
            if (!readFile(src.file, &font) || font.empty()) {
                std::fprintf(stderr, "artgen: no font for %s: %s is missing too\n", t.name,
                             src.file);
                ok = false;
                continue;
            }
        }
        std::string licence;
        // Built from `src`, not `t.source`, so a font taken from the fallback gets the licence of
        // the fallback's package.
        const fs::path copyright = fs::path("/usr/share/doc") / src.package / "copyright";
        // Checked before anything is written, so a target without a readable licence gets no font
        // file in this run.
        if (!readFile(copyright, &licence) || licence.empty()) {
            std::fprintf(stderr, "artgen: cannot read the licence %s\n",
                         copyright.string().c_str());
            ok = false;
            continue;
        }
        const std::string header = std::string(t.name) + " is an unmodified copy of " + src.face +
                                   " (" + fs::path(src.file).filename().string() +
                                   ", Debian package " + src.package +
                                   "), under the licence below.\n\n";
        // The licence is written only once the font has been. For "DR_Agu.ttf" it goes to
        // "LICENSE-DR_Agu.txt".
        if (!writeFile(dir / t.name, font) ||
            !writeFile(dir / ("LICENSE-" + stemOf(t.name) + ".txt"), header + licence)) {
            std::fprintf(stderr, "artgen: cannot write %s\n", (dir / t.name).string().c_str());
            ok = false;
        }
    }
    return ok;
}

}  // namespace artgen
