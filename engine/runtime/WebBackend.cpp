// The browser shape: the page's canvas (SDL's WebGL renderer), the real clock, driven by the
// browser's animation frames. Each animation frame runs as many fixed game steps as the time
// since the last one asks for (FixedStep, with its cap), so that a seeded game takes the same
// steps as headless; nothing here waits or starts a thread.
//
// The page's events: touches are the finger (the first finger down, until it lifts), the mouse
// is the finger on a desktop browser (touches' emulated mouse events are ignored), Escape and
// the page's back navigation are the back key, the page going hidden (visibilitychange,
// pagehide) is the background and its return the foreground. Those lifecycle events run at
// once, from the browser's own event: a hidden page gets no animation frames.
//
// The page talks to the game through a few exported functions: zestoria_web_back (the back
// key, from popstate), zestoria_web_command (the test hook: the driver's read-only commands),
// and calls Module.zestoriaFirstFrame once the first frame is on the canvas.

#ifdef __EMSCRIPTEN__

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Redraw.h"
#include "engine/base/Touch.h"
#include "engine/nodes/Node.h"
#include "engine/platform/Clock.h"
#include "engine/platform/StoreSyncWeb.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Driver.h"
#include "engine/runtime/FixedStep.h"
#include "engine/runtime/RuntimeBackend.h"
#include "engine/runtime/WindowCommon.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace ze {

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr double kAudioCheckSeconds = 0.5;

double nowSeconds() {
    return emscripten_get_now() / 1000.0;
}

Runtime* g_runtime = nullptr;

// The page's own lifecycle events that SDL does not report: pagehide (the page is being left
// or frozen: save now) and pageshow of a page kept in the back-forward cache.
// `onEvent` is the address of a void(int) function.
EM_JS(void, zw_listen_lifecycle, (int onEvent), {
    window.addEventListener(
        'pagehide', function() { dynCall('vi', onEvent, [1]); });
    window.addEventListener(
        'pageshow', function(e) {
            if (e.persisted) dynCall('vi', onEvent, [2]);
        });
});

EM_JS(void, zw_first_frame, (), {
    if (Module['zestoriaFirstFrame']) Module['zestoriaFirstFrame']();
});

class WebBackend final : public RuntimeBackend {
  public:
    ~WebBackend() override { close(); }

    bool open(const RuntimeOptions& options, const AppDescription& app) override;
    Frame frame(Runtime& runtime, double wakeWithin) override;
    void resumed() override {
        m_lastFrame = nowSeconds();
        m_steps.restart();
    }
    void close() override;

    // Design point → CSS pixels from the canvas's top left (for the test hook).
    Vec2 toPage(Vec2 design) const;
    void cancelFinger();

  private:
    SDL_Window* m_window = nullptr;
    bool m_sdlStarted = false;
    bool m_mouseDown = false;
    bool m_fingerDown = false;
    SDL_FingerID m_finger = 0;
    bool m_firstFrameReported = false;
    double m_lastFrame = 0, m_nextAudioCheck = 0;
    FixedStep m_steps;

    void handle(Runtime& runtime, const SDL_Event& e);
    void updateFrameSize();
    Vec2 windowToDesign(float x, float y) const;
    Vec2 fingerToDesign(float nx, float ny) const;
};

WebBackend* g_backend = nullptr;

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (!g_runtime) return EM_FALSE;
    if (e->hidden) {
        if (g_backend) g_backend->cancelFinger();
        g_runtime->enterBackground();
        storeSyncNow();
    } else {
        g_runtime->enterForeground();
        requestRedraw();
    }
    return EM_FALSE;
}

void onLifecycle(int kind) {
    if (!g_runtime) return;
    if (kind == 1) {
        if (g_backend) g_backend->cancelFinger();
        g_runtime->enterBackground();
        storeSyncNow();
    } else if (kind == 2) {
        g_runtime->enterForeground();
        requestRedraw();
    }
}

