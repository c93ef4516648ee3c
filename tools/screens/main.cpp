// screens: preview pictures of the game. The screens a player sees are the real game's: the
// zestoria binary run headless with a fresh data directory, brought to the screen through its
// automation driver and photographed with its `screenshot` command. The board frames of every
// shape are drawn with the engine off-screen from the game's own board picture and pieces.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "tools/process/GameProcess.h"
#include "tools/screens/Engine.h"
#include "tools/screens/Frames.h"

namespace {

namespace fs = std::filesystem;

const char* const kUsage =
    "usage: screens --resources DIR --out DIR [--only NAME] [--banner POINTS] [--full-size]\n"
    "               [--game PATH]\n"
    "\n"
    "Takes preview pictures of the game (852 x 1136 design points): the real game run\n"
    "headless through its automation driver, photographed with its screenshot command, and\n"
    "writes each as OUT/screen-NAME.png at half size (426 x 568).\n"
    "\n"
    "  --resources DIR   the generated resources (the folder holding xhdpi/, font/, effect/)\n"
    "  --out DIR         where the pictures go (created when missing)\n"
    "  --only NAME       take only this picture\n"
    "  --banner POINTS   height of the advertising banner strip at the bottom (default 0)\n"
    "  --full-size       write the pictures at the design size instead of half size\n"
    "  --game PATH       the game binary (default: $ZESTORIA_BINARY, else ../zestoria next to\n"
    "                    this program)\n"
    "  --help            this text\n"
    "\n"
    "Screens:\n"
    "  splash   the loading scene of the game\n"
    "  board    the play screen of level 80 (holes, ice, cages) with a special of each kind\n"
    "           put on the board, and the HUD\n"
    "  dialog   the level complete dialog (two stars) over the play screen\n"
    "  map      the level map around the farthest level (12)\n"
    "  effects  a row and a column bomb swapped together, their clears in flight\n"
    "  frames   framed boards of five shapes (holes, diamond, split, column, row) with every\n"
    "           piece kind on them, one point per pixel, as OUT/frame-SHAPE.png\n";

struct Options {
    std::string resources, out, only, game;
    float banner = 0;
    bool fullSize = false;
};

// A command whose answer must not be an error; false with the reason.
using Game = zprocess::GameProcess;
constexpr int kAnswerMs = 60000;

bool say(Game& game, const std::string& command, std::string* error,
         zprocess::Json* answer = nullptr) {
    std::string why;
    zprocess::Json j = game.ask(command, kAnswerMs, &why);
    if (!j) {
        *error = "\"" + command + "\": " + why;
        return false;
    }
    const cJSON* e = cJSON_GetObjectItemCaseSensitive(j.get(), "error");
    if (cJSON_IsString(e)) {
        *error = "\"" + command + "\": " + e->valuestring;
        return false;
    }
    if (answer) *answer = std::move(j);
    return true;
}

double number(const cJSON* o, const char* name) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(o, name);
    return cJSON_IsNumber(v) ? v->valuedouble : 0;
}

// Taps the top-most button showing `frame`; false when there is none.
bool tapFrame(Game& game, const std::string& frame, std::string* error) {
    zprocess::Json at(nullptr, cJSON_Delete);
    if (!say(game, "locate " + frame, error, &at)) return false;
    char line[96];
    std::snprintf(line, sizeof line, "tap %.1f %.1f", number(at.get(), "x"), number(at.get(), "y"));
    return say(game, line, error);
}

// From the loading scene to the map, the daily gift taken.
bool toMap(Game& game, std::string* error) {
    return say(game, "advance 5", error) && tapFrame(game, "store_button.png", error) &&
           say(game, "advance 2", error);
}

// The board's cells from the driver's state: whether (x, y) is a cell with no obstruction.
struct FreeCells {
    zprocess::Json state{nullptr, cJSON_Delete};
    const cJSON* board = nullptr;
    int width = 0, height = 0;

    bool read(Game& game, std::string* error) {
        if (!say(game, "state", error, &state)) return false;
        board = cJSON_GetObjectItemCaseSensitive(state.get(), "board");
        width = static_cast<int>(number(board, "width"));
        height = static_cast<int>(number(board, "height"));
        if (width <= 0 || height <= 0) *error = "no board in play";
        return width > 0 && height > 0;
    }
    bool operator()(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        const cJSON* cells = cJSON_GetObjectItemCaseSensitive(board, "cells");
        const cJSON* c = cJSON_GetArrayItem(cells, x + y * width);
        const cJSON* obstruct = cJSON_GetObjectItemCaseSensitive(c, "obstructType");
        return c && number(c, "tileType") != 0 &&
               (!cJSON_IsNumber(obstruct) || obstruct->valuedouble == 0);
    }
};

