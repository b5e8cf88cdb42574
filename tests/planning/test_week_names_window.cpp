// The week-name window: load order, the two add buttons and the row change they rely on, the
// save as one unit, navigation and the grid's export keys.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>

#include "components/grid.h"
#include "components/text_forms.h"
#include "planning/week_names_window.h"
#include "support/test_support.h"

using testing_support::MessageRecorder;
using testing_support::ProgramFolder;

namespace {

const QString kSaved = QStringLiteral("保存完毕!");

// Tests seed MM, open the form, press its buttons and compare the grid with the table. Most of the
// row counts asserted here follow from one rule: entering the last row appends another.
class WeekNamesWindow : public ::testing::Test {
protected:
    // Ranges are inserted before this call when a test wants them shown. Activate also sets the
    // date picker to today, so a test that needs a fixed date sets DTP1 afterwards.
    void Open() {
        form.Load();
        form.Activate();
    }
    // Binds real dates and checks nothing, so a range that ends before it starts can be planted
    // too.
    void AddRange(const QDate& first, const QDate& last, const QString& name) {
        pf.Exec(QStringLiteral("INSERT INTO MM (KSRQ, JSRQ, MM) VALUES (?, ?, ?)"),
                {first, last, name});
    }
    // Sets texts directly and does not move the current cell, so no row is appended and no name
    // carried while a test fills the grid.
    void Type(int row, const QStringList& cells) {
        for (int c = 0; c < cells.size(); ++c) form.Cell1->SetCellText(c, row, cells[c]);
    }
    QStringList Row(int row) const {
        QStringList out;
        for (int c = 0; c < 3; ++c) out << form.Cell1->GetCellText(c, row);
        return out;
    }
    // MM in its stored order, one "first|last|name" text per row.
    QStringList Stored() {
        // A NULL in one field would turn the whole joined text into NULL, so the tests with a
        // missing JSRQ read the MM column alone.
        return pf.Column(
            QStringLiteral("SELECT KSRQ || '|' || JSRQ || '|' || MM FROM MM ORDER BY rowid"));
    }
    // Column first, then row, the same order that SetCurrentCell and the cell calls use.
    void ExpectCurrent(int col, int row) const {
        EXPECT_EQ(form.Cell1->CurrentCol(), col);
        EXPECT_EQ(form.Cell1->CurrentRow(), row);
    }

    // The form is declared last, so it is built after the folder and the recorder and destroyed
    // before them.
    ProgramFolder pf;
    MessageRecorder msgs;
    FormMZMM form;
};

TEST_F(WeekNamesWindow, SetsUpItsGridAndControls) {
    Open();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("每周命名"));
    ASSERT_EQ(form.Cell1->Cols(), 3);
    const QStringList titles = {"开始时间", "结束时间", "本周命名"};
    const int widths[] = {90, 90, 180};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(form.Cell1->GetCellText(c, -1), titles[c]);
        EXPECT_EQ(form.Cell1->ColWidth(c), widths[c]);
        EXPECT_EQ(form.Cell1->CellAlign(c, -1), ui::AlignCenter);
        EXPECT_EQ(form.Cell1->CellAlign(c, 30), ui::AlignCenter);
    }
    // The whole-column locks reach rows the grid gains later.
    form.Cell1->SetRows(100);
    // The two date columns are locked and the name column is open. The lock does not stop
    // SetCellText, which the tests use to fill dates into these cells.
    for (int r : {0, 99}) {
        EXPECT_TRUE(form.Cell1->CellLocked(0, r));
        EXPECT_TRUE(form.Cell1->CellLocked(1, r));
        EXPECT_FALSE(form.Cell1->CellLocked(2, r));
    }

    EXPECT_EQ(form.DTP1->Value(), QDate::currentDate());
    EXPECT_EQ(form.Lxq->text(), ui::WeekdayText(QDate::currentDate()));
    const struct {
        QPushButton* button;
        const char* text;
        const char* tip;
    } buttons[] = {{form.CmdBR, "添加本日", ""},    {form.CmdLX, "连续添加", ""},
                   {form.Command3, "<<", "上一周"}, {form.Command1, "<", "前一天"},
                   {form.Command2, ">", "后一天"},  {form.Command4, ">>", "下一周"},
                   {form.cmdOP, "打开(&O)", ""},    {form.cmdSV, "保存(&S)", ""},
                   {form.CmdEND, "关闭(&Q) ", ""}};
    // An empty tip in the table above is checked as well: those buttons must not have a tooltip.
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->text(), QString::fromUtf8(b.text));
        EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.tip)) << b.text;
        EXPECT_GE(b.button->x(), form.Cell1->geometry().right()) << b.text;
    }
    // Top to bottom beside the grid; the navigation row in one line, left to right.
    const QWidget* column[] = {form.CmdBR, form.CmdLX, form.Lxq,   form.DTP1,
                               form.cmdOP, form.cmdSV, form.CmdEND};
    // Qt's bottom() is the last pixel row inside a widget, so neighbours that touch pass and
    // overlapping ones fail. The picker stands for the whole navigation row here.
    for (int i = 1; i < 7; ++i) EXPECT_GE(column[i]->y(), column[i - 1]->geometry().bottom()) << i;
    const QWidget* nav[] = {form.Command3, form.Command1, form.DTP1, form.Command2, form.Command4};
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(nav[i]->y(), nav[0]->y());
        EXPECT_GT(nav[i]->x(), nav[i - 1]->geometry().right());
    }
}

