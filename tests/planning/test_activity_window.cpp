// The activity catalogue window: listing, the edit panel's states, add, change and delete.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "components/grid.h"
#include "planning/activity_window.h"
#include "support/test_support.h"

using testing_support::MessageRecorder;
using testing_support::ProgramFolder;

namespace {

// Colours are stored as whole numbers with red in the low byte, so kRed reads back from the table
// as 255 and kBlue as 255 * 65536 = 16711680.
constexpr ui::ColorRef kRed = ui::RGB(255, 0, 0);
constexpr ui::ColorRef kBlue = ui::RGB(0, 0, 255);

// The pairs fit one rule: the last three characters, or the whole number if it is shorter, are
// read as a leading value, raised by one and padded with zeros to the length they had. So "HD1A"
// splits into "H" and "D1A", which reads as 0 and gives "H001", while "HD 12" reads " 12" as 12
// and gives "HD013". A carry may lengthen the result, as in "HD999" to "HD1000".
TEST(ProposeNextNo, FollowsTheRowLeft) {
    const std::pair<const char*, const char*> cases[] = {
        {"HD012", "HD013"}, {"HD099", "HD100"}, {"HD999", "HD1000"}, {"A0009", "A0010"},
        {"123", "124"},     {"12A", "013"},     {"HDX", "001"},      {"ABCD", "A001"},
        {"HD1A", "H001"},   {"7", "8"},         {"9", "10"},         {"07", "08"},
        {"99", "100"},      {"X5", "01"},       {"HD 12", "HD013"},  {"活动001", "活动002"},
    };
    for (const auto& [x, next] : cases)
        EXPECT_EQ(FormHDXM::ProposeNextNo(QString::fromUtf8(x)), QString::fromUtf8(next)) << x;
}

// Drives the real form against a temporary program folder. Building the fixture does not load the
// form: a test first adds its rows through pf, then calls Open, and from there works the widgets
// and compares three views of the result: the grid (Column), the edit panel (Panel, Buttons) and
// the table (Stored).
class ActivityWindow : public ::testing::Test {
protected:
    // Load must come before Activate, and rows added to the folder after this call are not in the
    // grid until something reloads it.
    void Open() {
        form.Load();
        form.Activate();
    }
    QStringList Column(int col) const {
        QStringList out;
        for (int r = 0; r < form.Cell1->Rows(); ++r) out << form.Cell1->GetCellText(col, r);
        return out;
    }
    // The four buttons 确定, 取消, 添加, 删除 as "1" (enabled) or "0".
    QString Buttons() const {
        // The position in the string is the button, so "0011" is the browse state (add and delete
        // possible) and "1100" the editing state (confirm and cancel possible).
        QString s;
        for (const QPushButton* b : {form.cmdOK, form.cmdCancel, form.CmdNEW, form.CmdDEL})
            s += b->isEnabled() ? u'1' : u'0';
        return s;
    }
    // Joins number, name, category and done flag. With no category chosen the third part is empty,
    // so a blank panel starts with "||".
    QString Panel() const {
        return QStringList({form.TxtHDBH->text(), form.txtHDMC->text(), form.Combo1->currentText(),
                            form.Check1->isChecked() ? "1" : "0"})
            .join(u'|');
    }
    // Ordering by rowid gives the order of insertion, so Stored()[1] is the second activity added
    // and last() the newest, whatever their numbers are.
    QStringList Stored() {
        return pf.Column(QStringLiteral("SELECT HDBH || '|' || HDMC || '|' || HDLB || '|' || SFWC "
                                        "|| '|' || FRGB FROM HD ORDER BY rowid"));
    }
    // Setting the index from code does not emit activated, which Qt reserves for a choice by the
    // user, so the signal is sent by hand. Index 0 stands for all categories and 1 to 6 for the
    // single ones.
    void ChooseFilter(int index) {
        form.Combo2->setCurrentIndex(index);
        emit form.Combo2->activated(index);
    }
    // A text that is not in the list makes findText return -1, which would clear the choice
    // instead of failing, so callers must spell the category exactly.
    void Category(const QString& text) { form.Combo1->setCurrentIndex(form.Combo1->findText(text)); }
    void Enter(int row) { form.Cell1->SetCurrentCell(0, row); }

