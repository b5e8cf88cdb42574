#include "statistics_window.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "components/grid.h"
#include "components/messages.h"
#include "components/text_forms.h"
#include "appstate/app_state.h"

namespace {

// A plan lasts as long as its block, in whole minutes of the hours and minutes of SJ0 and SJ1
// (seconds do not count; a block that ends before it starts is negative). Each block's length
// is worked out once, not once per plan. Inner joins: a plan whose block or activity is gone
// counts nowhere; a block number or activity name stored twice counts the plan once per row.
// Parameters: first and last date, both included.
#define QINGHE_BLOCK_LENGTHS                                                                   \
    "WITH L(SJKH, LEN) AS MATERIALIZED (SELECT SJKH,"                                        \
    " (CAST(strftime('%H', SJ1) AS INTEGER) * 60 + CAST(strftime('%M', SJ1) AS INTEGER))"    \
    " - (CAST(strftime('%H', SJ0) AS INTEGER) * 60 + CAST(strftime('%M', SJ0) AS INTEGER))" \
    " FROM SJ) "
#define QINGHE_PLANS_OF_PERIOD                                                 \
    " FROM (JH INNER JOIN L ON JH.SJKH = L.SJKH) INNER JOIN HD ON JH.HDMC = HD.HDMC" \
    " WHERE JH.RQ BETWEEN ? AND ?"
const QString kSelectPerCategory = QStringLiteral(
    QINGHE_BLOCK_LENGTHS "SELECT HD.HDLB, SUM(L.LEN) AS SJ" QINGHE_PLANS_OF_PERIOD
    " GROUP BY HD.HDLB");
// The same per category and activity, with the number of plans; in the database's own order.
const QString kSelectPerActivity = QStringLiteral(
    QINGHE_BLOCK_LENGTHS "SELECT HD.HDLB, JH.HDMC, SUM(L.LEN) AS SJ, COUNT(*) AS CS"
    QINGHE_PLANS_OF_PERIOD " GROUP BY HD.HDLB, JH.HDMC");
#undef QINGHE_BLOCK_LENGTHS
#undef QINGHE_PLANS_OF_PERIOD

const QString kCaption = QStringLiteral("青禾日程表 统计分析");
const QString kCategories[6] = {
    QStringLiteral("1-工作"), QStringLiteral("2-学习"), QStringLiteral("3-运动"),
    QStringLiteral("4-社交"), QStringLiteral("5-娱乐"), QStringLiteral("6-休息"),
};
// The bars' own colours; 3-运动 is yellow here, unlike its stored green.
const ui::ColorRef kBarColors[6] = {
    ui::RGB(255, 0, 0),   ui::RGB(0, 0, 255),   ui::RGB(255, 255, 0),
    ui::RGB(0, 192, 0),   ui::RGB(255, 0, 255), ui::RGB(0, 0, 0),
};

constexpr int kBarLeft = 1080;       // twips
constexpr int kBarHeight = 195;      // twips
constexpr int kBarInitial = 3000;    // twips, until the first computation
constexpr int kBarWhole = 3600;      // twips for a share of 100 %
constexpr int kRowTop = 5220;        // twips, first category row
constexpr int kRowStep = 450;        // twips between category rows

qint64 FloorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Hours round down, the minutes keep the sign of m: -90 reads -2小时-30分钟.
QString HoursMinutes(qint64 m) {
    return QString::number(FloorDiv(m, 60)) + QStringLiteral("小时") + QString::number(m % 60) +
           QStringLiteral("分钟");
}

// m / t * 100 to two decimals, an exact half to the even neighbour. Done in whole numbers so
// that a half is a true half and not a binary near miss. A period totalling nothing has no
// shares to give: 0.
QString ShareText(qint64 m, qint64 t) {
    if (t == 0) return QStringLiteral("0");
    qint64 num = m * 10000, den = t;
    if (den < 0) num = -num, den = -den;
    qint64 q = FloorDiv(num, den);
    const qint64 twice = 2 * (num - q * den);
    if (twice > den || (twice == den && (q % 2 != 0))) ++q;
    return ui::NumberText(double(q) / 100.0);
}

qint64 BarLength(qint64 m, qint64 t) {
    if (t == 0) return 0;
    return FloorDiv(m * kBarWhole, t);
}

// Minutes of a group; a group whose blocks all lack a start or end has no length.
qint64 Minutes(store::Field f) { return f.IsNull() ? 0 : store::ToWhole(f.Value()); }

}  // namespace

