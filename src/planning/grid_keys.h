// The keys of the planning grids: F3 print preview, F7 HTML file, F8 spreadsheet file.
#pragma once

#include <QString>

namespace ui {
class Cell;
}

namespace planning {

// The export file's path for a name: the export folder, the name and the extension.
QString ExportPath(const QString& name, const QString& extension);

// Handles one KeyDown of a planning grid; the key code is read, never changed. exportName is the
// file name before its extension, taken at the moment of the key.
void GridKeyDown(ui::Cell& grid, int keyCode, const QString& exportName);

}  // namespace planning
