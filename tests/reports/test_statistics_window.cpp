// The statistics window driven through its handlers.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "components/grid.h"
#include "components/text_forms.h"
#include "reports/statistics_window.h"
#include "support/test_support.h"

namespace {

using testing_support::MessageRecorder;
using testing_support::ProgramFolder;

// Position matters: the opening test pairs entry k with caption k, bar k and label k. An activity
// reaches a label when its category text equals one of these exactly; "1-工作 " with a trailing
// space does not.
const QStringList kCategories = {"1-工作", "2-学习", "3-运动", "4-社交", "5-娱乐", "6-休息"};

// Each test gets its own program folder, message recorder and loaded window. A test fills the
// folder's tables first, then calls Compute and reads the labels, bars and grid. Rows added after
// Load still count, because the figures are worked out when the button is pressed.
class StatsTest : public ::testing::Test {
protected:
    void SetUp() override { w.Load(); }

    // Presses the real button, so the connection to its handler is tested along with the
    // calculation. Both dates must be set before the click.
    void Compute(const QDate& first, const QDate& last) {
        w.D1->SetValue(first);
        w.D2->SetValue(last);
        w.Command1->click();
    }
    // The grid's rows, sorted: the query asks for no order.
    QList<QStringList> GridRows() const {
        // Cells are addressed column first, then row. The loop starts at row 0, so the titles,
        // which sit in row -1, stay out of the result.
        QList<QStringList> rows;
        for (int r = 0; r < w.Cell1->Rows(); ++r) {
            QStringList row;
            for (int c = 0; c < w.Cell1->Cols(); ++c) row << w.Cell1->GetCellText(c, r);
            rows << row;
        }
        // Rows compare column by column, so expected lists must be written by category and then
        // activity. An empty category sorts first, and "1-工作" comes before the longer "1-工作 ".
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    QStringList Texts() const {
        QStringList t;
        for (QLabel* l : w.LbYS) t << l->text();
        return t;
    }
    // Gives the computed lengths, which can be negative or longer than the window has room for.
    // The drawn width of LbTJ is limited and has to be checked separately.
    std::vector<qint64> Bars() const {
        std::vector<qint64> b;
        for (int k = 0; k < 6; ++k) b.push_back(w.BarTwips(k));
        return b;
    }

    // Declaration order matters: members are built top down and destroyed bottom up, so the folder
    // and the recorder exist before the window and outlive it.
    ProgramFolder pf;
    MessageRecorder msgs;
    FormTJFX w;
    const QDate may1{2007, 5, 1}, may31{2007, 5, 31};
};

TEST_F(StatsTest, OpensWithItsDesignTextsAndAMonthEitherSideOfToday) {
    const QDate today = QDate::currentDate();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("青禾日程表 统计分析"));
    // addMonths falls back to the last day of a shorter month, so on 31 March the start is the
    // last day of February. The expectation uses the same call and holds on such days too.
    EXPECT_EQ(w.D1->Value(), today.addMonths(-1));
    EXPECT_EQ(w.D2->Value(), today.addMonths(1));
    EXPECT_EQ(w.D1->displayFormat(), QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(w.LbZSS->text(), QStringLiteral("作息总时数"));
    const QLabel* captions[] = {w.Label1, w.Label2, w.Label3, w.Label4, w.Label5, w.Label6};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(captions[k]->text(), kCategories[k]);
        EXPECT_EQ(w.LbYS[k]->text(), QStringLiteral("总用时"));
        EXPECT_EQ(w.BarTwips(k), 3000);
        EXPECT_EQ(w.LbTJ[k]->width(), ui::Px(3000));
        EXPECT_EQ(w.LbTJ[k]->height(), ui::Px(195));
    }
    EXPECT_EQ(w.Label7->text(), QStringLiteral("起始日期"));
    EXPECT_EQ(w.Label8->text(), QStringLiteral("截止日期"));
    EXPECT_EQ(w.Command1->text(), QStringLiteral("统  计(&U)"));
    EXPECT_EQ(w.Command2->text(), QStringLiteral("返  回(&Q)"));
    EXPECT_EQ(msgs.Count(), 0);
}

// The bars keep their own colours, 3-运动 yellow, whatever the skin does to labels.
TEST_F(StatsTest, BarsAreDrawnInTheStatisticsColoursUnderAnySkin) {
    // The fixture's window has already loaded by now, so the skin is written first and a second
    // window is loaded after it. If the skin won over the bars' own colours, they would come out
    // white.
    QFile skin(pf.File("DKW0.SKN"));
    ASSERT_TRUE(skin.open(QIODevice::WriteOnly));
    skin.write("QLabel { background-color: white; color: gray; }");
    skin.close();
    FormTJFX skinned;
    skinned.Load();
    const QColor expected[] = {QColor(255, 0, 0),   QColor(0, 0, 255),   QColor(255, 255, 0),
                               QColor(0, 192, 0),   QColor(255, 0, 255), QColor(0, 0, 0)};
    for (int k = 0; k < 6; ++k) {
        // The rendered picture is checked, since a colour setting alone would not show what the
        // style sheet finally paints. The centre pixel keeps clear of the edges.
        const QImage img = skinned.LbTJ[k]->grab().toImage();
        EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() / 2), expected[k]) << k;
    }
}

