// Exports of one sheet: an HTML page and a BIFF8 .xls workbook. Both write nothing on failure.
#pragma once

#include <QByteArray>
#include <QString>

#include "components/grid_model.h"

namespace ui::grid {

// The rows both exports hold: up to the last one with something to show (a content or a
// background colour), empty rows between included.
int ExportedRows(const Workbook& wb, const Sheet& s);
// The page's title is the export's own name.
QByteArray HtmlOf(const Workbook& wb, const Sheet& s, const QString& title);
QByteArray XlsOf(const Workbook& wb, const Sheet& s);  // empty when the sheet does not fit
bool WriteWhole(const QString& path, const QByteArray& bytes);

}  // namespace ui::grid
