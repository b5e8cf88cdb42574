// The grid component's files: its own workbook file, the HTML and .xls exports, printing.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QApplication>
#include <QCursor>
#include <QProgressDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <stdexcept>
#include <tuple>
#include <vector>

#include <sys/resource.h>

#include "components/busy.h"
#include "components/grid.h"
#include "components/grid_file.h"

using ui::Cell;
using ui::RGB;

namespace {

// A file that cannot be opened reads as an empty array, so to the callers a missing file and an
// empty one look the same.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function that returns void. When it fails it leaves only this helper: the
// test is marked as failed, but the caller goes on.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Three sheets as the backup and the week grid use them.
void FillWorkbook(Cell& g) {
    // Several values below are looked up as literal text by the damaged-file cases further down:
    // the tag "01", the width 140, the height entry for row 2, the number 3.25, the three rows and
    // the text on sheet 1. Changing one here makes the matching Replace() call fail.
    g.SetCols(4);
    g.SetRows(3);
    g.SetSheetName(0, "SJ");
    g.SetDefaultRowHeight(38);
    g.SetDefaultFont(9, false, QStringLiteral("宋体"));
    g.SetColWidth(1, 140);
    g.SetRowHeight(2, 57);
    // Cells are addressed as column, then row. Row -1 is the title row above the data.
    g.SetCellText(0, -1, QStringLiteral("日期"));
    g.SetCellFont(0, -1, 8, true, QStringLiteral("黑体"));
    // Row -2 addresses the column as a whole: the setting holds for the rows it has now and for
    // rows added later.
    g.SetCellAlign(1, -2, ui::AlignCenter);
    g.SetCellWrap(1, -2, 1);
    // A line break inside a cell is a bare \r. The exports turn it into their own kind of break,
    // the grid file must keep it as it is.
    g.SetCellText(0, 0, QStringLiteral("08:00-09:00\r早读"));
    g.SetCellTag(0, 0, "01");
    g.SetCellLocked(0, 0, true);
    g.SetCellValue(1, 0, 3.25);
    g.SetCellValue(2, 0, -1e300);
    g.SetCellText(3, 0, QStringLiteral("引号\"与\\反斜杠\t制表"));
    g.SetCellColors(3, 0, RGB(12, 34, 56), RGB(230, 220, 255));
    g.SetCellType(3, 1, 1);
    g.SetCellFont(2, 1, 12, true, QStringLiteral("楷体_GB2312"));
    g.SetCellTag(2, 2, QStringLiteral("隐藏"));  // a tag on a cell without content
    g.DrawRangeBorder(0, 0, 3, 2, 0, 1, RGB(0, 0, 255));
    // Two sheets are added to the one a grid starts with, which makes three. Both are renamed by
    // position right after.
    g.InsertSheet("1", 2);
    g.SetSheetName(1, QStringLiteral("活动"));
    g.SetSheetName(2, "BW");
    g.SetCurrentSheet(1);
    g.SetCols(2);
    g.SetRows(2);
    g.SetCellText(1, 1, QStringLiteral("学习英语"));
    // Zero is a stored number and must not be taken for an empty cell.
    g.SetCellValue(0, 1, 0);
    // This sheet is what gives the file an empty "cells" list, which the ObjectAsCells case needs
    // to find.
    g.SetCurrentSheet(2);  // left empty: no rows, no columns
    // The file records the current sheet, so callers rely on being back at sheet 0 when they save
    // and compare.
    g.SetCurrentSheet(0);
}

class GridFile : public testing::Test {
protected:
    // Each test gets a fixture of its own and with it a fresh folder, which is deleted together
    // with its files when the fixture is destroyed.
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(GridFile, SaveLoadGivesBackEverything) {
    Cell a;
    FillWorkbook(a);
    a.SaveGridFile(Path("a.DKW"));
    Cell b;
    b.LoadGridFile(Path("a.DKW"));

    EXPECT_EQ(b.SheetCount(), 3);
    EXPECT_EQ(b.SheetName(1), QStringLiteral("活动"));
    EXPECT_EQ(b.Cols(), 4);
    EXPECT_EQ(b.Rows(), 3);
    EXPECT_EQ(b.ColWidth(1), 140);
    EXPECT_EQ(b.RowHeight(2), 57);
    EXPECT_EQ(b.RowHeight(0), 38);
    EXPECT_EQ(b.GetCellText(0, -1), QStringLiteral("日期"));
    EXPECT_TRUE(b.CellBold(0, -1));
    // Comparing as QVariant checks the type along with the text, so the \r must still be there and
    // the cell must still hold a string.
    EXPECT_EQ(b.GetCellValue(0, 0), QVariant(QStringLiteral("08:00-09:00\r早读")));
    EXPECT_EQ(b.GetCellTag(0, 0), "01");
    EXPECT_TRUE(b.CellLocked(0, 0));
    EXPECT_EQ(b.GetCellValue(1, 0).typeId(), QMetaType::Double);
    EXPECT_EQ(b.GetCellValue(1, 0).toDouble(), 3.25);
    EXPECT_EQ(b.GetCellValue(2, 0).toDouble(), -1e300);
    EXPECT_EQ(b.GetCellText(3, 0), QStringLiteral("引号\"与\\反斜杠\t制表"));
    EXPECT_EQ(b.CellTextColor(3, 0), RGB(12, 34, 56));
    EXPECT_EQ(b.CellBackColor(3, 0), RGB(230, 220, 255));
    EXPECT_EQ(b.CellType(3, 1), 1);
    EXPECT_TRUE(b.CellFont(2, 1).bold());
    EXPECT_EQ(b.CellFont(2, 1).pointSize(), 12);
    EXPECT_EQ(b.GetCellTag(2, 2), QStringLiteral("隐藏"));
    // A cell that has only a tag, or only a border as in the next line, has no value. Loading must
    // not turn it into an empty text.
    EXPECT_FALSE(b.GetCellValue(2, 2).isValid());
    EXPECT_FALSE(b.GetCellValue(3, 2).isValid());
    EXPECT_EQ(b.CellAlign(1, 2), ui::AlignCenter);  // the whole-column setting
    EXPECT_TRUE(b.CellWrap(1, 2));
    b.SetRows(4);
    EXPECT_TRUE(b.CellWrap(1, 3));  // ... still reaches new rows
    // The extra row is taken away again, otherwise the second file would differ from the first in
    // its row count.
    b.SetRows(3);
    b.SetCurrentSheet(1);
    EXPECT_EQ(b.GetCellText(1, 1), QStringLiteral("学习英语"));
    EXPECT_EQ(b.GetCellValue(0, 1).toDouble(), 0.0);
    b.SetCurrentSheet(0);

    // Whatever the getters cannot see: saving the loaded grid writes the same file again.
    b.SaveGridFile(Path("b.DKW"));
    // Two saves can only be compared byte by byte because the writer's output depends on nothing
    // but the grid's contents. Anything that changes per save, such as a time, would break this.
    EXPECT_EQ(ReadAll(Path("a.DKW")), ReadAll(Path("b.DKW")));
}

// The backup's workbook: five sheets inserted one by one into a fresh grid, one row per record
// and one column per field (numbers as values, dates and texts as text cells, a numeric ID left
// empty), saved, and read back by position into a fresh grid.
struct Table {
    const char* name;
    int records;
    QString types;  // per field: i number, t text, n numeric ID (left empty)
};

// Gives the value of sheet k, row r, field j. It is a pure function, so Backup() can write the
// values and the test can compute them again to compare, with nothing kept in between. The caller
// adds its salt to k, so two backups get different values for the same cell.
QVariant Stored(int k, int r, int j, QChar type) {
    // An invalid QVariant stands for a field that is never written.
    if (type == 'n') return {};
    // For k = 2, j = 4, row 4 gives 200000 + 40 + 4 = 200044. Row 3 is divisible by 3 and gives
    // 200034 - 50000 = 150034. On sheet 0 the same subtraction yields negative numbers, for
    // example -49999 for row 0, field 1.
    if (type == 'i') return double(k * 100000 + r * 10 + j - (r % 3 == 0 ? 50000 : 0));
    // Row 13 gives 2007-2-14: 13 % 12 + 1 = 2 and 13 % 28 + 1 = 14. Days stop at 28, so each date
    // exists in its month. With a salt of 7, k starts at 7 and this branch is not taken.
    if (j == 1 && k == 2) return QStringLiteral("2007-%1-%2").arg(r % 12 + 1).arg(r % 28 + 1);
    // Rows 5, 102, 199 and so on. Such a cell must come back as a text that is empty, not as a
    // cell without a value.
    if (r % 97 == 5) return QString();  // an empty text
    // The \r and the space at the end are there to show that neither line breaks nor trailing
    // blanks are trimmed on the way through the file.
    return QStringLiteral("表%1 第%2行 字段%3\r第二行 ").arg(k).arg(r).arg(j);
}

// Fills sheets 0 to tables.size() - 1 by position and leaves the last of them current. Each call
// inserts as many sheets as there are tables, so a grid used twice has more sheets than tables;
// readers must go by index, not by the sheet count.
void Backup(Cell& work, const std::vector<Table>& tables, int salt) {
    for (int k = 0; k < int(tables.size()); ++k) {
        const Table& t = tables[size_t(k)];
        work.InsertSheet(QString::number(k + 1), 1);
        work.SetSheetName(k, t.name);
        work.SetCurrentSheet(k);
        // Taking the sheet down to nothing first matters on a second run: HD goes from 300 records
        // to 30, and the new rows must not start out on top of the earlier ones.
        work.SetRows(0);
        work.SetCols(0);
        work.SetRows(t.records);
        work.SetCols(int(t.types.size()));
        for (int r = 0; r < t.records; ++r)
            for (int j = 0; j < int(t.types.size()); ++j) {
                const QVariant v = Stored(k + salt, r, j, t.types[j]);
                // Fields of type n match neither branch, so those cells stay untouched.
                if (t.types[j] == 'i') {
                    work.SetCellValue(j, r, v.toDouble());
                } else if (t.types[j] == 't') {
                    // Each text cell gets the same type. The tests about bare cells below depend
                    // on this being uniform within a column.
                    work.SetCellType(j, r, 1);
                    work.SetCellText(j, r, v.toString());
                }
            }
    }
}

TEST_F(GridFile, BackupWorkbookRestoresEveryValueInItsSheet) {
    // The tables differ in size on purpose: one has thousands of rows, and MM here and BW in the
    // second set have columns but no records at all.
    const std::vector<Table> first = {{"SJ", 40, "tttt"}, {"HD", 300, "tttii"}, {"JH", 4000, "nttti"},
                                      {"BW", 365, "tt"}, {"MM", 0, "ttt"}};
    const std::vector<Table> second = {{"SJ", 12, "tttt"}, {"HD", 30, "tttii"}, {"JH", 2500, "nttti"},
                                       {"BW", 0, "tt"}, {"MM", 3, "ttt"}};
    Cell work;
    Backup(work, first, 0);
    work.SaveGridFile(Path("first.DKW"));
    Backup(work, second, 7);  // a later backup in the same window writes sheets 0 to 4 again
    work.SaveGridFile(Path("second.DKW"));

    for (const auto& [file, tables, salt] :
         {std::tuple{"first.DKW", first, 0}, std::tuple{"second.DKW", second, 7}}) {
        SCOPED_TRACE(file);
        Cell restore;
        restore.LoadGridFile(Path(file));
        // There may be more than five sheets, since each backup inserts its own. What the test
        // needs is that the first five are the tables.
        ASSERT_GE(restore.SheetCount(), 5);
        for (int k = 0; k < 5; ++k) {
            const Table& t = tables[size_t(k)];
            restore.SetCurrentSheet(k);
            EXPECT_EQ(restore.SheetName(k), t.name);
            // The loops below read by row number up to t.records, so a wrong count ends the test
            // here.
            ASSERT_EQ(restore.Rows(), t.records) << t.name;
            int wrong = 0;
            for (int r = 0; r < t.records; ++r)
                for (int j = 0; j < int(t.types.size()); ++j) {
                    const QVariant expected = Stored(k + salt, r, j, t.types[j]);
                    const QVariant got = restore.GetCellValue(j, r);
                    // An n field may come back without a value or as an empty text. For the other
                    // fields the type is compared too, because QVariant counts numbers of
                    // different types as equal when their values are.
                    const bool same = t.types[j] == 'n'
                                          ? (!got.isValid() || got.toString().isEmpty())
                                          : got == expected && got.typeId() == expected.typeId();
                    // The count goes up for each mismatch, but only the first three per table are
                    // reported: they see 0, 1 and 2, the fourth sees 3. Otherwise one fault in a
                    // table of 4000 rows could print thousands of lines.
                    if (!same && wrong++ < 3)
                        ADD_FAILURE() << t.name << " (" << j << ", " << r << "): "
                                      << got.toString().toStdString() << " for "
                                      << expected.toString().toStdString();
                }
            EXPECT_EQ(wrong, 0) << t.name;
        }
    }
}

// Files written by the version-1 writer (backups and JH.PZT of earlier installs) load as they were:
// saved again they give what the same grid gives today.
TEST_F(GridFile, FilesOfTheFirstVersionLoadUnchanged) {
    // The stored files hold what FillWorkbook(), Backup() and Stored() produced for exactly these
    // arguments. Changing any of the three, or the tables here, makes the comparison below fail
    // although loading still works.
    Cell fill, backup;
    FillWorkbook(fill);
    Backup(backup, {{"SJ", 5, "tttt"}, {"HD", 4, "tttii"}, {"JH", 6, "nttti"}, {"BW", 3, "tt"}, {"MM", 2, "ttt"}}, 0);
    // The grids are held by pointer because the pair only names the one to compare with; the
    // filled grids themselves are saved below.
    for (auto [name, expected] : {std::pair{"written_v1_fill.DKW", &fill}, std::pair{"written_v1_backup.DKW", &backup}}) {
        SCOPED_TRACE(name);
        const QString old = QStringLiteral(QINGHE_SOURCE_DIR "/tests/components/data/") + name;
        // Makes sure that the data files still are version 1. If they were written anew by the
        // present writer, the test would pass without trying the old format.
        ASSERT_TRUE(ReadAll(old).contains("\"version\":1,"));
        Cell loaded;
        loaded.LoadGridFile(old);
        // Both sides of the comparison go through the present writer, so the difference between
        // the versions drops out and only the contents are compared.
        loaded.SaveGridFile(Path("again.DKW"));
        expected->SaveGridFile(Path("today.DKW"));
        EXPECT_EQ(ReadAll(Path("again.DKW")), ReadAll(Path("today.DKW")));
    }
}

// Every text comes back exactly, also what UTF-8 cannot hold (a lone surrogate) and control
// characters; numbers too, whole or not.
TEST_F(GridFile, TextsAndNumbersComeBackExactly) {
    // QChar(0xD800) and QChar(0xDC00) are halves of a surrogate pair standing alone. A plain
    // conversion to UTF-8 would replace them, so the file has to carry them some other way.
    const QString texts[] = {QString(), QStringLiteral("\x01\x1f\u007f"), QString(QChar(0xD800)) + "x",
                             QString(QChar(0xDC00)), QStringLiteral("😀 emoji"), QStringLiteral("\u2028/\\\"\r\n\t"),
                             QStringLiteral("中文 ü é")};
    // The doubles cover both zeros, whole numbers, exponents in both directions and the edge of
    // exact integers: 9007199254740993 is 2^53 + 1, which a double cannot hold, so the literal
    // itself is already 9007199254740992.
    const double values[] = {0.0, -0.0, 400000, 1e21, 0.1, -1.5e-300, 9007199254740993.0, 123456789012.25};
    Cell a;
    a.SetCols(2);
    a.SetRows(10);
    for (int i = 0; i < int(std::size(texts)); ++i) {
        a.SetCellText(0, i, texts[i]);
        a.SetCellTag(0, i, texts[i]);
    }
    for (int i = 0; i < int(std::size(values)); ++i) a.SetCellValue(1, i, values[i]);
    // The sheet name gets the lone surrogate as well, because names are written to the file too.
    a.SetSheetName(0, texts[2]);
    a.SaveGridFile(Path("a.DKW"));
    Cell b;
    b.LoadGridFile(Path("a.DKW"));
    for (int i = 0; i < int(std::size(texts)); ++i) {
        EXPECT_EQ(b.GetCellText(0, i), texts[i]) << i;
        EXPECT_EQ(b.GetCellTag(0, i), texts[i]) << i;
    }
    for (int i = 0; i < int(std::size(values)); ++i) {
        const double v = b.GetCellValue(1, i).toDouble();
        EXPECT_EQ(v, values[i]) << i;
        // -0.0 == 0.0 is true, so the comparison above would not notice a lost minus sign.
        EXPECT_EQ(std::signbit(v), std::signbit(values[i])) << i;
    }
    EXPECT_EQ(b.SheetName(0), texts[2]);
}

// A text given as UTF-8 is the text QString::fromUtf8 makes of those bytes, in the grid and in
// its file: the file is the very one the same texts given as QStrings make, also for bytes that
// are no valid UTF-8 (they become U+FFFD), a byte-order mark in front (dropped), NULs and what
// JSON escapes. A copied range keeps its texts after the workbook that held them is replaced.
TEST_F(GridFile, TextsGivenAsUtf8AreTheTextsTheirBytesDecodeTo) {
    // The text with a NUL inside gives its length, 10, because QByteArray would otherwise stop at
    // the NUL. The lengths range from nothing to 300000 bytes, so that short, medium and very long
    // texts are all stored and copied.
    const QByteArray texts[] = {
        QByteArray(""),
        QByteArray("plain ascii longer than sixteen bytes"),
        QByteArray("中文与 ü é"),
        QByteArray("\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF \xEF\xBF\xBF"),  // outside the BMP, the last code points
        QByteArray("quote\" backslash\\ tab\t cr\r lf\n \x01\x1f\x7f and past sixteen \""),
        QByteArray("nul\0inside", 10),
        QByteArray("\xFF\xFE bad"),
        QByteArray("over\xC0\x80long"),
        QByteArray("surrogate \xED\xA0\x80"),
        QByteArray("past max \xF4\x90\x80\x80"),
        QByteArray("cut \xE4\xB8"),
        QByteArray("\xEF\xBB\xBFmark in front"),
        QByteArray("mark \xEF\xBB\xBF inside"),
        QByteArray(300000, 'x'),  // longer than the blocks texts share
    };
    const int n = int(std::size(texts));
    Cell bytes, strings;
    for (Cell* g : {&bytes, &strings}) {
        g->SetCols(2);
        g->SetRows(n);
    }
    for (int i = 0; i < n; ++i) {
        // Column 1 holds the same texts in reverse order, texts[n - 1 - i] in row i. With 14
        // texts, row 0 pairs the empty text with the 300000 characters, so texts of very different
        // length are stored one after the other.
        bytes.SetCellTextUtf8(0, i, texts[i]);
        strings.SetCellText(0, i, QString::fromUtf8(texts[i]));
        bytes.SetCellTextUtf8(1, i, texts[n - 1 - i]);
        strings.SetCellText(1, i, QString::fromUtf8(texts[n - 1 - i]));
    }
    // The title row takes UTF-8 as well and must end up in the file in the same way.
    bytes.SetCellTextUtf8(1, -1, texts[2]);
    strings.SetCellText(1, -1, QString::fromUtf8(texts[2]));
    bytes.SaveGridFile(Path("bytes.DKW"));
    strings.SaveGridFile(Path("strings.DKW"));
    // The same bytes in both files mean that the writer cannot tell which of the two setters a
    // text came through.
    EXPECT_EQ(ReadAll(Path("bytes.DKW")), ReadAll(Path("strings.DKW")));
    for (int i = 0; i < n; ++i) EXPECT_EQ(bytes.GetCellText(0, i), QString::fromUtf8(texts[i])) << i;

    bytes.SelectRange(0, 0, 1, n - 1);
    bytes.CopySelection();
    // Loading replaces the workbook from which the range was copied. If the copy only pointed into
    // the old texts, the paste below would read freed memory.
    bytes.LoadGridFile(Path("strings.DKW"));
    // The loaded grid has two columns; the pasted ones need columns 2 and 3.
    bytes.SetCols(4);
    bytes.PasteAt(2, 0, false);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(bytes.GetCellText(2, i), QString::fromUtf8(texts[i])) << i;
        EXPECT_EQ(bytes.GetCellText(3, i), QString::fromUtf8(texts[n - 1 - i])) << i;
    }
}

// A file's texts, bare and in cell objects, with and without escapes, read as JSON has them.
TEST_F(GridFile, TextsOfAFileReadAsJsonHasThem) {
    // The raw literals hold the escapes as they stand in the file, backslashes included. The two
    // ordinary literals hold real bytes instead, a byte-order mark and a character outside the
    // BMP.
    const QByteArray strings[] = {
        R"("")", R"("plain")", R"("中文\r第二行")", R"("\"\\\/\b\f\n\r\t")", R"("a\u0001b\u4e2d")",
        R"("\ud83d\ude00 pair")", R"("lone \ud800")", "\"\xEF\xBB\xBFmark in front\"", "\"\xF0\x9F\x98\x80\"",
        R"("longer than sixteen bytes, then \n an escape")",
    };
    // The same strings are listed twice: bare, and wrapped as {"t":...}. They become the two rows
    // of one sheet, so both ways of writing a cell are read from one file.
    QByteArray cells, objects;
    for (const QByteArray& t : strings) {
        cells += (cells.isEmpty() ? "" : ",") + t;
        objects += (objects.isEmpty() ? "" : ",") + ("{\"t\":" + t + "}");
    }
    const int n = int(std::size(strings));
    // The file is put together by hand because the grid's own writer would choose its escapes
    // itself. The sheet has one column per string: row 0 takes the bare ones, row 1 the objects.
    WriteAll(Path("t.DKW"), R"({"format":"qinghe-grid","version":2,"currentSheet":0,)"
                            R"("print":{"orientation":"portrait","margins":[15,15,15,15]},"sheets":[)"
                            R"({"name":"S","cols":)" + QByteArray::number(n) + R"(,"rows":2,"defaultRowHeight":22,)"
                            R"("defaultColWidth":80,"font":{"size":8,"bold":false,"face":"a"},"columns":[],)"
                            R"("rowHeights":[],"frames":[],"cells":[[)" + cells + "],[" + objects + R"(]]}],"styles":[{}]})");
    Cell g;
    g.LoadGridFile(Path("t.DKW"));
    for (int i = 0; i < n; ++i) {
        // QJsonDocument serves as the independent reader. It takes only an array or an object at
        // the top, so each string is wrapped in brackets and taken out again.
        QString json = QJsonDocument::fromJson("[" + strings[i] + "]").array().at(0).toString();
        // QJsonDocument drops a byte-order mark that starts a string; it is a character there.
        if (strings[i].startsWith("\"\xEF\xBB\xBF")) json.prepend(QChar(0xFEFF));
        EXPECT_EQ(g.GetCellText(i, 0), json) << i;
        EXPECT_EQ(g.GetCellText(i, 1), json) << i;
    }
}

