// The store layer against a real database file: opening, recordsets, finding, writing, transactions.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "store/database.h"
#include "support/test_support.h"

// Googletest finds this overload by argument-dependent lookup, so it has to sit in the global
// namespace beside QString and not in the unnamed one below. With it, a failed EXPECT_EQ on a
// QString, or on a QStringList's elements, prints readable UTF-8 text in quotes.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using store::Database;
using store::Recordset;

namespace {

// Runs f and returns the description of the store::Error it throws ("" when none).
template <class F>
QString ErrorOf(F&& f) {
    // Just store::Error is caught. Another exception type leaves the helper and fails the test, so
    // a wrong kind of failure can't pass for the expected one.
    try {
        f();
    } catch (const store::Error& e) {
        return e.Description();
    }
    // Tests read an empty result as "nothing was thrown", which works as long as the errors they
    // provoke carry a non-empty description.
    return QString();
}

// Googletest builds a new StoreTest for each TEST_F, so each test starts with its own directory
// and a newly created PD.mdb, and rows never carry over from one test to the next.
class StoreTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes googletest skip the test body, so no test runs against a
    // directory that could not be made. Create also supplies the tables SJ, HD, JH, BW, MM and JM,
    // which the tests use without creating them.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        db_.Create(Path("PD.mdb"));
    }
    QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    // Returns the first field of each row, in the order the query gives them, through a fresh
    // recordset, so the result shows what the database holds now and not what an older set
    // remembers. Null becomes "<null>" because Text() throws on a Null field. Eof is tested before
    // the first read since an empty set has no row to read or to move from.
    QStringList Column(const QString& sql, const QVariantList& params = {}) {
        QStringList out;
        Recordset rs = db_.OpenRecordset(sql, params);
        for (; !rs.Eof(); rs.MoveNext()) out << (rs.Fields(0).IsNull() ? "<null>" : rs.Fields(0).Text());
        return out;
    }
    // Writes one HD row through its own short-lived recordset on db_, so it joins whatever
    // transaction db_ has open. SFWC is written as 0 and FRGB as 255; later queries with SFWC = 0
    // and checks for "255" depend on these values. Nothing stops two rows from having the same
    // number or name, and some tests use that.
    void AddActivity(const QString& no, const QString& name, const QString& category = "学习") {
        Recordset rs = db_.OpenTable("HD");
        rs.AddNew();
        rs.Fields("HDBH") = no;
        rs.Fields("HDMC") = name;
        rs.Fields("HDLB") = category;
        rs.Fields("SFWC") = 0;
        rs.Fields("FRGB") = 255;
        rs.Update();
    }

    // Members are destroyed in reverse order, so db_ closes its file before dir_ deletes the
    // directory. Swapping the two would remove the directory under an open database, which fails
    // on platforms that lock open files.
    QTemporaryDir dir_;
    Database db_;
};

