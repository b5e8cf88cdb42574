// The backup window: the workbook it writes, the restore as one unit, the path box.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <sqlite3.h>

#include <algorithm>

#include "components/busy.h"
#include "components/file_dialog.h"
#include "components/grid.h"
#include "components/text_forms.h"
#include "reports/backup_window.h"
#include "support/test_support.h"

using testing_support::MessageRecorder;
using testing_support::ProgramFolder;

namespace {

// Both endings begin with a blank line that parts them from the error detail. Comparing them tells
// a failed restore from a failed backup.
const QString kRestoreFailedEnd = QStringLiteral("\n\n数据未能正确恢复！");
const QString kBackupFailedEnd = QStringLiteral("\n\n数据未能正确备份！");

// Every row of the six tables, each field as type code, value kind and text ("<null>" for none),
// so that a date that became a date and time, or an empty text that became Null, shows.
QStringList Snapshot(store::Database& db) {
    QStringList out;
    // JM is read too although a backup leaves it out, so a restore that touched the skin row would
    // show. Rows are listed as the table delivers them, so comparing two snapshots also compares
    // their order.
    for (const char* table : {"SJ", "HD", "JH", "BW", "MM", "JM"}) {
        store::Recordset rs = db.OpenTable(QString::fromLatin1(table));
        while (!rs.Eof()) {
            QStringList row;
            for (int j = 0; j < rs.FieldCount(); ++j) {
                store::Field f = rs.Fields(j);
                row << (f.IsNull() ? QStringLiteral("<null>")
                                   : QStringLiteral("%1:%2:%3")
                                         .arg(f.Type())
                                         .arg(QString::fromLatin1(f.Value().typeName()), f.Text()));
            }
            // The table name before the first bar lets a test pick tables by pattern, as with
            // ^(JH|BW|MM|JM)\|.
            out << QString::fromLatin1(table) + '|' + row.join('|');
            rs.MoveNext();
        }
    }
    return out;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives an empty array, in which no text is found. A check that some
// text is absent therefore means something only after the file has been seen to load.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// The tests press the window's own buttons and judge by three things: the recorded messages, the
// workbook on disk and Snapshot of the database. The folder is declared before the form, so the
// form goes first at the end.
class BackupWindow : public ::testing::Test {
  protected:
    // Load and Activate are called by hand because the window is not shown; afterwards the path
    // box holds the folder and the default file name.
    void SetUp() override {
        form.Load();
        form.Activate();
    }
    // Needed by the test that installs a hook over its own local variables.
    void TearDown() override { ui::SetFileDialogHook({}); }

    // Ten records over the five tables, with Chinese texts, dates, times, numbers, empty texts,
    // a line break, a date with a time of day, and a skin row that a backup leaves out.
    void FillTables() {
        pf.AddBlock("1", QStringLiteral("早读"), "8:05", "9:00");
        pf.AddBlock("10", QStringLiteral("午休"), "12:30", "14:00");
        pf.AddActivity("A01", QStringLiteral("读书《论语》"), QStringLiteral("2-学习"), 0,
                       ui::RGB(0, 0, 255));
        pf.AddActivity("A02", QStringLiteral("跑步"), QStringLiteral("3-运动"), 1,
                       ui::RGB(0, 255, 0));
        pf.AddPlan(QDate(2026, 3, 5), "1", QStringLiteral("读书《论语》"),
                   QStringLiteral("第一章\r第二章"), 3);
        // The note is an empty text, not a missing one. A field without value would make the
        // backup fail.
        pf.AddPlan(QDate(2026, 12, 17), "10", QStringLiteral("跑步"), QStringLiteral(""), 0);
        const QString addMemo = QStringLiteral("INSERT INTO BW (RQ, Memo) VALUES (?, ?)");
        pf.Exec(addMemo, {QDate(2026, 3, 5), QStringLiteral("备忘：买菜")});
        pf.Exec(addMemo, {QDate(2026, 3, 6), QStringLiteral("")});
        pf.Exec(addMemo, {QDateTime(QDate(2026, 3, 7), QTime(14, 30)), QStringLiteral("下午开会")});
        pf.Exec(QStringLiteral("INSERT INTO MM (KSRQ, JSRQ, MM) VALUES (?, ?, ?)"),
                {QDate(2026, 3, 2), QDate(2026, 3, 8), QStringLiteral("第十周")});
        pf.Exec(QStringLiteral("INSERT INTO JM (jm) VALUES (?)"), {QStringLiteral("/skins/a.SKN")});
    }
    // Rows that differ from the backup in every table, so that a restore that did anything shows.
    void ChangeTables() {
        // Starting from FillTables this leaves SJ with 3 rows, HD with 1, JH with 3, BW with none
        // and MM with 1 edited row: 8 records in place of 10.
        pf.AddBlock("2", QStringLiteral("晨练"), "6:00", "6:30");
        pf.Exec(QStringLiteral("DELETE FROM HD WHERE HDBH = ?"), {QStringLiteral("A02")});
        pf.AddPlan(QDate(2027, 1, 1), "2", QStringLiteral("新年"), QStringLiteral("x"), 1);
        pf.Exec(QStringLiteral("DELETE FROM BW"));
        pf.Exec(QStringLiteral("UPDATE MM SET MM = ?"), {QStringLiteral("改过")});
    }
    QString BackupPath() const { return pf.File(FormDRDC::DefaultFileName()); }
    // Messages are cleared before and after, so a caller can count its own from zero. A failed
    // ASSERT in here ends this helper only, and the calling test goes on.
    void BackUp() {
        msgs.Clear();
        form.cmdO->click();
        ASSERT_EQ(msgs.Count(), 1);
        ASSERT_TRUE(msgs.Last().startsWith(QStringLiteral("备份已正确完成,")))
            << msgs.Last().toStdString();
        msgs.Clear();
    }

    ProgramFolder pf;
    MessageRecorder msgs;
    FormDRDC form;
};

TEST_F(BackupWindow, OpensAtTheProgramFolderWithTheDefaultFileName) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("数据备份恢复:请谨慎操作."));
    EXPECT_EQ(form.lbl1[3]->text(), QStringLiteral("文 件 名:"));
    EXPECT_EQ(form.lbl1[1]->text(), QStringLiteral("备份文件:"));
    EXPECT_EQ(form.cmdOPEN->text(), QStringLiteral("..."));
    EXPECT_EQ(form.cmdO->text(), QStringLiteral("备份(&O)"));
    EXPECT_EQ(form.CmdI->text(), QStringLiteral("恢复(&I)"));
    EXPECT_EQ(form.cmd关闭->text(), QStringLiteral("关闭(&Q)"));
    // The buttons stand one below the other: backup, restore, close. The drive box is above the
    // folder list.
    EXPECT_LT(form.cmdO->y(), form.CmdI->y());
    EXPECT_LT(form.CmdI->y(), form.cmd关闭->y());
    EXPECT_LT(form.Drive1->y(), form.Dir1->y());

