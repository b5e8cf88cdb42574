// The project plan window driven through its handlers: open, day text, placing, save, delete, keys.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

#include "components/grid.h"
#include "planning/project_plan_window.h"
#include "appstate/app_state.h"
#include "support/test_support.h"

namespace {

using testing_support::MessageRecorder;
using testing_support::ProgramFolder;

const QDate kTue(2007, 5, 22);  // a Tuesday
// The plain success message of a save. Tests compare the whole message list with it, so an extra
// warning fails them as well.
const QString kSaved = QStringLiteral("保存完毕!");

class ProjectPlanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Out of start order: the list follows the starts.
        pf.AddBlock("10", QStringLiteral("下午"), "14:00", "16:00");
        // Start order differs from both insertion order and number order: 08:00 is block 1, 12:00
        // is block 2 and 14:00 is block 10. A list sorted by anything but the start time or the
        // number as a value would show up.
        pf.AddBlock("1", QStringLiteral("上午"), "08:00", "10:00");
        pf.AddBlock("2", QStringLiteral("中午"), "12:00", "13:00");
        // Stored before A01 so that the activity list has to sort by number and cannot rely on
        // insertion order.
        pf.AddActivity("A02", QStringLiteral("跑步"), QStringLiteral("3-运动"), 0, 0xff00);
        pf.AddActivity("A01", QStringLiteral("读书"), QStringLiteral("2-学习"), 0, 0xff0000);
        // The 1 marks the activity as done. It has the lowest number, so it would head the list if
        // the window did not filter it out.
        pf.AddActivity("A00", QStringLiteral("旧项目"), QStringLiteral("1-工作"), 1, 0xff);
        // The first two plans share a date and differ in block, which makes the order within one
        // day visible. The third lies a day earlier but is stored later, and the fourth belongs to
        // another activity on the same date.
        pf.AddPlan(kTue, "2", QStringLiteral("读书"), QStringLiteral("第二章"), 3);
        pf.AddPlan(kTue, "10", QStringLiteral("读书"), QStringLiteral("第三章"), 4);
        pf.AddPlan(kTue.addDays(-1), "1", QStringLiteral("读书"), QStringLiteral("第一章"), 2);
        pf.AddPlan(kTue, "1", QStringLiteral("跑步"), QStringLiteral("五公里"), 1);
    }

    // Load and then Activate, the order in which these tests bring a form up. The database has to
    // be filled before this call for the first activity to be seen on opening.
    std::unique_ptr<FormXMJH> Open() {
        auto w = std::make_unique<FormXMJH>();
        w->Load();
        w->Activate();
        return w;
    }

    // Flattens a grid row into six strings: the texts of columns 0 to 4 and then, at index 5, the
    // block number kept as the tag of column 1. Comparing the list checks what is shown and what a
    // save will use together.
    static QStringList Row(FormXMJH& w, int r) {
        QStringList out;
        for (int c = 0; c < 5; ++c) out << w.Cell1->GetCellText(c, r);
        out << w.Cell1->GetCellTag(1, r);
        return out;
    }

    // Reads the stored plans and not the grid, so it tells saved from merely displayed. Block
    // numbers sort as text, and a change in any of the four joined fields changes the result.
    QStringList Plans(const QString& activity) {
        return pf.Column(
            "SELECT RQ || '|' || SJKH || '|' || HDYQ || '|' || ZYDJ FROM JH WHERE HDMC = ? "
            "ORDER BY RQ, SJKH",
            {activity});
    }

    ProgramFolder pf;
    MessageRecorder msgs;
};

