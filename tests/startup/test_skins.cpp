/*
 * Holds skins to one rule: they may restyle a window but must not replace its fonts. A skin is
 * loaded from a file and applied to a real window, which is then shown so that the style sheet
 * takes effect before fonts are read back. One suite does this with the skins of the source tree,
 * and a separate test uses a skin written on the spot that tries to set fonts for every widget.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QFile>

#include "components/skin.h"
#include "components/text_forms.h"
#include "planning/memo_window.h"
#include "support/test_support.h"
#include "weekview/main_window.h"

namespace {

// The family a font resolves to once fontconfig's substitutes are applied.
QString Resolved(const QFont& f) { return QFontInfo(f).family(); }

// The ASSERTs leave only this helper on failure, and the calling test runs on. The Skin object is
// gone on return, so later checks see what ApplySkin left on the window itself.
void ApplyShippedSkin(const QString& name, QWidget& window) {
    ui::Skin skin;
    ASSERT_TRUE(skin.LoadSkin(QStringLiteral(QINGHE_SOURCE_DIR "/skins/") + name));
    ASSERT_TRUE(skin.ApplySkin(&window));
    window.show();
    testing_support::ProcessEvents();
}

// Whether the button's text fits the room its style leaves inside the border and padding.
bool TextFits(QPushButton* b) {
    // initFrom takes the state, rectangle and font metrics from the widget but not the caption, so
    // the text is set by hand.
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    return room.width() >= b->fontMetrics().horizontalAdvance(b->text());
}

class ShippedSkin : public ::testing::TestWithParam<const char*> {
protected:
    // Must run before a window is built, since controls that set no font are expected to show this
    // default.
    void SetUp() override { ui::InstallDefaultFont(); }
    testing_support::ProgramFolder folder;
};

TEST_P(ShippedSkin, KeepsTheFontsTheWindowsSet) {
    const QFont song(QStringLiteral("宋体"));
    {
        FormBWL memo;
        ApplyShippedSkin(GetParam(), memo);
        EXPECT_EQ(memo.Text1->font().family(), ui::ScreenFamily(QStringLiteral("楷体_GB2312")));
        // The line above compares the family asked for; this one compares the family the system
        // really picks for it.
        EXPECT_EQ(Resolved(memo.Text1->font()), Resolved(QFont(QStringLiteral("楷体_GB2312"))));
        EXPECT_EQ(memo.Text1->font().pointSizeF(), 10.5);
        memo.close();
    }
    Form0 main;
    ApplyShippedSkin(GetParam(), main);
    EXPECT_EQ(main.Command1->font().family(), ui::ScreenFamily(QStringLiteral("宋体")));
    EXPECT_EQ(main.Command1->font().pointSizeF(), 10.5);
    // A control that sets no font: the program's default.
    EXPECT_EQ(main.Cm1->font().family(), ui::ScreenFamily(QStringLiteral("宋体")));
    EXPECT_EQ(main.Cm1->font().pointSizeF(), 9.0);
    EXPECT_EQ(Resolved(main.Cm1->font()), Resolved(song));
    for (QPushButton* b : {main.Cm1, main.Cm2, main.Cm3, main.Cm4})
        EXPECT_TRUE(TextFits(b)) << b->text().toStdString();
    main.close();
}

INSTANTIATE_TEST_SUITE_P(All, ShippedSkin,
                         ::testing::Values("DKW0.SKN", "lake_blue.SKN", "warm_sand.SKN", "plain.SKN"));

TEST(Skin, FontRulesForEveryWidgetAreLeftOut) {
    ui::InstallDefaultFont();
    QWidget w;
    auto* own = new QPushButton(QStringLiteral("按钮"), &w);
    QFont kai(QStringLiteral("楷体_GB2312"));
    // 10.5 differs from the default 9 and from the skin's 14 and 12, so a wrong size shows where
    // it came from.
    kai.setPointSizeF(10.5);
    own->setFont(kai);
    auto* plain = new QLabel(QStringLiteral("标签"), &w);
    ui::Skin skin;
    QTemporaryDir dir;
    const QString path = dir.filePath("user.skn");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("/* a user's skin */ QWidget { font-family: \"DejaVu Sans\"; font-size: 14pt; "
            "color: #102030; }\n* { font: bold 12pt \"DejaVu Serif\"; }\n"
            "QLabel { background: #ffeeee; }");
    f.close();
    ASSERT_TRUE(skin.LoadSkin(path));
    ASSERT_TRUE(skin.ApplySkin(&w));
    w.show();
    testing_support::ProcessEvents();
    EXPECT_EQ(own->font().family(), QStringLiteral("楷体_GB2312"));
    EXPECT_EQ(own->font().pointSizeF(), 10.5);
    EXPECT_EQ(plain->font().family(), ui::ScreenFamily(QStringLiteral("宋体")));
    EXPECT_EQ(plain->font().pointSizeF(), 9.0);
    EXPECT_FALSE(plain->font().bold());
    // The rest of the rules stay.
    EXPECT_TRUE(w.styleSheet().contains("color: #102030"));
    EXPECT_TRUE(w.styleSheet().contains("QLabel { background: #ffeeee; }"));
}

}  // namespace
