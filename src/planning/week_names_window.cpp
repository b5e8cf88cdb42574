/*
 * Edits week ranges, each a first date, a last date and a name, in a grid backed by table MM.
 * Activation fills the grid from the table; from then on the buttons and key strokes change the
 * grid alone, until a save empties MM and writes the grid rows back in one transaction. A date
 * picker supplies the start of a new range, and a following run of weeks can be derived from the
 * range in the current row. Loading and saving share the loaded_ flag: a save is refused unless
 * the last load ran to its end.
 */
#include "week_names_window.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "components/grid.h"
#include "components/messages.h"
#include "components/text_forms.h"
#include "planning/grid_keys.h"
#include "planning/grid_rows.h"
#include "appstate/app_state.h"

namespace {

// rowid keeps ranges with the same first date in the table's own order.
const QString kSelectWeekNames = QStringLiteral("SELECT * FROM MM ORDER BY KSRQ, rowid");
const QString kDeleteWeekNames = QStringLiteral("DELETE FROM MM");
const QString kSelectAllWeekNames = QStringLiteral("SELECT * FROM MM");

const QString kCaption = QStringLiteral("每周命名");
const QString kSaved = QStringLiteral("保存完毕!");
const QString kNotLoaded = QStringLiteral("当前周名称没有正确读入，不能保存。");
const QString kExportName = QStringLiteral("每周命名");

constexpr int kCols = 3;
// Used for an empty table; a table with ranges gets one row more than it has ranges.
constexpr int kGridRows = 60;
constexpr int kStartCol = 0;
constexpr int kEndCol = 1;
constexpr int kNameCol = 2;
constexpr int kFollowingWeeks = 10;
// The last day the store can hold: a range written here never reaches past it.
const QDate kLastDay(9999, 12, 31);

// Empty cells (never written, or written empty) are not filled; blanks are.
// A date field as DateKey; an empty field has no text form and stops the load.
QString DateKeyOf(store::Field f) {
    if (f.IsNull()) return f.Text();  // throws the layer's description
    return ui::DateKey(store::ToDate(f.Value()));
}

QPushButton* MakeButton(const QString& text, QWidget* parent, int x, int y, int w, int h) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(x, y, w, h);
    return b;
}

}  // namespace