TEST_F(WeekNamesWindow, EmptyTableGivesSixtyEmptyRowsAndNoCurrentRow) {
    Open();
    EXPECT_EQ(form.Cell1->Rows(), 60);
    for (int r = 0; r < 60; ++r) EXPECT_EQ(Row(r).join(QString()), QString()) << r;
    // An empty table leaves no current row, whereas loaded ranges put it at row 0. Both add
    // buttons have to cope with -1.
    EXPECT_EQ(form.Cell1->CurrentRow(), -1);
    EXPECT_EQ(msgs.Count(), 0);
}

TEST_F(WeekNamesWindow, LoadsRangesByFirstDateThenOneEmptyRow) {
    AddRange(QDate(2024, 3, 4), QDate(2024, 3, 10), "开学");
    AddRange(QDate(2024, 1, 1), QDate(2024, 1, 7), "元旦周");
    AddRange(QDate(2023, 12, 31), QDate(2023, 12, 30), "倒置");  // kept as it stands
    AddRange(QDate(2024, 1, 1), QDate(2024, 1, 3), "同日");      // same first date: table order
    Open();
    // Four ranges plus one empty row for the next entry.
    EXPECT_EQ(form.Cell1->Rows(), 5);
    EXPECT_EQ(Row(0), QStringList({"2023-12-31", "2023-12-30", "倒置"}));
    EXPECT_EQ(Row(1), QStringList({"2024-01-01", "2024-01-07", "元旦周"}));
    EXPECT_EQ(Row(2), QStringList({"2024-01-01", "2024-01-03", "同日"}));
    EXPECT_EQ(Row(3), QStringList({"2024-03-04", "2024-03-10", "开学"}));
    EXPECT_EQ(Row(4).join(QString()), QString());
    EXPECT_EQ(form.Cell1->CellWrap(2, 3), true);
    ExpectCurrent(0, 0);
    EXPECT_EQ(msgs.Count(), 0);
}

TEST_F(WeekNamesWindow, OneRangeGainsARowWhenTheLoadPassesTheLastRow) {
    AddRange(QDate(2024, 1, 1), QDate(2024, 1, 7), "元旦周");
    Open();
    // The load's move into row 1, the last, appends a row; no name is carried into it.
    EXPECT_EQ(form.Cell1->Rows(), 3);
    // Two rows would be enough for one range and its empty row. With two or more ranges row 1 is
    // not the last, so the load's move adds nothing and the count stays at ranges plus one.
    EXPECT_EQ(Row(1).join(QString()), QString());
    ExpectCurrent(0, 0);
}

TEST_F(WeekNamesWindow, LoadStopsAtARecordWithAnEmptyField) {
    AddRange(QDate(2024, 1, 1), QDate(2024, 1, 7), "第一周");
    // JSRQ stays NULL in the middle record, so the error must name that field and the third range
    // must not appear.
    pf.Exec(QStringLiteral("INSERT INTO MM (KSRQ, MM) VALUES ('2024-01-08', '第二周')"));
    AddRange(QDate(2024, 1, 15), QDate(2024, 1, 21), "第三周");
    Open();
    ASSERT_EQ(msgs.Count(), 1);
    EXPECT_TRUE(msgs.Last().contains(QStringLiteral("JSRQ"))) << msgs.Last().toStdString();
    EXPECT_EQ(Row(0), QStringList({"2024-01-01", "2024-01-07", "第一周"}));
    EXPECT_EQ(Row(2).join(QString()), QString());
}