TEST_F(StoreTest, OpeningAMissingOrBadFileFailsWithADescription) {
    Database other;
    const QString missing = Path("nothere.mdb");
    QString e = ErrorOf([&] { other.Open(missing); });
    EXPECT_TRUE(e.contains(missing)) << e.toStdString();
    EXPECT_TRUE(e.contains("找不到")) << e.toStdString();
    EXPECT_FALSE(QFile::exists(missing));  // opening never creates

    QFile junk(Path("junk.mdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The content does not start with SQLite's file header, so SQLite refuses it with its own
    // English message. The checks below want the path, the store's sentence and that message
    // together in one description.
    junk.write(QByteArray(4096, 'x'));
    // Closing flushes QFile's buffer; without it Open might meet an empty file, which SQLite
    // accepts as a new, empty database.
    junk.close();
    e = ErrorOf([&] { other.Open(junk.fileName()); });
    EXPECT_TRUE(e.contains(junk.fileName()) && e.contains("不是数据库") && e.contains("file is not a database"))
        << e.toStdString();
    // Two failed opens in a row leave the object closed, not half open.
    EXPECT_FALSE(other.IsOpen());
}

TEST_F(StoreTest, AFileLockedByAnotherProgramFailsAtOnce) {
    // A raw SQLite connection plays the other program, so the lock is taken outside the store's
    // own code.
    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(Path("PD.mdb").toUtf8().constData(), &locker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    Database other;
    // SQLite opens files lazily and meets a lock when it first reads. The error must therefore
    // come out of Open itself, which means Open has to touch the file's content and not just
    // create the connection.
    const QString e = ErrorOf([&] { other.Open(Path("PD.mdb")); });
    EXPECT_TRUE(e.contains("锁定") && e.contains("locked")) << e.toStdString();
    sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(locker);
    // The same object that failed above is opened again, so a refused Open must leave nothing
    // behind that blocks a later one. db_ still has the file open at this point.
    other.Open(Path("PD.mdb"));  // shared: two connections at once are fine
    EXPECT_TRUE(other.IsOpen());
}

TEST_F(StoreTest, FieldKindsOfEveryTableMatchTheSchema) {
    struct Expect {
        const char* table;
        QList<std::tuple<QString, int, int>> fields;  // name, type code, width
    };
    // Fields are compared by position, so each list must follow the column order of the table. A
    // width of 0 stands with the kinds that have no character limit; the text fields of kind 10
    // carry theirs, such as 50 for HDMC.
    const QList<Expect> tables = {
        {"SJ", {{"SJKH", 10, 10}, {"SJKM", 10, 50}, {"SJ0", 8, 0}, {"SJ1", 8, 0}}},
        {"HD", {{"HDBH", 10, 6}, {"HDMC", 10, 50}, {"HDLB", 10, 10}, {"SFWC", 3, 0}, {"FRGB", 4, 0}}},
        {"JH", {{"RQ", 8, 0}, {"SJKH", 10, 10}, {"HDMC", 10, 50}, {"HDYQ", 12, 0}, {"ZYDJ", 3, 0}}},
        {"BW", {{"RQ", 8, 0}, {"Memo", 12, 0}}},
        {"MM", {{"KSRQ", 8, 0}, {"JSRQ", 8, 0}, {"MM", 10, 100}}},
        {"JM", {{"jm", 12, 0}}},
    };
    EXPECT_EQ(db_.TableNames(), QStringList({"SJ", "HD", "JH", "BW", "MM", "JM"}));
    for (const Expect& t : tables) {
        Recordset rs = db_.OpenTable(QString(t.table).toLower());  // table names ignore case
        // ASSERT rather than EXPECT, because the loop below indexes t.fields by the recordset's
        // own field count and would run past the list if the two differed.
        ASSERT_EQ(rs.FieldCount(), t.fields.size()) << t.table;
        for (int i = 0; i < rs.FieldCount(); ++i) {
            const auto& [name, type, width] = t.fields[i];
            EXPECT_EQ(rs.Fields(i).Name(), name) << t.table;
            EXPECT_EQ(rs.Fields(i).Type(), type) << t.table << " " << name.toStdString();
            EXPECT_EQ(rs.Fields(i).Size(), width) << t.table << " " << name.toStdString();
        }
    }
    // A query reports the kinds of the fields it reads.
    Recordset q = db_.OpenRecordset("SELECT rq AS Day, HDYQ, ZYDJ FROM JH");
    // The alias Day is found in any letter case, yet its kind still comes from the column RQ
    // behind it. JH is empty here, so the kinds can't have been taken from values.
    EXPECT_EQ(q.Fields("day").Type(), 8);
    EXPECT_EQ(q.Fields("hdyq").Type(), 12);
    EXPECT_EQ(q.Fields("Zydj").Type(), 3);
}

TEST_F(StoreTest, DeclaredTypesOfATableMadeByOtherMeans) {
    db_.Execute("CREATE TABLE X (a YESNO, b BYTE, c CURRENCY, d SINGLE, e DOUBLE, f BLOB, g, "
                "h INTEGER, i VARCHAR(20), j LONG TEXT, k SMALLINT, l DATE, m TEXT)");
    // The table has no rows yet, so kinds and widths must come from the declared type names alone.
    Recordset rs = db_.OpenTable("X");
    QList<int> types;
    QList<int> sizes;
    for (int i = 0; i < rs.FieldCount(); ++i) {
        types << rs.Fields(i).Type();
        sizes << rs.Fields(i).Size();
    }
    // Read against the CREATE TABLE above, in order: YESNO gives 1, BYTE 2, CURRENCY 5, SINGLE 6,
    // DOUBLE 7, BLOB 11, a column without a type 10, INTEGER 4, VARCHAR(20) 10, LONG TEXT 12,
    // SMALLINT 3, DATE 8 and TEXT 10. VARCHAR(20) is the one declaration with a length, so it
    // alone reports a width.
    EXPECT_EQ(types, QList<int>({1, 2, 5, 6, 7, 11, 10, 4, 10, 12, 3, 8, 10}));
    EXPECT_EQ(sizes, QList<int>({0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0}));
    rs.AddNew();
    rs.Fields("a") = 1;  // the engine's True
    // A fraction is rounded to the whole number the kind holds: 255.4 becomes 255, still inside a
    // byte's range.
    rs.Fields("b") = 255.4;
    // Currency keeps four decimals, so 12.345678 is stored as 12.3457. The value also arrives as
    // text and is converted on assignment.
    rs.Fields("c") = "12.345678";
    // 256 is beyond a byte. The refused assignment must leave both the pending row and the earlier
    // value intact, since the Update below still succeeds and stores 255.
    EXPECT_THROW(rs.Fields("b") = 256, store::Error);
    rs.Update();
    // Concatenating in SQL shows the stored values themselves, before a field's conversion on
    // reading. The 1 assigned to the YESNO column is stored as -1.
    EXPECT_EQ(Column("SELECT a || '|' || b || '|' || c FROM X"), QStringList({"-1|255|12.3457"}));

    // A numeric ID of any letter case is an ordinary field; left unwritten, the database numbers it.
    db_.Execute("CREATE TABLE Y (Id INTEGER PRIMARY KEY, RQ DATETIME, N SHORT)");
    Recordset y = db_.OpenTable("y");
    ASSERT_EQ(y.FieldCount(), 3);
    EXPECT_EQ(y.Fields(0).Name(), "Id");
    EXPECT_EQ(y.Fields("ID").Type(), 4);
    for (int i = 0; i < 2; ++i) {
        // Id is never assigned. SQLite makes an INTEGER PRIMARY KEY the row number and fills it in
        // itself: 1 for the first row of an empty table, then 2.
        y.AddNew();
        y.Fields("RQ") = "2007-5-22";
        y.Fields("N") = "-1";
        y.Update();
    }
    // Opened again so that the checks read the rows from the table and not from the set that added
    // them.
    y = db_.OpenTable("Y");
    EXPECT_EQ(y.RecordCount(), 2);
    y.MoveLast();
    EXPECT_EQ(y.Fields("id").Value(), QVariant(qint64(2)));
    EXPECT_EQ(y.Fields("RQ").Value(), QVariant(QDate(2007, 5, 22)));
    EXPECT_EQ(y.Fields("N").Value(), QVariant(qint64(-1)));
}

TEST_F(StoreTest, RecordCountBeforeAndAfterMoveLastAndForATable) {
    EXPECT_EQ(db_.OpenRecordset("SELECT * FROM HD").RecordCount(), 0);
    EXPECT_EQ(db_.OpenTable("HD").RecordCount(), 0);
    for (int i = 1; i <= 3; ++i) AddActivity(QString::number(i), QString("活动%1").arg(i));

    Recordset rs = db_.OpenRecordset("SELECT * FROM HD WHERE SFWC = ?", {0});
    // A set opened on a query counts the rows it has reached: 1 after opening on three rows, 0
    // when there are none. MoveLast makes the count exact. Code that needs a total from a query
    // must call MoveLast first; a set from OpenTable gives it straight away.
    EXPECT_EQ(rs.RecordCount(), 1);
    rs.MoveLast();
    EXPECT_EQ(rs.RecordCount(), 3);
    rs.MoveFirst();
    EXPECT_EQ(rs.RecordCount(), 3);  // stays exact
    // Once exact, the count follows the set's own changes without another query: 3, then 2 after
    // the delete, then 3 again after the added row.
    rs.Delete();
    EXPECT_EQ(rs.RecordCount(), 2);
    rs.AddNew();
    rs.Fields("HDMC") = "新";
    rs.Update();
    EXPECT_EQ(rs.RecordCount(), 3);

    EXPECT_EQ(db_.OpenTable("HD").RecordCount(), 3);
}

TEST_F(StoreTest, MovingBeyondTheEndsAndReadingWithoutACurrentRow) {
    Recordset empty = db_.OpenRecordset("SELECT * FROM HD");
    EXPECT_TRUE(empty.Eof() && empty.Bof());
    // On an empty set even MoveFirst is an error, so callers have to test Eof before they move.
    EXPECT_EQ(ErrorOf([&] { empty.MoveFirst(); }), "没有当前记录。");
    EXPECT_EQ(ErrorOf([&] { empty.MoveNext(); }), "没有当前记录。");
    // Fields() itself succeeds without a row; it is reading the value that fails. That is why the
    // name can still be asked for below.
    EXPECT_EQ(ErrorOf([&] { empty.Fields("HDMC").Value(); }), "没有当前记录。");
    EXPECT_EQ(ErrorOf([&] { empty.Edit(); }), "没有当前记录。");
    EXPECT_EQ(empty.Fields("HDMC").Name(), "HDMC");  // metadata needs no row

    for (int i = 1; i <= 3; ++i) AddActivity(QString::number(i), QString("活动%1").arg(i));
    Recordset rs = db_.OpenRecordset("SELECT HDBH FROM HD ORDER BY HDBH");
    EXPECT_FALSE(rs.Eof() || rs.Bof());
    EXPECT_EQ(rs.Fields(0).Text(), "1");
    // Move counts from the current row: from "1" two steps on is "3", and one step back is "2".
    rs.Move(2);
    EXPECT_EQ(rs.Fields(0).Text(), "3");
    rs.Move(-1);
    EXPECT_EQ(rs.Fields(0).Text(), "2");
    // Going past the end is no error: the set stops at Eof, however many steps were left over. A
    // further MoveNext from there does fail.
    rs.Move(5);
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(ErrorOf([&] { rs.MoveNext(); }), "没有当前记录。");
    EXPECT_EQ(ErrorOf([&] { rs.Fields(0).Text(); }), "没有当前记录。");
    // From Eof, one step back lands on the last row, so Eof behaves as a position just after it.
    rs.MovePrevious();
    EXPECT_EQ(rs.Fields(0).Text(), "3");
    // The same holds at the front, where ten steps back from the third row stop at Bof. MoveLast
    // then finds a row again from there.
    rs.Move(-10);
    EXPECT_TRUE(rs.Bof());
    rs.MoveLast();
    EXPECT_EQ(rs.Fields(0).Text(), "3");
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());

    // Unlike a read without a row, an unknown name or an index outside the list fails in Fields()
    // itself. This query has a single field, so 0 is the one valid index.
    EXPECT_TRUE(ErrorOf([&] { rs.Fields("NOPE"); }).contains("在此集合中找不到项目：NOPE"));
    EXPECT_FALSE(ErrorOf([&] { rs.Fields(1); }).isEmpty());
    EXPECT_FALSE(ErrorOf([&] { rs.Fields(-1); }).isEmpty());
}

TEST_F(StoreTest, TextComparesWithoutLetterCaseInWhereOrderAndFind) {
    AddActivity("b2", "Reading");
    AddActivity("A1", "swim");
    AddActivity("a3", "Piano");
    EXPECT_EQ(Column("SELECT HDBH FROM HD WHERE HDMC = ?", {"READING"}), QStringList({"b2"}));
    // The numbers sort as A1, a3, b2, which puts the names in the order swim, Piano, Reading.
    EXPECT_EQ(Column("SELECT HDMC FROM HD ORDER BY HDBH"), QStringList({"swim", "Piano", "Reading"}));
    EXPECT_EQ(Column("SELECT HDMC FROM HD ORDER BY HDMC"), QStringList({"Piano", "Reading", "swim"}));

    Recordset rs = db_.OpenRecordset("SELECT hdbh, HDMC FROM HD");
    rs.MoveLast();
    // The field name and the value both differ in letter case from what the set holds, and both
    // must still match.
    rs.FindFirst("hdmc", "SWIM");
    EXPECT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.Fields("HDBH").Text(), "A1");
    rs.FindFirst("HDMC", "Golf");
    EXPECT_TRUE(rs.NoMatch());
    EXPECT_EQ(rs.Fields("HDBH").Text(), "A1");  // no match leaves the current row
    // The current row is the second one added and "Reading" was added first, so a search going
    // forward from the current row would miss it.
    rs.FindFirst("HDMC", "reading");             // always from the first row
    EXPECT_EQ(rs.Fields("HDBH").Text(), "b2");
}

TEST_F(StoreTest, ParametersAndValuesPassThroughUntouched) {
    // Quotes, a complete SQL statement, wildcard characters and a backslash: each would break or
    // change a statement if values were pasted into its text, or if the comparison were a pattern
    // match.
    const QStringList nasty = {"O'Brien \"quoted\"", "'; DROP TABLE HD; --", "%_*?[]", "\\ 反斜杠"};
    for (int i = 0; i < nasty.size(); ++i) AddActivity(QString::number(i), nasty[i]);
    for (const QString& s : nasty) EXPECT_EQ(Column("SELECT HDMC FROM HD WHERE HDMC = ?", {s}), QStringList({s}));
    // Execute returns the number of rows changed. One deleted row out of four also shows that the
    // wildcard row and the others were not touched.
    EXPECT_EQ(db_.Execute("DELETE FROM HD WHERE HDMC = ?", {nasty[1]}), 1);
    EXPECT_EQ(db_.OpenTable("HD").RecordCount(), 3);
    // SQLite treats a parameter without a value as Null, so this DELETE would quietly match
    // nothing. The store has to compare the count of values with the statement and refuse.
    EXPECT_TRUE(ErrorOf([&] { db_.Execute("DELETE FROM HD WHERE HDMC = ?"); }).contains("参数"));

    // One statement text serves two recordsets at once (the statement is cached, the rows are not).
    const QString byNo = "SELECT HDMC FROM HD WHERE HDBH = ?";
    // Both sets stay open together, each with its own parameter. If running the shared statement
    // for b disturbed a, the first check would show the wrong row.
    Recordset a = db_.OpenRecordset(byNo, {"0"});
    Recordset b = db_.OpenRecordset(byNo, {"2"});
    EXPECT_EQ(a.Fields(0).Text(), nasty[0]);
    EXPECT_EQ(b.Fields(0).Text(), nasty[2]);

    // Nested walks of one query, with writes through the inner one, keep each set's own rows.
    const QString all = "SELECT HDBH, HDMC FROM HD ORDER BY HDBH";
    QStringList walked;
    // Row "1" was deleted above, so the walk covers 0, 2 and 3. Each pass appends "+" to the last
    // row through a new inner set: after three passes the table holds "+++" on row 3, while outer
    // still shows the text it opened on.
    for (Recordset outer = db_.OpenRecordset(all); !outer.Eof(); outer.MoveNext()) {
        Recordset inner = db_.OpenRecordset(all);
        inner.MoveLast();
        inner.Edit();
        inner.Fields("HDMC") = inner.Fields("HDMC").Text() + "+";
        inner.Update();
        walked << outer.Fields("HDBH").Text() + outer.Fields("HDMC").Text();
    }
    EXPECT_EQ(walked, QStringList({"0" + nasty[0], "2" + nasty[2], "3" + nasty[3]}));
    EXPECT_EQ(Column("SELECT HDMC FROM HD WHERE HDBH = ?", {"3"}), QStringList({nasty[3] + "+++"}));
}

TEST_F(StoreTest, AFieldAssignedFromAnotherFieldTakesItsValue) {
    AddActivity("7", "复制我");
    Recordset from = db_.OpenTable("HD");
    // The number "none" matches nothing, so the set starts empty and serves just to add a row.
    Recordset to = db_.OpenRecordset("SELECT * FROM HD WHERE HDBH = ?", {"none"});
    to.AddNew();
    // Both sides have the same type, so this picks that type's copy assignment and not the one
    // that takes a value. It has to carry the value across; a memberwise copy would only change
    // the temporary on the left and write nothing.
    for (int j = 0; j < from.FieldCount(); ++j) to.Fields(j) = from.Fields(j);
    to.Update();
    EXPECT_EQ(Column("SELECT HDMC FROM HD WHERE HDBH = ?", {"7"}), QStringList({"复制我", "复制我"}));
    EXPECT_EQ(Column("SELECT FRGB FROM HD"), QStringList({"255", "255"}));
}

TEST_F(StoreTest, ADateTypedInAnyFormFindsTheStoredDay) {
    Recordset jh = db_.OpenTable("JH");
    // RQ is normalised on assignment, while HDMC keeps the text as typed. The queries below can
    // therefore name the row they found by the form it was typed in.
    for (const QString typed : {"2007/5/22", "2007-5-23", "2007年5月24日"}) {
        jh.AddNew();
        jh.Fields("RQ") = typed;
        jh.Fields("SJKH") = "1";
        jh.Fields("HDMC") = typed;
        jh.Fields("HDYQ") = "";
        jh.Fields("ZYDJ") = 0;
        jh.Update();
    }
    EXPECT_EQ(Column("SELECT RQ FROM JH"), QStringList({"2007-05-22", "2007-05-23", "2007-05-24"}));
    EXPECT_EQ(Column("SELECT HDMC FROM JH WHERE RQ = ?", {QDate(2007, 5, 22)}), QStringList({"2007/5/22"}));
    EXPECT_EQ(Column("SELECT HDMC FROM JH WHERE RQ = ?", {store::ToDate("2007.5.22")}),
              QStringList({"2007/5/22"}));
    // Both ends of the range count, so the 23rd and the 24th are found and the 22nd is not.
    EXPECT_EQ(Column("SELECT HDMC FROM JH WHERE RQ BETWEEN ? AND ? ORDER BY RQ",
                     {QDate(2007, 5, 23), QDate(2007, 5, 24)}),
              QStringList({"2007-5-23", "2007年5月24日"}));
    // The date stands to the left of the comparison, so its treatment can't depend on the column
    // coming first.
    EXPECT_EQ(Column("SELECT HDMC FROM JH WHERE ? <= RQ AND SJKH = ?", {QDate(2007, 5, 24), "1"}),
              QStringList({"2007年5月24日"}));

    Recordset rs = db_.OpenRecordset("SELECT RQ, HDMC FROM JH");
    EXPECT_EQ(rs.Fields("RQ").Value(), QVariant(QDate(2007, 5, 22)));

    // A date written by other means in another form still reads as a date.
    db_.Execute("INSERT INTO BW (RQ, Memo) VALUES ('2007/5/22 8:00', 'x'), ('not a date', 'y')");
    Recordset bw = db_.OpenRecordset("SELECT RQ FROM BW");
    EXPECT_EQ(bw.Fields(0).Value(), QVariant(QDateTime(QDate(2007, 5, 22), QTime(8, 0))));
    bw.MoveNext();
    // Text that can't be read as a date comes back as text, neither an error nor Null, so the
    // content of such a row stays visible.
    EXPECT_EQ(bw.Fields(0).Value(), QVariant(QString("not a date")));
    // FindFirst reads the value as the field's kind before comparing: "2007/05/24" is not the
    // stored text "2007-05-24" but is the same day.
    rs.FindFirst("RQ", "2007/05/24");
    EXPECT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.Fields("HDMC").Text(), "2007年5月24日");
}

