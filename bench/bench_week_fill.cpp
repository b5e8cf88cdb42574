// The main window's week fill (Form0::FillWeek on a rebuilt window) beside its floor: the same
// queries on bare SQLite, prepared once, inside one read transaction, and the same cell writes
// on a grid of the same rows. Both fill the middle week of each generated database.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QLabel>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "appstate/app_state.h"
#include "bench_data.h"
#include "components/grid.h"
#include "components/text_forms.h"
#include "store/database.h"
#include "weekview/main_window.h"

namespace {

// The main window's statements, word for word.
const char* const kMemo = "SELECT Memo FROM BW WHERE RQ = ? ORDER BY rowid";
const char* const kWeekName = "SELECT MM FROM MM WHERE KSRQ <= ? AND JSRQ >= ? ORDER BY rowid";
const char* const kSlot = "SELECT HDMC, HDYQ FROM JH WHERE SJKH = ? AND RQ = ? ORDER BY rowid";
const char* const kActivity = "SELECT FRGB FROM HD WHERE HDMC = ? ORDER BY rowid";

// Black on white is used for an empty slot and for a plan whose activity has no row in HD. A plan
// whose activity is found gets kPlanBack behind it.
constexpr ui::ColorRef kBlack = ui::RGB(0, 0, 0);
constexpr ui::ColorRef kWhite = ui::RGB(255, 255, 255);
constexpr ui::ColorRef kPlanBack = ui::RGB(230, 220, 255);

// Stops the run on any SQLite error, so that a failed statement cannot pass for a fast fill.
void Ok(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// The 5th of July gives "07月05日", a carriage return and the weekday text; the padding keeps month
// and day at two digits.
QString HeaderText(const QDate& d) {
    return QStringLiteral("%1月%2日")
               .arg(d.month(), 2, 10, QLatin1Char('0'))
               .arg(d.day(), 2, 10, QLatin1Char('0')) +
           QLatin1Char('\r') + ui::WeekdayText(d);
}

// The floor: a grid laid out as the rebuild leaves it, and the fill on raw prepared statements.
class FloorFill {
public:
    // The rows are laid out as the window's rebuild left them (not part of the fill).
    FloorFill(sqlite3* db, const ui::Cell& rebuilt) : db_(db) {
        // Pairs the address of each member with its SQL, so one loop prepares all four statements
        // before any fill is timed.
        for (auto [st, sql] : {std::pair{&memo_, kMemo}, {&name_, kWeekName}, {&slot_, kSlot},
                               {&activity_, kActivity}})
            Ok(sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr), db);
        // Column 0 stands for the time blocks and columns 1 to 7 for the days; row 0 is the
        // header.
        grid.SetCols(8);
        grid.SetRows(rebuilt.Rows());
        grid.SetViewingOptions();
        // The tags of column 0 are more than looks: Fill binds them as SJKH, so the slot queries
        // depend on this copy.
        for (int r = 0; r < rebuilt.Rows(); ++r) {
            grid.SetCellText(0, r, rebuilt.GetCellText(0, r));
            grid.SetCellTag(0, r, rebuilt.GetCellTag(0, r));
            grid.SetCellAlign(0, r, rebuilt.CellAlign(0, r));
        }
    }
    ~FloorFill() {
        for (sqlite3_stmt* s : {memo_, name_, slot_, activity_}) sqlite3_finalize(s);
    }

    // Makes the queries and the cell writes inside one transaction, then draws. It can be run
    // again on the same grid, because each slot is either written with its plan or cleared.
    void Fill(const QDate& picked) {
        Ok(sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr), db_);
        weekday.setText(ui::WeekdayText(picked));
        const QByteArray key = ui::DateKey(picked).toUtf8();
        Bind(memo_, 1, key);
        // The caption is built anew each time, so a day without a memo does not keep the memo of
        // an earlier fill.
        QString caption = QStringLiteral("   青禾日程表2.8版   ") + ui::DateKey(picked);
        if (sqlite3_step(memo_) == SQLITE_ROW) caption += QStringLiteral("        ") + Text(memo_, 0);
        sqlite3_reset(memo_);
        window.setWindowTitle(caption);
        Bind(name_, 1, key);
        Bind(name_, 2, key);
        // Without a matching week the label is emptied rather than left with its old name.
        weekName.setText(sqlite3_step(name_) == SQLITE_ROW ? Text(name_, 0) : QString());
        sqlite3_reset(name_);

        // Column k stands for the picked day plus k - 1, so the picked day is always in column 1.
        // The tag set below holds the same day as a date key.
        for (int k = 1; k <= 7; ++k) grid.SetCellText(k, 0, HeaderText(picked.addDays(k - 1)));
        for (int k = 1; k <= 7; ++k) grid.SetCellTag(k, 0, ui::DateKey(picked.addDays(k - 1)));
        for (int c = 0; c < 8; ++c) grid.SetCellAlign(c, 0, ui::AlignCenter);
        for (int c = 0; c < 8; ++c) grid.SetCellFont(c, 0, 8, true, QStringLiteral("宋体"));
        for (int k = 1; k <= 7; ++k) {
            const QByteArray day = ui::DateKey(picked.addDays(k - 1)).toUtf8();
            const int rows = grid.Rows();
            for (int r = 1; r < rows; ++r) {
                // Parameter 1 is the block key kept in the row's column 0 tag, and parameter 2 the
                // column's day.
                Bind(slot_, 1, grid.GetCellTag(0, r).toUtf8());
                Bind(slot_, 2, day);
                if (sqlite3_step(slot_) == SQLITE_ROW) {
                    // Copied out before the reset, since it is needed afterwards as the key of the
                    // activity query.
                    const QString activity = Text(slot_, 0);
                    grid.SetCellText(k, r, activity + QLatin1Char('\r') + Text(slot_, 1));
                    grid.SetCellTag(k, r, activity);
                    sqlite3_reset(slot_);
                    Bind(activity_, 1, activity.toUtf8());
                    // The stored FRGB becomes the text colour. An activity missing from HD still
                    // shows its plan, but in black on white.
                    if (sqlite3_step(activity_) == SQLITE_ROW)
                        grid.SetCellColors(k, r, ui::ColorRef(sqlite3_column_int64(activity_, 0)),
                                           kPlanBack);
                    else
                        grid.SetCellColors(k, r, kBlack, kWhite);
                    sqlite3_reset(activity_);
                    grid.SetCellAlign(k, r, ui::AlignCenter);
                } else {
                    // An empty slot loses its text, tag and colours, so that nothing of an earlier
                    // plan stays in the cell.
                    sqlite3_reset(slot_);
                    grid.SetCellColors(k, r, kBlack, kWhite);
                    grid.SetCellText(k, r, QString());
                    grid.SetCellTag(k, r, QString());
                }
            }
        }
        Ok(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr), db_);
        // The border, the scrolling and the redraw read nothing from the database, so they come
        // after the COMMIT.
        grid.DrawRangeBorder(0, 0, grid.Cols() - 1, grid.Rows() - 1, 0, 1, ui::RGB(0, 0, 255));
        grid.ScrollTo(0, 0);
        grid.Redraw();
        grid.SetUpdating(true);
        grid.SetCurrentCell(1, 1);
    }

    // These are public because Program compares what they hold with the real window's controls.
    ui::Cell grid;
    QLabel weekday, weekName;
    // Here only to carry the caption; this code never shows it.
    QWidget window;

