// The daily plan window driven through its handlers.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <memory>

#include "components/grid.h"
#include "components/text_forms.h"
#include "planning/daily_plan_window.h"
#include "support/test_support.h"

namespace {

using testing_support::MessageRecorder;
using testing_support::ProgramFolder;

const QDate kDay(2024, 5, 6);  // a Monday
const QString kSaved = QStringLiteral("保存完毕!");
// Shown instead of saving when the last load failed, since the grid may then hold texts of another
// day.
const QString kRefused = QStringLiteral("当前日期的计划没有正确读入，不能保存。");
constexpr ui::ColorRef kBlue = ui::RGB(0, 0, 255);
constexpr ui::ColorRef kGreen = ui::RGB(0, 255, 0);
constexpr ui::ColorRef kBlack = ui::RGB(0, 0, 0);
constexpr ui::ColorRef kWhite = ui::RGB(255, 255, 255);

// Seeds three time blocks, three activities and plans on two days, then lets each test open its
// own window. Tests read the grid through Row and ExpectColours and the table through Plans; the
// two differ on purpose between an edit and a save, and for a slot with two plans.
class DailyPlanTest : public ::testing::Test {
protected:
    // Slot 2 gets two plans on the same day, of which the grid can show one. The first belongs to
    // a done activity, which is not offered in the list but must still be shown and saved.
    void SetUp() override {
        // Added out of time order: the rows follow the start times.
        pf.AddBlock("3", "下午", "14:00", "16:00");
        pf.AddBlock("1", "上午", "08:00", "10:00");
        pf.AddBlock("2", "中午", "12:00", "13:00");
        pf.AddActivity("A02", "跑步", "3-运动", 0, kGreen);
        pf.AddActivity("A01", "读书", "2-学习", 0, kBlue);
        pf.AddActivity("A00", "旧项目", "1-工作", 1, ui::RGB(255, 0, 0));
        pf.AddPlan(kDay, "1", "读书", "第一章", 3);
        pf.AddPlan(kDay, "2", "旧项目", "收尾", 2);  // done activity
        pf.AddPlan(kDay, "2", "跑步", "第二个", 1);  // the slot's second plan
        pf.AddPlan(kDay.addDays(1), "3", "跑步", "五公里", 4);
    }

    // Load comes before Activate. Blocks, activities and plans must be in the folder, or be broken
    // on purpose, before this call.
    std::unique_ptr<FormMRJH> Open(const QDate& mainDate = kDay) {
        auto w = std::make_unique<FormMRJH>(mainDate);
        w->Load();
        w->Activate();
        return w;
    }

    // Columns 1 to 3 are activity, requirement and grade; column 0 holds the time block and is
    // left out.
    QStringList Row(FormMRJH& w, int r) {
        return {w.Cell1->GetCellText(1, r), w.Cell1->GetCellText(2, r),
                w.Cell1->GetCellText(3, r)};
    }

    // The text colour covers the three plan columns as a whole, and the background is expected to
    // stay white whatever the activity is.
    void ExpectColours(FormMRJH& w, int r, ui::ColorRef text) {
        for (int c = 1; c <= 3; ++c) {
            EXPECT_EQ(w.Cell1->CellTextColor(c, r), text) << "row " << r << " col " << c;
            EXPECT_EQ(w.Cell1->CellBackColor(c, r), kWhite) << "row " << r << " col " << c;
        }
    }

    // Within a slot the rowid keeps the order of insertion, so the plan the grid shows comes
    // before the hidden second one.
    QStringList Plans(const QDate& day) {
        return pf.Column(
            "SELECT SJKH || '|' || HDMC || '|' || HDYQ || '|' || ZYDJ FROM JH WHERE RQ = ? "
            "ORDER BY SJKH, rowid",
            {day});
    }

    // The windows are locals of the test bodies, so they are gone before these members are
    // destroyed.
    ProgramFolder pf;
    MessageRecorder msgs;
};

TEST_F(DailyPlanTest, LoadShowsBlocksListAndEachSlotsFirstPlanColoured) {
    auto w = Open();
    EXPECT_EQ(w->DTP1->Value(), kDay);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("每日活动计划  2024年5月6日 星期一"));
    EXPECT_EQ(w->Lxq->text(), QStringLiteral("星期一"));

