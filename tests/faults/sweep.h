// The fault sweep: runs one save again and again with the N-th file operation failing, and
// reads what each run leaves in the database.
#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <climits>
#include <functional>
#include <ostream>
#include <stdexcept>

#include "appstate/app_state.h"
#include "store/database.h"
#include "support/fault_vfs.h"
#include "support/test_support.h"

namespace faults {

// Every table's rows in their stored order, each value as its storage class and text, after the
// schema; "<no file>" for a missing file. Rowids are left out: a replaced row is the same row.
QStringList Dump(sqlite3* db);
// Opens the file afresh (rolling back what a hot journal holds, as the next start would), dumps
// it and runs the integrity check ("ok" when sound).
QStringList DumpFile(const QString& path, QString* integrity = nullptr);

// Runs the guarded action with the fault armed.
using Fire = std::function<void(const std::function<void()>&)>;
using Action = std::function<void(const Fire&, testing_support::MessageRecorder&)>;

// How the fault strikes: which operations count and what the N-th does.
struct Variant {
    testing_support::FaultMode mode;
    unsigned ops;
    const char* name;
};
inline const Variant kVariants[] = {
    {testing_support::FaultMode::Once, testing_support::kFaultWrites, "Once"},
    {testing_support::FaultMode::Persist, testing_support::kFaultWrites, "Persist"},
    {testing_support::FaultMode::Crash, testing_support::kFaultWrites, "Crash"},
    // Locks are taken by reads too, so this also fails the reads inside and after a save.
    {testing_support::FaultMode::Once, testing_support::kFaultWrites | testing_support::kFaultLock,
     "LockOnce"},
};

// For gtest's names of the parameterised tests.
inline void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

// What one run left behind.
struct Outcome {
    bool fired = false;
    int counted = 0;
    testing_support::FaultOp op = testing_support::kFaultWrite;
    QStringList messages;  // what the run reported, questions left out
    QStringList live;      // read through the program's own connection after the save
    QStringList disk;      // read afresh from the file (the crash copy for a crash)
    QString integrity;
    QString folder;  // the program folder as the run left it (the crash copy for a crash)
};

// A program folder that each run gets afresh from a template database file.
class Sweep {
  public:
    Sweep();
    // The template: a database made by the store and filled by fill; no call means no file.
    void MakeTemplate(const std::function<void(store::Database&)>& fill);
    // A file of the test's own outside the program folder (a backup to restore, say).
    QString Scratch(const QString& name) const;
    // Opens the program folder's database as the program does (unless there is none) and runs
    // the action; the fault is armed at position n only inside fire.
    Outcome Run(const Action& action, int n, const Variant& variant = kVariants[0]);
    QString WorkFolder() const;

  private:
    void ResetWorkFolder() const;
    QTemporaryDir root_;
    QByteArray template_;
    bool hasTemplate_ = false;
};

}  // namespace faults

namespace faults {

inline QStringList Dump(sqlite3* db) {
    QStringList out;
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master ORDER BY type, name", -1,
                           &st, nullptr) != SQLITE_OK)
        return {QStringLiteral("<unreadable: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)))};
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const QString type =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        const QString name =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        out << type + ' ' + name + ' ' +
                   QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
        if (type == QLatin1String("table")) tables << name;
    }
    if (rc != SQLITE_DONE)
        out << QStringLiteral("<unreadable: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_finalize(st);
    for (const QString& t : tables) {
        const QByteArray sql =
            QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            out << t + QStringLiteral(" <unreadable: %1>")
                           .arg(QString::fromUtf8(sqlite3_errmsg(db)));
            continue;
        }
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList row;
            for (int j = 0; j < sqlite3_column_count(st); ++j) {
                const int kind = sqlite3_column_type(st, j);
                row << QString::number(kind) + ':' +
                           QString::fromUtf8(
                               reinterpret_cast<const char*>(sqlite3_column_text(st, j)));
            }
            out << t + '|' + row.join('|');
        }
        if (rc != SQLITE_DONE)
            out << t + QStringLiteral(" <unreadable: %1>")
                           .arg(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_finalize(st);
    }
    return out;
}

