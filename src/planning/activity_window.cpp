/*
 * Shows the HD table in a grid, filtered by category, with a side panel that edits the activity of
 * the current row. Combo2_Click opens the listed set in RsActivities and FillActivityGrid copies
 * it to the grid; moving the current row runs Cell1_RowChanged, which finds the record by its
 * number and loads the panel. Writing to the panel fires the same change handlers as typing, so
 * code that loads it sets the browse buttons last. A row whose number cell is empty is an unsaved
 * or deleted one, and leaving it removes it from the grid.
 */
#include "activity_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>

#include "components/messages.h"
#include "components/text_forms.h"
#include "planning/grid_keys.h"
#include "appstate/app_state.h"

namespace {

// No order is asked for here, while the category query sorts by number and uses rowid to settle
// equal numbers.
const QString kSelectAllActivities = QStringLiteral("SELECT * FROM HD");
// Parameter: the category text.
const QString kSelectCategoryActivities =
    QStringLiteral("SELECT * FROM HD WHERE HDLB = ? ORDER BY HDBH, rowid");

const QString kCaption = QStringLiteral("没置活动项目");
const QString kAllCategories = QStringLiteral("所有类别");
const QString kNumberExists = QStringLiteral("活动编号已经存在！");
const QString kNumberNotFound = QStringLiteral("活动编号没有找到！");
const QString kNoCategory = QStringLiteral("请选择活动类别！");

constexpr ui::ColorRef kWhite = ui::RGB(255, 255, 255);
constexpr int kCols = 4;

// One table serves both lists, the legend and the colour stored with an activity, so a category is
// changed in one place.
struct Category {
    const char16_t* text;
    ui::ColorRef color;
    bool blackText;  // the legend's text is black on the light colour, else highlight text
};

// The order matters: Combo1's index is used directly as an index into this table when an activity
// is saved.
constexpr Category kCategories[FormHDXM::kCategoryCount] = {
    {u"1-工作", ui::RGB(255, 0, 0), false},   {u"2-学习", ui::RGB(0, 0, 255), false},
    {u"3-运动", ui::RGB(0, 255, 0), true},    {u"4-社交", ui::RGB(0, 192, 0), false},
    {u"5-娱乐", ui::RGB(255, 0, 255), false}, {u"6-休息", ui::RGB(0, 0, 0), false},
};

// Each step of a row change is skipped on failure and the handling goes on.
void Step(const std::function<void()>& f) { ui::IgnoreFailures(f); }

// Limits what the user types, not what the window itself writes into the box.
void LimitInput(QLineEdit* box, int chars) {
    // The (?s) lets the dot match line breaks too, so the pattern limits nothing but the length; a
    // limit of 6 gives .{0,6}. The box is the validator's parent and deletes it.
    box->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(?s).{0,%1}").arg(chars)), box));
}

QString CssColor(QColor c) { return c.name(QColor::HexRgb); }

// Enter in a box, taken from the key itself: returnPressed is withheld for a text the
// validator refuses, such as a proposal longer than the six characters one may type.
class EnterKeyFilter : public QObject {
public:
    EnterKeyFilter(QObject* parent, std::function<void()> onEnter)
        : QObject(parent), onEnter_(std::move(onEnter)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) onEnter_();
        }
        // The base returns false, so the key still reaches the box after the callback has run.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onEnter_;
};

}  // namespace

// The index is not checked; callers keep it within 0 to kCategoryCount - 1.
QString FormHDXM::CategoryText(int index) {
    return QString::fromUtf16(kCategories[index].text);
}

ui::ColorRef FormHDXM::CategoryColor(int index) { return kCategories[index].color; }