private:
    static void Bind(sqlite3_stmt* st, int at, const QByteArray& utf8) { bench_data::BindUtf8(st, at, utf8); }
    static QString Text(sqlite3_stmt* st, int col) { return bench_data::ColumnText(st, col); }

    sqlite3* db_;
    sqlite3_stmt* memo_ = nullptr;
    sqlite3_stmt* name_ = nullptr;
    sqlite3_stmt* slot_ = nullptr;
    sqlite3_stmt* activity_ = nullptr;
};

// What a fill showed, to hold the two ways to the same result.
QString Shown(const ui::Cell& g, const QString& caption, const QString& weekday,
              const QString& weekName) {
    // Joins the caption, the labels and each cell's text, tag, two colours and alignment into one
    // text, row by row, so that a single comparison covers the whole window.
    QString out = caption + QLatin1Char('|') + weekday + QLatin1Char('|') + weekName;
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < g.Cols(); ++c)
            out += QStringLiteral("|%1/%2/%3/%4/%5")
                       .arg(g.GetCellText(c, r), g.GetCellTag(c, r))
                       .arg(g.CellTextColor(c, r))
                       .arg(g.CellBackColor(c, r))
                       .arg(g.CellAlign(c, r));
    return out;
}

// One database of one size, with the rebuilt main window and the floor's grid over it.
struct Context {
    explicit Context(const bench_data::Size& s) : size(s) {
        db.Open(bench_data::Ensure(s));
        pd::SetProgramFolder(folder.path());  // no layout file: the default sizes
        // The folder is new and temporary, so no skin file of this name exists in it.
        pd::SetSkinFile(folder.filePath(QStringLiteral("none.skn")));
        // Has to come before the window loads, so that the window works on this context's
        // database.
        Use();
        window.Load();
        window.D1->SetValue(bench_data::MiddleWeek(s));
        window.Activate();
        // A rebuild still pending would leave the grid without its final rows, and the floor below
        // copies those rows.
        if (window.NeedRebuild) std::abort();
        floor = std::make_unique<FloorFill>(db.Handle(), *window.Cell1);
    }
    // The application database is one program-wide pointer, so whichever context called this last
    // holds it.
    void Use() { pd::SetAppDatabase(&db); }

