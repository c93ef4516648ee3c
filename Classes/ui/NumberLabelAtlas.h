#pragma once
// A character-map number label that rolls to a new number one step per tick (0.04 s), so a
// change of k takes k ticks. setString (from the engine's label) sets the text at once without
// rolling. Drawn at scale 0.5 when the content scale factor is exactly 1.

#include <string>

#include "engine/text/LabelAtlas.h"

class NumberLabelAtlas : public ze::LabelAtlas {
  public:
    static NumberLabelAtlas* create(const std::string& text, const std::string& charMapFile,
                                    unsigned itemWidth, unsigned itemHeight, unsigned startChar);
    bool initWithString(const std::string& text, const std::string& charMapFile, unsigned itemWidth,
                        unsigned itemHeight, unsigned startChar);
    const char* getClassName() const override { return "NumberLabelAtlas"; }

    // Rolls towards n (nothing when n is the shown number and no roll runs); during a roll only
    // moves the target, so the roll ends at the latest number asked for.
    void setNumber(int n);
    int getNumber() const { return m_number; }
    int getTargetNumber() const { return m_targetNumber; }
    bool isReady() const { return m_ready; }
    float getTickInterval() const { return m_interval; }

    static constexpr float kTickInterval = 0.04f;

  protected:
    NumberLabelAtlas() = default;
    void tick(float dt);

    int m_number = 0;
    int m_targetNumber = 0;
    float m_interval = kTickInterval;
    bool m_ready = true;
};
