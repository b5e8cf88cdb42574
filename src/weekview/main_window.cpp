#include "main_window.h"

#include <QFile>
#include <QFont>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <vector>

#include "components/messages.h"
#include "components/text_forms.h"
#include "planning/activity_window.h"
#include "planning/daily_plan_window.h"
#include "planning/memo_window.h"
#include "planning/project_plan_window.h"
#include "planning/time_blocks_window.h"
#include "planning/week_names_window.h"
#include "reports/about_window.h"
#include "reports/backup_window.h"
#include "reports/statistics_window.h"
#include "reports/usage_notes_window.h"
#include "appstate/app_state.h"

namespace {

// Every time block, in text order of its number (1, 10, 2).
const QString kSelectTimeBlocks = QStringLiteral("SELECT * FROM SJ ORDER BY SJKH, rowid");
// Parameter: the picked date. rowid gives the table's own order, so "first" is the first stored.
// Each query of the week fill reads only the columns it shows, by position.
const QString kSelectMemoOfDate = QStringLiteral("SELECT Memo FROM BW WHERE RQ = ? ORDER BY rowid");
// Parameters: the picked date twice.
const QString kSelectWeekNameOfDate =
    QStringLiteral("SELECT MM FROM MM WHERE KSRQ <= ? AND JSRQ >= ? ORDER BY rowid");
// Parameters: block number, date.
const QString kSelectSlotPlans =
    QStringLiteral("SELECT HDMC, HDYQ FROM JH WHERE SJKH = ? AND RQ = ? ORDER BY rowid");
// Parameter: activity name.
const QString kSelectActivityByName =
    QStringLiteral("SELECT FRGB FROM HD WHERE HDMC = ? ORDER BY rowid");
const QString kDeleteAllPlans = QStringLiteral("DELETE FROM JH");
const QString kDeleteAllMemos = QStringLiteral("DELETE FROM BW");
const QString kDeleteAllWeekNames = QStringLiteral("DELETE FROM MM");
const QString kDeleteSkinSetting = QStringLiteral("DELETE FROM JM");

const QString kLoadCaption = QStringLiteral("青禾日程表2.8版    ");
const QString kFillCaption = QStringLiteral("   青禾日程表2.8版   ");
const QString kMemoGap = QStringLiteral("        ");
const QString kCorner = QStringLiteral("时间\\日期");
const QString kClearQuestion = QStringLiteral(
    "清空操作将删除所有的活动计划、备忘录和每周命名,清空前最好进行备份,真的要清空全部计划吗?");
const QString kClearedButNotShown = QStringLiteral("全部计划已清空。重新显示本周时出错：");
const QString kLayoutFile = QStringLiteral("JH.PZT");
const QString kSongti = QStringLiteral("宋体");

constexpr int kCols = 8;
constexpr ui::ColorRef kBlack = ui::RGB(0, 0, 0);
constexpr ui::ColorRef kWhite = ui::RGB(255, 255, 255);
constexpr ui::ColorRef kPlanBack = ui::RGB(230, 220, 255);
constexpr ui::ColorRef kFrame = ui::RGB(0, 0, 255);

// Sizes when there is no layout file yet: the seven days fill the grid's width and a row holds
// two lines of 8 pt text.
constexpr int kDefaultTimeColWidth = 110;
constexpr int kDefaultDayColWidth = 107;
constexpr int kDefaultRowHeight = 40;

// Geometry of the right-hand column, in twips.
constexpr int kGridWidth = 13290;
constexpr int kGridHeight = 9195;
constexpr int kClientWidth = 14805;
constexpr int kClientHeight = 9210;
constexpr int kButtonWidth = 1320;
constexpr int kButtonHeight = 375;
constexpr int kButtonStep = 480;
constexpr int kTop = 120;
constexpr int kColumnX = kGridWidth + (kClientWidth - kGridWidth - kButtonWidth) / 2;
constexpr int kNavSize = 360;
constexpr int kWeekNameHeight = 810;  // three lines of 10.5 pt

QFont ButtonFont() { return ui::ScreenFont(kSongti, 10.5); }

void PlaceTwips(QWidget* w, int x, int y, int width, int height) {
    w->setGeometry(ui::Px(x), ui::Px(y), ui::Px(width), ui::Px(height));
}

// A field without value gives an empty text.
QString TextOf(const store::Field& f) { return f.Value().toString(); }

// Another program may have stored a full date and time in a time-of-day field.
QTime TimeOf(const store::Field& f) { return f.IsNull() ? QTime() : store::TimeOfDay(f.Value()); }

// Header text of a day: MM月DD日, a line break, the weekday.
QString HeaderText(const QDate& d) {
    return QStringLiteral("%1月%2日")
               .arg(d.month(), 2, 10, QLatin1Char('0'))
               .arg(d.day(), 2, 10, QLatin1Char('0')) +
           QLatin1Char('\r') + ui::WeekdayText(d);
}

}  // namespace