    const QString name =
        QStringLiteral("日程表备份") + ui::DateKey(QDate::currentDate()) + QStringLiteral(".DKW");
    EXPECT_EQ(form.Txt5->text(), name);
    EXPECT_EQ(form.Drive1Drive(), QStringLiteral("/"));
    // Paths are compared in cleaned form, since the folder list reports its path that way.
    EXPECT_EQ(form.Dir1->Path(), QDir::cleanPath(pf.Path()));
    EXPECT_EQ(form.Txt3->text(), QDir::cleanPath(pf.Path()) + '/' + name);
    EXPECT_EQ(form.TableList, (std::array<QString, 5>{"SJ", "HD", "JH", "BW", "MM"}));
    EXPECT_EQ(msgs.Count(), 0);

    QSignalSpy closed(&form, &ui::Form::Unloaded);
    form.cmd关闭->click();
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(BackupWindow, EveryFolderOrNameChangeRecomposesThePathBox) {
    ASSERT_TRUE(QDir(pf.Path()).mkpath(QStringLiteral("子目录/深")));
    // Folder names outside ASCII are used on purpose, so the path must pass through the list and
    // the box unharmed.
    const QString sub = QDir::cleanPath(pf.File(QStringLiteral("子目录")));

    form.Dir1->SetPath(QStringLiteral("/"));  // the root: one separator only
    EXPECT_EQ(form.Txt3->text(), '/' + form.Txt5->text());

    form.Txt5->setText(QStringLiteral("甲.DKW"));
    EXPECT_EQ(form.Txt3->text(), QStringLiteral("/甲.DKW"));

    form.Txt5->setText(QString(40, 'x'));  // the name box holds at most 36 characters
    EXPECT_EQ(form.Txt5->text(), QString(36, 'x'));

    form.Txt5->setText(QStringLiteral("乙.DKW"));
    form.Dir1->SetPath(sub);
    EXPECT_EQ(form.Txt3->text(), sub + QStringLiteral("/乙.DKW"));

    // A double-click on an entry of the folder list moves into it.
    QTreeWidgetItem* deeper = form.Dir1->currentItem()->child(0);
    // After SetPath the current item is the folder that was set, and its first child is the one
    // subfolder made above. The check stops the test before a null item is used.
    ASSERT_NE(deeper, nullptr);
    EXPECT_EQ(deeper->text(0), QStringLiteral("深"));
    // Emitting the signal directly takes the place of the mouse, so the list needs no visible
    // geometry.
    emit form.Dir1->itemActivated(deeper, 0);
    EXPECT_EQ(form.Dir1->Path(), sub + QStringLiteral("/深"));
    EXPECT_EQ(form.Txt3->text(), sub + QStringLiteral("/深/乙.DKW"));
    // ... and on an ancestor moves back up.
    emit form.Dir1->itemActivated(form.Dir1->topLevelItem(0), 0);
    EXPECT_EQ(form.Txt3->text(), QStringLiteral("/乙.DKW"));

    // A folder that does not exist is refused and the list keeps its folder.
    EXPECT_THROW(form.Dir1->SetPath(pf.File(QStringLiteral("没有"))), std::runtime_error);
    // The list was at the root before the refused call, and that is where it must still be.
    EXPECT_EQ(form.Dir1->Path(), QStringLiteral("/"));
}

TEST_F(BackupWindow, TheDialogPathGoesIntoThePathBoxUntilTheNameChanges) {
    std::vector<ui::FileDialog> asked;
    QString answer;
    // Answer and asked are captured by reference, so changing answer between clicks changes what
    // the next dialog returns.
    ui::SetFileDialogHook([&](const ui::FileDialog& d) {
        asked.push_back(d);
        return answer;
    });

    // The path box was filled with folder and name when the window opened, so this cancel really
    // empties it.
    answer.clear();  // a cancel before any choice leaves nothing
    form.cmdOPEN->click();
    EXPECT_EQ(form.Txt3->text(), QString());

    answer = QStringLiteral("/其他/备份.DKW");
    form.cmdOPEN->click();
    EXPECT_EQ(form.Txt3->text(), answer);

    answer.clear();  // a later cancel leaves the earlier choice
    form.cmdOPEN->click();
    EXPECT_EQ(form.Txt3->text(), QStringLiteral("/其他/备份.DKW"));

    // Three clicks, three dialogs: the cancelled ones are asked for as well. The first request is
    // then checked in detail.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].DialogTitle, QStringLiteral("文件打开"));
    EXPECT_EQ(asked[0].Filter, QStringLiteral("日程表备份文件|*.DKW"));
    EXPECT_EQ(asked[0].Flags, 0x200000);
    EXPECT_EQ(asked[0].InitDir, form.Dir1->Path());

    // The path from the dialog did not move the folder list, so a new name is joined to the list's
    // folder and not to the one chosen in the dialog.
    form.Txt5->setText(QStringLiteral("新.DKW"));
    EXPECT_EQ(form.Txt3->text(), form.Dir1->Path() + QStringLiteral("/新.DKW"));
    EXPECT_EQ(msgs.Count(), 0);
}

// Goes the whole way round: fill, back up, look into the workbook, change every table, restore,
// compare. The change in between matters, because a restore that did nothing would otherwise pass.
TEST_F(BackupWindow, BackupThenRestoreGivesBackEveryRowOfTheFiveTables) {
    FillTables();
    const QStringList before = Snapshot(pf.Db());
    // A field without value here would spoil the test data itself, so that is ruled out before the
    // backup is judged.
    ASSERT_FALSE(before.filter(QStringLiteral("<null>")).size()) << before.join('\n').toStdString();

    form.cmdO->click();
    ASSERT_EQ(msgs.Texts(), QStringList{QStringLiteral("备份已正确完成, 共 10 条记录 ！")});
    ASSERT_TRUE(QFile::exists(BackupPath()));

    // The workbook: sheets 0 to 4 named after the tables, no title row, JM nowhere.
    ui::Cell book;
    book.LoadGridFile(BackupPath());
    ASSERT_EQ(book.SheetCount(), 5);
    const QStringList names = {"SJ", "HD", "JH", "BW", "MM"};
    // 2 + 2 + 2 + 3 + 1 gives the 10 records named in the message.
    const int rows[] = {2, 2, 2, 3, 1};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(book.SheetName(k), names[k]);
        book.SetCurrentSheet(k);
        EXPECT_EQ(book.Rows(), rows[k]) << k;
    }
    // The raw bytes are searched, so the skin path would be found wherever in the file it stood.
    EXPECT_FALSE(ReadFile(BackupPath()).contains("/skins/a.SKN"));
    // Dates and times in the general form as text cells, numbers as values.
    book.SetCurrentSheet(0);
    // Cells are addressed by column, then row. The block was added with 8:05 and the cell shows
    // 8:05:00: seconds are written out, and the hour gets no leading zero.
    EXPECT_EQ(book.GetCellValue(2, 0), QVariant(QStringLiteral("8:05:00")));
    EXPECT_EQ(book.CellType(2, 0), 1);
    book.SetCurrentSheet(1);
    // A number cell gives back a double, so the expected colour is turned into one as well.
    EXPECT_EQ(book.GetCellValue(4, 0), QVariant(double(ui::RGB(0, 0, 255))));
    book.SetCurrentSheet(2);
    // The general form pads neither month nor day: 5 March 2026 is 2026-3-5. The lone carriage
    // return in the text below must come through unchanged.
    EXPECT_EQ(book.GetCellValue(0, 0), QVariant(QStringLiteral("2026-3-5")));
    EXPECT_EQ(book.GetCellValue(3, 0), QVariant(QStringLiteral("第一章\r第二章")));
    book.SetCurrentSheet(3);
    // Row 2 is the memo stored with a time of day, and that time must stay beside the date.
    EXPECT_EQ(book.GetCellValue(0, 2), QVariant(QStringLiteral("2026-3-7 14:30:00")));

