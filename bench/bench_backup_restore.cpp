// The backup window's two buttons on 100,000 records over the five planning tables, each beside
// the same work done with bare SQLite and Qt:
//   backup  - FormDRDC's backup handler writing the .DKW, against reading every row with sqlite3
//             and writing a compact file of the same content (dates in the same general form)
//             through QSaveFile;
//   restore - FormDRDC's restore handler reading that .DKW back, against parsing the compact file
//             and inserting every row with one prepared INSERT per table in one transaction.
// Both restores replace the same tables of one database, so each leaves it as the other found it.
//
// Run with --benchmark_enable_random_interleaving=true --benchmark_repetitions=7.
// Peak memory of one operation in a process of its own: --peak=backup|restore|floor-backup|
// floor-restore|none (none: the process after the data is made, without the operation). With
// QINGHE_BENCH_DIR set, the data and both files are made once in that folder and reused, so a
// restore's peak does not include the backup that wrote its file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "appstate/app_state.h"
#include "components/messages.h"
#include "reports/backup_window.h"
#include "store/database.h"

namespace {

constexpr int kBlocks = 50;
constexpr int kActivities = 450;
constexpr int kMemos = 3650;
constexpr int kWeekNames = 520;
constexpr int kPlans = 100000 - kBlocks - kActivities - kMemos - kWeekNames;
constexpr int kRecords = kBlocks + kActivities + kPlans + kMemos + kWeekNames;

// Field kinds of the floor's file, one letter per field of each table, as the schema declares.
struct FloorTable {
    const char* name;
    const char* kinds;  // t text, d date/time, n number
};
constexpr FloorTable kFloorTables[] = {
    {"SJ", "ttdd"}, {"HD", "tttnn"}, {"JH", "dtttn"}, {"BW", "dt"}, {"MM", "ddt"},
};

void Check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

[[noreturn]] void Die(const QString& what) {
    std::fprintf(stderr, "%s\n", what.toUtf8().constData());
    std::abort();
}

// The database, both backup files, and a window for each button. Made once per process.
struct Data {
    QTemporaryDir tmp;
    QDir dir{qEnvironmentVariableIsEmpty("QINGHE_BENCH_DIR") ? tmp.path()
                                                              : qEnvironmentVariable("QINGHE_BENCH_DIR")};
    store::Database db;
    QString dkw, floorFile, scratch;
    std::unique_ptr<FormDRDC> form;
    QString lastMessage;

    Data() {
        dir.mkpath(QStringLiteral("."));  // a data folder named by the caller may not exist yet
        const QString mdb = dir.filePath(QStringLiteral("PD.mdb"));
        dkw = dir.filePath(QStringLiteral("备份.DKW"));
        floorFile = dir.filePath(QStringLiteral("floor.bin"));
        scratch = dir.filePath(QStringLiteral("scratch.DKW"));
        // The fingerprint of the data as generated, kept beside it; a folder without one (made
        // by an earlier version of this program) is made again, files and all.
        QFile mark(dir.filePath(QStringLiteral("bench_backup_restore.fingerprint")));
        bool made = mark.open(QIODevice::ReadOnly) && QFile::exists(mdb);
        if (made) generated = mark.readAll().trimmed().toULongLong();
        mark.close();
        if (!made || generated == 0)
            for (const QString& f : {mdb, dkw, floorFile}) QFile::remove(f);
        made = made && generated != 0;
        if (made) db.Open(mdb);
        else db.Create(mdb);
        pd::SetProgramFolder(dir.path());
        pd::SetAppDatabase(&db);
        pd::SetSkinFile(dir.filePath(QStringLiteral("DKW0.SKN")));
        ui::SetMessageHandler([this](ui::MessageKind, const QString& text) {
            lastMessage = text;
            return false;
        });
        if (!made) {
            Generate();
            generated = Fingerprint();
            if (!mark.open(QIODevice::WriteOnly)) Die(QStringLiteral("cannot write ") + mark.fileName());
            mark.write(QByteArray::number(generated));
        }
    }

    // A window as the main window's button opens it, its path box set; made outside the clock.
    void Open(const QString& path) {
        form = std::make_unique<FormDRDC>();
        form->Load();
        form->Activate();
        form->Txt3->setText(path);
    }

