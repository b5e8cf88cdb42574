// The engine's conversions on assignment, as they end up in the file.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "store/database.h"

// Stands outside the unnamed namespace because GoogleTest finds PrintTo through the namespace of
// the argument's type, and QString is in the global one.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// One assignment to one field and its outcome. The value is a QVariant because its type matters:
// the text "2007-5-22" is accepted for RQ, while the number 20070522 is refused.
struct Case {
    const char* table;
    const char* field;
    QVariant value;
    const char* stored;  // SQLite's storage class and text of what lands in the file; "" = refused
    const char* error;   // a piece of the refusal's description
};

// Names the case in the test output. Values are cut to 12 characters, so that the 5000-character
// text does not flood it.
void PrintTo(const Case& c, std::ostream* os) {
    const QString v = c.value.toString();
    *os << c.table << "." << c.field << " = " << (v.size() > 12 ? v.left(12) + "…" : v).toStdString();
}

// Must stay above kCases: both are built at program start, in the order they are written, and the
// table copies this one.
const QString kLong51 = QString(51, QLatin1Char('x'));

// Rounding comes before the range check: 32767.5 goes to its even neighbour 32768, which no longer
// fits ZYDJ, so it is refused as an overflow. A bare "text:" has a special meaning: the stored
// text must equal the value itself, which spares writing out the long ones.
const Case kCases[] = {
    // Times of day, typed.
    {"SJ", "SJ0", "8:5", "text:08:05:00", ""},
    {"SJ", "SJ0", "08:05", "text:08:05:00", ""},
    {"SJ", "SJ0", "8:05:00", "text:08:05:00", ""},
    {"SJ", "SJ0", " 23:59:59 ", "text:23:59:59", ""},
    {"SJ", "SJ0", "8:05 PM", "text:20:05:00", ""},
    {"SJ", "SJ0", "12:30 am", "text:00:30:00", ""},
    {"SJ", "SJ0", "下午3:30", "text:15:30:00", ""},
    {"SJ", "SJ0", "9:00 上午", "text:09:00:00", ""},
    {"SJ", "SJ0", QTime(6, 7, 8), "text:06:07:08", ""},
    {"SJ", "SJ0", "24:00", "", "类型不匹配"},
    {"SJ", "SJ0", "8:60", "", "类型不匹配"},
    {"SJ", "SJ0", "13:00 PM", "", "类型不匹配"},
    {"SJ", "SJ0", "八点", "", "“八点”"},
    {"SJ", "SJ0", "", "", "类型不匹配"},
    // Dates, typed in the forms people use.
    {"JH", "RQ", "2007-5-22", "text:2007-05-22", ""},
    {"JH", "RQ", "2007-05-22", "text:2007-05-22", ""},
    {"JH", "RQ", "2007/5/22", "text:2007-05-22", ""},
    {"JH", "RQ", "2007.5.22", "text:2007-05-22", ""},
    {"JH", "RQ", "2007年5月22日", "text:2007-05-22", ""},
    {"JH", "RQ", "2007-5-22 8:05", "text:2007-05-22 08:05:00", ""},
    {"JH", "RQ", "2007年5月22日 下午1:00", "text:2007-05-22 13:00:00", ""},
    {"JH", "RQ", QDate(2008, 2, 29), "text:2008-02-29", ""},
    {"JH", "RQ", QDateTime(QDate(2007, 5, 22), QTime(9, 0)), "text:2007-05-22 09:00:00", ""},
    // The engine keeps one number: midnight is the date alone, a time on day zero the time alone.
    {"JH", "RQ", QDateTime(QDate(2007, 5, 22), QTime(0, 0)), "text:2007-05-22", ""},
    {"JH", "RQ", "2007-5-22 0:00:00", "text:2007-05-22", ""},
    {"JH", "RQ", store::ToDateTime("2007-5-22"), "text:2007-05-22", ""},
    {"SJ", "SJ0", store::ToDateTime("8:05"), "text:08:05:00", ""},
    {"SJ", "SJ0", "1899-12-30 21:15", "text:21:15:00", ""},
    {"JH", "RQ", "2007-2-30", "", "类型不匹配"},
    {"JH", "RQ", "2007-5", "", "类型不匹配"},
    {"JH", "RQ", "2007-5/22", "", "类型不匹配"},
    {"JH", "RQ", "2007-5-228:05", "", "类型不匹配"},
    {"JH", "RQ", "明天", "", "“明天”"},
    {"JH", "RQ", 20070522, "", "类型不匹配"},
    // Whole numbers: fractions round half to even, texts must be numeric, ranges hold.
    {"JH", "ZYDJ", 2.5, "integer:2", ""},
    {"JH", "ZYDJ", 3.5, "integer:4", ""},
    {"JH", "ZYDJ", -2.5, "integer:-2", ""},
    {"JH", "ZYDJ", 2.51, "integer:3", ""},
    {"JH", "ZYDJ", "3.5", "integer:4", ""},
    {"JH", "ZYDJ", " 7 ", "integer:7", ""},
    {"JH", "ZYDJ", true, "integer:1", ""},
    {"JH", "ZYDJ", 32767, "integer:32767", ""},
    {"JH", "ZYDJ", -32768, "integer:-32768", ""},
    {"JH", "ZYDJ", 32768, "", "溢出"},
    {"JH", "ZYDJ", -32769, "", "溢出"},
    {"JH", "ZYDJ", 32767.5, "", "溢出"},
    {"JH", "ZYDJ", "abc", "", "类型不匹配"},
    {"JH", "ZYDJ", "", "", "类型不匹配"},
    {"JH", "ZYDJ", QDate(2007, 5, 22), "", "类型不匹配"},
    {"HD", "FRGB", 16777215, "integer:16777215", ""},
    {"HD", "FRGB", qint64(2147483647), "integer:2147483647", ""},
    {"HD", "FRGB", qint64(2147483648), "", "溢出"},
    {"HD", "FRGB", 1e30, "", "溢出"},
    // Texts: any value as text, widths in characters (a Chinese character counts one).
    {"HD", "HDBH", "123456", "text:123456", ""},
    {"HD", "HDBH", "一二三四五六", "text:一二三四五六", ""},
    {"HD", "HDBH", "1234567", "", "字段太小"},
    {"HD", "HDBH", "一二三四五六七", "", "字段太小"},
    {"HD", "HDBH", 42, "text:42", ""},
    {"HD", "HDMC", kLong51, "", "字段太小"},
    {"HD", "HDMC", "", "text:", ""},
    {"JH", "HDYQ", "007", "text:007", ""},
    {"SJ", "SJKH", "007", "text:007", ""},
    {"HD", "HDBH", "0012", "text:0012", ""},
    {"HD", "HDBH", "1e3", "text:1e3", ""},
    {"MM", "MM", " 12 ", "text: 12 ", ""},
    {"JH", "HDYQ", QString(), "text:", ""},  // an empty text is text, never Null
    {"JH", "HDYQ", QString(5000, QChar(0x5b57)), "text:", ""},
    {"MM", "MM", QString(100, QChar(0x540d)), "text:", ""},
    {"MM", "MM", QString(101, QChar(0x540d)), "", "字段太小"},
    {"JH", "RQ", QVariant(), "null:", ""},
};