TEST_F(StatsTest, TotalsPerCategoryAndActivityOverTheRangeBothEndsIncluded) {
    pf.AddBlock("1", "早", "8:00", "8:45");          // 45
    // Hours and minutes are taken separately: 10*60+30 minus 9*60+0 is 90, although the real span
    // is 89 minutes 11 seconds.
    pf.AddBlock("2", "上午", "9:00:59", "10:30:10");  // seconds do not count: 90
    pf.AddBlock("3", "午", "13:00", "14:00");         // 60
    pf.AddActivity("01", "会议", "1-工作", 0, 0);
    pf.AddActivity("02", "写报告", "1-工作", 1, 0);
    pf.AddActivity("03", "英语", "2-学习", 0, 0);
    pf.AddActivity("04", "跑步", "3-运动", 0, 0);
    pf.AddActivity("05", "聊天", "4-社交", 0, 0);
    // A plan on this block still adds one to its activity's count while giving no minutes; 会议
    // below shows 2 plans but 90 minutes.
    pf.Exec("INSERT INTO SJ (SJKH, SJKM, SJ0) VALUES ('4', '晚', '20:00:00')");  // no end: 0
    pf.AddPlan(may1, "1", "英语");
    pf.AddPlan(may31, "1", "英语");
    pf.AddPlan({2007, 5, 15}, "2", "英语");
    pf.AddPlan({2007, 5, 2}, "2", "会议");
    pf.AddPlan({2007, 5, 3}, "3", "写报告");
    pf.AddPlan({2007, 5, 10}, "3", "跑步");
    pf.AddPlan({2007, 5, 11}, "3", "跑步");
    pf.AddPlan({2007, 4, 30}, "1", "英语");  // outside the range
    pf.AddPlan({2007, 6, 1}, "1", "英语");
    // A plan finds its block by number and its activity by name. When either has no match, the
    // plan drops out of both the minutes and the counts.
    pf.AddPlan({2007, 5, 12}, "9", "会议");  // its block is gone
    pf.AddPlan({2007, 5, 12}, "1", "已删");  // its activity is gone
    pf.AddPlan({2007, 5, 20}, "4", "会议");
    // This gives 4-社交 a plan worth 0 minutes, so its label reads 0 hours and 0%. Categories 5 and
    // 6 have no plans, and their labels are blank instead.
    pf.AddPlan({2007, 5, 21}, "4", "聊天");

    Compute(may1, may31);
    ASSERT_EQ(msgs.Count(), 0) << msgs.Last().toStdString();
    // The total is 会议 90 + 写报告 60 + 英语 45+45+90 + 跑步 60+60 = 450 minutes, or 7 hours 30. Month and
    // day appear without leading zeros.
    EXPECT_EQ(w.LbZSS->text(), QStringLiteral("从2007-5-1到2007-5-31作息总时间为:7小时30分钟"));
    EXPECT_EQ(Texts(), QStringList({"共2小时30分钟 占33.33%", "共3小时0分钟 占40%",
                                    "共2小时0分钟 占26.67%", "共0小时0分钟 占0%", "", ""}));
    // A full share is 3600 twips: 150 of 450 minutes gives 1200, 180 gives 1440 and 120 gives 960.
    EXPECT_EQ(Bars(), (std::vector<qint64>{1200, 1440, 960, 0, 0, 0}));
    EXPECT_EQ(w.LbTJ[0]->width(), ui::Px(1200));
    EXPECT_EQ(w.LbTJ[3]->width(), 0);

    EXPECT_EQ(w.Cell1->Cols(), 5);
    const QStringList titles = {"类别", "活动", "总时间", "次数", "百分比％"};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(w.Cell1->GetCellText(c, -1), titles[c]);
    EXPECT_EQ(GridRows(), (QList<QStringList>{{"1-工作", "会议", "1小时30分钟", "2", "20"},
                                              {"1-工作", "写报告", "1小时0分钟", "1", "13.33"},
                                              {"2-学习", "英语", "3小时0分钟", "3", "40"},
                                              {"3-运动", "跑步", "2小时0分钟", "2", "26.67"},
                                              {"4-社交", "聊天", "0小时0分钟", "1", "0"}}));
    for (int r = 0; r < w.Cell1->Rows(); ++r) {
        // The two text columns share one alignment code, and the three columns of figures share
        // another.
        const int aligns[] = {33, 33, 36, 36, 36};
        for (int c = 0; c < 5; ++c) EXPECT_EQ(w.Cell1->CellAlign(c, r), aligns[c]);
    }
    // A second press gives the same result, not a doubled one.
    Compute(may1, may31);
    // The grid must be refilled, not appended to, so five rows stay five.
    EXPECT_EQ(w.Cell1->Rows(), 5);
    EXPECT_EQ(Texts()[0], QStringLiteral("共2小时30分钟 占33.33%"));
}

