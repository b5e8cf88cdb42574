// Program-wide state that every window reads: the open database, the skin file, the folders.
#pragma once

#include <QString>

namespace store {
class Database;
}
namespace ui {
class Skin;
}
class QWidget;

namespace pd {

// The folder of the executable, unless a test set another.
QString ProgramFolder();
void SetProgramFolder(const QString& folder);
// ProgramFolder() + "/" + name.
QString ProgramPath(const QString& name);

// The open database for the life of the process. The workspace is the database's own.
store::Database& AppDatabase();
void SetAppDatabase(store::Database* db);
bool HasAppDatabase();

// Full path of the current skin file.
QString SkinFile();
void SetSkinFile(const QString& path);

// Folder prefix of the grid export files (the program folder, with a trailing separator).
QString ExportDir();

// Loads SkinFile into the window's skin and applies it; every failure is ignored.
void ApplyCurrentSkin(ui::Skin& skin, QWidget* window);

}  // namespace pd