TEST_F(WeekNamesWindow, SaveIsRefusedAfterALoadThatStoppedPartWay) {
    AddRange(QDate(2024, 1, 1), QDate(2024, 1, 7), "第一周");
    pf.Exec(QStringLiteral("INSERT INTO MM (KSRQ, MM) VALUES ('2024-01-08', '第二周')"));
    AddRange(QDate(2024, 1, 15), QDate(2024, 1, 21), "第三周");
    // Names alone are compared, because the joined text of Stored would be NULL for the record
    // without an end.
    const QStringList before = pf.Column(QStringLiteral("SELECT MM FROM MM ORDER BY rowid"));
    Open();
    // The load has already reported its error; clearing it leaves the refusal as the one message
    // to compare.
    msgs.Clear();
    form.cmdSV->click();
    EXPECT_EQ(msgs.Texts(), QStringList({QStringLiteral("当前周名称没有正确读入，不能保存。")}));
    EXPECT_EQ(pf.Column(QStringLiteral("SELECT MM FROM MM ORDER BY rowid")), before);
    // Once a load succeeds, the save works again.
    pf.Exec(QStringLiteral("UPDATE MM SET JSRQ = '2024-01-14' WHERE MM = '第二周'"));
    // A failed load blocks saving until another load gets through, so repairing the record is not
    // enough without this click.
    form.cmdOP->click();
    msgs.Clear();
    form.cmdSV->click();
    EXPECT_EQ(msgs.Texts(), QStringList({kSaved}));
    EXPECT_EQ(pf.Count("MM"), 3);
}

TEST_F(WeekNamesWindow, EnteringARowCarriesTheNameOfTheRowLeft) {
    AddRange(QDate(2024, 1, 1), QDate(2024, 1, 7), "寒假");
    AddRange(QDate(2024, 1, 8), QDate(2024, 1, 14), "考试周");
    Open();
    ASSERT_EQ(form.Cell1->Rows(), 3);
    // Into the last row: a row is appended and the empty name takes row 0's; no dates.
    form.Cell1->SetCurrentCell(2, 2);
    EXPECT_EQ(form.Cell1->Rows(), 4);
    EXPECT_EQ(Row(2), QStringList({"", "", "寒假"}));
    // Into a named row: nothing changes.
    form.Cell1->SetCurrentCell(2, 1);
    EXPECT_EQ(Row(1), QStringList({"2024-01-08", "2024-01-14", "考试周"}));
    // Leaving a row without a name carries nothing; the same row again is no row change.
    form.Cell1->SetCellText(2, 1, QString());
    form.Cell1->SetCurrentCell(0, 3);
    EXPECT_EQ(Row(3).join(QString()), QString());
    EXPECT_EQ(form.Cell1->Rows(), 5);
    form.Cell1->SetCurrentCell(2, 3);
    EXPECT_EQ(form.Cell1->Rows(), 5);
}

TEST_F(WeekNamesWindow, AddTodayFillsTheFirstRowBelowWithoutAStart) {
    AddRange(QDate(2024, 1, 1), QDate(2024, 1, 7), "寒假");
    AddRange(QDate(2024, 1, 8), QDate(2024, 1, 14), "考试周");
    Open();
    form.DTP1->SetValue(QDate(2024, 5, 8));  // a Wednesday: seven days whatever the weekday
    // The search goes down from the current row, 0 after the load: row 1 has a start, row 2 has
    // none and is taken. The button then moves the current cell there, which triggers the carried
    // name.
    form.CmdBR->click();
    // Row 2 was the last: it gained a row below, and its name came from row 0, the row left.
    ExpectCurrent(2, 2);
    // Seven days counting both ends: 8 May plus 6 is 14 May.
    EXPECT_EQ(Row(2), QStringList({"2024-05-08", "2024-05-14", "寒假"}));
    EXPECT_EQ(form.Cell1->Rows(), 4);

    // Only the start cell is looked at: a row with a name but no start is taken, name kept.
    form.Cell1->SetCellText(2, 3, QStringLiteral("自填"));
    // Puts the current row back above the filled row 2, so the search has to pass it before it
    // reaches row 3.
    form.Cell1->SetCurrentCell(0, 1);
    form.DTP1->SetValue(QDate(2024, 12, 29));
    form.CmdBR->click();
    ExpectCurrent(2, 3);
    EXPECT_EQ(Row(3), QStringList({"2024-12-29", "2025-01-04", "自填"}));
    EXPECT_EQ(Row(1), QStringList({"2024-01-08", "2024-01-14", "考试周"}));
    // Entering row 3, the last of four, appended the fifth.
    EXPECT_EQ(form.Cell1->Rows(), 5);
    EXPECT_EQ(msgs.Count(), 0);
}

