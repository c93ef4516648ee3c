#pragma once
// Start-up of the platform services the game relies on. The launch handler calls start()
// first, before DataManager is used.

class GameServices {
  public:
    // Loads the settings (<writable>/settings.json), installs the host application for the
    // runtime's shape (desktop window, or headless and scriptable), hands the game's native
    // callbacks to the host and registers the driver's data and service commands and state.
    static void start();
};
