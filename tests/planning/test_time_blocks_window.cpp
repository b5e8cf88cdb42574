// The time-block window: load, save as one unit, and the blocks' texts.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "components/grid.h"
#include "planning/time_blocks_window.h"
#include "support/test_support.h"

using testing_support::MessageRecorder;
using testing_support::ProgramFolder;

namespace {

// Compared as a whole message list, so a save that shows an extra error beside this text also
// fails the test.
const QString kSaved = QStringLiteral("保存完毕!");

// Tests work the form through its own buttons and read the outcome on two sides: the grid through
// Row and the table through Stored. What is on screen and what is stored can differ, as after a
// refused save.
class TimeBlocksWindow : public ::testing::Test {
protected:
    // Blocks a test wants on screen are put into SJ before this call; changes made to the table
    // later show once cmdOP has reloaded it.
    void Open() {
        form.Load();
        form.Activate();
    }
    // Writes from column 0 rightwards and leaves columns past the end of the list alone, so
    // emptying a row takes four empty strings, not an empty list.
    void Type(int row, const QStringList& cells) {
        for (int c = 0; c < cells.size(); ++c) form.Cell1->SetCellText(c, row, cells[c]);
    }
    // Returns four texts even for a blank row. Joining them with an empty separator gives an empty
    // string exactly when all four cells are empty, which is how the tests check for a blank row.
    QStringList Row(int row) const {
        QStringList out;
        for (int c = 0; c < 4; ++c) out << form.Cell1->GetCellText(c, row);
        return out;
    }
    // SJ in its stored order, one "start|end|number|name" text per row.
    QStringList Stored() {
        // In SQL, joining with || gives NULL as soon as one field is NULL, so this suits complete
        // records. Tests that plant a record without SJ1 read SJKH alone instead.
        return pf.Column(QStringLiteral(
            "SELECT SJ0 || '|' || SJ1 || '|' || SJKH || '|' || SJKM FROM SJ ORDER BY rowid"));
    }
    QStringList Plans() {
        return pf.Column(QStringLiteral(
            "SELECT RQ || '|' || SJKH || '|' || HDMC FROM JH ORDER BY rowid"));
    }

    // Members are built in this order and destroyed in reverse, so the folder and the recorder
    // exist before the form and outlive it. Each test gets a new set.
    ProgramFolder pf;
    MessageRecorder msgs;
    FormSJHF form;
};

TEST_F(TimeBlocksWindow, SetsUpItsGridAndControls) {
    Open();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("作息时间划分"));
    ASSERT_EQ(form.Cell1->Cols(), 4);
    const QStringList titles = {"开始时间", "结束时间", "时间块编号", "时间块名称"};
    const int widths[] = {85, 85, 110, 145};
    for (int c = 0; c < 4; ++c) {
        // Row -1 addresses the title row. Row 7 below stands for the body, to show that centring
        // is not limited to the titles.
        EXPECT_EQ(form.Cell1->GetCellText(c, -1), titles[c]);
        EXPECT_EQ(form.Cell1->ColWidth(c), widths[c]);
        EXPECT_EQ(form.Cell1->CellAlign(c, -1), ui::AlignCenter);
        EXPECT_EQ(form.Cell1->CellAlign(c, 7), ui::AlignCenter);
    }
    // Listed from top to bottom, which puts Label6 before Label5; the loop compares each label
    // with the one before it, hence the start at 1.
    const QLabel* hints[] = {form.Label1, form.Label2, form.Label3,
                             form.Label4, form.Label6, form.Label5};
    for (int i = 1; i < 6; ++i) EXPECT_GT(hints[i]->y(), hints[i - 1]->y());
    EXPECT_EQ(form.Label1->text() + form.Label2->text(),
              QStringLiteral("请按 hh:ss 格式填写开始与结束时间。"));
    EXPECT_EQ(form.Label6->text() + form.Label5->text(),
              QStringLiteral("时间块名称用最多10个汉字表示。"));
    EXPECT_EQ(form.cmdOP->text(), QStringLiteral("打开(&O)"));
    EXPECT_EQ(form.cmdSV->text(), QStringLiteral("保存(&S)"));
    // The blank after the bracket is part of the caption, so trimming it in the form breaks this
    // check.
    EXPECT_EQ(form.CmdEND->text(), QStringLiteral("关闭(&Q) "));
    EXPECT_GT(form.cmdOP->y(), form.Label5->y());
    EXPECT_LT(form.cmdOP->y(), form.cmdSV->y());
    EXPECT_LT(form.cmdSV->y(), form.CmdEND->y());
}