    void Generate() {
        sqlite3* h = db.Handle();
        Check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        auto insert = [h](const char* sql, int times, auto bindAll) {
            sqlite3_stmt* st = nullptr;
            Check(sqlite3_prepare_v2(h, sql, -1, &st, nullptr), h);
            for (int i = 0; i < times; ++i) {
                bindAll(st, i);
                Check(sqlite3_step(st), h);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        };
        auto text = [](sqlite3_stmt* st, int at, const QString& s) {
            const QByteArray u = s.toUtf8();
            sqlite3_bind_text(st, at, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        };
        const QDate first(2016, 1, 4);
        insert("INSERT INTO SJ VALUES (?, ?, ?, ?)", kBlocks, [&](sqlite3_stmt* st, int i) {
            text(st, 1, QString::number(i + 1));
            text(st, 2, QStringLiteral("时段%1").arg(i + 1));
            text(st, 3, QTime(5, 0).addSecs(i * 1200).toString(QStringLiteral("HH:mm:ss")));
            text(st, 4, QTime(5, 15).addSecs(i * 1200).toString(QStringLiteral("HH:mm:ss")));
        });
        insert("INSERT INTO HD VALUES (?, ?, ?, ?, ?)", kActivities, [&](sqlite3_stmt* st, int i) {
            text(st, 1, QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')));
            text(st, 2, QStringLiteral("活动名称%1").arg(i + 1));
            text(st, 3, QStringLiteral("%1-类别").arg(i % 6 + 1));
            sqlite3_bind_int64(st, 4, i % 2 ? -1 : 0);
            sqlite3_bind_int64(st, 5, 0x0000FF << (8 * (i % 3)));
        });
        unsigned seed = 12345;
        insert("INSERT INTO JH VALUES (?, ?, ?, ?, ?)", kPlans, [&](sqlite3_stmt* st, int i) {
            seed = seed * 1103515245u + 12345u;
            text(st, 1, first.addDays(i / kBlocks).toString(QStringLiteral("yyyy-MM-dd")));
            text(st, 2, QString::number(i % kBlocks + 1));
            text(st, 3, QStringLiteral("活动名称%1").arg((seed >> 8) % kActivities + 1));
            text(st, 4, (seed & 1) ? QStringLiteral("要求%1\r第二行").arg(i) : QString(""));
            sqlite3_bind_int64(st, 5, (seed >> 4) % 5);
        });
        insert("INSERT INTO BW VALUES (?, ?)", kMemos, [&](sqlite3_stmt* st, int i) {
            const QDate day = first.addDays(i);
            text(st, 1, i % 10 ? day.toString(QStringLiteral("yyyy-MM-dd"))
                               : day.toString(QStringLiteral("yyyy-MM-dd 14:30:00")));
            text(st, 2, QStringLiteral("备忘：第%1天的事").arg(i));
        });
        insert("INSERT INTO MM VALUES (?, ?, ?)", kWeekNames, [&](sqlite3_stmt* st, int i) {
            const QDate start = first.addDays(7 * i);
            text(st, 1, start.toString(QStringLiteral("yyyy-MM-dd")));
            text(st, 2, start.addDays(6).toString(QStringLiteral("yyyy-MM-dd")));
            text(st, 3, QStringLiteral("第%1周").arg(i + 1));
        });
        Check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    }

    // The window's backup of everything, with its message checked.
    void Backup() {
        lastMessage.clear();
        form->cmdO_Click();
        if (lastMessage != QStringLiteral("备份已正确完成, 共 %1 条记录 ！").arg(kRecords))
            Die(QStringLiteral("backup: ") + lastMessage);
    }
    void Restore() {
        lastMessage.clear();
        form->CmdI_Click();
        if (lastMessage != QStringLiteral("恢复已正确完成, 共 %1 条记录！").arg(kRecords))
            Die(QStringLiteral("restore: ") + lastMessage);
    }
    // Every stored value of the five tables, in table and row order, hashed: after a restore it
    // must be what the generated data gave, so neither side can drop or change a field.
    quint64 Fingerprint() {
        quint64 h = 1469598103934665603ull;
        auto mix = [&h](const void* p, size_t n) {
            for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
        };
        for (const FloorTable& t : kFloorTables) {
            sqlite3_stmt* st = nullptr;
            const std::string sql = std::string("SELECT * FROM ") + t.name + " ORDER BY rowid";
            Check(sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &st, nullptr), db.Handle());
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int j = 0; j < sqlite3_column_count(st); ++j) {
                    const int type = sqlite3_column_type(st, j);
                    mix(&type, sizeof type);
                    const unsigned char* text = sqlite3_column_text(st, j);
                    mix(text ? text : reinterpret_cast<const unsigned char*>(""), size_t(sqlite3_column_bytes(st, j)));
                }
            sqlite3_finalize(st);
        }
        return h;
    }
    quint64 generated = 0;

    int Rows() {
        int n = 0;
        for (const FloorTable& t : kFloorTables) {
            sqlite3_stmt* st = nullptr;
            const std::string sql = std::string("SELECT COUNT(*) FROM ") + t.name;
            Check(sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &st, nullptr), db.Handle());
            Check(sqlite3_step(st), db.Handle());
            n += sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        }
        return n;
    }
};

Data& Shared() {
    static Data data;
    return data;
}

// ---- The floor's compact file: per table its name, rows and fields, then per cell one kind byte
// (0 empty, 1 number, 2 text) and an 8-byte double or a 4-byte length with the UTF-8 bytes.

void Put(QByteArray& out, const void* p, size_t n) { out.append(static_cast<const char*>(p), qsizetype(n)); }

// Stored yyyy-MM-dd / HH:mm:ss / both into the general form yyyy-M-d H:mm:ss, midnight dropped:
// the same content the window writes.
void GeneralFromStored(const char* s, int n, QByteArray& out) {
    auto noLeadingZero = [&](const char* p) {
        if (p[0] != '0') out.append(p[0]);
        out.append(p[1]);
    };
    const char* time = nullptr;
    if (n >= 10 && s[4] == '-') {
        out.append(s, 4);
        out.append('-');
        noLeadingZero(s + 5);
        out.append('-');
        noLeadingZero(s + 8);
        if (n >= 19 && std::memcmp(s + 11, "00:00:00", 8) != 0) {
            out.append(' ');
            time = s + 11;
        }
    } else if (n >= 8) {
        time = s;
    }
    if (time) {
        noLeadingZero(time);
        out.append(time + 2, 6);
    }
}

// Reverses GeneralFromStored.
void StoredFromGeneral(const char* s, int n, std::string& out) {
    out.clear();
    int i = 0;
    auto part = [&](char stop) {
        const int at = i;
        while (i < n && s[i] != stop) ++i;
        if (i - at == 1) out.push_back('0');
        out.append(s + at, size_t(i - at));
        if (i < n) out.push_back(s[i++]);
    };
    const bool hasDate = std::memchr(s, '-', size_t(n)) != nullptr;
    if (hasDate) {
        part('-');
        part('-');
        part(' ');
    }
    if (i < n) {
        part(':');
        out.append(s + i, size_t(n - i));
    }
}

qint64 FloorBackup(sqlite3* h, const QString& path) {
    QByteArray out;
    qint64 rows = 0;
    for (const FloorTable& t : kFloorTables) {
        const std::string sql = std::string("SELECT * FROM ") + t.name + " ORDER BY rowid";
        sqlite3_stmt* st = nullptr;
        Check(sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr), h);
        const int cols = int(std::strlen(t.kinds));
        out.append(t.name, 2);
        const qsizetype countAt = out.size();
        qint32 count = 0;
        Put(out, &count, 4);
        Put(out, &cols, 4);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++count;
            for (int j = 0; j < cols; ++j) {
                if (sqlite3_column_type(st, j) == SQLITE_NULL) {
                    out.append(char(0));
                } else if (t.kinds[j] == 'n') {
                    out.append(char(1));
                    const double v = sqlite3_column_double(st, j);
                    Put(out, &v, 8);
                } else {
                    out.append(char(2));
                    const char* s = reinterpret_cast<const char*>(sqlite3_column_text(st, j));
                    const int n = sqlite3_column_bytes(st, j);
                    const qsizetype lenAt = out.size();
                    qint32 len = 0;
                    Put(out, &len, 4);
                    if (t.kinds[j] == 'd') GeneralFromStored(s, n, out);
                    else out.append(s, n);
                    len = qint32(out.size() - lenAt - 4);
                    std::memcpy(out.data() + lenAt, &len, 4);
                }
            }
        }
        sqlite3_finalize(st);
        std::memcpy(out.data() + countAt, &count, 4);
        rows += count;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
        Die(QStringLiteral("floor: cannot write ") + path);
    return rows;
}

