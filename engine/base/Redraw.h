#pragma once
// Whether the next frame shows something new. Anything that changes what is drawn (a node's
// transform, visibility, opacity, colour, frame, text or children, a running particle system,
// new texture pixels, a scene change, a resized or exposed window) calls requestRedraw(). A
// director that draws only on change (the window does) skips drawing and presenting while it
// is not set. Main thread only.

namespace ze {

namespace detail {
inline bool g_redrawRequested = true;
}

inline void requestRedraw() {
    detail::g_redrawRequested = true;
}
inline bool isRedrawRequested() {
    return detail::g_redrawRequested;
}
// Answers whether a redraw was requested and clears the request.
inline bool takeRedrawRequest() {
    bool r = detail::g_redrawRequested;
    detail::g_redrawRequested = false;
    return r;
}

}  // namespace ze
