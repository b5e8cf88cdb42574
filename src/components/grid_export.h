// Exports of one sheet: an HTML page and a BIFF8 .xls workbook. Both write nothing on failure.
#pragma once

#include <QByteArray>
#include <QString>

#include "components/grid_model.h"

namespace ui::grid {

QByteArray HtmlOf(const Workbook& wb, const Sheet& s);
QByteArray XlsOf(const Workbook& wb, const Sheet& s);  // empty when the sheet does not fit
bool WriteWhole(const QString& path, const QByteArray& bytes);

}  // namespace ui::grid
