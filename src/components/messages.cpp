#include "messages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStringList>

namespace ui {
namespace {
MessageHandler& Handler() {
    static MessageHandler h;
    return h;
}

bool g_defaultNo = false;

// Room the window manager takes from a title for the icon and the title bar's buttons.
constexpr int kTitleBarExtra = 160;
// Room a box needs beside its text: icon, margins, frame.
constexpr int kBoxExtraWidth = 120;
constexpr int kBoxExtraHeight = 160;

QRect AvailableFor(const QWidget* owner) {
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

// Lines no wider than maxWidth (broken at a blank where there is one), at most maxLines of
// them; what does not fit ends in "…". Only what the box shows changes.
QString FitText(const QString& text, const QFontMetrics& fm, int maxWidth, int maxLines) {
    QStringList lines;
    const QString ellipsis = QStringLiteral("…");
    for (const QString& line : text.split('\n')) {
        QString rest = line;
        // Measuring a prefix is enough: no character is narrower than a pixel.
        while (fm.horizontalAdvance(rest.left(maxWidth + 1)) > maxWidth) {
            qsizetype n = 1;
            int width = fm.horizontalAdvance(rest.at(0));
            while (n < rest.size() && width + fm.horizontalAdvance(rest.at(n)) <= maxWidth)
                width += fm.horizontalAdvance(rest.at(n++));
            if (n < rest.size() && rest.at(n - 1).isHighSurrogate()) --n;
            const qsizetype blank = rest.lastIndexOf(' ', n);
            const qsizetype cut = blank > n / 2 ? blank + 1 : qMax<qsizetype>(n, 1);
            lines << rest.left(cut);
            rest = rest.mid(cut);
            if (lines.size() > maxLines) break;
        }
        lines << rest;
        if (lines.size() > maxLines) break;
    }
    if (lines.size() > maxLines) {
        lines = lines.mid(0, qMax(1, maxLines));
        lines.last() = fm.elidedText(lines.last() + ellipsis, Qt::ElideRight, maxWidth);
        if (!lines.last().endsWith(ellipsis)) lines.last() += ellipsis;
    }
    return lines.join('\n');
}

bool Show(MessageKind kind, const QString& text) {
    if (Handler()) return Handler()(kind, text);
    QWidget* owner = DialogOwner();
    QMessageBox box(owner);
    box.setWindowTitle(ApplicationTitle());
    // No box larger than the screen: long lines broken, a very long text cut.
    const QRect screen = AvailableFor(owner);
    const QFontMetrics fm(box.font());
    // Narrower than the width at which the box wraps its text itself (half the screen, at
    // most 500 pixels), so that the lines stay as they are made here.
    const int maxTextWidth = qMax(150, qMin(screen.width() / 2, 500) - kBoxExtraWidth);
    // Lines that borrow glyphs from another font can be taller: leave a quarter spare.
    const int maxLines = qMax(3, (screen.height() - kBoxExtraHeight) * 3 / (4 * fm.lineSpacing()));
    box.setTextFormat(Qt::PlainText);
    box.setText(FitText(text, fm, maxTextWidth, maxLines));
    switch (kind) {
        case MessageKind::Exclamation:
            box.setIcon(QMessageBox::Warning);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MessageKind::YesNo:
            box.setIcon(QMessageBox::NoIcon);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(g_defaultNo ? QMessageBox::No : QMessageBox::Yes);
            break;
        case MessageKind::Plain:
            box.setIcon(QMessageBox::NoIcon);
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    if (auto* ok = box.button(QMessageBox::Ok)) ok->setText(QStringLiteral("确定"));
    if (auto* yes = box.button(QMessageBox::Yes)) yes->setText(QStringLiteral("是(&Y)"));
    if (auto* no = box.button(QMessageBox::No)) no->setText(QStringLiteral("否(&N)"));
    // After the icon, which lays the box out anew. Wide enough that the title bar shows the whole title.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int titleWidth = fm.horizontalAdvance(ApplicationTitle()) + kTitleBarExtra;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box.exec() == QMessageBox::Yes;
}
}  // namespace

void SetMessageHandler(MessageHandler handler) { Handler() = std::move(handler); }

QWidget* DialogOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

QString ApplicationTitle() { return QStringLiteral("青禾日程表"); }

void Exclamation(const QString& text) { Show(MessageKind::Exclamation, text); }
bool YesNo(const QString& text, bool defaultNo) {
    g_defaultNo = defaultNo;
    struct Reset {
        ~Reset() { g_defaultNo = false; }
    } reset;
    return Show(MessageKind::YesNo, text);
}
bool CurrentQuestionDefaultsToNo() { return g_defaultNo; }
void Plain(const QString& text) { Show(MessageKind::Plain, text); }

}  // namespace ui