TEST_F(StoreTest, ADateAndTimeIsOneValueWhateverItsForm) {
    // Written by other means: midnight spelled out, a time on the engine's day zero, a morning.
    db_.Execute("INSERT INTO BW (RQ, Memo) VALUES ('2007-05-22 00:00:00', 'midnight'), "
                "('1899-12-30 08:00:00', 'time'), ('2007-05-23 08:00:00', 'morning')");
    Recordset bw = db_.OpenRecordset("SELECT RQ FROM BW ORDER BY rowid");
    // A date with the time 00:00:00 comes back as a plain QDate, and its text loses the time part
    // as well.
    EXPECT_EQ(bw.Fields(0).Value(), QVariant(QDate(2007, 5, 22)));
    EXPECT_EQ(bw.Fields(0).Text(), "2007-05-22");
    bw.MoveNext();
    // 1899-12-30 is the day zero, so a value on it is a time of day alone and comes back as a
    // QTime.
    EXPECT_EQ(bw.Fields(0).Value(), QVariant(QTime(8, 0)));
    bw.MoveNext();
    EXPECT_EQ(bw.Fields(0).Value(), QVariant(QDateTime(QDate(2007, 5, 23), QTime(8, 0))));
    // The search value goes through the same reduction, so a QDateTime at midnight matches the row
    // that reads as a plain date.
    bw.FindFirst("RQ", QDateTime(QDate(2007, 5, 22), QTime(0, 0)));
    EXPECT_FALSE(bw.NoMatch());
    EXPECT_EQ(bw.Fields(0).Text(), "2007-05-22");

    // A date with a time of day is not that day, as in the engine: a range must pass its start.
    EXPECT_EQ(Column("SELECT Memo FROM BW WHERE RQ = ?", {QDate(2007, 5, 23)}), QStringList());
    // The stored "2007-05-23 08:00:00" sorts after "2007-05-23", so a range that ends on the 23rd
    // stops before it. An end on the 24th, as below, takes it in. Whoever queries days that may
    // carry times has to choose the end with this in mind.
    EXPECT_EQ(Column("SELECT Memo FROM BW WHERE RQ BETWEEN ? AND ?", {QDate(2007, 5, 23), QDate(2007, 5, 23)}),
              QStringList());
    EXPECT_EQ(Column("SELECT Memo FROM BW WHERE RQ BETWEEN ? AND ?", {QDate(2007, 5, 23), QDate(2007, 5, 24)}),
              QStringList({"morning"}));

    // A date-and-time parameter at midnight is the date; one on day zero is the time of day.
    db_.Execute("DELETE FROM BW");
    // QDate and QTime are bound in their stored forms, so the parameters built from typed text
    // below must come out in the same forms to be equal.
    db_.Execute("INSERT INTO BW (RQ, Memo) VALUES (?, 'day'), (?, 'clock')", {QDate(2007, 5, 24), QTime(7, 30)});
    EXPECT_EQ(Column("SELECT Memo FROM BW WHERE RQ = ?", {store::ToDateTime("2007-5-24")}), QStringList({"day"}));
    EXPECT_EQ(Column("SELECT Memo FROM BW WHERE RQ = ?", {store::ToDateTime("7:30")}), QStringList({"clock"}));
}

