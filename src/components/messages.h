// Message boxes of the planner, through one replaceable handler.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace ui {

enum class MessageKind { Exclamation, YesNo, Plain };

// The handler shows the box; for YesNo it returns true for Yes. Tests replace it to record the
// texts and script the answers.
using MessageHandler = std::function<bool(MessageKind kind, const QString& text)>;
void SetMessageHandler(MessageHandler handler);  // empty: the real boxes
QString ApplicationTitle();                      // "青禾日程表"
// The window a box or dialog belongs to: the active modal window, else the active window.
QWidget* DialogOwner();

void Exclamation(const QString& text);  // exclamation icon, OK
// Yes and No, no icon; true only for Yes. defaultNo makes No the button Enter presses, for
// questions whose Yes loses data.
bool YesNo(const QString& text, bool defaultNo = false);
// While a question is shown (also to a replaced handler): whether its default button is No.
bool CurrentQuestionDefaultsToNo();
void Plain(const QString& text);        // plain OK box

}  // namespace ui
