/*
 * Edits one day's plan in a grid with a row for each time block of table SJ. Form_Activate builds
 * the rows and the list of open activities, then cmdOP_Click fills the rows from table JH for the
 * picked date, and SaveDayPlan writes them back. The block number kept in the tag of column 0 ties
 * a row to its records in both directions. dayLoaded_ is true only while the grid holds a
 * completely loaded day, and saving is refused without it. Changing the date loads the new day
 * over whatever the grid holds.
 */
#include "daily_plan_window.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include "components/grid.h"
#include "planning/grid_keys.h"
#include "components/messages.h"
#include "components/text_forms.h"
#include "appstate/app_state.h"

namespace {

// rowid keeps blocks with equal start times in the table's own order.
// By time of day, also where another program stored a full date and time.
const QString kSelectTimeBlocks =
    QStringLiteral("SELECT * FROM SJ ORDER BY COALESCE(time(SJ0), SJ0), rowid");
// List1 is filled in this order and List1_DblClick finds the record by its position, so list and
// set must keep the same sequence.
const QString kSelectOpenActivities =
    QStringLiteral("SELECT * FROM HD WHERE SFWC = 0 ORDER BY HDBH, rowid");
// Parameters: block number, date.
const QString kSelectSlotPlans =
    QStringLiteral("SELECT * FROM JH WHERE SJKH = ? AND RQ = ? ORDER BY rowid");
// Uses the same two keys as the select above, so it removes every plan of the block on that day,
// not just the first one shown.
const QString kDeleteSlotPlans = QStringLiteral("DELETE FROM JH WHERE SJKH = ? AND RQ = ?");

const QString kCaption = QStringLiteral("每日活动计划  ");
const QString kSaved = QStringLiteral("保存完毕!");
const QString kNotLoaded = QStringLiteral("当前日期的计划没有正确读入，不能保存。");

constexpr ui::ColorRef kBlack = ui::RGB(0, 0, 0);
constexpr ui::ColorRef kWhite = ui::RGB(255, 255, 255);

QPushButton* MakeButton(const QString& text, QWidget* parent, int x, int y, int w, int h) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(x, y, w, h);
    return b;
}

// Block fields the program never leaves empty; an empty one shows as nothing.
QString TextOrEmpty(const store::Field& f) { return f.IsNull() ? QString() : f.Text(); }

}  // namespace

// The date is only remembered here; Form_Load hands it to the picker once the controls exist and
// are connected.
FormMRJH::FormMRJH(const QDate& mainDate, QWidget* parent)
    : ui::Form(parent), DTP1(new ui::DatePicker(this)), mainDate_(mainDate) {
    // The size is given in units of 15 to the pixel, while the geometry below is in pixels.
    SetClientSize(854 * 15, 560 * 15);
    // Each load names the date; until one succeeds the window still says what it is.
    setWindowTitle(kCaption.trimmed());

    Cell1 = new ui::Cell(this);
    Cell1->setGeometry(8, 8, 576, 544);

    // The right column spans 594 to 846, which leaves a margin of 8 in the width of 854, the same
    // as at the grid's left.
    const int x = 594, w = 252;
    List1 = new QListWidget(this);
    List1->setFont(ui::ScreenFont(QStringLiteral("宋体"), 10.5, true));
    List1->setGeometry(x, 8, w, 300);

    Label4 = new QLabel(QStringLiteral("(双击完成操作)"), this);
    Label4->setAlignment(Qt::AlignCenter);
    Label4->setGeometry(x, 312, w, 22);

    Lxq = new QLabel(this);
    Lxq->setAlignment(Qt::AlignCenter);
    Lxq->setGeometry(x, 340, w, 24);

    Command3 = MakeButton(QStringLiteral("<<"), this, x, 370, 36, 26);
    Command3->setToolTip(QStringLiteral("上一周"));
    Command1 = MakeButton(QStringLiteral("<"), this, x + 38, 370, 30, 26);
    Command1->setToolTip(QStringLiteral("前一天"));
    DTP1->setGeometry(x + 70, 370, 112, 26);
    Command2 = MakeButton(QStringLiteral(">"), this, x + 184, 370, 30, 26);
    Command2->setToolTip(QStringLiteral("后一天"));
    Command4 = MakeButton(QStringLiteral(">>"), this, x + 216, 370, 36, 26);
    Command4->setToolTip(QStringLiteral("下一周"));

    // Centres the 140 wide buttons in the column: 594 + (252 - 140) / 2 = 650.
    const int bx = x + (w - 140) / 2;
    cmdOP = MakeButton(QStringLiteral("打开(&O)"), this, bx, 420, 140, 32);
    cmdSV = MakeButton(QStringLiteral("保存(&S)"), this, bx, 462, 140, 32);
    CmdEND = MakeButton(QStringLiteral("关闭(&Q) "), this, bx, 504, 140, 32);

    connect(cmdOP, &QPushButton::clicked, this, ui::Guarded([this] { cmdOP_Click(); }));
    connect(cmdSV, &QPushButton::clicked, this, ui::Guarded([this] { cmdSV_Click(); }));
    connect(CmdEND, &QPushButton::clicked, this, ui::Guarded([this] { CmdEND_Click(); }));
    connect(Cell1, &ui::Cell::KeyDown, this,
            ui::Guarded([this](int& KeyCode) { Cell1_KeyDown(KeyCode); }));
    connect(Command1, &QPushButton::clicked, this, ui::Guarded([this] { Command1_Click(); }));
    connect(Command2, &QPushButton::clicked, this, ui::Guarded([this] { Command2_Click(); }));
    connect(Command3, &QPushButton::clicked, this, ui::Guarded([this] { Command3_Click(); }));
    connect(Command4, &QPushButton::clicked, this, ui::Guarded([this] { Command4_Click(); }));
    connect(DTP1, &ui::DatePicker::DateChanged, this, ui::Guarded([this] { DTP1_DateChanged(); }));
    connect(List1, &QListWidget::itemDoubleClicked, this,
            ui::Guarded([this](QListWidgetItem*) { List1_DblClick(); }));
}