TEST_F(StoreTest, EditAddNewAndDeleteThroughAQuery) {
    for (int i = 1; i <= 4; ++i) AddActivity(QString::number(i), QString("活动%1").arg(i));
    // The set can write back even though it uses a table alias, lists its fields in another order
    // than the table and leaves out SFWC, which the WHERE clause reads.
    Recordset rs = db_.OpenRecordset("SELECT HDMC, HDBH FROM HD h WHERE SFWC = ? ORDER BY HDBH", {0});
    rs.Move(1);
    rs.Edit();
    rs.Fields("HDMC") = "改过";
    EXPECT_EQ(rs.Fields("HDMC").Text(), "改过");  // the edit buffer shows the new value
    rs.Update();
    EXPECT_EQ(Column("SELECT HDMC FROM HD WHERE HDBH = ?", {"2"}), QStringList({"改过"}));

    // The added row joins the set at its end; the current row stays where it was.
    rs.AddNew();
    rs.Fields("HDBH") = "9";
    rs.Fields("HDMC") = "新增";
    rs.Update();
    EXPECT_EQ(rs.Fields("HDBH").Text(), "2");
    rs.MoveLast();
    EXPECT_EQ(rs.Fields("HDMC").Text(), "新增");

    // A delete loop in the usual form removes every row: after Delete the next move goes on.
    rs.MoveFirst();
    while (!rs.Eof()) {
        // A deleted row stays the set's position without being readable. MoveNext then goes to the
        // row after it, so the loop skips none: it removes the three old rows, the changed one
        // among them, and the added one.
        rs.Delete();
        EXPECT_EQ(ErrorOf([&] { rs.Fields(0).Value(); }), "没有当前记录。");
        rs.MoveNext();
    }
    EXPECT_EQ(db_.OpenTable("HD").RecordCount(), 0);
    EXPECT_EQ(rs.RecordCount(), 0);
}

TEST_F(StoreTest, UpdateWithoutAddNewOrEditAndAssignmentOutsideOneFail) {
    AddActivity("1", "甲");
    Recordset rs = db_.OpenTable("HD");
    // Update needs a pending AddNew or Edit, and so does an assignment to a field. Both fail
    // loudly here instead of being ignored.
    EXPECT_FALSE(ErrorOf([&] { rs.Update(); }).isEmpty());
    EXPECT_FALSE(ErrorOf([&] { rs.Fields("HDMC") = "乙"; }).isEmpty());
    rs.Edit();
    rs.Fields("HDMC") = "乙";
    // The set has one row and already stands on it, so the move goes nowhere, yet it still
    // discards the edit. The table keeps its old name and the next Update has nothing to write.
    rs.MoveFirst();  // a move drops the pending edit
    EXPECT_FALSE(ErrorOf([&] { rs.Update(); }).isEmpty());
    EXPECT_EQ(Column("SELECT HDMC FROM HD"), QStringList({"甲"}));
}

TEST_F(StoreTest, JoinsAndAggregatesAreReadOnlyWithKindsByValue) {
    Recordset sj = db_.OpenTable("SJ");
    const QList<QStringList> blocks = {{"1", "早读", "7:30", "8:15"}, {"2", "上午", "08:30", "11:45"}};
    for (const QStringList& b : blocks) {
        sj.AddNew();
        for (int i = 0; i < 4; ++i) sj.Fields(i) = b[i];
        sj.Update();
    }
    AddActivity("1", "英语", "学习");
    AddActivity("2", "跑步", "锻炼");
    Recordset jh = db_.OpenTable("JH");
    // In May, plan 英语 falls twice on block 1 (7:30 to 8:15, 45 minutes) and 跑步 once on block 2
    // (8:30 to 11:45, 195 minutes). The June plan lies outside the range asked for, which leaves
    // totals of 90 and 195.
    const QList<QVariantList> plans = {{QDate(2007, 5, 22), "1", "英语"},
                                       {QDate(2007, 5, 22), "2", "跑步"},
                                       {QDate(2007, 5, 23), "1", "英语"},
                                       {QDate(2007, 6, 1), "1", "英语"}};
    for (const QVariantList& p : plans) {
        jh.AddNew();
        jh.Fields("RQ") = p[0];
        jh.Fields("SJKH") = p[1];
        jh.Fields("HDMC") = p[2];
        jh.Fields("HDYQ") = "";
        jh.Fields("ZYDJ") = 0;
        jh.Update();
    }
    // Hours times 60 plus minutes, end less start. strftime has to understand the stored times, so
    // this also depends on "7:30" having been stored in a form SQLite reads.
    const QString sql =
        "SELECT HD.HDLB, HD.HDMC, SUM((CAST(strftime('%H', SJ.SJ1) AS INTEGER) * 60 + "
        "CAST(strftime('%M', SJ.SJ1) AS INTEGER)) - (CAST(strftime('%H', SJ.SJ0) AS INTEGER) * 60 + "
        "CAST(strftime('%M', SJ.SJ0) AS INTEGER))) AS SJ, COUNT(*) AS CS "
        "FROM (JH INNER JOIN SJ ON JH.SJKH = SJ.SJKH) INNER JOIN HD ON JH.HDMC = HD.HDMC "
        "WHERE JH.RQ BETWEEN ? AND ? GROUP BY HD.HDLB, HD.HDMC ORDER BY HD.HDLB";
    Recordset rs = db_.OpenRecordset(sql, {QDate(2007, 5, 1), QDate(2007, 5, 31)});
    rs.MoveLast();
    ASSERT_EQ(rs.RecordCount(), 2);
    rs.MoveFirst();
    EXPECT_EQ(rs.Fields("HDLB").Type(), 10);
    // SJ and CS are expressions with no declared column behind them, so their kind follows from
    // the whole number in the row. HDLB still has its column's kind.
    EXPECT_EQ(rs.Fields("SJ").Type(), 4);
    EXPECT_EQ(rs.Fields("CS").Type(), 4);
    EXPECT_EQ(rs.Fields("HDLB").Text(), "学习");
    EXPECT_EQ(rs.Fields("SJ").Value(), QVariant(qint64(90)));
    EXPECT_EQ(rs.Fields("CS").Value(), QVariant(qint64(2)));
    rs.MoveNext();
    EXPECT_EQ(rs.Fields("SJ").Value(), QVariant(qint64(195)));

    const QString readOnly = "不能更新。数据库或对象为只读。";
    EXPECT_EQ(ErrorOf([&] { rs.Edit(); }), readOnly);
    EXPECT_EQ(ErrorOf([&] { rs.AddNew(); }), readOnly);
    EXPECT_EQ(ErrorOf([&] { rs.Delete(); }), readOnly);
    // The join passes two plain columns through unchanged and still knows RQ is a date, but it
    // refuses editing because its rows come from more than one table.
    Recordset join = db_.OpenRecordset("SELECT JH.RQ, JH.HDMC FROM JH INNER JOIN SJ ON JH.SJKH = SJ.SJKH");
    EXPECT_EQ(join.Fields("RQ").Type(), 8);
    EXPECT_EQ(ErrorOf([&] { join.Edit(); }), readOnly);
    // One row of a DISTINCT result can stand for several table rows, 英语 for three here, so there
    // is no single row to write to.
    Recordset distinct = db_.OpenRecordset("SELECT DISTINCT HDMC FROM JH");
    EXPECT_EQ(ErrorOf([&] { distinct.Edit(); }), readOnly);
    Recordset times = db_.OpenRecordset("SELECT SJ0, SJ1 FROM SJ ORDER BY SJ0");
    EXPECT_EQ(times.Fields(0).Value(), QVariant(QTime(7, 30)));
    EXPECT_EQ(times.Fields(1).Text(), "08:15:00");
}

