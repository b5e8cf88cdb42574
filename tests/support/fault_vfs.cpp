/*
 * Puts a layer between SQLite and its default VFS that can refuse a chosen file operation.
 * Install() copies the default VFS, swaps in the functions defined here and registers the copy, so
 * it has to run before the rest is used. Open() sets up a real file behind each shim file, and the
 * file methods forward to it. Write, Truncate, Sync, Lock and Delete first ask Check(), which
 * decides from the state Arm() left in the one shared FaultVfs whether the call goes on or returns
 * an error.
 */
#include "fault_vfs.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace testing_support {
namespace {

// The shim's file: our methods in front, the real file right behind it in the same block.
struct FaultFile {
    // Must stay the first member: SQLite only knows a sqlite3_file*, and the casts to FaultFile
    // rely on both having the same address.
    sqlite3_file base;
    sqlite3_file* real;
};

// The real VFS is also passed as the first argument of its own methods, since they expect their
// own structure and not the shim's.
sqlite3_vfs* Real(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }
sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->real; }
FaultVfs& Vfs();

int Close(sqlite3_file* f) {
    sqlite3_file* r = Real(f);
    const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    f->pMethods = nullptr;
    return rc;
}
int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    return Real(f)->pMethods->xRead(Real(f), buf, n, off);
}
int Write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    // A refused write returns before the real file is touched, so none of its bytes arrive.
    if (int rc = Vfs().Check(kFaultWrite, SQLITE_IOERR_WRITE)) return rc;
    return Real(f)->pMethods->xWrite(Real(f), buf, n, off);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    if (int rc = Vfs().Check(kFaultTruncate, SQLITE_IOERR_TRUNCATE)) return rc;
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
    if (int rc = Vfs().Check(kFaultSync, SQLITE_IOERR_FSYNC)) return rc;
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
    // Counted only when Arm() is given kFaultLock: the default mask is 1+2+4+8 = 15, and 15 & 16
    // is 0. ShmLock is forwarded without a check.
    if (int rc = Vfs().Check(kFaultLock, SQLITE_IOERR_LOCK)) return rc;
    return Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
    return Real(f)->pMethods->xFetch(Real(f), off, n, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
    return Real(f)->pMethods->xUnfetch(Real(f), off, p);
}

// The entries are positional and must keep the order of SQLite's structure; version 3 is what
// includes the shared-memory and Fetch/Unfetch methods.
const sqlite3_io_methods kMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* ff = reinterpret_cast<FaultFile*>(f);
    // SQLite allocates szOsFile bytes, which Install() enlarged to hold both structures. With
    // 8-byte pointers FaultFile takes 16 bytes, so the real file starts at offset 16.
    ff->real = reinterpret_cast<sqlite3_file*>(ff + 1);
    const int rc = Real(vfs)->xOpen(Real(vfs), name, ff->real, flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, also after a failed open.
    f->pMethods = ff->real->pMethods ? &kMethods : nullptr;
    return rc;
}
int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    // On a refusal the file stays on disk. For a rollback journal in delete mode this means the
    // transaction has not been committed.
    if (int rc = Vfs().Check(kFaultDelete, SQLITE_IOERR_DELETE)) return rc;
    return Real(vfs)->xDelete(Real(vfs), name, syncDir);
}
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return Real(vfs)->xAccess(Real(vfs), name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
    return Real(vfs)->xFullPathname(Real(vfs), name, n, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) { return Real(vfs)->xDlOpen(Real(vfs), name); }
void DlError(sqlite3_vfs* vfs, int n, char* out) { Real(vfs)->xDlError(Real(vfs), n, out); }
void (*DlSym(sqlite3_vfs* vfs, void* h, const char* sym))(void) {
    return Real(vfs)->xDlSym(Real(vfs), h, sym);
}
void DlClose(sqlite3_vfs* vfs, void* h) { Real(vfs)->xDlClose(Real(vfs), h); }
int Randomness(sqlite3_vfs* vfs, int n, char* out) {
    return Real(vfs)->xRandomness(Real(vfs), n, out);
}
int Sleep(sqlite3_vfs* vfs, int us) { return Real(vfs)->xSleep(Real(vfs), us); }
int CurrentTime(sqlite3_vfs* vfs, double* out) { return Real(vfs)->xCurrentTime(Real(vfs), out); }
int GetLastError(sqlite3_vfs* vfs, int n, char* out) {
    return Real(vfs)->xGetLastError(Real(vfs), n, out);
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    return Real(vfs)->xCurrentTimeInt64(Real(vfs), out);
}
int SetSystemCall(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr p) {
    return Real(vfs)->xSetSystemCall(Real(vfs), name, p);
}
sqlite3_syscall_ptr GetSystemCall(sqlite3_vfs* vfs, const char* name) {
    return Real(vfs)->xGetSystemCall(Real(vfs), name);
}
const char* NextSystemCall(sqlite3_vfs* vfs, const char* name) {
    return Real(vfs)->xNextSystemCall(Real(vfs), name);
}

// Null until Install() sets it; Vfs() dereferences it unchecked.
FaultVfs* g_vfs = nullptr;
FaultVfs& Vfs() { return *g_vfs; }

}  // namespace

