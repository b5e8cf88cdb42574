/*
 * Plans one project over many dates: a grid shows the project's stored plans, and a save replaces
 * them with the grid's rows. The name in Text2 is the key for opening, saving and deleting;
 * choosing an activity fills it and opens that project. A double click on a time block enters the
 * picked date, the block and the project in the current row, in the grid only. Column 1 carries
 * the block number as a hidden tag, which the save reads instead of the visible time. RsTimeBlocks
 * stays open after the load, because opening a project and placing a block both look blocks up in
 * it.
 */
#include "project_plan_window.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "components/grid.h"
#include "components/messages.h"
#include "components/text_forms.h"
#include "planning/grid_keys.h"
#include "appstate/app_state.h"
#include "store/quote.h"

namespace {

// rowid keeps rows that tie in the table's own order.
// By time of day, also where another program stored a full date and time.
const QString kSelectTimeBlocks =
    QStringLiteral("SELECT * FROM SJ ORDER BY COALESCE(time(SJ0), SJ0), rowid");
// A row whose SFWC is NULL fails the comparison too and is not listed.
const QString kSelectOpenActivities =
    QStringLiteral("SELECT * FROM HD WHERE SFWC = 0 ORDER BY HDBH, rowid");
// Parameter: the project name. The column ignores letter case; a project's plans are those of
// its exact name ("Run" and "run" are two activities), the same name the save writes back.
const QString kSelectProjectPlans =
    QStringLiteral("SELECT * FROM JH WHERE HDMC = ? COLLATE BINARY ORDER BY RQ, SJKH, rowid");
const QString kDeleteProjectPlans = QStringLiteral("DELETE FROM JH WHERE HDMC = ? COLLATE BINARY");
// Parameter: the date.
const QString kSelectDayPlans = QStringLiteral("SELECT * FROM JH WHERE RQ = ? ORDER BY rowid");
// Parameter: the block number.
const QString kSelectBlock = QStringLiteral("SELECT * FROM SJ WHERE SJKH = ? ORDER BY rowid");
// Parameters: date, block number.
const QString kSelectSlotPlans =
    QStringLiteral("SELECT * FROM JH WHERE RQ = ? AND SJKH = ? ORDER BY rowid");
// Parameters: project name, date, block number.
const QString kSelectProjectSlotPlans =
    QStringLiteral("SELECT * FROM JH WHERE HDMC = ? COLLATE BINARY AND RQ = ? AND SJKH = ? "
                   "ORDER BY rowid");

const QString kCaption = QStringLiteral("项目活动计划");
const QString kCaptionPrefix = QStringLiteral("项目活动计划  ");
const QString kSlotTaken = QStringLiteral(" 当前时间已经排为");
const QString kSaved = QStringLiteral("保存完毕!");
const QString kBlockMissing1 = QStringLiteral("时间块编号:");
const QString kBlockMissing2 = QStringLiteral("在时间划分中没有找到!");
const QString kDeleteAsk1 = QStringLiteral("请认是否删除项目 ");
const QString kDeleteAsk2 = QStringLiteral(" 的全部计划 ?");
const QString kCrLf = QStringLiteral("\r\n");

// Opening and saving address columns 0 to 4 by number, so a change of their order has to be made
// there as well.
constexpr int kCols = 5;
// Blank rows kept below the plans: 3 plans give 23 rows, with rows 3 to 22 empty.
constexpr int kGridRows = 20;

QPushButton* MakeButton(const QString& text, QWidget* parent, int x, int y, int w, int h) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(x, y, w, h);
    return b;
}

QLabel* MakeLabel(const QString& text, QWidget* parent, int x, int y, int w, int h) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}

// A count box laid into the blanks of its label "共       周".
QLineEdit* MakeCountBox(const QString& text, QLabel* label) {
    // The box is a sibling of the label, so both use the same coordinates, and being created later
    // it lies on top. The label must already have its geometry, because the box is measured from
    // it.
    auto* box = new QLineEdit(text, label->parentWidget());
    box->setAlignment(Qt::AlignCenter);
    const QFontMetrics fm(label->font());
    const int lead = fm.horizontalAdvance(label->text().left(1));
    const int gap = fm.horizontalAdvance(QStringLiteral("       "));
    box->setGeometry(label->x() + lead + 2, label->y(), gap - 4, label->height());
    return box;
}

