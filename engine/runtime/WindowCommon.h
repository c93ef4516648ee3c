#pragma once
// Internal to the runtime: what the two SDL window shapes share (the desktop window in
// WindowBackend.cpp, the page's canvas in WebBackend.cpp): the frame size, window points to
// design points, the events both handle alike, and the run of fixed steps a frame makes.

#include <SDL.h>

#include "engine/base/Types.h"

namespace ze {

class Renderer;
class Runtime;

namespace window {

// The director's frame interval, or 1/60 s when it is not a sensible one.
double frameInterval();

// The director's frame size from the drawable (its pixels, which differ from the window's
// points on high-density screens), or the window's size when the renderer has none.
void updateFrameSize(SDL_Window* window);

// Window coordinates → drawable pixels → design.
Vec2 toDesign(SDL_Window* window, float x, float y);

// Hands the director the window's renderer: drawing on, and only when something changed.
void attachRenderer(Renderer* renderer);

// The window changed size: a new frame size and a whole redraw.
void resized(SDL_Window* window);

// A wheel turn, at the mouse's place (a turn of nothing is dropped).
void dispatchWheel(SDL_Window* window, const SDL_MouseWheelEvent& wheel);

// The drawing surface was re-created (`type` SDL_RENDER_TARGETS_RESET or
// SDL_RENDER_DEVICE_RESET): uploads every texture again and tells the game, as a platform does
// when its graphics context comes back.
void reloadAfterRenderReset(Uint32 type);

// A frame that runs no step: the game is in the background or its director stopped (whose pool
// is drained then). True when so: the caller forgets the time owed.
bool stillFrame(Runtime& runtime);

// Runs `steps` director steps of `step` seconds; only the last one draws.
void runSteps(int steps, double step);

// Destroys the window and stops SDL's video and events (each only when there is one).
void close(SDL_Window*& window, bool& sdlStarted);

}  // namespace window
}  // namespace ze
