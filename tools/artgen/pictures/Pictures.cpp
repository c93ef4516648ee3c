// The picture module: renders every family, packs the sprite sheets and writes the plain
// pictures, number atlases, bitmap font and map data, spreading the work over threads.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/artgen/Modules.h"
#include "tools/artgen/pictures/AppIcon.h"
#include "tools/artgen/pictures/Art.h"
#include "tools/artgen/pictures/Plain.h"

namespace artgen {

namespace {

using Task = std::function<bool(std::string*)>;

// The table holds function pointers, so building it draws nothing. A sheet's frames are rendered
// when its task calls frames().
struct SheetSpec {
    const char* name;
    pic::FrameList (*frames)();
};

// The ten sheets loaded at launch, then the two of the map.
const SheetSpec kSheets[] = {
    {"UI", &pic::buttonFrames},       {"UI2", &pic::dialogFrames},  {"UI3", &pic::hudFrames},
    {"UI4", &pic::wordFrames},        {"UI5", &pic::iconFrames},    {"shop", &pic::shopFrames},
    {"help", &pic::helpFrames},       {"fruit", &pic::fruitFrames}, {"fruit2", &pic::effectFrames},
    {"fruit3", &pic::obstructFrames}, {"map", &pic::mapFrames},     {"stageUI", &pic::stageFrames},
};

// Workers take the next index from a shared counter, so a slow task holds up just its own thread.
// A failed task is reported and turns the result false, but the remaining tasks still run.
bool runAll(std::vector<Task>& tasks) {
    std::atomic<size_t> next{0};
    std::mutex mu;
    bool ok = true;
    unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown, which would start no worker at
    // all.
    if (n == 0) n = 2;
    n = std::min<unsigned>(n, static_cast<unsigned>(tasks.size()));
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < n; ++w) {
        workers.emplace_back([&] {
            for (size_t i = next++; i < tasks.size(); i = next++) {
                std::string err;
                bool good = false;
                // An exception that leaves a thread's function ends the whole program, so it
                // becomes this task's error message and good stays false.
                try {
                    good = tasks[i](&err);
                } catch (const std::exception& e) {
                    err = e.what();
                }
                if (!good) {
                    // The lock covers both the shared flag and the message, since several workers
                    // can fail at once.
                    std::lock_guard<std::mutex> lock(mu);
                    std::fprintf(stderr, "artgen: pictures: %s\n", err.c_str());
                    ok = false;
                }
            }
        });
    }
    // Joining first makes it valid to read ok without the lock, and keeps the captured locals
    // alive until the last worker is done.
    for (auto& t : workers) t.join();
    return ok;
}

}  // namespace

bool generatePictures(const Context& ctx) {
    const std::string xhdpi = ctx.outDir + "/xhdpi";
    const std::string numbers = ctx.outDir + "/numbers";
    const std::string font = ctx.outDir + "/font";
    const std::string web = ctx.outDir + "/web";  // the browser page's icons
    std::string err;
    // The directories must exist before any worker starts, because the tasks write into them at
    // the same time and in no fixed order.
    for (const std::string& d : {xhdpi, numbers, font, web}) {
        if (!pic::makeDirs(d, &err)) {
            std::fprintf(stderr, "artgen: pictures: %s\n", err.c_str());
            return false;
        }
    }

    std::vector<Task> tasks;
    // Big single pictures first so that they do not end up last on one thread.
    for (pic::PlainPicture& p : pic::plainPictures()) {
        // Path and picture are captured by copy: the vector that p refers to is gone once this
        // loop ends, long before the task runs.
        tasks.push_back([xhdpi, p](std::string* e) {
            const pic::Image img = p.make();
            const std::string path = xhdpi + "/" + p.file;
            // The file name picks the format, so p.alpha has no effect on a .jpg.
            if (path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0)
                return pic::writeJpeg(img, path, 90, e);
            return pic::writePng(img, path, p.alpha, e);
        });
    }
    for (const SheetSpec& s : kSheets) {
        tasks.push_back(
            [xhdpi, s](std::string* e) { return pic::writeSheet(xhdpi, s.name, s.frames(), e); });
    }
    tasks.push_back([numbers](std::string* e) { return pic::writeNumberAtlases(numbers, e); });
    tasks.push_back([font](std::string* e) { return pic::writeBitmapFont(font, e); });
    tasks.push_back([xhdpi](std::string* e) { return pic::writeLevelConfig(xhdpi, e); });
    tasks.push_back([web](std::string* e) { return pic::writeAppIcons(web, e); });
    return runAll(tasks);
}

}  // namespace artgen
