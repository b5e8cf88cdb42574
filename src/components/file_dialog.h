// The open-file dialog, replaceable in tests.
#pragma once

#include <QString>
#include <functional>

namespace ui {

class FileDialog {
public:
    int Flags = 0;
    QString InitDir;
    QString DialogTitle;
    QString Filter;      // "描述|*.ext" pairs separated by '|'
    QString DefaultExt;
    QString FileName;    // the chosen path; unchanged after a cancel

    // Shows the open-file dialog; true when a file was chosen.
    bool ShowOpen();
};

// The hook gets the dialog and returns the chosen path, or an empty text for a cancel.
using FileDialogHook = std::function<QString(const FileDialog& dialog)>;
void SetFileDialogHook(FileDialogHook hook);

}  // namespace ui