FormTJFX::FormTJFX(QWidget* parent) : ui::Form(parent) {
    SetClientSize(10800, 8130);
    setWindowTitle(kCaption);

    Cell1 = new ui::Cell(this);
    Cell1->setGeometry(ui::Px(120), ui::Px(120), ui::Px(10560), ui::Px(4440));
    SetUpGrid();

    LbZSS = new QLabel(QStringLiteral("作息总时数"), this);
    LbZSS->setGeometry(ui::Px(120), ui::Px(4650), ui::Px(10560), ui::Px(300));

    QLabel** captions[6] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6};
    for (int k = 0; k < 6; ++k) {
        const int top = kRowTop + k * kRowStep;
        *captions[k] = ui::TwipsLabel(kCategories[k], this, 240, top);
        const int mid = top + (*captions[k])->height() * 15 / 2;

        LbTJ[k] = new QLabel(this);
        const QColor c = ui::ToQColor(kBarColors[k]);
        // Its own style sheet, so that no skin recolours the bar.
        LbTJ[k]->setStyleSheet(QStringLiteral("QLabel { background-color: rgb(%1, %2, %3); border: none; }")
                                   .arg(c.red())
                                   .arg(c.green())
                                   .arg(c.blue()));
        LbTJ[k]->move(ui::Px(kBarLeft), ui::Px(mid - kBarHeight / 2));
        LbTJ[k]->resize(0, ui::Px(kBarHeight));
        LbYS[k] = ui::TwipsLabel(QStringLiteral("总用时"), this, kBarLeft + kBarWhole + 120, top);
        SetBarTwips(k, kBarInitial);
    }

    Label7 = ui::TwipsLabel(QStringLiteral("起始日期"), this, 7560, 5250);
    D1 = new ui::DatePicker(this);
    D1->setGeometry(ui::Px(8520), ui::Px(5190), ui::Px(2040), ui::Px(360));
    Label8 = ui::TwipsLabel(QStringLiteral("截止日期"), this, 7560, 5790);
    D2 = new ui::DatePicker(this);
    D2->setGeometry(ui::Px(8520), ui::Px(5730), ui::Px(2040), ui::Px(360));

    Command1 = ui::TwipsButton(QStringLiteral("统  计(&U)"), this, 8220, 6480, 1680, 450);
    Command2 = ui::TwipsButton(QStringLiteral("返  回(&Q)"), this, 8220, 7170, 1680, 450);

    connect(Command1, &QPushButton::clicked, this, ui::Guarded([this] { Command1_Click(); }));
    connect(Command2, &QPushButton::clicked, this, ui::Guarded([this] { Command2_Click(); }));
}

FormTJFX::~FormTJFX() = default;

void FormTJFX::Form_Load() {
    // The window opens all the same when a step fails.
    try {
        pd::ApplyCurrentSkin(Skin1, this);
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        const QDate today = QDate::currentDate();
        D2->SetValue(today.addMonths(1));  // a shorter month gives its last day
        D1->SetValue(today.addMonths(-1));
    } catch (const std::exception& e) {
        ui::ReportFailure(e);
    }
}

void FormTJFX::Form_Unload() {
    ui::IgnoreFailures([this] { RsStats.Close(); });
}

