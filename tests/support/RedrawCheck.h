#pragma once
// While alive, draws the running scene after every frame into an off-screen software renderer
// that redraws only what changed, as a software window does (its own blits into XRGB pixels),
// and every few frames also into one where SDL draws whole frames, and compares the two
// pictures. The frame size is 810×1080 during those draws (the window's
// usual size, which scales the design), and is put back after.

#include <SDL.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace testsupport {

class RedrawCheck {
  public:
    explicit RedrawCheck(int compareEvery = 3, int width = 810, int height = 1080)
        : m_every(compareEvery), m_w(width), m_h(height) {
        m_changed.reset(ze::Renderer::createOffscreen(width, height, true));
        m_whole.reset(ze::Renderer::createOffscreen(width, height, true));
        if (m_changed) m_changed->setPartialRedraw(true);
        if (m_whole) m_whole->setDirectBlits(false);
        ze::Director::getInstance()->setAfterFrameHook([this] { frame(); });
    }
    ~RedrawCheck() { ze::Director::getInstance()->setAfterFrameHook(nullptr); }
    RedrawCheck(const RedrawCheck&) = delete;
    RedrawCheck& operator=(const RedrawCheck&) = delete;

    bool ready() const { return m_changed && m_whole && m_changed->isPartialRedraw(); }
    // The first difference found ("" while none).
    const std::string& mismatch() const { return m_mismatch; }
    int frames() const { return m_frames; }
    int compared() const { return m_compared; }
    // Frames drawn in part (some rectangles, not the whole frame).
    int partialFrames() const { return m_partialFrames; }
    // Frames where nothing was redrawn.
    int unchangedFrames() const { return m_unchangedFrames; }

  private:
    struct Free {
        void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    };
    void frame() {
        if (!ready() || !m_mismatch.empty()) return;
        ze::Director* d = ze::Director::getInstance();
        ze::Size size = d->getFrameSize();
        d->setFrameSize(static_cast<float>(m_w), static_cast<float>(m_h));
        d->drawScene(m_changed.get());
        m_changed->present();
        const ze::Renderer::FrameStats& stats = m_changed->getLastFrameStats();
        if (stats.rects == 0) ++m_unchangedFrames;
        if (stats.rects > 0 && !stats.whole) ++m_partialFrames;
        if (++m_frames % m_every == 0) {
            d->drawScene(m_whole.get());
            m_whole->present();
            std::unique_ptr<SDL_Surface, Free> a(m_changed->readPixels()), b(m_whole->readPixels());
            ++m_compared;
            if (!a || !b) {
                m_mismatch = "no pixels read back";
            } else {
                for (int y = 0; y < a->h && m_mismatch.empty(); ++y) {
                    const auto* pa = static_cast<const unsigned char*>(a->pixels) + y * a->pitch;
                    const auto* pb = static_cast<const unsigned char*>(b->pixels) + y * b->pitch;
                    if (std::memcmp(pa, pb, static_cast<size_t>(a->w) * 4) == 0) continue;
                    int x = 0;
                    while (x < a->w * 4 && pa[x] == pb[x]) ++x;
                    m_mismatch = "frame " + std::to_string(m_frames) + ": pixel (" +
                                 std::to_string(x / 4) + ", " + std::to_string(y) + ") differs";
                }
            }
        }
        d->setFrameSize(size.width, size.height);
    }

    int m_every, m_w, m_h;
    std::unique_ptr<ze::Renderer> m_changed, m_whole;
    std::string m_mismatch;
    int m_frames = 0, m_compared = 0, m_partialFrames = 0, m_unchangedFrames = 0;
};

}  // namespace testsupport