// The Song face's glyphs reach past its line height; taller entries keep them apart.
void AddEntry(QListWidget* list, const QString& text) {
    // Passing the list to the constructor appends the entry and makes the list its owner.
    auto* entry = new QListWidgetItem(text, list);
    entry->setSizeHint(QSize(0, list->fontMetrics().height() + 6));
}

QString TextOrEmpty(const store::Field& f) { return f.IsNull() ? QString() : f.Text(); }

// A full date and time that another program stored gives its time of day.
QTime TimeOf(const store::Field& f) { return f.IsNull() ? QTime() : store::TimeOfDay(f.Value()); }

// The current record's block text with the given separator.
QString BlockText(store::Recordset& block, const QString& sep) {
    // The list passes a space to keep the block on one line; the grid passes a carriage return to
    // break it within the cell.
    return ui::TimeBlockText(TimeOf(block.Fields("SJ0")), TimeOf(block.Fields("SJ1")), sep,
                             TextOrEmpty(block.Fields("SJKM")));
}

QString DateCellText(const QDate& d) {
    // The date key has to come first: the save takes the cell's first 10 characters back as the
    // date and drops the weekday after the break.
    return ui::DateKey(d) + QLatin1Char('\r') + ui::WeekdayText(d);
}

}  // namespace

// Builds and connects the controls only; the database is first read in Form_Load.
FormXMJH::FormXMJH(QWidget* parent) : ui::Form(parent) {
    // Fixed, because the children have absolute positions: the three columns end at 208, 916 and
    // 1174, each followed by a gap of 8.
    setFixedSize(1182, 660);
    setWindowTitle(kCaption);

    const QFont listFont = ui::ScreenFont(QStringLiteral("宋体"), 10.5);

    // Left column: activities over the day text.
    List1 = new QListWidget(this);
    List1->setFont(listFont);
    List1->setGeometry(8, 8, 200, 214);
    Text3 = new QPlainTextEdit(QStringLiteral("Text3"), this);
    Text3->setFont(listFont);
    Text3->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text3->setGeometry(8, 228, 200, 424);

    // Middle: the grid over the full height.
    Cell1 = new ui::Cell(this);
    Cell1->setGeometry(216, 8, 700, 644);

    // Right column.
    const int x = 924, w = 250;
    Text2 = new QLineEdit(this);
    Text2->setAlignment(Qt::AlignCenter);
    Text2->setGeometry(x, 8, w, 26);
    List2 = new QListWidget(this);
    List2->setFont(listFont);
    List2->setGeometry(x, 40, w, 220);
    Label4 = MakeLabel(QStringLiteral("(双击完成操作)"), this, x, 264, w, 20);
    Label4->setAlignment(Qt::AlignCenter);
    Lxq = MakeLabel(QStringLiteral("星期日"), this, x, 288, w, 22);
    Lxq->setAlignment(Qt::AlignCenter);

    // From left to right the buttons are Command3, Command1, Command2 and Command4, which step by
    // -7, -1, 1 and 7 days.
    Command3 = MakeButton(QStringLiteral("<<"), this, x, 314, 34, 26);
    Command3->setToolTip(QStringLiteral("上一周"));
    Command1 = MakeButton(QStringLiteral("<"), this, x + 37, 314, 28, 26);
    Command1->setToolTip(QStringLiteral("前一天"));
    DTP1 = new ui::DatePicker(this);
    DTP1->setGeometry(x + 68, 314, 114, 26);
    Command2 = MakeButton(QStringLiteral(">"), this, x + 185, 314, 28, 26);
    Command2->setToolTip(QStringLiteral("后一天"));
    Command4 = MakeButton(QStringLiteral(">>"), this, x + 216, 314, 34, 26);
    Command4->setToolTip(QStringLiteral("下一周"));

    Label1 = MakeLabel(QStringLiteral("以后每周同一时间与本日相同"), this, x, 352, w, 20);
    Label2 = MakeLabel(QStringLiteral("共       周"), this, x + 8, 376, 96, 26);
    Text1 = MakeCountBox(QStringLiteral("8"), Label2);
    CmdJH = MakeButton(QStringLiteral("按周追加计划"), this, x + 110, 376, 140, 26);
    Label6 = MakeLabel(QStringLiteral("以后每天同一时间与本日相同"), this, x, 414, w, 20);
    Label5 = MakeLabel(QStringLiteral("共       天"), this, x + 8, 438, 96, 26);
    Text4 = MakeCountBox(QStringLiteral("60"), Label5);
    CmdDAY = MakeButton(QStringLiteral("按天追加计划"), this, x + 110, 438, 140, 26);

    const int bx = x + (w - 140) / 2;
    cmdOP = MakeButton(QStringLiteral("打  开(&O)"), this, bx, 480, 140, 34);
    cmdSV = MakeButton(QStringLiteral("保  存(&S)"), this, bx, 524, 140, 34);
    CmdDEL = MakeButton(QStringLiteral("删  除(&D)"), this, bx, 568, 140, 34);
    CmdEND = MakeButton(QStringLiteral("关  闭(&Q) "), this, bx, 612, 140, 34);

    // clear() reports row -1 and the load selects with the signal blocked; List1_Click reads
    // the list itself.
    connect(List1, &QListWidget::currentRowChanged, this, ui::Guarded([this] { List1_Click(); }));
    connect(List2, &QListWidget::itemDoubleClicked, this,
            ui::Guarded([this](QListWidgetItem*) { List2_DblClick(); }));
    connect(DTP1, &ui::DatePicker::DateChanged, this, ui::Guarded([this] { DTP1_DateChanged(); }));
    connect(Command1, &QPushButton::clicked, this, ui::Guarded([this] { Command1_Click(); }));
    connect(Command2, &QPushButton::clicked, this, ui::Guarded([this] { Command2_Click(); }));
    connect(Command3, &QPushButton::clicked, this, ui::Guarded([this] { Command3_Click(); }));
    connect(Command4, &QPushButton::clicked, this, ui::Guarded([this] { Command4_Click(); }));
    connect(cmdOP, &QPushButton::clicked, this, ui::Guarded([this] { cmdOP_Click(); }));
    connect(cmdSV, &QPushButton::clicked, this, ui::Guarded([this] { cmdSV_Click(); }));
    connect(CmdDEL, &QPushButton::clicked, this, ui::Guarded([this] { CmdDEL_Click(); }));
    connect(CmdEND, &QPushButton::clicked, this, ui::Guarded([this] { CmdEND_Click(); }));
    // Comes last because it connects CmdDAY, CmdJH, Text1 and Cell1, which must exist by then.
    ConnectEditing();
}