// Counts up the last three characters and keeps what stands before them: "HD0012" splits into
// "HD0" and "012" and becomes "HD0013". A shorter text is counted as a whole at its own width, so
// "7" gives "8", and an empty one gives "1". A tail that starts with a letter has the leading
// value 0 and so yields "001".
QString FormHDXM::ProposeNextNo(const QString& x) {
    QString prefix;
    QString tail = x;
    int width = int(x.size());
    if (x.size() >= 3) {
        prefix = x.left(x.size() - 3);
        tail = x.right(3);
        width = 3;
    }
    // Written as the system formats a number with zero digits: rounded, then padded.
    const qint64 n = std::llround(ui::LeadingValue(tail) + 1);
    // Padding only widens, so nothing is cut off: "999" becomes "1000". The sign is added after
    // padding, which makes "-12" become "-011".
    QString digits = QString::number(std::llabs(n)).rightJustified(width, u'0');
    if (n < 0) digits.prepend(u'-');
    return prefix + digits;
}

// Builds the controls first and connects them at the end. The lists are still empty here;
// Form_Load fills them, and the change signals this raises are harmless because BeginEdit ignores
// them until GridLoaded is set.
FormHDXM::FormHDXM(QWidget* parent) : ui::Form(parent) {
    SetClientSize(10560, 6840);
    setWindowTitle(kCaption);

    Cell1 = new ui::Cell(this);
    Cell1->setGeometry(ui::Px(75), ui::Px(60), ui::Px(7440), ui::Px(6150));

    Label1[0] = ui::TwipsLabel(QStringLiteral("活动编号"), this, 7650, 180);
    TxtHDBH = new QLineEdit(this);
    TxtHDBH->setGeometry(ui::Px(8010), ui::Px(450), ui::Px(2400), ui::Px(285));
    LimitInput(TxtHDBH, 6);
    Label1[1] = ui::TwipsLabel(QStringLiteral("活动名称"), this, 7650, 795);
    txtHDMC = new QLineEdit(this);
    txtHDMC->setGeometry(ui::Px(8010), ui::Px(1050), ui::Px(2400), ui::Px(285));
    LimitInput(txtHDMC, 50);

    Label3 = ui::TwipsLabel(QStringLiteral("活动类别"), this, 7650, 1425);
    Combo1 = new QComboBox(this);
    Combo1->setEditable(false);
    Combo1->setGeometry(ui::Px(8010), ui::Px(1650), ui::Px(2400), ui::Px(315));

    Check1 = new QCheckBox(QStringLiteral("是否完成"), this);
    Check1->setGeometry(ui::Px(7650), ui::Px(2115), ui::Px(1050), ui::Px(360));

    Shape1 = new QFrame(this);
    Shape1->setFrameShape(QFrame::Box);
    Shape1->setGeometry(ui::Px(7650), ui::Px(2745), ui::Px(1425), ui::Px(3330));

    const QColor highlightText = QApplication::palette().color(QPalette::HighlightedText);
    for (int i = 0; i < kCategoryCount; ++i) {
        auto* l = new QLabel(CategoryText(i), this);
        l->setAlignment(Qt::AlignCenter);
        // Labels are spaced 561 apart, so the sixth starts at 2850 + 5 * 561 = 5655 and ends at
        // 5970, inside the frame that ends at 6075.
        l->setGeometry(ui::Px(7760), ui::Px(2850 + 561 * i), ui::Px(1200), ui::Px(315));
        // The label's own sheet, so that no skin overrides the legend's colours and font.
        const QColor text = kCategories[i].blackText ? QColor(Qt::black) : highlightText;
        l->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; "
                                        "font-family: \"楷体_GB2312\"; font-size: 15.75pt; "
                                        "font-weight: bold; }")
                             .arg(CssColor(ui::ToQColor(kCategories[i].color)), CssColor(text)));
        LbTJ[size_t(i)] = l;
    }

    cmdOK = ui::TwipsButton(QStringLiteral("确定(&U)"), this, 9240, 2745, 1080, 450);
    cmdCancel = ui::TwipsButton(QStringLiteral("取消(&C)"), this, 9240, 3465, 1080, 450);
    CmdNEW = ui::TwipsButton(QStringLiteral("添加(&N)"), this, 9240, 4185, 1080, 450);
    CmdDEL = ui::TwipsButton(QStringLiteral("删除(&D)"), this, 9240, 4905, 1080, 450);
    CmdEND = ui::TwipsButton(QStringLiteral("关闭(&Q) "), this, 9240, 5625, 1080, 450);
    // There is nothing to save or cancel until BeginEdit or CmdNEW_Click turns these on.
    cmdOK->setEnabled(false);
    cmdCancel->setEnabled(false);

    Label2 = ui::TwipsLabel(QStringLiteral("活动项目分类"), this, 930, 6405);
    Combo2 = new QComboBox(this);
    Combo2->setEditable(true);
    // Typed text takes effect through 刷新 only: no completion, no insertion, and no choosing
    // of a matching entry when the typing ends.
    Combo2->setInsertPolicy(QComboBox::NoInsert);
    Combo2->setCompleter(nullptr);
    QObject::disconnect(Combo2->lineEdit(), &QLineEdit::editingFinished, Combo2, nullptr);
    Combo2->setGeometry(ui::Px(2145), ui::Px(6360), ui::Px(3285), ui::Px(315));
    CmdSX = ui::TwipsButton(QStringLiteral("刷新"), this, 5595, 6315, 795, 375);

    connect(Cell1, &ui::Cell::RowChanged, this,
            ui::Guarded([this](int oldRow, int newRow) { Cell1_RowChanged(oldRow, newRow); }));
    connect(TxtHDBH, &QLineEdit::textChanged, this, ui::Guarded([this] { TxtHDBH_Change(); }));
    connect(txtHDMC, &QLineEdit::textChanged, this, ui::Guarded([this] { txtHDMC_Change(); }));
    // This signal also fires when code sets the index, so loading a row reaches BeginEdit just as
    // the user's choice does.
    connect(Combo1, &QComboBox::currentIndexChanged, this,
            ui::Guarded([this] { Combo1_Click(); }));
    connect(Check1, &QCheckBox::toggled, this, ui::Guarded([this] { Check1_Click(); }));
    // Unlike currentIndexChanged, activated answers only to the user, so code that sets the index
    // has to call Combo2_Click itself.
    connect(Combo2, &QComboBox::activated, this, ui::Guarded([this] { Combo2_Click(); }));
    connect(CmdSX, &QPushButton::clicked, this, ui::Guarded([this] { CmdSX_Click(); }));
    connect(CmdNEW, &QPushButton::clicked, this, ui::Guarded([this] { CmdNEW_Click(); }));
    connect(cmdOK, &QPushButton::clicked, this, ui::Guarded([this] { cmdOK_Click(); }));
    connect(cmdCancel, &QPushButton::clicked, this, ui::Guarded([this] { cmdCancel_Click(); }));
    connect(CmdDEL, &QPushButton::clicked, this, ui::Guarded([this] { CmdDEL_Click(); }));
    connect(CmdEND, &QPushButton::clicked, this, ui::Guarded([this] { CmdEND_Click(); }));
    connect(Cell1, &ui::Cell::KeyDown, this,
            ui::Guarded([this](int& KeyCode) { Cell1_KeyDown(KeyCode); }));
    // The filter is a child of its box and is deleted with it. 13 is the carriage return code that
    // the key handlers test for, passed for both Enter keys.
    TxtHDBH->installEventFilter(
        new EnterKeyFilter(TxtHDBH, ui::Guarded([this] { TxtHDBH_KeyPress(13); })));
    txtHDMC->installEventFilter(
        new EnterKeyFilter(txtHDMC, ui::Guarded([this] { txtHDMC_KeyPress(13); })));
}

