// The window shape: an SDL window with the renderer it keeps, the real clock, the mouse as the
// finger. A frame is drawn only when something visible changed, and when nothing is pending
// at all (no action, update, timer, hand-over or transfer) the loop sleeps until the next
// event instead of spinning at the frame rate.

#include <SDL.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Redraw.h"
#include "engine/base/Touch.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/Clock.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/FixedStep.h"
#include "engine/runtime/RuntimeBackend.h"
#include "engine/runtime/WindowCommon.h"
#include "engine/scene/Director.h"

namespace ze {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Longest sleep with nothing pending; waking this rarely costs nothing and keeps the loop
// looking at the few things that have no event (the audio device check).
constexpr double kIdleWakeSeconds = 1.0;
constexpr double kAudioCheckSeconds = 0.5;

// Whether the machine has a graphics device a GL driver could use (Linux device nodes). Without
// one every GL is a software rasteriser, so auto need not start GL to find that out.
bool hasGraphicsDevice() {
#ifdef __linux__
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
    }
    return std::filesystem::exists("/dev/nvidia0", ec);
#else
    return true;
#endif
}

// The name a key press is delivered with (see KeyPress); empty for a key of no name there.
std::string keyName(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return std::string(1, static_cast<char>('a' + (code - SDL_SCANCODE_A)));
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return std::string(1, static_cast<char>('1' + (code - SDL_SCANCODE_1)));
    if (code == SDL_SCANCODE_0) return "0";
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return "f" + std::to_string(1 + (code - SDL_SCANCODE_F1));
    switch (code) {
        case SDL_SCANCODE_SPACE:
            return "space";
        case SDL_SCANCODE_RIGHT:
            return "right";
        case SDL_SCANCODE_LEFT:
            return "left";
        case SDL_SCANCODE_UP:
            return "up";
        case SDL_SCANCODE_DOWN:
            return "down";
        case SDL_SCANCODE_ESCAPE:
            return "escape";
        case SDL_SCANCODE_AC_BACK:
            return "back";
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return "return";
        case SDL_SCANCODE_BACKSPACE:
            return "backspace";
        case SDL_SCANCODE_DELETE:
            return "delete";
        case SDL_SCANCODE_TAB:
            return "tab";
        default:
            return "";
    }
}

class WindowBackend final : public RuntimeBackend {
  public:
    ~WindowBackend() override { close(); }

    bool open(const RuntimeOptions& options, const AppDescription& app) override;
    Frame frame(Runtime& runtime, double wakeWithin) override;
    void resumed() override {
        m_lastFrame = SteadyClock::now();
        m_steps.restart();
    }
    void close() override;

  private:
    SDL_Window* m_window = nullptr;
    bool m_sdlStarted = false;
    bool m_mouseDown = false;
    bool m_fullscreen = false;
    SteadyClock::time_point m_lastFrame, m_nextAudioCheck;
    FixedStep m_steps;

    void handle(Runtime& runtime, const SDL_Event& e);
    void updateFrameSize();
    Vec2 toDesign(int x, int y) const;
    bool hasPendingWork() const;
};