// The statistics window's two queries: plans of a date range joined with their block and activity.
TEST_F(StoreTest, StatisticsTotalThePlannedMinutesPerCategoryAndActivity) {
    // The statements are put together from shared pieces, so both use the same minute formula,
    // joins and date range and differ in what they group by.
    const QString minutes =
        "SUM((CAST(strftime('%H', SJ.SJ1) AS INTEGER) * 60 + CAST(strftime('%M', SJ.SJ1) AS INTEGER)) - "
        "(CAST(strftime('%H', SJ.SJ0) AS INTEGER) * 60 + CAST(strftime('%M', SJ.SJ0) AS INTEGER))) AS SJ";
    const QString from =
        " FROM (JH INNER JOIN SJ ON JH.SJKH = SJ.SJKH) INNER JOIN HD ON JH.HDMC = HD.HDMC"
        " WHERE JH.RQ BETWEEN ? AND ?";
    const QString perCategory = "SELECT HD.HDLB, " + minutes + from + " GROUP BY HD.HDLB";
    const QString perActivity =
        "SELECT HD.HDLB, JH.HDMC, " + minutes + ", COUNT(*) AS CS" + from + " GROUP BY HD.HDLB, JH.HDMC";

    Recordset sj = db_.OpenTable("SJ");
    // Seconds are left out by the formula: 9:00:59 to 10:30:10 counts as 630 - 540 = 90. A block
    // that runs over midnight goes negative: 22:00 to 6:00 is 360 - 1320 = -960.
    const QList<QStringList> blocks = {{"1", "早", "8:00", "8:45"},           // 45
                                       {"2", "上午", "9:00:59", "10:30:10"},  // seconds do not count: 90
                                       {"3", "夜", "22:00", "6:00"},          // ends before it starts: -960
                                       {"a", "午", "13:00", "13:20"}};        // 20
    for (const QStringList& b : blocks) {
        sj.AddNew();
        for (int i = 0; i < 4; ++i) sj.Fields(i) = b[i];
        sj.Update();
    }
    AddActivity("1", "英语", "2-学习");
    AddActivity("2", "跑步", "3-运动");
    AddActivity("3", "会议", "1-工作");
    // The join goes by name, so the single 会议 plan of 90 minutes meets two HD rows and comes out
    // as 180 minutes with a count of 2.
    AddActivity("4", "会议", "1-工作");  // a name twice counts its plans twice
    AddActivity("5", "睡觉", "6-休息");
    db_.Execute("INSERT INTO HD (HDBH, HDMC) VALUES ('6', '无类')");  // no category
    // Inside May, 英语 gets 45 + 90 = 135. 跑步 gets 45 + 20 = 65, its "A" matching block "a" without
    // regard to letter case, while its plan on block 9 drops out of the inner join, as does the
    // plan for 已删.
    const QList<std::tuple<QDate, QString, QString>> plans = {
        {QDate(2007, 5, 1), "1", "英语"},   {QDate(2007, 5, 31), "2", "英语"},  // both ends count
        {QDate(2007, 4, 30), "1", "英语"},  {QDate(2007, 6, 1), "1", "英语"},   // outside
        {QDate(2007, 5, 10), "1", "跑步"},  {QDate(2007, 5, 10), "A", "跑步"},  // block "a"
        {QDate(2007, 5, 11), "9", "跑步"},  {QDate(2007, 5, 12), "1", "已删"},  // no block, no activity
        {QDate(2007, 5, 12), "2", "会议"},  {QDate(2007, 5, 13), "3", "睡觉"},
        {QDate(2007, 5, 14), "1", "无类"},
    };
    Recordset jh = db_.OpenTable("JH");
    for (const auto& [day, block, activity] : plans) {
        jh.AddNew();
        jh.Fields("RQ") = day;
        jh.Fields("SJKH") = block;
        jh.Fields("HDMC") = activity;
        jh.Fields("HDYQ") = "";
        jh.Fields("ZYDJ") = 0;
        jh.Update();
    }
    // Written by other means with a time of day: after the end day has begun, so outside.
    db_.Execute("INSERT INTO JH (RQ, SJKH, HDMC) VALUES ('2007-05-31 08:00:00', '1', '英语')");

    // Each row becomes its cells joined by "|", and the kind of the two computed columns is
    // checked on the way. Null is written as "<null>" since Text() would throw on it.
    auto rows = [&](const QString& sql, const QDate& d1, const QDate& d2) {
        QStringList out;
        Recordset rs = db_.OpenRecordset(sql, {d1, d2});
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs.FieldCount(); ++i) {
                cells << (rs.Fields(i).IsNull() ? "<null>" : rs.Fields(i).Text());
                if (rs.Fields(i).Name() == "SJ" || rs.Fields(i).Name() == "CS") {
                    EXPECT_EQ(rs.Fields(i).Type(), 4);
                }
            }
            out << cells.join('|');
        }
        // Neither statement has an ORDER BY, so the rows are sorted here to give the comparison a
        // fixed order. "<null>" comes last because "<" sorts after the digits that begin the
        // category names.
        out.sort();
        return out;
    };
    const QDate may1(2007, 5, 1);
    const QDate may31(2007, 5, 31);
    EXPECT_EQ(rows(perCategory, may1, may31),
              QStringList({"1-工作|180", "2-学习|135", "3-运动|65", "6-休息|-960", "<null>|45"}));
    EXPECT_EQ(rows(perActivity, may1, may31),
              QStringList({"1-工作|会议|180|2", "2-学习|英语|135|2", "3-运动|跑步|65|2", "6-休息|睡觉|-960|1",
                           "<null>|无类|45|1"}));
    EXPECT_EQ(rows(perCategory, may31, may1), QStringList());  // start after end
    // A range of one day takes in that day's plain date, block 2 with 90 minutes, but not the
    // 08:00:00 row written above.
    EXPECT_EQ(rows(perActivity, may31, may31), QStringList({"2-学习|英语|90|1"}));
}

TEST_F(StoreTest, RecordsetsOpenAcrossTransactions) {
    AddActivity("1", "甲");
    // Opened before BeginTrans on purpose: the set belongs to the connection and not to a
    // transaction, so what it writes later falls under the transaction open at that time.
    Recordset before = db_.OpenTable("HD");
    db_.BeginTrans();
    before.Edit();
    before.Fields("HDMC") = "乙";
    before.Update();
    before.AddNew();
    before.Fields("HDBH") = "2";
    before.Fields("HDMC") = "丙";
    before.Update();
    EXPECT_EQ(Column("SELECT HDMC FROM HD ORDER BY rowid"), QStringList({"乙", "丙"}));
    db_.Rollback();  // the writes through a set opened earlier are part of the transaction
    EXPECT_EQ(Column("SELECT HDMC FROM HD ORDER BY rowid"), QStringList({"甲"}));

    // The set keeps what it saw; a row the rollback took away cannot be written to.
    before.MoveLast();
    EXPECT_EQ(before.Fields("HDMC").Text(), "丙");
    before.Edit();
    before.Fields("HDMC") = "丁";
    EXPECT_EQ(ErrorOf([&] { before.Update(); }), "不能更新：这条记录已被删除。");
    EXPECT_EQ(Column("SELECT HDMC FROM HD ORDER BY rowid"), QStringList({"甲"}));

    // A commit with sets open inside and outside the transaction goes through.
    {
        store::Transaction t(db_);
        Recordset inside = db_.OpenRecordset("SELECT * FROM HD WHERE HDBH = ?", {"1"});
        inside.Edit();
        inside.Fields("HDMC") = "戊";
        inside.Update();
        t.Commit();
        // Checked while t is still alive: Commit itself ends the transaction, so t's destructor
        // has nothing left to roll back.
        EXPECT_FALSE(db_.InTransaction());
    }
    before.MoveFirst();
    before.Edit();
    // The set's copy of this row still has HDMC as 乙, while the table says 戊. The result 戊1 shows
    // that Update writes the fields assigned since Edit and not the whole remembered row.
    before.Fields("SFWC") = 1;
    before.Update();
    EXPECT_EQ(Column("SELECT HDMC || SFWC FROM HD"), QStringList({"戊1"}));
}

TEST_F(StoreTest, OnlyASelectOfOneTableCanWriteBack) {
    AddActivity("1", "甲");
    // The accepted texts include traps for a search by keyword: JOIN inside a string literal and
    // inside a comment, a comma in the literal, and GROUP BY inside a subquery. The refused ones
    // join tables, merge or compute rows, or read from a subselect.
    const QList<std::pair<QString, bool>> cases = {
        {"SELECT * FROM HD", true},
        {"SELECT * FROM HD ORDER BY HDBH, rowid", true},
        {"select hdmc from hd where hdbh = ? order by hdbh", true},
        {"SELECT h.HDMC FROM HD AS h WHERE h.HDBH <> 'x JOIN y, z'", true},
        {"SELECT HD.* FROM [HD] -- JOIN in a comment", true},
        {"SELECT * FROM HD WHERE HDMC NOT IN (SELECT HDMC FROM JH GROUP BY HDMC)", true},
        {"SELECT COUNT(*) AS N FROM HD", false},
        {"SELECT HDLB FROM HD GROUP BY HDLB", false},
        {"SELECT DISTINCT HDLB FROM HD", false},
        {"SELECT HD.HDMC FROM HD, JH WHERE HD.HDMC = JH.HDMC", false},
        {"SELECT HD.HDMC FROM HD INNER JOIN JH ON HD.HDMC = JH.HDMC", false},
        {"SELECT HDMC FROM HD UNION SELECT HDMC FROM JH", false},
        {"SELECT HDMC || 'x' AS M FROM HD", false},
        {"SELECT * FROM (SELECT * FROM HD)", false},
    };
    for (const auto& [sql, updatable] : cases) {
        Recordset rs = db_.OpenRecordset(sql, sql.contains('?') ? QVariantList{"1"} : QVariantList{});
        EXPECT_EQ(ErrorOf([&] { rs.Edit(); }).isEmpty(), updatable) << sql.toStdString();
        // The first field has to be one the query asked for. A column of this name must not show
        // up among the fields, or positions such as Fields(0) would shift.
        EXPECT_NE(rs.Fields(0).Name(), "__rowid__") << sql.toStdString();
        if (updatable) {
            // Assigning a field its own text leaves the data unchanged, so all the cases can run
            // one after another on the same row.
            rs.Fields(0) = rs.Fields(0).Text();  // writes back without complaint
            rs.Update();
        }
    }
    EXPECT_EQ(Column("SELECT HDMC FROM HD"), QStringList({"甲"}));
}