FormMRJH::~FormMRJH() = default;

void FormMRJH::Form_Load() {
    pd::ApplyCurrentSkin(Skin1, this);
    // A change of the picker's date can already start a load through DTP1_DateChanged.
    // Form_Activate loads again once the rows are built.
    ui::IgnoreFailures([this] { DTP1->SetValue(mainDate_); });
}

// The order of the steps counts: the time column gives each row its block number and the
// activities give the colours, and the load at the end needs both.
void FormMRJH::Form_Activate() {
    // The rows are rebuilt below; until the load at the end they show no date's plans.
    dayLoaded_ = false;
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();

    Cell1->SetCols(4);
    // Provisional; FillTimeColumn sets the real number of rows from the time blocks.
    Cell1->SetRows(50);
    Cell1->SetEditingOptions();
    Cell1->SetDefaultRowHeight(38);
    Cell1->SetDefaultFont(8, false, QStringLiteral("宋体"));
    Cell1->SetCellText(0, -1, QStringLiteral("时间"));
    Cell1->SetCellText(1, -1, QStringLiteral("内容"));
    Cell1->SetCellText(2, -1, QStringLiteral("要求"));
    Cell1->SetCellText(3, -1, QStringLiteral("等级"));
    for (int c = 0; c <= 3; ++c) Cell1->SetCellAlign(c, -1, ui::AlignCenter);
    for (int c = 0; c <= 3; ++c) {
        Cell1->SetCellAlign(c, -2, ui::AlignCenter);
        Cell1->SetCellWrap(c, -2, 1);
    }
    Cell1->SetColWidth(0, 140);
    Cell1->SetColWidth(1, 150);
    Cell1->SetColWidth(2, 150);
    Cell1->SetColWidth(3, 80);

    FillTimeColumn();

    // Stays open after the list is filled, because the load looks up colours in it and a double
    // click fetches its record from it.
    RsActivities = pd::AppDatabase().OpenRecordset(kSelectOpenActivities);
    List1->clear();
    // The Song face's glyphs reach past its line height; taller rows keep them apart.
    const QSize entrySize(0, List1->fontMetrics().height() + 8);
    while (!RsActivities.Eof()) {
        auto* entry = new QListWidgetItem(RsActivities.Fields("HDMC").Text(), List1);
        entry->setSizeHint(entrySize);
        RsActivities.MoveNext();
    }
    if (List1->count() > 0) List1->setCurrentRow(0);

    cmdOP_Click();
}

