// The statistics window's computation (FormTJFX::Command1_Click over the whole period of each
// generated database) beside its floor: the same figures from bare SQLite, each block's length
// computed once, with the same label texts and grid cells.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QLabel>
#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "appstate/app_state.h"
#include "bench_data.h"
#include "components/grid.h"
#include "components/text_forms.h"
#include "reports/statistics_window.h"
#include "store/database.h"

namespace {

// A macro, so that the compiler can join it to the literals below. It gives a block's length in
// minutes, end minus start: 08:00 to 10:00 is 600 - 480 = 120. MATERIALIZED has SQLite work the
// lengths out once per block instead of again for each plan.
#define BLOCK_LENGTHS                                                                          \
    "WITH L(SJKH, LEN) AS MATERIALIZED (SELECT SJKH,"                                        \
    " (CAST(strftime('%H', SJ1) AS INTEGER) * 60 + CAST(strftime('%M', SJ1) AS INTEGER))"    \
    " - (CAST(strftime('%H', SJ0) AS INTEGER) * 60 + CAST(strftime('%M', SJ0) AS INTEGER))" \
    " FROM SJ) "
// The inner joins drop plans whose block or activity has no matching row, here and in the next
// query, so both sum the same plans.
const char* const kPerCategory = BLOCK_LENGTHS
    "SELECT HD.HDLB, SUM(L.LEN) FROM (JH INNER JOIN L ON JH.SJKH = L.SJKH)"
    " INNER JOIN HD ON JH.HDMC = HD.HDMC WHERE JH.RQ BETWEEN ? AND ? GROUP BY HD.HDLB";
const char* const kPerActivity = BLOCK_LENGTHS
    "SELECT HD.HDLB, JH.HDMC, SUM(L.LEN), COUNT(*) FROM (JH INNER JOIN L ON JH.SJKH = L.SJKH)"
    " INNER JOIN HD ON JH.HDMC = HD.HDMC WHERE JH.RQ BETWEEN ? AND ? GROUP BY HD.HDLB, JH.HDMC";

// The position in this list is also the index into the labels and bars, so the order matters. The
// texts must equal HD.HDLB exactly to be matched.
const QString kCategories[6] = {
    QStringLiteral("1-工作"), QStringLiteral("2-学习"), QStringLiteral("3-运动"),
    QStringLiteral("4-社交"), QStringLiteral("5-娱乐"), QStringLiteral("6-休息"),
};

void Ok(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// Rounds down, where C++ division rounds towards zero: for -90 and 60 the quotient is -1, but a
// remainder exists and the signs differ, so the result is -2. `b` must not be zero.
qint64 FloorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
QString HoursMinutes(qint64 m) {
    return QString::number(FloorDiv(m, 60)) + QStringLiteral("小时") + QString::number(m % 60) +
           QStringLiteral("分钟");
}
// Percentage to two decimals, computed in integers with ties going to the even digit. 1 of 800
// gives 12.5 hundredths, and 12 is even, so 0.12; 3 of 800 gives 37.5, and 37 is odd, so 0.38. A
// zero total gives "0" instead of dividing.
QString Share(qint64 m, qint64 t) {
    if (t == 0) return QStringLiteral("0");
    qint64 num = m * 10000, den = t;
    // With a positive divisor the remainder below lies between 0 and den - 1, which the tie test
    // relies on.
    if (den < 0) num = -num, den = -den;
    qint64 q = FloorDiv(num, den);
    const qint64 twice = 2 * (num - q * den);
    if (twice > den || (twice == den && q % 2 != 0)) ++q;
    return ui::NumberText(double(q) / 100.0);
}
QString Text(sqlite3_stmt* st, int col) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                             sqlite3_column_bytes(st, col));
}

// Holds the two statements prepared for its lifetime, so Compute pays only for running them.
// Results stay in the public members, where Program reads them. The object must be destroyed
// before the connection is closed.
class FloorStatistics {
public:
    explicit FloorStatistics(sqlite3* db) : db_(db) {
        Ok(sqlite3_prepare_v3(db, kPerCategory, -1, SQLITE_PREPARE_PERSISTENT, &category_, nullptr), db);
        Ok(sqlite3_prepare_v3(db, kPerActivity, -1, SQLITE_PREPARE_PERSISTENT, &activity_, nullptr), db);
    }
    ~FloorStatistics() {
        sqlite3_finalize(category_);
        sqlite3_finalize(activity_);
    }