qint64 FloorRestore(sqlite3* h, const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) Die(QStringLiteral("floor: cannot read ") + path);
    const QByteArray in = f.readAll();
    const char* p = in.constData();
    const char* end = p + in.size();
    qint64 rows = 0;
    std::string stored;
    Check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    for (const FloorTable& t : kFloorTables) {
        if (end - p < 10 || std::memcmp(p, t.name, 2) != 0) Die(QStringLiteral("floor: bad file"));
        p += 2;
        qint32 count = 0, cols = 0;
        std::memcpy(&count, p, 4);
        std::memcpy(&cols, p + 4, 4);
        p += 8;
        Check(sqlite3_exec(h, (std::string("DELETE FROM ") + t.name).c_str(), nullptr, nullptr, nullptr), h);
        std::string sql = std::string("INSERT INTO ") + t.name + " VALUES (";
        for (int j = 0; j < cols; ++j) sql += j ? ",?" : "?";
        sql += ")";
        sqlite3_stmt* st = nullptr;
        Check(sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr), h);
        for (qint32 r = 0; r < count; ++r) {
            for (int j = 0; j < cols; ++j) {
                const char kind = *p++;
                if (kind == 0) {
                    sqlite3_bind_null(st, j + 1);
                } else if (kind == 1) {
                    double v = 0;
                    std::memcpy(&v, p, 8);
                    p += 8;
                    sqlite3_bind_int64(st, j + 1, sqlite3_int64(v));
                } else {
                    qint32 len = 0;
                    std::memcpy(&len, p, 4);
                    p += 4;
                    if (t.kinds[j] == 'd') {
                        StoredFromGeneral(p, len, stored);
                        sqlite3_bind_text(st, j + 1, stored.data(), int(stored.size()), SQLITE_TRANSIENT);
                    } else {
                        sqlite3_bind_text(st, j + 1, p, len, SQLITE_STATIC);
                    }
                    p += len;
                }
            }
            Check(sqlite3_step(st), h);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        rows += count;
    }
    Check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    return rows;
}