void ElidedLabel::SetFullText(const QString& text) {
    full_ = text;
    Elide();
}

void ElidedLabel::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    Elide();
}

void ElidedLabel::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) Elide();
}

bool ElidedLabel::Fits(const QString& text) const {
    const QRect box = contentsRect();
    const QRect need = fontMetrics().boundingRect(box, Qt::TextWordWrap | int(alignment()), text);
    return need.height() <= box.height() && need.width() <= box.width();
}

void ElidedLabel::Elide() {
    QString shown = full_;
    if (!Fits(full_)) {
        // The longest start of the text that fits with the ellipsis after it.
        const QChar ellipsis(0x2026);
        qsizetype lo = 0, hi = full_.size() - 1;
        while (lo < hi) {
            const qsizetype mid = (lo + hi + 1) / 2;
            if (Fits(full_.left(mid) + ellipsis)) lo = mid; else hi = mid - 1;
        }
        // Never split a surrogate pair.
        if (lo > 0 && full_[lo - 1].isHighSurrogate()) --lo;
        shown = full_.left(lo) + ellipsis;
    }
    // As rich text, so that a long tooltip wraps instead of running off the screen.
    setToolTip(shown == full_ ? QString()
                              : QStringLiteral("<p>") + full_.toHtmlEscaped() + QStringLiteral("</p>"));
    if (text() != shown) setText(shown);
}

Form0::Form0(QWidget* parent) : ui::Form(parent) {
    SetClientSize(kClientWidth, kClientHeight);

    Cell1 = new ui::Cell(this);
    PlaceTwips(Cell1, 0, 0, kGridWidth, kGridHeight);

    const QFont buttonFont = ButtonFont();
    auto button = [&](const QString& caption, int y) {
        auto* b = new QPushButton(caption, this);
        b->setFont(buttonFont);
        PlaceTwips(b, kColumnX, y, kButtonWidth, kButtonHeight);
        return b;
    };
    int y = kTop;
    Command1 = button(QStringLiteral("每日计划"), y);
    Command2 = button(QStringLiteral("项目计划"), y += kButtonStep);
    Command3 = button(QStringLiteral("统计分析"), y += kButtonStep);
    Command4 = button(QStringLiteral("活动项目"), y += kButtonStep);
    Command5 = button(QStringLiteral("时 间 表"), y += kButtonStep);
    Command6 = button(QStringLiteral("每日备忘"), y += kButtonStep);
    Command7 = button(QStringLiteral("每周命名"), y += kButtonStep);
    Command8 = button(QStringLiteral("使用说明"), y += kButtonStep);
    Command9 = button(QStringLiteral("清空计划"), y += kButtonStep);
    Command98 = button(QStringLiteral("关于青禾"), y += kButtonStep);

    // Week names can be long: three lines, then cut with the whole name as tooltip.
    Lmm = new ElidedLabel(this);
    Lmm->setFont(buttonFont);
    Lmm->setAlignment(Qt::AlignCenter);
    Lmm->setWordWrap(true);
    PlaceTwips(Lmm, kGridWidth + 30, y += kButtonHeight + 120, kClientWidth - kGridWidth - 60,
               kWeekNameHeight);

    Lxq = new QLabel(this);
    Lxq->setFont(buttonFont);
    Lxq->setAlignment(Qt::AlignCenter);
    PlaceTwips(Lxq, kColumnX, y += kWeekNameHeight + 60, kButtonWidth, 300);

    // As wide as the four navigation buttons, so that the whole date shows in any font.
    D1 = new ui::DatePicker(this);
    PlaceTwips(D1, kGridWidth + (kClientWidth - kGridWidth - 4 * kNavSize) / 2, y += 360,
               4 * kNavSize, 345);

    y += 435;
    const int navX = kGridWidth + (kClientWidth - kGridWidth - 4 * kNavSize) / 2;
    auto nav = [&](const QString& caption, const QString& tip, int i) {
        auto* b = new QPushButton(caption, this);
        b->setToolTip(tip);
        PlaceTwips(b, navX + i * kNavSize, y, kNavSize, kNavSize);
        return b;
    };
    Cm1 = nav(QStringLiteral("<<"), QStringLiteral("上一周"), 0);
    Cm2 = nav(QStringLiteral("<"), QStringLiteral("前一天"), 1);
    Cm3 = nav(QStringLiteral(">"), QStringLiteral("后一天"), 2);
    Cm4 = nav(QStringLiteral(">>"), QStringLiteral("下一周"), 3);

    CmdA[0] = button(QStringLiteral("备 份"), y += kNavSize + 120);
    CmdA[1] = button(QStringLiteral("打 印"), y += kButtonStep);
    Command99 = button(QStringLiteral("退出系统"), kClientHeight - kTop - kButtonHeight);

    auto on = [this](QPushButton* b, void (Form0::*handler)()) {
        connect(b, &QPushButton::clicked, this, ui::Guarded([this, handler] { (this->*handler)(); }));
    };
    on(Command1, &Form0::Command1_Click);
    on(Command4, &Form0::Command4_Click);
    on(Command5, &Form0::Command5_Click);
    on(Command6, &Form0::Command6_Click);
    on(Command2, &Form0::Command2_Click);
    on(Command3, &Form0::Command3_Click);
    on(Command7, &Form0::Command7_Click);
    on(Command8, &Form0::Command8_Click);
    on(Command98, &Form0::Command98_Click);
    on(Command9, &Form0::Command9_Click);
    on(Command99, &Form0::Command99_Click);
    on(Cm1, &Form0::Cm1_Click);
    on(Cm2, &Form0::Cm2_Click);
    on(Cm3, &Form0::Cm3_Click);
    on(Cm4, &Form0::Cm4_Click);
    for (int i = 0; i < 2; ++i)
        connect(CmdA[i], &QPushButton::clicked, this, ui::Guarded([this, i] { CmdA_Click(i); }));
    connect(D1, &ui::DatePicker::DateChanged, this, ui::Guarded([this] { D1_DateChanged(); }));
    connect(Cell1, &ui::Cell::CellActivated, this,
            ui::Guarded([this](int col, int row) { Cell1_CellActivated(col, row); }));
}