    // Members are built in this order and destroyed in reverse, so the folder and the recorder
    // exist before the form and outlive it.
    ProgramFolder pf;
    MessageRecorder msgs;
    FormHDXM form;
};

// Three work activities out of number order and one study activity.
class ActivityCatalogue : public ActivityWindow {
protected:
    // The numbers are added out of order so that insertion order and number order can be told
    // apart. The two plans refer to activities by name, which lets the rename and delete tests
    // check that the plan table is left alone.
    void SetUp() override {
        pf.AddActivity("HD020", "写报告", "1-工作", 0, kRed);
        pf.AddActivity("HD011", "开会", "1-工作", 1, kRed);
        pf.AddActivity("HD005", "背单词", "2-学习", 0, kBlue);
        pf.AddActivity("HD012", "回邮件", "1-工作", 0, kRed);
        pf.AddPlan(QDate(2024, 5, 6), "1", "开会");
        pf.AddPlan(QDate(2024, 5, 7), "2", "回邮件");
        Open();
        // Taken once the window is open, as the state that later calls of Plans() are compared
        // with.
        plans = Plans();
    }
    QStringList Plans() {
        return pf.Column(QStringLiteral("SELECT RQ || '|' || SJKH || '|' || HDMC FROM JH"));
    }
    QStringList plans;
};

TEST_F(ActivityWindow, ShowsItsControlsAndTheLegend) {
    Open();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("没置活动项目"));
    EXPECT_EQ(form.CmdEND->text(), QStringLiteral("关闭(&Q) "));
    EXPECT_EQ(form.cmdOK->geometry(), QRect(ui::Px(9240), ui::Px(2745), ui::Px(1080), ui::Px(450)));
    ASSERT_EQ(form.Combo2->count(), 7);
    EXPECT_EQ(form.Combo2->itemText(0), QStringLiteral("所有类别"));
    ASSERT_EQ(form.Combo1->count(), 6);
    EXPECT_EQ(form.Combo1->currentIndex(), -1);
    const ui::ColorRef colors[] = {ui::RGB(255, 0, 0), ui::RGB(0, 0, 255),   ui::RGB(0, 255, 0),
                                   ui::RGB(0, 192, 0), ui::RGB(255, 0, 255), ui::RGB(0, 0, 0)};
    for (int i = 0; i < 6; ++i) {
        // The window is not shown in this test, so the style has to be applied explicitly before
        // the label's palette and font can be relied on.
        form.LbTJ[i]->ensurePolished();
        EXPECT_EQ(form.LbTJ[i]->text(), form.Combo1->itemText(i));
        // The filter has one more entry than the edit panel, "所有类别" at 0, so category i sits at i
        // + 1.
        EXPECT_EQ(form.Combo2->itemText(i + 1), form.Combo1->itemText(i));
        EXPECT_EQ(FormHDXM::CategoryColor(i), colors[i]);
        EXPECT_EQ(form.LbTJ[i]->palette().color(form.LbTJ[i]->backgroundRole()),
                  ui::ToQColor(colors[i]));
        EXPECT_TRUE(form.LbTJ[i]->font().bold());
        EXPECT_DOUBLE_EQ(form.LbTJ[i]->font().pointSizeF(), 15.75);
    }
    EXPECT_EQ(form.Cell1->Cols(), 4);
    // Row -1 addresses the heading.
    EXPECT_EQ(form.Cell1->GetCellText(1, -1), QStringLiteral("名称"));
    EXPECT_EQ(form.Cell1->ColWidth(1), 260);
}

TEST_F(ActivityCatalogue, OpensOnAllActivitiesWithTheFirstRowInBrowseState) {
    // The unfiltered list keeps the order in which the activities were added; compare the filtered
    // list, which is sorted by number.
    EXPECT_EQ(Column(0), QStringList({"HD020", "HD011", "HD005", "HD012"}));
    EXPECT_EQ(Column(3), QStringList({"0", "1", "0", "0"}));
    EXPECT_EQ(form.Cell1->CellTextColor(1, 2), kBlue);
    EXPECT_EQ(form.Cell1->CurrentRow(), 0);
    EXPECT_EQ(Panel(), QStringLiteral("HD020|写报告|1-工作|0"));
    EXPECT_EQ(Buttons(), QStringLiteral("0011"));
    // The current row 0 holds HD020 and would give HD021. HD012 follows HD011 in row 1, and it is
    // already listed, so a proposal is not sure to be free.
    EXPECT_EQ(form.NextNo, QStringLiteral("HD012"));  // made from row 1
    EXPECT_EQ(msgs.Count(), 0);
    Enter(1);
    EXPECT_EQ(Panel(), QStringLiteral("HD011|开会|1-工作|1"));
    // Entering a row fills the same fields whose change by the user starts editing, yet the window
    // must still be in the browse state afterwards.
    EXPECT_EQ(Buttons(), QStringLiteral("0011"));
}

