#pragma once
// The desktop host's stand-in for full-screen advertising: a dark layer over the running
// scene with a panel, a line of text and a bar that fills while it runs. It swallows every
// touch and holds the back key while shown. After its time the overlay goes away and its completion
// runs; the completion runs even when the scene was replaced meanwhile.

#include <functional>
#include <string>

#include "engine/nodes/Layer.h"

namespace zs {

class SponsorOverlay : public ze::LayerColor {
  public:
    static constexpr int kTag = 9000;
    static constexpr int kZOrder = 100000;
    static constexpr int kTouchPriority = -10000;

    // Shows an overlay for `seconds` (virtual time headless) and then calls `done`.
    // False (nothing shown, `done` not called) while another overlay runs.
    static bool show(const std::string& kind, const std::string& text, float seconds,
                     std::function<void()> done);
    static bool isShowing();
    static std::string currentKind();  // "" when none
    // Ends the running overlay now, completion included (tests, shutdown).
    static void finishNow();

    const char* getClassName() const override { return "SponsorOverlay"; }
    bool ccTouchBegan(ze::Touch* touch, ze::Event* event) override;
    void keyBackClicked() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

  private:
    SponsorOverlay() = default;
    bool initWithText(const std::string& text, float seconds);
    static void finish();

    float m_seconds = 1;
    float m_elapsed = 0;
    float m_barWidth = 0;
    ze::LayerColor* m_bar = nullptr;  // child
};

}  // namespace zs
