// The restore of a backup file into a small planner. Oracle: the file is refused and the
// database is as it was, or it is accepted and every table holds only values of its fields'
// kinds (no Null, whole numbers in range, dates and times in the stored forms, texts within
// their widths), and the skin setting is untouched.
#include <sqlite3.h>

#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTime>
#include <optional>

#include "faults/sweep.h"
#include "fuzz_support.h"
#include "reports/backup_window.h"

namespace {

// The bytes of a filled planner database, made once. Each input starts from a fresh copy, so no
// input sees what an earlier one changed.
QByteArray g_template;
// Judge looks for this at the start of the message, and for kRefused at the end, so other text may
// stand on the far side of each.
const QString kRestored = QStringLiteral("恢复已正确完成");
const QString kRefused = QStringLiteral("数据未能正确恢复！");

QString Text(sqlite3_stmt* st, int j) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, j)));
}

// The first value that is not of its field's kind, or an empty text.
QString BadValue(sqlite3* db, const QString& table) {
    // The declared types come in column order, the same order SELECT * uses, so types[j] describes
    // column j of each row read below.
    QStringList types;
    sqlite3_stmt* st = nullptr;
    // SQLite cannot bind a table name as a parameter, so it is put into the text; Judge passes
    // fixed names only.
    sqlite3_prepare_v2(db, QStringLiteral("PRAGMA table_info(%1)").arg(table).toUtf8(), -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) types << Text(st, 2).toUpper();
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, QStringLiteral("SELECT * FROM %1").arg(table).toUtf8(), -1, &st,
                       nullptr);
    // Captures the width: TEXT(50) gives 50. A text type declared without a width has no limit
    // here.
    static const QRegularExpression textWidth(QStringLiteral("^TEXT\\((\\d+)\\)"));
    // Accepts a date, a time, or a date and a time with one space between. The pattern checks only
    // the shape; the Qt parsers below turn down a date such as 2023-02-30.
    static const QRegularExpression dateTime(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2}|\\d{2}:\\d{2}:\\d{2}|\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2})$"));
    QString bad;
    while (bad.isEmpty() && sqlite3_step(st) == SQLITE_ROW) {
        for (int j = 0; j < types.size() && bad.isEmpty(); ++j) {
            // Must be read before Text, because sqlite3_column_text may convert the value, and its
            // type is undefined after that.
            const int kind = sqlite3_column_type(st, j);
            const QString t = types[j];
            const QString v = Text(st, j);
            const QString where = QStringLiteral("%1.%2 = %3 (storage %4)")
                                      .arg(table)
                                      .arg(j)
                                      .arg(v.left(40))
                                      .arg(kind);
            if (kind == SQLITE_NULL) {
                bad = "Null in " + where;
            } else if (t.startsWith("SHORT") || t.startsWith("LONG")) {
                const qint64 n = sqlite3_column_int64(st, j);
                // The lower bound is -lim - 1, which gives -32768 to 32767 for SHORT and
                // -2147483648 to 2147483647 for LONG.
                const qint64 lim = t.startsWith("SHORT") ? 32767 : 2147483647;
                if (kind != SQLITE_INTEGER || n > lim || n < -lim - 1)
                    bad = "not a whole number in range: " + where;
            } else if (t.startsWith("DATETIME")) {
                // Of the three accepted forms only a time has 8 characters; the other two start
                // with a 10-character date.
                const bool valid =
                    kind == SQLITE_TEXT && dateTime.match(v).hasMatch() &&
                    (v.size() == 8 ? QTime::fromString(v, "HH:mm:ss").isValid()
                                   : QDate::fromString(v.left(10), "yyyy-MM-dd").isValid());
                if (!valid) bad = "not a stored date or time: " + where;
            } else if (kind != SQLITE_TEXT) {
                bad = "not a text: " + where;
            } else if (const auto m = textWidth.match(t);
                       m.hasMatch() && v.size() > m.captured(1).toInt()) {
                bad = "longer than its width: " + where;
            }
        }
    }
    sqlite3_finalize(st);
    return bad;
}

// The oracle: refused and unchanged, or accepted with sound values and JM as it was.
std::optional<fuzz::Finding> Judge(sqlite3* db, const QStringList& shown, const QStringList& before,
                                   const QStringList& after) {
    // One restore must show exactly one message; silence or a second message is itself a finding.
    if (shown.size() != 1) return fuzz::Finding{"message-count", shown.join(" | ")};
    if (shown[0].startsWith(kRestored)) {
        // JM is left out here because a restore must not touch it; its rows are compared with the
        // earlier dump instead.
        for (const char* table : {"SJ", "HD", "JH", "BW", "MM"})
            if (const QString bad = BadValue(db, table); !bad.isEmpty())
                return fuzz::Finding{"stored-bad-value", bad};
        const QRegularExpression skinRows(QStringLiteral("^JM\\|"));
        if (after.filter(skinRows) != before.filter(skinRows))
            return fuzz::Finding{"skin-setting-changed", after.filter(skinRows).join(" | ")};
        return std::nullopt;
    }
    if (shown[0].endsWith(kRefused)) {
        // A refusal must leave every dumped row as it was, so a restore that stops half way is
        // caught here.
        if (after != before)
            return fuzz::Finding{"refused-but-changed", faults::FirstDifference(after, before)};
        return std::nullopt;
    }
    // A message that is neither of the two known outcomes is reported with its text.
    return fuzz::Finding{"neither-restored-nor-refused", shown[0]};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Init(argc, argv);
    const QString path = fuzz::Scratch("template.mdb");
    {
        // The inner block destroys the database object before the file's bytes are read into
        // g_template.
        store::Database db;
        db.Create(path);
        fuzz::FillPlanner(db);
    }
    g_template = fuzz::ReadFile(path);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString backup = fuzz::Scratch("fuzz.DKW");
    static const QString dbPath = fuzz::Scratch("PD.mdb");
    fuzz::WriteFile(backup, data, size);
    // The fresh copy has to be in place before Open, and it overwrites what the previous input
    // left.
    fuzz::WriteFile(dbPath, reinterpret_cast<const uint8_t*>(g_template.constData()),
                    size_t(g_template.size()));
    store::Database db;
    db.Open(dbPath);
    pd::SetAppDatabase(&db);
    // Taken before the window exists, so it shows the state that a refusal has to preserve.
    const QStringList before = faults::Dump(db.Handle());
    // Set up before the window, so that it is there for any message the restore shows.
    testing_support::MessageRecorder msgs;
    {
        // The click runs the restore to its end before it returns, and the window is gone before
        // the second dump is taken.
        FormDRDC w;
        w.Activate();
        w.Txt3->setText(backup);
        w.CmdI->click();
    }
    const std::optional<fuzz::Finding> finding =
        Judge(db.Handle(), msgs.Texts(), before, faults::Dump(db.Handle()));
    // db is local to this call, so the program-wide pointer is cleared before it would dangle.
    pd::SetAppDatabase(nullptr);
    return finding ? fuzz::Report(*finding, data, size) : 0;
}
