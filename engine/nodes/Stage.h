#pragma once
// What the node tree asks of the director that runs it: the scheduler and the action manager
// its nodes run on, and the design size that screen-filling nodes take. The director, which
// sits above the nodes, is the one stage; Stage::get() returns it (made on first use), so
// that nodes reach it without including it.

#include "engine/base/Types.h"

namespace ze {

class ActionManager;
class Scheduler;

class Stage {
  public:
    static Stage* get();

    virtual Scheduler* getScheduler() const = 0;
    virtual ActionManager* getActionManager() const = 0;
    virtual Size getWinSize() const = 0;

  protected:
    ~Stage() = default;
};

}  // namespace ze
