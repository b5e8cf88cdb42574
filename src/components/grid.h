// The grid component: a spreadsheet-like grid of cells with several sheets.
#pragma once

#include <QColor>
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
// whole column, and settings made that way reach rows added later. Inside a cell a carriage
// return alone ("\r") starts a new line.
//
// Notifications are raised synchronously, before the call that caused them returns:
//   RowChanged(old, new)  whenever the current row changes (by the user or by SetCurrentCell);
//                         -1 means no row. Rows/InsertRows/DeleteRows never raise it.
//   KeyDown(key)          a key pressed in the grid, as a Windows virtual-key code.
//   CellActivated(c, r)   double-click on a cell (row -1 is never activated).
//   CellNotice(c, r, a, b) single click on a cell (a = b = 0).
//   RowNotice(r)          double-click on the row number at the left.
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

    // Fixed display options. A viewing grid (week view, statistics) and an editing grid.
    void SetViewingOptions();
    void SetEditingOptions();
    // Scrolls so that the cell (col, row) is at the top-left.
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

    void InsertRows(int row, int count);   // empty rows at row; later rows move down
    void DeleteRows(int row, int count);   // later rows move up; the current row keeps its content
    void InsertRowsBelow(int count);       // directly below the current row

    void SetCellText(int col, int row, const QString& text);
    void SetCellValue(int col, int row, double value);
    // The content: a number for a value cell, the text otherwise; an empty cell gives an empty
    // text (or a null QVariant for a cell never written).
    QVariant GetCellValue(int col, int row) const;
    QString GetCellText(int col, int row) const;  // the content as text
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
    void SetCellLocked(int col, int row, bool locked);
    bool CellLocked(int col, int row) const;
    void DrawRangeBorder(int col1, int row1, int col2, int row2, int style, int width,
                         ColorRef color);

    int CurrentRow() const;  // -1 when no row is current
    int CurrentCol() const;
    void SetCurrentCell(int col, int row);  // a row that does not exist leaves no row current
    void SetFocus();

    void Redraw();
    void RedrawRange(int col1, int row1, int col2, int row2);
    void RedrawCell(int col, int row);

    // Copy and paste of a range with texts, hidden texts and settings.
    void SelectRange(int col1, int row1, int col2, int row2);
    void CopySelection();
    void PasteAt(int col, int row, bool withSettings);
    void EndCopy();

    // Sheets, from 0. InsertSheet(position text, count) appends count sheets at that 1-based
    // position; SetCurrentSheet makes later calls act on that sheet.
    void InsertSheet(const QString& position, int count);
    void SetSheetName(int sheet, const QString& name);
    QString SheetName(int sheet) const;
    void SetCurrentSheet(int sheet);
    int CurrentSheet() const;
    int SheetCount() const;

    // The component's own file: all sheets with contents, sizes and settings. LoadGridFile
    // throws std::runtime_error with a clear description on a bad file and changes nothing.
    void SaveGridFile(const QString& path);
    void LoadGridFile(const QString& path);

    // Exports of the current sheet: 1 on success, anything else on failure.
    int SaveAsHtml(const QString& path);
    int SaveAsSpreadsheet(const QString& path);

    // Printing goes through one hook so that tests print to a PDF file.
    // The hook gets the printer to configure (return false to cancel) and whether a dialog is asked.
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