// Text cells that all carry one setting, as the backup writes them, are written bare.
TEST_F(GridFile, CellsWithTheirColumnsCommonSettingAreWrittenBare) {
    Cell g;
    Backup(g, {{"SJ", 3, "tti"}}, 0);
    g.SetCurrentSheet(0);
    g.SetCellType(0, 2, 0);  // one cell differs from its column
    g.SaveGridFile(Path("a.DKW"));
    const QByteArray file = ReadAll(Path("a.DKW"));
    // The quotes and the brace are part of the pattern: the text itself must be in the file, but
    // not as the "t" of a cell object. Row 0 agrees with its column and so stays bare.
    EXPECT_FALSE(file.contains("{\"t\":\"表0 第0行")) << file.toStdString();
    // Row 2 of column 0 was given another type above. It needs an object of its own to say so.
    EXPECT_TRUE(file.contains("{\"t\":\"表0 第2行 字段0")) << file.toStdString();
    Cell b;
    b.LoadGridFile(Path("a.DKW"));
    EXPECT_EQ(b.CellType(0, 0), 1);
    EXPECT_EQ(b.CellType(1, 2), 1);
    // A cell that differs must not be given its column's common setting when it is read back.
    EXPECT_EQ(b.CellType(0, 2), 0);
    EXPECT_EQ(b.CellType(2, 0), 0);  // numbers carry no setting
    b.SaveGridFile(Path("b.DKW"));
    // Finding the common settings again after loading must lead to the same choice, or files would
    // change with each load and save.
    EXPECT_EQ(ReadAll(Path("b.DKW")), file);
}