FormMZMM::FormMZMM(QWidget* parent) : ui::Form(parent) {
    // The client size is in twips, 15 to a pixel, so the window is 676 by 480 pixels; the child
    // widgets below are placed in pixels.
    SetClientSize(676 * 15, 480 * 15);
    setWindowTitle(kCaption);

    Cell1 = new ui::Cell(this);
    Cell1->setGeometry(8, 8, 406, 464);

    const int x = 416, w = 252;
    // Centres the 140 wide buttons in the right column: 416 + (252 - 140) / 2 = 472.
    const int bx = x + (w - 140) / 2;
    CmdBR = MakeButton(QStringLiteral("添加本日"), this, bx, 24, 140, 32);
    CmdLX = MakeButton(QStringLiteral("连续添加"), this, bx, 66, 140, 32);

    Lxq = new QLabel(QStringLiteral("星期日"), this);
    Lxq->setAlignment(Qt::AlignCenter);
    Lxq->setGeometry(x, 124, w, 24);

    // The five widgets of this row, with gaps of 2, fill the column exactly: 36 + 30 + 112 + 30 +
    // 36 + 4 * 2 = 252.
    const int ny = 154;
    Command3 = MakeButton(QStringLiteral("<<"), this, x, ny, 36, 26);
    Command3->setToolTip(QStringLiteral("上一周"));
    Command1 = MakeButton(QStringLiteral("<"), this, x + 38, ny, 30, 26);
    Command1->setToolTip(QStringLiteral("前一天"));
    DTP1 = new ui::DatePicker(this);
    DTP1->setGeometry(x + 70, ny, 112, 26);
    Command2 = MakeButton(QStringLiteral(">"), this, x + 184, ny, 30, 26);
    Command2->setToolTip(QStringLiteral("后一天"));
    Command4 = MakeButton(QStringLiteral(">>"), this, x + 216, ny, 36, 26);
    Command4->setToolTip(QStringLiteral("下一周"));

    cmdOP = MakeButton(QStringLiteral("打开(&O)"), this, bx, 356, 140, 32);
    cmdSV = MakeButton(QStringLiteral("保存(&S)"), this, bx, 398, 140, 32);
    CmdEND = MakeButton(QStringLiteral("关闭(&Q) "), this, bx, 440, 140, 32);

    connect(cmdOP, &QPushButton::clicked, this, ui::Guarded([this] { cmdOP_Click(); }));
    connect(cmdSV, &QPushButton::clicked, this, ui::Guarded([this] { cmdSV_Click(); }));
    connect(CmdEND, &QPushButton::clicked, this, ui::Guarded([this] { CmdEND_Click(); }));
    connect(CmdBR, &QPushButton::clicked, this, ui::Guarded([this] { CmdBR_Click(); }));
    connect(CmdLX, &QPushButton::clicked, this, ui::Guarded([this] { CmdLX_Click(); }));
    connect(Command1, &QPushButton::clicked, this, ui::Guarded([this] { Command1_Click(); }));
    connect(Command2, &QPushButton::clicked, this, ui::Guarded([this] { Command2_Click(); }));
    connect(Command3, &QPushButton::clicked, this, ui::Guarded([this] { Command3_Click(); }));
    connect(Command4, &QPushButton::clicked, this, ui::Guarded([this] { Command4_Click(); }));
    connect(DTP1, &ui::DatePicker::DateChanged, this, ui::Guarded([this] { DTP1_DateChanged(); }));
    connect(Cell1, &ui::Cell::RowChanged, this,
            ui::Guarded([this](int OldRow, int NewRow) { Cell1_RowChanged(OldRow, NewRow); }));
    connect(Cell1, &ui::Cell::KeyDown, this,
            ui::Guarded([this](int& KeyCode) { Cell1_KeyDown(KeyCode); }));
}

FormMZMM::~FormMZMM() = default;

void FormMZMM::Form_Load() { pd::ApplyCurrentSkin(Skin1, this); }

// The grid must have its columns before the load writes cells. The load replaces what the grid
// held, so edits not yet saved do not outlast another activation.
void FormMZMM::Form_Activate() {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    DTP1->SetValue(QDate::currentDate());
    Lxq->setText(ui::WeekdayText(DTP1->Value()));
    SetUpGrid();
    LoadWeekNames();
}

void FormMZMM::Form_Unload() {
    ui::IgnoreFailures([this] { RsWeekNames.Close(); });
}

void FormMZMM::cmdOP_Click() { LoadWeekNames(); }

void FormMZMM::cmdSV_Click() { SaveWeekNames(); }

void FormMZMM::CmdEND_Click() { Unload(); }

void FormMZMM::SetUpGrid() {
    Cell1->SetCols(kCols);
    Cell1->SetRows(kGridRows);
    Cell1->SetEditingOptions();
    Cell1->SetDefaultRowHeight(24);
    Cell1->SetDefaultFont(8, false, QStringLiteral("宋体"));
    Cell1->SetCellText(kStartCol, -1, QStringLiteral("开始时间"));
    Cell1->SetCellText(kEndCol, -1, QStringLiteral("结束时间"));
    Cell1->SetCellText(kNameCol, -1, QStringLiteral("本周命名"));
    for (int c = 0; c < kCols; ++c) Cell1->SetCellAlign(c, -1, ui::AlignCenter);
    // Row -1 is the heading, while row -2 addresses the whole column, as in the locks below.
    for (int c = 0; c < kCols; ++c) Cell1->SetCellAlign(c, -2, ui::AlignCenter);
    // Only the window's own operations write dates, always as DateKey texts.
    Cell1->SetCellLocked(kStartCol, -2, true);
    Cell1->SetCellLocked(kEndCol, -2, true);
    Cell1->SetCellLocked(kNameCol, -2, false);
    Cell1->SetColWidth(kStartCol, 90);
    Cell1->SetColWidth(kEndCol, 90);
    Cell1->SetColWidth(kNameCol, 180);
}

