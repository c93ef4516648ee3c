#pragma once
// What a dialog tells the automation driver about itself: its phase. The class name comes
// from the node. Dialogs are children of the running scene (or of its play layer, tag 110)
// with the tags below; the driver's `dialogs` field lists them in drawing order.

#include <vector>

namespace ze {
class Node;
}

class DialogInfo {
  public:
    enum class Phase { In, Open, Out };
    virtual ~DialogInfo() = default;
    Phase getDialogPhase() const { return m_dialogPhase; }
    static const char* phaseName(Phase phase);

    // Tags the scenes give their dialogs: 10 target tip, 101 lives, 103 settings or quit,
    // 104 gift, 105 level goal or help, 106 pause, 107 daily gift panel or level failed,
    // 108 play-on, 109 level complete.
    static bool isDialogTag(int tag);
    // The dialogs open on the running scene, in drawing order (empty when none).
    static std::vector<ze::Node*> openDialogs();
    // True when a dialog covers `scene`'s content.
    static bool hasOpenDialog();
    // Adds the driver's `dialogs` state field.
    static void registerDriverState();

  protected:
    void setDialogPhase(Phase phase) { m_dialogPhase = phase; }

  private:
    Phase m_dialogPhase = Phase::In;
};
