// The main window's load, rebuild and week fill.
#include <gtest/gtest.h>

#include <QLabel>

#include "components/text_forms.h"
#include "week_fixture.h"

using namespace weekview_test;

namespace {

// Loading only prepares the window. The grid is filled at the first activation, and the caption
// has a different spacing until then.
TEST(WeekFill, LoadSetsCaptionAndTodayAndMarksRebuild) {
    WeekFixture fx;
    Form0 w;
    w.Load();
    EXPECT_TRUE(w.NeedRebuild);
    EXPECT_EQ(w.D1->Value(), QDate::currentDate());
    EXPECT_EQ(w.windowTitle(),
              QStringLiteral("青禾日程表2.8版    ") + ui::DateKey(QDate::currentDate()) + " ");
    // A date change before the first rebuild does not fail.
    w.D1->SetValue(kMay22);
    EXPECT_EQ(fx.msgs.Count(), 0);
    // The first rebuild takes the date picked in the meantime, not the one set by the load.
    w.Activate();
    EXPECT_FALSE(w.NeedRebuild);
    EXPECT_EQ(w.Cell1->GetCellTag(1, 0), "2007-05-22");
}

// Block numbers are text and sort as text, so "10" comes between "1" and "2", even though its
// hours are the latest. Tests that address cells by row depend on this order.
TEST(WeekFill, TimeColumnInTextOrderOfBlockNumbers) {
    WeekFixture fx;
    auto w = fx.OpenWindow();
    ui::Cell* g = w->Cell1;
    EXPECT_EQ(fx.msgs.Count(), 0) << fx.msgs.Last().toStdString();
    EXPECT_FALSE(w->NeedRebuild);
    EXPECT_EQ(g->Cols(), 8);
    ASSERT_EQ(g->Rows(), 4);
    EXPECT_EQ(g->GetCellText(0, 0), "时间\\日期");
    const QStringList tags{"1", "10", "2"};
    const QStringList texts{"08:00-09:00\r早晨", "20:00-21:30\r晚上", "09:00-11:00\r上午"};
    for (int r = 1; r <= 3; ++r) {
        // The tag keeps the block number, which the visible text does not show.
        EXPECT_EQ(g->GetCellTag(0, r), tags[r - 1]);
        EXPECT_EQ(g->GetCellText(0, r), texts[r - 1]);
        EXPECT_EQ(g->CellAlign(0, r), ui::AlignCenter);
        EXPECT_TRUE(g->CellLocked(0, r));
    }
    // The cursor ends on the first day cell and not in the header or the time column.
    EXPECT_EQ(g->CurrentRow(), 1);
    EXPECT_EQ(g->CurrentCol(), 1);
}

// Another program may have stored full dates in the time-of-day fields: their time of day shows.
TEST(WeekFill, TimeColumnTakesTheTimeOfDayOfFullDates) {
    // With false the fixture adds no time blocks, so the row inserted here is the only one.
    WeekFixture fx(false);
    // A date without a time counts as midnight and gives 00:00; the second value keeps its 08:30.
    fx.pf.Exec("INSERT INTO SJ (SJKH, SJKM, SJ0, SJ1) VALUES (?, ?, ?, ?)",
               {QStringLiteral("5"), QStringLiteral("全日"), QDate(2024, 5, 6),
                QDateTime(QDate(2024, 5, 6), QTime(8, 30))});
    auto w = fx.OpenWindow();
    EXPECT_EQ(fx.msgs.Count(), 0) << fx.msgs.Last().toStdString();
    ASSERT_EQ(w->Cell1->Rows(), 2);
    EXPECT_EQ(w->Cell1->GetCellText(0, 1), "00:00-08:30\r全日");
}

TEST(WeekFill, HeadersAreTheSevenDaysFromThePickedDate) {
    WeekFixture fx;
    auto w = fx.OpenWindow();
    ui::Cell* g = w->Cell1;
    const QStringList headers{"05月22日\r星期二", "05月23日\r星期三", "05月24日\r星期四",
                              "05月25日\r星期五", "05月26日\r星期六", "05月27日\r星期日",
                              "05月28日\r星期一"};
    for (int k = 1; k <= 7; ++k) {
        // Column k stands for the picked date plus k - 1 days, because column 0 is taken by the
        // times.
        EXPECT_EQ(g->GetCellText(k, 0), headers[k - 1]);
        EXPECT_EQ(g->GetCellTag(k, 0), ui::DateKey(kMay22.addDays(k - 1)));
    }
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(g->CellAlign(c, 0), ui::AlignCenter) << c;
        EXPECT_TRUE(g->CellBold(c, 0)) << c;
    }
    // The year turns inside the week.
    w->D1->SetValue(QDate(2007, 12, 29));
    // Column 4 is three days after 29 December. The header shows no year, but the tag holds the
    // full date.
    EXPECT_EQ(g->GetCellText(4, 0), "01月01日\r星期二");
    EXPECT_EQ(g->GetCellTag(4, 0), "2008-01-01");
}