    bench_data::Size size;
    QTemporaryDir folder;
    // Declared before the window and the floor, so it is destroyed after them, and the floor's
    // statements are finalized while the connection still exists.
    store::Database db;
    Form0 window;
    // A pointer, because the floor can only be built once the window has been rebuilt.
    std::unique_ptr<FloorFill> floor;
};

// Times FillWeek alone. The one floor fill that follows the loop is untimed and gives the result
// to compare with.
void Program(benchmark::State& state, const bench_data::Size& s) {
    Context& c = bench_data::ContextOf<Context>(s);
    for (auto _ : state) c.window.FillWeek();
    // Uses the date the window itself holds, so both sides fill the same week.
    c.floor->Fill(c.window.D1->Value());
    const FloorFill& f = *c.floor;
    if (Shown(*c.window.Cell1, c.window.windowTitle(), c.window.Lxq->text(), c.window.Lmm->text()) !=
        Shown(f.grid, f.window.windowTitle(), f.weekday.text(), f.weekName.text()))
        state.SkipWithError("the window and the floor showed different weeks");
    // Seven days times the blocks: 30 blocks make 210 cells.
    state.counters["cells"] = 7.0 * s.blocks;
}

// Needs no comparison of its own, as Program already holds this same fill against the window.
void Floor(benchmark::State& state, const bench_data::Size& s) {
    Context& c = bench_data::ContextOf<Context>(s);
    const QDate picked = c.window.D1->Value();
    for (auto _ : state) c.floor->Fill(picked);
    state.counters["cells"] = 7.0 * s.blocks;
}

// The initializer runs before main, so the benchmarks are registered by the time BenchMain starts.
// Each size gets a program and a floor entry, one after the other.
const int registered = [] {
    for (const bench_data::Size& s : bench_data::AllSizes()) {
        const std::string size = s.label.toStdString();
        benchmark::RegisterBenchmark(("BM_week_fill_program/" + size).c_str(), Program, s)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_week_fill_floor/" + size).c_str(), Floor, s)
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}();

}  // namespace

int main(int argc, char** argv) { return bench_data::BenchMain(argc, argv); }