TEST_F(ActivityCatalogue, EditingAFieldSwitchesToEditing) {
    form.txtHDMC->setText(QStringLiteral("写周报"));
    EXPECT_EQ(Buttons(), QStringLiteral("1100"));
    // Cancel fills the panel again from the current row, which drops the typed name.
    form.cmdCancel->click();
    EXPECT_EQ(Panel(), QStringLiteral("HD020|写报告|1-工作|0"));
    EXPECT_EQ(Buttons(), QStringLiteral("0011"));
}

TEST_F(ActivityCatalogue, FilterListsOneCategoryByNumber) {
    ChooseFilter(1);  // 1-工作
    // HD020 was added first but comes last here, because a filtered list is sorted by number.
    EXPECT_EQ(Column(0), QStringList({"HD011", "HD012", "HD020"}));
    EXPECT_EQ(Panel(), QStringLiteral("HD011|开会|1-工作|1"));
    EXPECT_EQ(Buttons(), QStringLiteral("0011"));
    ChooseFilter(0);
    EXPECT_EQ(Column(0).size(), 4);
    // A category without activities leaves no row entered: nothing to delete.
    ChooseFilter(6);  // 6-休息
    EXPECT_TRUE(Column(0).isEmpty());
    EXPECT_FALSE(form.CmdDEL->isEnabled());
}

TEST_F(ActivityCatalogue, TypedFilterTakesEffectThroughRefreshOnly) {
    form.show();
    QLineEdit* edit = form.Combo2->lineEdit();
    edit->selectAll();
    edit->insert(QStringLiteral("2-学习"));  // as typed, then ended with Enter and focus-out
    QTest::keyClick(edit, Qt::Key_Return);
    // Sent by hand to stand for the box losing the focus. Neither this nor the Enter key may apply
    // the filter, so all four rows are still listed.
    emit edit->editingFinished();
    EXPECT_EQ(Column(0).size(), 4);
    form.CmdSX->click();
    EXPECT_EQ(Column(0), QStringList({"HD005"}));
    // An editable combo box by default appends the typed text as a new item on Enter, which would
    // make this 8.
    EXPECT_EQ(form.Combo2->count(), 7);  // nothing typed joins the list

    // Quotes and SQL in the typed text must be compared as plain text: each of these matches no
    // category, raises no message and leaves the table with its four rows.
    for (const char* text : {"没有这类", "1-工'作", "\"", "'; DROP TABLE HD; --"}) {
        form.Combo2->setEditText(QString::fromUtf8(text));
        form.CmdSX->click();
        EXPECT_EQ(form.Cell1->Rows(), 0) << text;
    }
    EXPECT_EQ(msgs.Count(), 0);
    EXPECT_EQ(pf.Count("HD"), 4);
}

TEST_F(ActivityCatalogue, AddProposesTheNextNumberAndLeavingRemovesTheNewRow) {
    Enter(2);  // HD005, 2-学习
    // Passing through HD005 first shows that the proposal comes from the row left last: number
    // HD012 gives HD013, and the category is 1-工作, not 2-学习.
    Enter(3);  // HD012, 1-工作
    form.CmdNEW->click();
    EXPECT_EQ(form.Cell1->Rows(), 5);
    EXPECT_EQ(form.Cell1->CurrentRow(), 4);
    EXPECT_EQ(Panel(), QStringLiteral("HD013||1-工作|0"));  // the category of the row left
    EXPECT_TRUE(form.IsAdding);
    EXPECT_EQ(Buttons(), QStringLiteral("1100"));

    // Leaving an unsaved new row takes it out of the grid. It was row 4, below the target, so row
    // 1 keeps its index.
    Enter(1);  // the new row lay below
    EXPECT_EQ(Column(0), QStringList({"HD020", "HD011", "HD005", "HD012"}));
    EXPECT_EQ(form.Cell1->CurrentRow(), 1);
    EXPECT_EQ(Panel(), QStringLiteral("HD011|开会|1-工作|1"));
    EXPECT_FALSE(form.IsAdding);
    EXPECT_EQ(Buttons(), QStringLiteral("0011"));

    // The new row goes directly below the current one: HD020, HD011, new, HD005, HD012.
    form.CmdNEW->click();  // new row at 2, above the row entered next
    EXPECT_EQ(form.TxtHDBH->text(), QStringLiteral("HD012"));
    // Row 3 is HD005 at the time of the call. Removing the new row 2 shifts it up, so the current
    // row has to become 2; staying at 3 would show HD012.
    Enter(3);  // HD005, which moves up to row 2
    EXPECT_EQ(Column(0), QStringList({"HD020", "HD011", "HD005", "HD012"}));
    EXPECT_EQ(form.Cell1->CurrentRow(), 2);
    EXPECT_EQ(Panel(), QStringLiteral("HD005|背单词|2-学习|0"));
    EXPECT_EQ(pf.Count("HD"), 4);
}

