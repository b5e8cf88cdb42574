// The main window's layout, navigation, print, clear-all, exit and the windows it opens.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <cstring>

#include "components/text_forms.h"
#include "planning/daily_plan_window.h"
#include "planning/project_plan_window.h"
#include "week_fixture.h"

using namespace weekview_test;

namespace {

QRect Geometry(QWidget* w) { return w->geometry(); }

// The form is only constructed, neither loaded nor shown, so the positions must already be right
// at that point. Expected sizes go through ui::Px like the layout itself and do not depend on one
// fixed scale.
TEST(MainWindow, LayoutOfTheRightHandColumn) {
    WeekFixture fx;
    Form0 w;
    EXPECT_EQ(w.size(), QSize(ui::Px(14805), ui::Px(9210)));
    EXPECT_EQ(Geometry(w.Cell1), QRect(0, 0, ui::Px(13290), ui::Px(9195)));
    // The list is in order from top to bottom, because the loop measures each button against the
    // entry before it.
    const std::vector<std::pair<QPushButton*, const char*>> column{
        {w.Command1, "每日计划"}, {w.Command2, "项目计划"}, {w.Command3, "统计分析"},
        {w.Command4, "活动项目"}, {w.Command5, "时 间 表"}, {w.Command6, "每日备忘"},
        {w.Command7, "每周命名"}, {w.Command8, "使用说明"}, {w.Command9, "清空计划"},
        {w.Command98, "关于青禾"}};
    // A negative value means that no distance has been measured yet. The first pair of buttons
    // sets it, and the later pairs must match it to the pixel.
    int step = -1;
    for (size_t i = 0; i < column.size(); ++i) {
        QPushButton* b = column[i].first;
        EXPECT_EQ(b->text(), QString::fromUtf8(column[i].second));
        EXPECT_EQ(b->size(), QSize(ui::Px(1320), ui::Px(375)));
        EXPECT_EQ(b->font().family(), ui::ScreenFamily(QStringLiteral("宋体")));
        EXPECT_DOUBLE_EQ(b->font().pointSizeF(), 10.5);
        // QRect::right() is x + width - 1: a grid 100 pixels wide at 0 gives 99, and a button
        // starting at 100 passes.
        EXPECT_GE(b->x(), w.Cell1->geometry().right());
        if (i > 0) {
            const int d = b->y() - column[i - 1].first->y();
            if (step < 0) step = d;
            EXPECT_EQ(d, step) << i;  // equal spacing
            // A distance larger than the button's own height leaves a gap, so neighbours do not
            // touch.
            EXPECT_GT(d, b->height());
        }
    }
    // Then, top to bottom: week name, weekday, date, navigation, backup, print, exit.
    const QWidget* order[] = {w.Command98, w.Lmm, w.Lxq, w.D1, w.Cm1, w.CmdA[0], w.CmdA[1],
                              w.Command99};
    // Each widget is compared with its predecessor only, which is enough to prove the order of the
    // whole chain. Command98 opens it to tie these widgets to the column of buttons above.
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_GE(order[i]->y(), order[i - 1]->geometry().bottom()) << i;
    EXPECT_EQ(w.D1->displayFormat(), "yyyy-MM-dd");
    EXPECT_EQ(w.CmdA[0]->text(), "备 份");
    EXPECT_EQ(w.CmdA[1]->text(), "打 印");
    EXPECT_EQ(w.Command99->text(), "退出系统");
    EXPECT_LE(w.Command99->geometry().bottom(), w.height());
    const std::vector<std::tuple<QPushButton*, const char*, const char*>> nav{
        {w.Cm1, "<<", "上一周"}, {w.Cm2, "<", "前一天"}, {w.Cm3, ">", "后一天"},
        {w.Cm4, ">>", "下一周"}};
    for (size_t i = 0; i < nav.size(); ++i) {
        QPushButton* b = std::get<0>(nav[i]);
        EXPECT_EQ(b->text(), std::get<1>(nav[i]));
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(std::get<2>(nav[i])));
        EXPECT_EQ(b->size(), QSize(ui::Px(360), ui::Px(360)));
        // The four buttons share one line, run from left to right without overlapping, and end
        // inside the window.
        EXPECT_EQ(b->y(), w.Cm1->y());
        if (i > 0) {
            EXPECT_GE(b->x(), std::get<0>(nav[i - 1])->geometry().right());
        }
        EXPECT_LE(b->geometry().right(), w.width());
    }
}

