/*
 * Builds the catalogue as a fresh value on each call and hands it to the inventory at startup,
 * turning a failure into a log line and a false answer.
 */
#include "Classes/data/StoreAssets.h"

#include "engine/base/Log.h"

zs::Catalogue StoreAssets::catalogue() {
    zs::Catalogue c;
    c.currencies.push_back({"Coins", "", "currency_coin"});
    // Prices every good in the one currency pushed above, so the id given here has to stay equal
    // to that currency's id.
    auto good = [](const char* name, const char* description, const char* id, int price,
                   zs::GoodKind kind) {
        zs::VirtualGood g;
        g.name = name;
        g.description = description;
        g.itemId = id;
        g.price = price;
        g.priceItemId = "currency_coin";
        g.kind = kind;
        return g;
    };
    using K = zs::GoodKind;
    // The ids and prices are also used by the lives dialog: BuyLife compares the coins with its
    // own 300 and 20000 before buying life_count or life_limit, so a price changed here must
    // change there too.
    c.goods = {
        good("Add Life Limit", "Permanently increase 3 of your maximum lives!", "life_limit", 20000,
             K::SingleUse),
        good("Full Fill Lives", "Full fill your lives!", "life_count", 300, K::SingleUse),
        good("Add Moves Tool", "Add moves!", "add_move", 300, K::SingleUse),
        good("Remove One Tool", "Remove one fruit!", "remove_one", 150, K::SingleUse),
        good("Remove Row Tool", "Remove all the fruits in a selected row!", "remove_row", 250,
             K::SingleUse),
        good("Remove Column Tool", "Remove all the fruits in a selected column!", "remove_col", 250,
             K::SingleUse),
        good("Remove Color Tool", "Remove all the fruits of the selected color!", "remove_color",
             300, K::SingleUse),
        good("Unlock levels", "Unlock levels", "unlock_levels", 1000, K::Lifetime),
    };
    // Categories name goods by itemId, and each good above is listed in exactly one of them.
    c.categories = {
        {"tools",
         {"life_count", "life_limit", "add_move", "remove_one", "remove_row", "remove_col",
          "remove_color"}},
        {"Unlock", {"unlock_levels"}},
    };
    return c;
}

bool StoreAssets::startInventory() {
    zs::InventoryError error;
    if (zs::Inventory::getInstance()->initialize(catalogue(), &error)) return true;
    ZLOGE("StoreAssets::startInventory: %s", error.message.c_str());
    return false;
}
