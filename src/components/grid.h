// The grid component: a spreadsheet-like grid of cells with several sheets.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class QPrinter;
class QTableView;

namespace ui {

class GridModel;

// Colours in the engine's form: red in the lowest byte, then green, then blue.
using ColorRef = quint32;
constexpr ColorRef RGB(int r, int g, int b) {
    return ColorRef(r & 0xff) | (ColorRef(g & 0xff) << 8) | (ColorRef(b & 0xff) << 16);
}
QColor ToQColor(ColorRef c);

// Windows virtual-key codes delivered by KeyDown.
enum VirtualKey {
    VK_RETURN = 13,
    VK_ESCAPE = 27,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_DELETE = 46,
    VK_F1 = 112,
    VK_F3 = 114,
    VK_F7 = 118,
    VK_F8 = 119,
};

// Alignment codes the windows pass.
constexpr int AlignCenter = 36;      // centred both ways
constexpr int AlignLeftMiddle = 33;  // left, centred vertically

// Addressing: columns and rows count from 0; row -1 is the column-title band; row -2 addresses a
// whole column: a setting made that way becomes the column's default, replaces that setting in
// the column's existing cells and reaches rows added later. Inside a cell a carriage return
// alone ("\r") starts a new line; the texts keep the "\r", only the display turns it into "\n".
// Writes outside the grid (a column or row that does not exist) do nothing; reads outside give
// nothing (a null QVariant, an empty text, the defaults).
//
// Alignment codes: horizontal 1 left, 2 right, 4 centred; vertical 8 top, 16 bottom, 32 centred;
// added together (36 centred both ways, 33 left and centred vertically). Without a code a text
// sits left and a number right, both centred vertically.
//
// Notifications are raised synchronously, before the call that caused them returns:
//   RowChanged(old, new)  whenever the current row changes, by the user (click, arrow keys) or by
//                         SetCurrentCell; -1 means no row. SetCurrentCell to a row that does not
//                         exist leaves no row current. Changing the rows (SetRows, InsertRows,
//                         DeleteRows, InsertRowsBelow), switching or loading sheets never raise it:
//                         the current cell follows its row, or silently becomes none when its
//                         row goes.
//   KeyDown(key)          a key pressed in the grid, as a Windows virtual-key code, before the
//                         grid acts on it; a handler that sets the code to 0 swallows the key.
//   CellActivated(c, r)   double-click on a cell (the title band is never activated). A
//                         double-click never opens the cell's editor: in an editing grid typing,
//                         F2 or a click on the current cell does.
//   CellNotice(c, r, 0, 0) single click on a cell.
//   RowNotice(r)          double-click on the row number at the left.
//
// Writes announce themselves to the view once, after the caller returns to the event loop, or at
// once through Redraw/RedrawRange/RedrawCell; a bulk fill costs no per-cell signal.
class Cell : public QWidget {
    Q_OBJECT
public:
    explicit Cell(QWidget* parent = nullptr);
    ~Cell() override;

    // Size of the current sheet.
    int Cols() const;
    void SetCols(int cols);
    int Rows() const;
    void SetRows(int rows);  // 0 removes every row; more appends empty rows; fewer cuts at the end

    // Fixed display options, given at set-up. Both show grid lines and the title band (empty
    // titles where none are set).
    // Viewing (week view, lists): nothing can be typed in; the row numbers are replaced by a narrow
    // strip at the left whose row borders still drag the heights.
    void SetViewingOptions();
    // Editing: typing, F2 or a click on the current cell edit an unlocked cell; row numbers 1..n.
    void SetEditingOptions();
    // Scrolls so that the cell (col, row) is at the top-left; (0, 0) goes back to the start.
    void ScrollTo(int col, int row);
    // Screen updating: a rebuild switches it off and on again so that it paints once.
    void SetUpdating(bool on);

    void SetDefaultRowHeight(int px);
    void SetRowHeight(int row, int px);
    int RowHeight(int row) const;
    void SetColWidth(int col, int px);
    int ColWidth(int col) const;
    void SetDefaultFont(int pointSize, bool bold, const QString& face);
    // Font of one cell, or of a column title when row is -1.
    void SetCellFont(int col, int row, int pointSize, bool bold, const QString& face);

    // Sizes in pixels. The default row height applies to every row without its own height, also
    // to rows added later. Sizes the user drags become the rows' and columns' own.
    void InsertRows(int row, int count);   // empty rows at row (0..Rows()); later rows move down
    void DeleteRows(int row, int count);   // later rows move up; the current row keeps its content
    // Directly below the current row (at the top when no row is current); a count below 1 does
    // nothing.
    void InsertRowsBelow(int count);