FormHDXM::~FormHDXM() = default;

void FormHDXM::Form_Load() {
    ui::IgnoreFailures([this] { pd::ApplyCurrentSkin(Skin1, this); });
    // Guarded apart from the skin, so a skin that fails to apply still leaves the lists filled.
    ui::IgnoreFailures([this] {
        Combo2->clear();
        // Cleared before filling, so that a second load does not double the entries.
        Combo1->clear();
        Combo2->addItem(kAllCategories);
        for (int i = 0; i < kCategoryCount; ++i) Combo2->addItem(CategoryText(i));
        for (int i = 0; i < kCategoryCount; ++i) Combo1->addItem(CategoryText(i));
        Combo1->setCurrentIndex(-1);  // no category chosen until a row or the user picks one
    });
}

// Override cursors are stacked and each restore removes one, hence the loop. The grid needs its
// columns and headings before the fill, which is why Combo2_Click comes last.
void FormHDXM::Form_Activate() {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    Cell1->SetCols(kCols);
    Cell1->SetRows(0);
    // A list to pick from: the panel edits, the grid only shows.
    Cell1->SetViewingOptions();
    Cell1->SetDefaultRowHeight(22);
    Cell1->SetDefaultFont(8, false, QStringLiteral("宋体"));
    Cell1->SetCellText(0, -1, QStringLiteral("编号"));
    Cell1->SetCellText(1, -1, QStringLiteral("名称"));
    Cell1->SetCellText(2, -1, QStringLiteral("类别"));
    Cell1->SetCellText(3, -1, QStringLiteral("状态"));
    for (int c = 0; c < kCols; ++c) Cell1->SetCellAlign(c, -1, ui::AlignCenter);
    for (int c = 0; c < kCols; ++c) Cell1->SetCellAlign(c, -2, ui::AlignCenter);
    Cell1->SetColWidth(0, 60);
    Cell1->SetColWidth(1, 260);
    Cell1->SetColWidth(2, 60);
    Cell1->SetColWidth(3, 60);

    // Each activation goes back to the entry for all categories, and the explicit call is needed
    // to run the query.
    Combo2->setCurrentIndex(0);
    Combo2_Click();
}