// No plan in the period: the grid empties, everything else keeps what it showed.
TEST_F(StatsTest, PeriodWithoutPlansEmptiesOnlyTheGrid) {
    pf.AddBlock("1", "早", "8:00", "9:00");
    pf.AddActivity("01", "会议", "1-工作", 0, 0);
    pf.AddPlan({2007, 5, 10}, "1", "会议");
    // The three empty periods are a reversed range, one starting the day after the plan, and a
    // single day just before it.
    const struct {
        QDate first, last;
    } cases[] = {{may31, may1}, {QDate(2007, 5, 11), may31}, {QDate(2007, 5, 9), QDate(2007, 5, 9)}};
    for (const auto& c : cases) {
        // Refilling before each case makes sure there is a row to clear and a result to keep;
        // otherwise the second and third cases would start from an empty grid.
        Compute(may1, may31);
        ASSERT_EQ(w.Cell1->Rows(), 1);
        const QString total = w.LbZSS->text();
        Compute(c.first, c.last);
        EXPECT_EQ(w.Cell1->Rows(), 0);
        EXPECT_EQ(w.Cell1->GetCellText(4, -1), QStringLiteral("百分比％"));
        EXPECT_EQ(w.LbZSS->text(), total);
        EXPECT_EQ(Texts(), QStringList({"共1小时0分钟 占100%", "", "", "", "", ""}));
        EXPECT_EQ(Bars(), (std::vector<qint64>{3600, 0, 0, 0, 0, 0}));
    }
    // Before any result the design texts stay.
    FormTJFX fresh;
    fresh.Load();
    fresh.D1->SetValue(may31);
    fresh.D2->SetValue(may1);
    // Calls the handler directly on a window that has not computed anything, with the dates
    // reversed. An empty period must also raise no message, which the count at the end checks for
    // the loop as well.
    fresh.Command1_Click();
    EXPECT_EQ(fresh.LbZSS->text(), QStringLiteral("作息总时数"));
    EXPECT_EQ(fresh.LbYS[0]->text(), QStringLiteral("总用时"));
    EXPECT_EQ(fresh.BarTwips(0), 3000);
    EXPECT_EQ(msgs.Count(), 0);
}

// Other categories count in the total and the grid but get no label; so do activities without
// a category, listed with an empty one.
TEST_F(StatsTest, OtherOrMissingCategoriesCountInTheTotalWithoutALabel) {
    pf.AddBlock("1", "早", "8:00", "9:00");
    pf.AddActivity("01", "会议", "1-工作", 0, 0);
    pf.AddActivity("02", "闲逛", "7-其他", 0, 0);
    pf.AddActivity("03", "杂事", "1-工作 ", 0, 0);  // not the text exactly
    // The row is inserted without a category value. It must still form a group of its own, shown
    // with empty text in the first column.
    pf.Exec("INSERT INTO HD (HDBH, HDMC) VALUES ('04', '无类')");
    pf.AddPlan({2007, 5, 10}, "1", "会议");
    pf.AddPlan({2007, 5, 11}, "1", "闲逛");
    pf.AddPlan({2007, 5, 12}, "1", "杂事");
    pf.AddPlan({2007, 5, 13}, "1", "无类");

    Compute(may1, may31);
    EXPECT_EQ(msgs.Count(), 0) << msgs.Last().toStdString();
    EXPECT_TRUE(w.LbZSS->text().endsWith(QStringLiteral("作息总时间为:4小时0分钟")));
    EXPECT_EQ(Texts(), QStringList({"共1小时0分钟 占25%", "", "", "", "", ""}));
    // The share is taken of all 240 minutes, not just of those with a label: 60 of 240 gives 3600
    // / 4 = 900.
    EXPECT_EQ(Bars(), (std::vector<qint64>{900, 0, 0, 0, 0, 0}));
    EXPECT_EQ(GridRows(), (QList<QStringList>{{"", "无类", "1小时0分钟", "1", "25"},
                                              {"1-工作", "会议", "1小时0分钟", "1", "25"},
                                              {"1-工作 ", "杂事", "1小时0分钟", "1", "25"},
                                              {"7-其他", "闲逛", "1小时0分钟", "1", "25"}}));
}