    void Compute(const QDate& first, const QDate& last) {
        // The same grid set-up as the window's.
        grid.SetCols(5);
        // Drops the rows of the previous run, since Compute is called repeatedly on the same grid.
        grid.SetRows(0);
        grid.SetViewingOptions();
        grid.SetDefaultRowHeight(29);
        grid.SetDefaultFont(8, false, QStringLiteral("宋体"));
        const int widths[5] = {90, 180, 140, 90, 100};
        const char* titles[5] = {"类别", "活动", "总时间", "次数", "百分比％"};
        for (int c = 0; c < 5; ++c) {
            grid.SetColWidth(c, widths[c]);
            // Row -1 is the heading row; data rows start at 0.
            grid.SetCellText(c, -1, QString::fromUtf8(titles[c]));
        }
        const QByteArray from = ui::DateKey(first).toUtf8(), to = ui::DateKey(last).toUtf8();
        Bind(category_, from, to);
        struct Row {
            QString category;
            qint64 minutes;
        };
        std::vector<Row> rows;
        qint64 total = 0;
        // The category rows are collected first because a share needs the complete total.
        while (sqlite3_step(category_) == SQLITE_ROW) {
            rows.push_back({Text(category_, 0), sqlite3_column_int64(category_, 1)});
            total += rows.back().minutes;
        }
        sqlite3_reset(category_);
        // A period without matching plans ends here, with headings but no data rows in the grid.
        if (rows.empty()) return;
        sum.setText(QStringLiteral("从") + ui::ShortDate(first) + QStringLiteral("到") +
                    ui::ShortDate(last) + QStringLiteral("作息总时间为:") + HoursMinutes(total));
        // A category with no plans in this period has no result row, so its old text must be
        // removed beforehand.
        for (auto& l : perCategory) l.clear(), l.adjustSize();
        // A category outside the six gets no label or bar, but its minutes still count in the
        // total.
        for (const Row& r : rows)
            for (int k = 0; k < 6; ++k)
                if (r.category == kCategories[k]) {
                    perCategory[k].setText(QStringLiteral("共") + HoursMinutes(r.minutes) +
                                           QStringLiteral(" 占") + Share(r.minutes, total) +
                                           QStringLiteral("%"));
                    perCategory[k].adjustSize();
                    // The bar is the category's share of 3600, rounded down: 30 of 120 minutes
                    // gives 900.
                    bars[k] = FloorDiv(r.minutes * 3600, total);
                }
        Bind(activity_, from, to);
        for (int i = 0; sqlite3_step(activity_) == SQLITE_ROW; ++i) {
            const qint64 m = sqlite3_column_int64(activity_, 2);
            // The number of results is unknown until the query ends, so the grid grows by one row
            // per result.
            grid.SetRows(i + 1);
            grid.SetCellText(0, i, Text(activity_, 0));
            grid.SetCellText(1, i, Text(activity_, 1));
            grid.SetCellText(2, i, HoursMinutes(m));
            grid.SetCellText(3, i, QString::number(sqlite3_column_int64(activity_, 3)));
            grid.SetCellText(4, i, Share(m, total));
            grid.SetCellAlign(0, i, ui::AlignLeftMiddle);
            grid.SetCellAlign(1, i, ui::AlignLeftMiddle);
            for (int c = 2; c < 5; ++c) grid.SetCellAlign(c, i, ui::AlignCenter);
        }
        sqlite3_reset(activity_);
        // With no rows the range would end at row -1, the headings.
        if (grid.Rows() > 0)
            grid.DrawRangeBorder(0, 0, grid.Cols() - 1, grid.Rows() - 1, 0, 1, ui::RGB(0, 0, 0));
        grid.Redraw();
    }

