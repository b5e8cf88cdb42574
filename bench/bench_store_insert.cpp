// Adding 100,000 plans through the store (OpenTable, then AddNew, field assignments and Update per
// row, in one Transaction), as a restore writes them, against the floor: one prepared INSERT in one
// transaction on raw SQLite, binding the same values. Both sides roll back at the end, so every
// round starts from the same empty table; before that each counts what it wrote.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QTemporaryDir>
#include <QVariant>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "store/database.h"

namespace {

constexpr int kRows = 100000;

void Check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

struct Plan {
    QDate day;
    QString block;
    QString activity;
    QString requirement;
    qint64 grade;
};

// What a round wrote, read inside its transaction: rows, and a sum over every field.
struct Written {
    qint64 rows = 0;
    qint64 checksum = 0;
    bool operator==(const Written& o) const { return rows == o.rows && checksum == o.checksum; }
};

struct Data {
    QTemporaryDir dir;
    store::Database db;
    std::vector<Plan> plans;

    Data() {
        db.Create(QDir(dir.path()).filePath(QStringLiteral("PD.mdb")));
        const QDate first(2000, 1, 1);
        for (int i = 0; i < kRows; ++i)
            plans.push_back({first.addDays(i / 30), QString::number(i % 30 + 1), QStringLiteral("活动名称%1").arg(i % 200),
                             (i & 1) ? QStringLiteral("要求%1").arg(i) : QString(""), qint64(i % 5)});
    }

    Written Count() {
        sqlite3_stmt* st = nullptr;
        Check(sqlite3_prepare_v2(db.Handle(),
                                 "SELECT count(*), total(length(RQ) + length(SJKH) + length(HDMC) + length(HDYQ) + "
                                 "ZYDJ + substr(RQ, 9, 2)) FROM JH",
                                 -1, &st, nullptr),
              db.Handle());
        Check(sqlite3_step(st), db.Handle());
        Written w{sqlite3_column_int64(st, 0), qint64(sqlite3_column_double(st, 1))};
        sqlite3_finalize(st);
        return w;
    }
};

Data& Shared() {
    static Data data;
    return data;
}

Written InsertThroughStore(Data& data) {
    store::Transaction t(data.db);
    store::Recordset jh = data.db.OpenTable(QStringLiteral("JH"));
    for (const Plan& p : data.plans) {
        jh.AddNew();
        jh.Fields(0) = p.day;
        jh.Fields(1) = p.block;
        jh.Fields(2) = p.activity;
        jh.Fields(3) = p.requirement;
        jh.Fields(4) = p.grade;
        jh.Update();
    }
    return data.Count();  // the destructor rolls back
}

// The date's stored form, made as cheaply as a hand-written program would.
QByteArray DateText(const QDate& d) {
    char buf[11];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return QByteArray(buf, 10);
}

Written InsertRaw(Data& data) {
    sqlite3* h = data.db.Handle();
    Check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v3(h, "INSERT INTO JH (RQ, SJKH, HDMC, HDYQ, ZYDJ) VALUES (?, ?, ?, ?, ?)", -1,
                             SQLITE_PREPARE_PERSISTENT, &st, nullptr),
          h);
    auto text = [st](int at, const QByteArray& u) {
        sqlite3_bind_text(st, at, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    };
    for (const Plan& p : data.plans) {
        text(1, DateText(p.day));
        text(2, p.block.toUtf8());
        text(3, p.activity.toUtf8());
        text(4, p.requirement.toUtf8());
        sqlite3_bind_int64(st, 5, p.grade);
        Check(sqlite3_step(st), h);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    const Written w = data.Count();
    Check(sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr), h);
    return w;
}

void Report(benchmark::State& state, const Written& w) {
    state.counters["rows"] = double(w.rows);
    state.counters["per_row"] =
        benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Insert100kRawSqlite(benchmark::State& state) {
    Data& data = Shared();
    Written w;
    for (auto _ : state) {
        w = InsertRaw(data);
        benchmark::DoNotOptimize(w);
    }
    if (w.rows != kRows) state.SkipWithError("raw SQLite wrote a different number of rows");
    Report(state, w);
}
BENCHMARK(BM_Insert100kRawSqlite)->Name("BM_store_insert_floor/100k")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Insert100kStore(benchmark::State& state) {
    Data& data = Shared();
    const Written expected = InsertRaw(data);
    Written w;
    for (auto _ : state) {
        w = InsertThroughStore(data);
        benchmark::DoNotOptimize(w);
    }
    if (!(w == expected)) state.SkipWithError("the store and raw SQLite wrote different rows");
    Report(state, w);
}
BENCHMARK(BM_Insert100kStore)->Name("BM_store_insert_program/100k")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