void FormTJFX::SetUpGrid() {
    Cell1->SetCols(5);
    Cell1->SetRows(0);
    Cell1->SetViewingOptions();
    Cell1->SetDefaultRowHeight(29);
    Cell1->SetDefaultFont(8, false, QStringLiteral("宋体"));
    Cell1->SetColWidth(0, 90);
    Cell1->SetColWidth(1, 180);
    Cell1->SetColWidth(2, 140);
    Cell1->SetColWidth(3, 90);
    Cell1->SetColWidth(4, 100);
    Cell1->SetCellText(0, -1, QStringLiteral("类别"));
    Cell1->SetCellText(1, -1, QStringLiteral("活动"));
    Cell1->SetCellText(2, -1, QStringLiteral("总时间"));
    Cell1->SetCellText(3, -1, QStringLiteral("次数"));
    Cell1->SetCellText(4, -1, QStringLiteral("百分比％"));
}

void FormTJFX::SetBarTwips(int k, qint64 twips) {
    barTwips_[k] = twips;
    // Below zero (blocks that end before they start) the bar is simply not drawn. A share over
    // 100 % (negative blocks elsewhere) is drawn only up to its text, which it would run under.
    const qint64 track = std::max(0, LbYS[k]->x() - LbTJ[k]->x());
    const qint64 px = std::clamp<qint64>((twips + 7) / 15, 0, track);
    LbTJ[k]->resize(int(twips < 0 ? 0 : px), LbTJ[k]->height());
}

void FormTJFX::Command1_Click() {
    SetUpGrid();

    store::Database& db = pd::AppDatabase();
    const QDate first = D1->Value(), last = D2->Value();
    RsStats = db.OpenRecordset(kSelectPerCategory, {first, last});
    if (RsStats.RecordCount() == 0) return;

    qint64 total = 0;
    for (; !RsStats.Eof(); RsStats.MoveNext()) total += Minutes(RsStats.Fields("SJ"));

    LbZSS->setText(QStringLiteral("从") + ui::ShortDate(first) + QStringLiteral("到") +
                   ui::ShortDate(last) + QStringLiteral("作息总时间为:") + HoursMinutes(total));

    for (int k = 0; k < 6; ++k) {
        LbYS[k]->clear();
        LbYS[k]->adjustSize();
        SetBarTwips(k, 0);
    }

    for (RsStats.MoveFirst(); !RsStats.Eof(); RsStats.MoveNext()) {
        store::Field category = RsStats.Fields("HDLB");
        if (category.IsNull()) continue;
        const QString text = category.Text();
        const auto* hit = std::find(std::begin(kCategories), std::end(kCategories), text);
        if (hit == std::end(kCategories)) continue;
        const int k = int(hit - std::begin(kCategories));
        const qint64 m = Minutes(RsStats.Fields("SJ"));
        LbYS[k]->setText(QStringLiteral("共") + HoursMinutes(m) + QStringLiteral(" 占") +
                         ShareText(m, total) + QStringLiteral("%"));
        LbYS[k]->adjustSize();
        SetBarTwips(k, BarLength(m, total));
    }

    RsStats = db.OpenRecordset(kSelectPerActivity, {first, last});
    for (int i = 0; !RsStats.Eof(); ++i, RsStats.MoveNext()) {
        Cell1->SetRows(Cell1->Rows() + 1);
        store::Field category = RsStats.Fields("HDLB");
        const qint64 m = Minutes(RsStats.Fields("SJ"));
        // An activity without a category is listed with an empty one.
        Cell1->SetCellText(0, i, category.IsNull() ? QString() : category.Text());
        Cell1->SetCellText(1, i, RsStats.Fields("HDMC").Text());
        Cell1->SetCellText(2, i, HoursMinutes(m));
        Cell1->SetCellText(3, i, RsStats.Fields("CS").Text());
        Cell1->SetCellText(4, i, ShareText(m, total));
        Cell1->SetCellAlign(0, i, ui::AlignLeftMiddle);
        Cell1->SetCellAlign(1, i, ui::AlignLeftMiddle);
        for (int c = 2; c < 5; ++c) Cell1->SetCellAlign(c, i, ui::AlignCenter);
    }

    if (Cell1->Rows() > 0)
        Cell1->DrawRangeBorder(0, 0, Cell1->Cols() - 1, Cell1->Rows() - 1, 0, 1, ui::RGB(0, 0, 0));
    Cell1->Redraw();
}

void FormTJFX::Command2_Click() { Unload(); }