    ASSERT_EQ(w->Cell1->Rows(), 3);
    EXPECT_EQ(w->Cell1->Cols(), 4);
    EXPECT_EQ(w->Cell1->GetCellText(0, -1), QStringLiteral("时间"));
    EXPECT_EQ(w->Cell1->GetCellText(3, -1), QStringLiteral("等级"));
    // The carriage return splits the cell into the time span and the block's name.
    EXPECT_EQ(w->Cell1->GetCellText(0, 0), QStringLiteral("08:00-10:00\r上午"));
    // The tag carries the block's number, which ties a grid row to its slot in the plans. The
    // blocks were added as 3, 1, 2; the rows follow their start times.
    EXPECT_EQ(w->Cell1->GetCellTag(0, 0), "1");
    EXPECT_EQ(w->Cell1->GetCellTag(0, 1), "2");
    EXPECT_EQ(w->Cell1->GetCellTag(0, 2), "3");
    // The time column is locked against editing, the plan columns are not.
    EXPECT_TRUE(w->Cell1->CellLocked(0, 1));
    EXPECT_FALSE(w->Cell1->CellLocked(2, 1));
    EXPECT_EQ(w->Cell1->ColWidth(0), 140);
    EXPECT_EQ(w->Cell1->CurrentRow(), 0);

    // Only activities not done, in number order, the first selected.
    ASSERT_EQ(w->List1->count(), 2);
    EXPECT_EQ(w->List1->item(0)->text(), QStringLiteral("读书"));
    EXPECT_EQ(w->List1->item(1)->text(), QStringLiteral("跑步"));
    EXPECT_EQ(w->List1->currentRow(), 0);

    EXPECT_EQ(Row(*w, 0), QStringList({"读书", "第一章", "3"}));
    ExpectColours(*w, 0, kBlue);
    // The first plan of the doubled slot; its activity is done, so black.
    EXPECT_EQ(Row(*w, 1), QStringList({"旧项目", "收尾", "2"}));
    ExpectColours(*w, 1, kBlack);
    EXPECT_EQ(Row(*w, 2), QStringList({"", "", ""}));
    ExpectColours(*w, 2, kBlack);
    EXPECT_EQ(msgs.Count(), 0);
}

TEST_F(DailyPlanTest, DoubleClickPutsActivityIntoCurrentRowOnly) {
    auto w = Open();
    w->Cell1->SetCellText(2, 2, "已有要求");
    w->Cell1->SetCellText(3, 2, "5");
    w->Cell1->SetCurrentCell(1, 2);
    w->List1->setCurrentRow(1);
    w->List1_DblClick();
    // The double-click replaces the activity alone; the requirement and the grade already typed in
    // the row stay.
    EXPECT_EQ(Row(*w, 2), QStringList({"跑步", "已有要求", "5"}));
    ExpectColours(*w, 2, kGreen);
    EXPECT_EQ(w->Cell1->CurrentRow(), 2);
    // The current cell moves on from the activity to the requirement in the same row.
    EXPECT_EQ(w->Cell1->CurrentCol(), 2);
    EXPECT_EQ(Row(*w, 0), QStringList({"读书", "第一章", "3"}));
    EXPECT_EQ(Plans(kDay).size(), 3);  // nothing written before 保存
}