bool setPiece(Game& game, int x, int y, int kind, int bomb, std::string* error) {
    return say(game,
               "set " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(kind) +
                   " " + std::to_string(bomb),
               error);
}

// Level 80 in play with the board at rest, then a row, a column, an area and a colour bomb put
// on free cells near the middle, and their own flash over.
bool toBoard(Game& game, std::string* error) {
    if (!toMap(game, error) || !say(game, "lives 5", error) || !say(game, "play 80", error) ||
        !say(game, "advance 0.02", error) || !say(game, "wait idle 60", error))
        return false;
    FreeCells free;
    if (!free.read(game, error)) return false;
    const int width = free.width, height = free.height;
    // Kind, bomb; placed on the first free cells of a walk from the middle outwards.
    const int specials[][2] = {{3, 1}, {1, 2}, {5, 3}, {0, 4}};
    size_t next = 0;
    for (int r = 0; r <= width + height && next < std::size(specials); ++r)
        for (int y = height / 2 - r; y <= height / 2 + r && next < std::size(specials); ++y)
            for (int x = width / 2 - r; x <= width / 2 + r && next < std::size(specials); ++x) {
                if (std::abs(y - height / 2) != r && std::abs(x - width / 2) != r) continue;
                // Two apart, so that no two specials touch.
                if ((x + y) % 2 != 0 || !free(x, y)) continue;
                if (!setPiece(game, x, y, specials[next][0], specials[next][1], error))
                    return false;
                ++next;
            }
    return say(game, "advance 1", error);
}

// A row bomb and a column bomb put side by side in the lower half and swapped: their cross of
// clears photographed in flight.
bool toEffects(Game& game, std::string* error) {
    if (!toBoard(game, error)) return false;
    FreeCells free;
    if (!free.read(game, error)) return false;
    for (int y = free.height / 3; y < free.height; ++y)
        for (int x = free.width / 2 - 1; x < free.width - 1; ++x) {
            if (!free(x, y) || !free(x + 1, y)) continue;
            char swap[96];
            std::snprintf(swap, sizeof swap, "swap %d %d %d %d", x, y, x + 1, y);
            return setPiece(game, x, y, 2, 1, error) && setPiece(game, x + 1, y, 4, 2, error) &&
                   say(game, "advance 1", error) && say(game, swap, error) &&
                   say(game, "advance 0.45", error);
        }
    *error = "no two free cells side by side";
    return false;
}

struct ScreenDef {
    const char* name;
    std::function<bool(Game&, std::string*)> bring;  // null: frames, drawn by the engine
};

std::vector<ScreenDef> screenList() {
    return {
        {"splash", [](Game& g, std::string* e) { return say(g, "advance 0.1", e); }},
        {"board", toBoard},
        {"dialog",
         [](Game& g, std::string* e) {
             // Score 1,500 of a 1,000 goal: two of the three stars (1, 1.5 and 2 times it).
             return toBoard(g, e) && say(g, "dialog complete 1500 1000", e) &&
                    say(g, "advance 1.5", e);
         }},
        {"map",
         [](Game& g, std::string* e) {
             // Levels 1-11 passed with one to three stars before the map is made: it opens on
             // level 12, the farthest; the coins set after the daily gift.
             const int stars[] = {3, 2, 3, 1, 2, 3, 3, 2, 1, 3, 2};
             if (!say(g, "advance 0.1", e) || !say(g, "unlock 12", e)) return false;
             for (int level = 1; level <= 11; ++level)
                 if (!say(g,
                          "levelstate " + std::to_string(level) + " " +
                              std::to_string(1 + stars[level - 1]),
                          e))
                     return false;
             return say(g, "curlevel 12", e) && toMap(g, e) && say(g, "advance 3", e) &&
                    say(g, "coins 860", e) && say(g, "advance 5", e);
         }},
        {"effects", toEffects},
        {"frames", nullptr},
    };
}