TEST_F(ProjectPlanTest, LoadListsBothAndOpensFirstActivityByDateThenBlockText) {
    auto w = Open();
    ASSERT_EQ(w->List1->count(), 2);  // not done, by number
    EXPECT_EQ(w->List1->item(0)->text(), QStringLiteral("读书"));
    EXPECT_EQ(w->List1->item(1)->text(), QStringLiteral("跑步"));
    EXPECT_EQ(w->List1->currentRow(), 0);
    ASSERT_EQ(w->List2->count(), 3);
    EXPECT_EQ(w->List2->item(0)->text(), QStringLiteral("08:00-10:00 上午"));
    EXPECT_EQ(w->List2->item(2)->text(), QStringLiteral("14:00-16:00 下午"));
    EXPECT_EQ(w->List2->currentRow(), 0);

    EXPECT_EQ(w->Text2->text(), QStringLiteral("读书"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("项目活动计划  读书"));
    EXPECT_EQ(w->Cell1->Cols(), 5);
    // Row -1 addresses the column headings.
    EXPECT_EQ(w->Cell1->GetCellText(0, -1), QStringLiteral("日期"));
    EXPECT_EQ(w->Cell1->GetCellText(4, -1), QStringLiteral("等级"));
    EXPECT_EQ(w->Cell1->ColWidth(2), 150);
    // Three plans, then 20 empty rows; on one date block "10" sorts before "2".
    ASSERT_EQ(w->Cell1->Rows(), 23);
    // The carriage return splits a cell into two lines. The plan of the 21st comes first although
    // it was stored after those of the 22nd.
    EXPECT_EQ(Row(*w, 0), QStringList({QStringLiteral("2007-05-21\r星期一"),
                                       QStringLiteral("08:00-10:00\r上午"), QStringLiteral("读书"),
                                       QStringLiteral("第一章"), "2", "1"}));
    EXPECT_EQ(Row(*w, 1)[5], "10");
    EXPECT_EQ(Row(*w, 2), QStringList({QStringLiteral("2007-05-22\r星期二"),
                                       QStringLiteral("12:00-13:00\r中午"), QStringLiteral("读书"),
                                       QStringLiteral("第二章"), "3", "2"}));
    // The requirement column has cell type 1.
    EXPECT_EQ(w->Cell1->CellType(3, 0), 1);
    EXPECT_EQ(Row(*w, 3), QStringList({"", "", "", "", "", ""}));
    EXPECT_EQ(w->Cell1->CurrentRow(), 0);
    EXPECT_EQ(msgs.Count(), 0);
}

TEST_F(ProjectPlanTest, SelectingAnEntryOpensItAndClearingTheListDoesNotFail) {
    auto w = Open();
    // An unsaved edit in row 0. Selecting another activity reloads the grid and has to replace it
    // without asking.
    w->Cell1->SetCellText(3, 0, QStringLiteral("未保存"));
    w->List1->setCurrentRow(1);  // as the main window does
    EXPECT_EQ(w->Text2->text(), QStringLiteral("跑步"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("项目活动计划  跑步"));
    // One plan of 跑步 and 20 empty rows.
    EXPECT_EQ(w->Cell1->Rows(), 21);
    EXPECT_EQ(w->Cell1->GetCellText(3, 0), QStringLiteral("五公里"));

    // Clearing the list raises a selection change with no row behind it. The window has to ignore
    // it and keep the open activity instead of reading an entry that is gone.
    w->List1->clear();  // reports row -1
    EXPECT_EQ(w->Text2->text(), QStringLiteral("跑步"));
    EXPECT_EQ(w->Cell1->Rows(), 21);
    EXPECT_EQ(msgs.Count(), 0);
}

TEST_F(ProjectPlanTest, NoActivityLeftOpensNothing) {
    // Marks each activity as done, so the list is empty and there is nothing to open.
    pf.Exec("UPDATE HD SET SFWC = 1");
    auto w = Open();
    EXPECT_EQ(w->List1->count(), 0);
    EXPECT_EQ(w->Text2->text(), QString());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("项目活动计划"));
    // The 20 empty rows are there even without plans, so the grid can still be filled in by hand.
    EXPECT_EQ(w->Cell1->Rows(), 20);
    EXPECT_EQ(w->Cell1->GetCellText(0, 0), QString());
}

TEST_F(ProjectPlanTest, PlanOfDeletedBlockWarnsLoadsAndIsSavedBack) {
    // No block 9 is defined, as happens when a block is deleted while plans still refer to it.
    pf.AddPlan(kTue.addDays(1), "9", QStringLiteral("读书"), QStringLiteral("孤立"), 5);
    auto w = Open();
    EXPECT_EQ(msgs.Texts(ui::MessageKind::Exclamation),
              QStringList({QStringLiteral("时间块编号:9在时间划分中没有找到!")}));
    ASSERT_EQ(w->Cell1->Rows(), 24);
    // The block's text is empty because there is nothing to look up, but the tag still holds "9".
    // The save writes the tag, so the plan survives unchanged.
    EXPECT_EQ(Row(*w, 3), QStringList({QStringLiteral("2007-05-23\r星期三"), "",
                                       QStringLiteral("读书"), QStringLiteral("孤立"), "5", "9"}));
    // Taken before the save and compared after it: a save that skipped the unknown block would
    // lose a plan the user never touched.
    const QStringList before = Plans(QStringLiteral("读书"));
    msgs.Clear();
    w->cmdSV_Click();
    EXPECT_EQ(msgs.Texts(), QStringList({kSaved}));
    EXPECT_EQ(Plans(QStringLiteral("读书")), before);

    // The day text shows the bare number on the block line.
    w->DTP1->SetValue(kTue.addDays(1));
    EXPECT_EQ(w->Text3->toPlainText(), QStringLiteral("2007-05-23 星期三\n\n9\n  读书\n"));
}

TEST_F(ProjectPlanTest, DayTextListsEveryActivitysPlansOfThePickedDate) {
    auto w = Open();
    EXPECT_EQ(w->DTP1->Value(), QDate::currentDate());
    w->DTP1->SetValue(kTue);
    EXPECT_EQ(w->Lxq->text(), QStringLiteral("星期二"));
    // The text covers the plans of both activities on that day, each under its block line. It does
    // not follow the start times: 12:00 and 14:00 come before 08:00 here.
    EXPECT_EQ(w->Text3->toPlainText(),
              QStringLiteral("2007-05-22 星期二\n\n12:00-13:00 中午\n  读书\n14:00-16:00 下午\n  读书\n"
                             "08:00-10:00 上午\n  跑步\n"));
    w->Command1_Click();  // 1 day back: one plan
    EXPECT_EQ(w->Text3->toPlainText(), QStringLiteral("2007-05-21 星期一\n\n08:00-10:00 上午\n  读书\n"));
    w->Command4_Click();  // +7
    EXPECT_EQ(w->DTP1->Value(), QDate(2007, 5, 28));
    // A day without plans still gets its heading and blank line.
    EXPECT_EQ(w->Text3->toPlainText(), QStringLiteral("2007-05-28 星期一\n\n"));
    // From 28 May one week back and one day forward, which is 21 and then 22 May, so the four
    // buttons together return to the start.
    w->Command3_Click();
    w->Command2_Click();
    EXPECT_EQ(w->DTP1->Value(), kTue);
    EXPECT_EQ(w->Command3->toolTip(), QStringLiteral("上一周"));
    EXPECT_EQ(w->Command4->toolTip(), QStringLiteral("下一周"));
    EXPECT_EQ(w->Cell1->Rows(), 23);  // a date change leaves the grid alone
}

TEST_F(ProjectPlanTest, PlacingRefusesAnySlotThatHoldsAPlan) {
    auto w = Open();
    w->DTP1->SetValue(kTue);
    // Row 5 lies below the three loaded plans and is empty, so anything written by a refused
    // placing would be noticed.
    w->Cell1->SetCurrentCell(0, 5);
    const QStringList before = Row(*w, 5);
    // Held by another activity, then by the project itself.
    for (int block : {0, 1}) {
        msgs.Clear();
        w->List2->setCurrentRow(block);
        w->List2_DblClick();
        EXPECT_EQ(msgs.Texts(), QStringList({QStringLiteral(" 当前时间已经排为") +
                                             (block == 0 ? QStringLiteral("跑步") : QStringLiteral("读书"))}));
        EXPECT_EQ(Row(*w, 5), before);
    }
}

TEST_F(ProjectPlanTest, PlacingAFreeSlotFillsTheCurrentRowAndKeepsRequirementAndGrade) {
    auto w = Open();
    // No plan exists on 23 May, so each block of that day is free.
    w->DTP1->SetValue(kTue.addDays(1));
    w->Cell1->SetCellText(3, 5, QStringLiteral("旧要求"));
    // Another activity's name is put in on purpose: placing has to overwrite it with the open
    // project, while the requirement typed into column 3 stays.
    w->Cell1->SetCellText(2, 5, QStringLiteral("别的"));
    w->Cell1->SetCurrentCell(0, 5);
    w->List2->setCurrentRow(1);
    w->List2_DblClick();
    EXPECT_EQ(msgs.Count(), 0);
    EXPECT_EQ(Row(*w, 5), QStringList({QStringLiteral("2007-05-23\r星期三"),
                                       QStringLiteral("12:00-13:00\r中午"), QStringLiteral("读书"),
                                       QStringLiteral("旧要求"), "", "2"}));
    EXPECT_EQ(w->Cell1->CurrentRow(), 5);
    // The cursor lands on the requirement column, ready for typing, in the row that was just
    // filled.
    EXPECT_EQ(w->Cell1->CurrentCol(), 3);
    // Placing changes the grid alone; the store still has the three plans it started with.
    EXPECT_EQ(Plans(QStringLiteral("读书")).size(), 3);  // nothing saved
}

// Saving makes the store match those grid rows that carry the project's exact name, a date and a
// block. The rows below cover the ways in which a row can fail to count, and the final list shows
// that just three plans are left.
TEST_F(ProjectPlanTest, SaveReplacesTheProjectsPlansByItsRows) {
    auto w = Open();
    w->DTP1->SetValue(kTue.addDays(1));
    // Two rows placed on the same free slot: one plan, the lower row's texts.
    for (int r : {3, 4}) {
        w->Cell1->SetCurrentCell(0, r);
        w->List2->setCurrentRow(0);
        w->List2_DblClick();
    }
    w->Cell1->SetCellText(3, 3, QStringLiteral("上"));
    w->Cell1->SetCellText(4, 3, "1");
    w->Cell1->SetCellText(3, 4, QStringLiteral("下"));
    // The grade is read as a leading number and rounded: "3.5分" is stored as 4. Row 4 lies below
    // row 3 on the same slot, so its text and grade win.
    w->Cell1->SetCellText(4, 4, QStringLiteral("3.5分"));
    // A row dropped from the grid, a row of another activity and a row without a block.
    w->Cell1->SetCellText(2, 1, QString());
    // Row 5 names 跑步 and uses that activity's own slot with a changed text. The changed text must
    // not reach the store, because this save covers 读书 alone.
    w->Cell1->SetCellText(0, 5, QStringLiteral("2007-05-22\r星期二"));
    w->Cell1->SetCellTag(1, 5, "1");
    w->Cell1->SetCellText(2, 5, QStringLiteral("跑步"));
    w->Cell1->SetCellText(3, 5, QStringLiteral("改过"));
    w->Cell1->SetCellText(0, 6, QStringLiteral("2007-05-30"));
    // Row 6 has a date and the project's name but no block tag, so it cannot become a plan.
    w->Cell1->SetCellText(2, 6, QStringLiteral("读书"));
    // A grade that begins with no number; a name that differs in letter case.
    w->Cell1->SetCellText(4, 2, QStringLiteral("优"));
    w->Cell1->SetCellText(0, 7, QStringLiteral("2007-05-30"));
    w->Cell1->SetCellTag(1, 7, "2");
    // The name has a trailing space. It is compared exactly, so this row does not belong to 读书 and
    // adds no plan on 30 May.
    w->Cell1->SetCellText(2, 7, QStringLiteral("读书 "));

    msgs.Clear();
    w->cmdSV_Click();
    EXPECT_EQ(msgs.Texts(), QStringList({kSaved}));
    EXPECT_EQ(Plans(QStringLiteral("读书")),
              QStringList({QStringLiteral("2007-05-21|1|第一章|2"), QStringLiteral("2007-05-22|2|第二章|0"),
                           QStringLiteral("2007-05-23|1|下|4")}));
    EXPECT_EQ(Plans(QStringLiteral("跑步")), QStringList({QStringLiteral("2007-05-22|1|五公里|1")}));
    // The cell cleared above is still empty, so the user's view stays as it was edited.
    EXPECT_EQ(w->Cell1->GetCellText(2, 1), QString());  // the grid is not reloaded
}

TEST_F(ProjectPlanTest, SaveSkipsASlotAnotherActivityHoldsWithItsMessage) {
    auto w = Open();
    // Row 1 moved onto 跑步's slot; the rows around it are saved.
    w->Cell1->SetCellTag(1, 1, "1");
    w->cmdSV_Click();
    // One message for the skipped row, with its date, and then the usual success message: a
    // conflict does not stop the save.
    EXPECT_EQ(msgs.Texts(),
              QStringList({QStringLiteral("2007-05-22 当前时间已经排为跑步"), kSaved}));
    // Block 10 is gone as well. The old plans are replaced as a whole, so a row that is skipped
    // keeps neither its new slot nor its former one.
    EXPECT_EQ(Plans(QStringLiteral("读书")),
              QStringList({QStringLiteral("2007-05-21|1|第一章|2"), QStringLiteral("2007-05-22|2|第二章|3")}));
    EXPECT_EQ(Plans(QStringLiteral("跑步")), QStringList({QStringLiteral("2007-05-22|1|五公里|1")}));
}

TEST_F(ProjectPlanTest, SaveThatFailsLeavesThePlansAsTheyWere) {
    auto w = Open();
    const QStringList before = Plans(QStringLiteral("读书"));
    // A valid edit in the first row. If the save were not undone as a whole, this text would
    // remain in the store.
    w->Cell1->SetCellText(3, 0, QStringLiteral("改了"));
    // The last row fails after the earlier rows were written.
    w->Cell1->SetCellText(0, 10, QStringLiteral("2007-13-45"));
    w->Cell1->SetCellTag(1, 10, "1");
    w->Cell1->SetCellText(2, 10, QStringLiteral("读书"));
    msgs.Clear();
    // The click goes through the button's guard, which turns the failure into a message. Calling
    // cmdSV_Click directly would not exercise that path.
    w->cmdSV->click();  // guarded: the failure's description
    ASSERT_EQ(msgs.Count(), 1);
    EXPECT_NE(msgs.Last(), kSaved);
    EXPECT_FALSE(msgs.Last().isEmpty());
    // Neither the removal of the old plans nor the rows already written may remain after the
    // failure.
    EXPECT_EQ(Plans(QStringLiteral("读书")), before);
    // The count over the whole table shows that no row was left under another name or lost from
    // 跑步.
    EXPECT_EQ(pf.Count("JH"), 4);
}

TEST_F(ProjectPlanTest, DeleteAsksAndOnlyYesRemovesTheProjectsPlans) {
    auto w = Open();
    const QString question = QStringLiteral("请认是否删除项目 读书 的全部计划 ?");
    // The answer has to be set before the click, because the question is asked inside the handler.
    msgs.AnswerNo();
    w->CmdDEL_Click();
    EXPECT_EQ(msgs.Texts(ui::MessageKind::YesNo), QStringList({question}));
    EXPECT_EQ(Plans(QStringLiteral("读书")).size(), 3);
    EXPECT_EQ(w->Cell1->Rows(), 23);

    msgs.Clear();
    msgs.AnswerYes();
    w->CmdDEL_Click();
    // The question is the sole message: a delete that went through is not reported separately.
    EXPECT_EQ(msgs.Texts(), QStringList({question}));
    EXPECT_TRUE(Plans(QStringLiteral("读书")).isEmpty());
    EXPECT_EQ(Plans(QStringLiteral("跑步")).size(), 1);
    // The grid is emptied to its 20 blank rows, while the title below shows that the project stays
    // open for new plans.
    EXPECT_EQ(w->Cell1->Rows(), 20);
    EXPECT_EQ(w->Cell1->GetCellText(0, 0), QString());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("项目活动计划  读书"));
}

