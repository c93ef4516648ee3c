#pragma once
// Told by the help dialog when it has closed (the play scene restarts a timed level's clock).
class HelpLayerDelegate {
  public:
    virtual ~HelpLayerDelegate() = default;
    virtual void onHelpLayerClosed() = 0;
};