TEST_F(StoreTest, TransactionsRollBackAndAreNotNestable) {
    AddActivity("1", "原有");
    db_.BeginTrans();
    EXPECT_TRUE(db_.InTransaction());
    // The refused second BeginTrans leaves the first transaction open, since the writes below are
    // still undone by a single Rollback.
    EXPECT_TRUE(ErrorOf([&] { db_.BeginTrans(); }).contains("不能嵌套"));
    db_.Execute("DELETE FROM HD");
    AddActivity("2", "新写");
    EXPECT_EQ(Column("SELECT HDMC FROM HD"), QStringList({"新写"}));  // sees its own writes
    db_.Rollback();
    EXPECT_EQ(Column("SELECT HDMC FROM HD"), QStringList({"原有"}));
    // Ending a transaction that isn't open is an error and not a silent no-op, for Commit and
    // Rollback alike.
    EXPECT_FALSE(ErrorOf([&] { db_.CommitTrans(); }).isEmpty());
    EXPECT_FALSE(ErrorOf([&] { db_.Rollback(); }).isEmpty());

    try {
        // The guard is destroyed without Commit while the exception unwinds the stack, and that
        // rolls back both the delete and the new row. Code that saves in several steps relies on
        // this to leave the old data whole.
        store::Transaction t(db_);
        db_.Execute("DELETE FROM HD");
        AddActivity("3", "半途");
        throw std::runtime_error("failure in the middle of a save");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(db_.InTransaction());
    EXPECT_EQ(Column("SELECT HDMC FROM HD"), QStringList({"原有"}));

    {
        store::Transaction t(db_);
        db_.Execute("DELETE FROM HD");
        AddActivity("4", "提交");
        // Without this call the end of the block would undo the work, just as the exception did
        // above.
        t.Commit();
    }
    EXPECT_EQ(Column("SELECT HDMC FROM HD"), QStringList({"提交"}));
}

TEST_F(StoreTest, NullAndDatabaseErrorsHaveClearDescriptions) {
    // HDMC, HDYQ and ZYDJ are left out of the insert, so the row has Null fields to read.
    db_.Execute("INSERT INTO JH (RQ, SJKH) VALUES (?, ?)", {QDate(2007, 5, 22), "1"});
    Recordset rs = db_.OpenRecordset("SELECT * FROM JH");
    EXPECT_TRUE(rs.Fields("HDYQ").IsNull());
    // Null is handed out as an invalid QVariant. Text() and ToWhole refuse it instead of turning
    // it into "" or 0, so callers have to ask IsNull first.
    EXPECT_FALSE(rs.Fields("HDYQ").Value().isValid());
    EXPECT_EQ(ErrorOf([&] { rs.Fields("HDYQ").Text(); }), "字段“HDYQ”的值为空 (Null)，无法作为文本读取。");
    EXPECT_EQ(ErrorOf([&] { store::ToWhole(rs.Fields("ZYDJ").Value()); }), "无效使用 Null：没有值可以转换。");
    // HDYQ is Null in the one row there is, and the search still finds nothing: Null doesn't match
    // Null here, the same as in the WHERE clause below.
    rs.FindFirst("HDYQ", QVariant());
    EXPECT_TRUE(rs.NoMatch());
    EXPECT_EQ(Column("SELECT SJKH FROM JH WHERE HDMC = ?", {QVariant()}), QStringList());  // Null equals nothing
    // A bad statement fails when the set is opened, not at the first read, and the description
    // includes SQLite's own message.
    EXPECT_EQ(ErrorOf([&] { db_.OpenRecordset("SELECT * FROM NOPE"); }), "数据库错误：no such table: NOPE");
    EXPECT_EQ(ErrorOf([&] { db_.OpenTable("NOPE"); }), "数据库错误：no such table: NOPE");
    try {
        db_.Execute("DELETE FROM NOPE");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "数据库错误：no such table: NOPE");  // what() is the UTF-8 description
    }
}

TEST_F(StoreTest, ARecordsetOutlivingItsDatabaseFailsCleanly) {
    AddActivity("1", "甲");
    // Declared outside the block so that it lives on after other, the database it was opened from,
    // has been destroyed at the closing brace.
    Recordset rs;
    {
        Database other;
        other.Open(Path("PD.mdb"));
        rs = other.OpenTable("HD");
    }
    EXPECT_EQ(rs.Fields("HDMC").Text(), "甲");  // rows were read at open
    // Edit and the assignment work on the set's own buffer and still succeed. Update is the first
    // step that needs the connection, so it is the one that must report an error instead of using
    // a closed one.
    rs.Edit();
    rs.Fields("HDMC") = "乙";
    EXPECT_FALSE(ErrorOf([&] { rs.Update(); }).isEmpty());
    rs.Close();
    EXPECT_FALSE(rs.IsOpen());
}

// Widths count characters as the text boxes do: a character outside the BMP is one.
TEST_F(StoreTest, TextWidthsCountCharactersNotUtf16Units) {
    const QString wide = QString::fromUcs4(U"\U00020000");  // 𠀀, two UTF-16 units
    Recordset hd = db_.OpenTable("HD");
    hd.AddNew();
    // Fifty of these characters are 100 UTF-16 units, so a check on QString::size() would refuse a
    // text that just fits the width of 50.
    hd.Fields("HDMC") = wide.repeated(50);
    // Three wide characters and three letters make six, exactly the width of HDBH, though the
    // QString holds nine units.
    hd.Fields("HDBH") = wide.repeated(3) + "abc";
    hd.Update();
    EXPECT_EQ(Column("SELECT HDMC FROM HD"), QStringList({wide.repeated(50)}));
    hd.AddNew();
    // The 51st character is one too many, and the message has to count in characters too: 51, not
    // the 101 units.
    const QString e = ErrorOf([&] { hd.Fields("HDMC") = wide.repeated(50) + "x"; });
    EXPECT_TRUE(e.contains("字段太小") && e.contains("最多 50 个字符") && e.contains("有 51 个字符")) << e.toStdString();
}

// An error quotes a short prefix of the value it refuses, however long the value.
TEST_F(StoreTest, ErrorsQuoteAShortPrefixOfAHugeValue) {
    const QString huge = QString("名").repeated(100000);
    Recordset jh = db_.OpenTable("JH");
    // FindFirst in the list below needs a row to search, so one is added first.
    jh.AddNew();
    jh.Fields("RQ") = QDate(2007, 5, 22);
    jh.Update();
    jh.MoveFirst();
    // Each entry starts its own AddNew, which replaces the one left pending by the entry before.
    // If AddNew complained about that, its message would lack the quoted prefix and the check
    // below would fail.
    const QList<std::function<void()>> refusals = {
        [&] { jh.AddNew(); jh.Fields("HDMC") = huge; },           // too long
        [&] { jh.AddNew(); jh.Fields("RQ") = huge; },             // not a date
        [&] { jh.AddNew(); jh.Fields("ZYDJ") = huge; },           // not a number
        [&] { jh.AddNew(); jh.Fields("ZYDJ") = QString("9").repeated(100000); },  // overflow
        [&] { jh.FindFirst("ZYDJ", huge); },                       // not a number
        [&] { store::ToDate(huge); },
        [&] { store::ToWhole(huge); },
        [&] { db_.OpenTable(huge); },
    };
    for (qsizetype i = 0; i < refusals.size(); ++i) {
        const QString e = ErrorOf(refusals[i]);
        EXPECT_FALSE(e.isEmpty()) << i;
        // The values have 100000 characters, so a limit of 160 on the whole message leaves room
        // for the sentence and a 40-character prefix, but not for the value.
        EXPECT_LT(e.size(), 160) << i << ": " << e.left(300).toStdString();
        EXPECT_TRUE(e.contains(QString("名").repeated(40) + "…") || e.contains(QString("9").repeated(40) + "…"))
            << i << ": " << e.left(300).toStdString();
    }
}

// What a recordset shows of a row it added is what the table holds, whatever the table's
// declared types, defaults or number column.
TEST_F(StoreTest, AnAddedRowShowsWhatTheTableHolds) {
    db_.Execute("CREATE TABLE Z (t TEXT(5), m MEMO, d DATETIME, n SHORT, r DOUBLE, x NUMERIC, "
                "k TEXT DEFAULT 'std', s LONG VARCHAR)");
    db_.Execute("CREATE TABLE W (Id INTEGER PRIMARY KEY, t TEXT)");
    // An unpaired surrogate has no valid UTF-8 form, so the text that reaches the database can't
    // be the text assigned. The set must show what was stored.
    const QString lone = QString(QChar(0xD800)) + "a";
    struct Case {
        const char* table;
        const char* field;
        QVariant value;
    };
    // Many pairs are chosen because storing may change the value: typed dates and times are
    // normalised, a number goes into a text field, and SQLite's NUMERIC columns turn "4.50" into
    // 4.5.
    const QList<Case> cases = {
        {"JH", "RQ", "2007/5/22"},   {"JH", "RQ", "8:05 PM"},    {"JH", "RQ", QDateTime(QDate(2007, 5, 22), QTime(8, 0, 0, 500))},
        {"JH", "HDMC", "007"},       {"JH", "HDMC", lone},       {"JH", "ZYDJ", 2.5},
        {"JH", "HDYQ", QVariant()},  {"Z", "m", "007"},          {"Z", "n", "12"},
        {"Z", "r", 3},               {"Z", "x", 3.0},            {"Z", "x", "4.50"},
        {"Z", "k", QVariant()},      {"Z", "s", 12},             {"Z", "t", "e"},
        {"W", "t", "w"},
    };
    for (const Case& c : cases) {
        Recordset rs = db_.OpenTable(c.table);
        rs.AddNew();
        // For k the Null is not assigned at all, so the column's default applies and the set has
        // to learn 'std' from the table. HDYQ is the exception, where Null is assigned explicitly.
        if (!c.value.isNull() || QString(c.field) == "HDYQ") rs.Fields(c.field) = c.value;
        // Gives the Z rows a written field in the k case too, where nothing else would be
        // assigned. The case about t itself keeps its own value.
        if (QString(c.table) == "Z" && QString(c.field) != "t") rs.Fields("t") = "t";
        rs.Update();
        rs.MoveLast();
        // rs shows its own record of the row it added, and fresh reads the table. Comparing all
        // fields, not just the assigned one, also covers defaults and the Id that SQLite fills in
        // for W.
        Recordset fresh = db_.OpenTable(c.table);
        fresh.MoveLast();
        for (int i = 0; i < rs.FieldCount(); ++i)
            EXPECT_EQ(rs.Fields(i).Value(), fresh.Fields(i).Value())
                << c.table << "." << c.field << " field " << rs.Fields(i).Name().toStdString();
    }
}

