/*
 * Asks for a file path, through Qt's dialog or through an installed hook. Either way an empty
 * answer counts as a cancel and leaves FileName untouched.
 */
#include "file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include "messages.h"

namespace ui {
namespace {
FileDialogHook& Hook() {
    static FileDialogHook h;
    return h;
}

// "desc|*.a|desc2|*.b" -> "desc (*.a);;desc2 (*.b)"
QString QtFilter(const QString& filter) {
    QStringList parts = filter.split('|');
    QStringList out;
    // Descriptions and patterns come in pairs, so a last description without a pattern is dropped.
    // Semicolons become the spaces Qt expects: "Image|*.a;*.b" gives "Image (*.a *.b)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        out << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(';', ' '));
    }
    return out.join(QStringLiteral(";;"));
}
}  // namespace

// The hook stays in force for every later dialog until an empty one is set.
void SetFileDialogHook(FileDialogHook hook) { Hook() = std::move(hook); }

bool FileDialog::ShowOpen() {
    QString chosen;
    if (Hook()) {
        chosen = Hook()(*this);
    } else {
        QFileDialog dlg(DialogOwner(), DialogTitle, InitDir, QtFilter(Filter));
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::AnyFile);  // a new name may be typed
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        if (!DefaultExt.isEmpty()) dlg.setDefaultSuffix(DefaultExt);
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
            chosen = dlg.selectedFiles().first();
        }
    }
    if (chosen.isEmpty()) return false;
    FileName = chosen;
    return true;
}

}  // namespace ui