// Columns may be listed in any order: bare cells still take their own column's setting.
TEST_F(GridFile, ColumnsListedInAnyOrderGiveBareCellsTheirOwnSetting) {
    Cell g;
    Backup(g, {{"SJ", 3, "tti"}}, 0);
    g.SaveGridFile(Path("a.DKW"));
    QByteArray file = ReadAll(Path("a.DKW"));
    // Split the first sheet's column list into its entries (objects, matched by their braces).
    const qsizetype from = file.indexOf("\"columns\":[") + 11;
    ASSERT_GT(from, 11);
    QList<QByteArray> entries;
    // depth counts open braces, so objects nested in an entry do not end it. Braces inside strings
    // would be counted too; the entries must not contain any.
    qsizetype i = from, depth = 0, begin = from;
    for (; i < file.size(); ++i) {
        if (file[i] == '{' && depth++ == 0) begin = i;
        if (file[i] == '}' && --depth == 0) entries.append(file.mid(begin, i + 1 - begin));
        // A bracket at depth 0 closes the column list. i stays on it, so i - from is the length of
        // what is replaced below and the bracket itself remains.
        if (file[i] == ']' && depth == 0) break;
    }
    // With fewer than two entries, reversing would change nothing and the test would prove
    // nothing.
    ASSERT_GE(entries.size(), 2);
    std::reverse(entries.begin(), entries.end());
    file.replace(from, i - from, entries.join(','));
    WriteAll(Path("b.DKW"), file);
    Cell b;
    b.LoadGridFile(Path("b.DKW"));
    for (int r = 0; r < 3; ++r) {
        // Had the reader matched settings to columns by their place in the list, the reversed
        // entries would give these cells the setting of another column.
        EXPECT_EQ(b.CellType(0, r), 1) << r;
        EXPECT_EQ(b.CellType(1, r), 1) << r;
        EXPECT_EQ(b.GetCellText(1, r), g.GetCellText(1, r)) << r;
    }
}