TEST_F(TimeBlocksWindow, EmptyTableGivesFiftyEmptyRowsAtTheFirstCell) {
    Open();
    EXPECT_EQ(form.Cell1->Rows(), 50);
    for (int r = 0; r < 50; ++r) EXPECT_EQ(Row(r).join(QString()), QString()) << r;
    EXPECT_EQ(form.Cell1->CurrentRow(), 0);
    EXPECT_EQ(form.Cell1->CurrentCol(), 0);
    EXPECT_EQ(msgs.Count(), 0);
}

TEST_F(TimeBlocksWindow, LoadsBlocksByStartInTheShortTimeForm) {
    // AddBlock takes number, name, start, end, while the grid shows start, end, number, name. The
    // later block goes in first, so the expected rows prove sorting by start and not table order.
    pf.AddBlock("2", "午休", "12:00", "13:30");
    pf.AddBlock("1", "早读", "7:05", "8:00:00");
    Open();
    EXPECT_EQ(Row(0), QStringList({"07:05", "08:00", "1", "早读"}));
    EXPECT_EQ(Row(1), QStringList({"12:00", "13:30", "2", "午休"}));
    EXPECT_EQ(Row(2).join(QString()), QString());
}

TEST_F(TimeBlocksWindow, LoadStopsAtARecordWithAnEmptyField) {
    pf.AddBlock("1", "早读", "07:00", "08:00");
    // Leaves SJ1 NULL. By start time this record falls between the two good ones, so an empty row
    // 2 shows that loading ended here and did not skip ahead to the 20:00 block.
    pf.Exec(QStringLiteral("INSERT INTO SJ (SJKH, SJKM, SJ0) VALUES ('2', '午休', '12:00:00')"));
    pf.AddBlock("3", "晚读", "20:00", "21:00");
    Open();
    ASSERT_EQ(msgs.Count(), 1);
    EXPECT_TRUE(msgs.Last().contains(QStringLiteral("SJ1"))) << msgs.Last().toStdString();
    EXPECT_EQ(Row(0), QStringList({"07:00", "08:00", "1", "早读"}));
    EXPECT_EQ(Row(2).join(QString()), QString());
    EXPECT_EQ(form.Cell1->Rows(), 50);
}

TEST_F(TimeBlocksWindow, SaveStoresCompleteRowsInGridOrderAndSkipsTheRest) {
    pf.AddBlock("1", "旧块", "06:00", "07:00");
    Open();
    Type(0, {"14:00", "15:00", "B", "下午"});
    Type(1, {"9:00", "10:00", "C", ""});  // three of four: skipped without a word
    Type(3, {"08:00", "09:00", "A", " "});  // blanks count as filled
    Type(4, {"23:00", "01:00", "A", "跨夜"});  // stored as typed, no checks
    form.cmdSV->click();
    EXPECT_EQ(msgs.Texts(), QStringList({kSaved}));
    // Grid order is kept even though 14:00 comes before 08:00, and number A is accepted twice. The
    // block loaded at the start is gone, because a save replaces the whole table.
    EXPECT_EQ(Stored(), QStringList({"14:00:00|15:00:00|B|下午", "08:00:00|09:00:00|A| ",
                                     "23:00:00|01:00:00|A|跨夜"}));
    // The grid keeps the typed texts until the next load.
    EXPECT_EQ(Row(1), QStringList({"9:00", "10:00", "C", ""}));
    // The reload sorts by start and closes the gaps: the rows typed at 3, 0 and 4 come back as 0,
    // 1 and 2, and the incomplete row is lost.
    form.cmdOP->click();
    EXPECT_EQ(Row(0), QStringList({"08:00", "09:00", "A", " "}));
    EXPECT_EQ(Row(1), QStringList({"14:00", "15:00", "B", "下午"}));
    EXPECT_EQ(Row(2), QStringList({"23:00", "01:00", "A", "跨夜"}));
}

TEST_F(TimeBlocksWindow, GridWithoutACompleteRowEmptiesTheTable) {
    pf.AddBlock("1", "早读", "07:00", "08:00");
    pf.AddBlock("2", "午休", "12:00", "13:00");
    Open();
    // One row is wholly blank and the other lacks its name; both count as incomplete, so nothing
    // is written back after the old blocks are removed, and that is still reported as a successful
    // save.
    Type(0, {"", "", "", ""});
    Type(1, {"12:00", "13:00", "2", ""});
    form.cmdSV->click();
    EXPECT_EQ(msgs.Texts(), QStringList({kSaved}));
    EXPECT_EQ(pf.Count("SJ"), 0);
}

