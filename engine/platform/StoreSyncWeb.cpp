// The save's folder in the browser: IndexedDB behind Emscripten's file system. The page mounts
// it and loads it before main (web/zestoria-page.js); this side starts the syncs back. A sync is
// asked for from SQLite's commit hook, which runs just before the commit lands, so it starts
// once the running call into the game has returned (a microtask): by then the transaction is
// in the files. Syncs never overlap: one asked for while another runs follows it.

#ifdef __EMSCRIPTEN__

#include "engine/platform/StoreSyncWeb.h"

#include <emscripten.h>
#include <sqlite3.h>

#include "engine/base/Log.h"

namespace ze {

namespace {

EM_JS(int, zw_store_usable, (), {
    var s = Module['zestoriaStore'];
    return s && s.usable ? 1 : 0;
});

EM_JS(void, zw_store_sync, (), {
    var s = Module['zestoriaStore'];
    if (!s || !s.usable) return;
    if (s.running) {
        s.again = true;
        return;
    }
    s.running = true;
    var settle;
    window['zestoriaSynced'] = new Promise(function(resolve) { settle = resolve; });
    function run() {
        s.again = false;
        s.started = (s.started || 0) + 1;
        FS.syncfs(
            false, function(err) {
                if (err) {
                    s.failures = (s.failures || 0) + 1;
                    if (s.onFailure) s.onFailure(err);
                } else {
                    s.synced = (s.synced || 0) + 1;
                }
                if (s.again) {
                    run();
                    return;
                }
                s.running = false;
                settle(!err);
            });
    }
    Promise.resolve().then(run);
});

int onCommit(void*) {
    zw_store_sync();
    return 0;  // the commit goes on
}

}  // namespace

bool storeSyncUsable(const char** why) {
    if (zw_store_usable()) return true;
    if (why) *why = "the browser's storage (IndexedDB) cannot be used";
    return false;
}

void storeSyncAttach(sqlite3* db) {
    if (!db) return;
    sqlite3_commit_hook(db, onCommit, nullptr);
}

void storeSyncNow() {
    zw_store_sync();
}

}  // namespace ze

#endif  // __EMSCRIPTEN__