TEST_F(WeekNamesWindow, AddTodayWithoutACurrentRowStartsAtTheTop) {
    Open();
    form.DTP1->SetValue(QDate(2024, 2, 29));
    form.CmdBR->click();
    // With no current row the search begins at row 0. No row was left, so no name is carried, and
    // row 0 is not the last of the sixty, so none is appended.
    ExpectCurrent(2, 0);
    EXPECT_EQ(Row(0), QStringList({"2024-02-29", "2024-03-06", ""}));
    EXPECT_EQ(form.Cell1->Rows(), 60);
}

TEST_F(WeekNamesWindow, AddTodayPastEveryTakenStartGetsARowOfItsOwn) {
    Open();
    for (int r = 0; r < 60; ++r) form.Cell1->SetCellText(0, r, QStringLiteral("2000-01-01"));
    // Row 58 is chosen because entering row 59, the last, would already append a row without a
    // start, and the button would find that one.
    form.Cell1->SetCurrentCell(2, 58);
    form.DTP1->SetValue(QDate(2024, 5, 6));
    form.CmdBR->click();
    ExpectCurrent(2, 60);
    EXPECT_EQ(Row(60), QStringList({"2024-05-06", "2024-05-12", ""}));
    EXPECT_EQ(form.Cell1->Rows(), 62);  // the row made for it, then the row its entry appends
}

TEST_F(WeekNamesWindow, AddFollowingWritesTenWeeksAfterTheCurrentStart) {
    AddRange(QDate(2024, 1, 1), QDate(2024, 1, 3), "寒假");  // the end date plays no part
    Open();
    form.CmdLX->click();
    // The current cell ends on the last week written. Starting from three rows, entering each last
    // row adds one more, so reaching row 10 leaves row 11 empty below it and twelve rows in all.
    ExpectCurrent(2, 10);
    EXPECT_EQ(form.Cell1->Rows(), 12);
    EXPECT_EQ(Row(1), QStringList({"2024-01-08", "2024-01-14", "寒假"}));
    EXPECT_EQ(Row(10), QStringList({"2024-03-11", "2024-03-17", "寒假"}));
    const QDate d(2024, 1, 1);
    // Week k starts 7 * k days after the current start: for k = 10 that is 70 days after 1 January
    // 2024, or 11 March. The end is six days later, and the name passes down row by row.
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(Row(k), QStringList({ui::DateKey(d.addDays(7 * k)),
                                       ui::DateKey(d.addDays(7 * k + 6)), "寒假"}))
            << k;
    EXPECT_EQ(Row(11).join(QString()), QString());
    EXPECT_EQ(msgs.Count(), 0);
}

// Ranges stop at the last day the store holds, so that the grid still saves.
TEST_F(WeekNamesWindow, AddFollowingAndAddTodayStopAtTheLastDayTheStoreHolds) {
    AddRange(QDate(9999, 11, 15), QDate(9999, 11, 21), "末尾");
    Open();
    form.CmdLX->click();
    // Six weeks after 15 November is 27 December; its end would fall in the year 10000 and is cut
    // to 31 December. A seventh week would start beyond that day, so it is not written and the run
    // stops at row 6.
    EXPECT_EQ(Row(6), QStringList({"9999-12-27", "9999-12-31", "末尾"}));
    EXPECT_EQ(Row(7).join(QString()), QString());
    ExpectCurrent(2, 6);
    form.DTP1->SetValue(QDate(9999, 12, 30));
    form.CmdBR->click();
    EXPECT_EQ(Row(7), QStringList({"9999-12-30", "9999-12-31", "末尾"}));
    form.cmdSV->click();
    EXPECT_EQ(msgs.Texts(), QStringList({kSaved}));
    // One loaded range, six following weeks and the one added from the picker.
    EXPECT_EQ(pf.Count("MM"), 8);
}

