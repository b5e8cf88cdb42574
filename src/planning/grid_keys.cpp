#include "grid_keys.h"

#include "components/grid.h"
#include "components/messages.h"
#include "appstate/app_state.h"

namespace planning {

QString ExportPath(const QString& name, const QString& extension) {
    return pd::ExportDir() + name + extension;
}

void GridKeyDown(ui::Cell& grid, int keyCode, const QString& exportName) {
    // The name only ever names a file: with a separator ("../x") it would reach into another
    // folder, so it names none and nothing is exported.
    const bool namesAFile = !exportName.contains(QLatin1Char('/'));
    switch (keyCode) {
        case ui::VK_F3:
            grid.PrintPreview(false);
            break;
        case ui::VK_F7: {
            if (!namesAFile) break;
            const QString path = ExportPath(exportName, QStringLiteral(".HTM"));
            if (grid.SaveAsHtml(path) == 1) ui::Plain(path + QStringLiteral("已保存！"));
            break;
        }
        case ui::VK_F8: {
            if (!namesAFile) break;
            const QString path = ExportPath(exportName, QStringLiteral(".xls"));
            if (grid.SaveAsSpreadsheet(path) == 1) ui::Plain(path + QStringLiteral("已保存！"));
            break;
        }
        default:
            break;
    }
}

}  // namespace planning
