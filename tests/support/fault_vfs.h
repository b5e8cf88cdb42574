// An SQLite VFS over the default one that counts file operations and fails the N-th.
//
// Install() registers it as the process's default VFS, so every database opened afterwards
// (the store opens with the default) goes through it. Disarmed it only passes calls on.
#pragma once

#include <QString>

struct sqlite3_vfs;

namespace testing_support {

// The kinds of operation counted; a mask of them chooses what an armed VFS counts.
enum FaultOp : unsigned {
    kFaultWrite = 1,
    kFaultSync = 2,
    kFaultDelete = 4,
    kFaultTruncate = 8,
    kFaultLock = 16,
};
inline constexpr unsigned kFaultWrites = kFaultWrite | kFaultSync | kFaultDelete | kFaultTruncate;

enum class FaultMode {
    Once,     // the N-th operation fails with an I/O error, later ones succeed
    Persist,  // the N-th and every later operation fail (the medium went away)
    Crash,    // before the N-th operation the watched folder's files are copied as they stand
              // (what a killed process leaves behind); it and every later operation fail
};

class FaultVfs {
  public:
    // Registers the VFS as the default once and returns it.
    static FaultVfs& Install();

    void Arm(int n, FaultMode mode = FaultMode::Once, unsigned ops = kFaultWrites);
    void Disarm();
    // Operations of the armed kinds seen since Arm.
    int Counted() const { return counted_; }
    bool Fired() const { return fired_; }
    // The kind of the operation that failed first.
    FaultOp FiredOp() const { return firedOp_; }
    // For Crash: the folder whose files are copied, and where to.
    void SetCrashCopy(const QString& folder, const QString& copyTo);
    // The VFS underneath, for connections that must not be counted.
    const char* RealName() const;

    // Called by the shim for each operation of the given kind: the code to return instead of
    // passing the call on, or 0 to pass it on.
    int Check(FaultOp op, int ioerr);

  private:
    FaultVfs() = default;
    void CopyForCrash() const;

    sqlite3_vfs* real_ = nullptr;
    bool armed_ = false;
    bool fired_ = false;
    FaultOp firedOp_ = kFaultWrite;
    int target_ = 0;
    int counted_ = 0;
    FaultMode mode_ = FaultMode::Once;
    unsigned ops_ = 0;
    QString crashFolder_;
    QString crashCopy_;
};

}  // namespace testing_support
