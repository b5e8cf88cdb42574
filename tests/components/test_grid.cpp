// The grid component: current cell and its notifications, settings, typing, copy and paste.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <functional>
#include <utility>
#include <vector>

#include "components/grid.h"

using ui::Cell;
using Calls = std::vector<std::pair<int, int>>;

namespace {

// A 3 x 5 grid whose column 0 holds the row's number as text, with RowChanged recorded.
struct Grid {
    Cell cell;
    Calls calls;
    Grid(int rows = 5) {
        cell.SetCols(3);
        cell.SetRows(rows);
        for (int r = 0; r < rows; ++r) cell.SetCellText(0, r, QString::number(r));
        QObject::connect(&cell, &Cell::RowChanged, [this](int o, int n) { calls.emplace_back(o, n); });
    }
    void Start(int row) {
        cell.SetCurrentCell(0, row);
        calls.clear();
    }
    // The view shows the component's current cell.
    int ViewRow() const {
        const QModelIndex i = cell.View()->currentIndex();
        return i.isValid() ? i.row() : -1;
    }
};

void Focus(Cell& g, Qt::FocusReason reason) {
    QFocusEvent in(QEvent::FocusIn, reason);
    QApplication::sendEvent(g.View(), &in);
}

struct CurrentCase {
    const char* name;
    int start;
    std::function<void(Cell&)> action;
    Calls calls;
    int row;              // CurrentRow afterwards
    const char* content;  // column 0 of the current row afterwards (nullptr: no row)
};

void PrintTo(const CurrentCase& c, std::ostream* os) { *os << c.name; }

class CurrentCell : public testing::TestWithParam<CurrentCase> {};

TEST_P(CurrentCell, RaisesExactlyTheseRowChanges) {
    const CurrentCase& c = GetParam();
    Grid g;
    g.Start(c.start);
    c.action(g.cell);
    EXPECT_EQ(g.calls, c.calls);
    EXPECT_EQ(g.cell.CurrentRow(), c.row);
    EXPECT_EQ(g.ViewRow(), c.row);
    if (c.content) {
        EXPECT_EQ(g.cell.GetCellText(0, g.cell.CurrentRow()), QString(c.content));
    }
}

const CurrentCase kCurrentCases[] = {
    {"MoveWithin", 1, [](Cell& g) { g.SetCurrentCell(0, 3); }, {{1, 3}}, 3, "3"},
    {"SameRowOtherColumn", 1, [](Cell& g) { g.SetCurrentCell(2, 1); }, {}, 1, "1"},
    {"PastTheEnd", 1, [](Cell& g) { g.SetCurrentCell(0, 5); }, {{1, -1}}, -1, nullptr},
    {"ToMinusOne", 1, [](Cell& g) { g.SetCurrentCell(0, -1); }, {{1, -1}}, -1, nullptr},
    {"NoneToNone", -1, [](Cell& g) { g.SetCurrentCell(0, 9); }, {}, -1, nullptr},
    {"FillEnding", -1, [](Cell& g) { g.SetCurrentCell(0, 1); g.SetCurrentCell(0, 0); },
     {{-1, 1}, {1, 0}}, 0, "0"},
    {"RowsZero", 2, [](Cell& g) { g.SetRows(0); }, {}, -1, nullptr},
    {"RowsCutAtCurrent", 4, [](Cell& g) { g.SetRows(3); }, {}, -1, nullptr},
    {"RowsCutBelow", 1, [](Cell& g) { g.SetRows(3); }, {}, 1, "1"},
    {"RowsGrow", 4, [](Cell& g) { g.SetRows(9); }, {}, 4, "4"},
    {"DeleteAbove", 3, [](Cell& g) { g.DeleteRows(0, 2); }, {}, 1, "3"},
    {"DeleteCurrent", 2, [](Cell& g) { g.DeleteRows(1, 2); }, {}, -1, nullptr},
    {"DeleteBelow", 1, [](Cell& g) { g.DeleteRows(2, 2); }, {}, 1, "1"},
    {"DeletePastEnd", 4, [](Cell& g) { g.DeleteRows(3, 10); }, {}, -1, nullptr},
    {"InsertAbove", 2, [](Cell& g) { g.InsertRows(0, 3); }, {}, 5, "2"},
    {"InsertAtCurrent", 2, [](Cell& g) { g.InsertRows(2, 1); }, {}, 3, "2"},
    {"InsertBelow", 2, [](Cell& g) { g.InsertRows(3, 1); }, {}, 2, "2"},
    {"InsertRowsBelow", 2, [](Cell& g) { g.InsertRowsBelow(3); }, {}, 2, "2"},
    {"ArrowDown", 1, [](Cell& g) { QTest::keyClick(g.View(), Qt::Key_Down); }, {{1, 2}}, 2, "2"},
    // Keyboard focus alone moves nothing, with or without a current cell.
    {"TabFocusWithoutCurrent", -1, [](Cell& g) { Focus(g, Qt::TabFocusReason); }, {}, -1, nullptr},
    {"ActivationWithoutCurrent", -1, [](Cell& g) { Focus(g, Qt::ActiveWindowFocusReason); }, {}, -1, nullptr},
    {"FocusAfterRowsZero", 2, [](Cell& g) { g.SetRows(0); g.SetRows(5); Focus(g, Qt::TabFocusReason); }, {}, -1, nullptr},
    {"TabFocusKeepsCurrent", 2, [](Cell& g) { Focus(g, Qt::TabFocusReason); }, {}, 2, "2"},
    {"ArrowAfterFocus", -1, [](Cell& g) { Focus(g, Qt::TabFocusReason); QTest::keyClick(g.View(), Qt::Key_Down); }, {{-1, 0}}, 0, "0"},
    {"Click", 1,
     [](Cell& g) {
         QTableView* v = g.View();
         QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                           v->visualRect(v->model()->index(4, 1)).center());
     },
     {{1, 4}}, 4, "4"},
};