TEST_F(WeekNamesWindow, AddFollowingOverwritesDatesAndKeepsNames) {
    AddRange(QDate(2024, 1, 1), QDate(2024, 1, 7), "寒假");
    AddRange(QDate(2030, 6, 1), QDate(2030, 6, 7), "保留");
    Open();
    ASSERT_EQ(form.Cell1->Rows(), 3);
    form.CmdLX->click();
    // The start of 2030 is replaced by the week after row 0, while the name already in the row
    // wins over the one carried from row 0.
    EXPECT_EQ(Row(1), QStringList({"2024-01-08", "2024-01-14", "保留"}));
    // Each empty name takes the row above's, the row just left.
    EXPECT_EQ(Row(2), QStringList({"2024-01-15", "2024-01-21", "保留"}));
    EXPECT_EQ(Row(10), QStringList({"2024-03-11", "2024-03-17", "保留"}));
    EXPECT_EQ(form.Cell1->Rows(), 12);
}

TEST_F(WeekNamesWindow, AddFollowingNeedsACurrentRowWithAStart) {
    Open();
    form.CmdLX->click();  // no current row
    // A row with an end and a name but no start gives nothing to count from, so the next click
    // must do as little as the one without a current row.
    form.Cell1->SetCurrentCell(2, 4);
    form.Cell1->SetCellText(2, 4, QStringLiteral("无日期"));
    form.Cell1->SetCellText(1, 4, QStringLiteral("2024-01-07"));
    form.CmdLX->click();
    ExpectCurrent(2, 4);
    for (int r = 0; r < 60; ++r) {
        if (r == 4) continue;
        EXPECT_EQ(Row(r).join(QString()), QString()) << r;
    }
    EXPECT_EQ(form.Cell1->Rows(), 60);

    // A start that is no date is reported and nothing is written.
    form.Cell1->SetCellText(0, 4, QStringLiteral("某天"));
    form.CmdLX->click();
    // A count of one also shows that the two earlier clicks passed without a message: a missing
    // start is ignored, an unreadable one is reported.
    ASSERT_EQ(msgs.Count(), 1);
    ExpectCurrent(2, 4);
    EXPECT_EQ(Row(5).join(QString()), QString());
}

TEST_F(WeekNamesWindow, SaveReplacesTheTableWithTheCompleteRowsInGridOrder) {
    AddRange(QDate(2024, 1, 1), QDate(2024, 1, 7), "寒假");
    AddRange(QDate(2024, 1, 8), QDate(2024, 1, 14), "考试周");
    Open();
    // The load leaves three rows; eight make room for the six typed below.
    form.Cell1->SetRows(8);
    Type(0, {"2024-01-01", "2024-01-07", "假期第一周"});
    Type(1, {"2024-01-08", "2024-01-14", ""});      // no name
    Type(2, {"2024-02-01", "", "只有开始"});        // no end
    Type(3, {"2024-01-05", "2024-01-11", "重叠"});  // overlaps row 0
    Type(4, {"2024-03-10", "2024-03-04", "倒置"});  // ends before it starts
    Type(5, {"2024-5-6", "2024/5/12", " "});        // other date forms; a blank is a name
    form.cmdSV->click();
    EXPECT_EQ(msgs.Texts(), QStringList({kSaved}));
    // Rows 1 and 2 lack a field and are left out. Overlapping and reversed ranges are stored
    // unchecked, and the other date forms come out as year-month-day: "2024-5-6" becomes
    // 2024-05-06.
    EXPECT_EQ(Stored(),
              QStringList({"2024-01-01|2024-01-07|假期第一周", "2024-01-05|2024-01-11|重叠",
                           "2024-03-10|2024-03-04|倒置", "2024-05-06|2024-05-12| "}));
    // Stored as dates: the main window's range lookup finds the name.
    EXPECT_EQ(pf.Column(QStringLiteral("SELECT MM FROM MM WHERE KSRQ <= ? AND JSRQ >= ?"),
                        {QDate(2024, 5, 9), QDate(2024, 5, 9)}),
              QStringList({" "}));
    // The grid is not reloaded.
    EXPECT_EQ(Row(1), QStringList({"2024-01-08", "2024-01-14", ""}));
    // The typed spelling stays on screen, although the table now holds the uniform form.
    EXPECT_EQ(Row(5), QStringList({"2024-5-6", "2024/5/12", " "}));

    // Without a complete row the table ends empty.
    for (int r = 0; r < form.Cell1->Rows(); ++r) form.Cell1->SetCellText(2, r, QString());
    msgs.Clear();
    form.cmdSV->click();
    EXPECT_EQ(msgs.Texts(), QStringList({kSaved}));
    // The four ranges saved before are removed, so a grid without names wipes the table and still
    // reports success.
    EXPECT_EQ(pf.Count("MM"), 0);
}

