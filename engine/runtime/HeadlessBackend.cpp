// The headless shape: no window and no audio device; each frame advances a virtual clock by
// the director's frame interval, and nothing is drawn unless a screenshot asks for it.

#include <cmath>
#include <cstdint>

#include "engine/platform/Clock.h"
#include "engine/runtime/RuntimeBackend.h"
#include "engine/scene/Director.h"

namespace ze {

namespace {

// Headless runs start on a fixed date so that they repeat exactly: 2027-01-01 00:00:00 UTC.
constexpr int64_t kHeadlessEpochSeconds = 1798761600;

double frameInterval() {
    double i = Director::getInstance()->getAnimationInterval();
    return (std::isfinite(i) && i > 0 && i <= 1) ? i : 1.0 / 60.0;
}

class HeadlessBackend final : public RuntimeBackend {
  public:
    ~HeadlessBackend() override { close(); }

    bool open(const RuntimeOptions& options, const AppDescription& app) override {
        int64_t epoch = options.startTimeSet ? options.startTime : kHeadlessEpochSeconds;
        // Low 32 bits of the wall-clock milliseconds, exactly as the real clock answers.
        auto startMillis = static_cast<uint32_t>(static_cast<uint64_t>(epoch) * 1000u);
        m_clock = new VirtualClock(startMillis, epoch);
        Clock::set(m_clock);
        Director* director = Director::getInstance();
        Size design = director->getDesignResolutionSize();
        float dw = app.designWidth > 0 ? app.designWidth : design.width;
        float dh = app.designHeight > 0 ? app.designHeight : design.height;
        float w = options.windowWidth > 0 ? static_cast<float>(options.windowWidth) : dw;
        float h = options.windowHeight > 0 ? static_cast<float>(options.windowHeight) : dh;
        director->setFrameSize(w, h);
        director->setDrawingEnabled(false);
        return true;
    }

    Frame frame(Runtime&, double) override {
        double interval = frameInterval();
        m_msRemainder += interval * 1000.0;
        double whole = std::floor(m_msRemainder);
        m_msRemainder -= whole;
        if (m_clock) m_clock->advanceMillis(static_cast<uint64_t>(whole));
        Director::getInstance()->mainLoop(static_cast<float>(interval));  // a stopped director
                                                                          // only tidies up
        return {interval, true};
    }

    void close() override {
        if (!m_clock) return;
        Clock::set(nullptr);
        delete m_clock;
        m_clock = nullptr;
    }

  private:
    VirtualClock* m_clock = nullptr;
    double m_msRemainder = 0;  // fraction of a millisecond not yet given to the virtual clock
};

}  // namespace

std::unique_ptr<RuntimeBackend> createHeadlessBackend() {
    return std::make_unique<HeadlessBackend>();
}

}  // namespace ze
