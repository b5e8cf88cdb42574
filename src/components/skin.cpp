#include "skin.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QFileInfo>
#include <QWidget>

namespace ui {
namespace {
// A rule for every widget ("QWidget", "*") would beat the fonts the windows set on their
// controls, so its font properties are dropped; everything else of the sheet stays.
bool AppliesToEveryWidget(const QString& selectors) {
    static const QRegularExpression everyWidget(QStringLiteral(R"(^(\*|QWidget)(:[\w-]+)*$)"));
    for (const QString& s : selectors.split(','))
        if (everyWidget.match(s.trimmed()).hasMatch()) return true;
    return false;
}

QString WithoutGlobalFonts(const QString& sheet) {
    static const QRegularExpression comment(QStringLiteral(R"(/\*.*?\*/)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression rule(QStringLiteral(R"(([^{}]+)\{([^{}]*)\})"));
    static const QRegularExpression fontProperty(QStringLiteral(R"(^\s*font(-[\w-]+)?\s*:)"));
    const QString text = QString(sheet).remove(comment);
    QString out;
    bool changed = false;
    qsizetype last = 0;
    for (auto it = rule.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!AppliesToEveryWidget(m.captured(1))) continue;
        QStringList kept;
        for (const QString& decl : m.captured(2).split(';'))
            if (!fontProperty.match(decl).hasMatch() && !decl.trimmed().isEmpty()) kept << decl;
        out += text.mid(last, m.capturedStart(2) - last) + kept.join(';') + (kept.isEmpty() ? "" : ";");
        last = m.capturedEnd(2);
        changed = true;
    }
    if (!changed) return sheet;
    return out + text.mid(last);
}
}  // namespace


bool Skin::LoadSkin(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = f.read(1 << 20);
    sheet_ = WithoutGlobalFonts(QString::fromUtf8(bytes));
    loaded_ = true;
    return true;
}

bool Skin::ApplySkin(QWidget* window) const {
    if (!loaded_ || !window) return false;
    // Setting the same sheet again would re-polish every control of the window for nothing
    // (the main window applies its skin at every activation).
    if (window->styleSheet() != sheet_) window->setStyleSheet(sheet_);
    return true;
}

}  // namespace ui
