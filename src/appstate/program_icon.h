// The program's 32 x 32 icon, drawn here rather than shipped as a file.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace pd {

QPixmap ProgramIconPixmap();
QIcon ProgramIcon();

}  // namespace pd
