// Creating a new database file: whole or not at all, whenever a write fails.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "store/database.h"

namespace {

// A VFS over the default one that fails the N-th write, sync, truncate or delete.
struct FaultVfs {
    // The state is static because SQLite calls plain functions that receive no FaultVfs, so one
    // instance at a time is the limit.
    static inline sqlite3_vfs* real = nullptr;
    static inline int failAt = 0;  // 0: never
    static inline int count = 0;

    // base must come first: SQLite handles the object as a sqlite3_file, and the casts rely on
    // both having the same address. inner is the real file's handle, in memory of its own.
    struct File {
        sqlite3_file base;
        sqlite3_file* inner;
    };

    // Fails exactly one call and lets the later ones through, so the cleanup after the fault can
    // work. With failAt 3, calls 1 and 2 pass, 3 fails and 4 passes. While failAt is 0 nothing is
    // counted.
    static bool Fails() { return failAt > 0 && ++count == failAt; }
    static sqlite3_file* Inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }

    static int Close(sqlite3_file* f) {
        const int rc = Inner(f)->pMethods->xClose(Inner(f));
        // Open allocated the inner handle, so it is freed here, after the real close has finished
        // with it.
        sqlite3_free(Inner(f));
        return rc;
    }
    static int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return Inner(f)->pMethods->xRead(Inner(f), p, n, o); }
    static int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
        // The fault is reported without touching the file, as if the write had never begun.
        return Fails() ? SQLITE_IOERR_WRITE : Inner(f)->pMethods->xWrite(Inner(f), p, n, o);
    }
    static int Truncate(sqlite3_file* f, sqlite3_int64 s) {
        return Fails() ? SQLITE_IOERR_TRUNCATE : Inner(f)->pMethods->xTruncate(Inner(f), s);
    }
    static int Sync(sqlite3_file* f, int flags) {
        return Fails() ? SQLITE_IOERR_FSYNC : Inner(f)->pMethods->xSync(Inner(f), flags);
    }
    static int FileSize(sqlite3_file* f, sqlite3_int64* s) { return Inner(f)->pMethods->xFileSize(Inner(f), s); }
    static int Lock(sqlite3_file* f, int l) { return Inner(f)->pMethods->xLock(Inner(f), l); }
    static int Unlock(sqlite3_file* f, int l) { return Inner(f)->pMethods->xUnlock(Inner(f), l); }
    static int CheckLock(sqlite3_file* f, int* r) { return Inner(f)->pMethods->xCheckReservedLock(Inner(f), r); }
    static int Control(sqlite3_file* f, int op, void* a) { return Inner(f)->pMethods->xFileControl(Inner(f), op, a); }
    static int SectorSize(sqlite3_file* f) { return Inner(f)->pMethods->xSectorSize(Inner(f)); }
    static int Device(sqlite3_file* f) { return Inner(f)->pMethods->xDeviceCharacteristics(Inner(f)); }

    // The leading 1 is the interface version. It tells SQLite that the shared-memory and
    // memory-mapping entries are absent, so the null pointers at the end are not called.
    static inline const sqlite3_io_methods methods = {1,    Close, Read,      Write,   Truncate,   Sync, FileSize,
                                                      Lock, Unlock, CheckLock, Control, SectorSize, Device,
                                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

    static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
        auto* file = reinterpret_cast<File*>(f);
        // SQLite calls xClose only when pMethods is set. It stays null until the real open
        // succeeds, which is why the failure path below frees the inner handle itself.
        file->base.pMethods = nullptr;
        file->inner = static_cast<sqlite3_file*>(sqlite3_malloc(real->szOsFile));
        const int rc = real->xOpen(real, name, file->inner, flags, out);
        if (rc != SQLITE_OK) {
            sqlite3_free(file->inner);
            return rc;
        }
        file->base.pMethods = &methods;
        return SQLITE_OK;
    }
    static int Delete(sqlite3_vfs*, const char* name, int sync) {
        return Fails() ? SQLITE_IOERR_DELETE : real->xDelete(real, name, sync);
    }
    static int Access(sqlite3_vfs*, const char* n, int f, int* r) { return real->xAccess(real, n, f, r); }
    static int FullPath(sqlite3_vfs*, const char* n, int s, char* o) { return real->xFullPathname(real, n, s, o); }
    static int Random(sqlite3_vfs*, int n, char* o) { return real->xRandomness(real, n, o); }
    static int Sleep(sqlite3_vfs*, int us) { return real->xSleep(real, us); }
    static int Now(sqlite3_vfs*, double* t) { return real->xCurrentTime(real, t); }
    static int LastError(sqlite3_vfs*, int n, char* o) { return real->xGetLastError(real, n, o); }

    sqlite3_vfs vfs{};
    FaultVfs() {
        // Has to be looked up before this VFS is registered: afterwards the default would be this
        // one, and each call would forward to itself without end.
        real = sqlite3_vfs_find(nullptr);
        vfs.iVersion = 1;
        // SQLite allocates this many bytes for each file it opens, so it must be the size of the
        // wrapper and not of the real handle.
        vfs.szOsFile = int(sizeof(File));
        vfs.mxPathname = real->mxPathname;
        vfs.zName = "fault";
        vfs.xOpen = Open;
        vfs.xDelete = Delete;
        vfs.xAccess = Access;
        vfs.xFullPathname = FullPath;
        vfs.xDlOpen = nullptr;
        vfs.xRandomness = Random;
        vfs.xSleep = Sleep;
        vfs.xCurrentTime = Now;
        vfs.xGetLastError = LastError;
        // The 1 makes this the default, so connections opened without naming a VFS pass through
        // it.
        sqlite3_vfs_register(&vfs, 1);
    }
    ~FaultVfs() {
        sqlite3_vfs_unregister(&vfs);
        // Gives the default back to the real VFS, so that later tests in the same process run
        // without faults.
        sqlite3_vfs_register(real, 1);
    }
};