    ChangeTables();
    // The skin is changed after the backup, and the restore must leave the new one in place.
    pf.Exec(QStringLiteral("UPDATE JM SET jm = ?"), {QStringLiteral("/skins/b.SKN")});
    form.CmdI->click();
    ASSERT_EQ(msgs.Last(), QStringLiteral("恢复已正确完成, 共 10 条记录！"));
    QStringList expected = before;
    // The one difference allowed between the state before and after is the skin path changed
    // above.
    expected.replaceInStrings(QStringLiteral("/skins/a.SKN"), QStringLiteral("/skins/b.SKN"));
    EXPECT_EQ(Snapshot(pf.Db()), expected);
}

TEST_F(BackupWindow, ALaterBackupInTheSameWindowWritesTheNewRows) {
    FillTables();
    BackUp();
    ChangeTables();
    // This is the state the second workbook has to hold, and the one the restore must bring back
    // at the end.
    const QStringList changed = Snapshot(pf.Db());
    BackUp();
    // Only the five sheets of the tables as they are now; nothing of the earlier workbook.
    ui::Cell book;
    book.LoadGridFile(BackupPath());
    ASSERT_EQ(book.SheetCount(), 5);
    // The ten records after ChangeTables: 2 + 1 blocks, 2 - 1 activities, 2 + 1 plans, no memo and
    // one MM row, 8 in all.
    const int rows[] = {3, 1, 3, 0, 1};
    for (int k = 0; k < 5; ++k) {
        book.SetCurrentSheet(k);
        EXPECT_EQ(book.Rows(), rows[k]) << k;
    }
    // The text occurs in a memo of the first backup, and the memos are gone by the second, so
    // finding it would mean that old content had stayed in the file.
    EXPECT_FALSE(ReadFile(BackupPath()).contains("备忘"));
    // Takes the plans away so that the restore has something to bring back.
    pf.Exec(QStringLiteral("DELETE FROM JH"));
    form.CmdI->click();
    EXPECT_EQ(msgs.Last(), QStringLiteral("恢复已正确完成, 共 8 条记录！"));
    EXPECT_EQ(Snapshot(pf.Db()), changed);
}

