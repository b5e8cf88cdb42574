// The project plan grid's editing: repetition by day and week, the week count's keys, the notices.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "components/busy.h"
#include "components/grid.h"
#include "components/text_forms.h"
#include "planning/project_plan_window.h"
#include "support/test_support.h"

namespace {

using testing_support::MessageRecorder;
using testing_support::ProgramFolder;

const QDate kTue(2007, 5, 22);
constexpr ui::ColorRef kRed = ui::RGB(255, 0, 0);
constexpr ui::ColorRef kBlack = ui::RGB(0, 0, 0);
constexpr ui::ColorRef kWhite = ui::RGB(255, 255, 255);

// The project 读书 with one plan (row 0) and one row below it (row 1) that must move down.
class ProjectEditingTest : public ::testing::Test {
protected:
    // Opens the window on a store with a single plan. The text put into row 1 marks the row below
    // the plan, so a test can see how far an insertion pushed it down.
    void SetUp() override {
        pf.AddBlock("1", QStringLiteral("上午"), "08:00", "10:00");
        pf.AddActivity("A01", QStringLiteral("读书"), QStringLiteral("2-学习"), 0, 0xff0000);
        pf.AddActivity("A02", QStringLiteral("跑步"), QStringLiteral("3-运动"), 0, 0xff00);
        pf.AddPlan(kTue, "1", QStringLiteral("读书"), QStringLiteral("精读"), 3);
        w = std::make_unique<FormXMJH>();
        w->Load();
        w->Activate();
        w->Cell1->SetCellText(0, 1, QStringLiteral("下一行"));
        // Repetition starts from the current row, so the cursor is put on the plan.
        w->Cell1->SetCurrentCell(0, 0);
        rows = w->Cell1->Rows();  // 21
    }

    QString DateOf(int r) const { return w->Cell1->GetCellText(0, r); }
    // The form in which the grid shows a date: the date key, a carriage return and the weekday, as
    // in "2007-05-22\r星期二".
    static QString DateCell(const QDate& d) {
        return ui::DateKey(d) + QLatin1Char('\r') + ui::WeekdayText(d);
    }

