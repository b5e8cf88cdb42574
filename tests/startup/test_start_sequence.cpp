/*
 * Runs the program's start-up against a temporary program folder and checks what it leaves behind:
 * the database file, the chosen skin, the visible windows and the messages. Each test puts PD.mdb,
 * DKW0.SKN or neither into the folder, calls pd::StartUp and examines the returned object, which
 * is null when start-up gave up. The program folder, database, skin file and message handler are
 * state of the whole process, so they have to be reset between starts. The last tests cover the
 * application-wide language setup and the splash window by itself.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QCalendarWidget>
#include <QLocale>
#include <QElapsedTimer>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "components/date_picker.h"

#include "startup/splash_window.h"
#include "startup/start_sequence.h"
#include "appstate/app_state.h"
#include "store/database.h"
#include "components/text_forms.h"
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
        // The started program goes first, while the database and folder it was built on are still
        // set. The rest is cleared so that the next test does not inherit a path into a deleted
        // folder.
        started.reset();
        pd::SetAppDatabase(nullptr);
        pd::SetProgramFolder(QString());
        pd::SetSkinFile(QString());
    }
    QString File(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // A database made beforehand, with whatever the test does to it.
    void PrepareDatabase(const std::function<void(store::Database&)>& change) {
        // The handle lives only for this call, so StartUp later opens the file on its own. Create
        // refuses a file that already has content, which is why the loops below remove PD.mdb
        // before calling this again.
        store::Database db;
        db.Create(File("PD.mdb"));
        change(db);
    }

    // inherits() also accepts base classes, so "QWidget" counts every visible top-level window,
    // while "Form0" counts just that class and those derived from it.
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
    // The folder holds no such file here: the default path is set whether or not the skin exists.
    EXPECT_EQ(pd::SkinFile(), File("DKW0.SKN"));
    EXPECT_EQ(VisibleWindows("Form0"), 1);
    EXPECT_EQ(VisibleWindows("formSplash"), 0);
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join('|').toStdString();
}

TEST_F(StartSequence, BadDatabaseFileEndsWithItsMessageAndNoWindow) {
    // The label goes into each failure text, as all cases share the same checks.
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    const std::vector<Case> cases = {
        {"not a database",
         [&] {
             QFile f(File("PD.mdb"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // Content without SQLite's header is refused. A file of length zero is treated
             // differently, as EmptyDatabaseFileIsMadeAnew shows. The QFile closes at the end of
             // the lambda, so the bytes are on disk before StartUp reads them.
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
        // A new recorder for each case makes the count of one below apply to that case alone.
        MessageRecorder messages;
        started = pd::StartUp();
        EXPECT_FALSE(started) << c.what;
        ASSERT_EQ(messages.Count(), 1) << c.what;
        EXPECT_FALSE(messages.Last().isEmpty()) << c.what;
        // Counts any top-level window, so a splash left standing fails as well.
        EXPECT_EQ(VisibleWindows("QWidget"), 0) << c.what;
        started.reset();
    }
}

TEST_F(StartSequence, SkinFileComesFromTheFirstJmRow) {
    struct Case {
        // Values of the jm field in the order they are inserted. No rows and one row with an empty
        // text both lead to the default path.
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
        // The skin paths in the cases need not exist, as the check is on the path chosen and not
        // on the loading.
        MessageRecorder messages;
        started = pd::StartUp();
        ASSERT_TRUE(started);
        EXPECT_EQ(pd::SkinFile(), c.expected.isEmpty() ? File("DKW0.SKN") : c.expected);
        started.reset();
        // These starts succeed and leave a database set for the process. It is dropped before the
        // next round deletes and recreates the file.
        pd::SetAppDatabase(nullptr);
    }
}

TEST_F(StartSequence, MissingOrBrokenSkinShowsNoMessage) {
    // One recorder spans both starts, so the count at the end covers the missing skin and the
    // broken one.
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
    // Control characters followed by a block that is never closed, so no complete rule can be read
    // from it.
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
    // -1 tells "the handler never ran" apart from "it ran and saw no window".
    int splashesDuringRebuild = -1;
    int mainWindowsDuringRebuild = -1;
    // Called from inside StartUp, which makes it a probe into the middle of the sequence: the
    // windows are counted at the moment of the message. With several messages the last one's
    // counts remain.
    ui::SetMessageHandler([&](ui::MessageKind, const QString&) {
        splashesDuringRebuild = VisibleWindows("formSplash");
        mainWindowsDuringRebuild = VisibleWindows("Form0");
        return false;
    });
    started = pd::StartUp();
    // The handler refers to local variables, so it is removed before an ASSERT can leave the test.
    ui::SetMessageHandler({});
    ASSERT_TRUE(started);
    EXPECT_EQ(splashesDuringRebuild, 1);
    EXPECT_EQ(mainWindowsDuringRebuild, 1);
    EXPECT_EQ(VisibleWindows("formSplash"), 0);
    EXPECT_EQ(VisibleWindows("Form0"), 1);
}

TEST_F(StartSequence, EmptyDatabaseFileIsMadeAnew) {
    QFile f(File("PD.mdb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    MessageRecorder messages;
    started = pd::StartUp();
    ASSERT_TRUE(started);
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join('|').toStdString();
    EXPECT_EQ(pd::AppDatabase().OpenTable("JM").RecordCount(), 0);
    // SQLite itself opens a file of length zero as an empty database. A size above zero shows that
    // the tables were really written.
    EXPECT_GT(QFileInfo(File("PD.mdb")).size(), 0);
}

TEST_F(StartSequence, StartUpErrorAlsoGoesToStandardError) {
    QFile f(File("PD.mdb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    MessageRecorder messages;
    testing::internal::CaptureStderr();
    started = pd::StartUp();
    // Ends the capture before the checks, so that a failing ASSERT cannot leave standard error
    // redirected.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(started);
    ASSERT_EQ(messages.Count(), 1);
    // Trimming takes off the line end. The rest must equal the message exactly, so nothing else
    // may be printed during this start.
    EXPECT_EQ(QString::fromLocal8Bit(err.c_str()).trimmed(), messages.Last());
}

// Overwrites the page of one table's rows, so that the file opens but fails SQLite's check.
void DamageTablePage(const QString& path, const char* table) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &h), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT rootpage FROM sqlite_master WHERE name = ?", -1, &st, nullptr);
    // SQLITE_STATIC makes SQLite use the caller's string without copying it; it has to live until
    // the statement is finalized, and it does.
    sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    const int root = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    // The connection is closed before the file is changed behind SQLite's back, so no open handle
    // works on the old pages.
    sqlite3_close(h);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The header stores the page size as two bytes, high byte first: 0x10 0x00 gives 16 * 256 + 0
    // = 4096. The uchar casts keep bytes above 127 from turning negative.
    const int pageSize = (uchar(bytes[16]) << 8) | uchar(bytes[17]);
    // Pages are numbered from 1, so with 4096-byte pages root page 3 starts at byte 2 * 4096 =
    // 8192.
    const qint64 page = qint64(root - 1) * pageSize;
    ASSERT_LT(page + pageSize, bytes.size());
    // Keep the page's kind (a leaf of a table) and scramble its cell count and pointers.
    for (int i = 3; i < 64; ++i) bytes[page + i] = char(0xEE);
    // readAll left the position at the end; without going back the write would append a second
    // copy.
    f.seek(0);
    f.write(bytes);
}

TEST_F(StartSequence, DamagedDatabaseIsSaidAndTheMainWindowStillOpens) {
    // HD: found by the check after the first paint; JM: found when start-up reads it.
    for (const char* table : {"HD", "JM"}) {
        QFile::remove(File("PD.mdb"));
        PrepareDatabase([](store::Database& db) {
            store::Recordset rs = db.OpenTable("HD");
            // Fills HD with real rows, so that the scrambled page had content to lose.
            for (int i = 0; i < 40; ++i) {
                rs.AddNew();
                rs.Fields("HDBH") = QString::number(i);
                rs.Fields("HDMC") = QStringLiteral("活动%1").arg(i);
                rs.Fields("HDLB") = QStringLiteral("1-工作");
                rs.Fields("SFWC") = 0;
                rs.Fields("FRGB") = 0;
                rs.Update();
            }
        });
        DamageTablePage(File("PD.mdb"), table);
        MessageRecorder messages;
        testing::internal::CaptureStderr();
        started = pd::StartUp();
        ASSERT_TRUE(started) << table;
        QElapsedTimer waited;
        // The check of HD runs from the event loop after StartUp has returned, so events are
        // processed until a message arrives, for at most five seconds. If the message already came
        // during StartUp, the loop ends at once.
        waited.start();
        while (messages.Count() == 0 && waited.elapsed() < 5000) QApplication::processEvents();
        // The captured text is thrown away: it only has to stay out of the test output.
        testing::internal::GetCapturedStderr();
        ASSERT_GE(messages.Count(), 1) << table;
        // The first message must say both that the file is damaged and how to go on, by restoring;
        // later messages are not examined.
        EXPECT_TRUE(messages.Texts().first().contains(QStringLiteral("已损坏")))
            << messages.Texts().join('|').toStdString();
        EXPECT_TRUE(messages.Texts().first().contains(QStringLiteral("恢复")));
        EXPECT_EQ(VisibleWindows("Form0"), 1) << table;
        started.reset();
        pd::SetAppDatabase(nullptr);
    }
}

TEST_F(StartSequence, SoundDatabasePassesTheCheck) {
    PrepareDatabase([](store::Database&) {});
    store::Database db;
    db.Open(File("PD.mdb"));
    // For this function and the next, an empty string means that nothing was found. The database
    // is exactly as Create makes it.
    EXPECT_EQ(pd::DamageFound(db), QString());
    EXPECT_EQ(pd::WriteProblem(db, dir.path()), QString());
}

// Root writes any file, so the read-only cases run as an unprivileged user in a child.
TEST_F(StartSequence, ReadOnlyDatabaseOrFolderIsSaidOnceAndTheProgramGoesOn) {
    PrepareDatabase([](store::Database&) {});
    struct Case {
        const char* what;
        // Two separate obstacles: a file that cannot be written in a writable folder, and a
        // writable file in a folder where nothing can be created, which SQLite needs for its
        // journal.
        QFile::Permissions file, folder;
        const char* says;
    };
    // Owner, group and others get the same bits, because the child may run as a user who does not
    // own the files.
    const QFile::Permissions r = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions x = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    const QFile::Permissions w = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    const std::vector<Case> cases = {
        {"read-only file", r, r | x | w, "只读"},
        {"read-only folder", r | w, r | x, "不能写入"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(QFile::setPermissions(File("PD.mdb"), c.file));
        ASSERT_TRUE(QFile::setPermissions(dir.path(), c.folder));
        // Empties the output buffers before the fork, so that the child does not inherit text it
        // could print a second time.
        fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            // The group is given up before the user: once the user is changed, the process may no
            // longer be allowed to change its group. A run that is not root keeps its own user.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
            MessageRecorder messages;
            auto s = pd::StartUp();
            const bool said = messages.Count() == 1 &&
                              messages.Last().contains(QString::fromUtf8(c.says)) &&
                              messages.Last().contains(QStringLiteral("保存都将失败"));
            if (!said) fprintf(stderr, "%s: %s\n", c.what, qPrintable(messages.Texts().join('|')));
            // The exit code carries the result: 0 good, 3 user not changed, 4 start-up failed, 5
            // wrong messages. _exit skips destructors, so the child does not delete the temporary
            // folder the parent still uses.
            _exit(!s ? 4 : said ? 0 : 5);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Restored before any check can leave the test, since the next round and the removal of
        // the temporary folder need write access.
        QFile::setPermissions(dir.path(), r | x | w);
        // False when a signal ended the child, in which case there is no exit code to read.
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.what;
    }
}

TEST_F(StartSequence, SplashIsPaintedBeforeTheMainWindowsWork) {
    PrepareDatabase([](store::Database& db) { db.Execute("DROP TABLE SJ"); });
    // Stays false if the handler never runs or finds no splash, so each of these fails the test
    // too.
    bool paintedDuringRebuild = false;
    ui::SetMessageHandler([&](ui::MessageKind, const QString&) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<formSplash*>(w)) paintedDuringRebuild = s->WasPainted();
        return false;
    });
    started = pd::StartUp();
    ui::SetMessageHandler({});
    ASSERT_TRUE(started);
    EXPECT_TRUE(paintedDuringRebuild);
}

TEST(Application, SpeaksChineseWhateverTheMachinesLocale) {
    EXPECT_TRUE(pd::SetUpApplication());
    // These texts belong to Qt's own dialogs, so they come out in Chinese only if a translation
    // for Qt is installed, not just one for the program.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("打开"));
    EXPECT_EQ(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview"),
              QStringLiteral("打印预览"));
    EXPECT_EQ(QLocale().name(), "zh_CN");
    ui::DatePicker picker;
    const QLocale pop = picker.calendarWidget()->locale();
    EXPECT_EQ(pop.standaloneMonthName(12), QStringLiteral("十二月"));
    EXPECT_EQ(pop.dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
    // The fixed forms stay as they are.
    picker.SetValue(QDate(2026, 12, 7));
    // Month and day keep two digits and hyphens, so the 7th reads "07" even under the Chinese
    // locale.
    EXPECT_EQ(picker.text(), "2026-12-07");
    const QFont font = QApplication::font();
    EXPECT_EQ(font.family(), ui::ScreenFamily(QStringLiteral("宋体")));
    EXPECT_EQ(font.pointSizeF(), 9.0);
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
    // bottom() is the last row inside a widget, so neighbours may touch but not overlap: with y 40
    // and height 20 it is 59, and the next widget may start at 60.
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_GT(order[i]->y(), order[i - 1]->geometry().bottom()) << i;
    EXPECT_EQ(splash.picIcon->size(), QSize(32, 32));
    EXPECT_LE(splash.picIcon->geometry().bottom(), splash.height());
}

}  // namespace