TEST_F(ActivityCatalogue, AddStoresTheActivityWithItsCategoryColour) {
    Enter(3);
    form.CmdNEW->click();
    // Both kinds of quote in the name check that it reaches the table unchanged.
    form.txtHDMC->setText(QStringLiteral("O'Brien的\"跑步\""));
    Category(QStringLiteral("3-运动"));
    form.Check1->setChecked(true);
    form.cmdOK->click();
    EXPECT_EQ(msgs.Count(), 0);
    // The last field is the colour of the category, not one the user picks: green for 3-运动 is 255
    // * 256 = 65280.
    EXPECT_EQ(Stored().last(), QStringLiteral("HD013|O'Brien的\"跑步\"|3-运动|1|65280"));
    EXPECT_EQ(form.Cell1->GetCellText(0, 4), QStringLiteral("HD013"));
    EXPECT_EQ(form.Cell1->GetCellText(3, 4), QStringLiteral("1"));
    EXPECT_EQ(form.Cell1->CellTextColor(1, 4), ui::RGB(0, 255, 0));
    EXPECT_EQ(Panel(), QStringLiteral("HD013|O'Brien的\"跑步\"|3-运动|1"));
    EXPECT_FALSE(form.IsAdding);
    EXPECT_EQ(Buttons(), QStringLiteral("0011"));

    // Listed and found again like any other activity.
    Enter(0);
    // A new row still counted as unsaved would have been removed on leaving, so finding it again
    // at row 4 shows that saving ended the adding state.
    Enter(4);
    EXPECT_EQ(Panel(), QStringLiteral("HD013|O'Brien的\"跑步\"|3-运动|1"));
    form.CmdSX->click();
    EXPECT_EQ(Column(1).last(), QStringLiteral("O'Brien的\"跑步\""));
}

TEST_F(ActivityCatalogue, AddingAListedNumberIsRefusedAndStaysAdding) {
    form.CmdNEW->click();
    // HD011 is stored in capitals; the lower-case form must still count as the same number.
    form.TxtHDBH->setText(QStringLiteral("hd011"));  // numbers compare without letter case
    form.txtHDMC->setText(QStringLiteral("新会"));
    Category(QStringLiteral("1-工作"));
    form.cmdOK->click();
    EXPECT_EQ(msgs.Texts(), QStringList({"活动编号已经存在！"}));
    EXPECT_TRUE(form.IsAdding);
    EXPECT_EQ(Buttons(), QStringLiteral("1100"));
    EXPECT_EQ(pf.Count("HD"), 4);
}

TEST_F(ActivityCatalogue, ChangingTheNumberToAnUnlistedOneIsRefusedAndReloads) {
    Enter(1);
    // Outside adding, confirm looks the typed number up to find the activity to change. HD999 is
    // not listed, so nothing is written, and the panel goes back to the row's stored values,
    // dropping the new name too.
    form.TxtHDBH->setText(QStringLiteral("HD999"));
    form.txtHDMC->setText(QStringLiteral("改名"));
    form.cmdOK->click();
    EXPECT_EQ(msgs.Texts(), QStringList({"活动编号没有找到！"}));
    EXPECT_EQ(Panel(), QStringLiteral("HD011|开会|1-工作|1"));
    EXPECT_EQ(Buttons(), QStringLiteral("0011"));
    EXPECT_EQ(Stored()[1], QStringLiteral("HD011|开会|1-工作|1|255"));
}

