// The project plan's daily repetition of one row over 100,000 days, against a floor doing the
// same work in bare Qt and SQLite: the same one range query for the taken slots, and five texts
// per new row in plain vectors.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QTemporaryDir>
#include <array>
#include <sqlite3.h>
#include <vector>

#include "appstate/app_state.h"
#include "components/grid.h"
#include "components/text_forms.h"
#include "planning/project_plan_window.h"
#include "store/database.h"

namespace {

// Typed into the window as the repeat count and used by the floor as the length of its date range,
// so both sides build 100,000 rows.
constexpr int kDays = 100000;
const QDate kFrom(2007, 5, 22);
constexpr int kTakenEvery = 97;  // every 97th day the slot holds another activity's plan

// One database shared by both benchmarks: a slot, an activity, the source plan on kFrom and the
// plans that occupy later days. `dir` is declared before `db`, so the database is destroyed before
// its folder is removed.
struct Fixture {
    QTemporaryDir dir;
    store::Database db;
    int taken = 0;
    Fixture() {
        db.Create(dir.filePath("PD.mdb"));
        pd::SetAppDatabase(&db);
        db.Execute("INSERT INTO SJ (SJ0, SJ1, SJKH, SJKM) VALUES ('08:00:00', '10:00:00', '1', '上午')");
        db.Execute("INSERT INTO HD (HDBH, HDMC, HDLB, SFWC, FRGB) VALUES ('A01', '读书', '2-学习', 0, 255)");
        db.Execute("INSERT INTO JH (RQ, SJKH, HDMC, HDYQ, ZYDJ) VALUES (?, '1', '读书', '精读', 3)",
                   {kFrom});
        // One transaction spares a commit per insert. Without Commit the plans would be rolled
        // back when `t` is destroyed.
        store::Transaction t(db);
        // Starting at 97 leaves the source day with its own plan only. The last hit is 97 * 1030 =
        // 99,910, so `taken` ends at 1030, the number both benchmarks must find.
        for (int k = kTakenEvery; k <= kDays; k += kTakenEvery, ++taken)
            db.Execute("INSERT INTO JH (RQ, SJKH, HDMC, HDYQ, ZYDJ) VALUES (?, '1', '跑步', '五公里', 2)",
                       {kFrom.addDays(k)});
        t.Commit();
    }
};

// Built on the first call, which comes from a running benchmark and so after main has created the
// QApplication.
Fixture& Data() {
    static Fixture f;
    return f;
}

// A fresh window per pass, because the click adds rows to the grid. Only the click is timed;
// building, checking and destroying the window happen with the clock paused.
void BM_WindowRepeatsByDay(benchmark::State& state) {
    Fixture& f = Data();
    int red = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<FormXMJH>();
        w->Load();
        w->Text4->setText(QString::number(kDays));
        w->Cell1->SetCurrentCell(0, 0);
        state.ResumeTiming();
        w->CmdDAY_Click();
        state.PauseTiming();
        red = 0;
        // Row 0 is the source, so the new days are rows 1 to kDays. Red text in column 2 marks a
        // day whose slot was already taken.
        for (int r = 1; r <= kDays; ++r) red += w->Cell1->CellTextColor(2, r) == ui::RGB(255, 0, 0);
        if (red != f.taken || w->Cell1->Rows() != kDays + 21) state.SkipWithError("wrong rows");
        w.reset();
        // The next pass begins by pausing the timer, so it has to be running again here.
        state.ResumeTiming();
    }
    state.counters["taken"] = red;
}
BENCHMARK(BM_WindowRepeatsByDay)->Name("BM_project_repeat_program/100000d")->Unit(benchmark::kMillisecond);

void BM_BareRepeatFloor(benchmark::State& state) {
    Fixture& f = Data();
    sqlite3* h = f.db.Handle();
    int red = 0;
    for (auto _ : state) {
        const std::array<QString, 5> source = {ui::DateKey(kFrom) + '\r' + ui::WeekdayText(kFrom),
                                               QStringLiteral("08:00-10:00\r上午"),
                                               QStringLiteral("读书"), QStringLiteral("精读"), "3"};
        struct Plan { QString a, q, g; };
        QHash<QDate, Plan> plans;
        sqlite3_stmt* st = nullptr;
        // The condition RQ = date(RQ) admits only dates stored as plain YYYY-MM-DD. The range runs
        // from 2007 to 2281, four-digit years throughout, so comparing such texts also compares
        // the dates.
        sqlite3_prepare_v2(h,
                           "SELECT RQ, HDMC, HDYQ, ZYDJ FROM JH WHERE SJKH = '1' AND RQ >= ? "
                           "AND RQ <= ? AND RQ = date(RQ) ORDER BY rowid",
                           -1, &st, nullptr);
        // The range starts the day after the source, so the source plan is not counted as a taken
        // slot.
        const QByteArray first = ui::DateKey(kFrom.addDays(1)).toUtf8();
        const QByteArray last = ui::DateKey(kFrom.addDays(kDays)).toUtf8();
        sqlite3_bind_text(st, 1, first.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, last.constData(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QDate d = QDate::fromString(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                Qt::ISODate);
            // Rows arrive in rowid order, so if a day has several plans the earliest inserted one
            // is kept.
            if (plans.contains(d)) continue;
            // SQLite's text pointer is valid only until the next step, so the text is copied into
            // a QString.
            auto text = [st](int c) {
                return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            };
            plans.insert(d, {text(1), text(2), text(3)});
        }
        sqlite3_finalize(st);
        std::vector<std::array<QString, 5>> rows(kDays);
        std::vector<bool> taken(kDays);
        for (int k = 1; k <= kDays; ++k) {
            auto& row = rows[size_t(k - 1)];
            // Begin with the source's texts; the date is replaced for each row, the last three
            // texts only where the day is taken.
            row = source;
            const QDate d = kFrom.addDays(k);
            row[0] = ui::DateKey(d) + '\r' + ui::WeekdayText(d);
            const auto p = plans.constFind(d);
            if (p != plans.constEnd()) {
                row[2] = p->a;
                row[3] = p->q;
                row[4] = p->g;
                taken[size_t(k - 1)] = true;
            }
        }
        red = int(std::count(taken.begin(), taken.end(), true));
        // Makes the rows count as used, so the compiler can't drop the work of building them.
        benchmark::DoNotOptimize(rows.data());
        if (red != f.taken) state.SkipWithError("wrong rows");
    }
    state.counters["taken"] = red;
}
BENCHMARK(BM_BareRepeatFloor)->Name("BM_project_repeat_floor/100000d")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt reads the platform name while constructing QApplication, so this must come first. With it
    // the windows need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