void FormHDXM::Form_Unload() {
    ui::IgnoreFailures([this] {
        if (RsActivities.IsOpen()) RsActivities.Close();
    });
}

// Reads the text rather than the index, because Combo2 is editable. A typed text is bound as a
// parameter and compared whole with HDLB, so one that matches no stored category lists nothing.
void FormHDXM::Combo2_Click() {
    store::Database& db = pd::AppDatabase();
    const QString filter = Combo2->currentText();
    if (filter == kAllCategories)
        RsActivities = db.OpenRecordset(kSelectAllActivities);
    else
        RsActivities = db.OpenRecordset(kSelectCategoryActivities, {filter});
    FillActivityGrid();
}

void FormHDXM::CmdSX_Click() { Combo2_Click(); }

void FormHDXM::FillActivityGrid() {
    Cell1->SetRows(0);
    if (!ListedEmpty()) {
        // The set is run to its end before its count sizes the grid. MoveFirst then has to bring
        // it back, or the loop would begin at the last record.
        RsActivities.MoveLast();
        Cell1->SetRows(RsActivities.RecordCount());
        RsActivities.MoveFirst();
        for (int r = 0; !RsActivities.Eof(); ++r) {
            Cell1->SetCellText(0, r, RsActivities.Fields("HDBH").Text().trimmed());
            Cell1->SetCellText(1, r, RsActivities.Fields("HDMC").Text().trimmed());
            // The name is drawn in the colour stored with the record, not in the one the category
            // table gives now.
            Cell1->SetCellColors(1, r, ui::ColorRef(store::ToWhole(RsActivities.Fields("FRGB").Value())),
                                 kWhite);
            Cell1->SetCellText(2, r, RsActivities.Fields("HDLB").Text().trimmed());
            Cell1->SetCellValue(3, r, double(store::ToWhole(RsActivities.Fields("SFWC").Value())));
            for (int c = 0; c < kCols; ++c) Cell1->SetCellAlign(c, r, ui::AlignCenter);
            Cell1->SetCellWrap(0, r, 1);
            Cell1->SetCellWrap(1, r, 1);
            RsActivities.MoveNext();
        }
    }
    Cell1->Redraw();
    // Going to row 1 first makes the arrival at row 0 a change of row, so that Cell1_RowChanged
    // loads the first activity into the panel.
    Cell1->SetCurrentCell(0, 1);
    Cell1->SetCurrentCell(0, 0);
    // Emptying the grid drops its current row without a row change; no row is entered now.
    if (Cell1->CurrentRow() < 0) CmdDEL->setEnabled(false);
    // Set only after the first fill, so that the box writes made during it do not switch on the
    // edit buttons. It is not reset afterwards.
    GridLoaded = true;
}