// Expected state of one day cell. The text is the activity, a line break and the details; the tag
// is the activity alone.
struct DayCase {
    int col, row;
    const char* text;
    const char* tag;
    ui::ColorRef fore, back;
};

TEST(WeekFill, DayCellsShowTheFirstPlanOfTheirSlot) {
    WeekFixture fx;
    auto w = fx.OpenWindow();
    ui::Cell* g = w->Cell1;
    // Rows: 1 = block "1", 2 = block "10", 3 = block "2".
    const DayCase cases[] = {
        {1, 1, "读书\r第三章", "读书", kBlue, kPlanBack},
        {1, 3, "午睡\r", "午睡", kBlack, kPlanBack},     // 6-休息: black on the light background
        {2, 2, "散步\r公园", "散步", kBlack, kWhite},     // activity missing from the catalogue
        {3, 1, "跑步\r5公里", "跑步", kGreen, kPlanBack},  // first of two plans
        {1, 2, "", "", kBlack, kWhite},
        {7, 3, "", "", kBlack, kWhite},
    };
    for (const DayCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.col << "," << c.row);
        EXPECT_EQ(g->GetCellText(c.col, c.row), QString::fromUtf8(c.text));
        EXPECT_EQ(g->GetCellTag(c.col, c.row), QString::fromUtf8(c.tag));
        EXPECT_EQ(g->CellTextColor(c.col, c.row), c.fore);
        EXPECT_EQ(g->CellBackColor(c.col, c.row), c.back);
        // The alignment of empty cells is left open; only cells with a plan have to be centred.
        if (*c.tag) {
            EXPECT_EQ(g->CellAlign(c.col, c.row), ui::AlignCenter);
        }
    }
    // The second plan of a slot must not turn up in any other cell either, for instance by
    // slipping into a neighbouring row or day.
    for (int k = 1; k <= 7; ++k)
        for (int r = 1; r < g->Rows(); ++r)
            EXPECT_NE(g->GetCellText(k, r), "读书\r第二份") << k << "," << r;
}

TEST(WeekFill, PlanRemovedShowsEmptyWhiteAfterTheNextFill) {
    WeekFixture fx;
    auto w = fx.OpenWindow();
    // Both changes go straight to the database, and FillWeek is called without a rebuild. It must
    // therefore clear cells that had a plan and read the colours anew each time.
    fx.pf.Exec("DELETE FROM JH WHERE HDMC = ?", {QStringLiteral("读书")});
    fx.pf.Exec("UPDATE HD SET FRGB = ? WHERE HDMC = ?", {qint64(kGreen), QStringLiteral("午睡")});
    w->FillWeek();
    EXPECT_EQ(w->Cell1->GetCellText(1, 1), "");
    EXPECT_EQ(w->Cell1->GetCellTag(1, 1), "");
    EXPECT_EQ(w->Cell1->CellBackColor(1, 1), kWhite);
    EXPECT_EQ(w->Cell1->CellTextColor(1, 3), kGreen);  // a changed colour shows at once
}

// What the window shows about the picked date itself: caption with memo, name of the week, and
// weekday.
struct CaptionCase {
    QDate date;
    const char* caption;
    const char* weekName;
    const char* weekday;
};