TEST_F(DailyPlanTest, SaveAddsEditsAndDeletesBySlot) {
    auto w = Open();
    // Row 2: a new plan by double-click.
    w->Cell1->SetCurrentCell(0, 2);
    w->List1->setCurrentRow(1);
    w->List1_DblClick();
    w->Cell1->SetCellText(2, 2, "三公里");
    // The grade is cut to its leading number on saving, so "2级" is stored as 2.
    w->Cell1->SetCellText(3, 2, "2级");
    // Row 0: an edit of the stored plan.
    w->Cell1->SetCellText(2, 0, "第二章");
    // Row 1: the emptied activity deletes both plans of the slot.
    w->Cell1->SetCellText(1, 1, "");

    w->cmdSV_Click();
    EXPECT_EQ(msgs.Texts(), QStringList({kSaved}));
    // Slot 1 has its requirement changed, slot 2 has lost both plans, the hidden one included, and
    // slot 3 is new.
    EXPECT_EQ(Plans(kDay), QStringList({"1|读书|第二章|3", "3|跑步|三公里|2"}));
    EXPECT_EQ(Plans(kDay.addDays(1)), QStringList({"3|跑步|五公里|4"}));
    // The new row's date is a date, without time of day.
    EXPECT_EQ(pf.Column("SELECT RQ FROM JH WHERE HDYQ = '三公里'"),
              QStringList({"2024-05-06"}));
    // Grid and colours stay as they were.
    EXPECT_EQ(Row(*w, 1), QStringList({"", "收尾", "2"}));
    ExpectColours(*w, 2, kGreen);
}

TEST_F(DailyPlanTest, DoneActivityIsWrittenBackUnchanged) {
    auto w = Open();
    w->cmdSV_Click();
    EXPECT_EQ(msgs.Last(), kSaved);
    // The second plan of slot 2 is not in the grid, yet saving must neither delete it nor
    // overwrite it with the row's texts.
    EXPECT_EQ(Plans(kDay), QStringList({"1|读书|第一章|3", "2|旧项目|收尾|2", "2|跑步|第二个|1"}));
}

TEST_F(DailyPlanTest, RowWithOnlyRequirementDeletesSlotAndStoresNothing) {
    auto w = Open(kDay.addDays(1));
    ASSERT_EQ(Row(*w, 2), QStringList({"跑步", "五公里", "4"}));
    // An empty activity is what marks a row as having no plan, so the stored plan of slot 3 goes
    // although its requirement and grade are still filled in.
    w->Cell1->SetCellText(1, 2, "");
    w->Cell1->SetCellText(3, 0, "9");  // grade alone in an empty row
    w->cmdSV_Click();
    EXPECT_EQ(msgs.Last(), kSaved);
    EXPECT_TRUE(Plans(kDay.addDays(1)).isEmpty());
}

// One grade as typed, as the whole number stored for it, and as the text shown after the day is
// loaded again.
struct GradeCase {
    const char* typed;
    int stored;
    const char* shown;
};
// GoogleTest finds this overload by the argument's type and uses it to print the parameter
// readably.
void PrintTo(const GradeCase& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

class DailyPlanGradeTest : public DailyPlanTest,
                           public ::testing::WithParamInterface<GradeCase> {};

TEST_P(DailyPlanGradeTest, GradeStoresLeadingValueAsWholeNumber) {
    // No plans are seeded for this day, so the query below finds the one row that the test saves.
    auto w = Open(kDay.addDays(2));
    // Without an activity the row would not be stored at all, and there would be no grade to
    // check.
    w->Cell1->SetCellText(1, 0, "读书");
    w->Cell1->SetCellText(3, 0, QString::fromUtf8(GetParam().typed));
    w->cmdSV_Click();
    EXPECT_EQ(pf.Column("SELECT ZYDJ FROM JH WHERE RQ = ?", {kDay.addDays(2)}),
              QStringList({QString::number(GetParam().stored)}));
    // Loads the day again, so the cell shows the stored number and not the typed text.
    w->cmdOP_Click();
    EXPECT_EQ(w->Cell1->GetCellText(3, 0), QString::fromUtf8(GetParam().shown));
}

// Halves go to the even neighbour: 2.5 gives 2 but 3.5 gives 4. Text after the number is ignored,
// a leading blank is skipped, and an empty or non-numeric grade counts as 0.
INSTANTIATE_TEST_SUITE_P(Grades, DailyPlanGradeTest,
                         ::testing::Values(GradeCase{"2.5", 2, "2"}, GradeCase{"3.5", 4, "4"},
                                           GradeCase{"3天", 3, "3"}, GradeCase{"", 0, "0"},
                                           GradeCase{"优", 0, "0"}, GradeCase{" 7", 7, "7"}));

TEST_F(DailyPlanTest, NavigationReloadsAndDropsEdits) {
    auto w = Open();
    EXPECT_EQ(w->Command3->text(), "<<");
    EXPECT_EQ(w->Command3->toolTip(), QStringLiteral("上一周"));
    EXPECT_EQ(w->Command1->toolTip(), QStringLiteral("前一天"));
    EXPECT_EQ(w->Command2->toolTip(), QStringLiteral("后一天"));
    EXPECT_EQ(w->Command4->toolTip(), QStringLiteral("下一周"));

    // This edit is never saved, and changing the day must drop it without a question or a message.
    w->Cell1->SetCellText(2, 0, "未保存");
    w->Command2->click();  // +1: row 0 had a blue plan and now has none
    EXPECT_EQ(w->DTP1->Value(), kDay.addDays(1));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("每日活动计划  2024年5月7日 星期二"));
    EXPECT_EQ(Row(*w, 0), QStringList({"", "", ""}));
    // The blue of the previous day's plan must be reset as well as the text, or an empty row would
    // keep a wrong colour for what is typed next.
    ExpectColours(*w, 0, kBlack);
    EXPECT_EQ(Row(*w, 2), QStringList({"跑步", "五公里", "4"}));
    ExpectColours(*w, 2, kGreen);

    w->Command1->click();  // back: the stored plans, not the edit
    EXPECT_EQ(Row(*w, 0), QStringList({"读书", "第一章", "3"}));

    w->Command4->click();
    EXPECT_EQ(w->DTP1->Value(), kDay.addDays(7));
    w->Command3->click();
    EXPECT_EQ(w->DTP1->Value(), kDay);

    // Setting the date from code reloads like the buttons do, without a separate call.
    w->DTP1->SetValue(kDay.addDays(1));  // the picker reloads too
    EXPECT_EQ(Row(*w, 2), QStringList({"跑步", "五公里", "4"}));
    EXPECT_EQ(w->Lxq->text(), QStringLiteral("星期二"));
    EXPECT_EQ(msgs.Count(), 0);
    EXPECT_EQ(Plans(kDay).size(), 3);
}