// References are by value: every matching row of HD and SJ counts the plan once more.
TEST_F(StatsTest, DuplicateNamesAndBlockNumbersCountOncePerMatchingRow) {
    // One plan meets two blocks and two activities, which makes 2 * 2 = 4 rows. Their minutes are
    // (60 + 30) * 2 = 180, hence 3 hours and a count of 4.
    pf.AddBlock("1", "早", "8:00", "9:00");
    pf.AddBlock("1", "早二", "10:00", "10:30");
    pf.AddActivity("01", "会议", "1-工作", 0, 0);
    pf.AddActivity("02", "会议", "1-工作", 0, 0);
    pf.AddPlan({2007, 5, 10}, "1", "会议");

    Compute(may1, may31);
    EXPECT_TRUE(w.LbZSS->text().endsWith(QStringLiteral("作息总时间为:3小时0分钟")));
    EXPECT_EQ(GridRows(), (QList<QStringList>{{"1-工作", "会议", "3小时0分钟", "4", "100"}}));
}

// Blocks that end before they start count negative; hours round down, minutes keep the sign.
TEST_F(StatsTest, NegativeBlocksGiveNegativeTotalsAndOverlongBars) {
    pf.AddBlock("W", "白天", "8:00", "14:00");  // 360
    pf.AddBlock("R", "倒", "10:00", "8:30");    // -90
    // A block over midnight does not wrap to the next day: 6*60 - 22*60 = -960.
    pf.AddBlock("N", "夜", "22:00", "6:00");    // -960
    pf.AddActivity("01", "会议", "1-工作", 0, 0);
    pf.AddActivity("02", "游戏", "5-娱乐", 0, 0);
    pf.AddActivity("03", "睡觉", "6-休息", 0, 0);
    for (int d = 1; d <= 3; ++d) pf.AddPlan({2007, 5, d}, "W", "会议");
    pf.AddPlan({2007, 5, 4}, "R", "游戏");
    pf.AddPlan({2007, 5, 5}, "N", "睡觉");

    Compute(may1, may31);
    EXPECT_EQ(msgs.Count(), 0) << msgs.Last().toStdString();
    // Three days of 360 make 1080, and 1080 - 90 - 960 leaves 30 minutes. With so small a total
    // the shares pass 100% in both directions: 1080 / 30 is 3600%, and -90 / 30 is -300%.
    EXPECT_TRUE(w.LbZSS->text().endsWith(QStringLiteral("作息总时间为:0小时30分钟")));
    // For -90 minutes the hours are floor(-1.5) = -2 and the remainder is -30, so the text reads
    // -2 hours -30 minutes. The two parts are not meant to be added back together.
    EXPECT_EQ(Texts(), QStringList({"共18小时0分钟 占3600%", "", "", "", "共-2小时-30分钟 占-300%",
                                    "共-16小时0分钟 占-3200%"}));
    EXPECT_EQ(Bars(), (std::vector<qint64>{129600, 0, 0, 0, -10800, -115200}));
    // The drawn bar stops where its text begins; the computed length stays.
    EXPECT_GT(w.LbTJ[0]->width(), ui::Px(3600));
    EXPECT_LE(w.LbTJ[0]->geometry().right(), w.LbYS[0]->x());
    // A negative length is drawn as no bar, while BarTwips still reports -10800.
    EXPECT_EQ(w.LbTJ[4]->width(), 0);
    EXPECT_EQ(GridRows(), (QList<QStringList>{{"1-工作", "会议", "18小时0分钟", "3", "3600"},
                                              {"5-娱乐", "游戏", "-2小时-30分钟", "1", "-300"},
                                              {"6-休息", "睡觉", "-16小时0分钟", "1", "-3200"}}));
}

