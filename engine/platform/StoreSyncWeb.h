#pragma once
// Browser builds only: the save's folder is a file system the page keeps in IndexedDB (mounted
// and loaded before main). Files written there live in memory until a sync copies them to
// IndexedDB; the store starts one at once after every committed transaction, and the page
// starts one when it is hidden or left. The page's promise `window.zestoriaSynced` settles when
// the last sync started has finished (true when it landed).

struct sqlite3;

namespace ze {

// Whether the page could load its storage (false: private mode, no IndexedDB, a failed load);
// *why says what failed. The store then runs in memory and says once that progress is not kept.
bool storeSyncUsable(const char** why);
// Syncs after every transaction committed on `db` (the store's connection; the services sharing
// it commit through it too).
void storeSyncAttach(sqlite3* db);
// Starts a sync now (a running one is followed by one more).
void storeSyncNow();

}  // namespace ze
