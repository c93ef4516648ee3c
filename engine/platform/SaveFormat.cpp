/*
 * Describes the save database as data, in the form sql::migrate() works with: a creating statement
 * and a history of column lists per table. It is built once, on the first call of format(), and
 * shared afterwards.
 */
#include "engine/platform/SaveFormat.h"

namespace ze::save {

namespace {

// Each column list must name exactly the columns its SQL creates. Otherwise a freshly created
// table would count as a mismatch at the next check and be set aside.
sql::FileFormat makeFormat() {
    sql::FileFormat f;
    f.version = kVersion;
    f.tables.push_back(
        {"kv",
         "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, type TEXT, value TEXT)",
         {{1, {"key", "type", "value"}, ""}}});
    f.tables.push_back(
        {"inventory_items",
         "CREATE TABLE IF NOT EXISTS inventory_items("
         "item_id TEXT PRIMARY KEY, kind TEXT NOT NULL, name TEXT NOT NULL, "
         "description TEXT NOT NULL, price INTEGER NOT NULL DEFAULT 0, "
         "price_item TEXT NOT NULL DEFAULT '', category TEXT NOT NULL DEFAULT '')",
         {{1, {"item_id", "kind", "name", "description", "price", "price_item", "category"}, ""}}});
    f.tables.push_back({"inventory_balances",
                        "CREATE TABLE IF NOT EXISTS inventory_balances("
                        "item_id TEXT PRIMARY KEY, balance INTEGER NOT NULL CHECK(balance >= 0))",
                        {{1, {"item_id", "balance"}, ""}}});
    // AUTOINCREMENT keeps the ids of deleted rows from being used again.
    f.tables.push_back(
        {"analytics_events",
         "CREATE TABLE IF NOT EXISTS analytics_events(id INTEGER PRIMARY KEY AUTOINCREMENT, "
         "clock_ms INTEGER NOT NULL, time TEXT NOT NULL, event TEXT NOT NULL, args TEXT NOT "
         "NULL)",
         {{1, {"id", "clock_ms", "time", "event", "args"}, ""}}});
    return f;
}

}  // namespace

const sql::FileFormat& format() {
    static const sql::FileFormat f = makeFormat();
    return f;
}

}  // namespace ze::save