void FormMZMM::LoadWeekNames() {
    // Cleared before anything can throw: an empty date field stops the loop half way, the flag
    // stays false, and SaveWeekNames then refuses to replace the table with a partial grid.
    loaded_ = false;
    RsWeekNames = pd::AppDatabase().OpenRecordset(kSelectWeekNames);
    if (RsWeekNames.RecordCount() == 0) {
        Cell1->SetRows(0);
        Cell1->SetRows(kGridRows);
        loaded_ = true;
        return;
    }
    // Goes to the last record before counting, then back, because the loop reads from the current
    // record to the end. The empty table has already returned above, so there is a record to move
    // to.
    RsWeekNames.MoveLast();
    const int count = RsWeekNames.RecordCount();
    RsWeekNames.MoveFirst();
    // Going through zero rows drops the old cells. With 12 ranges the grid then gets 13 rows, the
    // last one left blank for a new range.
    Cell1->SetRows(0);
    Cell1->SetRows(count + 1);
    for (int r = 0; !RsWeekNames.Eof(); ++r, RsWeekNames.MoveNext()) {
        Cell1->SetCellText(kStartCol, r, DateKeyOf(RsWeekNames.Fields("KSRQ")));
        Cell1->SetCellText(kEndCol, r, DateKeyOf(RsWeekNames.Fields("JSRQ")));
        Cell1->SetCellText(kNameCol, r, RsWeekNames.Fields("MM").Text());
        for (int c = 0; c < kCols; ++c) {
            Cell1->SetCellAlign(c, r, ui::AlignCenter);
            Cell1->SetCellWrap(c, r, 1);
        }
    }
    Cell1->Redraw();
    Cell1->SetCurrentCell(0, 1);
    Cell1->SetCurrentCell(0, 0);
    loaded_ = true;
}

void FormMZMM::SaveWeekNames() {
    // Ranges a failed load did not reach are not in the grid; a save would delete them.
    if (!loaded_) {
        ui::Exclamation(kNotLoaded);
        return;
    }
    store::Database& db = pd::AppDatabase();
    {
        // All of MM is replaced, or none of it: a failing row rolls the delete back.
        store::Transaction trans(db);
        db.Execute(kDeleteWeekNames);
        store::Recordset rs = db.OpenRecordset(kSelectAllWeekNames);
        for (int r = 0; r < Cell1->Rows(); ++r) {
            // A row that RowFilled turns down is not written back, and as the table was emptied
            // above, it is absent from MM after the save.
            if (!planning::RowFilled(*Cell1, r, kCols)) continue;
            rs.AddNew();
            // Read as dates, so that the main window's range query compares dates.
            rs.Fields("KSRQ") = store::ToDate(Cell1->GetCellText(kStartCol, r));
            rs.Fields("JSRQ") = store::ToDate(Cell1->GetCellText(kEndCol, r));
            rs.Fields("MM") = Cell1->GetCellText(kNameCol, r);
            rs.Update();
        }
        trans.Commit();
        // Taken over only after the commit, so a failed save leaves the member on the recordset it
        // had.
        RsWeekNames = std::move(rs);
    }
    ui::Exclamation(kSaved);
}

