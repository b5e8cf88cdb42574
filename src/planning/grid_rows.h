// How the planning windows read their grids' cells and rows.
#pragma once

namespace ui {
class Cell;
}

namespace planning {

// A cell counts as filled unless it holds no value or the empty text (blanks count).
bool Filled(const ui::Cell& grid, int col, int row);
// Every cell of columns 0 to cols - 1 of the row is filled.
bool RowFilled(const ui::Cell& grid, int row, int cols);

}  // namespace planning
