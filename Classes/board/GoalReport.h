#pragma once
// What the board reports under "CandySumChanged" when it collects towards a goal: `count`
// pieces of `kind` (a CandyType, 11 for a flower, 20 for an ice cover) taken at `position`, in
// world space. The goal panel counts them and flies a piece from there to the goal's icon.

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

class GoalReport : public ze::Ref {
  public:
    static constexpr const char* kNotification = "CandySumChanged";

    // Autoreleased.
    static GoalReport* create(int kind, int count, const ze::Vec2& position);
    // Posts a report under "CandySumChanged".
    static void post(int kind, int count, const ze::Vec2& position);

    int getKind() const { return m_kind; }
    int getCount() const { return m_count; }
    const ze::Vec2& getPosition() const { return m_position; }

  private:
    GoalReport() = default;
    int m_kind = 0;
    int m_count = 0;
    ze::Vec2 m_position;
};