// Each share rounds by itself, an exact half to the even neighbour, without trailing zeros.
TEST_F(StatsTest, SharesRoundExactHalvesToEven) {
    // Total 800 makes the shares of 1 and 3 minutes exact halves at the third decimal, and 0.125
    // and 0.375 are exact in binary as well. They go to 0.12 and 0.38; rounding halves up would
    // give 0.13 for the first.
    pf.AddBlock("1", "一分", "8:00", "8:01");   // 1 of 800: 0.125
    pf.AddBlock("3", "三分", "9:00", "9:03");   // 3 of 800: 0.375
    pf.AddBlock("L", "长", "10:00", "23:16");   // 796 of 800: 99.5
    pf.AddActivity("01", "甲", "1-工作", 0, 0);
    pf.AddActivity("02", "乙", "2-学习", 0, 0);
    pf.AddActivity("03", "丙", "3-运动", 0, 0);
    pf.AddPlan({2007, 5, 1}, "1", "甲");
    pf.AddPlan({2007, 5, 1}, "3", "乙");
    pf.AddPlan({2007, 5, 1}, "L", "丙");

    Compute(may1, may1);
    EXPECT_EQ(Texts(), QStringList({"共0小时1分钟 占0.12%", "共0小时3分钟 占0.38%",
                                    "共13小时16分钟 占99.5%", "", "", ""}));
    // Here 3600 * 1 / 800 = 4.5 becomes 4 and 3600 * 3 / 800 = 13.5 becomes 13. The lengths come
    // from the minutes, not from the rounded percentages.
    EXPECT_EQ(Bars(), (std::vector<qint64>{4, 13, 3582, 0, 0, 0}));  // rounded down
}

// Plans whose lengths add up to nothing leave no share to give: 0, without an error.
TEST_F(StatsTest, PeriodTotallingNothingShowsZeroShares) {
    // Start and end are equal, so the plan is found but the total is 0. This differs from a period
    // without plans: labels and grid are filled, and the division by the total must be avoided.
    pf.AddBlock("1", "空", "8:00", "8:00");
    pf.AddActivity("01", "会议", "1-工作", 0, 0);
    pf.AddPlan({2007, 5, 10}, "1", "会议");

    Compute(may1, may31);
    EXPECT_EQ(msgs.Count(), 0) << msgs.Last().toStdString();
    EXPECT_TRUE(w.LbZSS->text().endsWith(QStringLiteral("作息总时间为:0小时0分钟")));
    EXPECT_EQ(Texts(), QStringList({"共0小时0分钟 占0%", "", "", "", "", ""}));
    EXPECT_EQ(Bars(), (std::vector<qint64>(6, 0)));
    EXPECT_EQ(GridRows(), (QList<QStringList>{{"1-工作", "会议", "0小时0分钟", "1", "0"}}));
}

TEST_F(StatsTest, FailingQueryShowsItsDescriptionAndKeepsTheLabels) {
    // The window is already loaded, so the missing table is first met when the button is pressed.
    // The failure must end in one message, with the total's design text untouched.
    pf.Exec("DROP TABLE HD");
    Compute(may1, may31);
    ASSERT_EQ(msgs.Count(), 1);
    EXPECT_FALSE(msgs.Last().isEmpty());
    EXPECT_EQ(w.LbZSS->text(), QStringLiteral("作息总时数"));
    EXPECT_EQ(w.Cell1->Rows(), 0);
}

TEST_F(StatsTest, ReturnClosesTheWindow) {
    ui::ShowModeless(w);
    // Without this check the last expectation would also hold for a window that had not been shown
    // at all.
    ASSERT_TRUE(w.isVisible());
    w.Command2->click();
    EXPECT_FALSE(w.isVisible());
}