void FormMRJH::FillTimeColumn() {
    RsTimeBlocks = pd::AppDatabase().OpenRecordset(kSelectTimeBlocks);
    if (RsTimeBlocks.RecordCount() > 0) RsTimeBlocks.MoveLast();
    const int count = RsTimeBlocks.RecordCount();
    // Dropping to no rows first discards the old rows with their texts and tags, instead of
    // resizing a grid that still holds them.
    Cell1->SetRows(0);
    Cell1->SetRows(count);
    if (count > 0) {
        RsTimeBlocks.MoveFirst();
        for (int r = 0; !RsTimeBlocks.Eof(); ++r, RsTimeBlocks.MoveNext()) {
            store::Field start = RsTimeBlocks.Fields("SJ0");
            store::Field end = RsTimeBlocks.Fields("SJ1");
            // A full date and time that another program stored gives its time of day.
            const QTime t0 = start.IsNull() ? QTime() : store::TimeOfDay(start.Value());
            const QTime t1 = end.IsNull() ? QTime() : store::TimeOfDay(end.Value());
            // Gives a text such as 08:00-09:30, a carriage return and the block's name. A missing
            // time leaves its side of the hyphen empty.
            Cell1->SetCellText(0, r,
                               ui::TimeBlockText(t0, t1, QStringLiteral("\r"),
                                                 TextOrEmpty(RsTimeBlocks.Fields("SJKM"))));
            // The block number is kept out of sight in the tag. Loading and saving both read it
            // from there, so a row without it could not find its plans.
            Cell1->SetCellTag(0, r, TextOrEmpty(RsTimeBlocks.Fields("SJKH")));
            Cell1->SetCellType(1, r, 1);
            Cell1->SetCellType(2, r, 1);
            for (int c = 0; c <= 3; ++c) {
                Cell1->SetCellAlign(c, r, ui::AlignCenter);
                Cell1->SetCellWrap(c, r, 1);
            }
            // The time column comes from the table of blocks and is not written back by a save, so
            // it is closed to typing.
            Cell1->SetCellLocked(0, r, true);
        }
    }
    Cell1->Redraw();
    Cell1->SetCurrentCell(0, 1);
    Cell1->SetCurrentCell(0, 0);
}

// Loads the picked day, one query for each row. The flag goes down first and comes up only after
// the last row, so an error on the way leaves it down and SaveDayPlan refuses the half-filled
// grid.
void FormMRJH::cmdOP_Click() {
    dayLoaded_ = false;
    const QDate day = DTP1->Value();
    Lxq->setText(ui::WeekdayText(day));
    setWindowTitle(kCaption + ui::LongDate(day) + QLatin1Char(' ') + ui::WeekdayText(day));

    const int count = Cell1->Rows();
    for (int r = 0; r < count; ++r) {
        RsSlotPlan = pd::AppDatabase().OpenRecordset(kSelectSlotPlans,
                                                     {Cell1->GetCellTag(0, r), day});
        // When a block has several plans on the day, the first by rowid is the one shown.
        if (RsSlotPlan.RecordCount() > 0) {
            const QString activity = RsSlotPlan.Fields("HDMC").Text();
            const QString requirement = RsSlotPlan.Fields("HDYQ").Text();
            const QString grade = RsSlotPlan.Fields("ZYDJ").Text();
            Cell1->SetCellText(1, r, activity);
            Cell1->SetCellText(2, r, requirement);
            Cell1->SetCellText(3, r, grade);
            // Black stays for an activity not found in RsActivities, for example one marked as
            // done since it was planned, because that set holds only open ones.
            ui::ColorRef color = kBlack;
            if (RsActivities.IsOpen()) {
                RsActivities.FindFirst(QStringLiteral("HDMC"), activity);
                if (!RsActivities.NoMatch())
                    color = ui::ColorRef(store::ToWhole(RsActivities.Fields("FRGB").Value()));
            }
            for (int c = 1; c <= 3; ++c) Cell1->SetCellColors(c, r, color, kWhite);
        } else {
            // The row may still show the plan of the date loaded before, so texts and colours are
            // both reset.
            for (int c = 1; c <= 3; ++c) {
                Cell1->SetCellText(c, r, QString());
                Cell1->SetCellColors(c, r, kBlack, kWhite);
            }
        }
    }
    Cell1->Redraw();
    dayLoaded_ = true;
}

