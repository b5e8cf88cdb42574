/*
 * Shows and saves one free text per date, kept in table BW. The first load, the picker and the
 * step buttons all end in LoadMemo, which drops memoLoaded_ at its start and sets it again once
 * the text is in the box. A save refuses to run without that flag, then queries the date again to
 * choose between adding and editing a row. Load and save share RsMemo, which the unload closes.
 */
#include "memo_window.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "components/messages.h"
#include "components/text_forms.h"
#include "appstate/app_state.h"

namespace {

// Parameter: the date.
const QString kSelectMemo = QStringLiteral("SELECT * FROM BW WHERE RQ = ? ORDER BY rowid");

const QString kCaption = QStringLiteral("备忘录  ");
const QString kNotLoaded = QStringLiteral("当前日期的备忘没有正确读入，不能更新。");

QPushButton* MakeButton(const QString& text, QWidget* parent, int x, int y, int w, int h) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(x, y, w, h);
    return b;
}

}  // namespace

FormBWL::FormBWL(QWidget* parent) : ui::Form(parent) {
    // The layout below fills 640 by 400: the right column ends at 432 + 200 = 632, a margin of 8
    // from the edge.
    SetClientSize(640 * 15, 400 * 15);
    // Each load names the date; until one succeeds the window still says what it is.
    setWindowTitle(kCaption.trimmed());

    Text1 = new QPlainTextEdit(this);
    Text1->setFont(ui::ScreenFont(QStringLiteral("楷体_GB2312"), 10.5, true));
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setGeometry(8, 8, 412, 384);

    const int x = 432, w = 200;
    D1 = new ui::DatePicker(this);
    D1->setGeometry(x + 20, 16, w - 40, 26);

    const int bw = 47;
    Cm1 = MakeButton(QStringLiteral("<<"), this, x, 54, bw, 26);
    Cm1->setToolTip(QStringLiteral("上一周"));
    Cm2 = MakeButton(QStringLiteral("<"), this, x + 51, 54, bw, 26);
    Cm2->setToolTip(QStringLiteral("前一天"));
    Cm3 = MakeButton(QStringLiteral(">"), this, x + 102, 54, bw, 26);
    Cm3->setToolTip(QStringLiteral("后一天"));
    Cm4 = MakeButton(QStringLiteral(">>"), this, x + 153, 54, bw, 26);
    Cm4->setToolTip(QStringLiteral("下一周"));

    const int bx = x + (w - 140) / 2;
    cmdSV = MakeButton(QStringLiteral("更新(&U) "), this, bx, 110, 140, 32);
    CmdEND = MakeButton(QStringLiteral("关闭(&Q) "), this, bx, 152, 140, 32);

    connect(cmdSV, &QPushButton::clicked, this, ui::Guarded([this] { cmdSV_Click(); }));
    connect(CmdEND, &QPushButton::clicked, this, ui::Guarded([this] { CmdEND_Click(); }));
    connect(Cm1, &QPushButton::clicked, this, ui::Guarded([this] { Cm1_Click(); }));
    connect(Cm2, &QPushButton::clicked, this, ui::Guarded([this] { Cm2_Click(); }));
    connect(Cm3, &QPushButton::clicked, this, ui::Guarded([this] { Cm3_Click(); }));
    connect(Cm4, &QPushButton::clicked, this, ui::Guarded([this] { Cm4_Click(); }));
    connect(D1, &ui::DatePicker::DateChanged, this, ui::Guarded([this] { D1_DateChanged(); }));
}

FormBWL::~FormBWL() = default;

void FormBWL::Form_Load() {
    pd::ApplyCurrentSkin(Skin1, this);
    {
        // Blocked so that the first load is the one inside the try below, where its failure is
        // reported.
        QSignalBlocker quiet(D1);
        D1->SetValue(QDate::currentDate());
    }
    // A failed first load is shown, and the window opens all the same.
    try {
        LoadMemo();
    } catch (const std::exception& e) {
        ui::ReportFailure(e);
    }
}

void FormBWL::LoadMemo() {
    // Cleared before anything that can fail: if the query throws, the title already names the new
    // date while the box keeps the old text, and the flag makes a save refuse.
    memoLoaded_ = false;
    const QDate day = D1->Value();
    setWindowTitle(kCaption + ui::LongDate(day) + QLatin1Char(' ') + ui::WeekdayText(day));
    RsMemo = pd::AppDatabase().OpenRecordset(kSelectMemo, {day});
    if (RsMemo.RecordCount() == 0) {
        Text1->clear();
    } else {
        Text1->setPlainText(RsMemo.Fields("Memo").Text());
    }
    // A date without a row also counts as loaded; otherwise its first memo could not be saved.
    memoLoaded_ = true;
}

void FormBWL::cmdSV_Click() {
    // After a failed load the box still holds another date's memo.
    if (!memoLoaded_) {
        ui::Exclamation(kNotLoaded);
        return;
    }
    const QDate day = D1->Value();
    // Queried again, so a row added or removed since the load is noticed. Where a date has several
    // rows, the lowest rowid is edited, the same one LoadMemo shows.
    RsMemo = pd::AppDatabase().OpenRecordset(kSelectMemo, {day});
    if (RsMemo.RecordCount() == 0) {
        RsMemo.AddNew();
        RsMemo.Fields("RQ") = day;
    } else {
        RsMemo.Edit();
    }
    // An emptied box is stored as empty text; the row itself stays.
    RsMemo.Fields("Memo") = Text1->toPlainText();
    RsMemo.Update();
}

void FormBWL::MoveDate(int days) {
    {
        // One load per move: the picker's own notification would load a second time.
        QSignalBlocker quiet(D1);
        D1->SetValue(D1->Value().addDays(days));
    }
    // LoadMemo takes the date from the picker, so the picker has to be moved first.
    LoadMemo();
}

void FormBWL::Cm1_Click() { MoveDate(-7); }
void FormBWL::Cm2_Click() { MoveDate(-1); }
void FormBWL::Cm3_Click() { MoveDate(1); }
void FormBWL::Cm4_Click() { MoveDate(7); }

void FormBWL::D1_DateChanged() { LoadMemo(); }

void FormBWL::CmdEND_Click() { Unload(); }

void FormBWL::Form_Unload() {
    ui::IgnoreFailures([this] { RsMemo.Close(); });
}
