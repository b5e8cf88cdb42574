/*
 * Shows the workbook's current sheet in a table view whose cells, row header and key handling are
 * adapted to the grid. For each cell the delegate fills the style option, tries its own quick text
 * painting and hands the cell to the widget's style when that declines; the view then draws the
 * sheet's frames over the finished cells. View and delegate read the workbook through a plain
 * pointer at every paint, so it must outlive their painting. KeyFilter stands apart and turns key
 * presses into virtual key codes for a callback.
 */
#include "components/grid_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace ui::grid {

GridView::GridView(const Workbook* wb, QWidget* parent) : QTableView(parent), wb_(wb) {
    setVerticalHeader(new RowHeader(this));
}

// A bare QHeaderView is neither clickable nor highlighted; without these calls a click on a row's
// header would not select the row.
RowHeader::RowHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
    // As the table view sets up its own rows' header.
    setSectionsClickable(true);
    setHighlightSections(true);
}

// The base class measures the labels of many sections to find the widest, which the two shortcuts
// avoid. A header fixed at 40 pixels answers {40, 0} at once.
QSize RowHeader::sizeHint() const {
    // The view takes only the width of the rows' header from its hint.
    if (minimumWidth() == maximumWidth()) return {minimumWidth(), 0};
    // Rows without numbers all measure alike.
    if (count() > 0 && model() && !model()->headerData(0, Qt::Vertical).isValid())
        return sectionSizeFromContents(0);
    return QHeaderView::sizeHint();
}

// Writes the text being edited to the model but leaves the editor open. The ancestor test keeps a
// focused widget elsewhere in the application from being taken for an editor.
void GridView::CommitOpenEditor() {
    if (state() != QAbstractItemView::EditingState) return;
    QWidget* editor = QApplication::focusWidget();
    // Editors live on the viewport; one that lost the focus has committed already.
    if (editor && viewport()->isAncestorOf(editor)) commitData(editor);
}

// The item view would make the first cell current when it gets the focus without one; here only
// the caller and the user's own moves make a cell current.
void GridView::focusInEvent(QFocusEvent* event) {
    if (currentIndex().isValid()) {
        QTableView::focusInEvent(event);
        return;
    }
    // Skips the item view's handler, which would pick the first cell, and so has to ask for the
    // repaint itself.
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void GridView::paintEvent(QPaintEvent* event) {
    // The cells come first, since they would otherwise cover the frames.
    QTableView::paintEvent(event);
    const Sheet& s = wb_->Cur();
    // Besides saving work, this keeps the upper bounds of the clamps below from falling to -1,
    // under their lower bound of 0.
    if (s.frames.empty() || s.cols == 0 || s.RowCount() == 0) return;
    QPainter p(viewport());
    for (const Frame& f : s.frames) {
        const int c1 = std::clamp(f.c1, 0, s.cols - 1), c2 = std::clamp(f.c2, 0, s.cols - 1);
        const int r1 = std::clamp(f.r1, 0, s.RowCount() - 1);
        const int r2 = std::clamp(f.r2, 0, s.RowCount() - 1);
        const int left = columnViewportPosition(c1);
        // The corners of a QRect are inclusive, hence the -1: a column at 100 that is 80 wide ends
        // at 179.
        const int right = columnViewportPosition(c2) + columnWidth(c2) - 1;
        const int top = rowViewportPosition(r1);
        const int bottom = rowViewportPosition(r2) + rowHeight(r2) - 1;
        QPen pen(ToQColor(f.color), std::max(1, f.width));
        pen.setStyle(f.style == 2 ? Qt::DashLine : f.style == 3 ? Qt::DotLine : Qt::SolidLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(left, top), QPoint(right, bottom)));
    }
}

GridDelegate::GridDelegate(const Workbook* wb, QObject* parent)
    : QStyledItemDelegate(parent), wb_(wb) {}

namespace {
// Whether a style sheet in force for the widget styles the items themselves.
bool SheetStylesItems(const QWidget* w) {
    // A plain text search, so a mere mention of the word also counts; that only costs the quick
    // way. Parents are searched because their style sheets apply to their children.
    const QLatin1String item("::item");
    if (qApp->styleSheet().contains(item, Qt::CaseInsensitive)) return true;
    for (; w; w = w->parentWidget())
        if (w->styleSheet().contains(item, Qt::CaseInsensitive)) return true;
    return false;
}
}  // namespace