    void SetCellText(int col, int row, const QString& text);
    // The same for a text given as UTF-8 (invalid sequences become U+FFFD, as QString::fromUtf8
    // makes them); such a text is kept and written to the grid's file without being decoded.
    void SetCellTextUtf8(int col, int row, QByteArrayView utf8);
    void SetCellValue(int col, int row, double value);
    // The content: a number for a value cell, the text otherwise; an empty cell gives an empty
    // text (or a null QVariant for a cell never written).
    QVariant GetCellValue(int col, int row) const;
    QString GetCellText(int col, int row) const;  // the content as text
    // The content without a variant, for readers of whole sheets: the kind, and the text of a text
    // cell or the number of a value cell (the other is left as it was).
    enum class Content { None, Text, Value };  // None: never written
    Content GetCellContent(int col, int row, QString* text, double* value) const;
    // The same for readers that pass texts on as UTF-8: a text held as UTF-8 (given so, or read
    // from a grid file) comes as its bytes in utf8, valid while the grid's contents stay, and
    // text is left as it was; any other text comes in text with utf8 made null.
    Content GetCellContent(int col, int row, QString* text, double* value, QByteArrayView* utf8) const;
    // The first row of the current sheet whose cell in column col holds nothing (never written;
    // with emptyText also an empty text), or -1 when every row holds something there: the check
    // of a whole column without reading its cells one by one.
    int FirstRowWithoutContent(int col, bool emptyText) const;
    void SetCellTag(int col, int row, const QString& tag);
    QString GetCellTag(int col, int row) const;  // empty when none
    void SetCellType(int col, int row, int type);  // 1 = text
    void SetCellAlign(int col, int row, int code);
    void SetCellWrap(int col, int row, int wrap);
    void SetCellColors(int col, int row, ColorRef text, ColorRef back);
    ColorRef CellTextColor(int col, int row) const;
    ColorRef CellBackColor(int col, int row) const;
    int CellAlign(int col, int row) const;
    bool CellBold(int col, int row) const;
    QFont CellFont(int col, int row) const;  // the font in force (row -1: a title's)
    bool CellWrap(int col, int row) const;
    int CellType(int col, int row) const;    // 0 when never set
    void SetCellLocked(int col, int row, bool locked);
    bool CellLocked(int col, int row) const;
    // A frame about the range (style 0 or 1 solid, 2 dashed, 3 dotted; width in pixels). It
    // replaces the frames it overlaps and moves with inserted and deleted rows.
    void DrawRangeBorder(int col1, int row1, int col2, int row2, int style, int width,
                         ColorRef color);

    int CurrentRow() const;  // -1 when no row is current
    int CurrentCol() const;
    void SetCurrentCell(int col, int row);  // a row that does not exist leaves no row current
    void SetFocus();

    void Redraw();
    void RedrawRange(int col1, int row1, int col2, int row2);
    void RedrawCell(int col, int row);

    // Copy and paste of a range with texts, hidden texts and the cells' own settings. The copy
    // stays until EndCopy, so it can be pasted several times; what falls outside the grid is
    // dropped.
    void SelectRange(int col1, int row1, int col2, int row2);
    void CopySelection();
    void PasteAt(int col, int row, bool withSettings);
    void EndCopy();

    // Sheets, from 0; a new grid has one. InsertSheet(position text, count) inserts count empty
    // sheets after the first `position` sheets (at the end when the text is no number), so
    // InsertSheet("1", 1) on a one-sheet grid adds sheet 1. SetCurrentSheet makes later calls act
    // on that sheet (the current cell becomes none, silently).
    void InsertSheet(const QString& position, int count);
    void SetSheetName(int sheet, const QString& name);
    QString SheetName(int sheet) const;
    void SetCurrentSheet(int sheet);
    int CurrentSheet() const;
    int SheetCount() const;

    // The component's own file (docs/grid_file_format.md): all sheets with contents, sizes,
    // settings, frames and the print settings. SaveGridFile writes atomically and throws
    // std::runtime_error when it cannot. LoadGridFile throws std::runtime_error with a clear
    // description on a missing or bad file and then changes nothing; after a load no cell is
    // current (silently).
    void SaveGridFile(const QString& path);
    void LoadGridFile(const QString& path);

    // Exports of the current sheet: 1 when the file is written, 0 (and nothing written) when it
    // cannot be, also when the file name holds a character that file names cannot hold
    // (\ : * ? " < > |). HTML: one UTF-8 table, the titles as its header row. Spreadsheet: a
    // BIFF8 .xls with one worksheet, the titles in its first row; more than 65,535 rows or 256
    // columns do not fit and give 0.
    int SaveAsHtml(const QString& path);
    int SaveAsSpreadsheet(const QString& path);

    // Printing draws the current sheet page by page (titles on every page, fitted to the page
    // width). PrintGrid(true) asks with the print dialog; PrintPreview shows the preview dialog.
    // Both return 1 when printed or shown, 0 when cancelled or failed. When a hook is set, it is
    // called with the printer instead of any dialog (return false to cancel) and the pages go
    // straight to that printer; tests print to a PDF file this way.
    using PrinterHook = std::function<bool(QPrinter& printer, bool askDialog)>;
    static void SetPrinterHook(PrinterHook hook);
    int PrintGrid(bool askDialog);
    int PrintPreview(bool askDialog);

    QTableView* View() const;

signals:
    void RowChanged(int oldRow, int newRow);
    void KeyDown(int& keyCode);
    void CellActivated(int col, int row);
    void CellNotice(int col, int row, int a, int b);
    void RowNotice(int row);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace ui
