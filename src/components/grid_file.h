// The grid's own file: a versioned JSON workbook (docs/grid_file_format.md).
#pragma once

#include <QString>

#include "components/grid_model.h"

namespace ui::grid {

// Writes atomically; throws std::runtime_error with a description when it cannot.
void SaveWorkbook(const Workbook& wb, const QString& path);
// Reads and checks the whole file; throws std::runtime_error on a file that is not a valid
// workbook, so that the caller's workbook stays as it was.
Workbook LoadWorkbook(const QString& path);

}  // namespace ui::grid