// A text assigned as UTF-8 is the text assigned as the QString of those bytes: the same value
// while editing, the same stored bytes and kind, the same refusal when too long (characters
// counted, one outside the BMP as one), the same conversion in a field of another kind; also
// where the table's defaults make the store read the row back. The stored value reads back as
// it is through StoredUtf8 and StoredNumber.
TEST_F(StoreTest, ATextAssignedAsUtf8IsTheTextOfItsBytes) {
    db_.Execute("CREATE TABLE Z (t TEXT(3), m MEMO, n LONG, x NUMERIC, k TEXT DEFAULT 'std')");
    struct Case {
        const char* field;
        QByteArray bytes;
    };
    // The second entry is three characters in eight bytes, one of four bytes, one of three and
    // "!", so it fits TEXT(3), while "abcd" must be refused. Others cover the empty text, a long
    // memo, a number and a non-number for a LONG column, and the column with a default.
    const QList<Case> cases = {
        {"t", "abc"}, {"t", "\xF0\xA0\x80\x80\xE5\x90\x8D!"}, {"t", "abcd"}, {"t", ""},
        {"m", QByteArray("quote\" nul\0", 10)}, {"m", QByteArray(5000, 'm')}, {"n", "12"}, {"n", "x"},
        {"x", "007"}, {"k", "own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field + (": " + c.bytes.left(20).toStdString()));
        QList<QVariant> runs[2];  // what each way shows: the error, the values, the stored row
        for (int way = 0; way < 2; ++way) {
            QList<QVariant>& seen = runs[way];
            Recordset rs = db_.OpenTable("Z");
            rs.AddNew();
            const QString e = ErrorOf([&] {
                if (way == 0) rs.Fields(c.field).SetUtf8(c.bytes);
                else rs.Fields(c.field) = QString::fromUtf8(c.bytes);
            });
            seen << e;
            // After a refusal there is no row to compare, so the two ways must match in the error
            // text alone. The pending row is dropped together with rs.
            if (!e.isEmpty()) continue;
            seen << rs.Fields(c.field).Value();
            rs.Update();
            rs.MoveLast();
            seen << rs.Fields(c.field).Value();
            // The newest row comes first, so Fields(0) and Fields(1) are the storage class and the
            // value of the row just written, whatever earlier cases left in the table.
            Recordset fresh = db_.OpenRecordset("SELECT typeof(" + QString(c.field) + "), " + c.field + " FROM Z ORDER BY rowid DESC");
            seen << fresh.Fields(0).Value() << fresh.Fields(1).Value();
            QByteArrayView raw;
            double number = 0;
            // The calls report by their result whether the stored value has that form. A value is
            // recorded just when one succeeds, so a difference between the two ways in which call
            // succeeds shows up as well.
            if (fresh.Fields(1).StoredUtf8(&raw)) seen << raw.toByteArray();
            if (fresh.Fields(1).StoredNumber(&number)) seen << number;
        }
        EXPECT_EQ(runs[0], runs[1]);
    }
}

// A table opened for adding writes what OpenTable writes, with the same refusals, and holds none
// of the rows added through it; the rows it opened on it still shows. Also for a table whose
// rows SQLite changes as they are written (a default, a number column).
TEST_F(StoreTest, ATableOpenedForAddingWritesAsOpenTableAndKeepsNoAddedRow) {
    db_.Execute("CREATE TABLE Z (Id INTEGER PRIMARY KEY, t TEXT(3), d DATETIME, n LONG, k TEXT DEFAULT 'std')");
    db_.Execute("CREATE TABLE Y (t TEXT(3), d DATETIME, n LONG)");
    for (const char* table : {"Z", "Y"}) {
        SCOPED_TRACE(table);
        db_.Execute(QString("DELETE FROM %1").arg(table));
        db_.Execute(QString("INSERT INTO %1 (t, d, n) VALUES ('old', '2026-01-01', 1)").arg(table));
        QStringList written[2], errors[2];
        for (int way = 0; way < 2; ++way) {
            // Never committed, so each way starts from the same single row. It is declared before
            // rs, so the set is gone before the rollback.
            store::Transaction trans(db_);  // rolled back at the end: both ways start alike
            Recordset rs = way == 0 ? db_.OpenForAppend(table) : db_.OpenTable(table);
            for (int i = 0; i < 3; ++i) {
                rs.AddNew();
                // 名 and a digit are two characters in four bytes, inside the width of 3 that is
                // counted in characters.
                rs.Fields("t").SetUtf8(QByteArray("名") + QByteArray::number(i));
                rs.Fields("d") = QDate(2026, 3, 5 + i);
                rs.Fields("n") = 10 + i;
                rs.Update();
            }
            rs.AddNew();
            // Seven characters against a width of 3, then a non-number for a LONG field. Both
            // texts are compared between the two ways below.
            errors[way] << ErrorOf([&] { rs.Fields("t").SetUtf8("toolong"); }) << ErrorOf([&] { rs.Fields("n") = "x"; });
            // Drops the fourth row after its refused assignments, so the table ends with the old
            // row and three new ones.
            rs.CancelUpdate();
            if (way == 0) {
                EXPECT_EQ(rs.RecordCount(), 1);  // the row it opened on, none of the added
                EXPECT_EQ(rs.Fields("t").Text(), "old");
                rs.MoveNext();
                EXPECT_TRUE(rs.Eof());
            }
            rs.Close();
            const QString k = QString(table) == "Z" ? " || ' ' || quote(k)" : "";
            // Read inside the transaction on the same connection, so the uncommitted rows are
            // visible. For Z, quote(k) also shows whether the default was filled in.
            written[way] = Column(QString("SELECT t || ' ' || d || ' ' || n%1 FROM %2 ORDER BY rowid").arg(k, table));
        }
        EXPECT_EQ(written[0], written[1]);
        EXPECT_EQ(written[0].size(), 4);
        EXPECT_EQ(errors[0], errors[1]);
        // Equal errors alone would also hold if both ways accepted the long text, so this makes
        // sure it was refused.
        EXPECT_FALSE(errors[0][0].isEmpty());
    }
}

// Inside a transaction a recordset reads its first row at once and the rest when it needs them;
// what it shows is still the rows as they were when it opened.
TEST_F(StoreTest, ARecordsetInsideATransactionKeepsTheRowsItOpenedOn) {
    for (int i = 1; i <= 3; ++i) AddActivity(QString::number(i), QString("活动%1").arg(i));
    const QString all = "SELECT HDBH FROM HD ORDER BY HDBH";
    auto walk = [](Recordset& rs) {
        QStringList out;
        for (; !rs.Eof(); rs.MoveNext()) out << rs.Fields(0).Text();
        return out;
    };
    // Declared outside the block so that its unread rows are asked for after the transaction has
    // ended.
    Recordset afterCommit;
    {
        store::ReadTransaction read(db_);
        Recordset a = db_.OpenRecordset(all);
        Recordset b = db_.OpenRecordset(all);
        Recordset c = db_.OpenRecordset(all);
        Recordset d = db_.OpenRecordset(all);
        Recordset e = db_.OpenRecordset(all);  // more sets on one text than it keeps handles for
        afterCommit = db_.OpenRecordset(all);
        // Just the first row has been reached, so the count is 1 although the query has three
        // rows.
        EXPECT_EQ(a.RecordCount(), 1);
        EXPECT_EQ(walk(e), QStringList({"1", "2", "3"}));
        // At this point e has been read to its end, while a, b, c, d and afterCommit still have
        // rows to come. The write must not alter or cut short what those sets go on to show,
        // including the row it deletes.
        db_.Execute("DELETE FROM HD WHERE HDBH = ?", {"2"});
        EXPECT_EQ(walk(a), QStringList({"1", "2", "3"}));
        b.MoveLast();
        EXPECT_EQ(b.RecordCount(), 3);
        EXPECT_EQ(walk(d), QStringList({"1", "2", "3"}));
        EXPECT_EQ(walk(c), QStringList({"1", "2", "3"}));
        // A set opened after the delete sees the new state, so it is the moment of opening that
        // decides and not the shared statement text.
        Recordset now = db_.OpenRecordset(all);
        EXPECT_EQ(walk(now), QStringList({"1", "3"}));
    }
    EXPECT_EQ(walk(afterCommit), QStringList({"1", "2", "3"}));
    {
        store::Transaction t(db_);
        // Opened after the first block, whose delete has lasted: the walk below finds 1 and 3.
        // Ending a ReadTransaction therefore keeps a write made within it. x reads its remaining
        // row after t.Commit().
        Recordset x = db_.OpenRecordset(all);
        Recordset y = db_.OpenRecordset("SELECT count(*) AS N FROM HD");
        EXPECT_EQ(y.Fields("N").Type(), 4);
        Recordset edit = db_.OpenRecordset("SELECT * FROM HD WHERE HDBH = ?", {"3"});
        EXPECT_FALSE(edit.Fields("SFWC").IsNull());
        edit.Edit();
        edit.Fields("HDMC") = "改" + edit.Fields("HDMC").Text();
        edit.Update();
        EXPECT_EQ(edit.Fields("HDMC").Text(), "改活动3");
        t.Commit();
        EXPECT_EQ(walk(x), QStringList({"1", "3"}));
    }
    Recordset outlives;
    {
        Database other;
        other.Open(Path("PD.mdb"));
        // Destroyed before other, as it was declared later. The set has reached its first row by
        // then, so the remaining one must be in its keeping before the transaction and the
        // connection go away.
        store::ReadTransaction read(other);
        outlives = other.OpenRecordset(all);
    }
    EXPECT_EQ(walk(outlives), QStringList({"1", "3"}));
}

// The shared fixture of the window tests writes through this layer.
TEST(ProgramFolderStore, FixtureInsertsReadBack) {
    testing_support::ProgramFolder folder;
    folder.AddBlock("1", "早读", "7:30", "8:00");
    folder.AddActivity("001", "英语", "学习", 0, 0x0000FF);
    folder.AddPlan(QDate(2007, 5, 22), "1", "英语", "背单词", 3);
    EXPECT_EQ(folder.Count("SJ"), 1);
    // The recordset here is a temporary that lives to the end of the full expression, so the field
    // can be read from it, but neither may be kept beyond this line.
    EXPECT_EQ(folder.Db().OpenTable("SJ").Fields("SJ0").Value(), QVariant(QTime(7, 30)));
    EXPECT_EQ(folder.Column("SELECT FRGB FROM HD"), QStringList({"255"}));
    EXPECT_EQ(folder.Column("SELECT HDYQ FROM JH WHERE RQ = ? AND SJKH = ?", {QDate(2007, 5, 22), "1"}),
              QStringList({"背单词"}));
}

}  // namespace