TEST(CreateDatabase, AFailureAtAnyWriteLeavesNoFileAndASuccessAWholeDatabase) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("PD.mdb");
    // Declared outside the loop so that it outlives each round's database, whose file handles
    // point into its method table.
    FaultVfs vfs;
    int failures = 0;
    // Has no end condition: n moves the fault one call further each round, until it lies beyond
    // the last call Create makes. That round succeeds and breaks out.
    for (int n = 1;; ++n) {
        FaultVfs::failAt = n;
        FaultVfs::count = 0;
        store::Database db;
        bool created = true;
        try {
            db.Create(path);
        } catch (const store::Error& e) {
            created = false;
            ++failures;
            EXPECT_TRUE(e.Description().contains(path)) << n;
        }
        // Disarmed before the checks and before db is destroyed, so that the fault hits nothing
        // but Create.
        FaultVfs::failAt = 0;
        if (!created) {
            EXPECT_FALSE(QFile::exists(path)) << "write " << n;
            // Hidden files are listed too, so a leftover journal or temporary file fails the test
            // as well.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList())
                << "write " << n;
            continue;
        }
        EXPECT_EQ(db.TableNames(), QStringList({"SJ", "HD", "JH", "BW", "MM", "JM"}));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({"PD.mdb"}));
        break;
    }
    // Guards against a test that proves nothing: if Create bypassed this VFS, the first round
    // would succeed with no failures at all.
    EXPECT_GT(failures, 3);
}

TEST(CreateDatabase, ReplacesAnEmptyFileButNoOther) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("PD.mdb");
    QFile empty(path);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    store::Database db;
    db.Create(path);
    EXPECT_EQ(db.TableNames().size(), 6);

    // The file now has content, so a second Create must throw. If it returns instead, FAIL ends
    // the test.
    store::Database again;
    try {
        again.Create(path);
        FAIL() << "a database was overwritten";
    } catch (const store::Error& e) {
        EXPECT_TRUE(e.Description().contains("已存在")) << e.Description().toStdString();
    }
    // Asks through the first connection, which is still open, whether its tables survived the
    // refused attempt.
    EXPECT_EQ(db.TableNames().size(), 6);
}

}  // namespace
