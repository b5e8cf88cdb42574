#include "skin.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace ui {

bool Skin::LoadSkin(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = f.read(1 << 20);
    sheet_ = QString::fromUtf8(bytes);
    loaded_ = true;
    return true;
}

bool Skin::ApplySkin(QWidget* window) const {
    if (!loaded_ || !window) return false;
    window->setStyleSheet(sheet_);
    return true;
}

}  // namespace ui