// Declared sizes cost nothing by themselves: a small file declaring the largest sheets loads within
// a small address space (or is refused as any bad file is), never asks for gigabytes.
TEST_F(GridFile, HugeDeclaredSizesAllocateOnlyWhatTheFileHolds) {
    // The sheet declares 4096 x 5000000 cells, about 20 billion, but its "cells" list holds just
    // one row with values. Width, height and frame entries name the last column and row, so
    // positions at the far end are in use as well.
    const QByteArray sheet = R"({"name":"x","cols":4096,"rows":5000000,"defaultRowHeight":22,"defaultColWidth":80,"font":{"size":8,"bold":false,"face":"a"},"columns":[{"col":4095,"width":9}],"rowHeights":[[4999999,30]],"frames":[[0,0,4095,4999999,0,1,0]],"cells":[4999990,[1,2,3,null,"x"]]})";
    QByteArray many;
    // A thousand such sheets have to load. The TooManySheets case below goes just past that and
    // has to be refused.
    for (int i = 0; i < 1000; ++i) many += (i ? ",\n" : "") + sheet;
    QByteArray rows;
    for (int i = 0; i < 300; ++i) rows += "[\"a\"],";
    // The 300 short rows take the place of the number in front; the row that was there follows
    // them. The last of the short rows is row 299, which is read back at the end.
    const QByteArray manyRows = QByteArray(sheet).replace("\"cells\":[4999990,", "\"cells\":[" + rows);
    const QByteArray head = R"({"format":"qinghe-grid","version":2,"currentSheet":0,"print":{"orientation":"portrait","margins":[15,15,15,15]},"sheets":[)";
    const QByteArray tail = R"(],"styles":[{}]})";
    WriteAll(Path("many.DKW"), head + many + tail);
    WriteAll(Path("rows.DKW"), head + manyRows + tail);
    for (const char* name : {"many.DKW", "rows.DKW"}) {
        SCOPED_TRACE(name);
        const QString path = Path(name);
        // Runs in the child process that EXPECT_EXIT starts, so neither the lowered limit nor the
        // exit reaches the test program. The result comes back as the exit code: 0 loaded with the
        // right row count, 2 loaded with another one, 3 refused, 4 any other exception, such as
        // std::bad_alloc when memory runs out.
        const auto load = [&path] {
#if !defined(__SANITIZE_ADDRESS__)
            // (AddressSanitizer reserves terabytes of shadow memory: no address-space limit there.)
            const rlimit limit{512ull << 20, 512ull << 20};
            setrlimit(RLIMIT_AS, &limit);
#endif
            try {
                const ui::grid::Workbook wb = ui::grid::LoadWorkbook(path);
                // _Exit ends the child at once, without destructors or exit handlers, which belong
                // to the parent's state.
                std::_Exit(wb.sheets.front().RowCount() == 5000000 ? 0 : 2);
            } catch (const std::runtime_error&) {
                std::_Exit(3);
            } catch (...) {
                std::_Exit(4);
            }
        };
        // Only code 0 passes, so both files must really load within the limit.
        EXPECT_EXIT(load(), testing::ExitedWithCode(0), "");
    }
    // The second file is loaded once more in this process, without a limit, to look at the
    // contents and at the sizes set for the last column and row.
    Cell g;
    g.LoadGridFile(Path("rows.DKW"));
    EXPECT_EQ(g.Rows(), 5000000);
    EXPECT_EQ(g.GetCellText(0, 299), "a");
    EXPECT_EQ(g.ColWidth(4095), 9);
    EXPECT_EQ(g.RowHeight(4999999), 30);
}

