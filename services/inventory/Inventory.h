#pragma once
// The virtual-goods inventory: balances of named items (one currency and goods bought with
// it) kept in the same SQLite database as the key-value store
// (ze::UserDefault::getDatabase()), in the tables inventory_items (the registered catalogue)
// and inventory_balances (item_id, balance >= 0; no row = 0).
//
// Every change is one committed transaction (BEGIN IMMEDIATE ... COMMIT, rolled back on any
// failure): a purchase takes the price and gives the good together, or changes nothing and
// reports an error. Balances never go below 0 nor above 2^31 - 1; a lifetime good is owned at
// most once.
//
// Balance-changed events are delivered on the main thread during the scheduler update after
// the change (as the platform delivered them), in the order of the changes. Main thread only.

#include <functional>
#include <map>
#include <string>
#include <vector>

struct sqlite3;

namespace zs {

enum class GoodKind { SingleUse, Lifetime };

struct VirtualCurrency {
    std::string name, description, itemId;
};

struct VirtualGood {
    std::string name, description, itemId;
    int price = 0;            // in units of priceItemId
    std::string priceItemId;  // the currency it is bought with
    GoodKind kind = GoodKind::SingleUse;
};

struct VirtualCategory {
    std::string name;
    std::vector<std::string> goodItemIds;
};

struct Catalogue {
    std::vector<VirtualCurrency> currencies;
    std::vector<VirtualGood> goods;
    std::vector<VirtualCategory> categories;
};

struct InventoryError {
    enum class Code {
        None,
        NotStarted,           // initialize has not run (or failed)
        UnknownItem,          // no such item in the catalogue
        BadAmount,            // negative amount
        InsufficientFunds,    // too few coins for a purchase
        InsufficientBalance,  // taking more than the balance
        AlreadyOwned,         // a lifetime good bought or given twice
        Overflow,             // the balance would pass 2^31 - 1
        Storage,              // the database failed
    };
    Code code = Code::None;
    std::string message;
};

struct BalanceChange {
    std::string itemId;
    bool currency = false;
    int balance = 0;      // the new balance
    int amountAdded = 0;  // negative for a take or a price paid
};

class Inventory {
  public:
    static constexpr int kMaxBalance = 2147483647;

    static Inventory* getInstance();
    // Tests only: the instance destroyed and constructed again in place (no catalogue, no
    // listeners, as a fresh process has it; the pointer callers hold stays valid).
    static void renewForTests();

    // Registers the catalogue (and stores it in inventory_items). Can run again with a new
    // catalogue; balances are kept.
    bool initialize(const Catalogue& catalogue, InventoryError* error = nullptr);
    bool isInitialized() const { return m_initialized; }
    const Catalogue& getCatalogue() const { return m_catalogue; }
    bool isCurrency(const std::string& itemId) const;
    const VirtualGood* findGood(const std::string& itemId) const;

    // 0 and an error when it cannot be read or is outside 0 to kMaxBalance.
    int getBalance(const std::string& itemId, InventoryError* error = nullptr);
    // The balance as stored, whatever its range (a save written elsewhere may hold any 64-bit
    // value); false and an error when it cannot be read.
    bool getStoredBalance(const std::string& itemId, long long* balance,
                          InventoryError* error = nullptr);
    // Brings a stored balance into lowest..highest (one transaction); *before gets the value it
    // had. False and an error when it cannot be read or written.
    bool clampBalance(const std::string& itemId, long long lowest, long long highest,
                      long long* before, InventoryError* error = nullptr);
    bool give(const std::string& itemId, long long amount, InventoryError* error = nullptr);
    bool take(const std::string& itemId, long long amount, InventoryError* error = nullptr);
    // Pays the good's price in its currency and gives one unit, in one transaction.
    bool buy(const std::string& itemId, InventoryError* error = nullptr);

    using Listener = std::function<void(const BalanceChange& change)>;
    int addListener(Listener listener);  // answers an id for removeListener
    void removeListener(int id);

  private:
    Inventory() = default;
    sqlite3* database(InventoryError* error);
    bool prepare(sqlite3* db, InventoryError* error);
    bool known(const std::string& itemId, InventoryError* error) const;
    bool change(const std::string& itemId, long long delta, const char* op, InventoryError* error);
    // The event of one item's new balance (within the range, so it fits an int).
    BalanceChange balanceChange(const std::string& itemId, long long balance,
                                long long added) const;
    void post(std::vector<BalanceChange> changes);

    bool m_initialized = false;
    Catalogue m_catalogue;
    sqlite3* m_preparedDb = nullptr;
    std::map<int, Listener> m_listeners;
    int m_nextListener = 1;
};

}  // namespace zs
