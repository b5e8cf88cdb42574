// The backup a user keeps: made from the main window, the plans cleared, restored from the same
// file, and the week shows everything again once the backup window has closed.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "components/grid.h"
#include "reports/backup_window.h"
#include "support/test_support.h"
#include "weekview/main_window.h"

namespace {

using testing_support::MessageRecorder;
using testing_support::ModalScript;
using testing_support::ProgramFolder;

// What the week view shows: caption, labels, and every cell's text, hidden text and colours.
QStringList WeekShown(Form0& main) {
    // The result is one flat list: three window texts first, then the cells row by row. Comparing
    // two such lists therefore compares the whole view at once, and a grid with another number of
    // rows already differs by its length.
    QStringList out{main.windowTitle(), main.Lmm->text(), main.Lxq->text()};
    for (int r = 0; r < main.Cell1->Rows(); ++r)
        for (int c = 0; c < main.Cell1->Cols(); ++c)
            out << QStringLiteral("%1,%2 %3 [%4] %5/%6")
                       .arg(c)
                       .arg(r)
                       .arg(main.Cell1->GetCellText(c, r), main.Cell1->GetCellTag(c, r))
                       .arg(main.Cell1->CellTextColor(c, r))
                       .arg(main.Cell1->CellBackColor(c, r));
    return out;
}

// Every row of the five backed-up tables as text, in the tables' own order.
QStringList Rows(ProgramFolder& pf) {
    // The queries name no order, so a comparison of two results also covers the order in which the
    // rows come back, not only their contents.
    QStringList out;
    out << pf.Column(
        QStringLiteral("SELECT SJKH || '|' || SJKM || '|' || SJ0 || '|' || SJ1 FROM SJ"));
    out << pf.Column(QStringLiteral(
        "SELECT HDBH || '|' || HDMC || '|' || HDLB || '|' || SFWC || '|' || FRGB FROM HD"));
    out << pf.Column(QStringLiteral(
        "SELECT RQ || '|' || SJKH || '|' || HDMC || '|' || HDYQ || '|' || ZYDJ FROM JH"));
    out << pf.Column(QStringLiteral("SELECT RQ || '|' || Memo FROM BW"));
    out << pf.Column(QStringLiteral("SELECT KSRQ || '|' || JSRQ || '|' || MM FROM MM"));
    return out;
}

// The two ways of emptying the database before the restore; the name becomes the last part of the
// test's name.
struct EmptyingCase {
    const char* name;
    bool alsoBlocksAndActivities;  // clear-all keeps SJ and HD; a fresh database has none
};

class BackupRestoreRoad : public ::testing::TestWithParam<EmptyingCase> {};

// Takes a snapshot of the view and of the tables, backs up, empties, restores, and compares both
// snapshots with what is there at the end.
TEST_P(BackupRestoreRoad, TheWeekShowsTheRestoredPlansAfterTheWindowCloses) {
    ProgramFolder pf;
    MessageRecorder msgs;
    const QDate first(2024, 5, 6);
    // The records add up to the 10 that both messages report: 3 blocks, 2 activities, 3 plans, 1
    // memo and 1 week name.
    pf.AddBlock("1", QStringLiteral("上午"), "08:00", "11:30");
    pf.AddBlock("10", QStringLiteral("晚上"), "19:00", "21:00");
    pf.AddBlock("2", QStringLiteral("下午"), "14:00", "17:00");
    pf.AddActivity("A01", QStringLiteral("读书"), QStringLiteral("2-学习"), 0, ui::RGB(0, 0, 255));
    pf.AddActivity("A02", QStringLiteral("跑步"), QStringLiteral("3-运动"), 1, ui::RGB(0, 255, 0));
    // The plans cover awkward values as well as the edges of the week: a line break inside a text,
    // an empty text with a zero, and an activity that has no entry in HD. They lie on days 1, 3
    // and 7.
    pf.AddPlan(first, "1", QStringLiteral("读书"), QStringLiteral("第一章\r第二章"), 3);
    pf.AddPlan(first.addDays(2), "10", QStringLiteral("跑步"), QString(), 0);
    pf.AddPlan(first.addDays(6), "2", QStringLiteral("散步"), QStringLiteral("公园"), 1);
    pf.Exec(QStringLiteral("INSERT INTO BW (RQ, Memo) VALUES (?, ?)"),
            {first, QStringLiteral("交报告")});
    pf.Exec(QStringLiteral("INSERT INTO MM (KSRQ, JSRQ, MM) VALUES (?, ?, ?)"),
            {first, first.addDays(6), QStringLiteral("第十九周")});

    Form0 main;
    main.Load();
    main.D1->SetValue(first);
    main.Activate();
    const QStringList shown = WeekShown(main);
    const QStringList rows = Rows(pf);
    // Without these two checks, a view that shows neither memo nor week name could still equal
    // itself later and pass.
    ASSERT_TRUE(shown.join('\n').contains(QStringLiteral("交报告")));
    ASSERT_TRUE(shown.join('\n').contains(QStringLiteral("第十九周")));

    // The steps run while the backup window is open, and the click that opens it returns only
    // after they have closed it. A failed ASSERT inside leaves the lambda only, not the test.
    ModalScript script([&](ui::Form& form) {
        auto* backup = qobject_cast<FormDRDC*>(&form);
        ASSERT_NE(backup, nullptr);
        // No file is chosen here, so the backup has to land under the default name in the program
        // folder, where the restore looks for it further down.
        backup->cmdO->click();
        backup->cmd关闭->click();
    });
    main.CmdA[0]->click();
    ASSERT_EQ(msgs.Texts(), QStringList{QStringLiteral("备份已正确完成, 共 10 条记录 ！")});
    // Lets the activation queued by the closed window run; a backup must leave the view as it was.
    testing_support::ProcessEvents();
    EXPECT_EQ(WeekShown(main), shown);

    msgs.Clear();
    msgs.AnswerYes();
    main.Command9->click();
    if (GetParam().alsoBlocksAndActivities) {
        // These deletes go straight to the database after the window has refreshed, so the grid
        // still shows the old time column when the next snapshot is taken.
        pf.Exec(QStringLiteral("DELETE FROM SJ"));
        pf.Exec(QStringLiteral("DELETE FROM HD"));
    }
    ASSERT_EQ(pf.Count(QStringLiteral("JH")) + pf.Count(QStringLiteral("BW")) +
                  pf.Count(QStringLiteral("MM")),
              0);
    const QStringList cleared = WeekShown(main);
    // The emptied view must differ from the full one, or the check made inside the restore window
    // could not tell whether the week was refreshed too early.
    ASSERT_NE(cleared, shown);

    // Another day: the file is chosen again through the dialog, as a user finds it.
    const QString file = pf.File(FormDRDC::DefaultFileName());
    // The hook answers in place of the file dialog. It refers to a local variable, so it is taken
    // out again once the window has closed.
    ui::SetFileDialogHook([&](const ui::FileDialog&) { return file; });
    script.Set([&](ui::Form& form) {
        auto* backup = qobject_cast<FormDRDC*>(&form);
        ASSERT_NE(backup, nullptr);
        backup->cmdOPEN->click();
        EXPECT_EQ(backup->Txt3->text(), file);
        backup->CmdI->click();
        // The week changes only once the window has closed.
        EXPECT_EQ(WeekShown(main), cleared);
        backup->cmd关闭->click();
    });
    // Drops the clear-all question, so that the list compared below holds the restore's message
    // alone.
    msgs.Clear();
    main.CmdA[0]->click();
    ui::SetFileDialogHook({});
    ASSERT_EQ(msgs.Texts(), QStringList{QStringLiteral("恢复已正确完成, 共 10 条记录！")});
    // In the ClearAll case SJ and HD were still filled when the restore ran. Equal rows mean it
    // replaced them: had it only added, SJ would hold 6 rows instead of 3.
    EXPECT_EQ(Rows(pf), rows);
    // The closed window only leaves the mark; the queued activation does the rebuild and takes the
    // mark away, which is why both states are checked around ProcessEvents.
    EXPECT_TRUE(main.NeedRebuild);
    testing_support::ProcessEvents();
    EXPECT_FALSE(main.NeedRebuild);
    EXPECT_EQ(WeekShown(main), shown);
    // The count runs on across script.Set: one window for the backup and one for the restore.
    EXPECT_EQ(script.Shown(), 2);
    EXPECT_EQ(msgs.Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Emptied, BackupRestoreRoad,
                         ::testing::Values(EmptyingCase{"ClearAll", false},
                                           EmptyingCase{"AllFiveTables", true}),
                         [](const ::testing::TestParamInfo<EmptyingCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
