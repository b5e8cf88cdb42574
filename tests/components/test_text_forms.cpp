/*
 * Compares the text conversions for numbers, dates, weekdays, times and fonts with fixed expected
 * results. The font test depends on the machine instead: it reads the installed families and
 * follows one font through a grid, from SetCellFont to the model's FontRole. The default locale is
 * state of the whole process, which one test changes and then sets to the system's.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QTableView>

#include "components/grid.h"
#include "components/text_forms.h"

namespace {

TEST(TextForms, LeadingValue) {
    // The number ends where the text can no longer continue it: "1.2.3" gives 1.2 and "-4x" gives
    // -4. Text that does not begin with a number gives 0.
    const std::vector<std::pair<QString, double>> cases = {
        {"3天", 3},   {"2.5", 2.5}, {"abc", 0},  {" 12", 12}, {"", 0},     {"优", 0},
        {"-4x", -4},  {"+7", 7},    {".5", 0.5}, {"5.", 5},   {"1.2.3", 1.2}, {"-", 0},
        {"１２", 0},  // full-width digits are no number to the system
    };
    for (const auto& [text, value] : cases) {
        EXPECT_DOUBLE_EQ(ui::LeadingValue(text), value) << text.toStdString();
    }
}

TEST(TextForms, DatesAndWeekdaysWhateverTheLocale) {
    // Under this default, locale-made text would have English names and the month first, so the
    // forms expected below cannot come from the locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDate d(2007, 5, 22);
    EXPECT_EQ(ui::DateKey(d), "2007-05-22");
    EXPECT_EQ(ui::ShortDate(d), "2007-5-22");
    EXPECT_EQ(ui::LongDate(d), QStringLiteral("2007年5月22日"));
    const QStringList week = {"星期二", "星期三", "星期四", "星期五", "星期六", "星期日", "星期一"};
    // 22 May 2007 is a Tuesday, so k = 0 expects 星期二 and k = 5, the 27th, expects 星期日.
    for (int k = 0; k < 7; ++k) EXPECT_EQ(ui::WeekdayText(d.addDays(k)), week[k]);
    QLocale::setDefault(QLocale::system());
}

TEST(TextForms, GeneralFormAndTimes) {
    EXPECT_EQ(ui::GeneralForm(QDate(2026, 1, 5)), "2026-1-5");
    EXPECT_EQ(ui::GeneralForm(QTime(8, 5)), "8:05:00");
    EXPECT_EQ(ui::GeneralForm(QDateTime(QDate(2026, 1, 5), QTime(14, 30, 9))), "2026-1-5 14:30:09");
    // Midnight drops the time part, so this reads like a plain date.
    EXPECT_EQ(ui::GeneralForm(QDateTime(QDate(2026, 1, 5), QTime(0, 0))), "2026-1-5");
    EXPECT_EQ(ui::GeneralForm(2.50), "2.5");
    EXPECT_EQ(ui::GeneralForm(QString("文本")), QStringLiteral("文本"));
    EXPECT_EQ(ui::NumberText(3.0), "3");
    EXPECT_EQ(ui::ShortTime(QTime(8, 5)), "08:05");
    EXPECT_EQ(ui::ShortTime(QTime(0, 0)), "00:00");
    // Seconds are cut off, not rounded up to 00:00.
    EXPECT_EQ(ui::ShortTime(QTime(23, 59, 59)), "23:59");
    EXPECT_EQ(ui::ShortTime(QTime()), "");
    EXPECT_EQ(ui::TimeBlockText(QTime(8, 0), QTime(9, 30), "\r", "早读"),
              QStringLiteral("08:00-09:30\r早读"));
}

// The program's font names reach Qt as families this machine has (test_main installs the
// substitutes as the program does), and the face is the one Qt's substitution would pick;
// the grid paints with that family while its cells keep the program's name for files.
TEST(TextForms, ScreenFamiliesAreInstalledOnesOfTheSameFace) {
    const QStringList installed = QFontDatabase::families();
    for (const QString name : {"宋体", "黑体", "楷体_GB2312"}) {
        const QString screen = ui::ScreenFamily(name);
        EXPECT_TRUE(installed.contains(screen)) << screen.toStdString();
        // QFont holds the family asked for, QFontInfo the one really matched, so only the latter
        // shows that both ways end at the same face.
        EXPECT_EQ(QFontInfo(ui::ScreenFont(name, 9)).family(), QFontInfo(QFont(name)).family());
        if (installed.contains(name)) {
            EXPECT_EQ(screen, name);
        }
    }
    EXPECT_EQ(ui::ScreenFamily(installed.first()), installed.first());
    EXPECT_EQ(ui::ScreenFamily(QStringLiteral("No Such Family")), QStringLiteral("No Such Family"));
    const QFont big = ui::ScreenFont(QStringLiteral("黑体"), 24, true);
    EXPECT_EQ(big.pointSizeF(), 24.0);
    EXPECT_TRUE(big.bold());

    ui::Cell g;
    g.SetCols(2);
    g.SetRows(2);
    g.SetCellFont(1, 1, 8, true, QStringLiteral("宋体"));
    EXPECT_EQ(g.CellFont(1, 1).family(), QStringLiteral("宋体"));
    const QFont painted = g.View()->model()->index(1, 1).data(Qt::FontRole).value<QFont>();
    EXPECT_EQ(painted.family(), ui::ScreenFamily(QStringLiteral("宋体")));
    EXPECT_EQ(painted.pointSize(), 8);
    EXPECT_TRUE(painted.bold());
}

}  // namespace