FormXMJH::~FormXMJH() = default;

void FormXMJH::Form_Load() {
    // Each step's failure is ignored and the load goes on with the next.
    pd::ApplyCurrentSkin(Skin1, this);
    // The order matters: LoadActivityList opens the first project, which writes into the grid set
    // up here and looks its blocks up in the recordset opened by LoadTimeBlockList.
    ui::IgnoreFailures([this] { SetUpGrid(); });
    ui::IgnoreFailures([this] { LoadTimeBlockList(); });
    ui::IgnoreFailures([this] { LoadActivityList(); });
}

void FormXMJH::SetUpGrid() {
    Cell1->SetCols(kCols);
    Cell1->SetRows(kGridRows);
    Cell1->SetEditingOptions();
    Cell1->SetDefaultRowHeight(38);
    Cell1->SetDefaultFont(8, false, QStringLiteral("宋体"));
    const QString titles[kCols] = {QStringLiteral("日期"), QStringLiteral("时间"),
                                   QStringLiteral("内容"), QStringLiteral("要求"),
                                   QStringLiteral("等级")};
    for (int c = 0; c < kCols; ++c) Cell1->SetCellText(c, -1, titles[c]);
    for (int c = 0; c < kCols; ++c) Cell1->SetCellAlign(c, -1, ui::AlignCenter);
    for (int c = 0; c < kCols; ++c) Cell1->SetCellAlign(c, -2, ui::AlignCenter);
    for (int c = 0; c < kCols; ++c) Cell1->SetCellWrap(c, -2, 1);
    const int widths[kCols] = {120, 120, 150, 100, 50};
    for (int c = 0; c < kCols; ++c) Cell1->SetColWidth(c, widths[c]);
}

