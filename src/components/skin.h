// The skin component: a skin file is a Qt style sheet applied to a window.
#pragma once

#include <QString>

class QWidget;

namespace ui {

class Skin {
public:
    // Reads the file; false (and the skin unchanged) when it cannot be read.
    bool LoadSkin(const QString& path);
    // Applies the loaded skin to the window; false when nothing is loaded.
    bool ApplySkin(QWidget* window) const;
    QString StyleSheet() const { return sheet_; }

private:
    QString sheet_;
    bool loaded_ = false;
};

}  // namespace ui