bool WindowBackend::open(const RuntimeOptions& options, const AppDescription& app) {
    Clock::set(nullptr);
#ifdef __GLIBC__
    // Large blocks (pictures, the copies the software renderer prepares) are mapped on their
    // own and given back when freed. glibc otherwise raises this threshold to the largest block
    // freed, and the heap then keeps those pictures' memory after they are gone (7 MB on the
    // coasting map).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        ZLOGE("cannot start the video system: %s (use --headless to run without a window)",
              SDL_GetError());
        return false;
    }
    m_sdlStarted = true;
    Size design = Director::getInstance()->getDesignResolutionSize();
    float dw = app.designWidth > 0 ? app.designWidth : design.width;
    float dh = app.designHeight > 0 ? app.designHeight : design.height;
    int w = options.windowWidth, h = options.windowHeight;
    if (w <= 0 || h <= 0) {
        // 90% of the usable display height, the design's aspect.
        SDL_Rect usable{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
            usable.w = 1080;
            usable.h = 1200;
        }
        h = static_cast<int>(usable.h * 0.9);
        w = static_cast<int>(h * dw / dh);
        if (w > usable.w * 0.9) {
            w = static_cast<int>(usable.w * 0.9);
            h = static_cast<int>(w * dh / dw);
        }
        w = std::max(w, 1);
        h = std::max(h, 1);
    }
    // The window is made hidden, with the flag its renderer needs (an OpenGL renderer would
    // otherwise destroy and re-create it), and shown once its renderer is in place: it maps
    // once, at its size.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    RendererChoice choice = options.renderer;
    std::string why;
    if (choice == RendererChoice::Auto && !hasGraphicsDevice()) {
        choice = RendererChoice::Software;
        why =
            "no graphics device (/dev/dri, /dev/nvidia0), so any accelerated renderer would "
            "be a software rasteriser";
    }
    if (choice != RendererChoice::Software) flags |= SDL_WINDOW_OPENGL;
    m_window = SDL_CreateWindow(app.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                w, h, flags);
    if (!m_window && (flags & SDL_WINDOW_OPENGL)) {
        ZLOGW("cannot open an OpenGL window (%s); trying without", SDL_GetError());
        m_window = SDL_CreateWindow(app.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, w, h, flags & ~SDL_WINDOW_OPENGL);
    }
    if (!m_window) {
        ZLOGE("cannot open a window: %s", SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(m_window, 120, 160);
    std::string reason;
    Renderer::Kind kind = choice == RendererChoice::Software      ? Renderer::Kind::Software
                          : choice == RendererChoice::Accelerated ? Renderer::Kind::Accelerated
                                                                  : Renderer::Kind::Auto;
    Renderer* renderer = Renderer::createForWindow(m_window, true, kind, &reason);
    if (why.empty() || !renderer || !renderer->isSoftware()) why = reason;
    if (!renderer) {
        ZLOGE("cannot create a renderer for the window");
        return false;
    }
    renderer->setPartialRedraw(renderer->isSoftware() && !options.redrawWhole);
    window::attachRenderer(renderer);
    SDL_ShowWindow(m_window);
    // Showing the window sends shown and exposed events; that is not the player coming back.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_WINDOWEVENT);
    updateFrameSize();
    requestRedraw();
    ZLOGI("window %dx%d, %s renderer: %s; %s", w, h, renderer->getName().c_str(), why.c_str(),
          renderer->isPartialRedraw() ? "redrawing what changed" : "redrawing whole frames");
    m_lastFrame = m_nextAudioCheck = SteadyClock::now();
    m_steps = FixedStep(window::frameInterval());
    return true;
}

void WindowBackend::close() {
    window::close(m_window, m_sdlStarted);
}

void WindowBackend::updateFrameSize() {
    window::updateFrameSize(m_window);
}

Vec2 WindowBackend::toDesign(int x, int y) const {
    return window::toDesign(m_window, static_cast<float>(x), static_cast<float>(y));
}

bool WindowBackend::hasPendingWork() const {
    return isRedrawRequested() || Director::getInstance()->hasPendingWork() ||
           HttpClient::getInstance()->pendingCount() > 0;
}

void WindowBackend::handle(Runtime& runtime, const SDL_Event& e) {
    Director* director = Director::getInstance();
    switch (e.type) {
        case SDL_QUIT:
            runtime.requestQuit();
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            runtime.enterBackground();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            runtime.enterForeground();
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    window::resized(m_window);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    if (m_mouseDown) {
                        m_mouseDown = false;
                        TouchDispatcher::getInstance()->touchCancelled(
                            0, director->getVisibleOrigin());
                    }
                    runtime.enterBackground();
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                    if (Renderer* r = director->getRenderer()) r->invalidate();
                    requestRedraw();
                    runtime.enterForeground();
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            if (e.key.keysym.scancode == SDL_SCANCODE_F11 && m_window) {
                m_fullscreen = !m_fullscreen;
                SDL_SetWindowFullscreen(m_window, m_fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            } else {
                KeyPress key;
                key.name = keyName(e.key.keysym.scancode);
                key.ctrl = (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
                key.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
                key.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
                if (!key.name.empty()) TouchDispatcher::getInstance()->dispatchKeyPress(key);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && !m_mouseDown) {
                m_mouseDown = true;
                TouchDispatcher::getInstance()->touchBegan(0, toDesign(e.button.x, e.button.y));
            } else if (e.button.button == SDL_BUTTON_RIGHT) {
                TouchDispatcher::getInstance()->dispatchSecondary(
                    toDesign(e.button.x, e.button.y), TouchDispatcher::Secondary::Pressed);
            }
            break;
        case SDL_MOUSEMOTION:
            if (m_mouseDown)
                TouchDispatcher::getInstance()->touchMoved(0, toDesign(e.motion.x, e.motion.y));
            else if (e.motion.state & SDL_BUTTON_RMASK)
                TouchDispatcher::getInstance()->dispatchSecondary(
                    toDesign(e.motion.x, e.motion.y), TouchDispatcher::Secondary::Dragged);
            else
                TouchDispatcher::getInstance()->dispatchHover(toDesign(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEWHEEL:
            window::dispatchWheel(m_window, e.wheel);
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            window::reloadAfterRenderReset(e.type);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && m_mouseDown) {
                m_mouseDown = false;
                TouchDispatcher::getInstance()->touchEnded(0, toDesign(e.button.x, e.button.y));
            } else if (e.button.button == SDL_BUTTON_RIGHT) {
                TouchDispatcher::getInstance()->dispatchSecondary(
                    toDesign(e.button.x, e.button.y), TouchDispatcher::Secondary::Released);
            }
            break;
        default:
            break;
    }
}

RuntimeBackend::Frame WindowBackend::frame(Runtime& runtime, double wakeWithin) {
    Director* director = Director::getInstance();
    Frame out;
    SteadyClock::time_point now = SteadyClock::now();
    if (now >= m_nextAudioCheck) {
        Audio::getInstance()->checkDevice();
        m_nextAudioCheck = now + std::chrono::duration_cast<SteadyClock::duration>(
                                     std::chrono::duration<double>(kAudioCheckSeconds));
    }

    bool idle = runtime.isInBackground() || !director->isAnimating() || !hasPendingWork();
    SDL_Event e;
    if (idle) {
        // Nothing to run or draw: sleep until an event arrives (or a deadline is due).
        double wait = std::min({kIdleWakeSeconds, std::max(0.0, wakeWithin), kAudioCheckSeconds});
        auto begin = SteadyClock::now();
        if (SDL_WaitEventTimeout(&e, static_cast<int>(std::ceil(wait * 1000.0))) == 1)
            handle(runtime, e);
        if (!runtime.isInBackground())
            out.seconds = std::chrono::duration<double>(SteadyClock::now() - begin).count();
        // The steps owed count again from here: waiting is not time the game owes.
        m_lastFrame = SteadyClock::now();
        m_steps.restart();
    }
    while (SDL_PollEvent(&e)) handle(runtime, e);
    if (runtime.isQuitRequested()) return out;

    if (window::stillFrame(runtime)) {
        m_lastFrame = SteadyClock::now();
        m_steps.restart();
        return out;
    }

    // As many fixed steps as the real time since the last frame asks for (a few when the loop
    // fell behind, capped), then one drawing of the result: only the last step draws and
    // presents what changed. A frame that no step is due for yet would show nothing new: the
    // loop sleeps until the next step is due instead (this is the pacing).
    now = SteadyClock::now();
    m_steps.setStep(window::frameInterval());
    int steps = m_steps.advance(std::chrono::duration<double>(now - m_lastFrame).count());
    m_lastFrame = now;
    if (steps == 0) {
        std::this_thread::sleep_until(now +
                                      std::chrono::duration_cast<SteadyClock::duration>(
                                          std::chrono::duration<double>(m_steps.untilNextStep())));
        now = SteadyClock::now();
        steps = m_steps.advance(std::chrono::duration<double>(now - m_lastFrame).count());
        m_lastFrame = now;
        if (steps == 0) steps = m_steps.advance(m_steps.untilNextStep());  // woke a hair early
    }
    // Paused (0) or fast (several) playback scales the steps, not their length; a replay
    // playing to a given step caps them.
    steps = static_cast<int>(director->stepsForFrame(static_cast<unsigned>(steps)));
    double step = m_steps.step();
    window::runSteps(steps, step);
    out.stepped = steps > 0;
    out.seconds += steps * step;
    // The first picture is on screen: now the audio device (the next steps catch up the time
    // it took, as after any slow frame).
    if (out.stepped) Audio::getInstance()->openPending();
    return out;
}

}  // namespace

std::unique_ptr<RuntimeBackend> createWindowBackend() {
    return std::make_unique<WindowBackend>();
}

}  // namespace ze