inline QStringList DumpFile(const QString& path, QString* integrity) {
    if (integrity) integrity->clear();
    if (!QFileInfo::exists(path)) return {QStringLiteral("<no file>")};
    sqlite3* db = nullptr;
    const char* vfs = testing_support::FaultVfs::Install().RealName();
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, vfs) !=
        SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        return {QStringLiteral("<cannot open: %1>").arg(why)};
    }
    QStringList out = Dump(db);
    if (integrity) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
            QStringList lines;
            while (sqlite3_step(st) == SQLITE_ROW)
                lines << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            *integrity = lines.join('\n');
        } else {
            *integrity = QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return out;
}

inline Sweep::Sweep() { testing_support::FaultVfs::Install(); }

inline QString Sweep::WorkFolder() const {
    return QDir(root_.path()).filePath(QStringLiteral("work"));
}
inline QString Sweep::Scratch(const QString& name) const {
    return QDir(root_.path()).filePath(name);
}

inline void Sweep::ResetWorkFolder() const {
    QDir(WorkFolder()).removeRecursively();
    QDir().mkpath(WorkFolder());
    if (!hasTemplate_) return;
    QFile f(QDir(WorkFolder()).filePath(QStringLiteral("PD.mdb")));
    if (!f.open(QIODevice::WriteOnly) || f.write(template_) != template_.size())
        throw std::runtime_error("cannot write the template database");
}

inline void Sweep::MakeTemplate(const std::function<void(store::Database&)>& fill) {
    const QString path = Scratch(QStringLiteral("template.mdb"));
    QFile::remove(path);
    {
        store::Database db;
        db.Create(path);
        fill(db);
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the template database");
    template_ = f.readAll();
    hasTemplate_ = true;
}

inline Outcome Sweep::Run(const Action& action, int n, const Variant& variant) {
    using testing_support::FaultMode;
    const FaultMode mode = variant.mode;
    auto& vfs = testing_support::FaultVfs::Install();
    ResetWorkFolder();
    const QString crashCopy = Scratch(QStringLiteral("crash"));
    QDir(crashCopy).removeRecursively();
    vfs.SetCrashCopy(WorkFolder(), crashCopy);
    const QString dbPath = QDir(WorkFolder()).filePath(QStringLiteral("PD.mdb"));
    pd::SetProgramFolder(WorkFolder());
    pd::SetSkinFile(QDir(WorkFolder()).filePath(QStringLiteral("DKW0.SKN")));

    Outcome out;
    {
        store::Database db;
        if (hasTemplate_) {
            db.Open(dbPath);
            pd::SetAppDatabase(&db);
        }
        testing_support::MessageRecorder msgs;
        const Fire fire = [&](const std::function<void()>& f) {
            vfs.Arm(n, mode, variant.ops);
            f();
            vfs.Disarm();
            out.fired = vfs.Fired();
            out.counted = vfs.Counted();
            out.op = vfs.FiredOp();
        };
        action(fire, msgs);
        vfs.Disarm();
        testing_support::ProcessEvents();
        // The messages that report; questions are the action's own business.
        out.messages =
            msgs.Texts(ui::MessageKind::Exclamation) + msgs.Texts(ui::MessageKind::Plain);
        if (hasTemplate_ && mode != FaultMode::Crash) out.live = Dump(db.Handle());
        pd::SetAppDatabase(nullptr);
    }
    out.folder = out.fired && mode == FaultMode::Crash ? crashCopy : WorkFolder();
    out.disk = DumpFile(QDir(out.folder).filePath(QStringLiteral("PD.mdb")), &out.integrity);
    return out;
}

inline const char* OpName(testing_support::FaultOp op) {
    switch (op) {
        case testing_support::kFaultWrite:
            return "write";
        case testing_support::kFaultSync:
            return "sync";
        case testing_support::kFaultDelete:
            return "delete";
        case testing_support::kFaultTruncate:
            return "truncate";
        case testing_support::kFaultLock:
            return "lock";
    }
    return "?";
}

// The first line where two dumps differ, for a short failure text.
inline QString FirstDifference(const QStringList& a, const QStringList& b) {
    for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
        const QString x = i < a.size() ? a[i] : QStringLiteral("<end>");
        const QString y = i < b.size() ? b[i] : QStringLiteral("<end>");
        if (x != y) return QStringLiteral("line %1: %2  vs  %3").arg(i).arg(x, y);
    }
    return QStringLiteral("same");
}

}  // namespace faults
