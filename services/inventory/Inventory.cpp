/*
 * Keeps the balances of currencies and goods in the save database and changes them by giving,
 * taking, buying and clamping. initialize must accept a catalogue first; after that each operation
 * gets its connection from database(), which opens the store if needed and rebuilds tables that do
 * not match. A change reads, checks and writes inside one InventoryChange, commits, and only then
 * queues notices for the listeners. Failures come back as false, 0 or null, with the reason in an
 * InventoryError if the caller passed one.
 */
#include "services/inventory/Inventory.h"

#include <memory>
#include <new>

#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Sqlite.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"

namespace zs {

namespace {

using Code = InventoryError::Code;

// The result is false in both cases, so a failing path can set its error and return in one
// statement. error may be null, and the reason is then dropped.
bool setError(InventoryError* error, Code code, const std::string& message) {
    if (error) {
        error->code = code;
        error->message = message;
    }
    return false;
}

// A storage failure: the store records it (and logs the first of its kind); the caller gets it
// as an error.
bool storageError(const ze::sql::Status& status, const char* what, InventoryError* error) {
    ze::UserDefault::getInstance()->noteWrite(what, status);
    return setError(error, Code::Storage, std::string("inventory storage: ") + status.message);
}

// One inventory change: its own transaction, or a savepoint inside a transaction the store
// holds open (ze::UserDefault::beginTransaction). A nested change that does not land fails that
// whole outer transaction, so that it is saved together or not at all.
class InventoryChange : public ze::sql::Transaction {
  public:
    explicit InventoryChange(sqlite3* db) : ze::sql::Transaction(db) {}
    // Runs before the base class destructor, while a savepoint that was not committed is still
    // open. An early return from a nested change therefore fails the outer transaction, even when
    // the cause is a refusal such as a balance that is too low and not a storage fault.
    ~InventoryChange() {
        if (isNested() && isOpen()) ze::UserDefault::getInstance()->markTransactionFailed();
    }
};

// Reads the raw 64-bit value without a range check, which is left to the callers.
bool readBalance(sqlite3* db, const std::string& itemId, long long* out, InventoryError* error) {
    ze::sql::Statement s(db, "SELECT balance FROM inventory_balances WHERE item_id = ?1");
    if (s) s.bind(1, itemId);
    if (s.step()) {
        *out = s.columnInt(0);
        return true;
    }
    // The query ended without a row: the item has never had a balance written, which counts as 0
    // and is not an error. Anything else that gave no row is a storage failure.
    if (s.done()) {
        *out = 0;
        return true;
    }
    return setError(error, Code::Storage, std::string("inventory storage: ") + s.status().message);
}

// One statement serves the first write and the later ones: if the item already has a row, the
// conflict clause replaces its balance with the value that the insert brought. The value is
// absolute, not a difference, so the caller must have read the old balance in the same
// transaction.
bool writeBalance(sqlite3* db, const std::string& itemId, long long value, InventoryError* error) {
    ze::sql::Statement s(db,
                         "INSERT INTO inventory_balances(item_id, balance) VALUES(?1, ?2) "
                         "ON CONFLICT(item_id) DO UPDATE SET balance = excluded.balance");
    if (s) s.bind(1, itemId).bind(2, static_cast<int64_t>(value)).run();
    if (s.done()) return true;
    return storageError(s.status(), ("the balance of \"" + itemId + "\"").c_str(), error);
}

bool commit(ze::sql::Transaction& tx, const char* what, InventoryError* error) {
    if (tx.commit()) {
        // A good write is noted too, under the same name, so the store hears of both outcomes.
        ze::UserDefault::getInstance()->noteWrite(what, tx.status());
        return true;
    }
    return storageError(tx.status(), what, error);
}

// Compares the two tables with the columns that the store declares for them. The result of
// table(name) is used without a null test, so both names must stay declared in ze::UserDefault.
bool tablesMatch(sqlite3* db) {
    for (const char* name : {"inventory_balances", "inventory_items"})
        if (ze::sql::tableShape(db, name, ze::UserDefault::getInstance()->table(name)->columns()) !=
            ze::sql::TableShape::Matches)
            return false;
    return true;
}

}  // namespace

Inventory* Inventory::getInstance() {
    static Inventory* inventory = new Inventory();  // never destroyed
    return inventory;
}

// Rebuilds the object at the same address, so pointers from getInstance stay usable. The catalogue
// and the listeners are gone afterwards, and initialize has to be called again.
void Inventory::renewForTests() {
    Inventory* inventory = getInstance();
    inventory->~Inventory();
    new (inventory) Inventory();
}

// A refused catalogue clears m_initialized, so later calls fail with NotStarted even if an earlier
// catalogue had been accepted. A database failure further down leaves it set, so the next
// operation tries the database again.
bool Inventory::initialize(const Catalogue& catalogue, InventoryError* error) {
    // Item ids must be unique across currencies and goods; a good's price must be in a
    // registered currency.
    std::map<std::string, int> seen;
    // Counts each id over both lists: a currency and a good that are both called "a" bring its
    // count to 2, and the catalogue is refused.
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
        // A price of 0 is allowed and makes the good free, but it still has to name a registered
        // currency.
        if (!currencyKnown || g.price < 0) {
            m_initialized = false;
            return setError(error, Code::UnknownItem,
                            "inventory: good \"" + g.itemId + "\" has no valid price");
        }
    }
    m_catalogue = catalogue;
    m_initialized = true;
    // Forgets the prepared connection, so that database() runs prepare and writes the new
    // catalogue's rows even though the connection is the same.
    m_preparedDb = nullptr;
    // A local error is used so that the reason can be logged when the caller passed null.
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

// The pointer leads into m_catalogue and is good only until the next initialize or renewForTests.
const VirtualGood* Inventory::findGood(const std::string& itemId) const {
    for (const auto& g : m_catalogue.goods)
        if (g.itemId == itemId) return &g;
    return nullptr;
}

// Returns the open connection with both tables in shape, or null with the error set. The
// operations call it anew each time instead of keeping the pointer, since the store may have been
// reopened in between.
sqlite3* Inventory::database(InventoryError* error) {
    if (!m_initialized) {
        setError(error, Code::NotStarted, "inventory: not started");
        return nullptr;
    }
    ze::UserDefault* store = ze::UserDefault::getInstance();
    sqlite3* db = store->getDatabase();
    if (!db) {
        // A store that already has a path is opened there again; "save.db" in the writable
        // directory is used only when it has none.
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
    // A new connection goes straight to prepare, while a known one has its tables compared on each
    // call. m_preparedDb is set only after success, so a failed prepare is tried again on the next
    // call.
    if (db != m_preparedDb || !tablesMatch(db)) {
        if (!prepare(db, error)) return nullptr;
        m_preparedDb = db;
    }
    return db;
}

bool Inventory::prepare(sqlite3* db, InventoryError* error) {
    // A table of the wrong shape (from something else, or damaged) is set aside and rebuilt; the
    // rest of the save is kept.
    ze::sql::Status st = ze::sql::ensureTable(
        db, *ze::UserDefault::getInstance()->table("inventory_items"), "inventory");
    if (st.ok())
        st = ze::sql::ensureTable(db, *ze::UserDefault::getInstance()->table("inventory_balances"),
                                  "inventory");
    if (!st.ok()) return storageError(st, "the inventory tables", error);
    // From here on the old catalogue rows are deleted and the new ones inserted in one
    // transaction; a failure on the way brings the old rows back.
    InventoryChange tx(db);
    if (!tx.isOpen()) return storageError(tx.status(), "the inventory catalogue", error);
    // Only the catalogue table is emptied. Balances live in the other table, so an item that
    // leaves the catalogue keeps its stored balance.
    st = ze::sql::exec(db, "DELETE FROM inventory_items");
    if (!st.ok()) return storageError(st, "the inventory catalogue", error);
    ze::sql::Statement s(db,
                         "INSERT INTO inventory_items(item_id, kind, name, description, price, "
                         "price_item, category) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!s) return storageError(s.status(), "the inventory catalogue", error);
    // The first category that lists the id wins; an item in none gets empty text.
    auto categoryOf = [&](const std::string& id) {
        for (const auto& c : m_catalogue.categories)
            for (const auto& g : c.goodItemIds)
                if (g == id) return c.name;
        return std::string();
    };
    auto insert = [&](const std::string& id, const char* kind, const std::string& name,
                      const std::string& description, int price, const std::string& priceItem) {
        // The statement is reused for each row and must be reset before it is bound again. All
        // seven parameters are bound each time, so no value carries over from the previous row.
        s.reset();
        s.bind(1, id).bind(2, kind).bind(3, name).bind(4, description).bind(5, price);
        s.bind(6, priceItem).bind(7, categoryOf(id));
        return s.run();
    };
    for (const auto& c : m_catalogue.currencies)
        if (!insert(c.itemId, "currency", c.name, c.description, 0, ""))
            return storageError(s.status(), "the inventory catalogue", error);
    for (const auto& g : m_catalogue.goods)
        if (!insert(g.itemId, g.kind == GoodKind::Lifetime ? "lifetime" : "single_use", g.name,
                    g.description, g.price, g.priceItemId))
            return storageError(s.status(), "the inventory catalogue", error);
    return commit(tx, "the inventory catalogue", error);
}

bool Inventory::known(const std::string& itemId, InventoryError* error) const {
    if (isCurrency(itemId) || findGood(itemId)) return true;
    return setError(error, Code::UnknownItem, "inventory: unknown item \"" + itemId + "\"");
}

// Returns 0 for a failure as well as for an empty balance; only error tells them apart. It is
// written only on failure, so the caller should pass a fresh one.
int Inventory::getBalance(const std::string& itemId, InventoryError* error) {
    sqlite3* db = database(error);
    if (!db || !known(itemId, error)) return 0;
    long long v = 0;
    if (!readBalance(db, itemId, &v, error)) return 0;
    // The range is checked before the cast, so an outsized stored value is reported and not cut
    // down to a wrong int.
    if (v < 0 || v > kMaxBalance) {
        setError(error, Code::Storage,
                 "inventory: the stored balance of \"" + itemId + "\" is out of range");
        return 0;
    }
    return static_cast<int>(v);
}

// Gives the stored value even when it is out of range, where getBalance only reports an error.
// balance is left untouched on failure.
bool Inventory::getStoredBalance(const std::string& itemId, long long* balance,
                                 InventoryError* error) {
    long long v = 0;
    sqlite3* db = database(error);
    if (!db || !known(itemId, error) || !readBalance(db, itemId, &v, error)) return false;
    if (balance) *balance = v;
    return true;
}

bool Inventory::clampBalance(const std::string& itemId, long long lowest, long long highest,
                             long long* before, InventoryError* error) {
    sqlite3* db = database(error);
    if (!db || !known(itemId, error)) return false;
    const std::string what = "the balance of \"" + itemId + "\"";
    InventoryChange tx(db);
    if (!tx.isOpen()) return storageError(tx.status(), what.c_str(), error);
    long long v = 0;
    if (!readBalance(db, itemId, &v, error)) return false;
    // Set as soon as the value has been read, so the caller gets it even if the write below fails.
    if (before) *before = v;
    // With bounds 0 and 100, a stored -5 becomes 0, 250 becomes 100 and 40 stays 40. lowest must
    // not be above highest.
    long long next = v < lowest ? lowest : v > highest ? highest : v;
    if (next == v) return true;
    if (!writeBalance(db, itemId, next, error)) return false;
    if (!commit(tx, what.c_str(), error)) return false;
    post({balanceChange(itemId, next, 0)});  // a repair, not a gain or a loss
    return true;
}

bool Inventory::give(const std::string& itemId, long long amount, InventoryError* error) {
    if (amount < 0) return setError(error, Code::BadAmount, "inventory: negative amount to give");
    return change(itemId, amount, "give", error);
}

bool Inventory::take(const std::string& itemId, long long amount, InventoryError* error) {
    // A negative amount would turn the take into a give once it is negated below. Refusing it also
    // keeps the negation from overflowing, since the smallest long long has no positive
    // counterpart.
    if (amount < 0) return setError(error, Code::BadAmount, "inventory: negative amount to take");
    return change(itemId, -amount, "take", error);
}

// The shared path of give and take; delta carries the sign and op only words the error. Nothing is
// written unless every check has passed, and listeners are told only after the commit.
bool Inventory::change(const std::string& itemId, long long delta, const char* op,
                       InventoryError* error) {
    sqlite3* db = database(error);
    if (!db || !known(itemId, error)) return false;
    // Nothing to do, so there is no transaction, no write and no notice; an unknown item has
    // already been refused above.
    if (delta == 0) return true;
    const std::string what = "the balance of \"" + itemId + "\"";
    // Opened before the balance is read, so that the checks and the write belong to one
    // transaction.
    InventoryChange tx(db);
    if (!tx.isOpen()) return storageError(tx.status(), what.c_str(), error);
    long long balance = 0;
    if (!readBalance(db, itemId, &balance, error)) return false;
    long long next = 0;
    // A stored balance can hold any 64-bit value (a save written elsewhere): the sum is checked.
    if (balance < 0 || balance > kMaxBalance || __builtin_add_overflow(balance, delta, &next))
        return setError(error, Code::Storage,
                        "inventory: the stored balance of \"" + itemId + "\" is out of range");
    // With a balance of 30, taking 50 makes next -20 and is refused; -delta puts the 50 back into
    // the message as a positive number.
    if (next < 0)
        return setError(error, Code::InsufficientBalance,
                        "inventory: cannot " + std::string(op) + " " + std::to_string(-delta) +
                            " of \"" + itemId + "\", the balance is " + std::to_string(balance));
    if (next > kMaxBalance)
        return setError(
            error, Code::Overflow,
            "inventory: the balance of \"" + itemId + "\" would pass the largest amount");
    // A lifetime good may reach 1 but not more. With nothing owned, giving 1 passes, while giving
    // 2 at once is refused with the same AlreadyOwned as a second give.
    const VirtualGood* good = findGood(itemId);
    if (good && good->kind == GoodKind::Lifetime && next > 1)
        return setError(error, Code::AlreadyOwned,
                        "inventory: \"" + itemId + "\" is already owned");
    if (!writeBalance(db, itemId, next, error)) return false;
    if (!commit(tx, what.c_str(), error)) return false;
    post({balanceChange(itemId, next, delta)});
    return true;
}

// Takes the price and adds one piece of the good in a single transaction. Only goods can be
// bought: a currency is a known item, but findGood does not return it, so it ends as UnknownItem.
bool Inventory::buy(const std::string& itemId, InventoryError* error) {
    sqlite3* db = database(error);
    if (!db) return false;
    const VirtualGood* good = findGood(itemId);
    if (!good)
        return setError(error, Code::UnknownItem,
                        "inventory: \"" + itemId + "\" is not a good for sale");
    const std::string what = "buying \"" + itemId + "\"";
    InventoryChange tx(db);
    if (!tx.isOpen()) return storageError(tx.status(), what.c_str(), error);
    long long coins = 0, owned = 0;
    if (!readBalance(db, good->priceItemId, &coins, error)) return false;
    if (!readBalance(db, itemId, &owned, error)) return false;
    // Both balances must be in range before they are used. Together with the price check below
    // this keeps coins - price between 0 and kMaxBalance, so no sum here can overflow.
    if (coins < 0 || coins > kMaxBalance || owned < 0 || owned > kMaxBalance)
        return setError(error, Code::Storage,
                        "inventory: a stored balance for \"" + itemId + "\" is out of range");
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
    // With 70 coins and a price of 50, the line above has stored 20 and this one raises the good
    // from 0 to 1.
    if (!writeBalance(db, itemId, owned + 1, error)) return false;
    if (!commit(tx, what.c_str(), error)) return false;
    std::vector<BalanceChange> changes;
    // A free good changes no currency balance, so its listeners hear only about the good itself.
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
    // Both changes go out in one post, so that listeners hear of the payment first and then of the
    // good, with both balances already stored.
    post(std::move(changes));
    ZLOGI("inventory: bought \"%s\" for %d", itemId.c_str(), good->price);
    return true;
}

// Ids count upwards and are not handed out again after a removal, so an old id cannot remove a
// newer listener.
int Inventory::addListener(Listener listener) {
    int id = m_nextListener++;
    m_listeners[id] = std::move(listener);
    return id;
}

void Inventory::removeListener(int id) {
    // Erasing an id that is not there does nothing, so removing a listener twice is allowed.
    m_listeners.erase(id);
}

// The casts do no checking: balance and added must already fit an int.
BalanceChange Inventory::balanceChange(const std::string& itemId, long long balance,
                                       long long added) const {
    BalanceChange c;
    c.itemId = itemId;
    c.currency = isCurrency(itemId);
    c.balance = static_cast<int>(balance);
    c.amountAdded = static_cast<int>(added);
    return c;
}

// Queues the notices with the scheduler instead of calling the listeners from inside the
// operation. The task keeps this, which stays valid because the instance is never freed, only
// rebuilt in place.
void Inventory::post(std::vector<BalanceChange> changes) {
    ze::Director::getInstance()->getScheduler()->performInMainThread(
        [this, changes = std::move(changes)] {
            // The copy is taken anew for each change, so a listener added during one change is
            // first called for the next. The count test skips a listener that an earlier one has
            // just removed, although it is still in the copy.
            for (const BalanceChange& c : changes) {
                // A copy: a listener may add or remove listeners.
                std::map<int, Listener> listeners = m_listeners;
                for (auto& [id, fn] : listeners)
                    if (fn && m_listeners.count(id)) fn(c);
            }
        });
}

}  // namespace zs
