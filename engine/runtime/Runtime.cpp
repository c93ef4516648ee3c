#include "engine/runtime/Runtime.h"

#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <ctime>
#include <fstream>
#include <iostream>
#include <thread>

#include "engine/audio/Audio.h"
#include "engine/base/Director.h"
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

namespace ze {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr float kDesignWidth = 852.f;
constexpr float kDesignHeight = 1136.f;
constexpr double kMaxFrameDt = 0.1;  // a stall (debugger, window drag) is not a time jump
// Headless runs start on a fixed date so that they repeat exactly: 2027-01-01 00:00:00 UTC.
constexpr int64_t kHeadlessEpochSeconds = 1798761600;

double frameInterval() {
    double i = Director::getInstance()->getAnimationInterval();
    return (std::isfinite(i) && i > 0 && i <= 1) ? i : 1.0 / 60.0;
}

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

struct Runtime::Impl {
    bool initialized = false;
    bool sdlStarted = false;
    SDL_Window* window = nullptr;
    VirtualClock* virtualClock = nullptr;
    double msRemainder = 0;  // fraction of a millisecond not yet given to the virtual clock
    double elapsed = 0;      // seconds of frames run
    double advanceOwed = 0;  // virtual time asked for by advance() and not yet run
    unsigned steps = 0;
    bool background = false;
    bool mouseDown = false;
    bool fullscreen = false;
    bool screenshotDone = false;
    int exitCode = 0;
    SteadyClock::time_point lastFrame, deadline;

