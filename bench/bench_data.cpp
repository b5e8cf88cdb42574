/*
 * Generates planner databases with fixed, repeatable contents, and supplies the start-up and small
 * SQLite helpers that benchmark programs share. A size label is resolved to a day and block count,
 * from which the file path is built; only when that file is absent are the tables filled, inside
 * one transaction. Every value comes from loop indexes, with no random source or current date, so
 * the same size gives the same rows on each machine. SQLite errors during generation abort the
 * process.
 */
#include "bench_data.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTime>
#include <cstdio>
#include <cstdlib>

#include "store/database.h"

namespace bench_data {

namespace {

// Pass a null db when the failure did not come from SQLite, as the rename does; the message then
// ends without an SQLite error text.
[[noreturn]] void Die(const char* what, sqlite3* db) {
    std::fprintf(stderr, "bench data: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
    std::abort();
}

void Ok(int rc, sqlite3* db, const char* what) {
    // Prepare and exec report SQLITE_OK, while a finished INSERT step reports SQLITE_DONE, so one
    // check serves them all.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) Die(what, db);
}

// One prepared INSERT reused for many rows: bind by 1-based position, then Run. It must be
// destroyed before its connection closes, which the block scopes in Fill ensure.
class Insert {
public:
    Insert(sqlite3* db, const char* sql) : db_(db) {
        Ok(sqlite3_prepare_v2(db, sql, -1, &st_, nullptr), db, sql);
    }
    ~Insert() { sqlite3_finalize(st_); }
    Insert& Text(int at, const QString& s) {
        const QByteArray u = s.toUtf8();
        // The UTF-8 bytes die when this function returns, so SQLite has to take its own copy.
        sqlite3_bind_text(st_, at, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert& Int(int at, qint64 v) {
        sqlite3_bind_int64(st_, at, v);
        return *this;
    }
    void Run() {
        Ok(sqlite3_step(st_), db_, "insert");
        // Reset makes the statement ready for the next row but keeps the old bindings, so callers
        // bind every parameter again each time.
        sqlite3_reset(st_);
    }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

const QString kCategories[6] = {
    QStringLiteral("1-工作"), QStringLiteral("2-学习"), QStringLiteral("3-运动"),
    QStringLiteral("4-社交"), QStringLiteral("5-娱乐"), QStringLiteral("6-休息"),
};

QString Day(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
QString Clock(int minutes) {
    // Minute 1440 would wrap round to 00:00:00, so the last block's end is held at 23:59:00.
    return QTime(0, 0).addSecs(qMin(minutes, 24 * 60 - 1) * 60).toString(QStringLiteral("HH:mm:ss"));
}
// HD and JH both take their names from here, so each plan's HDMC matches an activity row.
QString ActivityName(int i) { return QStringLiteral("活动%1").arg(i + 1, 2, 10, QLatin1Char('0')); }

void Fill(sqlite3* db, const Size& s) {
    const QStringList blocks = BlockNumbers(s);
    {
        Insert sj(db, "INSERT INTO SJ (SJKH, SJKM, SJ0, SJ1) VALUES (?, ?, ?, ?)");
        for (int b = 0; b < s.blocks; ++b)
            sj.Text(1, blocks[b])
                .Text(2, QStringLiteral("时段%1").arg(b + 1))
                .Text(3, Clock(b * 1440 / s.blocks))
                .Text(4, Clock((b + 1) * 1440 / s.blocks))
                .Run();
    }
    {
        Insert hd(db, "INSERT INTO HD (HDBH, HDMC, HDLB, SFWC, FRGB) VALUES (?, ?, ?, 0, ?)");
        for (int i = 0; i < kActivities; ++i)
            hd.Text(1, QStringLiteral("A%1").arg(i + 1, 3, 10, QLatin1Char('0')))
                .Text(2, ActivityName(i))
                .Text(3, kCategories[i % 6])
                .Int(4, qint64(0x0000FFu << (8 * (i % 3))))
                .Run();
    }
    {
        Insert jh(db, "INSERT INTO JH (RQ, SJKH, HDMC, HDYQ, ZYDJ) VALUES (?, ?, ?, ?, ?)");
        for (int d = 0; d < s.days; ++d) {
            const QString day = Day(FirstDay().addDays(d));
            for (int b = 0; b < s.blocks; ++b) {
                // 13 shares no factor with 60, so any 60 consecutive blocks of a day use 60
                // different activities. Day 1, block index 2 gives 7 + 26 = 33, named 活动34.
                const int a = (d * 7 + b * 13) % kActivities;
                jh.Text(1, day)
                    .Text(2, blocks[b])
                    .Text(3, ActivityName(a))
                    .Text(4, (d + b) % 3 ? QStringLiteral("要求%1").arg(b) : QString(""))
                    .Int(5, (d + b) % 5)
                    .Run();
            }
        }
    }
    {
        Insert bw(db, "INSERT INTO BW (RQ, Memo) VALUES (?, ?)");
        for (int d = 0; d < s.days; d += 3)
            bw.Text(1, Day(FirstDay().addDays(d))).Text(2, QStringLiteral("备忘%1").arg(d)).Run();
        Insert mm(db, "INSERT INTO MM (KSRQ, JSRQ, MM) VALUES (?, ?, ?)");
        // The last week may end after the last day: with 30 days it starts at day offset 28 and
        // ends at 34.
        for (int d = 0; d < s.days; d += 7)
            mm.Text(1, Day(FirstDay().addDays(d)))
                .Text(2, Day(FirstDay().addDays(d + 6)))
                .Text(3, QStringLiteral("第%1周").arg(d / 7 + 1))
                .Run();
    }
}

}  // namespace

const std::vector<Size>& AllSizes() {
    // Built once and kept for the process, so references returned by SizeOf stay valid.
    static const std::vector<Size> sizes = {
        {QStringLiteral("1m-50b"), 30, 50},    {QStringLiteral("1m-500b"), 30, 500},
        {QStringLiteral("1y-50b"), 365, 50},   {QStringLiteral("1y-500b"), 365, 500},
        {QStringLiteral("10y-50b"), 3650, 50}, {QStringLiteral("10y-500b"), 3650, 500},
    };
    return sizes;
}

const Size& SizeOf(const QString& label) {
    for (const Size& s : AllSizes())
        if (s.label == label) return s;
    std::fprintf(stderr, "bench data: no size %s\n", qPrintable(label));
    std::abort();
}

QDate FirstDay() { return QDate(2015, 1, 1); }

QStringList BlockNumbers(const Size& s) {
    QStringList out;
    for (int b = 1; b <= s.blocks; ++b) out << QString::number(b);
    return out;
}

QString Folder() {
    const QByteArray env = qgetenv("QINGHE_BENCH_DATA");
    return env.isEmpty() ? QStringLiteral(QINGHE_BENCH_DATA_DIR) : QString::fromLocal8Bit(env);
}

QString Ensure(const Size& s) {
    QDir().mkpath(Folder());
    const QString path = QDir(Folder()).filePath(QStringLiteral("PD-%1.mdb").arg(s.label));
    // Only existence is tested, so after a change to Fill the old files must be deleted to be made
    // again.
    if (QFile::exists(path)) return path;
    // Built under another name and renamed when complete, so an interrupted run leaves no
    // half-made file behind to be reused.
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    {
        store::Database db;
        db.Create(part);
        sqlite3* h = db.Handle();
        // One transaction spares a commit per row; the largest size has 1,825,000 plans.
        Ok(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h, "begin");
        Fill(h, s);
        Ok(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h, "commit");
    }
    // The inner block has already destroyed the database object here. QFile::rename does not
    // overwrite, so an existing target also ends in Die.
    if (!QFile::rename(part, path)) Die("rename", nullptr);
    return path;
}

}  // namespace bench_data

#include <benchmark/benchmark.h>

#include <QApplication>

int bench_data::BenchMain(int argc, char** argv) {
    // Qt reads the platform when the application object is constructed, so this must come first.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Qt and the benchmark library have each removed the options they know, so whatever remains is
    // a mistyped argument.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

namespace bench_data {
void BindUtf8(sqlite3_stmt* st, int at, const QByteArray& utf8) {
    sqlite3_bind_text(st, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

QString ColumnText(sqlite3_stmt* st, int col) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                             sqlite3_column_bytes(st, col));
}
}  // namespace bench_data
