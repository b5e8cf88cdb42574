// Start-up: open the database and the skin setting, the splash, then the main window.
#pragma once

#include <QString>
#include <memory>

class QApplication;
class Form0;
namespace store {
class Database;
}

namespace pd {

// Steps before the event loop. On failure: the error's description in a message box, and
// nullptr (the program then ends without a window).
struct Started {
    std::unique_ptr<store::Database> db;
    std::unique_ptr<Form0> mainWindow;
};
std::unique_ptr<Started> StartUp();

// The program's entry: StartUp, then the event loop until the main window is unloaded.
int Main(QApplication& app);

}  // namespace pd