// Puts the selected activity into the current row of the grid. Nothing is stored until the day is
// saved.
void FormMRJH::List1_DblClick() {
    const int index = List1->currentRow();
    const int r = Cell1->CurrentRow();
    // Nothing to put, or nowhere to put it.
    if (index < 0 || r < 0 || !RsActivities.IsOpen()) return;
    // The search for colours in cmdOP_Click leaves the set at some other record, so the count
    // starts from the first: list row 2 means two moves on, the third record.
    RsActivities.MoveFirst();
    RsActivities.Move(index);
    if (RsActivities.Eof()) return;
    Cell1->SetCellText(1, r, RsActivities.Fields("HDMC").Text());
    const auto color = ui::ColorRef(store::ToWhole(RsActivities.Fields("FRGB").Value()));
    for (int c = 1; c <= 3; ++c) Cell1->SetCellColors(c, r, color, kWhite);
    Cell1->RedrawRange(0, r, 1, r);
    // Goes on to the requirement column of the same row, ready for typing.
    Cell1->SetCurrentCell(2, r);
    Cell1->SetFocus();
}

void FormMRJH::cmdSV_Click() { SaveDayPlan(); }

// Writes each row according to its activity cell: with a text the block's plan is changed or
// added, without one its plans are deleted. Clearing the activity and saving is thus how a plan is
// removed, and a requirement or grade without an activity is not kept.
void FormMRJH::SaveDayPlan() {
    // Rows a failed load did not reach still hold another date's plans.
    if (!dayLoaded_) {
        ui::Exclamation(kNotLoaded);
        return;
    }
    store::Database& db = pd::AppDatabase();
    const QDate day = DTP1->Value();
    const int count = Cell1->Rows();
    // The day is saved whole or not at all: a failing row rolls back the rows before it.
    store::Transaction trans(db);
    for (int r = 0; r < count; ++r) {
        const QString block = Cell1->GetCellTag(0, r);
        const QString activity = Cell1->GetCellText(1, r);
        const QString requirement = Cell1->GetCellText(2, r);
        // Typed as text but stored as a number, so only its start counts: "2级" is saved as 2, and
        // an empty cell as 0.
        const QString grade = Cell1->GetCellText(3, r);
        if (!activity.isEmpty()) {
            RsSlotPlan = db.OpenRecordset(kSelectSlotPlans, {block, day});
            if (RsSlotPlan.RecordCount() > 0) {
                // Changes the first plan by rowid, the same one the load showed. Its date and
                // block number already match, so only a new record has to be given them.
                RsSlotPlan.Edit();
            } else {
                RsSlotPlan.AddNew();
                RsSlotPlan.Fields("RQ") = ui::DateKey(day);
                RsSlotPlan.Fields("SJKH") = block;
            }
            RsSlotPlan.Fields("HDMC") = activity;
            RsSlotPlan.Fields("HDYQ") = requirement;
            // The field is whole: the store rounds the leading value half to even.
            RsSlotPlan.Fields("ZYDJ") = ui::LeadingValue(grade);
            RsSlotPlan.Update();
        } else {
            db.Execute(kDeleteSlotPlans, {block, day});
        }
    }
    // Comes before the message, so the user is told of success only when the day is really stored.
    trans.Commit();
    ui::Exclamation(kSaved);
}

// Shared by the four arrow buttons, with negative days going back. addDays works on the calendar,
// so one day past the end of a month is the first of the next.
void FormMRJH::MoveDate(int days) {
    {
        // One load per move: the picker's own notification would load a second time.
        QSignalBlocker quiet(DTP1);
        DTP1->SetValue(DTP1->Value().addDays(days));
    }
    // Called outside the block above, when the picker's signals are on again, because the blocked
    // change has loaded nothing.
    cmdOP_Click();
}

void FormMRJH::Command1_Click() { MoveDate(-1); }
void FormMRJH::Command2_Click() { MoveDate(1); }
void FormMRJH::Command3_Click() { MoveDate(-7); }
void FormMRJH::Command4_Click() { MoveDate(7); }

void FormMRJH::DTP1_DateChanged() { cmdOP_Click(); }

void FormMRJH::CmdEND_Click() { Unload(); }

void FormMRJH::Form_Unload() {
    // Failures are ignored so that trouble in closing the set does not keep the window from going.
    ui::IgnoreFailures([this] { RsTimeBlocks.Close(); });
}

void FormMRJH::Cell1_KeyDown(int& KeyCode) {
    // The file takes the date picked at the moment of the key.
    planning::GridKeyDown(*Cell1, KeyCode, ui::ShortDate(DTP1->Value()) + QStringLiteral(" 活动计划"));
}