TEST_F(ActivityCatalogue, RenamingAnActivityKeepsItsPlans) {
    Enter(1);
    form.txtHDMC->setText(QStringLiteral("开'会"));
    Category(QStringLiteral("2-学习"));
    form.cmdOK->click();
    EXPECT_EQ(msgs.Count(), 0);
    // The colour follows the new category: blue is 16711680. The number and the done flag stay as
    // they were.
    EXPECT_EQ(Stored()[1], QStringLiteral("HD011|开'会|2-学习|1|16711680"));
    EXPECT_EQ(form.Cell1->GetCellText(1, 1), QStringLiteral("开'会"));
    EXPECT_EQ(form.Cell1->CellTextColor(1, 1), kBlue);
    // The plans still carry the old name 开会; a rename is not passed on to them.
    EXPECT_EQ(Plans(), plans);
}

TEST_F(ActivityCatalogue, DeleteMovesOnWithoutAQuestionAndKeepsPlans) {
    Enter(1);  // a row in the middle: the row that followed takes its place
    form.CmdDEL->click();
    EXPECT_EQ(Column(0), QStringList({"HD020", "HD005", "HD012"}));
    // The index stays 1 while the row behind it changes from HD011 to HD005, so the panel must be
    // filled again although the row number is the same.
    EXPECT_EQ(form.Cell1->CurrentRow(), 1);
    EXPECT_EQ(Panel(), QStringLiteral("HD005|背单词|2-学习|0"));

    Enter(2);  // the last row: the row above
    form.CmdDEL->click();
    EXPECT_EQ(Column(0), QStringList({"HD020", "HD005"}));
    // Index 2 no longer exists after the delete, so the current row drops to 1.
    EXPECT_EQ(form.Cell1->CurrentRow(), 1);
    EXPECT_EQ(Panel(), QStringLiteral("HD005|背单词|2-学习|0"));
    EXPECT_EQ(Buttons(), QStringLiteral("0011"));

    EXPECT_EQ(msgs.Count(), 0);
    EXPECT_EQ(pf.Column("SELECT HDBH FROM HD ORDER BY rowid"), QStringList({"HD020", "HD005"}));
    EXPECT_EQ(Plans(), plans);
}

TEST_F(ActivityWindow, DeletingTheOnlyRowLeavesAnEmptyGrid) {
    pf.AddActivity("HD001", "跑步", "3-运动", 0, ui::RGB(0, 255, 0));
    Open();
    EXPECT_EQ(Panel(), QStringLiteral("HD001|跑步|3-运动|0"));
    form.CmdDEL->click();
    EXPECT_EQ(form.Cell1->Rows(), 0);
    // With no rows left there is no current row, which the grid reports as -1; delete must then be
    // disabled, as it would have nothing to act on.
    EXPECT_EQ(form.Cell1->CurrentRow(), -1);
    EXPECT_FALSE(form.CmdDEL->isEnabled());
    EXPECT_EQ(pf.Count("HD"), 0);
    EXPECT_EQ(msgs.Count(), 0);
}

TEST_F(ActivityCatalogue, CancelOnANewRowKeepsItUntilLeftAndDeleteRemovesNothing) {
    form.CmdNEW->click();
    form.cmdCancel->click();
    // The new row has no number or name yet, so cancelling leaves the panel blank, but the row
    // itself stays in the grid.
    EXPECT_EQ(Panel().left(2), QStringLiteral("||"));
    EXPECT_EQ(form.Cell1->Rows(), 5);
    // The row was never stored, so delete takes it from the grid and the table keeps its four
    // activities.
    form.CmdDEL->click();
    EXPECT_EQ(form.Cell1->Rows(), 4);
    EXPECT_EQ(pf.Count("HD"), 4);
}

TEST_F(ActivityWindow, EmptyCatalogueNeedsAddAndACategory) {
    Open();
    EXPECT_EQ(form.Cell1->Rows(), 0);
    EXPECT_EQ(Buttons(), QStringLiteral("0010"));  // no row entered: nothing to delete
    form.txtHDMC->setText(QStringLiteral("跑步"));
    EXPECT_EQ(Buttons(), QStringLiteral("0010"));  // nothing listed, not adding

    form.CmdNEW->click();
    EXPECT_EQ(Buttons(), QStringLiteral("1100"));
    // The name is not entered again: the one typed before the click on add is kept and ends up in
    // the stored row.
    form.TxtHDBH->setText(QStringLiteral("HD001"));
    form.cmdOK->click();  // no category chosen
    EXPECT_EQ(msgs.Texts(ui::MessageKind::Exclamation), QStringList({"请选择活动类别！"}));
    EXPECT_EQ(pf.Count("HD"), 0);
    EXPECT_TRUE(form.IsAdding);

    // The refused save kept the window adding, so choosing a category is enough to confirm again.
    // The colour 49152 in the stored row is 192 * 256, the darker green.
    Category(QStringLiteral("4-社交"));
    form.cmdOK->click();
    EXPECT_EQ(Stored(), QStringList({"HD001|跑步|4-社交|0|49152"}));
    EXPECT_EQ(Column(0), QStringList({"HD001"}));
}