void FormXMJH::LoadTimeBlockList() {
    RsTimeBlocks = pd::AppDatabase().OpenRecordset(kSelectTimeBlocks);
    List2->clear();
    // Each record gets an entry, even one with empty fields, because List2_DblClick uses the list
    // row as the record's position. Skipping or re-sorting entries would place the wrong block.
    for (; !RsTimeBlocks.Eof(); RsTimeBlocks.MoveNext())
        AddEntry(List2, BlockText(RsTimeBlocks, QStringLiteral(" ")));
    if (List2->count() > 0) List2->setCurrentRow(0);
}

void FormXMJH::LoadActivityList() {
    RsActivities = pd::AppDatabase().OpenRecordset(kSelectOpenActivities);
    {
        // Filling the list is no choice of the user's; the first entry is opened below.
        QSignalBlocker quiet(List1);
        List1->clear();
        for (; !RsActivities.Eof(); RsActivities.MoveNext())
            AddEntry(List1, TextOrEmpty(RsActivities.Fields("HDMC")));
        if (List1->count() > 0) List1->setCurrentRow(0);
    }
    // Called directly, since the selection was made while the list's signals were blocked.
    if (List1->count() > 0) List1_Click();
}

// Removes each override cursor still stacked, one per turn of the loop, then puts the picker back
// on today; a date picked before the activation is not kept.
void FormXMJH::Form_Activate() {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    {
        // One refresh: the picker's own notification would run a second.
        QSignalBlocker quiet(DTP1);
        DTP1->SetValue(QDate::currentDate());
    }
    DTP1_DateChanged();
}

void FormXMJH::Form_Unload() {
    // Closed in separate steps, so that a failure with the first recordset does not leave the
    // second one open.
    ui::IgnoreFailures([this] { RsTimeBlocks.Close(); });
    ui::IgnoreFailures([this] { RsActivities.Close(); });
}

void FormXMJH::List1_Click() {
    QListWidgetItem* entry = List1->currentItem();
    if (!entry) return;  // the list was emptied
    // The name goes through Text2 because cmdOP_Click reads it from there, which also lets a typed
    // name be opened with the button.
    Text2->setText(entry->text());
    cmdOP_Click();
}

// Replaces the whole grid, unsaved rows included, with the stored plans of the name in Text2.
void FormXMJH::cmdOP_Click() {
    const QString project = Text2->text();
    setWindowTitle(kCaptionPrefix + project);
    RsProjectPlan = pd::AppDatabase().OpenRecordset(kSelectProjectPlans, {project});
    // Down to 0 first, so that the rows of the project shown before do not remain under the new
    // ones.
    Cell1->SetRows(0);
    Cell1->SetRows(kGridRows);
    for (int k = 0; !RsProjectPlan.Eof(); ++k, RsProjectPlan.MoveNext()) {
        // One more row for each plan, so row k exists when it is filled and the blank rows stay
        // below.
        Cell1->SetRows(Cell1->Rows() + 1);
        const QDate day = store::ToDate(RsProjectPlan.Fields("RQ").Value());
        const QString block = TextOrEmpty(RsProjectPlan.Fields("SJKH"));
        Cell1->SetCellText(0, k, DateCellText(day));
        // The tag, not the time text, is what a save writes back; a row without one is skipped
        // there.
        Cell1->SetCellTag(1, k, block);
        bool found = false;
        // Form_Load ignores a failed block list, so the recordset may be closed here; each plan
        // then takes the not-found path.
        if (RsTimeBlocks.IsOpen()) {
            // The search moves the recordset's current record, which BlockText then reads. Its
            // position is therefore arbitrary afterwards, and List2_DblClick starts from the first
            // record again.
            RsTimeBlocks.FindFirst(QStringLiteral("SJKH"), block);
            found = !RsTimeBlocks.NoMatch();
        }
        if (found) {
            Cell1->SetCellText(1, k, BlockText(RsTimeBlocks, QStringLiteral("\r")));
        } else {
            // The hidden number stays, so a save writes the plan back unchanged.
            ui::Exclamation(kBlockMissing1 + block + kBlockMissing2);
        }
        Cell1->SetCellText(2, k, TextOrEmpty(RsProjectPlan.Fields("HDMC")));
        Cell1->SetCellText(3, k, TextOrEmpty(RsProjectPlan.Fields("HDYQ")));
        Cell1->SetCellType(3, k, 1);
        Cell1->SetCellText(4, k, TextOrEmpty(RsProjectPlan.Fields("ZYDJ")));
    }
    // Row 0 exists even for a project without plans, thanks to the blank rows.
    Cell1->SetCurrentCell(0, 0);
    Cell1->Redraw();
}