TEST_F(WeekNamesWindow, AddedRangesSaveAndComeBack) {
    Open();
    form.DTP1->SetValue(QDate(2024, 1, 1));
    form.CmdBR->click();
    // Typed after the first range is in place and before the following weeks are added, since
    // those take their name from the row above as they are entered.
    form.Cell1->SetCellText(2, 0, QStringLiteral("第一周"));
    form.CmdLX->click();
    form.cmdSV->click();
    EXPECT_EQ(msgs.Texts(), QStringList({kSaved}));
    // The first week plus the ten that follow it.
    EXPECT_EQ(pf.Count("MM"), 11);
    form.cmdOP->click();
    EXPECT_EQ(form.Cell1->Rows(), 12);
    EXPECT_EQ(Row(10), QStringList({"2024-03-11", "2024-03-17", "第一周"}));
}

// A failing row leaves MM exactly as it was, shows the error, and keeps the grid's texts.
struct BadRow {
    const char* label;
    QStringList cells;
};
// Gives GoogleTest a readable label for failure output. The unnamed namespace keeps this BadRow
// apart from a type of the same name in another test source.
void PrintTo(const BadRow& row, std::ostream* os) { *os << row.label; }

class WeekNamesBadRow : public WeekNamesWindow, public ::testing::WithParamInterface<BadRow> {};

TEST_P(WeekNamesBadRow, LeavesTheTableAsItWas) {
    AddRange(QDate(2024, 1, 1), QDate(2024, 1, 7), "寒假");
    AddRange(QDate(2024, 1, 8), QDate(2024, 1, 14), "考试周");
    const QStringList before = Stored();
    Open();
    Type(0, {"2024-01-01", "2024-01-07", "改过"});  // a half-done save would store this
    Type(2, GetParam().cells);
    form.cmdSV->click();
    ASSERT_EQ(msgs.Count(), 1);
    EXPECT_NE(msgs.Last(), kSaved);
    // The wording is left open here; the test asks for some message other than the success text.
    EXPECT_FALSE(msgs.Last().isEmpty());
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(Row(2), GetParam().cells);
    // The valid edit in row 0 stays on screen although it was not stored, so the user can correct
    // row 2 and save both.
    EXPECT_EQ(Row(0), QStringList({"2024-01-01", "2024-01-07", "改过"}));
    // Corrected, the same grid saves.
    Type(2, {"2024-01-15", "2024-01-21", "第三周"});
    msgs.Clear();
    form.cmdSV->click();
    EXPECT_EQ(msgs.Texts(), QStringList({kSaved}));
    EXPECT_EQ(pf.Count("MM"), 3);
}

// Each row is complete, because a missing field would have it skipped silently. One value per case
// cannot be stored: month 13, a word, a time of day, or a name of 101 characters.
INSTANTIATE_TEST_SUITE_P(
    Rows, WeekNamesBadRow,
    ::testing::Values(BadRow{"StartNoDate", {"2024-13-01", "2024-01-21", "第三周"}},
                      BadRow{"EndNoDate", {"2024-01-15", "下周", "第三周"}},
                      BadRow{"TimeForADate", {"10:30", "2024-01-21", "第三周"}},
                      BadRow{"NameTooLong", {"2024-01-15", "2024-01-21", QString(101, u'长')}}),
    [](const auto& p) { return std::string(p.param.label); });