// A fill reads BW once, so the number of SELECTs on BW is the number of fills. Two fills for one
// click would show here as 2, although the grid would look right.
TEST(MainWindow, NavigationMovesTheDateAndFillsOncePerClick) {
    WeekFixture fx;
    auto w = fx.OpenWindow();
    // Created after the window has opened, so the statements of the first fill are not counted.
    StatementCounter count(fx.pf.Db());
    // Starting from 22 May the dates run 15, 22, 21, 22, 23 May.
    const std::vector<std::pair<QPushButton*, int>> moves{
        {w->Cm1, -7}, {w->Cm4, 7}, {w->Cm2, -1}, {w->Cm3, 1}, {w->Cm3, 1}};
    QDate expected = kMay22;
    for (const auto& [button, days] : moves) {
        count.Reset();
        button->click();
        expected = expected.addDays(days);
        EXPECT_EQ(w->D1->Value(), expected);
        EXPECT_EQ(count.Selects("BW"), 1) << button->text().toStdString();
        EXPECT_EQ(w->Cell1->GetCellTag(1, 0), ui::DateKey(expected));
    }
    // "<<" then ">>" shows the same seven days again.
    w->D1->SetValue(kMay22);
    w->Cm1->click();
    // A week earlier the same cell belongs to 15 May, which has no plan there, so the text of 22
    // May must have been removed and not just left standing.
    EXPECT_EQ(w->Cell1->GetCellText(1, 1), "");
    w->Cm4->click();
    EXPECT_EQ(w->Cell1->GetCellText(1, 0), "05月22日\r星期二");
    EXPECT_EQ(w->Cell1->GetCellText(1, 1), "读书\r第三章");
    // A date picked in the picker fills once as well.
    count.Reset();
    // Setting the value goes through the same change of date as a pick by hand. The first column
    // is now 24 May and shows that day's plan.
    w->D1->SetValue(QDate(2007, 5, 24));
    EXPECT_EQ(count.Selects("BW"), 1);
    EXPECT_EQ(w->Cell1->GetCellText(1, 1), "跑步\r5公里");
    EXPECT_EQ(fx.msgs.Count(), 0);
}

TEST(MainWindow, FailuresOfTheCommandsAreShownAndTheWindowGoesOn) {
    WeekFixture fx;
    auto w = fx.OpenWindow();
    // With the table renamed, the fill started by the next click fails when it reads BW.
    fx.pf.Exec("ALTER TABLE BW RENAME TO BWX");
    w->Cm3->click();
    EXPECT_EQ(fx.msgs.Texts(ui::MessageKind::Exclamation).size(), 1);
    fx.pf.Exec("ALTER TABLE BWX RENAME TO BW");
    w->Cm3->click();
    // The count stays at 1: the failure was reported once and the click that worked added nothing.
    EXPECT_EQ(fx.msgs.Count(), 1);
    // The failed click had moved the date too, from 22 to 23 May, so the second click arrives at
    // 24 May.
    EXPECT_EQ(w->Cell1->GetCellTag(1, 0), "2007-05-24");
}

// Runs the print command without a real printer: the hook sends the output to a PDF in the program
// folder, counts the calls and gives the answer that the test has set.
class PrintTest : public testing::Test {
protected:
    void SetUp() override {
        pdf = fx.pf.File("week.pdf");
        // The hook is global and holds a pointer to this fixture, so TearDown has to remove it
        // before the fixture is destroyed.
        ui::Cell::SetPrinterHook([this](QPrinter& printer, bool) {
            ++printed;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            // The test decides here whether the print goes ahead; false plays the user who
            // cancels.
            return printAnswer;
        });
    }
    void TearDown() override { ui::Cell::SetPrinterHook({}); }
    // Forces a full rebuild as a closed child window would, by setting the mark and activating. A
    // mark that is still set means the rebuild failed, and the last message is printed as the
    // reason. The ASSERT leaves this helper only, so the calling test continues.
    void Rebuild(Form0& w) {
        w.NeedRebuild = true;
        w.Activate();
        ASSERT_FALSE(w.NeedRebuild) << fx.msgs.Last().toStdString();
    }

    WeekFixture fx;
    QString pdf;
    int printed = 0;
    bool printAnswer = true;
};