void CheckRows(benchmark::State& state, Data& d, qint64 rows) {
    if (rows != kRecords || d.Rows() != kRecords) state.SkipWithError("row counts differ");
    else if (d.Fingerprint() != d.generated) state.SkipWithError("the tables differ from the data made");
}

// A fresh window for each click, opened and closed outside the clock: the user's path, and a
// window that keeps its last workbook cannot weigh on the next run.
template <typename Click>
void ClickInFreshWindows(benchmark::State& state, Data& d, const QString& path, Click click) {
    for (auto _ : state) {
        state.PauseTiming();
        d.Open(path);
        state.ResumeTiming();
        click();
        state.PauseTiming();
        d.form.reset();
        state.ResumeTiming();
    }
}

void BM_Backup_Program(benchmark::State& state) {
    Data& d = Shared();
    ClickInFreshWindows(state, d, d.scratch, [&] { d.Backup(); });
    CheckRows(state, d, kRecords);
    state.counters["bytes"] = double(QFileInfo(d.scratch).size());
}

void BM_Backup_Floor(benchmark::State& state) {
    Data& d = Shared();
    qint64 rows = 0;
    const QString path = d.floorFile + QStringLiteral(".scratch");
    for (auto _ : state) rows = FloorBackup(d.db.Handle(), path);
    CheckRows(state, d, rows);
    state.counters["bytes"] = double(QFileInfo(path).size());
}

void BM_Restore_Program(benchmark::State& state) {
    Data& d = Shared();
    ClickInFreshWindows(state, d, d.dkw, [&] { d.Restore(); });
    CheckRows(state, d, kRecords);
}

void BM_Restore_Floor(benchmark::State& state) {
    Data& d = Shared();
    qint64 rows = 0;
    for (auto _ : state) rows = FloorRestore(d.db.Handle(), d.floorFile);
    CheckRows(state, d, rows);
}

// The window's .DKW and the floor's file of the same content, unless already made.
void Files() {
    Data& d = Shared();
    if (QFile::exists(d.dkw) && QFile::exists(d.floorFile)) return;
    d.Open(d.dkw);
    d.Backup();
    d.form.reset();
    if (FloorBackup(d.db.Handle(), d.floorFile) != kRecords) Die(QStringLiteral("floor rows"));
}

// Named program/floor pairs for bench/ratios.sh; the wall-clock times are the ones compared.
BENCHMARK(BM_Backup_Program)->Name("BM_backup_program/100k")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Backup_Floor)->Name("BM_backup_floor/100k")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Restore_Program)->Name("BM_restore_program/100k")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Restore_Floor)->Name("BM_restore_floor/100k")->Unit(benchmark::kMillisecond);

double PeakMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--peak=", 7) != 0) continue;
        const std::string what = argv[i] + 7;
        Data& d = Shared();
        if (what == "files") {
            Files();
            return 0;
        }
        const double before = PeakMiB();
        if (what == "backup" || what == "restore") d.Open(what == "backup" ? d.scratch : d.dkw);
        if (what == "backup") d.Backup();
        else if (what == "restore") d.Restore();
        else if (what == "floor-backup") FloorBackup(d.db.Handle(), d.floorFile);
        else if (what == "floor-restore") FloorRestore(d.db.Handle(), d.floorFile);
        else if (what != "none") Die(QStringLiteral("unknown --peak"));
        std::printf("peak %s: %.1f MiB (%.1f MiB before the operation)\n", what.c_str(), PeakMiB(),
                    before);
        return 0;
    }
    Files();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