bool WebBackend::open(const RuntimeOptions&, const AppDescription& app) {
    Clock::set(nullptr);
    // Touches arrive as finger events and the mouse as mouse events; neither is copied into the
    // other (a tap would otherwise be two presses).
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        ZLOGE("cannot start the video system: %s", SDL_GetError());
        return false;
    }
    m_sdlStarted = true;
    // The page sizes the canvas (it fills the viewport); the window takes that size and
    // follows it, with the device's pixel ratio for the drawing buffer.
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    int w = cssW >= 1 ? static_cast<int>(cssW) : static_cast<int>(app.designWidth / 2);
    int h = cssH >= 1 ? static_cast<int>(cssH) : static_cast<int>(app.designHeight / 2);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL;
    m_window = SDL_CreateWindow(app.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                w, h, flags);
    if (!m_window) {
        ZLOGE("cannot use the page's canvas: %s", SDL_GetError());
        return false;
    }
    std::string reason;
    Renderer* renderer =
        Renderer::createForWindow(m_window, false, Renderer::Kind::Accelerated, &reason);
    if (!renderer) {
        ZLOGE("cannot create a renderer for the canvas: %s", reason.c_str());
        return false;
    }
    renderer->setPartialRedraw(false);
    window::attachRenderer(renderer);
    updateFrameSize();
    requestRedraw();
    Size frame = Director::getInstance()->getFrameSize();
    ZLOGI("canvas %dx%d CSS pixels, %.0fx%.0f drawn, %s renderer", w, h, frame.width, frame.height,
          renderer->getName().c_str());
    g_backend = this;
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
    zw_listen_lifecycle(static_cast<int>(reinterpret_cast<intptr_t>(&onLifecycle)));
    m_lastFrame = m_nextAudioCheck = nowSeconds();
    m_steps = FixedStep(window::frameInterval());
    return true;
}

void WebBackend::close() {
    if (g_backend == this) {
        emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
        g_backend = nullptr;
    }
    window::close(m_window, m_sdlStarted);
}

void WebBackend::updateFrameSize() {
    window::updateFrameSize(m_window);
}

Vec2 WebBackend::windowToDesign(float x, float y) const {
    return window::toDesign(m_window, x, y);
}

Vec2 WebBackend::fingerToDesign(float nx, float ny) const {
    Size frame = Director::getInstance()->getFrameSize();
    return Director::getInstance()->convertToGL(Vec2(nx * frame.width, ny * frame.height));
}

Vec2 WebBackend::toPage(Vec2 design) const {
    Director* director = Director::getInstance();
    Vec2 px = director->getViewTransform().apply(design);
    int ww = 0, wh = 0;
    if (m_window) SDL_GetWindowSize(m_window, &ww, &wh);
    Size frame = director->getFrameSize();
    if (ww > 0 && wh > 0 && frame.width > 0 && frame.height > 0) {
        px.x *= static_cast<float>(ww) / frame.width;
        px.y *= static_cast<float>(wh) / frame.height;
    }
    return px;
}

void WebBackend::cancelFinger() {
    if (!m_fingerDown && !m_mouseDown) return;
    m_fingerDown = m_mouseDown = false;
    TouchDispatcher::getInstance()->touchCancelled(0, Director::getInstance()->getVisibleOrigin());
}