void Form0::Form_Load() {
    ui::IgnoreFailures([this] { pd::ApplyCurrentSkin(Skn, this); });
    ui::IgnoreFailures([this] {
        setWindowTitle(kLoadCaption + ui::DateKey(D1->Value()) + QLatin1Char(' '));
    });
    NeedRebuild = true;
    ui::IgnoreFailures([this] { D1->SetValue(QDate::currentDate()); });
}

void Form0::Form_Activate() {
    ui::IgnoreFailures([this] {
        pd::ApplyCurrentSkin(Skn, this);
        repaint();
    });
    if (!NeedRebuild) return;
    try {
        Rebuild();
        NeedRebuild = false;
    } catch (const std::exception& e) {
        // Painting was switched off for the rebuild; show what stands rather than a frozen grid.
        Cell1->SetUpdating(true);
        ui::Exclamation(QString::fromUtf8(e.what()));
    }
}

void Form0::Rebuild() {
    unsetCursor();
    // The layout file brings the widths and heights last printed. A missing or damaged file
    // leaves the grid unchanged, and the default sizes stand in for it.
    bool layoutLoaded = false;
    const QString layout = pd::ProgramPath(kLayoutFile);
    if (QFile::exists(layout)) {
        try {
            Cell1->LoadGridFile(layout);
            layoutLoaded = true;
        } catch (const std::exception&) {
        }
    }
    Cell1->SetCols(kCols);
    laidOut_ = true;
    if (!layoutLoaded) ApplyDefaultLayout();
    // Row 0 carries the corner and the date headers before the time rows are counted.
    if (Cell1->Rows() < 1) Cell1->SetRows(1);
    Cell1->SetViewingOptions();
    Cell1->SetUpdating(false);
    for (int c = 0; c < kCols; ++c) Cell1->SetCellFont(c, -1, 8, false, kSongti);
    Cell1->SetDefaultFont(8, false, kSongti);
    Cell1->SetCellText(0, 0, kCorner);
    for (int c = 0; c < kCols; ++c) Cell1->SetCellWrap(c, -2, 1);
    // One file lock for all the rebuild's reads instead of one a statement.
    store::ReadTransaction reads(pd::AppDatabase());
    FillTimeColumn();
    FillWeek();
}

void Form0::ApplyDefaultLayout() {
    // Rows made anew take the default height.
    Cell1->SetRows(0);
    Cell1->SetDefaultRowHeight(kDefaultRowHeight);
    Cell1->SetColWidth(0, kDefaultTimeColWidth);
    for (int c = 1; c < kCols; ++c) Cell1->SetColWidth(c, kDefaultDayColWidth);
}