// A forward-only set walks the rows once, in place inside a transaction, and as a copy outside.
TEST_F(StoreTest, AForwardOnlySetWalksOnceAndRefusesEverythingElse) {
    for (int i = 1; i <= 4; ++i) AddActivity(QString::number(i), QString("活动%1").arg(i));
    const QString all = "SELECT * FROM HD ORDER BY HDBH";
    auto walk = [](Recordset& rs) {
        QStringList out;
        for (; !rs.Eof(); rs.MoveNext()) out << rs.Fields("HDBH").Text() + rs.Fields("HDMC").Text();
        return out;
    };
    const QStringList everything = {"1活动1", "2活动2", "3活动3", "4活动4"};
    for (const bool inside : {true, false}) {
        SCOPED_TRACE(inside ? "inside a transaction" : "outside a transaction");
        // An optional lets one body run with and without the transaction. Declared before the
        // recordsets, it ends after they have been destroyed.
        std::optional<store::ReadTransaction> read;
        if (inside) read.emplace(db_);
        Recordset rs = db_.OpenForwardOnly(all);
        // Everything that needs an earlier row or changes data is refused. Move is refused for a
        // negative count, while the forward Move(2) below is allowed.
        const std::vector<std::pair<const char*, std::function<void()>>> refused = {
            {"MoveFirst", [&] { rs.MoveFirst(); }},       {"MoveLast", [&] { rs.MoveLast(); }},
            {"MovePrevious", [&] { rs.MovePrevious(); }}, {"Move", [&] { rs.Move(-1); }},
            {"FindFirst", [&] { rs.FindFirst("HDBH", "1"); }}, {"AddNew", [&] { rs.AddNew(); }},
            {"Edit", [&] { rs.Edit(); }},                 {"Delete", [&] { rs.Delete(); }},
        };
        for (const auto& [name, f] : refused) {
            const QString e = ErrorOf(f);
            // The message has to name the call that was refused, so the method's name is looked
            // for in it.
            EXPECT_TRUE(e.contains("只进记录集") && e.contains(name)) << name << " " << e.toStdString();
        }
        EXPECT_EQ(rs.Fields("HDBH").Text(), "1");  // refusals leave the set where it was
        rs.Move(2);
        EXPECT_EQ(rs.Fields("HDBH").Text(), "3");
        // The set stands on the third row after Move(2), so the walk gives just the third and
        // fourth.
        EXPECT_EQ(walk(rs), everything.mid(2));
        EXPECT_EQ(ErrorOf([&] { rs.MoveNext(); }), "没有当前记录。");
        EXPECT_EQ(ErrorOf([&] { rs.Fields(0).Value(); }), "没有当前记录。");
        rs.Close();
        // Its storage goes to the next set, which scrolls as usual.
        Recordset next = db_.OpenRecordset(all);
        next.MoveLast();
        next.MoveFirst();
        EXPECT_EQ(walk(next), everything);
        // The condition 0 is never true, so this opens on no rows: that is no error, and the set
        // is at Eof from the start.
        Recordset none = db_.OpenForwardOnly("SELECT * FROM HD WHERE 0");
        EXPECT_TRUE(none.Eof());
    }
}

TEST_F(StoreTest, AForwardOnlySetKeepsTheRowsItOpenedOnAcrossWrites) {
    for (int i = 1; i <= 4; ++i) AddActivity(QString::number(i), QString("活动%1").arg(i));
    const QString all = "SELECT HDBH FROM HD ORDER BY HDBH";
    auto walk = [](Recordset& rs) {
        QStringList out;
        for (; !rs.Eof(); rs.MoveNext()) out << rs.Fields(0).Text();
        return out;
    };
    {
        store::Transaction t(db_);
        Recordset rs = db_.OpenForwardOnly(all);
        rs.MoveNext();
        // The set stands on row 2, so the delete removes the row at hand and the one after it. The
        // walk still gives 2, 3 and 4, and the added 5 stays out.
        db_.Execute("DELETE FROM HD WHERE HDBH IN ('2', '3')");
        AddActivity("5", "活动5");
        EXPECT_EQ(walk(rs), QStringList({"2", "3", "4"}));
        Recordset count = db_.OpenForwardOnly("SELECT count(*) AS N FROM HD");
        EXPECT_EQ(count.Fields("N").Type(), 4);  // an expression's kind from the row at hand
        // Four rows less the two deleted plus the added one.
        EXPECT_EQ(count.Fields("N").Value().toLongLong(), 3);
    }
    // Outside a transaction it holds no statement, so another connection can write meanwhile.
    Recordset rs = db_.OpenForwardOnly(all);
    Database other;
    other.Open(Path("PD.mdb"));
    // A statement still being read would hold a lock on the file and block this write. It goes
    // through, and rs still walks all four rows afterwards because it took its copy when it was
    // opened.
    EXPECT_EQ(other.Execute("DELETE FROM HD WHERE HDBH = ?", {"4"}), 1);
    EXPECT_EQ(walk(rs), QStringList({"1", "2", "3", "4"}));
}

// Stored date texts read straight from SQLite's bytes give what the general conversion gives.
TEST_F(StoreTest, StoredDateTextsReadAsDatesAndTimes) {
    // An invalid QVariant as the expected value sets no particular result; for those texts the
    // test asks just that both reads below agree. Impossible dates and times, such as 2007-02-30
    // or 25:00:00, have to come back as their own text.
    const std::vector<std::pair<QString, QVariant>> cases = {
        {"2007-05-22", QDate(2007, 5, 22)},
        {"08:05:09", QTime(8, 5, 9)},
        {"2007-05-22 08:05:09", QDateTime(QDate(2007, 5, 22), QTime(8, 5, 9))},
        {"2007-05-22 00:00:00", QDate(2007, 5, 22)},
        {"1899-12-30 08:05:00", QTime(8, 5)},
        {"2007-5-22", QDate(2007, 5, 22)},
        {"8:05", QTime(8, 5)},
        {"２００７-05-22", QVariant()},  // no stored form: whatever the general conversion makes of it
        {"2007-02-30", QString("2007-02-30")},
        {"25:00:00", QString("25:00:00")},
        {"abcdefghij", QString("abcdefghij")},
        {"2007-05-22T08:05:09", QVariant()},
    };
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored.toStdString());
        db_.Execute("DELETE FROM BW");
        // Bound as plain text, so the string is stored as it stands and not brought into the
        // standard form first.
        db_.Execute("INSERT INTO BW (RQ, Memo) VALUES (?, '')", {stored});
        // Inside a transaction the rows after the first are read as needed, outside they are
        // copied at opening, so each text is tried under both ways of reading.
        for (const bool inside : {true, false}) {
            std::optional<store::ReadTransaction> read;
            if (inside) read.emplace(db_);
            Recordset rs = db_.OpenRecordset("SELECT RQ FROM BW");
            const QVariant v = rs.Fields(0).Value();
            if (expected.isValid()) {
                EXPECT_EQ(v, expected);
            }
            // BW holds a single row, so MoveLast stays on the same one; what may change is where
            // its value is read from, and the result must not.
            rs.MoveLast();  // now from the recordset's own copy
            EXPECT_EQ(rs.Fields(0).Value(), v);
        }
    }
}
