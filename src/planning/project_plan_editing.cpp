// The project plan grid's editing: repetition by day and week, the week count's keys, and the
// grid's notices. Everything here changes the grid only; a save writes it.
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <functional>

#include "components/busy.h"
#include "components/grid.h"
#include "components/grid_model.h"
#include "components/messages.h"
#include "components/text_forms.h"
#include "planning/project_plan_window.h"
#include "appstate/app_state.h"

namespace {

// Parameters: block number, first and last date. Only dates stored without a time of day, the
// ones an equality on a date finds.
const QString kSelectBlockPlansBetween = QStringLiteral(
    "SELECT * FROM JH WHERE SJKH = ? AND RQ >= ? AND RQ <= ? AND RQ = date(RQ) ORDER BY rowid");

constexpr ui::ColorRef kRed = ui::RGB(255, 0, 0);
constexpr ui::ColorRef kBlack = ui::RGB(0, 0, 0);
constexpr ui::ColorRef kWhite = ui::RGB(255, 255, 255);
constexpr int kMinWeeks = 1;
constexpr int kMaxWeeks = 60;
// The last day the store can hold: no repeated row is dated past it.
const QDate kLastDay(9999, 12, 31);
int g_rowCapacity = ui::grid::kMaxRows;

// Hands every key of a box to a handler before the box acts on it.
class KeyDownFilter : public QObject {
public:
    KeyDownFilter(QObject* parent, std::function<void(int&, int)> onKey)
        : QObject(parent), onKey_(std::move(onKey)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            int code = VirtualKey(key->key());
            const Qt::KeyboardModifiers m = key->modifiers();
            const int shift = (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
                              (m & Qt::AltModifier ? 4 : 0);
            onKey_(code, shift);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static int VirtualKey(int k) {
        if (k == Qt::Key_Up) return ui::VK_UP;
        if (k == Qt::Key_Down) return ui::VK_DOWN;
        if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z)) return k;
        return 0;
    }
    std::function<void(int&, int)> onKey_;
};

bool IsEmpty(const QVariant& v) {
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// A count box's leading value to the nearest whole number, an exact half to the even one.
// Far beyond any count that fits the grid, so the clamp changes no outcome.
qint64 CountOf(const QString& text) {
    const double v = std::nearbyint(ui::LeadingValue(text));  // default rounding: half to even
    if (std::isnan(v)) return 0;
    return qint64(std::clamp(v, -1e18, 1e18));
}

}  // namespace

void FormXMJH::ConnectEditing() {
    connect(CmdDAY, &QPushButton::clicked, this, ui::Guarded([this] { CmdDAY_Click(); }));
    connect(CmdJH, &QPushButton::clicked, this, ui::Guarded([this] { CmdJH_Click(); }));
    Text1->installEventFilter(new KeyDownFilter(
        Text1, ui::Guarded([this](int& KeyCode, int Shift) { Text1_KeyDown(KeyCode, Shift); })));
    connect(Cell1, &ui::Cell::CellNotice, this,
            ui::Guarded([this](int Col, int Row, int a, int b) { Cell1_CellNotice(Col, Row, a, b); }));
    connect(Cell1, &ui::Cell::RowNotice, this,
            ui::Guarded([this](int Row) { Cell1_RowNotice(Row); }));
    connect(Cell1, &ui::Cell::RowChanged, this,
            ui::Guarded([this](int OldRow, int NewRow) { Cell1_RowChanged(OldRow, NewRow); }));
    connect(Cell1, &ui::Cell::KeyDown, this,
            ui::Guarded([this](int& KeyCode) { Cell1_KeyDown(KeyCode); }));
}

void FormXMJH::CmdDAY_Click() { RepeatCurrentRow(Text4, 1); }

void FormXMJH::CmdJH_Click() { RepeatCurrentRow(Text1, 7); }

void FormXMJH::SetRowCapacityForTests(int rows) {
    g_rowCapacity = rows > 0 ? rows : ui::grid::kMaxRows;
}

// Every repeated row pastes the time cell of the row repeated, so all their slots are of one
// block: one query finds the plans of all their dates. The first plan of a date in the table's
// order is the one a lookup of that slot alone would show.
QHash<QDate, FormXMJH::SlotPlan> FormXMJH::PlansOfBlockBetween(const QString& block,
                                                              const QDate& first,
                                                              const QDate& last) {
    QHash<QDate, SlotPlan> plans;
    if (last < first) return plans;
    RsProjectPlan =
        pd::AppDatabase().OpenRecordset(kSelectBlockPlansBetween, {block, first, last});
    auto text = [this](const char* field) {
        store::Field f = RsProjectPlan.Fields(QString::fromLatin1(field));
        return f.IsNull() ? QString() : f.Text();
    };
    for (; !RsProjectPlan.Eof(); RsProjectPlan.MoveNext()) {
        const QDate day = store::ToDate(RsProjectPlan.Fields("RQ").Value());
        if (!plans.contains(day)) plans.insert(day, {text("HDMC"), text("HDYQ"), text("ZYDJ")});
    }
    return plans;
}

void FormXMJH::RepeatCurrentRow(const QLineEdit* countBox, int daysPerStep) {
    const int R = Cell1->CurrentRow();
    // Without a current row the cells read would be the title band's.
    if (R < 0) return;
    if (IsEmpty(Cell1->GetCellValue(2, R))) return;
    const QDate D = store::ToDate(Cell1->GetCellText(0, R).left(10));

    Cell1->SelectRange(0, R, 4, R);
    Cell1->CopySelection();
    const qint64 asked = CountOf(countBox->text());
    // No row past the last day the store holds, and no more rows than the grid can take.
    const qint64 byDate = D.daysTo(kLastDay) / daysPerStep;
    const qint64 room = std::max(0, g_rowCapacity - Cell1->Rows());
    const qint64 wanted = std::min(asked, byDate);
    const int N = int(std::clamp<qint64>(wanted, 0, room));

    {
        ui::BusyCursor busy;
        const QHash<QDate, SlotPlan> taken = PlansOfBlockBetween(
            Cell1->GetCellTag(1, R), D.addDays(daysPerStep), D.addDays(qint64(N) * daysPerStep));
        ui::Progress progress(QStringLiteral("正在追加计划……"), N, this);
        // Below the row, so that no row is overwritten.
        Cell1->InsertRowsBelow(N);
        for (int k = 1; k <= N; ++k) {
            progress.Step(k);
            const int i = R + k;
            Cell1->PasteAt(0, i, true);
            const QDate d = D.addDays(qint64(k) * daysPerStep);
            Cell1->SetCellText(0, i, ui::DateKey(d) + QLatin1Char('\r') + ui::WeekdayText(d));
            // A slot the database already holds shows its plan in red before anything is saved.
            const auto plan = taken.constFind(d);
            if (plan != taken.constEnd()) {
                Cell1->SetCellText(2, i, plan->activity);
                Cell1->SetCellText(3, i, plan->requirement);
                Cell1->SetCellText(4, i, plan->grade);
                Cell1->SetCellColors(2, i, kRed, kWhite);
            } else {
                Cell1->SetCellColors(2, i, kBlack, kWhite);
            }
        }
        Cell1->EndCopy();
        Cell1->SetCurrentCell(0, R + N + 1);
        Cell1->Redraw();
    }
    if (wanted > N)
        ui::Exclamation(QStringLiteral("表格最多只能有 %1 行：只追加了 %2 行，其余 %3 行没有追加。")
                            .arg(g_rowCapacity)
                            .arg(N)
                            .arg(wanted - N));
}

void FormXMJH::Text1_KeyDown(int& KeyCode, int /*Shift*/) {
    if (KeyCode == ui::VK_UP) Text1->setText(ui::NumberText(ui::LeadingValue(Text1->text()) + 1));
    if (KeyCode == ui::VK_DOWN) Text1->setText(ui::NumberText(ui::LeadingValue(Text1->text()) - 1));
    const double weeks = ui::LeadingValue(Text1->text());
    if (weeks < kMinWeeks) Text1->setText(QString::number(kMinWeeks));
    if (weeks > kMaxWeeks) Text1->setText(QString::number(kMaxWeeks));
}

void FormXMJH::Cell1_CellNotice(int Col, int Row, int /*a*/, int /*b*/) {
    if (Col != 0 || Row < 0) return;
    if (IsEmpty(Cell1->GetCellValue(0, Row)))
        Cell1->SetCellText(0, Row, ui::DateKey(DTP1->Value()));
}

void FormXMJH::Cell1_RowNotice(int Row) {
    if (Row < 0) return;
    const int last = Cell1->Cols() - 1;
    Cell1->SelectRange(0, Row, last, Row);
    Cell1->CopySelection();
    Cell1->InsertRows(Row + 1, 1);
    Cell1->PasteAt(0, Row + 1, true);
    Cell1->EndCopy();
    Cell1->RedrawRange(0, Row + 1, last, Row + 1);
}

void FormXMJH::Cell1_RowChanged(int /*OldRow*/, int NewRow) {
    // Entering the last row adds a spare one; on an empty grid "no row" (-1) counts as the last.
    if (NewRow != Cell1->Rows() - 1) return;
    Cell1->SetRows(Cell1->Rows() + 1);
    const int r = Cell1->Rows() - 1;
    for (int c = 0; c <= 4; ++c) {
        Cell1->SetCellAlign(c, r, ui::AlignCenter);
        Cell1->SetCellText(c, r, QString());
    }
    for (int c = 0; c <= 3; ++c) {
        Cell1->SetCellWrap(c, r, 1);
        Cell1->SetCellType(c, r, 1);
    }
}