struct BadFile {
    // It also becomes the last part of the test's name, where googletest accepts only letters,
    // digits and underscores.
    const char* name;
    // Gets the bytes of a valid file and returns the damaged one. Cases that need no valid file
    // ignore the argument.
    std::function<QByteArray(const QByteArray& good)> make;
    bool mistyped = false;  // well-formed, a value of the wrong kind: said so
};

// googletest finds this by argument-dependent lookup and uses it to name the parameter in
// messages. Without it the bytes of the struct would be printed.
void PrintTo(const BadFile& b, std::ostream* os) { *os << b.name; }

class GridBadFile : public testing::TestWithParam<BadFile> {};

// The grid is filled like the source of the valid file. If it still saves to the same bytes after
// the refused load, the load changed nothing that a file can hold.
TEST_P(GridBadFile, IsRefusedAndTheGridKeepsItsContents) {
    QTemporaryDir dir;
    Cell source;
    FillWorkbook(source);
    source.SaveGridFile(dir.filePath("good.DKW"));
    const QByteArray good = ReadAll(dir.filePath("good.DKW"));
    WriteAll(dir.filePath("bad.DKW"), GetParam().make(good));

    Cell g;
    FillWorkbook(g);
    // The file has sheet 0 as its current sheet. Being on sheet 1 shows whether a failed load has
    // moved the grid.
    g.SetCurrentSheet(1);
    try {
        g.LoadGridFile(dir.filePath("bad.DKW"));
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& e) {
        const QString what = QString::fromUtf8(e.what());
        EXPECT_TRUE(what.contains(QStringLiteral("不是有效的表格文件"))) << e.what();
        // The extra wording must appear for the mistyped cases and must be absent for the others,
        // so the two kinds of error stay apart.
        EXPECT_EQ(what.contains(QStringLiteral("应为")), GetParam().mistyped) << e.what();
    }
    EXPECT_EQ(g.CurrentSheet(), 1);
    // The current sheet is part of the file, so it has to be the same as in the valid one before
    // the two are compared.
    g.SetCurrentSheet(0);
    g.SaveGridFile(dir.filePath("after.DKW"));
    EXPECT_EQ(ReadAll(dir.filePath("after.DKW")), good);
}

// The check guards against a pattern that no longer occurs: the "bad" file would then be the good
// one, unchanged. QByteArray::replace changes each occurrence, so a pattern has to be specific
// enough.
QByteArray Replace(QByteArray b, const char* from, const char* to) {
    EXPECT_TRUE(b.contains(from)) << from;
    return b.replace(from, to);
}

// Most cases change one spot of a valid file, so that spot alone can be the cause of the refusal.
// LeadingZero puts a 0 in front of the style number, which makes 1 into 01. TextAsStyleNumber
// gives "s" the text "1" and moves the old number to a key "x", so that the JSON stays well-formed
// and only the kind of value is wrong. The Picture bytes contain NULs and therefore state their
// length, 8 + 4 + 4 = 16.
const BadFile kBadFiles[] = {
    {"Truncated", [](const QByteArray& g) { return g.left(g.size() / 2); }},
    {"Empty", [](const QByteArray&) { return QByteArray(); }},
    {"Picture", [](const QByteArray&) { return QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16); }},
    {"OtherJson", [](const QByteArray&) { return QByteArray(R"({"format":"other","version":1})"); }},
    {"NewerVersion", [](const QByteArray& g) { return Replace(g, "\"version\":2", "\"version\":3"); }},
    // Text must be UTF-8 exactly: a damaged byte, an overlong form, an encoded surrogate.
    {"BadUtf8Byte", [](const QByteArray& g) { return Replace(g, "学习英语", "学\xff英语"); }},
    {"CutUtf8", [](const QByteArray& g) { return Replace(g, "学习英语", "学\xe4\xb9英语"); }},
    {"OverlongUtf8", [](const QByteArray& g) { return Replace(g, "学习英语", "学\xc0\xaf英语"); }},
    {"SurrogateInUtf8", [](const QByteArray& g) { return Replace(g, "学习英语", "学\xed\xa0\x80英语"); }},
    {"LeadingZero", [](const QByteArray& g) { return Replace(g, "\"tag\":\"01\",\"s\":", "\"tag\":\"01\",\"s\":0"); }},
    {"PlusSign", [](const QByteArray& g) { return Replace(g, "3.25", "+3.25"); }},
    {"BareDot", [](const QByteArray& g) { return Replace(g, "3.25", "3."); }},
    {"TooManySheets", [](const QByteArray& g) {
         QByteArray sheets;
         const QByteArray one = R"({"name":"x","cols":0,"rows":0,"defaultRowHeight":22,"defaultColWidth":80,"font":{"size":8,"bold":false,"face":"a"},"columns":[],"rowHeights":[],"frames":[],"cells":[]})";
         // The 1001 empty sheets go in front of the file's own three, 1004 in all. Each is valid
         // by itself, so only their number is at fault.
         for (int i = 0; i < 1001; ++i) sheets += (i ? "," : "") + one;
         return Replace(g, "\"sheets\":[", "\"sheets\":[" + sheets + ",");
     }},
    {"AbsurdRowCount", [](const QByteArray& g) { return Replace(g, "\"rows\":3", "\"rows\":1000000000"); }},
    {"NegativeWidth", [](const QByteArray& g) { return Replace(g, "\"width\":140", "\"width\":-5"); }},
    {"RowBeyondCount", [](const QByteArray& g) { return Replace(g, "[2,57]", "[9,57]"); }},
    {"TextAsWidth", [](const QByteArray& g) { return Replace(g, "\"width\":140", "\"width\":\"140\""); }, true},
    {"TextAsStyleNumber", [](const QByteArray& g) { return Replace(g, "\"tag\":\"01\",\"s\":", "\"tag\":\"01\",\"s\":\"1\",\"x\":"); }, true},
    {"TrueAsCell", [](const QByteArray& g) { return Replace(g, "3.25", "true"); }, true},
    {"ObjectAsCells", [](const QByteArray& g) { return Replace(g, "\"cells\":[]", "\"cells\":{}"); }, true},
};