TEST_F(ActivityCatalogue, SaveWithAnEmptyNameOrNumberOnlyMovesTheFocus) {
    form.show();
    form.activateWindow();
    for (QLineEdit* box : {form.TxtHDBH, form.txtHDMC}) {
        Enter(1);
        box->clear();
        // Clearing the box has enabled this button, without which it could not take the focus.
        // Starting from here makes the move of the focus visible.
        form.cmdOK->setFocus();
        form.cmdOK->click();
        // The focus goes to the number box in both passes, even when it is the name that is empty.
        EXPECT_EQ(form.focusWidget(), form.TxtHDBH);
        EXPECT_EQ(msgs.Count(), 0);
        EXPECT_EQ(Buttons(), QStringLiteral("1100"));
        // Puts the cleared value back, so that the next pass starts with one empty box and not
        // two.
        form.cmdCancel->click();
    }
    EXPECT_EQ(Stored()[1], QStringLiteral("HD011|开会|1-工作|1|255"));
}

TEST_F(ActivityCatalogue, EnterMovesTheFocusOnAndNeverPresses) {
    form.show();
    form.activateWindow();
    form.txtHDMC->setFocus();
    QTest::keyClick(form.txtHDMC, Qt::Key_Return);  // 确定 disabled: nothing happens
    EXPECT_EQ(form.focusWidget(), form.txtHDMC);

    form.TxtHDBH->setFocus();
    QTest::keyClick(form.TxtHDBH, Qt::Key_Return);
    EXPECT_EQ(form.focusWidget(), form.txtHDMC);
    // One typed character starts editing and so enables 确定, which can then take the focus.
    QTest::keyClicks(form.txtHDMC, QStringLiteral("x"));
    QTest::keyClick(form.txtHDMC, Qt::Key_Return);
    EXPECT_EQ(form.focusWidget(), form.cmdOK);
    // The store still has the old name without the x: Enter reached the button but did not press
    // it.
    EXPECT_EQ(Stored()[0], QStringLiteral("HD020|写报告|1-工作|0|255"));

    // A proposal longer than the six characters the user may type (from a number ending in
    // 999) still moves on.
    form.TxtHDBH->setText(QStringLiteral("HD1000X"));
    form.TxtHDBH->setFocus();
    QTest::keyClick(form.TxtHDBH, Qt::Key_Return);
    EXPECT_EQ(form.focusWidget(), form.txtHDMC);
    // Qt reports the keypad's Enter as a key of its own, so it is checked apart from Return.
    QTest::keyClick(form.txtHDMC, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(form.focusWidget(), form.cmdOK);
    EXPECT_EQ(pf.Count("HD"), 4);
}

// The boxes count characters as the store counts a field's width: by code point, so 50
// characters outside the Basic Multilingual Plane are 50 characters, not 100.
TEST_F(ActivityWindow, BoxesTakeTheirFieldsWidthInCodePoints) {
    Open();
    const QString wide = QString::fromUcs4(U"\U00020000");  // one character, two UTF-16 units
    // A plain maxLength counts UTF-16 units and would stop the wide character at 3 instead of 6 in
    // the number box, and at 25 instead of 50 in the name box.
    for (auto [box, width] : {std::pair{form.TxtHDBH, 6}, std::pair{form.txtHDMC, 50}}) {
        for (const QString& ch : {wide, QStringLiteral("长")}) {
            box->clear();
            // The text is inserted and not set, because a number set from code may be longer than
            // six characters, as HD1000X is in the test above.
            box->insert(ch.repeated(width));
            EXPECT_EQ(box->text(), ch.repeated(width)) << width;
            box->insert(ch);  // one more is refused
            EXPECT_EQ(box->text(), ch.repeated(width)) << width;
        }
    }
}

TEST_F(ActivityWindow, NumberBoxTakesSixTypedCharacters) {
    Open();
    form.show();
    form.TxtHDBH->setFocus();
    // Eight keys are sent; G and H must be dropped without disturbing the six before them.
    QTest::keyClicks(form.TxtHDBH, QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(form.TxtHDBH->text(), QStringLiteral("ABCDEF"));
}

}  // namespace
