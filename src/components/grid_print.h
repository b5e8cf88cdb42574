// Paints a sheet onto a printer page by page with QPainter (vector output).
#pragma once

#include <functional>

#include "components/grid_model.h"

class QPrinter;

namespace ui::grid {

void ApplyPrintSettings(QPrinter& printer, const PrintSettings& settings);
PrintSettings PrintSettingsOf(const QPrinter& printer);
// False when the printer cannot be painted on. `rowDone` hears of each row painted.
bool PaintSheet(QPrinter& printer, const Workbook& wb, const Sheet& s,
                const std::function<void(int row)>& rowDone = {});

}  // namespace ui::grid