TEST_F(DailyPlanTest, SaveIsRefusedAfterLoadFailedPartWay) {
    // Row 0 of the next day cannot be shown: rows 1 and 2 would keep this day's texts.
    pf.Exec("INSERT INTO JH (RQ, SJKH, HDMC, HDYQ, ZYDJ) VALUES (?, '1', NULL, '', 0)",
            {kDay.addDays(1)});
    auto w = Open();
    w->Command2->click();
    ASSERT_EQ(msgs.Count(), 1);  // the load's failure
    // The grid now shows the old day's plan under the new date. Saving in this state would write
    // the plans of one day into another.
    EXPECT_EQ(Row(*w, 1), QStringList({"旧项目", "收尾", "2"}));

    w->cmdSV->click();
    EXPECT_EQ(msgs.Last(), kRefused);
    // The two rows are the one with the missing name and the seeded 跑步; the refused save has
    // touched neither.
    EXPECT_EQ(pf.Column("SELECT count(*) FROM JH WHERE RQ = ?", {kDay.addDays(1)}),
              QStringList({"2"}));

    // A load that succeeds allows saving again.
    w->Command1->click();
    msgs.Clear();
    w->cmdSV->click();
    EXPECT_EQ(msgs.Texts(), QStringList({kSaved}));
}

// The day is saved whole or not at all; the grid keeps the texts for a corrected save.
TEST_F(DailyPlanTest, SaveFailingAtARowLeavesTheDayAsItWasAndKeepsTheGrid) {
    auto w = Open();
    const QStringList before = Plans(kDay);
    const QString tooWide(51, QChar(u'长'));  // wider than the name field
    // Row 0 is a valid edit that comes before the failing row 1, and row 2 a valid new plan after
    // it. Neither may reach the table.
    w->Cell1->SetCellText(2, 0, "第二章");
    w->Cell1->SetCellText(1, 1, tooWide);
    w->Cell1->SetCellText(1, 2, "读书");
    w->cmdSV->click();
    ASSERT_EQ(msgs.Count(), 1);
    EXPECT_NE(msgs.Last(), kSaved);
    EXPECT_EQ(Plans(kDay), before);
    EXPECT_EQ(Row(*w, 0), QStringList({"读书", "第二章", "3"}));
    EXPECT_EQ(w->Cell1->GetCellText(1, 1), tooWide);

    w->Cell1->SetCellText(1, 1, "跑步");
    msgs.Clear();
    w->cmdSV->click();
    EXPECT_EQ(msgs.Texts(), QStringList({kSaved}));
    // Correcting the one cell is enough, as the other edits were kept in the grid. In slot 2 the
    // shown plan is changed and the second stays; slot 3 is new, its blank grade stored as 0.
    EXPECT_EQ(Plans(kDay), QStringList({"1|读书|第二章|3", "2|跑步|收尾|2", "2|跑步|第二个|1",
                                        "3|读书||0"}));
}