// The figures per plan row, summed by the database itself, as the window first computed them:
// the window's own results, row by row in the database's order, must equal these.
TEST_F(StatsTest, FiguresEqualThoseSummedPlanByPlan) {
    // The mix covers a plain block, one with seconds, one over midnight, one of nearly a full day
    // and one of zero length. They get the numbers 1 to 6.
    const char* times[][2] = {{"8:00", "8:45"}, {"9:00:59", "10:30:10"}, {"22:00", "6:00"},
                              {"13:00", "14:00"}, {"0:00", "23:59"}, {"7:07", "7:07"}};
    for (int b = 0; b < 6; ++b)
        pf.AddBlock(QString::number(b + 1), QStringLiteral("段%1").arg(b), times[b][0], times[b][1]);
    pf.AddBlock("3", "重号", "10:00", "10:20");  // a block number twice
    // The start is a date without a time, which strftime reads as midnight, so this block lasts
    // 11*60 + 15 = 675 minutes.
    pf.Exec("INSERT INTO SJ (SJKH, SJKM, SJ0, SJ1) VALUES ('7', '全日期', ?, ?)",
            {QDate(2007, 5, 6), QDateTime(QDate(2007, 5, 6), QTime(11, 15))});
    pf.Exec("INSERT INTO SJ (SJKH, SJKM, SJ0) VALUES ('8', '无尾', '20:00:00')");
    // Run and run differ only in case and must stay separate. 会议 is listed twice, so each of its
    // plans counts double.
    const char* activities[][2] = {{"会议", "1-工作"}, {"英语", "2-学习"}, {"Run", "3-运动"},
                                   {"run", "3-运动"}, {"聚餐", "4-社交"}, {"游戏", "5-娱乐"},
                                   {"睡觉", "6-休息"}, {"杂事", "7-其他"}, {"会议", "1-工作"}};
    for (int a = 0; a < 9; ++a)
        pf.AddActivity(QStringLiteral("%1").arg(a, 2, 10, QLatin1Char('0')), activities[a][0],
                       activities[a][1], 0, 0);
    // A fixed seed gives the same plans on each run; the unsigned arithmetic wraps by definition.
    // About a third of the slots are skipped.
    unsigned seed = 7;
    for (int d = 0; d < 40; ++d)
        for (int b = 1; b <= 9; ++b) {
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) % 3 == 0) continue;
            // The 40 days run from 25 April to 3 June, so plans fall on both sides of the range.
            // Block 9 has no row in SJ, and its plans must drop out in the join.
            pf.AddPlan(QDate(2007, 4, 25).addDays(d), QString::number(b),
                       activities[(seed >> 8) % 9][0]);
        }
    // Without an end time this expression is NULL. SUM passes over it, and IFNULL further down
    // turns a group holding nothing else into 0, while COUNT(*) still counts its rows.
    const QString perRow = QStringLiteral(
        "(CAST(strftime('%H', SJ.SJ1) AS INTEGER) * 60 + CAST(strftime('%M', SJ.SJ1) AS INTEGER))"
        " - (CAST(strftime('%H', SJ.SJ0) AS INTEGER) * 60 + CAST(strftime('%M', SJ.SJ0) AS INTEGER))");
    const QString from = QStringLiteral(
        " FROM (JH INNER JOIN SJ ON JH.SJKH = SJ.SJKH) INNER JOIN HD ON JH.HDMC = HD.HDMC"
        " WHERE JH.RQ BETWEEN ? AND ?");
    const QVariantList range{may1, may31};
    const qint64 total = pf.Column("SELECT SUM(" + perRow + ")" + from, range)[0].toLongLong();
    // Packs a group into one text column: category, activity, minutes, count. None of the names
    // contains the separator, so splitting gives exactly these four fields.
    const QStringList lines = pf.Column(
        "SELECT HD.HDLB || '|' || JH.HDMC || '|' || IFNULL(SUM(" + perRow + "), 0) || '|' ||"
        " COUNT(*)" + from + " GROUP BY HD.HDLB, JH.HDMC", range);

    Compute(may1, may31);
    ASSERT_EQ(msgs.Count(), 0) << msgs.Last().toStdString();
    // Hours use floor and minutes use %, which keeps the sign, so negative sums are worded as the
    // window words them.
    EXPECT_TRUE(w.LbZSS->text().endsWith(
        QStringLiteral("%1小时%2分钟").arg(std::floor(total / 60.0)).arg(total % 60)));
    ASSERT_EQ(w.Cell1->Rows(), lines.size());
    // Compared position by position without GridRows, because sorting would hide a difference in
    // row order.
    for (int r = 0; r < lines.size(); ++r) {
        const QStringList f = lines[r].split('|');
        const qint64 m = f[2].toLongLong();
        SCOPED_TRACE(lines[r].toStdString());
        EXPECT_EQ(w.Cell1->GetCellText(0, r), f[0]);
        EXPECT_EQ(w.Cell1->GetCellText(1, r), f[1]);
        EXPECT_EQ(w.Cell1->GetCellText(2, r),
                  QStringLiteral("%1小时%2分钟").arg(std::floor(m / 60.0)).arg(m % 60));
        EXPECT_EQ(w.Cell1->GetCellText(3, r), f[3]);
    }
}

}  // namespace
