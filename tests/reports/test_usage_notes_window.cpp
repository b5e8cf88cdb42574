// The usage notes window: its fixed texts and how they are set.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "reports/usage_notes_window.h"
#include "support/test_support.h"

namespace {

using testing_support::ProgramFolder;

TEST(UsageNotesTest, ShowsTheNotesInThreeParagraphs) {
    // The folder is set up before the window is created and loaded, and it outlives the window.
    ProgramFolder pf;
    FormSYSM w;
    w.Load();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("使用说明"));
    EXPECT_EQ(w.Label9->text(), QStringLiteral("把握自己，把握人生，祝你早日成功！"));
    EXPECT_EQ(w.CmdEND->text(), QStringLiteral("关闭(&Q) "));

    // The lines stand in reading order, which is not the order of their numbers: Label6 comes
    // before Label5. The flag marks the first line of a paragraph, which is set to the right so
    // that the space left over becomes its indent.
    const struct {
        QLabel* label;
        const char* text;
        bool right;
    } lines[] = {
        {w.Label1, "使用青禾日程表，需要先制定每日的作息时间表，尽使用每天的活动富有", true},
        {w.Label2, "规律性；同时将所有活动内容或工作学习任务列入活动项目，这样就可以制定", false},
        {w.Label3, "你的日程表了。", false},
        {w.Label4, "日程表可以按日制定，也可以按项目制定。制定日程表时，如果原有时间", true},
        {w.Label6, "已经排定其他内容，系统会自动列出或给予提示。", false},
        {w.Label5, "最好在每周或每天固定的时间对制定的日程表及执行情况进行总结，将实", true},
        {w.Label7, "际完成的内容填入日程表，没有完成的去掉。并按期进行统计分析，不断调整", false},
        {w.Label8, "你的时间安排，将逐渐达到完美的境界。", false},
    };
    // Starting from the motto's lower edge makes the first note line lie below the motto too.
    int lastBottom = w.Label9->geometry().bottom();
    for (const auto& l : lines) {
        EXPECT_EQ(l.label->text(), QString::fromUtf8(l.text));
        // The mask drops the vertical flags, so only left or right is compared.
        EXPECT_EQ(l.label->alignment() & Qt::AlignHorizontal_Mask,
                  l.right ? Qt::AlignRight : Qt::AlignLeft);
        EXPECT_EQ(l.label->width(), w.Label1->width());
        EXPECT_EQ(l.label->x(), w.Label1->x());
        EXPECT_GT(l.label->y(), lastBottom);  // one under the other, no overlap
        lastBottom = l.label->geometry().bottom();
        // A full line fits; a paragraph's first line starts two characters in.
        const QFontMetrics fm(l.label->font());
        const int text = fm.horizontalAdvance(l.label->text());
        EXPECT_LE(text, l.label->contentsRect().width());
        if (l.right) {
            const int indent = l.label->contentsRect().width() - text;
            // The indent is whatever width the text leaves free, so it depends on the font. It is
            // measured against two characters in that same font, with 3 pixels of tolerance.
            EXPECT_NEAR(indent, fm.horizontalAdvance(QStringLiteral("使用")), 3);
        }
    }
    EXPECT_GT(w.CmdEND->y(), lastBottom);
    EXPECT_LE(w.CmdEND->geometry().right(), w.width());
    EXPECT_LE(w.CmdEND->geometry().bottom(), w.height());
}

// The motto stays blue under a skin that colours every label.
TEST(UsageNotesTest, MottoIsBlueUnderAnySkinAndCloseUnloads) {
    ProgramFolder pf;
    // The skin has to be on disk before Load for the window to pick it up.
    QFile skin(pf.File("DKW0.SKN"));
    ASSERT_TRUE(skin.open(QIODevice::WriteOnly));
    skin.write("QLabel { color: #808080; font-size: 12pt; }");
    skin.close();
    FormSYSM w;
    w.Load();
    // Shows that a style sheet was applied; without one, the motto's colour would prove nothing
    // about skins.
    EXPECT_FALSE(w.styleSheet().isEmpty());
    const QImage img = w.Label9->grab().toImage();
    bool blue = false, gray = false;
    // Smoothed glyph edges mix colours, so one strongly blue pixel anywhere is enough. The skin's
    // gray has 128 in each channel, which lies inside the band from 101 to 149, and a single such
    // pixel fails the test.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            blue |= c.blue() > 200 && c.red() < 80 && c.green() < 80;
            gray |= c.red() > 100 && c.red() < 150 && c.red() == c.blue();
        }
    EXPECT_TRUE(blue);
    EXPECT_FALSE(gray);
    // The lines follow the skin's larger font.
    const QFontMetrics fm(w.Label2->font());
    EXPECT_LE(fm.horizontalAdvance(w.Label2->text()), w.Label2->contentsRect().width());

    // The window must be visible first, or the check after the click would hold without the button
    // doing anything.
    ui::ShowModeless(w);
    ASSERT_TRUE(w.isVisible());
    w.CmdEND->click();
    EXPECT_FALSE(w.isVisible());
}

}  // namespace