TEST_F(WeekNamesWindow, NavigationMovesThePickedDateAndKeepsTheGrid) {
    AddRange(QDate(2024, 1, 1), QDate(2024, 1, 7), "寒假");
    Open();
    form.Cell1->SetCellText(2, 0, QStringLiteral("未保存"));
    const QDate start(2024, 5, 8);
    form.DTP1->SetValue(start);
    EXPECT_EQ(form.Lxq->text(), QStringLiteral("星期三"));
    const struct {
        QPushButton* button;
        int days;
    } moves[] = {{form.Command1, -1}, {form.Command2, 1}, {form.Command3, -7}, {form.Command4, 7}};
    for (const auto& m : moves) {
        // Each move begins from the same Wednesday, so the steps do not add up and the weekday
        // text is checked against a known base.
        form.DTP1->SetValue(start);
        m.button->click();
        EXPECT_EQ(form.DTP1->Value(), start.addDays(m.days)) << m.days;
        EXPECT_EQ(form.Lxq->text(), ui::WeekdayText(start.addDays(m.days))) << m.days;
    }
    // The unsaved name is still there, so moving the date has not reloaded the grid; the query
    // below shows that it was not saved either.
    EXPECT_EQ(Row(0), QStringList({"2024-01-01", "2024-01-07", "未保存"}));
    EXPECT_EQ(form.Cell1->Rows(), 3);
    EXPECT_EQ(msgs.Count(), 0);
    EXPECT_EQ(pf.Column(QStringLiteral("SELECT MM FROM MM")), QStringList({"寒假"}));
}

TEST_F(WeekNamesWindow, ReloadDropsEditsAndActivationResetsTheDate) {
    AddRange(QDate(2024, 1, 1), QDate(2024, 1, 7), "寒假");
    Open();
    form.Cell1->SetCellText(2, 0, QStringLiteral("未保存"));
    form.DTP1->SetValue(QDate(2020, 2, 2));
    form.cmdOP->click();
    EXPECT_EQ(Row(0), QStringList({"2024-01-01", "2024-01-07", "寒假"}));
    // Reloading discards grid edits but leaves the picked date alone; activation is what returns
    // it to today.
    EXPECT_EQ(form.DTP1->Value(), QDate(2020, 2, 2));
    form.Activate();
    EXPECT_EQ(form.DTP1->Value(), QDate::currentDate());
    EXPECT_EQ(form.Cell1->Rows(), 3);
    form.CmdEND->click();
    // The close button must also release the form's record set, not just hide the window.
    EXPECT_FALSE(form.RsWeekNames.IsOpen());
    EXPECT_EQ(msgs.Count(), 0);
}

TEST_F(WeekNamesWindow, GridKeysExportAndPreview) {
    AddRange(QDate(2024, 1, 1), QDate(2024, 1, 7), "寒假");
    int printed = 0;
    // Sends printing into a PDF in the test folder, so no real printer is needed, and counts the
    // calls. The lambda refers to local variables, so it must not stay installed after the test.
    ui::Cell::SetPrinterHook([&](QPrinter& printer, bool) {
        ++printed;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pf.File("preview.pdf"));
        return true;
    });
    Open();
    const QString html = pf.File(QStringLiteral("每周命名.HTM"));
    const QString xls = pf.File(QStringLiteral("每周命名.xls"));
    // F7 writes the HTM file and F8 the xls file. The repeated F7 checks that exporting over an
    // existing file works and reports again.
    for (int key : {int(ui::VK_F7), int(ui::VK_F8), int(ui::VK_F7)}) {
        // KeyDown takes its argument by reference, so a copy is passed and then compared: the
        // handler must leave the key code unchanged.
        int code = key;
        emit form.Cell1->KeyDown(code);
        EXPECT_EQ(code, key);
    }
    EXPECT_EQ(msgs.Texts(ui::MessageKind::Plain),
              QStringList({html + QStringLiteral("已保存！"), xls + QStringLiteral("已保存！"),
                           html + QStringLiteral("已保存！")}));
    QFile page(html);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(page.readAll()).contains(QStringLiteral("寒假")));
    EXPECT_TRUE(QFile::exists(xls));

    // Between them, these two keys must reach the printer hook once and add no message to the
    // three from the exports.
    int code = ui::VK_F3;
    emit form.Cell1->KeyDown(code);
    code = ui::VK_F1;
    emit form.Cell1->KeyDown(code);
    // The hook belongs to the class, not to this grid, so it would outlive the test and leave
    // later ones calling into variables that are gone.
    ui::Cell::SetPrinterHook({});
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(msgs.Count(), 3);
    // Exporting and printing only read the grid; the table keeps its single range.
    EXPECT_EQ(Stored(), QStringList({"2024-01-01|2024-01-07|寒假"}));
}

}  // namespace
