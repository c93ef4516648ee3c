/*
 * Lets a test make SQLite's disk writes fail and recover at will. Each file SQLite opens is a
 * small wrapper with the real file stored behind it in the same allocation; its method table
 * forwards to the real one and consults a shared flag before writing or growing the WAL index. The
 * flag and the base VFS pointer are static, so only one instance should exist at a time. Create it
 * before opening the database and close the database before destroying it.
 */
#pragma once
// A disk that fills up on demand: an SQLite VFS over the default one, registered as the default
// for its lifetime, whose writes fail with SQLITE_FULL ("database or disk is full") while
// setFull(true) holds (and the WAL index cannot grow, "disk I/O error"). Databases opened while
// it exists go through it.

#include <sqlite3.h>

#include <atomic>

namespace gt {

class FullDiskVfs {
  public:
    FullDiskVfs() {
        // A null name asks for the current default. This must happen before the registration
        // below, which makes m_vfs the default; afterwards the wrapper would find itself.
        s_base = sqlite3_vfs_find(nullptr);
        // Copying the structure keeps the default's other entries, such as deleting files or
        // reading the time, so only opening needs a replacement.
        m_vfs = *s_base;
        m_vfs.zName = "zestoria-full-disk";
        // SQLite allocates szOsFile bytes for each file, so the size must cover both the wrapper
        // and the real file placed after it.
        m_vfs.szOsFile = static_cast<int>(sizeof(File)) + s_base->szOsFile;
        m_vfs.xOpen = &FullDiskVfs::open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~FullDiskVfs() {
        sqlite3_vfs_unregister(&m_vfs);
        // The flag is static and would otherwise leave the disk full for the next instance.
        s_full = false;
    }
    // SQLite keeps the address of m_vfs while it is registered, so the object must not be copied.
    FullDiskVfs(const FullDiskVfs&) = delete;
    FullDiskVfs& operator=(const FullDiskVfs&) = delete;

    static void setFull(bool full) { s_full = full; }

  private:
    struct File {
        // This must stay the first member, because SQLite passes sqlite3_file pointers that are
        // cast back to File.
        sqlite3_file base;
        sqlite3_file* real;  // the default VFS's file, right after this struct
    };
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        auto* file = reinterpret_cast<File*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        // SQLite calls xClose only when pMethods is set, so it stays null until the real file has
        // methods to forward to.
        file->base.pMethods = nullptr;
        int rc = s_base->xOpen(s_base, name, file->real, flags, outFlags);
        if (file->real->pMethods) {
            // The table is built once and shared by later files. That works because each wrapper
            // looks up the real file's own methods when it is called.
            static sqlite3_io_methods methods = wrap(file->real->pMethods);
            file->base.pMethods = &methods;
        }
        return rc;
    }

    // Every method forwards to the real file; writes fail while the disk is full.
    static sqlite3_io_methods wrap(const sqlite3_io_methods* m) {
        // Starting from a copy keeps iVersion, which tells SQLite which entries it may use.
        sqlite3_io_methods w = *m;
        w.xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); };
        w.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
            return real(f)->pMethods->xRead(real(f), b, n, o);
        };
        w.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
            // The check comes first, so a refused write leaves the real file unchanged.
            if (s_full) return SQLITE_FULL;
            return real(f)->pMethods->xWrite(real(f), b, n, o);
        };
        w.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            return real(f)->pMethods->xTruncate(real(f), size);
        };
        w.xSync = [](sqlite3_file* f, int flags) {
            return real(f)->pMethods->xSync(real(f), flags);
        };
        w.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            return real(f)->pMethods->xFileSize(real(f), size);
        };
        w.xLock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); };
        w.xUnlock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); };
        w.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return real(f)->pMethods->xCheckReservedLock(real(f), out);
        };
        w.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return real(f)->pMethods->xFileControl(real(f), op, arg);
        };
        w.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
        w.xDeviceCharacteristics = [](sqlite3_file* f) {
            return real(f)->pMethods->xDeviceCharacteristics(real(f));
        };
        // The shared-memory methods exist from version 2 of the table, the fetch methods below
        // from version 3.
        if (m->iVersion >= 2) {
            w.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
                // Only a call that may create a missing region fails; with extend at 0, existing
                // regions can still be mapped.
                if (s_full && extend) return SQLITE_IOERR_SHMSIZE;  // no room for the index
                return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
            };
            w.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
                return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
            };
            w.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
            w.xShmUnmap = [](sqlite3_file* f, int del) {
                return real(f)->pMethods->xShmUnmap(real(f), del);
            };
        }
        if (m->iVersion >= 3) {
            w.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
                return real(f)->pMethods->xFetch(real(f), o, n, out);
            };
            w.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) {
                return real(f)->pMethods->xUnfetch(real(f), o, p);
            };
        }
        return w;
    }

    static inline sqlite3_vfs* s_base = nullptr;
    // Atomic, so the flag can be switched while another thread is writing.
    static inline std::atomic<bool> s_full{false};
    sqlite3_vfs m_vfs{};
};

}  // namespace gt