// Deals with the row left, then loads the row entered. The row left is either removed, when its
// number is empty, or used to work out NextNo, the number a new row below it would get. Negative
// rows mean that there is none.
void FormHDXM::Cell1_RowChanged(int OldRow, int NewRow) {
    int entered = NewRow;
    if (OldRow >= 0) {
        Step([&] {
            const QString x = Cell1->GetCellText(0, OldRow);
            if (x.isEmpty()) {
                // A new row left unsaved goes; the row moved to keeps its content.
                Cell1->DeleteRows(OldRow, 1);
                Cell1->Redraw();
                // Rows below the deleted one move up: leaving row 3 for row 4 deletes row 3, and
                // the row entered is now row 3. A row above keeps its index.
                if (NewRow > OldRow) entered = NewRow - 1;
            } else {
                NextNo = ProposeNextNo(x);
            }
        });
    }
    if (entered < 0) {
        CmdDEL->setEnabled(false);
        return;
    }
    Step([&] { SelectedNo = Cell1->GetCellText(0, entered).trimmed(); });
    // With no records there is nothing to look up, so the panel and the buttons stay as they are.
    if (ListedEmpty()) return;

    // Starts as false, so a search that fails is treated like a number that is not there.
    bool found = false;
    Step([&] {
        RsActivities.FindFirst(QStringLiteral("HDBH"), SelectedNo);
        found = !RsActivities.NoMatch();
    });
    // Each write runs its box's change handler, and so BeginEdit; the browse state below
    // decides the buttons.
    if (found) {
        Step([&] { TxtHDBH->setText(RsActivities.Fields("HDBH").Text().trimmed()); });
        Step([&] { txtHDMC->setText(RsActivities.Fields("HDMC").Text().trimmed()); });
        Step([&] {
            const int i = Combo1->findText(RsActivities.Fields("HDLB").Text().trimmed());
            // A category outside the list leaves the former choice standing.
            if (i >= 0) Combo1->setCurrentIndex(i);
        });
        Step([&] {
            Check1->setChecked(store::ToWhole(RsActivities.Fields("SFWC").Value()) != 0);
        });
    } else {
        // A row without a record is a new one and gets the proposal made when the row above it was
        // left: from "005" the box shows "006". The category is not reset, so the new activity
        // starts with the one last shown.
        Step([&] { TxtHDBH->setText(NextNo); });
        Step([&] { txtHDMC->clear(); });
        Step([&] { Check1->setChecked(false); });
    }
    IsAdding = false;
    SetBrowseButtons();
}

void FormHDXM::TxtHDBH_Change() { BeginEdit(); }
void FormHDXM::txtHDMC_Change() { BeginEdit(); }
void FormHDXM::Combo1_Click() {
    ui::IgnoreFailures([this] { BeginEdit(); });
}
void FormHDXM::Check1_Click() { BeginEdit(); }

// Switches the buttons from browsing to editing: save and cancel on, add and delete off. Each
// change handler of the panel ends up here.
void FormHDXM::BeginEdit() {
    if (!GridLoaded) return;
    cmdOK->setEnabled(true);
    cmdCancel->setEnabled(true);
    CmdNEW->setEnabled(false);
    CmdDEL->setEnabled(false);
    // With an empty list and no new row there is no record to edit, so only adding is offered.
    if (ListedEmpty() && !IsAdding) {
        cmdOK->setEnabled(false);
        cmdCancel->setEnabled(false);
        CmdNEW->setEnabled(true);
        CmdDEL->setEnabled(false);
    }
}

