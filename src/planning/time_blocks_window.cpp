#include "time_blocks_window.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "components/grid.h"
#include "planning/grid_keys.h"
#include "planning/grid_rows.h"
#include "components/messages.h"
#include "components/text_forms.h"
#include "appstate/app_state.h"
#include "store/quote.h"

namespace {

// rowid keeps blocks with the same start in the table's own order.
// By time of day, also where another program stored a full date and time.
const QString kSelectTimeBlocks =
    QStringLiteral("SELECT * FROM SJ ORDER BY COALESCE(time(SJ0), SJ0), rowid");
const QString kDeleteTimeBlocks = QStringLiteral("DELETE FROM SJ");
const QString kSelectAllTimeBlocks = QStringLiteral("SELECT * FROM SJ");

const QString kCaption = QStringLiteral("作息时间划分");
const QString kSaved = QStringLiteral("保存完毕!");
const QString kNotLoaded = QStringLiteral("当前时间表没有正确读入，不能保存。");

constexpr int kGridRows = 50;
constexpr int kCols = 4;

// A time field in the short time form; an empty field has no text form and stops the load.
// Another program may have stored a full date and time: its time of day is the block's.
QString ShortTimeOf(store::Field f) {
    if (f.IsNull()) return f.Text();  // throws the layer's description
    return ui::ShortTime(store::TimeOfDay(f.Value()));
}

// A typed time as a time of day. A date before it is dropped; a date alone is no time, and
// storing it would make every reader of the blocks meet a date.
QTime TypedTime(const QString& text, const QString& field) {
    try {
        return store::ToTime(text);
    } catch (const store::Error&) {
        throw store::Error(QStringLiteral("字段“%1”：类型不匹配：“%2”不是时间。")
                               .arg(field, store::QuotedPrefix(text)));
    }
}

}  // namespace

FormSJHF::FormSJHF(QWidget* parent) : ui::Form(parent) {
    SetClientSize(9960, 7980);
    setWindowTitle(kCaption);

    Cell1 = new ui::Cell(this);
    Cell1->setGeometry(ui::Px(75), ui::Px(60), ui::Px(7275), ui::Px(7860));

    // Each hint reads as one sentence over two lines.
    const int x = 7560;
    Label1 = ui::TwipsLabel(QStringLiteral("请按 hh:ss 格式填写"), this, x, 300);
    Label2 = ui::TwipsLabel(QStringLiteral("开始与结束时间。"), this, x, 600);
    Label3 = ui::TwipsLabel(QStringLiteral("时间块编号用最多三"), this, x, 1140);
    Label4 = ui::TwipsLabel(QStringLiteral("位字母或数字表示。"), this, x, 1440);
    Label6 = ui::TwipsLabel(QStringLiteral("时间块名称用最多10"), this, x, 1980);
    Label5 = ui::TwipsLabel(QStringLiteral("个汉字表示。"), this, x, 2280);

    const int bx = 7980, bw = 1320, bh = 450;
    cmdOP = ui::TwipsButton(QStringLiteral("打开(&O)"), this, bx, 3060, bw, bh);
    cmdSV = ui::TwipsButton(QStringLiteral("保存(&S)"), this, bx, 3780, bw, bh);
    CmdEND = ui::TwipsButton(QStringLiteral("关闭(&Q) "), this, bx, 4500, bw, bh);

    connect(cmdOP, &QPushButton::clicked, this, ui::Guarded([this] { cmdOP_Click(); }));
    connect(cmdSV, &QPushButton::clicked, this, ui::Guarded([this] { cmdSV_Click(); }));
    connect(CmdEND, &QPushButton::clicked, this, ui::Guarded([this] { CmdEND_Click(); }));
    connect(Cell1, &ui::Cell::KeyDown, this,
            ui::Guarded([this](int& KeyCode) { Cell1_KeyDown(KeyCode); }));
}

FormSJHF::~FormSJHF() = default;

void FormSJHF::Form_Load() { pd::ApplyCurrentSkin(Skin1, this); }

void FormSJHF::Form_Activate() {
    SetUpGrid();
    LoadTimeBlocks();
}