    // Members are destroyed in reverse order, so the window goes first, while the program folder
    // and the message recorder still exist.
    ProgramFolder pf;
    MessageRecorder msgs;
    std::unique_ptr<FormXMJH> w;
    int rows = 0;
};

TEST_F(ProjectEditingTest, DailyAndWeeklyRepetitionInsertDatedCopiesBelowTheRow) {
    // The count is typed as text, n is the number of rows expected from it, and last is the date
    // of the lowest new row.
    struct Case {
        bool weekly;
        const char* count;
        int n;
        QDate last;
    };
    // 60 days after 22 May is 21 July, and 8 weeks, or 56 days, is 17 July. The 200-day case shows
    // that the day count is not held to the limit of 60 that the week box applies to its keys.
    for (const Case& c : {Case{false, "60", 60, QDate(2007, 7, 21)},
                          Case{true, "8", 8, QDate(2007, 7, 17)},
                          Case{false, "200", 200, kTue.addDays(200)}}) {
        SCOPED_TRACE(c.count);
        // Reopening the project loads the stored plan again and drops the unsaved copies of the
        // previous case. It also wipes the marker in row 1, which is why the next line sets it
        // anew.
        w->cmdOP_Click();
        w->Cell1->SetCellText(0, 1, QStringLiteral("下一行"));
        (c.weekly ? w->Text1 : w->Text4)->setText(QString::fromLatin1(c.count));
        c.weekly ? w->CmdJH->click() : w->CmdDAY->click();
        EXPECT_EQ(msgs.Count(), 0);
        ASSERT_EQ(w->Cell1->Rows(), rows + c.n);
        const int step = c.weekly ? 7 : 1;
        for (int k = 1; k <= c.n; ++k) {
            // Row k lies k steps after the source, so the copies run downwards in date order
            // directly below row 0.
            const QDate d = kTue.addDays(k * step);
            ASSERT_EQ(DateOf(k), DateCell(d)) << k;
            // The tag of column 1 holds the block number. A copy without it would look right but
            // name no block when saved.
            ASSERT_EQ(w->Cell1->GetCellTag(1, k), "1") << k;
            ASSERT_EQ(w->Cell1->GetCellText(1, k), QStringLiteral("08:00-10:00\r上午"));
            ASSERT_EQ(w->Cell1->GetCellText(2, k), QStringLiteral("读书"));
            ASSERT_EQ(w->Cell1->GetCellText(3, k), QStringLiteral("精读"));
            ASSERT_EQ(w->Cell1->GetCellText(4, k), "3");
            ASSERT_EQ(w->Cell1->CellTextColor(2, k), kBlack);
        }
        EXPECT_EQ(DateOf(c.n), DateCell(c.last));
        if (c.weekly) {
            EXPECT_EQ(ui::WeekdayText(c.last), QStringLiteral("星期二"));
        }
        // The row that was below moved down by N and is now current.
        EXPECT_EQ(DateOf(c.n + 1), QStringLiteral("下一行"));
        EXPECT_EQ(w->Cell1->CurrentRow(), c.n + 1);
        EXPECT_EQ(DateOf(0), DateCell(kTue));
    }
}

// The boxes are read leniently. A leading number counts and the rest is ignored, text without one
// gives 0, and a negative number adds nothing. Halves go to the even neighbour: 2.5 gives 2 and
// 3.5 gives 4.
TEST_F(ProjectEditingTest, CountBoxesTakeTheRoundedLeadingValue) {
    struct Case {
        const char* text;
        int n;
    };
    for (const Case& c : {Case{"0", 0}, Case{"", 0}, Case{"abc", 0}, Case{"-3", 0},
                          Case{"2.5", 2}, Case{"3.5", 4}, Case{"3天", 3}}) {
        SCOPED_TRACE(c.text);
        w->cmdOP_Click();
        // Decoded as UTF-8 because one case holds a Chinese character after its digit.
        w->Text4->setText(QString::fromUtf8(c.text));
        w->CmdDAY_Click();
        EXPECT_EQ(w->Cell1->Rows(), rows + c.n);
        // The cursor moves below the last copy, and with a count of 0 that still means one row
        // down, from row 0 to row 1.
        EXPECT_EQ(w->Cell1->CurrentRow(), c.n + 1);
        if (c.n > 0) {
            EXPECT_EQ(DateOf(c.n), DateCell(kTue.addDays(c.n)));
        }
        EXPECT_EQ(DateOf(c.n + 1), QString());  // the loaded grid's empty row 1
    }
}

TEST_F(ProjectEditingTest, RowWithEmptyContentIsNotRepeated) {
    // Row 1 has text in its date column and nothing in the others. Neither button may add rows,
    // move the cursor or complain.
    w->Cell1->SetCurrentCell(0, 1);
    w->Text4->setText("5");
    w->CmdDAY_Click();
    w->CmdJH_Click();
    EXPECT_EQ(w->Cell1->Rows(), rows);
    EXPECT_EQ(w->Cell1->CurrentRow(), 1);
    EXPECT_EQ(msgs.Count(), 0);
}

// These plans are stored after the window was loaded, so the repetition has to look the slots up
// at the click. A slot is a date together with a block. Days 1 and 3 are taken in block 1, while
// day 2 is taken only in block 2 and therefore counts as free.
TEST_F(ProjectEditingTest, TakenSlotsShowTheirPlanInRed) {
    pf.AddPlan(kTue.addDays(1), "1", QStringLiteral("跑步"), QStringLiteral("五公里"), 2);
    pf.AddPlan(kTue.addDays(3), "1", QStringLiteral("读书"), QStringLiteral("复习"), 1);
    // A second plan on the slot of day 1. Row 1 must show the first one stored, 跑步, and not this
    // one.
    pf.AddPlan(kTue.addDays(1), "1", QStringLiteral("旧项目"), QStringLiteral("第二个"), 5);
    pf.AddBlock("2", QStringLiteral("中午"), "12:00", "13:00");
    pf.AddPlan(kTue.addDays(2), "2", QStringLiteral("旧项目"), QStringLiteral("别的块"), 4);
    w->Text4->setText("3");
    w->CmdDAY_Click();
    EXPECT_EQ(w->Cell1->GetCellText(2, 1), QStringLiteral("跑步"));
    EXPECT_EQ(w->Cell1->GetCellText(3, 1), QStringLiteral("五公里"));
    EXPECT_EQ(w->Cell1->GetCellText(4, 1), "2");
    EXPECT_EQ(w->Cell1->GetCellText(2, 2), QStringLiteral("读书"));
    EXPECT_EQ(w->Cell1->GetCellText(3, 2), QStringLiteral("精读"));
    EXPECT_EQ(w->Cell1->GetCellText(3, 3), QStringLiteral("复习"));
    // Red text marks the rows that show an existing plan, even when it belongs to the same project
    // as in row 3; row 2 is an ordinary copy in black. The background stays white for all three.
    for (auto [r, colour] : {std::pair{1, kRed}, {2, kBlack}, {3, kRed}}) {
        EXPECT_EQ(w->Cell1->CellTextColor(2, r), colour) << r;
        EXPECT_EQ(w->Cell1->CellBackColor(2, r), kWhite) << r;
    }
    // The save writes the project's rows only; the row showing 跑步 is not the project's.
    w->cmdSV_Click();
    // Saved are the original plan, the copy on the free day 2 and the project's own plan of day 3,
    // which keeps its text 复习 instead of becoming 精读.
    EXPECT_EQ(pf.Column("SELECT RQ || '|' || HDYQ FROM JH WHERE HDMC = ? ORDER BY RQ",
                        {QStringLiteral("读书")}),
              QStringList({"2007-05-22|精读", "2007-05-24|精读", "2007-05-25|复习"}));
    EXPECT_EQ(pf.Column("SELECT HDYQ FROM JH WHERE HDMC = ?", {QStringLiteral("跑步")}),
              QStringList({QStringLiteral("五公里")}));
    EXPECT_EQ(msgs.Texts(), QStringList({QStringLiteral("保存完毕!")}));
}

// Counts far past 32 bits stop at the last day the store holds, by day and by week.
TEST_F(ProjectEditingTest, RepetitionStopsAtTheLastDayTheStoreHolds) {
    struct Case {
        bool weekly;
        QDate from;
        const char* count;
        int n;
        QDate last;
    };
    // The last date is 31 December 9999. From 1 December four weekly steps reach the 29th and a
    // fifth would leave the year; from the 25th even one week is too far, so nothing is added. The
    // counts 3000000000 and 1e300 do not fit an int and must neither wrap round nor loop for long.
    for (const Case& c : {Case{false, QDate(9999, 12, 25), "100", 6, QDate(9999, 12, 31)},
                          Case{true, QDate(9999, 12, 1), "60", 4, QDate(9999, 12, 29)},
                          Case{false, QDate(9999, 12, 29), "3000000000", 2, QDate(9999, 12, 31)},
                          Case{true, QDate(9999, 12, 25), "1e300", 0, QDate()}}) {
        SCOPED_TRACE(c.count);
        w->cmdOP_Click();
        // The start date is taken from the text in the grid, so a case can begin anywhere without
        // storing a plan first.
        w->Cell1->SetCellText(0, 0, DateCell(c.from));
        w->Cell1->SetCellText(0, 1, QStringLiteral("下一行"));
        w->Cell1->SetCurrentCell(0, 0);
        (c.weekly ? w->Text1 : w->Text4)->setText(QString::fromLatin1(c.count));
        c.weekly ? w->CmdJH_Click() : w->CmdDAY_Click();
        // Stopping at the end of the calendar is silent, unlike stopping at the grid's capacity.
        EXPECT_EQ(msgs.Count(), 0);
        ASSERT_EQ(w->Cell1->Rows(), rows + c.n);
        if (c.n > 0) EXPECT_EQ(DateOf(c.n), DateCell(c.last));
        EXPECT_EQ(DateOf(c.n + 1), QStringLiteral("下一行"));
    }
}

// Beyond the grid's capacity the rows that fit are added and the rest are named in a message.
TEST_F(ProjectEditingTest, RepetitionBeyondTheGridsCapacitySaysSo) {
    // The grid has 21 rows, so a capacity of 26 leaves room for 5 of the 12 requested copies and 7
    // are reported as left out.
    FormXMJH::SetRowCapacityForTests(rows + 5);
    w->Text4->setText("12");
    w->CmdDAY_Click();
    // The capacity is static and would outlive this window, so it is reset before the next test
    // can meet it.
    FormXMJH::SetRowCapacityForTests(0);
    EXPECT_EQ(w->Cell1->Rows(), rows + 5);
    EXPECT_EQ(DateOf(5), DateCell(kTue.addDays(5)));
    // The rows below the plan are kept: the capacity limits the new copies and pushes nothing off
    // the end.
    EXPECT_EQ(DateOf(6), QStringLiteral("下一行"));
    EXPECT_EQ(msgs.Texts(),
              QStringList({QStringLiteral("表格最多只能有 %1 行：只追加了 5 行，其余 7 行没有追加。")
                               .arg(rows + 5)}));
}

// The busy pointer shows while the rows are made, and a progress dialog when it runs long;
// both are gone when it ends.
TEST_F(ProjectEditingTest, RepetitionShowsTheBusyPointerAndProgress) {
    // With no delay the progress dialog appears at once, so the test does not depend on how fast
    // the machine adds rows.
    ui::Progress::SetDelayForTests(0);
    bool busy = false;
    bool progress = false;
    // RowChanged fires when the cursor moves to the row below the copies, while the click handler
    // is still running. That gives a look at the pointer and the dialog from inside the operation.
    // Each signal overwrites both flags, so the last one decides.
    QObject::connect(w->Cell1, &ui::Cell::RowChanged, w.get(), [&](int, int) {
        busy = QApplication::overrideCursor() &&
               QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        progress = w->findChild<QProgressDialog*>() != nullptr;
    });
    w->Text4->setText("2000");
    w->CmdDAY_Click();
    ui::Progress::SetDelayForTests(1000);
    EXPECT_TRUE(busy);
    EXPECT_TRUE(progress);
    // The pointer has to be restored and the dialog destroyed, not merely hidden, since findChild
    // would still find a hidden one.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(w->findChild<QProgressDialog*>(), nullptr);
    EXPECT_EQ(w->Cell1->Rows(), rows + 2000);
}

TEST_F(ProjectEditingTest, RepeatingFromTheRowAboveTheLastAddsASpareRow) {
    w->Cell1->SetRows(2);  // the plan row and the row below it, which is the last
    w->Text4->setText("2");
    w->CmdDAY_Click();
    // 2 + 2 inserted; entering the last row added one more.
    EXPECT_EQ(w->Cell1->Rows(), 5);
    EXPECT_EQ(w->Cell1->CurrentRow(), 3);
    EXPECT_EQ(DateOf(3), QStringLiteral("下一行"));
    // Row 4 is the spare row. It must come with the same cell setup as the rows made at loading,
    // here centred dates and the cell types of columns 3 and 4.
    EXPECT_EQ(w->Cell1->CellAlign(0, 4), ui::AlignCenter);
    EXPECT_EQ(w->Cell1->CellType(3, 4), 1);
    EXPECT_EQ(w->Cell1->CellType(4, 4), 0);
}

// A key press first brings the box into the range 1 to 60 and then acts. Up and Down step within
// that range, so 60 and 1 stay put; an empty box becomes 1, and 99 becomes 60 on a mere Right.
TEST_F(ProjectEditingTest, WeekCountKeysStepAndLimit) {
    struct Case {
        const char* before;
        Qt::Key key;
        const char* after;
    };
    for (const Case& c : {Case{"8", Qt::Key_Up, "9"}, Case{"60", Qt::Key_Up, "60"},
                          Case{"1", Qt::Key_Down, "1"}, Case{"8", Qt::Key_Down, "7"},
                          Case{"", Qt::Key_Left, "1"}, Case{"abc", Qt::Key_A, "1a"},
                          Case{"99", Qt::Key_Right, "60"}}) {
        SCOPED_TRACE(c.before);
        w->Text1->setText(QString::fromLatin1(c.before));
        w->Text1->setCursorPosition(w->Text1->text().size());
        QTest::keyClick(w->Text1, c.key);
        EXPECT_EQ(w->Text1->text(), QString::fromLatin1(c.after));
    }
    // Typed and clicked at once: the box is read as it stands.
    w->Text1->setText("99");
    w->CmdJH_Click();
    // The range is enforced by the keys alone. Text set from code goes through unchanged, so 99
    // weeks are added, the last one 693 days after the start.
    EXPECT_EQ(w->Cell1->Rows(), rows + 99);
    EXPECT_EQ(DateOf(99), DateCell(kTue.addDays(7 * 99)));
}

TEST_F(ProjectEditingTest, ClickOnAnEmptyDateCellTakesThePickedDate) {
    w->DTP1->SetValue(QDate(2008, 2, 29));
    // The first two arguments are the column and the row. The picked date goes into column 0 when
    // that cell is empty, and without the weekday that loaded rows carry.
    emit w->Cell1->CellNotice(0, 3, 0, 0);
    EXPECT_EQ(DateOf(3), QStringLiteral("2008-02-29"));
    emit w->Cell1->CellNotice(0, 1, 0, 0);  // holds text
    EXPECT_EQ(DateOf(1), QStringLiteral("下一行"));
    // An empty cell outside the date column must not take the date, and neither must the date cell
    // of its row.
    emit w->Cell1->CellNotice(1, 4, 0, 0);
    EXPECT_EQ(w->Cell1->GetCellText(1, 4), QString());
    EXPECT_EQ(DateOf(4), QString());
}

TEST_F(ProjectEditingTest, RowNumberDoubleClickDuplicatesTheRowBelowIt) {
    // A colour other than the default shows that the copy takes the formatting along with the
    // texts and the block tag.
    w->Cell1->SetCellColors(2, 0, kRed, kWhite);
    emit w->Cell1->RowNotice(0);
    EXPECT_EQ(w->Cell1->Rows(), rows + 1);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(w->Cell1->GetCellText(c, 1), w->Cell1->GetCellText(c, 0));
    EXPECT_EQ(w->Cell1->GetCellTag(1, 1), "1");
    EXPECT_EQ(w->Cell1->CellTextColor(2, 1), kRed);
    EXPECT_EQ(DateOf(2), QStringLiteral("下一行"));
    // The cursor stays on the original row, whereas repetition by day or week moves it below the
    // copies.
    EXPECT_EQ(w->Cell1->CurrentRow(), 0);
}

TEST_F(ProjectEditingTest, EnteringTheLastRowAddsOneAndOnlyThen) {
    // The row before the last is the boundary case: entering it must not make the grid grow.
    w->Cell1->SetCurrentCell(0, rows - 2);
    EXPECT_EQ(w->Cell1->Rows(), rows);
    w->Cell1->SetCurrentCell(0, rows - 1);
    EXPECT_EQ(w->Cell1->Rows(), rows + 1);
    EXPECT_EQ(w->Cell1->CurrentRow(), rows - 1);
    // Rows count from 0, so the old row count is the index of the row just added.
    EXPECT_EQ(w->Cell1->CellWrap(2, rows), true);
    // A grid without rows: "no row" counts as its last.
    w->Cell1->SetRows(0);
    // With no rows the last index is 0 - 1 = -1, equal to the reported row, so the rule for the
    // last row gives the empty grid its first row. The signal is sent by hand to reach that case.
    emit w->Cell1->RowChanged(-1, -1);
    EXPECT_EQ(w->Cell1->Rows(), 1);
}

}  // namespace