void Form0::FillTimeColumn() {
    store::Database& db = pd::AppDatabase();
    RsTimeBlocks = db.OpenRecordset(kSelectTimeBlocks);
    const bool any = RsTimeBlocks.RecordCount() > 0;
    if (any) RsTimeBlocks.MoveLast();
    Cell1->SetRows(RsTimeBlocks.RecordCount() + 1);
    if (any) {
        RsTimeBlocks.MoveFirst();
        // The fields follow the current row.
        const store::Field sj0 = RsTimeBlocks.Fields(QStringLiteral("SJ0"));
        const store::Field sj1 = RsTimeBlocks.Fields(QStringLiteral("SJ1"));
        const store::Field sjkm = RsTimeBlocks.Fields(QStringLiteral("SJKM"));
        const store::Field sjkh = RsTimeBlocks.Fields(QStringLiteral("SJKH"));
        for (int r = 1; !RsTimeBlocks.Eof(); ++r, RsTimeBlocks.MoveNext()) {
            Cell1->SetCellText(0, r, ui::TimeBlockText(TimeOf(sj0), TimeOf(sj1),
                                                       QStringLiteral("\r"), TextOf(sjkm)));
            Cell1->SetCellTag(0, r, TextOf(sjkh));
            Cell1->SetCellAlign(0, r, ui::AlignCenter);
            Cell1->SetCellLocked(0, r, true);
            for (int c = 1; c < kCols; ++c) Cell1->SetCellText(c, r, QString());
        }
    }
    Cell1->Redraw();
    Cell1->SetCurrentCell(0, 1);
    Cell1->SetCurrentCell(0, 0);
}

void Form0::FillWeek() {
    store::Database& db = pd::AppDatabase();
    // Some 7 x blocks queries: one file lock for all of them instead of one each.
    store::ReadTransaction reads(db);
    const QDate picked = D1->Value();

    Lxq->setText(ui::WeekdayText(picked));

    {
        store::Recordset memo = db.OpenRecordset(kSelectMemoOfDate, {picked});
        QString caption = kFillCaption + ui::DateKey(picked);
        if (memo.RecordCount() > 0) caption += kMemoGap + TextOf(memo.Fields(0));
        setWindowTitle(caption);
    }
    {
        store::Recordset name = db.OpenRecordset(kSelectWeekNameOfDate, {picked, picked});
        Lmm->SetFullText(name.RecordCount() > 0 ? TextOf(name.Fields(0)) : QString());
    }

    for (int k = 1; k <= 7; ++k) Cell1->SetCellText(k, 0, HeaderText(picked.addDays(k - 1)));
    for (int k = 1; k <= 7; ++k) Cell1->SetCellTag(k, 0, ui::DateKey(picked.addDays(k - 1)));
    for (int c = 0; c < kCols; ++c) Cell1->SetCellAlign(c, 0, ui::AlignCenter);
    for (int c = 0; c < kCols; ++c) Cell1->SetCellFont(c, 0, 8, true, kSongti);

    // The block numbers of column 0, which the fill never writes, as query parameters.
    QVariantList params(2);
    std::vector<QVariant> blocks;
    for (int k = 1; k <= 7; ++k) {
        params[1] = picked.addDays(k - 1);
        const int rows = Cell1->Rows();
        for (int r = 1; r < rows; ++r) {
            if (size_t(r) > blocks.size()) blocks.push_back(Cell1->GetCellTag(0, r));
            params[0] = blocks[size_t(r - 1)];
            RsSlotPlan = db.OpenRecordset(kSelectSlotPlans, params);
            if (RsSlotPlan.RecordCount() > 0) {
                const QString activity = TextOf(RsSlotPlan.Fields(0));
                Cell1->SetCellText(k, r, activity + QLatin1Char('\r') +
                                             TextOf(RsSlotPlan.Fields(1)));
                Cell1->SetCellTag(k, r, activity);
                store::Recordset hd = db.OpenRecordset(kSelectActivityByName, {activity});
                if (hd.RecordCount() == 0) {
                    Cell1->SetCellColors(k, r, kBlack, kWhite);
                } else {
                    // A colour without value is black.
                    const auto text = ui::ColorRef(hd.Fields(0).Value().toLongLong());
                    Cell1->SetCellColors(k, r, text, kPlanBack);
                }
                Cell1->SetCellAlign(k, r, ui::AlignCenter);
            } else {
                Cell1->SetCellColors(k, r, kBlack, kWhite);
                Cell1->SetCellText(k, r, QString());
                Cell1->SetCellTag(k, r, QString());
            }
        }
    }

    Cell1->DrawRangeBorder(0, 0, Cell1->Cols() - 1, Cell1->Rows() - 1, 0, 1, kFrame);
    Cell1->ScrollTo(0, 0);
    Cell1->Redraw();
    Cell1->SetUpdating(true);
    Cell1->SetCurrentCell(1, 1);
}