// The case names replace the running numbers in the test names, so a failure shows which damage
// got through.
INSTANTIATE_TEST_SUITE_P(Grid, GridBadFile, testing::ValuesIn(kBadFiles),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(GridFile, MissingFileAndUnwritablePathThrow) {
    Cell g;
    FillWorkbook(g);
    EXPECT_THROW(g.LoadGridFile(Path("none.DKW")), std::runtime_error);
    // The grid still has its three sheets, so a failed open has not cleared it.
    EXPECT_EQ(g.SheetCount(), 3);
    EXPECT_THROW(g.SaveGridFile(Path("no/such/folder/x.DKW")), std::runtime_error);
    // The path of an existing folder cannot be written as a file.
    EXPECT_THROW(g.SaveGridFile(dir.path()), std::runtime_error);
}

// ---- exports ----

void FillExport(Cell& g) {
    // Row 2 stays empty here, and the exports have to leave it out. Column 0 of row 0 holds "1" as
    // a text while column 2 holds the number 1, so that both kinds of cell can be told apart in
    // the output.
    g.SetCols(3);
    g.SetRows(3);
    g.SetSheetName(0, QStringLiteral("活动项目"));
    g.SetCellText(0, -1, QStringLiteral("编号"));
    g.SetCellText(1, -1, QStringLiteral("名称"));
    g.SetCellText(2, -1, QStringLiteral("完成"));
    g.SetColWidth(1, 140);
    g.SetCellText(0, 0, "1");
    g.SetCellText(1, 0, QStringLiteral("学习\r英语"));
    g.SetCellColors(1, 0, RGB(255, 0, 0), RGB(255, 255, 255));
    g.SetCellAlign(1, 0, ui::AlignCenter);
    g.SetCellValue(2, 0, 1);
    g.SetCellText(1, 1, QStringLiteral("<b>A&B</b> \"引\""));
    g.SetCellColors(1, 1, RGB(12, 34, 56), RGB(230, 220, 255));
    g.SetCellValue(2, 1, 2.5);
}

TEST_F(GridFile, HtmlHoldsTheTableEscaped) {
    Cell g;
    FillExport(g);
    g.SetCellFont(0, -1, 9, true, QStringLiteral("黑体"));
    const QString file = Path(QStringLiteral("2026-12-19 活动计划.HTM"));
    ASSERT_EQ(g.SaveAsHtml(file), 1);
    // Reading the page with an XML parser is stricter than a browser: an unescaped < or & or an
    // unclosed tag ends in an error instead of being guessed at.
    QXmlStreamReader xml(ReadAll(file));
    QStringList heads, cells;
    // Points to the list of the cell being read and is null between cells. That keeps the text of
    // the title, the styles and the blanks between tags out of the results.
    QStringList* into = nullptr;
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && (xml.name() == u"th" || xml.name() == u"td")) {
            into = xml.name() == u"th" ? &heads : &cells;
            text.clear();
        } else if (xml.isStartElement() && xml.name() == u"br") {
            text += '\n';
        } else if (xml.isCharacters() && into) {
            // The parser may hand over one text in several pieces, for example around a <br>, so
            // pieces are added up until the end tag.
            text += xml.text();
        } else if (xml.isEndElement() && into && (xml.name() == u"th" || xml.name() == u"td")) {
            into->append(text);
            into = nullptr;
        }
    }
    // An error also ends the loop above, so it has to be asked for here; otherwise a page cut
    // short would only show as missing cells.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(heads, (QStringList{QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("完成")}));
    ASSERT_EQ(cells.size(), 6);  // the empty last row is left out, as in the .xls
    // The cells come row by row, three to a row: index 1 is column 1 of row 0, index 4 is column 1
    // of row 1.
    EXPECT_EQ(cells[1], QStringLiteral("学习\n英语"));
    EXPECT_EQ(cells[2], "1");
    EXPECT_EQ(cells[4], QStringLiteral("<b>A&B</b> \"引\""));
    EXPECT_EQ(cells[5], "2.5");
    const QString page = QString::fromUtf8(ReadAll(file));
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>\n<html lang=\"zh-CN\">")) << page.left(80).toStdString();
    // The title is the file's name without its folder and extension.
    EXPECT_TRUE(page.contains(QStringLiteral("<title>2026-12-19 活动计划</title>")));
    EXPECT_TRUE(page.contains(QStringLiteral("font-family: 宋体, SimSun, \"AR PL UMing CN\", \"AR PL UMing\", serif;")));
    // The style is inside a quoted attribute, so the quotes around font names have to be written
    // as &quot;.
    EXPECT_TRUE(page.contains(QStringLiteral("font-family:黑体, &quot;WenQuanYi Zen Hei&quot;, SimHei, sans-serif"))) << page.toStdString();
    EXPECT_TRUE(page.contains("&lt;b&gt;A&amp;B&lt;/b&gt;"));
    // The colours in hexadecimal: 12, 34, 56 are 0c, 22, 38, and below 230, 220, 255 are e6, dc,
    // ff.
    EXPECT_TRUE(page.contains("color:#0c2238"));
    EXPECT_TRUE(page.contains("background-color:#e6dcff"));
    EXPECT_TRUE(page.contains("text-align:center"));
    EXPECT_TRUE(page.contains("charset=\"utf-8\""));
}

// Reads an .xls with xlrd, the reader of BIFF8 workbooks, and reports what it saw as JSON.
QJsonObject ReadXls(const QString& path) {
    // xlrd needs formatting_info for the colours and alignment. Its warnings go into "log", which
    // the tests expect to be empty. Only the first eight rows and the last one are reported, which
    // keeps the output small for the 40000-row file.
    const char* script = R"PY(
import io, json, sys, xlrd
log = io.StringIO()
book = xlrd.open_workbook(sys.argv[1], formatting_info=True, logfile=log, verbosity=0)
s = book.sheet_by_index(0)
def rgb(i):
    c = book.colour_map.get(i)
    return list(c) if c else None
cells = []
for r in range(min(s.nrows, 8)):
    row = []
    for c in range(s.ncols):
        xf = book.xf_list[s.cell_xf_index(r, c)]
        row.append({"type": s.cell_type(r, c), "value": s.cell_value(r, c),
                    "fore": rgb(book.font_list[xf.font_index].colour_index),
                    "back": rgb(xf.background.pattern_colour_index) if xf.background.fill_pattern else None,
                    "halign": xf.alignment.hor_align})
    cells.append(row)
last = [s.cell_value(s.nrows - 1, c) for c in range(s.ncols)] if s.nrows else []
print(json.dumps({"sheets": book.nsheets, "name": s.name, "rows": s.nrows, "cols": s.ncols,
                  "log": log.getvalue(), "cells": cells, "last": last,
                  "widths": [s.colinfo_map[c].width if c in s.colinfo_map else 0 for c in range(s.ncols)]}))
)PY";
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, path});
    // Two minutes at most. The script needs xlrd installed for this interpreter; if it fails, its
    // error output is shown and the object returned is empty.
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

