#include "services/inventory/Inventory.h"

#include <sqlite3.h>

#include <memory>

#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"

namespace zs {

namespace {

using Code = InventoryError::Code;

bool setError(InventoryError* error, Code code, const std::string& message) {
    if (error) {
        error->code = code;
        error->message = message;
    }
    return false;
}

bool exec(sqlite3* db, const char* sql, InventoryError* error) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    std::string text = msg ? msg : sqlite3_errmsg(db);
    sqlite3_free(msg);
    return setError(error, Code::Storage, std::string("inventory storage: ") + text);
}

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    explicit operator bool() const { return stmt != nullptr; }
};

// One BEGIN IMMEDIATE ... COMMIT; rolls back unless committed. Inside a transaction the
// store holds open (ze::UserDefault::beginTransaction), a savepoint instead: the change then
// lands with the store's commit, and a failure here fails that whole transaction.
class Transaction {
  public:
    Transaction(sqlite3* db, InventoryError* error) : m_db(db) {
        m_nested = sqlite3_get_autocommit(db) == 0;
        m_open = exec(db, m_nested ? "SAVEPOINT inventory_change" : "BEGIN IMMEDIATE", error);
        if (!m_open && m_nested) ze::UserDefault::getInstance()->markTransactionFailed();
    }
    ~Transaction() {
        if (!m_open) return;
        if (m_nested) {
            sqlite3_exec(m_db, "ROLLBACK TO inventory_change; RELEASE inventory_change", nullptr,
                         nullptr, nullptr);
            ze::UserDefault::getInstance()->markTransactionFailed();
        } else {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    bool isOpen() const { return m_open; }
    bool commit(InventoryError* error) {
        if (!m_open) return false;
        if (!exec(m_db, m_nested ? "RELEASE inventory_change" : "COMMIT", error))
            return false;  // the destructor rolls back
        m_open = false;
        return true;
    }

  private:
    sqlite3* m_db;
    bool m_open = false;
    bool m_nested = false;
};

bool readBalance(sqlite3* db, const std::string& itemId, long long* out, InventoryError* error) {
    Statement s(db, "SELECT balance FROM inventory_balances WHERE item_id = ?1");
    if (!s)
        return setError(error, Code::Storage,
                        std::string("inventory storage: ") + sqlite3_errmsg(db));
    sqlite3_bind_text(s.stmt, 1, itemId.c_str(), -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(s.stmt);
    if (rc == SQLITE_ROW) {
        *out = sqlite3_column_int64(s.stmt, 0);
        return true;
    }
    if (rc == SQLITE_DONE) {
        *out = 0;
        return true;
    }
    return setError(error, Code::Storage, std::string("inventory storage: ") + sqlite3_errmsg(db));
}

bool writeBalance(sqlite3* db, const std::string& itemId, long long value, InventoryError* error) {
    Statement s(db,
                "INSERT INTO inventory_balances(item_id, balance) VALUES(?1, ?2) "
                "ON CONFLICT(item_id) DO UPDATE SET balance = excluded.balance");
    if (!s)
        return setError(error, Code::Storage,
                        std::string("inventory storage: ") + sqlite3_errmsg(db));
    sqlite3_bind_text(s.stmt, 1, itemId.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(s.stmt, 2, value);
    if (sqlite3_step(s.stmt) != SQLITE_DONE)
        return setError(error, Code::Storage,
                        std::string("inventory storage: ") + sqlite3_errmsg(db));
    return true;
}

bool tablesExist(sqlite3* db) {
    Statement a(db, "SELECT item_id, balance FROM inventory_balances LIMIT 0");
    Statement b(db, "SELECT item_id FROM inventory_items LIMIT 0");
    return a && b;
}

}  // namespace

Inventory* Inventory::getInstance() {
    static Inventory* inventory = new Inventory();  // never destroyed
    return inventory;
}

bool Inventory::initialize(const Catalogue& catalogue, InventoryError* error) {
    // Item ids must be unique across currencies and goods; a good's price must be in a
    // registered currency.
    std::map<std::string, int> seen;
    for (const auto& c : catalogue.currencies) ++seen[c.itemId];
    for (const auto& g : catalogue.goods) ++seen[g.itemId];
    for (const auto& [id, n] : seen) {
        if (id.empty() || n > 1) {
            m_initialized = false;
            return setError(error, Code::UnknownItem,
                            "inventory: the catalogue names item \"" + id + "\" " +
                                (id.empty() ? "without an id" : "twice"));
        }
    }
    for (const auto& g : catalogue.goods) {
        bool currencyKnown = false;
        for (const auto& c : catalogue.currencies) currencyKnown |= c.itemId == g.priceItemId;
        if (!currencyKnown || g.price < 0) {
            m_initialized = false;
            return setError(error, Code::UnknownItem,
                            "inventory: good \"" + g.itemId + "\" has no valid price");
        }
    }
    m_catalogue = catalogue;
    m_initialized = true;
    m_preparedDb = nullptr;
    InventoryError local;
    if (!database(&local)) {
        ZLOGE("inventory: %s", local.message.c_str());
        if (error) *error = local;
        return false;
    }
    ZLOGI("inventory started: %zu currency, %zu goods", catalogue.currencies.size(),
          catalogue.goods.size());
    return true;
}

bool Inventory::isCurrency(const std::string& itemId) const {
    for (const auto& c : m_catalogue.currencies)
        if (c.itemId == itemId) return true;
    return false;
}

const VirtualGood* Inventory::findGood(const std::string& itemId) const {
    for (const auto& g : m_catalogue.goods)
        if (g.itemId == itemId) return &g;
    return nullptr;
}

sqlite3* Inventory::database(InventoryError* error) {
    if (!m_initialized) {
        setError(error, Code::NotStarted, "inventory: not started");
        return nullptr;
    }
    ze::UserDefault* store = ze::UserDefault::getInstance();
    sqlite3* db = store->getDatabase();
    if (!db) {
        std::string path = store->getPath().empty()
                               ? ze::FileUtils::getInstance()->getWritablePath() + "save.db"
                               : store->getPath();
        store->open(path);
        db = store->getDatabase();
    }
    if (!db) {
        setError(error, Code::Storage, "inventory: the save database is not open");
        return nullptr;
    }
    if (db != m_preparedDb || !tablesExist(db)) {
        if (!prepare(db, error)) return nullptr;
        m_preparedDb = db;
    }
    return db;
}

bool Inventory::prepare(sqlite3* db, InventoryError* error) {
    if (!exec(db,
              "CREATE TABLE IF NOT EXISTS inventory_items("
              "item_id TEXT PRIMARY KEY, kind TEXT NOT NULL, name TEXT NOT NULL, "
              "description TEXT NOT NULL, price INTEGER NOT NULL DEFAULT 0, "
              "price_item TEXT NOT NULL DEFAULT '', category TEXT NOT NULL DEFAULT '');"
              "CREATE TABLE IF NOT EXISTS inventory_balances("
              "item_id TEXT PRIMARY KEY, balance INTEGER NOT NULL CHECK(balance >= 0));",
              error))
        return false;
    Transaction tx(db, error);
    if (!tx.isOpen()) return false;
    if (!exec(db, "DELETE FROM inventory_items", error)) return false;
    Statement s(db,
                "INSERT INTO inventory_items(item_id, kind, name, description, price, "
                "price_item, category) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!s)
        return setError(error, Code::Storage,
                        std::string("inventory storage: ") + sqlite3_errmsg(db));
    auto categoryOf = [&](const std::string& id) {
        for (const auto& c : m_catalogue.categories)
            for (const auto& g : c.goodItemIds)
                if (g == id) return c.name;
        return std::string();
    };
    auto insert = [&](const std::string& id, const char* kind, const std::string& name,
                      const std::string& description, int price, const std::string& priceItem) {
        sqlite3_reset(s.stmt);
        sqlite3_bind_text(s.stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s.stmt, 2, kind, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s.stmt, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s.stmt, 4, description.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s.stmt, 5, price);
        sqlite3_bind_text(s.stmt, 6, priceItem.c_str(), -1, SQLITE_TRANSIENT);
        std::string category = categoryOf(id);
        sqlite3_bind_text(s.stmt, 7, category.c_str(), -1, SQLITE_TRANSIENT);
        return sqlite3_step(s.stmt) == SQLITE_DONE;
    };
    for (const auto& c : m_catalogue.currencies)
        if (!insert(c.itemId, "currency", c.name, c.description, 0, ""))
            return setError(error, Code::Storage,
                            std::string("inventory storage: ") + sqlite3_errmsg(db));
    for (const auto& g : m_catalogue.goods)
        if (!insert(g.itemId, g.kind == GoodKind::Lifetime ? "lifetime" : "single_use", g.name,
                    g.description, g.price, g.priceItemId))
            return setError(error, Code::Storage,
                            std::string("inventory storage: ") + sqlite3_errmsg(db));
    return tx.commit(error);
}

bool Inventory::known(const std::string& itemId, InventoryError* error) const {
    if (isCurrency(itemId) || findGood(itemId)) return true;
    return setError(error, Code::UnknownItem, "inventory: unknown item \"" + itemId + "\"");
}

int Inventory::getBalance(const std::string& itemId, InventoryError* error) {
    sqlite3* db = database(error);
    if (!db || !known(itemId, error)) return 0;
    long long v = 0;
    if (!readBalance(db, itemId, &v, error)) return 0;
    if (v < 0 || v > kMaxBalance) {
        setError(error, Code::Storage,
                 "inventory: the stored balance of \"" + itemId + "\" is out of range");
        return 0;
    }
    return static_cast<int>(v);
}

bool Inventory::give(const std::string& itemId, long long amount, InventoryError* error) {
    if (amount < 0) return setError(error, Code::BadAmount, "inventory: negative amount to give");
    return change(itemId, amount, "give", error);
}

bool Inventory::take(const std::string& itemId, long long amount, InventoryError* error) {
    if (amount < 0) return setError(error, Code::BadAmount, "inventory: negative amount to take");
    return change(itemId, -amount, "take", error);
}

bool Inventory::change(const std::string& itemId, long long delta, const char* op,
                       InventoryError* error) {
    sqlite3* db = database(error);
    if (!db || !known(itemId, error)) return false;
    if (delta == 0) return true;
    Transaction tx(db, error);
    if (!tx.isOpen()) return false;
    long long balance = 0;
    if (!readBalance(db, itemId, &balance, error)) return false;
    long long next = balance + delta;
    if (next < 0)
        return setError(error, Code::InsufficientBalance,
                        "inventory: cannot " + std::string(op) + " " + std::to_string(-delta) +
                            " of \"" + itemId + "\", the balance is " + std::to_string(balance));
    if (next > kMaxBalance)
        return setError(
            error, Code::Overflow,
            "inventory: the balance of \"" + itemId + "\" would pass the largest amount");
    const VirtualGood* good = findGood(itemId);
    if (good && good->kind == GoodKind::Lifetime && next > 1)
        return setError(error, Code::AlreadyOwned,
                        "inventory: \"" + itemId + "\" is already owned");
    if (!writeBalance(db, itemId, next, error)) return false;
    if (!tx.commit(error)) return false;
    BalanceChange c;
    c.itemId = itemId;
    c.currency = isCurrency(itemId);
    c.balance = static_cast<int>(next);
    c.amountAdded = static_cast<int>(delta);
    post({c});
    return true;
}

bool Inventory::buy(const std::string& itemId, InventoryError* error) {
    sqlite3* db = database(error);
    if (!db) return false;
    const VirtualGood* good = findGood(itemId);
    if (!good)
        return setError(error, Code::UnknownItem,
                        "inventory: \"" + itemId + "\" is not a good for sale");
    Transaction tx(db, error);
    if (!tx.isOpen()) return false;
    long long coins = 0, owned = 0;
    if (!readBalance(db, good->priceItemId, &coins, error)) return false;
    if (!readBalance(db, itemId, &owned, error)) return false;
    if (coins < good->price)
        return setError(error, Code::InsufficientFunds,
                        "inventory: \"" + itemId + "\" costs " + std::to_string(good->price) +
                            ", the balance is " + std::to_string(coins));
    if (good->kind == GoodKind::Lifetime && owned >= 1)
        return setError(error, Code::AlreadyOwned,
                        "inventory: \"" + itemId + "\" is already owned");
    if (owned + 1 > kMaxBalance)
        return setError(
            error, Code::Overflow,
            "inventory: the balance of \"" + itemId + "\" would pass the largest amount");
    // Price first, then the good: a failure in either rolls both back.
    if (!writeBalance(db, good->priceItemId, coins - good->price, error)) return false;
    if (!writeBalance(db, itemId, owned + 1, error)) return false;
    if (!tx.commit(error)) return false;
    std::vector<BalanceChange> changes;
    if (good->price != 0) {
        BalanceChange paid;
        paid.itemId = good->priceItemId;
        paid.currency = true;
        paid.balance = static_cast<int>(coins - good->price);
        paid.amountAdded = -good->price;
        changes.push_back(paid);
    }
    BalanceChange got;
    got.itemId = itemId;
    got.balance = static_cast<int>(owned + 1);
    got.amountAdded = 1;
    changes.push_back(got);
    post(std::move(changes));
    ZLOGI("inventory: bought \"%s\" for %d", itemId.c_str(), good->price);
    return true;
}

int Inventory::addListener(Listener listener) {
    int id = m_nextListener++;
    m_listeners[id] = std::move(listener);
    return id;
}

void Inventory::removeListener(int id) {
    m_listeners.erase(id);
}

void Inventory::post(std::vector<BalanceChange> changes) {
    ze::Director::getInstance()->getScheduler()->performInMainThread(
        [this, changes = std::move(changes)] {
            for (const BalanceChange& c : changes) {
                // A copy: a listener may add or remove listeners.
                std::map<int, Listener> listeners = m_listeners;
                for (auto& [id, fn] : listeners)
                    if (fn && m_listeners.count(id)) fn(c);
            }
        });
}

}  // namespace zs
