/*
 * Tests whether grid cells hold anything, singly or across a row's leading columns.
 */
#include "grid_rows.h"

#include <QVariant>

#include "components/grid.h"

namespace planning {

bool Filled(const ui::Cell& grid, int col, int row) {
    const QVariant v = grid.GetCellValue(col, row);
    if (!v.isValid() || v.isNull()) return false;
    if (v.typeId() == QMetaType::QString) return !v.toString().isEmpty();
    return true;
}

bool RowFilled(const ui::Cell& grid, int row, int cols) {
    // With cols at 0 the loop never runs and the row counts as filled.
    for (int c = 0; c < cols; ++c)
        if (!Filled(grid, c, row)) return false;
    return true;
}

}  // namespace planning
