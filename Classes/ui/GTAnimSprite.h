#pragma once
// A sprite that breathes while it is in a running scene: each frame its horizontal scale is
// 1 + 0.1 × (sin(5t) + 1) / 2 and its vertical scale 1 + 0.1 × (cos(5t) + 1) / 2, t being the
// time since it entered (wrapping after 10π s). Both stay within 1.0 .. 1.1.

#include <string>

#include "engine/nodes/Sprite.h"

class GTAnimSprite : public ze::Sprite {
  public:
    // From the picture file `name` when fromFile, else from the sprite frame `name`; null if
    // that fails.
    static GTAnimSprite* createGTAnimSprite(const std::string& name, bool fromFile);
    const char* getClassName() const override { return "GTAnimSprite"; }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    float getElapsed() const { return m_elapsed; }

  protected:
    GTAnimSprite() = default;
    bool m_enabled = false;
    float m_elapsed = 0;
};
