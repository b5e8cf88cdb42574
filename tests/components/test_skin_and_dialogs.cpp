/*
 * Exercises the skin loader, the file dialog and the date picker with no user at the screen. The
 * skin tests write a style sheet into a temporary folder and read back what the widget carries,
 * the dialog test answers through a hook, and the picker test counts a signal. The skin path and
 * the hook are set through free functions and outlast a test body, so the tests that set them
 * clear them at their end.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QEvent>
#include <QPushButton>
#include <QWidget>

#include "components/date_picker.h"
#include "components/file_dialog.h"
#include "components/skin.h"
#include "appstate/app_state.h"

namespace {

TEST(Skin, AppliesAReadableFileAndIgnoresTheRest) {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.skn");
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("QPushButton { color: red; }");
    f.close();

    QWidget w;
    ui::Skin skin;
    pd::SetSkinFile(dir.filePath("missing.skn"));
    pd::ApplyCurrentSkin(skin, &w);
    EXPECT_TRUE(w.styleSheet().isEmpty());
    pd::SetSkinFile(good);
    pd::ApplyCurrentSkin(skin, &w);
    EXPECT_EQ(w.styleSheet(), "QPushButton { color: red; }");
    // A later failure keeps the look the window has.
    pd::SetSkinFile(dir.path());  // a folder is no skin file
    pd::ApplyCurrentSkin(skin, &w);
    EXPECT_EQ(w.styleSheet(), "QPushButton { color: red; }");
    pd::SetSkinFile(QString());
}

// The main window applies its skin at every activation: the same sheet again changes nothing
// and re-styles no control.
TEST(Skin, SameSkinAgainLeavesTheControlsAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath("s.skn");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("QPushButton { color: red; }");
    f.close();
    QWidget w;
    auto* b = new QPushButton("x", &w);
    ui::Skin skin;
    ASSERT_TRUE(skin.LoadSkin(path));
    skin.ApplySkin(&w);
    w.show();
    struct Counter : QObject {
        int styleChanges = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::StyleChange) ++styleChanges;
            return false;
        }
    } counter;
    // Installed only after the first ApplySkin and show, so the style changes those cause are not
    // counted.
    b->installEventFilter(&counter);
    ASSERT_TRUE(skin.LoadSkin(path));
    EXPECT_TRUE(skin.ApplySkin(&w));
    EXPECT_EQ(counter.styleChanges, 0);
    EXPECT_EQ(w.styleSheet(), "QPushButton { color: red; }");
}

TEST(FileDialog, HookChoosesAndCancelKeepsTheEarlierName) {
    // One answer per ShowOpen: the first picks a file, the empty second stands for Cancel. A third
    // call would need a third answer, as takeFirst must not meet an empty list.
    QStringList answers = {"/tmp/a.DKW", ""};
    QString seenTitle;
    ui::SetFileDialogHook([&](const ui::FileDialog& d) {
        seenTitle = d.DialogTitle;
        return answers.takeFirst();
    });
    ui::FileDialog cd;
    cd.DialogTitle = QStringLiteral("文件打开");
    EXPECT_TRUE(cd.ShowOpen());
    EXPECT_EQ(cd.FileName, "/tmp/a.DKW");
    EXPECT_FALSE(cd.ShowOpen());
    EXPECT_EQ(cd.FileName, "/tmp/a.DKW");
    EXPECT_EQ(seenTitle, QStringLiteral("文件打开"));
    // The hook refers to this test's locals, so it has to go before they do.
    ui::SetFileDialogHook({});
}

TEST(DatePicker, ShowsDateKeyAndNotifiesChanges) {
    ui::DatePicker d;
    int changes = 0;
    QObject::connect(&d, &ui::DatePicker::DateChanged, [&] { ++changes; });
    d.SetValue(QDate(2007, 5, 22));
    EXPECT_EQ(d.text(), "2007-05-22");
    EXPECT_EQ(changes, 1);
    // The same date again is no change: the count stays at 1.
    d.SetValue(QDate(2007, 5, 22));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(d.Value(), QDate(2007, 5, 22));
}

}  // namespace
