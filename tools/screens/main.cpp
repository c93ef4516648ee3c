// screens: renders preview screens of the game from the generated resources, headless, with
// the engine's node tree and its off-screen renderer, and writes them as PNG files.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Classes/app/IntroLayer.h"
#include "engine/2d/Scene.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "tools/screens/Compose.h"

namespace {

// Turns the command line into one run over a table of named screens. parse fills Options, main
// checks the requested name against screenList, starts the engine once and walks the table in
// order. A build function puts its scene up and advances time, then writeScreen captures what is
// showing; the frames entry saves its own pictures instead. A failing screen is reported and the
// run goes on to the next, ending with exit status 1.
const char* const kUsage =
    "usage: screens --resources DIR --out DIR [--only NAME] [--banner POINTS] [--full-size]\n"
    "\n"
    "Renders preview screens of the game (852 x 1136 design points) from the generated\n"
    "resources with the engine, headless, and writes each as OUT/screen-NAME.png at half\n"
    "size (426 x 568).\n"
    "\n"
    "  --resources DIR   the generated resources (the folder holding xhdpi/, font/, effect/)\n"
    "  --out DIR         where the pictures go (created when missing)\n"
    "  --only NAME       render only this screen\n"
    "  --banner POINTS   height of the advertising banner strip at the bottom (default 0)\n"
    "  --full-size       write the pictures at the design size instead of half size\n"
    "  --help            this text\n"
    "\n"
    "Screens:\n"
    "  splash   the loading layer of the game\n"
    "  board    the play screen: a framed board with holes, fruits, specials, covers,\n"
    "           obstructions, and the HUD\n"
    "  dialog   the level complete dialog over the dimmed play screen\n"