void FormHDXM::CmdNEW_Click() {
    // The new row goes directly below the current one.
    const int n = Cell1->CurrentRow() + 1;  // 0 when no row is current
    Cell1->InsertRows(n, 1);
    Cell1->SetRowHeight(n, 24);
    for (int c = 0; c <= 1; ++c) {
        Cell1->SetCellAlign(c, n, ui::AlignCenter);
        Cell1->SetCellWrap(c, n, 1);
    }
    Cell1->Redraw();
    // Runs Cell1_RowChanged, which puts the proposed number in the box but also clears IsAdding
    // when records are listed. The flag and the buttons must therefore be set after this line.
    Cell1->SetCurrentCell(0, n);
    TxtHDBH->setFocus();
    IsAdding = true;
    cmdOK->setEnabled(true);
    cmdCancel->setEnabled(true);
    CmdNEW->setEnabled(false);
    CmdDEL->setEnabled(false);
}

// Checks the panel, writes the record, then copies it to the grid row and returns to browsing. The
// steps keep this order so that a refused or failed save leaves the grid row as it was.
void FormHDXM::cmdOK_Click() {
    const QString number = TxtHDBH->text();
    const QString name = txtHDMC->text();
    if (name.isEmpty() || number.isEmpty()) {
        TxtHDBH->setFocus();
        return;
    }
    bool found = false;
    if (!ListedEmpty()) {
        // The search also makes the record it finds the current one, and that is the record Edit
        // below works on.
        RsActivities.FindFirst(QStringLiteral("HDBH"), number);
        found = !RsActivities.NoMatch();
        if (IsAdding && found) {
            ui::Exclamation(kNumberExists);
            TxtHDBH->setFocus();
            return;
        }
        if (!IsAdding && !found) {
            ui::Exclamation(kNumberNotFound);
            // Puts the stored values back into the boxes, so the unknown number does not remain in
            // the panel.
            cmdCancel_Click();
            return;
        }
    }

    const int category = Combo1->currentIndex();
    // Combo1 has index -1 until a category is chosen. Throwing here, before AddNew or Edit, leaves
    // no record half begun.
    if (category < 0 || category >= kCategoryCount) throw store::Error(kNoCategory);
    const QString categoryText = CategoryText(category);
    const ui::ColorRef color = CategoryColor(category);
    const int done = Check1->isChecked() ? 1 : 0;

    const int row = Cell1->CurrentRow();
    // A row without a number has no record yet, so it is added even when IsAdding is not set; the
    // same goes when no row is current.
    const bool rowEmpty = row < 0 || Cell1->GetCellText(0, row).isEmpty();
    if (IsAdding || rowEmpty)
        RsActivities.AddNew();
    else
        RsActivities.Edit();
    try {
        RsActivities.Fields("HDBH") = number;
        RsActivities.Fields("HDMC") = name;
        RsActivities.Fields("FRGB") = qint64(color);
        RsActivities.Fields("HDLB") = categoryText;
        RsActivities.Fields("SFWC") = done;
        RsActivities.Update();
    } catch (...) {
        // A record whose writing failed is not stored.
        ui::IgnoreFailures([this] { RsActivities.CancelUpdate(); });
        // Passed on so that the grid is not updated with values that were not stored. A failure of
        // CancelUpdate itself is swallowed, so the first error is the one that gets out.
        throw;
    }

    if (row >= 0) {
        // The number must be in its cell before cmdCancel_Click, which reads it back to find the
        // record. It also keeps the row from being removed as unsaved when it is left.
        Cell1->SetCellText(0, row, number);
        Cell1->SetCellText(1, row, name);
        Cell1->SetCellText(2, row, categoryText);
        Cell1->SetCellColors(1, row, color, kWhite);
        Cell1->SetCellText(3, row, done ? QStringLiteral("1") : QStringLiteral("0"));
        for (int c = 0; c < kCols; ++c) Cell1->SetCellAlign(c, row, ui::AlignCenter);
        Cell1->Redraw();
    }

    // Used here as a reload of the saved record. It can return early, before its own reset, so the
    // lines below repeat that reset.
    cmdCancel_Click();
    IsAdding = false;
    SetBrowseButtons();
    CmdNEW->setFocus();
}