// A long table with gaps in its row numbers is backed up whole and in its own order.
TEST_F(BackupWindow, ALongTableWithGapsComesBackWholeAndInOrder) {
    // One transaction around the loop saves a commit for each of the 9000 inserts.
    pf.Db().BeginTrans();
    for (int i = 0; i < 9000; ++i)
        pf.Exec(QStringLiteral("INSERT INTO BW (RQ, Memo) VALUES (?, ?)"),
                {QDate(2020, 1, 1).addDays(i), QStringLiteral("备忘%1").arg(i)});
    pf.Db().CommitTrans();
    // Row numbers run from 1 to 9000. Multiples of 7 are 1285 rows and the range is 201, with 29
    // in both, so 1457 rows go and 7543 stay. Reading by consecutive row numbers would run into
    // these gaps.
    pf.Exec(QStringLiteral("DELETE FROM BW WHERE rowid % 7 = 0 OR rowid BETWEEN 4000 AND 4200"));
    const QStringList before = Snapshot(pf.Db());
    BackUp();
    ui::Cell book;
    book.LoadGridFile(BackupPath());
    book.SetCurrentSheet(3);
    // The snapshot counts rows of all six tables, but only BW has any in this test, so its sheet
    // must have the same number.
    ASSERT_EQ(book.Rows(), before.size());
    // The last memo, number 8999, sits in row 9000. As 9000 leaves 5 when divided by 7, that row
    // was not deleted and must end the sheet.
    EXPECT_EQ(book.GetCellText(1, book.Rows() - 1), QStringLiteral("备忘8999"));
    pf.Exec(QStringLiteral("DELETE FROM BW"));
    form.CmdI->click();
    EXPECT_EQ(msgs.Last(), QStringLiteral("恢复已正确完成, 共 %1 条记录！").arg(before.size()));
    EXPECT_EQ(Snapshot(pf.Db()), before);
}

TEST_F(BackupWindow, AWorkbookWithoutItsLastSheetsRestoresTheSheetsItHas) {
    FillTables();
    // A workbook of the first two sheets only: one block, and no activity.
    ui::Cell book;
    // A new workbook already has one sheet, so a single insert makes two. Both need their table's
    // name, because a restore compares sheet names with the table order.
    book.InsertSheet(QStringLiteral("1"), 1);
    book.SetSheetName(0, QStringLiteral("SJ"));
    book.SetSheetName(1, QStringLiteral("HD"));
    // The column count must equal the number of fields in the table, 4 for SJ and 5 for HD further
    // down, or the restore refuses the sheet.
    book.SetCols(4);
    book.SetRows(1);
    for (int c = 0; c < 4; ++c) book.SetCellType(c, 0, 1);
    book.SetCellText(0, 0, QStringLiteral("7"));
    book.SetCellText(1, 0, QStringLiteral("夜读"));
    book.SetCellText(2, 0, QStringLiteral("21:00:00"));
    book.SetCellText(3, 0, QStringLiteral("22:00:00"));
    book.SetCurrentSheet(1);
    book.SetCols(5);
    const QString path = pf.File(QStringLiteral("两页.DKW"));
    book.SaveGridFile(path);

    // Rows of the tables without a sheet, plus JM. They are noted before the restore because it
    // must not touch them, while SJ and HD are left out since they do change.
    QStringList kept =
        Snapshot(pf.Db()).filter(QRegularExpression(QStringLiteral("^(JH|BW|MM|JM)\\|")));
    // The restore reads the path box, so a path put there directly is enough to choose another
    // file.
    form.Txt3->setText(path);
    form.CmdI->click();
    EXPECT_EQ(msgs.Last(), QStringLiteral("恢复已正确完成, 共 1 条记录！"));
    EXPECT_EQ(
        pf.Column(QStringLiteral("SELECT SJKH || ' ' || SJKM || ' ' || SJ0 || ' ' || SJ1 FROM SJ")),
        QStringList{QStringLiteral("7 夜读 21:00:00 22:00:00")});
    EXPECT_EQ(pf.Count(QStringLiteral("HD")), 0);  // an empty sheet empties its table
    EXPECT_EQ(Snapshot(pf.Db()).filter(QRegularExpression(QStringLiteral("^(JH|BW|MM|JM)\\|"))),
              kept);
}

// Earlier backups carried an empty sixth sheet; it is not read.
TEST_F(BackupWindow, ABackupWithAnEmptySixthSheetStillRestores) {
    FillTables();
    const QStringList before = Snapshot(pf.Db());
    BackUp();
    {
        ui::Cell book;
        book.LoadGridFile(BackupPath());
        // The text passed in does not become the sheet's name: the new sheet at index 5 is called
        // Sheet6, as the next check confirms.
        book.InsertSheet(QStringLiteral("5"), 1);
        ASSERT_EQ(book.SheetName(5), QStringLiteral("Sheet6"));
        book.SaveGridFile(BackupPath());
    }
    // Without this change a restore that stopped at the extra sheet and did nothing would still
    // match the snapshot.
    ChangeTables();
    form.CmdI->click();
    EXPECT_EQ(msgs.Last(), QStringLiteral("恢复已正确完成, 共 10 条记录！"));
    EXPECT_EQ(Snapshot(pf.Db()), before);
}

