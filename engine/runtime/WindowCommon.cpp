/*
 * Stands between an SDL window and the director: window sizes and mouse positions are converted on
 * the way in, and a frame's fixed steps go out through Director::mainLoop. It keeps no state of
 * its own, working on the window passed in and the director singleton. attachRenderer has to come
 * before updateFrameSize, which reads the size from the director's renderer, and toDesign in turn
 * relies on the frame size stored there.
 */
#include "engine/runtime/WindowCommon.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/Redraw.h"
#include "engine/base/Touch.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Director.h"

namespace ze::window {

double frameInterval() {
    double i = Director::getInstance()->getAnimationInterval();
    // NaN, infinity, zero, negatives and anything over a second fall back, so the step length is
    // always positive and finite.
    return (std::isfinite(i) && i > 0 && i <= 1) ? i : 1.0 / 60.0;
}

void updateFrameSize(SDL_Window* window) {
    Renderer* r = Director::getInstance()->getRenderer();
    int pw = 0, ph = 0;
    if (r && r->getSDLRenderer()) SDL_GetRendererOutputSize(r->getSDLRenderer(), &pw, &ph);
    if ((pw <= 0 || ph <= 0) && window) SDL_GetWindowSize(window, &pw, &ph);
    if (pw > 0 && ph > 0)
        Director::getInstance()->setFrameSize(static_cast<float>(pw), static_cast<float>(ph));
}

Vec2 toDesign(SDL_Window* window, float x, float y) {
    int ww = 0, wh = 0;
    if (window) SDL_GetWindowSize(window, &ww, &wh);
    Size frame = Director::getInstance()->getFrameSize();
    if (ww > 0 && wh > 0) {
        // A 400-point window with an 800-pixel frame turns x = 100 into 200.
        x *= frame.width / static_cast<float>(ww);
        y *= frame.height / static_cast<float>(wh);
    }
    return Director::getInstance()->convertToGL(Vec2(x, y));
}

void attachRenderer(Renderer* renderer) {
    Director* director = Director::getInstance();
    director->setRenderer(renderer);
    director->setDrawingEnabled(true);
    director->setDrawOnlyOnChange(true);
}

void resized(SDL_Window* window) {
    updateFrameSize(window);
    if (Renderer* r = Director::getInstance()->getRenderer()) r->invalidate();
    requestRedraw();
}

void dispatchWheel(SDL_Window* window, const SDL_MouseWheelEvent& wheel) {
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    float dy = wheel.preciseY != 0 ? wheel.preciseY : static_cast<float>(wheel.y);
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
    if (dy != 0)
        TouchDispatcher::getInstance()->dispatchWheel(
            toDesign(window, static_cast<float>(mx), static_cast<float>(my)), dy);
}

void reloadAfterRenderReset(Uint32 type) {
    ZLOGI("render %s reset: reloading textures",
          type == SDL_RENDER_DEVICE_RESET ? "device" : "targets");
    if (Renderer* r = Director::getInstance()->getRenderer()) r->reloadAllTextures();
    requestRedraw();
    NotificationCenter::getInstance()->postNotification("event_come_to_foreground");
}

bool stillFrame(Runtime& runtime) {
    Director* director = Director::getInstance();
    if (!runtime.isInBackground() && director->isAnimating()) return false;
    // With the director stopped, mainLoop returns before any update, so a step of 0 seconds moves
    // nothing.
    if (!director->isAnimating()) director->mainLoop(0);  // drains the pool
    return true;
}

void runSteps(int steps, double step) {
    Director* director = Director::getInstance();
    for (int i = 0; i < steps; ++i) {
        // For 3 steps drawing is off, off, on. With 0 steps the loop is skipped and drawing is
        // left on.
        director->setDrawingEnabled(i + 1 == steps);
        director->mainLoop(static_cast<float>(step));
    }
    director->setDrawingEnabled(true);
}

void close(SDL_Window*& window, bool& sdlStarted) {
    // Both arguments are references and are cleared here, so a second call does nothing.
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (sdlStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        sdlStarted = false;
    }
}

}  // namespace ze::window