    ui::Cell grid;
    QLabel sum;
    std::array<QLabel, 6> perCategory;
    std::array<qint64, 6> bars{};

private:
    // Both queries take the same two parameters, first and last day, inclusive. A statement must
    // have been reset before it is bound again, which Compute does after reading each result.
    // SQLITE_TRANSIENT makes SQLite keep its own copy of the text.
    static void Bind(sqlite3_stmt* st, const QByteArray& from, const QByteArray& to) {
        sqlite3_bind_text(st, 1, from.constData(), int(from.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, to.constData(), int(to.size()), SQLITE_TRANSIENT);
    }
    sqlite3* db_;
    sqlite3_stmt* category_ = nullptr;
    sqlite3_stmt* activity_ = nullptr;
};

// Every figure shown, to hold the two ways to the same result.
QString Figures(const ui::Cell& g, QLabel* sum, const std::array<QLabel*, 6>& labels,
                const std::array<qint64, 6>& bars) {
    // Label texts, bar lengths, cell texts and alignments go into one string, so a single
    // comparison covers them. The heading row isn't included, as the rows start at 0.
    QString out = sum->text();
    for (int k = 0; k < 6; ++k) out += QStringLiteral("|%1:%2").arg(labels[k]->text()).arg(bars[k]);
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < g.Cols(); ++c)
            out += QStringLiteral("|%1/%2").arg(g.GetCellText(c, r)).arg(g.CellAlign(c, r));
    return out;
}

// The window and the floor over one generated database. Members are destroyed in reverse order, so
// `floor` finalizes its statements while `db` still exists.
struct Context {
    explicit Context(const bench_data::Size& s) {
        db.Open(bench_data::Ensure(s));
        pd::SetProgramFolder(folder.path());
        pd::SetSkinFile(folder.filePath(QStringLiteral("none.skn")));
        // The application database is set before the window loads.
        Use();
        window.Load();
        window.D1->SetValue(bench_data::FirstDay());
        window.D2->SetValue(bench_data::LastDay(s));
        floor = std::make_unique<FloorStatistics>(db.Handle());
    }
    void Use() { pd::SetAppDatabase(&db); }

    QTemporaryDir folder;
    store::Database db;
    FormTJFX window;
    std::unique_ptr<FloorStatistics> floor;
};

// Times the window's click alone. After the loop the floor computes once for the same dates, and
// any difference in the figures marks the benchmark as failed.
void Program(benchmark::State& state, const bench_data::Size& s) {
    Context& c = bench_data::ContextOf<Context>(s);
    for (auto _ : state) c.window.Command1_Click();
    FloorStatistics& f = *c.floor;
    f.Compute(c.window.D1->Value(), c.window.D2->Value());
    std::array<qint64, 6> bars{};
    std::array<QLabel*, 6> floorLabels{};
    for (int k = 0; k < 6; ++k) bars[k] = c.window.BarTwips(k), floorLabels[k] = &f.perCategory[k];
    if (Figures(*c.window.Cell1, c.window.LbZSS, c.window.LbYS, bars) !=
        Figures(f.grid, &f.sum, floorLabels, f.bars))
        state.SkipWithError("the window and the floor computed different figures");
    state.counters["plans"] = double(s.days) * s.blocks;
}

// Takes its dates from the window's own pickers, read outside the loop, so both sides cover the
// same period.
void Floor(benchmark::State& state, const bench_data::Size& s) {
    Context& c = bench_data::ContextOf<Context>(s);
    const QDate first = c.window.D1->Value(), last = c.window.D2->Value();
    for (auto _ : state) c.floor->Compute(first, last);
    state.counters["plans"] = double(s.days) * s.blocks;
}

// The initializer runs before main, so the benchmarks are registered by the time it starts.
// Program and floor are registered in turn for a size, which keeps the pair together.
const int registered = [] {
    for (const char* label : {"1m-50b", "1y-50b", "10y-50b", "1y-500b"}) {
        const bench_data::Size& s = bench_data::SizeOf(QString::fromLatin1(label));
        const std::string size = label;
        benchmark::RegisterBenchmark(("BM_statistics_program/" + size).c_str(), Program, s)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_statistics_floor/" + size).c_str(), Floor, s)
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}();

}  // namespace

int main(int argc, char** argv) { return bench_data::BenchMain(argc, argv); }
