// The About window: its texts and the skin chooser's setting in JM, SkinFile and the look.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include "components/forms.h"

#include "components/file_dialog.h"
#include "reports/about_window.h"
#include "appstate/app_state.h"
#include "support/test_support.h"

using testing_support::MessageRecorder;
using testing_support::ProgramFolder;

namespace {

// Insertion order matters here: the expected lists tell the first row from the later ones.
const QString kSkinRows = QStringLiteral("SELECT jm FROM JM ORDER BY rowid");

// A failed ASSERT leaves this helper but not the calling test. The file is closed when f goes out
// of scope, so the sheet is on disk before a window reads it.
void WriteSkin(const QString& path, const QString& sheet) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(sheet.toUtf8());
}

// The folder is declared before the form, so the form is destroyed first and never outlives the
// files and database it works on.
class AboutWindow : public ::testing::Test {
  protected:
    // Both skins must exist before a test loads the form. The hook stands in for the file dialog:
    // it keeps a copy of each request and returns whatever answer holds, an empty string meaning
    // cancel.
    void SetUp() override {
        WriteSkin(pf.File("DKW0.SKN"), kDefaultSheet);
        WriteSkin(pf.File("blue.skn"), kBlueSheet);
        ui::SetFileDialogHook([this](const ui::FileDialog& d) {
            asked.push_back(d);
            return answer;
        });
    }
    // The hook captures this fixture, so it has to go before the fixture does.
    void TearDown() override { ui::SetFileDialogHook({}); }
    void Open() { form.Load(); }
    // The answer is set first because the hook reads it while the click is being handled.
    void Choose(const QString& path) {
        answer = path;
        form.Command1->click();
    }

    const QString kDefaultSheet = QStringLiteral("QPushButton { color: #102030; }");
    const QString kBlueSheet = QStringLiteral("QPushButton { color: #0000c0; }");
    ProgramFolder pf;
    MessageRecorder msgs;
    std::vector<ui::FileDialog> asked;
    QString answer;
    formgyqh form;
};

TEST_F(AboutWindow, ShowsNameVersionAndNoticeInTheCurrentSkin) {
    Open();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("青禾日程表2.8版"));
    EXPECT_EQ(form.styleSheet(), kDefaultSheet);
    EXPECT_EQ(form.Label1[0]->text(), QStringLiteral("青禾日程表"));
    EXPECT_EQ(form.Label1[1]->text(), QStringLiteral("版本 2.8 FOR WINDOWS"));
    EXPECT_FALSE(form.Label1[2]->text().isEmpty());
    EXPECT_TRUE(form.Label1[2]->wordWrap());
    EXPECT_TRUE(form.Label1[0]->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(form.Label1[1]->alignment() & Qt::AlignHCenter);
    // Style colours reach a label's palette when it is polished, so that is forced before reading.
    // The skin in force styles only buttons, so this blue does not come from it.
    for (QLabel* l : form.Label1) {
        l->ensurePolished();
        EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(0, 0, 192))
            << l->text().toStdString();
    }
    form.Label1[0]->ensurePolished();
    EXPECT_EQ(form.Label1[0]->font().pointSize(), 24);
    EXPECT_TRUE(form.Label1[0]->font().bold());
    EXPECT_EQ(form.picIcon->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(form.Command1->text(), QStringLiteral("界面"));
    EXPECT_EQ(form.Command2->text(), QStringLiteral("关闭"));
    EXPECT_EQ(form.Command1->y(), form.Command2->y());
    EXPECT_LT(form.Command1->x(), form.Command2->x());

    // The spy has to be connected before the click, or the signal would be missed.
    QSignalSpy closed(&form, &ui::Form::Unloaded);
    form.Command2->click();
    EXPECT_EQ(closed.count(), 1);
}