// The picker's own change notification is held back so that one click fills once.
void Form0::MovePickedDate(int days) {
    {
        QSignalBlocker block(D1);
        D1->SetValue(D1->Value().addDays(days));
    }
    FillWeek();
}

void Form0::Cm1_Click() { MovePickedDate(-7); }
void Form0::Cm2_Click() { MovePickedDate(-1); }
void Form0::Cm3_Click() { MovePickedDate(1); }
void Form0::Cm4_Click() { MovePickedDate(7); }

void Form0::D1_DateChanged() {
    if (!laidOut_) return;
    FillWeek();
}

void Form0::CmdA_Click(int Index) {
    if (Index == 0) {
        FormDRDC f(this);
        f.Load();
        ui::ShowModal(f, this);
        NeedRebuild = true;
        return;
    }
    Cell1->PrintGrid(true);
    // Whatever the printer said, the widths and heights now in force become the layout.
    Cell1->SaveGridFile(pd::ProgramPath(kLayoutFile));
}

void Form0::Command9_Click() {
    if (!ui::YesNo(kClearQuestion, /*defaultNo=*/true)) return;
    store::Database& db = pd::AppDatabase();
    {
        store::Transaction t(db);
        db.Execute(kDeleteAllPlans);
        db.Execute(kDeleteAllMemos);
        db.Execute(kDeleteAllWeekNames);
        db.Execute(kDeleteSkinSetting);
        t.Commit();
    }
    // The deletions stand; a failure from here on is only the week not being shown again.
    try {
        FillWeek();
    } catch (const std::exception& e) {
        ui::Exclamation(kClearedButNotShown + QString::fromUtf8(e.what()));
    }
}

void Form0::Command99_Click() { Unload(); }

void Form0::Command1_Click() {
    FormMRJH f(D1->Value(), this);
    f.Load();
    ui::ShowModal(f, this);
    NeedRebuild = true;
}

void Form0::Command4_Click() {
    FormHDXM f(this);
    f.Load();
    ui::ShowModal(f, this);
}

void Form0::Command5_Click() {
    FormSJHF f(this);
    f.Load();
    ui::ShowModal(f, this);
}

void Form0::Command6_Click() {
    FormBWL f(this);
    f.Load();
    ui::ShowModal(f, this);
}

void Form0::Command2_Click() {
    FormXMJH f(this);
    f.Load();
    ui::ShowModal(f, this);
    NeedRebuild = true;
}

void Form0::Command3_Click() {
    FormTJFX f(this);
    f.Load();
    ui::ShowModal(f, this);
}

void Form0::Command7_Click() {
    FormMZMM f(this);
    f.Load();
    ui::ShowModal(f, this);
}

void Form0::Command8_Click() {
    FormSYSM f(this);
    f.Load();
    ui::ShowModal(f, this);
}

void Form0::Command98_Click() {
    formgyqh f(this);
    f.Load();
    ui::ShowModal(f, this);
}

void Form0::Cell1_CellActivated(int Col, int Row) {
    if (Col < 1 || Col > 7) return;
    if (Row != 0) {
        OpenProjectOfCell(Col, Row);
        return;
    }
    const QDate date = QDate::fromString(Cell1->GetCellTag(Col, 0), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) return;  // a header without its date
    FormMRJH f(D1->Value(), this);
    f.Load();
    if (f.DTP1) f.DTP1->SetValue(date);
    ui::ShowModal(f, this);
    NeedRebuild = true;
}

void Form0::OpenProjectOfCell(int Col, int Row) {
    const QString activity = Cell1->GetCellTag(Col, Row);
    if (activity.isEmpty()) return;  // a day cell without a plan
    FormXMJH f(this);
    f.Load();
    // The first entry equal to the plan's activity, letter case counting; selecting it opens
    // that activity's plans. Without one the entry the load chose stays.
    for (int i = 0; i < f.List1->count(); ++i) {
        if (f.List1->item(i)->text() == activity) {
            f.List1->setCurrentRow(i);
            break;
        }
    }
    ui::ShowModal(f, this);
    NeedRebuild = true;
}
