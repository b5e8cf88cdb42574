// Paints a sheet onto a printer page by page with QPainter (vector output).
#pragma once

#include "components/grid_model.h"

class QPrinter;

namespace ui::grid {

void ApplyPrintSettings(QPrinter& printer, const PrintSettings& settings);
PrintSettings PrintSettingsOf(const QPrinter& printer);
// False when the printer cannot be painted on.
bool PaintSheet(QPrinter& printer, const Workbook& wb, const Sheet& s);

}  // namespace ui::grid