FaultVfs& FaultVfs::Install() {
    if (g_vfs) return *g_vfs;
    if (sqlite3_initialize() != SQLITE_OK) throw std::runtime_error("sqlite3_initialize failed");
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    // The shim fills in the system-call methods, which exist only from version 3 of the structure.
    if (!real || real->iVersion < 3) throw std::runtime_error("no default VFS of version 3");
    // Static because SQLite keeps the pointer after registration instead of copying the structure.
    static sqlite3_vfs shim;
    // The copy carries over what is not replaced below, such as the version and the maximum path
    // length.
    shim = *real;
    shim.szOsFile = int(sizeof(FaultFile)) + real->szOsFile;
    shim.pNext = nullptr;
    shim.zName = "qinghe-fault";
    // Only the copy's pAppData is overwritten; the real VFS keeps its own.
    shim.pAppData = real;
    shim.xOpen = Open;
    shim.xDelete = Delete;
    shim.xAccess = Access;
    shim.xFullPathname = FullPathname;
    shim.xDlOpen = DlOpen;
    shim.xDlError = DlError;
    shim.xDlSym = DlSym;
    shim.xDlClose = DlClose;
    shim.xRandomness = Randomness;
    shim.xSleep = Sleep;
    shim.xCurrentTime = CurrentTime;
    shim.xGetLastError = GetLastError;
    shim.xCurrentTimeInt64 = CurrentTimeInt64;
    shim.xSetSystemCall = SetSystemCall;
    shim.xGetSystemCall = GetSystemCall;
    shim.xNextSystemCall = NextSystemCall;
    static FaultVfs vfs;
    vfs.real_ = real;
    g_vfs = &vfs;
    // The 1 makes the shim the default. The real VFS stays registered and can still be opened by
    // its name.
    if (sqlite3_vfs_register(&shim, 1) != SQLITE_OK)
        throw std::runtime_error("cannot register the fault VFS");
    return vfs;
}

// Restarts the count, with n counted from 1. A large n never reached gives a dry run whose
// Counted() tells how many operations there are to fail. firedOp_ is not reset, so FiredOp() has
// meaning only once Fired() is true.
void FaultVfs::Arm(int n, FaultMode mode, unsigned ops) {
    armed_ = true;
    fired_ = false;
    target_ = n;
    counted_ = 0;
    mode_ = mode;
    ops_ = ops;
}

// Leaves the counters alone, so Counted(), Fired() and FiredOp() can still be read afterwards.
void FaultVfs::Disarm() { armed_ = false; }

// Needed before a Crash fault fires. The target is deleted and rebuilt for each copy, so it must
// be a separate folder with nothing worth keeping.
void FaultVfs::SetCrashCopy(const QString& folder, const QString& copyTo) {
    crashFolder_ = folder;
    crashCopy_ = copyTo;
}

const char* FaultVfs::RealName() const { return real_->zName; }

// With n = 3 and the default mask, the sequence write, lock, sync, write counts 1, skips the lock,
// counts 2, then fires on the second write.
int FaultVfs::Check(FaultOp op, int ioerr) {
    if (!armed_ || !(ops_ & op)) return 0;
    ++counted_;
    // Operations after the fault are still counted, whichever mode decides their result.
    if (fired_) return mode_ == FaultMode::Once ? 0 : ioerr;
    if (counted_ < target_) return 0;
    fired_ = true;
    firedOp_ = op;
    // Copied before the error is returned and without running the operation, so the copy lacks its
    // effect.
    if (mode_ == FaultMode::Crash) CopyForCrash();
    return ioerr;
}

// The files as a killed process leaves them: what was written is in the files (the system
// keeps it), nothing after this point is.
void FaultVfs::CopyForCrash() const {
    // QFile::copy does not overwrite, so leftovers of an earlier copy would otherwise survive.
    QDir(crashCopy_).removeRecursively();
    QDir().mkpath(crashCopy_);
    const QDir from(crashFolder_);
    // Only files directly in the folder are copied, hidden ones included; subfolders are left out.
    for (const QString& name : from.entryList(QDir::Files | QDir::Hidden))
        QFile::copy(from.filePath(name), QDir(crashCopy_).filePath(name));
}

}  // namespace testing_support