INSTANTIATE_TEST_SUITE_P(Grid, CurrentCell, testing::ValuesIn(kCurrentCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(GridCurrent, InsertRowsBelowMovesLaterRowsDown) {
    Grid g;
    g.Start(2);
    g.cell.InsertRowsBelow(3);
    EXPECT_EQ(g.cell.Rows(), 8);
    for (int r = 3; r <= 5; ++r) EXPECT_FALSE(g.cell.GetCellValue(0, r).isValid()) << r;
    EXPECT_EQ(g.cell.GetCellText(0, 6), "3");
    EXPECT_EQ(g.cell.GetCellText(0, 7), "4");
}

// The activity window removes the row it leaves when that row is empty, inside the notification.
TEST(GridCurrent, HandlerRemovingTheLeftRowKeepsTheEnteredRowCurrent) {
    Grid g;
    g.cell.SetCellText(0, 1, QString());
    g.Start(1);
    QObject::connect(&g.cell, &Cell::RowChanged, [&](int oldRow, int) {
        if (oldRow >= 0 && g.cell.GetCellText(0, oldRow).isEmpty()) g.cell.DeleteRows(oldRow, 1);
    });
    g.cell.SetCurrentCell(0, 3);
    EXPECT_EQ(g.calls, (Calls{{1, 3}}));
    EXPECT_EQ(g.cell.CurrentRow(), 2);
    EXPECT_EQ(g.cell.GetCellText(0, 2), "3");
    QCoreApplication::processEvents();
    EXPECT_EQ(g.ViewRow(), 2);
    EXPECT_EQ(g.calls.size(), 1u);
}

TEST(GridCells, RowsCountsAndContents) {
    Cell g;
    g.SetCols(2);
    g.SetRows(3);
    g.SetCellText(1, 2, QStringLiteral("学习\r英语"));
    g.SetCellValue(0, 1, 2.5);
    g.SetCellTag(1, 2, QStringLiteral("JH-7"));
    EXPECT_FALSE(g.GetCellValue(0, 0).isValid());  // never written
    EXPECT_EQ(g.GetCellValue(1, 2), QVariant(QStringLiteral("学习\r英语")));
    EXPECT_EQ(g.GetCellValue(0, 1).typeId(), QMetaType::Double);
    EXPECT_EQ(g.GetCellValue(0, 1).toDouble(), 2.5);
    EXPECT_EQ(g.GetCellTag(1, 2), "JH-7");
    EXPECT_EQ(g.GetCellTag(0, 0), "");
    // The view shows the carriage return as a line break.
    EXPECT_EQ(g.View()->model()->index(2, 1).data().toString(), QStringLiteral("学习\n英语"));

    g.SetRows(5);  // appends empty rows, keeps the others
    EXPECT_EQ(g.GetCellTag(1, 2), "JH-7");
    EXPECT_FALSE(g.GetCellValue(1, 4).isValid());
    g.SetRows(2);  // cuts at the end
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.GetCellValue(0, 1).toDouble(), 2.5);
    g.SetRows(3);
    EXPECT_FALSE(g.GetCellValue(1, 2).isValid());
    g.SetRows(0);
    EXPECT_EQ(g.Rows(), 0);
    EXPECT_EQ(g.View()->model()->rowCount(), 0);

    // Outside the grid: writes do nothing, reads give nothing.
    g.SetRows(1);
    g.SetCellText(5, 0, "x");
    g.SetCellText(0, 3, "x");
    g.SetCellColors(0, 9, 1, 2);
    EXPECT_EQ(g.Cols(), 2);
    EXPECT_EQ(g.Rows(), 1);
    EXPECT_FALSE(g.GetCellValue(5, 0).isValid());
    EXPECT_EQ(g.GetCellTag(0, 3), "");
}

// The variant-free read gives what GetCellValue gives: nothing, a text (also an empty one) or a number.
TEST(GridCells, ContentWithoutAVariantMatchesTheValue) {
    Cell g;
    g.SetCols(3);
    g.SetRows(2);
    g.SetCellText(0, 0, QStringLiteral("学习\r英语"));
    g.SetCellText(1, 0, QString());
    g.SetCellValue(2, 0, -3.25);
    g.SetCellTag(0, 1, QStringLiteral("tag only"));
    for (int r = -1; r < 3; ++r)
        for (int c = -1; c < 4; ++c) {
            QString text = QStringLiteral("left");
            double value = 7;
            const Cell::Content kind = g.GetCellContent(c, r, &text, &value);
            const QVariant v = g.GetCellValue(c, r);
            SCOPED_TRACE(testing::Message() << c << "," << r);
            if (!v.isValid()) {
                EXPECT_EQ(kind, Cell::Content::None);
                EXPECT_EQ(text, QStringLiteral("left"));
            } else if (v.typeId() == QMetaType::Double) {
                EXPECT_EQ(kind, Cell::Content::Value);
                EXPECT_EQ(value, v.toDouble());
            } else {
                EXPECT_EQ(kind, Cell::Content::Text);
                EXPECT_EQ(text, v.toString());
                EXPECT_EQ(value, 7);
            }
        }
    QString text;
    double value = 0;
    EXPECT_EQ(g.GetCellContent(1, 0, &text, &value), Cell::Content::Text);
    EXPECT_TRUE(text.isEmpty());
}

// The first row without content in a column is the one a read of every cell finds: rows never
// written, a tag without content, a value, texts empty and not, given as QString or UTF-8.
TEST(GridCells, FirstRowWithoutContentIsTheOneACellByCellReadFinds) {
    Cell g;
    g.SetCols(6);
    g.SetRows(8);
    for (int r = 0; r < 8; ++r) g.SetCellText(0, r, QStringLiteral("满"));
    for (int r = 0; r < 8; ++r) g.SetCellTextUtf8(1, r, r == 5 ? QByteArray() : QByteArray("字"));
    for (int r = 0; r < 6; ++r) g.SetCellValue(2, r, r);
    g.SetCellTag(2, 6, QStringLiteral("tag only"));
    g.SetCellText(3, 0, QStringLiteral("x"));
    g.SetCellText(3, 1, QString());
    g.SetCellText(3, 4, QStringLiteral("after rows never written"));
    g.SetCellTextUtf8(4, 3, "only row 3");
    for (int c = -1; c <= 6; ++c)
        for (const bool emptyText : {true, false}) {
            const int found = g.FirstRowWithoutContent(c, emptyText);  // before any read decodes a text
            int expected = -1;
            for (int r = 0; r < g.Rows() && expected < 0; ++r) {
                const QVariant v = g.GetCellValue(c, r);
                if (!v.isValid() || (emptyText && v.typeId() == QMetaType::QString && v.toString().isEmpty()))
                    expected = r;
            }
            EXPECT_EQ(found, expected) << c << " " << emptyText;
        }
    g.SetRows(0);
    EXPECT_EQ(g.FirstRowWithoutContent(0, true), -1);
    EXPECT_EQ(g.FirstRowWithoutContent(9, true), -1);
}

TEST(GridCells, TitlesAndSizes) {
    Cell g;
    g.SetCols(2);
    g.SetRows(2);
    g.SetDefaultRowHeight(30);
    g.SetRowHeight(1, 50);
    g.SetColWidth(0, 140);
    g.SetCellText(0, -1, QStringLiteral("日期"));
    g.SetCellFont(0, -1, 12, true, QStringLiteral("黑体"));
    g.SetRows(4);
    QTableView* v = g.View();
    EXPECT_EQ(g.RowHeight(3), 30);
    EXPECT_EQ(v->rowHeight(3), 30);
    EXPECT_EQ(v->rowHeight(1), 50);
    g.SetDefaultRowHeight(20);  // rows without their own height follow
    EXPECT_EQ(v->rowHeight(0), 20);
    EXPECT_EQ(v->rowHeight(3), 20);
    EXPECT_EQ(v->rowHeight(1), 50);
    EXPECT_EQ(v->columnWidth(0), 140);
    EXPECT_EQ(g.ColWidth(0), 140);
    EXPECT_EQ(v->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("日期"));
    EXPECT_TRUE(v->model()->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(v->model()->headerData(1, Qt::Vertical).toInt(), 2);  // row numbers from 1
    EXPECT_EQ(g.GetCellText(0, -1), QStringLiteral("日期"));
    // A width dragged by the user becomes the column's own.
    v->horizontalHeader()->resizeSection(1, 77);
    EXPECT_EQ(g.ColWidth(1), 77);
}

TEST(GridCells, WholeColumnSettingsReachLaterRows) {
    Cell g;
    g.SetCols(3);
    g.SetRows(0);
    g.SetCellAlign(0, -2, ui::AlignCenter);
    g.SetCellWrap(1, -2, 1);
    g.SetCellLocked(1, -2, true);
    g.SetCellColors(2, -2, ui::RGB(255, 0, 0), ui::RGB(0, 0, 255));
    g.SetCellType(2, -2, 1);
    g.SetRows(3);
    g.SetCellAlign(0, 1, ui::AlignLeftMiddle);  // a cell's own setting wins
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(g.CellAlign(0, r), r == 1 ? ui::AlignLeftMiddle : ui::AlignCenter) << r;
        EXPECT_TRUE(g.CellWrap(1, r));
        EXPECT_TRUE(g.CellLocked(1, r));
        EXPECT_FALSE(g.CellLocked(0, r));
        EXPECT_EQ(g.CellTextColor(2, r), ui::RGB(255, 0, 0));
        EXPECT_EQ(g.CellBackColor(2, r), ui::RGB(0, 0, 255));
        EXPECT_EQ(g.CellType(2, r), 1);
    }
    QAbstractItemModel* m = g.View()->model();
    EXPECT_EQ(m->index(2, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_FALSE(m->flags(m->index(2, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->flags(m->index(2, 0)) & Qt::ItemIsEditable);
    // Setting the whole column again covers every cell of it; the title band is not a row.
    g.SetCellAlign(0, -2, ui::AlignCenter);
    EXPECT_EQ(g.CellAlign(0, 1), ui::AlignCenter);
    EXPECT_EQ(g.CellTextColor(2, -1), ui::RGB(0, 0, 0));
}

// Types keys the way a user does: the first key opens the editor, the rest go to it.
QWidget* KeyTarget(QTableView* v) {
    auto* editor = v->viewport()->findChild<QLineEdit*>();
    return editor && editor->isVisible() ? static_cast<QWidget*>(editor) : v;
}

void TypeInto(QTableView* v, const QString& text) {
    for (QChar ch : text) QTest::keyClick(KeyTarget(v), ch.toLatin1());
    QTest::keyClick(KeyTarget(v), Qt::Key_Return);
    QCoreApplication::processEvents();  // the editor commits queued
}

TEST(GridCells, LockedCellsRefuseTypedText) {
    Cell g;
    g.SetEditingOptions();
    g.SetCols(2);
    g.SetRows(2);
    g.SetCellLocked(0, 0, true);
    g.SetCellText(0, 0, "09:00");
    g.resize(300, 200);
    g.show();
    QApplication::setActiveWindow(&g);
    g.SetFocus();
    g.SetCurrentCell(0, 0);
    TypeInto(g.View(), "abc");
    EXPECT_EQ(g.GetCellText(0, 0), "09:00");
    g.SetCurrentCell(1, 0);
    TypeInto(g.View(), "xyz");
    EXPECT_EQ(g.GetCellText(1, 0), "xyz");
    // Viewing grids take no typing at all.
    g.SetViewingOptions();
    g.SetCurrentCell(1, 1);
    TypeInto(g.View(), "q");
    EXPECT_FALSE(g.GetCellValue(1, 1).isValid());
}

TEST(GridCells, TextStillBeingTypedIsReadWithoutLeavingTheCell) {
    // A button's access key presses it without taking the focus from the cell editor.
    Cell g;
    g.SetEditingOptions();
    g.SetCols(1);
    g.SetRows(1);
    g.resize(200, 100);
    g.show();
    QApplication::setActiveWindow(&g);
    g.SetFocus();
    g.SetCurrentCell(0, 0);
    for (QChar ch : QString("8:30")) QTest::keyClick(KeyTarget(g.View()), ch.toLatin1());
    ASSERT_TRUE(qobject_cast<QLineEdit*>(QApplication::focusWidget()));  // still editing
    EXPECT_EQ(g.GetCellValue(0, 0).toString(), "8:30");
    EXPECT_EQ(g.GetCellText(0, 0), "8:30");
}

TEST(GridCells, CopyRowPastedSeveralTimesUntilEndCopy) {
    Cell g;
    g.SetCols(3);
    g.SetRows(4);
    g.SetCellText(0, 1, QStringLiteral("2007-05-22\r星期二"));
    g.SetCellText(1, 1, QStringLiteral("08:00-09:00\r早读"));
    g.SetCellTag(1, 1, "3");
    g.SetCellValue(2, 1, 4);
    g.SetCellColors(1, 1, ui::RGB(255, 0, 0), ui::RGB(230, 220, 255));
    g.SetCellAlign(1, 1, ui::AlignCenter);
    g.SetCellWrap(1, 1, 1);
    g.SetCellText(0, 2, "next");
    g.SetCurrentCell(0, 1);

    g.SelectRange(0, 1, 2, 1);
    g.CopySelection();
    g.InsertRowsBelow(3);
    for (int i = 2; i <= 4; ++i) g.PasteAt(0, i, true);
    g.EndCopy();
    for (int i = 2; i <= 4; ++i) {
        EXPECT_EQ(g.GetCellText(0, i), QStringLiteral("2007-05-22\r星期二")) << i;
        EXPECT_EQ(g.GetCellTag(1, i), "3");
        EXPECT_EQ(g.GetCellValue(2, i).toDouble(), 4.0);
        EXPECT_EQ(g.CellTextColor(1, i), ui::RGB(255, 0, 0));
        EXPECT_EQ(g.CellBackColor(1, i), ui::RGB(230, 220, 255));
        EXPECT_EQ(g.CellAlign(1, i), ui::AlignCenter);
        EXPECT_TRUE(g.CellWrap(1, i));
    }
    EXPECT_EQ(g.GetCellText(0, 5), "next");
    g.PasteAt(0, 0, true);  // the copy has ended
    EXPECT_FALSE(g.GetCellValue(0, 0).isValid());

    // A copy pasted at the last row keeps what fits; without settings only contents travel.
    g.SelectRange(0, 1, 2, 2);
    g.CopySelection();
    g.PasteAt(1, g.Rows() - 1, false);
    EXPECT_EQ(g.GetCellText(1, g.Rows() - 1), QStringLiteral("2007-05-22\r星期二"));
    EXPECT_EQ(g.GetCellTag(2, g.Rows() - 1), "3");
    EXPECT_EQ(g.CellTextColor(2, g.Rows() - 1), ui::RGB(0, 0, 0));
    EXPECT_EQ(g.Rows(), 7);
}

// The project plan's repetition: row R copied, N rows inserted below it, the copy pasted into
// each, dates rewritten, the slot read from the pasted time cell's hidden number; then the copy
// ends and the cursor goes to the row that was below R, where entering the last row adds a
// spare one.
struct RepeatCase {
    const char* name;
    int rows, R, N;
    int rowsAfter;  // with the spare row, when the final move enters the last row
    int current;
};

void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class ProjectRepetition : public testing::TestWithParam<RepeatCase> {};

TEST_P(ProjectRepetition, PastedRowsCarryTheHiddenBlockNumber) {
    const RepeatCase& c = GetParam();
    Cell g;
    g.SetCols(5);
    g.SetRows(c.rows);
    g.SetEditingOptions();
    g.SetDefaultRowHeight(38);
    for (int col = 0; col < 5; ++col) {
        g.SetCellAlign(col, -2, ui::AlignCenter);
        g.SetCellWrap(col, -2, 1);
    }
    const int R = c.R;
    g.SetCellText(0, R, QStringLiteral("2007-05-22\r星期二"));
    g.SetCellText(1, R, QStringLiteral("08:00-09:00\r早读"));
    g.SetCellTag(1, R, "10");
    g.SetCellText(2, R, QStringLiteral("学习英语"));
    // Red from an earlier repetition.
    g.SetCellColors(2, R, ui::RGB(255, 0, 0), ui::RGB(255, 255, 255));
    g.SetCellText(3, R, QStringLiteral("背单词"));
    g.SetCellText(4, R, "5");
    if (R + 1 < c.rows) g.SetCellText(0, R + 1, "below");
    g.SetCurrentCell(0, R);
    QObject::connect(&g, &Cell::RowChanged, [&](int, int newRow) {
        if (newRow != g.Rows() - 1) return;
        g.SetRows(g.Rows() + 1);
        const int last = g.Rows() - 1;
        for (int col = 0; col < 5; ++col) g.SetCellText(col, last, QString());
    });

    const QDate D = QDate::fromString(g.GetCellText(0, g.CurrentRow()).left(10), "yyyy-MM-dd");
    g.SelectRange(0, R, 4, R);
    g.CopySelection();
    g.InsertRowsBelow(c.N);
    QStringList seen;
    for (int k = 1; k <= c.N; ++k) {
        const int i = R + k;
        g.PasteAt(0, i, true);
        const QDate d = D.addDays(7 * k);
        g.SetCellText(0, i, d.toString("yyyy-MM-dd") + QStringLiteral("\r星期二"));
        seen << d.toString("yyyy-MM-dd") + "/" + g.GetCellTag(1, i);
        if (k == 2) {  // that slot is taken in the database
            g.SetCellText(2, i, QStringLiteral("跑步"));
            g.SetCellColors(2, i, ui::RGB(255, 0, 0), ui::RGB(255, 255, 255));
        } else {
            g.SetCellColors(2, i, ui::RGB(0, 0, 0), ui::RGB(255, 255, 255));
        }
    }
    g.EndCopy();
    g.SetCurrentCell(0, R + std::max(c.N, 0) + 1);
    g.Redraw();

    QStringList expected;
    for (int k = 1; k <= c.N; ++k) expected << D.addDays(7 * k).toString("yyyy-MM-dd") + "/10";
    EXPECT_EQ(seen, expected);
    for (int k = 1; k <= c.N; ++k) {
        const int i = R + k;
        EXPECT_EQ(g.GetCellText(0, i).left(10), D.addDays(7 * k).toString("yyyy-MM-dd")) << i;
        EXPECT_EQ(g.GetCellText(1, i), QStringLiteral("08:00-09:00\r早读")) << i;
        EXPECT_EQ(g.GetCellText(2, i), k == 2 ? QStringLiteral("跑步") : QStringLiteral("学习英语"));
        EXPECT_EQ(g.CellTextColor(2, i), k == 2 ? ui::RGB(255, 0, 0) : ui::RGB(0, 0, 0)) << i;
        EXPECT_EQ(g.GetCellText(3, i), QStringLiteral("背单词")) << i;
        EXPECT_EQ(g.GetCellText(4, i), "5") << i;
        EXPECT_EQ(g.CellAlign(1, i), ui::AlignCenter);
        EXPECT_TRUE(g.CellWrap(1, i));
    }
    EXPECT_EQ(g.GetCellTag(1, R), "10");  // the source row is unchanged
    EXPECT_EQ(g.GetCellText(0, R), QStringLiteral("2007-05-22\r星期二"));
    if (R + 1 < c.rows) {
        EXPECT_EQ(g.GetCellText(0, R + std::max(c.N, 0) + 1), "below");
    }
    EXPECT_EQ(g.Rows(), c.rowsAfter);
    EXPECT_EQ(g.CurrentRow(), c.current);
    g.PasteAt(0, 0, true);  // the copy has ended
    EXPECT_EQ(g.GetCellText(0, 0), R == 0 ? QStringLiteral("2007-05-22\r星期二") : QString());
}

const RepeatCase kRepeatCases[] = {
    {"InTheMiddle", 20, 1, 8, 28, 10},
    {"BelowIsTheLastRow", 3, 1, 3, 7, 5},
    {"CountZero", 20, 4, 0, 20, 5},
    {"FromTheLastRow", 3, 2, 2, 5, -1},
    {"SixtyDaysFromTheTop", 20, 0, 60, 80, 61},
};

INSTANTIATE_TEST_SUITE_P(Grid, ProjectRepetition, testing::ValuesIn(kRepeatCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(GridEvents, KeysClicksAndDoubleClicks) {
    Cell g;
    g.SetEditingOptions();
    g.SetCols(3);
    g.SetRows(4);
    g.SetCellText(1, 2, "x");
    g.resize(400, 300);
    g.show();
    QTableView* v = g.View();
    g.SetCurrentCell(1, 1);

    std::vector<int> keys;
    QObject::connect(&g, &Cell::KeyDown, [&](int& code) {
        keys.push_back(code);
        if (code == ui::VK_DOWN) code = 0;  // swallowed
    });
    QTest::keyClick(v, Qt::Key_F7);
    QTest::keyClick(v, Qt::Key_F8);
    QTest::keyClick(v, Qt::Key_Down);
    EXPECT_EQ(keys, (std::vector<int>{118, 119, 40}));
    EXPECT_EQ(g.CurrentRow(), 1);
    QTest::keyClick(v, 'a');  // opens the editor; function keys still reach the grid
    QTest::keyClick(KeyTarget(v), Qt::Key_F3);
    QTest::keyClick(KeyTarget(v), Qt::Key_Escape);
    EXPECT_EQ(keys, (std::vector<int>{118, 119, 40, 65, 114}));
    EXPECT_FALSE(g.GetCellValue(1, 1).isValid());

    std::vector<std::pair<int, int>> activated, notices;
    std::vector<int> rowNotices;
    QObject::connect(&g, &Cell::CellActivated, [&](int c, int r) { activated.emplace_back(c, r); });
    QObject::connect(&g, &Cell::CellNotice, [&](int c, int r, int, int) { notices.emplace_back(c, r); });
    QObject::connect(&g, &Cell::RowNotice, [&](int r) { rowNotices.push_back(r); });
    const QPoint at = v->visualRect(v->model()->index(2, 1)).center();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(notices, (std::vector<std::pair<int, int>>{{1, 2}}));
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(activated, (std::vector<std::pair<int, int>>{{1, 2}}));
    const auto* editor = v->viewport()->findChild<QLineEdit*>();
    EXPECT_TRUE(!editor || !editor->isVisible());  // a double-click does not edit
    QHeaderView* h = v->verticalHeader();
    QTest::mouseDClick(h->viewport(), Qt::LeftButton, {},
                       QPoint(h->width() / 2, h->sectionViewportPosition(3) + h->sectionSize(3) / 2));
    EXPECT_EQ(rowNotices, std::vector<int>{3});
    EXPECT_EQ(g.GetCellText(1, 2), "x");
}

TEST(GridSheets, InsertNameAndSwitch) {
    Cell g;
    EXPECT_EQ(g.SheetCount(), 1);
    g.SetCols(2);
    g.SetRows(2);
    g.SetCellText(0, 0, "first");
    for (int k = 1; k <= 5; ++k) g.InsertSheet(QString::number(k), 1);
    EXPECT_EQ(g.SheetCount(), 6);
    EXPECT_EQ(g.CurrentSheet(), 0);
    g.SetSheetName(1, "HD");
    g.SetCurrentSheet(1);
    EXPECT_EQ(g.SheetName(1), "HD");
    EXPECT_EQ(g.Rows(), 0);
    g.SetCols(1);
    g.SetRows(1);
    g.SetCellValue(0, 0, 7);
    g.SetCurrentSheet(0);
    EXPECT_EQ(g.GetCellText(0, 0), "first");
    g.SetCurrentSheet(1);
    EXPECT_EQ(g.GetCellValue(0, 0).toDouble(), 7.0);
}

// Each sheet shows its own row heights when it is switched to: its default, and the rows with a
// height of their own (also rows the other sheet had sized by hand).
TEST(GridSheets, RowHeightsFollowTheSheetShown) {
    Cell g;
    g.SetCols(1);
    g.SetRows(6);
    g.SetDefaultRowHeight(30);
    g.SetRowHeight(1, 50);
    g.SetRowHeight(4, 12);
    g.InsertSheet("1", 1);
    g.SetCurrentSheet(1);
    g.SetCols(1);
    g.SetRows(5);
    g.SetDefaultRowHeight(18);
    g.SetRowHeight(2, 40);
    auto shown = [&g] {
        std::vector<int> h;
        for (int r = 0; r < g.Rows(); ++r) h.push_back(g.View()->rowHeight(r));
        return h;
    };
    EXPECT_EQ(shown(), (std::vector<int>{18, 18, 40, 18, 18}));
    g.SetCurrentSheet(0);
    EXPECT_EQ(shown(), (std::vector<int>{30, 50, 30, 30, 12, 30}));
    g.SetCurrentSheet(1);
    EXPECT_EQ(shown(), (std::vector<int>{18, 18, 40, 18, 18}));
}

// The style's own way to paint an item, with the cells' wrapping as the grid's delegate sets it.
class StyleDelegate : public QStyledItemDelegate {
public:
    StyleDelegate(int wrappedCol, QObject* parent) : QStyledItemDelegate(parent), wrappedCol_(wrappedCol) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == wrappedCol_) option->features |= QStyleOptionViewItem::WrapText;
    }

private:
    int wrappedCol_;
};

// The grid paints its cells itself where the text fits, and must give the style's pixels: every
// alignment, wrapped and not, one and two lines, colours, bold, text too long for its cell (that
// one elided by the style), empty cells; under a skin, and under one that styles the items.
TEST(GridPaint, CellsLookAsTheStylePaintsThem) {
    const int aligns[] = {0, 2, 4, 8, 10, 12, 16, 18, 20, 32, 34, 36};
    const QString texts[] = {QStringLiteral("学习"), QStringLiteral("活动名称\r第二行"),
                             QStringLiteral("一个很长很长很长很长很长的活动名称"), QString(),
                             QStringLiteral("English words that wrap at the blanks")};
    for (const char* sheet : {"", "QHeaderView::section { padding: 2px; } QPushButton { color: red; }",
                              "QTableView::item { padding: 6px; color: #203040; }"}) {
        QWidget window;
        window.setStyleSheet(QString::fromLatin1(sheet));
        Cell g(&window);
        g.setGeometry(0, 0, 760, 900);
        g.SetCols(5);
        g.SetRows(int(std::size(aligns)));
        for (int c = 0; c < 5; ++c) g.SetColWidth(c, 140);
        for (int r = 0; r < int(std::size(aligns)); ++r) {
            g.SetRowHeight(r, 44);
            for (int c = 0; c < 5; ++c) {
                g.SetCellText(c, r, texts[(r + c) % 5]);
                g.SetCellAlign(c, r, aligns[r]);
            }
            g.SetCellColors(1, r, ui::RGB(200, 0, 0), ui::RGB(230, 220, 255));
            g.SetCellFont(3, r, 8, r % 2 == 1, QStringLiteral("宋体"));
            g.SetCellWrap(2, r, 1);
        }
        window.show();
        QTest::qWait(20);
        const QImage own = g.View()->viewport()->grab().toImage();
        g.View()->setItemDelegate(new StyleDelegate(2, g.View()));
        const QImage style = g.View()->viewport()->grab().toImage();
        EXPECT_EQ(own, style) << sheet;
    }
}

}  // namespace