class Conversion : public ::testing::TestWithParam<Case> {
protected:
    // Each case starts with a new database and adds one row at most, so the query in the test
    // needs no condition to find it.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        db_.Create(QDir(dir_.path()).filePath("PD.mdb"));
    }
    QTemporaryDir dir_;
    // Declared after the folder and therefore destroyed before it, so the file is released before
    // the folder is deleted.
    store::Database db_;
};

TEST_P(Conversion, StoresTheEnginesFormOrRefusesAndStoresNothing) {
    const Case& c = GetParam();
    store::Recordset rs = db_.OpenTable(c.table);
    rs.AddNew();
    QString error;
    // The assignment and Update are both inside the try, so a refusal counts at whichever of the
    // two it is raised.
    try {
        rs.Fields(c.field) = c.value;
        rs.Update();
    } catch (const store::Error& e) {
        error = e.Description();
    }
    // Lets SQLite report the type and the text in one string, so the check does not depend on how
    // the store layer would convert the value on reading: 2.5 in ZYDJ comes back as "integer:2".
    // ifnull is needed because joining with Null gives Null; an empty field thus reads "null:",
    // distinct from "text:" for an empty text.
    store::Recordset raw = db_.OpenRecordset(QString("SELECT typeof(%1) || ':' || ifnull(%1, '') FROM %2")
                                                 .arg(c.field, c.table));
    if (QString(c.stored).isEmpty()) {
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
        EXPECT_TRUE(error.contains(c.field)) << error.toStdString();  // names the field
        EXPECT_TRUE(raw.Eof());                                       // nothing stored
        // A refused value left no row, so there is nothing to compare further.
        return;
    }
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_FALSE(raw.Eof());
    const QString stored = raw.Fields(0).Text();
    const QString expected = QString::fromUtf8(c.stored);
    if (expected == "text:")  // long texts: checked by length below
        EXPECT_EQ(stored, "text:" + c.value.toString());
    else
        EXPECT_EQ(stored, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Conversion, ::testing::ValuesIn(kCases));

// The same conversions called directly, as windows do to make date parameters.
TEST(DirectConversions, DatesTimesAndWholeNumbers) {
    EXPECT_EQ(store::ToDate("2007/5/22"), QDate(2007, 5, 22));
    // ToDate drops the time of day, and ToTime below drops the date.
    EXPECT_EQ(store::ToDate("2007-05-22 08:00"), QDate(2007, 5, 22));
    EXPECT_EQ(store::ToDate(QDateTime(QDate(2007, 5, 22), QTime(8, 0))), QDate(2007, 5, 22));
    EXPECT_EQ(store::ToTime("2007-5-22 8:05 PM"), QTime(20, 5));
    EXPECT_EQ(store::ToDateTime("2007.5.22 8:05:09"), QDateTime(QDate(2007, 5, 22), QTime(8, 5, 9)));
    EXPECT_EQ(store::ToDateTime("2007-5-22"), QDateTime(QDate(2007, 5, 22), QTime(0, 0)));
    // A value lacking the part asked for is refused, not filled in. ToDateTime is more lenient: it
    // takes "8:05" alone, and a date alone becomes midnight.
    EXPECT_THROW(store::ToDate("8:05"), store::Error);
    EXPECT_THROW(store::ToTime("2007-5-22"), store::Error);
    EXPECT_THROW(store::ToDate(QVariant()), store::Error);
    // Month first is not among the accepted orders, although the text could be read as a date.
    EXPECT_THROW(store::ToDate("5/22/2007"), store::Error);

    // Halves go to the even neighbour on both sides of zero: 0.5 to 0, 1.5 to 2, -3.5 to -4.
    // Numeric texts follow the same rule.
    EXPECT_EQ(store::ToWhole(0.5), 0);
    EXPECT_EQ(store::ToWhole(1.5), 2);
    EXPECT_EQ(store::ToWhole(-3.5), -4);
    EXPECT_EQ(store::ToWhole("-0.5"), 0);
    EXPECT_EQ(store::ToWhole("1e3"), 1000);
    // This is 2^53 + 1, the first whole number a double cannot hold; passing through one would
    // return 9007199254740992.
    EXPECT_EQ(store::ToWhole(qint64(9007199254740993)), 9007199254740993);  // no trip through double
    EXPECT_THROW(store::ToWhole("12abc"), store::Error);
    // Common number parsers accept "nan", yet it has no whole value, so it must be refused like
    // any other text.
    EXPECT_THROW(store::ToWhole("nan"), store::Error);
    // A valid double, but far beyond the range of 64 bits.
    EXPECT_THROW(store::ToWhole(1e300), store::Error);
}

}  // namespace