TEST_F(GridFile, XlsOpensInASpreadsheetReader) {
    Cell g;
    FillExport(g);
    ASSERT_EQ(g.SaveAsSpreadsheet(Path("a.xls")), 1);
    const QJsonObject x = ReadXls(Path("a.xls"));
    EXPECT_EQ(x["log"].toString(), "");
    EXPECT_EQ(x["sheets"].toInt(), 1);
    EXPECT_EQ(x["name"].toString(), QStringLiteral("活动项目"));
    EXPECT_EQ(x["rows"].toInt(), 3);  // titles and two rows; the third row is empty
    EXPECT_EQ(x["cols"].toInt(), 3);
    const QJsonArray cells = x["cells"].toArray();
    // Row first, then column, the other way round than in Cell. Sheet row 0 holds the titles, so
    // grid row r is found at r + 1.
    auto at = [&](int r, int c) { return cells[r].toArray()[c].toObject(); };
    EXPECT_EQ(at(0, 1)["value"].toString(), QStringLiteral("名称"));
    EXPECT_EQ(at(1, 1)["value"].toString(), QStringLiteral("学习\n英语"));
    EXPECT_EQ(at(1, 1)["type"].toInt(), 1);  // text
    EXPECT_EQ(at(1, 2)["type"].toInt(), 2);  // number
    EXPECT_EQ(at(2, 2)["value"].toDouble(), 2.5);
    EXPECT_EQ(at(2, 1)["value"].toString(), QStringLiteral("<b>A&B</b> \"引\""));
    EXPECT_EQ(at(1, 1)["fore"].toArray(), (QJsonArray{255, 0, 0}));
    EXPECT_EQ(at(2, 1)["fore"].toArray(), (QJsonArray{12, 34, 56}));
    EXPECT_EQ(at(2, 1)["back"].toArray(), (QJsonArray{230, 220, 255}));
    EXPECT_EQ(at(1, 1)["halign"].toInt(), 2);  // centred
    const int width = x["widths"].toArray()[1].toInt();
    // An .xls measures widths in 1/256 of a character. 140 * 256 is 35840, so the width must lie
    // between 4480 and 5973, which stands for characters 8 to 6 units of the grid's width wide.
    EXPECT_GT(width, 140 * 256 / 8);
    EXPECT_LT(width, 140 * 256 / 6);
}

