#include "messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace ui {
namespace {
MessageHandler& Handler() {
    static MessageHandler h;
    return h;
}

bool g_defaultNo = false;

QWidget* ActiveParent() { return QApplication::activeWindow(); }

bool Show(MessageKind kind, const QString& text) {
    if (Handler()) return Handler()(kind, text);
    QMessageBox box(ActiveParent());
    box.setWindowTitle(ApplicationTitle());
    box.setText(text);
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
    return box.exec() == QMessageBox::Yes;
}
}  // namespace

void SetMessageHandler(MessageHandler handler) { Handler() = std::move(handler); }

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