// Fills Text3 with the picked date's plans of all projects, read from the database, so grid rows
// not yet saved do not appear.
void FormXMJH::DTP1_DateChanged() {
    store::Database& db = pd::AppDatabase();
    const QDate day = DTP1->Value();
    Lxq->setText(ui::WeekdayText(day));
    QString text = ui::DateKey(day) + QLatin1Char(' ') + Lxq->text() + kCrLf + kCrLf;
    store::Recordset plans = db.OpenRecordset(kSelectDayPlans, {day});
    for (; !plans.Eof(); plans.MoveNext()) {
        const QString block = TextOrEmpty(plans.Fields("SJKH"));
        // A separate query leaves the position of RsTimeBlocks alone. A number without a block is
        // shown as it stands, with no message.
        store::Recordset found = db.OpenRecordset(kSelectBlock, {block});
        text += found.Eof() ? block : BlockText(found, QStringLiteral(" "));
        text += kCrLf;
        text += QStringLiteral("  ") + TextOrEmpty(plans.Fields("HDMC")) + kCrLf;
    }
    Text3->setPlainText(text);
}

void FormXMJH::List2_DblClick() {
    const int index = List2->currentRow();
    const int r = Cell1->CurrentRow();
    // No block to place, or no row to place it in (row -1 would be the title band).
    if (index < 0 || r < 0 || !RsTimeBlocks.IsOpen()) return;
    // List row 2 means the third record: first to the start, then two steps on.
    RsTimeBlocks.MoveFirst();
    RsTimeBlocks.Move(index);
    if (RsTimeBlocks.Eof()) return;
    const QDate day = DTP1->Value();
    const QString block = TextOrEmpty(RsTimeBlocks.Fields("SJKH"));
    // Any stored plan holds the slot, one of this same project included; then the row is left
    // untouched. Other rows of the grid are not compared.
    RsSlotCheck = pd::AppDatabase().OpenRecordset(kSelectSlotPlans, {day, block});
    if (!RsSlotCheck.Eof()) {
        ui::Exclamation(kSlotTaken + TextOrEmpty(RsSlotCheck.Fields("HDMC")));
        return;
    }
    Cell1->SetCellText(0, r, DateCellText(day));
    Cell1->SetCellTag(1, r, block);
    // The content must equal the project name, or the save passes over the row.
    Cell1->SetCellText(2, r, Text2->text());
    Cell1->SetCellText(1, r, BlockText(RsTimeBlocks, QStringLiteral("\r")));
    Cell1->RedrawRange(0, r, kCols - 1, r);
    // Date, time and content are filled now, so the cursor goes to the requirement, the next cell
    // to type in.
    Cell1->SetCurrentCell(3, r);
    Cell1->SetFocus();
}

void FormXMJH::cmdSV_Click() { SaveProjectPlan(); }

