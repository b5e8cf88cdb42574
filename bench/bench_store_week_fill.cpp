// The week fill's reads through the store layer against the same reads on raw SQLite prepared
// statements, in one run on one file: 30 time blocks, 100,000 plans, a full week in the middle.
// Each fill asks 2 + 7 x 30 + p queries (memo, week name, one per day cell, one per plan shown),
// all inside one read transaction on both sides, as the window makes them.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench_data.h"
#include "store/database.h"

namespace {

// The benchmark names further down spell these sizes out as 30b-100k, so a change here has to be
// carried over to them.
constexpr int kBlocks = 30;
constexpr int kPlans = 100000;
constexpr int kActivities = 200;

// The main window's texts, word for word.
const QString kSelectMemoOfDate = QStringLiteral("SELECT * FROM BW WHERE RQ = ? ORDER BY rowid");
// Both parameters take the same day; a row matches when that day lies between its KSRQ and JSRQ,
// both ends included.
const QString kSelectWeekNameOfDate =
    QStringLiteral("SELECT * FROM MM WHERE KSRQ <= ? AND JSRQ >= ? ORDER BY rowid");
const QString kSelectSlotPlans =
    QStringLiteral("SELECT * FROM JH WHERE SJKH = ? AND RQ = ? ORDER BY rowid");
const QString kSelectActivityByName =
    QStringLiteral("SELECT * FROM HD WHERE HDMC = ? ORDER BY rowid");

// Day 0 for plans and week names alike: slot n falls n / kBlocks days after it, and week i starts
// 7 x i days after it.
const QDate kFirstDay(2000, 1, 1);

// Takes the results of exec, prepare and step alike, so OK, DONE and ROW all pass. Any other code
// ends the run, since times taken on a half-filled file would mean nothing.
void Check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// One PD.mdb shared by every benchmark of the run. About seven in ten slots hold a plan, so the
// plans cover some thirteen years of days.
struct Data {
    // Declared before db, so the database object is destroyed before its folder is removed.
    QTemporaryDir dir;
    store::Database db;
    QDate picked;
    QStringList blocks;