TEST(WeekFill, CaptionWeekNameAndWeekdayOfThePickedDate) {
    WeekFixture fx;
    auto w = fx.OpenWindow();
    // Neighbouring dates mark the edges of the ranges: no name on 19 May but one on 20 May, a name
    // on 31 May and none on 1 June. The texts of the row before must vanish each time.
    const CaptionCase cases[] = {
        // Memo: eight blanks then its text. Of two containing ranges the first stored one.
        {kMay22, "   青禾日程表2.8版   2007-05-22        交报告", "冲刺周", "星期二"},
        // An empty memo leaves the eight blanks.
        {kMay22.addDays(1), "   青禾日程表2.8版   2007-05-23        ", "冲刺周", "星期三"},
        // No memo; the ranges start later within the seven days and do not count.
        {QDate(2007, 5, 19), "   青禾日程表2.8版   2007-05-19", "", "星期六"},
        {QDate(2007, 5, 20), "   青禾日程表2.8版   2007-05-20", "第一周", "星期日"},
        {QDate(2007, 5, 31), "   青禾日程表2.8版   2007-05-31", "冲刺周", "星期四"},
        {QDate(2007, 6, 1), "   青禾日程表2.8版   2007-06-01", "", "星期五"},
    };
    for (const CaptionCase& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        w->D1->SetValue(c.date);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(w->Lmm->text(), QString::fromUtf8(c.weekName));
        EXPECT_EQ(w->Lxq->text(), QString::fromUtf8(c.weekday));
    }
    EXPECT_EQ(fx.msgs.Count(), 0);
}

// A week name holds up to 100 characters: what does not fit ends in "…", the whole name is
// the tooltip, and a name of some twenty characters shows whole.
TEST(WeekFill, LongWeekNamesFitTheirLabelAndShowWholeAsTooltip) {
    WeekFixture fx;
    const QString twenty = QStringLiteral("第二学期期中考试复习与实验报告周一到周五");
    QString hundred;
    while (hundred.size() < 100) hundred += QStringLiteral("很长的每周命名Long");
    // The piece has 11 characters, so ten of them make 110 and the cut leaves exactly 100.
    hundred.truncate(100);
    fx.AddWeekName(QDate(2008, 1, 1), QDate(2008, 1, 7), twenty);
    fx.AddWeekName(QDate(2008, 2, 1), QDate(2008, 2, 7), hundred);
    auto w = fx.OpenWindow(QDate(2008, 1, 1));
    QLabel* l = w->Lmm;
    // Measures the text as the label would wrap it. Height alone is not enough, since a run of
    // letters that cannot be broken grows beyond the width instead.
    auto fits = [l] {
        const QRect box = l->contentsRect();
        const QRect need = l->fontMetrics().boundingRect(
            box, Qt::TextWordWrap | int(l->alignment()), l->text());
        return need.height() <= box.height() && need.width() <= box.width();
    };
    EXPECT_EQ(l->text(), twenty);
    EXPECT_TRUE(fits());

    w->D1->SetValue(QDate(2008, 2, 1));
    // The name is escaped because the tooltip is rich text, where characters such as an ampersand
    // would otherwise be read as markup.
    EXPECT_EQ(l->toolTip(), "<p>" + hundred.toHtmlEscaped() + "</p>");  // wraps on screen
    ASSERT_TRUE(l->text().endsWith(QChar(0x2026))) << l->text().toStdString();
    // Without its last character, the ellipsis, the shown text must be an unchanged beginning of
    // the name.
    EXPECT_TRUE(hundred.startsWith(l->text().chopped(1)));
    // A label cut down to a few characters would fit as well, so a minimum length is required.
    EXPECT_GT(l->text().size(), 10);
    EXPECT_TRUE(fits());

    w->D1->SetValue(QDate(2008, 3, 1));  // no name: nothing, and no stale tooltip
    EXPECT_EQ(l->text(), "");
    EXPECT_EQ(l->toolTip(), "");
}