// The HTML page and the .xls of one grid hold the same rows: up to the last one with something to
// show, empty rows between included.
TEST_F(GridFile, HtmlAndXlsHoldTheSameRows) {
    // rows is the expected number of data rows; the title row comes on top.
    struct Case {
        const char* name;
        std::function<void(Cell&)> fill;
        int rows;
    };
    // TimeBlocks has its last text in row 2, which makes 3 rows with the empty row 1 kept. A
    // colour counts as something to show: one on row 9 gives 10 rows, and one on a whole column
    // reaches all 50.
    const Case cases[] = {
        {"TimeBlocks", [](Cell& g) { g.SetCellText(1, 0, "08:00"); g.SetCellText(1, 2, "09:00"); }, 3},
        {"Nothing", [](Cell&) {}, 0},
        {"ColouredLastRow", [](Cell& g) { g.SetCellText(0, 0, "a"); g.SetCellColors(1, 9, 0, ui::RGB(1, 2, 3)); }, 10},
        {"ColouredColumn", [](Cell& g) { g.SetCellColors(2, -2, 0, ui::RGB(1, 2, 3)); }, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cell g;
        g.SetCols(4);
        g.SetRows(50);
        // Alignment cannot be seen in an empty cell, so it must not make a row count. That is why
        // Nothing expects 0 although all four columns are aligned.
        for (int col = 0; col < 4; ++col) g.SetCellAlign(col, -2, ui::AlignCenter);
        g.SetCellText(0, -1, QStringLiteral("开始"));
        c.fill(g);
        ASSERT_EQ(g.SaveAsHtml(Path("t.HTM")), 1);
        ASSERT_EQ(g.SaveAsSpreadsheet(Path("t.xls")), 1);
        // One more than the data rows, for the titles.
        EXPECT_EQ(ReadAll(Path("t.HTM")).count("<tr"), c.rows + 1);
        EXPECT_EQ(ReadXls(Path("t.xls"))["rows"].toInt(), c.rows + 1);
    }
}

// Enough distinct strings to split the string table, and enough cells to need more than the
// 109 allocation sectors the file header holds.
TEST_F(GridFile, XlsOfALargeGrid) {
    Cell g;
    g.SetCols(10);
    g.SetRows(40000);
    for (int r = 0; r < 40000; ++r) {
        // Only the first 3000 rows have a text, each a different one, so no two of them can share
        // an entry in the string table.
        if (r < 3000) g.SetCellText(0, r, QStringLiteral("第%1行的活动名称：学习英语与阅读").arg(r));
        for (int c = 1; c < 10; ++c) g.SetCellValue(c, r, r * 10 + c);
    }
    ASSERT_EQ(g.SaveAsSpreadsheet(Path("big.xls")), 1);
    // An allocation sector of 512 bytes holds 128 entries of four bytes, each for one sector of
    // 512 bytes. The 109 in the header thus cover 109 * 128 * 512 = 7143424 bytes; a smaller file
    // would not reach the case this test is for.
    EXPECT_GT(QFileInfo(Path("big.xls")).size(), 109 * 128 * 512);
    const QJsonObject x = ReadXls(Path("big.xls"));
    EXPECT_EQ(x["log"].toString(), "");
    EXPECT_EQ(x["rows"].toInt(), 40001);
    // Sheet row 7 is grid row 6, since the title row is written even when no titles are set.
    EXPECT_EQ(x["cells"].toArray()[7].toArray()[0].toObject()["value"].toString(),
              QStringLiteral("第6行的活动名称：学习英语与阅读"));
    // The last row is 39999 and its last column 9: 39999 * 10 + 9 = 399999.
    EXPECT_EQ(x["last"].toArray()[9].toDouble(), 399999.0);
    g.SetCellText(0, 2999, "x");
    g.SetRows(70000);
    // A BIFF8 worksheet ends at 65536 rows. The text in the last row is needed: empty rows at the
    // end are not exported, so without it the grid would still fit.
    g.SetCellText(0, 69999, "last");  // past what a worksheet holds
    EXPECT_EQ(g.SaveAsSpreadsheet(Path("huge.xls")), 0);
    // A refused export must not leave a file behind.
    EXPECT_FALSE(QFile::exists(Path("huge.xls")));
}

TEST_F(GridFile, ExportsToUnwritablePathsFailAndWriteNothing) {
    Cell g;
    FillExport(g);
    const QString missing = Path("no/such/a.HTM");
    EXPECT_EQ(g.SaveAsHtml(missing), 0);
    EXPECT_EQ(g.SaveAsSpreadsheet(Path("no/such/a.xls")), 0);
    EXPECT_FALSE(QFile::exists(missing));
    QDir().mkpath(Path("folder"));
    EXPECT_EQ(g.SaveAsHtml(Path("folder")), 0);
    EXPECT_EQ(g.SaveAsSpreadsheet(Path("folder")), 0);
    // The folder must not have been replaced by a file of the same name.
    EXPECT_TRUE(QFileInfo(Path("folder")).isDir());
    // A date or activity name only ever names the file: one holding a character that a file name
    // cannot hold is refused, never written under another folder or name.
    const QString names[] = {QStringLiteral("2007/5/22 活动计划"), QStringLiteral("读书\\第三章 活动计划"),
                             QStringLiteral("学习:英语 活动计划"), QStringLiteral("问答? 活动计划"),
                             QStringLiteral("a|b*c 活动计划"), QStringLiteral("\"<引>\" 活动计划")};
    for (const QString& name : names) {
        EXPECT_EQ(g.SaveAsHtml(Path(name + ".HTM")), 0) << name.toStdString();
        EXPECT_EQ(g.SaveAsSpreadsheet(Path(name + ".xls")), 0) << name.toStdString();
    }
    // Looks at the whole folder, so a file written under a shortened or altered name would be
    // found as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"folder"});
    EXPECT_TRUE(QDir(Path("folder")).isEmpty());
    // The same kind of name with hyphens works, so it is the forbidden characters that were
    // refused above and not the Chinese text or the blank.
    EXPECT_EQ(g.SaveAsHtml(Path(QStringLiteral("2007-5-22 活动计划.HTM"))), 1);
}

// ---- printing ----

class GridPrint : public GridFile {
protected:
    // The base class is constructed first, so the temporary folder exists when this path is
    // formed.
    QString pdf = Path("out.pdf");
    // Set by the hook to the askDialog argument it was given, so tests can see whether a dialog
    // was wanted.
    bool asked = false;
    void SetUp() override {
        // The hook belongs to the Cell class and not to one grid. It stands in for the print
        // dialog: it sends the output to a PDF file, and its result says whether to go on.
        Cell::SetPrinterHook([this](QPrinter& printer, bool askDialog) {
            asked = askDialog;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
    }
    // The hook captured this fixture. Left in place, it would be called with a dangling pointer by
    // the next test that prints.
    void TearDown() override { Cell::SetPrinterHook({}); }
    // Returns the text of the printed PDF, of all pages for 0 or of the one given, counted from 1.
    // The "-" makes pdftotext write to its standard output. If the tool cannot run, the result is
    // empty.
    QString Text(int page = 0) {
        QStringList args{"-layout"};
        if (page) args << "-f" << QString::number(page) << "-l" << QString::number(page);
        QProcess p;
        p.start("pdftotext", args << pdf << "-");
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

TEST_F(GridPrint, PrintsTheCellsAsTextWithTitlesOnEveryPage) {
    Cell g;
    FillExport(g);
    // 120 rows with a height of 40 are 4800 in all, more than a page takes, so that the titles
    // have to be repeated.
    g.SetRows(120);
    g.SetDefaultRowHeight(40);
    g.SetCellText(0, 119, QStringLiteral("最后一行"));
    ASSERT_EQ(g.PrintGrid(true), 1);
    EXPECT_TRUE(asked);
    const QString all = Text();
    EXPECT_TRUE(all.contains(QStringLiteral("学习"))) << all.left(400).toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("英语")));
    EXPECT_TRUE(all.contains(QStringLiteral("<b>A&B</b>")));
    EXPECT_TRUE(all.contains(QStringLiteral("最后一行")));
    // pdftotext ends each page with a form feed, so their number is the number of pages.
    EXPECT_GE(all.count(QChar('\f')), 3);  // several pages
    // Only the title row has this word, so finding it on page 2 shows that the titles are printed
    // again.
    EXPECT_TRUE(Text(2).contains(QStringLiteral("名称")));

    // Print and preview write to the same path. Without the removal, the check on the preview
    // could read what the print left behind.
    QFile::remove(pdf);
    ASSERT_EQ(g.PrintPreview(false), 1);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(Text().contains(QStringLiteral("最后一行")));
}

// Text still being typed in a cell goes into every export, print and preview, and the grid file.
TEST_F(GridPrint, TextStillBeingTypedIsInEveryOutput) {
    // Each entry produces one kind of output and returns it as a text that can be searched for the
    // typed characters.
    const std::vector<std::pair<const char*, std::function<QString(Cell&)>>> outputs = {
        {"html", [this](Cell& g) { g.SaveAsHtml(Path("a.HTM")); return QString::fromUtf8(ReadAll(Path("a.HTM"))); }},
        {"xls", [this](Cell& g) {
             g.SaveAsSpreadsheet(Path("a.xls"));
             // Sheet row 3, column 0 is the cell in column 0 of grid row 2, the one that is typed
             // into below.
             return ReadXls(Path("a.xls"))["cells"].toArray()[3].toArray()[0].toObject()["value"].toString();
         }},
        {"file", [this](Cell& g) { g.SaveGridFile(Path("a.DKW")); return QString::fromUtf8(ReadAll(Path("a.DKW"))); }},
        {"print", [this](Cell& g) { g.PrintGrid(false); return Text(); }},
        {"preview", [this](Cell& g) { g.PrintPreview(false); return Text(); }},
    };
    for (const auto& [name, output] : outputs) {
        SCOPED_TRACE(name);
        // A new grid for each output: the first one would end the editing, and the others would
        // then only see a stored text.
        Cell g;
        FillExport(g);
        g.resize(400, 300);
        g.show();
        // Key events and the editor depend on focus, which needs an active window.
        QApplication::setActiveWindow(&g);
        g.SetFocus();
        // Row 2 is otherwise empty, so the export has to take over the typed text before it
        // decides which rows have something to show.
        g.SetCurrentCell(0, 2);
        QTest::keyClick(g.View(), 'q');  // opens the editor
        auto* editor = g.View()->viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor && editor->isVisible());
        QTest::keyClicks(editor, "zx");
        // No Enter and no change of focus comes before this: the output function itself has to
        // fetch the text from the open editor.
        EXPECT_TRUE(output(g).contains("qzx"));
    }
}

// Printing a long grid shows the busy pointer and, once it lasts, its progress.
TEST_F(GridPrint, LongPrintShowsBusyPointerAndProgress) {
    // Installed on the application, the filter sees the events of all its objects and notes each
    // progress dialog as it is shown, along with the pointer at that moment. It returns false, so
    // no event is held back.
    struct Watch : QObject {
        QStringList labels;
        bool busy = false;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Show)
                if (auto* d = qobject_cast<QProgressDialog*>(o)) {
                    labels << d->labelText();
                    busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
                }
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    // With no delay the dialog appears at once, so the test does not depend on how long printing
    // takes.
    ui::Progress::SetDelayForTests(0);
    Cell g;
    FillExport(g);
    g.SetRows(600);
    g.SetCellText(0, 599, QStringLiteral("最后一行"));
    // An ASSERT here could leave the test before the delay is set back and the filter removed
    // below.
    EXPECT_EQ(g.PrintGrid(false), 1);
    EXPECT_EQ(g.PrintPreview(false), 1);
    ui::Progress::SetDelayForTests(1000);
    qApp->removeEventFilter(&watch);
    // The list is compared as a whole: one dialog for the print and one for the preview, in this
    // order and each shown once.
    EXPECT_EQ(watch.labels, (QStringList{QStringLiteral("正在打印……"), QStringLiteral("正在准备打印预览……")}));
    EXPECT_TRUE(watch.busy);
    // The override pointer is gone after both calls, so each one has taken back what it set.
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_TRUE(Text().contains(QStringLiteral("最后一行")));
}

TEST_F(GridPrint, CancelledPrintReturnsZero) {
    // Replaces the hook from SetUp() with one that answers no, like a dialog that is cancelled.
    // TearDown() removes it in the same way.
    Cell::SetPrinterHook([](QPrinter&, bool) { return false; });
    Cell g;
    FillExport(g);
    EXPECT_EQ(g.PrintGrid(true), 0);
    // The fixture's hook, which names the PDF file, was not installed at this point, and a
    // cancelled print must not start any output.
    EXPECT_FALSE(QFile::exists(pdf));
}

}  // namespace