// A failing row leaves SJ exactly as it was, shows the error, and keeps the grid's texts.
struct BadRow {
    const char* label;
    QStringList cells;
    QString field;  // named in the error's description
};
// GoogleTest finds this by the argument's namespace and prints the label in failure output;
// without it the parameter would appear as raw bytes.
void PrintTo(const BadRow& row, std::ostream* os) { *os << row.label; }

class TimeBlocksBadRow : public TimeBlocksWindow, public ::testing::WithParamInterface<BadRow> {};

TEST_P(TimeBlocksBadRow, LeavesTheTableAsItWas) {
    pf.AddBlock("1", "早读", "07:00", "08:00");
    pf.AddBlock("2", "午休", "12:00", "13:00");
    // Taken before the window opens, so it also covers any change that loading itself might make.
    const QStringList before = Stored();
    Open();
    Type(0, {"06:30", "07:30", "1", "改过"});  // a half-done save would store this
    Type(2, GetParam().cells);
    form.cmdSV->click();
    ASSERT_EQ(msgs.Count(), 1);
    EXPECT_NE(msgs.Last(), kSaved);
    EXPECT_TRUE(msgs.Last().contains(GetParam().field)) << msgs.Last().toStdString();
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(Row(2), GetParam().cells);
    // Corrected, the same grid saves.
    Type(2, {"20:00", "21:00", "3", "晚读"});
    // Drops the error of the first save, so that the list below holds the second save's message
    // alone.
    msgs.Clear();
    form.cmdSV->click();
    EXPECT_EQ(msgs.Texts(), QStringList({kSaved}));
    EXPECT_EQ(pf.Count("SJ"), 3);
}

// Every case spoils one field of a row that is otherwise complete, since an incomplete row would
// be skipped instead of refused. The labels become test names, so they must be unique and free of
// blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Rows, TimeBlocksBadRow,
    ::testing::Values(BadRow{"NoTime", {"晚上", "21:00", "3", "晚读"}, "SJ0"},
                      BadRow{"HourOutOfRange", {"20:00", "25:70", "3", "晚读"}, "SJ1"},
                      BadRow{"DateAlone", {"2024-05-06", "21:00", "3", "晚读"}, "SJ0"},
                      BadRow{"DateAloneAtTheEnd", {"20:00", "2024-05-06", "3", "晚读"}, "SJ1"},
                      BadRow{"NameTooLong", {"20:00", "21:00", "3", QString(51, u'长')}, "SJKM"}),
    [](const auto& p) { return std::string(p.param.label); });

class TimeBlocksTimeForms : public TimeBlocksWindow,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(TimeBlocksTimeForms, TypedTimeComesBackShort) {
    Open();
    Type(0, {GetParam(), "9:30", "1", "早读"});
    form.cmdSV->click();
    form.cmdOP->click();
    EXPECT_EQ(Row(0), QStringList({"08:05", "09:30", "1", "早读"}));
}

TEST_F(TimeBlocksWindow, DateAloneIsRefusedLikeAnHourOutOfRange) {
    // Both texts go into the same cell one after the other, and the two messages must differ in
    // nothing but the quoted text.
    Open();
    Type(0, {"25:00", "21:00", "3", "晚读"});
    form.cmdSV->click();
    Type(0, {"2024-05-06", "21:00", "3", "晚读"});
    form.cmdSV->click();
    ASSERT_EQ(msgs.Count(), 2);
    EXPECT_EQ(msgs.Texts()[0], QStringLiteral("字段“SJ0”：类型不匹配：“25:00”不是时间。"));
    EXPECT_EQ(msgs.Texts()[1], QStringLiteral("字段“SJ0”：类型不匹配：“2024-05-06”不是时间。"));
    EXPECT_EQ(pf.Count("SJ"), 0);
}

TEST_F(TimeBlocksWindow, TypedDateAndTimeStoresTheTimeOfDayOnly) {
    Open();
    Type(0, {"2024-05-06 8:00", "2024-05-07 09:30:00", "1", "早读"});
    form.cmdSV->click();
    EXPECT_EQ(msgs.Texts(), QStringList({kSaved}));
    // The dates are dropped even though start and end carry different ones: "2024-05-06 8:00" is
    // stored as 08:00:00.
    EXPECT_EQ(Stored(), QStringList({"08:00:00|09:30:00|1|早读"}));
}