// Drops what was typed by loading the current row's record again. A new row has no number in its
// cell, so no record is found for it and the boxes are cleared; the blank row itself stays until
// another row is entered.
void FormHDXM::cmdCancel_Click() {
    ui::IgnoreFailures([this] {
        Cell1->Redraw();
        const int row = Cell1->CurrentRow();
        SelectedNo = row >= 0 ? Cell1->GetCellText(0, row) : QString();
        if (ListedEmpty()) {
            TxtHDBH->clear();
            txtHDMC->clear();
        } else {
            RsActivities.FindFirst(QStringLiteral("HDBH"), SelectedNo);
            if (!RsActivities.NoMatch()) {
                TxtHDBH->setText(RsActivities.Fields("HDBH").Text().trimmed());
                txtHDMC->setText(RsActivities.Fields("HDMC").Text().trimmed());
                const int i = Combo1->findText(RsActivities.Fields("HDLB").Text().trimmed());
                if (i < 0) return;  // a category that is none of the six ends the reload
                Combo1->setCurrentIndex(i);
                Check1->setChecked(store::ToWhole(RsActivities.Fields("SFWC").Value()) != 0);
            } else {
                TxtHDBH->clear();
                txtHDMC->clear();
                Check1->setChecked(false);
            }
        }
        // Follows the box writes, since each of them may have called BeginEdit and switched the
        // buttons to editing.
        IsAdding = false;
        SetBrowseButtons();
        CmdNEW->setFocus();
    });
}

// Deletes the record and then lets the row change remove the grid row: emptying the number cell
// marks the row, and moving away triggers the removal.
void FormHDXM::CmdDEL_Click() {
    ui::IgnoreFailures([this] {
        const int row = Cell1->CurrentRow();
        if (row < 0) return;
        // The activity that entering the row loaded; none for a new row never saved.
        if (!ListedEmpty()) {
            // Searches for SelectedNo, set when the row was entered or reloaded, and not for the
            // box's text, which the user may have altered.
            RsActivities.FindFirst(QStringLiteral("HDBH"), SelectedNo);
            if (!RsActivities.NoMatch()) RsActivities.Delete();
        }
        Cell1->SetCellText(0, row, QString());
        Cell1->RedrawCell(0, row);
        // Leaving the emptied row removes it (the row change).
        const int to = row + 1 < Cell1->Rows() ? row + 1 : row - 1;
        Cell1->SetCurrentCell(0, to);
    });
}

void FormHDXM::CmdEND_Click() { Unload(); }

void FormHDXM::TxtHDBH_KeyPress(int KeyAscii) {
    if (KeyAscii == 13) txtHDMC->setFocus();
}

void FormHDXM::txtHDMC_KeyPress(int KeyAscii) {
    // Enter leads from number to name to the save button, but a disabled button cannot take the
    // focus, so the name box then keeps it.
    if (KeyAscii == 13 && cmdOK->isEnabled()) cmdOK->setFocus();
}

// Tests IsOpen first, so a set that is not open counts as empty and is not asked for its count.
bool FormHDXM::ListedEmpty() const {
    return !RsActivities.IsOpen() || RsActivities.RecordCount() == 0;
}

// Turns deletion on without looking at the grid, so callers must know that a row is current or
// switch it off again, as FillActivityGrid does.
void FormHDXM::SetBrowseButtons() {
    cmdOK->setEnabled(false);
    cmdCancel->setEnabled(false);
    CmdNEW->setEnabled(true);
    CmdDEL->setEnabled(true);
}

void FormHDXM::Cell1_KeyDown(int& KeyCode) {
    planning::GridKeyDown(*Cell1, KeyCode, QStringLiteral("活动项目"));
}