// An Id field that holds numbers is neither written to the workbook nor restored, so the database
// numbers the rows afresh. A text field of that name is treated like the others.
TEST_F(BackupWindow, NumberFieldsNamedIdAreLeftToTheDatabase) {
    // A counter named Id and a yes/no field in MM; a text field named id in BW.
    pf.Exec(QStringLiteral("DROP TABLE MM"));
    // The tables are replaced after the window was opened, so the backup has to take the fields
    // from the tables as they are when the button is pressed.
    pf.Exec(
        QStringLiteral("CREATE TABLE MM (Id INTEGER PRIMARY KEY, KSRQ DATETIME, JSRQ DATETIME, MM "
                       "TEXT(100), Flag YESNO)"));
    pf.Exec(QStringLiteral("DROP TABLE BW"));
    pf.Exec(QStringLiteral("CREATE TABLE BW (id TEXT(10), RQ DATETIME, Memo MEMO TEXT)"));
    const QString addName =
        QStringLiteral("INSERT INTO MM (Id, KSRQ, JSRQ, MM, Flag) VALUES (?, ?, ?, ?, ?)");
    // 100 and 200 are far from what the database would hand out, so keeping the old numbers and
    // giving new ones cannot be confused.
    pf.Exec(addName, {100, QDate(2026, 1, 5), QDate(2026, 1, 11), QStringLiteral("一"), -1});
    pf.Exec(addName, {200, QDate(2026, 1, 12), QDate(2026, 1, 18), QStringLiteral("二"), 0});
    pf.Exec(QStringLiteral("INSERT INTO BW (id, RQ, Memo) VALUES (?, ?, ?)"),
            {QStringLiteral("B7"), QDate(2026, 1, 5), QStringLiteral("记")});

    BackUp();
    ui::Cell book;
    book.LoadGridFile(BackupPath());
    book.SetCurrentSheet(4);
    EXPECT_FALSE(book.GetCellValue(0, 0).isValid());  // the Id cell stays empty
    // The yes/no field is stored as -1 for yes and comes out of the sheet as a double.
    EXPECT_EQ(book.GetCellValue(4, 0), QVariant(-1.0));
    book.SetCurrentSheet(3);
    EXPECT_EQ(book.GetCellValue(0, 0), QVariant(QStringLiteral("B7")));

    form.CmdI->click();
    EXPECT_EQ(msgs.Last(), QStringLiteral("恢复已正确完成, 共 3 条记录！"));
    // Once the table has been emptied the counter starts at 1 again, so 100 and 200 come back as 1
    // and 2, in the order of the sheet.
    EXPECT_EQ(
        pf.Column(QStringLiteral("SELECT Id || ' ' || MM || ' ' || Flag FROM MM ORDER BY Id")),
        (QStringList{QStringLiteral("1 一 -1"), QStringLiteral("2 二 0")}));
    EXPECT_EQ(pf.Column(QStringLiteral("SELECT id || ' ' || RQ || ' ' || Memo FROM BW")),
              QStringList{QStringLiteral("B7 2026-01-05 记")});
}

