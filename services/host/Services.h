#pragma once
// Start-up of the platform services: the settings, the host application for the runtime's
// shape (desktop window or headless), and the services' automation-driver commands and state.
// The inventory starts separately, with the game's catalogue (Inventory::initialize).

#include <string>

namespace zs {

// Loads <writable>/settings.json (or `settingsPath` when given), installs the desktop host
// (headless: no native boxes, no opener; scriptable through the driver's "host" command) and
// registers the driver's "host" and "callback" commands and the "host", "analytics" and
// "messageBox" state fields. Safe to call again.
void initServices(bool headless, const std::string& settingsPath = "");

// The driver hooks alone (initServices calls it).
void installServiceDriverHooks();

}  // namespace zs