TEST(WeekFill, AsksTheDatabaseOncePerCellAndOncePerPlanShown) {
    WeekFixture fx;
    auto w = fx.OpenWindow();
    // Counts this one fill only, as the window has already opened.
    StatementCounter count(fx.pf.Db());
    w->FillWeek();
    // 3 blocks x 7 days; 4 cells show a plan this week.
    EXPECT_EQ(count.Selects("BW"), 1);
    EXPECT_EQ(count.Selects("MM"), 1);
    EXPECT_EQ(count.Selects("JH"), 21);
    EXPECT_EQ(count.Selects("HD"), 4);
    // The total is 2 + 21 + 4 = 27. It leaves no room for another query: a fill that read the time
    // blocks again would give at least 28.
    EXPECT_EQ(count.AllSelects(), 2 + 7 * 3 + 4);
}

// An empty block table is a normal state and not a failure: the mark is taken down, and the parts
// that depend only on the date are still filled.
TEST(WeekFill, NoTimeBlocksGivesHeadersOnlyAndNoMessage) {
    WeekFixture fx(false);
    auto w = fx.OpenWindow();
    EXPECT_EQ(fx.msgs.Count(), 0);
    EXPECT_FALSE(w->NeedRebuild);
    EXPECT_EQ(w->Cell1->Rows(), 1);
    EXPECT_EQ(w->Cell1->Cols(), 8);
    EXPECT_EQ(w->Cell1->GetCellText(0, 0), "时间\\日期");
    EXPECT_EQ(w->Cell1->GetCellText(7, 0), "05月28日\r星期一");
    EXPECT_EQ(w->Lxq->text(), "星期二");
    EXPECT_EQ(w->Lmm->text(), "冲刺周");
    EXPECT_TRUE(w->windowTitle().endsWith("交报告"));
}

TEST(WeekFill, FailedRebuildShowsItsMessageAndIsRepeatedWhole) {
    WeekFixture fx;
    // Renamed before the window opens, so its very first rebuild fails.
    fx.pf.Exec("ALTER TABLE SJ RENAME TO SJX");
    auto w = fx.OpenWindow();
    ASSERT_EQ(fx.msgs.Texts(ui::MessageKind::Exclamation).size(), 1);
    EXPECT_FALSE(fx.msgs.Last().isEmpty());
    // The mark stays up after a failure, and this is what makes the next activation try the whole
    // rebuild again.
    EXPECT_TRUE(w->NeedRebuild);

    // An activation without a fix fails the same way again.
    w->Activate();
    EXPECT_EQ(fx.msgs.Count(), 2);
    EXPECT_TRUE(w->NeedRebuild);

    fx.pf.Exec("ALTER TABLE SJX RENAME TO SJ");
    w->Activate();
    EXPECT_EQ(fx.msgs.Count(), 2);
    EXPECT_FALSE(w->NeedRebuild);
    EXPECT_EQ(w->Cell1->Rows(), 4);
    EXPECT_EQ(w->Cell1->GetCellText(1, 1), "读书\r第三章");
    // A grid left with its updates switched off after a failure would hold the right cells without
    // painting them.
    EXPECT_TRUE(w->Cell1->updatesEnabled());
}

TEST(WeekFill, ActivationWithoutPendingRebuildKeepsTheGrid) {
    WeekFixture fx;
    auto w = fx.OpenWindow();
    // The database changes behind the window's back. Without the mark an activation must not read
    // it, so the old rows and texts stay.
    fx.pf.AddBlock("3", "下午", "14:00", "15:00");
    fx.pf.Exec("DELETE FROM JH");
    w->Activate();
    EXPECT_EQ(w->Cell1->Rows(), 4);
    EXPECT_EQ(w->Cell1->GetCellText(1, 1), "读书\r第三章");
    w->NeedRebuild = true;
    w->Activate();
    // With the mark set, the same call brings in the fourth block and drops the deleted plan.
    EXPECT_EQ(w->Cell1->Rows(), 5);
    EXPECT_EQ(w->Cell1->GetCellText(1, 1), "");
}

}  // namespace
