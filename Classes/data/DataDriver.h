#pragma once
// The automation driver's view of the game data: the "data" field of `state` and the
// commands that set progress, balances and settings (see README, "Game data and services").

class DataDriver {
  public:
    // Registers the state field and the commands; safe to call again.
    static void install();
};