// Runs the same choice against an empty, a one-row and a two-row JM; the last shows that rows
// after the first are left alone.
TEST_F(AboutWindow, AChosenSkinIsStoredInTheFirstRowAndShownAtOnce) {
    struct Case {
        const char* what;
        QStringList rows;      // JM before
        QStringList expected;  // JM after
    };
    const QString chosen = pf.File("blue.skn");
    const std::vector<Case> cases = {
        {"empty JM gets one row", {}, {chosen}},
        {"the one row is edited", {"/old.skn"}, {chosen}},
        {"only the first of two rows is edited", {"/a.skn", "/b.skn"}, {chosen, "/b.skn"}},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pf.Exec(QStringLiteral("DELETE FROM JM"));
        for (const QString& r : c.rows)
            pf.Exec(QStringLiteral("INSERT INTO JM (jm) VALUES (?)"), {r});
        // The previous round left the blue skin in place. Setting both the path and the look back
        // to the default keeps a round from passing on that leftover.
        pd::SetSkinFile(pf.File("DKW0.SKN"));
        form.setStyleSheet(kDefaultSheet);
        asked.clear();

        Choose(chosen);
        EXPECT_EQ(pf.Column(kSkinRows), c.expected);
        EXPECT_EQ(pd::SkinFile(), chosen);
        EXPECT_EQ(form.styleSheet(), kBlueSheet);
        // Stops here when no dialog was asked for, since asked[0] would not exist.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].DialogTitle, QStringLiteral("文件打开"));
        EXPECT_EQ(asked[0].Filter, QStringLiteral("日程表界面文件|*.skn"));
        EXPECT_EQ(asked[0].DefaultExt, QStringLiteral("skn"));  // a suffix, not a pattern
        EXPECT_EQ(asked[0].Flags, 0x200000);
        EXPECT_EQ(asked[0].InitDir, pf.Path());
    }
    EXPECT_EQ(msgs.Count(), 0);
}

TEST_F(AboutWindow, APathIsStoredAsChosenEvenWhenNoSkinCanBeReadThere) {
    Open();
    const QString missing = QStringLiteral("/没有这个目录/界面 1.skn");
    Choose(missing);
    EXPECT_EQ(pf.Column(kSkinRows), QStringList{missing});
    EXPECT_EQ(pd::SkinFile(), missing);
    EXPECT_EQ(form.styleSheet(), kDefaultSheet);  // the look stays
    EXPECT_EQ(msgs.Count(), 0);
}

TEST_F(AboutWindow, ACancelledDialogChangesNothingButReappliesTheCurrentSkin) {
    Open();
    Choose(pf.File("blue.skn"));
    // Stored by other means meanwhile: a cancel must not write the dialog's earlier choice back.
    pf.Exec(QStringLiteral("UPDATE JM SET jm = ?"), {QStringLiteral("/elsewhere.skn")});
    // The current skin is still blue.skn but now holds the default sheet, so the look can turn to
    // the default only by reading that file again.
    WriteSkin(pf.File("blue.skn"), kDefaultSheet);

    Choose(QString());
    EXPECT_EQ(pf.Column(kSkinRows), QStringList{QStringLiteral("/elsewhere.skn")});
    EXPECT_EQ(pd::SkinFile(), pf.File("blue.skn"));
    EXPECT_EQ(form.styleSheet(), kDefaultSheet);  // the current skin file, read again
    EXPECT_EQ(msgs.Count(), 0);
}

TEST_F(AboutWindow, AFailingSkinTableKeepsSkinFileAndLook) {
    Open();
    // With JM gone the path cannot be stored, and then neither SkinFile nor the look may move on
    // to the new skin.
    pf.Exec(QStringLiteral("DROP TABLE JM"));
    Choose(pf.File("blue.skn"));
    ASSERT_EQ(msgs.Count(), 1);
    EXPECT_TRUE(msgs.Last().contains(QStringLiteral("JM"))) << msgs.Last().toStdString();
    EXPECT_EQ(pd::SkinFile(), pf.File("DKW0.SKN"));
    EXPECT_EQ(form.styleSheet(), kDefaultSheet);
}

// Opened from the main window as the user does, the window's own background is the skin's
// from its first paint.
TEST(AboutWindowLook, BackgroundIsSkinnedFromTheFirstPaint) {
    ProgramFolder pf;
    QFile::copy(QStringLiteral(QINGHE_SOURCE_DIR "/skins/DKW0.SKN"), pf.File("DKW0.SKN"));
    ui::Form owner;
    ui::Skin ownerSkin;
    // The owner is skinned before the second window opens, as in the running program.
    pd::ApplyCurrentSkin(ownerSkin, &owner);
    owner.setFixedSize(700, 500);
    ui::ShowModeless(owner);
    formgyqh about;
    QColor seen;
    // A zero timer fires once an event loop runs, here the one inside RunShowModal, so the picture
    // is taken with the window open. Unload then ends the modal loop; without it the call would
    // not return.
    QTimer::singleShot(0, &about, [&] {
        // Four pixels in from the left and bottom edges, to hit bare background.
        seen = about.grab().toImage().pixelColor(4, about.height() - 4);
        about.Unload();
    });
    ui::RunShowModal(about, &owner);
    EXPECT_EQ(seen.name(), QStringLiteral("#eef5e6"));
    owner.close();
}

}  // namespace