// Starts the game on a fresh data directory, brings it to the screen and writes the picture.
bool takeScreen(const Options& o, const ScreenDef& s, std::string* error) {
    char tmpl[] = "/tmp/zestoria-screens-XXXXXX";
    if (!mkdtemp(tmpl)) {
        *error = "no scratch folder";
        return false;
    }
    const fs::path data = tmpl;
    if (o.banner > 0)
        std::ofstream(data / "settings.json")
            << "{\"bannerHeight\": " << static_cast<int>(o.banner) << "}\n";
    Game game;
    zprocess::Launch launch;
    launch.binary = o.game;
    launch.args = {"--headless", "--script", "-",     "--seed",      "7",        "--data-dir",
                   data,         "--log",    "error", "--resources", o.resources};
    launch.stderrPath = data / "game.log";
    launch.dummyDrivers = true;
    const fs::path shot = data / "shot.png";
    bool ok = game.start(launch, error) && s.bring(game, error) &&
              say(game, "screenshot " + shot.string(), error);
    const int status = game.finish(5000);
    if (status != 0) {
        const std::string how =
            zprocess::GameProcess::describe(status) + "; its log: " + (data / "game.log").string();
        *error = ok ? "the game ended badly (" + how + ")" : *error + " (" + how + ")";
        ok = false;
    }
    if (ok) {
        screens::Surface full(IMG_Load(shot.c_str()));
        if (!full) {
            *error = "the screenshot cannot be read: " + std::string(IMG_GetError());
            ok = false;
        } else {
            screens::Surface picture = o.fullSize ? std::move(full) : screens::halfSize(full.get());
            const std::string path = (fs::path(o.out) / ("screen-" + std::string(s.name) + ".png"));
            ok = screens::savePng(picture.get(), path, error);
            if (ok) std::printf("wrote %s (%dx%d)\n", path.c_str(), picture->w, picture->h);
        }
    }
    std::error_code ec;
    if (ok) fs::remove_all(data, ec);
    return ok;
}

// The frames, drawn by the engine in this process.
bool drawFrames(const Options& o, std::string* error) {
    ze::setLogLevel(ze::LogLevel::Warning);
    if (!screens::startEngine(o.resources, 7, error)) return false;
    std::string sheetError;
    if (!screens::loadSheets(&sheetError)) screens::noteProblem(sheetError);
    bool ok = true;
    for (const screens::FrameShape& shape : screens::frameShapes()) {
        const std::string path = (fs::path(o.out) / ("frame-" + std::string(shape.name) + ".png"));
        if (!screens::writeFramePicture(shape, path, error)) {
            ok = false;
            break;
        }
        std::printf("wrote %s\n", path.c_str());
    }
    for (const std::string& p : screens::problems())
        std::fprintf(stderr, "screens: %s\n", p.c_str());
    ze::Director::getInstance()->reset();
    return ok;
}

int parse(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "screens: %s needs a value\n", a.c_str());
                return false;
            }
            *out = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 1;
        } else if (a == "--resources") {
            if (!value(&options->resources)) return -1;
        } else if (a == "--out") {
            if (!value(&options->out)) return -1;
        } else if (a == "--only") {
            if (!value(&options->only)) return -1;
        } else if (a == "--game") {
            if (!value(&options->game)) return -1;
        } else if (a == "--banner") {
            std::string v;
            if (!value(&v)) return -1;
            char* end = nullptr;
            options->banner = std::strtof(v.c_str(), &end);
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
        for (const ScreenDef& s : list) known = known || options.only == s.name;
        if (!known) {
            std::fprintf(stderr, "screens: no screen named %s (see --help)\n",
                         options.only.c_str());
            return 2;
        }
    }
    std::error_code ec;
    if (!fs::is_directory(fs::path(options.resources) / "xhdpi", ec)) {
        std::fprintf(stderr, "screens: no xhdpi folder in %s\n", options.resources.c_str());
        return 1;
    }
    options.resources = fs::absolute(options.resources).string();
    if (options.game.empty()) {
        const char* env = std::getenv("ZESTORIA_BINARY");
        options.game = env && *env ? env : zprocess::selfDir() + "/../zestoria";
    }
    fs::create_directories(options.out, ec);
    // A game that is gone shows as a failed answer, not as the end of this program.
    signal(SIGPIPE, SIG_IGN);

    int failures = 0;
    for (const ScreenDef& s : list) {
        if (!options.only.empty() && options.only != s.name) continue;
        std::string error;
        const bool ok = s.bring ? takeScreen(options, s, &error) : drawFrames(options, &error);
        if (!ok) {
            std::fprintf(stderr, "screens: %s: %s\n", s.name, error.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