TEST_F(BackupWindow, AFailedBackupShowsItsOwnTextAndWritesNoFile) {
    struct Case {
        const char* what;
        // Puts the fault in place after the window has opened: some cases spoil a table, others
        // the path box.
        std::function<void(ProgramFolder&, FormDRDC&)> arrange;
        QString detail;
    };
    const std::vector<Case> cases = {
        {"a text field without value",
         [](ProgramFolder& p, FormDRDC&) {
             p.Exec(QStringLiteral("INSERT INTO HD (HDBH, HDMC) VALUES ('A09', NULL)"));
         },
         QStringLiteral("HDMC")},
        {"a time field without value",
         [](ProgramFolder& p, FormDRDC&) {
             p.Exec(QStringLiteral("INSERT INTO SJ (SJKH, SJKM) VALUES ('3', '无时')"));
         },
         QStringLiteral("SJ0")},
        {"a folder that does not exist",
         [](ProgramFolder& p, FormDRDC& f) {
             f.Txt3->setText(p.File(QStringLiteral("无此目录/b.DKW")));
         },
         QString()},
        {"an empty path box", [](ProgramFolder&, FormDRDC& f) { f.Txt3->clear(); }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, recorder and window, so a bad row or path from one cannot
        // make the next one fail for the wrong reason.
        ProgramFolder p;
        MessageRecorder m;
        FormDRDC f;
        f.Load();
        f.Activate();
        // A good block comes first, so in the HD case the SJ sheet is in order before the fault is
        // met, and still no file may be left.
        p.AddBlock("1", QStringLiteral("早读"), "8:00", "9:00");
        c.arrange(p, f);
        // Read after arrange, because that step may have changed the path.
        const QString path = f.Txt3->text();
        f.cmdO->click();
        ASSERT_EQ(m.Count(), 1);
        EXPECT_TRUE(m.Last().startsWith(QStringLiteral("错误： "))) << m.Last().toStdString();
        EXPECT_TRUE(m.Last().endsWith(kBackupFailedEnd)) << m.Last().toStdString();
        EXPECT_TRUE(m.Last().contains(c.detail)) << m.Last().toStdString();
        EXPECT_FALSE(QFile::exists(path));
    }
}

// A restore that fails anywhere leaves every table exactly as it was.
struct DamageCase {
    const char* name;
    std::function<void(const QString& path)> damage;  // on a good backup file
    QString detail;                                   // in the message
};

// Lets GoogleTest print a parameter by its name instead of dumping the bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// BackupWindow is already a test fixture, so only the parameter interface is added to it; deriving
// from TestWithParam would bring in a second Test base.
class RestoreFailure : public BackupWindow, public ::testing::WithParamInterface<DamageCase> {};

// Loads the workbook, makes the given sheet current, lets edit change it and saves it under the
// same path. Cell edits go to the current sheet, so edit needs no sheet number for them.
void EditSheet(const QString& path, int sheet, const std::function<void(ui::Cell&)>& edit) {
    ui::Cell book;
    book.LoadGridFile(path);
    book.SetCurrentSheet(sheet);
    edit(book);
    book.SaveGridFile(path);
}

// The backup at path made again of the given sheets, in that order, with their names and cells.
void Reassemble(const QString& path, const std::vector<int>& order) {
    // The source is loaded whole before anything is written, so saving over the same path at the
    // end is possible.
    ui::Cell from;
    from.LoadGridFile(path);
    ui::Cell to;
    for (int i = 0; i < int(order.size()); ++i) {
        // The new workbook starts with one sheet, so an insert is needed from the second on. With
        // the order 0, 1, 3, 4 the target's sheet 2 becomes a copy of BW.
        if (i > 0) to.InsertSheet(QString::number(i), 1);
        from.SetCurrentSheet(order[size_t(i)]);
        to.SetCurrentSheet(i);
        to.SetSheetName(i, from.SheetName(order[size_t(i)]));
        // Size comes before content, so that the cells written below lie inside the sheet.
        to.SetCols(from.Cols());
        to.SetRows(from.Rows());
        for (int r = 0; r < from.Rows(); ++r)
            for (int c = 0; c < from.Cols(); ++c) {
                // Numbers stay numbers and other values are copied as text. A cell without value
                // is skipped and so stays empty, which keeps the copy's only difference in the
                // choice and order of sheets.
                const QVariant v = from.GetCellValue(c, r);
                if (v.typeId() == QMetaType::Double) to.SetCellValue(c, r, v.toDouble());
                else if (v.isValid()) to.SetCellText(c, r, v.toString());
            }
    }
    to.SaveGridFile(path);
}

// The file is damaged first, then the tables are changed and noted. As they now differ from the
// backup, even a partly kept restore would alter the snapshot.
TEST_P(RestoreFailure, LeavesEveryTableAsItWas) {
    FillTables();
    BackUp();
    GetParam().damage(BackupPath());
    ChangeTables();
    const QStringList before = Snapshot(pf.Db());

    form.CmdI->click();
    ASSERT_EQ(msgs.Count(), 1);
    EXPECT_TRUE(msgs.Last().startsWith(QStringLiteral("错误： "))) << msgs.Last().toStdString();
    EXPECT_TRUE(msgs.Last().endsWith(kRestoreFailedEnd)) << msgs.Last().toStdString();
    // The detail shows that the restore stopped at the intended fault and not at some other one.
    EXPECT_TRUE(msgs.Last().contains(GetParam().detail)) << msgs.Last().toStdString();
    EXPECT_EQ(Snapshot(pf.Db()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, RestoreFailure,
    ::testing::Values(
        DamageCase{"NotAWorkbook",
                   [](const QString& p) { WriteFile(p, QByteArray("这不是备份文件")); },
                   QStringLiteral("不是有效的表格文件")},
        DamageCase{"CutShort",
                   [](const QString& p) {
                       // The whole file is read before it is written again, since opening it for
                       // writing empties it.
                       const QByteArray all = ReadFile(p);
                       WriteFile(p, all.left(all.size() / 2));
                   },
                   QStringLiteral("不是有效的表格文件")},
        DamageCase{"Missing", [](const QString& p) { QFile::remove(p); }, QStringLiteral("找不到")},
        // Plans come after blocks and activities: those must not stay replaced either.
        DamageCase{"PlanDateIsNoDate",
                   [](const QString& p) {
                       // Column 0, row 1 is the date of the second plan, so the first plan and
                       // both sheets before it are still in order.
                       EditSheet(p, 2, [](ui::Cell& c) {
                           c.SetCellText(0, 1, QStringLiteral("不是日期"));
                       });
                   },
                   QStringLiteral("不是日期")},
        DamageCase{"LastTableTextTooLong",
                   [](const QString& p) {
                       // The fault is in the last sheet, so the four before it give no reason to
                       // stop.
                       EditSheet(p, 4, [](ui::Cell& c) {
                           c.SetCellText(2, 0, QString(101, QChar(u'周')));
                       });
                   },
                   QStringLiteral("MM")},
        DamageCase{"GradeOutOfRange",
                   [](const QString& p) {
                       // The cell stays a number, and the value alone is at fault; the message
                       // must name the field it was meant for.
                       EditSheet(p, 2, [](ui::Cell& c) { c.SetCellValue(4, 0, 99999); });
                   },
                   QStringLiteral("ZYDJ")},
        // The workbook's shape is checked before any table is emptied.
        DamageCase{"MiddleSheetMissing",
                   [](const QString& p) { Reassemble(p, {0, 1, 3, 4}); },
                   QStringLiteral("第 3 页应为表“JH”")},
        DamageCase{"SheetsSwapped",
                   [](const QString& p) { Reassemble(p, {0, 1, 2, 4, 3}); },
                   QStringLiteral("第 4 页应为表“BW”")},
        DamageCase{"SheetRenamed",
                   [](const QString& p) {
                       // The sheet gets a name of 5001 characters. The message may quote just the
                       // first 40, one 甲 and 39 乙, followed by an ellipsis, so that a damaged file
                       // cannot blow up the message.
                       EditSheet(p, 1, [](ui::Cell& c) {
                           c.SetSheetName(1, QStringLiteral("甲") + QString(5000, u'乙'));
                       });
                   },
                   QStringLiteral("“甲") + QString(39, u'乙') + QStringLiteral("…”")},
        DamageCase{"ColumnMissing",
                   [](const QString& p) { EditSheet(p, 2, [](ui::Cell& c) { c.SetCols(4); }); },
                   QStringLiteral("表“JH”的页有 4 列")},
        DamageCase{"ColumnTooMany",
                   [](const QString& p) { EditSheet(p, 0, [](ui::Cell& c) { c.SetCols(5); }); },
                   QStringLiteral("表“SJ”的页有 5 列")},
        // A row without a cell for a text or date field would store a field without value.
        DamageCase{"TextCellMissing",
                   [](const QString& p) {
                       // The sheet had one row; the second gets both dates but no text in column
                       // 2. Messages count rows from 1, so index 1 is reported as row 2.
                       EditSheet(p, 4, [](ui::Cell& c) {
                           c.SetRows(2);
                           c.SetCellText(0, 1, QStringLiteral("2026-3-9"));
                           c.SetCellText(1, 1, QStringLiteral("2026-3-15"));
                       });
                   },
                   QStringLiteral("表“MM”第 2 行缺少字段“MM”")},
        DamageCase{"DateCellMissing",
                   [](const QString& p) {
                       // BW had three rows. The added one, index 3, has a memo but no date, and is
                       // reported as row 4.
                       EditSheet(p, 3, [](ui::Cell& c) {
                           c.SetRows(4);
                           c.SetCellText(1, 3, QStringLiteral("记"));
                       });
                   },
                   QStringLiteral("表“BW”第 4 行缺少字段“RQ”")},
        DamageCase{"DateCellEmptyText",
                   [](const QString& p) {
                       // An empty text in a time cell counts as missing. Row index 1 is the second
                       // block, hence row 2 in the message.
                       EditSheet(p, 0, [](ui::Cell& c) { c.SetCellText(3, 1, QString()); });
                   },
                   QStringLiteral("表“SJ”第 2 行缺少字段“SJ1”")}),
    [](const ::testing::TestParamInfo<DamageCase>& p) { return std::string(p.param.name); });

// Dates and times are written in the general form and read back as the values they were, at
// the ends of the range too.
TEST_F(BackupWindow, DatesAndTimesKeepTheirFormThroughTheFile) {
    // Takes in the first and last day of the range, midnight as a bare time, and moments one
    // second away from midnight, where a date, a time and a date with time are easiest to mix up.
    const QVariantList values = {
        QDate(2026, 12, 31),
        QDate(1, 1, 1),
        QDate(9999, 12, 31),
        QDateTime(QDate(2026, 1, 2), QTime(23, 59, 59)),
        QDateTime(QDate(2026, 1, 2), QTime(0, 0, 1)),
        QTime(0, 0),
        QTime(8, 5, 7),
        QTime(23, 59, 59),
    };
    for (const QVariant& v : values)
        pf.Exec(QStringLiteral("INSERT INTO BW (RQ, Memo) VALUES (?, ?)"), {v, QStringLiteral("记")});
    // The snapshot holds the kind of each value beside its text, so a time that came back as a
    // date and time would differ even if it looked alike.
    const QStringList before = Snapshot(pf.Db());
    BackUp();
    ui::Cell book;
    book.LoadGridFile(BackupPath());
    book.SetCurrentSheet(3);
    store::Recordset rs = pf.Db().OpenTable(QStringLiteral("BW"));
    // Table and sheet are walked together, with the loop header moving both on. This relies on the
    // sheet keeping the table's row order.
    for (int r = 0; r < int(values.size()); ++r, rs.MoveNext())
        EXPECT_EQ(book.GetCellValue(0, r).toString(), ui::GeneralForm(rs.Fields(0).Value())) << r;
    pf.Exec(QStringLiteral("DELETE FROM BW"));
    form.CmdI->click();
    EXPECT_EQ(msgs.Last(), QStringLiteral("恢复已正确完成, 共 8 条记录！"));
    EXPECT_EQ(Snapshot(pf.Db()), before);
}

// What another program may have stored, as raw bytes: date texts in and out of the stored forms,
// memo texts with what JSON escapes, characters outside the BMP and bytes that are no valid
// UTF-8. The workbook holds each as the store reads it: a date field's value in the general form,
// a memo as its text (invalid bytes as U+FFFD).
TEST_F(BackupWindow, StoredTextsReachTheWorkbookAsTheStoreReadsThem) {
    const QByteArray dates[] = {
        "2026-03-05", "08:05:07", "2026-03-07 14:30:00", "2026-03-07 00:00:00",
        "1899-12-30 08:00:00", "1899-12-30 00:00:00", "0001-01-01", "9999-12-31 23:59:59",
        "0000-01-01", "2026-02-30", "2026-03-05 24:00:00", "2026-3-5", "8:05", "2026/03/05",
        "２０２６-03-05", "2026-03-05x", "不是日期",
    };
    // The text with a NUL inside needs its length, 6, spelled out; without it the array would end
    // at the NUL.
    const QByteArray memos[] = {
        QByteArray("备忘"), QByteArray("\xF0\x9F\x98\x80 \xF0\xA0\x80\x80"),
        QByteArray("quote\" backslash\\ tab\t cr\r lf\n \x01 \x7f"), QByteArray("nul\0in", 6),
        QByteArray("bad \xFF\xFE"), QByteArray("\xC0\x80"), QByteArray("\xED\xA0\x80"),
        QByteArray("\xEF\xBB\xBF前"), QByteArray("cut \xE4\xB8"), QByteArray(""),
    };
    // The rows go in through SQLite itself, past the store's own conversion, so the bytes reach
    // the table exactly as listed.
    sqlite3* h = pf.Db().Handle();
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(h, "INSERT INTO BW (RQ, Memo) VALUES (?, ?)", -1, &st, nullptr), SQLITE_OK);
    // There are 17 date texts and 10 memos, so 17 rows are made and the memos start over: row 10
    // gets memo 0 again and row 16 gets memo 6.
    const int rows = int(std::max(std::size(dates), std::size(memos)));
    for (int i = 0; i < rows; ++i) {
        const QByteArray& d = dates[size_t(i) % std::size(dates)];
        const QByteArray& m = memos[size_t(i) % std::size(memos)];
        // The length is passed so that a NUL does not end the text, and SQLITE_TRANSIENT makes
        // SQLite take its own copy of the bytes.
        sqlite3_bind_text(st, 1, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, m.constData(), int(m.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);

    BackUp();
    ui::Cell book;
    book.LoadGridFile(BackupPath());
    book.SetCurrentSheet(3);
    ASSERT_EQ(book.Rows(), rows);
    // The store's own reading of the same rows is the yardstick, so no expected text has to be
    // written out for the odd inputs.
    store::Recordset rs = pf.Db().OpenTable(QStringLiteral("BW"));
    for (int r = 0; r < rows; ++r, rs.MoveNext()) {
        SCOPED_TRACE(r);
        // Both columns must be text cells, also where the stored date cannot be read as one.
        for (int c = 0; c < 2; ++c) EXPECT_EQ(book.GetCellValue(c, r).typeId(), QMetaType::QString);
        EXPECT_EQ(book.GetCellText(0, r).toStdString(), ui::GeneralForm(rs.Fields(0).Value()).toStdString());
        EXPECT_EQ(book.GetCellText(1, r).toStdString(), rs.Fields(1).Text().toStdString());
    }
}

// A file name with a control character would name another file than the one shown (the file
// system stops at a NUL): both directions refuse it and touch nothing.
TEST_F(BackupWindow, APathWithAControlCharacterIsRefused) {
    FillTables();
    BackUp();
    ChangeTables();
    const QStringList before = Snapshot(pf.Db());
    // Covers a NUL, a line feed, an escape, DEL and a control character above ASCII, so a check of
    // the codes below 32 alone would not be enough.
    for (const QChar bad : {QChar(0), QChar(u'\n'), QChar(0x1b), QChar(0x7f), QChar(0x85)}) {
        SCOPED_TRACE(int(bad.unicode()));
        // This is the name that would be left if the path were cut at the bad character, so a file
        // under it would give the cut away.
        const QString stem = pf.File(QStringLiteral("甲"));
        form.Txt3->setText(stem + bad + QStringLiteral("乙.DKW"));
        for (QPushButton* button : {form.cmdO, form.CmdI}) {
            msgs.Clear();
            button->click();
            ASSERT_EQ(msgs.Count(), 1);
            EXPECT_TRUE(msgs.Last().contains(QStringLiteral("控制字符"))) << msgs.Last().toStdString();
            EXPECT_TRUE(msgs.Last().endsWith(button == form.cmdO ? kBackupFailedEnd
                                                                  : kRestoreFailedEnd));
        }
        EXPECT_FALSE(QFile::exists(stem));
        // Looks for other names beginning with the same character too, in case a file was made
        // with the bad character dropped or replaced.
        EXPECT_EQ(QDir(pf.Path()).entryList({QStringLiteral("甲*")}), QStringList());
    }
    // Compared once after all rounds: the tables differ from the backup on disk, so a restore that
    // went through would show.
    EXPECT_EQ(Snapshot(pf.Db()), before);
}

TEST_F(BackupWindow, TheBusyPointerAndTheProgressLastFromStartToEndAlsoOnFailure) {
    FillTables();
    // Enough rows for the progress to look at its clock.
    pf.Db().BeginTrans();
    // 300 plans on consecutive days, added in one transaction, on top of the ten records.
    for (int i = 0; i < 300; ++i)
        pf.AddPlan(QDate(2025, 1, 1).addDays(i), "1", QStringLiteral("跑步"), QStringLiteral("慢"), 1);
    pf.Db().CommitTrans();
    // With no delay the progress shows as soon as it is asked to, so the test need not last long
    // enough for it. The setting is static and outlives this test, hence the reset at the end.
    ui::Progress::SetDelayForTests(0);
    struct Case {
        const char* what;
        QPushButton* button;
        QString path;
        QString progress;  // the label seen, empty when the work ends before rows are counted
        QString message;   // the start of the message
    };
    const QString good = BackupPath();
    // The order counts: the first case writes the good file that the second one restores. The
    // failing backup still shows its progress, while the failing restore finds no file and ends
    // before there are rows to count.
    const std::vector<Case> cases = {
        {"backup", form.cmdO, good, QStringLiteral("正在备份……"), QStringLiteral("备份已正确完成")},
        {"restore", form.CmdI, good, QStringLiteral("正在恢复……"), QStringLiteral("恢复已正确完成")},
        {"failing backup", form.cmdO, pf.File(QStringLiteral("无此目录/b.DKW")),
         QStringLiteral("正在备份……"), QStringLiteral("错误： ")},
        {"failing restore", form.CmdI, pf.File(QStringLiteral("无此文件.DKW")), QString(),
         QStringLiteral("错误： ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form.Txt3->setText(c.path);
        bool busySeen = false;
        QStringList labels;
        // A timer without interval fires whenever the work lets events through, so it sees the
        // pointer and any progress window from within the running click.
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const QCursor* cursor = QApplication::overrideCursor();
            busySeen = busySeen || (cursor && cursor->shape() == Qt::WaitCursor);
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible())
                    labels << d->labelText();
        });
        QStringList shown;
        // Starts as true, so that only a message really shown with the normal pointer can turn it
        // to false.
        bool busyAtMessage = true;
        // Takes note of the pointer at the moment the message appears, which cannot be told once
        // the click has returned.
        ui::SetMessageHandler([&](ui::MessageKind, const QString& text) {
            shown << text;
            busyAtMessage = QApplication::overrideCursor() != nullptr;
            return false;
        });
        poll.start();
        c.button->click();
        poll.stop();
        // Exactly one message is expected, on success and on failure alike, and shown[0] below
        // relies on it.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith(c.message)) << shown[0].toStdString();
        EXPECT_TRUE(busySeen);
        EXPECT_FALSE(busyAtMessage);  // the message comes with the normal pointer
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        if (c.progress.isEmpty()) EXPECT_TRUE(labels.isEmpty());
        else EXPECT_TRUE(labels.contains(c.progress)) << labels.join(',').toStdString();
        // No progress window may stay on screen after the work, whichever way it ended.
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<QProgressDialog*>(w) && w->isVisible());
    }
    // Puts the delay back for the tests that run after this one in the same process.
    ui::Progress::SetDelayForTests(1000);
}

}  // namespace