// Keeps a spare row below the cursor and carries names downwards. Entering row 12 of 13 makes 14
// rows. If the entered row has no name and the row just left has one, that name is copied; an
// existing name is never overwritten. CmdBR_Click and CmdLX_Click rely on this when they move the
// current cell.
void FormMZMM::Cell1_RowChanged(int OldRow, int NewRow) {
    if (NewRow < 0) return;
    if (NewRow == Cell1->Rows() - 1) Cell1->SetRows(Cell1->Rows() + 1);
    // Reads outside the grid give nothing, so a row that has gone carries no name.
    if (!planning::Filled(*Cell1, kNameCol, NewRow) && OldRow >= 0 &&
        planning::Filled(*Cell1, kNameCol, OldRow))
        Cell1->SetCellText(kNameCol, NewRow, Cell1->GetCellText(kNameCol, OldRow));
}

// Searches downwards from the current row, or from row 0 if there is none, for the first row
// without a start date, so existing ranges keep their dates. The range covers seven days counting
// both ends: 6 May gives 6 to 12 May, whatever weekday the picked date is.
void FormMZMM::CmdBR_Click() {
    int row = std::max(Cell1->CurrentRow(), 0);
    while (row < Cell1->Rows() && planning::Filled(*Cell1, kStartCol, row)) ++row;
    // Every start below is taken: the range gets a row of its own rather than none.
    if (row >= Cell1->Rows()) Cell1->SetRows(row + 1);
    Cell1->SetCurrentCell(kNameCol, row);
    const QDate day = DTP1->Value();
    Cell1->SetCellText(kStartCol, row, ui::DateKey(day));
    Cell1->SetCellText(kEndCol, row, ui::DateKey(std::min(day.addDays(6), kLastDay)));
    Cell1->RedrawRange(kStartCol, row, kNameCol, row);
}

// Writes the weeks after the current row's range into the rows directly below, replacing dates
// already there. A start of 1 May puts 8 to 14 May in the next row and a start of 10 July in the
// tenth. The cursor ends on the last row written, so a second click carries on from there.
void FormMZMM::CmdLX_Click() {
    const int r = Cell1->CurrentRow();
    if (r < 0 || !planning::Filled(*Cell1, kStartCol, r)) return;
    // A start that is no date fails here, before any row is touched.
    const QDate d = store::ToDate(Cell1->GetCellText(kStartCol, r));
    for (int k = 1; k <= kFollowingWeeks; ++k) {
        const QDate first = d.addDays(7 * k);
        // Starts only grow with k, so once one is past the last day no later one can fit.
        if (first > kLastDay) break;
        const int row = r + k;
        // Entering the last row appends one, so this only matters if the cursor sat there.
        if (row >= Cell1->Rows()) Cell1->SetRows(row + 1);
        // Moving the cursor one row at a time runs Cell1_RowChanged, which hands the name on from
        // row to row.
        Cell1->SetCurrentCell(kNameCol, row);
        Cell1->SetCellText(kStartCol, row, ui::DateKey(first));
        Cell1->SetCellText(kEndCol, row, ui::DateKey(std::min(d.addDays(7 * k + 6), kLastDay)));
        Cell1->RedrawRange(kStartCol, row, kNameCol, row);
    }
}

void FormMZMM::MoveDate(int days) {
    DTP1->SetValue(DTP1->Value().addDays(days));
    // Reads the date back from the picker, so the weekday matches what it actually holds.
    Lxq->setText(ui::WeekdayText(DTP1->Value()));
}

void FormMZMM::Command1_Click() { MoveDate(-1); }

void FormMZMM::Command2_Click() { MoveDate(1); }

void FormMZMM::Command3_Click() { MoveDate(-7); }

void FormMZMM::Command4_Click() { MoveDate(7); }

void FormMZMM::DTP1_DateChanged() { Lxq->setText(ui::WeekdayText(DTP1->Value())); }

// FormSJHF's grid goes through the same GridKeyDown, so a change there affects both windows.
void FormMZMM::Cell1_KeyDown(int& KeyCode) { planning::GridKeyDown(*Cell1, KeyCode, kExportName); }
