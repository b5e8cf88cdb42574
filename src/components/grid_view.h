// The view side of the grid: a table view that paints the frames, a delegate that wraps per cell,
// and the key filter that reports keys as Windows virtual-key codes.
#pragma once

#include <QHeaderView>
#include <QObject>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

#include "components/grid_model.h"

namespace ui::grid {

class GridView : public QTableView {
    Q_OBJECT
public:
    GridView(const Workbook* wb, QWidget* parent);
    // Writes an open editor's text into its cell. An access key (Alt+S) presses a button without
    // taking the focus, so a save would otherwise miss the text still being typed.
    void CommitOpenEditor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    const Workbook* wb_;
};

// The rows' header: a strip of fixed width (the viewing options') is not measured, and rows
// without numbers are measured once. The view asks for the header's size hint after every change
// of the row count, and measuring means laying out the text of up to 200 sections each time.
class RowHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit RowHeader(QWidget* parent);
    QSize sizeHint() const override;
};

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    GridDelegate(const Workbook* wb, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    // Paints a cell whose text fits it as the style would, laying the text out once (the style
    // lays it out up to five times: three rectangles, the eliding, the drawing); false, and
    // nothing painted, for every other cell.
    bool PaintPlain(QPainter* painter, const QStyleOptionViewItem& opt) const;

    const Workbook* wb_;
};

// Calls `onKey` with the virtual-key code before the view sees the key; a handler that sets the
// code to 0 swallows the key. Keys an open editor leaves alone (function keys) come on to the view.
class KeyFilter : public QObject {
    Q_OBJECT
public:
    KeyFilter(std::function<void(int&)> onKey, QObject* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(int&)> onKey_;
};

int VirtualKeyOf(int qtKey);  // 0 for keys without a code

}  // namespace ui::grid
