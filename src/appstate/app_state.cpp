/*
 * Keeps the program-wide settings in file-level variables behind plain getters and setters. The
 * database pointer is borrowed: whoever sets it keeps it alive, and it has to be set before
 * AppDatabase is called. ApplyCurrentSkin reads the stored skin path each time, so a new path
 * takes effect at the next call.
 */
#include "app_state.h"

#include <QCoreApplication>
#include <QDir>

#include "components/forms.h"
#include "components/skin.h"

namespace pd {
namespace {
QString g_programFolder;
store::Database* g_db = nullptr;
QString g_skinFile;
}  // namespace

QString ProgramFolder() {
    if (g_programFolder.isEmpty()) return QCoreApplication::applicationDirPath();
    return g_programFolder;
}

void SetProgramFolder(const QString& folder) { g_programFolder = folder; }

QString ProgramPath(const QString& name) { return QDir(ProgramFolder()).filePath(name); }

store::Database& AppDatabase() {
    Q_ASSERT(g_db);
    return *g_db;
}

void SetAppDatabase(store::Database* db) { g_db = db; }
bool HasAppDatabase() { return g_db != nullptr; }

QString SkinFile() { return g_skinFile; }
void SetSkinFile(const QString& path) { g_skinFile = path; }

QString ExportDir() {
    QString dir = ProgramFolder();
    // A root folder already ends with a slash, which must not be doubled.
    if (!dir.endsWith('/')) dir += '/';
    return dir;
}

void ApplyCurrentSkin(ui::Skin& skin, QWidget* window) {
    ui::IgnoreFailures([&] {
        if (skin.LoadSkin(SkinFile())) skin.ApplySkin(window);
    });
}

}  // namespace pd