void WebBackend::handle(Runtime& runtime, const SDL_Event& e) {
    TouchDispatcher* touches = TouchDispatcher::getInstance();
    switch (e.type) {
        case SDL_QUIT:
            // The page itself is closing; pagehide has saved already.
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_RESIZED) {
                window::resized(m_window);
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                cancelFinger();
            }
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            if (e.key.keysym.scancode == SDL_SCANCODE_SPACE)
                touches->dispatchKey(TouchDispatcher::Key::Space);
            else if (e.key.keysym.scancode == SDL_SCANCODE_RIGHT)
                touches->dispatchKey(TouchDispatcher::Key::Right);
            else if (e.key.keysym.scancode == SDL_SCANCODE_F)
                touches->dispatchKey(TouchDispatcher::Key::F);
            else if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE ||
                     e.key.keysym.scancode == SDL_SCANCODE_AC_BACK)
                touches->dispatchKeyBackClicked();
            break;
        case SDL_FINGERDOWN:
            if (!m_fingerDown && !m_mouseDown) {
                m_fingerDown = true;
                m_finger = e.tfinger.fingerId;
                touches->touchBegan(0, fingerToDesign(e.tfinger.x, e.tfinger.y));
            }
            break;
        case SDL_FINGERMOTION:
            if (m_fingerDown && e.tfinger.fingerId == m_finger)
                touches->touchMoved(0, fingerToDesign(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP:
            if (m_fingerDown && e.tfinger.fingerId == m_finger) {
                m_fingerDown = false;
                touches->touchEnded(0, fingerToDesign(e.tfinger.x, e.tfinger.y));
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            if (e.button.button == SDL_BUTTON_LEFT && !m_mouseDown && !m_fingerDown) {
                m_mouseDown = true;
                touches->touchBegan(0, windowToDesign(static_cast<float>(e.button.x),
                                                      static_cast<float>(e.button.y)));
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            if (m_mouseDown)
                touches->touchMoved(0, windowToDesign(static_cast<float>(e.motion.x),
                                                      static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            if (e.button.button == SDL_BUTTON_LEFT && m_mouseDown) {
                m_mouseDown = false;
                touches->touchEnded(0, windowToDesign(static_cast<float>(e.button.x),
                                                      static_cast<float>(e.button.y)));
            }
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            window::dispatchWheel(m_window, e.wheel);
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // The WebGL context was lost and restored.
            window::reloadAfterRenderReset(e.type);
            break;
        default:
            break;
    }
    (void)runtime;
}

RuntimeBackend::Frame WebBackend::frame(Runtime& runtime, double) {
    Director* director = Director::getInstance();
    Frame out;
    double now = nowSeconds();
    if (now >= m_nextAudioCheck) {
        Audio::getInstance()->checkDevice();
        m_nextAudioCheck = now + kAudioCheckSeconds;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(runtime, e);
    if (runtime.isQuitRequested()) return out;

    if (window::stillFrame(runtime)) {
        m_lastFrame = nowSeconds();
        m_steps.restart();
        return out;
    }
    now = nowSeconds();
    m_steps.setStep(window::frameInterval());
    int steps = m_steps.advance(now - m_lastFrame);
    m_lastFrame = now;
    // Paused (0) or fast (several) playback scales the steps, not their length.
    steps *= static_cast<int>(director->getStepsPerFrame());
    double step = m_steps.step();
    window::runSteps(steps, step);
    if (!m_firstFrameReported && steps > 0 && director->getDrawnFrames() > 0) {
        m_firstFrameReported = true;
        zw_first_frame();
    }
    out.stepped = steps > 0;
    out.seconds = steps * step;
    return out;
}

void webFrame() {
    Runtime* runtime = g_runtime;
    if (!runtime) return;
    if (!runtime->step()) {
        emscripten_cancel_main_loop();
        g_runtime = nullptr;
        ZLOGI("the game has ended");
        storeSyncNow();
        runtime->shutdown();
    }
}

// One step of a `where` path: a tag ("107": the first child with it), a class ("Box": the first
// node of that class below, depth first in drawing order) or both ("MenuItemSprite#1").
const Node* childOf(const Node* node, const std::string& step) {
    size_t hash = step.find('#');
    std::string cls = hash == std::string::npos ? step : step.substr(0, hash);
    bool digits = !cls.empty() && cls.find_first_not_of("-0123456789") == std::string::npos;
    if (digits && hash == std::string::npos) return node->getChildByTag(std::atoi(cls.c_str()));
    bool anyTag = hash == std::string::npos;
    int tag = anyTag ? 0 : std::atoi(step.c_str() + hash + 1);
    for (const Node* child : node->getChildren()) {
        if (std::strcmp(child->getClassName(), cls.c_str()) == 0 &&
            (anyTag || child->getTag() == tag))
            return child;
        if (const Node* below = childOf(child, step)) return below;
    }
    return nullptr;
}

std::string webHookReply(const char* line) {
    std::string text = line ? line : "";
    size_t start = text.find_first_not_of(" \t");
    size_t end = text.find_first_of(" \t", start == std::string::npos ? 0 : start);
    std::string name = start == std::string::npos
                           ? ""
                           : text.substr(start, end == std::string::npos ? end : end - start);
    if (name == "page") {
        // page X Y: where design point (X, Y) is on the page, in CSS pixels from the canvas's
        // top left corner.
        double x = 0, y = 0;
        if (!g_backend || std::sscanf(text.c_str() + start + 4, "%lf %lf", &x, &y) != 2)
            return "{\"error\":\"usage: page X Y\"}";
        Vec2 p = g_backend->toPage(Vec2(static_cast<float>(x), static_cast<float>(y)));
        char buf[96];
        std::snprintf(buf, sizeof buf, "{\"x\":%.2f,\"y\":%.2f,\"ok\":true}", p.x, p.y);
        return buf;
    }
    if (name == "where") {
        // where PATH [X Y]: point (X, Y) of the node PATH leads to from the running scene
        // (steps split by '/', see childOf; by default the node's centre), in design points and
        // on the page.
        char path[256] = {0};
        double x = 0, y = 0;
        int n =
            g_backend ? std::sscanf(text.c_str() + start + 5, "%255s %lf %lf", path, &x, &y) : 0;
        if (n != 1 && n != 3) return "{\"error\":\"usage: where PATH [X Y]\"}";
        const Node* node = Director::getInstance()->getRunningScene();
        std::string rest = path;
        while (node && !rest.empty()) {
            size_t slash = rest.find('/');
            node = childOf(node, rest.substr(0, slash));
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        }
        if (!node) return "{\"error\":\"where: no node on that path\"}";
        if (n == 1) {
            x = node->getContentSize().width * 0.5;
            y = node->getContentSize().height * 0.5;
        }
        Vec2 world = node->convertToWorldSpace(Vec2(static_cast<float>(x), static_cast<float>(y)));
        Vec2 p = g_backend->toPage(world);
        char buf[160];
        std::snprintf(buf, sizeof buf, "{\"world\":[%.2f,%.2f],\"x\":%.2f,\"y\":%.2f,\"ok\":true}",
                      world.x, world.y, p.x, p.y);
        return buf;
    }
    // Only what reads the game: the page's input is the browser's own.
    if (name != "state" && name != "node" && name != "locate" && name != "moves")
        return "{\"error\":\"the page answers only state, node, locate, moves, page and where\"}";
    bool quit = false;
    return Driver::getInstance()->execute(text, &quit);
}

}  // namespace

std::unique_ptr<RuntimeBackend> createWebBackend() {
    return std::make_unique<WebBackend>();
}

void runWebFrames(Runtime& runtime) {
    g_runtime = &runtime;
    emscripten_set_main_loop(webFrame, 0, 0);
}

}  // namespace ze

extern "C" {

// The back key, from the page's back navigation.
EMSCRIPTEN_KEEPALIVE void zestoria_web_back() {
    if (ze::g_runtime) ze::TouchDispatcher::getInstance()->dispatchKeyBackClicked();
}

// The test hook: one driver command, its JSON reply (valid until the next call).
EMSCRIPTEN_KEEPALIVE const char* zestoria_web_command(const char* line) {
    static std::string reply;
    reply = ze::g_runtime ? ze::webHookReply(line) : "{\"error\":\"the game is not running\"}";
    return reply.c_str();
}
}

#endif  // __EMSCRIPTEN__
