// artgen: draws, synthesises and writes every resource file of the game.
//
//   artgen --out DIR [--only MODULE[,MODULE...]] [--contact-sheet DIR]
//
// Modules: pictures, sounds, particles, fonts, config. They run in parallel threads.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "tools/artgen/Modules.h"
#include "tools/artgen/pictures/Pictures.h"

namespace {

struct Module {
    const char* name;
    bool (*run)(const artgen::Context&);
};

// The names are what --only accepts, compared exactly and with case. The order here is also the
// order in which threads start and failures are reported. A new entry needs its name added to the
// usage text by hand.
const Module kModules[] = {
    {"pictures", &artgen::generatePictures},   {"sounds", &artgen::generateSounds},
    {"particles", &artgen::generateParticles}, {"fonts", &artgen::generateFonts},
    {"config", &artgen::generateConfig},
};

void usage(FILE* to) {
    std::fprintf(to,
                 "usage: artgen --out DIR [--only MODULE[,MODULE...]] [--contact-sheet DIR]\n"
                 "\n"
                 "Writes the game's resource tree under DIR: sprite sheets, pictures, number\n"
                 "atlases and the map data in xhdpi/ and numbers/, fonts in font/, sounds in\n"
                 "sound/, particle files in effect/, the default configuration.\n"
                 "\n"
                 "  --out DIR            resources root to write\n"
                 "  --only LIST          run only these modules (comma separated):\n"
                 "                       pictures, sounds, particles, fonts, config\n"
                 "  --contact-sheet DIR  also write labelled thumbnails of every picture\n"
                 "                       (art-contact-sheet-N.png) made from DIR of --out\n"
                 "  --help               show this text\n");
}

// Tells whether `name` is one of the comma-separated items; an empty list selects everything. For
// "sounds,fonts" the first item spans 0 to 6, then `start` becomes 7 and the rest, "fonts", is the
// last item. Whole items are compared, so "sound" does not select "sounds".
bool selected(const std::string& only, const char* name) {
    if (only.empty()) return true;
    size_t start = 0;
    while (start <= only.size()) {
        const size_t end = only.find(',', start);
        const std::string item =
            only.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (item == name) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

}  // namespace

// Exit codes: 2 for a bad command line, 1 when a module or the contact sheet fails, 0 on success
// or after --help. The arguments are checked in full before any thread starts, so a usage error
// writes no resources.
int main(int argc, char** argv) {
    std::string out, only, contact;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the argument after the option and advances `i`, so that the loop does not parse
        // the value as an option. It ends the program when no argument is left.
        auto value = [&](const char* opt) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "artgen: %s needs a value\n", opt);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--out") {
            out = value("--out");
        } else if (a == "--only") {
            only = value("--only");
        } else if (a == "--contact-sheet") {
            contact = value("--contact-sheet");
        } else {
            std::fprintf(stderr, "artgen: unknown argument '%s'\n\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "artgen: --out DIR is required\n\n");
        usage(stderr);
        return 2;
    }
    // Rejects unknown names up front, since selected() would just ignore them. An empty item
    // counts as unknown too, so "fonts," stops with an error at its second, empty item.
    if (!only.empty()) {
        size_t start = 0;
        while (true) {
            const size_t end = only.find(',', start);
            const std::string item =
                only.substr(start, end == std::string::npos ? end : end - start);
            bool known = false;
            for (const Module& m : kModules) known = known || item == m.name;
            if (!known) {
                std::fprintf(stderr, "artgen: unknown module '%s'\n", item.c_str());
                return 2;
            }
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }

    const artgen::Context ctx{out};
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<const Module*> run;
    for (const Module& m : kModules)
        if (selected(only, m.name)) run.push_back(&m);
    // One slot for each thread, sized beforehand so nothing is reallocated while they run. The
    // elements are char because the packed bits of vector<bool> would make writes to neighbouring
    // slots a data race.
    std::vector<char> ok(run.size(), 0);
    std::vector<std::string> failure(run.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < run.size(); ++i) {
        // `i` is captured by value because the loop changes it while the threads run; the rest is
        // shared by reference and outlives them because of the joins below.
        threads.emplace_back([&, i] {
            // An exception leaving a thread function would call std::terminate and take the other
            // modules down, so it becomes a message here and `ok[i]` stays 0.
            try {
                ok[i] = run[i]->run(ctx) ? 1 : 0;
                if (!ok[i]) failure[i] = "failed";
            } catch (const std::exception& e) {
                failure[i] = std::string("exception: ") + e.what();
            } catch (...) {
                failure[i] = "unknown exception";
            }
        });
    }
    // The results may be read only after all the joins, which also make the threads' writes
    // visible here.
    for (auto& t : threads) t.join();

    int status = 0;
    for (size_t i = 0; i < run.size(); ++i) {
        if (!ok[i]) {
            std::fprintf(stderr, "artgen: module %s %s\n", run[i]->name, failure[i].c_str());
            status = 1;
        }
    }
    // The sheets are made from the files under `out`, so they wait until every module that ran has
    // succeeded.
    if (status == 0 && !contact.empty()) {
        std::string err;
        if (!artgen::writeContactSheets(out, contact, &err)) {
            std::fprintf(stderr, "artgen: contact sheet: %s\n", err.c_str());
            status = 1;
        }
    }
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (status == 0) std::printf("artgen: wrote %s in %.2f s\n", out.c_str(), secs);
    return status;
}
