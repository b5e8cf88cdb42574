#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include "startup/splash_window.h"
#include "startup/start_sequence.h"
#include "appstate/app_state.h"
#include "store/database.h"
#include "support/test_support.h"
#include "weekview/main_window.h"

using testing_support::MessageRecorder;

namespace {

class StartSequence : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        pd::SetProgramFolder(dir.path());
    }
    void TearDown() override {
        started.reset();
        pd::SetAppDatabase(nullptr);
        pd::SetProgramFolder(QString());
        pd::SetSkinFile(QString());
    }
    QString File(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // A database made beforehand, with whatever the test does to it.
    void PrepareDatabase(const std::function<void(store::Database&)>& change) {
        store::Database db;
        db.Create(File("PD.mdb"));
        change(db);
    }

    static int VisibleWindows(const char* className) {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits(className)) ++n;
        return n;
    }

    QTemporaryDir dir;
    std::unique_ptr<pd::Started> started;
};

TEST_F(StartSequence, MissingDatabaseIsCreatedWithSixEmptyTables) {
    MessageRecorder messages;
    started = pd::StartUp();
    ASSERT_TRUE(started);
    EXPECT_TRUE(QFile::exists(File("PD.mdb")));
    for (const char* table : {"SJ", "HD", "JH", "BW", "MM", "JM"}) {
        EXPECT_EQ(pd::AppDatabase().OpenTable(table).RecordCount(), 0) << table;
    }
    EXPECT_EQ(pd::SkinFile(), File("DKW0.SKN"));
    EXPECT_EQ(VisibleWindows("Form0"), 1);
    EXPECT_EQ(VisibleWindows("formSplash"), 0);
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join('|').toStdString();
}

TEST_F(StartSequence, BadDatabaseFileEndsWithItsMessageAndNoWindow) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    const std::vector<Case> cases = {
        {"not a database",
         [&] {
             QFile f(File("PD.mdb"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(4096, 'x'));
         }},
        {"no JM table", [&] { PrepareDatabase([](store::Database& db) { db.Execute("DROP TABLE JM"); }); }},
        {"JM without jm",
         [&] {
             PrepareDatabase([](store::Database& db) {
                 db.Execute("DROP TABLE JM");
                 db.Execute("CREATE TABLE JM (other TEXT)");
             });
         }},
    };
    for (const Case& c : cases) {
        QFile::remove(File("PD.mdb"));
        c.prepare();
        MessageRecorder messages;
        started = pd::StartUp();
        EXPECT_FALSE(started) << c.what;
        ASSERT_EQ(messages.Count(), 1) << c.what;
        EXPECT_FALSE(messages.Last().isEmpty()) << c.what;
        EXPECT_EQ(VisibleWindows("QWidget"), 0) << c.what;
        started.reset();
    }
}

TEST_F(StartSequence, SkinFileComesFromTheFirstJmRow) {
    struct Case {
        QStringList rows;
        QString expected;  // empty: the program folder's DKW0.SKN
    };
    const std::vector<Case> cases = {
        {{}, QString()},
        {{"/skins/first.skn", "/skins/second.skn"}, "/skins/first.skn"},
        {{""}, QString()},
    };
    for (const Case& c : cases) {
        QFile::remove(File("PD.mdb"));
        PrepareDatabase([&](store::Database& db) {
            store::Recordset rs = db.OpenTable("JM");
            for (const QString& path : c.rows) {
                rs.AddNew();
                rs.Fields("jm") = path;
                rs.Update();
            }
        });
        MessageRecorder messages;
        started = pd::StartUp();
        ASSERT_TRUE(started);
        EXPECT_EQ(pd::SkinFile(), c.expected.isEmpty() ? File("DKW0.SKN") : c.expected);
        started.reset();
        pd::SetAppDatabase(nullptr);
    }
}

TEST_F(StartSequence, MissingOrBrokenSkinShowsNoMessage) {
    MessageRecorder messages;
    // No DKW0.SKN at all.
    started = pd::StartUp();
    ASSERT_TRUE(started);
    EXPECT_TRUE(started->mainWindow->styleSheet().isEmpty());
    started.reset();
    pd::SetAppDatabase(nullptr);

    // A skin that is no style sheet: Qt ignores what it cannot parse; nothing is shown.
    QFile f(File("DKW0.SKN"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x01\x02 not { a style");
    f.close();
    started = pd::StartUp();
    ASSERT_TRUE(started);
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join('|').toStdString();
}

TEST_F(StartSequence, DefaultSkinIsApplied) {
    QFile::copy(QStringLiteral(QINGHE_SOURCE_DIR "/skins/DKW0.SKN"), File("DKW0.SKN"));
    MessageRecorder messages;
    started = pd::StartUp();
    ASSERT_TRUE(started);
    EXPECT_FALSE(started->mainWindow->styleSheet().isEmpty());
}

TEST_F(StartSequence, SplashIsUpWhileTheMainWindowBuildsAndGoneAfter) {
    // A failed first rebuild reports itself while start-up is inside the main window's show.
    PrepareDatabase([](store::Database& db) { db.Execute("DROP TABLE SJ"); });
    int splashesDuringRebuild = -1;
    int mainWindowsDuringRebuild = -1;
    ui::SetMessageHandler([&](ui::MessageKind, const QString&) {
        splashesDuringRebuild = VisibleWindows("formSplash");
        mainWindowsDuringRebuild = VisibleWindows("Form0");
        return false;
    });
    started = pd::StartUp();
    ui::SetMessageHandler({});
    ASSERT_TRUE(started);
    EXPECT_EQ(splashesDuringRebuild, 1);
    EXPECT_EQ(mainWindowsDuringRebuild, 1);
    EXPECT_EQ(VisibleWindows("formSplash"), 0);
    EXPECT_EQ(VisibleWindows("Form0"), 1);
}

TEST(Splash, CaptionAndTexts) {
    formSplash splash;
    splash.Load();
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("青禾日程表2.8版"));
    EXPECT_EQ(splash.lblProductName->text(), QStringLiteral("青禾日程表"));
    EXPECT_EQ(splash.lblVersion->text(), QStringLiteral("版本 2.8 FOR WINDOWS"));
    EXPECT_EQ(splash.size(), QSize(433, 223));
    // Top to bottom: product name, version, notice, icon; all inside the window.
    const QWidget* order[] = {splash.lblProductName, splash.lblVersion, splash.lblNotice,
                              splash.picIcon};
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_GT(order[i]->y(), order[i - 1]->geometry().bottom()) << i;
    EXPECT_EQ(splash.picIcon->size(), QSize(32, 32));
    EXPECT_LE(splash.picIcon->geometry().bottom(), splash.height());
}

}  // namespace