void FormSJHF::Form_Unload() {
    ui::IgnoreFailures([this] { RsTimeBlocks.Close(); });
}

void FormSJHF::cmdOP_Click() { LoadTimeBlocks(); }

void FormSJHF::cmdSV_Click() { SaveTimeBlocks(); }

void FormSJHF::CmdEND_Click() { Unload(); }

void FormSJHF::SetUpGrid() {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    Cell1->SetCols(kCols);
    Cell1->SetRows(kGridRows);
    Cell1->SetEditingOptions();
    Cell1->SetDefaultRowHeight(24);
    Cell1->SetDefaultFont(8, false, QStringLiteral("宋体"));
    Cell1->SetCellText(0, -1, QStringLiteral("开始时间"));
    Cell1->SetCellText(1, -1, QStringLiteral("结束时间"));
    Cell1->SetCellText(2, -1, QStringLiteral("时间块编号"));
    Cell1->SetCellText(3, -1, QStringLiteral("时间块名称"));
    for (int c = 0; c < kCols; ++c) Cell1->SetCellAlign(c, -1, ui::AlignCenter);
    for (int c = 0; c < kCols; ++c) Cell1->SetCellAlign(c, -2, ui::AlignCenter);
    Cell1->SetColWidth(0, 85);
    Cell1->SetColWidth(1, 85);
    Cell1->SetColWidth(2, 110);
    Cell1->SetColWidth(3, 145);
}

void FormSJHF::LoadTimeBlocks() {
    loaded_ = false;
    RsTimeBlocks = pd::AppDatabase().OpenRecordset(kSelectTimeBlocks);
    Cell1->SetRows(0);
    Cell1->SetRows(kGridRows);
    // More blocks than rows (after a restore, say): the grid grows, so that a save keeps them.
    for (int r = 0; !RsTimeBlocks.Eof(); ++r) {
        if (r >= Cell1->Rows()) Cell1->SetRows(r + 1);
        Cell1->SetCellText(0, r, ShortTimeOf(RsTimeBlocks.Fields("SJ0")));
        Cell1->SetCellText(1, r, ShortTimeOf(RsTimeBlocks.Fields("SJ1")));
        Cell1->SetCellText(2, r, RsTimeBlocks.Fields("SJKH").Text());
        Cell1->SetCellText(3, r, RsTimeBlocks.Fields("SJKM").Text());
        for (int c = 0; c < kCols; ++c) {
            Cell1->SetCellAlign(c, r, ui::AlignCenter);
            Cell1->SetCellWrap(c, r, 1);
        }
        RsTimeBlocks.MoveNext();
    }
    Cell1->Redraw();
    Cell1->SetCurrentCell(0, 1);
    Cell1->SetCurrentCell(0, 0);
    loaded_ = true;
}

void FormSJHF::SaveTimeBlocks() {
    // Blocks a failed load did not reach are not in the grid; a save would delete them.
    if (!loaded_) {
        ui::Exclamation(kNotLoaded);
        return;
    }
    store::Database& db = pd::AppDatabase();
    {
        // All of SJ is replaced, or none of it: a failing row rolls the delete back.
        store::Transaction trans(db);
        db.Execute(kDeleteTimeBlocks);
        store::Recordset rs = db.OpenRecordset(kSelectAllTimeBlocks);
        for (int r = 0; r < Cell1->Rows(); ++r) {
            if (!planning::RowFilled(*Cell1, r, kCols)) continue;
            rs.AddNew();
            rs.Fields("SJ0") = TypedTime(Cell1->GetCellText(0, r), QStringLiteral("SJ0"));
            rs.Fields("SJ1") = TypedTime(Cell1->GetCellText(1, r), QStringLiteral("SJ1"));
            rs.Fields("SJKH") = Cell1->GetCellText(2, r);
            rs.Fields("SJKM") = Cell1->GetCellText(3, r);
            rs.Update();
        }
        trans.Commit();
        RsTimeBlocks = std::move(rs);
    }
    ui::Exclamation(kSaved);
}

void FormSJHF::Cell1_KeyDown(int& KeyCode) {
    planning::GridKeyDown(*Cell1, KeyCode, QStringLiteral("时间划分"));
}