void FormXMJH::SaveProjectPlan() {
    store::Database& db = pd::AppDatabase();
    const QString project = Text2->text();
    {
        // The project's plans are replaced, or left as they were when any row fails.
        store::Transaction trans(db);
        // Deleting first keeps the project's own old plans from counting as taken slots. After
        // this, a plan found in a slot was either written earlier in this loop or belongs to
        // another project.
        db.Execute(kDeleteProjectPlans, {project});
        const int rows = Cell1->Rows();
        for (int r = 0; r < rows; ++r) {
            const QString block = Cell1->GetCellTag(1, r);
            const QString dateText = Cell1->GetCellText(0, r).left(10);
            const QString content = Cell1->GetCellText(2, r);
            const QString requirement = Cell1->GetCellText(3, r);
            const QString grade = Cell1->GetCellText(4, r);
            // Blank rows drop out here, as do rows whose content is another project's name. The
            // comparison is exact, letter case included, like the delete above.
            if (block.isEmpty() || dateText.isEmpty() || content != project) continue;
            const QDate day = store::ToDate(dateText);

            // Only a row saved earlier in this run can hold the project's slot: the lower row wins.
            RsProjectPlan = db.OpenRecordset(kSelectProjectSlotPlans, {project, day, block});
            if (!RsProjectPlan.Eof()) {
                // If rows 4 and 9 name the same date and block, row 4 adds the plan and row 9
                // overwrites its requirement and grade, leaving one record.
                RsProjectPlan.Edit();
                RsProjectPlan.Fields("HDYQ") = requirement;
                RsProjectPlan.Fields("ZYDJ") = ui::LeadingValue(grade);  // rounded half to even
                RsProjectPlan.Update();
                continue;
            }
            RsSlotCheck = db.OpenRecordset(kSelectSlotPlans, {day, block});
            if (!RsSlotCheck.Eof()) {
                // Only this row is left out; the loop goes on and the other rows are still saved.
                ui::Exclamation(dateText + kSlotTaken + TextOrEmpty(RsSlotCheck.Fields("HDMC")));
                continue;
            }
            RsProjectPlan.AddNew();
            RsProjectPlan.Fields("RQ") = day;
            RsProjectPlan.Fields("SJKH") = block;
            RsProjectPlan.Fields("HDMC") = project;
            RsProjectPlan.Fields("HDYQ") = requirement;
            RsProjectPlan.Fields("ZYDJ") = ui::LeadingValue(grade);
            RsProjectPlan.Update();
        }
        trans.Commit();
    }
    // Reached only after the commit, since an exception leaves the function earlier. It also
    // appears when some rows were left out.
    ui::Exclamation(kSaved);
}

void FormXMJH::CmdDEL_Click() {
    const QString project = Text2->text();
    // The shortened name serves the question only; the delete gets the full one.
    if (!ui::YesNo(kDeleteAsk1 + store::QuotedPrefix(project) + kDeleteAsk2)) return;
    pd::AppDatabase().Execute(kDeleteProjectPlans, {project});
    // Opening the project again finds no plans and so leaves the grid with its 20 blank rows.
    cmdOP_Click();
}

void FormXMJH::MoveDate(int days) {
    {
        QSignalBlocker quiet(DTP1);
        // addDays carries over month and year ends: 28 December plus 7 days is 4 January.
        DTP1->SetValue(DTP1->Value().addDays(days));
    }
    DTP1_DateChanged();
}

void FormXMJH::Command1_Click() { MoveDate(-1); }
void FormXMJH::Command2_Click() { MoveDate(1); }
void FormXMJH::Command3_Click() { MoveDate(-7); }
void FormXMJH::Command4_Click() { MoveDate(7); }

void FormXMJH::CmdEND_Click() { Unload(); }

// A project name containing "/" makes F7 and F8 do nothing, while F3 still opens the preview.
void FormXMJH::Cell1_KeyDown(int& KeyCode) {
    // The file is named after the project box at the moment of the key.
    planning::GridKeyDown(*Cell1, KeyCode, Text2->text() + QStringLiteral(" 活动计划"));
}
