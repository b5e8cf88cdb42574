// Start-up: open the database and the skin setting, the splash, then the main window.
#pragma once

#include <QString>
#include <memory>

class QApplication;
class QObject;
class Form0;
namespace store {
class Database;
}

namespace pd {

// The program-wide look and language of a Simplified-Chinese desktop, whatever the machine's
// locale: Qt's own dialogs translated, the zh_CN default locale, the default font 宋体 9 pt
// with the font substitutions. Returns false when Qt's translation could not be loaded.
bool SetUpApplication();

// Steps before the event loop. On failure: the error's description in a message box and on
// standard error, and nullptr (the program then ends without a window).
struct Started {
    ~Started();
    std::unique_ptr<store::Database> db;
    std::unique_ptr<Form0> mainWindow;
    // The database's quick check, waiting for the first paint of the filled week.
    std::unique_ptr<QObject> afterFirstPaint;
};
std::unique_ptr<Started> StartUp();

// Why saves into the open database will fail (a read-only file or program folder), or an
// empty text when they can be written.
QString WriteProblem(store::Database& db, const QString& folder);
// SQLite's quick check of the open file: an empty text when it passes, else its findings.
QString DamageFound(store::Database& db);

// The program's entry: StartUp, then the event loop until the main window is unloaded.
int Main(QApplication& app);

}  // namespace pd