// Names that differ only in letter case are two activities: opening, saving and deleting one
// never touches the other's plans.
TEST(ProjectPlanLetterCase, OpenSaveAndDeleteTouchOnlyTheExactName) {
    ProgramFolder pf;
    MessageRecorder msgs;
    pf.AddBlock("1", QStringLiteral("上午"), "08:00", "10:00");
    pf.AddBlock("2", QStringLiteral("中午"), "12:00", "13:00");
    pf.AddActivity("A01", "Run", QStringLiteral("3-运动"), 0, 0xff00);
    pf.AddActivity("A02", "run", QStringLiteral("3-运动"), 0, 0xff00);
    pf.AddPlan(kTue, "1", "Run", "big", 1);
    pf.AddPlan(kTue, "2", "run", "small", 2);
    pf.AddPlan(kTue.addDays(1), "1", "run", "small", 3);
    // The binary collation keeps "Run" and "run" apart in this check, so a mix-up in the window
    // cannot be hidden by a comparison that ignores case.
    auto plans = [&pf](const QString& name) {
        return pf.Column("SELECT RQ || '|' || SJKH || '|' || HDYQ FROM JH "
                         "WHERE HDMC = ? COLLATE BINARY ORDER BY RQ, SJKH",
                         {name});
    };
    // The state of the other activity before the window opens. It is the yardstick for the save
    // and for the delete.
    const QStringList small = plans("run");
    ASSERT_EQ(small.size(), 2);

    FormXMJH w;
    w.Load();
    w.Activate();
    ASSERT_EQ(w.Text2->text(), QStringLiteral("Run"));
    EXPECT_EQ(w.Cell1->Rows(), 21);  // Run's one plan, then 20 empty rows
    EXPECT_EQ(w.Cell1->GetCellText(3, 0), QStringLiteral("big"));
    w.cmdSV_Click();
    EXPECT_EQ(msgs.Texts(), QStringList({kSaved}));
    EXPECT_EQ(plans("Run"), QStringList({QStringLiteral("2007-05-22|1|big")}));
    // Saving replaces the project's old plans, so a match that ignored case would have wiped these
    // two.
    EXPECT_EQ(plans("run"), small);

    msgs.AnswerYes();
    w.CmdDEL_Click();
    EXPECT_TRUE(plans("Run").isEmpty());
    EXPECT_EQ(plans("run"), small);

    // Row 1 is A02. Its two plans and 20 empty rows give the 22 checked below, so loading keeps
    // the names apart as well.
    w.List1->setCurrentRow(1);  // "run" shows its own two plans
    EXPECT_EQ(w.Cell1->Rows(), 22);
}