    bool setupWindow(const RuntimeOptions& options);
    void updateFrameSize();
    Vec2 toDesign(int x, int y) const;
};

Runtime* Runtime::getInstance() {
    static Runtime instance;
    return &instance;
}

double Runtime::getElapsedSeconds() const {
    return m_impl ? m_impl->elapsed : 0.0;
}

bool Runtime::Impl::setupWindow(const RuntimeOptions& options) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        ZLOGE("cannot start the video system: %s (use --headless to run without a window)",
              SDL_GetError());
        return false;
    }
    sdlStarted = true;
    int w = options.windowWidth, h = options.windowHeight;
    if (w <= 0 || h <= 0) {
        // Portrait, 90% of the usable display height, the design's aspect.
        SDL_Rect usable{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
            usable.w = 1080;
            usable.h = 1200;
        }
        h = static_cast<int>(usable.h * 0.9);
        w = static_cast<int>(h * kDesignWidth / kDesignHeight);
        if (w > usable.w * 0.9) {
            w = static_cast<int>(usable.w * 0.9);
            h = static_cast<int>(w * kDesignHeight / kDesignWidth);
        }
        if (w < 1) w = 1;
        if (h < 1) h = 1;
    }
    window = SDL_CreateWindow("Zestoria", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        ZLOGE("cannot open a window: %s", SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(window, 120, 160);
    Renderer* renderer = Renderer::createForWindow(window, true);
    if (!renderer) {
        ZLOGE("cannot create a renderer for the window");
        return false;
    }
    Director::getInstance()->setRenderer(renderer);
    Director::getInstance()->setDrawingEnabled(true);
    // Creating the renderer may hide and show the window again; that is not the player
    // leaving, so the window events so far are dropped.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_WINDOWEVENT);
    updateFrameSize();
    ZLOGI("window %dx%d, %s renderer", w, h, renderer->isSoftware() ? "software" : "hardware");
    return true;
}

void Runtime::Impl::updateFrameSize() {
    Renderer* r = Director::getInstance()->getRenderer();
    int pw = 0, ph = 0;
    if (r && r->getSDLRenderer()) SDL_GetRendererOutputSize(r->getSDLRenderer(), &pw, &ph);
    if ((pw <= 0 || ph <= 0) && window) SDL_GetWindowSize(window, &pw, &ph);
    if (pw > 0 && ph > 0)
        Director::getInstance()->setFrameSize(static_cast<float>(pw), static_cast<float>(ph));
}

Vec2 Runtime::Impl::toDesign(int x, int y) const {
    // Window coordinates → drawable pixels (they differ on high-density screens) → design.
    float fx = static_cast<float>(x), fy = static_cast<float>(y);
    int ww = 0, wh = 0;
    if (window) SDL_GetWindowSize(window, &ww, &wh);
    Size frame = Director::getInstance()->getFrameSize();
    if (ww > 0 && wh > 0) {
        fx *= frame.width / static_cast<float>(ww);
        fy *= frame.height / static_cast<float>(wh);
    }
    return Director::getInstance()->convertToGL(Vec2(fx, fy));
}

bool Runtime::init(Application* app, const RuntimeOptions& options) {
    if (m_impl && m_impl->initialized) {
        ZLOGW("runtime: init called twice; shutting the first run down");
        shutdown();
    }
    delete m_impl;
    m_impl = new Impl();
    m_options = options;
    m_app = app;
    m_quit = false;

    setLogLevel(options.logLevel);

    uint64_t seed = options.seedSet ? options.seed : seedFromTime();
    Random::getInstance()->seed(seed);
    ZLOGI("random seed %llu", static_cast<unsigned long long>(seed));

    FileUtils* files = FileUtils::getInstance();
    std::string dataDir = options.dataDir.empty() ? FileUtils::defaultDataDir() : options.dataDir;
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

    if (options.headless) {
        int64_t epoch = options.startTimeSet ? options.startTime : kHeadlessEpochSeconds;
        // Low 32 bits of the wall-clock milliseconds, exactly as the real clock answers.
        auto startMillis = static_cast<uint32_t>(static_cast<uint64_t>(epoch) * 1000u);
        m_impl->virtualClock = new VirtualClock(startMillis, epoch);
        Clock::set(m_impl->virtualClock);
    } else {
        Clock::set(nullptr);
    }

    Audio::getInstance()->init(options.headless);

    Director* director = Director::getInstance();
    if (options.headless) {
        float w = options.windowWidth > 0 ? static_cast<float>(options.windowWidth) : kDesignWidth;
        float h =
            options.windowHeight > 0 ? static_cast<float>(options.windowHeight) : kDesignHeight;
        director->setFrameSize(w, h);
        director->setDrawingEnabled(false);
    } else if (!m_impl->setupWindow(options)) {
        m_impl->initialized = true;  // so that shutdown() releases what was set up
        return false;
    }
    m_impl->initialized = true;

    if (!app) {
        ZLOGE("runtime: no application object");
        return false;
    }
    if (!app->applicationDidFinishLaunching()) {
        ZLOGE("the application did not finish launching");
        return false;
    }
    m_impl->lastFrame = m_impl->deadline = SteadyClock::now();
    return true;
}

bool Runtime::step() {
    if (!m_impl || !m_impl->initialized || m_quit) return false;
    Impl& s = *m_impl;
    Director* director = Director::getInstance();

    if (m_options.headless) {
        double interval = frameInterval();
        s.msRemainder += interval * 1000.0;
        double whole = std::floor(s.msRemainder);
        s.msRemainder -= whole;
        if (s.virtualClock) s.virtualClock->advanceMillis(static_cast<uint64_t>(whole));
        director->mainLoop(static_cast<float>(interval));  // a stopped director only tidies up
        s.elapsed += interval;
        ++s.steps;
    } else {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    m_quit = true;
                    break;
                case SDL_APP_WILLENTERBACKGROUND:
                    enterBackground();
                    break;
                case SDL_APP_DIDENTERFOREGROUND:
                    enterForeground();
                    break;
                case SDL_WINDOWEVENT:
                    switch (e.window.event) {
                        case SDL_WINDOWEVENT_SIZE_CHANGED:
                            s.updateFrameSize();
                            break;
                        case SDL_WINDOWEVENT_MINIMIZED:
                        case SDL_WINDOWEVENT_HIDDEN:
                            if (s.mouseDown) {
                                s.mouseDown = false;
                                TouchDispatcher::getInstance()->touchCancelled(
                                    0, director->getVisibleOrigin());
                            }
                            enterBackground();
                            break;
                        case SDL_WINDOWEVENT_RESTORED:
                        case SDL_WINDOWEVENT_SHOWN:
                        case SDL_WINDOWEVENT_EXPOSED:
                            enterForeground();
                            break;
                        default:
                            break;
                    }
                    break;
                case SDL_KEYDOWN:
                    if (e.key.repeat) break;
                    if (e.key.keysym.scancode == SDL_SCANCODE_F11 && s.window) {
                        s.fullscreen = !s.fullscreen;
                        SDL_SetWindowFullscreen(s.window,
                                                s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                    } else if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE ||
                               e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
                        TouchDispatcher::getInstance()->dispatchKeyBackClicked();
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.button == SDL_BUTTON_LEFT && !s.mouseDown) {
                        s.mouseDown = true;
                        TouchDispatcher::getInstance()->touchBegan(
                            0, s.toDesign(e.button.x, e.button.y));
                    }
                    break;
                case SDL_MOUSEMOTION:
                    if (s.mouseDown)
                        TouchDispatcher::getInstance()->touchMoved(
                            0, s.toDesign(e.motion.x, e.motion.y));
                    break;
                case SDL_MOUSEWHEEL: {
                    int mx = 0, my = 0;
                    SDL_GetMouseState(&mx, &my);
                    float dy =
                        e.wheel.preciseY != 0 ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
                    if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
                    if (dy != 0)
                        TouchDispatcher::getInstance()->dispatchWheel(s.toDesign(mx, my), dy);
                    break;
                }
                case SDL_RENDER_TARGETS_RESET:
                case SDL_RENDER_DEVICE_RESET:
                    // The drawing surface was re-created: upload every texture again and tell
                    // the game, as a platform does when its graphics context comes back.
                    ZLOGI("render %s reset: reloading textures",
                          e.type == SDL_RENDER_DEVICE_RESET ? "device" : "targets");
                    if (Renderer* r = director->getRenderer()) r->reloadAllTextures();
                    NotificationCenter::getInstance()->postNotification("event_come_to_foreground");
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT && s.mouseDown) {
                        s.mouseDown = false;
                        TouchDispatcher::getInstance()->touchEnded(
                            0, s.toDesign(e.button.x, e.button.y));
                    }
                    break;
                default:
                    break;
            }
        }
        if (m_quit) return false;

        SteadyClock::time_point now = SteadyClock::now();
        double dt = std::chrono::duration<double>(now - s.lastFrame).count();
        s.lastFrame = now;
        if (!(dt >= 0)) dt = 0;
        if (dt > kMaxFrameDt) dt = kMaxFrameDt;

        if (s.background || !director->isAnimating()) {
            // Nothing to draw: look at the events a few times a second instead of spinning.
            if (!director->isAnimating()) director->mainLoop(0);  // drains the pool
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            s.deadline = SteadyClock::now();
        } else {
            director->mainLoop(static_cast<float>(dt));  // draws and presents
            s.elapsed += dt;
            ++s.steps;

            // Pacing: sleep what is left of the frame interval when vsync has not used it up.
            auto interval = std::chrono::duration_cast<SteadyClock::duration>(
                std::chrono::duration<double>(frameInterval()));
            s.deadline += interval;
            now = SteadyClock::now();
            if (now < s.deadline)
                std::this_thread::sleep_until(s.deadline);
            else if (now - s.deadline > interval)
                s.deadline = now;  // far behind: do not try to catch up
        }
    }

    if (m_options.scriptPath.empty()) {
        if (m_options.screenshotAfter >= 0 && !s.screenshotDone &&
            s.elapsed + 1e-9 >= m_options.screenshotAfter) {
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
    if (!(seconds > 0)) return;
    Impl& s = *m_impl;
    // Whole frames; what one request overshoots is taken off the next, so that many short
    // requests cover the same time as one long one. Frames run by other commands (a tap) do
    // not count against it.
    s.advanceOwed += seconds;
    while (s.advanceOwed > 1e-9) {
        double interval = frameInterval();
        if (!step()) {
            s.advanceOwed = 0;
            break;
        }
        s.advanceOwed -= interval;
    }
}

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
    SDL_FreeSurface(pixels);
    if (!saved) return fail(why);
    return true;
}

void Runtime::enterBackground() {
    if (!m_impl || m_impl->background) return;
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
    m_impl->lastFrame = m_impl->deadline = SteadyClock::now();
}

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
    if (s.window) {
        SDL_DestroyWindow(s.window);
        s.window = nullptr;
    }
    if (s.sdlStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        s.sdlStarted = false;
    }
    Clock::set(nullptr);
    delete s.virtualClock;
    s.virtualClock = nullptr;
    s.initialized = false;
}

int Runtime::run(Application* app, const RuntimeOptions& options) {
    std::ifstream scriptFile;
    std::istream* script = nullptr;
    if (!options.scriptPath.empty()) {
        if (options.scriptPath == "-") {
            script = &std::cin;
        } else {
            scriptFile.open(options.scriptPath);
            if (!scriptFile) {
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
        while (step()) {
        }
    }
    if (code == 0 && m_impl) code = m_impl->exitCode;
    shutdown();
    m_app = nullptr;
    delete app;
    return code;
}

}  // namespace ze