    "  map      a stretch of the level map around the farthest level\n"
    "  effects  particle effects in flight over the board\n"
    "  frames   framed boards of five shapes (holes, diamond, split, column, row) with every\n"
    "           piece kind on them, one point per pixel, as OUT/frame-SHAPE.png\n";

// After parse returns 0, resources and out are not empty. An empty only means that the whole table
// is rendered.
struct Options {
    std::string resources, out, only;
    float banner = 0;
    bool fullSize = false;
};

struct ScreenDef {
    const char* name;
    std::function<bool(const Options&, std::string*)> build;  // shows the screen
    bool writesOwnFiles = false;                              // build writes its pictures itself
};

// Captures the scene on show, so it must run after a build has shown one and advanced it. The
// screen name board gives OUT/screen-board.png.
bool writeScreen(const Options& options, const std::string& name, std::string* error) {
    screens::Surface shot = screens::capture();
    if (!shot) {
        *error = "the frame could not be read";
        return false;
    }
    screens::Surface picture = options.fullSize ? std::move(shot) : screens::halfSize(shot.get());
    std::string path = (std::filesystem::path(options.out) / ("screen-" + name + ".png")).string();
    if (!screens::savePng(picture.get(), path, error)) return false;
    std::printf("wrote %s (%dx%d)\n", path.c_str(), picture->w, picture->h);
    return true;
}

// Table order is rendering order. The names must match the usage text, and main also compares
// against "splash" to decide when the sheets are loaded, so renaming that entry changes the
// loading.
std::vector<ScreenDef> screenList() {
    return {
        {"splash",
         [](const Options&, std::string*) {
             screens::show(IntroLayer::createScene());
             screens::advance(0.1f);
             return true;
         }},
        {"board",
         [](const Options& o, std::string*) {
             screens::PlayScreen play = screens::buildPlayScreen(screens::previewLevel(), o.banner);
             screens::show(play.scene);
             screens::advance(1.f / 60);
             return true;
         }},
        {"dialog",
         [](const Options& o, std::string*) {
             screens::PreviewLevel level = screens::previewLevel();
             screens::PlayScreen play = screens::buildPlayScreen(level, o.banner);
             screens::CompleteDialog dialog = screens::addLevelComplete(&play, level.number, 2, 10);
             // The dialog is added to the play screen that was just built and takes its level
             // number from the same preview level, so both show the same level.
             screens::show(play.scene);
             // The sparkles go in after the scene is shown and before time advances, so the
             // captured frame has them 0.25 seconds into their run.
             screens::addStarSparkles(dialog);
             screens::advance(0.25f);
             return true;
         }},
        {"map",
         [](const Options& o, std::string* error) {
             screens::MapScreen map =
                 screens::buildMapScreen(screens::mapPreview(), o.banner, error);
             screens::show(map.scene);
             screens::advance(1.f / 60);
             // A map without level buttons counts as a failure. The general message is used only
             // when buildMapScreen left no text of its own.
             if (map.buttons.empty() && error->empty()) *error = "no level buttons";
             return !map.buttons.empty();
         }},
        {"effects",
         [](const Options& o, std::string*) {
             screens::PlayScreen play = screens::buildPlayScreen(screens::previewLevel(), o.banner);
             screens::show(play.scene);
             screens::addBoardEffects(&play);
             screens::advance(0.2f);
             return true;
         }},
        {"frames",
         [](const Options& o, std::string* error) {
             for (const screens::FrameShape& shape : screens::frameShapes()) {
                 const std::string path =
                     (std::filesystem::path(o.out) / ("frame-" + std::string(shape.name) + ".png"))
                         .string();
                 // The first shape that fails ends this screen; pictures of the shapes before it
                 // stay on disk.
                 if (!screens::writeFramePicture(shape, path, error)) return false;
                 std::printf("wrote %s\n", path.c_str());
             }
             return true;
         },
         true},
    };
}

// Returns 0 to go on, 1 after printing the help and -1 for a bad command line; main turns these
// into going on, exit status 0 and exit status 2.
int parse(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument after the option and moves i onto it, so the loop doesn't read it as
        // an option. With "--only map" at 1 and 2, i becomes 2 here and the loop continues at 3.
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "screens: %s needs a value\n", a.c_str());
                return false;
            }
            *out = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            // Returns before the check for required options, so --help works alone.
            std::fputs(kUsage, stdout);
            return 1;
        } else if (a == "--resources") {
            if (!value(&options->resources)) return -1;
        } else if (a == "--out") {
            if (!value(&options->out)) return -1;
        } else if (a == "--only") {
            if (!value(&options->only)) return -1;
        } else if (a == "--banner") {
            std::string v;
            if (!value(&v)) return -1;
            char* end = nullptr;
            options->banner = std::strtof(v.c_str(), &end);
            // strtof leaves end at the first character it could not use, so "12px" stops at the p
            // and is refused, while "50" ends at the terminator and passes.
            if (!end || *end || options->banner < 0 || options->banner > 400) {
                std::fprintf(stderr, "screens: --banner takes points from 0 to 400\n");
                return -1;
            }
        } else if (a == "--full-size") {
            options->fullSize = true;
        } else {
            std::fprintf(stderr, "screens: unknown argument %s (see --help)\n", a.c_str());
            return -1;
        }
    }
    if (options->resources.empty() || options->out.empty()) {
        std::fprintf(stderr, "screens: --resources and --out are required (see --help)\n");
        return -1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    int parsed = parse(argc, argv, &options);
    if (parsed != 0) return parsed > 0 ? 0 : 2;

    std::vector<ScreenDef> list = screenList();
    if (!options.only.empty()) {
        bool known = false;
        // The name must match exactly. Checking before the engine starts makes a mistyped name end
        // at once with status 2, instead of matching no entry and finishing as a success with no
        // picture.
        for (const ScreenDef& s : list) known = known || options.only == s.name;
        if (!known) {
            std::fprintf(stderr, "screens: no screen named %s (see --help)\n",
                         options.only.c_str());
            return 2;
        }
    }
    ze::setLogLevel(ze::LogLevel::Warning);
    std::string error;
    if (!screens::startEngine(options.resources, 7, &error)) {
        std::fprintf(stderr, "screens: %s\n", error.c_str());
        return 1;
    }
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing, and an existing
    // directory is no error.
    std::filesystem::create_directories(options.out, ec);

    int failures = 0;
    bool sheetsLoaded = false;
    for (const ScreenDef& s : list) {
        if (!options.only.empty() && options.only != s.name) continue;
        // The sheets are loaded just before the first screen other than splash, so a run with
        // --only splash never loads them. The flag is set even when loading fails, which keeps the
        // attempt and its problem note to one per run.
        if (std::strcmp(s.name, "splash") != 0 && !sheetsLoaded) {
            std::string sheetError;
            if (!screens::loadSheets(&sheetError)) screens::noteProblem(sheetError);
            sheetsLoaded = true;
        }
        // Cleared for each screen so that a message from an earlier one is not printed again, and
        // so that the map screen's test for an empty error works.
        error.clear();
        // writeScreen runs only when the build succeeded and the entry does not save its own
        // files.
        if (!s.build(options, &error) ||
            (!s.writesOwnFiles && !writeScreen(options, s.name, &error))) {
            std::fprintf(stderr, "screens: %s: %s\n", s.name, error.c_str());
            ++failures;
        }
    }
    // Problems noted along the way are printed but do not change the exit status, which depends on
    // failures alone.
    for (const std::string& p : screens::problems())
        std::fprintf(stderr, "screens: %s\n", p.c_str());
    ze::Director::getInstance()->reset();
    return failures ? 1 : 0;
}
