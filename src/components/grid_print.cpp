/*
 * Paints a sheet in grid pixels, 96 to the inch, and leaves it to the painter's scale to map them
 * onto the page. PaintSheet places the columns once, then fills page after page with the title
 * band, the rows that still fit and the parts of the frames that cross those rows. It reads the
 * page layout before the first page, so ApplyPrintSettings has to run earlier; PrintSettingsOf
 * goes the other way, from a printer to settings.
 */
#include "components/grid_print.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

namespace ui::grid {

namespace {

constexpr double kScreenDpi = 96.0;

// Sizes are grid pixels; the painter's scale maps them onto the page.
QFont PrintFont(const QFont& f) {
    QFont p = f;
    // 9 pt becomes 9 * 96 / 72 = 12 grid pixels. A point size would follow the printer's
    // resolution and then be enlarged again by the painter's scale.
    p.setPixelSize(std::max(1, qRound(f.pointSizeF() * kScreenDpi / 72.0)));
    return p;
}

void PaintCell(QPainter& p, const QRectF& r, const QString& text, const QFont& font, const Format& f,
               int align, bool title) {
    p.fillRect(r, f.back >= 0 ? ToQColor(ColorRef(f.back)) : (title ? QColor(224, 224, 224) : Qt::white));
    if (!text.isEmpty()) {
        p.save();
        p.setClipRect(r);
        p.setFont(PrintFont(font));
        p.setPen(f.fore >= 0 ? ToQColor(ColorRef(f.fore)) : QColor(Qt::black));
        int flags = int(ToQtAlignment(align));
        if (f.wrap > 0) flags |= Qt::TextWordWrap;
        p.drawText(r.adjusted(3, 1, -3, -1), flags, text);
        p.restore();
    }
    // Width 0 makes a cosmetic pen: one device pixel at any scale.
    p.setPen(QPen(QColor(160, 160, 160), 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

}  // namespace

void ApplyPrintSettings(QPrinter& printer, const PrintSettings& s) {
    printer.setPageOrientation(s.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(s.margins[0], s.margins[1], s.margins[2], s.margins[3]),
                           QPageLayout::Millimeter);
}

PrintSettings PrintSettingsOf(const QPrinter& printer) {
    PrintSettings s;
    const QPageLayout layout = printer.pageLayout();
    s.orientation = layout.orientation() == QPageLayout::Landscape ? 1 : 0;
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    // Margins are kept within 0 to 200 mm, so 250 is stored as 200.
    s.margins[0] = std::clamp(m.left(), 0.0, 200.0);
    s.margins[1] = std::clamp(m.top(), 0.0, 200.0);
    s.margins[2] = std::clamp(m.right(), 0.0, 200.0);
    s.margins[3] = std::clamp(m.bottom(), 0.0, 200.0);
    return s;
}

bool PaintSheet(QPrinter& printer, const Workbook& wb, const Sheet& s,
                const std::function<void(int row)>& rowDone) {
    QPainter p;
    if (!p.begin(&printer)) return false;
    const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
    // x[c] is the left edge of column c, x[c + 1] its right edge: widths 80 and 100 give 0, 80,
    // 180. The extra entry keeps back() valid without columns.
    std::vector<double> x(size_t(s.cols) + 1, 0.0);
    for (int c = 0; c < s.cols; ++c) x[size_t(c) + 1] = x[size_t(c)] + s.ColWidth(c);
    // At 600 dpi a grid pixel is 6.25 device pixels. A sheet 1000 wide then needs 6250; on an area
    // of 4500 the scale drops to 4.5. It is never raised to fill the width.
    double scale = printer.resolution() / kScreenDpi;
    if (x.back() * scale > area.width() && x.back() > 0) scale = area.width() / x.back();  // fit the width
    p.scale(scale, scale);
    const double pageHeight = area.height() / scale;

    double titleHeight = 20;
    for (int c = 0; c < s.cols; ++c) {
        const CellData& t = s.Col(c).title;
        const QFontMetricsF fm(PrintFont(wb.FontOf(s, wb.formats.Get(t.fmt))));
        const auto lines = DisplayText(t).count(QLatin1Char('\n')) + 1;
        titleHeight = std::max(titleHeight, fm.lineSpacing() * double(lines) + 6);
    }

    int row = 0;
    bool firstPage = true;
    // The test comes last so that a sheet without rows still prints a page with its titles.
    do {
        if (!firstPage) printer.newPage();
        firstPage = false;
        for (int c = 0; c < s.cols; ++c) {
            const CellData& t = s.Col(c).title;
            const Format& f = wb.formats.Get(t.fmt);
            PaintCell(p, QRectF(x[size_t(c)], 0, s.ColWidth(c), titleHeight), DisplayText(t),
                      wb.FontOf(s, f), f, f.align >= 0 ? f.align : AlignCenter, true);
        }
        // The rows that fit below the titles; at least one, so that a tall row still prints.
        const int first = row;
        double y = titleHeight;
        std::vector<double> top;
        while (row < s.RowCount()) {
            const double h = s.RowHeight(row);
            // With a page height of 1000, titles of 20 and rows of 22, 44 rows end at 988 and the
            // next one breaks. Without row > first a row taller than the page would never advance
            // the outer loop.
            if (y + h > pageHeight && row > first) break;
            top.push_back(y);
            for (int c = 0; c < s.cols; ++c) {
                const CellData* cell = s.At(c, row);
                const Format f = wb.Effective(s, c, row);
                PaintCell(p, QRectF(x[size_t(c)], y, s.ColWidth(c), h),
                          cell ? DisplayText(*cell) : QString(), wb.FontOf(s, f), f,
                          EffectiveAlign(f, cell), false);
            }
            y += h;
            ++row;
            // row is already advanced, so the callback hears 1 after the first row.
            if (rowDone) rowDone(row);
        }
        const int last = row - 1;
        for (const Frame& fr : s.frames) {
            if (fr.r2 < first || fr.r1 > last || fr.c1 >= s.cols) continue;
            // A frame over rows 10 to 60, with pages of rows 0 to 43 and 44 to 87, gets its top
            // edge on the first page, its bottom edge on the second and its sides on both.
            const int r1 = std::max(fr.r1, first), r2 = std::min(fr.r2, last);
            const double y1 = top[size_t(r1 - first)];
            const double y2 = top[size_t(r2 - first)] + s.RowHeight(r2);
            const double x1 = x[size_t(fr.c1)], x2 = x[size_t(std::min(fr.c2, s.cols - 1)) + 1];
            p.setPen(QPen(ToQColor(fr.color), fr.width));
            p.drawLine(QPointF(x1, y1), QPointF(x1, y2));
            p.drawLine(QPointF(x2, y1), QPointF(x2, y2));
            if (fr.r1 >= first) p.drawLine(QPointF(x1, y1), QPointF(x2, y1));
            if (fr.r2 <= last) p.drawLine(QPointF(x1, y2), QPointF(x2, y2));
        }
    } while (row < s.RowCount());
    return p.end();
}

}  // namespace ui::grid