// Returns false only before anything is painted, so that the style can then draw the whole cell.
// Keep every refusal above the first fillRect.
bool GridDelegate::PaintPlain(QPainter* painter, const QStyleOptionViewItem& opt) const {
    if (opt.state & (QStyle::State_HasFocus | QStyle::State_Editing | QStyle::State_Selected))
        return false;
    if (opt.features & (QStyleOptionViewItem::HasCheckIndicator |
                        QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::Alternate))
        return false;
    const QWidget* widget = opt.widget;
    if (SheetStylesItems(widget)) return false;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The same side margin as Qt's own styles give item text, so that both ways of painting line
    // up.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    QTextLayout layout;
    qreal height = 0;
    if (!opt.text.isEmpty()) {
        QTextOption textOption;
        textOption.setWrapMode((opt.features & QStyleOptionViewItem::WrapText)
                                   ? QTextOption::WordWrap
                                   : QTextOption::ManualWrap);
        textOption.setTextDirection(opt.direction);
        textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
        QString text = opt.text;
        // QTextLayout breaks lines at U+2028, not at a line feed.
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        layout.setText(text);
        layout.setFont(opt.font);
        layout.setTextOption(textOption);
        layout.beginLayout();
        bool fits = true;
        // Lines are stacked from 0 downwards and moved into the cell when drawn. Three lines of 15
        // make a height of 45, which a row of 22 refuses below.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(textRect.width());
            line.setPosition(QPointF(0, height));
            height += line.height();
            if (line.naturalTextWidth() > textRect.width()) fits = false;
        }
        layout.endLayout();
        // Text that needs eliding goes the style's way.
        if (!fits || height > textRect.height()) return false;
    }
    if (opt.backgroundBrush.style() != Qt::NoBrush) painter->fillRect(opt.rect, opt.backgroundBrush);
    if (opt.text.isEmpty()) return true;
    QPalette::ColorGroup group =
        (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active)) group = QPalette::Inactive;
    // Only the vertical place is found here, as the layout has aligned each line across the full
    // width. Text 16 high, centred in a cell of 22, starts 3 below its top.
    const QRect lines = QStyle::alignedRect(opt.direction, opt.displayAlignment & Qt::AlignVertical_Mask,
                                            QSize(textRect.width(), int(height)), textRect);
    painter->save();
    painter->setClipRect(opt.rect);
    painter->setPen(opt.palette.color(group, QPalette::Text));
    layout.draw(painter, QPointF(textRect.x(), lines.top()));
    painter->restore();
    return true;
}

// A selected cell keeps its own colours and shows a frame instead of the highlight fill.
void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool selected = option.state & QStyle::State_Selected;
    // Cleared in the copy only, so neither way of painting draws the highlight or focus, and a
    // selected cell can still be painted the quick way.
    if (selected) opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    if (!PaintPlain(painter, opt)) {
        const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    }
    if (!selected) return;
    painter->save();
    painter->setPen(QPen(option.palette.color(QPalette::Active, QPalette::Highlight), 2));
    painter->setBrush(Qt::NoBrush);
    // A pen 2 wide, centred 1 inside the edge, covers the outer 2 pixels and stays within the
    // cell.
    painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
    painter->restore();
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    // Has to run first: the option may arrive with the view's own word wrap set, which the cell's
    // effective setting then replaces either way. A wrap of -1 (not set) counts as off.
    QStyledItemDelegate::initStyleOption(option, index);
    const Sheet& s = wb_->Cur();
    if (wb_->Effective(s, index.column(), index.row()).wrap > 0)
        option->features |= QStyleOptionViewItem::WrapText;
    else
        option->features &= ~QStyleOptionViewItem::WrapText;
}

KeyFilter::KeyFilter(std::function<void(int&)> onKey, QObject* parent)
    : QObject(parent), onKey_(std::move(onKey)) {}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        int code = VirtualKeyOf(static_cast<QKeyEvent*>(event)->key());
        if (code != 0) {
            // The callback gets the code by reference and sets it to 0 to swallow the key. Any
            // other change has no effect: the event goes on as it came. An empty onKey_ would
            // throw here.
            onKey_(code);
            if (code == 0) return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// The code names the key, not the character: A gives 65 with or without Shift, and F5 gives 112 +
// 4 = 116. 0 means no code, and eventFilter passes such keys on without calling onKey_.
int VirtualKeyOf(int k) {
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 112 + (k - Qt::Key_F1);
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return k;  // same codes as ASCII
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return k;
    switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
    }
}

}  // namespace ui::grid