TEST_F(DailyPlanTest, ActivationFailureSkipsTheLaterSteps) {
    // Without the blocks table the activation fails at its first step, the rows.
    pf.Exec("DROP TABLE SJ");
    auto w = Open();
    // A single message shows that the later steps were skipped and did not fail one by one.
    ASSERT_EQ(msgs.Count(), 1);
    EXPECT_EQ(w->List1->count(), 0);  // the list comes after the rows
    EXPECT_EQ(w->Cell1->Rows(), 50);  // as set up; no plans loaded into them
    EXPECT_EQ(w->Cell1->GetCellText(1, 0), "");
}

// Another program may store full dates and times in the blocks: their times of day count.
TEST(DailyPlanForeignBlocks, FullDatesShowTheirTimeOfDayInStartOrder) {
    ProgramFolder pf;
    MessageRecorder msgs;
    const QString insert = QStringLiteral("INSERT INTO SJ (SJ0, SJ1, SJKH, SJKM) VALUES (?, ?, ?, ?)");
    pf.Exec(insert, {"2024-05-06 14:00:00", "2024-05-06 16:00:00", "3", "下午"});
    // The date is later than the other block's, but 08:00 is before 14:00, so this row must come
    // first. The end has no time of day and is shown as 00:00.
    pf.Exec(insert, {"2030-01-01 08:00:00", "2030-01-01", "1", "上午"});
    FormMRJH w(kDay);
    w.Load();
    w.Activate();
    EXPECT_EQ(msgs.Count(), 0) << msgs.Last().toStdString();
    ASSERT_EQ(w.Cell1->Rows(), 2);
    EXPECT_EQ(w.Cell1->GetCellText(0, 0), QStringLiteral("08:00-00:00\r上午"));
    EXPECT_EQ(w.Cell1->GetCellText(0, 1), QStringLiteral("14:00-16:00\r下午"));
}

TEST(DailyPlanEmpty, NoBlocksNoRowsAndSaveWritesNothing) {
    ProgramFolder pf;
    MessageRecorder msgs;
    pf.AddActivity("A01", "读书", "2-学习", 0, kBlue);
    pf.AddPlan(kDay, "1", "读书");
    FormMRJH w(kDay);
    w.Load();
    w.Activate();
    EXPECT_EQ(w.Cell1->Rows(), 0);
    EXPECT_EQ(w.List1->count(), 1);
    w.List1_DblClick();  // no current row: nothing happens
    w.cmdSV_Click();
    // A save with no rows still reports success, and the stored plan, whose slot has no block, is
    // left in place.
    EXPECT_EQ(msgs.Texts(), QStringList({kSaved}));
    EXPECT_EQ(pf.Count("JH"), 1);
}

TEST(DailyPlanEmpty, DoubleClickOnEmptyListDoesNothing) {
    ProgramFolder pf;
    MessageRecorder msgs;
    pf.AddBlock("1", "上午", "08:00", "10:00");
    // The activity is marked done, which keeps it out of the list. The grid does have a row, so
    // here it is the empty list that makes the double-click do nothing.
    pf.AddActivity("A01", "读书", "2-学习", 1, kBlue);
    FormMRJH w(kDay);
    w.Load();
    w.Activate();
    ASSERT_EQ(w.List1->count(), 0);
    w.List1_DblClick();
    EXPECT_EQ(w.Cell1->GetCellText(1, 0), "");
    EXPECT_EQ(msgs.Count(), 0);
}

}  // namespace