TEST_F(PrintTest, PrintSavesTheLayoutThatLaterRebuildsStartFrom) {
    auto w = fx.OpenWindow();
    const QString layout = fx.pf.File("JH.PZT");
    // The file must not exist beforehand, or its presence after printing would prove nothing.
    ASSERT_FALSE(QFileInfo::exists(layout));
    // Sizes changed on screen as a user would drag them; printing is what stores them.
    w->Cell1->SetColWidth(2, 150);
    w->Cell1->SetRowHeight(1, 55);
    w->CmdA[1]->click();
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(fx.msgs.Count(), 0) << fx.msgs.Last().toStdString();
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    ASSERT_TRUE(QFileInfo::exists(layout));

    // Changes without printing are lost; the file's contents are replaced by the fill.
    w->Cell1->SetColWidth(2, 60);
    w->Cell1->SetRowHeight(1, 30);
    // The plan is deleted after the layout was saved with its text on screen. Whatever the file
    // holds for that cell, the fill must leave it empty, without a tag and white.
    fx.pf.Exec("DELETE FROM JH WHERE HDMC = ?", {QStringLiteral("读书")});
    Rebuild(*w);
    EXPECT_EQ(w->Cell1->ColWidth(2), 150);
    EXPECT_EQ(w->Cell1->RowHeight(1), 55);
    EXPECT_EQ(w->Cell1->Rows(), 4);
    EXPECT_EQ(w->Cell1->GetCellText(1, 1), "");
    EXPECT_EQ(w->Cell1->GetCellTag(1, 1), "");
    EXPECT_EQ(w->Cell1->CellBackColor(1, 1), kWhite);
    // A plan that still exists is filled in again after the layout has been loaded.
    EXPECT_EQ(w->Cell1->GetCellText(1, 3), "午睡\r");
}

TEST_F(PrintTest, LayoutIsWrittenEvenWhenThePrintIsCancelled) {
    printAnswer = false;
    auto w = fx.OpenWindow();
    w->Cell1->SetColWidth(3, 140);
    // Calls the handler directly with the index of the print button.
    w->CmdA_Click(1);
    // The hook was asked, so the print was really refused and not skipped; the layout file exists
    // all the same.
    EXPECT_EQ(printed, 1);
    ASSERT_TRUE(QFileInfo::exists(fx.pf.File("JH.PZT")));
    w->Cell1->SetColWidth(3, 70);
    Rebuild(*w);
    EXPECT_EQ(w->Cell1->ColWidth(3), 140);
}