    // All rows go in under one transaction; without it SQLite would commit each of the 100,000
    // plans separately. JH has to be filled before BW and MM, because the final value of slot sets
    // the picked day and the number of weeks.
    Data() {
        db.Create(QDir(dir.path()).filePath(QStringLiteral("PD.mdb")));
        sqlite3* h = db.Handle();
        Check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        // Prepares the statement once and runs it up to the given number of times. The callback
        // must bind every parameter of row i, and ends the filling early if it returns false.
        auto insert = [h](const char* sql, auto bindAll, int times) {
            sqlite3_stmt* st = nullptr;
            Check(sqlite3_prepare_v2(h, sql, -1, &st, nullptr), h);
            for (int i = 0; i < times; ++i) {
                if (!bindAll(st, i)) break;
                Check(sqlite3_step(st), h);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        };
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; u is gone when the lambda
        // returns, before the step uses the binding.
        auto text = [](sqlite3_stmt* st, int at, const QString& s) {
            const QByteArray u = s.toUtf8();
            sqlite3_bind_text(st, at, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        };
        for (int b = 1; b <= kBlocks; ++b) blocks << QString::number(b);
        insert(
            "INSERT INTO SJ VALUES (?, ?, ?, ?)",
            [&](sqlite3_stmt* st, int i) {
                text(st, 1, blocks[i]);
                text(st, 2, QStringLiteral("时段%1").arg(i + 1));
                // Blocks start every half hour and last 25 minutes: the first runs from 06:00 to
                // 06:25 and the last (i = 29) from 20:30 to 20:55, so none passes midnight.
                text(st, 3, QTime(6, 0).addSecs(i * 1800).toString(QStringLiteral("HH:mm:ss")));
                text(st, 4, QTime(6, 25).addSecs(i * 1800).toString(QStringLiteral("HH:mm:ss")));
                return true;
            },
            kBlocks);
        insert(
            "INSERT INTO HD VALUES (?, ?, ?, 0, ?)",
            [&](sqlite3_stmt* st, int i) {
                text(st, 1, QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')));
                text(st, 2, QStringLiteral("活动名称%1").arg(i + 1));
                text(st, 3, QStringLiteral("%1-类别").arg(i % 6 + 1));
                // Parameter 4 fills the fifth column, because the fourth is the constant 0. The
                // values cycle through 0xFF, 0xFF00 and 0xFF0000.
                sqlite3_bind_int64(st, 4, 0x0000FF << (8 * (i % 3)));
                return true;
            },
            kActivities);
        // A fixed seed gives the same plans on every run. It is unsigned, so the multiplication
        // below wraps instead of overflowing.
        unsigned seed = 12345;
        int slot = 0;
        insert(
            "INSERT INTO JH VALUES (?, ?, ?, ?, ?)",
            [&](sqlite3_stmt* st, int) {
                // Passes over slots until a draw falls in 0 to 6. The increment after the binds
                // then steps past the slot just taken, so no day and block get two plans.
                for (;; ++slot) {
                    seed = seed * 1103515245u + 12345u;
                    if ((seed >> 16) % 10 < 7) break;
                }
                // Slot 61, for example, is day 61 / 30 = 2, which is 2000-01-03, and block index
                // 61 % 30 = 1, whose key is "2".
                const QDate day = kFirstDay.addDays(slot / kBlocks);
                text(st, 1, day.toString(QStringLiteral("yyyy-MM-dd")));
                text(st, 2, blocks[slot % kBlocks]);
                // The number lies in 1 to 200, the same names HD was given, so each plan's
                // activity lookup finds a row.
                text(st, 3, QStringLiteral("活动名称%1").arg((seed >> 8) % kActivities + 1));
                text(st, 4, (seed & 1) ? QStringLiteral("要求%1").arg(slot) : QString(""));
                sqlite3_bind_int64(st, 5, (seed >> 4) % 5);
                ++slot;
                return true;
            },
            kPlans);
        // By now slot has passed about 143,000 slots, or some 4,760 days, which puts the picked
        // day about 2,380 days after the first.
        picked = kFirstDay.addDays(slot / kBlocks / 2);
        insert(
            "INSERT INTO BW VALUES (?, ?)",
            [&](sqlite3_stmt* st, int i) {
                // The memos run from 50 days before the picked day to 49 after it, so the picked
                // day itself has one (i = 50).
                text(st, 1, picked.addDays(i - 50).toString(QStringLiteral("yyyy-MM-dd")));
                text(st, 2, QStringLiteral("备忘%1").arg(i));
                return true;
            },
            100);
        insert(
            "INSERT INTO MM VALUES (?, ?, ?)",
            [&](sqlite3_stmt* st, int i) {
                // Weeks follow one another without gap or overlap, so at most one row covers a
                // given day.
                const QDate start = kFirstDay.addDays(7 * i);
                text(st, 1, start.toString(QStringLiteral("yyyy-MM-dd")));
                text(st, 2, start.addDays(6).toString(QStringLiteral("yyyy-MM-dd")));
                text(st, 3, QStringLiteral("第%1周").arg(i + 1));
                return true;
            },
            slot / kBlocks / 7);
        Check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    }
};

// Built on the first call and kept for the run. The benchmarks call it before their timing loops,
// so the filling is never timed.
Data& Shared() {
    static Data data;
    return data;
}

// What one fill shows, so that both ways can be seen to do the same work.
struct Shown {
    int queries = 0;
    int plans = 0;
    qint64 colours = 0;
    // Summed length of the memo, the week name and each plan's two texts, counted in QChars on
    // both sides.
    int textLength = 0;
};

// Opens a recordset for each query and reads the fields by name. A week with 147 plans takes 2 +
// 210 + 147 = 359 queries.
Shown FillThroughStore(Data& data) {
    Shown out;
    store::Database& db = data.db;
    // Declared before the recordsets, so it is destroyed after them and all the reads fall within
    // it.
    store::ReadTransaction read(db);
    {
        store::Recordset memo = db.OpenRecordset(kSelectMemoOfDate, {data.picked});
        if (memo.RecordCount() > 0)
            out.textLength += int(memo.Fields(QStringLiteral("Memo")).Text().size());
        store::Recordset name = db.OpenRecordset(kSelectWeekNameOfDate, {data.picked, data.picked});
        if (name.RecordCount() > 0)
            out.textLength += int(name.Fields(QStringLiteral("MM")).Text().size());
        out.queries += 2;
    }
    store::Recordset slotPlan;
    for (int k = 1; k <= 7; ++k) {
        const QDate day = data.picked.addDays(k - 1);
        for (const QString& block : data.blocks) {
            slotPlan = db.OpenRecordset(kSelectSlotPlans, {block, day});
            ++out.queries;
            // An empty slot costs its one query and no activity lookup.
            if (slotPlan.RecordCount() == 0) continue;
            const QString activity = slotPlan.Fields(QStringLiteral("HDMC")).Text();
            out.textLength +=
                int(activity.size() + slotPlan.Fields(QStringLiteral("HDYQ")).Text().size());
            store::Recordset hd = db.OpenRecordset(kSelectActivityByName, {activity});
            ++out.queries;
            ++out.plans;
            if (hd.RecordCount() > 0)
                out.colours += hd.Fields(QStringLiteral("FRGB")).Value().toLongLong();
        }
    }
    return out;
}

// The same reads as a careful hand-written program would make them: statements prepared once,
// values bound as text, only the columns it shows read out.
class RawFill {
  public:
    // Prepares the four statements once, outside the timed loop. The connection must outlive this
    // object, whose destructor finalizes them.
    explicit RawFill(sqlite3* db) : db_(db) {
        memo_ = Prepare(kSelectMemoOfDate);
        name_ = Prepare(kSelectWeekNameOfDate);
        slot_ = Prepare(kSelectSlotPlans);
        activity_ = Prepare(kSelectActivityByName);
    }
    ~RawFill() {
        for (sqlite3_stmt* s : {memo_, name_, slot_, activity_}) sqlite3_finalize(s);
    }
    // A copy would finalize the same statements a second time.
    RawFill(const RawFill&) = delete;
    RawFill& operator=(const RawFill&) = delete;

    // Follows FillThroughStore step by step and counts the same things. Each statement is reset
    // after its step, because SQLite refuses new bindings on a statement that is still on a row.
    Shown Fill(const Data& data) {
        Shown out;
        Check(sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr), db_);
        const QByteArray picked = data.picked.toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        Bind(memo_, 1, picked);
        // With SELECT * the columns go by their place in the table, counted from 0, while
        // parameters count from 1. A changed column order would break these reads but not the
        // store's, which go by name.
        if (sqlite3_step(memo_) == SQLITE_ROW) out.textLength += int(Text(memo_, 1).size());
        sqlite3_reset(memo_);
        Bind(name_, 1, picked);
        Bind(name_, 2, picked);
        if (sqlite3_step(name_) == SQLITE_ROW) out.textLength += int(Text(name_, 2).size());
        sqlite3_reset(name_);
        out.queries += 2;
        for (int k = 1; k <= 7; ++k) {
            const QByteArray day =
                data.picked.addDays(k - 1).toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
            for (const QString& block : data.blocks) {
                Bind(slot_, 1, block.toUtf8());
                Bind(slot_, 2, day);
                ++out.queries;
                const bool planned = sqlite3_step(slot_) == SQLITE_ROW;
                // The text is taken out before the reset, which ends access to the row's columns.
                const QString activity = planned ? Text(slot_, 2) : QString();
                if (planned) out.textLength += int(activity.size() + Text(slot_, 3).size());
                // Reset before the next query, so each query is a read of its own, as in the store.
                sqlite3_reset(slot_);
                if (planned) {
                    Bind(activity_, 1, activity.toUtf8());
                    ++out.queries;
                    ++out.plans;
                    if (sqlite3_step(activity_) == SQLITE_ROW)
                        out.colours += sqlite3_column_int64(activity_, 4);
                    sqlite3_reset(activity_);
                }
            }
        }
        Check(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr), db_);
        return out;
    }

  private:
    sqlite3_stmt* Prepare(const QString& sql) {
        sqlite3_stmt* st = nullptr;
        // The temporary UTF-8 text lives until the call returns, which is long enough because
        // SQLite keeps its own copy of the SQL. The flag tells SQLite that the statement will be
        // kept and reused.
        Check(sqlite3_prepare_v3(db_, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &st,
                                 nullptr),
              db_);
        return st;
    }
    static void Bind(sqlite3_stmt* st, int at, const QByteArray& utf8) { bench_data::BindUtf8(st, at, utf8); }
    static QString Text(sqlite3_stmt* st, int col) { return bench_data::ColumnText(st, col); }

    sqlite3* db_;
    sqlite3_stmt* memo_ = nullptr;
    sqlite3_stmt* name_ = nullptr;
    sqlite3_stmt* slot_ = nullptr;
    sqlite3_stmt* activity_ = nullptr;
};

void Report(benchmark::State& state, const Shown& shown) {
    state.counters["queries"] = shown.queries;
    state.counters["plans_shown"] = shown.plans;
    // The rate multiplies the queries of one fill by the iterations and divides by the time;
    // kInvert turns that into time per query. A fill of 359 queries in 3.59 ms gives 10
    // microseconds.
    state.counters["per_query"] =
        benchmark::Counter(double(shown.queries), benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

void BM_WeekFillRawSqlite(benchmark::State& state) {
    Data& data = Shared();
    RawFill raw(data.db.Handle());
    Shown shown;
    for (auto _ : state) {
        shown = raw.Fill(data);
        benchmark::DoNotOptimize(shown);
    }
    Report(state, shown);
}
BENCHMARK(BM_WeekFillRawSqlite)->Name("BM_store_week_fill_floor/30b-100k")->Unit(benchmark::kMicrosecond);

void BM_WeekFillStore(benchmark::State& state) {
    Data& data = Shared();
    // One raw fill ahead of the timing loop supplies the totals that the store has to match.
    RawFill check(data.db.Handle());
    const Shown expected = check.Fill(data);
    Shown shown;
    for (auto _ : state) {
        shown = FillThroughStore(data);
        benchmark::DoNotOptimize(shown);
    }
    // Compares the last timed fill only; the data does not change between iterations, so one
    // comparison stands for them.
    if (shown.queries != expected.queries || shown.plans != expected.plans ||
        shown.colours != expected.colours || shown.textLength != expected.textLength)
        state.SkipWithError("the store and raw SQLite showed different weeks");
    Report(state, shown);
}
BENCHMARK(BM_WeekFillStore)->Name("BM_store_week_fill_program/30b-100k")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