// Another program may store full dates and times in the blocks: their times of day count.
TEST(ProjectPlanForeignBlocks, FullDatesShowTheirTimeOfDay) {
    ProgramFolder pf;
    MessageRecorder msgs;
    const QString insert = QStringLiteral("INSERT INTO SJ (SJ0, SJ1, SJKH, SJKM) VALUES (?, ?, ?, ?)");
    pf.Exec(insert, {"2024-05-06 14:00:00", "2024-05-06 16:00:00", "3", QStringLiteral("下午")});
    // The start has the later calendar date but the earlier hour, so it sorts first only if the
    // date is ignored. The end has no time at all and is shown as 00:00.
    pf.Exec(insert, {"2030-01-01 08:00:00", "2030-01-01", "1", QStringLiteral("上午")});
    pf.AddActivity("A01", QStringLiteral("读书"), QStringLiteral("2-学习"), 0, 0xff0000);
    // The plan refers to block 3, so the afternoon times appear in the grid and in the day text as
    // well as in the list.
    pf.AddPlan(kTue, "3", QStringLiteral("读书"));
    FormXMJH w;
    w.Load();
    w.Activate();
    w.DTP1->SetValue(kTue);
    // Dates inside the time fields must not raise a warning on loading; if one does, its text is
    // printed.
    EXPECT_EQ(msgs.Count(), 0) << msgs.Last().toStdString();
    ASSERT_EQ(w.List2->count(), 2);
    EXPECT_EQ(w.List2->item(0)->text(), QStringLiteral("08:00-00:00 上午"));
    EXPECT_EQ(w.List2->item(1)->text(), QStringLiteral("14:00-16:00 下午"));
    EXPECT_EQ(w.Cell1->GetCellText(1, 0), QStringLiteral("14:00-16:00\r下午"));
    EXPECT_EQ(w.Text3->toPlainText(),
              QStringLiteral("2007-05-22 星期二\n\n14:00-16:00 下午\n  读书\n"));
}