TEST_F(PrintTest, WithoutLayoutFileOrWithADamagedOneTheDefaultsStand) {
    auto w = fx.OpenWindow();
    // No layout file exists yet, so the sizes after the first rebuild are the defaults that the
    // rest of the test compares with.
    const int width = w->Cell1->ColWidth(2), height = w->Cell1->RowHeight(1);
    EXPECT_GT(width, 80);
    EXPECT_GE(height, 30);
    // Sizes set on screen without printing must not outlive a rebuild.
    w->Cell1->SetColWidth(2, 150);
    w->Cell1->SetRowHeight(1, 80);
    Rebuild(*w);
    EXPECT_EQ(w->Cell1->ColWidth(2), width);
    EXPECT_EQ(w->Cell1->RowHeight(1), height);

    QFile damaged(fx.pf.File("JH.PZT"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a layout file");
    // Closing flushes the text to disk before the rebuild opens the same file.
    damaged.close();
    w->Cell1->SetColWidth(2, 150);
    Rebuild(*w);
    // An unreadable layout is passed over without a message: the default width returns and the
    // week is filled as usual.
    EXPECT_EQ(fx.msgs.Count(), 0);
    EXPECT_EQ(w->Cell1->ColWidth(2), width);
    EXPECT_EQ(w->Cell1->GetCellText(1, 1), "读书\r第三章");
}

const QString kClearQuestion = QStringLiteral(
    "清空操作将删除所有的活动计划、备忘录和每周命名,清空前最好进行备份,真的要清空全部计划吗?");

TEST(MainWindow, ClearAllAnsweredNoChangesNothing) {
    WeekFixture fx;
    // JM gets a row here, so that its count can show whether the clear touched that table.
    fx.pf.Exec("INSERT INTO JM (jm) VALUES (?)", {QStringLiteral("/x/BLUE.SKN")});
    auto w = fx.OpenWindow();
    fx.msgs.AnswerNo();
    w->Command9->click();
    // The whole text is compared, since it tells the user what will be lost and to make a backup
    // first.
    EXPECT_EQ(fx.msgs.Texts(ui::MessageKind::YesNo), QStringList{kClearQuestion});
    // These are the counts the fixture starts with; the answer No must leave every one of them
    // alone.
    EXPECT_EQ(fx.pf.Count("JH"), 5);
    EXPECT_EQ(fx.pf.Count("BW"), 2);
    EXPECT_EQ(fx.pf.Count("MM"), 3);
    EXPECT_EQ(fx.pf.Count("JM"), 1);
    EXPECT_EQ(w->Cell1->GetCellText(1, 1), "读书\r第三章");
}

TEST(MainWindow, ClearAllAnsweredYesEmptiesThePlanningTablesAndTheDays) {
    WeekFixture fx;
    fx.pf.Exec("INSERT INTO JM (jm) VALUES (?)", {QStringLiteral("/x/BLUE.SKN")});
    auto w = fx.OpenWindow();
    // Read before the clear and compared afterwards: the clear empties JM, yet the skin file in
    // use stays the same.
    const QString skin = pd::SkinFile();
    fx.msgs.AnswerYes();
    w->Command9->click();
    ASSERT_EQ(fx.msgs.Count(), 1);  // the question, nothing after it
    for (const char* t : {"JH", "BW", "MM", "JM"}) EXPECT_EQ(fx.pf.Count(t), 0) << t;
    // Activities and time blocks are not plans, so the clear keeps them and the grid keeps its
    // header and three block rows.
    EXPECT_EQ(fx.pf.Count("HD"), 3);
    EXPECT_EQ(fx.pf.Count("SJ"), 3);
    EXPECT_EQ(pd::SkinFile(), skin);
    EXPECT_EQ(w->Cell1->Rows(), 4);
    for (int k = 1; k <= 7; ++k)
        for (int r = 1; r <= 3; ++r) {
            EXPECT_EQ(w->Cell1->GetCellText(k, r), "");
            EXPECT_EQ(w->Cell1->GetCellTag(k, r), "");
        }
    EXPECT_EQ(w->Cell1->GetCellText(0, 1), "08:00-09:00\r早晨");
    // With the memo gone, the caption ends at the date, without the eight blanks that otherwise
    // come before a memo.
    EXPECT_EQ(w->windowTitle(), "   青禾日程表2.8版   2007-05-22");
    EXPECT_EQ(w->Lmm->text(), "");
}

// A stray Enter must not delete everything.
TEST(MainWindow, ClearAllQuestionDefaultsToNo) {
    WeekFixture fx;
    auto w = fx.OpenWindow();
    int asked = 0;
    bool defaultNo = false;
    // Takes the place of the recording handler, because the default button can only be asked for
    // while the question is open. Returning false answers No, so nothing is deleted.
    ui::SetMessageHandler([&](ui::MessageKind kind, const QString&) {
        if (kind == ui::MessageKind::YesNo) ++asked, defaultNo = ui::CurrentQuestionDefaultsToNo();
        return false;
    });
    w->Command9->click();
    // The handler refers to local variables of this test and must be gone before they are.
    ui::SetMessageHandler({});
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(defaultNo);
    EXPECT_EQ(fx.pf.Count("JH"), 5);
}

// Refuses every read of one table, as a failing disk would.
int DenyReadsOfBW(void*, int action, const char* table, const char*, const char*, const char*) {
    // SQLite asks this function while it prepares a statement. For SQLITE_READ the first name is
    // the table; SQLITE_DENY makes the statement fail. A plain DELETE is reported under another
    // action, so BW can still be emptied while a SELECT on it is refused.
    return action == SQLITE_READ && table && std::strcmp(table, "BW") == 0 ? SQLITE_DENY : SQLITE_OK;
}

// The clear is committed; a failure to show the emptied week afterwards says just that.
TEST(MainWindow, ClearAllFollowedByAFailedReadSaysTheClearWasDone) {
    WeekFixture fx;
    auto w = fx.OpenWindow();
    fx.msgs.AnswerYes();
    // Set only after the window has opened, so that the first fill succeeds and the refusal meets
    // the fill that follows the clear.
    sqlite3_set_authorizer(fx.pf.Db().Handle(), &DenyReadsOfBW, nullptr);
    w->Command9->click();
    // Lifted before the counts below, which read BW themselves and would be refused as well.
    sqlite3_set_authorizer(fx.pf.Db().Handle(), nullptr, nullptr);
    for (const char* t : {"JH", "BW", "MM", "JM"}) EXPECT_EQ(fx.pf.Count(t), 0) << t;
    const QStringList errors = fx.msgs.Texts(ui::MessageKind::Exclamation);
    ASSERT_EQ(errors.size(), 1);
    // The message has to carry both facts: first that the plans are gone, then the reason naming
    // the table that could not be read. An error alone would suggest that the clear had failed.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("全部计划已清空。"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("BW"))) << errors[0].toStdString();
}

TEST(MainWindow, ClearAllIsAllOrNothing) {
    WeekFixture fx;
    auto w = fx.OpenWindow();
    // The clear cannot find MM and fails. JH and BW still hold all their rows afterwards, so
    // deletes already made in the same run were taken back.
    fx.pf.Exec("ALTER TABLE MM RENAME TO MMX");
    fx.msgs.AnswerYes();
    w->Command9->click();
    EXPECT_EQ(fx.msgs.Count(), 2);  // the question and the failure
    EXPECT_EQ(fx.pf.Count("JH"), 5);
    EXPECT_EQ(fx.pf.Count("BW"), 2);
}

TEST(MainWindow, ExitClosesTheWindow) {
    WeekFixture fx;
    Form0 w;
    ui::ShowModeless(w);
    ASSERT_TRUE(w.isVisible());
    // The spy has to be in place before the click. A count of 1 shows that the window was
    // unloaded, not merely hidden, and that this happened once.
    QSignalSpy unloaded(&w, &ui::Form::Unloaded);
    w.Command99->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(unloaded.count(), 1);
}

// One command of the window: the handler to call, the class of the window it must open, and
// whether closing that window must mark the week for a rebuild.
struct WindowCase {
    const char* name;
    void (Form0::*click)();
    const char* className;
    bool rebuilds;
};

class WindowButtons : public testing::TestWithParam<WindowCase> {};

TEST_P(WindowButtons, OpenTheirWindowModallyAndRebuildOnlyWhereDue) {
    const WindowCase& c = GetParam();
    WeekFixture fx;
    auto w = fx.OpenWindow();
    // A date different from the opening one, so the daily plan can only show it if it was taken
    // from the date field at the moment of the click.
    w->D1->SetValue(kMay22.addDays(1));
    QDate shownDate;
    testing_support::ModalScript script([&](ui::Form& f) {
        EXPECT_EQ(f.parentWidget(), w.get());
        // Only the daily plan has this date to read; for the other windows shownDate stays invalid
        // and is not checked.
        if (auto* daily = qobject_cast<FormMRJH*>(&f); daily && daily->DTP1)
            shownDate = daily->DTP1->Value();
        // Stands for a change made while the window is open. The grid has 4 rows, header and three
        // blocks, and gets a fifth only if it reads the blocks again.
        fx.pf.AddBlock("3", "下午", "14:00", "15:00");  // shows only after a rebuild
    });
    (w.get()->*c.click)();
    EXPECT_EQ(script.Shown(), 1);
    EXPECT_EQ(script.Classes(), QStringList{c.className});
    // Must be checked before the events are processed, since the queued activation rebuilds the
    // grid and resets the mark.
    EXPECT_EQ(w->NeedRebuild, c.rebuilds);
    if (std::string(c.className) == "FormMRJH") {
        EXPECT_EQ(shownDate, kMay22.addDays(1));
    }
    testing_support::ProcessEvents();
    EXPECT_FALSE(w->NeedRebuild);
    EXPECT_EQ(w->Cell1->Rows(), c.rebuilds ? 5 : 4);
    EXPECT_EQ(fx.msgs.Count(), 0) << fx.msgs.Last().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, WindowButtons,
    testing::Values(WindowCase{"DailyPlan", &Form0::Command1_Click, "FormMRJH", true},
                    WindowCase{"Activities", &Form0::Command4_Click, "FormHDXM", false},
                    WindowCase{"TimeBlocks", &Form0::Command5_Click, "FormSJHF", false},
                    WindowCase{"Memo", &Form0::Command6_Click, "FormBWL", false},
                    WindowCase{"ProjectPlan", &Form0::Command2_Click, "FormXMJH", true},
                    WindowCase{"Statistics", &Form0::Command3_Click, "FormTJFX", false},
                    WindowCase{"WeekNames", &Form0::Command7_Click, "FormMZMM", false},
                    WindowCase{"UsageNotes", &Form0::Command8_Click, "FormSYSM", false},
                    WindowCase{"About", &Form0::Command98_Click, "formgyqh", false}),
    [](const testing::TestParamInfo<WindowCase>& i) { return std::string(i.param.name); });

// The handlers are called directly in the tests above; here the real clicks prove that each button
// leads to its own window. The script has no steps of its own and just records the classes in the
// order they open.
TEST(MainWindow, ButtonsAreConnected) {
    WeekFixture fx;
    auto w = fx.OpenWindow();
    testing_support::ModalScript script;
    for (QPushButton* b : {w->Command1, w->Command2, w->Command3, w->Command4, w->Command5,
                           w->Command6, w->Command7, w->Command8, w->Command98, w->CmdA[0]})
        b->click();
    EXPECT_EQ(script.Classes(), (QStringList{"FormMRJH", "FormXMJH", "FormTJFX", "FormHDXM",
                                             "FormSJHF", "FormBWL", "FormMZMM", "FormSYSM",
                                             "formgyqh", "FormDRDC"}));
    EXPECT_TRUE(w->NeedRebuild);  // the backup window closed last
    // Runs the activations still queued while the window exists.
    testing_support::ProcessEvents();
}

TEST(MainWindow, PlanCellOpensTheProjectPlanAtItsActivity) {
    WeekFixture fx;
    auto w = fx.OpenWindow();
    QString chosen;
    testing_support::ModalScript script([&](ui::Form& f) {
        auto* project = qobject_cast<FormXMJH*>(&f);
        ASSERT_TRUE(project);
        // A list without a current entry gives an empty text, which no case with a window expects,
        // so it would be noticed.
        chosen = project->List1->currentItem() ? project->List1->currentItem()->text() : "";
    });
    struct Case {
        int col, row;
        QString chosen;  // empty: no window opens
    };
    const std::vector<Case> cases = {
        {1, 3, QStringLiteral("午睡")},  // 2007-05-22, block 2
        {2, 2, QStringLiteral("读书")},  // 散步 is in no list entry: the load's first entry stays
        {3, 3, QString()},               // a day cell without a plan
    };
    for (const Case& c : cases) {
        // The script counts over all cases, so the windows of this case are the difference from
        // the count before it.
        const int before = script.Shown();
        // Each case starts with the mark down and no chosen text, so that nothing carried over
        // from the case before can satisfy its checks.
        w->NeedRebuild = false;
        chosen.clear();
        emit w->Cell1->CellActivated(c.col, c.row);
        EXPECT_EQ(script.Shown() - before, c.chosen.isEmpty() ? 0 : 1) << c.col << "," << c.row;
        EXPECT_EQ(chosen, c.chosen) << c.col << "," << c.row;
        EXPECT_EQ(w->NeedRebuild, !c.chosen.isEmpty());
        // Finishes the rebuild this case asked for before the next cell is activated.
        testing_support::ProcessEvents();
    }
}

TEST(MainWindow, HeaderActivationOpensTheDailyPlanAtTheHeadersDate) {
    WeekFixture fx;
    auto w = fx.OpenWindow();
    QDate shownDate;
    testing_support::ModalScript script([&](ui::Form& f) {
        auto* daily = qobject_cast<FormMRJH*>(&f);
        ASSERT_TRUE(daily && daily->DTP1);
        shownDate = daily->DTP1->Value();
        // Added while the daily plan is open, for block "10", which is row 2 of the grid because
        // the blocks are sorted as text.
        fx.pf.AddPlan(QDate(2007, 5, 25), "10", "跑步", "夜跑");
    });
    // Column 4 is the fourth day from 22 May, so its header stands for 25 May. The main window's
    // own date must not follow it.
    emit w->Cell1->CellActivated(4, 0);
    EXPECT_EQ(script.Classes(), QStringList{"FormMRJH"});
    EXPECT_EQ(shownDate, QDate(2007, 5, 25));
    EXPECT_EQ(w->D1->Value(), kMay22);
    EXPECT_TRUE(w->NeedRebuild);
    testing_support::ProcessEvents();
    EXPECT_FALSE(w->NeedRebuild);
    EXPECT_EQ(w->Cell1->GetCellText(4, 2), "跑步\r夜跑");
}

TEST(MainWindow, TimeColumnAndCornerOpenNothing) {
    WeekFixture fx;
    auto w = fx.OpenWindow();
    testing_support::ModalScript script;
    // Column 0 holds the time blocks and no day, so neither its corner nor its rows lead to a date
    // or a plan.
    for (const auto& [col, row] : std::vector<std::pair<int, int>>{{0, 0}, {0, 2}, {0, 3}})
        w->Cell1_CellActivated(col, row);
    EXPECT_EQ(script.Shown(), 0);
    EXPECT_FALSE(w->NeedRebuild);
}

}  // namespace