TEST_F(TimeBlocksWindow, FullDatesStoredByAnotherProgramShowTheirTimeOfDay) {
    // Written by direct SQL to get full dates into the time fields. The end has a date and no
    // time, which shows as midnight, 00:00, although a date alone is refused when typed.
    pf.Exec(QStringLiteral("INSERT INTO SJ (SJ0, SJ1, SJKH, SJKM) VALUES (?, ?, ?, ?)"),
            {QStringLiteral("2024-05-06 21:00:00"), QStringLiteral("2024-05-06"),
             QStringLiteral("2"), QStringLiteral("晚读")});
    pf.AddBlock("1", "早读", "07:00", "08:00");
    Open();
    EXPECT_EQ(msgs.Count(), 0) << msgs.Last().toStdString();
    EXPECT_EQ(Row(0), QStringList({"07:00", "08:00", "1", "早读"}));
    EXPECT_EQ(Row(1), QStringList({"21:00", "00:00", "2", "晚读"}));
}

TEST_F(TimeBlocksWindow, SaveIsRefusedAfterALoadThatStoppedPartWay) {
    pf.AddBlock("1", "早读", "07:00", "08:00");
    pf.Exec(QStringLiteral("INSERT INTO SJ (SJKH, SJKM, SJ0) VALUES ('2', '午休', '12:00:00')"));
    pf.AddBlock("3", "晚读", "20:00", "21:00");
    const QStringList before =
        pf.Column(QStringLiteral("SELECT SJKH FROM SJ ORDER BY rowid"));
    Open();
    // Removes the load's own error, leaving the refusal as the sole message to compare.
    msgs.Clear();
    form.cmdSV->click();
    EXPECT_EQ(msgs.Texts(), QStringList({QStringLiteral("当前时间表没有正确读入，不能保存。")}));
    EXPECT_EQ(pf.Column(QStringLiteral("SELECT SJKH FROM SJ ORDER BY rowid")), before);
    // Once a load succeeds, the save works again.
    pf.Exec(QStringLiteral("UPDATE SJ SET SJ1 = '13:00:00' WHERE SJKH = '2'"));
    form.cmdOP->click();
    msgs.Clear();
    form.cmdSV->click();
    EXPECT_EQ(msgs.Texts(), QStringList({kSaved}));
    EXPECT_EQ(pf.Count("SJ"), 3);
}

// Four spellings of the same time, so one expected row fits them all; "8:5" reads as five past
// eight, not ten to nine.
INSTANTIATE_TEST_SUITE_P(Texts, TimeBlocksTimeForms,
                         ::testing::Values("8:5", "08:05:00", "8:05", "08:05"));

TEST_F(TimeBlocksWindow, MoreThanFiftyBlocksAllShowAndSurviveASave) {
    // Starts run in quarter hours, so order by start equals order by i: block 59 starts at 59 / 4
    // = 14 hours and 59 % 4 * 15 = 45 minutes. Fifty rows is thus a minimum, not a limit.
    for (int i = 0; i < 60; ++i)
        pf.AddBlock(QString::number(i), QStringLiteral("块%1").arg(i),
                    QStringLiteral("%1:%2").arg(i / 4).arg(i % 4 * 15), QStringLiteral("23:59"));
    Open();
    ASSERT_EQ(form.Cell1->Rows(), 60);
    EXPECT_EQ(Row(59), QStringList({"14:45", "23:59", "59", "块59"}));
    form.cmdSV->click();
    EXPECT_EQ(msgs.Texts(), QStringList({kSaved}));
    EXPECT_EQ(pf.Count("SJ"), 60);
    form.cmdOP->click();
    EXPECT_EQ(form.Cell1->Rows(), 60);
}

TEST_F(TimeBlocksWindow, RenumberingOrRemovingBlocksLeavesPlansAlone) {
    pf.AddBlock("1", "早读", "07:00", "08:00");
    pf.AddBlock("2", "午休", "12:00", "13:00");
    pf.AddPlan(QDate(2024, 5, 6), "1", "读书");
    pf.AddPlan(QDate(2024, 5, 6), "2", "睡觉");
    // JH refers to blocks by SJKH. Below, block 1 becomes 9 and block 2 disappears, yet the plans
    // must keep the numbers 1 and 2.
    const QStringList plans = Plans();
    Open();
    Type(0, {"07:00", "08:00", "9", "晨读"});
    Type(1, {"", "", "", ""});
    form.cmdSV->click();
    EXPECT_EQ(Stored(), QStringList({"07:00:00|08:00:00|9|晨读"}));
    EXPECT_EQ(Plans(), plans);
}

TEST_F(TimeBlocksWindow, ClosingWithoutSavingKeepsTheTable) {
    pf.AddBlock("1", "早读", "07:00", "08:00");
    const QStringList before = Stored();
    Open();
    Type(0, {"09:00", "10:00", "X", "改过"});
    // Closing drops the edit without a question or a message.
    form.CmdEND->click();
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(msgs.Count(), 0);
}

}  // namespace
