// One typical request end to end: a date header opens the daily plan, a plan is made and saved,
// and the week shows it once the daily plan has closed.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include "components/grid.h"
#include "components/text_forms.h"
#include "planning/daily_plan_window.h"
#include "support/test_support.h"
#include "weekview/main_window.h"

namespace {

using testing_support::MessageRecorder;
using testing_support::ModalScript;
using testing_support::ProgramFolder;

// Follows one plan through both windows: the header gives the date, the row gives the block, the
// double click gives the activity, and the save writes the row that the next rebuild of the week
// reads.
TEST(TypicalRequest, HeaderCellPlansTheDayAndTheWeekShowsIt) {
    ProgramFolder pf;
    MessageRecorder msgs;
    pf.AddBlock("1", "上午", "08:00", "11:30");
    pf.AddBlock("2", "下午", "14:00", "17:00");
    pf.AddActivity("A01", "读书", "2-学习", 0, ui::RGB(0, 0, 255));
    pf.AddActivity("A02", "跑步", "3-运动", 0, ui::RGB(0, 255, 0));

    const QDate first(2024, 5, 6);
    // Column 3 is the third day, so it stands two days after the first: 8 May.
    const QDate header = first.addDays(2);
    Form0 main;
    main.Load();
    main.D1->SetValue(first);
    main.Activate();
    ASSERT_FALSE(main.NeedRebuild);
    ASSERT_EQ(main.Cell1->GetCellTag(3, 0), ui::DateKey(header));
    // The tag holds the block number, and the saved row must carry this same "2".
    ASSERT_EQ(main.Cell1->GetCellTag(0, 2), "2");

    ModalScript script([&](ui::Form& form) {
        auto* plan = qobject_cast<FormMRJH*>(&form);
        ASSERT_NE(plan, nullptr);
        // The header's date, not the main window's.
        EXPECT_EQ(plan->DTP1->Value(), header);
        EXPECT_EQ(plan->windowTitle(), QStringLiteral("每日活动计划  2024年5月8日 星期三"));
        // The daily grid has one row per block and no header row, so row 1 there is block "2",
        // while the week shows it in row 2.
        ASSERT_EQ(plan->Cell1->Rows(), 2);
        ASSERT_EQ(plan->List1->count(), 2);

        // The double click writes into the current row, so the row has to be chosen first. The
        // cursor then moves on to column 2, ready for the text.
        plan->Cell1->SetCurrentCell(0, 1);
        plan->List1->setCurrentRow(1);
        // Selecting the entry is not enough; the signal is sent by hand in place of the mouse.
        emit plan->List1->itemDoubleClicked(plan->List1->item(1));
        EXPECT_EQ(plan->Cell1->GetCellText(1, 1), QStringLiteral("跑步"));
        EXPECT_EQ(plan->Cell1->CurrentCol(), 2);
        plan->Cell1->SetCellText(2, 1, "五公里");
        plan->Cell1->SetCellText(3, 1, "3");
        plan->cmdSV->click();
        EXPECT_EQ(msgs.Texts(), QStringList({QStringLiteral("保存完毕!")}));
        // Closes the window and so lets the activation of the header cell return.
        plan->CmdEND->click();
    });

    emit main.Cell1->CellActivated(3, 0);
    EXPECT_EQ(script.Classes(), QStringList({"FormMRJH"}));
    EXPECT_EQ(main.D1->Value(), first);
    // Checks the stored row before the view, so a wrong week can be told apart from a wrong save.
    EXPECT_EQ(pf.Column("SELECT RQ || '|' || SJKH || '|' || HDMC || '|' || HDYQ || '|' || ZYDJ "
                        "FROM JH"),
              QStringList({"2024-05-08|2|跑步|五公里|3"}));

    // The week changes only at the queued activation, which rebuilds it.
    EXPECT_TRUE(main.NeedRebuild);
    EXPECT_EQ(main.Cell1->GetCellText(3, 2), "");
    testing_support::ProcessEvents();
    EXPECT_FALSE(main.NeedRebuild);
    EXPECT_EQ(main.Cell1->GetCellText(3, 2), QStringLiteral("跑步\r五公里"));
    // The colour comes from the activity chosen, A02, and not from the first entry in the list.
    EXPECT_EQ(main.Cell1->CellTextColor(3, 2), ui::RGB(0, 255, 0));
    EXPECT_EQ(main.Cell1->GetCellText(3, 1), "");
    EXPECT_EQ(msgs.Count(), 1);
}

}  // namespace