// A name typed into the project box is quoted by a short prefix; the delete takes the whole name.
TEST_F(ProjectPlanTest, DeleteQuestionQuotesALongTypedNameByItsPrefix) {
    auto w = Open();
    // 48 characters in two runs, so the place of the cut can be seen: the question shows the first
    // 40, that is 30 of one and 10 of the other, and then an ellipsis.
    const QString name = QString(30, u'长') + QString(18, u'名');  // the field takes 50
    pf.AddPlan(kTue.addDays(9), "1", name);
    // The box is changed without opening that project. The delete goes by the name in the box, not
    // by the plans shown in the grid.
    w->Text2->setText(name);
    msgs.AnswerYes();
    w->CmdDEL_Click();
    EXPECT_EQ(msgs.Texts(ui::MessageKind::YesNo),
              QStringList({QStringLiteral("请认是否删除项目 ") + QString(30, u'长') +
                           QString(10, u'名') + QChar(0x2026) + QStringLiteral(" 的全部计划 ?")}));
    // The shortening applies to the question only. Deleting by the shortened name would have
    // matched nothing and left this plan behind.
    EXPECT_TRUE(Plans(name).isEmpty());
    EXPECT_EQ(Plans(QStringLiteral("读书")).size(), 3);
}

TEST_F(ProjectPlanTest, ExportsAreNamedAfterTheProjectBox) {
    auto w = Open();
    // The open project is still 读书. The file name is built when the key arrives, so it has to
    // follow the box.
    w->Text2->setText(QStringLiteral("写作"));  // the box as it stands at the key
    int key = ui::VK_F7;
    emit w->Cell1->KeyDown(key);
    key = ui::VK_F8;
    emit w->Cell1->KeyDown(key);
    const QString html = pd::ExportDir() + QStringLiteral("写作 活动计划.HTM");
    const QString xls = pd::ExportDir() + QStringLiteral("写作 活动计划.xls");
    EXPECT_TRUE(QFile::exists(html));
    EXPECT_TRUE(QFile::exists(xls));
    EXPECT_EQ(msgs.Texts(ui::MessageKind::Plain),
              QStringList({html + QStringLiteral("已保存！"), xls + QStringLiteral("已保存！")}));

    // A name that holds a separator names no file: not even in a folder that exists.
    ASSERT_TRUE(QDir(pd::ProgramFolder()).mkdir(QStringLiteral("子")));
    // A backslash, a slash into a folder that exists and a step up to the parent. Each must be
    // refused without a file and without a message.
    for (const QString& name : {QStringLiteral("a\\b"), QStringLiteral("子/文件"),
                                QStringLiteral("../上级")}) {
        SCOPED_TRACE(name.toStdString());
        msgs.Clear();
        w->Text2->setText(name);
        for (int k : {ui::VK_F7, ui::VK_F8}) {
            key = k;
            emit w->Cell1->KeyDown(key);
        }
        EXPECT_EQ(msgs.Count(), 0);
        // Checks both extensions under the full path that would result if the name were simply
        // joined to the export folder.
        for (const char* ext : {".HTM", ".xls"})
            EXPECT_FALSE(QFile::exists(pd::ExportDir() + name + QStringLiteral(" 活动计划") + ext));
    }
}

TEST_F(ProjectPlanTest, LayoutTexts) {
    auto w = Open();
    EXPECT_EQ(w->cmdOP->text(), QStringLiteral("打  开(&O)"));
    EXPECT_EQ(w->CmdEND->text(), QStringLiteral("关  闭(&Q) "));
    EXPECT_EQ(w->Label2->text(), QStringLiteral("共       周"));
    // The boxes start with 8 weeks and 60 days, so the two append buttons work without any typing.
    EXPECT_EQ(w->Text1->text(), "8");
    EXPECT_EQ(w->Text4->text(), "60");
    EXPECT_EQ(w->CmdJH->text(), QStringLiteral("按周追加计划"));
    EXPECT_EQ(w->CmdDAY->text(), QStringLiteral("按天追加计划"));
    EXPECT_EQ(w->Label4->text(), QStringLiteral("(双击完成操作)"));
}

}  // namespace
