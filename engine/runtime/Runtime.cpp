/*
 * Carries one program run from start to finish. run() picks a script or a free-running loop,
 * init() sets up the services and the backend, and shutdown() takes them down in a set order. In
 * the loop, step() asks the backend for one frame, adds up the time it reports and decides whether
 * the run ends; advance() repeats step() to cover a span of virtual time. The state of a run sits
 * in Impl, which outlives shutdown() and is replaced by the next init().
 */
#include "engine/runtime/Runtime.h"

#include <SDL_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>

#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/Touch.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Random.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/PngFile.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Driver.h"
#include "engine/runtime/RuntimeBackend.h"
#include "engine/scene/Director.h"

namespace ze {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Falls back to 1/60 s when the director's interval is zero, negative, non-finite or above one
// second. advance() subtracts this value on each pass, so a zero here would keep its loop from
// ending.
double frameInterval() {
    double i = Director::getInstance()->getAnimationInterval();
    return (std::isfinite(i) && i > 0 && i <= 1) ? i : 1.0 / 60.0;
}

// Mixes wall time, monotonic time and the process id, so two processes started at the same instant
// still get different seeds.
uint64_t seedFromTime() {
    uint64_t t = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    uint64_t s = static_cast<uint64_t>(SteadyClock::now().time_since_epoch().count());
    return t ^ (s << 17) ^ (static_cast<uint64_t>(getpid()) << 40);
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// A fresh Impl for each init() is what resets the counters, the exit code and the background flag.
struct Runtime::Impl {
    bool initialized = false;
    std::unique_ptr<RuntimeBackend> backend;
    double elapsed = 0;      // seconds of frames run
    double advanceOwed = 0;  // virtual time asked for by advance() and not yet run
    unsigned steps = 0;
    bool background = false;
    bool screenshotDone = false;
    int exitCode = 0;
};

Runtime* Runtime::getInstance() {
    static Runtime instance;
    return &instance;
}

double Runtime::getElapsedSeconds() const {
    return m_impl ? m_impl->elapsed : 0.0;
}

// On false the caller still has to call shutdown(), as run() does, because services may already be
// set up.
bool Runtime::init(Application* app, const RuntimeOptions& options) {
    if (m_impl && m_impl->initialized) {
        ZLOGW("runtime: init called twice; shutting the first run down");
        shutdown();
    }
    // shutdown() leaves the old Impl allocated so that its results stay readable; it is freed
    // here. Deleting null on the first run is harmless.
    delete m_impl;
    m_impl = new Impl();
    m_options = options;
    m_app = app;
    m_description = app ? app->describe() : AppDescription();
    m_quit = false;

    setLogLevel(options.logLevel);

    uint64_t seed = options.seedSet ? options.seed : seedFromTime();
    // Seeding comes before the application launches, and the seed is logged so that a run can be
    // repeated by passing it back in the options.
    Random::getInstance()->seed(seed);
    ZLOGI("random seed %llu", static_cast<unsigned long long>(seed));

    FileUtils* files = FileUtils::getInstance();
    std::string folder = m_description.dataFolder.empty() ? "app" : m_description.dataFolder;
    files->setDataFolderName(folder);
    std::string dataDir =
        options.dataDir.empty() ? FileUtils::defaultDataDir(folder) : options.dataDir;
    files->setWritablePath(dataDir);

    std::string resources = options.resourcesDir.empty() ? "." : options.resourcesDir;
    if (!isDirectory(resources))
        ZLOGE("resources directory %s not found: pictures, sounds and levels will be missing",
              resources.c_str());
    else
        ZLOGI("resources %s", resources.c_str());
    files->setResourceRoot(resources);

    // The store creates the folder; when it cannot be used, the store says so in one line.
    if (UserDefault::getInstance()->open(files->getWritablePath() + "save.db"))
        ZLOGI("data directory %s", dataDir.c_str());

#ifdef __EMSCRIPTEN__
    m_impl->backend = options.headless ? createHeadlessBackend() : createWebBackend();
#else
    m_impl->backend = options.headless ? createHeadlessBackend() : createWindowBackend();
#endif
    if (!m_impl->backend->open(options, m_description)) {
        m_impl->initialized = true;  // so that shutdown() releases what was set up
        return false;
    }
#ifdef __EMSCRIPTEN__
    Audio::getInstance()->init(options.headless);
#else
    // The window's audio device opens after its first picture (the window backend opens it
    // then), or at the first sound asked for before that: nothing shows later for it.
    if (options.headless)
        Audio::getInstance()->init(true);
    else
        Audio::getInstance()->initLater();
#endif
    // Set before the application launches: step(), advance() and screenshot() refuse to work
    // without it, and a failed launch needs shutdown() to do its job.
    m_impl->initialized = true;

    if (!app) {
        ZLOGE("runtime: no application object");
        return false;
    }
    if (!app->applicationDidFinishLaunching()) {
        ZLOGE("the application did not finish launching");
        return false;
    }
    m_impl->backend->resumed();
    return true;
}

bool Runtime::step() {
    if (!m_impl || !m_impl->initialized || m_quit || !m_impl->backend) return false;
    Impl& s = *m_impl;
    Director* director = Director::getInstance();

    // In effect no deadline, unless a screenshot is pending. With screenshotAfter 2 and 1.5 s
    // elapsed, the backend is told 0.5; a time already past gives 0.
    double wakeWithin = 1e9;
    bool screenshotDue =
        m_options.scriptPath.empty() && m_options.screenshotAfter >= 0 && !s.screenshotDone;
    if (screenshotDue) wakeWithin = std::max(0.0, m_options.screenshotAfter - s.elapsed);
    RuntimeBackend::Frame frame = s.backend->frame(*this, wakeWithin);
    // Quit can be requested while the frame runs; that last frame is then not added to the totals.
    if (m_quit) return false;
    s.elapsed += frame.seconds;
    if (frame.stepped) ++s.steps;

    if (m_options.scriptPath.empty()) {
        // The tolerance absorbs rounding: summed frame intervals can land a hair below the
        // requested time, which would delay the picture by a frame.
        if (screenshotDue && s.elapsed + 1e-9 >= m_options.screenshotAfter) {
            s.screenshotDone = true;
            std::string error;
            if (screenshot(m_options.screenshotPath, &error)) {
                ZLOGI("screenshot saved to %s", m_options.screenshotPath.c_str());
            } else {
                ZLOGE("screenshot failed: %s", error.c_str());
                s.exitCode = 1;
            }
            m_quit = true;
        }
        // Zero frames means no limit. Frames in which the backend did not step are not counted,
        // and a script run ignores this limit.
        if (m_options.frames && s.steps >= m_options.frames) m_quit = true;
    }
    if (director->isEnded()) m_quit = true;
    return !m_quit;
}

void Runtime::advance(double seconds) {
    if (!m_impl || !m_impl->initialized) return;
    if (!m_options.headless) {
        ZLOGW("advance: only the headless runtime runs on virtual time");
        return;
    }
    // Written as a negation so that NaN is turned away too.
    if (!(seconds > 0)) return;
    Impl& s = *m_impl;
    // Whole frames; what one request overshoots is taken off the next, so that many short
    // requests cover the same time as one long one. Frames run by other commands (a tap) do
    // not count against it.
    s.advanceOwed += seconds;
    // At 1/60 s a frame, a request of 0.025 s runs two frames and leaves about -0.0083. A second
    // such request then owes about 0.0167 and runs one, making three frames for 0.05 s.
    while (s.advanceOwed > 1e-9) {
        // Read before the step, since the game may change the interval while it runs.
        double interval = frameInterval();
        if (!step()) {
            // Once the run has ended, the leftover time is dropped rather than carried into a
            // later request.
            s.advanceOwed = 0;
            break;
        }
        s.advanceOwed -= interval;
    }
}

// Draws the scene afresh instead of relying on an earlier frame, which headless runs do not draw.
// No step is run, so the elapsed time stays as it was.
bool Runtime::screenshot(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& msg) {
        if (error) *error = msg;
        return false;
    };
    if (path.empty()) return fail("no file name");
    if (!m_impl || !m_impl->initialized) return fail("the runtime is not running");
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    if (!renderer) return fail("no renderer");
    director->drawScene(renderer);
    SDL_Surface* pixels = renderer->readPixels();
    if (!pixels) return fail(std::string("cannot read the frame: ") + SDL_GetError());
    std::string why;
    bool saved = savePngFile(pixels, path, &why);
    // The surface belongs to this function and is freed before the save result is looked at, so
    // both outcomes release it.
    SDL_FreeSurface(pixels);
    if (!saved) return fail(why);
    return true;
}

// Has no effect before init(), which starts again from 0. run() returns this code only when init()
// succeeded.
void Runtime::setExitCode(int code) {
    if (m_impl) m_impl->exitCode = code;
}

void Runtime::enterBackground() {
    if (!m_impl || m_impl->background) return;
    // The flag changes before the application is told, so a repeated or nested call does nothing.
    m_impl->background = true;
    ZLOG("entering the background");
    if (m_app) m_app->applicationDidEnterBackground();
}

bool Runtime::isInBackground() const {
    return m_impl && m_impl->background;
}

void Runtime::enterForeground() {
    if (!m_impl || !m_impl->background) return;
    m_impl->background = false;
    ZLOG("returning to the foreground");
    if (m_app) m_app->applicationWillEnterForeground();
    // The backend resumes last, after the application has restored itself.
    if (m_impl->backend) m_impl->backend->resumed();
}

// A second call returns at once. The director is reset while audio, the save store and the
// renderer still exist, and the backend closes after them.
void Runtime::shutdown() {
    if (!m_impl || !m_impl->initialized) return;
    Impl& s = *m_impl;
    Director* director = Director::getInstance();
    // Stop transfers first: their callbacks would run into a torn-down scene.
    HttpClient::getInstance()->cancelAll();
    HttpClient::getInstance()->waitAll();
    director->reset();
    Audio::getInstance()->shutdown();
    UserDefault::getInstance()->close();
    director->setRenderer(nullptr);  // before its window goes
    if (s.backend) {
        s.backend->close();
        s.backend.reset();
    }
    Clock::set(nullptr);
    s.initialized = false;
}

// Takes ownership of app. Returns 2 when the script cannot be opened, 1 when init() fails,
// otherwise the run's exit code.
int Runtime::run(Application* app, const RuntimeOptions& options) {
    std::ifstream scriptFile;
    std::istream* script = nullptr;
    if (!options.scriptPath.empty()) {
        if (options.scriptPath == "-") {
            script = &std::cin;
        } else {
            scriptFile.open(options.scriptPath);
            if (!scriptFile) {
                // init() has not run yet, so the log level must be applied here for the message to
                // respect it.
                setLogLevel(options.logLevel);
                ZLOGE("cannot open the script %s", options.scriptPath.c_str());
                delete app;
                return 2;
            }
            script = &scriptFile;
        }
        // A client that goes away must end the session, not kill the process mid-write.
        std::signal(SIGPIPE, SIG_IGN);
    }

    int code = 0;
    if (!init(app, options)) {
        code = 1;
    } else if (script) {
        Driver::getInstance()->runSession(*script, std::cout);
    } else {
#ifdef __EMSCRIPTEN__
        // The browser calls step() from its animation frames; nothing here may block. The
        // run ends (and shuts down) when a step answers false.
        runWebFrames(*this);
        return 0;
#endif
        while (step()) {
        }
    }
    if (code == 0 && m_impl) code = m_impl->exitCode;
    shutdown();
    // Cleared before the delete so that a late background or foreground call cannot reach a dead
    // object. The application outlives shutdown(), which resets the director.
    m_app = nullptr;
    delete app;
    return code;
}

}  // namespace ze
