#pragma once
// The game's virtual-goods catalogue: the coin currency and the goods bought with it.

#include "services/inventory/Inventory.h"

class StoreAssets {
  public:
    static zs::Catalogue catalogue();
    // Starts the inventory with the catalogue; an error is logged and the game goes on
    // (balance reads then count as 0).
    static bool startInventory();
};
