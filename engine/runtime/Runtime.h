#pragma once
// The runtime around the director: command line, window or headless backend, the clock, and
// the frame step. The frame loop is one callable step (step()), so a browser build can drive it.
// Each backend lives in its own file behind RuntimeBackend (RuntimeBackend.h): the window
// (WindowBackend.cpp) and headless (HeadlessBackend.cpp).

#include <cstdint>
#include <string>

#include "engine/base/Log.h"
#include "engine/runtime/AppDescription.h"

namespace ze {

class Application;

// Which SDL renderer a window draws with. Auto takes the accelerated one unless it turns out to
// be a software GL rasteriser (Mesa's llvmpipe, softpipe, swrast), where SDL's own software
// renderer is faster and lighter.
enum class RendererChoice { Auto, Accelerated, Software };

struct RuntimeOptions {
    bool headless = false;
    bool seedSet = false;
    uint64_t seed = 0;
    std::string dataDir;       // "" = default data directory
    std::string resourcesDir;  // "" = built-in default
    std::string scriptPath;    // automation driver input ("-" = standard input); headless only
    LogLevel logLevel = LogLevel::Info;
    int windowWidth = 0, windowHeight = 0;  // 0 = fit the screen
    unsigned frames = 0;                    // stop after this many frames (0 = no limit)
    double screenshotAfter = -1;            // >= 0: after this many seconds save a PNG, quit
    std::string screenshotPath;
    bool startTimeSet = false;  // --start-time: headless virtual clock starts here
    int64_t startTime = 0;      // seconds since the epoch (UTC)
    RendererChoice renderer = RendererChoice::Auto;
    // --redraw whole: a software window renderer draws every frame whole instead of only the
    // rectangles that changed (to compare the two).
    bool redrawWhole = false;
};

// Parses an ISO 8601 UTC time "YYYY-MM-DDTHH:MM:SSZ" (years 1970-9999) into epoch seconds.
bool parseUtcTime(const std::string& text, int64_t* epochSeconds);

// Parses argv. Returns 0 to go on, 1 when --help/--version was answered (text in *out), or -1
// on a bad argument (message in *out).
int parseCommandLine(const AppDescription& app, int argc, char** argv, RuntimeOptions* options,
                     std::string* out);
std::string helpText(const AppDescription& app);

class RuntimeBackend;

class Runtime {
  public:
    static Runtime* getInstance();

    // Sets up platform services (data dir, resources, store, clock, random, window or
    // headless backend, audio) and calls the application's launch handler. Names, the data
    // folder and the design size come from app->describe().
    bool init(Application* app, const RuntimeOptions& options);
    // One frame: events, director step, pacing (window) or virtual time (headless).
    // Returns false once the game should quit.
    bool step();
    void shutdown();
    // init + step until done + shutdown; the process exit code.
    int run(Application* app, const RuntimeOptions& options);

    bool isHeadless() const { return m_options.headless; }
    // Seconds run so far: virtual time headless, real time spent in frames in a window.
    double getElapsedSeconds() const;
    const RuntimeOptions& getOptions() const { return m_options; }
    const AppDescription& getDescription() const { return m_description; }
    // Headless: advance virtual time by `seconds` in frame-interval steps.
    void advance(double seconds);
    // Writes a PNG of the current frame; false on failure.
    bool screenshot(const std::string& path, std::string* error);
    void requestQuit() { m_quit = true; }
    // The process's exit code when the run ends without another failure (a replay that ended
    // differently sets 1).
    void setExitCode(int code);
    bool isQuitRequested() const { return m_quit; }
    // Background/foreground handling as the platform would trigger it.
    void enterBackground();
    void enterForeground();
    bool isInBackground() const;

  private:
    RuntimeOptions m_options;
    AppDescription m_description;
    Application* m_app = nullptr;
    bool m_quit = false;
    struct Impl;
    Impl* m_impl = nullptr;
};

}  // namespace ze
