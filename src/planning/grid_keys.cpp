#include "grid_keys.h"

#include "components/grid.h"
#include "appstate/app_state.h"
#include "components/messages.h"
#include "store/quote.h"

namespace planning {

QString ExportPath(const QString& name, const QString& extension) {
    return pd::ExportDir() + name + extension;
}

namespace {
// File systems hold names of at most 255 bytes; a longer one would fail without a word.
bool FitsFileSystem(const QString& name, const QString& extension) {
    if ((name + extension).toUtf8().size() <= 255) return true;
    ui::Exclamation(QStringLiteral("文件名太长（超过 255 字节），不能保存：") + store::QuotedPrefix(name) +
                    extension);
    return false;
}
}  // namespace

void GridKeyDown(ui::Cell& grid, int keyCode, const QString& exportName) {
    // The name only ever names a file: with a separator ("../x") it would reach into another
    // folder, so it names none and nothing is exported.
    const bool namesAFile = !exportName.contains(QLatin1Char('/'));
    switch (keyCode) {
        case ui::VK_F3:
            grid.PrintPreview(false);
            break;
        case ui::VK_F7: {
            if (!namesAFile || !FitsFileSystem(exportName, QStringLiteral(".HTM"))) break;
            const QString path = ExportPath(exportName, QStringLiteral(".HTM"));
            if (grid.SaveAsHtml(path) == 1) ui::Plain(path + QStringLiteral("已保存！"));
            break;
        }
        case ui::VK_F8: {
            if (!namesAFile || !FitsFileSystem(exportName, QStringLiteral(".xls"))) break;
            const QString path = ExportPath(exportName, QStringLiteral(".xls"));
            if (grid.SaveAsSpreadsheet(path) == 1) ui::Plain(path + QStringLiteral("已保存！"));
            break;
        }
        default:
            break;
    }
}

}  // namespace planning
